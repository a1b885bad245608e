// The video mode: its window and back end, coordinates, colours, fades, the cursor count layout,
// screenshots and frame captures.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/types/byte_reader.h"
#include "core/settings/options_store.h"
#include "core/types/rectangle.h"
#include "core/settings/script_state.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "media/video/draw_primitives.h"
#include "media/video/gl_backend.h"
#include "media/image/image_base.h"
#include "media/movie/movie_render_hooks.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "support/tool_run.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#include "support/test_paths.h"
#pragma GCC diagnostic pop

namespace test {
namespace {

// The logical screen of a case, put back afterwards.
class CLogicalScreen {
public:
    // The sizes are held as 16-bit globals that the conversions of CDisplayMode read, so this
    // object must exist before a case converts, draws or captures.
    CLogicalScreen(int width, int height) {
        g_nLogicalWidth = uint16_t(width);
        g_nLogicalHeight = uint16_t(height);
    }
    // Puts back the fixed 1024 x 768 and not the values found at construction, so after an inner
    // scope ends nothing may count on an outer one's size.
    ~CLogicalScreen() {
        g_nLogicalWidth = 1024;
        g_nLogicalHeight = 768;
    }
};

// dw and dh are the size of the picture in window pixels without its bars, the offsets are the
// width of the bars, and lw and lh are the logical screen.
struct SGeometry {
    int dw, dh, offsetX, offsetY, lw, lh;
};

// Sets only the window side; lw and lh go into the globals through CLogicalScreen.
void Apply(CDisplayMode& d, const SGeometry& g) {
    d.m_nDrawableWidth = g.dw;
    d.m_nDrawableHeight = g.dh;
    d.m_nViewportOffsetX = g.offsetX;
    d.m_nViewportOffsetY = g.offsetY;
}

// With a letterbox offset, logical -> window -> logical returns the starting point up to what the
// two truncations lose: one unit, two where the window is smaller than the logical screen.
TEST(DisplayCoordinates, RoundTripsThroughTheWindow) {
    // In order: enlarged with bars at the sides, shrunk with bars above and below, enlarged
    // without bars, and one to one.
    const SGeometry cases[] = {{2600, 1000, 200, 0, 1996, 768},
                               {1000, 750, 0, 125, 1024, 768},
                               {1920, 1080, 0, 0, 1365, 768},
                               {1920, 1080, 0, 0, 1920, 1080}};
    for (const SGeometry& g : cases) {
        SCOPED_TRACE(testing::Message() << g.dw << "x" << g.dh << " over " << g.lw << "x" << g.lh);
        CLogicalScreen screen(g.lw, g.lh);
        CDisplayMode d;
        Apply(d, g);
        int x = 0, y = 0;
        d.LogicalToWindow(x, y);
        EXPECT_EQ(x, g.offsetX);
        EXPECT_EQ(y, g.offsetY);
        // The far corner is one past the last logical unit and must land exactly on the picture's
        // far edge, so the scale loses nothing over the full length.
        x = g.lw;
        y = g.lh;
        d.LogicalToWindow(x, y);
        EXPECT_EQ(x, g.dw + g.offsetX);
        EXPECT_EQ(y, g.dh + g.offsetY);
        // The quotient is rounded up, the number of logical units one window pixel can cover. 1024
        // units over 1000 pixels give (1024 + 999) / 1000 = 2, and 1996 over 2600 give 1.
        const int slackX = (g.lw + g.dw - 1) / g.dw, slackY = (g.lh + g.dh - 1) / g.dh;
        for (int ly = 0; ly <= g.lh; ly += 23)
            for (int lx = 0; lx <= g.lw; lx += 37) {
                int wx = lx, wy = ly;
                d.LogicalToWindow(wx, wy);
                d.WindowToLogical(wx, wy);
                // Both conversions round down here, so the result may fall short of the start but
                // must not pass it.
                ASSERT_TRUE(wx <= lx && wx >= lx - slackX) << lx << "," << ly << " -> " << wx;
                ASSERT_TRUE(wy <= ly && wy >= ly - slackY) << lx << "," << ly << " -> " << wy;
            }
        // A window point in the bar left of or above the picture lies before the logical screen.
        x = g.offsetX - 1;
        y = g.offsetY - 1;
        d.WindowToLogical(x, y);
        // Zero is allowed because one window pixel can be less than a logical unit: at 1365 over
        // 1920 a step of -1 truncates to 0.
        EXPECT_LE(x, 0);
        EXPECT_LE(y, 0);
    }
}

TEST(DisplayCoordinates, CentringScalesAndColours) {
    CLogicalScreen screen(1024, 768);
    CDisplayMode d;
    int x = 600, y = 400;
    // The margins of a centred 800 x 600 rectangle, (1024 - 800) / 2 = 112 and (768 - 600) / 2 =
    // 84, are taken off the point: 600 - 112 = 488 and 400 - 84 = 316.
    d.CenterRect(x, y, 800, 600);
    EXPECT_EQ(x, 488);
    EXPECT_EQ(y, 316);
    d.m_nDrawableHeight = 1080;
    // 1080 window rows over 768 logical ones.
    EXPECT_FLOAT_EQ(d.GetVerticalScale(), 1.40625f);
    d.m_nDrawableHeight = 768;
    EXPECT_FLOAT_EQ(d.GetVerticalScale(), 1.0f);
    int w = 0, h = 0;
    EXPECT_TRUE(d.GetMaxTextureSize(w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1024);
    EXPECT_EQ(d.TranslateColor(0x12345678u), 0x12345678u);
    EXPECT_EQ(d.GetGlobalTint(), 0xFFFFFFu);

    // Packing follows the byte order the back end uploads in.
    RenderSetBgra(true);
    // Runs again after each switch of the byte order, before the packing is checked.
    d.SetDefaults();
    // The argument carries red 0x11 in its low byte, green 0x22 and blue 0x33 above it. With BGRA
    // on, red and blue trade places; with it off the value passes unchanged.
    EXPECT_EQ(d.PackColor(0x00332211u), 0x112233u);
    EXPECT_EQ(g_imageDisplay.Pack(0x11, 0x22, 0x33), 0x112233u) << "palette resolution packs alike";
    EXPECT_EQ(d.m_nDisplayTextureCount, 128);
    RenderSetBgra(false);
    d.SetDefaults();
    EXPECT_EQ(d.PackColor(0x00332211u), 0x332211u);
    EXPECT_EQ(g_imageDisplay.Pack(0x11, 0x22, 0x33), 0x332211u);
    RenderSetBgra(true);
    // g_imageDisplay is global and outlives d, so a fresh one replaces what this case left in it.
    g_imageDisplay = CImageDisplay();
    EXPECT_EQ(d.m_nRedMask, 0x0000FFu);
    EXPECT_EQ(d.m_nBlueMask, 0xFF0000u);
}

// Digits of a cursor count go right to left from 2 pixels inside the right edge, 2 pixels above
// the bottom, on a frame of at least 32 x 32, while they fit.
TEST(CursorCount, DigitsRightToLeftWhileTheyFit) {
    int widths[10], heights[10];
    // Even digits are 5 wide and odd ones 6, so a position computed with the wrong digit's width
    // shows up.
    for (int i = 0; i < 10; ++i) {
        widths[i] = 5 + i % 2;
        heights[i] = 7;
    }
    EXPECT_TRUE(LayoutCountDigits(0, 20, 20, widths, heights).empty());
    EXPECT_TRUE(LayoutCountDigits(-3, 20, 20, widths, heights).empty());
    // The 20 x 20 frame counts as 32 x 32, which is why the positions below start from 32.
    std::vector<SCountDigit> d = LayoutCountDigits(10, 20, 20, widths, heights);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].digit, 0);
    EXPECT_EQ(d[0].x, 32 - 2 - 5);
    EXPECT_EQ(d[0].y, 32 - 2 - 7);
    EXPECT_EQ(d[1].digit, 1);
    // Each digit ends where the one before it began, with no gap: 0 starts at 32 - 2 - 5 = 25, so
    // 1 starts at 25 - 6 = 19.
    EXPECT_EQ(d[1].x, 25 - 6);
    // Six digits of 5 or 6 pixels leave no room for the last on a 32-pixel frame.
    d = LayoutCountDigits(123456, 32, 40, widths, heights);
    // From 30 the digits 6, 5, 4, 3 and 2 start at 25, 19, 14, 8 and 3; the 1 would need to start
    // at -3 and is dropped.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0].digit, 6);
    EXPECT_EQ(d[4].digit, 2);
    EXPECT_GT(d[4].x, 0);
    // A height above 32 is used as it is; 32 is a lower limit only.
    EXPECT_EQ(d[0].y, 40 - 2 - 7);
    // A digit taller than the frame allows stops the count.
    heights[3] = 39;
    // The 3 would start at 40 - 2 - 39 = -1. The 4 is placed before it and stays in the result.
    d = LayoutCountDigits(34, 32, 40, widths, heights);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].digit, 4);
}

