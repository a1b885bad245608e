/*
 * Reads both versions of the cell animation format and checks each offset and index on the way, so
 * that later lookups stay inside the data. Read picks ReadV1 or ReadV2 by the signature. Frames
 * and cycles are copied into vectors, while the palette, lookup table, pieces and pixels stay in
 * the caller's bytes, which must therefore outlive the object. The version is set as the last step
 * of a successful read, and the getters use it to tell which tables exist.
 */
#include "resources/image/cell_animation_layout.h"

#include <algorithm>
#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

// The fields take 12 bytes. Frames are read back to back, so this order and SCellFrame::kSize,
// with which the tables are checked, have to agree.
bool SCellFrame::Read(CByteReader& r) {
    return r.U16(m_nWidth) && r.U16(m_nHeight) && r.I16(m_nCenterX) && r.I16(m_nCenterY) && r.U32(m_nData);
}

void SCellFrame::Write(CByteWriter& w) const {
    w.U16(m_nWidth);
    w.U16(m_nHeight);
    w.I16(m_nCenterX);
    w.I16(m_nCenterY);
    w.U32(m_nData);
}

// In the first version m_nFirst counts entries of the lookup table, in the second it counts frames
// directly.
bool SCellCycle::Read(CByteReader& r) { return r.U16(m_nFrameCount) && r.U16(m_nFirst); }

void SCellCycle::Write(CByteWriter& w) const {
    w.U16(m_nFrameCount);
    w.U16(m_nFirst);
}

// Starts behind the signature, which CCellAnimationLayout::Read has already consumed; Write puts
// it out itself.
bool CCellAnimationLayout::SHeaderV1::Read(CByteReader& r) {
    return r.U16(m_nFrameCount) && r.U8(m_nCycleCount) && r.U8(m_nCompressedColor) && r.U32(m_nFramesOffset) &&
           r.U32(m_nPaletteOffset) && r.U32(m_nLookupOffset);
}

void CCellAnimationLayout::SHeaderV1::Write(CByteWriter& w) const {
    w.Bytes("BAM V1  ", 8);
    w.U16(m_nFrameCount);
    w.U8(m_nCycleCount);
    w.U8(m_nCompressedColor);
    w.U32(m_nFramesOffset);
    w.U32(m_nPaletteOffset);
    w.U32(m_nLookupOffset);
}

bool CCellAnimationLayout::SHeaderV2::Read(CByteReader& r) {
    return r.U32(m_nFrameCount) && r.U32(m_nCycleCount) && r.U32(m_nPieceCount) && r.U32(m_nFramesOffset) &&
           r.U32(m_nCyclesOffset) && r.U32(m_nPiecesOffset);
}

void CCellAnimationLayout::SHeaderV2::Write(CByteWriter& w) const {
    w.Bytes("BAM V2  ", 8);
    // The same order as in Read, which has to stay so for written files to be readable.
    for (uint32_t v : {m_nFrameCount, m_nCycleCount, m_nPieceCount, m_nFramesOffset, m_nCyclesOffset, m_nPiecesOffset})
        w.U32(v);
}

// Returns how many bytes of the stream are needed to cover the pixels, or -1 if it ends too soon.
// With compressed colour 0 and 5 pixels, the stream 07 00 03 gives one plain pixel and a run of 3
// + 1, so the result is 3.
int64_t CCellAnimationLayout::RunLengthSize(std::span<const uint8_t> stream, uint64_t pixels, uint8_t compressedColor) {
    uint64_t covered = 0;
    size_t at = 0;
    // No pixels need no bytes, so an empty frame gives 0 even on an empty stream. The last run may
    // cover more than is left; that is accepted.
    while (covered < pixels) {
        if (at >= stream.size()) return -1;
        if (stream[at] == compressedColor) {
            if (at + 1 >= stream.size()) return -1;
            covered += uint64_t(stream[at + 1]) + 1;
            at += 2;
        } else {
            ++covered;
            ++at;
        }
    }
    return int64_t(at);
}

bool CCellAnimationLayout::Read(std::span<const uint8_t> data, std::string_view name, std::string& error) {
    Clear();
    CByteReader r(data, name);
    char signature[8] = {};
    if (!r.Bytes(signature, 8)) {
        error = r.Error();
        return false;
    }
    bool ok = false;
    if (std::memcmp(signature, "BAM V1  ", 8) == 0) ok = ReadV1(r, error);
    else if (std::memcmp(signature, "BAM V2  ", 8) == 0) ok = ReadV2(r, error);
    else {
        r.Seek(0);
        r.Fail("not a cell animation of a known version");
        error = r.Error();
    }
    if (!ok) {
        // Drops the tables a failed reader has already filled.
        Clear();
        return false;
    }
    // Set only after success, so GetFrameBytes never works on data that was refused.
    m_data = data;
    return true;
}

