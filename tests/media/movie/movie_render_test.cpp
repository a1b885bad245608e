// Movies drawn through the render interface: a movie made by ffmpeg plays its first picture into
// its texture and CResourceMovie::Render draws it; the pixels read back are what ffmpeg decodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings/options_store.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "media/movie/movie_render_hooks.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "media/movie/resource_movie.h"
#include "support/media_fixtures.h"
#include "support/tool_run.h"

namespace test {
namespace {

constexpr int kSide = 32;

// Four flat quadrants, so that chroma subsampling and filtering only matter near their borders.
bool MakeQuadrantMovie(const std::string& path) {
    const std::string size = std::to_string(kSide) + "x" + std::to_string(kSide);
    const std::string half = std::to_string(kSide / 2);
    const std::string video = "color=c=0x2040E0:s=" + size + ":r=5:d=0.6,drawbox=x=0:y=0:w=" + half + ":h=" + half +
                              ":color=0xE04020:t=fill,drawbox=x=" + half + ":y=" + half + ":w=" + half + ":h=" + half +
                              ":color=0x30C050:t=fill";
    return Run("ffmpeg -v error -y -f lavfi -i " + Quote(video) + " -c:v libvpx -b:v 2M -auto-alt-ref 0 " + Quote(path));
}

// The first picture as ffmpeg decodes it, RGB rows from the top.
std::vector<uint8_t> ReferenceRgb(const std::string& path) {
    const std::string out =
        RunOutput("ffmpeg -v error -i " + Quote(path) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    return std::vector<uint8_t>(out.begin(), out.end());
}

class MovieRenderTest : public GLTest, public testing::WithParamInterface<bool> {
protected:
    void TearDown() override {
        m_movie.reset();
        g_nLogicalWidth = 1024;
        g_nLogicalHeight = 768;
        GLTest::TearDown();
    }
    std::unique_ptr<CResourceMovie> m_movie;
    std::vector<uint8_t> m_bytes;
};

TEST_P(MovieRenderTest, TheFirstPictureDrawsAsFfmpegDecodesIt) {
    const bool shaders = GetParam();
    SetOption("Graphics", "Shaders", shaders ? "1" : "0");
    ASSERT_TRUE(Start());
    ASSERT_NE(MovieRenderer(), nullptr);
    g_nLogicalWidth = kWidth;
    g_nLogicalHeight = kHeight;

    const std::string path = m_install / "quadrants.webm";
    ASSERT_TRUE(MakeQuadrantMovie(path));
    const std::vector<uint8_t> reference = ReferenceRgb(path);
    ASSERT_EQ(reference.size(), size_t(kSide * kSide * 3));
    m_bytes = ReadBytes(path);
    m_movie = std::make_unique<CResourceMovie>();
    dimmSetResourceData(m_movie.get(), m_bytes.data(), int(m_bytes.size()), true, false);
    ASSERT_NE(m_movie->Demand(), nullptr);
    EXPECT_EQ(m_movie->m_bShaderPath, shaders);
    ASSERT_NE(m_movie->m_nTexture, 0);
    m_movie->SetRect(8, 4, 8 + kSide, 4 + kSide);

    // Nothing before the first picture.
    m_movie->Render();
    std::vector<uint32_t> frame = ReadFrame();
    for (uint32_t c : frame) ASSERT_EQ(c & 0xFFFFFF, 0u);

    for (int i = 0; i < 20 && m_movie->GetFramesDecoded() == 0; ++i) m_movie->Update();
    ASSERT_EQ(m_movie->GetFramesDecoded(), 1);
    m_movie->Render();
    frame = ReadFrame();
    // Away from the quadrants' borders the colours agree within the rounding of two YUV
    // conversions; around the picture nothing is drawn.
    int compared = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int fromBorder = std::min({x % (kSide / 2), y % (kSide / 2), kSide / 2 - 1 - x % (kSide / 2),
                                             kSide / 2 - 1 - y % (kSide / 2)});
            if (fromBorder < 3) continue;
            const uint8_t* ref = &reference[size_t(y * kSide + x) * 3];
            const uint32_t got = At(frame, 8 + x, 4 + y);
            ASSERT_NEAR(R(got), ref[0], 8) << x << "," << y;
            ASSERT_NEAR(G(got), ref[1], 8) << x << "," << y;
            ASSERT_NEAR(B(got), ref[2], 8) << x << "," << y;
            ++compared;
        }
    EXPECT_EQ(compared, 4 * 10 * 10);
    EXPECT_EQ(At(frame, 4, 20) & 0xFFFFFF, 0u);
    EXPECT_EQ(At(frame, 8 + kSide + 2, 20) & 0xFFFFFF, 0u);

    // The movie's texture goes with it at the next present.
    const int slot = m_movie->m_nTexture;
    m_movie.reset();
    RenderPresent();
    EXPECT_EQ(RenderCreateTexture(kRenderLinear, false, kRenderClamp, false), slot);
}

INSTANTIATE_TEST_SUITE_P(ShaderPathAndFixedPath, MovieRenderTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Shaders" : "Fixed"; });

}  // namespace
}  // namespace test