// A fade-out counts down to black and holds four frames; a fade-in counts up after its delay;
// a fade that names no length takes the last one.
TEST(ScreenFade, StepsHoldsAndLengths) {
    CDisplayMode d;
    // A new mode starts fully visible: the step is the brightness, 0 for black and the fade's
    // length for the full picture.
    EXPECT_EQ(d.m_nFadeStep, 30);
    d.StartFade(true, 10);
    EXPECT_TRUE(d.m_bFadingOut);
    EXPECT_EQ(d.m_nFadeStep, 10);
    for (int i = 0; i < 10; ++i) d.UpdateFade();
    EXPECT_EQ(d.m_nFadeStep, 0);
    // Black is reached, but the fade does not count as done until the hold has passed.
    EXPECT_FALSE(d.IsFadedOut());
    for (int i = 0; i < 3; ++i) d.UpdateFade();
    EXPECT_TRUE(d.m_bFadingOut);
    // The fourth held frame ends the fade; the three before it left m_bFadingOut set.
    d.UpdateFade();
    EXPECT_FALSE(d.m_bFadingOut);
    EXPECT_TRUE(d.IsFadedOut());

    d.StartFade(true, 0);
    EXPECT_EQ(d.m_nFadeStep, 10) << "the last length";
    // The limit of 100 turns a fade that never ends into a failed count instead of a hang.
    int updates = 0;
    while (d.m_bFadingOut && updates < 100) {
        d.UpdateFade();
        ++updates;
    }
    EXPECT_EQ(updates, 10 + 4);

    // A fade-in asked for while fading out follows it from black over the same length.
    d.ResetFade();
    // Resetting makes the picture fully visible again, at the last length rather than at 30.
    EXPECT_EQ(d.m_nFadeStep, 10);
    d.StartFade(true, 4);
    // The 8 asked for here is not used: the fade-in takes over the 4 of the running fade-out, as
    // its final step of 4 shows.
    d.StartFade(false, 8);
    EXPECT_TRUE(d.m_bFadingIn);
    // Four updates down to black and four held, during which the waiting fade-in must not raise
    // the step.
    for (int i = 0; i < 8; ++i) d.UpdateFade();
    EXPECT_FALSE(d.m_bFadingOut);
    EXPECT_TRUE(d.m_bFadingIn);
    EXPECT_EQ(d.m_nFadeStep, 0);
    for (int i = 0; i < 4; ++i) d.UpdateFade();
    EXPECT_FALSE(d.m_bFadingIn);
    EXPECT_EQ(d.m_nFadeStep, 4);

    // A fade-in from idle starts black; its delay is waited out first.
    d.ResetFade();
    d.StartFade(false, 5);
    EXPECT_EQ(d.m_nFadeStep, 0);
    // Set after StartFade, so the three updates that follow use up the delay and leave the step at
    // 0; the next five raise it.
    d.m_nFadeDelay = 3;
    for (int i = 0; i < 3; ++i) d.UpdateFade();
    EXPECT_EQ(d.m_nFadeStep, 0);
    for (int i = 0; i < 5; ++i) d.UpdateFade();
    EXPECT_EQ(d.m_nFadeStep, 5);
    EXPECT_FALSE(d.m_bFadingIn);
    d.m_nFadeDelay = 7;
    d.UpdateFade();
    EXPECT_EQ(d.m_nFadeDelay, 0) << "an idle fade forgets its delay";
    // The last length is global and outlives d; without this the 5 used above would carry over
    // into other cases.
    g_nFadeLength = 30;
}

