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
#include "game/dialogue/dialogue_state.h"
#include "messages/message_router.h"
#include "messages/world/message_game_state.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "screens/world_fixture.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/duskmantle.h"
#include "writers/item_writer.h"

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

    // Bound to the pause command (key id 33, slot 32), 'p' pauses; Space, bound to nothing, still does.
    ASSERT_TRUE(game.SetKeyBinding('p', 32));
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

namespace test {

// The key tables over a real script state whose loadBindings binds the keys of each case.
class WorldKeyTableTest : public WorldKeysTest {
protected:
    void SetUp() override {
        WorldKeysTest::SetUp();
        SDL_SetModState(KMOD_NONE);
        g_uiStagingMenu.m_szName = "WORLD_CONTEXT_BAR";
        ASSERT_TRUE(UIFinishMenu());
        Run("function loadBindings() "
            "Velmora_SetKey(string.byte('k'), 199) Velmora_SetKey(string.byte('r'), 194) "
            "Velmora_SetKey(string.byte('-'), 188) Velmora_SetKey(string.byte('='), 189) "
            "Velmora_SetKey(string.byte('a'), 190) Velmora_SetKey(string.byte('d'), 191) "
            "Velmora_SetKey(0x4000003C, 178) Velmora_SetKey(string.byte('5'), 185) "
            "Velmora_SetKey(string.byte('6'), 186) Velmora_SetKey(string.byte('p'), 33) end");
        Game().LoadKeyBindings();
        Game().m_nInterfaceState = -1;
        Game().m_worldTimer.StartTime();
    }
    void TearDown() override {
        SDL_SetModState(KMOD_NONE);
        WorldKeysTest::TearDown();
    }
    // The keys as one event buffer of the screen.
    void Buffer(std::initializer_list<int> keys) {
        int n = 0;
        for (int key : keys) World().GetVirtualKeyBuffer()[n++] = key;
        World().OnKeyDown(n);
    }
};

// Each regime with the same keys: the normal one runs the bindings (the combat log, Always Run,
// the pause), the restricted one and the cutscene take none of them.
TEST_F(WorldKeyTableTest, EachRegimeWithTheSameKeys) {
    CVelGame& game = Game();
    ASSERT_EQ(game.m_keyBindingCodes[198], 'k');
    struct Case {
        int32_t state;
        bool bound;
    };
    for (const Case c : {Case{-1, true}, Case{1, true}, Case{0, false}, Case{386, false}, Case{CScreenWorld::kStateCutscene, false}}) {
        game.m_nInterfaceState = c.state;
        game.m_options.m_bAlwaysRun = 0;
        UIPopMenu("WORLD_COMBATLOG");
        Run("combatLogToggle = 0");
        m_area->m_nKeyScrollDirection = 3;
        Buffer({'k', 'r', 'p'});
        EXPECT_EQ(UIIsMenuOnStack("WORLD_COMBATLOG"), c.bound) << c.state;
        EXPECT_EQ(Eval("combatLogToggle"), c.bound ? "1" : "0") << c.state;
        EXPECT_EQ(game.m_options.m_bAlwaysRun, c.bound ? 1 : 0) << c.state;
        EXPECT_EQ(game.m_bPaused != 0, c.bound) << c.state;
        if (game.m_bPaused) World().TogglePauseGame(1, true, 0, true, 0);
        EXPECT_EQ(m_area->m_nKeyScrollDirection, c.state == CScreenWorld::kStateCutscene ? 0 : 3) << c.state;
    }
    // The second press of the combat-log key takes it away again; a key bound twice keeps the later id.
    game.m_nInterfaceState = -1;
    Buffer({'k', 'k'});
    EXPECT_FALSE(UIIsMenuOnStack("WORLD_COMBATLOG"));
    Run("Velmora_SetKey(string.byte('k'), 194)");
    EXPECT_EQ(game.m_keyBindingCodes[198], 0);
    Buffer({'k'});
    EXPECT_FALSE(UIIsMenuOnStack("WORLD_COMBATLOG"));
    EXPECT_EQ(game.m_options.m_bAlwaysRun, 1) << "'k' flips Always Run now";
}

// Two keys of one buffer run in its order; three Escapes skip a cutscene once, and only while the
// game lets it be skipped.
TEST_F(WorldKeyTableTest, BufferOrderAndTheCutsceneSkip) {
    struct Case {
        std::initializer_list<int> keys;
        int32_t direction;
    };
    for (const Case& c : {Case{{'a', 's'}, 1}, Case{{'s', 'a'}, 5}, Case{{SDLK_UP, SDLK_DOWN}, 1}, Case{{SDLK_DOWN, SDLK_UP}, 5},
                          Case{{'a', 'd'}, 2}}) {
        m_area->m_nKeyScrollDirection = 0;
        Game().SetKeyBinding('s', 191);
        Buffer(c.keys);
        EXPECT_EQ(m_area->m_nKeyScrollDirection, c.direction) << *c.keys.begin();
    }
    CVelGame& game = Game();
    for (uint8_t skip : {0, 1}) {
        game.SetInterfaceFlags(CScreenWorld::kStateCutscene);
        m_area->m_cViewport.EnableUserZoom(false);
        game.m_bCutsceneSkip = skip;
        m_area->m_nKeyScrollDirection = 4;
        CMessageRouter& router = m_app->GetMessageRouter();
        router.DeleteQueuedMessages();
        Buffer({SDLK_ESCAPE, SDLK_ESCAPE, SDLK_ESCAPE});
        // The end of the cutscene, once (the area has no script object for the trigger and the pass).
        int ends = 0;
        for (int i = 0; i < router.GetQueuedCount(); ++i) ends += dynamic_cast<const CMessageCutsceneMode*>(router.GetQueued(i)) != nullptr;
        EXPECT_EQ(ends, skip != 0 ? 1 : 0);
        router.ProcessMessages();
        EXPECT_EQ(m_area->m_nKeyScrollDirection, 0);
        EXPECT_EQ(m_area->m_cViewport.m_bUserZoom, skip) << int(skip);
        EXPECT_EQ(game.m_nInterfaceState == CScreenWorld::kStateCutscene, skip == 0) << int(skip);
    }
}

// With Ctrl held and the cheat keys off no binding matches, but the fixed keys work: Ctrl+F3
// presses the action bar's third button with the context bar up, Ctrl+Space pauses.
TEST_F(WorldKeyTableTest, CtrlMatchesNoBindingButTheFixedKeysWork) {
    CVelGame& game = Game();
    UIPushMenu("WORLD_ACTIONBAR");
    UIPushMenu("WORLD_CONTEXT_BAR");
    game.m_actionBar.m_nLastButton = 0;
    game.m_actionBar.m_buttons[2].m_bDisabled = 0;
    SDL_SetModState(KMOD_LCTRL);
    Buffer({0x4000003C, 'k', SDLK_SPACE});
    EXPECT_EQ(game.m_actionBar.m_nLastButton, 2);
    EXPECT_FALSE(UIIsMenuOnStack("WORLD_COMBATLOG"));
    EXPECT_TRUE(game.m_bPaused);
    EXPECT_FALSE(World().m_bCheatConsoleOpen);
    // With the cheats on Ctrl+Space opens the console instead.
    game.m_options.m_bCheatsEnabled = 1;
    Buffer({SDLK_SPACE});
    EXPECT_TRUE(World().m_bCheatConsoleOpen);
    EXPECT_TRUE(UIIsMenuOnStack("cheatConsole"));
    EXPECT_EQ(Eval("type(luaEditObjectId)"), "userdata");
    Buffer({SDLK_SPACE});
    EXPECT_FALSE(World().m_bCheatConsoleOpen);
    EXPECT_TRUE(game.m_bPaused) << "the console's key is no pause";
    UIPopMenu("WORLD_CONTEXT_BAR");
    UIPopMenu("WORLD_ACTIONBAR");
}

// The party's group keys and the zoom keys at their limits.
TEST_F(WorldKeyTableTest, GroupKeysAndZoomLimits) {
    CVelGame& game = Game();
    for (int place = 0; place < 3; ++place) Member(place, m_area, CPosition{1000 + 300 * place, 700});
    Buffer({'6'});
    EXPECT_EQ(game.m_selectedGroup.GetCount(), 0) << "the second triple needs four members";
    Buffer({'5'});
    EXPECT_EQ(game.m_selectedGroup.GetCount(), 3);
    game.m_nCharacterCount = 1;
    game.UnselectAll();
    Buffer({'5'});
    ASSERT_EQ(game.m_selectedGroup.GetCount(), 1);
    EXPECT_EQ(game.m_selectedGroup.GetFirstId(), game.GetCharacterListId(0));
    View().SetViewPosition(0, 0, true);
    Buffer({'5'});
    EXPECT_EQ(game.m_selectedGroup.GetCount(), 1);
    EXPECT_LT(std::abs(View().GetViewPosition().x + View().GetViewWidth() / 2 - 1000), 40) << "centred on portrait 0";

    g_fMinZoom = 0.5f;
    g_fMaxZoom = 1.4f;
    struct Case {
        float start;
        int key;
        bool userZoom;
        float zoom;
    };
    for (const Case& c : {Case{1.0f, '=', true, 1.05f}, Case{1.38f, '=', true, 1.4f}, Case{0.52f, '-', true, 0.5f},
                          Case{1.0f, '-', true, 0.95f}, Case{1.0f, '=', false, 1.0f}}) {
        View().m_bUserZoom = 1;
        View().SetZoom(c.start, true);
        View().m_bUserZoom = c.userZoom ? 1 : 0;
        Buffer({c.key});
        EXPECT_NEAR(View().m_fZoom, c.zoom, 0.001f) << c.start << " " << char(c.key);
    }
}

// In a conversation the digits pick the reply of that number only while getResponsePickable
// answers false or nil; Return steps only while the continue button may be clicked.
TEST_F(WorldKeyTableTest, DigitsPickRepliesOnlyWhileTheScriptDoesNot) {
    CVelGame& game = Game();
    CScreenWorld& world = World();
    game.m_nInterfaceState = 386;
    world.m_bConversationShown = 1;
    world.m_bInControlOfDialog = 1;
    auto* state = new CDialogueState();
    for (uint8_t number : {3, 1, 2}) {
        auto* reply = new CDialogueTransition();
        reply->m_nReplyNumber = number;
        state->SetAtGrow(state->GetSize(), reply);
    }
    world.m_dialogue.m_states.SetAtGrow(world.m_dialogue.m_states.GetSize(), state);
    world.m_dialogue.m_nCurrentState = 0;
    struct Case {
        const char* pickable;
        int key;
        int32_t chosen;
    };
    for (const Case& c : {Case{"nil", '1', 1}, Case{"false", SDLK_KP_2, 2}, Case{"true", '1', -1}, Case{"nil", '7', -1},
                          Case{"nil", '3', 0}}) {
        Run(std::string("function getResponsePickable() return ") + c.pickable + " end");
        world.m_dialogue.m_nChosenReply = -1;
        Buffer({c.key});
        EXPECT_EQ(world.m_dialogue.m_nChosenReply, c.chosen) << c.pickable << " " << c.key;
    }
    Run("function getDialogButtonClickable() return false end");
    world.m_nChosenReply = 4;
    world.m_dialogue.m_nChosenReply = -1;
    Buffer({SDLK_RETURN});
    EXPECT_EQ(world.m_dialogue.m_nChosenReply, -1);
    Run("function getDialogButtonClickable() return true end");
    Buffer({SDLK_RETURN});
    EXPECT_EQ(world.m_dialogue.m_nChosenReply, 4);
    world.m_bConversationShown = 0;
}

}  // namespace test

