// The viewport's geometry, clamp, scrolling, zoom, shake, message screen and lighting colour over
// a running game and world screen with the UI fixture script.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "screens/world_fixture.h"
#include "core/app/vastel_hollin.h"
#include "game/game_options.h"
#include "ui/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_parse.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "world/area/game_area.h"
#include "world/view/velmora.h"

// Points compare by both coordinates (found by argument lookup from gtest's comparisons).
static bool operator==(const CPosition& a, const CPosition& b) { return a.x == b.x && a.y == b.y; }

namespace test {
namespace {

class ViewportTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        m_oldWidth = g_nLogicalWidth;
        m_oldHeight = g_nLogicalHeight;
        g_nLogicalWidth = 1024;
        g_nLogicalHeight = 768;
        g_fMinZoom = 0.625f;
        g_fMaxZoom = 2.25f;
        for (const char* name : {"LEFT_SIDEBAR", "RIGHT_SIDEBAR", "WORLD_ACTIONBAR_LEFT", "WORLD_ACTIONBAR_LEFT_TABLET",
                                 "MESSAGE_SCREEN"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        // The clamp marks the edge on the application's cursor.
        if (m_app->m_pCursor == nullptr) m_app->m_pCursor = std::make_unique<CVelCursor>();
        m_area = LoadedArea(0, "AR0100");
        Game().SetVisibleArea(0);
    }
    void TearDown() override {
        g_nLogicalWidth = m_oldWidth;
        g_nLogicalHeight = m_oldHeight;
        g_bMessageScreenShown = 0;
        g_nMessageScreenEndTime = -1;
        WorldTest::TearDown();
        UIFreeAllItems();
    }
    CVelmora& View() { return m_area->m_cViewport; }
    CGameOptions& Options() { return Game().m_options; }
    void Size(int width, int height) {
        View().m_nAreaWidth = width;
        View().m_nAreaHeight = height;
    }
    CPosition At() const { return m_area->m_cViewport.GetViewPosition(); }

    CGameArea* m_area = nullptr;
    uint16_t m_oldWidth = 0;
    uint16_t m_oldHeight = 0;
};

TEST_F(ViewportTest, EveryConstructionFitsTheZoomLimitsToTheLogicalScreen) {
    struct Case {
        uint16_t width, height;
        float min, max;
    };
    for (const Case& c : {Case{1024, 768, 0.625f, 2.25f}, Case{1280, 720, 0.5f, 1.8f}, Case{2048, 768, 0.3125f, 1.125f},
                          Case{800, 1536, 0.3125f, 1.125f}}) {
        g_nLogicalWidth = c.width;
        g_nLogicalHeight = c.height;
        CVelmora view;
        EXPECT_FLOAT_EQ(g_fMinZoom, c.min) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(g_fMaxZoom, c.max) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(view.m_fZoom, 1.0f);
    }
    // Under "Zoom Lock" a new view starts at the UI scale; the message screen is cleared.
    Options().m_bZoomLock = 1;
    g_bMessageScreenShown = 1;
    CVelmora locked;
    EXPECT_FLOAT_EQ(locked.m_fZoom, Options().GetUIScaleFactor());
    EXPECT_EQ(g_bMessageScreenShown, 0);
    EXPECT_EQ(g_nMessageScreenEndTime, -1);
    EXPECT_EQ(locked.m_ptScrollDestination.x, -1);
}

TEST_F(ViewportTest, WithoutATileMapTheScreenRectangleStaysAsItWas) {
    CVelmora view;
    EXPECT_FALSE(view.SetScreenRect(CRectangle{0, 0, 640, 480}));
    EXPECT_EQ(view.m_rScreen.right, 0);
    EXPECT_FALSE(view.SetInitialScreenRect(CRectangle{0, 0, 640, 480}));
    EXPECT_EQ(view.m_bScreenRectChanged, 0);

    // With one, the view rectangle is the screen rectangle times the zoom, and a pending
    // destination moves with the view's corner.
    View().m_fZoom = 1.5f;
    View().m_ptScrollDestination = CPosition{300, 200};
    ASSERT_TRUE(View().SetScreenRect(CRectangle{10, 20, 650, 500}));
    EXPECT_EQ(View().m_rView.left, 15);
    EXPECT_EQ(View().m_rView.top, 30);
    EXPECT_EQ(View().m_rView.right, 975);
    EXPECT_EQ(View().m_rView.bottom, 750);
    EXPECT_EQ(View().m_ptScrollDestination.x, 315);
    EXPECT_EQ(View().m_ptScrollDestination.y, 230);
}

TEST_F(ViewportTest, ConversionsBetweenScreenAndWorldPoints) {
    View().SetViewPosition(100, 50, true);
    EXPECT_EQ(View().WorldToScreen(CPosition{150, 80}), (CPosition{50, 30}));
    EXPECT_EQ(View().WorldToScreen(CPosition{100 + 1024, 50 + 768}), (CPosition{1024, 768}));  // edges inside
    EXPECT_EQ(View().WorldToScreen(CPosition{99, 80}), (CPosition{-1, -1}));
    EXPECT_EQ(View().WorldToScreen(CPosition{150, 50 + 769}), (CPosition{-1, -1}));

    m_app->m_ptPointer = CPosition{2000, 2000};
    EXPECT_EQ(View().ScreenToWorld(CPosition{50, 30}), (CPosition{150, 80}));
    EXPECT_EQ(View().ScreenToWorld(CPosition{1025, 30}), (CPosition{-1, -1}));

    // The menu test asks where the mouse rests, not about the point converted.
    UIMenuTextStore store;
    int32_t errors = 0;
    const std::string text = "menu { name 'HOVER' label { area 0 0 200 200 } }";
    UIParseMenuText(text.data(), text.size(), store, true, &errors);
    ASSERT_EQ(errors, 0);
    UIBuildNameTable();
    UIComputeMenuSizes();
    ASSERT_TRUE(UIPushMenu("HOVER"));
    const CRectangle zone = UIGetSafeZone();
    m_app->m_ptPointer = CPosition{zone.left + 10, zone.top + 10};
    ASSERT_TRUE(UIIsPointOverMenuItem(m_app->m_ptPointer.x, m_app->m_ptPointer.y));
    EXPECT_EQ(View().ScreenToWorld(CPosition{500, 500}), (CPosition{-1, -1}));
    m_app->m_bTouchUI = 1;
    EXPECT_EQ(View().ScreenToWorld(CPosition{500, 500}), (CPosition{600, 550}));
    m_app->m_bTouchUI = 0;
    m_app->m_ptPointer = CPosition{zone.left + 300, zone.top + 10};
    EXPECT_EQ(View().ScreenToWorld(CPosition{500, 500}), (CPosition{600, 550}));

    // Window points map proportionally into the zoomed view, never below 0.
    Size(5000, 5000);
    View().m_fZoom = 2.0f;
    View().SetScreenRect(CRectangle{0, 0, 1024, 768});
    View().SetViewPosition(0, 0, true);
    EXPECT_EQ(View().WindowPointToView(CPosition{512, 384}), (CPosition{1024, 768}));
    EXPECT_EQ(View().WindowPointToView(CPosition{-40, 10}), (CPosition{0, 20}));
    EXPECT_EQ(View().WindowPointToWorld(CPosition{100, 100}), (CPosition{200, 200}));
}

TEST_F(ViewportTest, TheClampKeepsTheViewInsideTheAreaAndTheMenus) {
    View().SetViewPosition(-50, 3000, true);
    EXPECT_EQ(At(), (CPosition{0, 1500 - 768}));
    EXPECT_EQ(m_area->m_nScrollDirection, 9);
    EXPECT_EQ(m_app->GetCursor()->GetCursor(), 6);
    EXPECT_EQ(View().m_ptFine.x, 0);

    // The sidebars and the action bar widen the range by their scaled extents.
    Run("areaItems.leftSidebarBackground = {0, 0, 200, 768} areaItems.rightSidebarBackground = {0, 0, 150, 768}"
        " areaItems.WORLD_ACTIONBAR_LEFT = {0, 0, 1024, 120} areaItems.WORLD_ACTIONBAR_LEFT_TABLET = {0, 0, 1024, 90}");
    for (const char* menu : {"LEFT_SIDEBAR", "RIGHT_SIDEBAR", "WORLD_ACTIONBAR", "WORLD_ACTIONBAR_LEFT"})
        ASSERT_TRUE(UIPushMenu(menu)) << menu;
    View().SetViewPosition(-500, 3000, true);
    EXPECT_EQ(At(), (CPosition{-200, 1500 + 120 - 768}));
    View().SetViewPosition(5000, 0, true);
    EXPECT_EQ(At().x, 2000 + 150 - 1024);
    Options().m_bUseTouchActionbar = 1;
    View().SetViewPosition(0, 3000, true);
    EXPECT_EQ(At().y, 1500 - 768) << "the tablet bar is not on the stack";
    ASSERT_TRUE(UIPushMenu("WORLD_ACTIONBAR_LEFT_TABLET"));
    View().SetViewPosition(0, 3000, true);
    EXPECT_EQ(At().y, 1500 + 90 - 768);
    View().m_fZoom = 0.5f;
    View().SetScreenRect(CRectangle{0, 0, 1024, 768});
    View().SetViewPosition(-500, 0, true);
    EXPECT_EQ(At().x, -100);

    // "Show Black Space" lets the view out half a view beyond every edge.
    View().m_fZoom = 1.0f;
    View().SetScreenRect(CRectangle{0, 0, 1024, 768});
    Options().m_bShowBlackSpace = 1;
    View().SetViewPosition(-900, -900, true);
    EXPECT_EQ(At(), (CPosition{-512, -384}));
    View().SetViewPosition(5000, 5000, true);
    EXPECT_EQ(At(), (CPosition{2000 + 512 - 1024, 1500 + 384 - 768}));
}

TEST_F(ViewportTest, AnAreaNarrowerThanTheViewIsCentredWithoutTheEdgeCursor) {
    struct Case {
        int width, height;
        int direction, expected, cursorDirection;  // cursor -1: the edge cursor
    };
    const Case cases[] = {
        {800, 1500, 2, 1, 0},   // x centred: up-right becomes up
        {800, 1500, 6, 5, 4},   // down-left becomes down
        {800, 1500, 3, 9, -1},  // right is blocked
        {2000, 600, 4, 3, 2},   // y centred: down-right becomes right
        {2000, 600, 8, 7, 6},   // up-left becomes left
        {2000, 600, 5, 9, -1},  // down is blocked
    };
    for (const Case& c : cases) {
        Size(c.width, c.height);
        m_area->m_nScrollDirection = c.direction;
        m_app->GetCursor()->SetCursor(0, true);
        View().SetViewPosition(0, 0, true);
        const CPosition expected{c.width < 1024 ? (c.width - 1024) >> 1 : 0, c.height < 768 ? (c.height - 768) >> 1 : 0};
        EXPECT_EQ(At(), expected) << c.width << "x" << c.height;
        EXPECT_EQ(m_area->m_nScrollDirection, c.expected) << c.direction;
        if (c.cursorDirection < 0) {
            EXPECT_EQ(m_app->GetCursor()->GetCursor(), 6) << c.direction;
        } else {
            EXPECT_EQ(m_app->GetCursor()->GetCursor(), CVelCursor::kScroll) << c.direction;
            EXPECT_EQ(m_app->GetCursor()->m_nScrollDirection, c.cursorDirection) << c.direction;
        }
    }
    EXPECT_EQ((800 - 1024) >> 1, -112);
}

TEST_F(ViewportTest, ScrollDestinationsAreClampedUnlessBlackSpaceShows) {
    View().SetScrollDestination(CPosition{-50, 99999}, 1234);
    EXPECT_EQ(View().m_ptScrollDestination, (CPosition{0, 1500}));
    EXPECT_EQ(View().m_nLastScrollTime, 1234u);
    View().m_bUnclampedDestination = 1;
    View().SetScrollDestination(CPosition{-50, 99999}, 1234);
    EXPECT_EQ(View().m_ptScrollDestination, (CPosition{-50, 99999}));
    View().m_bUnclampedDestination = 0;
    Options().m_bShowBlackSpace = 1;
    View().SetScrollDestination(CPosition{-50, 99999}, 1234);
    EXPECT_EQ(View().m_ptScrollDestination, (CPosition{-50, 99999}));
}

TEST_F(ViewportTest, KeyboardAndEdgeScrollingMoveByElapsedTimeAndSpeed) {
    Size(8000, 8000);
    Options().m_scrollSpeed = 20;
    Options().m_nKeyBoardScrollAmount = 30;
    struct Case {
        float zoom;
        int direction;
        uint32_t elapsed;  // ms; 4000000000: the clock went back
        uint8_t ramp;
        bool keyboard;
        int dx, dy;
    };
    const Case cases[] = {
        {2.25f, 3, 100, 0, false, 40, 0},    // 20 px per 50 ms at the maximum zoom
        {2.25f, 5, 100, 0, false, 0, 30},    // three quarters up and down
        {2.25f, 4, 100, 0, false, 30, 20},   // diagonal
        {2.25f, 8, 100, 0, false, -30, -20},
        {2.25f, 7, 600, 0, false, -200, 0},  // more than 500 ms counts as 500
        {2.25f, 3, 500, 0, false, 200, 0},
        {2.25f, 3, 4000000000u, 0, false, 200, 0},
        {1.0f, 3, 100, 0, false, 16, 0},     // zoomed in: 20 / 2.25 = 8 px per 50 ms
        {2.25f, 3, 100, 5, false, 26, 0},    // ramp 5: 20 x 10 / 15 = 13
        {2.25f, 3, 100, 0, true, 60, 0},     // keyboard direction: the keyboard amount
        {4.0f, 3, 100, 0, false, 40, 0},     // a forced zoom past the maximum scrolls as at it
        {2.25f, 9, 100, 0, false, 0, 0},
        {2.25f, 0, 100, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        View().m_fZoom = c.zoom;
        View().SetScreenRect(CRectangle{0, 0, 1024, 768});
        View().SetViewPosition(3000, 3000, true);
        View().m_ptScrollDestination = CPosition{10, 10};
        View().m_nKeyScrollRamp = c.ramp;
        m_area->m_nKeyScrollDirection = c.keyboard ? c.direction : 0;
        View().m_nLastScrollTime = 10000;
        View().ScrollInDirection(c.direction, 10000 + c.elapsed);
        EXPECT_EQ(At(), (CPosition{3000 + c.dx, 3000 + c.dy})) << c.zoom << " d" << c.direction << " " << c.elapsed;
        EXPECT_EQ(View().m_nLastScrollTime, 10000 + c.elapsed);
        if (c.direction % 9 != 0) EXPECT_EQ(View().m_ptScrollDestination.x, -1);
    }
    // Each step starts again from the view position: steps of less than a pixel move nothing.
    View().m_fZoom = 2.25f;
    View().SetScreenRect(CRectangle{0, 0, 1024, 768});
    View().SetViewPosition(3000, 3000, true);
    View().m_nLastScrollTime = 0;
    for (uint32_t t = 1; t <= 10; ++t) View().ScrollInDirection(3, t);
    EXPECT_EQ(At().x, 3000);
}

TEST_F(ViewportTest, ScrollingTowardsADestinationByJumpsAndGlides) {
    Size(8000, 6000);
    // Speed -4: a quarter of the way per call until an axis is closer than 4, then the jump.
    View().SetViewPosition(1000, 2000, true);
    View().SetScrollDestination(CPosition{3000, 2500}, 0);
    View().ScrollTowards(3000, 2500, -4, 0);
    EXPECT_EQ(At(), (CPosition{1500, 2125}));
    EXPECT_NE(View().m_ptScrollDestination.x, -1);
    int calls = 1;
    while (View().m_ptScrollDestination.x != -1 && calls < 100) {
        const CPosition before = At();
        View().ScrollTowards(3000, 2500, -4, 0);
        ++calls;
        if (View().m_ptScrollDestination.x != -1) {
            EXPECT_GE(std::abs(before.x - 3000), 4);
            EXPECT_GE(std::abs(before.y - 2500), 4);
        }
    }
    EXPECT_EQ(At(), (CPosition{3000, 2500}));
    EXPECT_LT(calls, 30);
    EXPECT_EQ(View().m_ptFine.x, 3000 * CVelmora::kFine);

    // Speed 0 jumps (clamped).
    View().SetScrollDestination(CPosition{90000, 10}, 0);
    View().ScrollTowards(90000, 10, 0, 0);
    EXPECT_EQ(At(), (CPosition{8000 - 1024, 10}));
    EXPECT_EQ(View().m_ptScrollDestination.x, -1);

    // Speed 10 glides 20 px per 100 ms sideways, 15 x 10 diagonally, and arrives exactly.
    View().SetViewPosition(1000, 1000, true);
    View().m_nLastScrollTime = 0;
    View().ScrollTowards(1100, 1000, 10, 100);
    EXPECT_EQ(At(), (CPosition{1020, 1000}));
    View().ScrollTowards(1100, 1100, 10, 200);
    EXPECT_EQ(At(), (CPosition{1035, 1010}));
    View().SetScrollDestination(CPosition{1040, 1012}, 200);
    View().ScrollTowards(1040, 1012, 10, 900);  // 500 ms: well within reach
    EXPECT_EQ(At(), (CPosition{1040, 1012}));
    EXPECT_EQ(View().m_ptScrollDestination.x, -1);
    // Vertically the glide moves the fine y and snaps x.
    View().ScrollTowards(1040, 900, 10, 1000);
    EXPECT_EQ(At(), (CPosition{1040, 997}));
}

TEST_F(ViewportTest, SetZoomRaisesToTheMinimumWhileAdjustingStaysInsideTheLimits) {
    View().SetZoom(0.3f, true);
    EXPECT_FLOAT_EQ(View().m_fZoom, 0.625f);
    View().SetZoom(5.0f, true);
    EXPECT_FLOAT_EQ(View().m_fZoom, 5.0f);
    EXPECT_EQ(Game().m_nZoomValue, 500);
    EXPECT_EQ(View().m_bZoomSet, 1);
    View().SetZoom(1.0f, true);
    View().AdjustZoom(10.0f);
    EXPECT_FLOAT_EQ(View().m_fZoom, 2.25f);
    View().AdjustZoom(-10.0f);
    EXPECT_FLOAT_EQ(View().m_fZoom, 0.625f);
    m_area->SetZoom(5.0f, true);
    EXPECT_FLOAT_EQ(View().m_fZoom, 2.25f);
    EXPECT_EQ(View().m_rView.right, 2304);
    View().SetZoom(0.0f, false);
    EXPECT_EQ(View().m_bZoomSet, 0);
    EXPECT_FLOAT_EQ(View().m_fZoom, 2.25f);

    // With the player's zoom off the wheel does nothing and a plain set falls back to the UI scale.
    View().EnableUserZoom(false);
    EXPECT_FLOAT_EQ(View().m_fZoom, Options().GetUIScaleFactor());
    EXPECT_EQ(Game().m_nUserZoom, 0);
    View().AdjustZoom(0.5f);
    EXPECT_FLOAT_EQ(View().m_fZoom, Options().GetUIScaleFactor());
    View().SetZoom(1.7f, true);
    EXPECT_FLOAT_EQ(View().m_fZoom, 1.7f);
    View().EnableUserZoom(true);
    EXPECT_FLOAT_EQ(View().m_fZoom, 2.25f) << "the player's zoom comes back";

    // "Zoom Lock": only force changes it.
    Options().m_bZoomLock = 1;
    View().SetZoom(1.2f, false);
    EXPECT_FLOAT_EQ(View().m_fZoom, 2.25f);
    View().SetZoom(1.2f, true);
    EXPECT_FLOAT_EQ(View().m_fZoom, 1.2f);
    View().ApplyZoomLock();
    EXPECT_FLOAT_EQ(View().m_fZoom, Options().GetUIScaleFactor());
}

TEST_F(ViewportTest, AZoomChangeKeepsTheCentreAndRelaxingDriftsBackIntoRange) {
    View().m_fZoom = 1.0f;
    View().SetViewPosition(500, 400, true);
    View().SetZoom(0.75f, true);
    EXPECT_EQ(View().GetViewWidth(), 768);
    EXPECT_EQ(At(), (CPosition{500 + 512 - 384, 400 + 384 - 288}));
    EXPECT_EQ(View().m_ptFine.x, (500 + 512 - 384) * CVelmora::kFine);
    View().SetZoom(1.0f, true);
    EXPECT_EQ(At(), (CPosition{500, 400}));

    // FitZoom makes the given world size fill the logical screen.
    View().FitZoom(2048.0f, 3072.0f);
    EXPECT_FLOAT_EQ(View().m_fZoom, 2.0f);

    // Relaxing: half-way back to 1.4 (or 0.55), unless the zoom was set explicitly.
    View().m_bZoomSet = 0;
    View().RelaxZoom();
    EXPECT_FLOAT_EQ(View().m_fZoom, 1.7f);
    EXPECT_EQ(View().m_bZoomSet, 0);
    View().SetZoom(2.0f, true);
    View().RelaxZoom();
    EXPECT_FLOAT_EQ(View().m_fZoom, 2.0f);
    View().SaveZoom();
    View().SetZoom(1.0f, true);
    View().RestoreSavedZoom();
    EXPECT_FLOAT_EQ(View().m_fZoom, 2.0f);
}

TEST_F(ViewportTest, AShakeOffsetsTheFrameAndPutsTheViewBack) {
    Game().m_worldTimer.m_bActive = 1;
    Game().m_worldTimer.m_gameTime = 4;  // bit 2: the amplitude only flips
    View().SetViewPosition(500, 400, true);
    View().StartScreenShake(4, CPosition{8, -6});
    EXPECT_EQ(View().m_ptShakeDecrease, (CPosition{2048, 1536}));
    View().ApplyScreenShake();
    EXPECT_EQ(At(), (CPosition{508, 394}));
    EXPECT_EQ(View().m_ptShakeAmplitude, (CPosition{-8192, 6144}));
    View().EndScreenShake();
    EXPECT_EQ(At(), (CPosition{500, 400}));
    EXPECT_EQ(View().m_bShakeActive, 1);

    // While the world stands still nothing moves.
    Game().m_bWorldStop = 1;
    View().ApplyScreenShake();
    EXPECT_EQ(At(), (CPosition{500, 400}));
    Game().m_bWorldStop = 0;

    // Each step shrinks the size; at 0 on both axes the shake ends.
    Game().m_worldTimer.m_gameTime = 0;
    for (int i = 0; i < 12 && View().m_bShakeActive; ++i) {
        View().ApplyScreenShake();
        View().EndScreenShake();
    }
    EXPECT_EQ(View().m_bShakeActive, 0);
    EXPECT_EQ(At(), (CPosition{500, 400}));

    // A shake of no duration ends instead of dividing by zero.
    View().StartScreenShake(0, CPosition{3, 0});
    EXPECT_EQ(View().m_ptShakeDecrease, (CPosition{3072, 0}));
    View().ApplyScreenShake();
    View().EndScreenShake();
    View().ApplyScreenShake();
    View().EndScreenShake();
    EXPECT_EQ(View().m_bShakeActive, 0);
}

TEST_F(ViewportTest, TheMessageScreenShowsUntilItsTimeOrItsTextIsGone) {
    View().ShowMessageScreen(CResourceName("MSGPIC"), 42, 1000, 5000);
    EXPECT_EQ(g_bMessageScreenShown, 1);
    EXPECT_EQ(g_nMessageScreenEndTime, 6000);
    View().UpdateMessageScreen();
    EXPECT_TRUE(UIIsMenuOnStack("MESSAGE_SCREEN"));
    EXPECT_EQ(Eval("messageScreenText"), "42");
    View().UpdateMessageScreen();  // pushed once
    EXPECT_EQ(Stack().find("MESSAGE_SCREEN"), Stack().rfind("MESSAGE_SCREEN"));
    View().Update(6000);
    EXPECT_EQ(g_bMessageScreenShown, 1);
    View().Update(6001);
    EXPECT_EQ(g_bMessageScreenShown, 0);
    EXPECT_EQ(g_nMessageScreenEndTime, -1);
    EXPECT_FALSE(UIIsMenuOnStack("MESSAGE_SCREEN"));

    // Without a time it stays until the text reference is -1.
    View().ShowMessageScreen(CResourceName("MSGPIC"), 7, -1, 5000);
    View().Update(900000);
    EXPECT_EQ(g_bMessageScreenShown, 1);
    View().m_nMessageText = -1;
    View().UpdateMessageScreen();
    EXPECT_EQ(g_bMessageScreenShown, 0);

    // The ramp counts down once per tick.
    View().m_nKeyScrollRamp = 2;
    View().Update(0);
    View().Update(0);
    View().Update(0);
    EXPECT_EQ(View().m_nKeyScrollRamp, 0);
}

TEST_F(ViewportTest, TheLightingColourIsTheDarkerTintBrightenedByTheFlash) {
    struct Case {
        uint32_t weather, dayNight, flash;
        bool ignoreDayNight;
        uint32_t expected;
    };
    const Case cases[] = {
        {0xFFFFFF, 0xFFFFFF, 0, false, 0xFFFFFF},
        {0xFFFFFF, 0x405060, 0, false, 0x405060},
        {0x304080, 0x405060, 0, false, 0x304060},  // channel by channel the lower
        {0x304080, 0x405060, 0, true, 0x304080},   // the day/night colour left out
        {0xFFFFFF, 0x405060, 0x202020, false, 0x607080},
        {0xFFFFFF, 0xF0F0F0, 0x303030, false, 0xFFFFFF},  // saturating
    };
    for (const Case& c : cases) {
        View().m_rgbWeatherTint = c.weather;
        View().m_rgbDayNight = c.dayNight;
        View().m_rgbFlash = c.flash;
        EXPECT_EQ(View().GetLightingColor(c.ignoreDayNight), c.expected) << std::hex << c.weather << " " << c.dayNight;
    }
}

TEST_F(ViewportTest, ReleaseResetsTheViewAsAtConstruction) {
    View().m_fZoom = 1.7f;
    View().SetViewPosition(300, 300, true);
    View().m_bUserZoom = 0;
    View().m_bWallOcclusion = 0;
    View().m_ptScrollDestination = CPosition{4, 4};
    View().Release();
    EXPECT_FLOAT_EQ(View().m_fZoom, 1.0f);
    EXPECT_EQ(View().m_bUserZoom, 1);
    EXPECT_EQ(View().m_bWallOcclusion, 1);
    EXPECT_EQ(View().m_ptScrollDestination.x, -1);
    EXPECT_EQ(View().GetViewPosition(), (CPosition{0, 0}));
    EXPECT_EQ(View().m_bTileMapLoaded, 0);
    EXPECT_FALSE(View().SetScreenRect(CRectangle{0, 0, 10, 10}));
}

}  // namespace
}  // namespace test
