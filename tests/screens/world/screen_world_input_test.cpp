// The world screen's mouse road through the real event pump into the visible area, and the touch
// gestures injected through the platform's helper.
#include <gtest/gtest.h>

#include <vector>

#include <SDL.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/engine_events.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "platform/touch_gestures.h"
#include "screens/panels/screen_map.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "world/area/game_area.h"
#include "world/view/velmora.h"
#include "screens/world_fixture.h"

namespace test {

class WorldInputTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        m_app->m_pCursor = std::make_unique<CVelCursor>();
        m_app->m_pActiveEngine = &World();
        m_area = LoadedArea(0, "AR0100");
        // Explored ground: a click on unknown ground orders nothing.
        m_area->m_cSightMap.Initialize(m_area);
        m_area->m_cSightMap.ImportExplored(std::vector<uint8_t>((m_area->m_cSightMap.GetCellCount() + 7) / 8, 0xFF));
        Game().m_nInterfaceState = -1;
        m_oldMin = g_fMinZoom;
        m_oldMax = g_fMaxZoom;
        g_fMinZoom = 0.5f;
        g_fMaxZoom = 2.0f;
    }
    void TearDown() override {
        g_pUiHoveredItem = nullptr;
        g_fMinZoom = m_oldMin;
        g_fMaxZoom = m_oldMax;
        m_app->m_pActiveEngine = nullptr;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
        WorldTest::TearDown();
    }
    static void Button(bool down, uint8_t button, int x, int y) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void Motion(int x, int y, int dx, int dy) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        SDL_PushEvent(&e);
    }
    static void Wheel(int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        SDL_PushEvent(&e);
    }
    void Pump() { m_app->PumpEvents(); }
    int Pressed() const { return m_app->GetCursor()->m_bPressed; }
    CVelmora& View() { return m_area->m_cViewport; }

    CGameArea* m_area = nullptr;
    float m_oldMin = 0.0f;
    float m_oldMax = 0.0f;
};

// A left click in game state 0 gives the area a press, a hover point and a ground click at the
// press point; with bit 0 of the state word clear the area receives nothing, but the pressed flag
// still follows the left button.
TEST_F(WorldInputTest, ClicksReachTheAreaOnlyWhileThePartyTakesOrders) {
    View().SetViewPosition(100, 50, true);
    Motion(300, 200, 0, 0);
    Button(true, SDL_BUTTON_LEFT, 300, 200);
    Pump();
    EXPECT_EQ(Pressed(), 1);
    EXPECT_EQ(m_area->m_ptCursor.x, 300);
    EXPECT_EQ(m_area->m_ptDragStart.x, 400);
    EXPECT_EQ(m_area->m_ptDragStart.y, 250);
    EXPECT_EQ(m_area->m_rSelection.left, 400);
    Button(false, SDL_BUTTON_LEFT, 304, 206);
    Pump();
    EXPECT_EQ(Pressed(), 0);
    EXPECT_EQ(m_area->m_rSelection.left, -1);
    // The ground click took the press point as the order point.
    EXPECT_EQ(Game().m_pendingTarget[0], 400);
    EXPECT_EQ(Game().m_pendingTarget[1], 250);

    for (int32_t state : {CScreenWorld::kStateDialog, CScreenWorld::kStateCutscene}) {
        Game().m_nInterfaceState = state & ~1;
        m_area->ResetInputState();
        m_area->m_ptCursor = CPosition{-5, -5};
        Motion(600, 500, 0, 0);
        Button(true, SDL_BUTTON_LEFT, 600, 500);
        Button(true, SDL_BUTTON_RIGHT, 600, 500);
        Pump();
        EXPECT_EQ(Pressed(), 1);
        EXPECT_EQ(m_area->m_ptDragStart.x, -1);
        EXPECT_EQ(m_area->m_rSelection.left, -1);
        EXPECT_EQ(m_area->m_ptCursor.x, -5);
        Button(false, SDL_BUTTON_LEFT, 600, 500);
        Pump();
        EXPECT_EQ(Pressed(), 0);
    }
}

