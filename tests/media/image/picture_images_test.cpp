// Bitmaps, mosaics, PNG pictures, backgrounds and area tiles, drawn on the offscreen driver and read
// back against their pixels.
#include <gtest/gtest.h>

#include <vector>

#include "core/settings/options_store.h"
#include "core/types/rectangle.h"
#include "media/gl_fixture.h"
#include "media/image/background_image.h"
#include "media/image/bitmap_image.h"
#include "media/image/draw_flags.h"
#include "media/image/image_base.h"
#include "media/image/mosaic_image.h"
#include "media/image/png_image.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "media/image/tile_image.h"
#include "media/image/resource_bitmap.h"
#include "resources/catalog/resource_catalog.h"
#include "media/image/resource_mosaic.h"
#include "media/image/resource_png.h"
#include "media/image/resource_texture_page.h"
#include "media/image/resource_tiles.h"
#include "support/local_resource.h"
#include "writers/image_writers.h"

namespace test {
namespace {

// A pixel that still has this colour was either not drawn or drawn with alpha 0.
constexpr uint32_t kBackground = Rgba(0, 0, 200);

// A picture of distinct colours: (x, y) -> red 20 + 9x, green 30 + 11y, blue 250 - 7x (each a byte).
uint32_t PictureColour(int x, int y) { return Rgba((20 + 9 * x) & 0xFF, (30 + 11 * y) & 0xFF, (250 - 7 * x) & 0xFF); }

// Rows are passed from y 0 down without padding, as blue, green, red. Pixel (1, 2), for example,
// is red 29, green 52, blue 243.
CBitmapSource Bitmap24(int w, int h) {
    CBitmapSource s;
    s.m_nBits = 24;
    s.m_nWidth = uint32_t(w);
    s.m_nHeight = uint32_t(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = PictureColour(x, y);
            s.m_pixels.insert(s.m_pixels.end(), {uint8_t(B(c)), uint8_t(G(c)), uint8_t(R(c))});
        }
    return s;
}

// Entry i: red i, green 255 - i, blue 3i; entry 0 the key.
std::vector<uint8_t> Palette() {
    std::vector<uint8_t> p(1024, 0);
    for (int i = 0; i < 256; ++i) {
        // Blue wraps past index 85, which PaletteColour repeats with its mask: index 100 gives 300
        // & 0xFF = 44.
        p[size_t(i) * 4] = uint8_t(3 * i);
        p[size_t(i) * 4 + 1] = uint8_t(255 - i);
        p[size_t(i) * 4 + 2] = uint8_t(i);
    }
    p[0] = p[2] = 0;
    p[1] = 255;
    return p;
}
uint32_t PaletteColour(int i) { return Rgba(i, 255 - i, (3 * i) & 0xFF); }

struct PictureDrawing : RenderTest {
    void SetUp() override {
        RenderTest::SetUp();
        MatchPixelLayout();
        FillRect(0, 0, kWidth, kHeight, kBackground);
    }
    void TearDown() override {
        // Textures of the pages go before the base fixture does, and the shared page list is empty
        // for the next test.
        ReleaseAllTexturePages();
        g_imageDisplay = CImageDisplay();
        RenderTest::TearDown();
    }
    static CRectangle Screen() { return {0, 0, kWidth, kHeight}; }

    // A registered resource of that name and type holding the bytes, demanded.
    template <typename T>
    static T* Register(const char* name, const std::vector<uint8_t>& bytes) {
        // The cast checks that the catalog made the class that belongs to the type number.
        auto* r = dynamic_cast<T*>(dimmFindResource(CResourceName(name), T::kType, true));
        EXPECT_NE(r, nullptr);
        // A failed EXPECT does not leave the function, so the pointer is tested again before it is
        // used.
        if (r) EXPECT_TRUE(LoadLocal(*r, bytes)) << name;
        return r;
    }

