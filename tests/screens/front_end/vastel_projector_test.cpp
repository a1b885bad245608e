// The movie projector on Mesa offscreen: a movie made by ffmpeg drawn at its scaled rectangle with
// black bars, its subtitles by frame range, the queue and the keys that end a movie.
#include <gtest/gtest.h>

#include <SDL.h>

#include <lua.hpp>

#include <string>

#include "core/settings/options_store.h"
#include "core/types/rectangle.h"
#include "media/video/display_mode.h"
#include "media/gl_fixture.h"
#include "media/movie/resource_movie.h"
#include "screens/front_end/vastel_projector.h"
#include "screens/world/screen_world.h"
#include "support/tool_run.h"

namespace test {
namespace {

class Projector : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        m_oldWidth = g_nLogicalWidth;
        m_oldHeight = g_nLogicalHeight;
        g_nLogicalWidth = kWidth;
        g_nLogicalHeight = kHeight;
    }
    void TearDown() override {
        m_projector.reset();
        g_nLogicalWidth = m_oldWidth;
        g_nLogicalHeight = m_oldHeight;
        GLTest::TearDown();
    }
    // A light grey movie of w x h, a second long at 10 frames a second, with a tone.
    bool MakeMovie(const std::string& name, int w, int h) {
        return ::test::Run("ffmpeg -v error -y -f lavfi -i color=c=0xD0D0D0:size=" + std::to_string(w) + "x" +
                   std::to_string(h) + ":rate=10:duration=1 -f lavfi -i sine=frequency=440:duration=1 -c:v libvpx "
                   "-b:v 200k -auto-alt-ref 0 -c:a libvorbis -ac 1 -f webm '" +
                   std::string(m_install / ("override/" + name + ".wbm")) + "'");
    }
    std::unique_ptr<CVastelProjector> m_projector = std::make_unique<CVastelProjector>();
    uint16_t m_oldWidth = 0, m_oldHeight = 0;
};

