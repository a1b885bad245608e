/*
 * Counts game time in ticks, keeps the visible area's day and night ambience in step with it, and
 * turns times into text. While time runs, Tick adds one tick and CheckTimeOfDay reacts to the
 * exact ticks where day and night begin. AddTime can leap over those ticks, so it calls
 * UpdateDayNight, which works from ranges. Both remember the last fade level in
 * m_nLastDawnDuskLevel, so the area is not handed the same one again. StopTime and StartTime also
 * suspend and resume interface hiding through a counter in the world screen. The text functions
 * set string table tokens first and then fetch a string by reference.
 */
#include "game/progress/timer_world.h"

#include <cstdlib>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"

namespace {

// Dawn and dusk each last 4500 ticks, one game hour, and the fade level runs through its 256 steps
// in that time.
constexpr uint32_t kDawnLength = CTimerWorld::TIME_DAY - CTimerWorld::TIME_DAWN;
constexpr uint32_t kDuskLength = CTimerWorld::TIME_NIGHT - CTimerWorld::TIME_DUSK;
// The coarse minute of the journal and the world screen counts quarters of an hour.
constexpr uint32_t kTicksPerQuarter = CTimerWorld::kTicksPerHour / 5;
constexpr int32_t kSeveralDays = 0xF003A9;
constexpr int32_t kOneDay = 0xF003AA;
constexpr int32_t kConjunction = 0xF00334;
constexpr int32_t kSeveralHours = 0xF003FE;
constexpr int32_t kOneHour = 0xF003FF;

// The visible area once it has finished loading; the clock leaves it alone until then.
CGameArea* LoadedVisibleArea() {
    CVelGame* game = Game();
    CGameArea* area = game != nullptr ? game->GetVisibleArea() : nullptr;
    return area != nullptr && area->m_bLoaded ? area : nullptr;
}

// The states of a cutscene or a lost party, where the interface stays as it is.
bool InSpecialInterfaceState() {
    // StopTime and StartTime both ask this before touching the world screen's hide count, so a
    // stop and its start skip the count alike while the state stays the same.
    const CVelGame* game = Game();
    return game != nullptr && (game->m_nInterfaceState == 0x1016E || game->m_nInterfaceState == 0x3016E);
}

// Rises from 0 at tick 27000 to 255 just before 31500; tick 29250 gives 2250 * 256 / 4500 = 128. A
// level lasts 17 or 18 ticks.
uint8_t DawnLevel(uint32_t tod) { return uint8_t((tod - CTimerWorld::TIME_DAWN) * 256 / kDawnLength); }
// Falls from 255 at tick 94500 to 0 just before 99000. The starting 255 equals kNoLevel, so with
// no level in force the first fade goes out at 254, 18 ticks into dusk.
uint8_t DuskLevel(uint32_t tod) { return uint8_t(255 - (tod - CTimerWorld::TIME_DUSK) * 256 / kDuskLength); }

void SetToken(const char* name, const CTextString& value) {
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd(name) = value;
}

void SetNumberToken(const char* name, const char* format, long long value) {
    CTextString text;
    text.Format(format, value);
    SetToken(name, text);
}

// atoi reads a cell without a leading number as 0; in a DAYS cell that ends the month count.
int TableInt(const CTextTable& table, const char* column, const CTextString& row) {
    return std::atoi(table.GetAt(CTextString(column), row).c_str());
}

CTextString RowLabel(int row) {
    CTextString label;
    label.Format("%d", row);
    return label;
}

}  // namespace

void CTimerWorld::Tick(bool force) {
    if (!m_bActive && !force) return;
    // Odd frames are skipped, so the clock runs at half the frame rate. Forcing overrides a
    // stopped clock but not this test.
    if (g_pHollin != nullptr && (g_pHollin->m_nFrameCounter & 1) != 0) return;
    ++m_gameTime;
    CheckTimeOfDay();
}

void CTimerWorld::CheckTimeOfDay() {
    CGameArea* area = LoadedVisibleArea();
    if (area == nullptr) return;
    const uint32_t tod = GetTimeOfDay();
    // Equality is enough because Tick moves one tick at a time, and it starts the loop at the
    // boundary rather than on every tick of the day.
    if (tod == TIME_DAY) {
        area->StartDayAmbientLoop();
        m_nLastDawnDuskLevel = kNoLevel;
    } else if (tod == TIME_NIGHT) {
        area->StartNightAmbientLoop();
        m_nLastDawnDuskLevel = kNoLevel;
    } else if (tod >= TIME_DAWN && tod < TIME_DAY) {
        const uint8_t level = DawnLevel(tod);
        if (level == m_nLastDawnDuskLevel) return;
        area->SetDayAmbientFade(level, true);
        m_nLastDawnDuskLevel = level;
    } else if (tod >= TIME_DUSK && tod < TIME_NIGHT) {
        const uint8_t level = DuskLevel(tod);
        if (level == m_nLastDawnDuskLevel) return;
        area->SetNightAmbientFade(level, true);
        m_nLastDawnDuskLevel = level;
    }
}

