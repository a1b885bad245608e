// The game object, its options, the cursor, the tooltip and the game's global functions as the
// UI scripts reach them: the engine's own script state over the real application, the binding
// package opened. Engine state no binding sets is reached through `poke`, read through `peek`.
#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <lua.hpp>

#include <functional>
#include <map>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/app/vastel_hollin.h"
#include "core/app_fixture.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "resources/names/variable_hash.h"
#include "screens/front_end/vastel_projector.h"
#include "support/lua_case_runner.h"
#include "ui/script_calls/lua_console.h"

namespace test {
namespace {

// Beside the case runner: pcall's message or 'ok', and the values joined by commas.
constexpr const char* kGameCaseHelpers = R"lua(
function fails(f, ...) local ok, e = pcall(f, ...) if ok then return 'ok' end return tostring(e) end
function r(...) local t = {} for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end return table.concat(t, ',') end
)lua";

// Runs the cases on the application's own script state, with two extra Lua functions, `poke` and
// `peek`, looked up in the name tables below. Game, option and variable state lasts for a whole
// test, because SetUp runs once per TEST_F and not once per case. A case can therefore start from
// what an earlier one left, and several put back what they changed.
class GameBindings : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Start();
        RunConsoleAutoScript();
        // Set before `poke` and `peek` are registered, since both dereference it without a check.
        s_pTest = this;
        lua_register(L, "poke", Poke);
        lua_register(L, "peek", Peek);
        // The runner and the helpers go into the same state as the cases, so each case can call
        // `r`, `fails`, `poke` and `peek` as plain globals.
        RunLua(kLuaCaseRunner);
        RunLua(kGameCaseHelpers);
    }
    void TearDown() override {
        // Cleared before the base class tears down, so the static pointer never outlives the
        // fixture it names.
        s_pTest = nullptr;
        // The engine mode is a global that the "mode" entry can change, so it is put back to 3,
        // the mode the context bar case expects, before the next test starts.
        g_nEngineMode = 3;
        AppTest::TearDown();
    }

    // Asks the application for its game on each call, so the table lambdas hold only `this` and no
    // game pointer of their own. The result is dereferenced unchecked, which is why it belongs
    // after Start.
    CVelGame& Game() { return *m_app->GetGame(); }
    // Returns the runner's report as text. The tests compare it with the empty string, so whatever
    // the report contains appears in the failure message.
    std::string Check(const std::string& cases) { return CheckCases(L, cases); }

    // Writers by name, each taking one int. Narrow members are cast to int16_t here, so the value
    // a case passes must fit 16 bits to arrive unchanged. The lambdas capture only `this` and run
    // when a script calls them, so building the table before SetUp touches no engine state.
    // Entries that need no value, such as "writeOptions" and "noChapter", ignore the int.
    std::map<std::string, std::function<void(int)>> m_poke = {
        {"gold", [this](int v) { Game().m_nPartyGold = v; }},
        {"overflow", [this](int v) { Game().m_nOverflowCount = int16_t(v); }},
        {"characters", [this](int v) { Game().m_nCharacterCount = int16_t(v); }},
        {"state", [this](int v) { Game().m_nState = int16_t(v); }},
        {"interface", [this](int v) { Game().m_nInterfaceState = v; }},
        {"cloud", [this](int v) { Game().m_options.m_bCloudSavesEnabled = v; }},
        {"kxj", [this](int v) { Game().m_nCampaignFlags = v; }},
        {"hotkeys", [this](int v) { Game().m_options.m_bHotkeysOnToolTips = v; }},
        {"pendingUse",
         [this](int v) {
             // Gives the pending use both an item and a non-empty icon name, so that cancelling it
             // visibly changes each: 77 must become -1 and the name must become empty.
             Game().m_nStateItem = v;
             Game().m_iconResRef = CResourceName("SPWI101");
         }},
        {"chapter", [this](int v) { Game().m_globalVariables->SetInt("CHAPTER", v); }},
        {"noChapter", [this](int) { Game().m_globalVariables->ClearAll(); }},
        {"memoryAccess",
         [this](int v) {
             // Goes through the stored settings instead of the members, because the permission and
             // the range check under test are applied while options are read. With 0 the gore
             // member reads 0, with 1 it reads 1. The stored feedback level of 7 is refused in
             // reading, and the member shows 5.
             SetOption("Game Options", "Memory Access", std::to_string(v).c_str());
             SetOption("Game Options", "Memory Level", "1");
             SetOption("Game Options", "GUI Feedback Level", "7");
             // Must follow the three SetOption calls, since it is what carries the stored values
             // into the option members.
             Game().ReadWrittenOptions();
         }},
        {"writeOptions", [this](int) { Game().WriteOptions(); }},
        {"mode", [](int v) { g_nEngineMode = v; }},
        {"client",
         [this](int v) {
             // A client is a machine in an active session that it does not host. Hosting is
             // cleared for either value, so 0 leaves no session at all and does not turn the
             // machine into a host.
             m_app->GetNetwork().m_bSessionActive = v != 0 ? 1 : 0;
             m_app->GetNetwork().m_bHosting = 0;
         }},
    };
    std::map<std::string, std::function<std::string()>> m_peek = {
        {"healthBars", [this] { return std::to_string(Game().m_options.m_nHealthBarSettings); }},
        {"tempCursor", [this] { return std::to_string(Game().m_nTempCursor); }},
        {"pendingUse",
         [this] {
             // Packs the icon index, the icon name and the item into one string, with quotes that
             // keep an empty name visible. After `SetIconIndex(260)` it gives `4 '' -1`.
             return std::to_string(Game().m_nIconIndex) + " '" + std::string(Game().m_iconResRef.View()) + "' " +
                    std::to_string(Game().m_nStateItem);
         }},
        {"alwaysRunOption", [this] { return std::to_string(Game().m_options.m_bAlwaysRun); }},
        {"mixerMusic", [this] { return std::to_string(m_app->GetSoundMixer()->GetMusicVolume()); }},
        {"music", [this] { return std::to_string(Game().m_options.m_soundMusicVolume); }},
        {"movieStarted", [this] { return std::string(m_app->GetEngineProjector()->m_lastStarted.View()); }},
        {"autoPauseOption", [] { return Setting("Auto Pause State"); }},
        {"cheatsOption", [] { return Setting("Cheats"); }},
        {"difficultyVariable",
         [this] {
             // A missing variable yields "absent", which keeps it distinct from one that exists
             // with the value 0.
             const CVariableRecord* v = Game().m_globalVariables->Find("GameDifficulty");
             return v != nullptr ? std::to_string(v->m_nValue) : std::string("absent");
         }},
        {"zoom", [this] { return std::to_string(Game().m_options.m_nZoom); }},
        {"gamma", [this] { return std::to_string(Game().m_options.m_nGamma); }},
        {"frameRate", [] { return std::to_string(g_nFrameRate); }},
    };

    // A "Game Options" key as the settings hold it.
    static std::string Setting(const char* key) {
        // A null result means the key is not stored. It is turned into "absent" because a
        // std::string cannot be built from null, and the cheats case relies on that word to show
        // that nothing was written.
        const char* v = GetOption("Game Options", key);
        return v != nullptr ? v : "absent";
    }

    // Lua takes plain function pointers, which carry no object, so the static callbacks reach the
    // running fixture through this pointer.
    static GameBindings* s_pTest;
    static int Poke(lua_State* s) {
        // The first argument must be a name in the table: `at` throws std::out_of_range for an
        // unknown one, so a misspelling cannot pass as a write that did nothing. A missing second
        // argument converts to 0, which lets a case write just `poke('writeOptions')`.
        s_pTest->m_poke.at(lua_tostring(s, 1))(int(lua_tointeger(s, 2)));
        return 0;
    }
    static int Peek(lua_State* s) {
        // The temporary string lives until the end of this statement, and lua_pushstring makes its
        // own copy. Values reach the script as strings, numbers included, so a case that returns
        // one directly expects '1' and not 1.
        lua_pushstring(s, s_pTest->m_peek.at(lua_tostring(s, 1))().c_str());
        return 1;
    }
};