    // A 4 x 4 page of one colour, or 8 x 4 with its right half in a second colour.
    static void Page(const char* name, uint32_t left, uint32_t right, int w = 8) {
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < w; ++x) {
                // With a width of 4 the right colour is not used.
                const uint32_t c = x < 4 ? left : right;
                rgba.insert(rgba.end(), {uint8_t(R(c)), uint8_t(G(c)), uint8_t(B(c)), 255});
            }
        Register<CResourceTexturePage>(name, WriteTexturePage(7, w, 4, rgba));
    }
};

// ---- bitmaps ----

TEST_F(PictureDrawing, BitmapsAreUploadedOnceAndDrawnClipped) {
    CResourceBitmap* resource = Register<CResourceBitmap>("PORTRAIT", WriteBitmap(Bitmap24(5, 4)));
    CBitmapImage image(CResourceName("PORTRAIT"));
    EXPECT_EQ(image.GetBitCount(), 24);
    int w = 0, h = 0;
    ASSERT_TRUE(image.GetSize(w, h));
    EXPECT_EQ(w, 5);
    // The first draw makes the texture and leaves it on the resource; the second draw must find it
    // there and not make another.
    ASSERT_TRUE(image.Render(10, 10, Screen(), 0));
    const int texture = resource->m_nTexture;
    EXPECT_NE(texture, 0);
    ASSERT_TRUE(image.Render(20, 20, {22, 21, 40, 40}, 0x10));
    EXPECT_EQ(resource->m_nTexture, texture) << "drawn from its own texture afterwards";
    EXPECT_EQ(image.m_nBitsPerPixel, 24);
    const auto frame = ReadFrame();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(At(frame, 10 + x, 10 + y), PictureColour(x, y)) << x << "," << y;
            // The clip hides the first two columns and the top row. Mirroring turns the whole
            // picture, not just the visible part, so (22, 21) shows column 2 and (23, 21) shows
            // column 1.
            const bool visible = 20 + x >= 22 && 20 + y >= 21;
            EXPECT_EQ(At(frame, 20 + x, 20 + y), visible ? PictureColour(4 - x, y) : kBackground) << "mirrored " << x;
        }
    uint32_t colour = 0;
    EXPECT_TRUE(image.GetPixelColor(colour, 1, 2));
    EXPECT_EQ(image.GetPixelIndex(1, 2), 0) << "no index in a 24-bit picture";
}

TEST_F(PictureDrawing, InMemoryAndEffectBitmapsAreConvertedAtEveryDraw) {
    // A bitmap made in memory (no name) and an 8-bit one drawn with greyscale: into the scratch
    // texture, nothing kept.
    CResourceBitmap memory;
    // The image only points at this resource, which is declared first and so outlives it.
    ASSERT_TRUE(LoadLocal(memory, WriteBitmap(Bitmap24(3, 2))));
    CBitmapImage fromMemory;
    fromMemory.SetResource(&memory);
    ASSERT_TRUE(fromMemory.Render(4, 4, Screen(), 0));
    EXPECT_EQ(memory.m_nTexture, 0);

    CBitmapSource s;
    s.m_nBits = 8;
    s.m_nWidth = 4;
    s.m_nHeight = 2;
    s.m_palette = Palette();
    s.m_pixels = {10, 20, 30, 40, 50, 60, 70, 80};
    CResourceBitmap* indexed = Register<CResourceBitmap>("INDEXED", WriteBitmap(s));
    CBitmapImage image(CResourceName("INDEXED"));
    ASSERT_TRUE(image.Render(20, 4, Screen(), kDrawGreyscale));
    // A texture kept from this draw would hold grey pixels, and the later draw without flags would
    // show them.
    EXPECT_EQ(indexed->m_nTexture, 0);
    // Pixel (2, 1) is the seventh index, 1 x 4 + 2 = 6 counted from 0.
    EXPECT_EQ(image.GetPixelIndex(2, 1), 70);
    int index = -1;
    EXPECT_TRUE(image.ReadPixelIndex(index, 3, 0));
    EXPECT_EQ(index, 40);
    ASSERT_TRUE(image.Render(30, 4, Screen(), 0));
    EXPECT_NE(indexed->m_nTexture, 0) << "without flags the texture is made";

    const auto frame = ReadFrame();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(At(frame, 4 + x, 4 + y), PictureColour(x, y));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const int i = s.m_pixels[size_t(y * 4 + x)];
            const uint32_t c = PaletteColour(i);
            // Index 10 is red 10, green 245, blue 30, so grey is 285 >> 2 = 71. If greyscale were
            // applied a second time at drawing, it would come out as 213 >> 2 = 53.
            const int grey = (R(c) + G(c) + B(c)) >> 2;
            EXPECT_EQ(At(frame, 20 + x, 4 + y), Rgba(grey, grey, grey)) << "greyscale once, " << x;
            EXPECT_EQ(At(frame, 30 + x, 4 + y), c);
        }
}

