// Start-up of the OpenGL back end, its options and logs, shader failures and fallbacks, and the
// fixed-function path.
#include <gtest/gtest.h>

#include <SDL_opengl.h>

#include <cstring>
#include <string>

#include "core/settings/options_store.h"
#include "media/gl_fixture.h"
#include "media/video/gl_backend.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "support/log_capture.h"

namespace test {
namespace {

using StartupTest = GLTest;

// GetOption returns null for a missing entry, and a std::string must not be built from null. The
// marker also lets a test tell a missing entry from an empty one.
std::string Option(const char* section, const char* key) {
    const char* v = GetOption(section, key);
    return v ? v : "<none>";
}

TEST_F(StartupTest, RecordsTheDriverAndLogsItsFeatures) {
    // The capture has to exist before Start, since the lines checked below are written while the
    // back end starts.
    LogCapture log;
    ASSERT_TRUE(Start());
    const std::string version = Option("Graphics", "version");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(version.rfind("OpenGL version ", 0), 0u) << version;
    EXPECT_NE(version.find(" - build XXXX"), std::string::npos) << version;
    EXPECT_NE(Option("Graphics", "renderer"), "<none>");
    EXPECT_NE(Option("Graphics", "vendor"), "<none>");
    // The lines are matched as one string, so their order counts and nothing may come between
    // them.
    EXPECT_TRUE(log.Contains("gl.useShaders: 1\ngl.has_s3tc: 1\ngl.has_pvrtc: 0\ngl.has_atc: 0\n"
                             "gl.postprocessing: 0\ngl.uploadFormat: 0x80E1\ngl.uploadType: 0x8367"));
    EXPECT_TRUE(RenderHasShaders());
    EXPECT_TRUE(RenderHasFramebuffer());
    EXPECT_TRUE(RenderSupportsBgra());
    EXPECT_EQ(RenderGetDisplayTextureCount(), 128);
    const CGLBackend& gl = GetGLBackend();
    EXPECT_GE(gl.m_version.major, 2);
    for (int p : {0, 1, 3, 4, 5, 6, 7, 8}) EXPECT_NE(gl.Program(p).object, 0u) << p;
    EXPECT_EQ(gl.Program(2).object, 0u);  // post-processing stays off
    // The scratch textures take the first two slots; the first holds the white texel.
    EXPECT_EQ(gl.Scratch(0).slot, 1);
    EXPECT_EQ(gl.Scratch(1).slot, 2);
    EXPECT_EQ(gl.Slot(1).minFilter, kRenderNearest);
    EXPECT_EQ(gl.Slot(2).minFilter, kRenderLinear);
}

TEST_F(StartupTest, RgbaUploadWhenTheBgraSettingIsOff) {
    // The setting must be made before Start, because the upload format is settled and logged
    // there.
    RenderSetBgra(false);
    LogCapture log;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(log.Contains("gl.uploadFormat: 0x1908\ngl.uploadType: 0x1401"));
    // Three different channel values would expose swapped red and blue. The single texel is
    // stretched over 4 x 4 pixels, so any pixel inside will do.
    MakeTexture(1, 1, {Rgba(10, 20, 30)});
    RenderSetColor(Rgba(255, 255, 255));
    Quad(0, 0, 4, 4, 0, 0, 1, 1);
    EXPECT_EQ(At(ReadFrame(), 1, 1), Rgba(10, 20, 30));
}

TEST_F(StartupTest, AFailedShaderEndsTheProcessNamingTheShader) {
    // In this style the child process runs the test again from its beginning, set-up included,
    // instead of carrying on from a fork in the middle of it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    PutShader("fpDraw", "void main() { gl_FragColor = undefinedThing; }\n");
    // Start has to end the process by a normal exit with status 1, not by a signal. The pattern
    // wants the shader's name first and the general message later, with any lines between them.
    EXPECT_EXIT(Start(), testing::ExitedWithCode(1), "fpDraw.glsl does not compile(.|\n)*Could not compile OpenGL shaders");
}

TEST_F(StartupTest, ShadersThatDoNotLinkEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Reads a varying that no vertex stage writes.
    PutShader("fpTone", "varying vec3 vNowhere;\nvoid main() { gl_FragColor = vec4(vNowhere, 1.0); }\n");
    EXPECT_EXIT(Start(), testing::ExitedWithCode(1), "vpDraw.glsl and fpTone.glsl do not link(.|\n)*Could not compile");
}

TEST_F(StartupTest, MissingVideoVertexStageFailsTheGreyProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A null source stands for a shader file that does not exist, as the expected message shows.
    PutShader("vpYUV", nullptr);
    // Program 3 falls back to vpDraw / fpYUV; program 4's fallback needs vpYUV too.
    EXPECT_EXIT(Start(), testing::ExitedWithCode(1), "vpYUV.glsl is missing(.|\n)*Could not compile OpenGL shaders");
}

TEST_F(StartupTest, MissingGreyVideoShaderFallsBackToColourVideo) {
    PutShader("fpYUVGRY", nullptr);
    LogCapture log;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(log.Contains("fpYUVGRY.glsl is missing"));
    // A missing file is logged, yet program 4 still exists through its fallback, so start-up
    // succeeds.
    EXPECT_NE(GetGLBackend().Program(4).object, 0u);
}

TEST_F(StartupTest, ShadersOffGivesTheFixedPath) {
    // The option is read during start-up, so it is set before Start.
    SetOption("Graphics", "Shaders", "0");
    LogCapture log;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(log.Contains("gl.useShaders: 0\n"));
    EXPECT_FALSE(RenderHasShaders());
    EXPECT_FALSE(RenderHasFramebuffer());
    // The fixed path builds no programs at all, so every slot of the table must stay 0.
    for (int p = 0; p < render::kProgramCount; ++p) EXPECT_EQ(GetGLBackend().Program(p).object, 0u);
}

TEST_F(StartupTest, ReleasedBackEndStartsAgain) {
    ASSERT_TRUE(Start());
    MakeTexture(1, 1, {Rgba(1, 2, 3)});
    RenderReleaseDeviceTextures();
    EXPECT_FALSE(GetGLBackend().IsStarted());
    // A back end that is not started answers with slot 0, which is no valid texture, instead of
    // failing.
    EXPECT_EQ(RenderCreateTexture(kRenderNearest, false, kRenderClamp, false), 0);
    ASSERT_TRUE(RenderInit(m_window));
    // The restarted back end puts its scratch textures into slots 1 and 2 again. Getting 3 shows
    // that the texture made before the release no longer holds a slot.
    EXPECT_EQ(RenderCreateTexture(kRenderNearest, false, kRenderClamp, false), 3);
}

// The fixed path: texture environment instead of programs, texture sizes rounded to powers of two.
class FixedPathTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        SetOption("Graphics", "Shaders", "0");
        ASSERT_TRUE(Start());
    }
};

