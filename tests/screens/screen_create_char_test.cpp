// The character generation screen over a real game, a real script state with the binding package
// and a "CHARBASE" written by the creature writer: runs, the main menu's step machine, the
// selection handlers, the skills button over generated rule tables, activation and the ends of runs.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "../game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "game/object_id_table.h"
#include "media/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/screen_create_char.h"
#include "screens/screen_create_party.h"
#include "support/log_capture.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "writers/creature_writer.h"
#include "writers/string_table_writer.h"

namespace {

using test::LogCapture;

// SetUp registers these with nothing but a name, which is enough because the tests read the menu
// stack back by name. CHARGEN_HIGH_LEVEL_ABILITIES, the menu of step 29, is not among them; a test
// that opens that step has to add it.
constexpr const char* kMenus[] = {
    "CHARGEN",           "CHARGEN_GENDER",    "CHARGEN_RACE",          "CHARGEN_CLASS",
    "CHARGEN_ALIGNMENT", "CHARGEN_ABILITIES", "CHARGEN_PROFICIENCIES", "CHARACTER_COLOR",
    "CHARGEN_NAME",      "CHARGEN_DUALCLASS", "CHARGEN_CHOOSE_SPELLS",
};

// Race columns (STEALTH for moving silently), an elf row; dexterity rows 15 and 16; class factors of
// the thief and of a fighter that only moves silently.
const char* const kRaceSkills =
    "2DA V1.0\n0\n     PICK_POCKETS OPEN_LOCKS FIND_TRAPS STEALTH HIDE_IN_SHADOWS DETECT_ILLUSION SET_TRAPS\n"
    "ELF  10 -5 0 7 15 -30 3\n";
// Rows are dexterity scores. Row 16 holds 25 throughout, so a change from 15 to 16 shows in the
// one skill a fighter has here.
const char* const kDexteritySkills =
    "2DA V1.0\n0\n   PICK_POCKETS OPEN_LOCKS FIND_TRAPS STEALTH HIDE_IN_SHADOWS DETECT_ILLUSION SET_TRAPS\n"
    "15 5 10 0 4 0 5 2\n16 25 25 25 25 25 25 25\n";
// This table is turned round against the other two: skills are rows and classes columns, and
// moving silently is the row MOVE_SILENTLY where the others have a column STEALTH. The cells are
// percentages, several of them chosen to leave a fraction that must be dropped.
const char* const kClassFactors =
    "2DA V1.0\n0\n                THIEF FIGHTER\nPICK_POCKETS    100 0\nOPEN_LOCKS      50 0\n"
    "FIND_TRAPS      35 0\nMOVE_SILENTLY   75 20\nHIDE_IN_SHADOWS 130 0\nDETECT_ILLUSION 100 0\n"
    "SET_TRAPS       99 0\n";
// Column 8 holds the kit values; the default cell is a kit of its own.
const char* const kKitTable =
    "2DA V1.0\n0x00004123\n     ROWNAME LOWER MIXED HELP ABILITIES PROFICIENCY UNUSABLE CLASS KITIDS\n"
    "0    RESERVE * * * * * 0 0 0x00004000\n"
    "1    SHIELDWARDEN 210 211 235 CLABSW01 60 0 2 0x00004001\n"
    "2    ASHCALLER 212 213 236 CLABAC01 61 0 1 4002\n";

// Every field StartNewCharacter and InitNewCharacter set holds something else in the blank.
SCreatureFile Blank() {
    // The values differ from those a new run is expected to leave, so a field the run forgets to
    // set fails its check. Keep that difference when changing a number here.
    SCreatureFile file;
    file.HitPoints(12, 12).Animation(0xF100).Level(1, 12).Identity(2, 1, 1, 2, 0, 1, 0x22);
    CCreatureBaseStats& s = file.m_header.m_storedStats;
    // A new run is expected to end with 0x801: this bit kept and 0x800 added, which tells adding a
    // flag from overwriting the word.
    s.m_nFlags = 0x1;
    s.m_nXP = 7;
    s.m_nArmorClass = 4;
    s.m_nMorale = 3;
    s.m_nMoraleBreak = 7;
    s.m_nNumberOfAttacks = 2;
    s.m_nTracking = 9;
    s.m_nMoraleRecoveryTime = 60;
    s.m_nReputation = 50;
    // Entry 74 is the biography's string reference. The test of a new run sets an override text
    // for the same number and expects both the reference and the text to be gone.
    s.m_soundSet[74] = 0xF0000E;
    s.m_nItemSlotCount = 38;
    s.m_nEffectVersion = 1;
    return file;
}

// Builds a game around the screen under test and gives the tests short ways to start a run, read
// the menu stack and talk to Lua. The screen holds its creature by id, so the helpers look it up
// afresh on each call and follow a run that replaces it.
class CreateChar : public test::GameTest {
protected:
    // The files are installed before Start. The string table, cursor, screens, menus and script
    // package come after it, because they work through m_app and L.
    void SetUp() override {
        GameTest::SetUp();
        // Left out for CreateCharWithoutBase, where a run has to cope with the missing file.
        if (m_bWithBase) Install("override/CHARBASE.cre", test::Text(WriteCreatureFileImage(Blank())));
        Install("override/SKillRac.2da", kRaceSkills);
        Install("override/SkillDex.2da", kDexteritySkills);
        Install("override/thiefscl.2da", kClassFactors);
        Install("override/KITLIST.2da", kKitTable);
        InstallGenderStrings();
        Start();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        // The remap begins at kEngineStringBase, so an engine reference is found at its distance
        // from that base. The array is a member of the fixture and so outlives this call.
        m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(m_remap.size()), m_remap.data());
        m_app->m_pCursor = std::make_unique<CVelCursor>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        m_app->m_pEngineCreateParty = std::make_unique<CScreenCreateParty>();
        // A menu is registered by filling the global staging menu and finishing it, one at a time,
        // so the name must be set before each UIFinishMenu.
        for (const char* name : kMenus) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        OpenScriptPackage(L);
        // The tests read and write fields of the global "chargen", and no menu script runs here to
        // create it. Without the table, a line such as chargen.portrait = 'PORTRAIT1' would raise
        // a Lua error.
        Run("chargen = {}");
    }
    // The application goes first, while the menus and the input state still exist. Those two are
    // global and would otherwise carry menus and a captured item into the next test.
    void TearDown() override {
        m_app.reset();
        UIClearMenus();
        UIResetInputState();
        GameTest::TearDown();
    }

