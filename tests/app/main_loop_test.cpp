// The main loop driven through SDL's event queue under the offscreen video driver.
#include <gtest/gtest.h>

#include <SDL.h>

#include <lua.hpp>

#include "core/app_fixture.h"
#include "platform/engine_events.h"
#include "core/app/frame_rate.h"
#include "core/settings/options_store.h"
#include "core/app/platform_services.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "media/sound/sound_mixer.h"
#include "ui/cursor/vel_cursor.h"
#include "messages/engine_message.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/front_end/screen_boot.h"
#include "screens/front_end/screen_start.h"
#include "support/log_capture.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "world/paths/path_search_request.h"

using test::AppTest;
using test::CRecordingEngine;
using Calls = std::vector<std::string>;

namespace {

// SDL forms the keycode of a key without a character from its scancode with bit 30 set: 0x40000000
// plus 0x58, which is 88, the scancode of the keypad's Enter.
constexpr int kKeypadEnter = 0x40000058;

}  // namespace

// After start-up the boot screen heads the engine list but is no longer active: the start screen
// is, and it keeps the boot screen as its previous engine. No frame rate is set here, so 40 is the
// default that the frame counts and times in the other tests build on.
TEST_F(AppTest, SetUpHandsTheBootScreenOverToTheStartScreen) {
    Start();
    ASSERT_EQ(m_app->GetEngines().GetCount(), CVastelHollin::kScreenCount);
    EXPECT_EQ(m_app->GetEngines().GetHead(), m_app->GetEngineBoot());
    EXPECT_EQ(m_app->GetEngines().GetTail(), m_app->GetEngineMovies());
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineStart());
    EXPECT_EQ(m_app->GetEngineStart()->m_nEngineState, 3);
    EXPECT_EQ(m_app->GetEngineStart()->GetScreenMode(), 3);
    EXPECT_EQ(m_app->GetEngineStart()->m_pPreviousEngine, m_app->GetEngineBoot());
    EXPECT_EQ(m_app->m_bEngineReady, 1);
    EXPECT_EQ(m_app->m_bMainLoopStarted, 1);
    EXPECT_EQ(g_nFrameRate, 40u);
    EXPECT_EQ(&PlatformServices(), &m_app->GetPlatform());
}

// Both limits are inside the range. A value outside it is not clamped to the nearer limit: "5" and
// "120" leave the default of 40, as does "x", which is no number.
TEST_F(AppTest, MaximumFrameRateIsAcceptedFrom10To90) {
    const struct {
        const char* value;
        unsigned rate;
    } cases[] = {{"5", 40}, {"120", 40}, {"10", 10}, {"90", 90}, {"60", 60}, {"x", 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Start({"--set", "Program Options", "Maximum Frame Rate", c.value});
        EXPECT_EQ(g_nFrameRate, c.rate);
        // Each pass builds a whole application, so the old one is destroyed and then the back end
        // shut down before the next Start. After the last pass m_app is null when the test body
        // ends.
        m_app.reset();
        dimmShutdown();
    }
}

// The switch is matched without regard to case and takes exactly the three words after it, so
// --exitonerror behind them is still read as a switch of its own. The gamma option is a
// percentage: 120 becomes the factor 1.2 in the display mode.
TEST_F(AppTest, SetOnTheCommandLineStoresTheOptionBeforeAnythingReadsIt) {
    Start({"--SET", "Graphics", "Gamma", "120", "--exitonerror"});
    EXPECT_EQ(m_app->GetGame()->m_options.m_nGamma, 120);
    EXPECT_FLOAT_EQ(m_app->GetDisplayMode()->m_fGamma, 1.2f);
    EXPECT_EQ(m_app->m_bExitOnError, 1);
    // The settings file is looked at after a drawn frame, because changed options are written out
    // with the frames and not at the moment they are set.
    m_app->DrawFrame();
    EXPECT_NE(SettingsFile().find("SetPrivateProfileString(\"Graphics\", \"Gamma\", \"120\")"), std::string::npos);
}

TEST_F(AppTest, AnIncompleteSetIsRefused) {
    // The capture has to exist before Start, since the refusal is logged while the command line is
    // read.
    test::LogCapture log;
    Start({"--set", "Graphics", "Gamma"});
    EXPECT_TRUE(log.Contains("--set needs a section, a key and a value"));
    // A null pointer means that the key was never stored, which differs from a key stored with an
    // empty value.
    EXPECT_EQ(GetOption("Graphics", "Gamma"), nullptr);
}

TEST_F(AppTest, LaunchSwitchesComeFromTheCommandLine) {
    Start({"+host", "4000", "+name", "Tam Lin", "+connect", "10.0.0.1:5", "stray"});
    EXPECT_EQ(m_app->m_launch.m_bHost, 1);
    EXPECT_STREQ(m_app->m_launch.m_sPort.c_str(), "4000");
    EXPECT_STREQ(m_app->m_launch.m_sPlayerName.c_str(), "Tam Lin");
    // With +host on the same line, +connect leaves its flag at 0. Its address is still consumed as
    // an argument, or it would turn up in the leftover text below.
    EXPECT_EQ(m_app->m_launch.m_bConnect, 0);
    // Words that belong to no switch are gathered with a space before them, hence the leading
    // blank.
    EXPECT_STREQ(m_app->m_sLaunchOptions.c_str(), " stray");
}

TEST_F(AppTest, KeysRepeatByDelayAndRate) {
    Start();
    CRecordingEngine e;
    // The numbers after the key are the delay and the rate. With 4 and 2 the first event passes,
    // the next ones are held back until the count reaches 4, and from there every second event
    // passes: 1, 4, 6, 8.
    e.SetKeys({CKeyBinding('x', 4, 2), CKeyBinding('y', 255, 1)});
    Activate(e);
    // Held 'x': the media library repeats the key-down event; events 1, 4, 6 and 8 reach the screen.
    for (int i = 0; i < 8; ++i) PushKey(SDL_KEYDOWN, 'x', 0, i > 0);
    Pump();
    EXPECT_EQ(e.Take(), (Calls{"keydown 120", "keydown 120", "keydown 120", "keydown 120"}));
    // The count takes in the events that were held back too: eight arrived, four were delivered.
    EXPECT_EQ(e.m_keys[0].m_nRepeatCount, 8);

    // Another key restarts the held key's count: 'x' again is a first press.
    PushKey(SDL_KEYDOWN, 'y');
    PushKey(SDL_KEYDOWN, 'x', 0, 1);
    PushKey(SDL_KEYDOWN, 'x', 0, 1);
    Pump();
    // Of the two 'x' events only the first is delivered: the second brings the new count to 2,
    // still below the delay of 4.
    EXPECT_EQ(e.Take(), (Calls{"keydown 121", "keydown 120"}));

    // Delay 255: once per press however long it is held.
    for (int i = 0; i < 40; ++i) PushKey(SDL_KEYDOWN, 'y', 0, i > 0);
    PushKey(SDL_KEYUP, 'y');
    Pump();
    EXPECT_EQ(e.Take(), (Calls{"keydown 121", "keyup 121"}));
    // The release puts the count back to 0, so the next press counts as a first one again.
    EXPECT_EQ(e.m_keys[1].m_nRepeatCount, 0);
}

// Two cases are covered: a screen with no key table at all, and one whose table lacks the pressed
// key. Neither the press nor the release may reach the screen.
TEST_F(AppTest, UnboundKeysAndEnginesWithoutKeysGetNoKeyCalls) {
    Start();
    CRecordingEngine e;
    Activate(e);
    PushKey(SDL_KEYDOWN, 'x');
    PushKey(SDL_KEYUP, 'x');
    Pump();
    EXPECT_TRUE(e.Take().empty());
    e.SetKeys({CKeyBinding('a')});
    PushKey(SDL_KEYDOWN, 'b');
    Pump();
    EXPECT_TRUE(e.Take().empty());
}

TEST_F(AppTest, KeypadEnterOfTheDefaultTableIsDeliveredOnce) {
    Start();
    CRecordingEngine e;
    // InitDefaultKeyBindings writes through a bare pointer and is given no size, so the vector
    // must already hold the table's 104 entries.
    std::vector<CKeyBinding> table(104);
    InitDefaultKeyBindings(table.data());
    e.SetKeys(table);
    Activate(e);
    PushKey(SDL_KEYDOWN, kKeypadEnter);
    PushKey(SDL_KEYUP, kKeypadEnter);
    Pump();
    const std::string key = std::to_string(kKeypadEnter);
    EXPECT_EQ(e.Take(), (Calls{"keydown " + key, "keyup " + key}));
}

TEST_F(AppTest, ModifiersReachScreensThatWantThem) {
    Start();
    CRecordingEngine e;
    // These two bits ask for the Ctrl and Caps Lock calls. No key table is set, so the modifier
    // calls do not depend on a binding.
    e.m_nWants = 32 | 64;
    Activate(e);
    PushKey(SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL);
    PushKey(SDL_KEYUP, SDLK_RCTRL, KMOD_CAPS);
    Pump();
    // Each key event reports both modifiers, taken from its modifier field and not from the key
    // itself: the first carries only left Ctrl, giving 1 and 0, the second only Caps Lock, giving
    // 0 and 1.
    EXPECT_EQ(e.Take(), (Calls{"ctrl 1", "caps 0", "ctrl 0", "caps 1"}));
}

TEST_F(AppTest, AltEnterTogglesFullScreenAndWritesTheWindowOption) {
    Start();
    CRecordingEngine e;
    // Return is bound on purpose: without the binding an empty record would not show that the
    // toggle swallowed the key.
    e.SetKeys({CKeyBinding(SDLK_RETURN)});
    Activate(e);
    PushKey(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
    Pump();
    EXPECT_TRUE(e.Take().empty()) << "the toggle ends the event";
    ASSERT_NE(GetOption("Window", "Full Screen"), nullptr);
    // The option is compared with the display mode's own state, not with a fixed value, so the
    // check holds whichever state the toggle leads to.
    EXPECT_STREQ(GetOption("Window", "Full Screen"), m_app->GetDisplayMode()->IsFullScreen() ? "1" : "0");
    PushKey(SDL_KEYDOWN, SDLK_RETURN);
    Pump();
    EXPECT_EQ(e.Take(), (Calls{"keydown 13"}));
}

TEST_F(AppTest, DoubleClicksFollowTheWindowAndTheRectangle) {
    Start();
    CRecordingEngine e;
    // Bit 2 asks for the left button's calls and bit 8 for the right button's.
    e.m_nWants = 2 | 8;
    Activate(e);
    // The steps below are worked out from these two values, so the test stops here if they differ.
    // The window is counted in frames: 16 of them last 0.4 s at 40 frames per second.
    ASSERT_EQ(m_app->m_nDoubleClickWindow, 16u);
    ASSERT_EQ(m_app->m_nDoubleClickWidth, 4);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100);
    Pump();
    Frames(5);
    // Five frames is within the window of 16, and offsets of 2 and 1 pixels are within half the
    // width of 4, so this press makes a double click.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 102, 101);
    Pump();
    Frames(1);
    // A double click uses up the press before it. This third press, one frame later on the same
    // spot, therefore starts afresh as a plain press.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 102, 101);
    Pump();
    EXPECT_EQ(e.Take(), (Calls{"ldown 100,100", "ldbl 102,101", "ldown 102,101"}));

    // 3 pixels away is outside half the width of 4.
    Frames(2);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 105, 101);
    Pump();
    // Too late: 16 frames after the press.
    Frames(16);
    // The place is the same as for the press before, so only the elapsed time can keep this one
    // from being a double click.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 105, 101);
    Pump();
    EXPECT_EQ(e.Take(), (Calls{"ldown 105,101", "ldown 105,101"}));

    // The right button keeps its own timer; the middle button is not wanted.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    // The middle press falls between the two right ones and must not disturb their pairing.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 10);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 10);
    Pump();
    EXPECT_EQ(e.Take(), (Calls{"rdown 10,10", "rdbl 10,10", "rup 10,10"}));
}

TEST_F(AppTest, MouseMotionAndWheel) {
    Start();
    CRecordingEngine e;
    // Bit 1 asks for the motion calls and bit 16 for the wheel calls.
    e.m_nWants = 1 | 16;
    Activate(e);
    PushMotion(30, 40);
    // A motion event that repeats the last position gives no call; the next one differs by a
    // single pixel and does.
    PushMotion(30, 40);
    PushMotion(31, 40);
    PushMotion(500, 500, SDL_TOUCH_MOUSEID);  // made from touch: dropped
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -1;
    SDL_PushEvent(&wheel);
    // SDL_PushEvent copies the event into the queue, so the same structure can be changed and
    // pushed again. An event with a scroll of 0 is not dropped: it gives the second wheel call.
    wheel.wheel.y = 0;
    SDL_PushEvent(&wheel);
    Pump();
    EXPECT_EQ(e.Take(), (Calls{"move 30,40", "move 31,40", "wheel 0 1 3 0", "wheel 1 1 3 0"}));
}

// m_nWants is left alone here, unlike in the mouse tests: clicks made from gestures are delivered
// without the button bits.
TEST_F(AppTest, GesturesBecomeClicksWhateverTheScreenWants) {
    Start();
    CRecordingEngine e;
    Activate(e);
    for (Uint32 type : {kEventTap, kEventDoubleTap, kEventLongPress}) {
        SDL_Event g{};
        g.type = type;
        // The gesture's point travels in the finger fields as fractions of a pixel and is cut, not
        // rounded: 12.7 and 8.2 arrive as 12 and 8.
        g.tfinger.x = 12.7f;
        g.tfinger.y = 8.2f;
        // SDL returns 1 only for an event that was really queued; 0 means that a filter dropped
        // it.
        ASSERT_EQ(SDL_PushEvent(&g), 1);
    }
    Pump();
    // The tap gives one press and release. The double tap gives four calls, a double click with
    // its release and then a plain press with its release. The long press becomes a right click.
    EXPECT_EQ(e.Take(), (Calls{"ldown 12,8", "lup 12,8", "ldbl 12,8", "lup 12,8", "ldown 12,8", "lup 12,8",
                               "rdown 12,8", "rup 12,8"}));
}

TEST_F(AppTest, TextInputAndExposeReachTheScreen) {
    Start();
    CRecordingEngine e;
    Activate(e);
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    // The text is UTF-8, each accented letter taking two bytes, and has to reach the screen byte
    // for byte.
    SDL_strlcpy(t.text.text, "\xC3\xA9t\xC3\xA9", sizeof t.text.text);
    SDL_PushEvent(&t);
    PushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    e.m_bRecordFrames = true;
    Pump();
    EXPECT_EQ(e.Take(), (Calls{"text \xC3\xA9t\xC3\xA9", "exposed"}));
}

namespace {

// Counts how often the engine fires it, so that a test can compare the count with the frames it
// ran.
class CCountingTimer : public CWarpTimer {
public:
    void Fire() override { ++m_nFired; }
    int m_nFired = 0;
};

}  // namespace

TEST_F(AppTest, TimersStepWithTheFrames) {
    Start();
    CRecordingEngine e;
    Activate(e);
    CCountingTimer timer;
    timer.m_nPeriod = 1000;  // 0.1 s: every 4th frame at 40 frames per second
    e.AddTimer(&timer);
    Frames(12);
    // A period of 1000 for 0.1 s makes one frame of 25 ms worth 250. Twelve frames add up to 3000:
    // three firings with nothing left in the accumulator.
    EXPECT_EQ(timer.m_nFired, 3);
    EXPECT_EQ(timer.m_nAccumulator, 0);
    // The game's real-time counter follows every second frame.
    const int32_t before = m_app->GetGame()->m_nRealTime;
    Frames(10);
    // The counter has been running since Start, so only the difference is checked: ten frames at
    // one step per two frames give 5.
    EXPECT_EQ(m_app->GetGame()->m_nRealTime - before, 5);
}

namespace {

// Notes its run in the engine's record and, when given a router, sends one more message from
// inside Run. The follow-up gets a null router, which ends the chain after one step. Messages are
// created with new and not deleted by the sender, so they must not live on the stack.
class CLoggedMessage : public CEngineMessage {
public:
    CLoggedMessage(CRecordingEngine& engine, CMessageRouter* router) : m_engine(engine), m_pRouter(router) {}
    int16_t GetRoute() const override { return kRouteLocal; }
    void Run() override {
        m_engine.Record("message");
        // A message sent while the queue drains runs in the same drain.
        if (m_pRouter != nullptr) m_pRouter->SendMessage(new CLoggedMessage(m_engine, nullptr), 0);
    }
    CRecordingEngine& m_engine;
    CMessageRouter* m_pRouter;
};

}  // namespace

TEST_F(AppTest, TheFrameTickRunsMessagesThenTheScreenThenDrawingThenTheHarness) {
    Start();
    CRecordingEngine e;
    e.m_bRecordFrames = true;
    Activate(e);
    // Test mode makes each FrameTick call the Lua function tick_cucumber; the stub defined next
    // counts those calls.
    m_app->m_bTestMode = 1;
    RunLua("ticks = 0 function tick_cucumber() ticks = ticks + 1 end");
    m_app->GetMessageRouter().SendMessage(new CLoggedMessage(e, &m_app->GetMessageRouter()), 0);
    m_app->FrameTick();
    // The second "message" is the one sent from within the first one's Run. It appears before the
    // update of the same frame, so the queue is drained until it is empty.
    EXPECT_EQ(e.Take(), (Calls{"message", "message", "update", "exposed", "render", "menus"}));
    m_app->FrameTick();
    EXPECT_EQ(e.Take(), (Calls{"update", "exposed", "render", "menus"}));
    m_app->FrameTick();
    EXPECT_EQ(e.Take(), (Calls{"update", "exposed", "render", "menus"}));
    lua_getglobal(L, "ticks");
    // One harness call for each of the three frames.
    EXPECT_EQ(lua_tointeger(L, -1), 3);
    lua_pop(L, 1);
}

TEST_F(AppTest, TheFrameTickServesThePathSearchQueuesBeforeTheFrameUpdate) {
    Start();
    // The screen's update sees the request already served.
    CPathSearchRequest failing;
    // Records the watched request's state at the moment of the update, which shows whether the
    // queues were served before it. m_pWatched is read without a null check, so it must be set
    // before the first frame.
    struct CEngine : CRecordingEngine {
        const CPathSearchRequest* m_pWatched = nullptr;
        void OnFrameUpdate() override { RecordFrame("update " + std::to_string(m_pWatched->m_nState)); }
    } e;
    e.m_pWatched = &failing;
    e.m_bRecordFrames = true;
    Activate(e);
    // A searcher that does not exist fails; an abandoned request is freed.
    auto* abandoned = new CPathSearchRequest();
    // This request is on the heap because the game deletes an abandoned one when it takes it from
    // the queue. The failing request is only marked, so it can be a local variable that the test
    // still reads after the frame.
    abandoned->m_nState = CPathSearchRequest::kStateAbandoned;
    m_app->GetGame()->QueuePathSearchRequest(abandoned);
    m_app->GetGame()->QueuePathSearchRequest(&failing);
    m_app->FrameTick();
    EXPECT_EQ(failing.m_nState, CPathSearchRequest::kStateFailed);
    EXPECT_TRUE(m_app->GetGame()->m_lstGroupPathsA.IsEmpty());
    EXPECT_EQ(m_app->GetGame()->m_bPathSearchEnabled, 1);
    EXPECT_GE(m_app->GetFrameTiming(3), 0);
    // The 5 is the numeric value of kStateFailed: the request had already failed when the screen's
    // update ran.
    EXPECT_EQ(e.Take(), (Calls{"update 5", "exposed", "render", "menus"}));
}

// Two different failures in consecutive frames must both be logged, so an error neither stops the
// frame loop nor switches the harness off.
TEST_F(AppTest, AFailingHarnessTickIsLoggedEveryFrame) {
    Start();
    m_app->m_bTestMode = 1;
    test::LogCapture log;
    m_app->FrameTick();  // no tick_cucumber at all
    RunLua("function tick_cucumber() error('boom') end");
    m_app->FrameTick();
    EXPECT_TRUE(log.Contains("CUCUMBER: attempt to call a nil value"));
    // Lua names a chunk loaded from a string after its own text, which is why the whole script
    // stands in brackets before the line number.
    EXPECT_TRUE(log.Contains("CUCUMBER: [string \"function tick_cucumber() error('boom') end\"]:1: boom"));
    // The error value must not stay on the Lua stack, where it would add up frame after frame.
    EXPECT_EQ(lua_gettop(L), 0);
}

// Each log line carries the value's stack index, so the table pushed last is number 4. Strings,
// numbers and booleans are logged by value, the table by its type name. Afterwards the stack is
// empty.
TEST_F(AppTest, LeakedScriptValuesAreLoggedAndDropped) {
    Start();
    test::LogCapture log;
    lua_pushstring(L, "left over");
    lua_pushnumber(L, 2.5);
    lua_pushboolean(L, 1);
    lua_newtable(L);
    m_app->FrameTick();
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_TRUE(log.Contains("4: table"));
    EXPECT_TRUE(log.Contains("3: true"));
    EXPECT_TRUE(log.Contains("2: 2.5"));
    EXPECT_TRUE(log.Contains("1: left over"));
}

TEST_F(AppTest, FramesArePacedByTheFrameRate) {
    Start();
    const Uint32 start = SDL_GetTicks();
    for (int i = 0; i < 8; ++i) m_app->FrameTick();
    const Uint32 elapsed = SDL_GetTicks() - start;
    // At 40 frames per second a frame lasts 25 ms, so eight take at least 200 ms; 2 ms are allowed
    // for the millisecond steps of SDL_GetTicks.
    EXPECT_GE(elapsed, 8u * 25u - 2u);
    m_app->m_bNoClear = 1;  // no sleeping while drawing is held
    const Uint32 second = SDL_GetTicks();
    for (int i = 0; i < 8; ++i) m_app->FrameTick();
    // The limit is half of what eight paced frames would need, which leaves room for a slow
    // machine and still tells the two cases apart.
    EXPECT_LT(SDL_GetTicks() - second, 100u);
}

TEST_F(AppTest, SwitchingScreensHappensAtOnceInsideTheEvent) {
    Start();
    CRecordingEngine first, second;
    first.SetKeys({CKeyBinding('a'), CKeyBinding('b')});
    second.SetKeys({CKeyBinding('a'), CKeyBinding('b')});
    first.m_nWants = second.m_nWants = 2;
    first.m_sTransferText = "carried";
    first.m_nTransferValue = 7;
    Activate(first);
    // A count left from earlier use: activation has to clear it, or the screen's first 'a' would
    // be treated as a repeat.
    second.m_keys[0].m_nRepeatCount = 5;

    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 50, 50);
    // The switch happens while the first screen handles 'a'. All events are queued before the one
    // Pump, so those behind 'a' must go to the second screen.
    first.m_pSwitchOnKey = &second;
    PushKey(SDL_KEYDOWN, 'a');
    // Same place and no frame in between: only because the switch resets the click timer does this
    // arrive as a plain press and not as a double click.
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 50, 50);  // the new screen's first click
    PushKey(SDL_KEYDOWN, 'b');
    Pump();
    EXPECT_EQ(first.Take(), (Calls{"ldown 50,50", "keydown 97", "leave", "deactivated"}));
    EXPECT_EQ(second.Take(), (Calls{"activated", "transfer carried 7", "ldown 50,50", "keydown 98"}));
    EXPECT_EQ(m_app->GetActiveEngine(), &second);
    EXPECT_EQ(second.m_pPreviousEngine, &first);
    // The pending target is cleared once the switch is done, while the new screen remembers where
    // it came from.
    EXPECT_EQ(first.m_pNextEngine, nullptr);
    EXPECT_EQ(second.m_keys[0].m_nRepeatCount, 0);
    EXPECT_EQ(m_app->GetCursor()->GetCursor(), 0);
}

TEST_F(AppTest, AWindowCloseEndsTheProgramWithoutAQuitMenu) {
    Start();
    CRecordingEngine e;
    Activate(e);
    m_app->RegisterEngine(&e);
    PushType(SDL_QUIT);
    PushKey(SDL_KEYDOWN, 'x');
    // PumpEvents returns 1 when an event ended the program and 0 when the loop is to go on.
    EXPECT_EQ(m_app->PumpEvents(), 1);
    // The end is recorded in counters and the process keeps running, so the state left behind can
    // be examined: no display mode and an empty engine list.
    EXPECT_EQ(s_nEnds, 1);
    EXPECT_EQ(s_nEndStatus, 0);
    EXPECT_EQ(e.Take(), (Calls{"exit"}));
    EXPECT_TRUE(m_app->HasExited());
    EXPECT_EQ(m_app->GetDisplayMode(), nullptr);
    EXPECT_EQ(m_app->GetEngines().GetCount(), 0);
}

// With a quit menu loaded (found without regard to case) a window close opens it as the overlay
// and remembers the overlay it replaces; the program goes on and the interface shows again.
TEST_F(AppTest, AWindowCloseWithAQuitMenuAsksFirst) {
    Start();
    CRecordingEngine e;
    Activate(e);
    // Menus are built in one shared staging object, and UIFinishMenu adds what it holds. The name
    // has to be set before each call, and the object is then used again for the next menu.
    g_uiStagingMenu.m_szName = "QUITMENU";
    ASSERT_TRUE(UIFinishMenu());
    g_uiStagingMenu.m_szName = "CHAT";
    ASSERT_TRUE(UIFinishMenu());
    // Stands in for the script's own function and keeps the requested name for the check below.
    RunLua("function Velmora_SetOverlay(name) overlayAsked = name end");
    // Interface and cursor are hidden first, so that the checks after the close request show that
    // it brings them back.
    m_app->GetGame()->m_nInterfaceState = CVelGame::kStateInterfaceHidden;
    UISetInterfaceHidden(1);
    m_app->GetCursor()->m_bEnabled = 0;
    g_pUiOverlayMenu = UIFindMenu("CHAT", 0, 0);
    PushType(SDL_QUIT);
    Pump();
    EXPECT_EQ(s_nEnds, 0);
    EXPECT_FALSE(m_app->HasExited());
    EXPECT_FALSE(UIIsInterfaceHidden());
    EXPECT_EQ(m_app->GetCursor()->m_bEnabled, 1);
    lua_getglobal(L, "oldOverlayMenuName");
    EXPECT_STREQ(lua_tostring(L, -1), "CHAT");
    lua_getglobal(L, "overlayAsked");
    // The script is asked for the program's own spelling of the name, not for the "QUITMENU" under
    // which the menu was loaded.
    EXPECT_STREQ(lua_tostring(L, -1), "QuitMenu");
    lua_pop(L, 2);

    // No overlay: the name is nil.
    g_pUiOverlayMenu = nullptr;
    // The global still holds "CHAT" from the first request, so nil here shows that it is
    // overwritten even when there is no overlay.
    PushType(SDL_QUIT);
    Pump();
    lua_getglobal(L, "oldOverlayMenuName");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    EXPECT_EQ(s_nEnds, 0);
}

// A key of 0 marks a case that is a bare event type. Alt+F4 acts on the release of the key, GUI+q
// on its press.
TEST_F(AppTest, EveryQuitPathEndsWithStatusZero) {
    const struct {
        const char* name;
        Uint32 type;
        SDL_Keycode key;
        Uint16 mod;
    } cases[] = {
        {"terminating", SDL_APP_TERMINATING, 0, 0},
        {"exit request", kEventExitRequest, 0, 0},
        {"Alt+F4 released", SDL_KEYUP, SDLK_F4, KMOD_LALT},
        {"GUI+q", SDL_KEYDOWN, SDLK_q, KMOD_LGUI},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // The counter carries over from the case before, so it starts again from 0 for each one.
        s_nEnds = 0;
        if (c.key != 0)
            PushKey(c.type, c.key, c.mod);
        else
            PushType(c.type);
        Pump();
        // A second pump after the end must not end the program again: the count stays at 1.
        Pump();
        EXPECT_EQ(s_nEnds, 1);
        EXPECT_EQ(s_nEndStatus, 0);
        m_app.reset();
        dimmShutdown();
    }
}

// The counterpart of the Alt+F4 case above: the press alone leaves the loop running.
TEST_F(AppTest, AltF4PressedDoesNothingSpecial) {
    Start();
    PushKey(SDL_KEYDOWN, SDLK_F4, KMOD_LALT);
    EXPECT_EQ(m_app->PumpEvents(), 0);
    EXPECT_EQ(s_nEnds, 0);
}

TEST_F(AppTest, ErrorsEndWithANonZeroStatus) {
    Start();
    test::LogCapture log;
    // An error's code is not passed on: 3 comes out as status 1, with the source place and the
    // text in the log.
    m_app->Exit(3, "loop.cpp", 12, "broken");
    EXPECT_EQ(s_nEndStatus, 1);
    EXPECT_TRUE(log.Contains("loop.cpp:12 broken"));
    // A second exit changes nothing.
    m_app->Exit(-1, nullptr, 0, nullptr);
    EXPECT_EQ(s_nEnds, 1);
}

