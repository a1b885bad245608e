// Cell images: the frame rules and every draw path, drawn on the offscreen driver and read back
// against what the frame's indexes and palette say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/types/rectangle.h"
#include "media/gl_fixture.h"
#include "media/image/cell_image.h"
#include "media/image/cell_image_luminance.h"
#include "media/image/cell_image_shared_luminance.h"
#include "media/image/cell_image_shared_palette.h"
#include "media/image/color_range_palette.h"
#include "media/video/display_mode.h"
#include "media/image/draw_flags.h"
#include "media/image/image_base.h"
#include "media/video/polygon.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "resources/image/cell_animation.h"
#include "resources/catalog/resource_catalog.h"
#include "media/image/resource_texture_page.h"
#include "support/local_resource.h"
#include "writers/image_writers.h"

namespace test {
namespace {

// Entry 0 the key, 1 the black shadow, then distinct colours that are neither the key nor black.
std::vector<uint8_t> TestPalette() {
    std::vector<uint8_t> p(1024, 0);
    // Entries are stored blue, green, red, unused, so this byte is the green of entry 0. Blue is
    // at least 2 in the entries set below, which keeps them apart from both the key and black.
    p[1] = 255;
    for (int i = 2; i < 256; ++i) {
        p[size_t(i) * 4] = uint8_t(i);                  // blue
        p[size_t(i) * 4 + 1] = uint8_t(255 - i);        // green
        p[size_t(i) * 4 + 2] = uint8_t((i * 37) & 0xFF);  // red
    }
    return p;
}

// Swaps the stored blue, green, red order into the red-first order of Rgba, the form in which
// ReadFrame returns pixels.
uint32_t ColourOf(const std::vector<uint8_t>& palette, int index) {
    const uint8_t* e = palette.data() + index * 4;
    return Rgba(e[2], e[1], e[0]);
}

// An index picture: a border of index 0 around rows of rising indexes, so that every pixel differs.
std::vector<uint8_t> Picture(int w, int h, uint8_t transparent = 0) {
    std::vector<uint8_t> p(size_t(w * h));
    // Only the top row and the left column get the transparent index, so a flipped draw differs
    // from a plain one. The rest use 2 to 251 and thus avoid the shadow index 1; in a picture 4
    // wide, pixel (1, 1) is 2 + 5 = 7.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y * w + x)] = (x == 0 || y == 0) ? transparent : uint8_t(2 + (y * w + x) % 250);
    return p;
}

// A cell animation held locally and a cell image attached to it.
struct LocalCell {
    explicit LocalCell(const CCellAnimationSource& source) {
        // EXPECT is used because gtest's ASSERT macros return from the function and cannot stand
        // in a constructor.
        EXPECT_TRUE(LoadLocal(animation, WriteCellAnimation(source)));
        // The image is attached to the member beside it, so a LocalCell must stay where it was
        // built: a copy would still be tied to the first object's animation.
        image.m_animation.Attach(&animation);
    }
    // Declared before the image, so that it is destroyed after the image attached to it.
    CCellAnimation animation;
    CCellImage image;
};

CCellAnimationSource OneFrame(int w, int h, int cx, int cy, bool runLength, std::vector<uint8_t> pixels = {}) {
    CCellAnimationSource s;
    s.m_palette = TestPalette();
    CCellFrameSource f;
    f.m_nWidth = uint16_t(w);
    f.m_nHeight = uint16_t(h);
    f.m_nCenterX = int16_t(cx);
    f.m_nCenterY = int16_t(cy);
    // An empty vector asks for the standard Picture. Other callers must pass exactly w * h
    // indexes.
    f.m_pixels = pixels.empty() ? Picture(w, h) : pixels;
    f.m_bRunLength = runLength;
    s.m_frames.push_back(f);
    s.m_cycles.push_back({0});
    return s;
}

// ---- frame rules ----

// Ten cycles: cycle 0 has frames 0-4, cycle 1 none, the others one frame each.
CCellAnimationSource Cycles() {
    CCellAnimationSource s;
    s.m_palette = TestPalette();
    for (int i = 0; i < 5; ++i) {
        CCellFrameSource f;
        // The width is the frame number plus one, so the tests can tell from a size alone which
        // frame was chosen.
        f.m_nWidth = uint16_t(i + 1);
        f.m_nHeight = 2;
        f.m_nCenterX = int16_t(i);
        f.m_nCenterY = 1;
        f.m_pixels.assign(size_t(f.m_nWidth) * 2, 3);
        s.m_frames.push_back(f);
    }
    // The empty second cycle has no frame to lock. The eight cycles added below all show frame 4,
    // whose width is 5.
    s.m_cycles = {{0, 1, 2, 3, 4}, {}};
    for (int i = 0; i < 8; ++i) s.m_cycles.push_back({4});
    return s;
}

TEST(CellFrameRules, LockingNormalisesTheFrameNumber) {
    LocalCell cell(Cycles());
    CCellImage& c = cell.image;
    struct Case {
        bool loop;
        int frame;
        int locked;
    };
    // With looping the number wraps within five frames: 12 gives 2, -1 gives 4 and -5 gives 0.
    // Without it the number is held between 0 and 4.
    const Case cases[] = {{true, 12, 2}, {true, -1, 4}, {true, -5, 0}, {true, 5, 0}, {true, 3, 3},
                          {false, 12, 4}, {false, -3, 0}, {false, 5, 4}};
    for (const Case& k : cases) {
        c.SetLoop(k.loop);
        c.SetFrame(k.frame);
        int w = 0, h = 0;
        // Asking for the size normalises a copy of the number; the stored one changes only when
        // LockFrame is called below.
        ASSERT_TRUE(c.GetFrameSize(w, h));
        EXPECT_EQ(w, k.locked + 1) << k.frame << " loop " << k.loop;
        EXPECT_EQ(c.GetFrame(), k.frame) << "sizes do not store the normalised number";
        ASSERT_TRUE(c.LockFrame());
        EXPECT_EQ(c.GetFrame(), k.locked) << k.frame << " loop " << k.loop;
        EXPECT_EQ(c.GetLockedFrame()->m_nWidth, k.locked + 1);
    }
}

TEST(CellFrameRules, SequencesOutsideTheAnimationAndEmptyOnes) {
    LocalCell cell(Cycles());
    CCellImage& c = cell.image;
    EXPECT_EQ(c.GetSequenceCount(), 10);
    EXPECT_EQ(c.GetSequenceFrameCount(0), 5);
    EXPECT_EQ(c.GetSequenceFrameCount(10), 0);
    // Sequence 300 is outside the ten. The queries answer false as long as it is set, and
    // LockFrame then falls back to sequence 0 but keeps frame 3, whose width is 4.
    c.SetSequence(300);
    c.SetFrame(3);
    EXPECT_FALSE(c.IsLastFrame());
    EXPECT_FALSE(c.IsFrameInSequence());
    ASSERT_TRUE(c.LockFrame());
    EXPECT_EQ(c.GetSequence(), 0);
    EXPECT_EQ(c.GetLockedFrame()->m_nWidth, 4);

    c.SetSequence(1);
    c.SetFrame(7);
    EXPECT_TRUE(c.IsLastFrame()) << "an empty sequence is always at its end";
    EXPECT_TRUE(c.IsFrameInSequence());
    EXPECT_FALSE(c.LockFrame());
    EXPECT_EQ(c.GetFrame(), 0);
    // Without looping the number is held to count - 1, which would be -1 for an empty sequence.
    c.SetLoop(false);
    c.SetFrame(7);
    EXPECT_FALSE(c.LockFrame());
    EXPECT_EQ(c.GetFrame(), 0) << "not -1: the last frame of no frames";
    c.SetLoop(true);

    c.SetSequence(0);
    c.SetFrame(4);
    EXPECT_TRUE(c.IsLastFrame());
    c.SetFrame(3);
    EXPECT_FALSE(c.IsLastFrame());
    EXPECT_TRUE(c.IsFrameInSequence());
    c.SetFrame(5);
    EXPECT_FALSE(c.IsFrameInSequence());

    int w = 0, h = 0;
    EXPECT_TRUE(c.GetFrameSizeAt(0, 2, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_FALSE(c.GetFrameSizeAt(0, 5, w, h)) << "no wrapping";
    c.SetSequence(2);
    // A sequence of -1 means the current one, here sequence 2, whose single frame is frame 4.
    EXPECT_TRUE(c.GetFrameSizeAt(-1, 0, w, h));
    EXPECT_EQ(w, 5);
    int cx = 0, cy = 0;
    c.SetFrame(0);
    EXPECT_TRUE(c.GetFrameCenter(cx, cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 1);
}

TEST(CellFrameRules, FrameNumbersStayTheirWidth) {
    CCellImage c;
    c.SetFrame(32767);
    // The frame number is 16 bits wide, so one step past 32767 wraps to -32768. No animation is
    // attached, so nothing brings the number back into a sequence's range.
    c.NextFrame();
    EXPECT_EQ(c.GetFrame(), -32768);
}

TEST(CellFrameRules, FrameRectangleAroundTheAnchor) {
    LocalCell cell(OneFrame(4, 4, 2, 2, true));
    CRectangle r;
    // The centre (2, 2) puts the left and top edges at 98. With the last argument true the right
    // and bottom edges lie 14 pixels farther out than the frame's own 102.
    ASSERT_TRUE(cell.image.GetFrameRect(100, 100, {0, 0, 1000, 1000}, r, true));
    EXPECT_EQ(r.left, 98);
    EXPECT_EQ(r.top, 98);
    EXPECT_EQ(r.right, 116);
    EXPECT_EQ(r.bottom, 116);
    EXPECT_NE(cell.image.GetLockedFrame(), nullptr) << "the lock is kept";
    // Without the extra size the frame covers 98 to 102. The rectangle cuts left to 99 and bottom
    // to 101, while top and right already lie inside it.
    ASSERT_TRUE(cell.image.GetFrameRect(100, 100, {99, 90, 110, 101}, r, false));
    EXPECT_EQ(r.left, 99);
    EXPECT_EQ(r.top, 98);
    EXPECT_EQ(r.right, 102);
    EXPECT_EQ(r.bottom, 101);
}

TEST(CellFrameRules, WithoutAResourceEverythingFails) {
    CCellImage c(CResourceName("NOSUCH"));
    // Starts at 1 so that the check below proves the failing call sets the size to 0 instead of
    // leaving it alone.
    int w = 1, h = 1;
    EXPECT_FALSE(c.GetFrameSize(w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(c.GetSequenceCount(), 0);
    EXPECT_FALSE(c.IsLastFrame());
    EXPECT_FALSE(c.LockFrame());
    // A failing call must also clear the rectangle, so it starts with other values.
    CRectangle r{1, 2, 3, 4};
    EXPECT_FALSE(c.GetFrameRect(0, 0, {0, 0, 10, 10}, r, true));
    EXPECT_EQ(r.right, 0);
    std::vector<uint32_t> pixels(16);
    EXPECT_FALSE(c.RenderAt(reinterpret_cast<uint8_t*>(pixels.data()), 16, 0, 0, {0, 0, 4, 4}, 0, {}));
    EXPECT_FALSE(c.Render(0, 0, {0, 0, 4, 4}, nullptr, 0, 0, -1));
}

TEST(CellFrameRules, ALockFromBeforeAReleaseIsTakenAgain) {
    LocalCell cell(OneFrame(3, 2, 0, 0, false));
    CRectangle r;
    // This call keeps its lock, so the image still holds a frame entry of the first load when the
    // animation is replaced.
    ASSERT_TRUE(cell.image.GetFrameRect(0, 0, {0, 0, 10, 10}, r, false));
    // The animation is released and loaded again: its frame entries are new.
    const std::vector<uint8_t> bytes = WriteCellAnimation(OneFrame(3, 2, 0, 0, false));
    ASSERT_TRUE(LoadLocal(cell.animation, bytes));
    std::vector<uint32_t> pixels(6, 7);
    g_resolvedPalette[3] = 0xFF010203u;
    // The draw has to notice that the held entry is out of date and lock the frame again.
    // Afterwards it lets go of the lock.
    EXPECT_TRUE(cell.image.RenderAt(reinterpret_cast<uint8_t*>(pixels.data()), 12, 0, 0, {0, 0, 3, 2}, 0, {}));
    EXPECT_EQ(cell.image.GetLockedFrame(), nullptr);
}

TEST(CellFrameRules, RenderAtDecodesThroughTheResolvedPaletteAsItStands) {
    LocalCell cell(OneFrame(4, 3, 1, 1, true));
    // RenderAt uses the resolved palette as it finds it, so the colours have to be resolved
    // beforehand.
    cell.image.ApplyPalette(0);
    const std::vector<uint8_t> pic = Picture(4, 3);
    std::vector<uint32_t> pixels(8 * 8, 0x11111111u);
    // The pitch of 32 bytes is 8 pixels of 4 bytes. The anchor (5, 5) less the centre (1, 1) puts
    // the frame's top-left at (4, 4), which the loop below subtracts again.
    ASSERT_TRUE(cell.image.RenderAt(reinterpret_cast<uint8_t*>(pixels.data()), 32, 5, 5, {0, 0, 8, 8}, 0, {}));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int fx = x - 4, fy = y - 4;
            const bool inFrame = fx >= 0 && fy >= 0 && fx < 4 && fy < 3 && pic[size_t(fy * 4 + fx)] != 0;
            EXPECT_EQ(pixels[size_t(y * 8 + x)], inFrame ? g_resolvedPalette[pic[size_t(fy * 4 + fx)]] : 0x11111111u)
                << x << "," << y;
        }
}

// ---- luminance and shared palettes without drawing ----

CCellAnimationSource GreyFrame() {
    CCellAnimationSource s = OneFrame(3, 1, 0, 0, true, {1, 2, 3});
    // Replaces the colourful palette: entries that are not set below stay black, and entry 0
    // becomes the key again.
    s.m_palette.assign(1024, 0);
    s.m_palette[1] = 255;
    // Writes the same value into blue, green and red and leaves the fourth byte at 0, so the
    // luminance of an entry equals its grey.
    for (auto [i, g] : {std::pair{1, 20}, {2, 200}, {3, 110}}) std::memset(&s.m_palette[size_t(i) * 4], g, 3);
    return s;
}

TEST(LuminanceCells, TheTableIsBuiltAtConstructionAndDrawsAlpha) {
    CCellAnimation* animation =
        dynamic_cast<CCellAnimation*>(dimmFindResource(CResourceName("LUMCELL"), CCellAnimation::kType, true));
    ASSERT_NE(animation, nullptr);
    // The animation is loaded under its name before the cell is made, because the cell's
    // constructor finds it by that name and builds its table from it.
    ASSERT_TRUE(LoadLocal(*animation, WriteCellAnimation(GreyFrame())));
    CCellImageLuminance cell(CResourceName("LUMCELL"));
    EXPECT_EQ(cell.m_nBrightest, 200);
    EXPECT_EQ(cell.m_nDarkest, 20);
    EXPECT_EQ(cell.m_luminance[2], 0);
    EXPECT_EQ(cell.m_luminance[1], 255);
    EXPECT_EQ(cell.GetLockedFrame(), nullptr);

    const int bright = 220, dark = 0;
    // The caller's range replaces the one found in the palette, here 220 down to 0 instead of 200
    // down to 20.
    ASSERT_TRUE(cell.BuildLuminanceTable(false, &bright, &dark));
    // 200 * 255 / 220 is 231.8, cut to 231, so the entry is 24 and the pixel's alpha 232. Grey 20
    // gives entry 232 and alpha 24.
    EXPECT_EQ(cell.m_luminance[2], 255 - int(200 / (220 / 255.0f)));

    cell.ApplyPalette(0);
    std::vector<uint32_t> pixels(3, 0);
    ASSERT_TRUE(cell.BlitFrame(reinterpret_cast<uint8_t*>(pixels.data()), 12, {0, 0}, {0, 0, 3, 1}, 0, {}, false));
    EXPECT_EQ(pixels[0] >> 24, uint32_t(256 - cell.m_luminance[1]));
    EXPECT_EQ(pixels[1] >> 24, uint32_t(256 - cell.m_luminance[2]));
    EXPECT_EQ(pixels[0] & 0xFFFFFF, g_resolvedPalette[1] & 0xFFFFFF);
    EXPECT_EQ(cell.GetLockedFrame(), nullptr);
    dimmShutdown();
}

TEST(LuminanceCells, RawFramesAreReadAsRawAndLargeFramesAreRefused) {
    // A raw frame holding the compressed colour 0 followed by 5: read as run-length data it would be
    // a run of six transparent pixels.
    CCellAnimationSource s = OneFrame(3, 1, 0, 0, false, {0, 5, 6});
    CCellAnimation animation;
    ASSERT_TRUE(LoadLocal(animation, WriteCellAnimation(s)));
    CCellImageLuminance cell;
    cell.m_animation.Attach(&animation);
    ASSERT_TRUE(cell.BuildLuminanceTable(false));
    cell.ApplyPalette(0);
    std::vector<uint32_t> pixels(3, 0);
    ASSERT_TRUE(cell.BlitFrame(reinterpret_cast<uint8_t*>(pixels.data()), 12, {0, 0}, {0, 0, 3, 1}, 0, {}, false));
    // Index 0 is transparent, so the pixel keeps its starting value, and the two after it must
    // still land in their own columns.
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[1] & 0xFFFFFF, g_resolvedPalette[5] & 0xFFFFFF);
    EXPECT_EQ(pixels[2] & 0xFFFFFF, g_resolvedPalette[6] & 0xFFFFFF);

    CCellAnimation wide;
    ASSERT_TRUE(LoadLocal(wide, WriteCellAnimation(OneFrame(256, 1, 0, 0, true))));
    CCellImageLuminance big;
    big.m_animation.Attach(&wide);
    std::vector<uint32_t> row(256, 9);
    // A width of 256 is the first that needs more than eight bits. The call has to fail and leave
    // the row as it was.
    EXPECT_FALSE(big.BlitFrame(reinterpret_cast<uint8_t*>(row.data()), 1024, {0, 0}, {0, 0, 256, 1}, 0, {}, false));
    EXPECT_EQ(row[200], 9u) << "a 256-wide frame is not drawn as a 0-wide one";
}

TEST(LuminanceCells, BlendingAtAPointStaysInsideTheBufferAndSkipsShadows) {
    CCellAnimationSource s = OneFrame(3, 2, 2, 1, false, {1, 2, 3, 1, 1, 1});
    CCellAnimation animation;
    ASSERT_TRUE(LoadLocal(animation, WriteCellAnimation(s)));
    CCellImageLuminance cell;
    cell.m_animation.Attach(&animation);
    ASSERT_TRUE(cell.BuildLuminanceTable(false));
    // Makes palette entry 1 resolve to the key, which the blend skips. It has to come before the
    // palette is resolved for drawing.
    cell.SetShadow(false);
    // The centre at (0, 0) puts the frame's top-left at (-2, -1): only frame pixel (2, 1) lands
    // inside this one-pixel buffer, and it is a shadow pixel.
    auto one = std::make_unique<uint32_t[]>(1);
    // The buffer is a separate allocation of one pixel, so that a memory checker can report a
    // write beside it.
    one[0] = 0x80FFFFFFu;
    ASSERT_TRUE(cell.BlendResolvedAt(reinterpret_cast<uint8_t*>(one.get()), 4, 0, 0, 0));
    EXPECT_EQ(one[0], 0x80FFFFFFu);
    std::vector<uint32_t> pixels(3, 0x80FFFFFFu);
    // The anchor equals the frame's centre here, so the frame's top-left falls on pixel 0 and
    // index 2 on pixel 1.
    ASSERT_TRUE(cell.BlendResolvedAt(reinterpret_cast<uint8_t*>(pixels.data()), 12, 2, 1, 0));
    const uint32_t c = g_resolvedPalette[2];
    const uint32_t t = cell.m_luminance[2];
    uint32_t want = 0x80000000u;
    // Each channel mixes t parts of the white destination with 256 - t parts of the palette
    // colour, shifted down by 8. The destination's alpha of 0x80 stays.
    for (int shift = 0; shift < 24; shift += 8) want |= (((0xFFu * t + ((c >> shift) & 0xFF) * (256 - t)) >> 8) & 0xFF) << shift;
    EXPECT_EQ(pixels[1], want);
    EXPECT_EQ(pixels[0], 0x80FFFFFFu) << "the shadow entry resolves to the key and is skipped";
}

TEST(SharedPalettes, RefreshRebuildsTheMixesAndCountsTheRebuilds) {
    CCellAnimation animation;
    ASSERT_TRUE(LoadLocal(animation, WriteCellAnimation(OneFrame(3, 1, 0, 0, true, {200, 201, 250}))));
    CColorRangePalette ranges;
    CColorRangeDescription d;
    d.m_nEntriesPerRange = 4;
    d.m_nMixWidth = 2;
    d.m_rangeFlags[0] = d.m_rangeFlags[1] = 0x08;
    // Two ranges of 4 entries and one mix of 2 make 10. They take the end of the palette: 246 to
    // 249, 250 to 253, and the mix at 254 and 255.
    ASSERT_EQ(ranges.Configure(d), 10);
    // Entries are blue, green, red, unused, so range 0 is red 200 and range 1 is blue 100. Half of
    // each gives the mix of red 100 and blue 50 expected below.
    const uint8_t a[16] = {0, 0, 200, 0, 0, 0, 200, 0, 0, 0, 200, 0, 0, 0, 200, 0};
    const uint8_t b[16] = {100, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0};
    ranges.SetRangeColors(0, a);
    ranges.SetRangeColors(1, b);

    CCellImageSharedPalette cell(CResourceName(""));
    cell.m_animation.Attach(&animation);
    cell.SetPalette(ranges);
    EXPECT_EQ(cell.m_pSharedPalette, &ranges);
    EXPECT_EQ(ranges.m_nSharedReferences, 1);
    EXPECT_TRUE(cell.m_bCustomPalette);
    cell.RefreshPalette(0);
    EXPECT_TRUE(ranges.m_bMixesValid);
    // The count is not simply the number of users: SetPalette raised it to 1, and rebuilding the
    // mixes raises it once more.
    EXPECT_EQ(ranges.m_nSharedReferences, 2);
    EXPECT_EQ(cell.m_bDirty, 0);
    // The mix of the two ranges (entries 254, 255) is their average.
    EXPECT_EQ(g_resolvedPalette[254] & 0xFFFFFF, g_imageDisplay.Pack(100, 0, 50));
    cell.RefreshPalette(0);
    EXPECT_EQ(ranges.m_nSharedReferences, 2) << "nothing to rebuild";

    std::vector<uint32_t> pixels(3, 0);
    ASSERT_TRUE(cell.RenderAt(reinterpret_cast<uint8_t*>(pixels.data()), 12, 0, 0, {0, 0, 3, 1}, 0, {}));
    EXPECT_EQ(pixels[2], g_resolvedPalette[250]);
    EXPECT_EQ(pixels[2] & 0xFFFFFF, g_imageDisplay.Pack(0, 0, 100)) << "entry 250 opens range 1";

    // Passing null detaches the ranges, and the cell stops counting as one with its own palette.
    cell.SetSharedPalette(nullptr);
    EXPECT_FALSE(cell.m_bCustomPalette);
}

TEST(SharedPalettes, SharedLuminanceDrawsAtTheTopLeftItIsGiven) {
    CCellAnimationSource s = GreyFrame();
    // A centre away from 0 tells apart the calls that subtract it from BlitFrame, which takes a
    // top-left position.
    s.m_frames[0].m_nCenterX = 1;
    CCellAnimation animation;
    ASSERT_TRUE(LoadLocal(animation, WriteCellAnimation(s)));
    CCellImageSharedLuminance cell(CResourceName(""));
    cell.m_animation.Attach(&animation);
    ASSERT_TRUE(cell.BuildLuminanceTable(true));
    EXPECT_EQ(cell.m_luminance[2], 0u);
    EXPECT_EQ(cell.m_luminance[1], 255u);
    std::vector<uint32_t> pixels(3, 0);
    // The centre is ignored here, so frame pixel 0 lands at x = 0 and has alpha 256 - 255 = 1.
    // Pixel 1 would get 256 and is held to 255.
    ASSERT_TRUE(cell.BlitFrame(reinterpret_cast<uint8_t*>(pixels.data()), 12, {0, 0}, {0, 0, 3, 1}, 0, {}, false));
    EXPECT_EQ(pixels[0] >> 24, 1u);
    EXPECT_EQ(pixels[1] >> 24, 255u);
    // The anchored form places the centre: frame pixel 1 at x = 2.
    std::fill(pixels.begin(), pixels.end(), 0);
    ASSERT_TRUE(cell.BlitLuminanceAt(reinterpret_cast<uint8_t*>(pixels.data()), 12, 2, 0, {0, 0, 3, 1}));
    EXPECT_EQ(pixels[0], 0u);
    EXPECT_EQ(pixels[1] >> 24, 1u);
    EXPECT_EQ(pixels[2] >> 24, 255u);
    // Blended with the centre at (0, 0): frame pixel 0 would land left of the buffer.
    auto two = std::make_unique<uint32_t[]>(2);
    two[0] = two[1] = 0xFFFFFFFFu;
    // With the centre at x = 0 the frame starts at -1. Pixel 0 must be clipped, and pixels 1 and 2
    // fill the two-pixel buffer.
    ASSERT_TRUE(cell.BlendLuminanceAt(reinterpret_cast<uint8_t*>(two.get()), 8, 0, 0));
    EXPECT_EQ(two[0] >> 24, 255u) << "frame pixel 1 (table 0) at x 0";
    // A table entry of 0 gives the destination no share, so the palette colour arrives unchanged.
    EXPECT_EQ(two[0] & 0xFFFFFF, g_resolvedPalette[2] & 0xFFFFFF);
}

// ---- drawing ----

struct CellDrawing : RenderTest {
    static constexpr uint32_t kBackground = Rgba(0, 0, 200);

    void SetUp() override {
        RenderTest::SetUp();
        // Comes after the back end has started and before a test resolves a palette, so that the
        // packed colours match the upload order.
        MatchPixelLayout();
        // Sets the logical screen to the size of the window, so the positions in these tests are
        // window pixels. Setting it for each test also undoes a change made by an earlier one.
        g_nLogicalWidth = kWidth;
        g_nLogicalHeight = kHeight;
        FillRect(0, 0, kWidth, kHeight, kBackground);
    }
    void TearDown() override {
        // Releases the pages before the base class takes down what they were drawn with. The pixel
        // layout is a global too and goes back to its default.
        ReleaseAllTexturePages();
        g_imageDisplay = CImageDisplay();
        RenderTest::TearDown();
    }

    // Expects the frame of pic (w x h, palette TestPalette) with its top-left at (x, y), seen
    // through the rectangle (pixels outside show the background), mirrored as asked.
    void ExpectFrame(const std::vector<uint32_t>& frame, const std::vector<uint8_t>& pic, int w, int h, int x, int y,
                     CRectangle visible = {0, 0, kWidth, kHeight}, bool mirrorX = false, bool mirrorY = false,
                     uint32_t shadow = Rgba(0, 0, 0)) {
        const std::vector<uint8_t> palette = TestPalette();
        int bad = 0;
        for (int sy = 0; sy < kHeight; ++sy)
            for (int sx = 0; sx < kWidth; ++sx) {
                // Works backwards from the screen pixel to the frame pixel. Mirroring keeps
                // outside pixels outside: with w = 9, -1 becomes 9.
                int fx = sx - x, fy = sy - y;
                if (mirrorX) fx = w - 1 - fx;
                if (mirrorY) fy = h - 1 - fy;
                uint32_t want = kBackground;
                if (fx >= 0 && fy >= 0 && fx < w && fy < h && visible.PtInRect(sx, sy)) {
                    const uint8_t i = pic[size_t(fy * w + fx)];
                    // Index 0 lets the background through. Index 1 takes the shadow argument, so
                    // that a test with shadows off can pass the background colour.
                    want = i == 0 ? kBackground : i == 1 ? shadow : ColourOf(palette, i);
                }
                // The counter rises only on a mismatch, and just the first five are printed; the
                // total is checked after the loop.
                if (At(frame, sx, sy) != want && bad++ < 5)
                    ADD_FAILURE() << "pixel " << sx << "," << sy << ": " << std::hex << At(frame, sx, sy) << " != " << want;
            }
        EXPECT_EQ(bad, 0);
    }
};

TEST_F(CellDrawing, RenderDrawsTheFrameCentredAtTheAnchor) {
    struct Case {
        bool runLength;
        uint32_t flags;
    };
    for (const Case& k : {Case{true, 0}, Case{false, 0}, Case{true, kDrawNearest}, Case{false, kDrawNearest}}) {
        std::vector<uint8_t> pic = Picture(9, 7);
        // In a picture 9 wide, entry 12 is pixel (3, 1), which lies inside the transparent edge.
        pic[12] = 1;  // a shadow pixel
        LocalCell cell(OneFrame(9, 7, 3, 2, k.runLength, pic));
        ASSERT_TRUE(cell.image.Render(20, 30, {0, 0, kWidth, kHeight}, nullptr, 0, k.flags, -1));
        EXPECT_EQ(cell.image.GetLockedFrame(), nullptr);
        // The anchor (20, 30) less the centre (3, 2) gives (17, 28).
        ExpectFrame(ReadFrame(), pic, 9, 7, 17, 28);
        // ReadFrame clears the frame, so the background has to be painted again before the next
        // draw.
        FillRect(0, 0, kWidth, kHeight, kBackground);
    }
}

// A frame drawn again is copied from its last decode: that copy must follow every change of what
// the frame is made from.
TEST_F(CellDrawing, ARedrawFollowsTheColoursTheFrameAndANewLoadOfTheResource) {
    std::vector<uint8_t> pic = Picture(5, 4);
    LocalCell cell(OneFrame(5, 4, 0, 0, true, pic));
    // Nothing changes between the passes, so the second one tests the copy kept from the first
    // decode.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first draw" : "second draw");
        ASSERT_TRUE(cell.image.Render(6, 6, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawNearest, -1));
        ExpectFrame(ReadFrame(), pic, 5, 4, 6, 6);
        FillRect(0, 0, kWidth, kHeight, kBackground);
    }
    // Mirrored: other flags.
    SCOPED_TRACE("mirrored, tinted, loaded again");
    // Flag 0x10 flips left and right. The frame and its colours are the same as before, so the
    // flags alone have to make the difference.
    ASSERT_TRUE(cell.image.Render(6, 6, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawNearest | 0x10, -1));
    ExpectFrame(ReadFrame(), pic, 5, 4, 6, 6, {0, 0, kWidth, kHeight}, true);
    FillRect(0, 0, kWidth, kHeight, kBackground);
    // Tinted: another resolved palette.
    cell.image.SetTintColor(0x00000000);
    // A black tint turns each colour black. The pixel checked, (2, 1), has index 9 with green 246,
    // so an outdated copy would show.
    ASSERT_TRUE(cell.image.Render(6, 6, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawTint | kDrawNearest, -1));
    EXPECT_NE(At(ReadFrame(), 6 + 2, 6 + 1), ColourOf(TestPalette(), pic[1 * 5 + 2])) << "the tint was not drawn";
    FillRect(0, 0, kWidth, kHeight, kBackground);
    // The resource loaded again with other pixels, at the same address.
    std::vector<uint8_t> other = pic;
    // Reversing moves the transparent edge to the bottom and the right, so the new picture cannot
    // be taken for the old one.
    std::reverse(other.begin(), other.end());
    // The animation object stays at its address, so comparing pointers would not reveal the new
    // load.
    ASSERT_TRUE(LoadLocal(cell.animation, WriteCellAnimation(OneFrame(5, 4, 0, 0, true, other))));
    ASSERT_TRUE(cell.image.Render(6, 6, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawNearest, -1));
    ExpectFrame(ReadFrame(), other, 5, 4, 6, 6);
}

TEST_F(CellDrawing, ShadowOffLeavesShadowPixelsOut) {
    std::vector<uint8_t> pic = Picture(6, 6);
    // In a picture 6 wide these are the neighbours (2, 2) and (3, 2).
    pic[14] = pic[15] = 1;
    LocalCell cell(OneFrame(6, 6, 0, 0, true, pic));
    cell.image.SetShadow(false);
    ASSERT_TRUE(cell.image.Render(5, 5, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawNearest, -1));
    // Passing the background as the shadow colour says that the shadow pixels must not show at
    // all.
    ExpectFrame(ReadFrame(), pic, 6, 6, 5, 5, {0, 0, kWidth, kHeight}, false, false, kBackground);
}

TEST_F(CellDrawing, TheDestinationRectangleClipsAndMirroringFlips) {
    struct Case {
        uint32_t flags;
        bool mx, my;
    };
    const std::vector<uint8_t> pic = Picture(12, 10);
    for (const Case& k : {Case{0, false, false}, Case{0x10, true, false}, Case{0x20, false, true}, Case{0x30, true, true}}) {
        LocalCell cell(OneFrame(12, 10, 0, 0, true, pic));
        // The frame covers x 10 to 21 and y 10 to 19. This rectangle cuts it at the left, top and
        // right and reaches past it at the bottom, leaving 6 x 7 pixels.
        const CRectangle clip{14, 13, 20, 25};
        ASSERT_TRUE(cell.image.Render(10, 10, clip, nullptr, 0, k.flags | kDrawNearest, -1));
        // The flip is taken across the whole frame, not the visible part: the pixel at x = 14
        // shows column 11 - 4 = 7.
        ExpectFrame(ReadFrame(), pic, 12, 10, 10, 10, clip, k.mx, k.my);
        FillRect(0, 0, kWidth, kHeight, kBackground);
    }
}

TEST_F(CellDrawing, StretchFillsTheDestinationRectangle) {
    const std::vector<uint8_t> pic = Picture(8, 6);
    LocalCell cell(OneFrame(8, 6, 0, 0, false, pic));
    // The 8 x 6 frame fills a rectangle of 16 x 12, so each frame pixel becomes a 2 x 2 block,
    // which the loop finds by halving x and y.
    ASSERT_TRUE(cell.image.Render(4, 4, {4, 4, 20, 16}, nullptr, 0, kDrawStretch | kDrawNearest, -1));
    const auto frame = ReadFrame();
    const std::vector<uint8_t> palette = TestPalette();
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t i = pic[size_t((y / 2) * 8 + x / 2)];
            EXPECT_EQ(At(frame, 4 + x, 4 + y), i ? ColourOf(palette, i) : kBackground) << x << "," << y;
        }
    EXPECT_EQ(At(frame, 20, 10), kBackground);
}

TEST_F(CellDrawing, BlendFlagsAndCallerAlpha) {
    // One pixel of index 2 drawn over the background with each blending the flags choose.
    const std::vector<uint8_t> palette = TestPalette();
    const uint8_t* e = palette.data() + 8;
    const int r = e[2], g = e[1], b = e[0];
    const int br = 0, bg = 0, bb = 200;
    // Multiplies two values that stand for 0 to 1 as 0 to 255, rounded to the nearest.
    auto mul = [](int a, int c) { return (a * c + 127) / 255; };
    struct Case {
        uint32_t flags;
        int alpha;
        uint32_t want;
    };
    // With s drawn over d: screen is s * (1 - d) + d, brighten is s * d + d and multiply is s * d.
    // Screen and brighten set together choose a blending of their own, s * s + d. An alpha of -1
    // is passed where the flags do not ask for the caller's.
    const Case cases[] = {
        {0, -1, Rgba(r, g, b)},
        {kDrawScreenBlend, -1, Rgba(std::min(255, mul(r, 255 - br) + br), std::min(255, mul(g, 255 - bg) + bg),
                                    std::min(255, mul(b, 255 - bb) + bb))},
        {kDrawBrightenBlend, -1, Rgba(std::min(255, mul(r, br) + br), std::min(255, mul(g, bg) + bg),
                                      std::min(255, mul(b, bb) + bb))},
        {kDrawMultiplyBlend, -1, Rgba(mul(r, br), mul(g, bg), mul(b, bb))},
        {kDrawScreenBlend | kDrawBrightenBlend, -1, Rgba(std::min(255, mul(r, r) + br), std::min(255, mul(g, g) + bg),
                                                         std::min(255, mul(b, b) + bb))},
        {kDrawCallerAlpha, 0, Rgba(br, bg, bb)},
        {kDrawCallerAlpha, 128, Rgba(mul(r, 128) + mul(br, 127), mul(g, 128) + mul(bg, 127), mul(b, 128) + mul(bb, 127))},
    };
    for (const Case& k : cases) {
        LocalCell cell(OneFrame(1, 1, 0, 0, false, {2}));
        ASSERT_TRUE(cell.image.Render(7, 7, {0, 0, kWidth, kHeight}, nullptr, 0, k.flags | kDrawNearest, k.alpha));
        const uint32_t got = At(ReadFrame(), 7, 7);
        // A difference of one step is allowed because the expected values round at other points
        // than the renderer.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int((got >> (8 * c)) & 0xFF), int((k.want >> (8 * c)) & 0xFF), 1) << std::hex << k.flags;
        FillRect(0, 0, kWidth, kHeight, kBackground);
    }
}

TEST_F(CellDrawing, HalfShadowsAndTheCallersColour) {
    LocalCell cell(OneFrame(2, 1, 0, 0, false, {1, 2}));
    // The frame's first pixel is a shadow, which this flag draws at half strength instead of solid
    // black.
    ASSERT_TRUE(cell.image.Render(3, 3, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawHalfShadow | kDrawNearest, -1));
    // The colour has to be set before the call: kDrawKeepColor leaves it in force instead of
    // replacing it.
    RenderSetColor(Rgba(255, 0, 0));
    ASSERT_TRUE(cell.image.Render(3, 5, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawKeepColor | kDrawNearest, -1));
    const auto frame = ReadFrame();
    EXPECT_NEAR(B(At(frame, 3, 3)), 200 * 128 / 255, 1) << "black at alpha 127";
    EXPECT_EQ(R(At(frame, 3, 3)), 0);
    const std::vector<uint8_t> palette = TestPalette();
    // palette[10] is the red byte of entry 2. The caller's green and blue are 0, so those channels
    // vanish.
    EXPECT_EQ(At(frame, 4, 5), Rgba(palette[10], 0, 0)) << "modulated by the caller's red";
}

TEST_F(CellDrawing, ColourFlagsActThroughThePalette) {
    LocalCell cell(OneFrame(1, 1, 0, 0, false, {2}));
    cell.image.SetTintColor(0x00FF8040);  // red 0x40, green 0x80, blue 0xFF
    ASSERT_TRUE(cell.image.Render(3, 3, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawTint | kDrawNearest, -1));
    const std::vector<uint8_t> palette = TestPalette();
    const uint8_t* e = palette.data() + 8;
    // The tint works on the palette entry, channel * tint >> 8: red 74 * 0x40 >> 8 = 18 and green
    // 253 * 0x80 >> 8 = 126. The opaque result is drawn without blending losses, so it has to
    // match exactly.
    EXPECT_EQ(At(ReadFrame(), 3, 3), Rgba(e[2] * 0x40 >> 8, e[1] * 0x80 >> 8, e[0] * 0xFF >> 8));
}

TEST_F(CellDrawing, PolygonsHalveTheAlphaOfTheFrameUnderThem) {
    const std::vector<uint8_t> pic(64, 2);
    LocalCell cell(OneFrame(8, 8, 0, 0, false, pic));
    // The left half of the block (which starts one pixel left of and above the frame: the border).
    const SFillPoint points[4] = {{0, 0}, {4, 0}, {4, 9}, {0, 9}};
    CPolygon polygon;
    polygon.Set(points, 4);
    ASSERT_TRUE(cell.image.Render(10, 10, {0, 0, kWidth, kHeight}, &polygon, 1, kDrawNearest, -1));
    const auto frame = ReadFrame();
    const std::vector<uint8_t> palette = TestPalette();
    const uint8_t* e = palette.data() + 8;
    const uint32_t full = ColourOf(palette, 2);
    // Alpha drops from 255 to 127, so the blend takes 127 parts of the frame and 128 parts of the
    // blue background.
    const uint32_t half = Rgba((e[2] * 127 + 0 * 128) / 255, (e[1] * 127 + 0 * 128) / 255, (e[0] * 127 + 200 * 128) / 255);
    for (int x = 0; x < 8; ++x) {
        const uint32_t got = At(frame, 10 + x, 13);
        // Block column 4, the polygon's right edge, is faded as well. Block columns 1 to 4 are
        // frame columns 0 to 3, hence x < 4.
        const uint32_t want = x < 4 ? half : full;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(int((got >> (8 * c)) & 0xFF), int((want >> (8 * c)) & 0xFF), 1) << x;
    }
}

TEST_F(CellDrawing, IntoScratchDrawsNoQuadAndTheBlockHasItsBorder) {
    const std::vector<uint8_t> pic = Picture(4, 3, 7);
    LocalCell cell(OneFrame(4, 3, 0, 0, true, pic));
    ASSERT_TRUE(cell.image.Render(10, 10, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawIntoScratch | kDrawNearest, -1));
    // The block is 6 x 5 with the frame at (1, 1) and its edges copied around it.
    const SScratchTexture& s = RenderActiveBackend().Scratch(0);
    // One border pixel on each side makes 4 + 2 columns and 3 + 2 rows.
    EXPECT_EQ(s.nextX - s.areaX, 6);
    EXPECT_EQ(s.rowHeight, 5);
    // A row of the scratch texture is 4096 bytes, that is 1024 pixels of 4 bytes.
    const uint8_t* block = s.pixels.get() + size_t(s.areaY) * 4096 + size_t(s.areaX) * 4;
    auto at = [&](int x, int y) { return reinterpret_cast<const uint32_t*>(block + y * 4096)[x]; };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            // Block pixel (0, 0) and its neighbours in the border fall back to the nearest pixel
            // of the frame, which is what copying the edges must give.
            const int fx = std::clamp(x - 1, 0, 3), fy = std::clamp(y - 1, 0, 2);
            EXPECT_EQ(at(x, y), g_resolvedPalette[pic[size_t(fy * 4 + fx)]]) << x << "," << y;
        }
    const auto frame = ReadFrame();
    // The frame would cover this pixel if a quad had been drawn as well.
    EXPECT_EQ(At(frame, 12, 12), kBackground);
}

TEST_F(CellDrawing, DrawLockedFrameDecodesIntoTheDisplaysArea) {
    // The display's area for a 20 x 12 rectangle, its pixels seen from the CPU copy.
    const CRectangle area{30, 40, 50, 52};
    const std::vector<uint8_t> pic = Picture(6, 5);
    LocalCell cell(OneFrame(6, 5, 2, 2, true, pic));
    // The area must be reserved first, because DrawLockedFrame decodes into the scratch area that
    // is current.
    uint8_t* pixels = RenderAllocScratch(20, 12, kRenderLinear);
    ASSERT_NE(pixels, nullptr);
    const int pitch = RenderGetScratchPitch();
    auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(pixels + y * pitch)[x]; };
    // The position counts from the area's corner, not the screen's: (4, 3) less the centre (2, 2)
    // puts the frame at (2, 1) of the area.
    ASSERT_TRUE(cell.image.DrawLockedFrame(4, 3, area, kDrawIntoScratch, -1, false));
    // Resolves the palette with the same flags as the draw, so that g_resolvedPalette holds the
    // colours to compare with.
    cell.image.ApplyPalette(kDrawIntoScratch);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const int fx = x - 2, fy = y - 1;
            const uint8_t i = fx >= 0 && fy >= 0 && fx < 6 && fy < 5 ? pic[size_t(fy * 6 + fx)] : 0;
            EXPECT_EQ(at(x, y), i ? g_resolvedPalette[i] : 0u) << x << "," << y;
        }

