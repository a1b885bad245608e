#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "resources/image/texture_piece.h"

class CByteReader;
class CByteWriter;

// A frame entry (12 bytes). First version: m_nData is the offset of the frame's pixels in the file,
// bit 31 set for pixels stored plain, clear for run-length coded ones. Second version: the first
// texture piece in the low 16 bits and the piece count in the high 16.
struct SCellFrame {
    static constexpr size_t kSize = 12;
    static constexpr uint32_t kPlainBit = 0x80000000u;

    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;
    int16_t m_nCenterX = 0;
    int16_t m_nCenterY = 0;
    uint32_t m_nData = 0;

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
    uint32_t DataOffset() const { return m_nData & ~kPlainBit; }
    bool IsPlain() const { return (m_nData & kPlainBit) != 0; }
    uint32_t FirstPiece() const { return m_nData & 0xFFFF; }
    uint32_t PieceCount() const { return m_nData >> 16; }
};

// A cycle (sequence) entry (4 bytes): its frame count and its first element (in the lookup table
// in the first version, among the frame entries in the second).
struct SCellCycle {
    static constexpr size_t kSize = 4;

    uint16_t m_nFrameCount = 0;
    uint16_t m_nFirst = 0;

    bool Read(CByteReader& r);
    void Write(CByteWriter& w) const;
};

// The plain cell-animation file ("BAM " "V1  " or "V2  "), read and checked against its bytes:
// every table, frame and run-length stream lies inside the data and every frame index a cycle
// names exists. Frame and cycle entries are decoded once; pixels, palette, lookup table and
// texture pieces stay in the bytes.
class CCellAnimationLayout {
public:
    static constexpr size_t kV1HeaderSize = 24;
    static constexpr size_t kV2HeaderSize = 32;
    static constexpr size_t kPaletteBytes = 1024;
    static constexpr uint16_t kNoFrame = 0xFFFF;

    struct SHeaderV1 {
        uint16_t m_nFrameCount = 0;
        uint8_t m_nCycleCount = 0;        // 0 stands for 256
        uint8_t m_nCompressedColor = 0;   // the run-length and transparent index
        uint32_t m_nFramesOffset = 0;     // the cycle entries follow the frame entries
        uint32_t m_nPaletteOffset = 0;
        uint32_t m_nLookupOffset = 0;
        bool Read(CByteReader& r);        // from byte 8
        void Write(CByteWriter& w) const; // with the signature
        int CycleCount() const { return m_nCycleCount ? m_nCycleCount : 256; }
    };
    struct SHeaderV2 {
        uint32_t m_nFrameCount = 0;
        uint32_t m_nCycleCount = 0;
        uint32_t m_nPieceCount = 0;
        uint32_t m_nFramesOffset = 0;
        uint32_t m_nCyclesOffset = 0;
        uint32_t m_nPiecesOffset = 0;
        bool Read(CByteReader& r);
        void Write(CByteWriter& w) const;
    };

    // False with the reason (naming the data and the byte offset) for anything that is not a
    // well-formed cell animation of either version.
    bool Read(std::span<const uint8_t> data, std::string_view name, std::string& error);
    void Clear() { *this = CCellAnimationLayout(); }

    int Version() const { return m_nVersion; }
    int FrameCount() const { return int(m_frames.size()); }
    int CycleCount() const { return int(m_cycles.size()); }
    const SCellCycle* GetCycle(int cycle) const;
    // The frame of a cycle, or null: an index outside the cycle, a cycle without frames, and in the
    // first version a first index or lookup value of 0xFFFF give null.
    const SCellFrame* GetFrame(int cycle, int index) const;
    // Whether the entry is one of this layout's frames (a lock taken before a release is not).
    bool OwnsFrame(const SCellFrame* frame) const {
        const std::less<const SCellFrame*> before;
        return frame && !m_frames.empty() && !before(frame, m_frames.data()) && before(frame, m_frames.data() + m_frames.size());
    }
    // First version: the 256-entry palette (blue, green, red, alpha) and the compressed colour.
    const uint8_t* GetPalette() const { return m_pPalette; }
    uint8_t GetCompressedColor() const { return m_v1.m_nCompressedColor; }
    // First version: the frame's bytes, from its data offset to the end of the data. Plain frames
    // need width x height of them; run-length frames were checked to cover their pixels inside.
    std::span<const uint8_t> GetFrameBytes(const SCellFrame* frame) const;
    // Second version: a texture piece by index; false outside the table.
    bool GetPiece(uint32_t index, STexturePiece& out) const;
    uint32_t PieceCount() const { return m_nPieceCount; }
    std::span<const uint8_t> Data() const { return m_data; }

    // Bytes a run-length stream takes to cover a frame's pixels, or -1 when the stream leaves the data.
    static int64_t RunLengthSize(std::span<const uint8_t> stream, uint64_t pixels, uint8_t compressedColor);

    SHeaderV1 m_v1;
    SHeaderV2 m_v2;

private:
    bool ReadV1(CByteReader& r, std::string& error);
    bool ReadV2(CByteReader& r, std::string& error);

    int m_nVersion = 0;
    std::vector<SCellFrame> m_frames;
    std::vector<SCellCycle> m_cycles;
    const uint8_t* m_pLookup = nullptr;
    uint32_t m_nLookupCount = 0;
    const uint8_t* m_pPalette = nullptr;
    const uint8_t* m_pPieces = nullptr;
    uint32_t m_nPieceCount = 0;
    std::span<const uint8_t> m_data;
};
