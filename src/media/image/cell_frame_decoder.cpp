/*
 * Decodes palette-indexed frames, plain or run-length coded, into 32-bit pixels of a clipped
 * target. Place checks the frame, finds its visible part and works out where frame pixel (0, 0)
 * lands. Most drawing then pulls rows through ForVisibleRows and CRowReader, while DecodeStream
 * writes wholly visible compressed frames straight from the stream. The drawing variants differ in
 * how they combine a palette colour with the pixel already there, and a requested border is copied
 * last, from the finished edges.
 */
#include "media/image/cell_frame_decoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "media/image/color_palette.h"
#include "media/image/draw_flags.h"
#include "resources/image/cell_animation.h"

namespace {

// The key as the resolved palette holds it for the transparent entry.
constexpr uint32_t kResolvedKey = 0x0000FF00u;

// The pitch counts bytes and x counts pixels, so only x is scaled: with pitch 64, pixel (3, 2) is
// at byte 140.
inline uint32_t* PixelAt(uint8_t* pixels, int pitch, int x, int y) {
    return reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y) * pitch + ptrdiff_t(x) * 4);
}

// Expands a frame row by row; run-length runs carry over from one row into the next.
class CRowReader {
public:
    // Only compressed frames need a row buffer; plain rows are handed out as pointers into the
    // frame data. The reader keeps a reference, so the frame must outlive it.
    explicit CRowReader(const SCellFrameSource& frame) : m_frame(frame) {
        if (frame.m_bRunLength) m_buffer.resize(size_t(frame.m_nWidth));
    }

    // Returns the next row, so callers must ask for rows in order and without gaps. A compressed
    // row stays valid only until the next call, which reuses the buffer. Plain rows are not
    // bounds-checked here: Place and ExpandCellFrame compare the data size first.
    const uint8_t* Next() {
        const SCellFrameSource& f = m_frame;
        const int w = f.m_nWidth;
        if (!f.m_bRunLength) return f.m_data.data() + size_t(m_nRow++) * size_t(w);
        uint8_t* out = m_buffer.data();
        const uint8_t* data = f.m_data.data();
        const size_t size = f.m_data.size();
        int c = 0;
        while (c < w) {
            // A run left over from the row above is used up before more bytes are read. With width
            // 4, a run of 6 that starts at column 2 fills 2 pixels here and 4 in the next row.
            if (m_nPending) {
                const int n = std::min(m_nPending, w - c);
                std::memset(out + c, f.m_nTransparent, size_t(n));
                c += n;
                m_nPending -= n;
                continue;
            }
            // Once the data has run out, the rest of this row and all later rows read as
            // transparent.
            if (m_nAt >= size) {
                std::memset(out + c, f.m_nTransparent, size_t(w - c));
                break;
            }
            const uint8_t b = data[m_nAt++];
            // A count byte of 5 means 6 pixels. A transparent byte that ends the data has no count
            // and stands for one pixel.
            if (b == f.m_nTransparent) m_nPending = m_nAt < size ? data[m_nAt++] + 1 : 1;
            else out[c++] = b;
        }
        return out;
    }

private:
    const SCellFrameSource& m_frame;
    std::vector<uint8_t> m_buffer;
    // Stream position and unfinished run, used for compressed frames only; m_nRow advances for
    // plain frames only.
    size_t m_nAt = 0;
    int m_nPending = 0;
    int m_nRow = 0;
};

// Where visible frame pixel (c, r) lands, and the visible block's extent there.
struct SPlacement {
    CRectangle visible;  // frame coordinates
    int dx = 0, dy = 0;  // destination of frame pixel (0, 0)
};

bool Place(const SCellFrameSource& frame, const SCellBlitTarget& target, uint32_t flags, SPlacement& p) {
    if (!target.m_pPixels || frame.m_nWidth <= 0 || frame.m_nHeight <= 0) return false;
    // Only plain frames need their full size up front, because a compressed stream that ends early
    // is treated as transparent from there on.
    if (!frame.m_bRunLength && frame.m_data.size() < size_t(frame.m_nWidth) * size_t(frame.m_nHeight)) return false;
    if (!CellVisibleRect(frame.m_nWidth, frame.m_nHeight, target, p.visible)) return false;
    // With m_nX = 100 and a source offset of 10, dx is 90, so frame column 10 lands at x = 100.
    p.dx = target.m_nX - target.m_sourceOffset.x;
    p.dy = target.m_nY - target.m_sourceOffset.y;
    // The visible part was computed before this shift, so the clip applies to the unshifted
    // position. Moving by one leaves room for the border: a frame placed at (0, 0) has its left
    // border in column 0.
    if (flags & kDrawBorder) ++p.dx, ++p.dy;
    return true;
}