namespace test {

// The quick save of a party on its way into the area saves nothing and says nothing; refused in a
// conversation, nothing is saved either.
TEST_F(WorldKeyTableTest, AQuickSaveInTransitionSaysNothing) {
    CVelGame& game = Game();
    game.m_sSaveName = "before";
    m_area->m_bInTransition = 1;
    Calls();
    World().OnQuickSaveButtonClick(false);
    EXPECT_EQ(Calls().find("addDialogMessage"), std::string::npos);
    EXPECT_EQ(std::string(game.m_sSaveName.c_str()), "before");
    m_area->m_bInTransition = 0;
    World().OnQuickSaveButtonClick(false);
    EXPECT_NE(std::string(game.m_sSaveName.c_str()), "before") << "out of the transition the quick-save name is taken";
    game.m_sSaveName = "before";
    World().m_bConversationShown = 1;
    game.m_nInterfaceState = 386;
    World().OnQuickSaveButtonClick(false);
    EXPECT_EQ(std::string(game.m_sSaveName.c_str()), "before");
    World().m_bConversationShown = 0;
}

}  // namespace test

namespace test {

// The release commands: the sidebars and the party AI on key release, under their gates (no
// cheat console, the interface state exactly 0xFFFFFFFF); the press alone does nothing of them.
TEST_F(WorldKeyTableTest, ReleaseCommandsUnderTheirGates) {
    CVelGame& game = Game();
    Run("function toggleSidebar(side) calls[#calls + 1] = 'toggleSidebar ' .. side end");
    game.SetKeyBinding('[', 30);
    game.SetKeyBinding(']', 25);
    game.SetKeyBinding('y', 29);
    struct Case {
        int32_t state;
        bool console;
        bool run;
    };
    for (const Case& c : {Case{-1, false, true}, Case{1, false, false}, Case{-1, true, false}}) {
        game.m_nInterfaceState = c.state;
        World().m_bCheatConsoleOpen = c.console ? 1 : 0;
        game.m_bPartyAI = 0;
        Calls();
        Buffer({'[', ']', 'y'});
        EXPECT_EQ(game.m_bPartyAI, 0) << "not on the press";
        int n = 0;
        for (int key : {'[', ']', 'y'}) World().GetVirtualKeyBuffer()[n++] = key;
        World().OnKeyUp(n);
        const std::string calls = Calls();
        EXPECT_EQ(calls.find("toggleSidebar LEFT") != std::string::npos, c.run) << c.state << calls;
        EXPECT_EQ(calls.find("toggleSidebar RIGHT") != std::string::npos, c.run) << c.state << calls;
        EXPECT_EQ(game.m_bPartyAI, c.run ? 1 : 0) << c.state;
    }
    World().m_bCheatConsoleOpen = 0;
}

// The weapon keys over items of the item writer and the sample's slot groups: weapons 10-13, the
// quiver 14-16.
class WorldWeaponKeysTest : public WorldKeyTableTest {
protected:
    void InstallFiles() override {
        Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                                         "WEAPONS 14 10 4 10 10\nQUIVERS 10 14 3 14 14\nFISTS 9 37 1 37 -1\n");
        const auto item = [this](const char* name, uint16_t type, uint32_t flags, uint8_t abilityType, uint8_t sides,
                                 uint8_t launcher) {
            SItemFile file;
            file.m_header.m_nItemType = type;
            file.m_header.m_dwFlags = flags;
            file.m_header.m_animation[0] = name[0];
            file.m_header.m_animation[1] = name[1];
            if (abilityType != 0) {
                CItemAbility a;
                a.m_nType = abilityType;
                a.m_nDiceThrown = 1;
                a.m_nDiceSides = sides;
                a.m_nLauncherRequired = launcher;
                file.m_abilities = {a};
            }
            const std::vector<uint8_t> bytes = WriteItemFile(file);
            Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
        };
        item("SWORD", 20, 0, 1, 6, 0);
        item("AXE", 25, 0, 1, 12, 0);
        item("CURSED", 20, 0x10, 1, 4, 0);
        item("BOW", 15, 0x2, 4, 0, 0);
        item("ARROWS", 5, 0, 2, 6, 1);
        item("FIST", 28, 0, 1, 2, 0);
    }
    void SetUp() override {
        WorldKeyTableTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
        SetActiveRuleBook(Game().m_ruleTables.get());
        Run("Velmora_SetKey(string.byte('1'), 37) Velmora_SetKey(string.byte('2'), 38) "
            "Velmora_SetKey(string.byte('m'), 22) Velmora_SetKey(string.byte('n'), 23)");
        m_member = Member(0, m_area);
        Put(37, "FIST");
        Put(10, "SWORD");
        Put(11, "AXE");
        m_member->m_inventory.m_selectedWeaponSlot = 10;
        Game().SelectAll(false);
        Game().m_actionBar.m_kinds[0] = 29;
        UIPushMenu("WORLD_ACTIONBAR");
    }
    void TearDown() override {
        SetActiveRuleBook(nullptr);
        g_nEngineMode = m_nOldMode;
        WorldKeyTableTest::TearDown();
    }
    CItemInstance* Put(int slot, const char* name) {
        m_member->m_inventory[slot].reset();
        if (name == nullptr) return nullptr;
        auto* item = new CItemInstance();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        m_member->m_inventory[slot].reset(item);
        return item;
    }
    // The weapon button n names the item of weapon slot 10 + n.
    void WeaponButton(int n) {
        CUsableAbility& record = m_member->m_quickButtons.m_weapons[n];
        record.m_ref.m_kind = CUsableAbilityRef::kKindItem;
        record.m_ref.m_slot = int16_t(10 + n);
        record.m_ref.m_abilityIndex = 0;
    }
    int Selected() const { return m_member->m_inventory.m_selectedWeaponSlot; }

