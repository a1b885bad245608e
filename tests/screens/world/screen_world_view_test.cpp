// The world screen's view: window resizing, the automatic zoom, scrolling, the frame render and
// the pan inertia.
#include <gtest/gtest.h>

#include <SDL_events.h>

#include <cmath>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/settings/options_store.h"
#include "media/video/display_mode.h"
#include "world/area/game_area.h"
#include "screens/world_fixture.h"

namespace {

// A world screen that records the pan motion of every event it is offered.
struct PanRecordingWorld : CScreenWorld {
    // Stores the finger motion without checking the event's type, so it suits only finger events.
    // The base handler is not called, so a replayed pan is recorded here and moves no view.
    bool OnEvent(const SDL_Event& event) override {
        replayed.push_back({event.tfinger.dx, event.tfinger.dy});
        return true;
    }
    std::vector<std::pair<float, float>> replayed;
};

}  // namespace

namespace test {

class ViewTest : public WorldTest {
protected:
    // The base runs first because the area and the party member are added to its game. The old
    // logical size is saved before it is overwritten, so that TearDown can put the globals back.
    void SetUp() override {
        WorldTest::SetUp();
        m_oldWidth = g_nLogicalWidth;
        m_oldHeight = g_nLogicalHeight;
        g_nLogicalWidth = 1024;
        g_nLogicalHeight = 768;
        g_fMinZoom = 0.625f;
        g_fMaxZoom = 2.25f;
        m_area = LoadedArea(0, "AR0100");
        Member(0, m_area);
        Game().SetVisibleArea(0);
    }
    void TearDown() override {
        g_nLogicalWidth = m_oldWidth;
        g_nLogicalHeight = m_oldHeight;
        WorldTest::TearDown();
    }
    // Reads through m_area at each call, so it must not be used once a test has deleted the area.
    CVelmora& View() { return m_area->m_cViewport; }

