#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CByteWriter;

// The saved-resource set file: "SAV V1.0", then records of {name length with its terminator,
// "NAME.ext" and its terminator, uncompressed size, compressed size, zlib bytes} to the end.
namespace saveset {

constexpr char kSignature[8] = {'S', 'A', 'V', ' ', 'V', '1', '.', '0'};
constexpr size_t kSignatureSize = 8;
// Longest record name read: an eight-character name, a dot and an extension, with room to spare.
constexpr uint32_t kMaxNameLength = 64;
// Largest uncompressed size a record may declare; nothing the engine saves comes near it.
constexpr uint32_t kMaxResourceSize = 64u << 20;
// Largest compressed size: zlib's bound for the largest record.
constexpr uint64_t kMaxCompressedSize =
    uint64_t(kMaxResourceSize) + (kMaxResourceSize >> 12) + (kMaxResourceSize >> 14) + (kMaxResourceSize >> 25) + 13;
// Largest set: its records' bytes together, inflated and as they lie in the file.
constexpr uint64_t kMaxSetSize = 256u << 20;

struct SRecord {
    std::string m_name;                      // "NAME.ext", without the terminator
    uint32_t m_nUncompressedSize = 0;
    std::span<const uint8_t> m_compressed;   // into the data read, or into m_storage
    std::vector<uint8_t> m_storage;          // the compressed bytes read from a file
};

// True when the first eight bytes are the signature (without regard to case).
bool HasSignature(std::span<const uint8_t> data);

// Reads one record at the reader's offset; false with the reason (name length, sizes or bytes that
// leave the data, a name without its terminator or with one inside, a declared size over the cap).
// Over a file, every declared size is checked against the bytes left in the file and the caps
// before anything of that size is allocated.
class CRecordReader {
public:
    // Reads count bytes at offset into buffer; false when they are not all there.
    using ReadAt = bool (*)(void* source, uint64_t offset, void* buffer, size_t count);

    explicit CRecordReader(std::span<const uint8_t> data, std::string_view name);
    CRecordReader(uint64_t size, ReadAt read, void* source, std::string_view name);
    bool AtEnd() const;
    bool Next(SRecord& out);
    const std::string& Error() const { return m_error; }
    size_t Offset() const { return size_t(m_offset); }
    const std::string& Name() const { return m_name; }

private:
    bool Fail(uint64_t offset, const std::string& message);
    bool Read(uint64_t offset, void* buffer, size_t count);

    std::span<const uint8_t> m_data;
    uint64_t m_nSize = 0;
    ReadAt m_read = nullptr;
    void* m_source = nullptr;
    std::string m_name;
    uint64_t m_offset = kSignatureSize;
    std::string m_error;
};

// A record of a set read whole and checked, before the catalog takes it.
struct SStagedResource {
    std::string m_title;   // the resource name
    int m_nType = 0;
    std::vector<uint8_t> m_bytes;
};

struct SStagedSet {
    std::vector<SStagedResource> m_resources;

    // The resource of that name (without regard to case) and type; null when the set has none.
    const SStagedResource* Find(std::string_view title, int type) const;
};

// Reads and inflates every record to the end into out; false with the reason, naming the data and
// the byte offset, at the first record that does not read whole (records of unknown types are
// skipped). Nothing is kept from a set that does not read whole.
bool ReadStagedSet(CRecordReader& reader, SStagedSet& out, std::string& error);

// Inflates a record into a buffer of its uncompressed size; false when zlib fails.
bool Inflate(const SRecord& record, std::vector<uint8_t>& out);

void WriteHeader(CByteWriter& out);
// Compresses bytes at level 9 (into a buffer zlib's bound says is always large enough) and writes
// the record; false when compression fails.
bool WriteRecord(CByteWriter& out, std::string_view name, std::span<const uint8_t> bytes);

}  // namespace saveset