// Runs a CDisplayMode on the frame RenderTest provides. Logical screen and drawable have the same
// size, so the scale is 1 and logical coordinates are frame pixels until a case changes them.
class DisplayTest : public RenderTest {
protected:
    // The sizes are set before SetDefaults and ResetViewport so that both work from them. The
    // screenshot folder is removed because the numbering looks for free names and the cases expect
    // it to start at 000.
    void SetUp() override {
        RenderTest::SetUp();
        g_nLogicalWidth = kWidth;
        g_nLogicalHeight = kHeight;
        m_display.m_nDrawableWidth = kWidth;
        m_display.m_nDrawableHeight = kHeight;
        m_display.SetDefaults();
        m_display.ResetViewport();
        std::filesystem::remove_all(dimmResolvePath("home:/ScrnShot"));
    }
    // Undoes the globals SetUp and the cases changed, before the base class takes down the
    // rendering.
    void TearDown() override {
        g_nLogicalWidth = 1024;
        g_nLogicalHeight = 768;
        g_imageDisplay = CImageDisplay();
        RenderTest::TearDown();
    }
    // Four different colours, so a frame that is flipped, mirrored or has red and blue exchanged
    // does not match.
    void Quadrants() {
        m_display.FillRectOpaque(Rgba(255, 0, 0), {0, 0, 32, 32});
        m_display.FillRectOpaque(Rgba(0, 255, 0), {32, 0, 64, 32});
        m_display.FillRectOpaque(Rgba(0, 0, 255), {0, 32, 32, 64});
        m_display.FillRectOpaque(Rgba(255, 255, 255), {32, 32, 64, 64});
    }
    // The colour Quadrants painted at a pixel, with y counted from the top.
    static uint32_t Quadrant(int x, int y) {
        if (y < 32) return x < 32 ? Rgba(255, 0, 0) : Rgba(0, 255, 0);
        return x < 32 ? Rgba(0, 0, 255) : Rgba(255, 255, 255);
    }
    static std::string Shot(const char* name) { return dimmResolvePath((std::string("home:/ScrnShot/") + name).c_str()); }