// Ranges are tested because a jump can land anywhere: from 26000 to 62000 it passes all of dawn
// and tick 31500, and CheckTimeOfDay would not start the day loop.
void CTimerWorld::UpdateDayNight() {
    CGameArea* area = LoadedVisibleArea();
    if (area == nullptr) return;
    const uint32_t tod = GetTimeOfDay();
    if (IsDay()) {
        area->StartDayAmbientLoop();
        m_nLastDawnDuskLevel = kNoLevel;
    } else if (IsNight()) {
        area->StartNightAmbientLoop();
        m_nLastDawnDuskLevel = kNoLevel;
    } else {
        const bool dawn = IsDawn();
        const uint8_t level = dawn ? DawnLevel(tod) : DuskLevel(tod);
        if (level == m_nLastDawnDuskLevel) return;
        if (dawn)
            area->SetDayAmbientFade(level, true);
        else
            area->SetNightAmbientFade(level, true);
        m_nLastDawnDuskLevel = level;
    }
}

void CTimerWorld::AddTime(uint32_t ticks) {
    if (ticks <= kSmallestJump) return;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    // A client leaves its own clock unchanged here and sends the step as a request.
    if (session && !network->IsHost()) {
        g_pVastelHollin->GetMultiplayerMessages().SendPacketTc(ticks);
        return;
    }
    m_gameTime += ticks;
    // The host sends the resulting absolute time, not the step.
    if (session) g_pVastelHollin->GetMultiplayerMessages().SendPacketTt(m_gameTime, 1);
    UpdateDayNight();
    if (CScreenWorld* world = EngineWorld()) world->m_nPendingTimeStep = ticks;
}

void CTimerWorld::AdvanceCurrentTime(uint32_t timeOfDay) {
    const uint32_t tod = GetTimeOfDay();
    // The unsigned difference wraps when the target is earlier in the day, and adding a day undoes
    // that: from 99000 to 27000 is -72000 + 108000 = 36000. A target equal to the present time
    // gives 0, which AddTime ignores, as it does one 900 ticks ahead or less.
    uint32_t step = timeOfDay - tod;
    if (timeOfDay < tod) step += kTicksPerDay;
    AddTime(step);
}

void CTimerWorld::StartTime() {
    m_bActive = 1;
    if (InSpecialInterfaceState()) return;
    CScreenWorld* world = EngineWorld();
    if (world != nullptr && world->m_nHideSuspendCount > 0) {
        // Takes back one suspension counted by StopTime, so nested stops need as many starts.
        --world->m_nHideSuspendCount;
        world->ApplyInterfaceHiding();
    }
}

void CTimerWorld::StopTime() {
    m_bActive = 0;
    // At 0 the unsigned clock would wrap to its largest value.
    if (m_gameTime != 0) {
        --m_gameTime;
        // The UI's clock follows stops through this hook; a UI without it is no error.
        if (g_nEngineMode == 3) UIRunScriptText("incrementHorribleClockHack()", true);
    }
    // Forgetting the level makes the next dawn or dusk check hand it to the area again even if it
    // has not changed.
    m_nLastDawnDuskLevel = kNoLevel;
    if (InSpecialInterfaceState()) return;
    CScreenWorld* world = EngineWorld();
    if (world == nullptr) return;
    // The first stop finds the interface hidden and shows it. Later stops find it shown and only
    // raise the count.
    if (UIIsInterfaceHidden()) {
        ++world->m_nHideSuspendCount;
        world->UnhideInterface();
    } else if (world->m_nHideSuspendCount > 0) {
        ++world->m_nHideSuspendCount;
    }
}

CTextString CTimerWorld::GetCurrentClockTime() const {
    const uint32_t hour = GetCurrentHour();
    const uint32_t minute = m_gameTime % kTicksPerHour / kTicksPerClockMinute;
    // Hours 0 and 12 both read 12. Time 60000 is hour 13 with 1500 ticks over, and 1500 / 75 = 20,
    // so the tokens say 1, 20 and PM.
    SetNumberToken("CLOCK_HOUR", "%lld", hour % 12 == 0 ? 12 : hour % 12);
    SetNumberToken("CLOCK_MINUTE", "%02lld", minute);
    SetToken("CLOCK_AMPM", hour < 12 ? "AM" : "PM");
    return FetchString(kClockText);
}

CTextString CTimerWorld::FormatTimeString(uint32_t time, int32_t reference) {
    return FormatTimeText(time, reference, false);
}