// A middle click without moving returns the zoom to the default; a middle drag pans by the motion
// and keeps the zoom.
TEST_F(WorldInputTest, TheMiddleButtonResetsTheZoomOrDragsTheView) {
    const float scale = Game().m_options.GetUIScaleFactor();
    View().SetZoom(1.5f, true);
    Button(true, SDL_BUTTON_MIDDLE, 500, 400);
    Button(false, SDL_BUTTON_MIDDLE, 500, 400);
    Pump();
    EXPECT_FLOAT_EQ(View().m_fZoom, std::fmax(scale, g_fMinZoom));

    View().SetZoom(1.0f, true);
    View().SetViewPosition(500, 400, true);
    // Away from the first click, so that the press is no double click.
    Button(true, SDL_BUTTON_MIDDLE, 900, 700);
    Motion(530, 380, 30, -20);
    Motion(527, 385, -3, 5);
    Button(false, SDL_BUTTON_MIDDLE, 527, 385);
    Pump();
    EXPECT_EQ(View().GetViewPosition().x, 500 - 30 + 3);
    EXPECT_EQ(View().GetViewPosition().y, 400 + 20 - 5);
    EXPECT_FLOAT_EQ(View().m_fZoom, 1.0f);
    EXPECT_EQ(World().m_bMiddleDrag, 0);
}

TEST_F(WorldInputTest, TheWheelStepsTheZoomUnlessOverAMenuItem) {
    View().SetZoom(1.0f, true);
    Wheel(1);
    Pump();
    EXPECT_FLOAT_EQ(View().m_fZoom, 0.95f);
    Wheel(-1);
    Wheel(-1);
    Pump();
    EXPECT_FLOAT_EQ(View().m_fZoom, 1.05f);
    m_app->m_bReverseMouseWheelZoom = 1;
    Wheel(1);
    Pump();
    EXPECT_FLOAT_EQ(View().m_fZoom, 1.1f);
    m_app->m_bReverseMouseWheelZoom = 0;
    CUIMenuItem* anyItem = reinterpret_cast<CUIMenuItem*>(&m_area);
    g_pUiHoveredItem = anyItem;
    World().OnMouseWheel(1, 1, 1, 0);
    EXPECT_FLOAT_EQ(View().m_fZoom, 1.1f);
    g_pUiHoveredItem = nullptr;
    View().m_bUserZoom = 0;
    World().OnMouseWheel(1, 1, 1, 0);
    EXPECT_FLOAT_EQ(View().m_fZoom, 1.1f);
}

// While the scroll lock follows a moving creature a press is a whole click at once and the
// release does nothing.
TEST_F(WorldInputTest, UnderScrollFollowAPressIsAWholeClick) {
    CGameSprite* member = Member(0, m_area);
    World().m_nScrollLockId = member->m_id;
    member->m_orderDestination[0] = 700;
    ASSERT_TRUE(World().IsScrollFollowing());
    World().OnLButtonDown(200, 100);
    EXPECT_EQ(m_area->m_rSelection.left, -1);
    EXPECT_EQ(Game().m_pendingTarget[0], 200);
    Game().m_pendingTarget[0] = -7;
    m_area->m_rSelection = CRectangle{200, 100, 200, 100};
    World().OnLButtonUp(200, 100);
    EXPECT_EQ(Game().m_pendingTarget[0], -7);
    EXPECT_EQ(m_area->m_rSelection.left, 200);
    // Paused, the lock follows nobody.
    Game().m_bPaused = 1;
    EXPECT_FALSE(World().IsScrollFollowing());
}

// ---- gestures ----

TEST_F(WorldInputTest, PinchesClampAndAnOutwardPinchAtTheMaximumOpensTheMap) {
    View().SetZoom(1.0f, true);
    for (const auto& [factor, expected] : {std::pair{10.0f, 2.0f}, std::pair{0.01f, 0.5f}, std::pair{1.5f, 0.75f}}) {
        ASSERT_TRUE(platform::PostPinch(factor));
        Pump();
        EXPECT_FLOAT_EQ(View().m_fZoom, expected) << factor;
    }
    View().SetZoom(2.0f, true);
    m_app->m_pEngineMap = std::make_unique<CScreenMap>();
    ASSERT_EQ(m_app->GetActiveEngine(), &World());
    ASSERT_TRUE(platform::PostPinch(-0.5f));
    Pump();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineMap());
    EXPECT_FLOAT_EQ(View().m_fZoom, 0.5f);
}

