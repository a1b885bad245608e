// Menu input through the real event pump: events pushed into the media library's queue reach the
// menus before the screen, presses install their captures, and the keyboard moves the focus.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "platform/engine_events.h"
#include "core/app_fixture.h"
#include "core/settings/options_store.h"
#include "media/video/display_mode.h"
#include "screens/world/screen_world.h"
#include "ui/menu_system.h"
#include "ui/menus/item_press.h"
#include "ui/menus/menu_capture.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_navigation.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"

namespace test {
namespace {

using Calls = std::vector<std::string>;

// Runs a started application with a recording screen behind the menus. Tests load menu text, push
// menus by name and send events through the SDL queue, pumping right away so that the effects are
// there on the next line. Two records then tell who took the input: Log gives what menu actions
// wrote from Lua, and m_screen.Take gives what came through to the screen. Both are emptied by
// reading, so each check covers only what happened since the last one.
class MenuInput : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        m_screen.m_nWants = 1 | 2 | 8 | 16;
        Activate(m_screen);
        // Drops the calls recorded while the screen was activated, so a test sees only its own.
        m_screen.Take();
        RunLua("log = {} function record(text) log[#log + 1] = text end");
    }
    void TearDown() override {
        ResetMenuGlobals();
        // These flags are globals that tests set; the edit mode test, for one, ends with layout
        // editing on, which would change how later tests handle keys.
        g_bUiWaitingForKey = 0;
        g_bUiLayoutEditing = 0;
        AppTest::TearDown();
    }

    void Load(const std::string& text) { LoadMenuText(m_store, text); }
    void Push(const char* name) { ASSERT_TRUE(UIPushMenu(name)) << name; }
    CUIMenuItem& Item(const char* name) {
        CUIMenuItem* item = UILookupItem(name);
        EXPECT_NE(item, nullptr) << name;
        // An unknown name fails the test without stopping it, and the static item gives the
        // reference something to bind to.
        static CUIMenuItem s_none;
        return item != nullptr ? *item : s_none;
    }
    std::string Log() {
        lua_getglobal(L, "table");
        lua_getfield(L, -1, "concat");
        lua_getglobal(L, "log");
        lua_pushstring(L, ",");
        // The call takes the function and its two arguments and leaves one result above the
        // library table, hence the pop of two below.
        lua_call(L, 2, 1);
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 2);
        RunLua("log = {}");
        return text;
    }
    double Number(const char* expression) {
        const std::string text = std::string("return ") + expression;
        EXPECT_EQ(luaL_dostring(L, text.c_str()), 0);
        // lua_tonumber gives 0 for a value that is not a number, so an unset variable reads as 0
        // here.
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    // Window pixels of a logical point.
    void Window(int& x, int& y) { m_app->GetDisplayMode()->LogicalToWindow(x, y); }
    void Move(int x, int y) {
        Window(x, y);
        PushMotion(x, y);
        Pump();
    }
    void Button(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint8 clicks = 1) {
        Window(x, y);
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error. The assertion leaves only this helper, not the test that
        // called it.
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
    }
    // A count of 2 sends a single press and release that both carry the double click count; no
    // first click goes ahead of it.
    void Click(int x, int y, Uint8 clicks = 1) {
        Button(SDL_MOUSEBUTTONDOWN, x, y, SDL_BUTTON_LEFT, clicks);
        Button(SDL_MOUSEBUTTONUP, x, y, SDL_BUTTON_LEFT, clicks);
    }
    void Key(SDL_Keycode key, Uint16 mod = 0) {
        // Press and release are both queued before the one pump, unlike the mouse helper, which
        // pumps after each event.
        PushKey(SDL_KEYDOWN, key, mod);
        PushKey(SDL_KEYUP, key, mod);
        Pump();
    }
    // The event carries no position, so a test moves the pointer over its target first. Negative
    // steps scroll towards the end of the content.
    void Wheel(int steps) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = steps;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
    }
    // Only builds the event; the test hands it straight to the menu handler, so the queue and the
    // screen play no part.
    static SDL_Event Controller(Uint32 type, Uint8 button) {
        SDL_Event e{};
        e.type = type;
        e.cbutton.button = button;
        return e;
    }

    CRecordingEngine m_screen;
    UIMenuTextStore m_store;
};

// ---- routing ----