    // Engine strings with texts of their own: "male <reference>" and "female <reference>" for
    // the gendered ones.
    void InstallGenderStrings() {
        // String 0 stays empty and the remap starts as zeros, so an engine reference that isn't
        // listed below reads as an empty text and not as some other token's.
        std::vector<CStringTableSource> sources(1);
        m_remap.assign(0x400, 0);
        auto add = [&](int32_t reference, const std::string& text) {
            // The size is taken before the push, so it is the index the new string is about to
            // get: the first reference added maps to 1, the second to 2.
            m_remap[size_t(reference - CStringTable::kEngineStringBase)] = int32_t(sources.size());
            sources.push_back({text, "", 0, 0, false});
        };
        // The texts carry the reference in decimal: 0xF0026A becomes "male 15729258". A token
        // given the wrong reference therefore shows which one it got.
        for (int32_t reference : {0xF0026A, 0xF0026D, 0xF0026C, 0xF002FD, 0xF00214, 0xF00215, 0xF002A9, 0xF002AE,
                                  0xF002B0, 0xF00302, 0xF002B1})
            add(reference, "male " + std::to_string(reference));
        // There are ten here against eleven male ones, because the female PRO_HISHER and
        // PRO_HIMHER share 0xF0026B.
        for (int32_t reference : {0xF002FB, 0xF0026B, 0xF002AA, 0xF00261, 0xF002FE, 0xF0029D, 0xF00251, 0xF00321,
                                  0xF0022F, 0xF002B7})
            add(reference, "female " + std::to_string(reference));
        Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
    }