TEST_F(FixedPathTest, DrawsTexturesAndUntexturedFills) {
    // Three by three is no power of two, and each corner of interest has its own colour. The last
    // texel is bright, so it shows whether coordinates are scaled to the image or to its padded
    // storage.
    const int slot = MakeTexture(3, 3, {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255), Rgba(1, 1, 1),
                                        Rgba(2, 2, 2), Rgba(3, 3, 3), Rgba(4, 4, 4), Rgba(5, 5, 5), Rgba(250, 250, 250)});
    EXPECT_EQ(GetGLBackend().Slot(slot).width, 4);  // storage rounded up; the image sits top left
    EXPECT_EQ(GetGLBackend().Slot(slot).height, 4);
    RenderSetColor(Rgba(255, 255, 255));
    // Twelve pixels for three texels make four pixels each, so x = 1, 5 and 9 fall on the three
    // columns. If the coordinates ignored the padding to 4, the columns would shift.
    Quad(0, 0, 12, 12, 0, 0, 3, 3);
    RenderSetColor(Rgba(255, 128, 255));
    Quad(12, 0, 12, 12, 0, 0, 3, 3);
    FillRect(30, 30, 4, 4, Rgba(7, 77, 177));
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 1, 1), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 5, 1), Rgba(0, 255, 0));
    EXPECT_EQ(At(frame, 9, 1), Rgba(0, 0, 255));
    EXPECT_EQ(At(frame, 10, 10), Rgba(250, 250, 250));
    // The second quad starts at 12, so x = 17 is its second column, the green texel. Multiplied by
    // the draw colour (255, 128, 255) it becomes (0, 128, 0).
    EXPECT_EQ(At(frame, 17, 1), Rgba(0, 128, 0));
    EXPECT_EQ(At(frame, 31, 31), Rgba(7, 77, 177));
}

TEST_F(FixedPathTest, OneChannelImagesDrawAsCoverage) {
    // The second argument asks for a one-channel texture. Its values act as alpha here, while the
    // colour comes from RenderSetColor.
    const int slot = RenderCreateTexture(kRenderNearest, true, kRenderClamp, false);
    RenderBindTexture(slot);
    const uint8_t coverage[3] = {0, 128, 255};  // three pixels: rows stay tightly packed
    RenderTextureImage(3, 1, coverage, false);
    FillRect(0, 0, 64, 64, Rgba(0, 0, 255));
    RenderBindTexture(slot);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderSetColor(Rgba(255, 255, 0));
    // Each texel is four pixels wide. The middle one mixes yellow over blue at 128 / 255, leaving
    // red at 128 and blue at 127.
    Quad(0, 0, 12, 4, 0, 0, 3, 1);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 1, 1), Rgba(0, 0, 255));  // no coverage: the background shows
    EXPECT_NEAR(R(At(frame, 5, 1)), 128, 1);
    EXPECT_NEAR(B(At(frame, 5, 1)), 127, 1);
    EXPECT_EQ(At(frame, 9, 1), Rgba(255, 255, 0));
}

