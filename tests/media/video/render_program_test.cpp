// Each program of the sample installation on a known input, drawn through the render interface and
// read back.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_opengl.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "media/gl_fixture.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"

namespace test {
namespace {

using ProgramTest = RenderTest;

// Straight alpha blending: the result is source x alpha + ground x (1 - alpha). The glow, font and
// outline tests need it, since what they check is the alpha the program puts out.
void Blend() {
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
}

// A w x h image, clear but for the texels listed.
std::vector<uint32_t> Dots(int w, int h, std::initializer_list<std::pair<int, int>> dots) {
    // Clear and set texels are both white and differ in alpha alone, so a shape that shows on
    // screen can only have come from the coverage.
    std::vector<uint32_t> image(size_t(w * h), Rgba(255, 255, 255, 0));
    for (auto [x, y] : dots) image[size_t(y * w + x)] = Rgba(255, 255, 255, 255);
    return image;
}

void ExpectGrey(uint32_t c, int value, const char* what) {
    EXPECT_NEAR(R(c), value, 1) << what;
    EXPECT_NEAR(G(c), value, 1) << what;
    EXPECT_NEAR(B(c), value, 1) << what;
}

TEST_F(ProgramTest, ToneDrawsGreyscaleSepiaOrUnchanged) {
    // The three modes draw the same red texel. For sepia the grey 76.2 becomes 76.2 x 1.2 = 91.5,
    // 76.2 and 76.2 x 0.8 = 61; mode 16 hands the colour through.
    struct SCase {
        int mode;
        int r, g, b;
    };
    // Red's grey value is 0.299 x 255 = 76.2; sepia tints it by (1.2, 1.0, 0.8).
    const SCase cases[] = {{1, 76, 76, 76}, {2, 91, 76, 61}, {16, 255, 0, 0}};
    for (const SCase& c : cases) {
        MakeTexture(1, 1, {Rgba(255, 0, 0)});
        RenderSetDrawMode(c.mode);
        RenderSetColor(Rgba(255, 255, 255));
        Quad(0, 0, 8, 8, 0, 0, 1, 1);
        const uint32_t got = At(ReadFrame(), 4, 4);
        EXPECT_NEAR(R(got), c.r, 1) << c.mode;
        EXPECT_NEAR(G(got), c.g, 1) << c.mode;
        EXPECT_NEAR(B(got), c.b, 1) << c.mode;
    }
}

TEST_F(ProgramTest, EveryProgramGetsTheTexelScaleOfTheSlotItDraws) {
    // One slot drawn by two programs in one flush: the second has never seen this slot's size.
    MakeTexture(2, 1, {Rgba(255, 0, 0), Rgba(0, 255, 0)});
    RenderSetColor(Rgba(255, 255, 255));
    // Texture coordinates are given in texels, so the two texels fill four pixels each: pixel 6
    // samples at 6.5 / 8 x 2 = 1.6, the green one. A program with the wrong texel scale would land
    // elsewhere.
    Quad(0, 0, 8, 8, 0, 0, 2, 1);
    RenderSetDrawMode(1);
    Quad(8, 0, 8, 8, 1, 0, 2, 1);  // the green texel, greyscale
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 6, 4), Rgba(0, 255, 0));
    ExpectGrey(At(frame, 12, 4), 150, "grey of green");  // 0.587 x 255
}

// A 4 x 4 video frame in one one-channel texture of 4 x 6: luma on top, U and V below.
int VideoTexture(uint8_t y, uint8_t u, uint8_t v) {
    // The whole buffer is filled with luma first, then rows 4 and 5 are overwritten: columns 0-1
    // hold the 2 x 2 U plane and columns 2-3 the V plane, each at half the frame's resolution.
    std::vector<uint8_t> planes(4 * 6, y);
    for (int row = 4; row < 6; ++row)
        for (int col = 0; col < 4; ++col) planes[size_t(row * 4 + col)] = col < 2 ? u : v;
    // Nearest filtering keeps the planes apart; a linear filter would mix luma with chroma, or U
    // with V, where they touch.
    const int slot = RenderCreateTexture(kRenderNearest, true, kRenderClamp, false);
    RenderBindTexture(slot);
    RenderTextureImage(4, 6, planes.data(), false);
    return slot;
}

