// The character generation screen over a real game, a real script state with the binding package
// and a "CHARBASE" written by the creature writer: runs, the main menu's step machine, the
// selection handlers, the skills button over generated rule tables, activation and the ends of runs.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "animation/animation_types.h"
#include "game/game_fixture.h"
#include "animation/animation_factory.h"
#include "core/types/random.h"
#include "creature/casting/creature_spells.h"
#include "resources/names/variable_hash.h"
#include "core/app/engine_mode.h"
#include "game/object_id_table.h"
#include "ui/cursor/vel_cursor.h"
#include "media/video/display_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/panels/screen_character.h"
#include "screens/front_end/screen_start.h"
#include "support/log_capture.h"
#include "support/lua_eval.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"

namespace {

using test::LogCapture;

// SetUp finishes one menu for each of these names, so that the Stack() comparisons have something
// to show. Derived fixtures register their further names the same way. A test that expects another
// menu on the stack needs its name registered before the first click.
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
// Row 16 is 25 in every column while row 15 differs from column to column, so a result shows which
// dexterity row was read. With the elf's stealth of 7, dexterity 15 gives a sum of 11 and
// dexterity 16 a sum of 32.
const char* const kDexteritySkills =
    "2DA V1.0\n0\n   PICK_POCKETS OPEN_LOCKS FIND_TRAPS STEALTH HIDE_IN_SHADOWS DETECT_ILLUSION SET_TRAPS\n"
    "15 5 10 0 4 0 5 2\n16 25 25 25 25 25 25 25\n";
// This table is turned round against the two above: skills are the rows and classes the columns.
// Its row for moving silently is MOVE_SILENTLY, where the race and dexterity tables call the
// column STEALTH, so the lookup needs both names.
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
    // The values are chosen to differ from what ANewRunBuildsAFreshCreatureFromCharbase expects
    // afterwards: armor class 4 against 10, reputation 50 against 100, tracking 9 against 0. A
    // field that the reset leaves out therefore shows up as the blank's value. The flags start at
    // 0x1 and must end as 0x801, which shows that the new bit is added and the old one kept.
    SCreatureFile file;
    file.HitPoints(12, 12).Animation(0xF100).Level(1, 12).Identity(2, 1, 1, 2, 0, 1, 0x22);
    CCreatureBaseStats& s = file.m_header.m_storedStats;
    s.m_nFlags = 0x1;
    s.m_nXP = 7;
    s.m_nArmorClass = 4;
    s.m_nMorale = 3;
    s.m_nMoraleBreak = 7;
    s.m_nNumberOfAttacks = 2;
    s.m_nTracking = 9;
    s.m_nMoraleRecoveryTime = 60;
    s.m_nReputation = 50;
    // The same reference for which the new-run test stores an override. That test then expects
    // this slot to hold 0xFFFFFFFF and the override to be removed.
    s.m_soundSet[74] = 0xF0000E;
    s.m_nItemSlotCount = 38;
    s.m_nEffectVersion = 1;
    return file;
}

// The base fixture. Files are installed first, then the application starts, then the screens,
// menus and script state are built on top of it. Derived fixtures hook in through InstallRules for
// more files and through SetUp for more menus. The tests drive the screen by writing its public
// fields, clicking its handlers and reading back the creature, the menu stack and Lua.
class CreateChar : public test::GameTest {
protected:
    // The order matters. Every Install call, those of InstallRules included, comes before Start(),
    // and whatever goes through m_app comes after it. A fixture that wants other rule tables must
    // override InstallRules, because files added after this method returns arrive when the game is
    // already running.
    void SetUp() override {
        GameTest::SetUp();
        // The flag has to be settled before SetUp runs, which is why CreateCharWithoutBase sets it
        // in its constructor and not in a SetUp of its own.
        if (m_bWithBase) Install("override/CHARBASE.cre", test::Text(WriteCreatureFileImage(Blank())));
        Install("override/SKillRac.2da", kRaceSkills);
        Install("override/SkillDex.2da", kDexteritySkills);
        Install("override/thiefscl.2da", kClassFactors);
        Install("override/KITLIST.2da", kKitTable);
        InstallGenderStrings();
        InstallRules();
        Start();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        // The remap turns an engine reference into an index of the string table written by
        // InstallGenderStrings: the reference minus the base picks the cell. The array is passed
        // as a pointer and a size, and m_remap is a member of the fixture, so it outlives the
        // application that TearDown resets.
        m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(m_remap.size()), m_remap.data());
        m_app->m_pCursor = std::make_unique<CVelCursor>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        m_app->m_pEngineCreateParty = std::make_unique<CScreenCreateParty>();
        // There is one global staging menu. Setting its name and finishing it registers a menu
        // with nothing else in it, which is enough here because the tests look only at which names
        // are on the stack.
        for (const char* name : kMenus) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        OpenScriptPackage(L);
        // The handlers write their results into a global table named chargen, with one subtable
        // for each of the six abilities. Without the table the screen logs "chargen is not a
        // table" and writes nothing, as SetCurrentStepReadsTheNameOnlyPastSeventeen shows.
        Run("chargen = { ability = { {}, {}, {}, {}, {}, {} } }");
    }
    // The application goes first, while the menus and the Lua state it used still exist. The menu
    // list and the input state are globals that would otherwise carry over into the next test. The
    // base fixture's part comes last, the reverse of SetUp.
    void TearDown() override {
        m_app.reset();
        UIClearMenus();
        UIResetInputState();
        GameTest::TearDown();
    }

    // Engine strings with texts of their own: "male <reference>" and "female <reference>" for
    // the gendered ones.
    void InstallGenderStrings() {
        // Entry 0 is an empty source, and the remap starts out full of zeros, so an engine
        // reference that gets no text of its own leads to that empty entry. The offset of a
        // reference from the base has to stay below 0x600, since the cells are written without a
        // bounds check.
        std::vector<CStringTableSource> sources(1);
        m_remap.assign(0x600, 0);
        // The index is taken before the push, so it names the entry about to be added. The first
        // call maps 0xF0026A to entry 1, with the text "male 15729258".
        auto add = [&](int32_t reference, const std::string& text) {
            m_remap[size_t(reference - CStringTable::kEngineStringBase)] = int32_t(sources.size());
            sources.push_back({text, "", 0, 0, false});
        };
        for (int32_t reference : {0xF0026A, 0xF0026D, 0xF0026C, 0xF002FD, 0xF00214, 0xF00215, 0xF002A9, 0xF002AE,
                                  0xF002B0, 0xF00302, 0xF002B1})
            add(reference, "male " + std::to_string(reference));
        // Ten references serve eleven female tokens, because PRO_HISHER and PRO_HIMHER share
        // 0xF0026B. The male list has a reference for each of the eleven.
        for (int32_t reference : {0xF002FB, 0xF0026B, 0xF002AA, 0xF00261, 0xF002FE, 0xF0029D, 0xF00251, 0xF00321,
                                  0xF0022F, 0xF002B7})
            add(reference, "female " + std::to_string(reference));
        // The summary's labels.
        const std::pair<int32_t, const char*> labels[] = {
            {0xF00128, "Choose a gender"}, {0xF003EE, "Gender"}, {0xF00455, "Male"}, {0xF003E3, "Female"},
            {0xF0047D, "Race"},  {0xF004BA, "STR"}, {0xF003B3, "DEX"}, {0xF003A1, "CON"}, {0xF00407, "INT"},
            {0xF004DC, "WIS"},   {0xF0038B, "CHA"}, {0xF0045C, "Name"}, {0xF00478, "Skills"},
            {0xF0045A, "Move Silently"}, {0xF0046E, "Pick Pockets"}, {0xF004DA, "Weapons"},
            {0xF00332, "Alignment"}, {0xF004C7, "True Neutral"}, {0xF001E2, "The balance of all things"}};
        for (const auto& [reference, text] : labels) add(reference, text);
        Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
    }

    // Further files of a derived fixture, before the catalog starts.
    virtual void InstallRules() {}
    CScreenCreateChar& Screen() { return *m_app->GetEngineCreateChar(); }
    // Looks the creature up again by the screen's current id on each call. It answers null once
    // the creature has been removed, so a test that needs the creature after a run has ended has
    // to keep the reference it got earlier.
    CGameSprite* Character() { return FindCreatureById(Screen().m_nCharacterId); }
    // A new run in state 1, slot 0, at the step.
    CGameSprite& NewRun(int step = 0) {
        // StartNewCharacter puts the step back to 0, so the wanted step is written afterwards. It
        // goes straight into the field, because SetCurrentStep would also read the name and the
        // extra points from the chargen table. The helper needs CHARBASE to be installed.
        Screen().StartNewCharacter(0, 1);
        Screen().m_nCurrentStep = step;
        CGameSprite* creature = Character();
        EXPECT_NE(creature, nullptr);
        return *creature;
    }
    // Joins the menu names from index 0 upwards, and index 0 is the menu pushed first. With the
    // dual-class menu below and the proficiencies opened over it, the answer is
    // "CHARGEN_DUALCLASS,CHARGEN_PROFICIENCIES". An empty stack gives an empty string.
    static std::string Stack() {
        std::string names;
        for (int32_t i = 0; const CUIMenu* menu = UIGetStackMenu(i); ++i)
            names += (i ? "," : "") + std::string(menu->m_szName);
        return names;
    }
    // Pops until index 0 holds no menu, which is the sign of an empty stack. Tests call it between
    // cases, since a menu left over from one case would appear in the next comparison.
    static void ClearStack() {
        while (UIGetStackMenu(0) != nullptr) UIPopTop();
    }
    void Run(const std::string& text) { test::RunLua(L, text); }
    std::string Eval(const std::string& expression) { return test::EvalLua(L, expression); }
    // The lookup adds a missing name, so asking for a token that no handler has set gives an empty
    // string and leaves an empty entry behind. Tests can therefore compare against "" to show that
    // nothing was written.
    std::string Token(const char* name) { return m_app->GetStringTable().GetTokens().GetOrAdd(name).c_str(); }

    std::vector<int32_t> m_remap;
    bool m_bWithBase = true;
};

class CreateCharWithoutBase : public CreateChar {
protected:
    // GoogleTest builds the fixture object before it calls SetUp, so the flag is already false
    // when SetUp decides whether to install CHARBASE.
    CreateCharWithoutBase() { m_bWithBase = false; }
};

// No run is started here, so these are the values of the bare constructor. The imported kit is 0
// at this point, while a reset of the import record sets it to 0x4000, as the main cancel test
// shows.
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
    // Steps inside the range can have no menu, and the numbers just outside both ends, -1 and 30,
    // answer null as well. Callers have to check for null before pushing the name.
    for (int step : {9, 18, 23, 27, -1, 30}) EXPECT_EQ(CScreenCreateChar::GetStepMenuName(step), nullptr) << step;
}

// The run is made twice, and the second pass starts from the screen and the game as the first one
// left them. Only the expansion flag decides which of the two starting experience values is used:
// 1234 without it, 98765 with it.
TEST_F(CreateChar, ANewRunBuildsAFreshCreatureFromCharbase) {
    m_app->GetStringTable().GetOverrides().Set(0xF0000E, "an old story");
    struct Case {
        bool expansion;
        uint32_t xp;
    };
    for (const Case c : {Case{false, 1234}, Case{true, 98765}}) {
        SCOPED_TRACE(c.expansion);
        Game().m_nStartXP = 1234;
        Game().m_nStartMPXP = 98765;
        Game().m_bExpansionActive = c.expansion ? 1 : 0;
        // Both step fields are moved off 0 first, so that the zeros checked below come from
        // StartNewCharacter and not from the constructor or the earlier pass.
        Screen().m_nCurrentStep = Screen().m_nFirstStep = 5;
        Screen().StartNewCharacter(3, 5);
        const CScreenCreateChar& s = Screen();
        EXPECT_EQ(s.m_nCharacterSlot, 3);
        EXPECT_EQ(s.m_nEngineState, 5);
        EXPECT_EQ(s.m_nCurrentStep, 0);
        EXPECT_EQ(s.m_nFirstStep, 0);
        // -1 stands for no floor. A new character may lower a thief skill to 0, while a floor at
        // the skill's value, as after a level-up, stops the minus button.
        for (int floor : s.m_anThiefSkillFloor) EXPECT_EQ(floor, -1);

        CGameEntity* object = nullptr;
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
        // Only race, class, gender and alignment are cleared. The general byte keeps the value
        // from the file, so the specifier is not wiped as a whole.
        EXPECT_EQ(specifier.m_general, 1) << "the rest of the specifier comes from the data";

        const CCreatureBaseStats& st = creature->m_storedStats;
        // The blank's 0x1 with 0x800 added. A plain assignment of 0x800 would lose the bit that
        // came from the file and fail here.
        EXPECT_EQ(st.m_nFlags, 0x801u);
        EXPECT_EQ(st.m_nXP, c.xp);
        EXPECT_EQ(st.m_nArmorClass, 10);
        EXPECT_EQ(st.m_nMorale, 10);
        EXPECT_EQ(st.m_nMoraleBreak, 0);
        EXPECT_EQ(st.m_nNumberOfAttacks, 1);
        EXPECT_EQ(st.m_nTracking, 0);
        EXPECT_EQ(st.m_nMoraleRecoveryTime, 1);
        EXPECT_EQ(st.m_nReputation, 100);
        EXPECT_EQ(st.m_soundSet[74], 0xFFFFFFFFu);
        EXPECT_EQ(creature->m_dialog, CResourceName("MULTIG"));
        // Refreshed: the derived block follows the stored record.
        EXPECT_EQ(creature->GetActiveStats().GetStat(48), 100);
    }
    CTextString text;
    EXPECT_FALSE(m_app->GetStringTable().GetOverrides().Get(0xF0000E, text)) << "the biography's override is gone";
}

// When the creature cannot be made, the id stays -1 and the log names the file. The thief skill
// floors are reset all the same. The later menu click finds no creature and pushes nothing.
TEST_F(CreateCharWithoutBase, ARunHasNoCreatureAndSaysWhy) {
    LogCapture log;
    Screen().StartNewCharacter(0, 1);
    EXPECT_EQ(Screen().m_nCharacterId, -1);
    EXPECT_TRUE(log.Contains("CHARBASE.CRE"));
    for (int floor : Screen().m_anThiefSkillFloor) EXPECT_EQ(floor, -1);
    Screen().OnMenuButtonClick();
    EXPECT_EQ(Stack(), "");
}

// The slot and the state are the only things carried over: the run starts again with 2 and 3. The
// creature, the step and the import record start afresh, and the old id must be reported as stale
// and not merely as unknown.
TEST_F(CreateChar, TheMainCancelStartsAgainInTheSameSlotAndState) {
    Screen().StartNewCharacter(2, 3);
    const int32_t first = Screen().m_nCharacterId;
    Screen().m_nCurrentStep = 7;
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
    // Resetting the import record gives the kit 0x4000, the value used for no kit, and not the 0
    // it has right after construction.
    EXPECT_EQ(Screen().m_importedCharacter.m_nKit, 0x4000u);
}

// Ids carry more than a slot number: the slot is used again here, yet the old id must not find the
// new creature. The race of 9 and the sex of 0 on the other creature would change if a handler
// went by the slot alone.
TEST_F(CreateChar, WithTheCreatureGoneEveryHandlerChangesNothing) {
    CGameSprite& gone = NewRun(4);
    gone.RemoveAndDelete();
    // A newer creature takes the freed slot; the stale id must not reach it.
    CGameSprite* other = NewCreature();
    other->m_objectSpecifier.m_race = 9;
    Run("createCharGenderHelp = 'untouched'");
    LogCapture log;
    CScreenCreateChar& s = Screen();
    // Steps 1 and 18 would write a log line for the menu button if a creature were there. The
    // empty log at the end shows that the creature is looked up before the step is examined.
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
    EXPECT_EQ(s.m_nEngineState, 1);
    EXPECT_EQ(s.m_nDualClassNewClass, 0);
    EXPECT_EQ(Stack(), "");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Eval("createCharGenderHelp"), "untouched");
    EXPECT_EQ(Token("PRO_HESHE"), "");
    EXPECT_EQ(other->m_objectSpecifier.m_race, 9);
    EXPECT_EQ(other->m_storedStats.m_nSex, 0);
    // The advanced button would have switched to party creation. No engine was selected in this
    // test, so null shows that the click left the engines alone.
    EXPECT_EQ(m_app->GetActiveEngine(), nullptr);
}

// One click writes to four places: the specifier, the stored sex byte, the selected string table
// and the script side with its tokens and help. Gender 1 selects table 0 and gender 2 selects
// table 1. The rest of the test shows where these can part company, as after a second click on the
// same gender.
TEST_F(CreateChar, GenderClicksSetTheSpecifierTheSexByteTheTokensAndTheHelp) {
    CGameSprite& c = NewRun();
    CScreenCreateChar& s = Screen();
    CStringTable& strings = m_app->GetStringTable();

    s.OnGenderSelectButtonClick(2);
    EXPECT_EQ(c.m_objectSpecifier.m_gender, 2);
    EXPECT_EQ(c.m_storedStats.m_nSex, 2);
    EXPECT_EQ(strings.GetSelectedTable(), 1);
    EXPECT_EQ(Eval("createCharGenderHelp"), std::to_string(0xF0015B));
    const std::pair<const char*, int32_t> female[] = {
        {"PRO_HESHE", 0xF002FB},    {"PRO_HISHER", 0xF0026B},      {"PRO_HIMHER", 0xF0026B},
        {"PRO_SIRMAAM", 0xF002AA},  {"PRO_GIRLBOY", 0xF00261},     {"PRO_BROTHERSISTER", 0xF002FE},
        {"PRO_LADYLORD", 0xF0029D}, {"PRO_MALEFEMALE", 0xF00251},  {"PRO_MANWOMAN", 0xF00321},
        {"PRO_SONDAUGHTER", 0xF0022F}, {"PRO_MASTERMISTRESS", 0xF002B7}};
    for (const auto& [token, reference] : female) EXPECT_EQ(Token(token), "female " + std::to_string(reference)) << token;

    // The same gender again: the specifier's gender goes, the sex byte keeps the click.
    s.OnGenderSelectButtonClick(2);
    // A second click on the chosen gender takes the choice back, which disables Done at the gender
    // step. The sex byte does not follow it, so the two fields must not be taken for copies of
    // each other.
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
    EXPECT_EQ(c.m_objectSpecifier.m_gender, 3);
    EXPECT_EQ(c.m_storedStats.m_nSex, 3);
    // The tokens still hold the male texts of the click before. Gender 3 does not clear them, it
    // only leaves them as they are.
    EXPECT_EQ(Token("PRO_HESHE"), "male " + std::to_string(0xF0026A));
    EXPECT_EQ(strings.GetSelectedTable(), 0);
    EXPECT_EQ(Eval("createCharGenderHelp == 4294967295"), "true");
}

// What a class click writes depends on the step. Step 4 changes the creature, step 24 only notes
// the pending dual class on the screen, and step 7 changes neither. The other three selections
// here write their value whatever the step is, cut to a byte.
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
    // Each round puts the creature and the pending class back to known values. The kit 0x40 is one
    // that the click would not produce, so finding it afterwards means the creature was not
    // touched.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        c.m_objectSpecifier.m_class = 0;
        c.SetKit(0x40);
        // 0x400000 is 0x40 with its two 16-bit halves swapped, the form the stored record uses.
        // Setting it here keeps the starting values of the two fields consistent.
        c.m_storedStats.m_nKit = 0x400000;
        s.m_nDualClassNewClass = 0;
        s.m_nDualClassNewKit = 0;
        s.m_nCurrentStep = k.step;
        s.OnClassSelectButtonClick(4);
        EXPECT_EQ(c.m_objectSpecifier.m_class, k.classByte);
        EXPECT_EQ(c.GetKit(), k.kit);
        // Swapping the halves of 0x4000 gives 0x40000000, and 0x40 gives 0x400000. The same
        // expression works in both directions, because swapping twice gives the value back.
        EXPECT_EQ(c.m_storedStats.m_nKit, (k.kit >> 16) | (k.kit << 16));
        EXPECT_EQ(s.m_nDualClassNewClass, k.dualClass);
        EXPECT_EQ(s.m_nDualClassNewKit, k.dualKit);
    }
    s.OnRaceSelectButtonClick(0x105);
    s.OnAlignmentSelectButtonClick(0x31);
    s.OnRacialEnemySelectButtonClick(0x1FF);
    EXPECT_EQ(c.m_objectSpecifier.m_race, 5) << "the byte keeps the low bits";
    EXPECT_EQ(c.m_objectSpecifier.m_alignment, 0x31);
    EXPECT_EQ(c.m_storedStats.m_nHatedRace, 0xFF);
}