GameBindings* GameBindings::s_pTest = nullptr;

// Checks the widths by passing values too large for the member. The icon index and the temporary
// cursor keep 8 bits: 260 - 256 = 4 and 513 - 512 = 1. The formation keeps 16 signed bits: 70000 -
// 65536 = 4464, and 65535 reads back as -1. Gold, at 32 signed bits, keeps -5.
TEST_F(GameBindings, TheGameObjectReadsAndWritesItsStateByItsWidths) {
    // The AI case compares each toggle with the state it found, so it holds for either starting
    // value; the method returns a boolean while the global `aiButtonToggle` holds 1 or 0. In the
    // health bar case 9 and -1 leave the settings alone, and 33 is sent twice so that the value
    // goes 0, 2, 0. The SetFormation call on the class table has both a bad self and a bad
    // argument, and the argument error must win. Matching `^[^\n]*` keeps only the first line of
    // an error.
    EXPECT_EQ(Check(R"(cases = {
  {'the members are the start-up globals, every call',
   function() return r(game:GetWorldTimer() == timer, game:GetOptions() == gameOptions, game:GetButtonArray() == buttonArray,
                       game:GetOptions() == game:GetOptions()) end, 'true,true,true,true'},
  {'gold is signed 32', function() poke('gold', -5) return game:GetPartyGold() end, -5},
  {'overflow and character counts', function() poke('overflow', -1) poke('characters', 3) return r(game:GetCharacterOverflowCount(), game:GetNumCharacters()) end, '-1,3'},
  {'AI toggled twice is as it was, mirrored', function()
     local before = game:GetPartyAI()
     local first = game:ToggleAI()
     local firstGlobal = aiButtonToggle
     local second = game:ToggleAI()
     return r(first == not before, firstGlobal == (first and 1 or 0), second == before, aiButtonToggle == (second and 1 or 0), game:GetPartyAI() == before) end,
   'true,true,true,true,true'},
  {'health bar 9 changes nothing, 33 flips bit 1', function()
     local a = peek('healthBars') game:ToggleHealthbar(9) local b = peek('healthBars') game:ToggleHealthbar(33) local c = peek('healthBars')
     game:ToggleHealthbar(33) game:ToggleHealthbar(-1) return r(a, b, c, peek('healthBars')) end, '0,0,2,0'},
  {'icon index: low 8 bits, the pending use cancelled', function() poke('pendingUse', 77) game:SetIconIndex(260) return r(game:GetIconIndex(), peek('pendingUse')) end, "4,4 '' -1"},
  {'temporary cursor: low 8 bits', function() game:SetTempCursor(513) return peek('tempCursor') end, '1'},
  {'formation: low 16 bits, signed', function() game:SetFormation(70000) local a = game:GetFormation() game:SetFormation(65535) return r(a, game:GetFormation()) end, '4464,-1'},
  {'input state', function() poke('state', 3) local a = game:GetState() game:SetState(5) return r(a, game:GetState()) end, '3,5'},
  {'no party: nothing selected, nothing to cancel or centre', function()
     game:CancelCurrentAction() game:CenterOnGroupLeader() return r(game:SelectAll(), game:GetJournalOpenable()) end, 'false,false'},
  {'the alternative mode', function() poke('kxj', 1) local a = game:GetMissionPackInfoKXJ() poke('kxj', 0) return r(a, game:GetMissionPackInfoKXJ()) end, 'true,false'},
  {'always run over its option', function() game:SetAlwaysRun(true) local a = r(game:GetAlwaysRun(), peek('alwaysRunOption')) game:SetAlwaysRun(nil) return a .. ',' .. r(game:GetAlwaysRun()) end, 'true,1,false'},
  {'always run takes a boolean', function() return fails(game.SetAlwaysRun, game, 1):match("^[^\n]*") end, "error in function 'SetAlwaysRun'."},
  {'no save: only the cloud answers', function() poke('cloud', 0) local a = game:HasSaveGames() poke('cloud', 1) return r(a, game:HasSaveGames()) end, 'false,true'},
  {'an unknown campaign is refused', function() return game:SetCampaign('NOSUCH') end, false},
  {'a client only in a session', function() return game:IsClient() end, false},
  {'no selection: nothing carried', function() return r(game:GetSelectedCarried(), game:GetSelectedMaxEncumbrance()) end, '0,0'},
  {'the gradients count their colours', function() return r(game:GetPaletteSize(6) > 0, game:GetPaletteSize(-1)) end, 'true,-1'},
  {'a missing self', function() return fails(CVelGame.GetPartyGold, nil) end, "invalid 'self' in function 'GetPartyGold'"},
  {'the argument comes before the self', function() return fails(CVelGame.SetFormation, nil, 'x'):match("^[^\n]*") end, "error in function 'SetFormation'."},
  {'SetToken reaches the string tokens', function() game:SetToken('PLACE', 'Harrowgate') return Velmora_FetchString ~= nil end, true},
})"),
              "");
}