TEST_F(PictureDrawing, BitmapAlphaBlendsWithFlagOneAndStretches) {
    CBitmapSource s;
    s.m_nBits = 32;
    s.m_nWidth = 2;
    s.m_nHeight = 1;
    s.m_pixels = {0, 0, 255, 255, 0, 255, 0, 0};  // opaque red, transparent green
    Register<CResourceBitmap>("ALPHA", WriteBitmap(s));
    CBitmapImage image(CResourceName("ALPHA"));
    ASSERT_TRUE(image.Render(2, 2, Screen(), kDrawTransparentKey));
    // The same row is drawn twice, with the flag at y 2 and without it at y 3, so the second texel
    // shows both treatments of alpha 0.
    ASSERT_TRUE(image.Render(2, 3, Screen(), 0));
    // Stretched over the clip rectangle, and over a destination cut by the clip.
    ASSERT_TRUE(image.Render(10, 10, {10, 10, 18, 14}, kDrawStretch));
    // The scale comes from the full destination of 8 pixels, four for each texel, and the clip
    // only cuts it. So green still starts at x 34 and the cut falls at x 36.
    ASSERT_TRUE(image.RenderRect({30, 30, 38, 34}, {30, 30, 36, 40}, 0));
    // A clip that misses the destination reports false.
    EXPECT_FALSE(image.RenderRect({30, 30, 38, 34}, {40, 40, 50, 50}, 0));
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 2, 2), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 3, 2), kBackground);
    EXPECT_EQ(At(frame, 3, 3), Rgba(0, 255, 0)) << "drawn opaque without flag 0x1";
    // Linear filtering: pixels well inside each texel's half.
    EXPECT_EQ(At(frame, 11, 12), Rgba(255, 0, 0));
    // Each texel is four pixels wide and they meet at x 14, where filtering blends them, so the
    // samples keep away from that edge.
    EXPECT_EQ(At(frame, 16, 12), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 18, 12), kBackground);
    EXPECT_EQ(At(frame, 30, 31), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 35, 31), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 36, 31), kBackground);
}

TEST_F(PictureDrawing, BitmapsWiderThanTheScratchTextureDrawFromTheirOwn) {
    Register<CResourceBitmap>("WIDE", WriteBitmap(Bitmap24(1100, 2)));
    CBitmapImage image(CResourceName("WIDE"));
    // Starting at -1090 leaves columns 1090 to 1099 on screen at x 0 to 9, so the picture's far
    // end is tested and x 10 is already outside it.
    ASSERT_TRUE(image.Render(-1090, 10, Screen(), 0));
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 0, 10), PictureColour(1090, 0));
    EXPECT_EQ(At(frame, 9, 11), PictureColour(1099, 1));
    EXPECT_EQ(At(frame, 10, 10), kBackground);
}

