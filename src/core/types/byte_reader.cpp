/*
 * Decodes numbers, text and raw spans from a byte span that it views without copying. Sequential
 * reads go through Take, which checks the remaining length, hands out a pointer and moves the
 * offset; the typed readers then build their value from that pointer. Seek, Sub and CheckTable
 * test absolute offsets instead. Failures end in FailAt, which latches the reader, so whatever is
 * called afterwards returns false and the first error stays.
 */
#include "core/types/byte_reader.h"

#include <cstdio>
#include <cstring>

CByteReader::CByteReader(std::span<const uint8_t> data, std::string_view name)
    : m_data(data), m_name(name) {}

// Keeps only the first failure, since later ones merely follow from it. Returns false so that
// callers can return its result directly. With an empty name the text reads like "data: read of 4
// bytes past the end (size 10) at byte offset 8".
bool CByteReader::FailAt(size_t offset, std::string_view message) {
    if (!m_failed) {
        m_failed = true;
        char where[64];
        std::snprintf(where, sizeof where, " at byte offset %zu", offset);
        m_error.assign(m_name.empty() ? std::string_view("data") : std::string_view(m_name));
        m_error += ": ";
        m_error += message;
        m_error += where;
    }
    return false;
}

bool CByteReader::Fail(std::string_view message) { return FailAt(m_offset, message); }

bool CByteReader::Take(size_t count, const uint8_t*& out) {
    if (m_failed) return false;
    // Compared by subtraction because m_offset + count could wrap; m_offset never exceeds the
    // size, so the difference cannot. With size 10 and offset 8, a count of 4 exceeds the 2 left
    // and fails.
    if (count > m_data.size() - m_offset) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "read of %zu bytes past the end (size %zu)", count, m_data.size());
        return FailAt(m_offset, msg);
    }
    out = m_data.data() + m_offset;
    m_offset += count;
    return true;
}

bool CByteReader::U8(uint8_t& out) {
    const uint8_t* p = nullptr;
    if (!Take(1, p)) return false;
    out = p[0];
    return true;
}

bool CByteReader::U16(uint16_t& out) {
    const uint8_t* p = nullptr;
    if (!Take(2, p)) return false;
    out = static_cast<uint16_t>(p[0] | (p[1] << 8));
    return true;
}

bool CByteReader::U32(uint32_t& out) {
    const uint8_t* p = nullptr;
    if (!Take(4, p)) return false;
    // Each byte is widened to unsigned first: as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    out = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    return true;
}

bool CByteReader::U16Big(uint16_t& out) {
    const uint8_t* p = nullptr;
    if (!Take(2, p)) return false;
    out = static_cast<uint16_t>((p[0] << 8) | p[1]);
    return true;
}

bool CByteReader::U32Big(uint32_t& out) {
    const uint8_t* p = nullptr;
    if (!Take(4, p)) return false;
    out = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    return true;
}

bool CByteReader::I16Big(int16_t& out) {
    uint16_t v;
    if (!U16Big(v)) return false;
    out = static_cast<int16_t>(v);
    return true;
}

bool CByteReader::U64(uint64_t& out) {
    uint32_t lo, hi;
    // The low word is stored first, and the || guarantees that it is read first.
    if (!U32(lo) || !U32(hi)) return false;
    out = (uint64_t(hi) << 32) | lo;
    return true;
}

bool CByteReader::I8(int8_t& out) {
    uint8_t v;
    if (!U8(v)) return false;
    out = static_cast<int8_t>(v);
    return true;
}

bool CByteReader::I16(int16_t& out) {
    uint16_t v;
    if (!U16(v)) return false;
    out = static_cast<int16_t>(v);
    return true;
}

bool CByteReader::I32(int32_t& out) {
    uint32_t v;
    if (!U32(v)) return false;
    out = static_cast<int32_t>(v);
    return true;
}

bool CByteReader::I64(int64_t& out) {
    uint64_t v;
    if (!U64(v)) return false;
    out = static_cast<int64_t>(v);
    return true;
}

bool CByteReader::F32(float& out) {
    uint32_t v;
    if (!U32(v)) return false;
    // The bit pattern is copied, not converted: 0x3F800000 becomes 1.0f.
    std::memcpy(&out, &v, sizeof out);
    return true;
}

bool CByteReader::Bytes(void* out, size_t count) {
    const uint8_t* p = nullptr;
    if (!Take(count, p)) return false;
    // An empty span may have a null pointer, which memcpy does not accept even for zero bytes.
    if (count) std::memcpy(out, p, count);
    return true;
}

bool CByteReader::Text(char* out, size_t fieldSize) {
    const uint8_t* p = nullptr;
    if (!Take(fieldSize, p)) {
        // Leaves an empty string, so a caller that checks for failure only at the end never
        // handles an unset buffer.
        out[0] = '\0';
        return false;
    }
    size_t n = 0;
    while (n < fieldSize && p[n] != 0) ++n;
    std::memcpy(out, p, n);
    out[n] = '\0';
    return true;
}

bool CByteReader::View(size_t count, std::span<const uint8_t>& out) {
    const uint8_t* p = nullptr;
    if (!Take(count, p)) return false;
    // The span points into the reader's own data and is valid only as long as those bytes are.
    out = std::span<const uint8_t>(p, count);
    return true;
}

bool CByteReader::Skip(size_t count) {
    const uint8_t* p = nullptr;
    return Take(count, p);
}

bool CByteReader::Seek(size_t offset) {
    if (m_failed) return false;
    if (offset > m_data.size()) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "seek past the end (size %zu)", m_data.size());
        // Reports the requested offset, not the current position, which stays unchanged.
        return FailAt(offset, msg);
    }
    m_offset = offset;
    return true;
}

bool CByteReader::Sub(size_t offset, size_t size, CByteReader& out) {
    if (m_failed) return false;
    // The offset is tested first so that the subtraction cannot wrap, and offset + size is never
    // formed.
    if (offset > m_data.size() || size > m_data.size() - offset) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "block of %zu bytes outside the data (size %zu)", size, m_data.size());
        return FailAt(offset, msg);
    }
    // The new reader starts at offset 0 and unfailed. Its error offsets count from the block's
    // start, and its failures do not reach this reader.
    out = CByteReader(m_data.subspan(offset, size), m_name);
    return true;
}

bool CByteReader::CheckTable(size_t offset, uint64_t count, size_t recordSize, std::string_view what) {
    if (m_failed) return false;
    // 128-bit-safe: count and record size both fit in 64 bits, their product may not.
    const uint64_t size = m_data.size();
    // Division replaces the product that could overflow. With size 100, offset 20 and 16-byte
    // records, 80 / 16 = 5 records fit and a count of 6 fails. A record size of 0 skips the
    // division and needs only a valid offset.
    bool inside = offset <= size &&
                  (recordSize == 0 || count <= (size - offset) / recordSize);
    if (inside) return true;
    std::string msg(what);
    char tail[112];
    std::snprintf(tail, sizeof tail, " (%llu records of %zu bytes) lies outside the data (size %zu)",
                  static_cast<unsigned long long>(count), recordSize, m_data.size());
    msg += tail;
    return FailAt(offset, msg);
}