TEST_F(GameBindings, TheOptionsKeepTheirWidthsAndAreWrittenBack) {
    // Two kinds of member treat types in opposite ways. Numeric ones accept the string '3' but
    // reject `true`; truth values accept true, false and nil, with nil reading as false, but
    // reject 1. The range check belongs to reading the settings and not to assignment, so a script
    // can store 7 although the same 7 was refused from the store. The write-back case sets two
    // members and looks in the settings: 37 is there, while the cheats key stays absent.
    EXPECT_EQ(Check(R"(cases = {
  {'unsigned 32 reads -1 as 4294967295', function() gameOptions.m_scrollSpeed = -1 return gameOptions.m_scrollSpeed end, 4294967295},
  {'so does a signed member the scripts see unsigned', function() gameOptions.m_soundMusicVolume = -1 local a = gameOptions.m_soundMusicVolume gameOptions.m_soundMusicVolume = 40 return a end, 4294967295},
  {'signed 32 keeps -1', function() gameOptions.m_bWeatherEnabled = -1 return gameOptions.m_bWeatherEnabled end, -1},
  {'16 bits keep the low bits', function() gameOptions.m_nAreaEffectsDensity = 70000 return gameOptions.m_nAreaEffectsDensity end, 4464},
  {'truncated toward zero', function() gameOptions.m_nAreaEffectsDensity = 2.9 return gameOptions.m_nAreaEffectsRefreshProb .. ',' .. gameOptions.m_nAreaEffectsDensity end, '100,2'},
  {'a numeric string', function() gameOptions.m_nAutoPauseState = '3' return gameOptions.m_nAutoPauseState end, 3},
  {'a boolean is no number', function() return fails(function() gameOptions.m_nAutoPauseState = true end):match("^[^\n]*") end, 'invalid type in variable assignment.'},
  {'the truth values take true, false and nil only', function()
     gameOptions.m_bConfirmDialog = true local a = gameOptions.m_bConfirmDialog gameOptions.m_bConfirmDialog = nil
     return r(a, gameOptions.m_bConfirmDialog, fails(function() gameOptions.m_bConfirmDialog = 1 end):match("^[^\n]*")) end,
   'true,false,invalid type in variable assignment.'},
  {'a missing self names the member', function() return fails(function() return CGameOptions.m_gore end) end, "invalid 'self' in accessing variable 'm_gore'"},
  {'the added members and their starts', function()
     return r(gameOptions.m_bUse3dAnimations, gameOptions.m_soundVoicesNo, gameOptions.m_bRenderFrameTimes, gameOptions.m_nMPDifficultyMultiplier == gameOptions.m_nDifficultyMultiplier) end,
   '1,0,false,true'},
  {'no memory access: no gore; the read range refuses 7', function()
     poke('memoryAccess', 0) local a = gameOptions.m_gore local b = gameOptions.m_guiFeedBackLevel
     poke('memoryAccess', 1) return r(a, b, gameOptions.m_gore) end, '0,5,1'},
  {'a script may store what reading refuses', function() gameOptions.m_guiFeedBackLevel = CGAMEOPTIONS_GUIFEEDBACK_HIGHEST + 1 return gameOptions.m_guiFeedBackLevel end, 7},
  {'a saved member is written back, an unsaved one not', function()
     gameOptions.m_nAutoPauseState = 37 gameOptions.m_bCheatsEnabled = 1 poke('writeOptions') return r(peek('autoPauseOption'), peek('cheatsOption')) end, '37,absent'},
})"),
              "");
}