    CGameArea* m_area = nullptr;
    uint16_t m_oldWidth = 0;
    uint16_t m_oldHeight = 0;
};

// The factor s is the larger of the width and height ratios, and both limits are divided by it.
// Going to 2048x1536, s is 2: 0.7 is 1.12 times the minimum 0.625, and 1.12 times the new minimum
// 0.3125 gives 0.35. At 1536x768, s is 1.5 and zoom 1.0 becomes 0.667.
TEST_F(ViewTest, AResizeCarriesTheZoomOverRelativeToTheNearerLimit) {
    struct Case {
        float zoom;
        int width, height;
        float expected;
    };
    const Case cases[] = {
        {2.25f, 2048, 1536, 1.125f},          // at the old maximum: the new maximum
        {0.7f, 2048, 1536, 0.7f / 2.0f},      // near the minimum: its ratio to the minimum kept
        {2.25f, 1024, 768, 2.25f},            // the same size changes nothing
        {1.0f, 1536, 768, 1.0f / 1.5f * 1.0f},  // nearer the minimum: b x new minimum
    };
    for (const Case& c : cases) {
        // A resize rewrites the limits, so each case starts by setting them again. Otherwise the
        // second case would begin from 0.3125 and 1.125.
        g_fMinZoom = 0.625f;
        g_fMaxZoom = 2.25f;
        View().m_fZoom = c.zoom;
        View().SetScreenRect(CRectangle{0, 0, 1024, 768});
        World().OnWindowResized(c.width, c.height);
        const float s = std::max(float(c.width) / 1024.0f, float(c.height) / 768.0f);
        EXPECT_FLOAT_EQ(g_fMinZoom, 0.625f / s);
        EXPECT_FLOAT_EQ(g_fMaxZoom, 2.25f / s);
        EXPECT_NEAR(View().m_fZoom, c.expected, 1e-5f) << c.zoom << " " << c.width << "x" << c.height;
    }
}

TEST_F(ViewTest, AResizeSetsTheViewOriginAgainUnderTheNewZoom) {
    View().m_fZoom = 1.0f;
    View().SetScreenRect(CRectangle{0, 0, 1024, 768});
    View().SetViewPosition(900, 700, true);
    ASSERT_EQ(View().GetViewPosition().x, 900);
    World().OnWindowResized(1024, 384);  // s = 1: zoom 1 stays
    EXPECT_EQ(View().GetViewPosition().x, 900);
    World().OnWindowResized(512, 384);  // the zoom doubles: the view, wider than the area, centres it
    // Centring applies only to a view wider than the area, so this has to hold first. The origin
    // is then negative: a width of 2048 over 2000 gives (2000 - 2048) >> 1 = -24.
    ASSERT_GT(View().GetViewWidth(), 2000);
    EXPECT_EQ(View().GetViewPosition().x, (2000 - View().GetViewWidth()) >> 1);
    EXPECT_EQ(View().GetViewPosition().y, (1500 - View().GetViewHeight()) >> 1);
}

// Steps 0 to 10 each set the zoom to step / 10 of the way, which makes eleven frames. The end is
// the larger of 2000 / 1024 = 1.95 and 1500 / 668 = 2.25, so that the whole area fits. The tenth
// frame makes step 9 and stands at 0.9 of the way.
TEST_F(ViewTest, TheAutomaticZoomRunsOverElevenFrames) {
    g_nEngineMode = 1;
    World().StartAutoZoom(true);
    ASSERT_TRUE(World().IsAutoZooming());
    EXPECT_EQ(Calls(), "Velmora_GetArea AREA_MAP_BACKGROUND");
    const float end = std::max(2000.0f / 1024.0f, 1500.0f / (768.0f - 100.0f));
    Frames(10);
    EXPECT_TRUE(World().IsAutoZooming());
    EXPECT_NEAR(View().m_fZoom, 1.0f + (end - 1.0f) * 0.9f, 1e-4f);
    Frame();
    EXPECT_FALSE(World().IsAutoZooming());
    EXPECT_NEAR(View().m_fZoom, end, 1e-4f);
}

// A second start during a zoom turns it round: start and end change places and the step counter is
// mirrored, so five steps made leave it at 5. The next frame is then half way back, and steps 6 to
// 10 finish at zoom 1.
TEST_F(ViewTest, TheAutomaticZoomReversedHalfWayReturnsOverTheStepsMade) {
    g_nEngineMode = 1;
    World().StartAutoZoom(true);
    // Comes to m_fZoomEnd, and is taken before the second start, which makes 1.0 the end.
    const float end = View().m_fZoom + (World().m_fZoomEnd - View().m_fZoom);
    Frames(5);  // steps 0 to 4
    World().StartAutoZoom(true);
    EXPECT_EQ(World().m_nZoomStep, 10 - 5);
    Frame();
    EXPECT_NEAR(View().m_fZoom, end + (1.0f - end) * 0.5f, 1e-4f);
    Frames(5);
    EXPECT_FALSE(World().IsAutoZooming());
    EXPECT_NEAR(View().m_fZoom, 1.0f, 1e-4f);
}

// The zoom ends on the middle of the area, (1000, 750) for 2000x1500, and starts from the middle
// of the view, x 512 of 1024. A target of 800x600 gives 2000 / 800 = 1500 / 600 = 2.5.
TEST_F(ViewTest, TheAutomaticZoomInEngineMode3AimsAtTheTargetRectangle) {
    g_nEngineMode = 3;
    World().StartAutoZoom(false);
    EXPECT_EQ(Calls(), "Velmora_GetArea AREA_MAP_BACKGROUND,Velmora_GetAreaScreen AREA_MAP_TARGET");
    EXPECT_FLOAT_EQ(World().m_fZoomEnd, 2.5f);
    EXPECT_EQ(World().m_ptZoomStart.x, 512);
    EXPECT_EQ(World().m_ptZoomEnd.x, 1000);
    EXPECT_EQ(World().m_ptZoomEnd.y, 750);
}

TEST_F(ViewTest, WithTheOptionTheAutomaticZoomEndsInOneFrame) {
    g_nEngineMode = 1;
    SetOption("Graphics", "Disable Area Map Zoom", "1");
    World().StartAutoZoom(false);
    const float end = World().m_fZoomEnd;
    Frame();
    EXPECT_FALSE(World().IsAutoZooming());
    EXPECT_NEAR(View().m_fZoom, end, 1e-5f);
    SetOption("Graphics", "Disable Area Map Zoom", "0");
}

// No zoom for a ratio within 0.999..1.001, nor for a size the scripts answer as 0 or below,
// which would divide by zero.
TEST_F(ViewTest, TheAutomaticZoomDoesNothingForANearRatioOrAZeroSize) {
    struct Case {
        int mode;
        const char* setup;
        int areaWidth, areaHeight;
    };
    // In the first case the area is exactly as large as the room for it, 1024 by 668, so the ratio
    // is 1. The background 768 high in the second leaves no height at all.
    const Case cases[] = {
        {1, "", 1024, 668},
        {1, "areaItems.AREA_MAP_BACKGROUND = {0, 0, 1024, 768}", 2000, 1500},
        {3, "areaScreens.AREA_MAP_TARGET = nil", 2000, 1500},
        {3, "areaScreens.AREA_MAP_TARGET = {0, 0, 800, 0}", 2000, 1500},
        {3, "areaScreens.AREA_MAP_TARGET = {0, 0, -5, 600}", 2000, 1500},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        Run(c.setup);
        View().m_nAreaWidth = c.areaWidth;
        View().m_nAreaHeight = c.areaHeight;
        World().StartAutoZoom(true);
        EXPECT_FALSE(World().IsAutoZooming()) << c.setup;
        EXPECT_FLOAT_EQ(View().m_fZoom, 1.0f);
    }
}

TEST_F(ViewTest, ScrollingTakesFramesAtTheTargetRate) {
    struct Case {
        unsigned rate;
        int16_t frames;
        uint16_t duration;
    };
    // The durations agree with frames x rate / 24, cut towards zero: 10 at rate 30 is 12.5 and
    // gives 12, 2000 at rate 40 gives 3333. A negative count is not clamped: -3.75 becomes -3 and
    // wraps to 65533 in the unsigned field.
    const Case cases[] = {{30, 10, 12}, {40, 10, 16}, {40, 0, 0}, {30, -3, uint16_t(-3)}, {40, 2000, 3333}};
    for (const Case& c : cases) {
        g_nFrameRate = c.rate;
        World().ScrollViewTo(CPosition{400, 300}, c.frames);
        EXPECT_EQ(m_area->m_nScrollDuration, c.duration) << c.rate << " " << c.frames;
    }
    EXPECT_EQ(View().m_ptScrollDestination.x, 400);
    // The destination is clamped to the area's own size, not to the last origin at which the view
    // still fits: x becomes 2000, not 2000 - 1024.
    World().ScrollViewTo(CPosition{5000, -20}, 1);
    EXPECT_EQ(View().m_ptScrollDestination.x, 2000);
    EXPECT_EQ(View().m_ptScrollDestination.y, 0);
}

TEST_F(ViewTest, TheViewRectangleFallsBackToTheScreen) {
    CScreenWorld& world = World();
    world.m_rStoredView = CRectangle{1, 2, 3, 4};
    world.m_nStoredViewCountdown = 2;
    EXPECT_EQ(world.GetViewRectangle().right, 3);
    Frames(2);
    EXPECT_EQ(world.GetViewRectangle().right, 1024);
    // The slot is emptied before the delete, so that neither the screen nor the tear-down reaches
    // the freed area.
    Game().m_apAreas[0] = nullptr;
    delete m_area;
    EXPECT_EQ(world.GetViewRectangle().bottom, 768);
}

TEST_F(ViewTest, TheFrameRenderStartsTimeInTransitionAndFillsTheLootTable) {
    CScreenWorld& world = World();
    m_area->m_bInTransition = 1;
    world.m_bPanelOpen = 1;
    world.OnFrameRender();
    EXPECT_EQ(Game().m_worldTimer.m_bActive, 1);
    EXPECT_EQ(Eval("type(loot.groupItems)"), "table");
    EXPECT_EQ(Calls(), "checkAreaTitlePop");

    Game().m_worldTimer.m_bActive = 0;
    Game().m_bPaused = 1;
    world.m_bSuspended = 1;
    // The transition flag is still set, so it is the pause and the suspension that keep the timer
    // stopped. Reading Calls() above emptied the log, so the check below sees this render alone.
    world.OnFrameRender();
    EXPECT_EQ(Game().m_worldTimer.m_bActive, 0);
    EXPECT_EQ(Calls(), "");
}

// Each render offers the screen's own OnEvent a motion of velocity / 40, then keeps three quarters
// of the velocity. 8 falls below 0.0001 after 40 renders and is then set to exactly 0.
TEST_F(ViewTest, ThePanInertiaIsReplayedAndDecaysToZero) {
    PanRecordingWorld world;
    world.SetPanVelocity(0, 8.0f);
    world.SetPanVelocity(1, -4.0f);
    world.OnFrameRender();
    ASSERT_EQ(world.replayed.size(), 1u);
    EXPECT_FLOAT_EQ(world.replayed[0].first, 8.0f / 40.0f);
    EXPECT_FLOAT_EQ(world.replayed[0].second, -4.0f / 40.0f);
    EXPECT_FLOAT_EQ(world.GetPanVelocity(0), 6.0f);
    EXPECT_FLOAT_EQ(world.GetPanVelocity(1), -3.0f);
    // The bound of 200 ends the loop even if a velocity never reaches 0.
    for (int frame = 0; frame < 200 && (world.GetPanVelocity(0) != 0.0f || world.GetPanVelocity(1) != 0.0f); ++frame)
        world.OnFrameRender();
    EXPECT_EQ(world.GetPanVelocity(0), 0.0f);
    EXPECT_EQ(world.GetPanVelocity(1), 0.0f);
    const size_t replays = world.replayed.size();
    EXPECT_GT(replays, 30u);
    // The last replayed velocity was at most 4/3 of the cut-off, since three quarters of it fell
    // below 0.0001.
    EXPECT_LT(std::fabs(world.replayed.back().first), 0.0001f * 4 / 3 / 40 + 1e-9f);
    world.OnFrameRender();
    EXPECT_EQ(world.replayed.size(), replays);
}

}  // namespace test
