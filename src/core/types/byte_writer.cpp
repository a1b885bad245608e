/*
 * Appends values to a growing byte vector by shifting them apart, so the output does not depend on
 * the host's byte order. Wider and signed values are built on the narrower unsigned writers, and
 * the patch methods alone rewrite bytes already there.
 */
#include "core/types/byte_writer.h"

#include <cstring>

void CByteWriter::U16(uint16_t v) {
    m_data.push_back(static_cast<uint8_t>(v));
    m_data.push_back(static_cast<uint8_t>(v >> 8));
}

void CByteWriter::U32(uint32_t v) {
    // Lowest byte first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i) m_data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void CByteWriter::U16Big(uint16_t v) {
    m_data.push_back(static_cast<uint8_t>(v >> 8));
    m_data.push_back(static_cast<uint8_t>(v));
}

void CByteWriter::U32Big(uint32_t v) {
    for (int i = 3; i >= 0; --i) m_data.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void CByteWriter::U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}

void CByteWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void CByteWriter::Bytes(const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    m_data.insert(m_data.end(), p, p + count);
}

void CByteWriter::Text(std::string_view text, size_t fieldSize) {
    // A 3-byte text in an 8-byte field gets 5 NULs; one that fills the field gets no terminator.
    size_t n = text.size() < fieldSize ? text.size() : fieldSize;
    Bytes(text.data(), n);
    Zeros(fieldSize - n);
}

void CByteWriter::PatchU32(size_t offset, uint32_t v) {
    // All four bytes must already exist: patching does not extend the buffer.
    for (int i = 0; i < 4; ++i) m_data[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}

void CByteWriter::PatchU32Big(size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) m_data[offset + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