// Walks the visible rows: op(destination row at the first visible column, indexes of that row from
// the first visible column, count).
template <typename RowOp>
void ForVisibleRows(const SCellFrameSource& frame, const SCellBlitTarget& target, const SPlacement& p, RowOp op) {
    CRowReader reader(frame);
    const CRectangle& v = p.visible;
    // Starts at row 0 even when the top is clipped, because a compressed stream has to be read
    // through to reach a later row. Rows below the visible part are never read.
    for (int r = 0; r < v.bottom; ++r) {
        const uint8_t* indexes = reader.Next();
        if (r < v.top) continue;
        op(PixelAt(target.m_pPixels, target.m_nPitch, p.dx + v.left, p.dy + r), indexes + v.left, v.right - v.left);
    }
}

// Copies a one-pixel border around the decoded block from its edges.
void AddBorder(const SCellBlitTarget& target, const SPlacement& p) {
    const CRectangle& v = p.visible;
    const int x0 = p.dx + v.left, y0 = p.dy + v.top;
    const int w = v.right - v.left, h = v.bottom - v.top;
    uint8_t* px = target.m_pPixels;
    const int pitch = target.m_nPitch;
    std::memcpy(PixelAt(px, pitch, x0, y0 - 1), PixelAt(px, pitch, x0, y0), size_t(w) * 4);
    std::memcpy(PixelAt(px, pitch, x0, y0 + h), PixelAt(px, pitch, x0, y0 + h - 1), size_t(w) * 4);
    // Runs after the two row copies and includes the border rows, which is how the corners get
    // filled. A 2 x 2 block at (1, 1) ends up covering a 4 x 4 area.
    for (int y = y0 - 1; y <= y0 + h; ++y) {
        *PixelAt(px, pitch, x0 - 1, y) = *PixelAt(px, pitch, x0, y);
        *PixelAt(px, pitch, x0 + w, y) = *PixelAt(px, pitch, x0 + w - 1, y);
    }
}

// A fully visible run-length frame in normal mode, in one pass over the stream: runs of the
// transparent index are skipped whole (the fast path), or become 0 with clear. Pixels that resolve
// to the key or 0 (the shadow entry with shadows off) are left alone, or become 0 with clear: in
// the display's area other cells' pixels may lie under them.
template <bool kClear>
void DecodeStream(const SCellFrameSource& frame, const SCellBlitTarget& target, const SPlacement& p,
                  const uint32_t* palette) {
    const uint8_t* data = frame.m_data.data();
    const uint8_t* const end = data + frame.m_data.size();
    const uint8_t transparent = frame.m_nTransparent;
    const int w = frame.m_nWidth;
    const uint64_t total = uint64_t(w) * uint64_t(frame.m_nHeight);
    uint8_t* const origin = reinterpret_cast<uint8_t*>(PixelAt(target.m_pPixels, target.m_nPitch, p.dx, p.dy));
    const ptrdiff_t pitch = target.m_nPitch;
    uint64_t covered = 0;
    ptrdiff_t rowOffset = 0;
    int col = 0;
    // Clears in pieces that stop at each row end, since target rows lie pitch bytes apart. With
    // width 10 and column 8, a run of 15 clears 2, 10 and 3 pixels and leaves col at 3.
    auto clearRun = [&](uint64_t n) {
        while (n) {
            const int k = int(std::min<uint64_t>(n, uint64_t(w - col)));
            std::memset(origin + rowOffset + ptrdiff_t(col) * 4, 0, size_t(k) * 4);
            n -= uint64_t(k);
            if ((col += k) == w) {
                col = 0;
                rowOffset += pitch;
            }
        }
    };
    // Both limits matter: covered stops a stream that holds more pixels than the frame, and end
    // stops one that holds fewer.
    while (covered < total && data < end) {
        const uint8_t b = *data++;
        if (b == transparent) {
            const int n = data == end ? 1 : *data++ + 1;
            // Cutting the run to what is left of the frame keeps clearRun from writing below the
            // last row.
            const uint64_t run = std::min<uint64_t>(uint64_t(n), total - covered);
            covered += run;
            if constexpr (kClear) {
                clearRun(run);
            } else {
                // Steps over the run without touching the target. With width 10 and column 8, a
                // run of 15 gives 23: two rows down, column 3, the same place clearRun would
                // reach.
                col += int(run);
                if (col >= w) {
                    rowOffset += ptrdiff_t(col / w) * pitch;
                    col %= w;
                }
            }
        } else {
            const uint32_t c = palette[b];
            uint32_t& out = reinterpret_cast<uint32_t*>(origin + rowOffset)[col];
            if (c != kResolvedKey && c != 0) out = c;
            else if constexpr (kClear) out = 0;
            ++covered;
            if (++col == w) {
                col = 0;
                rowOffset += pitch;
            }
        }
    }
    // A stream that ends early leaves the rest transparent.
    if constexpr (kClear) clearRun(total - covered);
}