// Turns a computed channel into the byte a frame buffer would hold: clamped to 0-1, then rounded.
int Channel(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

TEST_F(ProgramTest, VideoFramesConvertFromYuv) {
    // Luma has its offset of 16 removed and is stretched; chroma is centred on zero. For 150, 100,
    // 160 this gives l = 0.612, u = -0.108 and v = 0.127, so the pixel comes to about 208, 140,
    // 100.
    const double l = 1.164 * (150.0 - 16.0) / 255.0, u = 100.0 / 255.0 - 0.5, v = 160.0 / 255.0 - 0.5;
    VideoTexture(150, 100, 160);
    RenderSetDrawMode(3);
    RenderSetColor(Rgba(255, 255, 255));
    // The quad spans just the four luma rows of the six-row texture; the program has to find the
    // chroma rows below by itself.
    Quad(0, 0, 16, 16, 0, 0, 4, 4);
    const uint32_t colour = At(ReadFrame(), 8, 8);
    EXPECT_NEAR(R(colour), Channel(l + 1.596 * v), 2);
    EXPECT_NEAR(G(colour), Channel(l - 0.813 * v - 0.391 * u), 2);
    EXPECT_NEAR(B(colour), Channel(l + 2.018 * u), 2);

    // The same frame with its strong chroma, but mode 4 must use the luma alone: 0.612 x 255 = 156
    // in all three channels.
    VideoTexture(150, 100, 160);
    RenderSetDrawMode(4);
    Quad(0, 0, 16, 16, 0, 0, 4, 4);
    ExpectGrey(At(ReadFrame(), 8, 8), Channel(l), "grey video");
}

// The sprite itself over a dark glow of its coverage averaged over nine samples at the blur
// distance: a glow alone drew every outlined creature as a pale smear.
TEST_F(ProgramTest, SpriteDrawsItselfOverTheGlowAtTheBlurDistance) {
    const int slot = MakeTexture(9, 9, Dots(9, 9, {{4, 4}}));
    // Paints the blue ground, then sets binding, mode, blending and colour again, so that the
    // second call differs from the first in nothing but the blur distance.
    const auto draw = [&] {
        FillRect(0, 0, 64, 64, Rgba(0, 0, 255));
        RenderBindTexture(slot);
        RenderSetDrawMode(5);
        Blend();
        RenderSetColor(Rgba(255, 255, 255));
        Quad(0, 0, 9, 9, 0, 0, 9, 9);
        return ReadFrame();
    };
    RenderSetSpriteBlur(2.0f);
    auto frame = draw();
    const int glowed = 227;  // the ground's 255 under a black ninth
    EXPECT_EQ(At(frame, 4, 4), Rgba(255, 255, 255)) << "the sprite's own texel";
    // At distance 2 exactly one of the nine samples around each of these pixels hits the opaque
    // centre texel, which leaves 255 x 8/9 = 227 of the blue. Red stays 0 because the glow is
    // black, not the sprite's white.
    for (auto [x, y, what] : {std::tuple{6, 4, "two right"}, {2, 2, "two up-left"}}) {
        EXPECT_NEAR(B(At(frame, x, y)), glowed, 1) << what;
        EXPECT_EQ(R(At(frame, x, y)), 0) << what;
    }
    // From column 5 the samples fall on columns 3, 5 and 7, so they step over the centre in column
    // 4; from the corner they miss it too.
    EXPECT_EQ(At(frame, 5, 4), Rgba(0, 0, 255)) << "one right";
    EXPECT_EQ(At(frame, 8, 8), Rgba(0, 0, 255)) << "corner";

    // A new amount reaches the program even when the program stays the same.
    RenderSetSpriteBlur(1.0f);
    // At distance 1 the two results swap: column 5 now reaches column 4, while column 6 reaches no
    // further than column 5.
    frame = draw();
    EXPECT_NEAR(B(At(frame, 5, 4)), glowed, 1) << "one right";
    EXPECT_EQ(At(frame, 6, 4), Rgba(0, 0, 255)) << "two right";
}

TEST_F(ProgramTest, FontTakesCoverageFromTheOneChannelSheet) {
    const int slot = RenderCreateTexture(kRenderNearest, true, kRenderClamp, false);
    RenderBindTexture(slot);
    const uint8_t coverage[3] = {0, 128, 255};
    RenderTextureImage(3, 1, coverage, false);
    FillRect(0, 0, 64, 64, Rgba(0, 0, 255));
    // The fill comes between the upload and the text quad, so the sheet is bound again before it
    // is drawn.
    RenderBindTexture(slot);
    RenderSetDrawMode(6);
    Blend();
    RenderSetColor(Rgba(255, 255, 0));
    // Three texels over twelve pixels are four pixels each, so pixels 1, 5 and 9 read coverage 0,
    // 128 and 255. The middle one mixes yellow and blue by 128/255: red 128, blue 127.
    Quad(0, 0, 12, 4, 0, 0, 3, 1);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 1, 1), Rgba(0, 0, 255));
    EXPECT_NEAR(R(At(frame, 5, 1)), 128, 1);
    EXPECT_NEAR(B(At(frame, 5, 1)), 127, 1);
    EXPECT_EQ(At(frame, 9, 1), Rgba(255, 255, 0));
}

