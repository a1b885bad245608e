#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The one little-endian writer every file format and packet is written through.
class CByteWriter {
public:
    void U8(uint8_t v) { m_data.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);
    void I8(int8_t v) { U8(static_cast<uint8_t>(v)); }
    void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
    void F32(float v);
    // Big-endian values (TrueType fonts).
    void U16Big(uint16_t v);
    void U32Big(uint32_t v);
    void I16Big(int16_t v) { U16Big(static_cast<uint16_t>(v)); }
    void Bytes(const void* data, size_t count);
    void Bytes(std::span<const uint8_t> data) { Bytes(data.data(), data.size()); }
    // A fixed text field: the text cut to fieldSize bytes, padded with NULs to fieldSize.
    void Text(std::string_view text, size_t fieldSize);
    void Zeros(size_t count) { m_data.insert(m_data.end(), count, 0); }
    // Overwrites 4 bytes written earlier (offsets and sizes known only later).
    void PatchU32(size_t offset, uint32_t v);
    void PatchU32Big(size_t offset, uint32_t v);

    // Room for n bytes ahead: a record of known size is written without growing the buffer.
    void Reserve(size_t n) { m_data.reserve(n); }

    size_t Size() const { return m_data.size(); }
    const std::vector<uint8_t>& Data() const { return m_data; }
    std::vector<uint8_t> Take() { return std::move(m_data); }

private:
    std::vector<uint8_t> m_data;
};