    CDisplayMode m_display;
};

// The logical scissor rectangle in window pixels, counted from the bottom and moved by the
// letterbox offset.
TEST_F(DisplayTest, LogicalScissorFollowsScaleAndOffset) {
    CLogicalScreen screen(32, 32);
    m_display.ResetViewport();
    RenderEnableScissor();
    // The scale is 64 / 32 = 2, so this becomes columns 8 to 24 and rows 8 to 16 from the top,
    // which are rows 48 to 56 counted from the bottom.
    m_display.SetScissorLogical({4, 4, 12, 8});
    // Covers the whole logical screen, so the edges found below are those of the scissor.
    m_display.FillRectOpaque(Rgba(255, 255, 255), {0, 0, 32, 32});
    RenderDisableScissor();
    std::vector<uint32_t> frame = ReadFrame();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(R(At(frame, x, y)) != 0, x >= 8 && x < 24 && y >= 8 && y < 16) << x << "," << y;

    // A 48 x 48 picture letterboxed 8 pixels from the left and 4 from the bottom of the window.
    CLogicalScreen small(24, 24);
    // Again a scale of 48 / 24 = 2. Four rows above the bottom, the picture takes rows 4 to 52
    // from below, which are rows 12 to 60 from the top.
    m_display.m_nDrawableWidth = m_display.m_nDrawableHeight = 48;
    m_display.SetViewportOffsetX(8);
    m_display.SetViewportOffsetY(4);
    RenderEnableScissor();
    m_display.SetScissorLogical({0, 0, 24, 24});
    // Reaches past the logical screen on every side, so the visible edge cannot be that of the
    // rectangle.
    m_display.FillRectOpaque(Rgba(255, 255, 255), {-10, -10, 40, 40});
    RenderDisableScissor();
    frame = ReadFrame();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(R(At(frame, x, y)) != 0, x >= 8 && x < 56 && y >= 12 && y < 60) << x << "," << y;
}

// Gamma and brightness reach the programs whenever they change.
TEST_F(DisplayTest, ColourCorrectionReachesTheShaders) {
    m_display.FillRectOpaque(Rgba(64, 64, 64), {0, 0, 8, 8});
    EXPECT_NEAR(R(At(ReadFrame(), 2, 2)), 64, 1);
    m_display.SetGamma(2.0f);
    m_display.FillRectOpaque(Rgba(64, 64, 64), {0, 0, 8, 8});
    // A gamma of 2 takes the square root of the level: 255 * sqrt(64 / 255) is about 128.
    EXPECT_NEAR(R(At(ReadFrame(), 2, 2)), 128, 2);
    // Back to neutral first, so that only brightness acts on the next fill: 64 + 5 = 69.
    m_display.SetGamma(1.0f);
    m_display.SetBrightnessCorrection(5);
    m_display.FillRectOpaque(Rgba(64, 64, 64), {0, 0, 8, 8});
    EXPECT_NEAR(R(At(ReadFrame(), 2, 2)), 69, 1);
    m_display.SetBrightnessCorrection(0);
}

