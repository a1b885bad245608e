// The binding package in the engine's own script state over the real application object: the
// constants, the global variables, the start-up globals and the bound application, screen, clock,
// mixer, rules and platform functions.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/text_map.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "core/app_fixture.h"
#include "resources/text/string_table.h"
#include "rules/duskmantle.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/lua_console.h"

namespace test {
namespace {

// Runs Lua scripts in the engine's own state and compares what they see with the live application
// object. Each test enters through StartWithPackage, which starts the application, runs the
// console script that opens the package, and adds the helpers setTime, fails and expect. The
// scripts then drive the screens, clock and mixer, and the first test checks afterwards in C++ the
// globals, an option and the clock's text tokens. g_nEngineMode is shared by the whole process, so
// TearDown sets it after the application has been taken down.
class ScriptPackage : public AppTest {
protected:
    // The base class tears the application down first, while the mode chosen by the test is still
    // in force; then the mode goes back to 3 for the next test.
    void TearDown() override {
        AppTest::TearDown();
        g_nEngineMode = 3;
    }

    // The console's start-up opens the package and makes C.
    void StartWithPackage() {
        // Start has to come first, since the console script and the registration below work on the
        // state L and on the application it brings up.
        Start();
        RunConsoleAutoScript();
        // A lambda without captures converts to a plain Lua C function. It looks the application
        // up when a script calls it, not when it is registered.
        lua_register(L, "setTime", [](lua_State* s) -> int {
            // Writes the time field directly, past the rules of AdvanceCurrentTime, so a script
            // can start from an exact tick, even an earlier one.
            g_pVastelHollin->GetGame()->GetWorldTimer().m_gameTime = uint32_t(lua_tonumber(s, 1));
            return 0;
        });
        // Both helpers are Lua globals, so scripts run later in the same state can use them. The
        // search in expect is plain text, because the messages hold characters that are special in
        // Lua patterns.
        RunLua(R"(
function fails(f, ...) local ok, e = pcall(f, ...) if ok then return 'ok' end return e end
function expect(message, first, line)
  assert(message:sub(1, #first) == first, message)
  assert(message:find(line, 1, true), message)
end
)");
    }
};

// One long script whose steps build on each other: the world screen must be active for the pause
// and panel checks, button 2.9 is cut to 2 and opens the journal, and SelectEngine then returns to
// the world.
TEST_F(ScriptPackage, ScriptsReachTheApplicationItsScreensAndTheGame) {
    StartWithPackage();
    // Makes the world screen the active one before the script compares GetActiveEngine with
    // worldScreen.
    m_app->SelectEngine(m_app->GetEngineWorld());
    // Kept for comparison: the script calls SetDisableBrightest with 1.5 and with '7', and neither
    // call may change this option.
    const int brightness = m_app->GetGame()->GetOptions().m_nBrightnessCorrection;
    // In the clock part an hour is 4500 ticks and a day 24 of them, 108000: tick 4499 is hour 0,
    // 4500 is hour 1 and 108000 is hour 0 again. From 1000, a target of 1900 is 900 ticks ahead
    // and is ignored, while 999 has passed today and becomes 999 + 108000 = 108999.
    RunLua(R"(
assert(CVELMORA_WEATHER_TYPE_SNOW == 2 and CVELMORA_WEATHER_TYPE_NOWEATHER == 0)
assert(CGAMEOPTIONS_GUIFEEDBACK_HIGHEST == 6 and CGAMEOPTIONS_GUIFEEDBACK_HIGH == 4)
assert(e == g_pVastelHollin and getmetatable(e) == CVastelHollin)
assert(qrm ~= nil and qrm == g_QRM and getmetatable(qrm) == CDuskmantle and qrm:GetBestiaryKnown(7) == false)
assert(getmetatable(C) == CLUAConsole and CLUAConsole:new() ~= C and getmetatable(CLUACheats:new()) == CLUACheats)

-- Every start-up global holds its object under its own class.
local globals = {
  startEngine = CScreenStart, createCharScreen = CScreenCreateChar, characterScreen = CScreenCharacter,
  connectionScreen = CScreenConnection, mageScreen = CScreenWizSpell, priestScreen = CScreenPriestSpell,
  worldScreen = CScreenWorld, mapScreen = CScreenMap, worldMapScreen = CScreenWorldMap,
  journalScreen = CScreenJournal, inventoryScreen = CScreenInventory, optionsScreen = CScreenOptions,
  multiplayerScreen = CScreenMultiPlayer, chapterScreen = CScreenChapter, loadScreen = CScreenLoad,
  saveScreen = CScreenSave, storeScreen = CScreenStore, moviesScreen = CScreenMovies,
  createPartyScreen = CScreenCreateParty, projector = CVastelProjector, mixer = CSoundMixer,
  game = CVelGame, cursor = CVelCursor, buttonArray = CVelButtonArray, timer = CTimerWorld,
  gameOptions = CGameOptions,
}
for name, class in pairs(globals) do
  assert(_G[name] ~= nil and getmetatable(_G[name]) == class, name)
end
assert(timer == game:GetWorldTimer() and gameOptions == game:GetOptions() and buttonArray == game:GetButtonArray())

-- The active screen is the very value of its global and answers the screen base's functions.
assert(e:GetActiveEngine() == worldScreen and getmetatable(e:GetActiveEngine()) == CScreenWorld)
worldScreen:OnRestButtonClick()
-- Pause and rest: the player's own pause on and off again, no synchronised stop meanwhile.
assert(worldScreen:CheckIfPaused() == false and worldScreen:GetHardPaused() == false)
worldScreen:TogglePauseGame(true)
assert(worldScreen:CheckIfPaused() == true and worldScreen:GetHardPaused() == false)
worldScreen:TogglePauseGame(true)
assert(worldScreen:CheckIfPaused() == false)
expect(fails(worldScreen.TogglePauseGame, worldScreen), "error in function 'TogglePauseGame'.", "argument 2: got no value")
for _, button in ipairs({9, -1, 100}) do
  worldScreen:OnLeftPanelButtonClick(button)
  assert(e:GetActiveEngine() == worldScreen, button)
end
worldScreen:OnLeftPanelButtonClick(2.9)  -- 2: the journal
assert(e:GetActiveEngine() == journalScreen)
journalScreen:SelectEngine(worldScreen)
assert(e:GetActiveEngine() == worldScreen)
expect(fails(worldScreen.SelectEngine, worldScreen, nil), "error in function 'SelectEngine'.", "argument 2: got nil")
expect(fails(worldScreen.SelectEngine, worldScreen, game), "error in function 'SelectEngine'.", "got CVelGame, expected CWarp")

expect(fails(e.CheckGUISong, e, 1), "error in function 'CheckGUISong'.", "argument 2: got number, expected no value")
expect(fails(e.CheckGUISong), "error in function 'CheckGUISong'.", "argument 1: got no value")
assert(fails(CVastelHollin.CheckGUISong, nil) == "invalid 'self' in function 'CheckGUISong'")
e:CheckGUISong()
assert(CVastelHollin:GetVersionString() == 'v3.1.3.0')
expect(fails(e.GetVersionString, e), "error in function 'GetVersionString'.", "argument 1: got CVastelHollin")
assert(e:HasDirectX() == true and e:GetDriveModeEnabled() == false and e:SupportsDblSizeCursor() == true)
assert(e:IsMultiplayer() == false and e:IsHosting() == false and e:IsTouchUI() == false)
assert(e:FullScreen() == false)
e:RestoreHidden()
e:SetDisableBrightest(1.5)
e:SetDisableBrightest('7')
expect(fails(e.SetDisableBrightest, e, 'bright'), "error in function 'SetDisableBrightest'.", "argument 2")

-- The clock: the hour by divisions of the current time, read back signed.
assert(timer.TIME_DAWN == 27000 and CTimerWorld.TIME_DAY == 31500 and timer.TIME_DUSK == 94500)
assert(CTimerWorld.TIME_NIGHT == 99000 and timer.TIMESCALE_HOUR_PER_DAY == 24)
for _, case in ipairs({{0, 0}, {4499, 0}, {4500, 1}, {107999, 23}, {108000, 0}, {108000 * 3 + 4500 * 21, 21}}) do
  setTime(case[1])
  assert(timer:GetCurrentHour() == case[2] and timer:GetCurrentTime() == case[1], case[1])
end
setTime(0)
timer:AdvanceCurrentTime(-1)  -- unsigned: 4294967295 ticks ahead
assert(timer:GetCurrentTime() == -1)
setTime(1000)
timer:AdvanceCurrentTime(1900)  -- 900 ticks ahead: too short a step
assert(timer:GetCurrentTime() == 1000)
timer:AdvanceCurrentTime(999)   -- earlier today: the same time tomorrow
assert(timer:GetCurrentTime() == 108999)
setTime(4500 * 13 + 75 * 5)
assert(type(timer:GetCurrentClockTime()) == 'string')

mixer:StartSong(-1, 1)
mixer:StartSong(-1, 1, nil)
mixer:StartSong(-1, 1, true)
expect(fails(mixer.StartSong, mixer, -1, 1, 0), "error in function 'StartSong'.", "argument 4: got number, expected boolean")
expect(fails(mixer.StartSong, mixer, -1), "error in function 'StartSong'.", "argument 3: got no value")

assert(CPlatform:GetPlatformType() == 0 and CPlatform:IsPlatformServiceConnected() == false)
expect(fails(CPlatform.GetPlatformType), "error in function 'GetPlatformType'.", "argument 1")

-- The engine uses both globals without testing them: nil is refused and they stay.
for _, name in ipairs({'g_pVastelHollin', 'g_QRM'}) do
  local message = fails(function() _G[name] = nil end)
  assert(message:find('^invalid type in variable assignment%.\n'), message)
end
assert(fails(function() g_QRM = e end):find('got CVastelHollin, expected CDuskmantle', 1, true))
g_pVastelHollin = e
assert(g_pVastelHollin == e and g_QRM == qrm)
)");
    // The script assigned this global its own value after nil had been refused, so the pointer
    // must still be the application's.
    EXPECT_EQ(g_pVastelHollin, m_app.get());
    EXPECT_NE(g_QRM, nullptr);
    EXPECT_EQ(m_app->GetGame()->GetOptions().m_nBrightnessCorrection, brightness);
    CTextMap& tokens = m_app->GetStringTable().GetTokens();
    // The script's last setTime was 4500 x 13 + 75 x 5, which is hour 13 and, at 75 ticks a
    // minute, minute 5. The tokens hold it on the twelve-hour clock, with the minute padded to two
    // digits.
    EXPECT_STREQ(tokens.GetOrAdd("CLOCK_HOUR").c_str(), "1");
    EXPECT_STREQ(tokens.GetOrAdd("CLOCK_MINUTE").c_str(), "05");
    EXPECT_STREQ(tokens.GetOrAdd("CLOCK_AMPM").c_str(), "PM");
}

TEST_F(ScriptPackage, TheRulesObjectIsNilOutsideItsEngineMode) {
    // Set before the start, because the start-up decides by this mode whether there is a rules
    // object.
    g_nEngineMode = 0;
    StartWithPackage();
    // The class table CDuskmantle is there in this mode too; just its object is nil. A script can
    // therefore test qrm, and the other start-up globals are unaffected.
    RunLua(R"(
assert(g_QRM == nil and qrm == nil and CDuskmantle ~= nil)
assert(e ~= nil and worldScreen ~= nil and timer ~= nil)
)");
}

}  // namespace
}  // namespace test