// Mixes the tooltip prefix, the cursor, movies, the context bar and the global functions. Numbered
// options take an id, a value and a group, and the stored unit differs from the slider's: music at
// 39 of 39 is stored as 100, and a tooltip slider of 20 as 50. An effects volume of 1 still reads
// as step 1, so a quiet sound does not look switched off.
TEST_F(GameBindings, TooltipsCursorProjectorRulesAndTheGlobalFunctions) {
    // Slot 7 becomes Ctrl-J. Slot 8 holds the space key without Ctrl, which the formatter treats
    // as unbound: asked for slots 8 and then 7, it answers 'CTRL-J : '. These are set before the
    // cases because no `poke` entry reaches the bindings.
    Game().m_keyBindingCodes[7] = SDLK_j;
    Game().m_keyBindingCtrl[7] = 1;
    Game().m_keyBindingCodes[8] = SDLK_SPACE;
    // The hotkey case sets its option back to 1 so that later prefixes are not blanked. The absent
    // script variable is read twice, to show that the first read leaves the answer at 0. The
    // chapter case first sets 2 and then clears all global variables, which changes the answer to
    // -1. Cut-scene states are matched exactly: 65902 counts, its neighbour 65903 does not.
    EXPECT_EQ(Check(R"(cases = {
  {'a Ctrl binding', function() return CVelToolTip:FormatTooltipPrefix('Journal', 7, -1) end, 'CTRL-J : '},
  {'key 1 unbound, key 2 bound', function() return CVelToolTip:FormatTooltipPrefix('Journal', 8, 7) end, 'CTRL-J : '},
  {'both unbound, a prefix', function() return CVelToolTip:FormatTooltipPrefix('Journal', 9, 600) end, 'Journal : '},
  {'the option off', function() poke('hotkeys', 0) local a = CVelToolTip:FormatTooltipPrefix('Journal', 7, -1) poke('hotkeys', 1) return a end, ''},
  {'static: on the class table only', function() return fails(CVelToolTip.FormatTooltipPrefix, 'Journal', 7, -1):match("^[^\n]*") end, "error in function 'FormatTooltipPrefix'."},
  {'the cursor takes a kind', function() cursor:SetCursor(1) return fails(cursor.SetCursor, cursor):match("^[^\n]*") end, "error in function 'SetCursor'."},
  {'a movie by its first 8 characters, upper-cased', function() projector:PlayMovie('intro_long_name') return peek('movieStarted') end, 'INTRO_LO'},
  {'the context bar answers in mode 3', function() return r(qrm:SpellContextClickable(), qrm:SpecialAbilitiesContextClickable()) end, 'false,false'},
  {'volumes on the 0..39 slider, the mixer follows', function()
     Velmora_ChangeOption(4, 39, 7) local a = r(Velmora_GetOption(4, 7), peek('music'), peek('mixerMusic'))
     Velmora_ChangeOption(4, 0, 7) return a .. '|' .. r(Velmora_GetOption(4, 7), peek('mixerMusic')) end, '39,100,100|0,0'},
  {'a non-zero volume reads at least 1', function() gameOptions.m_soundFXVolume = 1 return Velmora_GetOption(2, 7) end, 1},
  {'a boolean value counts as 0 or 1', function()
     Velmora_ChangeOption(50, true, 8) local a = gameOptions.m_bRestHealParty Velmora_ChangeOption(50, false, 8)
     return r(a, gameOptions.m_bRestHealParty, Velmora_GetOption(50, 8)) end, '1,0,0'},
  {'the tooltip delay', function() Velmora_ChangeOption(1, 20, 8) return r(gameOptions.m_toolTips, Velmora_GetOption(1, 8)) end, '50,20'},
  {'gore only while it is permitted', function()
     poke('memoryAccess', 0) Velmora_ChangeOption(19, 1, 8) local a = Velmora_GetOption(19, 8)
     poke('memoryAccess', 1) Velmora_ChangeOption(19, 0, 8) return r(a, Velmora_GetOption(19, 8)) end, '0,0'},
  {'an unknown option reads as its id, changes nothing', function() Velmora_ChangeOption(999, 1, 3) return Velmora_GetOption(999, 3) end, 999},
  {'script variables, 0 when absent', function() poke('chapter', 4) return r(Velmora_GetScriptVarInt('CHAPTER'), Velmora_GetScriptVarInt('NOSUCH'), Velmora_GetScriptVarInt('NOSUCH')) end, '4,0,0'},
  {'the chapter page, -1 without the variable', function() poke('chapter', 2) local a = Velmora_GetMaxChapterPage() poke('noChapter') return r(a, Velmora_GetMaxChapterPage()) end, '2,-1'},
  {'the two cut-scene states', function()
     local t = {} for _, s in ipairs({65902, 196974, 65903, -1}) do poke('interface', s) t[#t + 1] = tostring(Velmora_GetInCutsceneMode()) end
     return table.concat(t, ',') end, 'true,true,false,false'},
  {'the clock text', function() return type(Velmora_GetTimeString()) end, 'string'},
  {'a rest passes eight hours', function() local a = Velmora_GetGameTicks() Velmora_OnRest() return (Velmora_GetGameTicks() - a) / 60 end, 36000},
  {'no movie screen playing: nil', function() return Velmora_GetCurrentMovie() end, nil},
})"),
              "");
}