TEST_F(DisplayTest, FadeOverlayDarkensByTheStep) {
    struct SCase {
        int step, value;
    } cases[] = {{30, 255}, {15, 128}, {0, 0}};
    for (const SCase& c : cases) {
        // The overlay darkens what is already in the frame, so each step needs a fresh white one.
        m_display.FillRectOpaque(Rgba(255, 255, 255), {0, 0, kWidth, kHeight});
        // The step is set directly, against a full length of 30: 15 leaves half of 255.
        m_display.m_nFadeStep = uint8_t(c.step);
        m_display.DrawFadeOverlay({0, 0, kWidth, kHeight});
        EXPECT_NEAR(R(At(ReadFrame(), 20, 20)), c.value, 2) << c.step;
    }
}

// Walks the chunks of a PNG from behind its 8-byte signature and returns their types in file
// order. If comment is given it receives the data of the last tEXt chunk. Checksums are skipped,
// not verified.
std::vector<std::string> ChunkTypes(const std::string& png, std::string* comment = nullptr) {
    std::vector<std::string> types;
    size_t at = 8;
    // A chunk without data, such as IEND, is exactly 12 bytes: length, type and checksum of 4
    // each.
    while (at + 12 <= png.size()) {
        // The length is big-endian. Each char goes through uint8_t first, since a signed one of
        // 0x80 or more would spread its sign over the higher bits.
        const uint32_t length = uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
                                uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
        const std::string type = png.substr(at + 4, 4);
        types.push_back(type);
        if (type == "tEXt" && comment) *comment = png.substr(at + 8, length);
        at += 12 + length;
    }
    return types;
}

// A screenshot is the frame as a PNG: signature, IHDR, one IDAT, the version as a comment after
// the image data, IEND; every pixel opaque, rows top-down. An independent checker and reader agree.
TEST_F(DisplayTest, ScreenshotIsAPngOfTheFrame) {
    Quadrants();
    // A screenshot is requested by this flag; the next update takes it and clears the flag.
    m_display.m_bScreenshotPending = true;
    m_display.UpdateCursorScreenshot(false);
    EXPECT_FALSE(m_display.m_bScreenshotPending);
    const std::string path = Shot("Scrn000.png");
    ASSERT_TRUE(FileExists(path));

    std::string out;
    // Needs the pngcheck program on the machine, as the line for identify needs ImageMagick. The
    // error output is merged in so that a failure shows its reason.
    EXPECT_EQ(RunCommand("pngcheck -v " + Quote(path) + " 2>&1", out), 0) << out;
    EXPECT_NE(out.find("No errors detected"), std::string::npos) << out;
    EXPECT_NE(out.find("64 x 64 image, 32-bit RGB+alpha, non-interlaced"), std::string::npos) << out;
    EXPECT_EQ(RunOutput("identify -format '%w %h %[channels] %z' " + Quote(path)), "64 64 srgba 8");

    const std::string png = ReadFile(path);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string comment;
    EXPECT_EQ(ChunkTypes(png, &comment), (std::vector<std::string>{"IHDR", "IDAT", "tEXt", "IEND"}));
    // The length is given because the text holds a zero byte between keyword and value, where a
    // plain literal would end: 7 + 1 + 8 = 16.
    EXPECT_EQ(comment, std::string("Comment\0v3.1.3.0", 16));
    // IHDR: width, height, depth 8, colour type 6, compression, filter and interlace 0.
    EXPECT_EQ(png.substr(16, 13), std::string("\0\0\0\x40\0\0\0\x40\x08\x06\0\0\0", 13));

    int w = 0, h = 0, channels = 0;
    // The 4 asks for four channels in memory whatever the file has; channels still reports the
    // file's own count, which is checked separately.
    stbi_uc* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    EXPECT_EQ(channels, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            ASSERT_EQ(Rgba(p[0], p[1], p[2], p[3]), Quadrant(x, y)) << x << "," << y;
        }
    stbi_image_free(pixels);
}