TEST_F(MenuInput, MotionReachesTheScreenAndHoverRunsEnterAndExit) {
    Load("menu { name 'M' button { name 'b' area 10 10 20 20 actionenter 'record(\"enter\")'"
         " actionexit 'record(\"exit\")' } }");
    Push("M");
    // The button spans 10 to 30 both ways, so the first two moves are inside and the third is
    // outside. Enter runs once for the two inner moves, while the screen still gets all three:
    // hovering does not consume motion.
    Move(15, 15);
    Move(20, 20);
    Move(100, 100);
    EXPECT_EQ(Log(), "enter,exit");
    EXPECT_EQ(m_screen.Take(), (Calls{"move 15,15", "move 20,20", "move 100,100"}));
    EXPECT_EQ(g_pUiHoveredItem, nullptr);
}

TEST_F(MenuInput, AnOverlaySwallowsClicksOutsideIt) {
    Load("menu { name 'O' label { area 0 0 10 10 } }");
    // The overlay is set directly and never pushed, so it is this pointer alone that stops the
    // click.
    g_pUiOverlayMenu = UIFindMenu("O", 0, 0);
    Click(200, 200);
    EXPECT_TRUE(m_screen.Take().empty());
    g_pUiOverlayMenu = nullptr;
    Click(200, 200);
    EXPECT_EQ(m_screen.Take(), (Calls{"ldown 200,200", "lup 200,200"}));
}

// A modal menu consumes every click that reaches it; a non-modal one passes those on none of its
// items to the menus below and then to the screen.
TEST_F(MenuInput, ModalMenusConsumeClicksOnNoneOfTheirItems) {
    Load("menu { name 'LOW' button { area 0 0 40 40 action 'record(\"low\")' } }"
         "menu { name 'TOP' modal lua 'topModal' button { area 100 100 10 10 } }");
    RunLua("topModal = false");
    Push("LOW");
    Push("TOP");
    // Neither point is on TOP's button. The first falls through to LOW's button, the second misses
    // both menus and reaches the screen.
    Click(20, 20);
    Click(300, 300);
    EXPECT_EQ(Log(), "low");
    EXPECT_EQ(m_screen.Take(), (Calls{"ldown 300,300", "lup 300,300"}));
    // TOP is already on the stack when this changes, so the test relies on the modal expression
    // being evaluated again for later clicks.
    RunLua("topModal = true");
    Click(20, 20);
    Click(300, 300);
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(m_screen.Take().empty());
}

TEST_F(MenuInput, TheLaterOfOverlappingItemsTakesThePressAndIgnoreEventsFallsThrough) {
    Load("menu { name 'M' button { name 'under' area 0 0 40 40 action 'record(\"under\")' }"
         " button { name 'over' area 10 10 40 40 action 'record(\"over\")' }"
         " button { name 'ghost' area 20 20 40 40 ignoreevents action 'record(\"ghost\")'"
         " actionenter 'record(\"ghost enter\")' } }");
    Push("M");
    // The three clicks lie on one, two and three buttons in turn. At 25,25 the ghost is the last
    // of them, but it takes neither the press nor the hover, so "over" gets both and "ghost enter"
    // is not recorded.
    Click(5, 5);
    Click(15, 15);
    Move(25, 25);
    Click(25, 25);
    EXPECT_EQ(Log(), "under,over,over");
    EXPECT_EQ(g_pUiHoveredItem, &Item("over"));
}

TEST_F(MenuInput, ADoubleClickRunsActiondblOrElseAction) {
    Load("menu { name 'M' button { area 0 0 20 20 action 'record(\"once\")' }"
         " button { area 30 0 20 20 action 'record(\"a\")' actiondbl 'record(\"dbl\")' } }");
    Push("M");
    // The first button has no actiondbl, so its plain action runs; the second has both, and only
    // actiondbl runs.
    Click(10, 10, 2);
    Click(40, 10, 2);
    EXPECT_EQ(Log(), "once,dbl");
}

TEST_F(MenuInput, EscapePopsTheTopMenuUnlessAModalOneIgnoresIt) {
    Load("menu { name 'A' label { area 0 0 5 5 } } menu { name 'B' label { area 0 0 5 5 } }"
         "menu { name 'C' modal ignoreesc label { area 0 0 5 5 } }");
    Push("A");
    Push("B");
    Key(SDLK_ESCAPE);
    EXPECT_EQ(UIIsMenuOnStack("B"), false);
    EXPECT_EQ(UIIsMenuOnStack("A"), true);
    Push("C");
    // C stays, and Escape does not go on to pop A beneath it either.
    Key(SDLK_ESCAPE);
    EXPECT_TRUE(UIIsMenuOnStack("C"));
    EXPECT_TRUE(UIIsMenuOnStack("A"));
}