    // Drawn as the display does it: the area as one quad at the rectangle.
    RenderEnable(kRenderBlend);
    // Area pixels without alpha leave the background as it is, so the frame appears at (30 + 2, 40
    // + 1) with its transparent edge open.
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderSetColor(0xFFFFFFFFu);
    Quad(area.left, area.top, 20, 12, 0, 0, 20, 12);
    ExpectFrame(ReadFrame(), pic, 6, 5, area.left + 2, area.top + 1);
}

TEST_F(CellDrawing, DrawLockedFrameStaysInsideTheArea) {
    // A frame reaching past the area's right and bottom edges, with a border, and one with the
    // screen larger than the area: nothing is written outside the 8 x 8 area.
    LocalCell cell(OneFrame(10, 10, 0, 0, false, std::vector<uint8_t>(100, 5)));
    // With a screen larger than the area, clipping to the screen would not be enough to keep the
    // frame inside the 8 x 8 pixels.
    g_nLogicalWidth = 1024;
    g_nLogicalHeight = 768;
    uint8_t* pixels = RenderAllocScratch(8, 8, kRenderLinear);
    ASSERT_NE(pixels, nullptr);
    const SScratchTexture& s = RenderActiveBackend().Scratch(1);
    // The area must begin at column 0 for the loop's x values to be columns of the texture as
    // well.
    ASSERT_EQ(s.areaX, 0);
    const int pitch = RenderGetScratchPitch();
    for (uint32_t flags : {kDrawIntoScratch, kDrawIntoScratch | kDrawBorder}) {
        // The frame is 10 wide and starts at 3, so without clipping it would reach column 12, and
        // column 14 with a border.
        ASSERT_TRUE(cell.image.DrawLockedFrame(3, 3, {0, 0, 8, 8}, flags, -1, false));
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const uint32_t p = reinterpret_cast<uint32_t*>(pixels + y * pitch)[x];
                if (x >= 8 || y >= 8) EXPECT_EQ(p, 0u) << x << "," << y << " flags " << flags;
            }
    }
    // Shows that something was drawn; otherwise an empty area would pass the checks above.
    EXPECT_NE(reinterpret_cast<uint32_t*>(pixels + 3 * pitch)[3], 0u);
}