TEST(ProjectorScale, TheFrameFillsTheWidthOrTheHeightAndIsCentred) {
    struct Case {
        int w, h, width, height;
        bool drawn;
        CRectangle rect;
    };
    const Case cases[] = {
        {640, 480, 1920, 1080, true, {240, 0, 1680, 1080}},
        {1920, 800, 1024, 768, true, {0, 171, 1024, 597}},
        {32, 16, 64, 64, true, {0, 16, 64, 48}},
        // A crafted movie's empty frame is not drawn (and divides by nothing).
        {0, 480, 1024, 768, false, {}},
        {640, 0, 1024, 768, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        CRectangle out{-1, -1, -1, -1};
        ASSERT_EQ(CVastelProjector::ScaleFrame(c.w, c.h, c.width, c.height, out), c.drawn);
        if (!c.drawn) continue;
        EXPECT_EQ(out.left, c.rect.left);
        EXPECT_EQ(out.top, c.rect.top);
        EXPECT_EQ(out.right, c.rect.right);
        EXPECT_EQ(out.bottom, c.rect.bottom);
    }
}

TEST_F(Projector, AWideMovieIsDrawnAcrossTheScreenBetweenBlackBars) {
    ASSERT_TRUE(MakeMovie("WIDE", 32, 16));
    ASSERT_TRUE(Start());
    m_projector->StartMovie("WIDE", true);
    ASSERT_NE(m_projector->m_pMovie, nullptr);
    EXPECT_EQ(m_projector->m_playing.View(), "WIDE");
    ASSERT_TRUE(m_projector->DrawMovieFrame());
    const std::vector<uint32_t> frame = ReadFrame();
    for (int y : {2, 14, 49, 61}) {
        SCOPED_TRACE(y);
        EXPECT_LT(R(At(frame, 32, y)) + G(At(frame, 32, y)) + B(At(frame, 32, y)), 30) << "no black bar";
    }
    for (int y : {17, 32, 46})
        for (int x : {1, 32, 62}) {
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            EXPECT_GT(G(At(frame, x, y)), 170) << "the picture does not fill its rectangle";
        }
    // It plays to its end and counts as ended.
    int pictures = 1;
    while (m_projector->DrawMovieFrame() && pictures < 100) ++pictures;
    EXPECT_GE(pictures, 8);
    m_projector->OnFrameUpdate();
    EXPECT_EQ(m_projector->m_bEnded, 1);
}

TEST_F(Projector, SpaceSkipsOnlyTheCurrentMovieAndTheQueuedOneStarts) {
    ASSERT_TRUE(MakeMovie("FIRST", 16, 16));
    ASSERT_TRUE(MakeMovie("SECOND", 16, 16));
    ASSERT_TRUE(Start());
    m_projector->StartMovie("FIRST", true);
    m_projector->QueueMovie("SECOND");
    m_projector->OnFrameRender();
    EXPECT_EQ(m_projector->m_playing.View(), "FIRST") << "the queue went on while the movie ran";
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.sym = SDLK_SPACE;
    EXPECT_TRUE(m_projector->OnEvent(press));
    m_projector->OnFrameRender();
    EXPECT_EQ(m_projector->m_playing.View(), "SECOND");
    EXPECT_TRUE(m_projector->m_queue.empty());
    EXPECT_EQ(m_projector->m_bLeave, 0);
    // A press of the button is taken, its release ends the movie; with nothing queued it leaves.
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    EXPECT_TRUE(m_projector->OnEvent(button));
    EXPECT_EQ(m_projector->m_bEnded, 0);
    button.type = SDL_MOUSEBUTTONUP;
    EXPECT_TRUE(m_projector->OnEvent(button));
    m_projector->OnFrameRender();
    EXPECT_EQ(m_projector->m_bLeave, 1);
    // A quit request empties the queue and is left to the application.
    m_projector->QueueMovie("FIRST");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_FALSE(m_projector->OnEvent(quit));
    EXPECT_TRUE(m_projector->m_queue.empty());

    // "Disable Movies" plays nothing and leaves the queue as it was.
    m_projector->QueueMovie("SECOND");
    SetOption("Program Options", "Disable Movies", "1");
    m_projector->PlayMovie("FIRST");
    SetOption("Program Options", "Disable Movies", "0");
    EXPECT_EQ(m_projector->m_queue.size(), 1u);
    // Without it the queue is dropped; a movie that is not there ends at once.
    m_projector->PlayMovie("NOSUCH");
    EXPECT_TRUE(m_projector->m_queue.empty());
    EXPECT_EQ(m_projector->m_pMovie, nullptr);
    EXPECT_EQ(m_projector->m_bEnded, 1);
}

TEST_F(Projector, ASubtitleShowsOnlyInsideItsFrameRange) {
    ASSERT_EQ(luaL_dostring(L, "movies = {{'Opening', 3, 5.7, 3470, 2, 1}, {'opening', 1, 9, 0, 0, 0},"
                               " {'other', 1, 9, 7, 0, 0}, 'not an entry'}"),
              0);
    struct Case {
        int frames;
        size_t shown;
    };
    for (const Case c : {Case{2, 0}, Case{3, 1}, Case{5, 1}, Case{6, 0}}) {
        SCOPED_TRACE(c.frames);
        const auto shown = CVastelProjector::SubtitlesAt("opening", c.frames);
        ASSERT_EQ(shown.size(), c.shown);
        if (c.shown == 0) continue;
        EXPECT_EQ(shown[0].m_nNumber[3], 3470);
        EXPECT_EQ(shown[0].m_nNumber[4], 2);
        EXPECT_EQ(shown[0].m_nNumber[5], 1);
    }
}

// The frame-time bars of an injected timing: whole frame 30 ms, update 10, draw 20, deferred calls
// 15, at 50 frames a second (a budget of 20 ms): each bar rises from the bottom by its milliseconds
// in its colour over its x range; the whole frame is an outline.
TEST_F(Projector, TheFrameTimeBarsStandAtTheirPlacesHeightsAndColours) {
    ASSERT_TRUE(Start());
    const int timings[4] = {30, 10, 20, 15};
    CScreenWorld::DrawFrameTimeBars(timings, kHeight, 50);
    const std::vector<uint32_t> frame = ReadFrame();
    struct Bar {
        int x, height;
        uint32_t rgb;  // red, green, blue as drawn
    };
    const auto rgb = [&](int x, int y) { return uint32_t(R(At(frame, x, y)) << 16 | G(At(frame, x, y)) << 8 | B(At(frame, x, y))); };
    // The render colours are 0xAABBGGRR: 0x0000FF is red, 0x00FF00 green, 0xFF0000 blue.
    for (const Bar b : {Bar{7, 20, 0xFF0000}, Bar{17, 15, 0x00FF00}, Bar{27, 10, 0x0000FF}}) {
        SCOPED_TRACE(b.x);
        EXPECT_EQ(rgb(b.x, kHeight - 1), b.rgb);
        EXPECT_EQ(rgb(b.x, kHeight - b.height + 1), b.rgb);
        // Above the bar the budget's bar (20 ms) or nothing.
        const uint32_t above = rgb(b.x, kHeight - b.height - 2);
        EXPECT_NE(above, b.rgb);
    }
    // The budget's bar between the others, 20 high in yellow (0x00FFFF as drawn).
    EXPECT_EQ(rgb(12, kHeight - 10), 0xFFFF00u);
    EXPECT_EQ(rgb(12, kHeight - 22), 0u) << "the budget's bar is too high";
    // The whole frame's outline: its top edge at 30 ms across x 1..33, nothing inside above the budget.
    EXPECT_EQ(rgb(12, kHeight - 30), 0xFF00FFu);
    EXPECT_EQ(rgb(12, kHeight - 26), 0u);
    EXPECT_EQ(rgb(40, kHeight - 5), 0u) << "a bar beyond x 34";
}

}  // namespace
}  // namespace test