// The column is found by its number, counted from 0, and not by the name KITIDS, so the order of
// the columns in the table is part of the contract. The value is read as hexadecimal with or
// without a 0x in front: the cell "4002" gives 0x4002.
TEST_F(CreateChar, KitsComeFromColumnEightOfTheKitTable) {
    CGameSprite& c = NewRun(6);
    struct Case {
        const char* table;
        int index;
        uint32_t kit;
    };
    // Two columns only, so column 8 lies outside the table and the default cell answers with
    // 0x4077.
    const char* const kShort = "2DA V1.0\n0x00004077\n   ROWNAME CLASS\n0 RESERVE 0\n1 SHIELDWARDEN 2\n";
    // Neither the cell "none" nor the default "*" is a number. Row 1 therefore and the missing row
    // 4 both end at 0x4000, the value for no kit.
    const char* const kNoNumber = "2DA V1.0\n*\n   A B C D E F G H KITIDS\n0 a b c d e f g h *\n1 a b c d e f g h none\n";
    // Row 0 and negative indexes give 0x4000 and cannot fall through to the default cell. Indexes
    // past the last row do read the default, which in the main table is 0x4123.
    const Case cases[] = {
        {kKitTable, 0, 0x4000},   {kKitTable, -3, 0x4000}, {kKitTable, 1, 0x4001}, {kKitTable, 2, 0x4002},
        {kKitTable, 3, 0x4123},   {kKitTable, 99, 0x4123}, {kShort, 1, 0x4077},    {kNoNumber, 1, 0x4000},
        {kNoNumber, 4, 0x4000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        // The rule book's table is replaced in memory, so the cases need no files of their own and
        // no restart. The kit is set to 0 before each click to show that the click writes it.
        Game().GetRuleBook().m_tabKitList.ParseText(k.table);
        c.SetKit(0);
        Screen().OnKitSelectButtonClick(k.index);
        EXPECT_EQ(c.GetKit(), k.kit);
        // The stored record keeps the two halves swapped; the derived block reads them back.
        EXPECT_EQ(c.m_storedStats.m_nKit, (k.kit >> 16) | (k.kit << 16));
        c.RefreshState();
        EXPECT_EQ(uint32_t(c.GetActiveStats().GetStat(152)), k.kit);
    }
}

// Steps 0, 3 and 24 clear the choice they are about to ask for before their menu opens: the gender
// with the portrait, the race, and the pending dual class with its kit. The other steps leave all
// of these as they were, and the button does not move the step itself.
TEST_F(CreateChar, TheMenuButtonOpensTheStepsMenu) {
    CGameSprite& c = NewRun();
    struct Case {
        int step;
        const char* menu;
        const char* log;
    };
    // Step 24 opens CHARGEN_CLASS from this button, although StartEditCharacter opens
    // CHARGEN_DUALCLASS for the same step. Steps without a case of their own push nothing and
    // leave a log line with the number.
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
        // These choices are made again for every case, because the case before may have cleared
        // one of them.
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
    CGameSprite& c = NewRun(9);
    // Stored too: the points of the proficiency step refresh the creature.
    CScreenCreateChar::SetChosen(c, &CObjectSpecifier::m_race, 2);
    c.m_objectSpecifier.m_class = 4;
    c.m_storedStats.m_nDEX = 15;
    // One click at step 9 does two things: it recomputes the thief skills from the tables, then
    // moves on to the proficiencies at step 14 and pushes their menu.
    Screen().OnMenuButtonClick();
    const CCreatureBaseStats& st = c.m_storedStats;
    EXPECT_EQ(st.m_nPickPockets, 15);     // (10 + 5) x 100%
    EXPECT_EQ(st.m_nLockPicking, 2);      // (-5 + 10) x 50% = 2.5
    EXPECT_EQ(st.m_nFindTraps, 0);        // (0 + 0) x 35%
    EXPECT_EQ(st.m_nMoveSilently, 8);     // (7 + 4) x 75% = 8.25
    EXPECT_EQ(st.m_nHideInShadows, 19);   // (15 + 0) x 130% = 19.5
    EXPECT_EQ(st.m_nDetectIllusion, 0);   // (-30 + 5) x 100%: not below 0
    EXPECT_EQ(st.m_nSetTraps, 4);         // (3 + 2) x 99% = 4.95
    EXPECT_EQ(Screen().m_nCurrentStep, 14);
    EXPECT_EQ(Stack(), "CHARGEN_PROFICIENCIES");

    // A fighter moves silently at a fifth and has no other skill; dexterity 16 adds 25 each.
    ClearStack();
    // The first click left the step at 14, so it goes back to 9 before the class and the dexterity
    // change. The skills are then computed anew and not added to the thief's: picking pockets
    // falls from 15 to 0.
    Screen().m_nCurrentStep = 9;
    c.m_objectSpecifier.m_class = 2;
    c.m_storedStats.m_nDEX = 16;
    Screen().OnMenuButtonClick();
    EXPECT_EQ(st.m_nMoveSilently, 6);  // (7 + 25) x 20% = 6.4
    EXPECT_EQ(st.m_nPickPockets, 0);
    EXPECT_EQ(st.m_nHideInShadows, 0);
}

// Each case combines the import kind, the session's import mask, the experience and the engine
// mode, and checks two separate results. One is whether the skills were recomputed, the other is
// the step the screen goes to: 14 for a new character's proficiencies, 28 for a level-up, or 9
// when nothing is opened.
TEST_F(CreateChar, TheSkillsButtonsBranches) {
    struct Case {
        const char* name;
        uint8_t importKind;
        int session;  // -1 none, else the import mask
        uint32_t xp;
        bool expansion;
        int engineMode;
        int32_t startXP, startMPXP;
        uint8_t secondClass;
        int step;
        const char* menu;
        bool reset;
    };
    // Experience equal to the starting value leads to 14, and one point less, 4999 against 5000 or
    // 8999 against 9000, leads to the level-up. In engine mode 2 with the expansion even an equal
    // value leads to 28. With both starting values at 0 no menu opens and the step stays at 9.
    const Case cases[] = {
        {"new character at the start experience", 0, -1, 5000, false, 3, 5000, 9000, 0, 14, "CHARGEN_PROFICIENCIES", true},
        {"a later file keeps its skills", 0x20, -1, 5000, false, 3, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", false},
        {"an older file is reset", 0x11, -1, 5000, false, 3, 5000, 9000, 0, 14, "CHARGEN_PROFICIENCIES", true},
        {"a session taking statistics resets", 0x21, 7, 5000, false, 3, 5000, 9000, 0, 14, "CHARGEN_PROFICIENCIES", true},
        // Kept by the button, then reset by the starting experience, which kind 0x21 goes through.
        {"a session without statistics keeps", 0x21, 6, 5000, false, 3, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", true},
        {"below the start experience levels up", 0, -1, 4999, false, 3, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", true},
        {"a pending dual class does nothing more", 0, -1, 4999, false, 3, 5000, 9000, 2, 9, "", true},
        {"expansion at its start experience", 0, -1, 9000, true, 3, 5000, 9000, 0, 14, "CHARGEN_PROFICIENCIES", true},
        {"expansion below it levels up", 0, -1, 8999, true, 3, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", true},
        {"engine mode 2 in the expansion levels up", 0, -1, 9000, true, 2, 5000, 9000, 0, 28, "CHARGEN_PROFICIENCIES", true},
        {"no start experience anywhere", 0, -1, 9000, true, 2, 0, 0, 0, 9, "", true},
        {"mode 2 expansion start experience alone", 0, -1, 9000, true, 2, 0, 9000, 0, 28, "CHARGEN_PROFICIENCIES", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ClearStack();
        g_nEngineMode = k.engineMode;
        Game().m_nStartXP = k.startXP;
        Game().m_nStartMPXP = k.startMPXP;
        Game().m_bExpansionActive = k.expansion ? 1 : 0;
        // A case that opened a session would leave it active for the next one, so the flag is
        // cleared first and set again only where the case asks for it.
        Network().m_bSessionActive = 0;
        if (k.session >= 0) {
            OpenSession(true);
            // Masks 7 and 6 differ in the lowest bit alone, so these two cases show that this bit
            // stands for the statistics.
            Game().m_multiplayerSettings.m_nImportSetting = uint8_t(k.session);
        }
        CGameSprite& c = NewRun(9);
        c.m_objectSpecifier.m_race = 2;
        c.m_objectSpecifier.m_class = 4;
        c.m_storedStats.m_nDEX = 15;
        // 77 is a value that the tables cannot give for this thief. After a reset the field holds
        // 15, from (10 + 5) x 100%, and otherwise the 77 is still there.
        c.m_storedStats.m_nPickPockets = 77;
        // Written after NewRun, because StartNewCharacter gives the creature the starting
        // experience and would overwrite it.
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

// Going back undoes the choice of the step it returns to, not the one it leaves: from 4 to 3
// clears the race, and from 7 to 4 clears the class together with its kit.
TEST_F(CreateChar, TheMainBackButtonUndoesThePreviousStep) {
    CGameSprite& c = NewRun();
    struct Case {
        int step, next;
    };
    // Step 15 goes back to 8 and not to 9, so both 9 and 15 return to the abilities. Steps 5 and
    // 21 have no way back, and for them the step stays and a log line is written.
    const Case cases[] = {{3, 0}, {4, 3}, {7, 4}, {8, 7}, {9, 8}, {15, 8}, {17, 15}, {18, 17}, {5, 5}, {21, 21}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        CObjectSpecifier& specifier = c.m_objectSpecifier;
        specifier.m_gender = 1;
        specifier.m_race = 2;
        specifier.m_class = 4;
        specifier.m_alignment = 0x22;
        c.SetKit(0x4000);
        // The refreshed summary shows the creature's own portrait.
        c.m_storedStats.m_resLargePortrait = CResourceName("PORTRT1");
        Run("chargen.portrait = 'PORTRT1'");
        // Filled with a value that a roll could give, so that a forgotten roll, which is -1, can
        // be told from a kept one.
        std::fill(std::begin(Screen().m_abStoredAbilities), std::end(Screen().m_abStoredAbilities), int8_t(12));
        Screen().m_nStoredExtraPoints = 4;
        Screen().m_nCurrentStep = k.step;
        LogCapture log;
        Screen().OnMainBackButtonClick();
        EXPECT_EQ(Screen().m_nCurrentStep, k.next);
        EXPECT_EQ(specifier.m_gender, k.step == 3 ? 0 : 1);
        EXPECT_EQ(Eval("chargen.portrait"), k.step == 3 ? "" : "PORTRT1");
        EXPECT_EQ(specifier.m_race, k.step == 4 ? 0 : 2);
        EXPECT_EQ(specifier.m_class, k.step == 7 ? 0 : 4);
        EXPECT_EQ(c.GetKit(), k.step == 7 ? 0u : 0x4000u);
        EXPECT_EQ(specifier.m_alignment, k.step == 8 ? 0 : 0x22);
        // Returning to the abilities throws away the stored roll and its extra points. The recall
        // button then has nothing to bring back until the player stores another roll.
        const bool forgotten = k.step == 9 || k.step == 15;
        EXPECT_EQ(Screen().m_abStoredAbilities[6], forgotten ? -1 : 12);
        EXPECT_EQ(Screen().m_nStoredExtraPoints, forgotten ? -1 : 4);
        EXPECT_EQ(log.Contains("You probably want to handle this case: " + std::to_string(k.step)), k.next == k.step);
    }
}

// Both answers depend only on the screen's fields, so the test writes them directly and starts no
// run.
TEST_F(CreateChar, TheBackAndAdvancedButtonsAnswer) {
    CScreenCreateChar& s = Screen();
    for (int step = 0; step <= 29; ++step) {
        s.m_nCurrentStep = step;
        s.m_importedCharacter.m_nMaxHitPoints = 0;
        EXPECT_TRUE(s.IsMainBackButtonClickable()) << step;
        // A maximum of hit points above 0 marks an imported character. For such a run the back
        // button opens only from step 16 on, while for a new character it is open at each of the
        // steps tried.
        s.m_importedCharacter.m_nMaxHitPoints = 25;
        EXPECT_EQ(s.IsMainBackButtonClickable(), step >= 16) << step;
    }
    for (int state = 0; state <= 7; ++state) {
        for (int step : {0, 1, 17, 18, 19}) {
            s.m_nEngineState = state;
            s.m_nCurrentStep = step;
            // The button is open at the first step and at the last, and closed in the engine
            // states 2 to 5. The condition is written out here once more, so a change in the
            // screen has to be made in both places.
            const bool expected = (state < 2 || state > 5) && (step == 0 || step == 18);
            EXPECT_EQ(s.IsAdvancedButtonClickable(), expected) << state << " at " << step;
        }
    }
    // And through the bindings.
    s.m_nEngineState = 1;
    // The id is still -1 here, since no run was started, and the step is set nevertheless. A stale
    // id behaves differently: SetCurrentStepReadsTheNameOnlyPastSeventeen expects such a call to
    // change nothing.
    Run("createCharScreen:SetCurrentStep(19)");
    EXPECT_EQ(s.GetCurrentStep(), 19);
    EXPECT_EQ(Eval("createCharScreen:GetCurrentStep()"), "19");
    EXPECT_EQ(Eval("createCharScreen:GetEngineState()"), "1");
    EXPECT_EQ(Eval("createCharScreen:IsChargenComplete()"), "true");
    EXPECT_EQ(Eval("createCharScreen:IsAdvancedButtonClickable()"), "false");
    EXPECT_EQ(Eval("createCharScreen:IsMainBackButtonClickable()"), "true");
    s.m_nCurrentStep = 17;
    EXPECT_FALSE(s.IsChargenComplete());
}

// What becomes of the creature depends on the step. Before the end it is destroyed along with the
// run, while at step 18 it is put into the party first, and only then does the run end. Both ways
// lead to the party-creation screen.
TEST_F(CreateChar, TheAdvancedButtonLeavesForPartyCreation) {
    NewRun(3);
    const int32_t id = Screen().m_nCharacterId;
    Screen().OnAdvancedButtonClick();
    EXPECT_EQ(FindObjectById(id), nullptr);
    EXPECT_EQ(Screen().m_nCharacterId, -1);
    EXPECT_EQ(Screen().m_nEngineState, 0);
    EXPECT_EQ(Screen().m_nCharacterSlot, -1);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineCreateParty());

    // At the last step the creature is accepted for party creation and kept in its slot.
    m_app->SelectEngine(&Screen());
    CGameSprite& c = NewRun(18);
    Screen().OnAdvancedButtonClick();
    EXPECT_EQ(FindCreatureById(c.m_id), &c);
    EXPECT_EQ(Game().m_aPartyIds[0], c.m_id);
    EXPECT_EQ(Screen().m_nEngineState, 0) << "the run ended";
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineCreateParty());
}

// Activation does more than push a menu: it forgets a pending dual class and loads the fonts.
// Leaving the screen is checked too, because that is when the menus are popped and the pointer is
// let go.
TEST_F(CreateChar, ActivationPushesTheMainMenuUnlessEditing) {
    NewRun(3);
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
    m_app->SelectEngine(m_app->GetEngineCreateParty());
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(Eval("chargen.levelingUp"), "false");
    EXPECT_EQ(g_pUiCapturedItem, nullptr);
    EXPECT_EQ(g_pUiHoveredItem, nullptr);
    // The id of the released item arrives in the Lua global instanceId, where a script can see
    // which item was let go.
    EXPECT_EQ(Eval("instanceId"), "7");

    // State 6 is the edit of an existing party member. StartEditCharacter pushes the menu for its
    // step by itself, so a main menu from the activation would lie underneath it.
    Screen().m_nEngineState = 6;
    m_app->SelectEngine(&Screen());
    EXPECT_EQ(Stack(), "");
}

TEST_F(CreateChar, AnEditRunActivatesTheScreenAndOpensItsStep) {
    CGameSprite& member = NewRun();
    const int32_t id = member.m_id;
    // Takes the creature away from the screen without destroying it, so that the edit below starts
    // with no run in hand and on a creature that the game holds.
    Screen().m_nCharacterId = -1;
    // The creature has to be found both among the portraits and in the party, and the count of 3
    // takes in slot 2. The selected character is then expected to be that slot.
    Game().m_aPortraitIds[2] = id;
    Game().m_aPartyIds[2] = id;
    Game().m_nCharacterCount = 3;

    Screen().StartEditCharacter(id, 24);
    EXPECT_EQ(m_app->GetActiveEngine(), &Screen());
    EXPECT_EQ(Stack(), "CHARGEN_DUALCLASS");
    EXPECT_EQ(Screen().m_nSelectedCharacter, 2);
    EXPECT_EQ(Screen().m_nEngineState, 6);
    EXPECT_EQ(Screen().m_nCharacterSlot, -1);
    ClearStack();
    Screen().StartEditCharacter(id, 28);
    EXPECT_EQ(Stack(), "CHARGEN_PROFICIENCIES");
    ClearStack();
    // Each edit opens a menu for the step it is given: 24 the dual class, 28 the proficiencies and
    // 11 the spell choice. The menus are cleared in between, because the screen stays active and
    // nothing else pops them.
    Screen().StartEditCharacter(id, 11);
    EXPECT_EQ(Stack(), "CHARGEN_CHOOSE_SPELLS");

    // A stale id: the fields and the activation, no menu.
    ClearStack();
    m_app->SelectEngine(m_app->GetEngineCreateParty());
    // The creature is removed after the switch to the other screen, so the edit that follows has
    // to do without it. The step, the id and the state are still set and the count of picked
    // abilities returns to 0, but no menu is pushed.
    member.RemoveAndDelete();
    Screen().m_nHLAPickCount = 3;
    Screen().StartEditCharacter(id, 24);
    EXPECT_EQ(Screen().m_nCurrentStep, 24);
    EXPECT_EQ(Screen().m_nCharacterId, id);
    EXPECT_EQ(Screen().m_nEngineState, 6);
    EXPECT_EQ(Screen().m_nHLAPickCount, 0);
    EXPECT_EQ(m_app->GetActiveEngine(), &Screen());
    EXPECT_EQ(Stack(), "");
}

// The screen asks the game to change the status of the run's slot and leaves the creature alone.
// Whether it asks depends on the state, on the slot and on what the slot already says. The ready
// flag serves as the trace, since a request from the host clears it.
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

    // The status is already 1, so comparing it would prove nothing. Only the ready flag, still 1,
    // shows that no request went out.
    status(0, 1, 1);
    NewRun();
    Screen().EndCharacterRun();
    EXPECT_EQ(settings.m_characterReady[0], 1) << "no request";

    // An edit has no slot, so nothing is asked about slot 0.
    status(0, 0, 1);
    // The edit gives the screen slot -1. Were the slot of the run before kept, ending the edit
    // would change the status of slot 0.
    Screen().StartEditCharacter(Screen().m_nCharacterId, 1);
    Screen().EndCharacterRun();
    EXPECT_EQ(settings.m_characterStatus[0], 0);
    EXPECT_EQ(settings.m_characterReady[0], 1);

    // Pre-generation destroys the game and leaves the settings.
    Game().m_bGameInProgress = 1;
    // State 4 with slot -1 is a character made outside any party. Ending it takes down the game
    // that was set up for it, which shows in the cleared progress flag.
    Screen().StartNewCharacter(-1, 4);
    Screen().EndCharacterRun();
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    EXPECT_EQ(settings.m_characterStatus[0], 0);
    EXPECT_EQ(settings.m_characterReady[0], 1);
    EXPECT_EQ(Screen().m_nEngineState, 0);
}

// The input handlers of the engine interface, tried directly. Each does little, and the point is
// what is cut, what is kept and what must stay untouched, such as the step and the menu stack.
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
    keys[2] = 0x40000046;
    // The third key is already in the buffer, but the count of 2 ends the search before it. The
    // next call with 3 finds it, so the handler must go by the count it is given and not by what
    // the buffer holds.
    s.OnKeyDown(2);
    EXPECT_FALSE(display.m_bScreenshotPending) << "only the keys the event counts";
    s.OnKeyDown(3);
    EXPECT_TRUE(display.m_bScreenshotPending);
    EXPECT_EQ(s.m_nCurrentStep, 3);
    EXPECT_EQ(Stack(), "");

    // The three setters treat their values differently: Ctrl is cut to a byte, so 0x1FF becomes
    // 0xFF, while Shift keeps the whole number and Caps Lock takes the 2 as it is.
    s.OnCtrl(0x1FF);
    s.OnShift(0x1FF);
    s.OnCapsLock(2);
    EXPECT_EQ(s.GetCtrl(), 0xFF);
    EXPECT_EQ(s.GetShift(), 0x1FF);
    EXPECT_EQ(s.GetCapsLock(), 2);
    s.m_bHover = 1;
    s.OnMouseMove(3, 4);
    EXPECT_EQ(s.m_bHover, 0);
    s.OnLButtonDown(1, 1);
    EXPECT_EQ(m_app->GetCursor()->m_bPressed, 1);
    s.OnLButtonUp(1, 1);
    EXPECT_EQ(m_app->GetCursor()->m_bPressed, 0);

    s.m_importedCharacter = CImportedCharacterRecord{30, 2, 4, 0x4003, 1, 0x21};
    // A start of the game leaves the import record as a reset does, with the kit at 0x4000 and not
    // at 0. Values from an earlier import would otherwise affect the next run, for instance by
    // closing the back button.
    s.OnGameStarted();
    EXPECT_EQ(s.m_importedCharacter.m_nMaxHitPoints, 0);
    EXPECT_EQ(s.m_importedCharacter.m_nImportedSecondClass, 0);
    EXPECT_EQ(s.m_importedCharacter.m_nKit, 0x4000u);
    EXPECT_EQ(s.m_importedCharacter.m_nImportKind, 0);
}

// A player counts as arrived when the slot has an id but is not yet marked as connected. The frame
// update marks it only while a session is active, which the first half checks with the same
// values.
TEST_F(CreateChar, TheFrameUpdateConnectsArrivedPlayersInASession) {
    CMultiplayerNetwork& n = Network();
    n.m_playerIds[2] = 5;
    n.m_playerConnected[2] = 0;
    Screen().OnFrameUpdate();
    EXPECT_EQ(n.m_playerConnected[2], 0) << "outside a session";
    OpenSession(true);
    // Written again after OpenSession, so that the arrival stands in the tables whatever opening
    // the session did to them.
    n.m_playerIds[2] = 5;
    n.m_playerConnected[2] = 0;
    Screen().OnFrameUpdate();
    EXPECT_EQ(n.m_playerConnected[2], 1);
}


// ---- the step menus' Done and Cancel, the abilities, acceptance and the chargen table ----

// Rule tables of their own: a race row whose description is -1, a fallen class, a kit the elf
// may not take, one alignment the thief may not take, ability limits, gold and reputation.
const char* const kRaceText = "2DA V1.0\n-1\n      ID NAME DESCSTR\nHUMAN 1 220 240\nELF 2 221 -1\nDWARF 4 222 242\n";
// 16384 is 0x4000, the value for no kit, and marks the plain classes. SHIELDWARDEN has the kit id
// 1 and shares class id 2 with the fighter, so the class list has to leave it out. The last column
// marks the paladin as fallen, which keeps it out as well.
const char* const kClassText =
    "2DA V1.0\n-1\n             CLASSID KITID MIXED DESCSTR FALLEN\nMAGE 1 16384 201 230 0\nFIGHTER 2 16384 203 231 0\n"
    "SHIELDWARDEN 2 1 211 235 0\nPALADIN 6 16384 205 232 1\nTHIEF 4 16384 207 233 0\nCLERIC 3 16384 209 234 0\n";
// The cells are 1 for allowed. Two zeros matter to the tests: an elf may not be a SHIELDWARDEN,
// and a dwarf may not be a mage. The rows mix classes and kits, so both lists are filtered by the
// same table.
const char* const kClassRace =
    "2DA V1.0\n0\n      HUMAN ELF DWARF HALFLING\nMAGE 1 1 0 1\nFIGHTER 1 1 1 1\nTHIEF 1 1 1 1\nPALADIN 1 1 1 1\n"
    "CLERIC 1 1 1 1\nSHIELDWARDEN 1 0 1 1\nRANGER 1 1 1 1\nCLERIC_RANGER 1 1 1 1\n";
// Names a further table for each class and race. A class without a row falls to the default
// KITNONE, whose one entry makes the screen skip the kit menu. The fighter's KITFIGHT lists two
// entries and opens it.
const char* const kKitNames = "2DA V1.0\nKITNONE\n      HUMAN ELF DWARF HALFLING\nFIGHTER KITFIGHT KITFIGHT KITFIGHT KITFIGHT\n";
// A class without a row may take any alignment because the default is 1. The thief loses only L_G,
// which leaves eight, and the first one listed is then 0x21.
const char* const kAlignments =
    "2DA V1.0\n1\n       L_G L_N L_E N_G N_N N_E C_G C_N C_E\nTHIEF 0 1 1 1 1 1 1 1 1\n"
    "SHIELDWARDEN 1 1 0 1 1 0 1 1 0\n";
// The dwarf's minimum strength of 19 lies above its maximum of 18, so no roll can satisfy both.
// The other rows leave room: the halfling stops at 17, one below the score that can carry
// exceptional strength.
const char* const kRaceMinMax =
    "2DA V1.0\n0\n   MIN_STR MAX_STR MIN_DEX MAX_DEX MIN_CON MAX_CON MIN_INT MAX_INT MIN_WIS MAX_WIS MIN_CHR MAX_CHR\n"
    "HUMAN 3 18 3 18 3 18 3 18 3 18 3 18\nELF 3 18 7 18 6 18 3 18 3 18 3 18\nHALFLING 6 17 3 18 3 18 3 18 3 18 3 18\n"
    "DWARF 19 18 18 18 18 18 18 18 18 18 18 18\n";
// These modifiers shift the limits as well as the scores. The elf's dexterity limits of 7 to 18
// become 8 to 19 through the +1.
const char* const kRaceMods =
    "2DA V1.0\n0\n   MOD_STR MOD_DEX MOD_CON MOD_INT MOD_WIS MOD_CHR\nHUMAN 0 0 0 0 0 0\nELF 0 1 -1 0 0 0\n"
    "HALFLING -1 1 0 0 0 0\nDWARF 0 0 0 0 0 0\n";
// Raises the fighter's minimum strength to 9, above the human's 3. The higher of the two minimums
// counts.
const char* const kClassMins = "2DA V1.0\n0\n   MIN_STR MIN_DEX MIN_CON MIN_INT MIN_WIS MIN_CHR\nFIGHTER 9 3 3 3 3 3\n";
const char* const kClassMods = "2DA V1.0\n0\n   MOD_STR MOD_DEX MOD_CON MOD_INT MOD_WIS MOD_CHR\nFIGHTER 0 0 1 0 0 0\n";
// Five rolls of a four-sided die give 5 to 20, and the multiplier of 10 makes that 50 to 200 in
// steps of 10. The acceptance test checks exactly this range.
const char* const kGold = "2DA V1.0\n0\n   SIDES ROLLS MODIFIER MULTIPLIER\nFIGHTER 4 5 0 10\n";
// The creature stores ten times the table's value: the 12 for L_G appears as a reputation of 120.
const char* const kReputation = "2DA V1.0\n10\n    VALUE\nL_G 12\nN_N 10\n";
// The id 300 does not fit into a byte. The list shows 300 % 256 = 44, the form in which the
// creature's hated race is kept.
const char* const kHatedRaces = "2DA V1.0\n0\n     NAME ID HELP\nMIREKIN 250 110 251\nASHWOLF 252 300 253\n";
// The rows R0 to R7 carry the ids 1 to 8, which lie in the range of other statistics. The
// proficiency list is expected to hold three entries, so these leading rows must be left out, and
// the summary must not count their values as points.
const char* const kProficiencies =
    "2DA V1.0\n0\n      ID NAME DESC MAGE FIGHTER CLERIC THIEF BARD PALADIN DRUID RANGER\n"
    "R0 1 0 0 1 1 1 1 1 1 1 1\nR1 2 0 0 1 1 1 1 1 1 1 1\nR2 3 0 0 1 1 1 1 1 1 1 1\nR3 4 0 0 1 1 1 1 1 1 1 1\n"
    "R4 5 0 0 1 1 1 1 1 1 1 1\nR5 6 0 0 1 1 1 1 1 1 1 1\nR6 7 0 0 1 1 1 1 1 1 1 1\nR7 8 0 0 1 1 1 1 1 1 1 1\n"
    "BLADE 89 254 255 1 5 0 1 2 5 0 5\nBOW 104 256 257 0 5 0 0 2 5 0 5\nCLUB 114 258 259 1 5 1 1 2 5 1 5\n";

// Adds the rule tables that the step menus need, with a few pictures and spells, and the menus of
// the remaining steps. The tables are kept small so that each has one row or cell which decides a
// test. Later fixtures build on this one through InstallRules.
class CreateCharSteps : public CreateChar {
protected:
    void InstallRules() override {
        Install("override/RACETEXT.2da", kRaceText);
        Install("override/CLASTEXT.2da", kClassText);
        Install("override/CLSRCREQ.2da", kClassRace);
        Install("override/KitTable.2da", kKitNames);
        Install("override/KITFIGHT.2da", "2DA V1.0\n0\n     KIT\nNONE 0\nSHIELD 1\n");
        Install("override/KITNONE.2da", "2DA V1.0\n0\n     KIT\nNONE 0\n");
        Install("override/ALIGNMNT.2da", kAlignments);
        Install("override/AbRaceRq.2da", kRaceMinMax);
        Install("override/AbRaceAd.2da", kRaceMods);
        Install("override/AbClasRq.2da", kClassMins);
        Install("override/AbClsMod.2da", kClassMods);
        Install("override/StrtGold.2da", kGold);
        Install("override/repstart.2da", kReputation);
        Install("override/HateRace.2da", kHatedRaces);
        Install("override/WeapProf.2da", kProficiencies);
        // A portrait's small picture, and portrait files of the custom lists: one at the limit,
        // one past it.
        CBitmapSource small;
        // A picture of 2 by 2 pixels. The palette has 1024 bytes, 256 entries of four, and each
        // pixel byte is an index into it.
        small.m_nWidth = small.m_nHeight = 2;
        small.m_palette.resize(1024);
        small.m_pixels.assign(4, 1);
        Install("override/SMPLAM.bmp", test::Text(WriteBitmap(small)));
        // Spells the spell books offer: one of the wrong level, one the dual class excludes.
        struct Spell {
            const char* file;
            uint32_t level;
            const char* icon;
            uint32_t exclusion;
        };
        // The letters at the end of the icons differ on purpose: the C and the A are expected to
        // become a B in the ground icon, while the D stays. SPWI102 is named like a spell of level
        // 1, but its header says 2, which shows what happens when name and header disagree.
        for (const Spell sp : {Spell{"SPWI101", 1, "SPWI101C", 0}, Spell{"SPWI102", 2, "SPWI102A", 0},
                               Spell{"SPWI103", 1, "SPWI103D", 0x40}, Spell{"SPPR101", 1, "SPPR101A", 0}}) {
            SSpellFile spell;
            spell.m_header.m_nLevel = sp.level;
            spell.m_header.m_icon = CResourceName(sp.icon);
            spell.m_header.m_dwExclusion = sp.exclusion;
            spell.m_header.m_nName = 77;
            Install(std::string("override/") + sp.file + ".spl", test::Text(WriteSpellFile(spell)));
        }
        // The hidden-spell table names a spell that no test installs, so it hides none of those
        // here. The table below marks SPWI101 for automatic picking at level 1, and the books show
        // that as autopick.
        Install("override/HIDESPL.2da", "2DA V1.0\n0\n        IS_HIDDEN IS_REMOVED\nSPWI999 1 0\n");
        Install("override/SplAutoP.2da", "2DA V1.0\n*\n   L1      L2\n0  SPWI101 *\n");
        // A custom pair whose "M" entry has an "L" twin.
        Install("override/PAIRL.bmp", test::Text(WriteBitmap(small)));
        // Both sides of the size limit for custom portraits: a width of 1024 pixels is accepted
        // and 1025 is not. The height is only 2, so the width alone decides.
        for (const auto& [name, width] : {std::pair{"override/SIDE1024.bmp", 1024u}, std::pair{"override/SIDE1025.bmp", 1025u}}) {
            CBitmapSource b;
            b.m_nWidth = width;
            b.m_nHeight = 2;
            b.m_palette.resize(1024);
            b.m_pixels.assign(width * 2, 1);
            Install(name, test::Text(WriteBitmap(b)));
        }
    }
    void SetUp() override {
        CreateChar::SetUp();
        Run("chargen = { ability = { {}, {}, {}, {}, {}, {} } }");
        for (const char* name : {"CHARGEN_PORTRAIT", "CHARGEN_KIT", "CHARGEN_HATEDRACE", "CHARGEN_MEMORIZE_MAGE",
                                 "CHARGEN_MEMORIZE_PRIEST", "CHARGEN_CUSTOMSOUNDS", "CHARGEN_DIFFICULTY",
                                 "CHARGEN_EXPORT", "CHARGEN_CUSTOMPORTRAIT"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
    }
    // A run whose creature has the class, race and gender, at the step.
    CGameSprite& Built(int classId, int race, int step, int gender = 1) {
        // Writes the live specifier only, not the stored one. A step that refreshes the creature
        // needs the choice in both, and for that the tests use SetChosen.
        CGameSprite& c = NewRun(step);
        c.m_objectSpecifier.m_class = uint8_t(classId);
        c.m_objectSpecifier.m_race = uint8_t(race);
        c.m_objectSpecifier.m_gender = uint8_t(gender);
        return c;
    }
    // The height of the Lua stack. Tests compare it before and after a call, because a handler
    // that leaves a value behind would let the stack grow with every click.
    int Top() { return lua_gettop(L); }
};

// Done is checked by asking only, so no step is left and the cases can share one creature. A step
// that the table does not know answers false and writes a log line. Without a creature the answer
// is false as well.
TEST_F(CreateCharSteps, DoneIsEnabledByTheStepsTable) {
    CGameSprite& c = Built(2, 1, 0, 0);
    CScreenCreateChar& s = Screen();
    struct Case {
        int step;
        std::function<void()> set;
        bool enabled;
    };
    // The cases run in order and build on each other: a setting stays in force until a later case
    // changes it. The last case for step 2 relies on the portrait selections made above it, so
    // moving a case can change its result.
    const std::vector<Case> cases = {
        {0, [&] { c.m_objectSpecifier.m_gender = 0; }, false},
        {0, [&] { c.m_objectSpecifier.m_gender = 2; }, true},
        {3, [&] { c.m_objectSpecifier.m_race = 0; }, false},
        {3, [&] { c.m_objectSpecifier.m_race = 4; }, true},
        {5, [&] { c.m_objectSpecifier.m_class = 2; }, false},
        {5, [&] { c.m_objectSpecifier.m_class = 18; }, true},
        {7, [&] { c.m_objectSpecifier.m_alignment = 0x11; Run("currentChargenAlignment = false"); }, false},
        {7, [&] { Run("currentChargenAlignment = true"); }, true},
        {9, [&] { s.m_nThiefSkillPoints = 2; }, false},
        {9, [&] { s.m_nThiefSkillPoints = 0; }, true},
        {10, [&] { c.m_storedStats.m_nHatedRace = 255; }, false},
        {10, [&] { c.m_storedStats.m_nHatedRace = 110; }, true},
        {14, [&] { s.m_nProficiencyPoints = 1; }, false},
        {14, [&] { s.m_nProficiencyPoints = 0; }, true},
        {16, [&] { s.m_nSoundSet = -1; }, false},
        {16, [&] { s.m_nSoundSet = 0; }, true},
        {17, [&] { Run("charNameEdit = ' \t '"); }, false},
        {17, [&] { Run("charNameEdit = ' Ann '"); }, true},
        {20, [&] { Run("chargenExportCharacterEdit = '  '"); }, false},
        {24, [&] { s.m_nDualClassNewClass = 4; }, true},
        // The custom pictures: the large one alone, then with a small one past the limit.
        {2, [&] { Run("list_GUICG_18_2 = { 'SIDE1024.BMP' }"); s.m_nCustomLargePortrait = 0; s.m_nCustomSmallPortrait = -1; }, true},
        {2, [&] { Run("list_GUICG_18_4 = { 'SIDE1025.BMP' }"); s.m_nCustomSmallPortrait = 0; }, false},
        {2, [&] { Run("list_GUICG_18_2 = { 'SIDE1025' }"); s.m_nCustomSmallPortrait = -1; }, false},
        {2, [&] { Run("list_GUICG_18_2 = { 'NOSUCH' }"); }, false},
    };
    for (const Case& k : cases) {
        s.m_nCurrentStep = k.step;
        k.set();
        EXPECT_EQ(s.IsDoneButtonClickable(), k.enabled) << "step " << k.step;
    }
    for (int step : {18, 22}) {
        LogCapture log;
        s.m_nCurrentStep = step;
        EXPECT_FALSE(s.IsDoneButtonClickable());
        EXPECT_TRUE(log.Contains("You should probably handle this case"));
    }
    // Removed only now, because the cases above write to the creature through the captured
    // reference.
    c.RemoveAndDelete();
    s.m_nCurrentStep = 1;
    EXPECT_FALSE(s.IsDoneButtonClickable());
}

TEST_F(CreateCharSteps, DoneRoutesByStepAndClass) {
    CScreenCreateChar& s = Screen();
    struct Case {
        int classId;
        int race;
        int step;
        int next;
        const char* stack;
    };
    // The menus the case leaves on the stack, from an empty stack with the step's own menu pushed.
    const Case cases[] = {
        {2, 1, 4, 6, "CHARGEN_KIT"},   // the fighter's table lists two kits
        {4, 1, 4, 7, ""},              // the thief's one kit skips the kit menu
        {2, 1, 3, 4, ""},
        {2, 1, 7, 8, ""},
        {2, 1, 14, 15, ""},
        {4, 1, 14, 15, ""},
        {12, 1, 14, 10, "CHARGEN_HATEDRACE"},
        {3, 1, 14, 13, "CHARGEN_MEMORIZE_PRIEST"},
        {1, 1, 14, 15, ""},            // no arcane slot at any level in these tables
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "class " << k.classId << " step " << k.step);
        ClearStack();
        Built(k.classId, k.race, k.step);
        // Done pops the menu of the step it finishes, so that menu has to be there first. An
        // expected empty stack then shows that it was popped and that nothing new was pushed.
        if (const char* menu = CScreenCreateChar::GetStepMenuName(k.step)) UIPushMenu(menu);
        // The alignment step reads this Lua global to decide whether Done is allowed. It is set
        // for every case, since the other steps do not look at it.
        Run("currentChargenAlignment = true");
        Character()->m_objectSpecifier.m_alignment = 0x22;
        s.OnDoneButtonClick();
        EXPECT_EQ(s.m_nCurrentStep, k.next);
        EXPECT_EQ(Stack(), k.stack);
    }

    // The spell steps after their last level: sorcerer and shaman skip memorising, a mage
    // memorises, a cleric/ranger goes to the racial enemy.
    struct Spell {
        int classId;
        int step;
        int next;
        const char* stack;
    };
    const Spell spells[] = {
        {19, 11, 15, ""}, {21, 11, 15, ""}, {1, 11, 12, "CHARGEN_MEMORIZE_MAGE"},
        {18, 13, 10, "CHARGEN_HATEDRACE"}, {3, 13, 15, ""}, {14, 12, 13, "CHARGEN_MEMORIZE_PRIEST"}, {1, 12, 15, ""},
    };
    for (const Spell& k : spells) {
        SCOPED_TRACE(testing::Message() << "class " << k.classId << " step " << k.step);
        ClearStack();
        CGameSprite& c = Built(k.classId, 1, k.step);
        // The current level equals the last one and no picks are left, so Done finishes the step.
        // With a higher maximum it would have another level to go through.
        s.m_nSpellLevel = s.m_nMaxSpellLevel = 1;
        s.m_nSpellsToChoose = 0;
        // One memorised spell goes into each book, so that the check after step 11 can tell which
        // of the two Done emptied.
        c.m_memorizedWizardSpells[0].AddTail(new CCreatureMemorizedSpell());
        c.m_memorizedPriestSpells[0].AddTail(new CCreatureMemorizedSpell());
        UIPushMenu(CScreenCreateChar::GetStepMenuName(k.step));
        s.OnDoneButtonClick();
        EXPECT_EQ(s.m_nCurrentStep, k.next);
        EXPECT_EQ(Stack(), k.stack);
        if (k.step == 11) {
            // At step 11 Done empties the memorised list of the book the class learns from. For
            // class 21 that is the priest book, so its wizard entry stays, and for the mage and
            // class 19 it is the other way round.
            EXPECT_EQ(c.m_memorizedWizardSpells[0].GetCount(), k.classId == 21 ? 1 : 0);
            EXPECT_EQ(c.m_memorizedPriestSpells[0].GetCount(), k.classId == 21 ? 0 : 1);
        }
    }

    // Unhandled steps log and change nothing; a stale id makes Done a no-op.
    for (int step : {18, 22}) {
        LogCapture log;
        NewRun(step);
        s.OnDoneButtonClick();
        EXPECT_EQ(s.m_nCurrentStep, step);
        EXPECT_TRUE(log.Contains("You should probably handle this case"));
    }
    // The creature is removed but its id stays on the screen. Done must then leave both the step
    // and the open menu as they are, and not close the menu without moving on.
    Built(2, 1, 3).RemoveAndDelete();
    ClearStack();
    UIPushMenu("CHARGEN_RACE");
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 3);
    EXPECT_EQ(Stack(), "CHARGEN_RACE");
}

// From the gender to the portrait, from the portrait to the race, and the name near the end. The
// portrait list lives only as long as its step: it is built when the step opens and released when
// Done leaves it.
TEST_F(CreateCharSteps, DoneAtTheFirstStepsOpensThePortraitsAndNamesTheCharacter) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(0, 0, 0, 2);
    // The second value of an entry is the gender. The bare string in the middle is no table and
    // has to be passed over without ending the search, since SMPLC after it still counts.
    Run("portraits = { {'SMPLA', 2}, {'SMPLB', 1}, 'stray', {'SMPLC', 2} }");
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 1);
    EXPECT_EQ(Stack(), "CHARGEN_PORTRAIT");
    ASSERT_NE(s.m_pPortraitList, nullptr);
    EXPECT_EQ(s.m_pPortraitList->GetCount(), 2) << "only the woman's portraits, only the tables";

    // Done looks for a small and a large picture under the base name with a letter added. SMPLAM
    // exists and is taken. There is no large picture for SMPLA, so the value set here has to
    // remain.
    c.m_storedStats.m_resLargePortrait = CResourceName("KEPT");
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 3);
    EXPECT_EQ(s.m_pPortraitList, nullptr);
    EXPECT_EQ(c.m_storedStats.m_resSmallPortrait.GetText(), CTextString("SMPLAM")) << "the picture exists";
    EXPECT_EQ(c.m_storedStats.m_resLargePortrait.GetText(), CTextString("KEPT")) << "no such picture";

    s.m_nCurrentStep = 17;
    UIPushMenu("CHARGEN_NAME");
    Run("charNameEdit = '  Ysolde Ashby  '");
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 18);
    EXPECT_STREQ(c.m_name.c_str(), "Ysolde Ashby");
    // A name typed by the player has no string reference, so the field is set to -1, and the text
    // stands in m_name with the blanks at both ends removed.
    EXPECT_EQ(c.m_storedStats.m_nNameStrRef, uint32_t(-1));
}