TEST_F(DisplayTest, ScreenshotsTakeTheNextFreeNumber) {
    ASSERT_TRUE(dimmCreatePath("home:/ScrnShot/"));
    // The files hold no image: a number is taken as soon as a file of that name exists.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(WriteFile(Shot(("Scrn00" + std::to_string(i) + ".png").c_str()), "x"));
    EXPECT_TRUE(m_display.TakeScreenshot());
    EXPECT_TRUE(FileExists(Shot("Scrn005.png")));
    EXPECT_TRUE(m_display.TakeScreenshot());
    EXPECT_TRUE(FileExists(Shot("Scrn006.png")));
    // The counter stays on the number last used, not on the next free one.
    EXPECT_EQ(m_display.m_nScreenshotCounter, 6);
    // Three digits are the minimum width, so numbers from 1000 on simply grow longer.
    m_display.m_nScreenshotCounter = 1000;
    EXPECT_TRUE(m_display.TakeScreenshot());
    EXPECT_TRUE(FileExists(Shot("Scrn1000.png")));
}

TEST_F(DisplayTest, AScreenshotThatCannotBeWrittenFails) {
    const std::string folder = dimmResolvePath("home:/ScrnShot");
    // Creates the parent only, because a plain file is to take the folder's own name.
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
    ASSERT_TRUE(WriteFile(folder, "a file where the folder should be"));
    EXPECT_FALSE(m_display.TakeScreenshot());
    // Releasing the textures leaves no frame to read. The blocking file is removed as well, so the
    // second failure can only come from the missing frame.
    RenderReleaseDeviceTextures();
    std::filesystem::remove(folder);
    EXPECT_FALSE(m_display.TakeScreenshot()) << "no frame to read";
    EXPECT_FALSE(FileExists(Shot("Scrn000.png")));
}

// A letterboxed picture is taken from the viewport, without the bars.
TEST_F(DisplayTest, ScreenshotOfALetterboxedFrameLeavesTheBarsOut) {
    CLogicalScreen screen(48, 36);
    m_display.m_nDrawableWidth = 48;
    m_display.m_nDrawableHeight = 36;
    m_display.SetViewportOffsetX(8);
    // Counted from the bottom. With 64 - 36 - 14 = 14 rows left above, the picture is centred, as
    // it is sideways with 8 columns on each side.
    m_display.SetViewportOffsetY(14);
    m_display.FillRectOpaque(Rgba(255, 255, 255), {0, 0, 48, 36});
    // Marks the top left corner, so a capture that is shifted or upside down is noticed.
    m_display.FillRectOpaque(Rgba(255, 0, 0), {0, 0, 4, 4});
    ASSERT_TRUE(m_display.TakeScreenshot());
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load(Shot("Scrn000.png").c_str(), &w, &h, &channels, 4);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 48);
    ASSERT_EQ(h, 36);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stbi_uc* p = pixels + (size_t(y) * size_t(w) + size_t(x)) * 4;
            const uint32_t expected = x < 4 && y < 4 ? Rgba(255, 0, 0) : Rgba(255, 255, 255);
            ASSERT_EQ(Rgba(p[0], p[1], p[2], p[3]), expected) << x << "," << y;
        }
    stbi_image_free(pixels);
}

struct SBmpHeader {
    std::string magic;
    uint32_t fileSize = 0, offset = 0, infoSize = 0, colours = 0;
    int32_t width = 0, height = 0;
    uint16_t planes = 0, bits = 0;
};

// Reads the fields strictly in file order, since each call moves the reader on; a field that is
// not needed must still be read to reach the next one.
SBmpHeader ReadBmp(const std::vector<uint8_t>& bmp) {
    SBmpHeader h;
    CByteReader r(bmp);
    uint8_t b = 0, m = 0;
    uint16_t reserved = 0;
    uint32_t skip = 0;
    int32_t resolution = 0;
    r.U8(b);
    r.U8(m);
    h.magic = {char(b), char(m)};
    r.U32(h.fileSize);
    r.U16(reserved);
    r.U16(reserved);
    r.U32(h.offset);
    r.U32(h.infoSize);
    r.I32(h.width);
    r.I32(h.height);
    r.U16(h.planes);
    r.U16(h.bits);
    // Passes over the compression and the image size; the two resolutions follow before the colour
    // count.
    r.U32(skip);
    r.U32(skip);
    r.I32(resolution);
    r.I32(resolution);
    r.U32(h.colours);
    return h;
}