TEST_F(CellDrawing, ShadowsOffLeaveWhatIsInTheAreaUnderThem) {
    // A second cell decoded into the display's area over the first: its shadow pixel (entry 1
    // resolved to 0) leaves the first cell's pixel as it was.
    LocalCell cell(OneFrame(2, 1, 0, 0, true, {1, 3}));
    cell.image.SetShadow(false);
    uint8_t* pixels = RenderAllocScratch(4, 4, kRenderLinear);
    auto at = [&](int x, int y) -> uint32_t& { return reinterpret_cast<uint32_t*>(pixels + y * RenderGetScratchPitch())[x]; };
    // Both pixels start with a visible colour, so the one under the shadow can prove that it was
    // neither cleared nor overwritten.
    at(0, 0) = at(1, 0) = 0xFF102030u;
    ASSERT_TRUE(cell.image.DrawLockedFrame(0, 0, {0, 0, 4, 4}, kDrawIntoScratch, -1, false));
    // When decoding into the area, a shadow that is switched off resolves to 0, which the decoder
    // treats as transparent just like the key.
    EXPECT_EQ(g_resolvedPalette[1], 0u);
    EXPECT_EQ(at(0, 0), 0xFF102030u);
    EXPECT_EQ(at(1, 0), g_resolvedPalette[3]);
}