bool CCellAnimationLayout::ReadV1(CByteReader& r, std::string& error) {
    auto fail = [&](std::string_view message) {
        if (!message.empty()) r.Fail(message);
        error = r.Error();
        return false;
    };
    if (!m_v1.Read(r)) return fail({});
    const SHeaderV1& h = m_v1;
    const uint32_t frames = h.m_nFrameCount, cycles = uint32_t(h.CycleCount());
    // One check covers both tables because the cycles follow directly behind the frames. It comes
    // before the vectors are sized.
    if (!r.CheckTable(h.m_nFramesOffset, uint64_t(frames) * SCellFrame::kSize + uint64_t(cycles) * SCellCycle::kSize, 1,
                      "frame and cycle entries"))
        return fail({});
    if (!r.CheckTable(h.m_nPaletteOffset, 1, kPaletteBytes, "palette")) return fail({});

    r.Seek(h.m_nFramesOffset);
    m_frames.resize(frames);
    for (SCellFrame& f : m_frames) f.Read(r);
    m_cycles.resize(cycles);
    for (SCellCycle& c : m_cycles) c.Read(r);
    if (r.Failed()) return fail({});

    // The header doesn't give the length of the lookup table, so it is taken from the cycle that
    // reaches furthest: first 0 with 4 frames and first 4 with 6 make 10 entries. Empty cycles and
    // those starting at kNoFrame use none.
    for (const SCellCycle& c : m_cycles)
        if (c.m_nFrameCount && c.m_nFirst != kNoFrame)
            m_nLookupCount = std::max<uint32_t>(m_nLookupCount, uint32_t(c.m_nFirst) + c.m_nFrameCount);
    if (!r.CheckTable(h.m_nLookupOffset, m_nLookupCount, 2, "frame lookup table")) return fail({});
    const std::span<const uint8_t> data = r.Data();
    m_pLookup = data.data() + h.m_nLookupOffset;
    for (size_t i = 0; i < m_cycles.size(); ++i) {
        const SCellCycle& c = m_cycles[i];
        if (!c.m_nFrameCount || c.m_nFirst == kNoFrame) continue;
        for (uint32_t k = 0; k < c.m_nFrameCount; ++k) {
            const size_t at = h.m_nLookupOffset + 2 * (size_t(c.m_nFirst) + k);
            // Put together from single bytes, low byte first, so the table may lie at an odd
            // address.
            const uint16_t v = uint16_t(m_pLookup[2 * (size_t(c.m_nFirst) + k)] | (m_pLookup[2 * (size_t(c.m_nFirst) + k) + 1] << 8));
            // kNoFrame is allowed as an entry: that place in the cycle has no frame, and GetFrame
            // returns null for it.
            if (v != kNoFrame && v >= frames) {
                r.Seek(at);
                return fail("cycle " + std::to_string(i) + " names frame " + std::to_string(v) + " of " +
                            std::to_string(frames));
            }
        }
    }

    for (size_t i = 0; i < m_frames.size(); ++i) {
        const SCellFrame& f = m_frames[i];
        const size_t entryAt = h.m_nFramesOffset + i * SCellFrame::kSize;
        const uint64_t pixels = uint64_t(f.m_nWidth) * f.m_nHeight;
        const uint32_t offset = f.DataOffset();
        // subspan below requires an offset within the data. One equal to its size passes here and
        // is then good only for a frame without pixels.
        if (offset > data.size()) {
            r.Seek(entryAt);
            return fail("frame " + std::to_string(i) + " data offset " + std::to_string(offset) + " lies outside the data");
        }
        if (f.IsPlain()) {
            // A plain frame has one byte per pixel, so its size is known; a run-length coded one
            // has to be walked through to find out whether it ends in time.
            if (!r.CheckTable(offset, pixels, 1, "frame " + std::to_string(i) + " pixels")) return fail({});
        } else if (RunLengthSize(data.subspan(offset), pixels, h.m_nCompressedColor) < 0) {
            r.Seek(offset);
            return fail("frame " + std::to_string(i) + " run-length data leaves the data");
        }
    }
    m_pPalette = data.data() + h.m_nPaletteOffset;
    // Set last, after every check has passed.
    m_nVersion = 1;
    return true;
}

