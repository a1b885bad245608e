// The status triggers of the clock, the script passes, the random value and the game options.
#include <algorithm>
#include <cstdint>
#include <list>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "resources/catalog/dlc_registry.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/scripting/status_trigger_terms.h"

namespace status_triggers {
namespace {

// Without a game the clock stands at its start and every option reads off.
const CVelGame* TimeRowsGame() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }

const CTimerWorld& TimeRowsClock() {
    static const CTimerWorld kNotStarted;
    const CVelGame* game = TimeRowsGame();
    return game != nullptr ? game->m_worldTimer : kNotStarted;
}

// ---- the clock ----

bool HourOfDayIs(const CStatusTriggerTerms& terms) {
    return Compare(int32_t(TimeRowsClock().GetHourOfDay()), ECompare::kEqual, terms.Trigger().m_parameter1);
}

// Mode 3 reads the hour without the half-hour offset that 0x401E keeps.
bool CompareHourOfClock(const CStatusTriggerTerms& terms, ECompare how) {
    const CTimerWorld& clock = TimeRowsClock();
    const uint32_t hour = g_nEngineMode == 3 ? clock.GetCurrentHour() : clock.GetHourOfDay();
    return Compare(int32_t(hour), how, terms.Trigger().m_parameter1);
}

bool ClockPartOfDayIs(const CStatusTriggerTerms& terms) {
    const CTimerWorld& clock = TimeRowsClock();
    switch (terms.Trigger().m_parameter1) {
        case 0: return clock.IsDay();
        case 1: return clock.IsDusk();
        case 2: return clock.IsNight();
        case 3: return clock.IsDawn();
        default: return false;
    }
}

// Day 1 is the first; the number is kept in 16 bits.
bool CompareDayNumber(const CStatusTriggerTerms& terms, ECompare how) {
    const uint16_t day = uint16_t(TimeRowsClock().GetCurrentTime() / CTimerWorld::kTicksPerDay + 1u);
    return Compare(day, how, terms.Trigger().m_parameter1);
}

// ---- the object's own schedule ----

bool ObjectHasScriptTimer(const CStatusTriggerTerms& terms) {
    const std::list<CScriptTimer>& timers = terms.Object().m_timers;
    const int32_t id = terms.Trigger().m_parameter1;
    return std::any_of(timers.begin(), timers.end(), [id](const CScriptTimer& timer) { return timer.m_id == id; });
}

// A pass count of 0 or less holds on no pass rather than dividing by it.
bool OnEveryNthScriptPass(const CStatusTriggerTerms& terms) {
    const int32_t passes = terms.Trigger().m_parameter1;
    const CGameScriptedObject& self = terms.Object();
    return passes > 0 && self.m_scriptRuns % passes <= int32_t(self.m_skippedRuns);
}

// In mode 3 the value lies in 0..P1; elsewhere in 1..P1, and a range of 0 is never met. The
// remainder is taken in 64 bits so that no stored value and range can overflow it.
bool CompareRandomValue(const CStatusTriggerTerms& terms, ECompare how) {
    const CScriptTrigger& t = terms.Trigger();
    const int64_t r = terms.Object().m_randomValue;
    int64_t value = 0;
    if (g_nEngineMode == 3) {
        value = r % std::max<int64_t>(1, int64_t(t.m_parameter1) + 1);
    } else {
        if (t.m_parameter1 == 0) return false;
        value = r % t.m_parameter1 + 1;
    }
    switch (how) {
        case ECompare::kEqual: return value == t.m_parameter2;
        case ECompare::kGreater: return value > t.m_parameter2;
        case ECompare::kLess: return value < t.m_parameter2;
    }
    return false;
}

// ---- the game options and the application ----

bool OptionNightmareModeOn() {
    const CVelGame* game = TimeRowsGame();
    return game != nullptr && game->m_options.m_bNightmareMode != 0;
}

bool OptionStoryModeOn() {
    const CVelGame* game = TimeRowsGame();
    return game != nullptr && game->m_options.m_bStoryMode != 0;
}

bool CompareDifficultyLevel(const CStatusTriggerTerms& terms, ECompare how) {
    const CVelGame* game = TimeRowsGame();
    return game != nullptr && Compare(game->m_options.GetDifficultyLevel(0), how, terms.Trigger().m_parameter1);
}

bool AppTouchInterfaceOn() { return g_pVastelHollin != nullptr && g_pVastelHollin->IsTouchUI(); }

bool OptionDlcPackOn(const CStatusTriggerTerms& terms) {
    return IsOptionDlcEnabled(static_cast<const char*>(terms.Trigger().m_text1));
}

}  // namespace

bool EvaluateTimeTrigger(const CStatusTriggerTerms& terms, int16_t id) {
    switch (id) {
        case 0x401E: return HourOfDayIs(terms);
        case 0x4068: return CompareHourOfClock(terms, ECompare::kGreater);
        case 0x4069: return CompareHourOfClock(terms, ECompare::kLess);
        case 0x401F: return ClockPartOfDayIs(terms);
        case 0x40A2: return CompareDayNumber(terms, ECompare::kEqual);
        case 0x40A3: return CompareDayNumber(terms, ECompare::kGreater);
        case 0x40A4: return CompareDayNumber(terms, ECompare::kLess);
        case 0x4105: return ObjectHasScriptTimer(terms);
        case 0x4027: return OnEveryNthScriptPass(terms);
        case 0x4047: return CompareRandomValue(terms, ECompare::kEqual);
        case 0x4048: return CompareRandomValue(terms, ECompare::kGreater);
        case 0x4049: return CompareRandomValue(terms, ECompare::kLess);
        case 0x40E9: return OptionNightmareModeOn();
        case 0x40FA: return OptionStoryModeOn();
        case 0x40D0: return CompareDifficultyLevel(terms, ECompare::kEqual);
        case 0x40D1: return CompareDifficultyLevel(terms, ECompare::kGreater);
        case 0x40D2: return CompareDifficultyLevel(terms, ECompare::kLess);
        case 0x40DD: return AppTouchInterfaceOn();
        case 0x40DE: return OptionDlcPackOn(terms);
        default: return false;
    }
}

}  // namespace status_triggers