TEST_F(ProgramTest, SelectionOutlinesTheSpriteInTheSelectionColour) {
    struct SCase {
        int index;
        uint32_t colour;
    };
    // The second frame changes only the selection colour: the program must still get it.
    const SCase cases[] = {{1, Rgba(255, 0, 0)}, {3, Rgba(0, 255, 0)}, {0, Rgba(0, 153, 0)}};
    for (const SCase& c : cases) {
        MakeTexture(5, 5, Dots(5, 5, {{2, 2}}));
        RenderSetDrawMode(7);
        RenderSetSelectionColor(c.index);
        Blend();
        RenderSetColor(Rgba(255, 255, 255));
        Quad(0, 0, 5, 5, 0, 0, 5, 5);
        const auto frame = ReadFrame();
        // The outline reaches one texel up, down, left and right, and no further: the diagonal
        // neighbour and the pixel two to the left must still show the black background. The mask
        // below takes alpha out of that comparison.
        for (auto [x, y] : {std::pair{1, 2}, {3, 2}, {2, 1}, {2, 3}}) EXPECT_EQ(At(frame, x, y), c.colour) << c.index;
        for (auto [x, y] : {std::pair{1, 1}, {0, 2}}) EXPECT_EQ(At(frame, x, y) & 0xFFFFFF, 0u) << c.index;
        // The sprite's own texel stays: the highlighted creature is drawn, not its outline alone.
        EXPECT_EQ(At(frame, 2, 2), Rgba(255, 255, 255)) << c.index;
    }
}

TEST_F(ProgramTest, SeamKeepsFilteredTilesFromBleeding) {
    // A page of two 64 x 64 tiles, red and blue; the last 16 texel columns of the red one stretched.
    std::vector<uint32_t> page(128 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) page[size_t(y * 128 + x)] = x < 64 ? Rgba(255, 0, 0) : Rgba(0, 0, 255);
    struct SCase {
        int mode;
        bool bleeds;
    };
    for (const SCase& c : {SCase{0, true}, SCase{8, false}}) {
        MakeTexture(128, 64, page, kRenderLinear);
        RenderSetDrawMode(c.mode);
        RenderSetColor(Rgba(255, 255, 255));
        // Sixteen texels over 64 pixels: the centre of pixel 63 samples at 48 + 63.5 / 4 = 63.875,
        // past the last red texel's centre at 63.5. A plain linear filter therefore mixes in 0.375
        // of the blue neighbour, about 96, while mode 8 must stay inside the tile.
        Quad(0, 0, 64, 16, 48, 0, 64, 4);
        const uint32_t edge = At(ReadFrame(), 63, 8);
        if (c.bleeds) EXPECT_GT(B(edge), 40) << c.mode;
        else EXPECT_EQ(edge, Rgba(255, 0, 0)) << c.mode;
    }
}

TEST_F(ProgramTest, ColourCorrectionAddsBrightnessAndAppliesGamma) {
    RenderSetColorCorrection(5, 1.0f);
    FillRect(0, 0, 8, 8, Rgba(100, 100, 100));
    ExpectGrey(At(ReadFrame(), 4, 4), 105, "brightness");
    // Gamma is applied as the power 1 / gamma, so 2.0 takes the square root: 64/255 = 0.251
    // becomes 0.501, which is 128.
    RenderSetColorCorrection(0, 2.0f);
    FillRect(0, 0, 8, 8, Rgba(64, 64, 64));
    ExpectGrey(At(ReadFrame(), 4, 4), Channel(std::sqrt(64.0 / 255.0)), "gamma");
    // Brightness 0 with gamma 1 must give the input back, which also shows that a new setting
    // replaces the one before instead of adding to it.
    RenderSetColorCorrection(0, 1.0f);
    FillRect(0, 0, 8, 8, Rgba(64, 64, 64));
    ExpectGrey(At(ReadFrame(), 4, 4), 64, "none");
}

