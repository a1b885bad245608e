/*
 * Turns page, mosaic and PNG resources into textures, draws them and reads the frame back to
 * compare pixels. Page textures are made on demand by DemandTexture and kept in a shared list of
 * recent pages, whose limit and order the first tests follow. Mosaic and PNG resources have their
 * texture once they are loaded. The fixture matches the display's channel shifts to the back end
 * before a test and empties the page list after it, so no test starts with another's textures.
 */
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <string>
#include <vector>

#include "media/gl_fixture.h"
#include "media/video/gl_backend.h"
#include "media/image/image_base.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "media/image/resource_mosaic.h"
#include "media/image/resource_png.h"
#include "media/image/resource_texture_page.h"
#include "support/local_resource.h"
#include "support/log_capture.h"
#include "writers/image_writers.h"

namespace test {
namespace {

struct ImageTextures : RenderTest {
    void SetUp() override {
        RenderTest::SetUp();
        // The display's layout follows the back end's upload order, as the video mode sets it.
        g_imageDisplay = CImageDisplay();
        // With a GL_BGRA upload the lowest byte of a packed colour is blue, so red moves to bit 16
        // and blue to bit 0. Without the switch the two would change places on screen.
        if (GetGLBackend().m_nUploadFormat == GL_BGRA) {
            g_imageDisplay.m_nRedShift = 16;
            g_imageDisplay.m_nBlueShift = 0;
        }
    }
    void TearDown() override {
        // The list of recent pages outlives the fixture, so it is emptied here, before the base
        // class takes its rendering set-up down.
        ReleaseAllTexturePages();
        g_imageDisplay = CImageDisplay();
        RenderTest::TearDown();
    }

    // A 4 x 4 page of one colour, registered under name.
    static CResourceTexturePage* Page(const std::string& name, const uint8_t (&rgba)[4]) {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < 16; ++i) pixels.insert(pixels.end(), rgba, rgba + 4);
        auto* page = dynamic_cast<CResourceTexturePage*>(dimmFindResource(CResourceName(name.c_str()), 1028, true));
        EXPECT_NE(page, nullptr);
        const std::vector<uint8_t> bytes = WriteTexturePage(7, 4, 4, pixels);
        // The vector is destroyed when this function returns, so the resource gets a malloc copy,
        // which the helper does not free.
        void* copy = std::malloc(bytes.size());
        std::memcpy(copy, bytes.data(), bytes.size());
        dimmSetResourceData(page, copy, int(bytes.size()), false, false);
        return page;
    }

    // Draws the bound texture's w x h texels at (x, y).
    static void DrawBound(int x, int y, int w, int h) {
        RenderSetColor(0xFFFFFFFF);
        // The source rectangle is given in texels and has the destination's size, so one texel
        // covers one pixel.
        Quad(x, y, w, h, 0, 0, w, h);
    }
};

TEST_F(ImageTextures, TexturePagesKeepTheirTexturesForTheMostRecent128) {
    const uint8_t red[4] = {255, 0, 0, 255};
    std::vector<CResourceTexturePage*> pages;
    for (int i = 0; i < 129; ++i) pages.push_back(Page("PG" + std::to_string(i), red));
    for (int i = 0; i < 128; ++i) ASSERT_NE(pages[size_t(i)]->DemandTexture(), nullptr) << i;
    for (int i = 0; i < 128; ++i) ASSERT_NE(pages[size_t(i)]->m_nTexture, 0) << i;
    EXPECT_EQ(CountRecentTexturePages(), 128);
    // Slots run from oldest to newest: after 128 demands in order, page i sits in slot i.
    EXPECT_EQ(GetRecentTexturePage(127), pages[127]);
    EXPECT_EQ(pages[0]->m_nWidth, 4);
    EXPECT_EQ(pages[0]->m_nPixelFormat, 7);

    // The 129th takes the texture of the least recently used page.
    pages[128]->DemandTexture();
    EXPECT_EQ(pages[0]->m_nTexture, 0);
    EXPECT_NE(pages[128]->m_nTexture, 0);
    // Evicting page 0 moves the others down one slot, so page 1 is now the oldest and the next to
    // lose its texture.
    EXPECT_EQ(GetRecentTexturePage(0), pages[1]);
    // Demanded again, it gets one again, at the cost of the next oldest.
    pages[0]->DemandTexture();
    EXPECT_NE(pages[0]->m_nTexture, 0);
    EXPECT_EQ(pages[1]->m_nTexture, 0);
    // A page that still has its texture only moves to the newest slot.
    const int texture = pages[5]->m_nTexture;
    pages[5]->DemandTexture();
    EXPECT_EQ(pages[5]->m_nTexture, texture);
    // The order is now 2, 3, 4, 6 and so on to 128, then 0 and 5. Page 2, the oldest, keeps its
    // texture because nothing had to be evicted.
    EXPECT_EQ(GetRecentTexturePage(127), pages[5]);
    EXPECT_NE(pages[2]->m_nTexture, 0);
    EXPECT_EQ(CountRecentTexturePages(), 128);

    // Released, a page leaves the list; at a low-memory event every listed page loses its texture.
    dimmReleaseData(pages[6]);
    EXPECT_EQ(pages[6]->m_nTexture, 0);
    EXPECT_EQ(CountRecentTexturePages(), 127);
    ReleaseAllTexturePages();
    EXPECT_EQ(CountRecentTexturePages(), 0);
    for (CResourceTexturePage* p : pages) ASSERT_EQ(p->m_nTexture, 0);
}

TEST_F(ImageTextures, APageThatCannotBeUploadedKeepsItsDataAndOneListEntry) {
    auto* page = dynamic_cast<CResourceTexturePage*>(dimmFindResource(CResourceName("BADPAGE"), 1028, true));
    // The page claims 64 x 64 texels but carries 8 bytes of data, which makes the upload fail.
    const std::vector<uint8_t> bytes = WriteTexturePageData(7, 64, 64, std::vector<uint8_t>(8));
    void* copy = std::malloc(bytes.size());
    std::memcpy(copy, bytes.data(), bytes.size());
    dimmSetResourceData(page, copy, int(bytes.size()), false, false);
    LogCapture log;
    // The return value is not null even though no texture was made, so success has to be read from
    // m_nTexture.
    EXPECT_NE(page->DemandTexture(), nullptr);
    EXPECT_EQ(page->m_nTexture, 0);
    EXPECT_TRUE(log.Contains("BADPAGE.pvrz"));
    page->DemandTexture();
    EXPECT_EQ(CountRecentTexturePages(), 1);
}

TEST_F(ImageTextures, PagesDrawTheirColour) {
    const uint8_t teal[4] = {0, 255, 255, 255};
    CResourceTexturePage* page = Page("TEALPAGE", teal);
    ASSERT_NE(page->DemandTexture(), nullptr);
    RenderBindTexture(page->m_nTexture);
    DrawBound(10, 10, 4, 4);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 11, 12), Rgba(0, 255, 255));
}

