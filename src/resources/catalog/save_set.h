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
constexpr uint32_t kMaxResourceSize = 256u << 20;

struct SRecord {
    std::string m_name;                      // "NAME.ext", without the terminator
    uint32_t m_nUncompressedSize = 0;
    std::span<const uint8_t> m_compressed;   // inside the data that was read
};

// True when the first eight bytes are the signature (without regard to case).
bool HasSignature(std::span<const uint8_t> data);

// Reads one record at the reader's offset; false with the reason (name length, sizes or bytes that
// leave the data, a name without its terminator or with one inside, a declared size over the cap).
class CRecordReader {
public:
    explicit CRecordReader(std::span<const uint8_t> data, std::string_view name);
    bool AtEnd() const;
    bool Next(SRecord& out);
    const std::string& Error() const { return m_error; }
    size_t Offset() const { return m_offset; }

private:
    std::span<const uint8_t> m_data;
    std::string m_name;
    size_t m_offset = kSignatureSize;
    std::string m_error;
};

// Inflates a record into a buffer of its uncompressed size; false when zlib fails.
bool Inflate(const SRecord& record, std::vector<uint8_t>& out);

void WriteHeader(CByteWriter& out);
// Compresses bytes at level 9 (into a buffer zlib's bound says is always large enough) and writes
// the record; false when compression fails.
bool WriteRecord(CByteWriter& out, std::string_view name, std::span<const uint8_t> bytes);

}  // namespace saveset