// Cancel closes the step's own menu and then goes where the step came from. Some steps also push
// the menu they return to: the kit step opens the class menu again, and the sounds open the
// appearance menu.
TEST_F(CreateCharSteps, CancelByStep) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(2, 1, 2);
    // The custom portraits return to the carousel that opened them.
    UIPushMenu("CHARGEN_CUSTOMPORTRAIT");
    s.OnCancelButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 1);
    EXPECT_EQ(Stack(), "");

    s.m_nCurrentStep = 6;
    UIPushMenu("CHARGEN_KIT");
    s.OnCancelButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 4);
    // Leaving the kit step also takes back the class, since the class menu opens once more and its
    // choice is about to be made again.
    EXPECT_EQ(c.m_objectSpecifier.m_class, 0);
    EXPECT_EQ(Stack(), "CHARGEN_CLASS");
    ClearStack();

    s.m_nCurrentStep = 16;
    UIPushMenu("CHARGEN_CUSTOMSOUNDS");
    s.OnCancelButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 15);
    EXPECT_EQ(Stack(), "CHARACTER_COLOR");
    ClearStack();

    s.m_nCurrentStep = 14;
    UIPushMenu("CHARGEN_PROFICIENCIES");
    s.OnCancelButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 9);
    EXPECT_EQ(Stack(), "");

    s.m_nCurrentStep = 1;
    c.m_objectSpecifier.m_gender = 1;
    s.OnCancelButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 0);
    EXPECT_EQ(c.m_objectSpecifier.m_gender, 0);
    EXPECT_EQ(Stack(), "CHARGEN_GENDER");

    // These steps have no cancel of their own. The menu pushed by the case before has to stay on
    // the stack, which shows that an unhandled cancel does not pop anything.
    for (int step : {4, 5, 7, 8, 9, 18, 29}) {
        LogCapture log;
        s.m_nCurrentStep = step;
        s.OnCancelButtonClick();
        EXPECT_EQ(s.m_nCurrentStep, step);
        EXPECT_EQ(Stack(), "CHARGEN_GENDER");
        EXPECT_TRUE(log.Contains("You probably want to handle this case: " + std::to_string(step)));
    }
}