TEST_F(ProgramTest, PostProcessingBlitBuildsAndKeepsTexelCentres) {
    CGLBackend& backend = GetGLBackend();
    const GLuint program = backend.BuildProgram("vpBlit", "fpCatRom");
    ASSERT_NE(program, 0u);
    std::vector<uint32_t> checker(16);
    // Adding the row number shifts the pattern by one in each row, so that texels differ from
    // their neighbours both across and down. Unequal channels make a swapped red and blue visible.
    for (int i = 0; i < 16; ++i) checker[size_t(i)] = ((i + i / 4) % 2) ? Rgba(200, 40, 10) : Rgba(10, 90, 250);
    const int slot = MakeTexture(4, 4, checker);
    RenderPresent();  // the upload is done; now draw by hand with the program

    const SGLEntryPoints& gl = backend.EntryPoints();
    using Begin = void (*)(GLenum);
    using End = void (*)();
    using Attrib4f = void (*)(GLuint, GLfloat, GLfloat, GLfloat, GLfloat);
    // Immediate mode is fetched straight from the driver through SDL, which returns null for a
    // function it can't find; the assertion stops the test before a null call.
    auto glBegin = reinterpret_cast<Begin>(SDL_GL_GetProcAddress("glBegin"));
    auto glEnd = reinterpret_cast<End>(SDL_GL_GetProcAddress("glEnd"));
    auto glVertexAttrib4f = reinterpret_cast<Attrib4f>(SDL_GL_GetProcAddress("glVertexAttrib4f"));
    ASSERT_TRUE(glBegin && glEnd && glVertexAttrib4f);
    // The program draws with raw GL from here on, so state the render interface may have left on
    // is turned off: blending or a scissor would change the pixels compared below.
    gl.glDisable(GL_BLEND);
    gl.glDisable(GL_SCISSOR_TEST);
    for (GLuint a : {0u, 1u, 2u}) gl.glDisableVertexAttribArray(a);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glBindTexture(GL_TEXTURE_2D, backend.TextureName(slot));
    // The program must be current before the uniforms are set, because glUniform writes to the
    // program in use.
    gl.glUseProgram(program);
    // Scale and offset from pixels to clip space with y pointing down: (0, 0) goes to (-1, 1), the
    // top left corner.
    const float st[4] = {2.0f / kWidth, -2.0f / kHeight, -1.0f, 1.0f};
    const float scale[2] = {0.25f, 0.25f};
    const float clampRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    gl.glUniform4fv(gl.glGetUniformLocation(program, "uST"), 1, st);
    gl.glUniform2fv(gl.glGetUniformLocation(program, "uTcScale"), 1, scale);
    gl.glUniform4fv(gl.glGetUniformLocation(program, "uTcClamp"), 1, clampRect);
    gl.glUniform1i(gl.glGetUniformLocation(program, "uTex"), 0);
    // At one pixel per texel each sample falls on a texel centre, so the strength must make no
    // difference to the result.
    for (float strength : {0.0f, 1.0f}) {
        gl.glUniform1f(gl.glGetUniformLocation(program, "uZoomStrength"), strength);
        glBegin(GL_TRIANGLE_STRIP);
        for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {0, 4}, {4, 4}}) {
            // Attribute 0 comes last because setting it is what emits the vertex, with whatever
            // attribute 1 holds at that moment.
            glVertexAttrib4f(1, float(x), float(y), 0, 1);
            glVertexAttrib4f(0, float(x), float(y), 0, 1);
        }
        glEnd();
        std::vector<uint32_t> pixels(16);
        // GL counts rows from the bottom, so the top four rows start at kHeight - 4 and arrive
        // upside down: image row 0 is read back as row 3, hence the 3 - y below.
        gl.glReadPixels(0, kHeight - 4, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(pixels[size_t((3 - y) * 4 + x)] & 0xFFFFFF, checker[size_t(y * 4 + x)] & 0xFFFFFF)
                    << strength << " at " << x << "," << y;
    }
    // Unbound first, since GL puts off deleting a program that is still in use.
    gl.glUseProgram(0);
    gl.glDeleteProgram(program);
}

}  // namespace
}  // namespace test