TEST_F(PictureDrawing, BitmapsWithoutAResourceDrawNothing) {
    CBitmapImage image(CResourceName("NOSUCH"));
    // A bit count of 0 stands for no picture, and the calls below report false instead of failing.
    EXPECT_EQ(image.GetBitCount(), 0);
    int w = 1, h = 1;
    EXPECT_FALSE(image.GetSize(w, h));
    EXPECT_FALSE(image.Render(0, 0, Screen(), 0));
    uint32_t c = 0;
    EXPECT_FALSE(image.GetPixelColor(c, 0, 0));
}

// ---- mosaics, PNG pictures, backgrounds ----

TEST_F(PictureDrawing, FirstVersionMosaicsDrawTheirTexture) {
    CMosaicSource s;
    s.m_nWidth = 6;
    s.m_nHeight = 3;
    // 6 x 3 is not a multiple of the block size, so the right-hand block is only 2 pixels wide and
    // both are 3 high.
    s.m_nBlockSize = 4;
    for (int i = 0; i < 18; ++i) s.m_pixels.push_back(uint8_t(i));
    s.m_palettes = {Palette()};
    Register<CResourceMosaic>("BACKDROP", WriteMosaic(s));
    CMosaicImage image;
    image.SetResourceName(CResourceName("BACKDROP"));
    int w = 0, h = 0;
    ASSERT_TRUE(image.GetSize(w, h));
    EXPECT_EQ(w, 6);
    ASSERT_TRUE(image.Render(10, 10, Screen(), {11, 0, kWidth, kHeight}, 0));
    const auto frame = ReadFrame();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) {
            const int i = y * 6 + x;
            // Column 0 is cut by the clip, which starts at x 11. Index 0 is the key and would show
            // the background in any case.
            const uint32_t want = x == 0 ? kBackground : (i == 0 ? kBackground : PaletteColour(i));
            EXPECT_EQ(At(frame, 10 + x, 10 + y), want) << x << "," << y;
        }
    // An empty clip still counts as success; false is kept for an image with no resource, as after
    // Release below.
    EXPECT_TRUE(image.Render(10, 10, Screen(), CRectangle{}, 0)) << "an empty clip draws nothing";
    image.Release();
    EXPECT_FALSE(image.Render(10, 10, Screen(), Screen(), 0));
}

TEST_F(PictureDrawing, SecondVersionMosaicsDrawTheirPieces) {
    // A mosaic finds its pages by name, with the page number in four digits, so they are
    // registered before it is drawn.
    Page("mos0000", Rgba(255, 0, 0), Rgba(0, 255, 0));
    Page("mos0003", Rgba(255, 255, 0), Rgba(255, 255, 0), 4);
    // 12 x 4: red, green (from the right half of page 0), yellow (page 3).
    const STexturePiece pieces[] = {{0, 0, 0, 4, 4, 0, 0}, {0, 4, 0, 4, 4, 4, 0}, {3, 0, 0, 4, 4, 8, 0},
                                    {7, 0, 0, 4, 4, 0, 0}};  // page 7 does not exist
    // Each piece names a page, a corner and size in that page, and a place in the mosaic. The last
    // piece would cover the red one, but its page is missing, so it is skipped and Render still
    // succeeds.
    Register<CResourceMosaic>("PAGED", WriteMosaicV2(12, 4, pieces));
    CMosaicImage image;
    image.SetResourceName(CResourceName("PAGED"));
    // The yellow piece covers x 28 to 31, and the clip leaves 28 and 29.
    ASSERT_TRUE(image.Render(20, 20, Screen(), {0, 0, 30, kHeight}, 0));
    auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 21, 21), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 25, 23), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 29, 21), Rgba(255, 255, 0));
    EXPECT_EQ(At(frame, 30, 21), kBackground) << "clipped";
    EXPECT_EQ(At(frame, 21, 24), kBackground);

    // Stretched over a 24 x 8 destination.
    FillRect(0, 0, kWidth, kHeight, kBackground);
    // Twice the size puts red at x 0 to 7, green at 8 to 15 and yellow at 16 to 23.
    ASSERT_TRUE(image.Render(0, 0, {0, 0, 24, 8}, Screen(), kDrawStretch));
    frame = ReadFrame();
    // Away from the texels where the page's two halves meet under linear filtering.
    EXPECT_EQ(At(frame, 6, 7), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 9, 0), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 23, 7), Rgba(255, 255, 0));
    EXPECT_EQ(At(frame, 24, 4), kBackground);
    EXPECT_EQ(At(frame, 4, 8), kBackground);
}

