/*
 * Checks the decoding of palette-indexed cell frames, raw or run-length coded, into 32-bit pixels,
 * and the luminance variants that fade or blend them. A test builds a source with Frame and a
 * destination with Canvas, calls the decoder and compares pixels with values worked out by hand.
 * The randomised test instead expands the data with Expand and draws it with Reference, a plain
 * per-pixel model that the decoder must match exactly. A change to the decoder's rules therefore
 * has to be made in Reference too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/types/rectangle.h"
#include "media/image/cell_frame_decoder.h"
#include "media/image/cell_image_luminance.h"
#include "media/image/draw_flags.h"
#include "writers/image_writers.h"

namespace {

// A palette entry equal to this whole value counts as transparent. Its alpha is 0, so the opaque
// entries of DistinctPalette cannot collide with it.
constexpr uint32_t kKey = 0x0000FF00u;
// Differs from 0 and from every opaque colour, so a pixel left alone can be told from one that was
// cleared or drawn.
constexpr uint32_t kUntouched = 0x5A5A5A5Au;

// A destination of w x h pixels, all kUntouched.
struct Canvas {
    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), kUntouched) {}
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(pixels.data()); }
    int Pitch() const { return width * 4; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The result points into pixels, so it is good only while the canvas lives and the vector
    // keeps its storage. Tests that assign new pixels do so before calling this.
    SCellBlitTarget Target(int x, int y, CRectangle clip, CPosition offset = {}) {
        return {Bytes(), Pitch(), x, y, clip, offset};
    }
    int width, height;
    std::vector<uint32_t> pixels;
};

// A palette whose entry i is a distinct opaque colour.
std::vector<uint32_t> DistinctPalette() {
    std::vector<uint32_t> p(256);
    // Entry 1 is 0xFF112233. The multiplier is odd, so the low 24 bits stay distinct even from
    // entry 239 on, where the sum carries past them; the OR hides that carry.
    for (uint32_t i = 0; i < 256; ++i) p[i] = 0xFF000000u | (i * 0x010203u + 0x102030u);
    return p;
}

SCellFrameSource Frame(const std::vector<uint8_t>& data, int w, int h, bool runLength, uint8_t transparent) {
    SCellFrameSource f;
    f.m_data = data;
    f.m_nWidth = w;
    f.m_nHeight = h;
    f.m_bRunLength = runLength;
    // One index plays two parts: it is the pixel that is not drawn, and in run-length data it is
    // the byte that starts a run.
    f.m_nTransparent = transparent;
    return f;
}

// The frame's indexes as this test reads the run-length format on its own.
std::vector<uint8_t> Expand(const std::vector<uint8_t>& data, int w, int h, bool runLength, uint8_t r) {
    // Raw data must hold at least w * h bytes here; the copy does not check.
    if (!runLength) return std::vector<uint8_t>(data.begin(), data.begin() + w * h);
    std::vector<uint8_t> out;
    for (size_t i = 0; i < data.size() && out.size() < size_t(w * h); ++i) {
        if (data[i] == r) {
            // The count byte holds the run length less one, so r, 0 is one pixel and r, 3 is four.
            // A run at the very end without a count byte stands for one pixel.
            const int n = i + 1 < data.size() ? data[i + 1] + 1 : 1;
            out.insert(out.end(), size_t(n), r);
            ++i;
        } else {
            out.push_back(data[i]);
        }
    }
    // Evens out both ends: a short stream is filled with transparent pixels, and a run that passes
    // the end of the frame is cut.
    out.resize(size_t(w * h), r);
    return out;
}

// What the decoder must write, computed pixel by pixel from the expanded frame.
void Reference(Canvas& c, const std::vector<uint8_t>& indexes, int w, int h, bool runLength, uint8_t r,
               const SCellBlitTarget& t, uint32_t flags, bool mask, const std::vector<uint32_t>& palette) {
    // The visible part of the frame, in frame coordinates with both ends included. It starts
    // inverted, so v1x stays -1 when no pixel passes the clip test.
    int v0x = w, v0y = h, v1x = -1, v1y = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Worked out in 64 bits so that extreme positions or offsets cannot overflow before
            // they are compared with the clip rectangle.
            const int64_t px = int64_t(t.m_nX) + x - t.m_sourceOffset.x, py = int64_t(t.m_nY) + y - t.m_sourceOffset.y;
            if (px >= t.m_clip.left && px < t.m_clip.right && py >= t.m_clip.top && py < t.m_clip.bottom) {
                v0x = std::min(v0x, x), v0y = std::min(v0y, y), v1x = std::max(v1x, x), v1y = std::max(v1y, y);
            }
        }
    if (v1x < 0) return;
    // With a border the frame moves one pixel right and down to leave room for the copied edge.
    // The clip test above ignores this shift, so a bordered draw writes up to two pixels beyond
    // the clip's right and bottom edges.
    const int shift = (flags & kDrawBorder) ? 1 : 0;
    for (int y = v0y; y <= v1y; ++y)
        for (int x = v0x; x <= v1x; ++x) {
            const int dx = t.m_nX + x - t.m_sourceOffset.x + shift, dy = t.m_nY + y - t.m_sourceOffset.y + shift;
            uint32_t& out = c.pixels[size_t(dy) * size_t(c.width) + size_t(dx)];
            const uint8_t i = indexes[size_t(y * w + x)];
            if (mask) {
                // Mask mode keeps the colour and scales the alpha by the transparent index itself:
                // r = 128 turns alpha 200 into 100, and r = 0 clears it.
                if (i == r) out = (out & 0xFFFFFF) | (((out >> 24) * r >> 8) << 24);
            } else if (i != r && palette[i] != kKey && palette[i] != 0) {
                out = palette[i];
            } else if (flags & kDrawClearTransparent) {
                out = 0;
            }
        }
    if (flags & kDrawBorder) {
        const int x0 = t.m_nX + v0x - t.m_sourceOffset.x + 1, y0 = t.m_nY + v0y - t.m_sourceOffset.y + 1;
        const int x1 = x0 + (v1x - v0x), y1 = y0 + (v1y - v0y);
        auto at = [&](int x, int y) -> uint32_t& { return c.pixels[size_t(y) * size_t(c.width) + size_t(x)]; };
        // The rows above and below come first. The column loop then runs over them as well, and
        // that fills the four corners; in the other order the corners would copy stale pixels.
        for (int x = x0; x <= x1; ++x) at(x, y0 - 1) = at(x, y0), at(x, y1 + 1) = at(x, y1);
        for (int y = y0 - 1; y <= y1 + 1; ++y) at(x0 - 1, y) = at(x0, y), at(x1 + 1, y) = at(x1, y);
    }
}

TEST(CellFrameDecoder, RunsOfTheTransparentIndexCoverPixelsAndCrossRows) {
    // R, 3 stands for four transparent pixels; the frame is 6 wide, so the run and two 7s fill row 0,
    // and the run of row 1 reaches into row 2.
    const uint8_t r = 0;
    // The stream covers 4 + 2 + 1 + 8 + 1 = 16 of the 18 pixels. The last two have no data and
    // count as transparent.
    const std::vector<uint8_t> data = {r, 3, 7, 7, 9, r, 7, 5};
    const std::vector<uint32_t> palette = DistinctPalette();
    for (uint32_t flags : {0u, kDrawClearTransparent}) {
        Canvas c(6, 3);
        ASSERT_TRUE(DecodeCellFrame(Frame(data, 6, 3, true, r), c.Target(0, 0, {0, 0, 6, 3}), flags, false, palette.data()));
        const uint32_t t = flags ? 0 : kUntouched;
        const uint32_t want[18] = {t, t, t, t, palette[7], palette[7], palette[9], t, t, t, t, t, t, t, t,
                                   palette[5], t, t};
        for (int i = 0; i < 18; ++i) EXPECT_EQ(c.pixels[size_t(i)], want[i]) << "flags " << flags << " pixel " << i;
    }
}

TEST(CellFrameDecoder, ClearFlagWritesZeroForTransparentAndKeyedPixels) {
    std::vector<uint32_t> palette = DistinctPalette();
    palette[3] = kKey;
    palette[4] = 0;
    const std::vector<uint8_t> raw = {0, 3, 4, 5};
    for (bool runLength : {false, true}) {
        // The leading pair 0, 0 is a run of one transparent pixel, so both forms describe the same
        // four indexes.
        const std::vector<uint8_t> data = runLength ? std::vector<uint8_t>{0, 0, 3, 4, 5} : raw;
        for (uint32_t flags : {0u, kDrawClearTransparent}) {
            Canvas c(4, 1);
            DecodeCellFrame(Frame(data, 4, 1, runLength, 0), c.Target(0, 0, {0, 0, 4, 1}), flags, false, palette.data());
            // Run-length frames take the one-pass path: it treats keyed and black pixels alike.
            const uint32_t t = flags ? 0 : kUntouched;
            EXPECT_EQ(c.At(0, 0), t);
            EXPECT_EQ(c.At(1, 0), t);
            EXPECT_EQ(c.At(2, 0), t);
            EXPECT_EQ(c.At(3, 0), palette[5]);
        }
    }
}

TEST(CellFrameDecoder, ClipsAgainstTheDestinationRectangle) {
    std::vector<uint8_t> pixels(100);
    // Indexes run from 1 to 100, so no pixel is transparent and each one names its own place in
    // the frame.
    for (int i = 0; i < 100; ++i) pixels[size_t(i)] = uint8_t(i + 1);
    const std::vector<uint32_t> palette = DistinctPalette();
    Canvas c(20, 20);
    ASSERT_TRUE(DecodeCellFrame(Frame(pixels, 10, 10, false, 0), c.Target(-3, -3, {0, 0, 20, 20}), 0, false,
                                palette.data()));
    // Three rows and three columns are cut off, which leaves 7 x 7 pixels. Destination (0, 0)
    // shows frame pixel 3 * 10 + 3 = 33, whose index is 34.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(c.At(x, y), x < 7 && y < 7 ? palette[size_t((y + 3) * 10 + x + 3 + 1)] : kUntouched) << x << "," << y;
    Canvas d(4, 4);
    // A frame that lies wholly outside the clip rectangle is reported as not drawn.
    EXPECT_FALSE(DecodeCellFrame(Frame(pixels, 10, 10, false, 0), d.Target(10, 10, {0, 0, 4, 4}), 0, false,
                                 palette.data()));
}

TEST(CellFrameDecoder, BorderCopiesTheEdgesAroundTheFrame) {
    const std::vector<uint32_t> palette = DistinctPalette();
    const std::vector<uint8_t> data = {1, 2, 3, 4};
    Canvas c(4, 4);
    ASSERT_TRUE(DecodeCellFrame(Frame(data, 2, 2, false, 0), c.Target(0, 0, {0, 0, 2, 2}), kDrawBorder, false,
                                palette.data()));
    // The 2 x 2 frame sits at (1, 1) and its edges are repeated around it, so a clip of 2 x 2
    // fills all 4 x 4 pixels. The caller must provide that extra room.
    const int want[16] = {1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(c.pixels[size_t(i)], palette[size_t(want[i])]) << i;
}

TEST(CellFrameDecoder, MaskModeFadesWhatLiesUnderTransparentPixels) {
    const std::vector<uint32_t> palette = DistinctPalette();
    const uint8_t r = 128;
    for (bool runLength : {false, true}) {
        const std::vector<uint8_t> data = runLength ? std::vector<uint8_t>{r, 0, 5} : std::vector<uint8_t>{r, 5};
        Canvas c(2, 1);
        c.pixels = {0xC8112233u, 0xC8445566u};
        DecodeCellFrame(Frame(data, 2, 1, runLength, r), c.Target(0, 0, {0, 0, 2, 1}), 0, true, palette.data());
        EXPECT_EQ(c.At(0, 0), 0x64112233u) << "alpha 200 x 128 >> 8";
        EXPECT_EQ(c.At(1, 0), 0xC8445566u) << "the frame's own pixels leave what is under them";
    }
}

TEST(CellFrameDecoder, EveryPathMatchesThePixelByPixelReading) {
    uint32_t seed = 99;
    auto next = [&seed](int n) {
        // A fixed seed makes each run repeat the same cases. The result is taken from the upper
        // bits because the low bits of such a generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(n));
    };
    std::vector<uint32_t> palette = DistinctPalette();
    palette[9] = kKey;
    palette[10] = 0;
    int cases = 0;
    for (int round = 0; round < 60; ++round) {
        const int w = 1 + next(40), h = 1 + next(30);
        // The transparent index is 0, 7 or 14, inside the range of the other pixels, so single
        // transparent pixels turn up among the runs.
        const uint8_t r = uint8_t(next(3) * 7);
        std::vector<uint8_t> pixels(size_t(w * h));
        for (uint8_t& p : pixels) p = next(3) == 0 ? r : uint8_t(next(16));
        for (bool runLength : {false, true}) {
            const std::vector<uint8_t> data = runLength ? RunLengthEncodeCell(pixels, r) : pixels;
            const std::vector<uint8_t> indexes = Expand(data, w, h, runLength, r);
            // Proves that the encoder and Expand agree before the decoder is judged by either of
            // them.
            ASSERT_EQ(indexes, pixels);
            for (uint32_t flags : {0u, kDrawClearTransparent, kDrawBorder, kDrawBorder | kDrawClearTransparent})
                for (bool mask : {false, true}) {
                    const bool clipped = next(2) == 0;
                    // Left and top are at most 19 while right and bottom are at least 20, so the
                    // clip rectangle is never empty.
                    const CRectangle clip = clipped ? CRectangle{next(20), next(20), 20 + next(40), 20 + next(30)}
                                                    : CRectangle{0, 0, 100, 100};
                    const CPosition offset = next(3) == 0 ? CPosition{next(w), next(h)} : CPosition{};
                    // The farthest pixel is 39 + 39 = 78, and shift and border add two, so an
                    // unclipped frame stays inside the 100 x 100 canvas.
                    const int x = 10 + next(30), y = 10 + next(30);
                    Canvas got(100, 100), want(100, 100);
                    // Each pixel starts with its own value, so a write to the wrong place shows.
                    // The alpha of 0x80 gives mask mode something to scale.
                    for (size_t i = 0; i < got.pixels.size(); ++i) got.pixels[i] = want.pixels[i] = 0x80000000u | uint32_t(i);
                    const SCellBlitTarget t = got.Target(x, y, clip, offset);
                    DecodeCellFrame(Frame(data, w, h, runLength, r), t, flags, mask, palette.data());
                    // The target points at got, but Reference uses only its position, clip and
                    // offset and writes through want.
                    Reference(want, indexes, w, h, runLength, r, t, flags, mask, palette);
                    ASSERT_EQ(got.pixels, want.pixels) << "round " << round << " rle " << runLength << " flags "
                                                       << flags << " mask " << mask;
                    ++cases;
                }
        }
    }
    // Guards against loops that end early and leave the comparison without cases.
    EXPECT_EQ(cases, 60 * 2 * 4 * 2);
}

TEST(CellFrameDecoder, DamagedStreamsAndShortRawDataStayInsideTheirBytes) {
    const std::vector<uint32_t> palette = DistinctPalette();
    // A run whose count byte is missing, and a stream that ends early: the rest is transparent.
    for (const std::vector<uint8_t>& data : {std::vector<uint8_t>{3, 0}, std::vector<uint8_t>{3, 4}}) {
        Canvas c(4, 4);
        std::vector<uint8_t> exact(data);  // its own allocation, so that ASan sees any read past it
        ASSERT_TRUE(DecodeCellFrame(Frame(exact, 4, 4, true, 0), c.Target(0, 0, {0, 0, 4, 4}), kDrawClearTransparent,
                                    false, palette.data()));
        // In both streams index 3 is the first pixel; whatever the stream does not supply is
        // cleared, up to the last pixel.
        EXPECT_EQ(c.At(0, 0), palette[3]);
        EXPECT_EQ(c.At(3, 3), 0u);
    }
    // Fifteen bytes for sixteen pixels. Raw data that is too short is refused before the first
    // write, whereas a short run-length stream is padded.
    const std::vector<uint8_t> shortRaw(15, 1);
    Canvas c(4, 4);
    EXPECT_FALSE(DecodeCellFrame(Frame(shortRaw, 4, 4, false, 0), c.Target(0, 0, {0, 0, 4, 4}), 0, false, palette.data()));
    EXPECT_EQ(c.At(0, 0), kUntouched);
}

// ---- luminance ----

std::vector<uint8_t> GreyPalette(std::initializer_list<std::pair<int, int>> entries) {
    std::vector<uint8_t> p(1024, 0);
    p[1] = 255;  // entry 0 the key
    // Equal blue, green and red make a grey; the fourth byte of the entry stays 0.
    for (auto [index, grey] : entries) p[size_t(index) * 4] = p[size_t(index) * 4 + 1] = p[size_t(index) * 4 + 2] = uint8_t(grey);
    return p;
}

TEST(Luminance, TableRunsFromTheBrightestToTheDarkestColour) {
    // Grey g has luminance (154 + 77 + 25) g >> 8 = g.
    const std::vector<uint8_t> palette = GreyPalette({{1, 20}, {2, 200}, {3, 110}, {4, 0}});
    int table[256];
    int bright = 0, dark = 0;
    ComputeLuminanceTable(palette.data(), table, bright, dark, false);
    EXPECT_EQ(bright, 200);
    EXPECT_EQ(dark, 20);
    EXPECT_EQ(table[2], 0) << "the brightest gives full alpha";
    EXPECT_EQ(table[1], 255) << "the darkest gives alpha 1";
    // An entry is its place in the range, truncated and turned round: (110 - 20) * 255 / 180 =
    // 127.5 gives 127, so 128 is stored.
    EXPECT_EQ(table[3], 255 - 127);
    EXPECT_EQ(table[4], 255) << "black is left out of the range and clamps";
    EXPECT_EQ(table[0], 255 - 188) << "the key (luminance 153) is left out of the range, not of the table";

    // With the last argument true the range passed in is used. Equal ends leave no width to divide
    // by, and the table must then be all 0.
    int b = 100, d = 100;
    ComputeLuminanceTable(palette.data(), table, b, d, true);
    for (int t : table) ASSERT_EQ(t, 0) << "equal brightest and darkest";
}

TEST(Luminance, AlphaDrawingTakesOpacityFromTheTable) {
    std::vector<uint32_t> palette = DistinctPalette();
    palette[3] = 0xFF12FF00u;  // the key's low 16 bits: skipped by the shared form only
    uint8_t bytes[256] = {};
    // The shared form reads 32-bit table entries and the plain form reads bytes, so the same
    // values are kept in both widths.
    uint32_t words[256] = {};
    bytes[1] = words[1] = 0;
    bytes[2] = words[2] = 255;
    bytes[3] = words[3] = 100;
    const std::vector<uint8_t> data = {0, 1, 2, 3};
    for (bool shared : {false, true}) {
        Canvas c(4, 1);
        const SCellFrameSource f = Frame(data, 4, 1, false, 0);
        ASSERT_TRUE(shared ? DecodeLuminanceAlpha(f, c.Target(0, 0, {0, 0, 4, 1}), 0, palette.data(), words, true)
                           : DecodeLuminanceAlpha(f, c.Target(0, 0, {0, 0, 4, 1}), 0, palette.data(), bytes, false));
        EXPECT_EQ(c.At(0, 0), kUntouched);
        // Alpha is 256 less the table entry, held to 255: entry 0 gives 255, entry 255 gives 1 and
        // entry 100 gives 156, which is 0x9C.
        EXPECT_EQ(c.At(1, 0), (palette[1] & 0xFFFFFF) | 0xFF000000u);
        EXPECT_EQ(c.At(2, 0), (palette[2] & 0xFFFFFF) | 0x01000000u);
        EXPECT_EQ(c.At(3, 0), shared ? kUntouched : (palette[3] & 0xFFFFFF) | 0x9C000000u);
    }
}

TEST(Luminance, BlendingMixesTheResolvedColourIntoTheDestination) {
    std::vector<uint32_t> palette(256, 0);
    palette[1] = 0xFF204060u;
    palette[2] = kKey;  // a shadow entry turned into the key is left out
    uint8_t bytes[256] = {};
    uint32_t words[256] = {};
    // The entry is the destination's share out of 256. The top colour byte becomes (160 * 64 + 32
    // * 192) >> 8 = 64, and the whole colour 0x406080.
    bytes[1] = words[1] = 64;
    const std::vector<uint8_t> data = {1, 2};
    for (bool shared : {false, true}) {
        Canvas c(2, 1);
        c.pixels = {0x10A0C0E0u, 0x10A0C0E0u};
        const SCellFrameSource f = Frame(data, 2, 1, false, 0);
        ASSERT_TRUE(shared ? BlendLuminanceShared(f, c.Target(0, 0, {0, 0, 2, 1}), palette.data(), words)
                           : BlendLuminance(f, c.Target(0, 0, {0, 0, 2, 1}), palette.data(), bytes));
        // (destination x 64 + resolved x 192) >> 8 per byte.
        const uint32_t colour = uint32_t((0xA0 * 64 + 0x20 * 192) >> 8) << 16 | uint32_t((0xC0 * 64 + 0x40 * 192) >> 8) << 8 |
                                uint32_t((0xE0 * 64 + 0x60 * 192) >> 8);
        // The shared form writes the frame's share as alpha, 256 - 64 = 0xC0, while the plain form
        // keeps the alpha already in the destination.
        EXPECT_EQ(c.At(0, 0), colour | (shared ? 0xC0000000u : 0x10000000u));
        EXPECT_EQ(c.At(1, 0), 0x10A0C0E0u);
    }
}

}  // namespace