TEST_F(WorldInputTest, APanMovesTheViewAndEndsOnAZeroPhase) {
    View().SetZoom(1.5f, true);
    View().SetViewPosition(300, 200, true);
    ASSERT_TRUE(platform::PostPan(300, 300, 4.0f, -2.0f, 1));
    Pump();
    EXPECT_EQ(View().GetViewPosition().x, 300 - 60);
    EXPECT_EQ(View().GetViewPosition().y, 200 + 30);
    EXPECT_EQ(m_area->m_nPansEnded, 0);
    ASSERT_TRUE(platform::PostPan(300, 300, 0.0f, 0.0f, 0));
    Pump();
    EXPECT_EQ(m_area->m_nPansEnded, 1);
    // In the formation state a pan starts selection mode with a press at its point.
    Game().m_nState = 3;
    ASSERT_TRUE(platform::PostPan(120, 80, 4.0f, 4.0f, 1));
    Pump();
    EXPECT_EQ(m_area->m_bSelectionMode, 1);
    EXPECT_EQ(View().GetViewPosition().x, 240);
}

TEST_F(WorldInputTest, ATapIsATapAPressAndARelease) {
    View().SetViewPosition(100, 50, true);
    ASSERT_TRUE(platform::PostTap(300, 200));
    Pump();
    EXPECT_EQ(m_area->m_ptLastTap.x, 400);
    EXPECT_EQ(m_area->m_ptLastTap.y, 250);
    EXPECT_EQ(m_area->m_rSelection.left, -1);
    EXPECT_EQ(Game().m_pendingTarget[0], 400);
    EXPECT_EQ(Game().m_pendingTarget[1], 250);
}

TEST_F(WorldInputTest, AnInertialPanIsReplayedWithDecayingVelocities) {
    View().SetZoom(1.0f, true);
    View().SetViewPosition(900, 500, true);
    ASSERT_TRUE(platform::PostPanInertia(300, 300, 40.0f, 0.0f));
    Pump();
    EXPECT_EQ(View().GetViewPosition().x, 900 - 400);
    EXPECT_FLOAT_EQ(World().GetPanVelocity(0), 40.0f);
    // Each frame replays the pan at the velocity over the frame rate, which then decays.
    World().OnFrameRender();
    EXPECT_EQ(View().GetViewPosition().x, 500 - 10);
    EXPECT_FLOAT_EQ(World().GetPanVelocity(0), 30.0f);
    World().OnFrameRender();
    EXPECT_EQ(View().GetViewPosition().x, 490 - 8);
    EXPECT_EQ(m_area->m_nPansEnded, 0);
}

TEST_F(WorldInputTest, ARenderDeviceResetReleasesTheTileTextures) {
    CTileTextureCache& cache = Game().m_tileTextureCache;
    ASSERT_EQ(cache.m_slots.size(), 128u);
    cache.m_slots[3].m_nTexture = 7;
    cache.m_slots[3].m_nTile = 12;
    cache.m_slots[9].m_nTexture = 8;
    SDL_Event e{};
    e.type = SDL_RENDER_DEVICE_RESET;
    Game().m_nInterfaceState = 0;
    World().OnEvent(e);
    EXPECT_EQ(cache.m_slots[3].m_nTexture, 0);
    EXPECT_EQ(cache.m_slots[3].m_nTile, -1);
    EXPECT_EQ(cache.m_slots[9].m_nTexture, 0);
}

}  // namespace test

namespace test {

class WorldKeysTest : public WorldInputTest {
protected:
    void Key(bool down, SDL_Keycode key) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
        Pump();
    }
    void Press(SDL_Keycode key) {
        Key(true, key);
        Key(false, key);
    }
};

// Space pauses the running game and stops its clock, and again lets it run; during a cutscene or
// with the container panel's menu up it does nothing. A bound key runs its binding instead.
TEST_F(WorldKeysTest, SpacePausesAndResumesTheGameClock) {
    CVelGame& game = Game();
    game.m_bGameInProgress = 1;
    game.m_nInterfaceState = 1;
    game.m_worldTimer.StartTime();
    Press(SDLK_SPACE);
    EXPECT_TRUE(game.m_bPaused);
    EXPECT_FALSE(game.m_worldTimer.m_bActive);
    // The player's own pause, not a synchronised stop.
    EXPECT_FALSE(World().GetHardPaused());
    EXPECT_EQ(World().m_bPauseRequestedHere, 1);
    Press(SDLK_SPACE);
    EXPECT_FALSE(game.m_bPaused);
    EXPECT_TRUE(game.m_worldTimer.m_bActive);

    game.m_nInterfaceState = CScreenWorld::kStateCutscene;
    Press(SDLK_SPACE);
    EXPECT_FALSE(game.m_bPaused) << "a cutscene holds the pause as it is";
    game.m_nInterfaceState = 1;
    UIPushMenu("WORLD_CONTAINER");
    Press(SDLK_SPACE);
    UIPopMenu("WORLD_CONTAINER");
    EXPECT_FALSE(game.m_bPaused) << "not over the container panel";

    // Bound to the pause command, 'p' pauses; Space, bound to nothing, still does.
    ASSERT_TRUE(game.SetKeyBinding('p', 33));
    Press('p');
    EXPECT_TRUE(game.m_bPaused);
    Press(SDLK_SPACE);
    EXPECT_FALSE(game.m_bPaused);
}