template <typename Table>
inline int AlphaOf(Table t) {
    // An entry of 0 gives 256, clamped to 255; 200 gives 56; 256 or more gives 0. The 64-bit
    // subtraction keeps large unsigned entries from wrapping to a high alpha.
    return int(std::clamp<int64_t>(256 - int64_t(t), 0, 255));
}

template <typename Table>
bool LuminanceAlpha(const SCellFrameSource& frame, const SCellBlitTarget& target, uint32_t flags,
                    const uint32_t* palette, const Table* table, bool skipKeyLow16) {
    SPlacement p;
    if (!Place(frame, target, flags, p)) return false;
    const uint8_t transparent = frame.m_nTransparent;
    ForVisibleRows(frame, target, p, [&](uint32_t* out, const uint8_t* indexes, int n) {
        for (int i = 0; i < n; ++i) {
            const uint8_t index = indexes[i];
            if (index == transparent) continue;
            const uint32_t c = palette[index];
            // Compares the low 16 bits only, so a colour such as 0xFF80FF00 is skipped along with
            // the key itself.
            if (skipKeyLow16 && (c & 0xFFFF) == (kResolvedKey & 0xFFFF)) continue;
            out[i] = (c & 0x00FFFFFF) | (uint32_t(AlphaOf(table[index])) << 24);
        }
    });
    if (flags & kDrawBorder) AddBorder(target, p);
    return true;
}

template <typename Table>
bool Blend(const SCellFrameSource& frame, const SCellBlitTarget& target, const uint32_t* palette, const Table* table,
           bool setAlpha) {
    SPlacement p;
    // Passing 0 for the flags means that blending never shifts the frame and never adds a border.
    if (!Place(frame, target, 0, p)) return false;
    const uint8_t transparent = frame.m_nTransparent;
    ForVisibleRows(frame, target, p, [&](uint32_t* out, const uint8_t* indexes, int n) {
        for (int i = 0; i < n; ++i) {
            const uint8_t index = indexes[i];
            if (index == transparent) continue;
            const uint32_t c = palette[index];
            // Entry 1 is set to the key when shadows are off: those pixels stay as they are.
            if (c == kResolvedKey) continue;
            // The cap keeps 256 - t from wrapping below zero. With t = 64, a destination byte of
            // 200 and a source byte of 100 give (200 * 64 + 100 * 192) >> 8 = 125.
            const uint32_t t = std::min<uint32_t>(uint32_t(table[index]), 256);
            const uint32_t d = out[i];
            uint32_t result = setAlpha ? uint32_t(AlphaOf(t)) << 24 : (d & 0xFF000000u);
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t blended = (((d >> shift) & 0xFF) * t + ((c >> shift) & 0xFF) * (256 - t)) >> 8;
                result |= (blended & 0xFF) << shift;
            }
            out[i] = result;
        }
    });
    return true;
}

}  // namespace

// The fields are filled in even when the result is false, so callers must go by the return value.
// m_data only views the animation's bytes and must not be used after they are gone.
bool SCellFrameSource::From(const CCellAnimation& animation, const SCellFrame& frame) {
    m_data = animation.GetFrameBytes(&frame);
    m_nWidth = frame.m_nWidth;
    m_nHeight = frame.m_nHeight;
    m_bRunLength = animation.IsFrameCompressed(&frame);
    m_nTransparent = animation.Layout().GetCompressedColor();
    return animation.Layout().Version() == 1 && m_data.data() != nullptr;
}

// Moves the clip into frame coordinates and intersects it with the frame. A frame 50 wide at x =
// 100 with no source offset, under a clip from 120 to 400, shows columns 20 to 50.
bool CellVisibleRect(int width, int height, const SCellBlitTarget& target, CRectangle& visible) {
    // The clip rectangle in frame coordinates, in 64 bits so that far-away clips cannot wrap.
    const int64_t ox = int64_t(target.m_sourceOffset.x) - target.m_nX;
    const int64_t oy = int64_t(target.m_sourceOffset.y) - target.m_nY;
    const int64_t left = std::max<int64_t>(0, target.m_clip.left + ox);
    const int64_t top = std::max<int64_t>(0, target.m_clip.top + oy);
    const int64_t right = std::min<int64_t>(width, target.m_clip.right + ox);
    const int64_t bottom = std::min<int64_t>(height, target.m_clip.bottom + oy);
    // Bounds are exclusive, so equal edges already mean that nothing shows; the output is then
    // reset instead of keeping an inverted rectangle.
    if (left >= right || top >= bottom) {
        visible = CRectangle();
        return false;
    }
    visible = {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)};
    return true;
}

