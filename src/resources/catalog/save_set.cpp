/*
 * Parses and writes the saved-resource set, from memory or through a read callback. A
 * CRecordReader walks the records from just past the signature and hands each to ReadRecords,
 * which splits and checks the name, turns the extension into a type and inflates the bytes into a
 * staged set, apart from the catalog. The reader does not test the signature itself, so a caller
 * does that first with HasSignature. For writing, WriteHeader goes once, before the WriteRecord
 * calls, into the same CByteWriter.
 */
#include "resources/catalog/save_set.h"

#include <SDL_log.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <zlib.h>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "resources/names/resource_helpers.h"
#include "resources/names/resource_name.h"

namespace saveset {

bool HasSignature(std::span<const uint8_t> data) {
    if (data.size() < kSignatureSize) return false;
    for (size_t i = 0; i < kSignatureSize; ++i) {
        // Only the data's letters are raised, the constant being upper case already: "sav v1.0"
        // matches.
        char a = char(data[i]), b = kSignature[i];
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (a != b) return false;
    }
    return true;
}

namespace {

bool ReadFromSpan(void* source, uint64_t offset, void* buffer, size_t count) {
    const auto* data = static_cast<const std::span<const uint8_t>*>(source);
    if (offset > data->size() || count > data->size() - offset) return false;
    if (count != 0) std::memcpy(buffer, data->data() + offset, count);
    return true;
}

uint32_t U32At(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

}  // namespace

// m_source is the address of this object's own m_data, so the reader is to be used where it was
// built: a copy would read through the original's span. The bytes themselves are not copied and
// must outlive the reader.
CRecordReader::CRecordReader(std::span<const uint8_t> data, std::string_view name)
    : m_data(data), m_nSize(data.size()), m_read(ReadFromSpan), m_source(&m_data), m_name(name) {}

CRecordReader::CRecordReader(uint64_t size, ReadAt read, void* source, std::string_view name)
    : m_nSize(size), m_read(read), m_source(source), m_name(name) {}

bool CRecordReader::AtEnd() const { return m_offset >= m_nSize; }

bool CRecordReader::Fail(uint64_t offset, const std::string& message) {
    m_error = m_name + ": " + message + " at byte offset " + std::to_string(offset);
    return false;
}

bool CRecordReader::Read(uint64_t offset, void* buffer, size_t count) {
    // Compared by subtraction because offset + count could wrap. With size 100 and offset 90, a
    // count of 11 fails since only 10 bytes are left.
    if (offset > m_nSize || count > m_nSize - offset)
        return Fail(offset, "read of " + std::to_string(count) + " bytes past the end (size " + std::to_string(m_nSize) + ")");
    if (!m_read(m_source, offset, buffer, count)) return Fail(offset, "read of " + std::to_string(count) + " bytes failed");
    return true;
}

// Worked example: a record at offset 8 named "A.gff" has name length 6, so the name starts at 12,
// the two sizes lie at 18 and 22, and the data begins at 26.
bool CRecordReader::Next(SRecord& out) {
    const uint64_t at = m_offset;
    uint8_t word[4];
    if (!Read(at, word, sizeof word)) return false;
    const uint32_t nameLength = U32At(word);
    // The length counts the terminator, so 2 means a one-character name. The upper bound also
    // keeps the next read inside head, which has room for the longest name and the two sizes.
    if (nameLength < 2 || nameLength > kMaxNameLength)
        return Fail(at, "record name length " + std::to_string(nameLength) + " out of range");
    uint8_t head[kMaxNameLength + 8];
    if (!Read(at + 4, head, nameLength + 8)) return false;
    const uint8_t* nameBytes = head;
    out.m_nUncompressedSize = U32At(head + nameLength);
    const uint32_t compressedSize = U32At(head + nameLength + 4);
    // The last byte must be zero and no earlier one may be, or the text taken from the name would
    // be shorter than the length that places the sizes.
    if (nameBytes[nameLength - 1] != 0 || std::memchr(nameBytes, 0, nameLength - 1))
        return Fail(at + 4, "record name is not one terminated text");
    if (out.m_nUncompressedSize > kMaxResourceSize)
        return Fail(at + 4 + nameLength, "record declares " + std::to_string(out.m_nUncompressedSize) + " bytes, over the limit");
    const uint64_t dataAt = at + 4 + nameLength + 8;
    // Checked before the buffer exists: a size the file cannot hold allocates nothing.
    if (compressedSize > kMaxCompressedSize)
        return Fail(at + 4 + nameLength + 4, "record declares " + std::to_string(compressedSize) + " compressed bytes, over the limit");
    if (dataAt > m_nSize || compressedSize > m_nSize - dataAt)
        return Fail(dataAt, "read of " + std::to_string(compressedSize) + " bytes past the end (size " + std::to_string(m_nSize) + ")");
    // A reader over memory hands out a view into its data without copying. An empty m_data with a
    // size above zero means a callback source, whose bytes go into the record's own storage, so
    // there the view lasts only as long as that storage.
    if (!m_data.empty() || m_nSize == 0) {
        out.m_storage.clear();
        out.m_compressed = m_data.subspan(size_t(dataAt), compressedSize);
    } else {
        out.m_storage.resize(compressedSize);
        if (!Read(dataAt, out.m_storage.data(), compressedSize)) return false;
        out.m_compressed = out.m_storage;
    }
    out.m_name.assign(reinterpret_cast<const char*>(nameBytes), nameLength - 1);
    // Moved only once the whole record is good; after a failure the offset still stands at the
    // record that failed.
    m_offset = dataAt + compressedSize;
    return true;
}

// Returns the first match in file order. Lengths are compared before std::equal, which would
// otherwise run past a shorter stored title.
const SStagedResource* SStagedSet::Find(std::string_view title, int type) const {
    for (const SStagedResource& r : m_resources)
        if (r.m_nType == type && r.m_title.size() == title.size() &&
            std::equal(title.begin(), title.end(), r.m_title.begin(),
                       [](char a, char b) { return std::toupper(uint8_t(a)) == std::toupper(uint8_t(b)); }))
            return &r;
    return nullptr;
}

namespace {

bool ReadRecords(CRecordReader& reader, SStagedSet& out, std::string& error) {
    uint64_t total = 0;
    while (!reader.AtEnd()) {
        const size_t at = reader.Offset();
        SRecord record;
        if (!reader.Next(record)) {
            error = reader.Error();
            return false;
        }
        // The last dot splits the name: "a.b.gff" gives title "a.b" and extension "gff". Without a
        // dot the whole name is the title and the extension is empty.
        const size_t dot = record.m_name.rfind('.');
        const std::string title = record.m_name.substr(0, dot == std::string::npos ? record.m_name.size() : dot);
        const std::string extension = dot == std::string::npos ? std::string() : record.m_name.substr(dot + 1);
        // Tested before the type, so a bad name refuses the whole set even where the record would
        // have been skipped for its extension.
        if (title.size() > size_t(CResourceName::kLength) || !IsSafeFileName(title)) {
            error = reader.Name() + ": record name \"" + record.m_name + "\" at byte offset " + std::to_string(at) + " is no resource name";
            return false;
        }
        const int type = dimmExtensionToType(extension);
        if (type == 0) {
            SDL_Log("save set: skipping %s, an unknown type", record.m_name.c_str());
            continue;
        }
        // Counted from the declared size before inflating, so the limit stops the set before the
        // memory is used. Four records declaring 64 MiB each reach 256 MiB, and their compressed
        // bytes take them over. Skipped records do not count.
        total += record.m_compressed.size() + record.m_nUncompressedSize;
        if (total > kMaxSetSize) {
            error = reader.Name() + ": the records up to byte offset " + std::to_string(at) + " hold more than a save set may";
            return false;
        }
        SStagedResource staged;
        if (!Inflate(record, staged.m_bytes)) {
            error = reader.Name() + ": " + record.m_name + " at byte offset " + std::to_string(at) + " does not inflate";
            return false;
        }
        staged.m_title = title;
        staged.m_nType = type;
        out.m_resources.push_back(std::move(staged));
    }
    return true;
}

}  // namespace

bool ReadStagedSet(CRecordReader& reader, SStagedSet& out, std::string& error) {
    out.m_resources.clear();
    const bool read = ReadRecords(reader, out, error);
    if (!read) out.m_resources.clear();
    return read;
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
        // A declared size of 150000 gives steps of 65536, 65536 and 18928 bytes. A declared size
        // of 0 goes straight to the probe below.
        const size_t room = std::min<size_t>(kStep, size_t(record.m_nUncompressedSize) - have);
        if (room == 0) {
            // Declared size reached: the stream must end here.
            uint8_t probe;
            // One spare byte of output lets zlib finish its trailer and shows whether more data
            // follows: if the byte gets used, the stream is longer than declared and the record
            // fails.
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
        // Cut back to what zlib produced, since the next step appends at out.size(). A stream that
        // ends before the declared size is accepted, and out then holds the smaller, real count.
        out.resize(have + room - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // input ended before the stream did
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END;
}

void WriteHeader(CByteWriter& out) { out.Bytes(kSignature, kSignatureSize); }

// Compresses before writing anything, so a failure leaves out as it was. For Next to read the
// record back, the name must have 1 to 63 characters with no zero among them, and the size must
// keep to kMaxResourceSize.
bool WriteRecord(CByteWriter& out, std::string_view name, std::span<const uint8_t> bytes) {
    std::vector<uint8_t> packed(compressBound(bytes.size()));
    // Goes in as the room in packed and comes back as the compressed length, which is what gets
    // written.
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