TEST_F(CreateCharSteps, TheClassTakesItsAnimationIdAndKeepsTheOldOneWithoutAMaker) {
    struct Case {
        int classId, gender, race;
        uint16_t id;
    };
    // The second hex digit comes from the class. The third is 0 for gender 1 and 1 for gender 2.
    // The last comes from the race: 1 gives 0, 2 gives 1, 4 gives 2, 5 gives 3, 6 gives 4 and 7
    // gives 5, while 3 and 153 share the 1. A race without an entry, such as 9, gives 0.
    for (const Case k : {Case{1, 1, 1, 0x6200}, Case{2, 2, 2, 0x6111}, Case{4, 1, 4, 0x6302}, Case{20, 2, 5, 0x6513},
                         Case{3, 1, 7, 0x6005}, Case{19, 1, 153, 0x6201}, Case{13, 2, 6, 0x6314},
                         Case{11, 1, 3, 0x6001}, Case{12, 1, 9, 0x6100}})
        EXPECT_EQ(CScreenCreateChar::GetCharacterAnimationId(k.classId, k.gender, k.race), k.id) << k.classId;

    const EAnimationType type = SelectAnimationType(0x6100);
    // The makers are global, so both old ones are kept and put back at the end. The game's own
    // maker is taken out first, so that the one set for the type decides what is built.
    const AnimationTypeMakerWithExtra oldGame = SetGameAnimationTypeMaker(nullptr);
    // A maker that builds nothing. ApplyClass must then keep the old animation object and the
    // stored id, 0xF100 from the blank, and write the id it could not use to the log.
    const AnimationTypeMaker old = SetAnimationTypeMaker(type, [](uint16_t, const uint8_t*, uint16_t) {
        return static_cast<CCreatureAnimation*>(nullptr);
    });
    CGameSprite& c = Built(2, 1, 4);
    CCreatureAnimation* before = c.m_animation.m_pAnimation.get();
    {
        LogCapture log;
        Screen().ApplyClass(c);
        EXPECT_TRUE(log.Contains("No animation 0x6100"));
    }
    EXPECT_EQ(c.m_animation.m_pAnimation.get(), before);
    EXPECT_EQ(c.GetStoredAnimationId(), 0xF100u);

    SetAnimationTypeMaker(type, [](uint16_t id, const uint8_t*, uint16_t) {
        return static_cast<CCreatureAnimation*>(new test::PlainAnimation(id));
    });
    Screen().ApplyClass(c);
    EXPECT_EQ(c.GetStoredAnimationId(), 0x6100u);
    ASSERT_NE(c.m_animation.m_pAnimation, nullptr);
    // The new object is made while the old one still exists, so two different addresses prove that
    // the animation was replaced and not merely renamed.
    EXPECT_NE(c.m_animation.m_pAnimation.get(), before);
    SetAnimationTypeMaker(type, old);
    SetGameAnimationTypeMaker(oldGame);
}

// Forty rolls for each of three races check the limits that the screen worked out itself from the
// race and class tables. The seed is fixed, so a failing roll comes back on the next run.
TEST_F(CreateCharSteps, RerollsStayInsideTheLimitsAndReachSeventyFive) {
    EngineSeed(7);
    CScreenCreateChar& s = Screen();
    for (int race : {1, 2, 5}) {
        CGameSprite& c = Built(2, race, 8);
        for (int i = 0; i < 40; ++i) {
            s.OnAbilityReRollButtonClick();
            const CCreatureBaseStats& st = c.m_storedStats;
            const uint8_t scores[6] = {st.m_nSTR, st.m_nDEX, st.m_nCON, st.m_nINT, st.m_nWIS, st.m_nCHR};
            int sum = 0;
            for (int a = 0; a < 6; ++a) {
                sum += scores[a];
                // The two limit arrays are laid out differently. The minimums have a slot for
                // exceptional strength at index 1, so dexterity is at 2 there, while the maximums
                // have no such slot and hold dexterity at 1.
                EXPECT_GE(scores[a], s.m_abAbilityMin[a == 0 ? 0 : a + 1]) << race << " " << a;
                EXPECT_LE(scores[a], s.m_abAbilityMax[a]) << race << " " << a;
            }
            EXPECT_GE(sum, 75);
            // Fighters of any race but the halfling roll exceptional strength.
            if (race == 5) EXPECT_EQ(st.m_nSTRExtra, 0);
            else EXPECT_TRUE(st.m_nSTRExtra >= 1 && st.m_nSTRExtra <= 100);
        }
        // The elf's dexterity limit includes its modifier; the fighter's constitution its own.
        if (race == 2) {
            // Minimum dexterity is 7 + 1 = 8 and the maximum 18 + 1 = 19. For constitution the
            // elf's -1 and the fighter's +1 cancel out, so the maximum stays at 18.
            EXPECT_EQ(s.m_abAbilityMin[2], 8);
            EXPECT_EQ(s.m_abAbilityMax[1], 19);
            EXPECT_EQ(s.m_abAbilityMax[2], 18);
        }
        if (race == 1) EXPECT_EQ(s.m_abAbilityMin[0], 9) << "the class minimum above the race's";
    }
    // A thief rolls none.
    CGameSprite& thief = Built(4, 1, 8);
    s.OnAbilityReRollButtonClick();
    EXPECT_EQ(thief.m_storedStats.m_nSTRExtra, 0);
    EXPECT_EQ(Eval("chargen.ability[2].roll"), std::to_string(thief.m_storedStats.m_nDEX));
}

// Rolling repeats until a score fits the limits, and here none can, so the loop has to give up by
// itself. The log names the ability and both table rows, and the score still ends at a value of at
// least 3.
TEST_F(CreateCharSteps, ATableThatAdmitsNoRollEndsWithinTheBound) {
    // The dwarf's limits are 18 to 18 with the fighter's +1 constitution: no roll is accepted.
    EngineSeed(3);
    CGameSprite& c = Built(2, 4, 8);
    LogCapture log;
    Screen().OnAbilityReRollButtonClick();
    EXPECT_TRUE(log.Contains("No roll of STR is accepted for race row DWARF and class row FIGHTER"));
    EXPECT_GE(c.m_storedStats.m_nSTR, 3);
}

// Store keeps the scores together with the extra points, and recall brings both back. The plus and
// minus buttons move one point at a time between a score and that pool. Before anything is stored,
// the recall button is closed.
TEST_F(CreateCharSteps, StoreRecallPlusAndMinus) {
    g_nEngineMode = 1;
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(4, 1, 8);
    CCreatureBaseStats& st = c.m_storedStats;
    EXPECT_FALSE(s.IsAbilityRecallButtonClickable());
    s.OnAbilityReRollButtonClick();
    // The score and the pool are set after the roll and before the store, so the recall further
    // down has known values to bring back: 12 and 1.
    st.m_nINT = 12;
    s.m_nExtraAbilityPoints = 1;
    s.OnAbilityStoreButtonClick();
    EXPECT_TRUE(s.IsAbilityRecallButtonClickable());
    // Fixed limits of 3 to 18 take the place of those from the tables, so the steps below do not
    // depend on the seed or on the thief's rows.
    std::fill(std::begin(s.m_abAbilityMin), std::end(s.m_abAbilityMin), uint8_t(3));
    std::fill(std::begin(s.m_abAbilityMax), std::end(s.m_abAbilityMax), uint8_t(18));

    // The button numbers start at 1, so 4 is intelligence and 6 is charisma. The numbers 0, 7 and
    // -1 tried below are outside and must not change the pool.
    s.OnAbilityPlusMinusButtonClick(4, true);
    EXPECT_EQ(st.m_nINT, 13);
    EXPECT_EQ(s.m_nExtraAbilityPoints, 0);
    s.OnAbilityPlusMinusButtonClick(4, true);
    EXPECT_EQ(st.m_nINT, 13) << "no points left";
    st.m_nCHR = 3;
    s.OnAbilityPlusMinusButtonClick(6, false);
    EXPECT_EQ(st.m_nCHR, 3) << "at the minimum";
    EXPECT_EQ(s.m_nExtraAbilityPoints, 0);
    EXPECT_EQ(Eval("chargen.abilityReachedMin"), "true");
    EXPECT_EQ(Token("MINIMUM"), "3");
    EXPECT_EQ(Token("MAXIMUM"), "18");
    for (int ability : {0, 7, -1}) {
        s.OnAbilityPlusMinusButtonClick(ability, false);
        EXPECT_EQ(s.m_nExtraAbilityPoints, 0) << ability;
    }

    s.OnAbilityRecallButtonClick();
    EXPECT_EQ(st.m_nINT, 12);
    EXPECT_EQ(s.m_nExtraAbilityPoints, 1);
    EXPECT_EQ(Eval("chargen.ability[4].roll"), "12");
    EXPECT_EQ(Eval("chargen.extraAbilityPoints"), "1");

    // The debug button wants debug mode, Ctrl and the abilities step.
    Game().m_options.m_bDebugMode = 1;
    s.OnCheatyMcCheaterson();
    EXPECT_EQ(st.m_nINT, 12);
    s.OnCtrl(1);
    s.m_nCurrentStep = 9;
    s.OnCheatyMcCheaterson();
    EXPECT_EQ(st.m_nINT, 12);
    s.m_nCurrentStep = 8;
    s.OnCheatyMcCheaterson();
    EXPECT_EQ(st.m_nINT, 18);
    EXPECT_EQ(st.m_nSTRExtra, 100);
    EXPECT_EQ(Eval("chargen.ability[1].roll"), "18/00");
    // Raising every score costs nothing, so the pool still holds the one point that the recall
    // restored.
    EXPECT_EQ(s.m_nExtraAbilityPoints, 1);
}

// In this engine mode exceptional strength goes up and down in fixed steps between 18 and 19: 0,
// 30, 60, 90, 99 and 100. Each step costs or returns one point, just as a whole point of strength
// does.
TEST_F(CreateCharSteps, TheExceptionalStrengthLadderOfModeThree) {
    g_nEngineMode = 3;
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(2, 1, 8);
    CCreatureBaseStats& st = c.m_storedStats;
    // Set by hand: index 0 is the minimum for strength and index 1 the one for exceptional
    // strength. A minimum of 17 leaves room for one step below 18 once the exceptional part is
    // down to 0.
    s.m_abAbilityMin[0] = 17;
    s.m_abAbilityMin[1] = 0;
    s.m_abAbilityMax[0] = 18;
    st.m_nSTR = 18;
    st.m_nSTRExtra = 60;
    s.m_nExtraAbilityPoints = 3;
    const int ladder[] = {90, 99, 100};
    for (int extra : ladder) {
        s.OnAbilityPlusMinusButtonClick(1, true);
        EXPECT_EQ(st.m_nSTRExtra, extra);
    }
    EXPECT_EQ(s.m_nExtraAbilityPoints, 0);
    s.OnAbilityPlusMinusButtonClick(1, true);
    EXPECT_EQ(st.m_nSTR, 18) << "no points, and the maximum 18 allows no 19";
    // Five steps down return five points to a pool that was empty. The next click lowers strength
    // itself from 18 to 17 and returns a sixth.
    for (int extra : {99, 90, 60, 30, 0}) {
        s.OnAbilityPlusMinusButtonClick(1, false);
        EXPECT_EQ(st.m_nSTRExtra, extra);
    }
    EXPECT_EQ(s.m_nExtraAbilityPoints, 5);
    s.OnAbilityPlusMinusButtonClick(1, false);
    EXPECT_EQ(st.m_nSTR, 17) << "minimum 17: back to 17 with a point";
    EXPECT_EQ(s.m_nExtraAbilityPoints, 6);
    // The pool is also kept as a global variable of the game, where scripts can read it, and it
    // has to follow each change.
    EXPECT_EQ(Game().m_globalVariables->GetInt("CharacterPoints", -1), 6);

    st.m_nSTR = 18;
    s.m_abAbilityMin[0] = 18;
    s.OnAbilityPlusMinusButtonClick(1, false);
    EXPECT_EQ(st.m_nSTR, 18) << "minimum 18 stays";
    EXPECT_EQ(s.m_nExtraAbilityPoints, 6);

    // Wisdom reaching 15 and leaving 18 moves the byte at 0x6D.
    st.m_nWIS = 14;
    // Wisdom is index 4 among the maximums but 5 among the minimums, because only the minimums
    // have the extra slot for exceptional strength.
    s.m_abAbilityMax[4] = 18;
    s.m_abAbilityMin[5] = 3;
    st.m_nLuck = 0;
    s.OnAbilityPlusMinusButtonClick(5, true);
    EXPECT_EQ(st.m_nLuck, 1);
    st.m_nWIS = 18;
    s.OnAbilityPlusMinusButtonClick(5, false);
    EXPECT_EQ(st.m_nLuck, 0);
}