TEST_F(CellDrawing, ReusedPaletteMasksTheArea) {
    // In mask mode the area keeps its pixels under the frame and loses what lies under its
    // transparent pixels (compressed colour 0: alpha x 0).
    std::vector<uint8_t> pic(4, 3);
    pic[0] = 0;
    LocalCell cell(OneFrame(2, 2, 0, 0, true, pic));
    uint8_t* pixels = RenderAllocScratch(4, 4, kRenderLinear);
    const int pitch = RenderGetScratchPitch();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) reinterpret_cast<uint32_t*>(pixels + y * pitch)[x] = 0xFF102030u;
    // The last argument selects mask mode. The 2 x 2 frame covers (1, 1) to (2, 2), so (0, 0)
    // shows that pixels outside it are left alone.
    ASSERT_TRUE(cell.image.DrawLockedFrame(1, 1, {0, 0, 4, 4}, kDrawIntoScratch, -1, true));
    auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(pixels + y * pitch)[x]; };
    EXPECT_EQ(at(1, 1), 0x00102030u);
    EXPECT_EQ(at(2, 1), 0xFF102030u);
    EXPECT_EQ(at(0, 0), 0xFF102030u);
}

TEST_F(CellDrawing, TexturePageFramesDrawTheirPieces) {
    // Two pages of one colour each; the frame is 8 x 4, its left half from page 0, its right half
    // from page 1 (source at (4, 0) there).
    const uint8_t red[4] = {255, 0, 0, 255}, green[4] = {0, 255, 0, 255};
    for (int n = 0; n < 2; ++n) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 64; ++i) rgba.insert(rgba.end(), n ? green : red, (n ? green : red) + 4);
        auto* page = dimmFindResource(CResourceName(n ? "mos0001" : "mos0000"), CResourceTexturePage::kType, true);
        const std::vector<uint8_t> bytes = WriteTexturePage(7, 8, 8, rgba);
        ASSERT_TRUE(LoadLocal(*page, bytes));
    }
    CCellAnimationV2Source s;
    SCellFrame f;
    f.m_nWidth = 8;
    f.m_nHeight = 4;
    f.m_nCenterX = 4;
    f.m_nCenterY = 2;
    // The low half is the index of the first piece, 0, and the high half the number of pieces, 2.
    f.m_nData = 0 | (2u << 16);
    s.m_frames.push_back(f);
    s.m_cycles.push_back({1, 0});
    s.m_pieces.push_back({0, 0, 0, 4, 4, 0, 0});
    // Takes 4 x 4 pixels at (4, 0) of page 1 and lays them at (4, 0) of the frame, right of the
    // first piece.
    s.m_pieces.push_back({1, 4, 0, 4, 4, 4, 0});
    CCellAnimation animation;
    ASSERT_TRUE(LoadLocal(animation, WriteCellAnimationV2(s)));
    CCellImage cell;
    cell.m_animation.Attach(&animation);
    ASSERT_TRUE(cell.Render(20, 20, {0, 0, kWidth, kHeight}, nullptr, 0, 0, -1));
    auto frame = ReadFrame();
    // The anchor (20, 20) less the centre (4, 2) puts the frame at x 16 to 23 and y 18 to 21, with
    // the two pages meeting at x = 20.
    for (int x = 16; x < 24; ++x)
        for (int y = 18; y < 22; ++y) EXPECT_EQ(At(frame, x, y), x < 20 ? Rgba(255, 0, 0) : Rgba(0, 255, 0)) << x << "," << y;
    EXPECT_EQ(At(frame, 24, 20), kBackground);
    EXPECT_EQ(At(frame, 20, 22), kBackground);

    // Clipped to the destination rectangle, and stretched by the clip rectangle's size.
    FillRect(0, 0, kWidth, kHeight, kBackground);
    // The destination rectangle ends at x = 18, so column 17 is the last one drawn.
    ASSERT_TRUE(cell.RenderWithFlags(20, 20, {0, 0, 18, kHeight}, {0, 0, kWidth, kHeight}, nullptr, 0, 0, -1));
    frame = ReadFrame();
    EXPECT_EQ(At(frame, 17, 19), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 18, 19), kBackground);
    FillRect(0, 0, kWidth, kHeight, kBackground);
    // The clip rectangle of 16 x 8 doubles the 8 x 4 frame. The centre is subtracted without being
    // scaled, (4, 2) less (4, 2), so the result starts at (0, 0) and the pages meet at x = 8.
    ASSERT_TRUE(cell.RenderWithFlags(4, 2, {0, 0, kWidth, kHeight}, {0, 0, 16, 8}, nullptr, 0, kDrawStretch, -1));
    frame = ReadFrame();
    EXPECT_EQ(At(frame, 7, 7), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 8, 0), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 15, 7), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 16, 4), kBackground);
    EXPECT_EQ(At(frame, 4, 8), kBackground);

    // Greyscale and sepia pages draw through the toned program.
    for (auto [flags, tone] : {std::pair{kDrawGreyscale, 1}, {kDrawSepia, 2}}) {
        ASSERT_TRUE(cell.Render(20, 20, {0, 0, kWidth, kHeight}, nullptr, 0, flags, -1));
        const CRenderBackend& backend = RenderActiveBackend();
        // Looks at the newest batch, because the program used belongs to the recorded draw while
        // the current state has already been put back.
        const uint32_t state = backend.Batch(backend.BatchCount() - 1).state;
        EXPECT_EQ(render::ProgramOf(state), 1);
        EXPECT_EQ(render::ToneOf(state), tone);
        EXPECT_EQ(render::ProgramOf(backend.State()), 0) << "draw mode 0 afterwards";
    }

    // Tinted and multiplied.
    FillRect(0, 0, kWidth, kHeight, Rgba(128, 128, 128));
    // Red is the low byte, so this keeps red, halves green and removes blue. The tint takes effect
    // although kDrawTint is not passed.
    cell.SetTintColor(0x000080FF);
    ASSERT_TRUE(cell.Render(20, 20, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawPageMultiply, -1));
    frame = ReadFrame();
    EXPECT_NEAR(R(At(frame, 17, 19)), 128, 1);
    // Full green from page 1, times 0x80 from the tint, times 128 from the background, is 128 *
    // 128 / 255 = 64.
    EXPECT_NEAR(G(At(frame, 21, 19)), 64, 1);
}