TEST_F(DisplayTest, CaptureBitmapSizesAndHeaders) {
    std::vector<uint8_t> bmp;
    uint32_t size = 0;
    // The rectangle is larger than the frame and is still captured. The odd 101st column makes no
    // column of its own: 101 / 2 = 50.
    ASSERT_TRUE(m_display.CaptureBitmap(bmp, {0, 0, 101, 50}, size, 2));
    EXPECT_EQ(size, 3854u);  // 25 rows of 50 x 3 + 2 padding, and the headers
    ASSERT_EQ(bmp.size(), 3854u);
    const SBmpHeader h = ReadBmp(bmp);
    EXPECT_EQ(h.magic, "BM");
    EXPECT_EQ(h.fileSize, 3854u);
    EXPECT_EQ(h.offset, 54u);
    EXPECT_EQ(h.infoSize, 40u);
    EXPECT_EQ(h.width, 50);
    EXPECT_EQ(h.height, 25);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.bits, 24);
    EXPECT_EQ(h.colours, 16777216u);

    // A zero factor, a negative one, one larger than the rectangle so that no whole block fits,
    // and a rectangle without width. Each must also clear the buffer and the size.
    struct SCase {
        CRectangle rect;
        int factor;
    } refused[] = {{{0, 0, 10, 10}, 0}, {{0, 0, 10, 10}, -2}, {{0, 0, 10, 10}, 11}, {{5, 5, 5, 9}, 1}};
    for (const SCase& c : refused) {
        EXPECT_FALSE(m_display.CaptureBitmap(bmp, c.rect, size, c.factor)) << c.factor;
        EXPECT_TRUE(bmp.empty());
        EXPECT_EQ(size, 0u);
    }
}

// Blocks of factor x factor pixels are averaged, the last column taking what is left, rows from
// the bottom of the rectangle up, blue-green-red, rows padded to four bytes.
TEST_F(DisplayTest, CaptureBitmapAveragesBlocks) {
    auto colour = [](int x, int y) { return Rgba(20 * x + 10, 50 * y + 10, 7 * (x + y)); };
    const CRectangle rect{2, 3, 11, 7};
    // Paints one pixel at a time, which works because the scale is 1.
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) m_display.FillRectOpaque(colour(x, y), {x, y, x + 1, y + 1});
    std::vector<uint8_t> bmp;
    uint32_t size = 0;
    ASSERT_TRUE(m_display.CaptureBitmap(bmp, rect, size, 2));
    // 4 columns (the last 3 pixels wide) of 12 bytes, no padding; 2 rows.
    ASSERT_EQ(size, 54u + 2 * 12);
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 4; ++column) {
            const int top = rect.bottom - 2 * (row + 1);
            const int left = rect.left + 2 * column;
            // Nine pixels make 9 / 2 = 4 columns, and the ninth joins the last one.
            const int width = column == 3 ? 3 : 2;
            int sum[3] = {};
            for (int y = top; y < top + 2; ++y)
                for (int x = left; x < left + width; ++x) {
                    sum[0] += R(colour(x, y));
                    sum[1] += G(colour(x, y));
                    sum[2] += B(colour(x, y));
                }
            const size_t at = 54 + size_t(row) * 12 + size_t(column) * 3;
            SCOPED_TRACE(testing::Message() << row << "," << column);
            // The sums cover 4 pixels, or 6 in the last column, and the division drops the
            // fraction.
            EXPECT_EQ(bmp[at], sum[2] / (2 * width));
            EXPECT_EQ(bmp[at + 1], sum[1] / (2 * width));
            EXPECT_EQ(bmp[at + 2], sum[0] / (2 * width));
        }
}

// A pure white opaque area is a picture like any other; only a frame that cannot be read fails.
TEST_F(DisplayTest, AWhiteCaptureSucceedsAndAnUnreadableOneFails) {
    m_display.FillRectOpaque(Rgba(255, 255, 255), {0, 0, kWidth, kHeight});
    std::vector<uint8_t> bmp;
    uint32_t size = 0;
    ASSERT_TRUE(m_display.CaptureBitmap(bmp, {0, 0, 10, 10}, size, 1));
    // Rows of 30 bytes and 2 of padding.
    for (size_t i = 54; i < bmp.size(); ++i) ASSERT_EQ(bmp[i], (i - 54) % 32 < 30 ? 255 : 0) << i;
    RenderReleaseDeviceTextures();
    // bmp still holds the white capture here, so finding it empty afterwards shows that a failure
    // clears it.
    EXPECT_FALSE(m_display.CaptureBitmap(bmp, {0, 0, 10, 10}, size, 1));
    EXPECT_TRUE(bmp.empty());
}