// The tables that the menus show are built one after another from the same creature, whose race,
// class and alignment change in between. Each update has to replace the old list, or entries of
// the race or class before would remain.
TEST_F(CreateCharSteps, TheChargenTableFromARealScriptState) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(2, 2, 3);
    const int top = Top();
    s.UpdateRaceTable();
    EXPECT_EQ(Eval("chargen.races[1].id"), "1");
    EXPECT_EQ(Eval("chargen.races[2]"), "nil") << "the row without a description leaves its gap";
    EXPECT_EQ(Eval("chargen.races[3].desc"), "242");

    s.UpdateClassTable(c);
    // The elf: mage, fighter, thief, cleric; never a kit row nor the fallen paladin.
    EXPECT_EQ(Eval("#chargen.class"), "4");
    EXPECT_EQ(Eval("chargen.class[2].name"), "203");

    s.UpdateKitTable(c);
    EXPECT_EQ(Eval("#chargen.kit"), "1") << "the elf may not be a shieldwarden";
    EXPECT_EQ(s.m_nKitCount, 1);
    c.m_objectSpecifier.m_race = 1;
    s.UpdateKitTable(c);
    EXPECT_EQ(Eval("#chargen.kit"), "2");
    // At the skills step the alignment rules: an evil shieldwarden is not offered, the plain
    // fighter stays.
    c.m_objectSpecifier.m_alignment = 0x13;
    // Before step 9 the kit list does not look at the alignment. At step 9 it does: 0x13 is the
    // L_E cell, which is 0 for SHIELDWARDEN, so only the entry without a kit is left.
    s.m_nCurrentStep = 9;
    s.UpdateKitTable(c);
    EXPECT_EQ(Eval("#chargen.kit"), "1");

    c.m_objectSpecifier.m_class = 4;
    s.UpdateAlignmentTable(c);
    EXPECT_EQ(Eval("#chargen.alignment"), "8");
    EXPECT_EQ(Eval("chargen.alignment[1].id"), std::to_string(0x21));

    // Proficiency 114: a minimum of 2 for a ranger.
    c.m_objectSpecifier.m_class = 12;
    s.m_nCurrentStep = 9;
    s.UpdateProficiencyTable(c);
    EXPECT_EQ(Eval("#chargen.proficiency"), "3");
    EXPECT_EQ(Eval("chargen.proficiency[3].id"), "114");
    EXPECT_EQ(Eval("chargen.proficiency[3].min"), "2");
    EXPECT_EQ(Eval("chargen.proficiency[3].value"), "2");
    EXPECT_EQ(Eval("chargen.proficiency[1].min"), "0");
    EXPECT_EQ(Eval("chargen.levelingUp"), "false");

    // The count limits how many rows are listed. It is normally worked out by the screen, so the
    // test sets it before calling the update directly.
    s.m_nHatedRaceCount = 2;
    s.UpdateHatedRaceTable();
    EXPECT_EQ(Eval("chargen.hatedRace[2].id"), std::to_string(300 % 256));

    // 18/00 and "18".
    c.m_storedStats.m_nSTR = 18;
    c.m_storedStats.m_nSTRExtra = 100;
    s.UpdateAbilitiesTable(c);
    EXPECT_EQ(Eval("chargen.ability[1].roll"), "18/00");
    c.m_storedStats.m_nSTRExtra = 0;
    s.UpdateAbilitiesTable(c);
    EXPECT_EQ(Eval("chargen.ability[1].roll"), "18");
    EXPECT_EQ(Top(), top) << "the stack is left as found";
}

// Moving between steps also exchanges data with the script. Up to step 17 the creature's name is
// written to the table, and past it the typed name is read back. The extra points are read from
// the table on each of these moves.
TEST_F(CreateCharSteps, SetCurrentStepReadsTheNameOnlyPastSeventeen) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(2, 1, 3);
    c.m_name = "Old";
    c.m_storedStats.m_nNameStrRef = uint32_t(-1);
    // 2.9 checks that the number is cut and not rounded. The cases below go on with values that do
    // not fit an int: NaN becomes 0, and 1e300 stops at INT32_MAX.
    Run("chargen.name = 'Brisa'  chargen.extraAbilityPoints = 2.9");
    s.SetCurrentStep(17);
    EXPECT_STREQ(c.m_name.c_str(), "Old");
    EXPECT_EQ(Eval("chargen.name"), "Old");
    EXPECT_EQ(s.m_nExtraAbilityPoints, 2);
    Run("chargen.name = 'Brisa'  chargen.extraAbilityPoints = 0/0");
    s.SetCurrentStep(18);
    EXPECT_EQ(s.m_nCurrentStep, 18);
    EXPECT_STREQ(c.m_name.c_str(), "Brisa");
    EXPECT_EQ(s.m_nExtraAbilityPoints, 0) << "NaN";
    Run("chargen.extraAbilityPoints = 1e300");
    s.SetCurrentStep(19);
    EXPECT_EQ(s.m_nExtraAbilityPoints, INT32_MAX);
    // A string that looks like a number is not accepted, although Lua itself would convert it in
    // arithmetic. The points become 0 and do not keep the value from the call before.
    Run("chargen.extraAbilityPoints = '7'");
    s.SetCurrentStep(19);
    EXPECT_EQ(s.m_nExtraAbilityPoints, 0) << "not a number";

    // Engine mode 3: bounds 9 to 18 whatever the tables say, and the portrait of part 0.
    g_nEngineMode = 3;
    // The portrait comes from the name of an animation part, so the creature needs an animation
    // object. This one is built for the id 0x6100 that a male human fighter has.
    c.m_animation.m_pAnimation.reset(new test::PlainAnimation(0x6100));
    s.SetCurrentStep(8);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(s.m_abAbilityMin[i], i == 1 ? 0 : 9) << i;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.m_abAbilityMax[i], 18) << i;
    EXPECT_EQ(Eval("chargen.qrmPortrait"), "STP") << "a part name shorter than 5 characters gives nothing past its end";

    // No chargen table: nothing written, nothing raised, one log line.
    Run("chargen = 5");
    const int top = Top();
    LogCapture log;
    // A script may have replaced the table with something else. Both calls have to notice that,
    // leave the value 5 in place and put the Lua stack back to its height.
    s.SetCurrentStep(8);
    s.UpdateAbilitiesTable(c);
    EXPECT_TRUE(log.Contains("chargen is not a table"));
    EXPECT_EQ(Eval("chargen"), "5");
    EXPECT_EQ(Top(), top);
    Run("chargen = { ability = 3 }");
    log.Clear();
    s.UpdateAbilitiesTable(c);
    EXPECT_TRUE(log.Contains("chargen.ability is not a table"));

    c.RemoveAndDelete();
    s.SetCurrentStep(2);
    EXPECT_EQ(s.m_nCurrentStep, 8) << "a stale id changes nothing";
}

// Acceptance finishes the creature, with its hit points, gold and reputation, and then goes one of
// several ways by state: the party slot and the difficulty menu, the export step, or the
// party-creation screen. The argument -1 means that no difficulty has been chosen yet.
TEST_F(CreateCharSteps, AcceptingByState) {
    CScreenCreateChar& s = Screen();
    CVelGame& game = Game();
    // State 1 without a difficulty: finalised, in slot 0, the protagonist, then the difficulty menu.
    CGameSprite& c = Built(2, 1, 18);
    c.m_objectSpecifier.m_alignment = 0x11;
    c.m_storedStats.m_nGold = 0;
    c.m_name = "Tamsin";
    // Between two of its staggered refreshes, with a maximum in its derived block that the new
    // roll replaces: the refresh of the acceptance rebuilds it all the same.
    c.m_bFirstRefresh = 0;
    c.m_scriptTick = uint32_t(c.m_id) + 1;
    // 40 is a value to recognise: the new roll must differ from it, and the derived block must
    // show the rolled value and not this one.
    c.m_derivedStats->m_nMaxHitPoints = 40;
    EngineSeed(11);
    s.AcceptCharacter(-1);
    EXPECT_NE(c.m_storedStats.m_nMaxHitPoints, 40);
    EXPECT_EQ(c.GetActiveStats().m_nMaxHitPoints, c.m_storedStats.m_nMaxHitPoints);
    EXPECT_EQ(Stack(), "CHARGEN_DIFFICULTY");
    EXPECT_EQ(game.GetCharacterIdBySlot(0), c.m_id);
    EXPECT_EQ(game.m_nStoredLeaderId, c.m_id);
    EXPECT_EQ(c.m_storedStats.m_nReputation, 120);
    const uint32_t gold = c.m_storedStats.m_nGold;
    EXPECT_TRUE(gold >= 50 && gold <= 200 && gold % 10 == 0) << gold;
    EXPECT_EQ(s.m_nEngineState, 1) << "the run goes on until the difficulty is chosen";
    EXPECT_EQ(game.m_nPartyGold, 0);
    // The second call does not roll the gold again.
    c.m_storedStats.m_nSTRExtra = 50;
    // Acceptance is reached a second time after the difficulty menu, so it must not add up. Gold
    // that is already there is kept, which is why the test started it at 0.
    s.AcceptCharacter(-1);
    EXPECT_EQ(c.m_storedStats.m_nGold, gold);
    EXPECT_EQ(c.m_storedStats.m_nSTRExtra, 0) << "strength 18 is the only one to keep it";

    // Pre-generation: the export step, no party slot.
    ClearStack();
    CGameSprite& p = NewRun(18);
    Screen().m_nEngineState = 4;
    Screen().m_nCharacterSlot = -1;
    game.m_worldTimer.m_gameTime = 10000;
    s.AcceptCharacter(3);
    EXPECT_EQ(p.m_creationTime, 9000u) << "whole hours";
    EXPECT_EQ(s.m_nCurrentStep, 20);
    EXPECT_EQ(Stack(), "CHARGEN_EXPORT");
    // A pregenerated character belongs to no party, so slot 0 still holds the character accepted
    // before it.
    EXPECT_NE(game.GetCharacterIdBySlot(0), p.m_id);

    // Party creation: the run ends, the character joins the party (whose slots the party screen's
    // activation closes up) and the party-creation screen is active.
    ClearStack();
    Screen().StartNewCharacter(2, 5);
    CGameSprite* q = Character();
    ASSERT_NE(q, nullptr);
    s.AcceptCharacter(3);
    bool joined = false;
    // The slot may have changed when the party screen closed its gaps, so the test searches the
    // occupied slots and does not look at slot 2.
    for (int slot = 0; slot < game.m_nCharacterCount; ++slot) joined = joined || game.GetCharacterIdBySlot(slot) == q->m_id;
    EXPECT_TRUE(joined);
    EXPECT_EQ(s.m_nEngineState, 0);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineCreateParty());

    // The leave button does nothing while a party member is edited.
    Screen().StartEditCharacter(q->m_id, 1);
    const int32_t id = s.m_nCharacterId;
    s.OnPrerollCancelButtonClick();
    EXPECT_EQ(s.m_nCharacterId, id);
    EXPECT_NE(Character(), nullptr);
    EXPECT_EQ(s.m_nEngineState, 6);

    // A stale id makes acceptance a no-op.
    Built(2, 1, 18).RemoveAndDelete();
    s.m_nEngineState = 1;
    ClearStack();
    s.AcceptCharacter(-1);
    EXPECT_EQ(Stack(), "");
}

// The script's own book is the source here, not the rule tables. Each entry of the current level
// becomes a row, unless it is hidden or has no proper name, and spells the creature already knows
// are marked.
TEST_F(CreateCharSteps, TheSpellsToLearnComeFromTheScriptsSpellBook) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(1, 1, 11);
    auto* known = new CCreatureSpell();
    known->m_resRef = CResourceName("SPWI101");
    c.m_knownWizardSpells[0].AddTail(known);
    // Takes the place of the script function that picks spells for the player and counts its
    // calls. The count must be 1 after the first update and must not grow while a party member is
    // edited.
    Run("picked = 0  function autopickMageSpells() picked = picked + 1 end");
    Run("mageSpells = { { first = { resref = 'SPWI101' }, second = { resref = 'SPWI102', hidden = true },"
        " third = { resref = 7 }, fourth = { resref = 'SPWI103' } } }");
    s.m_nSpellLevel = 1;
    s.m_nSpellsToChoose = 2;
    s.m_nSpecialistSpellsChosen = 0;
    const int top = Top();
    s.UpdateChooseSpellsTable(c);
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(Eval("#chargen.choose_spell"), "2") << "neither the hidden entry nor the one without a name";
    EXPECT_EQ(Eval("rawequal(spellBook, mageSpells)"), "true");
    // Lua walks a table in no fixed order, so the known spell may be in either row. The comparison
    // holds in both cases: row 1 is known exactly when its key is 'first'.
    EXPECT_EQ(Eval("(chargen.choose_spell[1].key == 'first') == chargen.choose_spell[1].known"), "true");
    EXPECT_EQ(Eval("chargen.choose_spell[1].enabled"), "false");
    EXPECT_EQ(Eval("chargen.title"), "MAGE_BOOK_LABEL");
    EXPECT_EQ(Eval("chargen.extraSpells"), "2");
    EXPECT_EQ(Eval("chargen.currentSpellLevelChoice"), "1");
    EXPECT_EQ(Eval("picked"), "1");
    EXPECT_EQ(Token("number"), "2");
    EXPECT_EQ(s.m_nSpecialistSpellsChosen, 1);

    // Editing a party member picks nothing for the player; a shaman reads the priest book.
    s.m_nEngineState = 6;
    c.m_objectSpecifier.m_class = 21;
    // Class 21 reads priestSpells, so this book alone decides the rows. The spell is not yet
    // known, because only the wizard list of this creature was filled.
    Run("priestSpells = { { only = { resref = 'SPPR101' } } }");
    s.UpdateChooseSpellsTable(c);
    EXPECT_EQ(Eval("picked"), "1");
    EXPECT_EQ(Eval("chargen.title"), "PRIEST_SCROLL_TITLE");
    EXPECT_EQ(Eval("chargen.choose_spell[1].key"), "only");
    EXPECT_EQ(Eval("chargen.choose_spell[1].known"), "false");
}

// Leaving destroys the creature and ends the run before the other screen is shown. A tutorial game
// sends the start screen to its state 3 and an ordinary one to state 1, while state 5 returns to
// party creation.
TEST_F(CreateCharSteps, LeavingTheScreenByState) {
    m_app->m_pEngineStart = std::make_unique<CScreenStart>();
    CScreenCreateChar& s = Screen();
    for (const bool tutorial : {false, true}) {
        Built(2, 1, 3);
        const int32_t id = s.m_nCharacterId;
        Game().m_bTutorial = tutorial ? 1 : 0;
        s.OnPrerollCancelButtonClick();
        EXPECT_EQ(FindCreatureById(id), nullptr);
        EXPECT_EQ(s.m_nCharacterId, -1);
        EXPECT_EQ(s.m_nEngineState, 0);
        EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineStart());
        EXPECT_EQ(m_app->GetEngineStart()->m_nEngineState, tutorial ? 3 : 1);
    }
    Screen().StartNewCharacter(3, 5);
    s.OnPrerollCancelButtonClick();
    EXPECT_EQ(s.m_nCharacterId, -1);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineCreateParty());
}

// The list is built when a portrait is first asked for and holds the entries of the chosen gender.
// A custom picture may appear as two entries, with the endings L and M. The carousel stops at the
// L one only, so that the pair counts as one portrait.
TEST_F(CreateCharSteps, ThePortraitCarouselWrapsAndTakesACustomPairAsOne) {
    CScreenCreateChar& s = Screen();
    Built(0, 0, 1, 2);
    Run("portraits = { {'SMPLA', 2}, {'PAIRL', 2}, {'PAIRM', 2}, {'SMPLB', 1} }");
    // Filled on first use from the woman's entries.
    EXPECT_EQ(s.GetCurrentPortrait('M'), CTextString("SMPLAM"));
    EXPECT_EQ(s.GetCurrentPortrait('L'), CTextString("SMPLA")) << "no large picture: the base name";
    ASSERT_EQ(s.m_pPortraitList->GetCount(), 3);
    const char* const forward[] = {"PAIRL", "SMPLA", "PAIRL"};
    for (const char* name : forward) {
        s.IncCurrentPortrait();
        EXPECT_EQ(s.m_pPortraitList->GetAt(s.m_pCurrentPortrait), CTextString(name)) << "PAIRM is passed over";
    }
    s.DecCurrentPortrait();
    EXPECT_EQ(s.m_pPortraitList->GetAt(s.m_pCurrentPortrait), CTextString("SMPLA"));
    s.DecCurrentPortrait();
    EXPECT_EQ(s.m_pPortraitList->GetAt(s.m_pCurrentPortrait), CTextString("PAIRL")) << "wrapped past PAIRM";

    // An "M" entry with only the "L" picture answers the "L" name.
    s.m_pCurrentPortrait = s.m_pPortraitList->GetTailPosition();
    EXPECT_EQ(Eval("createCharScreen:GetCurrentPortrait()"), "PAIRL");
    // A stale character: empty, and the moves change nothing.
    Character()->RemoveAndDelete();
    // The answer is empty and not the last known name. The list itself still exists, but a move
    // must not change the position once the creature is gone.
    EXPECT_EQ(Eval("createCharScreen:GetCurrentPortrait()"), "");
    s.IncCurrentPortrait();
    EXPECT_EQ(s.m_pPortraitList->GetAt(s.m_pCurrentPortrait), CTextString("PAIRM"));
}

// Each click moves one point between a skill and the pool, and a click that cannot change the
// skill must not change the pool either. From 99, two clicks reach 100 and cost one point. From 1,
// three clicks reach 0 and return one.
TEST_F(CreateCharSteps, ThiefSkillButtonsSpendPointsWithinZeroToAHundredAndTheFloor) {
    g_nEngineMode = 1;
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(4, 1, 14);
    CCreatureBaseStats& st = c.m_storedStats;
    st.m_nLockPicking = 99;
    st.m_nPickPockets = 1;
    s.m_nThiefSkillPoints = 3;
    s.OnThiefSkillPlusMinusButtonClick(1, true);
    s.OnThiefSkillPlusMinusButtonClick(1, true);
    EXPECT_EQ(st.m_nLockPicking, 100) << "stops at 100";
    EXPECT_EQ(s.m_nThiefSkillPoints, 2);
    for (int i = 0; i < 3; ++i) s.OnThiefSkillPlusMinusButtonClick(0, false);
    EXPECT_EQ(st.m_nPickPockets, 0) << "a new character lowers a skill to 0, not below";
    EXPECT_EQ(s.m_nThiefSkillPoints, 3);
    // A level-up floor at the skill's value keeps it.
    s.m_anThiefSkillFloor[2] = 100;
    s.OnThiefSkillPlusMinusButtonClick(1, false);
    EXPECT_EQ(st.m_nLockPicking, 100);
    // Indexes outside the listed skills change nothing.
    for (int index : {-1, 8, 1000}) s.OnThiefSkillPlusMinusButtonClick(index, true);
    EXPECT_EQ(s.m_nThiefSkillPoints, 3);
    EXPECT_EQ(Eval("chargen.extraSkillPoints"), "3");
}

// Three things around the appearance step: the list of voices, the order in which sample letters
// are tried, and the biography, which is kept as an override in the string table and not in the
// creature.
TEST_F(CreateCharSteps, TheVoiceListTheSampleLettersAndTheBiography) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(2, 1, 15);
    UIPushMenu("CHARACTER_COLOR");
    s.m_nSoundSet = 5;
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 16);
    EXPECT_EQ(Eval("#chargen.customSound"), "0") << "only DEFAULT, which the list leaves out";
    EXPECT_EQ(Eval("currentChargenCustomSound"), "1");
    EXPECT_EQ(s.m_nSoundSet, 0);
    s.m_nSoundLetter = 'q';
    for (int index : {1, -1, 0}) s.OnSoundItemSelect(index);
    EXPECT_EQ(s.m_nSoundLetter, 'q') << "outside the list, or the voice already chosen";
    // The letters run from a to z, then from 1 to 9, then 0 and the underscore, and from there
    // back to a. The pairs check each place where one group passes into the next.
    const std::pair<int, int> letters[] = {{'a', 'b'}, {'y', 'z'}, {'z', '1'}, {'8', '9'}, {'9', '0'}, {'0', '_'}, {'_', 'a'}};
    for (const auto& [from, to] : letters) EXPECT_EQ(CScreenCreateChar::NextSoundLetter(from), to) << char(from);

    // Voice Done: a biography without a reference gets the default one.
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 17);
    EXPECT_EQ(s.m_pSoundSets, nullptr);
    EXPECT_EQ(c.m_storedStats.m_soundSet[74], 0xF00353u);

    // The biography: opened from any step, edited twice, one override.
    m_app->GetStringTable().LoadOverrides();
    CStringOverrides& overrides = m_app->GetStringTable().GetOverrides();
    // The slot decides which reference the biography gets: 0xF0000D + 2 = 0xF0000F. The second
    // round writes to the same one, so an edited text replaces the old one.
    s.m_nCharacterSlot = 2;
    g_uiStagingMenu.m_szName = "CHARGEN_BIO";
    ASSERT_TRUE(UIFinishMenu());
    for (const char* text : {"first words", "second words"}) {
        s.OnBiographyButtonClick();
        EXPECT_EQ(s.m_nCurrentStep, 21);
        EXPECT_EQ(Stack(), "CHARGEN_BIO");
        Run(std::string("createBioEdit = '") + text + "'");
        s.OnDoneButtonClick();
        EXPECT_EQ(s.m_nCurrentStep, 17) << "back to the step it was opened from";
        EXPECT_EQ(Stack(), "");
        EXPECT_EQ(c.m_storedStats.m_soundSet[74], 0xF0000Du + 2);
        CTextString stored;
        ASSERT_TRUE(overrides.Get(0xF0000F, stored));
        EXPECT_STREQ(stored.c_str(), text);
    }
    s.OnBiographyButtonClick();
    EXPECT_EQ(Eval("createBioEdit"), "second words") << "the edit opens with the biography's text";
}