TEST_F(MenuInput, EditKeysDoNothingWithUiEditModeOff) {
    m_screen.SetKeys({{SDLK_F5, 0}, {SDLK_F11, 0}, {SDLK_z, 0}});
    Load("menu { name 'A' label { area 0 0 5 5 } }");
    Push("A");
    m_screen.Take();
    for (SDL_Keycode key : {SDLK_F5, SDLK_F11}) Key(key);
    Key(SDLK_z, KMOD_LCTRL);
    EXPECT_EQ(g_bUiLayoutEditing, 0);
    // Three keys, each pressed and released, make six calls: with the mode off the screen gets
    // them all.
    EXPECT_EQ(m_screen.Take().size(), 6u);
    // The option takes effect on the next key, without reloading the menus or pushing them again.
    SetOption("Program Options", "UI Edit Mode", "1");
    Key(SDLK_F11);
    EXPECT_EQ(g_bUiLayoutEditing, 1);
}

// The key a binding waits for goes to the script alone; the keys it may not take bind 0.
TEST_F(MenuInput, AKeyBindingTakesTheNextKeyAlone) {
    m_screen.SetKeys({{SDLK_ESCAPE, 0}, {SDLK_b, 0}});
    RunLua("function setKey(code) record('key ' .. code) end");
    Load("menu { name 'A' button { area 0 0 5 5 on 'b' action 'record(\"hotkey\")' } }");
    Push("A");
    m_screen.Take();
    g_bUiWaitingForKey = 1;
    PushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    Pump();
    // The wait covers one key, so it has to be armed again for the second.
    g_bUiWaitingForKey = 1;
    PushKey(SDL_KEYDOWN, SDLK_b);
    Pump();
    // Escape is reported as 0 and leaves menu A open, while b is reported by its own code and does
    // not set off the hotkey of the same name.
    EXPECT_EQ(Log(), "key 0,key " + std::to_string(SDLK_b));
    EXPECT_TRUE(UIIsMenuOnStack("A"));
    EXPECT_TRUE(m_screen.Take().empty());
    EXPECT_EQ(g_bUiWaitingForKey, 0);
}

TEST_F(MenuInput, HotkeysGoByKeyName) {
    Load("menu { name 'A' button { area 0 0 5 5 on 'B' action 'record(\"b\")' }"
         " button { area 0 0 5 5 on 'return' action 'record(\"enter\")' }"
         " button { area 0 0 5 5 on 'c' clickable lua 'false' action 'record(\"c\")' } }");
    Push("A");
    // The name matches whatever its case, the keypad Enter counts as return, and the button that
    // is not clickable ignores its hotkey.
    Key(SDLK_b);
    Key(SDLK_KP_ENTER);
    Key(SDLK_c);
    EXPECT_EQ(Log(), "b,enter");
}

TEST_F(MenuInput, TheWheelScrollsWithinTheContent) {
    Load("menu { name 'A' text { name 't' area 0 0 40 40 scrollbar 'SBAR' } }");
    Push("A");
    CUIMenuItem& text = Item("t");
    // Content of 100 in an area of 40 leaves 60 to scroll, so the offset runs from -60 to 0. Three
    // steps move 45, or 15 each; three more would reach -90 and stop at -60, and ten back stop at
    // 0.
    text.m_nContentHeight = 100;
    Move(10, 10);
    Wheel(-3);
    EXPECT_EQ(text.m_nScrollOffset, -45);
    Wheel(-3);
    EXPECT_EQ(text.m_nScrollOffset, -60);
    Wheel(10);
    EXPECT_EQ(text.m_nScrollOffset, 0);
    // Only the motion got through to the screen; the wheel events were consumed by the menu.
    EXPECT_TRUE(m_screen.Take() == (Calls{"move 10,10"}));
}

TEST_F(MenuInput, AControllerConfirmPressReachesNoMenu) {
    Load("menu { name 'M' modal button { name 'b' area 0 0 5 5 action 'record(\"b\")' } }");
    Push("M");
    const CRectangle screen = UIGetSafeZone();
    EXPECT_TRUE(UIHandleMouseEvent(Controller(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_B), screen));
    // The modal menu consumes the press of B but reports the press of A as not handled. The
    // release of A is what clicks, and it acts on the focused item, which is set only between the
    // two.
    EXPECT_FALSE(UIHandleMouseEvent(Controller(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A), screen));
    g_pUiNavItem = &Item("b");
    EXPECT_TRUE(UIHandleMouseEvent(Controller(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_A), screen));
    EXPECT_EQ(Log(), "b");
}

