#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Bounded little-endian reader over bytes that came from outside (resources, archives, saved games,
// packets). A read past the end fails, reads nothing and leaves the reader failed; the error names
// the data and the byte offset. Reads after a failure fail too, so a parser may check once at the end.
class CByteReader {
public:
    CByteReader() = default;
    explicit CByteReader(std::span<const uint8_t> data, std::string_view name = {});

    bool U8(uint8_t& out);
    bool U16(uint16_t& out);
    bool U32(uint32_t& out);
    bool U64(uint64_t& out);
    bool I8(int8_t& out);
    bool I16(int16_t& out);
    bool I32(int32_t& out);
    bool I64(int64_t& out);
    bool F32(float& out);
    // Big-endian values, for the formats that store them so (TrueType fonts).
    bool U16Big(uint16_t& out);
    bool U32Big(uint32_t& out);
    bool I16Big(int16_t& out);
    bool Bytes(void* out, size_t count);
    // A fixed text field of fieldSize bytes: copies up to the first NUL or the field's end into out
    // (out must hold fieldSize + 1 bytes) and always terminates it; the reader moves by fieldSize.
    bool Text(char* out, size_t fieldSize);
    // The next count bytes as a span, without copying.
    bool View(size_t count, std::span<const uint8_t>& out);
    bool Skip(size_t count);
    // Absolute position; offset == size is allowed (nothing left to read).
    bool Seek(size_t offset);

    // A reader over [offset, offset + size) of the same data, named like this one.
    bool Sub(size_t offset, size_t size, CByteReader& out);
    // True when a table of count records of recordSize bytes starting at offset lies inside the data.
    // Fails the reader (with what the table is) when it does not.
    bool CheckTable(size_t offset, uint64_t count, size_t recordSize, std::string_view what);

    size_t Offset() const { return m_offset; }
    size_t Size() const { return m_data.size(); }
    size_t Remaining() const { return m_data.size() - m_offset; }
    std::span<const uint8_t> Data() const { return m_data; }
    bool Failed() const { return m_failed; }
    const std::string& Error() const { return m_error; }
    const std::string& Name() const { return m_name; }

    // Marks the reader failed with a message of the caller's (a bad value rather than a short read).
    bool Fail(std::string_view message);

private:
    bool Take(size_t count, const uint8_t*& out);
    bool FailAt(size_t offset, std::string_view message);

    std::span<const uint8_t> m_data;
    size_t m_offset = 0;
    bool m_failed = false;
    std::string m_name;
    std::string m_error;
};
