// The seven front-end classes as the UI scripts reach them: the engine's own script state over the
// real screens of the application, started in a copy of the sample installation with its UI
// scripts and menus loaded. Each class has one Lua case table; the engine state that no binding
// sets is reached through the test's `poke` and read through `peek`.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/app_fixture.h"
#include "core/settings/options_store.h"
#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "net/multiplayer_network.h"
#include "resources/text/string_table.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_movies.h"
#include "screens/panels/screen_options.h"
#include "screens/panels/screen_save.h"
#include "screens/front_end/screen_start.h"
#include "screens/world/screen_world.h"
#include "screens/front_end/vastel_projector.h"
#include "support/log_capture.h"
#include "support/tool_run.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/bindings/script_package.h"
#include "support/test_paths.h"

namespace test {
namespace {

namespace fs = std::filesystem;

// Runs a case table: {name, function, expected[, find = true]}; the failures one a line.
constexpr const char* kRunner = R"lua(
function fails(f, ...) local ok, e = pcall(f, ...) if ok then return 'ok' end return tostring(e) end
function check(cases)
  local bad = {}
  for _, c in ipairs(cases) do
    local ok, got = pcall(c[2])
    local pass
    if not ok then got = 'raised ' .. tostring(got) pass = false
    elseif c.find then pass = type(got) == 'string' and got:find(c[3], 1, true) ~= nil
    else pass = got == c[3] end
    if not pass then bad[#bad + 1] = c[1] .. ': got ' .. tostring(got) .. ', want ' .. tostring(c[3]) end
  end
  return table.concat(bad, '\n')
end
)lua";

// A fixture whose tests are mostly Lua text. A test passes Check a table of cases, each a function
// and the value it must return, and reads back the list of failures. The Lua functions poke, peek
// and dword lead back into C++ through s_pTest. The first two look up a key in m_poke or m_peek,
// so a new piece of engine state needs just another map entry there.
class FrontEndBindings : public AppTest {
protected:
    // The steps depend on their order: the files are laid out, the application starts on them,
    // then the Lua helpers are registered in its script state, and last the runner that Check
    // relies on is loaded.
    void SetUp() override {
        AppTest::SetUp();
        std::error_code ec;
        // Existing files are overwritten, so what the base set-up has already put in the folder
        // does not stop the copy. The overload with an error code reports a failure instead of
        // throwing, which lets the assertion below print its message.
        fs::copy(test::BinaryDir() + "/sample", m_install.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // calls TearDown, which therefore has to cope with a set-up that went only part of the
        // way.
        ASSERT_FALSE(ec) << ec.message();
        // One campaign the campaign table knows.
        std::ofstream(m_install / "override/CAMPAIGN.2da") << "2DA V1.0\n*\n     DESCRIPTION\nYEL  5\n";
        // Only the large picture of the pair "PAIRM"/"PAIRL" exists.
        fs::copy_file(m_install / "override/RNDBASE1.bmp", m_install / "override/PAIRL.bmp", ec);
        // Without a copy option copy_file fails when the target exists, so this assertion also
        // reports a sample that already holds a PAIRL.bmp. The portrait case needs PAIRM to have
        // no picture, so that the answer 'PAIRL' can come only from the fallback.
        ASSERT_FALSE(ec) << ec.message();
        // The sample, the campaign table and the extra picture are written before this call, so
        // the application finds them in place from the start. The case for campaign 'YEL' expects
        // 3 where an unknown name gives 1, and it depends on that table.
        Start();
        OpenScriptPackage(L);
        Frames(2);
        // Poke, Peek and Dword are plain C functions without a this pointer and reach the fixture
        // through this static. It is set before they are registered, so no script can call them
        // while it is null.
        s_pTest = this;
        lua_register(L, "poke", Poke);
        lua_register(L, "peek", Peek);
        lua_register(L, "dword", Dword);
        // Defines fails and check as globals, so the chunks that Check runs later can call them.
        // The case tables use fails to get the message of an expected error as a string, or 'ok'
        // when nothing was raised.
        RunLua(kRunner);
        // The engine mode is a global variable, so it is given a known value before the test body.
        // Cases that need another mode poke it themselves, and later cases of the same table see
        // that value until it is poked again.
        g_nEngineMode = 3;
    }
    // GoogleTest makes a new fixture object for each test, so the static pointer must not outlive
    // this one. The mode is put back because tables may end on another value: the start screen's
    // last poke of it leaves 1.
    void TearDown() override {
        s_pTest = nullptr;
        g_nEngineMode = 3;
        AppTest::TearDown();
    }

    // These accessors go through the application on each call instead of keeping pointers, and
    // they need Start to have run. The maps below capture this and call them only when a key is
    // used, so building the maps before SetUp touches no application.
    CVelGame& Game() { return *m_app->GetGame(); }
    CScreenCreateChar& Chargen() { return *m_app->GetEngineCreateChar(); }
    // Found by its id at each call, so no pointer is kept across the 'stale' poke, which deletes
    // the creature. Keys that read or change the character need a living one, which is why the
    // stale cases stand at the end of their table and use none of these keys afterwards.
    CGameSprite* Character() { return FindCreatureById(Chargen().m_nCharacterId); }
    std::string Token(const char* name) {
        CTextString value;
        // A token that is not set reads as "absent", which keeps it apart from a token set to an
        // empty text. A case that expects '0 0' from MINIMUM and MAXIMUM therefore also proves
        // that both were written.
        return m_app->GetStringTable().GetTokens().Lookup(name, value) ? value.c_str() : "absent";
    }
    // The failures of the case table the text builds as `cases`.
    std::string Check(const std::string& cases) {
        // The call to check is appended to the same chunk, so it sees cases whether the text
        // declares it local or global. The result goes into a global because a chunk's locals are
        // out of reach from C++.
        RunLua((cases + "\nfailures = check(cases)").c_str());
        lua_getglobal(L, "failures");
        // lua_tostring gives null for a value that is neither string nor number, and "no result"
        // then makes the comparison with "" fail visibly. The text is copied into a std::string
        // before the pop, since Lua's pointer is only sure to hold while the value is on the
        // stack.
        const std::string failures = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "no result";
        lua_pop(L, 1);
        return failures;
    }

    // poke(key, value): engine state that no binding sets.
    std::map<std::string, std::function<void(const std::string&)>> m_poke = {
        {"chargenState", [this](const std::string& v) { Chargen().m_nEngineState = std::stoi(v); }},
        {"ctrl", [this](const std::string& v) { Chargen().OnCtrl(std::stoi(v)); }},
        {"debug", [this](const std::string& v) { Game().m_options.m_bDebugMode = std::stoi(v); }},
        {"mode", [](const std::string& v) { g_nEngineMode = std::stoi(v); }},
        {"newCharacter", [this](const std::string& v) { Chargen().StartNewCharacter(std::stoi(v), 1); }},
        {"stale", [this](const std::string&) { Character()->RemoveAndDelete(); }},
        {"partySlot0", [this](const std::string& v) { Game().m_aPartyIds[0] = v == "character" ? Chargen().m_nCharacterId : -1; }},
        {"session", [this](const std::string& v) { m_app->GetNetwork().m_bSessionActive = uint8_t(std::stoi(v)); }},
        {"chapterState", [this](const std::string& v) { m_app->GetEngineChapter()->m_nEngineState = std::stoi(v); }},
        {"movie", [this](const std::string& v) { m_app->GetEngineMovies()->m_aMovies.emplace_back(v.c_str()); }},
        {"expansion", [this](const std::string& v) { Game().m_bExpansionActive = std::stoi(v); }},
        {"kxj", [this](const std::string& v) { Game().m_nCampaignFlags = std::stoi(v); }},
        {"lastSave", [](const std::string& v) { SetOption("Game Options", "Last Save", v.c_str()); }},
        {"logClear", [this](const std::string&) { m_log.Clear(); }},
        {"saves", [this](const std::string& v) { CopySaves(std::stoi(v)); }},
        {"writeSettings", [](const std::string&) { SaveOptionsFile(); }},
        // "shown highest": the mage spell levels as the screen keeps them, one byte each.
        {"spellLevels",
         [this](const std::string& v) {
             // For '1 200' the space is at index 1, so the shown level is "1" and the highest is
             // the rest from index 2, "200".
             const size_t space = v.find(' ');
             // The cast keeps 200 as 200 in an unsigned byte. Read as a signed byte it would be
             // -56, and the two cases '200 1' and '1 200' would swap their answers; they are in
             // the table to catch just that.
             Chargen().m_nSpellLevel = uint8_t(std::stoi(v.substr(0, space)));
             Chargen().m_nMaxSpellLevel = uint8_t(std::stoi(v.substr(space + 1)));
         }},
        // "proficiency thief noAddable": the high-level-ability button's three counters.
        {"counters",
         [this](const std::string& v) {
             // Extraction skips the blanks between the numbers and takes a sign, so '-1 0 0' sets
             // the proficiency counter to -1. That is the overspent case, which shows that the
             // button asks for exactly 0 and not for 0 or less.
             std::istringstream in(v);
             in >> Chargen().m_nProficiencyPoints >> Chargen().m_nThiefSkillPoints >> Chargen().m_bNoAddableHLA;
         }},
        {"importState", [this](const std::string& v) { Chargen().m_nImportState = std::stoi(v); }},
    };
    // peek(key): engine state as text.
    std::map<std::string, std::function<std::string()>> m_peek = {
        {"gender", [this] { return std::to_string(Character()->m_objectSpecifier.m_gender); }},
        {"sex", [this] { return std::to_string(Character()->m_storedStats.m_nSex); }},
        {"abilities",
         [this] {
             // Reads the stored base scores. The order of the text is strength/extra strength,
             // intelligence, wisdom, dexterity, constitution, charisma, so the cheat case's
             // '18/100 18 18 18 18 18' has an extra strength of 100 and 18 everywhere else.
             const CCreatureBaseStats& s = Character()->m_storedStats;
             return std::to_string(s.m_nSTR) + "/" + std::to_string(s.m_nSTRExtra) + " " + std::to_string(s.m_nINT) +
                    " " + std::to_string(s.m_nWIS) + " " + std::to_string(s.m_nDEX) + " " + std::to_string(s.m_nCON) +
                    " " + std::to_string(s.m_nCHR);
         }},
        {"kit", [this] { return std::to_string(Character()->GetKit()); }},
        {"class", [this] { return std::to_string(Character()->m_objectSpecifier.m_class); }},
        // The minimums (exceptional strength's second), then the maximums.
        {"bounds",
         [this] {
             // A blank follows each minimum and precedes each maximum, which puts the slash
             // between single blanks. In engine mode 3 the text is '9 0 9 9 9 9 9 / 18 18 18 18 18
             // 18': seven minimums, the second one 0, and six maximums.
             std::string text;
             for (const uint8_t minimum : Chargen().m_abAbilityMin) text += std::to_string(minimum) + " ";
             text += "/";
             for (const uint8_t maximum : Chargen().m_abAbilityMax) text += " " + std::to_string(maximum);
             return text;
         }},
        {"voice", [this] { return std::to_string(Chargen().m_nSoundSet); }},
        {"thiefPoints", [this] { return std::to_string(Chargen().m_nThiefSkillPoints); }},
        {"chapterState", [this] { return std::to_string(m_app->GetEngineChapter()->m_nEngineState); }},
        {"MINIMUM", [this] { return Token("MINIMUM"); }},
        {"MAXIMUM", [this] { return Token("MAXIMUM"); }},
        {"chargenId", [this] { return std::to_string(Chargen().m_nCharacterId); }},
        {"chargenStep", [this] { return std::to_string(Chargen().m_nCurrentStep); }},
        {"chargenSlot", [this] { return std::to_string(Chargen().m_nCharacterSlot); }},
        {"loadState", [this] { return std::to_string(m_app->GetEngineLoad()->GetEngineState()); }},
        {"topRow", [this] { return std::to_string(m_app->GetEngineLoad()->m_nTopRow); }},
        {"saveCount", [this] { return std::to_string(m_app->GetEngineLoad()->GetSaveCount()); }},
        {"savedFolders",
         [this] {
             // With an error code the iterator of a missing folder is simply at its end, so the
             // count is 0 before the first save has made the folder. The refused name with a colon
             // is checked against that 0.
             std::error_code ec;
             int n = 0;
             // is_directory adds 1 or 0, so loose files beside the save folders are not counted.
             for (const auto& entry : fs::directory_iterator(m_homeFolder + "/save", ec)) n += entry.is_directory();
             return std::to_string(n);
         }},
        {"frameRate", [] { return std::to_string(g_nFrameRate); }},
        {"frameRateOption",
         [] {
             // This is the stored option, while the key frameRate reads the live variable. The
             // render choice has to change both, hence the expected '30 30'. A missing option
             // gives "absent", since a std::string must not be built from null.
             const char* v = GetOption("Program Options", "Maximum Frame Rate");
             return std::string(v != nullptr ? v : "absent");
         }},
        {"activeCampaign",
         [] {
             // The stored campaign has its own numbering, apart from GetCampaign's: the main
             // campaign answers 1 but stores '0', and the alternative mode answers 2 but stores
             // '1'. The cases therefore check the two separately.
             const char* v = GetOption("Program Options", "Active Campaign");
             return std::string(v != nullptr ? v : "absent");
         }},
        {"kxj", [this] { return std::to_string(Game().m_nCampaignFlags); }},
        {"movieStarted", [this] { return std::string(m_app->GetEngineProjector()->m_lastStarted.View()); }},
        {"optionsState", [this] { return std::to_string(m_app->GetEngineOptions()->m_nEngineState); }},
    };

    // Copies of the one save until there are this many.
    void CopySaves(int count) {
        // Needs at least one save, which the save screen's cases leave behind; this iterator has
        // no error code and throws if the folder is missing.
        const fs::path root = m_homeFolder + "/save";
        fs::path first;
        // Keeps whichever entry comes last. On the first call there is a single save, and on later
        // calls the others are copies of it, so the choice makes no difference.
        for (const auto& entry : fs::directory_iterator(root)) first = entry.path();
        // Starts at 2 because the original counts as the first save. A count of 3 adds
        // 000000102-Copy and 000000103-Copy, and a later count of 12 skips those two and adds nine
        // more, up to 000000112-Copy.
        for (int i = 2; i <= count; ++i) {
            const fs::path copy = root / ("000000" + std::to_string(100 + i) + "-Copy");
            // The existence test lets the same test raise the count step by step, since copying
            // over a folder from before would fail. The copy is recursive because a save is a
            // folder and not a single file.
            if (!fs::exists(copy)) fs::copy(first, copy, fs::copy_options::recursive);
        }
    }

    // Values arrive as text: Lua turns a number into a string for luaL_checkstring and
    // luaL_optstring, so poke('mode', 3) hands "3" to std::stoi. The value may be left out, as in
    // poke('logClear').
    static int Poke(lua_State* L) {
        const std::string key = luaL_checkstring(L, 1);
        const std::string value = luaL_optstring(L, 2, "");
        // Uses at instead of the index operator, which would insert an empty function for a
        // misspelt key. With at such a key raises an error where the mistake is.
        s_pTest->m_poke.at(key)(value);
        return 0;
    }
    // Answers are strings, even for numbers and truth values. Lua's == does not convert between
    // types, so a case has to expect '2' or 'true' and not 2 or true.
    static int Peek(lua_State* L) {
        const std::string key = luaL_checkstring(L, 1);
        // rfind with position 0 tests only the start of the key. After the four characters of
        // "log:" the rest is text to look for in the captured log, so peek('log:does nothing yet')
        // needs no entry in the map.
        const std::string value = key.rfind("log:", 0) == 0 ? (s_pTest->m_log.Contains(key.substr(4)) ? "true" : "false")
                                                             : s_pTest->m_peek.at(key)();
        // Lua makes its own copy of the string here, so the local value may go out of scope on
        // return.
        lua_pushstring(L, value.c_str());
        return 1;
    }

    // dword(n): a DWORD object holding n's low 32 bits.
    static int Dword(lua_State* L) {
        // Takes a Lua number and not an integer, so that 0xFFFFFFFF gets through. The load
        // screen's case then reads its state as '-1', the same 32 bits seen as a signed number.
        const uint32_t value = BindNumberToUnsigned(luaL_checknumber(L, 1));
        s_pTest->m_dwords.push_back(value);
        // Lua receives a pointer into m_dwords and not a copy, so the element has to stay where it
        // is for as long as a script may use the object.
        BindPushPointer(L, &s_pTest->m_dwords.back(), "DWORD");
        return 1;
    }

    // Cases that look for a message, or for its absence, poke 'logClear' before the calls they
    // watch. Without that a line logged by an earlier case could decide the result.
    LogCapture m_log;
    // A deque because push_back leaves references to its elements valid. A vector could move them
    // when it grows, and the pointers already handed to Lua would then point at freed memory.
    std::deque<uint32_t> m_dwords;
    // The running test, set between SetUp and TearDown. One pointer is enough because the tests of
    // one process run one after another.
    static FrontEndBindings* s_pTest;
};

FrontEndBindings* FrontEndBindings::s_pTest = nullptr;

// The registrations: each class's functions, their count and their order.
TEST_F(FrontEndBindings, EachClassRegistersItsFunctionsInOrder) {
    // A class's name in Lua, its registered functions, and their expected names in one string
    // separated by single blanks.
    struct SClass {
        const char* name;
        std::span<const SBindFunction> functions;
        const char* order;
    };
    // The entries stand in the same order as those of objects below, because the loops use one
    // index for both. A new class has to be added to both lists at the same position.
    const SClass classes[] = {
        {"CScreenStart", StartScreenFunctions(),
         "OnQuitButtonClick OnCreatePartyButtonClick OnPregenSelectButtonClick OnLoadGameButtonClick "
         "OnPreGenerateButtonClick OnNewGameButtonClick OnOptionsButtonClick OnMultiPlayerButtonClick OnContinueGame "
         "HasGameToContinue GetEngineState SetEngineState OnJovButtonClick OnZulButtonClick OnKXJButtonClick "
         "OnTutorialButtonClick OnCampaignButtonClick GetCampaign OnImportCharacterButtonClick "
         "DismissChooseCampaignPopup SelectRenderOptions"},
        {"CScreenChapter", ChapterScreenFunctions(),
         "IsDoneButtonClickable OnDoneButtonClick IsReplayButtonClickable OnReplayButtonClick StartTextScreen"},
        {"CScreenLoad", LoadScreenFunctions(), "StartLoad LoadGame DeleteGame OnMainCancelButtonClick"},
        {"CScreenSave", SaveScreenFunctions(),
         "DeleteGame SaveGame OnMainCancelButtonClick RefreshGameSlots SetDefaultSaveName"},
        {"CScreenCreateChar", CreateCharFunctions(),
         "OnMenuButtonClick OnDoneButtonClick OnMainBackButtonClick OnMainCancelButtonClick OnCancelButtonClick "
         "GetEngineState IsDoneButtonClickable IsChargenComplete IsMainBackButtonClickable AcceptCharacter "
         "GetCurrentStep SetCurrentStep OnGenderSelectButtonClick OnRaceSelectButtonClick OnClassSelectButtonClick "
         "OnKitSelectButtonClick OnAlignmentSelectButtonClick OnRacialEnemySelectButtonClick "
         "OnMemorizeMageSpellButtonClick OnLearnMageSpellButtonClick OnMemorizePriestSpellButtonClick "
         "OnPrerollCharacterPick OnPrerollCancelButtonClick OnPlayButtonClick OnAdvancedButtonClick "
         "IsAdvancedButtonClickable OnBiographyButtonClick OnImportCharacterButtonClick OnImportSaveButtonClick "
         "OnImportCharacterFileButtonClick OnCharacterExportItemSelect OnCheatyMcCheaterson OnHLAButtonClick "
         "OnSoundItemSelect IncCurrentPortrait DecCurrentPortrait GetCurrentPortrait OnAbilityReRollButtonClick "
         "OnAbilityStoreButtonClick OnAbilityRecallButtonClick IsAbilityRecallButtonClickable "
         "OnAbilityPlusMinusButtonClick SetAbilityHelpInfo OnProficiencyPlusMinusButtonClick "
         "IsThiefSkillPlusMinusButtonClickable OnThiefSkillPlusMinusButtonClick HasMoreMageLevels "
         "IsHighLevelAbilitiesButtonClickable OnHighLevelAbilitiesButtonClick GetImportState"},
        {"CScreenCreateParty", CreatePartyScreenFunctions(),
         "OnDoneButtonClick OnBackButtonClick OnCreateDeleteButtonClick OnPortraitButtonClick"},
        {"CScreenMovies", MoviesScreenFunctions(),
         "OnMovieItemSelect IsPlayButtonClickable OnPlayButtonClick OnCreditsButtonClick OnDoneButtonClick"},
    };
    // The global object the scripts use, with the class it belongs to. The class name repeats what
    // classes holds so that the loop can verify that the two lists line up.
    const std::pair<const char*, const char*> objects[] = {
        {"startEngine", "CScreenStart"},         {"chapterScreen", "CScreenChapter"}, {"loadScreen", "CScreenLoad"},
        {"saveScreen", "CScreenSave"},           {"createCharScreen", "CScreenCreateChar"},
        {"createPartyScreen", "CScreenCreateParty"}, {"moviesScreen", "CScreenMovies"},
    };
    for (size_t i = 0; i < std::size(classes); ++i) {
        const SClass& c = classes[i];
        std::string names;
        // The separator is left out before the first name, so the result has the same form as the
        // expected string. One comparison then catches a missing, extra, repeated, renamed or
        // moved function.
        for (const SBindFunction& f : c.functions) names += std::string(names.empty() ? "" : " ") + f.m_szName;
        EXPECT_EQ(names, c.order) << c.name;
        // The class table holds exactly these, each the registered function, and the start-up
        // global is an object of the class that answers them.
        const std::string script =
            std::string("local own, n = {}, 0 for name in ('") + c.order + "'):gmatch('%S+') do own[name] = true end " +
            "for k, v in pairs(" + c.name + ") do if type(v) == 'function' and k:sub(1, 1) ~= '.' and " +
            "k:sub(1, 2) ~= '__' then assert(own[k], 'unexpected ' .. k) n = n + 1 end end " +
            "result = tostring(n) .. ' ' .. tostring(" + objects[i].first + "." + c.functions[0].m_szName + " == " +
            c.name + "." + c.functions[0].m_szName + ")";
        // The chunk asserts that no function outside the expected names is in the class table,
        // skipping keys that begin with '.' or '__', and counts the rest. For CScreenLoad the
        // result is '4 true', where 'true' says that loadScreen.StartLoad and
        // CScreenLoad.StartLoad are the same function.
        RunLua(script.c_str());
        lua_getglobal(L, "result");
        // Unexpected names have already raised an error and a table holds a key once, so an equal
        // count means that no expected function is missing.
        EXPECT_EQ(std::string(lua_tostring(L, -1)), std::to_string(c.functions.size()) + " true") << c.name;
        lua_pop(L, 1);
        // Guards the shared index: if the two lists were in different orders, the script above
        // would have compared an object with another object's class.
        EXPECT_EQ(std::string(objects[i].second), c.name);
    }
    // Every method the sample's menus and UI scripts call on these objects is one of its class's.
    std::string menus;
    // Both files are joined into one text, so a single search covers them and the number of calls
    // below is their sum.
    for (const char* name : {"UI.menu", "includes.lua"}) {
        std::ifstream file(test::SourceDir() + "/sample/scripts/" + name);
        ASSERT_TRUE(file) << name;
        menus.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Matches method calls with a colon and an opening bracket directly after the name; group 1 is
    // the object and group 2 the method. The word boundary keeps a longer identifier that merely
    // ends in one of these names from matching.
    const std::regex call("\\b(startEngine|createCharScreen|chapterScreen|loadScreen|saveScreen|moviesScreen|"
                          "createPartyScreen):([A-Za-z]+)\\(");
    int calls = 0;
    // The iterator refers to both menus and call without copying them, so neither may change or go
    // away during the loop.
    for (auto it = std::sregex_iterator(menus.begin(), menus.end(), call); it != std::sregex_iterator(); ++it, ++calls) {
        const std::string object = (*it)[1], method = (*it)[2];
        // The search for the object has no end test. It stops because the pattern's alternatives
        // are the seven names in objects, so a name added to the pattern must be added there too.
        size_t i = 0;
        while (objects[i].first != object) ++i;
        bool found = false;
        for (const SBindFunction& f : classes[i].functions) found = found || method == f.m_szName;
        // An EXPECT and not an ASSERT, so one run lists each unknown call instead of stopping at
        // the first.
        EXPECT_TRUE(found) << object << ":" << method;
    }
    // Without a lower limit the loop would also pass if the pattern matched nothing, for example
    // after a change in how the scripts write their calls.
    EXPECT_GT(calls, 40);
}

// The cases run from top to bottom on one screen and build on each other. 'step read back' expects
// the 18 set just before it, 'engine state' the 4 poked for the advanced button, and waitingFrom
// is carried over several cases. Moving or removing one can therefore change the result of those
// after it.
TEST_F(FrontEndBindings, CharacterCreation) {
    Chargen().StartNewCharacter(0, 1);
    // Fatal, because many of the keys used below read through this pointer, and a missing
    // character would crash the run instead of failing a case.
    ASSERT_NE(Character(), nullptr);
    // Popup references are joined to text in decimal, so 0xF00178 appears as 15729016 on both
    // sides of the comparison. The replaced popup functions keep the buttons' callbacks in
    // popupButtons, in label order, which makes the second of three the character-file button. In
    // engine mode 2 no popup is opened, so popup stays nil while the step becomes 19.
    EXPECT_EQ(Check(R"lua(
local s = createCharScreen
-- The popups as the import choice calls them: the count of buttons, the text and the labels.
local function popupOf(count)
  return function(reference, ...)
    local words, args = {count, reference}, {...}
    popupButtons = {}
    for i = 1, #args, 2 do words[#words + 1] = args[i] popupButtons[#popupButtons + 1] = args[i + 1] end
    popup = table.concat(words, ' ')
  end
end
popup2Button, popup3Button = popupOf(2), popupOf(3)
cases = {
  -- A fresh screen remembers 0 and 0 as the last pair, yet its first help for 7 still writes them.
  {'first help for ability 7', function() s:SetAbilityHelpInfo(7) return peek('MINIMUM') .. ' ' .. peek('MAXIMUM') end, '0 0'},
  -- The "M" entry whose only picture is the "L" one answers that name.
  {'M entry with only its L picture', function() s:OnGenderSelectButtonClick(1) portraits = { {'PAIRM', 1} }
      return s:GetCurrentPortrait() end, 'PAIRL'},
  {'complete at 17', function() s:SetCurrentStep(17) return s:IsChargenComplete() end, false},
  {'complete at 18', function() s:SetCurrentStep(18) return s:IsChargenComplete() end, true},
  {'step read back', function() return s:GetCurrentStep() end, 18},
  {'a negative step is not complete', function() s:SetCurrentStep(-1) local r = s:IsChargenComplete() s:SetCurrentStep(18) return r end, false},
  {'import state read back', function() poke('importState', 4) local r = s:GetImportState() poke('importState', 0) return r end, 4},
  -- The mage levels compare as unsigned bytes.
  {'more mage levels', function() poke('spellLevels', '1 2') return s:HasMoreMageLevels() end, true},
  {'last mage level', function() poke('spellLevels', '2 2') return s:HasMoreMageLevels() end, false},
  {'shown level 200 of 1', function() poke('spellLevels', '200 1') return s:HasMoreMageLevels() end, false},
  {'shown level 1 of 200', function() poke('spellLevels', '1 200') local r = s:HasMoreMageLevels() poke('spellLevels', '1 1')
      return r end, true},
  -- The high-level abilities need all three counters at 0.
  {'high-level abilities, all 0', function() poke('counters', '0 0 0') return s:IsHighLevelAbilitiesButtonClickable() end, true},
  {'high-level abilities, proficiencies left', function() poke('counters', '1 0 0') return s:IsHighLevelAbilitiesButtonClickable() end, false},
  {'high-level abilities, overspent', function() poke('counters', '-1 0 0') return s:IsHighLevelAbilitiesButtonClickable() end, false},
  {'high-level abilities, thief skills left', function() poke('counters', '0 1 0') return s:IsHighLevelAbilitiesButtonClickable() end, false},
  {'high-level abilities, none addable', function() poke('counters', '0 0 1') local r = s:IsHighLevelAbilitiesButtonClickable()
      poke('counters', '0 0 0') return r end, false},
  {'advanced, state 1 step 18', function() poke('chargenState', 1) return s:IsAdvancedButtonClickable() end, true},
  {'advanced, state 1 step 0', function() s:SetCurrentStep(0) return s:IsAdvancedButtonClickable() end, true},
  {'advanced, state 1 step 8', function() s:SetCurrentStep(8) return s:IsAdvancedButtonClickable() end, false},
  {'advanced, state 4 step 0', function() poke('chargenState', 4) s:SetCurrentStep(0) return s:IsAdvancedButtonClickable() end, false},
  {'advanced, state 4 step 18', function() s:SetCurrentStep(18) return s:IsAdvancedButtonClickable() end, false},
  {'engine state', function() return s:GetEngineState() end, 4},
  {'done at 18', function() poke('chargenState', 1) poke('logClear') return s:IsDoneButtonClickable() end, false},
  {'done at 18 logs', function() return peek('log:You should probably handle this case') end, 'true'},
  {'done at 8', function() s:SetCurrentStep(8) return s:IsDoneButtonClickable() end, true},
  -- The cheat: debug mode and Ctrl at step 8.
  {'cheat without Ctrl', function() poke('debug', 1) local before = peek('abilities') s:OnCheatyMcCheaterson()
      return peek('abilities') == before end, true},
  {'cheat with Ctrl', function() poke('ctrl', 1) s:OnCheatyMcCheaterson() return peek('abilities') end, '18/100 18 18 18 18 18'},
  {'gender 2 once', function() poke('ctrl', 0) s:SetCurrentStep(0) s:OnGenderSelectButtonClick(2) return peek('gender') end, '2'},
  {'gender 2 twice', function() s:OnGenderSelectButtonClick(2) return peek('gender') .. ' ' .. peek('sex') end, '0 2'},
  {'gender 3', function() s:OnGenderSelectButtonClick(3) return createCharGenderHelp end, 4294967295},
  -- Engine mode 3's fixed bounds for every step up to 17.
  {'mode 3 bounds', function() poke('mode', 3) s:SetCurrentStep(8) return peek('bounds') end,
      '9 0 9 9 9 9 9 / 18 18 18 18 18 18'},
  {'help for strength', function() s:SetAbilityHelpInfo(1) return peek('MINIMUM') .. ' ' .. peek('MAXIMUM') end, '9 18'},
  {'help for ability 7', function() s:SetAbilityHelpInfo(7) return peek('MINIMUM') .. ' ' .. peek('MAXIMUM') end, '0 0'},
  {'help repeated writes nothing', function() Velmora_SetToken('MINIMUM', 'x') s:SetAbilityHelpInfo(7) return peek('MINIMUM') end, 'x'},
  {'kit row 0', function() s:OnKitSelectButtonClick(0) return peek('kit') end, tostring(0x4000)},
  {'kit row -3', function() s:OnKitSelectButtonClick(-3) return peek('kit') end, tostring(0x4000)},
  {'class at step 3', function() s:SetCurrentStep(3) s:OnClassSelectButtonClick(2) return peek('class') end, '0'},
  {'class at step 4', function() s:SetCurrentStep(4) s:OnClassSelectButtonClick(2) return peek('class') end, '2'},
  -- Refused indexes change nothing; the waiting operations change nothing either.
  {'voice outside the list', function() local before = peek('voice') s:OnSoundItemSelect(99) s:OnSoundItemSelect(-1)
      return peek('voice') == before end, true},
  {'thief skill outside the list', function() local before = peek('thiefPoints')
      s:OnThiefSkillPlusMinusButtonClick(40, false) s:OnThiefSkillPlusMinusButtonClick(-1, false)
      return peek('thiefPoints') == before end, true},
  {'waiting operations', function() poke('logClear') waitingFrom = s:GetCurrentStep() s:OnHLAButtonClick(-1, 1) s:OnPrerollCharacterPick(99)
      s:OnCharacterExportItemSelect(7) s:OnLearnMageSpellButtonClick(-2) s:OnMemorizeMageSpellButtonClick(5, 1)
      s:OnMemorizePriestSpellButtonClick(5, -1) s:OnPlayButtonClick() s:OnProficiencyPlusMinusButtonClick(3, true)
      return tostring(s:GetCurrentStep() == waitingFrom) end, 'true'},
  -- The import choice: a popup of fixed text whose buttons reach the imports.
  {'import choice with a saved game', function() poke('mode', 1) s:OnImportCharacterButtonClick() return popup end,
      '3 ' .. 0xF00178 .. ' CANCEL_BUTTON CHARACTER_FILE_BUTTON SAVED_GAME_BUTTON'},
  -- The saved-game button's log is the start screen's import case's to see.
  {'import buttons change nothing', function() local before = s:GetCurrentStep() .. s:GetImportState()
      popupButtons[2]() return s:GetCurrentStep() .. s:GetImportState() == before and type(popupButtons[3]) end, 'function'},
  {'import choice of a file only', function() poke('mode', 3) poke('expansion', 0) poke('kxj', 0)
      s:OnImportCharacterButtonClick() return popup end, '2 ' .. 0xF00178 .. ' CHARACTER_FILE_BUTTON CANCEL_BUTTON'},
  {'import choice in an expansion', function() poke('expansion', 1) s:OnImportCharacterButtonClick() poke('expansion', 0)
      return popup:sub(1, 1) end, '3'},
  {'engine mode 2 lists the files at once', function() popup = nil poke('mode', 2) s:OnImportCharacterButtonClick()
      poke('mode', 3) local seen = tostring(popup) .. ' ' .. s:GetCurrentStep() .. ' ' .. s:GetImportState()
      s:SetCurrentStep(waitingFrom) return seen end, 'nil 19 0'},
  {'waiting operations left the step', function() return s:GetCurrentStep() == waitingFrom end, true},
  -- The glue's errors, each naming its argument.
  {'surplus argument', function() return fails(s.GetCurrentStep, s, 1) end, 'argument 2', find = true},
  {'surplus argument message', function() return fails(s.GetCurrentStep, s, 1) end, "error in function 'GetCurrentStep'.", find = true},
  {'dot form', function() return fails(s.OnGenderSelectButtonClick, 1) end, 'argument 1', find = true},
  {'nil self', function() return fails(CScreenCreateChar.GetImportState, nil) end, "invalid 'self' in function 'GetImportState'"},
  {'string for a boolean', function() return fails(s.OnAbilityPlusMinusButtonClick, s, 1, 'yes') end, 'argument 3', find = true},
  {'integer of 2.9', function() s:SetCurrentStep(2.9) return s:GetCurrentStep() end, 2},
  -- A stale character: the neutral answers.
  {'stale portrait', function() s:SetCurrentStep(8) poke('stale') return s:GetCurrentPortrait() end, ''},
  {'stale done', function() return s:IsDoneButtonClickable() end, false},
  {'stale thief skills', function() return s:IsThiefSkillPlusMinusButtonClickable() end, false},
  {'stale gender and biography', function() s:OnGenderSelectButtonClick(1) s:OnBiographyButtonClick() return s:GetCurrentStep() end, 8},
}
)lua"),
              "");
}

// The table moves through the campaign buttons, the last save, the render choice and the buttons
// that lead to other screens. The render cases come before the settings are written, since the
// check after the table looks for the 30 they store.
TEST_F(FrontEndBindings, StartScreen) {
    // State 7 is set first so that the 0 after a campaign button is visibly a reset. The unknown
    // campaign follows the known one, so its answer of 1 shows a return to the main campaign and
    // not an unchanged 3.
    EXPECT_EQ(Check(R"lua(
local s = startEngine
cases = {
  {'set then get', function() s:SetEngineState(7) return s:GetEngineState() end, 7},
  {'a campaign resets it', function() s:OnJovButtonClick(false) return s:GetEngineState() end, 0},
  {'main campaign', function() return s:GetCampaign() end, 1},
  {'main campaign stored', function() return peek('activeCampaign') end, '0'},
  {'alternative mode', function() s:OnKXJButtonClick(false) return s:GetCampaign() end, 2},
  {'alternative mode stored', function() return peek('activeCampaign') end, '1'},
  -- Without its intro the expansion leaves the alternative mode and writes no campaign.
  {'expansion without intro', function() s:OnZulButtonClick(false) return peek('kxj') .. ' ' .. peek('activeCampaign') end, '1 1'},
  {'known campaign', function() s:OnCampaignButtonClick('YEL', false) return s:GetCampaign() end, 3},
  {'unknown campaign', function() s:OnCampaignButtonClick('NOWHERE', false) return s:GetCampaign() end, 1},
  {'unknown campaign stored', function() return peek('activeCampaign') end, '2'},
  {'unknown campaign state', function() return s:GetEngineState() end, 0},
  -- An empty last save continues nothing.
  {'empty last save', function() poke('lastSave', '') return s:OnContinueGame() end, false},
  {'nothing to continue', function() return s:HasGameToContinue() end, false},
  {'nothing loaded', function() return peek('saveCount') end, '0'},
  {'unsafe last save', function() poke('lastSave', '../x') return s:OnContinueGame() end, false},
  -- The render choice: true changes nothing, false lowers the load.
  {'render true', function() local before = peek('frameRate') .. peek('frameRateOption') s:SelectRenderOptions(true)
      return peek('frameRate') .. peek('frameRateOption') == before end, true},
  {'render nil is false', function() s:SelectRenderOptions(nil) return peek('frameRate') .. ' ' .. peek('frameRateOption') end, '30 30'},
  {'render string', function() return fails(s.SelectRenderOptions, s, 'no') end, 'argument 2', find = true},
  {'render number', function() return fails(s.SelectRenderOptions, s, 0) end, "error in function 'SelectRenderOptions'.", find = true},
  -- The import from the start screen: character creation in its import state opens the saved games.
  {'import', function() s:OnImportCharacterButtonClick()
      return createCharScreen:GetEngineState() .. ' ' .. createCharScreen:GetImportState() end, '7 1'},
  {'import shows the saved games', function() return e:GetActiveEngine() == loadScreen end, true},
  {'party button fills the preset slots', function() s:OnCreatePartyButtonClick()
      return type(partyImport) == 'table' and #partyImport.character end, 6},
  {'party button', function() return e:GetActiveEngine() == createPartyScreen end, true},
  {'multiplayer waits for the sessions', function() poke('logClear') s:OnMultiPlayerButtonClick()
      return peek('log:BeginWaiting does nothing yet') .. ' ' .. tostring(e:GetActiveEngine() == connectionScreen) end, 'true true'},
  {'options in state 1', function() poke('mode', 1) s:OnOptionsButtonClick() return peek('optionsState') end, '1'},
  {'surplus argument', function() return fails(s.GetCampaign, s, 1) end, 'argument 2', find = true},
  {'dot form', function() return fails(s.OnJovButtonClick, false) end, "error in function 'OnJovButtonClick'.", find = true},
  {'nil self', function() return fails(CScreenStart.GetEngineState, nil) end, "invalid 'self' in function 'GetEngineState'"},
  {'string for a boolean', function() return fails(s.OnCampaignButtonClick, s, 'YEL', 'true') end, 'argument 3', find = true},
}
)lua"),
              "");
    // The written settings as a stock interpreter reads them.
    RunLua("poke('writeSettings')");
    // Receives the interpreter's errors as well as its output, because the command joins the two
    // streams; a syntax error in the settings file is then printed with the failed assertion.
    std::string out;
    // The settings file is itself a Lua script. The -e text defines the function it calls,
    // printing just the frame rate's section and value, and the file then runs in the same
    // interpreter. The Lua text uses single quotes because the shell argument around it is in
    // double quotes. The test needs lua5.2 on the search path.
    ASSERT_EQ(RunCommand("lua5.2 -e \"function SetPrivateProfileString(s, k, v) if k == 'Maximum Frame Rate' then "
                         "print(s .. '=' .. v) end end\" " +
                             Quote(m_homeFolder + "/Vastel.lua") + " 2>&1",
                         out),
              0)
        << out;
    // The exact match also shows that the key is written once and in the right section; a second
    // entry would add another line.
    EXPECT_EQ(out, "Program Options=30\n");
}

// The two tables depend on each other: the save screen's cases must end with exactly one saved
// game, which the 'saves' poke of the second table then multiplies.
TEST_F(FrontEndBindings, LoadAndSaveScreens) {
    // A game in the sample's start area to save, begun as the start screen's new game begins it.
    Game().NewGame(false, false);
    Chargen().StartNewCharacter(0, 1);
    // The name is put into the global charNameEdit before the character is accepted, and step 18
    // is set first because that is where the screen counts itself as complete.
    RunLua("charNameEdit = 'Merel' createCharScreen:SetCurrentStep(18) createCharScreen:AcceptCharacter(3)");
    // Fatal, since the save cases need a running game in the world. The cast gives both sides the
    // same pointer type for the comparison.
    ASSERT_EQ(m_app->GetActiveEngine(), static_cast<CWarp*>(m_app->GetEngineWorld()));
    // popupInfo is replaced to record references, so the refused name shows as the first popup
    // together with a count of 0 folders. The good name then makes the count 1, and deleting slots
    // 99 and -1 must leave it there.
    EXPECT_EQ(Check(R"lua(
local save = saveScreen
local popups = {}
function popupInfo(reference) popups[#popups + 1] = reference end
cases = {
  {'a name with a colon', function() save:RefreshGameSlots() save:SaveGame(0, 'At: the gate')
      return tostring(popups[1]) .. ' ' .. peek('savedFolders') end, tostring(0xF0033D) .. ' 0'},
  {'a good name', function() save:RefreshGameSlots() save:SaveGame(0, 'At the gate') return peek('savedFolders') end, '1'},
  {'refused slot', function() save:DeleteGame(99) save:DeleteGame(-1) return peek('savedFolders') end, '1'},
  {'surplus argument', function() return fails(save.RefreshGameSlots, save, 1) end, 'argument 2', find = true},
  {'dot form', function() return fails(save.SaveGame, 0, 'x') end, "error in function 'SaveGame'.", find = true},
  {'nil self', function() return fails(CScreenSave.SetDefaultSaveName, nil) end, "invalid 'self' in function 'SetDefaultSaveName'"},
  {'table for a text', function() return fails(save.SaveGame, save, 0, {}) end, 'argument 3', find = true},
}
)lua"),
              "");
    // The top row is 0 for three saves and 8 for twelve, which both fit the count less 4, held at
    // 0 or above. Before StartLoad(nil) the state is set to 0, so the unchanged 0 afterwards can
    // be told from the -1 of the case before.
    EXPECT_EQ(Check(R"lua(
local load = loadScreen
cases = {
  {'three saves', function() poke('saves', 3) load:StartLoad(dword(0)) return peek('saveCount') .. ' ' .. peek('topRow') end, '3 0'},
  {'twelve saves', function() poke('saves', 12) load:StartLoad(dword(2)) return peek('saveCount') .. ' ' .. peek('topRow') end, '12 8'},
  {'the kind passes', function() return peek('loadState') end, '2'},
  {'all 32 bits', function() load:StartLoad(dword(0xFFFFFFFF)) return peek('loadState') end, '-1'},
  {'nil starts nothing', function() poke('logClear') load:StartLoad(dword(0)) load:StartLoad(nil)
      return peek('loadState') .. ' ' .. peek('log:CScreenLoad.StartLoad') end, '0 true'},
  {'a number is no DWORD', function() return fails(load.StartLoad, load, 3) end, 'argument 2', find = true},
  {'missing save', function() return load:LoadGame('000000999-Nowhere') end, false},
  {'refused index', function() load:DeleteGame(99) load:DeleteGame(-1) return peek('savedFolders') end, '12'},
  {'surplus argument', function() return fails(load.OnMainCancelButtonClick, load, 1) end, 'argument 2', find = true},
  {'dot form', function() return fails(load.LoadGame, 'x') end, "error in function 'LoadGame'.", find = true},
  {'nil self', function() return fails(CScreenLoad.OnMainCancelButtonClick, nil) end, "invalid 'self' in function 'OnMainCancelButtonClick'"},
  {'table for a text', function() return fails(load.LoadGame, load, {}) end, 'argument 2', find = true},
}
)lua"),
              "");
}

// The three tables share one application, so what one leaves behind is there for the next. The
// movies table ends in engine mode 2, and the party table begins by poking 3.
TEST_F(FrontEndBindings, ChapterMoviesAndPartyCreation) {
    // The session flag is set and cleared inside one case, so the later replay case still runs
    // outside a session. 'credits done' needs the state 4 that StartTextScreen left, while
    // 'closing credits done' pokes 3 and sees the start screen go from 7 to 0.
    EXPECT_EQ(Check(R"lua(
local chapter = chapterScreen
cases = {
  {'done is always clickable', function() for state = -1, 6 do poke('chapterState', state)
      assert(chapter:IsDoneButtonClickable() == true) end return true end, true},
  {'replay outside a session', function() return chapter:IsReplayButtonClickable() end, true},
  {'no replay in a session', function() poke('session', 1) local r = chapter:IsReplayButtonClickable() poke('session', 0) return r end, false},
  {'credits text state', function() chapter:StartTextScreen('25ecredNORM') return peek('chapterState') end, '4'},
  {'credits done', function() chapter:OnDoneButtonClick() return e:GetActiveEngine() == moviesScreen end, true},
  {'closing credits done', function() startEngine:SetEngineState(7) poke('chapterState', 3) chapter:OnDoneButtonClick()
      return startEngine:GetEngineState() end, 0},
  {'replay restarts the scroll', function() text_CHAPTERSCROLL_auto = 0 chapter:OnReplayButtonClick()
      return text_CHAPTERSCROLL_auto end, 1},
  {'surplus argument', function() return fails(chapter.IsDoneButtonClickable, chapter, 1) end, 'argument 2', find = true},
  {'dot form', function() return fails(chapter.StartTextScreen, 'x') end, "error in function 'StartTextScreen'.", find = true},
  {'nil self', function() return fails(CScreenChapter.OnReplayButtonClick, nil) end, "invalid 'self' in function 'OnReplayButtonClick'"},
  {'table for a text', function() return fails(chapter.StartTextScreen, chapter, {}) end, 'argument 2', find = true},
}
)lua"),
              "");
    // The poked movie is 'INTRO', and selecting 'intro' must not enable the play button, so names
    // are compared with their case. Credits depend on the mode: ENDCRDIT in mode 1 without the
    // expansion, CREDITS in mode 2.
    EXPECT_EQ(Check(R"lua(
local movies = moviesScreen
cases = {
  {'movie in another case', function() poke('movie', 'INTRO') movies:OnMovieItemSelect('intro') return movies:IsPlayButtonClickable() end, false},
  {'no play', function() local before = peek('movieStarted') movies:OnPlayButtonClick() return peek('movieStarted') == before end, true},
  {'listed movie', function() movies:OnMovieItemSelect('INTRO') return movies:IsPlayButtonClickable() end, true},
  {'play', function() movies:OnPlayButtonClick() return peek('movieStarted') end, 'INTRO'},
  {'credits', function() poke('mode', 1) poke('expansion', 0) movies:OnCreditsButtonClick() return peek('movieStarted') end, 'ENDCRDIT'},
  {'credits in engine mode 2', function() poke('mode', 2) movies:OnCreditsButtonClick() return peek('movieStarted') end, 'CREDITS'},
  {'done', function() movies:OnDoneButtonClick() return peek('optionsState') .. ' ' .. tostring(e:GetActiveEngine() == optionsScreen) end, '1 true'},
  {'surplus argument', function() return fails(movies.IsPlayButtonClickable, movies, 1) end, 'argument 2', find = true},
  {'dot form', function() return fails(movies.OnMovieItemSelect, 'x') end, "error in function 'OnMovieItemSelect'.", find = true},
  {'nil self', function() return fails(CScreenMovies.OnDoneButtonClick, nil) end, "invalid 'self' in function 'OnDoneButtonClick'"},
  {'table for a text', function() return fails(movies.OnMovieItemSelect, movies, {}) end, 'argument 2', find = true},
}
)lua"),
              "");
    // The first case makes the character whose id the 'character' poke later puts into slot 0, so
    // going back must keep that id while the step jumps from 3 to 18 and the state from 5 to 1.
    // Slots 6 and -1 lie just outside the party's six. A case that wants nil passes only if its
    // function returns nil without raising an error.
    EXPECT_EQ(Check(R"lua(
local party = createPartyScreen
cases = {
  -- The back button: a new character without one in slot 0, the slot's own with one.
  {'back without slot 0', function() poke('mode', 3) poke('partySlot0', 'none') party:OnBackButtonClick()
      return createCharScreen:GetEngineState() .. ' ' .. peek('chargenSlot') .. ' ' .. createCharScreen:GetCurrentStep() end, '1 0 0'},
  {'back shows character creation', function() return e:GetActiveEngine() == createCharScreen end, true},
  {'back with slot 0', function() poke('partySlot0', 'character') poke('chargenState', 5) createCharScreen:SetCurrentStep(3)
      local id = peek('chargenId') party:OnBackButtonClick()
      return createCharScreen:GetCurrentStep() .. ' ' .. createCharScreen:GetEngineState() .. ' ' .. tostring(peek('chargenId') == id) end,
      '18 1 true'},
  {'alternative mode ends the game', function() poke('kxj', 1) party:OnBackButtonClick() poke('kxj', 0)
      return e:GetActiveEngine() == startEngine end, true},
  {'refused slots log nothing', function() poke('logClear') party:OnCreateDeleteButtonClick(6) party:OnPortraitButtonClick(-1)
      return peek('log:does nothing yet') end, 'false'},
  {'an empty slot portrait does nothing', function() currentID = nil party:OnPortraitButtonClick(2) return currentID end, nil},
  {'an empty slot opens no menu', function() return Velmora_IsMenuOnStack('CHARACTER') end, nil},
  {'surplus argument', function() return fails(party.OnBackButtonClick, party, 1) end, 'argument 2', find = true},
  {'dot form', function() return fails(party.OnPortraitButtonClick, 1) end, "error in function 'OnPortraitButtonClick'.", find = true},
  {'nil self', function() return fails(CScreenCreateParty.OnDoneButtonClick, nil) end, "invalid 'self' in function 'OnDoneButtonClick'"},
  {'string slot', function() return fails(party.OnCreateDeleteButtonClick, party, 'two') end, 'argument 2', find = true},
}
)lua"),
              "");
}

}  // namespace
}  // namespace test