TEST_F(MenuInput, PressingALabelLeavesTheActiveItem) {
    Load("menu { name 'M' button { name 'b' area 0 0 10 10 } label { area 20 0 10 10 } }");
    Push("M");
    Click(5, 5);
    // The label spans 20 to 30, so this press does land on it, yet the button stays the active
    // item.
    Click(25, 5);
    EXPECT_EQ(g_pUiActiveItem, &Item("b"));
}

// While the world screen hides the interface its menus take nothing; other screens keep theirs.
TEST_F(MenuInput, AnInterfaceHiddenOnTheWorldScreenTakesNoInput) {
    Load("menu { name 'M' modal label { area 0 0 5 5 } }");
    Push("M");
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    const CRectangle screen = UIGetSafeZone();
    UISetInterfaceHidden(1);
    // Hiding alone changes nothing while the recording screen is selected; the same click is
    // refused only after the world screen takes its place.
    EXPECT_TRUE(UIHandleMouseEvent(click, screen));
    m_app->SelectEngine(m_app->GetEngineWorld());
    EXPECT_FALSE(UIHandleMouseEvent(click, screen));
    UISetInterfaceHidden(0);
    EXPECT_TRUE(UIHandleMouseEvent(click, screen));
}

// The view moves up while the keyboard would cover the field being worked, and back when it
// closes; a field above the keyboard leaves the view alone.
TEST_F(MenuInput, TheOnScreenKeyboardKeepsTheWorkedFieldInView) {
    Load("menu { name 'M' text { name 'low' area 0 680 100 20 } text { name 'high' area 0 10 100 20 } }");
    Push("M");
    CDisplayMode* display = m_app->GetDisplayMode();
    const auto keyboard = [&](int height) {
        SDL_Event e{};
        e.type = kEventScreenKeyboard;
        // The event carries the height of the keyboard in its code field, and 0 stands for a
        // closed keyboard.
        e.user.code = height;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
    };
    // The button is held while the keyboard comes up, so this field is the one being worked; the
    // same goes for the low field further down.
    Button(SDL_MOUSEBUTTONDOWN, 50, 15);
    const int before = display->m_nViewportOffsetY;
    keyboard(300);
    EXPECT_EQ(display->m_nViewportOffsetY, before);
    Button(SDL_MOUSEBUTTONUP, 50, 15);
    Button(SDL_MOUSEBUTTONDOWN, 50, 690);
    keyboard(300);
    EXPECT_GT(display->m_nViewportOffsetY, 40);
    keyboard(0);
    EXPECT_EQ(display->m_nViewportOffsetY, 0);
}

TEST_F(MenuInput, ThePointTestAnswersForEnabledItemsOfInteractableMenus) {
    Load("menu { name 'M' interactable lua 'open' label { area 0 0 10 10 }"
         " label { area 20 0 10 10 enabled 'false' } }");
    Push("M");
    const CRectangle zone = UIGetSafeZone();
    // The point test takes screen coordinates, so the menu's own coordinates are offset by the
    // corner of the safe zone.
    const int x = zone.left, y = zone.top;
    RunLua("open = 1");
    EXPECT_TRUE(UIIsPointOverMenuItem(x + 5, y + 5));
    // This point is on the second label, which is disabled; the next one is on no label at all.
    EXPECT_FALSE(UIIsPointOverMenuItem(x + 25, y + 5));
    EXPECT_FALSE(UIIsPointOverMenuItem(x + 50, y + 5));
    // Zero closes the menu to the test although Lua itself treats 0 as true, so the value is
    // judged as a number here.
    RunLua("open = 0");
    EXPECT_FALSE(UIIsPointOverMenuItem(x + 5, y + 5));
}

// ---- captures ----

TEST_F(MenuInput, AButtonReleasedOffItClicksNothingAndEndsTheCapture) {
    Load("menu { name 'M' button { area 0 0 20 20 action 'record(\"click\")' } }");
    Push("M");
    Button(SDL_MOUSEBUTTONDOWN, 10, 10);
    EXPECT_EQ(g_pfnUiCapture, &UIButtonCapture);
    // The pointer leaves the button while the capture holds. The release then finds it outside, so
    // no action runs, but the capture ends all the same.
    Move(50, 50);
    Button(SDL_MOUSEBUTTONUP, 50, 50);
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(g_pfnUiCapture, nullptr);
}