TEST_F(CellDrawing, LuminanceCellsDrawWithTheirBrightnessAsOpacity) {
    CCellAnimation animation;
    ASSERT_TRUE(LoadLocal(animation, WriteCellAnimation(GreyFrame())));
    CCellImageLuminance cell;
    cell.m_animation.Attach(&animation);
    ASSERT_TRUE(cell.BuildLuminanceTable(false));
    // On black, a pixel's red is its grey times its opacity, so the table can be read from the
    // screen.
    FillRect(0, 0, kWidth, kHeight, Rgba(0, 0, 0));
    ASSERT_TRUE(cell.Render(10, 10, {0, 0, kWidth, kHeight}, nullptr, 0, kDrawNearest, -1));
    const auto frame = ReadFrame();
    // Grey 20 at alpha 1, grey 200 at full alpha, grey 110 at alpha 128.
    EXPECT_NEAR(R(At(frame, 10, 10)), 0, 1);
    EXPECT_NEAR(R(At(frame, 11, 10)), 200, 1);
    // The table entry for grey 110 is 128, so its alpha is 256 - 128 = 128 and the result 55.
    EXPECT_NEAR(R(At(frame, 12, 10)), 110 * 128 / 255, 1);
}

TEST_F(CellDrawing, TheDisplaysCellBlitsDrawIntoItsReservedArea) {
    // The display reserves an area for its clip rectangle and blits a cell's frame into it, once
    // resolving the cell's palette and once through the palette already resolved (mask mode).
    CDisplayMode display;
    const std::vector<uint8_t> pic = Picture(6, 5);
    LocalCell cell(OneFrame(6, 5, 2, 2, true, pic));
    uint8_t* pixels = display.AllocScratchForRect(CRectangle{30, 40, 50, 52}, 0);
    ASSERT_NE(pixels, nullptr);
    const int pitch = RenderGetScratchPitch();
    auto at = [&](int x, int y) -> uint32_t& { return reinterpret_cast<uint32_t*>(pixels + y * pitch)[x]; };
    g_resolvedPalette[pic[0]] = 0;  // stale: the blit resolves the palette itself
    ASSERT_TRUE(display.BlitCellFrame(cell.image, 4, 3, 0, -1));
    // A copy of the colours in use at the first blit; an entry is changed below, and the area must
    // still show the old one.
    const std::vector<uint32_t> resolved(g_resolvedPalette, g_resolvedPalette + 256);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            const int fx = x - 2, fy = y - 1;
            const uint8_t i = fx >= 0 && fy >= 0 && fx < 6 && fy < 5 ? pic[size_t(fy * 6 + fx)] : 0;
            EXPECT_EQ(at(x, y), i ? resolved[i] : 0u) << x << "," << y;
        }
    // Through the palette as it stands (not resolved again), in mask mode: the frame's own pixels
    // leave the area as it is and what lies under its transparent pixels loses its alpha.
    const uint8_t inner = pic[1 * 6 + 1];  // frame pixel (1, 1), area pixel (3, 2)
    // This value would be lost if the second blit resolved the palette again, and it would appear
    // in the area if that blit drew colours.
    g_resolvedPalette[inner] = 0xFF0000FFu;
    at(2, 1) = 0xFF102030u;  // under the transparent frame pixel (0, 0)
    ASSERT_TRUE(display.BlitCellFrameSamePalette(cell.image, 4, 3, 0, -1));
    EXPECT_EQ(g_resolvedPalette[inner], 0xFF0000FFu);
    EXPECT_EQ(at(3, 2), resolved[inner]);
    // The transparent index is 0, so alpha becomes 0xFF * 0 >> 8 = 0 while the colour bytes stay.
    EXPECT_EQ(at(2, 1), 0x00102030u);
}

}  // namespace
}  // namespace test