TEST_F(PictureDrawing, PngPicturesAndBackgroundsPreferringPng) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const uint32_t c = PictureColour(x, y);
            rgba.insert(rgba.end(), {uint8_t(R(c)), uint8_t(G(c)), uint8_t(B(c)), 255});
        }
    Register<CResourcePng>("BOTH", WritePng(3, 2, rgba));
    CMosaicSource m;
    m.m_nWidth = 2;
    m.m_nHeight = 2;
    m.m_pixels = {5, 6, 7, 8};
    m.m_palettes = {Palette()};
    // The same name is used for two types, and the catalog keeps them as separate resources.
    Register<CResourceMosaic>("BOTH", WriteMosaic(m));
    Register<CResourceMosaic>("MOSONLY", WriteMosaic(m));

    CBackgroundImage background;
    int w = 0, h = 0;
    EXPECT_FALSE(background.GetSize(w, h));
    background.SetName(CResourceName("BOTH"));
    EXPECT_EQ(background.m_nType, 1035);
    ASSERT_TRUE(background.GetSize(w, h));
    // The PNG picture is 3 wide and the mosaic 2, so the width tells which one was chosen.
    EXPECT_EQ(w, 3);
    background.Render(4, 4, Screen(), Screen(), 0);
    // The rectangle is 6 x 4, twice the picture, so each pixel becomes a 2 x 2 square.
    background.Render(0, 0, {10, 10, 16, 14}, Screen(), kDrawStretch);
    CBackgroundImage other;
    other.SetName(CResourceName("MOSONLY"));
    EXPECT_EQ(other.m_nType, 1004);
    other.SetName(CResourceName("NEITHER"));
    EXPECT_EQ(other.m_nType, 1004) << "unchanged when the name exists as neither";
    // The failed SetName left the mosaic in place, so this still draws it; pixel (1, 1) of it is
    // index 8.
    other.Render(20, 20, Screen(), Screen(), 0);

    const auto frame = ReadFrame();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(At(frame, 4 + x, 4 + y), PictureColour(x, y));
            EXPECT_EQ(At(frame, 10 + 2 * x + 1, 10 + 2 * y + 1), PictureColour(x, y)) << "stretched";
        }
    EXPECT_EQ(At(frame, 21, 21), PaletteColour(8));

    CPngImage missing;
    EXPECT_FALSE(missing.Render(0, 0, Screen(), Screen(), 0));
}

// ---- tiles ----

struct TileDrawing : PictureDrawing {
    // A tile set of palette tiles: tile 0 with indexes (x + y) % 256 except a keyed column 0.
    void MakePaletteTiles() {
        std::vector<uint8_t> palette = Palette();
        std::vector<uint8_t> pixels(4096), mask(4096, 1);
        // Outside column 0 the index is 1 + (x + y) % 255, which stays between 1 and 255 and so
        // does not meet the key.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) pixels[size_t(y * 64 + x)] = uint8_t(x == 0 ? 0 : 1 + (x + y) % 255);
        // The second tile serves as a mask: 0 in its top row and 1 everywhere else.
        for (int x = 0; x < 64; ++x) mask[size_t(x)] = 0;  // row 0
        std::vector<uint8_t> bytes = MakePaletteTile(palette, pixels);
        const std::vector<uint8_t> second = MakePaletteTile(palette, mask);
        bytes.insert(bytes.end(), second.begin(), second.end());
        // Each tile is a palette of 1024 bytes followed by 64 x 64 indexes, 5120 bytes in all.
        ASSERT_TRUE(LoadLocal(m_tiles, WriteTileSet(bytes, 2, 5120)));
        // The references point into m_tiles, which lives as long as the fixture.
        m_ref = {&m_tiles, 0, nullptr};
        m_mask = {&m_tiles, 1, nullptr};
        m_pixels = pixels;
    }
    uint32_t TileColour(int x, int y) const {
        const int i = m_pixels[size_t(y * 64 + x)];
        return i == 0 ? kBackground : PaletteColour(i);
    }