bool DecodeCellFrame(const SCellFrameSource& frame, const SCellBlitTarget& target, uint32_t flags, bool maskMode,
                     const uint32_t* palette) {
    SPlacement p;
    if (!Place(frame, target, flags, p)) return false;
    const CRectangle& v = p.visible;
    const bool whole = v.left == 0 && v.top == 0 && v.right == frame.m_nWidth && v.bottom == frame.m_nHeight;
    const uint8_t transparent = frame.m_nTransparent;
    // DecodeStream has no clipping and no fade step, so clipped frames and mask mode have to take
    // the row-wise paths.
    if (frame.m_bRunLength && whole && !maskMode) {
        if (flags & kDrawClearTransparent) DecodeStream<true>(frame, target, p, palette);
        else DecodeStream<false>(frame, target, p, palette);
    } else if (maskMode) {
        // Transparent pixels fade what lies under them by the index; the frame's own pixels leave it.
        const uint32_t scale = transparent;
        // The transparent index doubles as the fade factor: index 128 turns a destination alpha of
        // 200 into 100.
        ForVisibleRows(frame, target, p, [&](uint32_t* out, const uint8_t* indexes, int n) {
            for (int i = 0; i < n; ++i)
                if (indexes[i] == transparent) out[i] = (out[i] & 0x00FFFFFF) | ((((out[i] >> 24) * scale) >> 8) << 24);
        });
    } else {
        const bool clear = (flags & kDrawClearTransparent) != 0;
        // Handles plain and clipped frames with the same per-pixel rule as DecodeStream. The two
        // must be changed together, or a frame would look different once its edge is clipped.
        ForVisibleRows(frame, target, p, [&](uint32_t* out, const uint8_t* indexes, int n) {
            for (int i = 0; i < n; ++i) {
                const uint8_t index = indexes[i];
                const uint32_t c = palette[index];
                if (index != transparent && c != kResolvedKey && c != 0) out[i] = c;
                else if (clear) out[i] = 0;
            }
        });
    }
    // Has to follow the decoding, because the border repeats the finished edge pixels.
    if (flags & kDrawBorder) AddBorder(target, p);
    return true;
}

bool DecodeLuminanceAlpha(const SCellFrameSource& frame, const SCellBlitTarget& target, uint32_t flags,
                          const uint32_t* palette, const uint8_t* table, bool skipKeyLow16) {
    return LuminanceAlpha(frame, target, flags, palette, table, skipKeyLow16);
}

// Entries of 256 or more are possible in this table and give alpha 0; the byte table stops at 255
// and so never goes below alpha 1.
bool DecodeLuminanceAlpha(const SCellFrameSource& frame, const SCellBlitTarget& target, uint32_t flags,
                          const uint32_t* palette, const uint32_t* table, bool skipKeyLow16) {
    return LuminanceAlpha(frame, target, flags, palette, table, skipKeyLow16);
}

bool BlendLuminance(const SCellFrameSource& frame, const SCellBlitTarget& target, const uint32_t* palette,
                    const uint8_t* table) {
    return Blend(frame, target, palette, table, false);
}

bool BlendLuminanceShared(const SCellFrameSource& frame, const SCellBlitTarget& target, const uint32_t* palette,
                          const uint32_t* table) {
    return Blend(frame, target, palette, table, true);
}

// The caller provides width x height bytes. A frame with a zero or negative dimension leaves the
// buffer untouched.
void ExpandCellFrame(const SCellFrameSource& frame, uint8_t* out) {
    if (frame.m_nWidth <= 0 || frame.m_nHeight <= 0) return;
    const size_t w = size_t(frame.m_nWidth);
    // CRowReader would read past the end of a short plain frame, so the whole output is filled
    // with the transparent index instead. Short compressed frames need no such check, as the
    // reader pads them.
    if (!frame.m_bRunLength && frame.m_data.size() < w * size_t(frame.m_nHeight)) {
        std::memset(out, frame.m_nTransparent, w * size_t(frame.m_nHeight));
        return;
    }
    CRowReader reader(frame);
    for (int r = 0; r < frame.m_nHeight; ++r) std::memcpy(out + size_t(r) * w, reader.Next(), w);
}