TEST_F(ImageTextures, MosaicTextureKeysTransparentBlocksOnly) {
    CMosaicSource s;
    s.m_nWidth = 8;
    s.m_nHeight = 4;
    s.m_nBlockSize = 4;
    // The 32 indexes form two 4 x 4 blocks side by side, each with its own palette. All are 0
    // except at x 1 and x 5 of the top row, so each block shows both of its entries.
    s.m_pixels.assign(32, 0);
    for (int b = 0; b < 2; ++b) {
        std::vector<uint8_t> p(1024, 0);
        if (b == 0) p[1] = 255;            // entry 0 pure green: the key
        else p[0] = 255, p[2] = 255;       // entry 0 magenta
        p[4] = 20, p[5] = 40, p[6] = 60;   // entry 1
        s.m_palettes.push_back(p);
    }
    s.m_pixels[1] = s.m_pixels[5] = 1;
    CResourceMosaic mosaic;
    ASSERT_TRUE(LoadLocal(mosaic, WriteMosaic(s)));
    ASSERT_NE(mosaic.m_nTexture, 0);

    // The fill gives see-through texels something to reveal: with alpha 0 the blend leaves this
    // blue, while an opaque texel replaces it.
    FillRect(0, 0, 32, 32, Rgba(0, 0, 200));
    RenderEnable(kRenderTexture2D);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderBindTexture(mosaic.m_nTexture);
    DrawBound(4, 4, 8, 4);
    RenderDisable(kRenderBlend);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 4, 4), Rgba(0, 0, 200)) << "index 0 of the keyed block shows what is behind";
    EXPECT_EQ(At(frame, 5, 4), Rgba(60, 40, 20));
    EXPECT_EQ(At(frame, 8, 4), Rgba(255, 0, 255)) << "index 0 of the other block is drawn";
    EXPECT_EQ(At(frame, 9, 4), Rgba(60, 40, 20));
}

TEST_F(ImageTextures, PngTexturesShowThePicture) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) rgba.insert(rgba.end(), {uint8_t(40 * x), uint8_t(80 * y), uint8_t(200 - 30 * x), 255});
    CResourcePng png;
    ASSERT_TRUE(LoadLocal(png, WritePng(5, 3, rgba)));
    ASSERT_NE(png.m_nTexture, 0);
    RenderEnable(kRenderTexture2D);
    RenderBindTexture(png.m_nTexture);
    DrawBound(20, 20, 5, 3);
    const auto frame = ReadFrame();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(At(frame, 20 + x, 20 + y), Rgba(40 * x, 80 * y, 200 - 30 * x)) << x << "," << y;
}

}  // namespace
}  // namespace test