TEST_F(MenuInput, HoldRunsFromTheTwentyFirstFrame) {
    Load("menu { name 'M' button { area 0 0 20 20 actionhold 'record(\"hold\")' } }");
    Push("M");
    Button(SDL_MOUSEBUTTONDOWN, 10, 10);
    // Twenty held frames pass without an action; from the next one on it runs once a frame until
    // the button is released.
    Frames(20);
    EXPECT_EQ(Log(), "");
    Frames(1);
    EXPECT_EQ(Log(), "hold");
    Frames(2);
    EXPECT_EQ(Log(), "hold,hold");
    Button(SDL_MOUSEBUTTONUP, 10, 10);
    Frames(2);
    EXPECT_EQ(Log(), "");
}

// Five positions over 100 pixels are centred at 10, 30, 50, 70 and 90; a tie goes to the lower.
TEST_F(MenuInput, ASliderTakesTheNearestPositionAndCountsItsActions) {
    Load("menu { name 'M' slider { name 's' area 0 0 100 10 settings 5 position 'pos' action 'record(pos)' } }");
    Push("M");
    RunLua("pos = 0");
    // The border between the positions centred at 30 and 50 is 40, so 41 gives position 2 and
    // exactly 40 falls back to 1.
    Button(SDL_MOUSEBUTTONDOWN, 41, 5);
    EXPECT_EQ(Number("pos"), 2);
    EXPECT_EQ(Log(), "2");
    Move(40, 5);
    EXPECT_EQ(Number("pos"), 1);
    // The drag that changes the position records the action twice, while the next one, to 35,
    // stays on position 1 and records it once.
    EXPECT_EQ(Log(), "1,1");
    Move(35, 5);
    EXPECT_EQ(Log(), "1");
    Button(SDL_MOUSEBUTTONUP, 35, 5);
    EXPECT_EQ(g_pfnUiCapture, nullptr);

    CUIMenuItem& slider = Item("s");
    UISliderNudge(slider, -1);
    EXPECT_EQ(Number("pos"), 0);
    // The position is already 0 and stops there; the two nudges together record a single action.
    UISliderNudge(slider, -1);
    EXPECT_EQ(Number("pos"), 0);
    EXPECT_EQ(Log(), "0");
}

// A slider without positions has no step: its position stays.
TEST_F(MenuInput, ASliderWithoutPositionsKeepsItsPosition) {
    Load("menu { name 'M' slider { area 0 0 100 10 settings lua 'count' position 'pos' } }");
    Push("M");
    for (const char* count : {"0", "-3"}) {
        // The count is a script expression, so both values can be tried on the one loaded menu.
        // The position starts at 3 each time and must survive the click.
        RunLua((std::string("pos = 3 count = ") + count).c_str());
        Click(70, 5);
        EXPECT_EQ(Number("pos"), 3) << count;
    }
}

TEST_F(MenuInput, DraggingTextScrollsItAndTheReleaseStillActs) {
    Load("menu { name 'M' text { name 't' area 0 0 60 40 scrollbar 'SBAR' action 'record(\"act\")' } }");
    Push("M");
    CUIMenuItem& text = Item("t");
    text.m_nContentHeight = 200;
    Button(SDL_MOUSEBUTTONDOWN, 10, 30);
    // Eight pixels from the press do not scroll yet; the ninth starts the drag. Scrolling is
    // measured from that point and not from the press, so going from 21 to 11 gives -10 rather
    // than -19.
    Move(10, 22);
    EXPECT_EQ(text.m_nScrollOffset, 0);
    Move(10, 21);
    Move(10, 11);
    EXPECT_EQ(text.m_nScrollOffset, -10);
    // Having dragged does not cancel the press: the release still runs the action, and it also
    // clears the dragging flag.
    Button(SDL_MOUSEBUTTONUP, 10, 11);
    EXPECT_EQ(Log(), "act");
    EXPECT_EQ(text.m_bScrollDragging, 0);
}