    CGameSprite* m_member = nullptr;
    int m_nOldMode = 3;
};

// 37-40 take the weapon of their button from the weapon slots (not the quiver), and the input
// waits for the attack's target; a weapon that cannot be put away refuses with feedback 12.
TEST_F(WorldWeaponKeysTest, TheQuickWeaponKeysWieldTheirButtonsWeaponUnlessTheHeldOneIsLocked) {
    CVelGame& game = Game();
    Put(14, "ARROWS");
    WeaponButton(1);
    Buffer({'2'});
    EXPECT_EQ(Selected(), 11) << "the second weapon slot, not the quiver";
    EXPECT_EQ(game.m_nState, 2);
    EXPECT_EQ(game.m_nIconIndex, 12);

    game.SetState(0, 0);
    Put(10, "CURSED");
    m_member->m_inventory.m_selectedWeaponSlot = 10;
    const int feedbacks = m_member->m_nFeedbackCount;
    Buffer({'2'});
    EXPECT_EQ(Selected(), 10) << "a cursed weapon stays in hand";
    EXPECT_EQ(m_member->m_nLastFeedback, 12);
    EXPECT_EQ(m_member->m_nFeedbackCount, feedbacks + 1);
    EXPECT_EQ(game.m_nState, 0);
    // Its own button is no switch: the input still waits for a target.
    WeaponButton(0);
    Buffer({'1'});
    EXPECT_EQ(Selected(), 10);
    EXPECT_EQ(game.m_nState, 2);
}