CTextString CTimerWorld::FormatSaveTimeString(uint32_t time, int32_t reference) {
    return FormatTimeText(time, reference, true);
}

CTextString CTimerWorld::FormatTimeText(uint32_t time, int32_t reference, bool minutePrecision) {
    const CVelGame* game = Game();
    const CRuleBook* rules = game != nullptr ? game->m_ruleTables.get() : nullptr;
    // Stands in for both tables when there are no rules; it must live as long as the references
    // that may be bound to it.
    CTextTable empty;
    const CTextTable& months = rules != nullptr ? rules->m_tabMONTHS : empty;
    const CTextTable& years = rules != nullptr ? rules->m_tabYEARS : empty;

    // Months run until the first length of 0; only the table's rows are read, so a table whose
    // default value is a length cannot run on without end.
    int monthCount = 0;
    long long yearLength = 0;
    for (int row = 0; row < months.GetRowCount(); ++row) {
        const int days = TableInt(months, "DAYS", RowLabel(row));
        if (days == 0) break;
        ++monthCount;
        yearLength += days;
    }
    const int startYear = TableInt(years, "VALUE", "STARTYEAR");
    // The start time is stored in seconds. It shifts the calendar tokens only; the game day and
    // duration tokens count from the raw time.
    const long long startTime = (long long)TableInt(years, "VALUE", "STARTTIME") * kTicksPerSecond;
    const int normalFormat = TableInt(years, "VALUE", "NORMALDAYMONTHFORMAT");
    const int specialFormat = TableInt(years, "VALUE", "SPECIALDAYMONTHFORMAT");

    // A clock minute is 75 ticks, giving 0 to 59; the coarse one is 900 ticks, giving 0 to 4.
    const uint32_t minuteTicks = minutePrecision ? kTicksPerClockMinute : kTicksPerQuarter;
    const long long calendar = (long long)time + startTime;
    const long long dayNumber = calendar / kTicksPerDay;
    SetNumberToken("MINUTE", "%02lld", calendar % kTicksPerHour / minuteTicks);
    SetNumberToken("HOUR", "%lld", calendar % kTicksPerDay / kTicksPerHour);

    // Without a first month there is no calendar: its tokens keep their values.
    const bool calendarKnown = yearLength > 0;
    int monthLength = 0;
    if (calendarKnown) {
        // Whole months are taken off until the rest fits in one. With lengths 30, 1 and 30, day 30
        // of the year leaves 0 in row 1, so DAY is 1, MONTH is 2 and monthLength is 1, which picks
        // the special format below.
        long long dayOfYear = dayNumber % yearLength;
        int month = 0;
        while (month < monthCount) {
            monthLength = TableInt(months, "DAYS", RowLabel(month));
            if (dayOfYear < monthLength) break;
            dayOfYear -= monthLength;
            ++month;
        }
        SetNumberToken("DAY", "%lld", dayOfYear + 1);
        SetNumberToken("MONTH", "%lld", month + 1);
        SetNumberToken("YEAR", "%lld", dayNumber / yearLength + startYear);
        SetToken("MONTHNAME", FetchString(TableInt(months, "NAME", RowLabel(month))));
    } else if (!m_bEmptyYearReported) {
        EngineLog("MONTHS: the first month has no days; calendar tokens are not set");
        m_bEmptyYearReported = true;
    }
    SetNumberToken("GAMEDAY", "%lld", time / kTicksPerDay + 1);
    SetNumberToken("GAMEDAYS", "%lld", time / kTicksPerDay);
    if (calendarKnown) SetToken("DAYANDMONTH", FetchString(monthLength == 1 ? specialFormat : normalFormat));

    const uint32_t days = time / kTicksPerDay;
    const uint32_t hours = time % kTicksPerDay / kTicksPerHour;
    CTextString duration;
    if (days > 1)
        duration = FetchString(kSeveralDays);
    else if (days == 1)
        duration = FetchString(kOneDay);
    CTextString durationNoAnd = duration;
    // DURATION joins days and hours with the conjunction, DURATIONNOAND with a space. The hours
    // are named even when they are 0, using the plural text.
    if (days >= 1) {
        duration += " ";
        duration += FetchString(kConjunction);
        duration += " ";
        durationNoAnd += " ";
    }
    const CTextString hourText = FetchString(hours == 1 ? kOneHour : kSeveralHours);
    duration += hourText;
    durationNoAnd += hourText;
    SetToken("DURATION", duration);
    SetToken("DURATIONNOAND", durationNoAnd);

    SetNumberToken("MINUTES_ELAPSED", "%02lld", time % kTicksPerHour / minuteTicks);
    // Total hours, not reduced by whole days: 112500 ticks give 25, while DURATION speaks of one
    // day and one hour.
    SetNumberToken("HOURS_ELAPSED", "%lld", time / kTicksPerHour);
    return FetchString(reference);
}