// The bound class over the real screen: the registrations, the Part's cases and the glue's errors.
TEST_F(CreateCharSteps, TheBoundClassInItsStateOverTheScreen) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(0, 0, 17);
    // The helper fails() turns an error into its message, so an expected failure does not stop the
    // test. The two loops check that each listed method is registered on the class itself and that
    // it holds no other function, so a method added to the binding has to be added to this list.
    Run(R"(
function fails(f, ...) local ok, e = pcall(f, ...) if ok then return 'ok' end return e end
local names = {'OnMenuButtonClick', 'OnDoneButtonClick', 'OnMainBackButtonClick', 'OnMainCancelButtonClick',
  'OnCancelButtonClick', 'GetEngineState', 'IsDoneButtonClickable', 'IsChargenComplete', 'IsMainBackButtonClickable',
  'AcceptCharacter', 'GetCurrentStep', 'SetCurrentStep', 'OnGenderSelectButtonClick', 'OnRaceSelectButtonClick',
  'OnClassSelectButtonClick', 'OnKitSelectButtonClick', 'OnAlignmentSelectButtonClick',
  'OnRacialEnemySelectButtonClick', 'OnMemorizeMageSpellButtonClick', 'OnLearnMageSpellButtonClick',
  'OnMemorizePriestSpellButtonClick', 'OnPrerollCharacterPick', 'OnPrerollCancelButtonClick', 'OnPlayButtonClick',
  'OnAdvancedButtonClick', 'IsAdvancedButtonClickable', 'OnBiographyButtonClick', 'OnImportCharacterButtonClick',
  'OnImportSaveButtonClick', 'OnImportCharacterFileButtonClick', 'OnCharacterExportItemSelect',
  'OnCheatyMcCheaterson', 'OnHLAButtonClick', 'OnSoundItemSelect', 'IncCurrentPortrait', 'DecCurrentPortrait',
  'GetCurrentPortrait', 'OnAbilityReRollButtonClick', 'OnAbilityStoreButtonClick', 'OnAbilityRecallButtonClick',
  'IsAbilityRecallButtonClickable', 'OnAbilityPlusMinusButtonClick', 'SetAbilityHelpInfo',
  'OnProficiencyPlusMinusButtonClick', 'IsThiefSkillPlusMinusButtonClickable', 'OnThiefSkillPlusMinusButtonClick',
  'HasMoreMageLevels', 'IsHighLevelAbilitiesButtonClickable', 'OnHighLevelAbilitiesButtonClick', 'GetImportState'}
local own = {}
for _, name in ipairs(names) do assert(type(rawget(CScreenCreateChar, name)) == 'function', name) own[name] = true end
for name, value in pairs(CScreenCreateChar) do
  if type(value) == 'function' and type(name) == 'string' and name:sub(1, 1) ~= '.' and name:sub(1, 2) ~= '__' then
    assert(own[name] or name == 'new' or name == 'delete', 'unexpected ' .. name)
  end
end
registered = #names
)");
    EXPECT_EQ(Eval("registered"), "50");

    // IsChargenComplete is a signed compare over 17.
    const std::pair<int, const char*> complete[] = {{17, "false"}, {18, "true"}, {-5, "false"}};
    // The -5 is there for the signed comparison. Taken as an unsigned number it would be far above
    // 17, and the answer would be true.
    for (const auto& [step, answer] : complete) {
        s.m_nCurrentStep = step;
        EXPECT_EQ(Eval("createCharScreen:IsChargenComplete()"), answer) << step;
    }
    // The advanced button by engine state and step.
    struct Advanced {
        int state, step;
        const char* answer;
    };
    for (const Advanced a : {Advanced{1, 0, "true"}, Advanced{1, 18, "true"}, Advanced{1, 8, "false"},
                             Advanced{4, 0, "false"}, Advanced{4, 18, "false"}}) {
        s.m_nEngineState = a.state;
        s.m_nCurrentStep = a.step;
        EXPECT_EQ(Eval("createCharScreen:IsAdvancedButtonClickable()"), a.answer) << a.state << " " << a.step;
        EXPECT_EQ(Eval("createCharScreen:GetEngineState()"), std::to_string(a.state));
    }
    s.m_nEngineState = 1;
    {
        LogCapture log;
        s.m_nCurrentStep = 18;
        EXPECT_EQ(Eval("createCharScreen:IsDoneButtonClickable()"), "false");
        EXPECT_TRUE(log.Contains("You should probably handle this case"));
    }
    s.m_nCurrentStep = 8;
    EXPECT_EQ(Eval("createCharScreen:IsDoneButtonClickable()"), "true");

    // The cheat wants debug mode and Ctrl at step 8.
    CCreatureBaseStats& st = c.m_storedStats;
    Game().m_options.m_bDebugMode = 1;
    st.m_nSTR = st.m_nINT = 10;
    Run("createCharScreen:OnCheatyMcCheaterson()");
    EXPECT_EQ(st.m_nSTR, 10) << "no Ctrl";
    s.OnCtrl(1);
    Run("createCharScreen:OnCheatyMcCheaterson()");
    EXPECT_EQ(st.m_nSTR, 18);
    EXPECT_EQ(st.m_nSTRExtra, 100);
    EXPECT_EQ(st.m_nINT, 18);

    // Gender 2 twice clears the specifier's gender; 3 leaves no help text.
    s.m_nCurrentStep = 0;
    Run("createCharScreen:OnGenderSelectButtonClick(2) createCharScreen:OnGenderSelectButtonClick(2)");
    EXPECT_EQ(c.m_objectSpecifier.m_gender, 0);
    EXPECT_EQ(st.m_nSex, 2);
    Run("createCharScreen:OnGenderSelectButtonClick(3)");
    EXPECT_EQ(Eval("createCharGenderHelp"), "4294967295");

    // Help bounds for an ability outside 1 to 6 after strength's, then a repeat that writes nothing.
    s.m_abAbilityMin[0] = 3;
    s.m_abAbilityMax[0] = 18;
    Run("createCharScreen:SetAbilityHelpInfo(1)");
    EXPECT_EQ(Token("MINIMUM"), "3");
    Run("createCharScreen:SetAbilityHelpInfo(7)");
    EXPECT_EQ(Token("MINIMUM"), "0");
    EXPECT_EQ(Token("MAXIMUM"), "0");
    // The repeated call finds the same ability and the same bounds as before and skips the work.
    // The x written here would be overwritten if the token were set again.
    m_app->GetStringTable().GetTokens().GetOrAdd("MINIMUM") = CTextString("x");
    Run("createCharScreen:SetAbilityHelpInfo(7)");
    EXPECT_EQ(Token("MINIMUM"), "x");

    // Kit row 0 is no kit; the class only at step 4.
    Run("createCharScreen:OnKitSelectButtonClick(0)");
    EXPECT_EQ(c.GetKit(), CScreenCreateChar::kNoKit);
    s.m_nCurrentStep = 3;
    Run("createCharScreen:OnClassSelectButtonClick(2)");
    EXPECT_EQ(c.m_objectSpecifier.m_class, 0);

    // The inline answers.
    s.m_nSpellLevel = 2;
    // As a signed byte 200 would be negative and lie below 2. The expected answer of true shows
    // that the levels are compared as unsigned values.
    s.m_nMaxSpellLevel = 200;
    EXPECT_EQ(Eval("createCharScreen:HasMoreMageLevels()"), "true") << "unsigned bytes";
    s.m_nProficiencyPoints = s.m_nThiefSkillPoints = 0;
    s.m_bNoAddableHLA = 0;
    EXPECT_EQ(Eval("createCharScreen:IsHighLevelAbilitiesButtonClickable()"), "true");
    s.m_bNoAddableHLA = 1;
    EXPECT_EQ(Eval("createCharScreen:IsHighLevelAbilitiesButtonClickable()"), "false");
    s.m_nImportState = 4;
    EXPECT_EQ(Eval("createCharScreen:GetImportState()"), "4");

    // The glue: a surplus argument, the dot form, nil for self and a string for a boolean.
    struct Error {
        const char* call;
        const char* expected;
    };
    // The object counts as argument 1, so the boolean of the thief skill click and the second
    // number of the ability click are both argument 3. Calling with a dot and no object shifts the
    // number into the place of the object.
    const Error errors[] = {
        {"createCharScreen:GetCurrentStep(1)", "error in function 'GetCurrentStep'."},
        {"createCharScreen.OnGenderSelectButtonClick(1)", "error in function 'OnGenderSelectButtonClick'."},
        {"CScreenCreateChar.GetImportState(nil)", "invalid 'self' in function 'GetImportState'"},
        {"createCharScreen:OnThiefSkillPlusMinusButtonClick(1, 'yes')", "argument 3"},
        {"createCharScreen:OnHLAButtonClick(1)", "argument 3"},
    };
    for (const Error& e : errors) {
        Run("message = fails(function() " + std::string(e.call) + " end)");
        EXPECT_NE(Eval("message").find(e.expected), std::string::npos) << e.call << ": " << Eval("message");
    }
    // A stale character: the neutral answers, and nothing raised.
    c.RemoveAndDelete();
    s.m_nCurrentStep = 8;
    EXPECT_EQ(Eval("createCharScreen:IsDoneButtonClickable()"), "false");
    EXPECT_EQ(Eval("createCharScreen:IsThiefSkillPlusMinusButtonClickable()"), "false");
    Run("createCharScreen:OnThiefSkillPlusMinusButtonClick(1, true) createCharScreen:OnBiographyButtonClick()");
    EXPECT_EQ(s.m_nCurrentStep, 8);
    // The other operations over the stale character raise nothing and start no run.
    Run("createCharScreen:OnHLAButtonClick(1, 1) createCharScreen:OnLearnMageSpellButtonClick(-3) "
        "createCharScreen:OnMemorizeMageSpellButtonClick(1, 1) createCharScreen:OnPlayButtonClick() "
        "createCharScreen:OnPrerollCharacterPick(0)");
    EXPECT_EQ(s.m_nCurrentStep, 8);
}

// The text is built from the parts that belong to steps already passed. Each part has its own step
// from which it appears: the abilities are there at 9, the skills and weapons at 10, and the name
// at 18.
TEST_F(CreateCharSteps, TheSummaryGrowsWithTheStepsPassed) {
    g_nEngineMode = 1;
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(4, 1, 0, 1);
    c.m_name = CTextString("Ysolde");
    CCreatureBaseStats& st = c.m_storedStats;
    st.m_resLargePortrait = CResourceName("PAIRM");
    st.m_nSTR = 18;
    st.m_nSTRExtra = 5;
    st.m_nDEX = 16;
    st.m_nPickPockets = 30;
    st.m_nMoveSilently = 20;
    s.UpdateInformation(c);
    EXPECT_EQ(Eval("chargen.portrait"), "") << "no portrait at the first step";
    EXPECT_EQ(Eval("chargen.information"), "Choose a gender");

    struct Case {
        int step;
        bool gender, race, abilities, skills, name;
    };
    // Steps 9 and 10 lie next to each other, so the pair shows the exact place where the skills
    // begin. At 18 the name stands at the very start of the text, which is why that check compares
    // the position with 0.
    for (const Case k : {Case{4, true, true, false, false, false}, Case{9, true, true, true, false, false},
                         Case{10, true, true, true, true, false}, Case{18, true, true, true, true, true}}) {
        SCOPED_TRACE(k.step);
        s.m_nCurrentStep = k.step;
        s.UpdateInformation(c);
        EXPECT_EQ(Eval("chargen.portrait"), "PAIRL") << "the M portrait's L twin exists";
        const std::string info = Eval("chargen.information");
        EXPECT_EQ(info.find("Gender: Male\n") != std::string::npos, k.gender) << info;
        EXPECT_EQ(info.find("Race: ") != std::string::npos, k.race) << info;
        // Exceptional strength is written with two digits, so 5 appears as 18/05. A value of 100
        // is written as 18/00, as the abilities table shows.
        EXPECT_EQ(info.find("STR: 18/05\nDEX: 16\n") != std::string::npos, k.abilities) << info;
        EXPECT_EQ(info.find("Skills\n") != std::string::npos, k.skills) << info;
        EXPECT_EQ(info.find("Weapons\n") != std::string::npos, k.skills) << info;
        EXPECT_EQ(info.find("Name: Ysolde\n") == 0, k.name) << info;
    }
    // The thief's skills by the class factors, moving silently first.
    const std::string info = Eval("chargen.information");
    const size_t move = info.find("Move Silently: ");
    const size_t pick = info.find("Pick Pockets: ");
    ASSERT_NE(move, std::string::npos) << info;
    ASSERT_NE(pick, std::string::npos) << info;
    EXPECT_LT(move, pick);
    EXPECT_NE(info.find("%\n", pick), std::string::npos);

    // Exceptional strength 0 shows the plain score.
    st.m_nSTRExtra = 0;
    s.UpdateInformation(c);
    EXPECT_NE(Eval("chargen.information").find("STR: 18\n"), std::string::npos);
}

// The alignment by the name its list gives it; a proficiency's line counts its own points: the
// table's first rows carry the ids of other statistics, whose values are no points.
TEST_F(CreateCharSteps, TheSummaryNamesTheAlignmentAndCountsEachProficiencysPoints) {
    g_nEngineMode = 1;
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(2, 1, 18);
    // The proficiency's effect refreshes the creature: the rest is set after it.
    c.SetProficiency(89, 2, 1);
    c.m_objectSpecifier.m_alignment = 0x22;
    // 1 is the id of the leading row R0 and also the number of another statistic. The ten put
    // there must not appear as ten points, so the weapons part has to hold just the one line with
    // two plus signs for BLADE.
    ASSERT_TRUE(c.GetActiveStats().SetStat(1, 10));
    s.UpdateInformation(c);
    const std::string info = Eval("chargen.information");
    EXPECT_NE(info.find("Alignment: True Neutral\n"), std::string::npos) << info;
    const size_t weapons = info.find("Weapons\n");
    ASSERT_NE(weapons, std::string::npos) << info;
    EXPECT_EQ(info.substr(weapons), "Weapons\n ++\n") << info;
}

// Both books are built in one call, with a table for each level and the spells under their names.
// The header decides whether a spell fits the level its name suggests, and one where they disagree
// is left out altogether.
TEST_F(CreateCharSteps, TheSpellBooksOfferTheSpellsOfTheirLevels) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Built(1, 1, 4);
    // The mask shares the bit 0x40 with the exclusion of SPWI103. That spell stays in the book but
    // is marked as hidden, so the menus do not offer it.
    s.m_dwDualClassSpellMask = 0x40;
    const int top = Top();
    s.BuildSpellTables(c);
    EXPECT_EQ(Top(), top);
    Run("count = 0 for k, v in pairs(mageSpells[1]) do count = count + 1 end");
    EXPECT_EQ(Eval("count"), "2") << "SPWI102 is of level 2";
    EXPECT_EQ(Eval("mageSpells[1].SPWI101.resref"), "SPWI101");
    EXPECT_EQ(Eval("mageSpells[1].SPWI101.name"), "77");
    EXPECT_EQ(Eval("mageSpells[1].SPWI101.groundicon"), "SPWI101B");
    EXPECT_EQ(Eval("mageSpells[1].SPWI101.autopick"), "true");
    EXPECT_EQ(Eval("mageSpells[1].SPWI101.known"), "false");
    EXPECT_EQ(Eval("mageSpells[1].SPWI103.groundicon"), "SPWI103D");
    EXPECT_EQ(Eval("mageSpells[1].SPWI103.hidden"), "true") << "excluded for the dual class";
    EXPECT_EQ(Eval("mageSpells[1].SPWI103.autopick"), "false");
    // SPWI102 is missing from level 2 as well as from level 1, although its header says 2. The 9
    // is the number of levels in the mage book, and the priest book has 7.
    EXPECT_EQ(Eval("mageSpells[2].SPWI102 == nil and #mageSpells"), "9");
    EXPECT_EQ(Eval("priestSpells[1].SPPR101.groundicon .. #priestSpells"), "SPPR101B7");
    EXPECT_EQ(Eval("priestSpells[1].SPPR101.autopick"), "false");
}

// Class-ability tables, the backstab table, proficiency slots and the spells the abilities name.
class CreateCharClasses : public CreateCharSteps {
protected:
    void InstallRules() override {
        CreateCharSteps::InstallRules();
        // Level 1 grants an innate power, level 2 a wizard spell.
        Install("override/CLABTH01.2da", "2DA V1.0\n****\n          1 2\nABILITY1 GA_SPCL900 GA_SPWI201\n");
        Install("override/CLABFI01.2da", "2DA V1.0\n****\n          1 2\nABILITY1 GA_SPCL901 ****\n");
        Install("override/Backstab.2da", "2DA V1.0\n1\n      0 1 2\nTHIEF 2 2 3\n");
        Install("override/XPLEVEL.2da",
                "2DA V1.0\n-1\n        1 2 3\nTHIEF   0 1250 2500\nFIGHTER 0 2000 4000\nMAGE    0 2500 5000\n"
                "PALADIN 0 2250 4500\n");
        Install("override/Profs.2da", "2DA V1.0\n0\n        FIRST_LEVEL RATE\nMAGE 1 6\nFIGHTER 4 3\n");
        Install("override/ProfsMax.2da", "2DA V1.0\n0\n        FIRST_LEVEL OTHER_LEVELS\nMAGE 1 1\nFIGHTER 2 5\n");
        struct Spell {
            const char* file;
            uint16_t type;
            uint32_t level;
        };
        for (const Spell sp : {Spell{"SPCL900", 4, 1}, Spell{"SPCL901", 4, 1}, Spell{"SPWI201", 1, 2},
                               Spell{"SPIN108", 4, 1}, Spell{"SPWI910", 1, 10}}) {
            SSpellFile spell;
            spell.m_header.m_nSpellType = sp.type;
            spell.m_header.m_nLevel = sp.level;
            spell.m_header.m_nName = 78;
            Install(std::string("override/") + sp.file + ".spl", test::Text(WriteSpellFile(spell)));
        }
    }
    // The class applied through Done at the class step.
    CGameSprite& Applied(int classId) {
        ClearStack();
        CGameSprite& c = Built(classId, 1, 4);
        CScreenCreateChar::SetChosen(c, &CObjectSpecifier::m_class, uint8_t(classId));
        CScreenCreateChar::SetChosen(c, &CObjectSpecifier::m_race, 1);
        CScreenCreateChar::SetChosen(c, &CObjectSpecifier::m_gender, 1);
        // No starting experience: every class at level 1.
        c.m_storedStats.m_nXP = 0;
        c.GetActiveStats().SetStat(44, 0);
        UIPushMenu("CHARGEN_CLASS");
        Screen().OnDoneButtonClick();
        ClearStack();
        return c;
    }
    // Counts entries, not slots: a spell memorised twice appears twice. The list holds untyped
    // pointers, so this helper fits the memorised lists only, while Known() is for the lists of
    // learnt spells, whose entries are of another type.
    static int Copies(CPointerList& list, const char* name) {
        int n = 0;
        for (CPointerList::Position p = list.GetHeadPosition(); p;)
            if (static_cast<CCreatureMemorizedSpell*>(list.GetNext(p))->m_resRef == CResourceName(name)) ++n;
        return n;
    }
    static int Known(CPointerList& list, const char* name) {
        int n = 0;
        for (CPointerList::Position p = list.GetHeadPosition(); p;)
            if (static_cast<CCreatureSpell*>(list.GetNext(p))->m_resRef == CResourceName(name)) ++n;
        return n;
    }
};