// 22 takes the strongest melee weapon; 23 a ranged weapon with its ammunition, or without one the
// strongest melee weapon; neither without the action bar's kind-29 button.
TEST_F(WorldWeaponKeysTest, TheWeaponKeysTakeTheStrongestMeleeOrARangedWeapon) {
    Buffer({'m'});
    EXPECT_EQ(Selected(), 11) << "the axe's 1d12 over the sword's 1d6";
    Put(12, "BOW");
    Put(14, "ARROWS");
    Buffer({'n'});
    EXPECT_EQ(Selected(), 14) << "the quiver's arrows, shot from the bow";
    Put(12, nullptr);
    m_member->m_inventory.m_selectedWeaponSlot = 10;
    Buffer({'n'});
    EXPECT_EQ(Selected(), 11) << "no bow: the strongest melee weapon";
    m_member->m_inventory.m_selectedWeaponSlot = 10;
    Game().m_actionBar.m_kinds[0] = 0;
    Buffer({'m'});
    Game().m_actionBar.m_kinds[0] = 29;
    UIPopMenu("WORLD_ACTIONBAR");
    Buffer({'m'});
    EXPECT_EQ(Selected(), 10);
}


// The cheat keys' Z in engine mode 3: with Shift every spell for the hovered creature, without it
// the companions (none installed here, so the creature stays as it is). Without the debug option,
// or in another mode, Ctrl+Z is no command.
TEST_F(WorldKeyTableTest, CtrlZTeachesTheHoveredCreatureOnlyWithTheCheatKeysInModeThree) {
    const int oldMode = g_nEngineMode;
    g_nEngineMode = 3;
    std::unique_ptr<CDuskmantle> own;
    if (g_QRM == nullptr) own = std::make_unique<CDuskmantle>(nullptr);
    CGameSprite* hovered = Member(0, m_area);
    Game().m_selectedGroup.AddMember(*hovered);
    m_area->m_iHoverObject = hovered->m_id;
    const uint8_t before = hovered->m_objectSpecifier.m_class;
    ASSERT_NE(before, 18);
    struct Case {
        int debug, mode;
        SDL_Keymod mods;
        int klass;
    } cases[] = {
        {0, 3, SDL_Keymod(KMOD_LCTRL | KMOD_LSHIFT), before},
        {1, 2, SDL_Keymod(KMOD_LCTRL | KMOD_LSHIFT), before},
        {1, 3, KMOD_LCTRL, before},
        {1, 3, SDL_Keymod(KMOD_LCTRL | KMOD_LSHIFT), 18},
    };
    for (const Case& c : cases) {
        Game().m_options.m_bDebugMode = c.debug;
        World().m_bCheatKeys = 0;
        g_nEngineMode = c.mode;
        SDL_SetModState(c.mods);
        Buffer({'z'});
        EXPECT_EQ(hovered->m_objectSpecifier.m_class, c.klass) << c.debug << " " << c.mode << " " << int(c.mods);
    }
    Game().m_options.m_bDebugMode = 0;
    g_nEngineMode = oldMode;
}

}  // namespace test