    CResourceTiles m_tiles;
    CTileRef m_ref, m_mask;
    std::vector<uint8_t> m_pixels;
};

TEST_F(TileDrawing, PaletteTilesUploadIntoASlotOrTheScratchTexture) {
    MakePaletteTiles();
    CTileImage tile;
    tile.m_pTile = &m_ref;
    // The key texel is uploaded as transparent black, so without blending column 0 would come out
    // black.
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    const int slot = RenderCreateTexture(kRenderNearest, false, kRenderClamp, false);
    ASSERT_TRUE(tile.UploadTile(slot, 0, 255));
    EXPECT_EQ(tile.m_nFlags, 0u);
    RenderSetColor(0xFFFFFFFFu);
    // Half of the tile lies off screen each way, so its lower right quarter fills 0 to 31. The
    // scratch draw starts at 32, and the two areas do not overlap.
    tile.DrawTile(slot, 0, -32, -32);
    // A slot of -1 selects the scratch texture, for the upload and for the draw that follows.
    ASSERT_TRUE(tile.UploadTile(-1, kDrawNearest, 255));
    tile.DrawTile(-1, 0, 32, 32);
    const auto frame = ReadFrame();
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            ASSERT_EQ(At(frame, x, y), TileColour(x + 32, y + 32)) << x << "," << y;
            ASSERT_EQ(At(frame, 32 + x, 32 + y), TileColour(x, y)) << "scratch " << x << "," << y;
        }
    EXPECT_EQ(At(frame, 32, 40), kBackground) << "the key index draws as transparent black";
}

TEST_F(TileDrawing, DecodingKeysGreenAndMakesAlphaOpaqueUnlessKept) {
    uint8_t indexes[4096] = {};
    indexes[1] = 1;
    indexes[2] = 2;
    indexes[3] = 3;
    // The colours are written straight into the shared array that the decoder reads, so no palette
    // has to be resolved. Texels from 4 on have index 0 and use this entry.
    g_resolvedPalette[0] = 0x80FFFFFFu;
    g_resolvedPalette[1] = 0xFF00FF00u;  // the key in every layout, any alpha
    g_resolvedPalette[2] = 0x10203040u;
    g_resolvedPalette[3] = 0x00405060u;
    std::vector<uint32_t> out(4096);
    // 256 is the length of an output row in bytes: 64 texels of 4 bytes.
    CTileImage::DecodeTile(indexes, reinterpret_cast<uint8_t*>(out.data()), 256, 0);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    EXPECT_EQ(out[1], 0u);
    // Alpha bits that are not all zero become 0xFF, while a colour whose alpha is 0 keeps it.
    EXPECT_EQ(out[2], 0xFF203040u);
    EXPECT_EQ(out[3], 0x00405060u) << "no alpha bits stay none";
    CTileImage::DecodeTile(indexes, reinterpret_cast<uint8_t*>(out.data()), 256, kDrawTileKeepAlpha);
    EXPECT_EQ(out[2], 0x10203040u);

    uint8_t mask[4096];
    std::fill(std::begin(mask), std::end(mask), 1);
    mask[2] = 0;
    mask[0] = 0;
    CTileImage::DecodeMaskedTile(indexes, mask, reinterpret_cast<uint8_t*>(out.data()), 256, kDrawTileKeepAlpha, 0x30);
    // Where the mask is 0 the alpha is ANDed with the last argument: 0x10 & 0x30 leaves 0x10, so
    // this texel does not change.
    EXPECT_EQ(out[2], 0x10203040u);
    EXPECT_EQ(out[0], 0x00FFFFFFu) << "alpha 0x80 & 0x30";
    EXPECT_EQ(out[4], 0x80FFFFFFu) << "outside the mask the alpha stays";
}