TEST_F(FixedPathTest, AlphaTextureGivesTheAlphaAndTheTextureTheColour) {
    // The last argument gives the slot a second texture for alpha. The two uploads below go to the
    // same slot, and their last argument says which of the two is meant.
    const int slot = RenderCreateTexture(kRenderNearest, false, kRenderClamp, true);
    RenderBindTexture(slot);
    const std::vector<uint8_t> colour = Texels({Rgba(255, 0, 0), Rgba(255, 0, 0)});
    // Only the alpha of these texels matters: the left half of the quad becomes opaque red and the
    // right half lets the green background through.
    const std::vector<uint8_t> alpha = Texels({Rgba(0, 0, 0, 255), Rgba(0, 0, 0, 0)});
    RenderTextureImage(2, 1, colour.data(), false);
    RenderTextureImage(2, 1, alpha.data(), true);
    FillRect(0, 0, 64, 64, Rgba(0, 255, 0));
    RenderBindTexture(slot);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderSetColor(Rgba(255, 255, 255));
    Quad(0, 0, 8, 4, 0, 0, 2, 1);
    const auto frame = ReadFrame();
    EXPECT_EQ(At(frame, 1, 1), Rgba(255, 0, 0));
    EXPECT_EQ(At(frame, 6, 1), Rgba(0, 255, 0));
}

TEST_F(RenderTest, VideoAlphaComesFromTheAlphaTextureOnTheShaderPath) {
    // A 2 x 2 grey video frame (luma 235, no chroma) whose alpha texture clears the right column.
    std::vector<uint8_t> planes(2 * 3, 128);
    // The first four bytes are the 2 x 2 luma. The other two stay at 128, one for each chroma
    // plane, which means no colour.
    planes[0] = planes[1] = planes[2] = planes[3] = 235;
    const int slot = RenderCreateTexture(kRenderNearest, true, kRenderClamp, true);
    RenderBindTexture(slot);
    // The height passed is 3 for a picture of 2 rows, because the chroma bytes are stored as one
    // more row below the luma.
    RenderTextureImage(2, 3, planes.data(), false);
    const std::vector<uint8_t> alpha = Texels({Rgba(0, 0, 0, 255), Rgba(0, 0, 0, 0), Rgba(0, 0, 0, 255), Rgba(0, 0, 0, 0)});
    RenderTextureImage(2, 2, alpha.data(), true);
    FillRect(0, 0, 64, 64, Rgba(0, 0, 255));
    RenderBindTexture(slot);
    // Set after the background fill, as this mode reads the bound texture as video planes. It
    // stays in force for both quads.
    RenderSetDrawMode(3);
    RenderEnable(kRenderBlend);
    RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    RenderSetColor(Rgba(255, 255, 255));
    Quad(0, 0, 8, 8, 0, 0, 2, 2);
    // A frame without alpha texture right after: unit 1 must read as opaque again.
    const int plain = RenderCreateTexture(kRenderNearest, true, kRenderClamp, false);
    RenderBindTexture(plain);
    RenderTextureImage(2, 3, planes.data(), false);
    // The right column is what matters in this quad. Were the first frame's alpha texture still
    // bound, that column would be transparent and (6, 9) would show the blue background.
    Quad(0, 8, 8, 8, 0, 0, 2, 2);
    const auto frame = ReadFrame();
    for (auto [x, y] : {std::pair{1, 1}, {6, 9}}) {
        EXPECT_GE(R(At(frame, x, y)), 253) << x << "," << y;  // luma 235 is white, chroma 128 none
        EXPECT_GE(G(At(frame, x, y)), 253) << x << "," << y;
    }
    EXPECT_EQ(At(frame, 6, 1), Rgba(0, 0, 255));
}

TEST(GLBackendRules, ClampModeAndShaderPathFollowTheVersion) {
    struct SCase {
        const char* version;
        const char* extensions;
        int shadersOption;
        bool shaders;
        int clamp;
    };
    // Below version 2 the shader path needs the extension under its full name, so the longer name
    // ending in _x must not match. From version 2 on the extension list may be empty, and an
    // option of 0 turns the path off regardless. Text after the version number is ignored.
    const SCase cases[] = {
        {"1.1.0", "GL_EXT_bgra", 1, false, GL_CLAMP},
        {"1.1.0", "GL_EXT_bgra GL_ARB_shader_objects", 1, true, GL_CLAMP},
        {"1.5.0", "GL_ARB_shader_objects_x", 1, false, GL_CLAMP_TO_EDGE},
        {"2.1 Mesa", "", 0, false, GL_CLAMP_TO_EDGE},
        {"4.5 (Compatibility Profile)", "", 1, true, GL_CLAMP_TO_EDGE},
    };
    for (const SCase& c : cases) {
        const SGLVersion v = GLParseVersion(c.version);
        EXPECT_EQ(GLShaderPathOn(c.shadersOption, true, v, c.extensions), c.shaders) << c.version;
        EXPECT_EQ(GLClampMode(v), c.clamp) << c.version;
        // The second argument overrules everything else: with false no case takes the shader path,
        // not even those that have all it needs.
        EXPECT_FALSE(GLShaderPathOn(c.shadersOption, false, v, c.extensions)) << c.version;
    }
    const SGLVersion v = GLParseVersion("1.1.0");
    EXPECT_EQ(v.major, 1);
    EXPECT_EQ(v.minor, 1);
}

}  // namespace
}  // namespace test