// The thief's row has a 2 in the column for level 1. The fighter and the paladin have no row and
// get the default of 1. The second statistic is set for class 6 alone, at twice its level, and is
// 0 for the others.
TEST_F(CreateCharClasses, TheClassSetsTheBackstabMultiplierAndTheDoubledPaladinLevel) {
    struct Case {
        int classId;
        int backstab;
    };
    for (const Case k : {Case{4, 2}, Case{2, 1}, Case{6, 1}}) {
        SCOPED_TRACE(k.classId);
        CGameSprite& c = Applied(k.classId);
        ASSERT_NE(c.m_derivedStats, nullptr);
        const CCreatureStats& stats = c.GetActiveStats();
        EXPECT_EQ(stats.GetStat(CScreenCreateChar::kStatBackstabMultiplier), k.backstab);
        EXPECT_EQ(stats.GetStat(CScreenCreateChar::kStatPaladinDoubleLevel),
                  k.classId == 6 ? 2 * stats.GetFighterLevel(6) : 0);
    }
}

// Abilities are granted when the class choices are finished and not at the class step. Granting
// always begins by taking the old ones away, so finishing twice or cancelling in between cannot
// leave copies behind.
TEST_F(CreateCharClasses, FinishingTheClassChoicesGrantsTheAbilitiesOnceAndCancelTakesThemAway) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Applied(4);
    ASSERT_EQ(c.GetActiveStats().GetClassLevel(4, 4), 1) << "the fixture's thief is of level 1";
    s.m_nCurrentStep = 14;
    UIPushMenu("CHARGEN_PROFICIENCIES");
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 15);
    EXPECT_EQ(Known(c.m_knownInnateSpells[0], "SPCL900"), 1);
    EXPECT_EQ(Copies(c.m_memorizedInnateSpells[0], "SPCL900"), 1);
    EXPECT_EQ(Known(c.m_knownWizardSpells[1], "SPWI201"), 0) << "a level-2 ability";
    // Finishing again takes the abilities away before granting them: still one copy.
    s.FinishClassChoices(c);
    EXPECT_EQ(Copies(c.m_memorizedInnateSpells[0], "SPCL900"), 1);

    // Cancel at the racial enemy resets the class choices.
    s.m_nCurrentStep = 10;
    UIPushMenu("CHARGEN_HATEDRACE");
    s.OnCancelButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 9);
    EXPECT_EQ(Known(c.m_knownInnateSpells[0], "SPCL900"), 0);
    EXPECT_EQ(Copies(c.m_memorizedInnateSpells[0], "SPCL900"), 0);
}

// Three parts on one thief: what learning a spell does to the books, which powers are switched off
// for the class, and how many levels of abilities are granted for a change of level.
TEST_F(CreateCharClasses, KnownSpellsClassAbilityLevelsAndTheClassBoundPowers) {
    CGameSprite& c = Applied(4);
    // An innate power learnt twice: two ready copies and a record of two slots.
    c.ForgetInnateSpells();
    c.SetInnateSpellSlots(0);
    // The second call adds no second entry to the learnt list. It adds another ready copy and
    // raises the slots, so a power that is granted twice can be used twice.
    EXPECT_TRUE(c.AddKnownSpell(CResourceName("SPIN108"), 0));
    EXPECT_TRUE(c.AddKnownSpell(CResourceName("SPIN108"), 0));
    EXPECT_EQ(Known(c.m_knownInnateSpells[0], "SPIN108"), 1);
    EXPECT_EQ(Copies(c.m_memorizedInnateSpells[0], "SPIN108"), 2);
    // The last memorisation record belongs to the innate powers. Its slots have to grow together
    // with the copies, or the second one would have no place.
    const CCreatureSpellSlots* record = c.GetMemorizationRecord(CGameSprite::kMemorizationRecords - 1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_maxSlots, 2);
    EXPECT_EQ(record->m_memorizedCount, 2u);
    EXPECT_FALSE(c.AddKnownSpell(CResourceName("NOSUCH"), 1));
    EXPECT_FALSE(c.AddKnownSpell(CResourceName("SPWI910"), 0)) << "level 10 has no book";

    // The ranger's power is usable only by a ranger.
    c.UpdateClassAbilityFlags();
    auto* copy = static_cast<CCreatureMemorizedSpell*>(c.m_memorizedInnateSpells[0].GetHead());
    EXPECT_NE(copy->m_flags & CCreatureMemorizedSpell::kDisabled, 0u);
    c.m_objectSpecifier.m_class = 12;
    c.UpdateClassAbilityFlags();
    EXPECT_EQ(copy->m_flags & CCreatureMemorizedSpell::kDisabled, 0u);
    c.m_objectSpecifier.m_class = 4;

    // Levels gained as a 16-bit difference: one level lost walks every column, two walk none.
    struct Case {
        int previousLevel;
        int copies;
    };
    // The thief is at level 1. A previous level of 0 is a gain of 1, which grants the column for
    // level 1. A previous level of 1 is no gain. 2 gives -1 and 3 gives -2, the two cases where a
    // level was lost.
    for (const Case k : {Case{0, 1}, Case{1, 0}, Case{2, 1}, Case{3, 0}}) {
        SCOPED_TRACE(k.previousLevel);
        // The books are emptied for each case, so the number of copies comes from this call alone.
        c.ForgetInnateSpells();
        CCreatureStats previous;
        previous.Assign(c.GetActiveStats());
        previous.SetClassLevel(4, 4, k.previousLevel);
        c.AddClassAbilities(previous, 0);
        EXPECT_EQ(Copies(c.m_memorizedInnateSpells[0], "SPCL900"), k.copies);
    }
}

// The dual class has steps of its own, 24 to 27, and its choices wait on the screen until
// ApplyDualClass writes them to the creature. The test first walks the steps, then applies the
// class directly, and ends with the cancels and the two helper tables.
TEST_F(CreateCharClasses, TheDualClassStepsAndTheDualClassedCreature) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Applied(2);
    s.m_nEngineState = CScreenCreateChar::kStateEdit;
    // Points from before the new class was chosen. Done at the class step has to clear this second
    // set, as it is to hold the points of the new class.
    c.SetProficiencySecondary(89, 3, 0);

    // Done at the class choice: the new class's proficiencies.
    s.m_nCurrentStep = 24;
    s.m_nDualClassNewClass = 1;
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 25);
    EXPECT_EQ(Stack(), "CHARGEN_PROFICIENCIES");
    // One point to spend and at most one in a single weapon, both from the mage's columns for the
    // first level. The fighter's columns would give 4 and 2.
    EXPECT_EQ(s.m_nProficiencyPoints, 1);
    EXPECT_EQ(s.m_nProficiencyCap, 1);
    EXPECT_EQ(c.GetProficiencySecondary(89), 0);

    // Done at the proficiencies by the new class.
    struct Case {
        int newClass;
        int next;
        const char* stack;
    };
    // A mage has spells to choose, a fighter has nothing more and goes to the finish, and class 12
    // has a racial enemy. The points are set to 0 for each case, because Done stays closed while
    // any are left.
    for (const Case k : {Case{1, 26, "CHARGEN_CHOOSE_SPELLS"}, Case{2, 27, ""}, Case{12, 10, "CHARGEN_HATEDRACE"}}) {
        SCOPED_TRACE(k.newClass);
        ClearStack();
        UIPushMenu("CHARGEN_PROFICIENCIES");
        s.m_nCurrentStep = 25;
        s.m_nProficiencyPoints = s.m_nThiefSkillPoints = 0;
        s.m_nDualClassNewClass = k.newClass;
        s.OnDoneButtonClick();
        EXPECT_EQ(s.m_nCurrentStep, k.next);
        EXPECT_EQ(Stack(), k.stack);
        if (k.newClass == 1) EXPECT_EQ(s.m_nSpellsToChoose, 2);
    }
    // The high-level abilities return to the level-up.
    ClearStack();
    s.m_nCurrentStep = 29;
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 28);

    // A fighter becoming a mage: fighter/mage with the fighter's level, mage at 1, no experience.
    c.m_storedStats.m_nLevel1 = 3;
    // Marks the effects as changed, so that the refresh rebuilds the derived block and the level
    // of 3 arrives there. ApplyDualClass takes the level to keep from that block.
    c.m_bEffectsChanged = 1;
    c.RefreshState();
    const int fighterLevel = c.GetActiveStats().GetClassLevel(2, 2);
    ASSERT_EQ(fighterLevel, 3);
    c.m_storedStats.m_nXP = 500;
    s.ApplyDualClass(c, 1);
    EXPECT_EQ(c.m_objectSpecifier.m_class, 7);
    EXPECT_EQ(c.m_storedSpecifier.m_class, 7);
    EXPECT_EQ(c.m_storedStats.m_nXP, 0u);
    // The flag 0x8 records that the fighter is the class left behind. Together with the combined
    // class 7 it tells a dual-classed character from one that had both classes from the start.
    EXPECT_NE(c.m_storedStats.m_nFlags & 0x8, 0u);
    EXPECT_EQ(c.GetActiveStats().GetClassLevel(7, 2), fighterLevel);
    EXPECT_EQ(c.GetActiveStats().GetClassLevel(7, 1), 1);

    // Cancelling a level-up in the record screen's run closes the proficiencies and goes back.
    struct Back {
        int step;
        int errorState;
    };
    for (const Back k : {Back{28, 0}, Back{23, 2}, Back{23, 8}, Back{11, 0}}) {
        SCOPED_TRACE(k.step);
        ClearStack();
        // At step 11 the spell choice is put off for later.
        UIPushMenu(k.step == 11 ? "CHARGEN_CHOOSE_SPELLS" : "CHARGEN_PROFICIENCIES");
        s.m_nCurrentStep = k.step;
        s.m_nErrorState = k.errorState;
        s.OnCancelButtonClick();
        EXPECT_EQ(Stack(), "");
        EXPECT_EQ(s.m_nCurrentStep, k.step);
    }

    struct Code {
        int original, added, code;
    };
    // The order of the two classes does not matter for the code: 3 with 12 and 12 with 3 both give
    // 18. A pair that has no combined class, such as 4 with 11, gives 0.
    for (const Code k : {Code{1, 2, 7}, Code{2, 11, 16}, Code{3, 12, 18}, Code{12, 3, 18}, Code{4, 11, 0}})
        EXPECT_EQ(CScreenCreateChar::GetDualClassCode(k.original, k.added), k.code) << k.original << "+" << k.added;
    EXPECT_EQ(CScreenCreateChar::GetDualClassFlag(12), 0x100u);
    EXPECT_EQ(CScreenCreateChar::GetDualClassFlag(5), 0u);
}

// The thief's high-level abilities: a plain one allowed twice, one needing it, one barred to good
// characters, one of a higher level and one the first excludes.
class CreateCharAbilities : public CreateCharClasses {
protected:
    void InstallRules() override {
        CreateCharClasses::InstallRules();
        // The table for a class is found through its abbreviation: TH leads to LUTH. The fighter
        // has a star in its place and therefore no table.
        Install("override/LUAbbr.2da", "2DA V1.0\n*\n        ABBREV\nTHIEF   TH\nFIGHTER *\n");
        Install("override/LUTH.2da",
                "2DA V1.0\n*\n   ABILITY ICON STRREF MIN_LEVEL MAX_LEVEL NUM_ALLOWED PREREQUISITE EXCLUDED_BY "
                "ALIGNMENT_RESTRICT\n"
                "R0 GA_SPCL910 * 1 1 99 2 * * *\n"
                "R1 GA_SPCL911 * 1 1 99 1 GA_SPCL910 * *\n"
                "R2 GA_SPCL912 * 1 1 99 1 * * ALL_GOOD\n"
                "R3 GA_SPCL913 * 1 20 99 1 * * *\n"
                "R4 GA_SPCL914 * 1 1 99 1 * GA_SPCL910 *\n");
    }
    void SetUp() override {
        CreateCharClasses::SetUp();
        g_uiStagingMenu.m_szName = "CHARGEN_HIGH_LEVEL_ABILITIES";
        ASSERT_TRUE(UIFinishMenu());
    }
    // One character for each of the five rows, 1 for a row that can be picked. "10001" means that
    // only the first and the last are open.
    std::string CanAdd() {
        std::string flags;
        for (int i = 1; i <= 5; ++i) flags += Eval("chargen.HLAs[" + std::to_string(i) + "].canAdd") == "true" ? '1' : '0';
        return flags;
    }
};

TEST_F(CreateCharAbilities, TheHighLevelAbilitiesOfferedPickedAndGivenBack) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Applied(4);
    c.m_objectSpecifier.m_alignment = 0x11;
    s.m_nEngineState = CScreenCreateChar::kStateEdit;
    // At level 10 the fourth row, which wants 20, stays closed throughout. The alignment 0x11 is a
    // good one and closes the third.
    s.m_nHLALevel = 10;
    s.m_nHLAsToPick = 2;
    s.m_bNoAddableHLA = 0;
    s.m_nCurrentStep = 28;
    EXPECT_FALSE(s.IsDoneButtonClickable()) << "abilities are left to pick";

    const int top = Top();
    s.OnHighLevelAbilitiesButtonClick();
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(s.m_nCurrentStep, 29);
    EXPECT_EQ(Stack(), "CHARGEN_HIGH_LEVEL_ABILITIES");
    EXPECT_EQ(CanAdd(), "10001") << "prerequisite, alignment and level keep three back";
    EXPECT_EQ(Eval("chargen.HLAs[1].resref"), "SPCL910");
    EXPECT_EQ(Eval("chargen.numHLAs"), "2");

    // The second argument is the direction: 1 picks the row once more and -1 gives one pick back.
    // Both change the count of the row, the number left to pick and the flags of the other rows.
    s.OnHLAButtonClick(1, 1);
    EXPECT_EQ(CanAdd(), "11000") << "the first opens the second and shuts out the last";
    EXPECT_EQ(Eval("chargen.HLAs[1].count"), "1");
    s.OnHLAButtonClick(1, 1);
    EXPECT_EQ(CanAdd(), "00000");
    EXPECT_EQ(Eval("chargen.numHLAs"), "0");
    EXPECT_TRUE(s.IsDoneButtonClickable()) << "nothing left to pick";
    s.OnHLAButtonClick(1, 1);
    EXPECT_EQ(s.m_nHLAPickCount, 2) << "no picks left";

    // One of two picks of a row given back; then the second row's pick loses its prerequisite.
    s.OnHLAButtonClick(1, -1);
    EXPECT_EQ(Eval("chargen.HLAs[1].count"), "1");
    s.OnHLAButtonClick(2, 1);
    EXPECT_EQ(Eval("chargen.HLAs[2].count"), "1");
    // The first row falls to 0, and the pick of the second row goes with it because it needed the
    // first. One click therefore gives back two picks, and the number left is 2 again.
    s.OnHLAButtonClick(1, -1);
    EXPECT_EQ(Eval("chargen.HLAs[2].count"), "0");
    EXPECT_EQ(s.m_nHLAsToPick, 2);
    EXPECT_EQ(s.m_nHLAPickCount, 0);
    s.OnHLAButtonClick(9, 1);
    s.OnHLAButtonClick(0, 1);
    EXPECT_EQ(s.m_nHLAPickCount, 0) << "rows outside the table";

    // A fighter has no table: nothing is listed and the choice counts as settled.
    CGameSprite& f = Applied(2);
    // The table is kept once it has been read. Without the reset the fighter would be shown the
    // thief's rows.
    s.m_pHLATable.reset();
    s.UpdateHLATable(f);
    EXPECT_EQ(s.m_bNoAddableHLA, 1);
}

// A click on a row only marks it and changes the number of picks left. The spell enters the book
// when Done is pressed, so a choice can be taken back freely until then.
TEST_F(CreateCharClasses, PickedSpellsToggleWithinThePicksAndAreLearntAtDone) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Applied(1);
    s.m_nCurrentStep = 11;
    s.m_nSpellLevel = s.m_nMaxSpellLevel = 1;
    c.AddKnownWizardSpell(CResourceName("SPWI103"), 0);
    s.BuildSpellTables(c);
    s.UpdateChooseSpellsTable(c);
    // The rows come in no fixed order, so the script looks for both spells by key and hands their
    // positions back.
    Run("for i, r in ipairs(chargen.choose_spell) do if r.key == 'SPWI101' then pick = i end "
        "if r.key == 'SPWI103' then known = i end end");
    const int pick = std::stoi(Eval("pick"));
    const int known = std::stoi(Eval("known"));
    // A single pick makes the limit visible: one chosen spell takes the count to 0. It is set
    // after the table was built, since the clicks work on this field.
    s.m_nSpellsToChoose = 1;
    const int top = Top();
    s.OnLearnMageSpellButtonClick(known);
    EXPECT_EQ(Eval("chargen.choose_spell[" + std::to_string(known) + "].enabled"), "false") << "known already";
    s.OnLearnMageSpellButtonClick(pick);
    EXPECT_EQ(Eval("chargen.choose_spell[" + std::to_string(pick) + "].enabled"), "true");
    EXPECT_EQ(s.m_nSpellsToChoose, 0);
    EXPECT_EQ(Eval("chargen.extraSpells"), "0");
    s.OnLearnMageSpellButtonClick(pick);
    EXPECT_EQ(s.m_nSpellsToChoose, 1) << "un-chosen, the pick comes back";
    s.OnLearnMageSpellButtonClick(pick);
    s.OnLearnMageSpellButtonClick(0);
    s.OnLearnMageSpellButtonClick(99);
    EXPECT_EQ(Top(), top);

    UIPushMenu("CHARGEN_CHOOSE_SPELLS");
    s.OnDoneButtonClick();
    EXPECT_EQ(Known(c.m_knownWizardSpells[0], "SPWI101"), 1);
    EXPECT_EQ(Known(c.m_knownWizardSpells[0], "SPWI103"), 1);

    // Rows a script got wrong teach nothing: no table, a name past 8 characters, a number.
    Run("chargen.choose_spell = { 'SPWI102', { key = 'SPWI1020X', enabled = true }, { key = 7, enabled = true }, 5 }");
    s.m_nSpellLevel = 1;
    const int before = c.m_knownWizardSpells[0].GetCount();
    s.LearnChosenSpells(c);
    EXPECT_EQ(c.m_knownWizardSpells[0].GetCount(), before);
    s.OnLearnMageSpellButtonClick(1);
    EXPECT_EQ(Top(), top);
}

// In contrast to the spell choice, these clicks take effect at once: the book, the slot record and
// the number left all change together, and the test checks the three after every click.
TEST_F(CreateCharClasses, MemorizingAndGivingBackReturnTheCountsAndAFullLevelRefuses) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Applied(1);
    c.AddKnownWizardSpell(CResourceName("SPWI101"), 0);
    // The memorisation records stand in one array, the priest levels first. The wizard's first
    // level therefore lies at the index kPriestLevels. The record is replaced by one with a single
    // slot, so that the second click finds the level full.
    auto& record = c.m_memorizationInfo[CGameSprite::kPriestLevels];
    record = std::make_unique<CCreatureSpellSlots>();
    record->m_kind = CCreatureSpellSlots::kWizard;
    record->m_maxSlots = record->m_slots = 1;
    s.BuildSpellTables(c);
    s.m_nCurrentStep = 12;
    s.m_nSpellLevel = s.m_nMaxSpellLevel = 1;
    // The title comes first, because it also works out how many slots are free. The table update
    // may then lower that number, which is how the priest's 2 further down becomes 0.
    s.SetMageMemorizeTitle(c);
    s.UpdateMemorizeMageTable(c);
    ASSERT_EQ(s.m_nSpellsToChoose, 1);
    EXPECT_FALSE(s.IsDoneButtonClickable());

    const int top = Top();
    s.OnMemorizeMageSpellButtonClick(1, 1);
    EXPECT_EQ(c.m_memorizedWizardSpells[0].GetCount(), 1);
    EXPECT_EQ(record->m_memorizedCount, 1u);
    EXPECT_EQ(s.m_nSpellsToChoose, 0);
    EXPECT_EQ(Eval("chargen.choose_spell[1].count"), "1");
    EXPECT_TRUE(s.IsDoneButtonClickable());
    s.OnMemorizeMageSpellButtonClick(1, 1);
    EXPECT_EQ(c.m_memorizedWizardSpells[0].GetCount(), 1) << "no free slot";
    EXPECT_EQ(Eval("chargen.choose_spell[1].count"), "1");

    s.OnMemorizeMageSpellButtonClick(1, -1);
    EXPECT_EQ(c.m_memorizedWizardSpells[0].GetCount(), 0);
    EXPECT_EQ(record->m_memorizedCount, 0u);
    EXPECT_EQ(s.m_nSpellsToChoose, 1);
    EXPECT_EQ(Eval("chargen.choose_spell[1].count .. chargen.extraSpells"), "01");
    // Three clicks without effect: a spell that is not memorised, a row that does not exist, and a
    // priest spell for a mage. The number left must stay at 1 after all of them.
    s.OnMemorizeMageSpellButtonClick(1, -1);
    s.OnMemorizeMageSpellButtonClick(2, 1);
    s.OnMemorizePriestSpellButtonClick(1, 1);
    EXPECT_EQ(s.m_nSpellsToChoose, 1) << "nothing to give back, no such row, no priest spell known";
    EXPECT_EQ(Top(), top);

    // Priest slots at a level where no prayer is known leave nothing to memorise: Done is open.
    auto& prayers = c.m_memorizationInfo[0];
    prayers = std::make_unique<CCreatureSpellSlots>();
    prayers->m_kind = CCreatureSpellSlots::kPriest;
    prayers->m_maxSlots = prayers->m_slots = 2;
    s.m_nCurrentStep = 13;
    s.SetPriestMemorizeTitle(c);
    EXPECT_EQ(s.m_nSpellsToChoose, 2);
    s.UpdateMemorizePriestTable(c);
    // Without this correction Done would wait for two prayers that nobody can choose, and the
    // player could not leave the step.
    EXPECT_EQ(s.m_nSpellsToChoose, 0);
    EXPECT_EQ(Eval("chargen.extraSpells"), "0");
    EXPECT_TRUE(s.IsDoneButtonClickable());
}

}  // namespace