// The window, its drawing context and the back end, from the "Window" options, without an
// application.
class WindowTest : public testing::Test {
protected:
    // Builds a small install in a temporary folder and makes it the current directory, then brings
    // up the script state, SDL video and the options. A failed assertion skips the case but not
    // TearDown, which therefore has to cope with a half-finished setup.
    void SetUp() override {
        KeepMesaLoaded();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        m_oldDirectory = cwd;
        std::error_code error;
        std::filesystem::copy(test::SourcePath("/sample/override"), m_install / "override", error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_EQ(chdir(m_install.path().c_str()), 0);
        L = CreateScriptState();
        ASSERT_NE(L, nullptr);
        // Has to be set before the video subsystem starts, as SDL chooses its driver then; this
        // one needs no screen.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        dimmInit();
        SetOption("Window", "Full Screen", "0");
        SetOption("Window", "w", "320");
        SetOption("Window", "h", "200");
    }
    void TearDown() override {
        // The display goes first, while SDL video is still up, because its end closes the window
        // and the drawing context.
        m_display.reset();
        // A case may have selected another back end through the options, and that choice would
        // outlast the fixture.
        RenderSelectBackend(kRenderBackendOpenGL);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        dimmShutdown();
        if (L) lua_close(L);
        // The state is closed by now, so the global must not keep pointing to it.
        g_pScriptState = nullptr;
        // Leaves the temporary folder before m_install is destroyed with the fixture.
        if (!m_oldDirectory.empty()) (void)chdir(m_oldDirectory.c_str());
    }

    TempDir m_install;
    lua_State* L = nullptr;
    // Held by pointer so that a case can end the display early and look at what remains.
    std::unique_ptr<CDisplayMode> m_display = std::make_unique<CDisplayMode>();
    std::string m_oldDirectory;
};

TEST_F(WindowTest, OpensAShownOpenGLWindowAndStartsTheBackEndOnIt) {
    ASSERT_TRUE(m_display->CreateWindow("Window Test"));
    SDL_Window* window = m_display->GetWindow();
    ASSERT_NE(window, nullptr);
    // The version is appended to the title given.
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Window Test - v3.1.3.0");
    const Uint32 flags = SDL_GetWindowFlags(window);
    EXPECT_NE(flags & SDL_WINDOW_OPENGL, 0u);
    EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(flags & SDL_WINDOW_HIDDEN, 0u);
    EXPECT_FALSE(m_display->IsFullScreen());
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(m_display->m_nDrawableWidth, 320);
    EXPECT_EQ(m_display->m_nDrawableHeight, 200);
    int red = 0, depth = 0;
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    EXPECT_EQ(red, 8);
    // The depth size is a minimum, as the driver may grant more than 16 bits.
    EXPECT_GE(depth, 16);
    EXPECT_TRUE(GetGLBackend().IsStarted());
    EXPECT_TRUE(RenderHasShaders());
    EXPECT_NE(MovieRenderer(), nullptr) << "movies draw through the back end";

    // It draws: a rectangle over the logical screen reads back.
    CLogicalScreen screen(320, 200);
    // Init and the viewport come after the window exists and the logical screen has its size,
    // since drawing depends on both.
    m_display->Init();
    m_display->ResetViewport();
    m_display->FillRectOpaque(Rgba(0, 200, 0), {0, 0, 320, 200});
    std::vector<uint8_t> pixel(4);
    ASSERT_TRUE(RenderReadPixels(160, 100, 1, 1, pixel.data()));
    // Green is the second byte whether pixels come back as RGBA or BGRA, so the check does not
    // depend on the order.
    EXPECT_EQ(pixel[1], 200);

    // Its end stops the back end while the context still exists.
    m_display.reset();
    EXPECT_FALSE(GetGLBackend().IsStarted());
    EXPECT_EQ(MovieRenderer(), nullptr);
}

TEST_F(WindowTest, ABackEndThatCannotStartLeavesNoWindow) {
    // With this back end the start fails after the options are read, and CreateWindow has to take
    // back whatever it had opened.
    SetOption("Graphics", "Backend", "1");
    EXPECT_FALSE(m_display->CreateWindow("Window Test"));
    EXPECT_EQ(m_display->GetWindow(), nullptr);
    EXPECT_FALSE(GetGLBackend().IsStarted());
}

}  // namespace
}  // namespace test