// Print Screen asks for a screenshot in every regime but a cutscene's; the arrows join and leave
// the keyboard scroll direction as the table of directions says.
TEST_F(WorldKeysTest, PrintScreenAndTheScrollKeys) {
    CVelGame& game = Game();
    if (m_app->GetDisplayMode() == nullptr) m_app->m_pDisplayMode = std::make_unique<CDisplayMode>();
    CDisplayMode* display = m_app->GetDisplayMode();
    game.m_nInterfaceState = 0;  // the party takes no orders
    Press(SDLK_PRINTSCREEN);
    EXPECT_TRUE(display->m_bScreenshotPending);
    display->m_bScreenshotPending = false;

    game.m_nInterfaceState = 1;
    struct Case {
        std::vector<std::pair<bool, SDL_Keycode>> keys;
        int32_t direction;
    };
    const Case cases[] = {
        {{{true, SDLK_UP}}, 1},
        {{{true, SDLK_UP}, {true, SDLK_RIGHT}}, 2},
        {{{true, SDLK_UP}, {true, SDLK_RIGHT}, {false, SDLK_UP}}, 3},
        {{{true, SDLK_DOWN}, {true, SDLK_LEFT}}, 6},
        {{{true, SDLK_LEFT}, {false, SDLK_LEFT}}, 0},
        {{{true, SDLK_KP_9}}, 2},
        {{{true, SDLK_KP_9}, {false, SDLK_KP_3}}, 2},
        {{{true, SDLK_KP_9}, {false, SDLK_KP_9}}, 0},
    };
    for (const Case& c : cases) {
        m_area->m_nKeyScrollDirection = 0;
        for (const auto& [down, key] : c.keys) Key(down, key);
        EXPECT_EQ(m_area->m_nKeyScrollDirection, c.direction) << c.keys.size() << " keys, first " << c.keys[0].second;
        // Every key comes up again before the next case, as a keyboard's do.
        for (const auto& [down, key] : c.keys)
            if (down) Key(false, key);
    }
    Press(SDLK_PRINTSCREEN);
    EXPECT_TRUE(display->m_bScreenshotPending);
    display->m_bScreenshotPending = false;
}

// Tab holds the highlight of every object while it is down, from inside the view and not over a
// creature; its release, also in a cutscene, lets it go.
TEST_F(WorldKeysTest, TabHoldsTheHighlightWhileItIsDown) {
    CVelGame& game = Game();
    game.m_nInterfaceState = 1;
    View().m_rView = CRectangle{0, 0, 640, 480};
    m_area->m_ptCursor = CPosition{100, 100};
    Key(true, SDLK_TAB);
    EXPECT_TRUE(World().HighlightEnabled());
    EXPECT_EQ(Eval("highlightButtonToggle"), "1");
    Key(false, SDLK_TAB);
    EXPECT_FALSE(World().HighlightEnabled());
    EXPECT_EQ(Eval("highlightButtonToggle"), "0");

    m_area->m_ptCursor = CPosition{700, 100};
    Key(true, SDLK_TAB);
    EXPECT_FALSE(World().HighlightEnabled()) << "outside the view";
    Key(false, SDLK_TAB);
    m_area->m_ptCursor = CPosition{100, 100};
    CGameSprite* member = Member(0, m_area, CPosition{100, 100});
    m_area->m_iHoverObject = member->m_id;
    Key(true, SDLK_TAB);
    EXPECT_FALSE(World().HighlightEnabled()) << "over a creature";
    Key(false, SDLK_TAB);
    m_area->m_iHoverObject = -1;

    Key(true, SDLK_TAB);
    ASSERT_TRUE(World().HighlightEnabled());
    game.m_nInterfaceState = CScreenWorld::kStateCutscene;
    Key(false, SDLK_TAB);
    EXPECT_FALSE(World().HighlightEnabled());
}

}  // namespace test