// The bar runs down the right 18 pixels: arrows of 20 at both ends, the knob of 14 in the track.
TEST_F(MenuInput, TheScrollKnobFollowsThePointerAndTheTrackJumps) {
    Load("menu { name 'M' text { name 't' area 0 0 60 140 scrollbar 'SBAR' } }");
    Push("M");
    CUIMenuItem& text = Item("t");
    // The content exceeds the area by 200. The track is 140 less the two arrows, 100, and the knob
    // of 14 can travel 86 of it.
    text.m_nContentHeight = 340;
    Button(SDL_MOUSEBUTTONDOWN, 50, 25);
    EXPECT_EQ(g_pfnUiCapture, &UIScrollKnobCapture);
    // From 25 to 72 is 47 pixels of travel, which scrolls 47 * 200 / 86 = 109 in whole numbers.
    // The move to 500 runs past the end and stops at the full 200.
    Move(50, 72);
    EXPECT_EQ(text.m_nScrollOffset, -(47 * 200 / 86));
    Move(50, 500);
    EXPECT_EQ(text.m_nScrollOffset, -200);
    Button(SDL_MOUSEBUTTONUP, 50, 500);
    EXPECT_EQ(g_pfnUiCapture, nullptr);
    // The knob is now at the bottom, so 70 hits the bare track. The knob is centred on the
    // pointer: 70 - 20 - 7 = 43 pixels of travel, half of 86, hence an offset of -100.
    Click(50, 70);
    EXPECT_EQ(text.m_nScrollOffset, -100);
}

// A tap presses and releases at once: the click of a tap, the double click of a double tap.
TEST_F(MenuInput, GesturesPressAndReleaseAtOnce) {
    Load("menu { name 'M' button { area 0 0 40 40 action 'record(\"click\")' actiondbl 'record(\"dbl\")'"
         " actionalt 'record(\"alt\")' } }");
    Push("M");
    for (Uint32 type : {kEventTap, kEventDoubleTap, kEventLongPress}) {
        int x = 20, y = 20;
        Window(x, y);
        SDL_Event e{};
        e.type = type;
        // The gesture events carry window pixels in the finger fields, so the point is converted
        // first, as for the mouse.
        e.tfinger.x = float(x);
        e.tfinger.y = float(y);
        e.tfinger.fingerId = 1;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        Pump();
        // Checked after each gesture, since a capture left behind would take the input of the next
        // one.
        EXPECT_EQ(g_pfnUiCapture, nullptr);
    }
    EXPECT_EQ(Log(), "click,dbl,alt");
    EXPECT_TRUE(m_screen.Take().empty());
}

// ---- navigation ----

TEST_F(MenuInput, ArrowsMoveTheFocusAndReturnClicksIt) {
    Load("menu { name 'M' button { name 'left' area 0 0 20 20 action 'record(\"left\")' }"
         " button { name 'right' area 100 0 20 20 action 'record(\"right\")' on 'return' } }");
    Push("M");
    // Nothing has the focus yet, and Left then starts from the right-hand button; the second Left
    // moves on to the other.
    Key(SDLK_LEFT);
    EXPECT_EQ(g_pUiNavItem, &Item("right"));
    Key(SDLK_LEFT);
    EXPECT_EQ(g_pUiNavItem, &Item("left"));
    // The button on the right has Return as its hotkey, but the focused button on the left gets
    // the click.
    Key(SDLK_RETURN);
    EXPECT_EQ(Log(), "left");
}

// 100 straight right scores 1/100, 50 right and 50 down 50/5000: the first met is kept; a named
// neighbour wins over any score.
TEST_F(MenuInput, EqualScoresKeepTheFirstAndNamedNeighboursWin) {
    Load("menu { name 'M' button { name 'from' area 0 0 10 10 action 'x()' }"
         " button { name 'diagonal' area 50 50 10 10 action 'x()' }"
         " button { name 'straight' area 100 0 10 10 action 'x()' }"
         " button { name 'named' area 0 300 10 10 action 'x()' } }");
    Push("M");
    g_pUiNavItem = &Item("from");
    // Both candidates score 1/100, as 50/5000 is the same, and "diagonal" comes before "straight"
    // in the menu.
    EXPECT_TRUE(UINavMove(1, 0));
    EXPECT_EQ(g_pUiNavItem, &Item("diagonal"));
    // This button lies straight below, with no distance to the right, so only its name can bring
    // the focus to it.
    Item("from").m_szNavRight = "named";
    // The first move left the focus on "diagonal", so it is put back before the second.
    g_pUiNavItem = &Item("from");
    EXPECT_TRUE(UINavMove(1, 0));
    EXPECT_EQ(g_pUiNavItem, &Item("named"));
}

}  // namespace
}  // namespace test