// Weapon slots 10-13 (a fighter has four, a fighter/mage two), backpack slots 20-21.
class CreateCharItems : public CreateCharClasses {
protected:
    void InstallRules() override {
        CreateCharClasses::InstallRules();
        Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                                         "WEAPONS 14 10 4 10 10\nPACK 12 20 2 20 20\nFISTS 9 30 1 30 -1\n");
        Install("override/NUMWSLOT.2da", "2DA V1.0\n0\n SLOTS\nFIGHTER 4\nMAGE 2\nFIGHTER_MAGE 2\n");
        // The three weapons differ in the flags that decide whether they can be moved. BLADE has
        // 0x4 and can leave its slot. GRIMBLAD has 0x10 as well, and FIXED lacks the 0x4, and both
        // of these are expected to stay where they are.
        for (const auto& [name, flags] : {std::pair{"BLADE", 0x4u}, std::pair{"GRIMBLAD", 0x14u}, std::pair{"FIXED", 0u}}) {
            SItemFile item;
            item.m_header.m_nItemType = 20;
            item.m_header.m_dwFlags = flags;
            Install(std::string("override/") + name + ".itm", test::Text(WriteItemFile(item)));
        }
    }
    // The slot takes over the new item and releases the one it held before, so a slot can be
    // filled again without emptying it first.
    static void Put(CGameSprite& c, int slot, const char* name) {
        auto* item = new CItemInstance();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        c.m_inventory[slot].reset(item);
    }
    static std::string Held(CGameSprite& c, int slot) {
        const CItemInstance* item = c.GetItemInSlot(slot);
        return item ? std::string(item->GetResRef().GetText().c_str()) : std::string("-");
    }
};

// A class with fewer weapon slots leaves weapons where they may not be. CheckEquippedItems answers
// 0 when everything fits, 3 when the surplus can be moved and 2 when a weapon cannot leave its
// slot. Done acts on that answer.
TEST_F(CreateCharItems, FinishingTheDualClassChecksTheWeaponSlotsAndMovesWhatNoLongerFits) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Applied(2);
    s.m_nEngineState = CScreenCreateChar::kStateEdit;
    Run("function popupInfo(n) shown = n end");
    EXPECT_EQ(s.CheckEquippedItems(c, 2), 0) << "an empty inventory";

    // The fighter/mage has two weapon slots: the blades in the third and fourth are surplus.
    for (const int slot : {10, 12, 13}) Put(c, slot, "BLADE");
    EXPECT_EQ(s.CheckEquippedItems(c, 2), 0);
    EXPECT_EQ(s.CheckEquippedItems(c, 7), 3);
    EXPECT_EQ(c.m_objectSpecifier.m_class, 2) << "asked as the other class, the creature keeps its own";

    // One that cannot leave its slot blocks the dual class: nothing changes.
    struct Stuck {
        const char* item;
        uint32_t instanceFlags;
    };
    for (const Stuck k : {Stuck{"GRIMBLAD", 0}, Stuck{"FIXED", 0}, Stuck{"BLADE", 0x8}}) {
        SCOPED_TRACE(k.item);
        Put(c, 13, k.item);
        // The flags of the single item count as well as those of its kind: the third case is an
        // ordinary BLADE that is stuck only because of the 0x8 on this one.
        c.GetItemInSlot(13)->m_dwFlags = k.instanceFlags;
        EXPECT_EQ(s.CheckEquippedItems(c, 7), 2);
        ClearStack();
        UIPushMenu("CHARGEN_DUALCLASS");
        // Step 27 is the finish of the dual class. The pending class 1 together with the fighter's
        // 2 makes the combined class 7, which has two weapon slots.
        s.m_nCurrentStep = 27;
        s.m_nDualClassNewClass = 1;
        Run("shown = nil");
        s.OnDoneButtonClick();
        // The message goes out through the script function popupInfo, which the test replaced with
        // one that keeps the number. It is cleared before each Done, so an old message cannot pass
        // for a new one.
        EXPECT_EQ(Eval("shown"), std::to_string(0xF00368));
        EXPECT_EQ(s.m_nCurrentStep, 27);
        EXPECT_EQ(c.m_objectSpecifier.m_class, 2);
        EXPECT_EQ(Stack(), "CHARGEN_DUALCLASS");
    }
    EXPECT_EQ(s.CheckEquippedItems(c, 2), 0) << "inside the fighter's four slots nothing is stuck";

    // Movable surplus: announced, the dual class ends at once and the blades go to the backpack.
    Put(c, 13, "BLADE");
    // A quick button points to the third surplus slot. When the blade moves, the button must not
    // go on pointing to an empty slot, so it is expected to be cleared to -1.
    c.m_quickButtons.m_weapons[3].m_ref.m_slot = 13;
    c.m_quickButtons.m_weapons[3].m_count = 1;
    ClearStack();
    UIPushMenu("CHARGEN_DUALCLASS");
    UIPushMenu("CHARGEN_PROFICIENCIES");
    Run("shown = nil");
    s.OnDoneButtonClick();
    EXPECT_EQ(Eval("shown"), std::to_string(0xF0040A));
    EXPECT_EQ(s.m_nErrorState, 0);
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(c.m_objectSpecifier.m_class, 7);
    // Slots 10, 12, 13, 20 and 21 in one string. The blade in slot 10 stays, 12 and 13 are empty,
    // and both places of the backpack are now taken.
    EXPECT_EQ(Held(c, 10) + Held(c, 12) + Held(c, 13) + Held(c, 20) + Held(c, 21), "BLADE--BLADEBLADE");
    EXPECT_EQ(c.m_quickButtons.m_weapons[3].m_ref.m_slot, -1) << "the button left with the blade";

    // A full backpack: the next surplus weapon goes to the ground at the creature's feet.
    Put(c, 12, "BLADE");
    const size_t dropped = c.m_dropped.size();
    s.MoveUnusableItems(c);
    EXPECT_EQ(Held(c, 12), "-");
    EXPECT_EQ(c.m_dropped.size(), dropped + 1);
}

// The typed name becomes a file name in stages: blanks at the ends go, characters that a path
// cannot carry become underscores, and eight characters are kept. CON, PRN and AUX are device
// names on Windows in any letter case and get an underscore added, while "console" only begins
// like one and stays.
TEST(CreateCharExportName, TrimmedCutToEightAndSafe) {
    struct Case {
        const char* typed;
        const char* written;
    };
    for (const Case k : {Case{"CON", "CON_"}, Case{"  prn ", "prn_"}, Case{"Aux", "Aux_"}, Case{"console", "console"},
                         Case{"a.b?c:d<e>f|g", "a_b_c_d_"}, Case{"../../x", "______x"}, Case{"q*r\"s\\t", "q_r_s_t"},
                         Case{"Ilsabeth Varn", "Ilsabeth"}})
        EXPECT_EQ(std::string(CScreenCreateChar::MakeExportFileName(k.typed).c_str()), k.written) << k.typed;
}

// The finished file is read back byte by byte and compared with an image that the creature wrote
// just before. The two cases use the same file name, so the second also shows that an old
// biography file is taken away.
TEST_F(CreateCharSteps, DoneAtTheExportWritesTheCharacterFileAndReturnsToTheStart) {
    namespace fs = std::filesystem;
    m_app->m_pEngineStart = std::make_unique<CScreenStart>();
    const fs::path folder = dimmResolvePath("home:/characters");
    // The file of that name in any letter case; empty when there is none.
    auto read = [&](std::string file) {
        std::transform(file.begin(), file.end(), file.begin(), ::tolower);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            std::string found = entry.path().filename().string();
            std::transform(found.begin(), found.end(), found.begin(), ::tolower);
            if (found != file) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        return std::string();
    };
    struct Case {
        uint32_t xp;
        uint32_t biography;
        const char* version;
    };
    // 2950000 is the last value written as version 2.0, and one point more gives 2.1. The second
    // case has no biography, which 0xFFFFFFFF stands for.
    for (const Case k : {Case{2950000, 0xF0026A, "V2.0"}, Case{2950001, 0xFFFFFFFF, "V2.1"}}) {
        SCOPED_TRACE(k.xp);
        CGameSprite& c = Built(2, 1, 20);
        CScreenCreateChar& s = Screen();
        s.m_nEngineState = CScreenCreateChar::kStatePregenerate;
        c.m_name = "A name of forty characters, all of them.";
        c.m_storedStats.m_nXP = k.xp;
        c.m_storedStats.m_soundSet[74] = k.biography;
        c.m_quickButtons.m_weapons[1].m_ref.m_slot = 9;
        c.m_quickButtons.m_spells[2].m_ref.m_spellResRef = CResourceName("SPWI201");
        std::vector<uint8_t> image;
        int16_t facing = 0;
        // Taken before Done, because the run ends there and the creature is gone afterwards. The
        // file must end with exactly these bytes.
        c.WriteCreatureFile(image, facing, 0);
        UIPushMenu("CHARGEN_EXPORT");
        Run("chargenExportCharacterEdit = '  con  '");
        s.OnDoneButtonClick();
        EXPECT_EQ(Stack(), "");
        EXPECT_EQ(Character(), nullptr) << "the run ended";
        EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineStart());
        EXPECT_EQ(m_app->GetEngineStart()->m_nEngineState, 1);

        const std::string chr = read("CON_.CHR");
        ASSERT_EQ(chr.size(), 100 + image.size());
        EXPECT_EQ(chr.substr(0, 8), std::string("CHR ") + k.version);
        EXPECT_EQ(chr.substr(8, 32), "A name of forty characters, all ") << "32 bytes, no terminating zero";
        // The four bytes at 0x28 hold the length of the header, lowest byte first. The letter d is
        // 100, which agrees with the offset at which the creature's image begins.
        EXPECT_EQ(chr.substr(0x28, 4), std::string("d\0\0\0", 4));
        // The weapon buttons begin at 0x30 with two bytes each, so button 1 is at 0x32. The names
        // of the quick spells begin at 0x40 with eight bytes each, and the third one is at 0x50.
        EXPECT_EQ(uint8_t(chr[0x30 + 2]), 9);
        EXPECT_EQ(chr.substr(0x40 + 16, 8), "SPWI201" + std::string(1, '\0'));
        EXPECT_EQ(chr.substr(100), std::string(image.begin(), image.end()));
        const std::string bio = read("CON_.BIO");
        EXPECT_EQ(bio, k.biography == 0xF0026A ? "male " + std::to_string(0xF0026A) : "")
            << "an empty biography writes none and removes the older one";
    }
}

// The list is made from the files in the characters folder, and building it clears both the
// selection and the typed name. A click on an entry copies its name into the edit field, so the
// player can overwrite that file.
TEST_F(CreateCharSteps, TheExportListOffersTheCharacterFilesAndASelectionNamesOne) {
    ASSERT_TRUE(dimmWriteResourceFile("home:/characters", "ORWEN", CScreenCreateChar::kCharacterFileType, "x", 1));
    CScreenCreateChar& s = Screen();
    Built(2, 1, 18);
    Run("chargenExportCharacterEdit = 'typed'");
    const int top = Top();
    s.PrepareExportList();
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(s.m_nImportSelection, -1);
    EXPECT_EQ(Eval("#list_GUICG_21_2 .. list_GUICG_21_2[1] .. '|' .. chargenExportCharacterEdit .. '|'"), "1ORWEN||");
    s.OnCharacterExportItemSelect(0);
    EXPECT_EQ(Eval("chargenExportCharacterEdit"), "ORWEN");
    // Indexes outside the list leave the name as it was. -1 is the value for no selection and has
    // to be stored as such.
    s.OnCharacterExportItemSelect(7);
    s.OnCharacterExportItemSelect(-5);
    EXPECT_EQ(Eval("chargenExportCharacterEdit"), "ORWEN") << "an index outside the list names nothing";
    s.OnCharacterExportItemSelect(-1);
    EXPECT_EQ(s.m_nImportSelection, -1);
}

// The dual class as the player makes it: the record's button opens generation's class step, and
// its Done buttons walk the proficiencies, the spells and the finish back to the record.
class CreateCharDualClass : public CreateCharItems {
protected:
    void InstallRules() override {
        CreateCharItems::InstallRules();
        // Takes the place of the table of the same name that the base fixture installed, so it
        // must come after the call above. The row DUALCLASS allows the human and refuses the elf.
        Install("override/CLSRCREQ.2da", "2DA V1.0\n0\n          HUMAN ELF\nMAGE      1     1\nFIGHTER   1     1\n"
                                         "CLERIC    1     1\nTHIEF     1     1\nDUALCLASS 1     0\n");
        Install("override/DualClas.2da", "2DA V1.0\n0\n        FIGHTER CLERIC MAGE\nFIGHTER 0       1      1\n");
        // The class being left asks for strength 15, and the table below asks for intelligence 17
        // in a new mage. The test gives the fighter 16 and 17, so the second condition is met with
        // nothing to spare.
        Install("override/AbDCScRq.2da", "2DA V1.0\n0\n        MIN_STR MIN_DEX MIN_CON MIN_INT MIN_WIS MIN_CHR\n"
                                         "FIGHTER 15      0       0       0       0       0\n");
        Install("override/AbDCDsRq.2da", "2DA V1.0\n0\n        MIN_STR MIN_DEX MIN_CON MIN_INT MIN_WIS MIN_CHR\n"
                                         "MAGE    0       0       0       17      0       0\n");
        Install("override/MxSplWiz.2da", "2DA V1.0\n0\n  1 2\n1 1 0\n2 2 0\n3 2 1\n");
    }
};

// The whole way in one piece, through the buttons alone: after the setup no step and no pending
// class is written by hand. That shows the steps fit together, where the other tests set up each
// one separately.
TEST_F(CreateCharDualClass, AFighterOfLevelThreeBecomesAFighterThreeMageOneWithNoExperience) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Applied(2);
    c.m_storedStats.m_nSTR = 16;
    c.m_storedStats.m_nINT = 17;
    c.m_storedStats.m_nLevel1 = 3;
    c.m_storedStats.m_nXP = 4000;
    c.m_bEffectsChanged = 1;
    c.RefreshState();
    ASSERT_EQ(c.GetActiveStats().GetClassLevel(2, 2), 3);
    // The record screen works on a party member, so the character has to stand in a slot before
    // its portrait can be clicked.
    ASSERT_EQ(Game().AddCharacterToParty(c.m_id, 0), 1);
    m_app->m_pEngineCharacter = std::make_unique<CScreenCharacter>();
    CScreenCharacter& record = *m_app->GetEngineCharacter();
    m_app->SelectEngine(&record);
    record.OnPortraitLClick(0);
    ASSERT_TRUE(record.IsDualClassButtonClickable());

    record.OnDualClassButtonClick();
    EXPECT_EQ(m_app->GetActiveEngine(), &s);
    EXPECT_EQ(s.m_nCurrentStep, CScreenCreateChar::kStepDualClass);
    EXPECT_EQ(Stack(), "CHARGEN_DUALCLASS");
    s.OnClassSelectButtonClick(1);
    ASSERT_TRUE(s.IsDoneButtonClickable());
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, CScreenCreateChar::kStepDualClassProficiencies);
    // The class menu remains underneath while the later steps open and close over it. It goes when
    // the dual class is finished, and the stack is empty at the end.
    EXPECT_EQ(Stack(), "CHARGEN_DUALCLASS,CHARGEN_PROFICIENCIES");
    // The mage's first proficiency point, spent on the blade.
    EXPECT_EQ(s.m_nProficiencyPoints, 1);
    s.OnProficiencyPlusMinusButtonClick(89, true);
    EXPECT_EQ(s.m_nProficiencyPoints, 0);
    // The point goes to the second set, which belongs to the new class. The fighter's own points
    // are kept apart from it.
    EXPECT_EQ(c.GetProficiencySecondary(89), 1);
    ASSERT_TRUE(s.IsDoneButtonClickable());
    s.OnDoneButtonClick();

    // The mage's two first spells, picked from the level's list.
    EXPECT_EQ(s.m_nCurrentStep, 26);
    EXPECT_EQ(Stack(), "CHARGEN_DUALCLASS,CHARGEN_CHOOSE_SPELLS");
    EXPECT_EQ(s.m_nSpellsToChoose, 2);
    EXPECT_FALSE(s.IsDoneButtonClickable());
    Run("picks = {} for i, r in ipairs(chargen.choose_spell) do if r.key == 'SPWI101' or r.key == 'SPWI103' then "
        "picks[#picks + 1] = i end end");
    ASSERT_EQ(Eval("#picks"), "2");
    // Both picks are needed, since Done stays closed until the number left is 0. The clicks use
    // the positions found by key, as the order of the rows is not fixed.
    s.OnLearnMageSpellButtonClick(std::stoi(Eval("picks[1]")));
    s.OnLearnMageSpellButtonClick(std::stoi(Eval("picks[2]")));
    ASSERT_TRUE(s.IsDoneButtonClickable());
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nCurrentStep, 27);
    ASSERT_TRUE(s.IsDoneButtonClickable());
    s.OnDoneButtonClick();

    // Finishing returns to the record screen that opened the step and not to party creation, where
    // a new character would go.
    EXPECT_EQ(m_app->GetActiveEngine(), &record);
    EXPECT_EQ(Stack(), "");
    EXPECT_EQ(c.m_objectSpecifier.m_class, 7);
    EXPECT_EQ(c.m_storedSpecifier.m_class, 7);
    EXPECT_EQ(c.m_storedStats.m_nXP, 0u);
    EXPECT_NE(c.m_storedStats.m_nFlags & 0x8, 0u) << "the fighter's class is the one put aside";
    EXPECT_EQ(c.GetActiveStats().GetClassLevel(7, 2), 3);
    EXPECT_EQ(c.GetActiveStats().GetClassLevel(7, 1), 1);
    // The spells picked at the spell step stay in the book, with the mage's first slots.
    EXPECT_EQ(Known(c.m_knownWizardSpells[0], "SPWI101"), 1);
    EXPECT_EQ(Known(c.m_knownWizardSpells[0], "SPWI103"), 1);
    // The record for the mage's first spell level, right after those for the priest. It has slots
    // because the table gives a mage of level 1 one spell of level 1.
    const auto& slots = c.m_memorizationInfo[CGameSprite::kPriestLevels];
    ASSERT_NE(slots, nullptr);
    EXPECT_GT(slots->m_maxSlots, 0);
    EXPECT_FALSE(record.IsDualClassButtonClickable()) << "dual-classed once";
}
