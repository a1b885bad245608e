#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

// The pools of an area file that records name runs of by a first index and a count.
enum class EAreaPool : uint8_t { kVertices, kItems };

// Where a record keeps one run: the first index and the count, each at its offset and width (2 or
// 4 bytes).
struct SAreaRunField {
    uint16_t m_nFirstOffset;
    uint8_t m_nFirstWidth;
    uint16_t m_nCountOffset;
    uint8_t m_nCountWidth;
    EAreaPool m_pool;
};

// One entry of the vertex pool: an outline point in area pixels, or a search-map cell.
struct CAreaVertex {
    static constexpr size_t kSize = 4;
    uint16_t m_nX = 0;
    uint16_t m_nY = 0;

    bool Read(CByteReader& r) { return r.U16(m_nX) && r.U16(m_nY); }
    void Write(CByteWriter& w) const {
        w.U16(m_nX);
        w.U16(m_nY);
    }
    friend bool operator==(const CAreaVertex&, const CAreaVertex&) = default;
};

// A record of an object kind of the area file whose fields its object reads as it is built. The
// bytes are kept whole, so a record read and written back is unchanged; the fields the area file
// itself needs (runs, names) are read and set in place, little-endian.
template <size_t N>
struct CAreaRecordBytes {
    static constexpr size_t kSize = N;
    std::array<uint8_t, N> m_bytes{};

    bool Read(CByteReader& r) { return r.Bytes(m_bytes.data(), N); }
    void Write(CByteWriter& w) const { w.Bytes(m_bytes.data(), N); }

    uint32_t GetField(size_t offset, size_t width) const {
        uint32_t v = 0;
        for (size_t i = 0; i < width; ++i) v |= uint32_t(m_bytes[offset + i]) << (8 * i);
        return v;
    }
    void SetField(size_t offset, size_t width, uint32_t v) {
        for (size_t i = 0; i < width; ++i) m_bytes[offset + i] = uint8_t(v >> (8 * i));
    }
    uint32_t GetRunFirst(const SAreaRunField& f) const { return GetField(f.m_nFirstOffset, f.m_nFirstWidth); }
    uint32_t GetRunCount(const SAreaRunField& f) const { return GetField(f.m_nCountOffset, f.m_nCountWidth); }
    void SetRunFirst(const SAreaRunField& f, uint32_t v) { SetField(f.m_nFirstOffset, f.m_nFirstWidth, v); }
    void SetRunCount(const SAreaRunField& f, uint32_t v) { SetField(f.m_nCountOffset, f.m_nCountWidth, v); }

    // A NUL-padded text field.
    std::string_view GetText(size_t offset, size_t size) const {
        const char* p = reinterpret_cast<const char*>(m_bytes.data() + offset);
        return std::string_view(p, ::strnlen(p, size));
    }
    void SetText(size_t offset, size_t size, std::string_view text) {
        std::memset(m_bytes.data() + offset, 0, size);
        if (!text.empty()) std::memcpy(m_bytes.data() + offset, text.data(), text.size() < size ? text.size() : size);
    }

    friend bool operator==(const CAreaRecordBytes&, const CAreaRecordBytes&) = default;
};

// The largest count a run field of the given width can hold.
constexpr uint32_t MaxRunCount(uint8_t width) { return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }
