// The world clock inside a real game object: ticks by frame, jumps, the day and night steps of the
// visible area, starting and stopping with the interface hiding, and the time texts.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "game/progress/timer_world.h"
#include "messages/session/multiplayer_messages.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "support/log_capture.h"
#include "ui/menus/menu_stack.h"
#include "writers/string_table_writer.h"
#include "support/test_paths.h"

namespace {

// Drives the world clock of a started game and checks what follows from each change of time: the
// ambient loops of the visible area, the step left for the world screen, the messages of a session
// and the tokens of the time texts. The tests set the time, the running flag or the last level
// directly, call one clock method and read the results from the area, the world screen or the
// string table. Texts and tables have to be installed before the game starts, and StartWithStrings
// opens the string table afterwards. The hidden state of the interface is global, so it is cleared
// before and after a test.
class TimerWorldTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        UISetInterfaceHidden(0);
    }
    void TearDown() override {
        UISetInterfaceHidden(0);
        GameTest::TearDown();
    }

    // The timer is looked up at each call and not kept, because one test destroys the app and
    // starts a new one between its rows.
    CTimerWorld& Timer() { return Game().GetWorldTimer(); }
    CScreenWorld& World() { return *m_app->GetEngineWorld(); }

    // A loaded area in the visible slot, both loops at volume 100.
    CGameArea& VisibleArea() {
        // The slot number 2 must be the same here and in m_nVisibleArea. With both loops at volume
        // 100 the levels the tests read are plain percentages.
        CGameArea* area = NewArea(2, "AR0100");
        area->m_bLoaded = 1;
        area->m_songs[56] = area->m_songs[76] = 100;
        Game().m_nVisibleArea = 2;
        return *area;
    }

    // Plain references are entries of their own number; engine references are appended and reached
    // through the remap. Every text resolves tokens. Call before Start().
    void Strings(const std::map<int32_t, std::string>& strings) {
        // Plain references go first, because their number is their position; gaps are filled with
        // empty entries. Engine references then follow at the end in ascending order. With the
        // texts of FormatTimeTextAtTimeZero, reference 100 makes 101 entries, so 0xF00334 becomes
        // entry 101 and 0xF003A9 entry 102.
        std::vector<CStringTableSource> sources;
        for (const auto& [reference, text] : strings)
            if (reference < CStringTable::kEngineStringBase) {
                if (sources.size() <= size_t(reference)) sources.resize(size_t(reference) + 1);
                sources[size_t(reference)].m_text = text;
                sources[size_t(reference)].m_bTokens = true;
            }
        // The remap covers 0x400 references from the engine base, and those without a text lead to
        // entry 0. A reference beyond that range would write outside the vector.
        m_remap.assign(0x400, 0);
        for (const auto& [reference, text] : strings)
            if (reference >= CStringTable::kEngineStringBase) {
                m_remap[size_t(reference - CStringTable::kEngineStringBase)] = int32_t(sources.size());
                sources.push_back({text, "", 0, 0, true});
            }
        Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
    }
    // The table belongs to the app, so Start comes first. The remap is handed over as a pointer
    // into m_remap, which is a member and therefore lives through the whole test.
    void StartWithStrings() {
        Start();
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        table.SetRemap(CStringTable::kEngineStringBase, int(m_remap.size()), m_remap.data());
    }
    // A token that was not written gives "<unset>", which tells it from a token written with an
    // empty text.
    std::string Token(const char* name) {
        CTextString value("<unset>");
        m_app->GetStringTable().GetTokens().Lookup(name, value);
        return value.c_str();
    }

    std::vector<int32_t> m_remap;
};

// A file that cannot be opened gives an empty string and no error here; the test that uses it has
// to notice.
std::string SampleFile(const char* relative) {
    std::ifstream in(test::SourceDir() + "/" + relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A timer built on its own is enough here, without a game. A day is 24 hours of 4,500 ticks, which
// makes 108,000.
TEST_F(TimerWorldTest, StartsStoppedAtTimeZero) {
    const CTimerWorld timer;
    EXPECT_EQ(timer.m_gameTime, 0u);
    EXPECT_EQ(timer.m_bActive, 0);
    EXPECT_EQ(timer.m_nLastDawnDuskLevel, 0);
    EXPECT_EQ(CTimerWorld::kTicksPerHour, 4500u);
    EXPECT_EQ(CTimerWorld::kTicksPerDay, 108000u);
}

// Of the frames 0 to 9 the even ones 0, 2, 4, 6 and 8 count, which gives 5 ticks. Running and
// forced together still give one tick a frame, not two.
TEST_F(TimerWorldTest, TicksOnEvenFramesWhileRunningOrForced) {
    Start();
    struct Case {
        bool running, force;
        uint32_t ticks;
    } cases[] = {{true, false, 5}, {false, false, 0}, {false, true, 5}, {true, true, 5}};
    for (const Case& c : cases) {
        Timer().m_gameTime = 0;
        Timer().m_bActive = c.running;
        for (int frame = 0; frame < 10; ++frame) {
            // No main loop runs in the test, so the frame counter is moved by hand.
            m_app->m_nFrameCounter = frame;
            Timer().Tick(c.force);
        }
        EXPECT_EQ(Timer().m_gameTime, c.ticks) << c.running << c.force;
    }
}

// A jump has to be larger than 900 ticks to count: 900 changes nothing at all, 901 moves the
// clock, sets the area's loops and leaves the step for the world screen.
TEST_F(TimerWorldTest, SmallJumpsAreIgnoredAndLargeOnesReachTheAreas) {
    Start();
    CGameArea& area = VisibleArea();
    Timer().m_gameTime = 60000;  // day
    Timer().AddTime(900);
    EXPECT_EQ(Timer().m_gameTime, 60000u);
    EXPECT_EQ(area.m_nDayAmbientLevel, 0);
    EXPECT_EQ(World().m_nPendingTimeStep, 0u);

    // The time is full day, so the day loop goes to 100 and the last level becomes kNoLevel.
    // Without a session no message is sent.
    Timer().AddTime(901);
    EXPECT_EQ(Timer().m_gameTime, 60901u);
    EXPECT_EQ(area.m_nDayAmbientLevel, 100);
    EXPECT_EQ(Timer().m_nLastDawnDuskLevel, CTimerWorld::kNoLevel);
    EXPECT_EQ(World().m_nPendingTimeStep, 901u);
    EXPECT_TRUE(m_app->GetMultiplayerMessages().m_outgoing.empty());

    World().m_nPendingTimeStep = 0;
    // AdvanceCurrentTime takes a time of day and goes forward to its next occurrence. From 5,000
    // to 5,000 is no step, while 4,999 has just passed and is reached only 107,999 ticks later.
    Timer().m_gameTime = 2 * CTimerWorld::kTicksPerDay + 5000;
    Timer().AdvanceCurrentTime(5000);
    EXPECT_EQ(Timer().m_gameTime, 2 * CTimerWorld::kTicksPerDay + 5000);
    EXPECT_EQ(World().m_nPendingTimeStep, 0u);
    Timer().AdvanceCurrentTime(4999);
    EXPECT_EQ(Timer().m_gameTime, 2 * CTimerWorld::kTicksPerDay + 5000 + 107999);
    // A target beyond a day is not reduced.
    Timer().m_gameTime = 0;
    Timer().AdvanceCurrentTime(CTimerWorld::kTicksPerDay + 1000);
    EXPECT_EQ(Timer().m_gameTime, CTimerWorld::kTicksPerDay + 1000);
}

// The current hour rounds down and the hour of day rounds to the nearest: 26,999 is just short of
// 6, giving 5 and 6, and 105,750 is 23.5, giving 23 and 24, which wraps to 0. The other times sit
// where a period begins: dawn at 27,000, day at 31,500, dusk at 94,500 and night at 99,000. The
// last row adds three days, which must not matter.
TEST_F(TimerWorldTest, HoursAndPeriods) {
    CTimerWorld timer;
    struct Case {
        uint32_t time, current, nearest;
        bool dawn, day, dusk, night;
    } cases[] = {
        {105750, 23, 0, false, false, false, true},  // 23:30
        {26999, 5, 6, false, false, false, true},
        {27000, 6, 6, true, false, false, false},
        {31500, 7, 7, false, true, false, false},
        {94499, 20, 21, false, true, false, false},
        {94500, 21, 21, false, false, true, false},
        {99000 + 3 * 108000, 22, 22, false, false, false, true},
    };
    for (const Case& c : cases) {
        timer.m_gameTime = c.time;
        EXPECT_EQ(timer.GetCurrentHour(), c.current) << c.time;
        EXPECT_EQ(timer.GetHourOfDay(), c.nearest) << c.time;
        EXPECT_EQ(timer.IsDawn(), c.dawn) << c.time;
        EXPECT_EQ(timer.IsDay(), c.day) << c.time;
        EXPECT_EQ(timer.IsDusk(), c.dusk) << c.time;
        EXPECT_EQ(timer.IsNight(), c.night) << c.time;
    }
}

TEST_F(TimerWorldTest, DawnAndDuskLevelsReachALoadedVisibleArea) {
    Start();
    CGameArea& area = VisibleArea();
    // The level rises through dawn and falls through dusk, and the two volumes add up to 100. At
    // 31,499 the level is 255 with the day loop still at 99; the tick to 31,500 brings the full
    // 100. At 99,000 the level also reads 255 while the day loop is at 0, so outside dawn and dusk
    // it does not tell the brightness.
    struct Case {
        uint32_t tickTo;  // the time after the tick
        int level, day, night;
    } cases[] = {
        {27000, 0, 0, 100},   {31499, 255, 99, 1},  {31500, 255, 100, 0},
        {94500, 255, 99, 1},  {98999, 0, 0, 100},   {99000, 255, 0, 100},
    };
    for (const Case& c : cases) {
        // The clock is set one tick early and the forced tick reaches the time of the row, though
        // the clock is stopped. No row expects the level 77 or the volume -1, so a step that did
        // not run would show.
        Timer().m_gameTime = c.tickTo - 1;
        Timer().m_nLastDawnDuskLevel = 77;
        area.m_nDayAmbientLevel = area.m_nNightAmbientLevel = -1;
        Timer().Tick(true);
        EXPECT_EQ(Timer().m_nLastDawnDuskLevel, c.level) << c.tickTo;
        EXPECT_EQ(area.m_nDayAmbientLevel, c.day) << c.tickTo;
        EXPECT_EQ(area.m_nNightAmbientLevel, c.night) << c.tickTo;
    }

    // An unchanged level is not handed on again: 27,001 still gives level 0.
    Timer().m_gameTime = 27000;
    Timer().m_nLastDawnDuskLevel = 0;
    area.m_nDayAmbientLevel = -1;
    Timer().Tick(true);
    EXPECT_EQ(area.m_nDayAmbientLevel, -1);

    // Jumps bring dawn and dusk levels the same way; an area still loading gets nothing.
    Timer().m_gameTime = 96750 - 1000;
    Timer().AddTime(1000);
    EXPECT_EQ(Timer().m_nLastDawnDuskLevel, 127);
    area.m_bLoaded = 0;
    area.m_nDayAmbientLevel = -1;
    // The tick reaches 31,500, where a loaded area would get the full day. As this one is not
    // loaded, neither its volume nor the last level of 127 changes.
    Timer().m_gameTime = 31499;
    Timer().Tick(true);
    Timer().UpdateDayNight();
    EXPECT_EQ(area.m_nDayAmbientLevel, -1);
    EXPECT_EQ(Timer().m_nLastDawnDuskLevel, 127);
}

// Only the host moves the clock. Another player's jump becomes a request to the host, and its own
// clock waits for the host's answer.
TEST_F(TimerWorldTest, InASessionTheHostOwnsTheClock) {
    Start();
    CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    OpenSession(false);
    Timer().m_gameTime = 1000;
    Timer().AddTime(5000);
    EXPECT_EQ(Timer().m_gameTime, 1000u);
    ASSERT_EQ(messages.m_outgoing.size(), 1u);
    EXPECT_TRUE(messages.m_outgoing[0].m_bToHost);
    // After the two letters the ticks follow in four bytes, low byte first: 5,000 is 0x1388, sent
    // as 88 13 00 00.
    EXPECT_EQ(messages.m_outgoing[0].m_bytes, (std::vector<uint8_t>{'T', 'c', 0x88, 0x13, 0, 0}));
    Timer().AddTime(900);
    EXPECT_EQ(messages.m_outgoing.size(), 1u);

    // The host's periodic time within 5 ticks is ignored; beyond, or a jump, is taken.
    messages.OnPacketTt(1005, 0);
    EXPECT_EQ(Timer().m_gameTime, 1000u);
    messages.OnPacketTt(994, 0);
    EXPECT_EQ(Timer().m_gameTime, 994u);
    EXPECT_EQ(World().m_nPendingTimeStep, 0u);
    messages.OnPacketTt(5994, 1);
    EXPECT_EQ(Timer().m_gameTime, 5994u);
    EXPECT_EQ(World().m_nPendingTimeStep, 5000u);
    messages.OnPacketTc(2000);  // only a host adds what is asked
    EXPECT_EQ(Timer().m_gameTime, 5994u);

    messages.m_outgoing.clear();
    OpenSession(true);
    // As host the same request is carried out: 5,994 + 2,000 = 7,994, which is 0x1F3A. The new
    // time then goes out to the others, with a last byte of 1 that marks it as a jump.
    messages.OnPacketTc(2000);
    EXPECT_EQ(Timer().m_gameTime, 7994u);
    ASSERT_EQ(messages.m_outgoing.size(), 1u);
    EXPECT_FALSE(messages.m_outgoing[0].m_bToHost);
    EXPECT_EQ(messages.m_outgoing[0].m_bytes, (std::vector<uint8_t>{'T', 't', 0x3A, 0x1F, 0, 0, 1}));
    messages.OnPacketTt(100, 1);  // the host ignores the time of others
    EXPECT_EQ(Timer().m_gameTime, 7994u);
}

// Stopping takes one tick off the clock, but not at 0, where the unsigned time would wrap to a
// huge value. The hook runs only in mode 3, and only when the tick was really taken off.
TEST_F(TimerWorldTest, StopStepsBackAndRunsTheClockHookInEngineModeThreeOnly) {
    Script("calls = 0 function incrementHorribleClockHack() calls = calls + 1 end");
    struct Case {
        int mode;
        uint32_t time, after;
        int calls;
    } cases[] = {{3, 0, 0, 0}, {3, 1000, 999, 1}, {1, 1000, 999, 0}, {2, 0, 0, 0}};
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        Start();
        Script("calls = 0");
        Timer().m_gameTime = c.time;
        Timer().m_bActive = 1;
        // The level 4 must be gone after the stop, so that the next dawn or dusk level counts as a
        // change.
        Timer().m_nLastDawnDuskLevel = 4;
        Timer().StopTime();
        EXPECT_EQ(Timer().m_gameTime, c.after) << c.mode;
        EXPECT_EQ(Timer().m_bActive, 0);
        EXPECT_EQ(Timer().m_nLastDawnDuskLevel, CTimerWorld::kNoLevel);
        lua_getglobal(L, "calls");
        EXPECT_EQ(lua_tointeger(L, -1), c.calls) << c.mode;
        lua_pop(L, 1);
        // The next row starts a game in another mode, so the app is destroyed first, then the
        // resources are shut down and their roots set up again.
        m_app.reset();
        dimmShutdown();
        dimmInitRoots();
    }
    // A UI without the hook is no error.
    g_nEngineMode = 3;
    Start();
    Script("incrementHorribleClockHack = nil");
    // The capture begins after the hook has been removed, so it holds only what StopTime logs,
    // which must be nothing.
    test::LogCapture log;
    Timer().m_gameTime = 10;
    Timer().StopTime();
    EXPECT_EQ(Timer().m_gameTime, 9u);
    EXPECT_TRUE(log.Lines().empty());
}

// Stopping shows a hidden interface and counts one suspension; starting takes one off and hides
// the interface again. The count also goes up while the interface is shown, if a suspension is
// already open: 2 goes to 3 and back to 2. With a count of 0 and nothing hidden, neither call does
// anything to it. In the cutscene and lost party states both leave count and hiding alone.
TEST_F(TimerWorldTest, StopAndStartSuspendTheInterfaceHiding) {
    Start();
    m_app->m_bInterfaceHiding = 1;
    struct Case {
        const char* name;
        int32_t state;
        bool hidden;
        uint8_t count;
        // After StopTime, then after StartTime.
        uint8_t countStopped;
        bool hiddenStopped;
        uint8_t countStarted;
        bool hiddenStarted;
    } cases[] = {
        {"hidden", -1, true, 0, 1, false, 0, true},
        {"shown, none suspended", -1, false, 0, 0, false, 0, false},
        {"shown, suspended", -1, false, 2, 3, false, 2, true},
        {"cutscene", 0x1016E, true, 0, 0, true, 0, true},
        {"lost party", 0x3016E, false, 1, 1, false, 1, false},
    };
    for (const Case& c : cases) {
        Game().m_nInterfaceState = c.state;
        UISetInterfaceHidden(c.hidden);
        World().m_nHideSuspendCount = c.count;
        Timer().StopTime();
        EXPECT_EQ(World().m_nHideSuspendCount, c.countStopped) << c.name;
        EXPECT_EQ(UIIsInterfaceHidden(), c.hiddenStopped) << c.name;
        Timer().StartTime();
        EXPECT_EQ(Timer().m_bActive, 1);
        EXPECT_EQ(World().m_nHideSuspendCount, c.countStarted) << c.name;
        EXPECT_EQ(UIIsInterfaceHidden(), c.hiddenStarted) << c.name;
    }
    // Without the option the world screen neither hides nor shows.
    m_app->m_bInterfaceHiding = 0;
    Game().m_nInterfaceState = -1;
    UISetInterfaceHidden(1);
    World().m_nHideSuspendCount = 0;
    Timer().StopTime();
    EXPECT_EQ(World().m_nHideSuspendCount, 1);
    EXPECT_TRUE(UIIsInterfaceHidden());
}

TEST_F(TimerWorldTest, ClockText) {
    Strings({{CTimerWorld::kClockText, "<CLOCK_HOUR>:<CLOCK_MINUTE> <CLOCK_AMPM>"}});
    StartWithStrings();
    struct Case {
        uint32_t hour, minute;
        const char* text;
    } cases[] = {{0, 5, "12:05 AM"}, {12, 5, "12:05 PM"}, {13, 5, "1:05 PM"}, {23, 59, "11:59 PM"}};
    for (const Case& c : cases) {
        // A minute is 75 ticks. The 74 extra ticks stay short of the next one, so the minute must
        // round down, and the full day in front must not change the text.
        Timer().m_gameTime = 108000 + c.hour * 4500 + c.minute * 75 + 74;
        EXPECT_STREQ(Timer().GetCurrentClockTime().c_str(), c.text) << c.hour;
    }
}

TEST_F(TimerWorldTest, FormatTimeTextAtTimeZero) {
    // The first text shows the tokens side by side. The day number starts at 1 while the days
    // passed start at 0, so time 0 reads "1/0". The other references are the plural and singular
    // texts from which the duration is put together.
    Strings({{100, "<GAMEDAY>/<GAMEDAYS>|<DURATION>|<DURATIONNOAND>|<HOURS_ELAPSED>:<MINUTES_ELAPSED>"},
             {0xF003A9, "<GAMEDAYS> days"}, {0xF003AA, "1 day"}, {0xF00334, "and"},
             {0xF003FE, "<HOURS_ELAPSED> hours"}, {0xF003FF, "1 hour"}});
    StartWithStrings();
    // The plural hour text sees HOURS_ELAPSED of the previous call: set it apart first.
    Timer().FormatTimeText(0, 100, true);
    EXPECT_STREQ(Timer().FormatTimeText(0, 100, true).c_str(), "1/0|0 hours|0 hours|0:00");
    for (const char* token : {"GAMEDAY", "GAMEDAYS", "HOURS_ELAPSED", "MINUTES_ELAPSED"})
        EXPECT_NE(Token(token), "<unset>") << token;

    // The order of the rows matters, as they read tokens left by the row before. The first has 24
    // + 1 hours and 150 / 75 = 2 minutes. The second is 24 minutes past the hour but does not ask
    // for minutes, so 02 remains. The third has 3 * 24 + 2 = 74 hours, while its plural text still
    // shows the 25 of the previous call.
    struct Case {
        uint32_t time;
        bool minutes;
        const char* text;
    } cases[] = {
        {108000 + 4500 + 150, true, "2/1|1 day and 1 hour|1 day 1 hour|25:02"},
        {108000 + 4500 + 1800, false, "2/1|1 day and 1 hour|1 day 1 hour|25:02"},
        // The texts see GAMEDAYS of this call but HOURS_ELAPSED of the call before.
        {3 * 108000 + 2 * 4500, true, "4/3|3 days and 25 hours|3 days 25 hours|74:00"},
    };
    for (const Case& c : cases) EXPECT_STREQ(Timer().FormatTimeText(c.time, 100, c.minutes).c_str(), c.text) << c.time;
}

TEST_F(TimerWorldTest, TheSampleCalendarCrossesAMonthAndAYear) {
    Install("override/MONTHS.2da", SampleFile("sample/override/MONTHS.2da"));
    Install("override/YEARS.2da", SampleFile("sample/override/YEARS.2da"));
    std::vector<CStringTableSource> sources;
    std::string error;
    ASSERT_TRUE(ParseStringTableSource(SampleFile("sample/strings/en_US/dialog.txt"), sources, error)) << error;
    Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
    StartWithStrings();
    const CTextTable& years = Game().GetRuleBook().m_tabYEARS;
    const int startYear = std::atoi(years.GetAt("VALUE", "STARTYEAR").c_str());
    // STARTTIME is multiplied by 15 to get ticks. It is the place in the year at which game time 0
    // falls.
    const uint32_t start = uint32_t(std::atoi(years.GetAt("VALUE", "STARTTIME").c_str())) * 15;
    // The loop subtracts the start from an unsigned time. With a later start the first row would
    // wrap around, so the test stops here.
    ASSERT_LE(start, 359u * 108000);

    // The last day of the year's twelfth month, the one-day festival after it (the special
    // format), then a new year.
    struct Case {
        uint32_t day;
        std::string dayText, month, year, dayAndMonth;
    } cases[] = {
        {359, "30", "12", std::to_string(startYear), "30 Deepwinter"},
        {360, "1", "13", std::to_string(startYear), "Hearthnight"},
        {361, "1", "1", std::to_string(startYear + 1), "1 Emberwane"},
    };
    for (const Case& c : cases) {
        // Taking the start off again makes day a count from the beginning of the year, from 0, and
        // the 4,500 ticks give hour 1. The returned text is not used; the checks read the tokens
        // the call leaves behind.
        Timer().FormatTimeString(c.day * 108000 - start + 4500, 0);
        EXPECT_EQ(Token("DAY"), c.dayText) << c.day;
        EXPECT_EQ(Token("MONTH"), c.month) << c.day;
        EXPECT_EQ(Token("YEAR"), c.year) << c.day;
        EXPECT_EQ(Token("HOUR"), "1") << c.day;
        EXPECT_EQ(Token("DAYANDMONTH"), c.dayAndMonth) << c.day;
    }

    // The clock pattern of the sample.
    Timer().m_gameTime = 13 * 4500 + 5 * 75;
    // An hour shown as 13 would not contain "1:05", so this finds only the twelve-hour form,
    // whatever else the pattern adds around it.
    EXPECT_NE(std::string(Timer().GetCurrentClockTime().c_str()).find("1:05"), std::string::npos);
}

TEST_F(TimerWorldTest, AYearWithoutDaysIsReportedOnceAndLeavesTheCalendar) {
    Install("override/MONTHS.2da", "2DA V1.0\n0\n   DAYS NAME\n0  0    1\n1  30   1\n");
    Install("override/YEARS.2da", "2DA V1.0\n0\n   VALUE\nSTARTYEAR 900\n");
    Strings({{1, "month"}, {100, "<DAY>.<MONTH>.<YEAR> day <GAMEDAY>"}});
    StartWithStrings();
    // The calendar tokens get values of their own beforehand, so the text "d.m.y" proves that they
    // were left alone. The game day does not need the calendar and is still counted: three full
    // days give day 4.
    m_app->GetStringTable().GetTokens().GetOrAdd("DAY") = "d";
    m_app->GetStringTable().GetTokens().GetOrAdd("MONTH") = "m";
    m_app->GetStringTable().GetTokens().GetOrAdd("YEAR") = "y";
    test::LogCapture log;
    EXPECT_STREQ(Timer().FormatTimeString(3 * 108000, 100).c_str(), "d.m.y day 4");
    EXPECT_STREQ(Timer().FormatTimeString(4 * 108000, 100).c_str(), "d.m.y day 5");
    int reports = 0;
    // Two calls were made, and together they may log only one line that names MONTHS.
    for (const std::string& line : log.Lines()) reports += line.find("MONTHS") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(Token("MONTHNAME"), "<unset>");
}

}  // namespace