bool CCellAnimationLayout::ReadV2(CByteReader& r, std::string& error) {
    auto fail = [&](std::string_view message) {
        if (!message.empty()) r.Fail(message);
        error = r.Error();
        return false;
    };
    if (!m_v2.Read(r)) return fail({});
    const SHeaderV2& h = m_v2;
    // Here the three tables lie independently of each other, so each is checked by itself. This
    // also keeps a false count from sizing the vectors below.
    if (!r.CheckTable(h.m_nFramesOffset, h.m_nFrameCount, SCellFrame::kSize, "frame entries") ||
        !r.CheckTable(h.m_nCyclesOffset, h.m_nCycleCount, SCellCycle::kSize, "cycle entries") ||
        !r.CheckTable(h.m_nPiecesOffset, h.m_nPieceCount, STexturePiece::kSize, "texture pieces"))
        return fail({});
    r.Seek(h.m_nFramesOffset);
    m_frames.resize(h.m_nFrameCount);
    for (SCellFrame& f : m_frames) f.Read(r);
    r.Seek(h.m_nCyclesOffset);
    m_cycles.resize(h.m_nCycleCount);
    for (SCellCycle& c : m_cycles) c.Read(r);
    if (r.Failed()) return fail({});
    // Cycles name a plain range of frames without a lookup table: with 10 frames, first 8 and
    // count 3 reach 11 and are refused.
    for (size_t i = 0; i < m_cycles.size(); ++i)
        if (m_cycles[i].m_nFrameCount && uint32_t(m_cycles[i].m_nFirst) + m_cycles[i].m_nFrameCount > h.m_nFrameCount) {
            r.Seek(h.m_nCyclesOffset + i * SCellCycle::kSize);
            return fail("cycle " + std::to_string(i) + " runs past the " + std::to_string(h.m_nFrameCount) + " frames");
        }
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (m_frames[i].FirstPiece() + m_frames[i].PieceCount() > h.m_nPieceCount) {
            r.Seek(h.m_nFramesOffset + i * SCellFrame::kSize);
            return fail("frame " + std::to_string(i) + " names pieces past the " + std::to_string(h.m_nPieceCount));
        }
    // The pieces are not copied; GetPiece decodes them one at a time from the data.
    m_pPieces = r.Data().data() + h.m_nPiecesOffset;
    m_nPieceCount = h.m_nPieceCount;
    m_nVersion = 2;
    return true;
}

// The pointer leads into m_cycles and holds until the next Read or Clear. The same goes for
// GetFrame and m_frames.
const SCellCycle* CCellAnimationLayout::GetCycle(int cycle) const {
    return cycle >= 0 && size_t(cycle) < m_cycles.size() ? &m_cycles[size_t(cycle)] : nullptr;
}

// Null stands for a bad cycle or index as well as for a place without a frame, so callers have to
// test the result.
const SCellFrame* CCellAnimationLayout::GetFrame(int cycle, int index) const {
    const SCellCycle* c = GetCycle(cycle);
    if (!c || index < 0 || index >= c->m_nFrameCount || m_frames.empty()) return nullptr;
    if (m_nVersion == 2) return &m_frames[size_t(c->m_nFirst) + size_t(index)];
    if (m_nVersion != 1 || c->m_nFirst == kNoFrame) return nullptr;
    // Entries are two bytes wide: first 4 and index 2 give entry 6, at byte 12.
    const size_t at = 2 * (size_t(c->m_nFirst) + size_t(index));
    const uint16_t v = uint16_t(m_pLookup[at] | (m_pLookup[at + 1] << 8));
    if (v == kNoFrame || v >= m_frames.size()) return nullptr;
    return &m_frames[v];
}

// The span runs to the end of the data, not of the frame, since the length of a run-length coded
// frame isn't stored. The decoder has to stop by the pixel count.
std::span<const uint8_t> CCellAnimationLayout::GetFrameBytes(const SCellFrame* frame) const {
    if (!frame || m_nVersion != 1 || frame->DataOffset() > m_data.size()) return {};
    return m_data.subspan(frame->DataOffset());
}

bool CCellAnimationLayout::GetPiece(uint32_t index, STexturePiece& out) const {
    if (m_nVersion != 2 || index >= m_nPieceCount) return false;
    // The reader sees exactly one record. The index was compared with m_nPieceCount, whose records
    // ReadV2 found to lie inside the data.
    CByteReader r(std::span<const uint8_t>(m_pPieces + size_t(index) * STexturePiece::kSize, STexturePiece::kSize));
    return out.Read(r);
}