TEST_F(TileDrawing, MaskedTilesCutTheirAlphaWhereTheMaskIsZero) {
    MakePaletteTiles();
    CTileImage tile;
    tile.m_pTile = &m_ref;
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    // The last argument is 0, so the AND clears the alpha along the mask's zero row. Keeping the
    // alpha flag stops the decoder from treating alpha in its usual way.
    ASSERT_TRUE(tile.UploadTileBlended(-1, &m_mask, kDrawNearest | kDrawTileKeepAlpha, 0));
    RenderSetColor(0xFFFFFFFFu);
    tile.DrawTile(-1, 0, 0, 0);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 5, 0), kBackground) << "mask row 0";
    EXPECT_EQ(At(frame, 5, 1), TileColour(5, 1));
    // Without a mask tile the call reports false.
    EXPECT_FALSE(tile.UploadTileBlended(-1, nullptr, 0, 0));
}

TEST_F(TileDrawing, TheBlackTileKeepsTheDrawingColour) {
    CTileImage tile;
    RenderSetColor(0x80112233u);
    // No tile is set, so a black square is drawn. It sets black for itself and must put the
    // caller's colour back.
    tile.DrawTile(0, 0, 8, 8);
    // RenderSetColor returns the colour that was in force before, which is how the test reads it.
    EXPECT_EQ(RenderSetColor(0xFFFFFFFFu), 0x80112233u);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 8, 8), Rgba(0, 0, 0));
    EXPECT_EQ(At(frame, 63, 63), Rgba(0, 0, 0));
    EXPECT_EQ(At(frame, 7, 8), kBackground);
}

TEST_F(TileDrawing, PageTilesTakeTheirTexelsFromThePage) {
    Page("PAGE", Rgba(255, 0, 0), Rgba(0, 255, 0));
    auto* page = dynamic_cast<CResourceTexturePage*>(dimmFindResource(CResourceName("PAGE"), 1028, false));
    ASSERT_NE(page->DemandTexture(), nullptr);
    // The entry names page 0 and the corner (4, 0) in it, so screen pixel (2, 2) shows texel (6,
    // 2), in the green half.
    std::vector<uint8_t> entries = MakePageTile(0, 4, 0);
    CResourceTiles tiles;
    ASSERT_TRUE(LoadLocal(tiles, WriteTileSet(entries, 1, 12)));
    CTileRef ref{&tiles, 0, nullptr};
    CTileImage tile;
    tile.m_pTile = &ref;
    EXPECT_FALSE(tile.UploadTile(-1, 0, 255)) << "page tiles are drawn, not uploaded";
    RenderSetColor(0xFFFFFFFFu);
    // As UploadTile does nothing for a page tile, the caller has to demand and bind the page's
    // texture before drawing.
    RenderBindTexture(page->m_nTexture);
    tile.DrawTile(-1, 0, 0, 0);
    // The low four bits of the newest batch's state tell which program draws it; 0 is the one used
    // without the scaling option.
    EXPECT_EQ(RenderActiveBackend().Batch(RenderActiveBackend().BatchCount() - 1).state & 0xF, 0u);
    EXPECT_EQ(At(ReadFrame(), 2, 2), Rgba(0, 255, 0)) << "the texels from x 4 on are the green half";

    SetOption("Graphics", "Use Linear Scaling", "1");
    tile.DrawTile(page->m_nTexture, 0, 0, 0);
    EXPECT_EQ(RenderActiveBackend().Batch(RenderActiveBackend().BatchCount() - 1).state & 0xF, 8u) << "seam program";
    // The option store is shared, so the setting is put back to 0 for the tests that follow.
    SetOption("Graphics", "Use Linear Scaling", "0");
}

}  // namespace
}  // namespace test
