/*
 * Reads and writes the records of a save set, each a name, the unpacked size, the packed size and
 * the zlib data. CRecordReader::Next steps through them until AtEnd, and Inflate unpacks one;
 * WriteHeader followed by WriteRecord calls builds the same layout. A record's packed bytes are a
 * view into the input, so the input must outlive the record, while its name is a copy.
 */
#include "resources/save_set.h"

#include <cstring>
#include <zlib.h>

#include "core/byte_reader.h"
#include "core/byte_writer.h"
#include "resources/resource_helpers.h"

namespace saveset {

bool HasSignature(std::span<const uint8_t> data) {
    if (data.size() < kSignatureSize) return false;
    for (size_t i = 0; i < kSignatureSize; ++i) {
        char a = char(data[i]), b = kSignature[i];
        // Only the data is raised to upper case, so kSignature itself must hold no lower-case
        // letters.
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

CRecordReader::CRecordReader(std::span<const uint8_t> data, std::string_view name)
    : m_data(data), m_name(name) {}

bool CRecordReader::AtEnd() const { return m_offset >= m_data.size(); }

bool CRecordReader::Next(SRecord& out) {
    CByteReader r(m_data, m_name);
    r.Seek(m_offset);
    uint32_t nameLength = 0;
    if (!r.U32(nameLength)) {
        m_error = r.Error();
        return false;
    }
    // The length includes the terminating zero, so 2 means a name of one character.
    if (nameLength < 2 || nameLength > kMaxNameLength) {
        r.Fail("record name length " + std::to_string(nameLength) + " out of range");
        m_error = r.Error();
        return false;
    }
    std::span<const uint8_t> nameBytes;
    uint32_t compressedSize = 0;
    r.View(nameLength, nameBytes);
    r.U32(out.m_nUncompressedSize);
    r.U32(compressedSize);
    // The zero must be the last byte and the only one: "AB" plus a zero passes, "A" plus two zeros
    // does not.
    if (!r.Failed() && (nameBytes[nameLength - 1] != 0 || std::memchr(nameBytes.data(), 0, nameLength - 1)))
        r.Fail("record name is not one terminated text");
    if (!r.Failed() && out.m_nUncompressedSize > kMaxResourceSize)
        r.Fail("record declares " + std::to_string(out.m_nUncompressedSize) + " bytes, over the limit");
    if (!r.Failed()) r.View(compressedSize, out.m_compressed);
    if (r.Failed()) {
        m_error = r.Error();
        return false;
    }
    out.m_name.assign(reinterpret_cast<const char*>(nameBytes.data()), nameLength - 1);
    // The offset moves only after the whole record has passed, so a failed call stays at the same
    // record.
    m_offset = r.Offset();
    return true;
}

bool Inflate(const SRecord& record, std::vector<uint8_t>& out) {
    out.resize(record.m_nUncompressedSize);
    // On entry this is the room in the buffer; afterwards it is the number of bytes unpacked, to
    // which the result is cut.
    unsigned long produced = out.size();
    // zlib needs a non-null destination even for an empty result.
    uint8_t dummy = 0;
    int rc = UncompressBuffer(out.empty() ? &dummy : out.data(), &produced, record.m_compressed.data(),
                              record.m_compressed.size());
    if (rc != Z_OK) return false;
    out.resize(produced);
    return true;
}

void WriteHeader(CByteWriter& out) { out.Bytes(kSignature, kSignatureSize); }

bool WriteRecord(CByteWriter& out, std::string_view name, std::span<const uint8_t> bytes) {
    // compressBound gives the worst-case size, so packing cannot run out of room. Nothing is
    // written to out until packing has succeeded.
    std::vector<uint8_t> packed(compressBound(bytes.size()));
    unsigned long produced = packed.size();
    uint8_t dummy = 0;
    if (CompressBuffer(packed.data(), &produced, bytes.empty() ? &dummy : bytes.data(), bytes.size(), 9) != Z_OK)
        return false;
    // Next refuses a length below 2, so an empty name would make a record that cannot be read
    // back.
    out.U32(uint32_t(name.size() + 1));
    out.Bytes(name.data(), name.size());
    out.U8(0);
    out.U32(uint32_t(bytes.size()));
    out.U32(uint32_t(produced));
    out.Bytes(packed.data(), produced);
    return true;
}

}  // namespace saveset