TEST_F(AppTest, WithoutAnInitialScreenTheMainLoopEndsWithAnError) {
    // The start-up steps are run one by one, and none of them names an initial screen. An argument
    // count of 0 with a null array is accepted.
    m_app = std::make_unique<CVastelHollin>(0, nullptr);
    m_app->LoadWindowOptions();
    dimmInit();  // the back end's shaders
    ASSERT_TRUE(m_app->Initialize());
    m_app->PrepareMainLoop();
    EXPECT_EQ(s_nEndStatus, 1);
}

TEST_F(AppTest, TheMainLoopRunsUntilAnExitRequest) {
    SDL_Event e{};
    e.type = kEventExitRequest;
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    m_app = std::make_unique<CVastelHollin>(1, argv);
    m_app->Init();
    // The request is queued after Init, since SDL's event queue must exist before it can take
    // events. Without it RunMainLoop would not return.
    SDL_PushEvent(&e);
    EXPECT_EQ(m_app->RunMainLoop(), 0);
    EXPECT_EQ(s_nEndStatus, 0);
}

TEST_F(AppTest, WindowEventsWriteTheWindowOptionsBack) {
    Start();
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, 120, 80);
    PushWindowEvent(SDL_WINDOWEVENT_RESIZED, 1280, 720);
    PushWindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
    Pump();
    EXPECT_STREQ(GetOption("Window", "x"), "120");
    EXPECT_STREQ(GetOption("Window", "y"), "80");
    EXPECT_STREQ(GetOption("Window", "w"), "1280");
    EXPECT_STREQ(GetOption("Window", "h"), "720");
    EXPECT_STREQ(GetOption("Window", "Maximized"), "1");
    ASSERT_TRUE(OptionsChanged());
    // The events only change the stored options and mark them as changed; the next frame writes
    // the file and clears the mark.
    m_app->FrameTick();
    EXPECT_FALSE(OptionsChanged());
    const std::string file = SettingsFile();
    EXPECT_NE(file.find("SetPrivateProfileString(\"Window\", \"x\", \"120\")"), std::string::npos);
    EXPECT_NE(file.find("SetPrivateProfileString(\"Window\", \"Maximized\", \"1\")"), std::string::npos);
}

TEST_F(AppTest, FocusAndPointerEvents) {
    Start();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(SDL_WINDOWEVENT_LEAVE);
    Pump();
    EXPECT_EQ(m_app->GetSoundMixer()->GetMasterGain(), 0);
    EXPECT_EQ(m_app->m_bMouseInside, 0);
    // Set to 0 as if a click had just happened. Gaining focus must move the timer to the full
    // window, where it counts as run out, so the click that brings the window forward cannot pair
    // with an older one.
    m_app->m_nLeftClickTimer = 0;
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(SDL_WINDOWEVENT_ENTER);
    Pump();
    EXPECT_EQ(m_app->GetSoundMixer()->GetMasterGain(), 100);
    EXPECT_EQ(m_app->m_bMouseInside, 1);
    EXPECT_EQ(m_app->m_nLeftClickTimer, m_app->m_nDoubleClickWindow);
}

// No option is set here, so the file has to hold the defaults as well and not only values that
// were changed.
TEST_F(AppTest, OrderlyExitWritesTheOptionsBack) {
    Start();
    m_app->ExitWithSave(-1, nullptr, 0, nullptr);
    EXPECT_EQ(s_nEndStatus, 0);
    const std::string file = SettingsFile();
    EXPECT_NE(file.find("SetPrivateProfileString(\"Program Options\", \"Maximum Frame Rate\", \"40\")"), std::string::npos);
    EXPECT_NE(file.find("SetPrivateProfileString(\"Program Options\", \"3D Acceleration\", \"1\")"), std::string::npos);
    EXPECT_NE(file.find("SetPrivateProfileString(\"Program Options\", \"Volume Music\", \"40\")"), std::string::npos);
}

TEST_F(AppTest, TheScriptEndsTheProgramThroughShutdownGame) {
    Start();
    // The end is requested from inside a running script. The frame rate line in the file shows
    // that this path saves the options just as ExitWithSave does.
    RunLua("Velmora_ShutdownGame()");
    EXPECT_EQ(s_nEnds, 1);
    EXPECT_EQ(s_nEndStatus, 0);
    EXPECT_NE(SettingsFile().find("\"Maximum Frame Rate\""), std::string::npos);
}