// The group, the third argument, decides what an id means: 22 is a volume in group 7 and the zoom
// in group 6, and 71 is the frame rate in group 8 and gamma in group 6. Set and read calls must
// agree on it.
TEST_F(GameBindings, TheOptionsScreensNumberedOptionsInTheirOwnUnits) {
    // Option 71 of group 8 writes this global, which outlives the fixture, so the value found here
    // is kept for the end of the test.
    const unsigned frameRate = g_nFrameRate;
    // Each bit case starts from 0 to see which bit is set, then from 0xFFFF to see which is
    // cleared; 1/1/1/0 is bit set, read on, bit cleared, read off. Ids do not follow bit order: 14
    // gives 32 and 15 gives 16. Zoom steps are 9 apart from 87, so step 3 is 114, but the last
    // stops at 140. The client case expects the level 3 and multiplier 50 left by the difficulty
    // case before it. The chat case swaps `Velmora_SetOverlay` for a recorder, then restores it.
    EXPECT_EQ(Check(R"(cases = {
  {'every volume slider step reads back as set', function()
     local wrong = {}
     for _, id in ipairs({1, 2, 3, 4, 22}) do for v = 0, 39 do
       Velmora_ChangeOption(id, v, 7) if Velmora_GetOption(id, 7) ~= v then wrong[#wrong + 1] = id .. ':' .. v end
     end end
     return #wrong == 0 and 'all' or table.concat(wrong, ' ') end, 'all'},
  {'sliders past their ends are clamped', function()
     Velmora_ChangeOption(4, 80, 7) local a = r(gameOptions.m_soundMusicVolume, peek('mixerMusic'))
     Velmora_ChangeOption(4, -5, 7) local b = r(gameOptions.m_soundMusicVolume, peek('mixerMusic'))
     Velmora_ChangeOption(1, 80, 8) local c = gameOptions.m_toolTips
     Velmora_ChangeOption(3, 80, 8) local d = gameOptions.m_nKeyBoardScrollAmount
     Velmora_ChangeOption(22, 9, 6) local e = peek('zoom') Velmora_ChangeOption(22, -2, 6)
     Velmora_ChangeOption(71, 7, 8) local f = peek('frameRate') Velmora_ChangeOption(71, -1, 8)
     return r(a, b, c, d, e, peek('zoom'), f, peek('frameRate')) end, '100,100,0,0,99,150,140,87,50,30'},
  {'each feedback and auto-pause bit alone', function()
     local t = {}
     for _, case in ipairs({{9, {10, 11, 12, 13, 14, 15}, 'm_nEffectTextLevel'}, {10, {1, 2, 3, 4, 5, 13, 25, 26, 31, 34}, 'm_nAutoPauseState'}}) do
       for _, id in ipairs(case[2]) do
         gameOptions[case[3]] = 0 Velmora_ChangeOption(id, 1, case[1]) local on = gameOptions[case[3]]
         local read = Velmora_GetOption(id, case[1])
         gameOptions[case[3]] = 0xFFFF Velmora_ChangeOption(id, false, case[1])
         t[#t + 1] = on .. '/' .. read .. '/' .. (0xFFFF - gameOptions[case[3]]) .. '/' .. Velmora_GetOption(id, case[1])
       end
     end
     return table.concat(t, ' ') end,
   '1/1/1/0 2/1/2/0 4/1/4/0 8/1/8/0 32/1/32/0 16/1/16/0 4/1/4/0 8/1/8/0 16/1/16/0 2/1/2/0 1/1/1/0 32/1/32/0 64/1/64/0 128/1/128/0 512/1/512/0 1024/1/1024/0'},
  {'the keyboard scroll speed and the frequencies', function()
     Velmora_ChangeOption(3, 39, 8) local a = r(gameOptions.m_nKeyBoardScrollAmount, Velmora_GetOption(3, 8))
     Velmora_ChangeOption(3, 0, 8) local b = r(gameOptions.m_nKeyBoardScrollAmount, Velmora_GetOption(3, 8))
     Velmora_ChangeOption(9, 1, 7) Velmora_ChangeOption(58, 1, 7)
     return a .. '|' .. b .. '|' .. r(gameOptions.m_nCommandSoundsFrequency, Velmora_GetOption(9, 7), Velmora_GetOption(58, 7), Velmora_GetOption(60, 7)) end,
   '150,39|21,0|2,1,1,0'},
  {'the zoom steps, an unknown zoom is step 3; gamma', function()
     local t = {} for v = 0, 6 do Velmora_ChangeOption(22, v, 6) t[#t + 1] = peek('zoom') end
     Velmora_ChangeOption(71, 4, 6) local g = r(peek('gamma'), Velmora_GetOption(71, 6))
     Velmora_ChangeOption(22, 3, 6)
     return table.concat(t, ',') .. '|' .. g end, '87,96,105,114,123,132,140|100,4'},
  {'the difficulty level on this machine, announced in its variable', function()
     Velmora_ChangeOption(12, 4, 8)
     return r(Velmora_GetOption(12, 8), gameOptions.m_nDifficultyMultiplier, peek('difficultyVariable')) end, '3,50,5'},
  {'a client changes neither the difficulty nor story mode', function()
     poke('client', 1) Velmora_ChangeOption(12, 1, 8) Velmora_ChangeOption(65, 1, 8)
     local a = r(Velmora_GetOption(12, 8), Velmora_GetOption(65, 8), gameOptions.m_nDifficultyMultiplier)
     poke('client', 0) Velmora_ChangeOption(65, 1, 8)
     local b = r(Velmora_GetOption(65, 8), gameOptions.m_nDifficultyMultiplier) Velmora_ChangeOption(65, 0, 8)
     return a .. '|' .. b end, '3,0,50|1,50'},
  {'the chat menu opens and closes its overlay', function()
     local old, seen = Velmora_SetOverlay, {}
     Velmora_SetOverlay = function(name) seen[#seen + 1] = tostring(name) end
     Velmora_ChangeOption(67, 1, 8) Velmora_ChangeOption(67, 0, 8) Velmora_SetOverlay = old
     return table.concat(seen, ',') .. '|' .. Velmora_GetOption(67, 8) end, 'MP_CHAT_OVERLAY,nil|0'},
  {'flags of the display and game pages', function()
     Velmora_ChangeOption(44, 0, 9) Velmora_ChangeOption(53, 7, 6) Velmora_ChangeOption(52, 0, 6) Velmora_ChangeOption(68, 5, 8)
     return r(Velmora_GetOption(44, 9), Velmora_GetOption(53, 6), gameOptions.m_bAlwaysDither, Velmora_GetOption(68, 8)) end, '0,1,0,5'},
  {'the feedback levels read less one, group 9 writes them', function()
     Velmora_ChangeOption(8, 2, 9) Velmora_ChangeOption(8, 0, 8)
     return r(gameOptions.m_guiFeedBackLevel, Velmora_GetOption(8, 8), Velmora_GetOption(8, 9)) end, '3,2,2'},
  {'unknown groups answer the id', function() Velmora_ChangeOption(4, 10, 11) return r(Velmora_GetOption(4, 11), Velmora_GetOption(99, 6)) end, '4,99'},
})"),
              "");
    // EXPECT_EQ does not leave the test when it fails, so the frame rate is put back after a
    // mismatch as well.
    g_nFrameRate = frameRate;
}

}  // namespace
}  // namespace test
