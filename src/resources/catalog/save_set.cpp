#include "resources/catalog/save_set.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "resources/names/resource_helpers.h"

namespace saveset {

bool HasSignature(std::span<const uint8_t> data) {
    if (data.size() < kSignatureSize) return false;
    for (size_t i = 0; i < kSignatureSize; ++i) {
        char a = char(data[i]), b = kSignature[i];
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
    m_offset = r.Offset();
    return true;
}

bool Inflate(const SRecord& record, std::vector<uint8_t>& out) {
    // Inflated in steps, so memory follows the bytes that really come out rather than the size the
    // record declares; more than declared is an error, as it is for zlib's uncompress.
    out.clear();
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(record.m_compressed.data());
    z.avail_in = uInt(record.m_compressed.size());
    constexpr size_t kStep = 64 * 1024;
    int rc = Z_OK;
    while (rc == Z_OK) {
        const size_t have = out.size();
        const size_t room = std::min<size_t>(kStep, size_t(record.m_nUncompressedSize) - have);
        if (room == 0) {
            // Declared size reached: the stream must end here.
            uint8_t probe;
            z.next_out = &probe;
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
            if (rc == Z_STREAM_END && z.avail_out == 1) break;
            rc = Z_BUF_ERROR;
            break;
        }
        out.resize(have + room);
        z.next_out = out.data() + have;
        z.avail_out = uInt(room);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(have + room - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // input ended before the stream did
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

void WriteHeader(CByteWriter& out) { out.Bytes(kSignature, kSignatureSize); }

bool WriteRecord(CByteWriter& out, std::string_view name, std::span<const uint8_t> bytes) {
    std::vector<uint8_t> packed(compressBound(bytes.size()));
    unsigned long produced = packed.size();
    uint8_t dummy = 0;
    if (CompressBuffer(packed.data(), &produced, bytes.empty() ? &dummy : bytes.data(), bytes.size(), 9) != Z_OK)
        return false;
    out.U32(uint32_t(name.size() + 1));
    out.Bytes(name.data(), name.size());
    out.U8(0);
    out.U32(uint32_t(bytes.size()));
    out.U32(uint32_t(produced));
    out.Bytes(packed.data(), produced);
    return true;
}

}  // namespace saveset