    CScreenCreateChar& Screen() { return *m_app->GetEngineCreateChar(); }
    // Null once the creature is gone, since a stale id finds nothing.
    CGameSprite* Character() { return FindCreatureById(Screen().m_nCharacterId); }
    // A new run in state 1, slot 0, at the step.
    CGameSprite& NewRun(int step = 0) {
        // The step is set after the start, because starting a run puts it back to 0.
        Screen().StartNewCharacter(0, 1);
        Screen().m_nCurrentStep = step;
        CGameSprite* creature = Character();
        // ASSERT_NE can't be used in a function that returns a value, so this check doesn't stop
        // the helper. NewRun must only be called with CHARBASE installed.
        EXPECT_NE(creature, nullptr);
        return *creature;
    }
    // Names from index 0 upwards with commas between them, and an empty string for an empty stack.
    // The null returned past the end stops the loop.
    static std::string Stack() {
        std::string names;
        for (int32_t i = 0; const CUIMenu* menu = UIGetStackMenu(i); ++i)
            names += (i ? "," : "") + std::string(menu->m_szName);
        return names;
    }
    // Needed between the cases of a loop: a menu left by one case would still be in the next one's
    // Stack().
    static void ClearStack() {
        while (UIGetStackMenu(0) != nullptr) UIPopTop();
    }
    // A script error fails the test but doesn't end it. The message is popped so that the Lua
    // stack is as deep afterwards as before.
    void Run(const std::string& text) {
        if (luaL_dostring(L, text.c_str()) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    // The expression goes through tostring, so a number, a boolean or nil can be compared as text:
    // nil reads "nil" and true reads "true". A failing expression gives an empty string besides
    // the test failure.
    std::string Eval(const std::string& expression) {
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
            return {};
        }
        // Copied before the pop, since Lua may free the string once it is off its stack.
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // GetOrAdd creates a token that isn't there yet, so a token nobody has set reads as an empty
    // string.
    std::string Token(const char* name) { return m_app->GetStringTable().GetTokens().GetOrAdd(name).c_str(); }

    std::vector<int32_t> m_remap;
    // Read by SetUp, so it has to be decided before SetUp runs.
    bool m_bWithBase = true;
};

class CreateCharWithoutBase : public CreateChar {
protected:
    // Set in the constructor because gtest constructs the fixture before it calls SetUp; a change
    // in a test body would come too late.
    CreateCharWithoutBase() { m_bWithBase = false; }
};

// A constructed screen is not the same as a reset one. The skill floors are 0 here but -1 once a
// run has started, and the imported record's kit is 0 here but 0x4000 after a reset.
TEST_F(CreateChar, ConstructionSetsEveryFieldToZeroButTheIdAndTheSpellLevels) {
    const CScreenCreateChar& s = Screen();
    EXPECT_EQ(s.m_nCharacterId, -1);
    EXPECT_EQ(s.m_nSpellLevel, 1);
    EXPECT_EQ(s.m_nMaxSpellLevel, 1);
    EXPECT_EQ(s.m_nCharacterSlot, 0);
    EXPECT_EQ(s.m_nEngineState, 0);
    EXPECT_EQ(s.m_nCurrentStep, 0);
    EXPECT_EQ(s.m_anThiefSkillFloor[6], 0);
    EXPECT_EQ(s.m_importedCharacter.m_nKit, 0u);
    // The steps' menus, one table.
    EXPECT_STREQ(CScreenCreateChar::GetStepMenuName(0), "CHARGEN_GENDER");
    EXPECT_STREQ(CScreenCreateChar::GetStepMenuName(15), "CHARACTER_COLOR");
    EXPECT_STREQ(CScreenCreateChar::GetStepMenuName(29), "CHARGEN_HIGH_LEVEL_ABILITIES");
    // Steps without a menu of their own give null, and so do the numbers just outside the table on
    // both sides, -1 and 30.
    for (int step : {9, 18, 23, 27, -1, 30}) EXPECT_EQ(CScreenCreateChar::GetStepMenuName(step), nullptr) << step;
}

// Runs twice, so the second start also has to replace the creature the first one left.
TEST_F(CreateChar, ANewRunBuildsAFreshCreatureFromCharbase) {
    // Set once before both runs and looked up after them, under the reference the blank carries in
    // sound entry 74.
    m_app->GetStringTable().GetOverrides().Set(0xF0000E, "an old story");
    struct Case {
        bool expansion;
        uint32_t xp;
    };
    // The expansion flag picks which start value the creature gets: m_nStartXP without it,
    // m_nStartMPXP with it. The two numbers differ, so a mix-up shows.
    for (const Case c : {Case{false, 1234}, Case{true, 98765}}) {
        SCOPED_TRACE(c.expansion);
        Game().m_nStartXP = 1234;
        Game().m_nStartMPXP = 98765;
        Game().m_bExpansionActive = c.expansion ? 1 : 0;
        // Both steps begin at 5 so that the zeros expected below must come from the start itself.
        Screen().m_nCurrentStep = Screen().m_nFirstStep = 5;
        Screen().StartNewCharacter(3, 5);
        const CScreenCreateChar& s = Screen();
        EXPECT_EQ(s.m_nCharacterSlot, 3);
        EXPECT_EQ(s.m_nEngineState, 5);
        EXPECT_EQ(s.m_nCurrentStep, 0);
        EXPECT_EQ(s.m_nFirstStep, 0);
        for (int floor : s.m_anThiefSkillFloor) EXPECT_EQ(floor, -1);

        CGameEntity* object = nullptr;
        // The object table and the fixture's lookup must lead to the same creature, which shows
        // that the screen's id is a live one.
        ASSERT_EQ(GetObjectIdTable().Lookup(s.m_nCharacterId, object), CObjectIdTable::kFound);
        CGameSprite* creature = Character();
        ASSERT_EQ(creature, object);
        EXPECT_EQ(creature->m_resRef, CResourceName("CHARBASE"));
        EXPECT_EQ(creature->m_bPlayerCharacter, 1);
        const CObjectSpecifier& specifier = creature->m_objectSpecifier;
        EXPECT_EQ(specifier.m_race, 0);
        EXPECT_EQ(specifier.m_class, 0);
        EXPECT_EQ(specifier.m_gender, 0);
        EXPECT_EQ(specifier.m_alignment, 0);
        EXPECT_EQ(specifier.m_general, 1) << "the rest of the specifier comes from the data";

        const CCreatureBaseStats& st = creature->m_storedStats;
        // The blank's 0x1 with 0x800 added.
        EXPECT_EQ(st.m_nFlags, 0x801u);
        EXPECT_EQ(st.m_nXP, c.xp);
        EXPECT_EQ(st.m_nArmorClass, 10);
        EXPECT_EQ(st.m_nMorale, 10);
        EXPECT_EQ(st.m_nMoraleBreak, 0);
        EXPECT_EQ(st.m_nNumberOfAttacks, 1);
        EXPECT_EQ(st.m_nTracking, 0);
        EXPECT_EQ(st.m_nMoraleRecoveryTime, 1);
        EXPECT_EQ(st.m_nReputation, 100);
        // The value of all ones stands where the blank had its biography reference.
        EXPECT_EQ(st.m_soundSet[74], 0xFFFFFFFFu);
        EXPECT_EQ(creature->m_dialog, CResourceName("MULTIG"));
        // Refreshed: the derived block follows the stored record.
        EXPECT_EQ(creature->GetActiveStats().GetStat(48), 100);
    }
    CTextString text;
    EXPECT_FALSE(m_app->GetStringTable().GetOverrides().Get(0xF0000E, text)) << "the biography's override is gone";
}

// The failure is confined to the creature: the floors are still reset, the log names the file, and
// the menu button then opens nothing.
TEST_F(CreateCharWithoutBase, ARunHasNoCreatureAndSaysWhy) {
    LogCapture log;
    Screen().StartNewCharacter(0, 1);
    EXPECT_EQ(Screen().m_nCharacterId, -1);
    EXPECT_TRUE(log.Contains("CHARBASE.CRE"));
    for (int floor : Screen().m_anThiefSkillFloor) EXPECT_EQ(floor, -1);
    Screen().OnMenuButtonClick();
    EXPECT_EQ(Stack(), "");
}

// Cancelling throws the creature away and builds another. The first id must turn stale, so nothing
// should keep an id across a cancel.
TEST_F(CreateChar, TheMainCancelStartsAgainInTheSameSlotAndState) {
    Screen().StartNewCharacter(2, 3);
    const int32_t first = Screen().m_nCharacterId;
    Screen().m_nCurrentStep = 7;
    // Stands for an imported character, whose record must not survive into the new run.
    Screen().m_importedCharacter.m_nMaxHitPoints = 30;
    Screen().m_importedCharacter.m_nImportKind = 0x21;
    Screen().OnMainCancelButtonClick();

    CGameEntity* object = nullptr;
    EXPECT_EQ(GetObjectIdTable().Lookup(first, object), CObjectIdTable::kStale);
    const int32_t second = Screen().m_nCharacterId;
    EXPECT_NE(second, first);
    ASSERT_NE(Character(), nullptr);
    EXPECT_EQ(Screen().m_nCharacterSlot, 2);
    EXPECT_EQ(Screen().m_nEngineState, 3);
    EXPECT_EQ(Screen().m_nCurrentStep, 0);
    EXPECT_EQ(Screen().m_importedCharacter.m_nMaxHitPoints, 0);
    EXPECT_EQ(Screen().m_importedCharacter.m_nImportKind, 0);
    // The cleared record holds 0x4000, the value that the class and kit tests treat as no kit, and
    // not zero.
    EXPECT_EQ(Screen().m_importedCharacter.m_nKit, 0x4000u);
}

// Each handler has to look its creature up first and stop when there is none. That check comes
// before the step is examined: step 1, which otherwise logs a line about an unhandled step, logs
// nothing here.
TEST_F(CreateChar, WithTheCreatureGoneEveryHandlerChangesNothing) {
    CGameSprite& gone = NewRun(4);
    gone.RemoveAndDelete();
    // A newer creature takes the freed slot; the stale id must not reach it.
    CGameSprite* other = NewCreature();
    // Race 9 is a value no click below would write: the race click passes 2, so a handler that
    // reached this creature would change it.
    other->m_objectSpecifier.m_race = 9;
    Run("createCharGenderHelp = 'untouched'");
    LogCapture log;
    CScreenCreateChar& s = Screen();
    // Mostly steps at which the menu or back button has something to do, with step 1 as one that
    // neither handles.
    for (int step : {0, 3, 4, 7, 8, 9, 15, 17, 18, 24, 25, 1}) {
        s.m_nCurrentStep = step;
        s.OnMenuButtonClick();
        s.OnMainBackButtonClick();
        s.OnMainCancelButtonClick();
        s.OnAdvancedButtonClick();
        s.OnGenderSelectButtonClick(1);
        s.OnRaceSelectButtonClick(2);
        s.OnClassSelectButtonClick(3);
        s.OnKitSelectButtonClick(1);
        s.OnAlignmentSelectButtonClick(0x11);
        s.OnRacialEnemySelectButtonClick(5);
        EXPECT_EQ(s.m_nCurrentStep, step);
    }
    // Still state 1, so neither the cancel nor the advanced button ended the run or began another.
    EXPECT_EQ(s.m_nEngineState, 1);
    EXPECT_EQ(s.m_nDualClassNewClass, 0);
    EXPECT_EQ(Stack(), "");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Eval("createCharGenderHelp"), "untouched");
    EXPECT_EQ(Token("PRO_HESHE"), "");
    EXPECT_EQ(other->m_objectSpecifier.m_race, 9);
    EXPECT_EQ(other->m_storedStats.m_nSex, 0);
    // The advanced button would have made party creation the active engine.
    EXPECT_EQ(m_app->GetActiveEngine(), nullptr);
}

// The order of clicks matters: the second click on 2 tests the toggle, and the click on 3 relies
// on the tokens and the string table left by the click on 1.
TEST_F(CreateChar, GenderClicksSetTheSpecifierTheSexByteTheTokensAndTheHelp) {
    CGameSprite& c = NewRun();
    CScreenCreateChar& s = Screen();
    CStringTable& strings = m_app->GetStringTable();

    s.OnGenderSelectButtonClick(2);
    EXPECT_EQ(c.m_objectSpecifier.m_gender, 2);
    EXPECT_EQ(c.m_storedStats.m_nSex, 2);
    // Gender 2 selects string table 1 and gender 1 selects table 0.
    EXPECT_EQ(strings.GetSelectedTable(), 1);
    // The scripts get the help as a string reference, a number, and not as its text.
    EXPECT_EQ(Eval("createCharGenderHelp"), std::to_string(0xF0015B));
    const std::pair<const char*, int32_t> female[] = {
        {"PRO_HESHE", 0xF002FB},    {"PRO_HISHER", 0xF0026B},      {"PRO_HIMHER", 0xF0026B},
        {"PRO_SIRMAAM", 0xF002AA},  {"PRO_GIRLBOY", 0xF00261},     {"PRO_BROTHERSISTER", 0xF002FE},
        {"PRO_LADYLORD", 0xF0029D}, {"PRO_MALEFEMALE", 0xF00251},  {"PRO_MANWOMAN", 0xF00321},
        {"PRO_SONDAUGHTER", 0xF0022F}, {"PRO_MASTERMISTRESS", 0xF002B7}};
    for (const auto& [token, reference] : female) EXPECT_EQ(Token(token), "female " + std::to_string(reference)) << token;

    // The same gender again: the specifier's gender goes, the sex byte keeps the click.
    s.OnGenderSelectButtonClick(2);
    // The two fields part here: the specifier works as a toggle and returns to 0, while the sex
    // byte records the last gender clicked.
    EXPECT_EQ(c.m_objectSpecifier.m_gender, 0);
    EXPECT_EQ(c.m_storedStats.m_nSex, 2);

    s.OnGenderSelectButtonClick(1);
    EXPECT_EQ(c.m_objectSpecifier.m_gender, 1);
    EXPECT_EQ(strings.GetSelectedTable(), 0);
    EXPECT_EQ(Eval("createCharGenderHelp"), std::to_string(0xF001A8));
    const std::pair<const char*, int32_t> male[] = {
        {"PRO_HESHE", 0xF0026A},    {"PRO_HISHER", 0xF0026D},     {"PRO_HIMHER", 0xF0026C},
        {"PRO_SIRMAAM", 0xF002FD},  {"PRO_GIRLBOY", 0xF00214},    {"PRO_BROTHERSISTER", 0xF00215},
        {"PRO_LADYLORD", 0xF002A9}, {"PRO_MALEFEMALE", 0xF002AE}, {"PRO_MANWOMAN", 0xF002B0},
        {"PRO_SONDAUGHTER", 0xF00302}, {"PRO_MASTERMISTRESS", 0xF002B1}};
    for (const auto& [token, reference] : male) EXPECT_EQ(Token(token), "male " + std::to_string(reference)) << token;

    // Any other gender: no tokens, no selector change, and -1 as an unsigned number for the help,
    // here through the bound method.
    Run("createCharScreen:OnGenderSelectButtonClick(3)");
    // Both fields take the number although no tokens belong to it. The tokens and the table are
    // still those of the male click before.
    EXPECT_EQ(c.m_objectSpecifier.m_gender, 3);
    EXPECT_EQ(c.m_storedStats.m_nSex, 3);
    EXPECT_EQ(Token("PRO_HESHE"), "male " + std::to_string(0xF0026A));
    EXPECT_EQ(strings.GetSelectedTable(), 0);
    EXPECT_EQ(Eval("createCharGenderHelp == 4294967295"), "true");
}

// A class click depends on the step. At 4 it writes to the creature, at 24 it fills only the
// screen's dual-class fields, and at 7 it changes neither.
TEST_F(CreateChar, ClassRaceAlignmentAndRacialEnemySelections) {
    CGameSprite& c = NewRun();
    CScreenCreateChar& s = Screen();
    struct Case {
        int step;
        int classByte;
        uint32_t kit;
        int dualClass;
        uint32_t dualKit;
    };
    // The class's own kit is no kit, kept in the file's swapped form as 0x40000000.
    const Case cases[] = {{4, 4, 0x4000, 0, 0}, {24, 0, 0x40, 4, 0x4000}, {7, 0, 0x40, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        // Everything a click could write is put back first, so a result can't be left over from
        // the case before.
        c.m_objectSpecifier.m_class = 0;
        c.SetKit(0x40);
        c.m_storedStats.m_nKit = 0x400000;
        s.m_nDualClassNewClass = 0;
        s.m_nDualClassNewKit = 0;
        s.m_nCurrentStep = k.step;
        s.OnClassSelectButtonClick(4);
        EXPECT_EQ(c.m_objectSpecifier.m_class, k.classByte);
        EXPECT_EQ(c.GetKit(), k.kit);
        // The stored kit has its 16-bit halves exchanged: 0x40 is kept as 0x400000.
        EXPECT_EQ(c.m_storedStats.m_nKit, (k.kit >> 16) | (k.kit << 16));
        EXPECT_EQ(s.m_nDualClassNewClass, k.dualClass);
        EXPECT_EQ(s.m_nDualClassNewKit, k.dualKit);
    }
    // These three clicks take effect although the step is still 7 from the last case; unlike the
    // class click, they don't depend on it.
    s.OnRaceSelectButtonClick(0x105);
    s.OnAlignmentSelectButtonClick(0x31);
    s.OnRacialEnemySelectButtonClick(0x1FF);
    EXPECT_EQ(c.m_objectSpecifier.m_race, 5) << "the byte keeps the low bits";
    EXPECT_EQ(c.m_objectSpecifier.m_alignment, 0x31);
    EXPECT_EQ(c.m_storedStats.m_nHatedRace, 0xFF);
}

// An index of 0 or below gives 0x4000. A row or column the table doesn't have gives the table's
// default cell, and a cell that is no number gives 0x4000 again. Cells are read as hexadecimal
// with or without the prefix, so "4002" is 0x4002.
TEST_F(CreateChar, KitsComeFromColumnEightOfTheKitTable) {
    CGameSprite& c = NewRun(6);
    struct Case {
        const char* table;
        int index;
        uint32_t kit;
    };
    // Two columns only, so column 8 doesn't exist and row 1 falls back to the default 0x4077.
    const char* const kShort = "2DA V1.0\n0x00004077\n   ROWNAME CLASS\n0 RESERVE 0\n1 SHIELDWARDEN 2\n";
    // Column 8 exists but holds "none", and the default is "*", so both the row that is there and
    // the one beyond the end come to 0x4000.
    const char* const kNoNumber = "2DA V1.0\n*\n   A B C D E F G H KITIDS\n0 a b c d e f g h *\n1 a b c d e f g h none\n";
    const Case cases[] = {
        {kKitTable, 0, 0x4000},   {kKitTable, -3, 0x4000}, {kKitTable, 1, 0x4001}, {kKitTable, 2, 0x4002},
        {kKitTable, 3, 0x4123},   {kKitTable, 99, 0x4123}, {kShort, 1, 0x4077},    {kNoNumber, 1, 0x4000},
        {kNoNumber, 4, 0x4000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        // Parsed straight into the game's rule book, which replaces the table SetUp installed for
        // the rest of this test.
        Game().GetRuleBook().m_tabKitList.ParseText(k.table);
        // Cleared so that a click that does nothing can't pass on the previous case's kit.
        c.SetKit(0);
        Screen().OnKitSelectButtonClick(k.index);
        EXPECT_EQ(c.GetKit(), k.kit);
        // The stored record keeps the two halves swapped; the derived block reads them back.
        EXPECT_EQ(c.m_storedStats.m_nKit, (k.kit >> 16) | (k.kit << 16));
        // The active statistics follow the stored record only after a refresh; stat 152 then reads
        // the kit with its halves in the normal order.
        c.RefreshState();
        EXPECT_EQ(uint32_t(c.GetActiveStats().GetStat(152)), k.kit);
    }
}

// Opening a menu also clears the choice that the menu is about to ask for: gender and portrait at
// step 0, race at step 3, the dual-class fields at step 24. The step itself stays where it is.
TEST_F(CreateChar, TheMenuButtonOpensTheStepsMenu) {
    CGameSprite& c = NewRun();
    struct Case {
        int step;
        const char* menu;
        const char* log;
    };
    // The menu button at step 24 opens CHARGEN_CLASS, while an edit run started at 24 opens
    // CHARGEN_DUALCLASS. Step 28 is likewise unhandled here but opens the proficiencies when an
    // edit run starts there.
    const Case cases[] = {
        {0, "CHARGEN_GENDER", nullptr},    {3, "CHARGEN_RACE", nullptr},      {4, "CHARGEN_CLASS", nullptr},
        {7, "CHARGEN_ALIGNMENT", nullptr}, {8, "CHARGEN_ABILITIES", nullptr}, {15, "CHARACTER_COLOR", nullptr},
        {17, "CHARGEN_NAME", nullptr},     {24, "CHARGEN_CLASS", nullptr},    {25, "CHARGEN_PROFICIENCIES", nullptr},
        {1, "", "You should probably handle this: 1"},   {18, "", "You should probably handle this: 18"},
        {28, "", "You should probably handle this: 28"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        ClearStack();
        // The choices are filled in again for each case, so a cleared field can only come from the
        // step under test.
        c.m_objectSpecifier.m_gender = 2;
        c.m_objectSpecifier.m_race = 2;
        Screen().m_nDualClassNewClass = 3;
        Screen().m_nDualClassNewKit = 0x4000;
        Run("chargen.portrait = 'PORTRAIT1'");
        Screen().m_nCurrentStep = k.step;
        LogCapture log;
        Screen().OnMenuButtonClick();
        EXPECT_EQ(Stack(), k.menu);
        EXPECT_EQ(Screen().m_nCurrentStep, k.step);
        if (k.log != nullptr) EXPECT_TRUE(log.Contains(k.log));
        else EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(c.m_objectSpecifier.m_gender, k.step == 0 ? 0 : 2);
        EXPECT_EQ(Eval("chargen.portrait"), k.step == 0 ? "" : "PORTRAIT1");
        EXPECT_EQ(c.m_objectSpecifier.m_race, k.step == 3 ? 0 : 2);
        EXPECT_EQ(Screen().m_nDualClassNewClass, k.step == 24 ? 0 : 3);
        EXPECT_EQ(Screen().m_nDualClassNewKit, k.step == 24 ? 0u : 0x4000u);
    }
}

// An elf of dexterity 15: race plus dexterity cells times the class factor, the fraction dropped
// and nothing below 0.
TEST_F(CreateChar, TheSkillsButtonResetsTheThiefSkillsFromTheRuleTables) {
    // Race 2 reads the ELF row of the race table, and classes 4 and 2 read the THIEF and FIGHTER
    // columns of the factors.
    CGameSprite& c = NewRun(9);
    c.m_objectSpecifier.m_race = 2;
    c.m_objectSpecifier.m_class = 4;
    c.m_storedStats.m_nDEX = 15;
    Screen().OnMenuButtonClick();
    const CCreatureBaseStats& st = c.m_storedStats;
    EXPECT_EQ(st.m_nPickPockets, 15);     // (10 + 5) x 100%
    EXPECT_EQ(st.m_nLockPicking, 2);      // (-5 + 10) x 50% = 2.5
    EXPECT_EQ(st.m_nFindTraps, 0);        // (0 + 0) x 35%
    EXPECT_EQ(st.m_nMoveSilently, 8);     // (7 + 4) x 75% = 8.25
    EXPECT_EQ(st.m_nHideInShadows, 19);   // (15 + 0) x 130% = 19.5
    EXPECT_EQ(st.m_nDetectIllusion, 0);   // (-30 + 5) x 100%: not below 0
    EXPECT_EQ(st.m_nSetTraps, 4);         // (3 + 2) x 99% = 4.95
    // The button also moves on to step 14, the branch for a creature at exactly its start
    // experience, which a new run gives it.
    EXPECT_EQ(Screen().m_nCurrentStep, 14);
    EXPECT_EQ(Stack(), "CHARGEN_PROFICIENCIES");

    // A fighter moves silently at a fifth and has no other skill; dexterity 16 adds 25 each.
    ClearStack();
    // The button left the step at 14, so it is put back to 9 to run the skill reset again. The
    // reference "st" sees the new values because the creature is the same.
    Screen().m_nCurrentStep = 9;
    c.m_objectSpecifier.m_class = 2;
    c.m_storedStats.m_nDEX = 16;
    Screen().OnMenuButtonClick();
    EXPECT_EQ(st.m_nMoveSilently, 6);  // (7 + 25) x 20% = 6.4
    // The reset also takes away the 15 the thief had: a factor of 0 gives a skill of 0.
    EXPECT_EQ(st.m_nPickPockets, 0);
    EXPECT_EQ(st.m_nHideInShadows, 0);
}

// Three outcomes follow from step 9: step 14 when the experience equals the start value, step 28
// when the creature levels up, or no move and no menu. Whether the skills are reset is decided
// separately, so the case of a pending dual class resets them and still stays at 9.
TEST_F(CreateChar, TheSkillsButtonsBranches) {
    struct Case {
        const char* name;
        uint8_t importKind;
        // The lowest bit of the mask decides about statistics: 7 has it and resets the skills, 6
        // lacks it and keeps them.
        int session;  // -1 none, else the import mask
        uint32_t xp;
        bool expansion;
        int engineMode;
        int32_t startXP, startMPXP;
        uint8_t secondClass;
        int step;
        const char* menu;
        // True expects pick pockets of 15, the elf thief's value from the tables; false expects
        // the 77 put in beforehand.
        bool reset;
    };
    const Case cases[] = {
        {"new character at the start experience", 0, -1, 5000, false, 3, 5000, 9000, 0, 14, "CHARGEN_PROFICIENCIES", true},
        {"a later file keeps its skills", 0x20, -1, 5000, false, 3, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", false},
        {"an older file is reset", 0x11, -1, 5000, false, 3, 5000, 9000, 0, 14, "CHARGEN_PROFICIENCIES", true},
        {"a session taking statistics resets", 0x21, 7, 5000, false, 3, 5000, 9000, 0, 14, "CHARGEN_PROFICIENCIES", true},
        {"a session without statistics keeps", 0x21, 6, 5000, false, 3, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", false},
        {"below the start experience levels up", 0, -1, 4999, false, 3, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", true},
        {"a pending dual class does nothing more", 0, -1, 4999, false, 3, 5000, 9000, 2, 9, "", true},
        {"expansion at its start experience", 0, -1, 9000, true, 3, 5000, 9000, 0, 14, "CHARGEN_PROFICIENCIES", true},
        {"expansion below it levels up", 0, -1, 8999, true, 3, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", true},
        {"engine mode 2 in the expansion levels up", 0, -1, 9000, true, 2, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", true},
        {"no start experience anywhere", 0, -1, 9000, true, 2, 0, 0, 0, 9, "", true},
        {"mode 2 expansion start experience alone", 0, -1, 9000, true, 2, 0, 9000, 0, 28, "CHARGEN_PROFICIENCIES", true},
    };
    // Without the expansion the experience is compared with startXP, with it with startMPXP.
    // Engine mode 2 in the expansion levels up even at 9000 of 9000, unless both start values are
    // 0.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClearStack();
        g_nEngineMode = k.engineMode;
        Game().m_nStartXP = k.startXP;
        Game().m_nStartMPXP = k.startMPXP;
        Game().m_bExpansionActive = k.expansion ? 1 : 0;
        // A case before this one may have opened a session, so each begins without one.
        Network().m_bSessionActive = 0;
        if (k.session >= 0) {
            OpenSession(true);
            Game().m_multiplayerSettings.m_nImportSetting = uint8_t(k.session);
        }
        CGameSprite& c = NewRun(9);
        c.m_objectSpecifier.m_race = 2;
        c.m_objectSpecifier.m_class = 4;
        c.m_storedStats.m_nDEX = 15;
        c.m_storedStats.m_nPickPockets = 77;
        // Written after NewRun, because a new run sets the experience to the start value itself.
        c.m_storedStats.m_nXP = k.xp;
        Screen().m_importedCharacter.m_nImportKind = k.importKind;
        Screen().m_importedCharacter.m_nImportedSecondClass = k.secondClass;
        Screen().OnMenuButtonClick();
        EXPECT_EQ(Screen().m_nCurrentStep, k.step);
        EXPECT_EQ(Stack(), k.menu);
        EXPECT_EQ(c.m_storedStats.m_nPickPockets, k.reset ? 15 : 77);
        Screen().m_importedCharacter.Reset();
    }
}

// Going back clears the choice of the step it returns to, so that it can be made anew: from 4 to 3
// the race goes, from 7 to 4 the class and kit. From 15 it returns to 8, the abilities, passing
// over the skill steps. Steps 5 and 21 have no way back; they stay and log a line.
TEST_F(CreateChar, TheMainBackButtonUndoesThePreviousStep) {
    CGameSprite& c = NewRun();
    struct Case {
        int step, next;
    };
    const Case cases[] = {{3, 0}, {4, 3}, {7, 4}, {8, 7}, {9, 8}, {15, 8}, {17, 15}, {18, 17}, {5, 5}, {21, 21}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        CObjectSpecifier& specifier = c.m_objectSpecifier;
        specifier.m_gender = 1;
        specifier.m_race = 2;
        specifier.m_class = 4;
        specifier.m_alignment = 0x22;
        c.SetKit(0x4000);
        Run("chargen.portrait = 'PORTRAIT1'");
        std::fill(std::begin(Screen().m_abStoredAbilities), std::end(Screen().m_abStoredAbilities), int8_t(12));
        Screen().m_nStoredExtraPoints = 4;
        Screen().m_nCurrentStep = k.step;
        LogCapture log;
        Screen().OnMainBackButtonClick();
        EXPECT_EQ(Screen().m_nCurrentStep, k.next);
        EXPECT_EQ(specifier.m_gender, k.step == 3 ? 0 : 1);
        EXPECT_EQ(Eval("chargen.portrait"), k.step == 3 ? "" : "PORTRAIT1");
        EXPECT_EQ(specifier.m_race, k.step == 4 ? 0 : 2);
        EXPECT_EQ(specifier.m_class, k.step == 7 ? 0 : 4);
        // Going back leaves the kit at 0, not at the 0x4000 that a class click sets.
        EXPECT_EQ(c.GetKit(), k.step == 7 ? 0u : 0x4000u);
        EXPECT_EQ(specifier.m_alignment, k.step == 8 ? 0 : 0x22);
        const bool forgotten = k.step == 9 || k.step == 15;
        EXPECT_EQ(Screen().m_abStoredAbilities[6], forgotten ? -1 : 12);
        EXPECT_EQ(Screen().m_nStoredExtraPoints, forgotten ? -1 : 4);
        // The log line has to appear exactly when the step didn't move.
        EXPECT_EQ(log.Contains("You probably want to handle this case: " + std::to_string(k.step)), k.next == k.step);
    }
}

// Asks both questions over ranges of steps and states with no creature made, so the answers depend
// on the screen's own fields alone.
TEST_F(CreateChar, TheBackAndAdvancedButtonsAnswer) {
    CScreenCreateChar& s = Screen();
    for (int step = 0; step <= 29; ++step) {
        s.m_nCurrentStep = step;
        s.m_importedCharacter.m_nMaxHitPoints = 0;
        EXPECT_TRUE(s.IsMainBackButtonClickable()) << step;
        s.m_importedCharacter.m_nMaxHitPoints = 25;
        // Hit points in the imported record mark an imported character, which can't go back until
        // step 16. At 15 the answer is false, at 16 true.
        EXPECT_EQ(s.IsMainBackButtonClickable(), step >= 16) << step;
    }
    for (int state = 0; state <= 7; ++state) {
        for (int step : {0, 1, 17, 18, 19}) {
            s.m_nEngineState = state;
            s.m_nCurrentStep = step;
            // The button is closed in states 2 to 5 and, in the others, open only at steps 0 and
            // 18.
            const bool expected = (state < 2 || state > 5) && (step == 0 || step == 18);
            EXPECT_EQ(s.IsAdvancedButtonClickable(), expected) << state << " at " << step;
        }
    }
    // And through the bindings.
    s.m_nEngineState = 1;
    Run("createCharScreen:SetCurrentStep(19)");
    EXPECT_EQ(s.GetCurrentStep(), 19);
    EXPECT_EQ(Eval("createCharScreen:GetCurrentStep()"), "19");
    EXPECT_EQ(Eval("createCharScreen:GetEngineState()"), "1");
    // Step 19 counts as complete and step 17 does not.
    EXPECT_EQ(Eval("createCharScreen:IsChargenComplete()"), "true");
    EXPECT_EQ(Eval("createCharScreen:IsAdvancedButtonClickable()"), "false");
    EXPECT_EQ(Eval("createCharScreen:IsMainBackButtonClickable()"), "true");
    s.m_nCurrentStep = 17;
    EXPECT_FALSE(s.IsChargenComplete());
}

// What happens to the creature depends on the step: at 3 it is deleted and the run's fields are
// cleared, at 18 it is kept and the screen goes to state 5.
TEST_F(CreateChar, TheAdvancedButtonLeavesForPartyCreation) {
    NewRun(3);
    const int32_t id = Screen().m_nCharacterId;
    Screen().OnAdvancedButtonClick();
    EXPECT_EQ(FindObjectById(id), nullptr);
    EXPECT_EQ(Screen().m_nCharacterId, -1);
    EXPECT_EQ(Screen().m_nEngineState, 0);
    EXPECT_EQ(Screen().m_nCharacterSlot, -1);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineCreateParty());

    // At the last step the creature stays for its acceptance.
    NewRun(18);
    Screen().OnAdvancedButtonClick();
    EXPECT_NE(Character(), nullptr);
    EXPECT_EQ(Screen().m_nEngineState, 5);
}

// Follows the screen through being activated, left and activated again, the last time in state 6,
// the state of an edit run.
TEST_F(CreateChar, ActivationPushesTheMainMenuUnlessEditing) {
    NewRun(3);
    // Left over on purpose: activation has to clear a pending dual class.
    Screen().m_nDualClassNewClass = 4;
    m_app->SelectEngine(&Screen());
    EXPECT_EQ(Stack(), "CHARGEN");
    EXPECT_EQ(Screen().m_nDualClassNewClass, 0);
    for (const std::unique_ptr<CFont>& font : Screen().m_fonts) EXPECT_NE(font, nullptr);

    // An item that holds the pointer is released and named to the scripts.
    CUIMenuItem held;
    held.m_nInstanceId = 7;
    g_pUiCapturedItem = &held;
    g_pUiHoveredItem = &held;
    Run("chargen.levelingUp = true");
    // Selecting another engine is what deactivates this one. That takes its menu off the stack,
    // ends levelling up and hands the released item's number to the scripts as instanceId.
    m_app->SelectEngine(m_app->GetEngineCreateParty());
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(Eval("chargen.levelingUp"), "false");
    EXPECT_EQ(g_pUiCapturedItem, nullptr);
    EXPECT_EQ(g_pUiHoveredItem, nullptr);
    EXPECT_EQ(Eval("instanceId"), "7");

    // In state 6 activation pushes no main menu, since an edit run opens the menu of its own step.
    Screen().m_nEngineState = 6;
    m_app->SelectEngine(&Screen());
    EXPECT_EQ(Stack(), "");
}

// Covers three steps with a live member and then the same call with an id whose creature has been
// deleted.
TEST_F(CreateChar, AnEditRunActivatesTheScreenAndOpensItsStep) {
    CGameSprite& member = NewRun();
    const int32_t id = member.m_id;
    // Cleared so that the edit run must take the id from its argument.
    Screen().m_nCharacterId = -1;
    // The member sits at index 2 of both lists, which is the selection expected below; the count
    // of 3 makes that index part of the party.
    Game().m_aPortraitIds[2] = id;
    Game().m_aPartyIds[2] = id;
    Game().m_nCharacterCount = 3;

    Screen().StartEditCharacter(id, 24);
    EXPECT_EQ(m_app->GetActiveEngine(), &Screen());
    EXPECT_EQ(Stack(), "CHARGEN_DUALCLASS");
    EXPECT_EQ(Screen().m_nSelectedCharacter, 2);
    EXPECT_EQ(Screen().m_nEngineState, 6);
    EXPECT_EQ(Screen().m_nCharacterSlot, -1);
    // The screen stays active between the calls, so each menu has to be removed before the next is
    // checked.
    ClearStack();
    Screen().StartEditCharacter(id, 28);
    EXPECT_EQ(Stack(), "CHARGEN_PROFICIENCIES");
    ClearStack();
    Screen().StartEditCharacter(id, 11);
    EXPECT_EQ(Stack(), "CHARGEN_CHOOSE_SPELLS");

    // A stale id: the fields and the activation, no menu.
    ClearStack();
    // Another engine is made active first, so that the check further down shows the stale call
    // really activating the screen.
    m_app->SelectEngine(m_app->GetEngineCreateParty());
    member.RemoveAndDelete();
    // A leftover count that must be cleared even though the creature can't be found.
    Screen().m_nHLAPickCount = 3;
    Screen().StartEditCharacter(id, 24);
    EXPECT_EQ(Screen().m_nCurrentStep, 24);
    EXPECT_EQ(Screen().m_nCharacterId, id);
    EXPECT_EQ(Screen().m_nEngineState, 6);
    EXPECT_EQ(Screen().m_nHLAPickCount, 0);
    EXPECT_EQ(m_app->GetActiveEngine(), &Screen());
    EXPECT_EQ(Stack(), "");
}

// The ready flag serves as the sign of a request: it is set to 1 before each run and drops to 0
// only if the host handled one.
TEST_F(CreateChar, EndingARunAsksForTheSlotsStatusByState) {
    OpenSession(true);
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    auto status = [&](int slot, int value, int ready) {
        settings.m_characterStatus[slot] = uint8_t(value);
        settings.m_characterReady[slot] = uint8_t(ready);
    };

    // State 1, slot 0: code 10 (taken) unless the slot is already taken.
    status(0, 0, 1);
    NewRun();
    Screen().EndCharacterRun();
    EXPECT_EQ(settings.m_characterStatus[0], 1);
    EXPECT_EQ(settings.m_characterReady[0], 0) << "the host's request clears the ready flag";
    EXPECT_EQ(Screen().m_nEngineState, 0);
    EXPECT_EQ(Screen().m_nCharacterSlot, -1);
    EXPECT_NE(Character(), nullptr) << "the creature now belongs to the game";

    // The slot is already taken, so ending the run asks for nothing and the flag stays up.
    status(0, 1, 1);
    NewRun();
    Screen().EndCharacterRun();
    EXPECT_EQ(settings.m_characterReady[0], 1) << "no request";

    // An edit has no slot, so nothing is asked about slot 0.
    status(0, 0, 1);
    // The id is still in the screen, since ending a run clears the state and the slot but not the
    // id.
    Screen().StartEditCharacter(Screen().m_nCharacterId, 1);
    Screen().EndCharacterRun();
    EXPECT_EQ(settings.m_characterStatus[0], 0);
    EXPECT_EQ(settings.m_characterReady[0], 1);

    // Pre-generation destroys the game and leaves the settings.
    Game().m_bGameInProgress = 1;
    // State 4 without a slot is the pre-generation run; ending it must clear the flag for a game
    // in progress set just above.
    Screen().StartNewCharacter(-1, 4);
    Screen().EndCharacterRun();
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    EXPECT_EQ(settings.m_characterStatus[0], 0);
    EXPECT_EQ(settings.m_characterReady[0], 1);
    EXPECT_EQ(Screen().m_nEngineState, 0);
}

// The key handler takes only a count and reads the codes from the screen's own buffer, so the
// tests write to the buffer first.
TEST_F(CreateChar, KeysModifiersAndTheMouse) {
    m_app->LoadWindowOptions();
    CScreenCreateChar& s = Screen();
    CDisplayMode& display = *m_app->GetDisplayMode();
    NewRun(3);
    int* keys = s.GetVirtualKeyBuffer();
    keys[0] = 'a';
    keys[1] = 0x4000004A;
    s.OnKeyDown(2);
    EXPECT_FALSE(display.m_bScreenshotPending);
    // The code that asks for a screenshot is now in the third place, out of reach of an event that
    // counts two keys.
    keys[2] = 0x40000046;
    s.OnKeyDown(2);
    EXPECT_FALSE(display.m_bScreenshotPending) << "only the keys the event counts";
    s.OnKeyDown(3);
    EXPECT_TRUE(display.m_bScreenshotPending);
    EXPECT_EQ(s.m_nCurrentStep, 3);
    EXPECT_EQ(Stack(), "");

    s.OnCtrl(0x1FF);
    s.OnShift(0x1FF);
    s.OnCapsLock(2);
    // The same input of 0x1FF is kept differently: control holds only the low byte, shift the
    // whole number.
    EXPECT_EQ(s.GetCtrl(), 0xFF);
    EXPECT_EQ(s.GetShift(), 0x1FF);
    EXPECT_EQ(s.GetCapsLock(), 2);
    // Set by hand so that the mouse move has something to clear.
    s.m_bHover = 1;
    s.OnMouseMove(3, 4);
    EXPECT_EQ(s.m_bHover, 0);
    s.OnLButtonDown(1, 1);
    EXPECT_EQ(m_app->GetCursor()->m_bPressed, 1);
    s.OnLButtonUp(1, 1);
    EXPECT_EQ(m_app->GetCursor()->m_bPressed, 0);

    // Every field holds a value other than its reset one, so the checks after the start of the
    // game can't pass by chance.
    s.m_importedCharacter = CImportedCharacterRecord{30, 2, 4, 0x4003, 1, 0x21};
    s.OnGameStarted();
    EXPECT_EQ(s.m_importedCharacter.m_nMaxHitPoints, 0);
    EXPECT_EQ(s.m_importedCharacter.m_nImportedSecondClass, 0);
    EXPECT_EQ(s.m_importedCharacter.m_nKit, 0x4000u);
    EXPECT_EQ(s.m_importedCharacter.m_nImportKind, 0);
}

TEST_F(CreateChar, TheFrameUpdateConnectsArrivedPlayersInASession) {
    CMultiplayerNetwork& n = Network();
    // A player with an id who isn't marked connected yet, the condition the frame update looks
    // for.
    n.m_playerIds[2] = 5;
    n.m_playerConnected[2] = 0;
    Screen().OnFrameUpdate();
    EXPECT_EQ(n.m_playerConnected[2], 0) << "outside a session";
    OpenSession(true);
    // Set again after the session is opened, so the check doesn't depend on what OpenSession does
    // to the player lists.
    n.m_playerIds[2] = 5;
    n.m_playerConnected[2] = 0;
    Screen().OnFrameUpdate();
    EXPECT_EQ(n.m_playerConnected[2], 1);
}

}  // namespace
