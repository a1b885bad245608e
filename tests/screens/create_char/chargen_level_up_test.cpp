// The level-up of the character generation screen over a real game, a real script state with the
// binding package and rule tables written here: the gains, the two texts against golden files, the
// finish by the equipped items, the cancel back to the snapshot, starting experience, the new
// character's points, the proficiency buttons, the starting weapon and the spell picks.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "game/game_fixture.h"
#include "creature/records/creature_base_stats.h"
#include "creature/casting/creature_spells.h"
#include "effects/active_effect.h"
#include "effects/effect_list.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/create_char/screen_create_char.h"
#include "support/lua_eval.h"
#include "support/test_paths.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/ui_menu.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"

namespace {

// The labels the level-up texts use, as short readable words.
const std::pair<int32_t, const char*> kLabels[] = {
    {0xF00449, "Level gained"},   {0xF00481, "Former class back"}, {0xF00330, "Proficiency points"},
    {0xF00749, "Points banked"},  {0xF0074D, "Saves improve"},     {0xF003AC, "Death"},
    {0xF004D3, "Wands"},          {0xF00473, "Polymorph"},         {0xF0035F, "Breath"},
    {0xF004AE, "Spells"},         {0xF004BE, "THAC0"},             {0xF0074C, "Better THAC0"},
    {0xF0032B, "Sorcerer slots"}, {0xF0032E, "Priest slots"},      {0xF0032D, "Wizard slots"},
    {0xF00448, "New slots"},      {0xF0074E, "More prayers"},      {0xF0074B, "More spells"},
    {0xF0033B, "Backstab"},       {0xF0043C, "Lay on hands"},      {0xF0032F, "Skill points"},
    {0xF0074A, "skill points"},   {0xF00748, "ability points"},    {0xF0032C, "Hit points"},
    {0xF00747, "hit points"},     {0xF0074F, "constitution points"}, {0xF0044E, "Lore"},
    {0xF004BB, "THAC0"},          {0xF00469, "Attacks"},           {0xF0044D, "Lore"},
    {0xF00483, "Reputation"},     {0xF00325, "Sneak attack"},      {0xF003A6, "Crippling strike"},
    {0xF0033C, "Backstab"},       {0xF004C8, "Turn undead"},       {0xF0043D, "Lay on hands"},
    {0xF004A0, "Saving throws"},  {0xF0049C, "Death"},             {0xF0049F, "Wands"},
    {0xF0049D, "Polymorph"},      {0xF0049B, "Breath"},            {0xF0049E, "Spells"},
    {0xF00368, "Stuck"},          {0xF00384, "Items move"},        {0xF0040A, "Weapons move"},
    {0xF003D0, "Class record"}, {0xF00123, "No more stars"},  {0xF00494, "Spells later"},      {0xF00744, "Lore"}, {0xF00721, "Staff grows"},
};
// Plain references after the engine strings' texts.
constexpr int32_t kReputationText = 90;

// Fixture that holds a running game, one creation screen and a Lua state for each test. A test
// makes a character with Member, which leaves it current on the screen, then either opens the
// level-up with StartLevelUp or calls a single step of the screen directly. Character() looks the
// creature up by the screen's current id, so after a second Member call it means the newer one.
class LevelUp : public test::GameTest {
protected:
    // The order matters: the base creature, the strings and the rule tables are written to disk
    // before Start brings the game up, and the string table is opened and remapped only once the
    // application exists.
    void SetUp() override {
        GameTest::SetUp();
        // The engine mode is a global that the tests overwrite, so the old value is kept here and
        // put back in TearDown.
        m_nOldMode = g_nEngineMode;
        SCreatureFile base;
        base.HitPoints(30, 30).Animation(0x6100).Level(1, 12).Identity(2, 1, 1, 2, 0, 1, 0x22);
        // The tests place items in slots up to 31, the second fist slot of ITMSLOTS, which lies
        // inside these 38.
        base.m_header.m_storedStats.m_nItemSlotCount = 38;
        Install("override/CHARBASE.cre", test::Text(WriteCreatureFileImage(base)));
        InstallStrings();
        InstallTables();
        Start();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        // An engine string is found by its reference less kEngineStringBase, which is the index
        // into m_remap; the value there is the entry in the installed dialog.tlk.
        m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(m_remap.size()), m_remap.data());
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        // The menus are registered with a name and nothing else, which is enough for the screen to
        // push them and for UIIsMenuOnStack to find them.
        for (const char* name : {"CHARGEN", "CHARGEN_PROFICIENCIES", "CHARGEN_CHOOSE_SPELLS", "CHARGEN_HIGH_LEVEL_ABILITIES"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        OpenScriptPackage(L);
        // The stubs stand in for the menu scripts. The popups only store their arguments in
        // globals, so a test reads which message was shown or asked and which button names and
        // functions came with it; nothing is confirmed by itself.
        Run("chargen = { ability = { {}, {}, {}, {}, {}, {} } } "
            "function popupInfo(n) shown = n end "
            "function popup2Button(n, a, fa, b, fb) asked = n; first = a; second = b; confirm = fa; refuse = fb end "
            "function Velmora_SetBackground() end");
        // A reputation of 120 divided by 10 is row 12 of RepTxt, the one row that names a text:
        // reference 90, "Trusted".
        Game().m_nReputation = 120;
    }
    // The application goes first, then the menu and input globals are cleared so that no menu
    // stays on the stack for the next test, and the base fixture is taken down last.
    void TearDown() override {
        g_nEngineMode = m_nOldMode;
        m_app.reset();
        UIClearMenus();
        UIResetInputState();
        GameTest::TearDown();
    }
    // Each label is appended to the table and its reference is mapped to the place it got: the
    // first one, 0xF00449, goes to entry 1. References that are not in kLabels keep the value 0
    // and so lead to entry 0, which has no label.
    void InstallStrings() {
        std::vector<CStringTableSource> sources(1);
        m_remap.assign(0x800, 0);
        for (const auto& [reference, text] : kLabels) {
            m_remap[size_t(reference - CStringTable::kEngineStringBase)] = int32_t(sources.size());
            sources.push_back({text, "", 0, 0, false});
        }
        // Plain references: the reputation text and the class names.
        ASSERT_LT(sources.size(), size_t(kReputationText));
        // The labels fill the entries from 1 up; blanks follow as far as entry 99, so that the
        // reputation text can sit at its fixed reference. The assertion above makes sure no label
        // has already taken that place.
        sources.resize(100, {"", "", 0, 0, false});
        sources[kReputationText] = {"Trusted", "", 0, 0, false};
        Install("lang/en_US/dialog.tlk", test::Text(WriteStringTable(sources)));
    }
    // Virtual because SetUp calls it before the game starts: a derived fixture can add tables or
    // replace some of these in time for the rules to load them.
    virtual void InstallTables() {
        // The columns are the experience at which a level begins. A fighter with exactly 2000
        // counts as level 2, which is why the tests give a character the bare threshold.
        Install("override/XPLEVEL.2da", "2DA V1.0\n-1\n        1 2 3\nFIGHTER 0 2000 4000\nTHIEF 0 1250 2500\n"
                                        "MAGE 0 2500 5000\nRANGER 0 2250 4500\nBARD 0 1250 2500\nPALADIN 0 2250 4500\n");
        Install("override/HPCLASS.2da", "2DA V1.0\n*\n        TABLE\nFIGHTER HPFIGHT\nTHIEF HPTHIEF\nMAGE HPMAGE\n"
                                        "RANGER HPFIGHT\nBARD HPTHIEF\nPALADIN HPFIGHT\nFIGHTER_THIEF HPFIGHT\n");
        // Rolls without sides: the modifier plus one for each roll, so the gains are fixed.
        Install("override/HPFIGHT.2da", "2DA V1.0\n0\n  SIDES ROLLS MODIFIER\n1 0 0 10\n2 0 0 7\n3 0 0 7\n");
        Install("override/HPTHIEF.2da", "2DA V1.0\n0\n  SIDES ROLLS MODIFIER\n1 0 0 6\n2 0 0 4\n3 0 0 4\n");
        // The row for level 2 is all zeros, yet the tests expect a mage to gain 1 hit point there,
        // so that 1 is a minimum and not a table value.
        Install("override/HPMAGE.2da", "2DA V1.0\n0\n  SIDES ROLLS MODIFIER\n1 0 1 3\n2 0 0 0\n3 0 0 0\n");
        // Column 1 equals the saves that Member stores: 14, 16, 15, 17 and 17. At level 2 a
        // fighter improves in four of them, while POLY stays at 15.
        Install("override/SAVEWAR.2da", "2DA V1.0\n20\n       1  2\nDEATH 14 13\nWANDS 16 15\nPOLY 15 15\n"
                                        "BREATH 17 16\nSPELL 17 16\n");
        Install("override/SAVEROG.2da", "2DA V1.0\n20\n       1  2\nDEATH 13 13\nWANDS 14 13\nPOLY 12 12\n"
                                        "BREATH 16 16\nSPELL 15 14\n");
        Install("override/SAVEWIZ.2da", "2DA V1.0\n20\n       1  2\nDEATH 14 14\nWANDS 11 10\nPOLY 13 13\n"
                                        "BREATH 15 15\nSPELL 12 11\n");
        Install("override/THAC0.2da", "2DA V1.0\n20\n        1  2\nFIGHTER 20 19\nTHIEF 20 20\nMAGE 20 20\nRANGER 20 19\n"
                                      "BARD 20 20\n");
        Install("override/Backstab.2da", "2DA V1.0\n1\n      1 2\nTHIEF 2 2\n");
        Install("override/LORE.2da", "2DA V1.0\n0\n       RATE\nTHIEF 3\nMAGE 3\nFIGHTER 1\nBARD 10\n");
        // START_POINTS and LEVEL_POINTS feed the skill point sums checked below, such as the
        // bard's 20 and 15.
        Install("override/thiefskl.2da", "2DA V1.0\n0\n       START_POINTS LEVEL_POINTS\nTHIEF 40 25\nBARD 20 15\n"
                                         "RANGER 0 0\nFIGHTER 0 0\nMAGE 0 0\n");
        // Percentages of a skill that the class keeps. A thief's 20 in pick pockets becomes 10,
        // and 50 in open locks becomes 37 after truncation.
        Install("override/thiefscl.2da", "2DA V1.0\n0\n                THIEF FIGHTER MAGE BARD RANGER\n"
                                         "PICK_POCKETS    50 0 0 100 0\nOPEN_LOCKS      75 0 0 0 0\n"
                                         "FIND_TRAPS      50 0 0 0 0\nMOVE_SILENTLY   50 0 0 0 100\n"
                                         "HIDE_IN_SHADOWS 50 0 0 0 100\nDETECT_ILLUSION 50 0 0 0 0\n"
                                         "SET_TRAPS       50 0 0 100 0\n");
        // No race or dexterity bonuses.
        Install("override/SKillRac.2da", "2DA V1.0\n0\n      PICK_POCKETS OPEN_LOCKS FIND_TRAPS STEALTH HIDE_IN_SHADOWS "
                                         "DETECT_ILLUSION SET_TRAPS\nHUMAN 0 0 0 0 0 0 0\n");
        // The only row is for a dexterity of 12, the value Member gives its characters.
        Install("override/SkillDex.2da", "2DA V1.0\n0\n   PICK_POCKETS OPEN_LOCKS FIND_TRAPS STEALTH HIDE_IN_SHADOWS "
                                         "DETECT_ILLUSION SET_TRAPS\n12 0 0 0 0 0 0 0\n");
        // A bard's pick pockets come from this table by level and replace the stored value: at
        // level 2 the 20 set by Member becomes 15.
        Install("override/SkillBrd.2da", "2DA V1.0\n0\n  PICK_POCKETS\n1 10\n2 15\n3 20\n");
        Install("override/SkillRng.2da", "2DA V1.0\n0\n  MOVE_SILENTLY\n1 15\n2 21\n3 27\n");
        // FIRST_LEVEL is what a new character may spend and RATE the number of levels for one more
        // point. At level 2 a fighter with rate 2 gains one; a bard or thief with rate 4 gains
        // none.
        Install("override/Profs.2da", "2DA V1.0\n0\n        FIRST_LEVEL RATE\nFIGHTER 4 2\nTHIEF 2 4\nMAGE 1 6\n"
                                      "RANGER 4 2\nBARD 2 4\nPALADIN 4 2\n");
        // The cap on stars in one proficiency. It applies together with the class columns of
        // WeapProf: a new ranger may have 5 stars of SHORTBLADE there but is stopped at 2 here.
        Install("override/ProfsMax.2da", "2DA V1.0\n0\n        FIRST_LEVEL OTHER_LEVELS\nFIGHTER 2 5\nTHIEF 1 1\n"
                                         "MAGE 1 1\nRANGER 2 2\nBARD 1 1\n");
        // The eight rows with the ids 1 to 8 come first, yet the list given to the script starts
        // at SHORTBLADE: the tests read proficiency 89 as entry 1. A 0 in a class column means
        // that the class cannot take the proficiency at all, as with LONGBOW for a mage.
        Install("override/WeapProf.2da",
                "2DA V1.0\n0\n            ID NAME DESC MAGE FIGHTER CLERIC THIEF BARD PALADIN DRUID RANGER\n"
                "STYLE_A     1  0    0    0    0       0      0     0    0       0     0\n"
                "STYLE_B     2  0    0    0    0       0      0     0    0       0     0\n"
                "STYLE_C     3  0    0    0    0       0      0     0    0       0     0\n"
                "STYLE_D     4  0    0    0    0       0      0     0    0       0     0\n"
                "RESERVE_A   5  0    0    0    0       0      0     0    0       0     0\n"
                "RESERVE_B   6  0    0    0    0       0      0     0    0       0     0\n"
                "RESERVE_C   7  0    0    0    0       0      0     0    0       0     0\n"
                "RESERVE_D   8  0    0    0    0       0      0     0    0       0     0\n"
                "SHORTBLADE  89 0    0    1    5       0      2     2    5       0     5\n"
                "LONGBOW     104 0   0    0    5       0      1     1    5       0     5\n"
                "TWOWEAPON   114 0   0    0    3       0      0     0    0       0     3\n");
        // Rows are mage levels, columns spell levels. Level 1 has one slot of the first spell
        // level, the same slot that Member gives a mage.
        Install("override/MXSPLWIZ.2da", "2DA V1.0\n0\n   1 2 3\n1  1 0 0\n2  2 1 0\n3  3 1 0\n");
        // Rows by reputation / 10, the twelfth one named.
        std::string reputation = "2DA V1.0\n0\n   TEXT\n";
        // Every row from 0 to 20 exists, but the others point at reference 0, so "Trusted" in a
        // text proves that row 12 was read.
        for (int row = 0; row <= 20; ++row)
            reputation += std::to_string(row) + " " + std::to_string(row == 12 ? kReputationText : 0) + "\n";
        Install("override/RepTxt.2da", reputation);
        Install("override/CLASTEXT.2da", "2DA V1.0\n-1\n     CLASSID KITID MIXED DESCSTR FALLEN\nMAGE 1 16384 51 0 0\n"
                                         "FIGHTER 2 16384 52 0 0\nTHIEF 4 16384 53 0 0\n");
        // The names are item files installed below. The "*" is an empty cell, so a mage has no
        // starting weapon.
        Install("override/STWEAPON.2da", "2DA V1.0\n*\n        WEAPON\nFIGHTER BLADE\nTHIEF HEAVY\nMAGE *\n");
        // After the group number come the first slot and the length: weapons take slots 10 to 13,
        // the pack 20 and 21, and the fists 30 and 31. The slot numbers used in the tests all come
        // from here.
        Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                                         "WEAPONS 14 10 4 10 10\nPACK 12 20 2 20 20\nFISTS 9 30 2 30 -1\n");
        // How many of the four weapon slots a class may use. A thief has two, slots 10 and 11, so
        // an item in slot 12 has to leave at the level-up.
        Install("override/NUMWSLOT.2da", "2DA V1.0\n0\n SLOTS\nFIGHTER 4\nMAGE 1\nTHIEF 2\n");
        SItemFile blade;
        blade.m_header.m_nItemType = 20;
        // Member's strength of 16 meets this 9 but not the 18 of HEAVY below; that difference
        // decides between the hand and the pack.
        blade.m_header.m_nMinStrength = 9;
        blade.m_header.m_dwFlags = 0x4;
        blade.m_abilities.resize(1);
        blade.m_abilities[0].m_nType = 1;
        Install("override/BLADE.itm", test::Text(WriteItemFile(blade)));
        SItemFile heavy = blade;
        heavy.m_header.m_nMinStrength = 18;
        Install("override/HEAVY.itm", test::Text(WriteItemFile(heavy)));
        SItemFile cursed = blade;
        // The flags are replaced, not added to: GRIM has 0x10 and lacks the 0x4 of BLADE. The
        // tests expect it to be stuck in its slot.
        cursed.m_header.m_dwFlags = 0x10;
        Install("override/GRIM.itm", test::Text(WriteItemFile(cursed)));
        // The innate spell that the dual-class test looks for once the level-up has finished.
        SSpellFile recall;
        recall.m_header.m_nSpellType = 4;
        recall.m_header.m_nLevel = 1;
        Install("override/SPCL322.spl", test::Text(WriteSpellFile(recall)));
        // A companion's weapon and its stages.
        for (const char* name : {"ODSTAF", "BODSTAF", "NODSTAF", "GODSTAF", "BODSTAF2", "NODSTAF2", "GODSTAF2"})
            Install(std::string("override/") + name + ".itm", test::Text(WriteItemFile(blade)));
    }

    CScreenCreateChar& Screen() { return *m_app->GetEngineCreateChar(); }
    CGameSprite* Character() { return FindCreatureById(Screen().m_nCharacterId); }
    // A new character of the class at level 1 with the experience, in the engine mode.
    CGameSprite& Member(int classId, uint32_t xp, int mode) {
        // The mode stays set after the function returns, so the later calls of the test run in it
        // too.
        g_nEngineMode = mode;
        Screen().StartNewCharacter(0, 1);
        CGameSprite* c = Character();
        // The ASSERT macros of gtest need a function that returns void, so a missing creature is
        // reported with EXPECT here.
        EXPECT_NE(c, nullptr);
        CScreenCreateChar::SetChosen(*c, &CObjectSpecifier::m_class, uint8_t(classId));
        CScreenCreateChar::SetChosen(*c, &CObjectSpecifier::m_race, 1);
        // The values go straight into the stored record, without the screen's own steps, so that
        // every test starts from the same known numbers whatever the class.
        CCreatureBaseStats& s = c->m_storedStats;
        s.m_nLevel1 = 1;
        s.m_nLevel2 = s.m_nLevel3 = 0;
        s.m_nXP = xp;
        s.m_nMaxHitPoints = s.m_nHitPoints = 30;
        s.m_nSTR = 16;
        s.m_nDEX = s.m_nCON = s.m_nINT = s.m_nWIS = s.m_nCHR = 12;
        s.m_nTHAC0 = 20;
        s.m_nSaveVsDeath = 14;
        s.m_nSaveVsWands = 16;
        s.m_nSaveVsPolymorph = 15;
        s.m_nSaveVsBreath = 17;
        s.m_nSaveVsSpell = 17;
        // All seven skills start at 20, so a result other than 20 shows that a share or a table
        // was applied.
        s.m_nPickPockets = s.m_nLockPicking = s.m_nFindTraps = s.m_nMoveSilently = 20;
        s.m_nHideInShadows = s.m_nDetectIllusion = s.m_nSetTraps = 20;
        // The slot a first-level mage has.
        if (classId == 1) c->SetWizardSpellSlots(0, 1);
        // Active stats are derived from the stored ones. Marking the effects as changed and
        // refreshing brings them up to date; the same two steps are needed whenever a test changes
        // a level by hand.
        c->m_bEffectsChanged = 1;
        c->RefreshState();
        return *c;
    }
    // The level-up as the record screen starts it.
    void StartLevelUp(CGameSprite& c) {
        while (UIGetStackMenu(0) != nullptr) UIPopTop();
        // The stack was emptied just before, so a later check with UIIsMenuOnStack sees only the
        // menus that this level-up opened.
        Screen().StartEditCharacter(c.m_id, CScreenCreateChar::kStepLevelUp);
    }
    void Run(const std::string& text) { test::RunLua(L, text); }
    std::string Eval(const std::string& expression) { return test::EvalLua(L, expression); }
    // Read in binary mode, so line ends are compared as they are in the file. If the file cannot
    // be opened the result is an empty string, and the comparison in the test fails.
    static std::string Golden(const std::string& name) {
        std::ifstream in(test::SourceDir() + "/tests/screens/create_char/level_up_texts/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Puts the item into the slot directly, past the checks for equipping. That makes states
    // possible which the screen must then resolve, such as a thief with a weapon in the third
    // slot.
    static void Give(CGameSprite& c, int slot, const char* item) {
        auto* made = new CItemInstance();
        made->ConstructFromRecord(CResourceName(item), 1, 0, 0, 0, 0);
        c.m_inventory[slot].reset(made);
    }
    // The whole stored record as bytes, so that one comparison covers all stored stats, including
    // those a test does not name.
    static std::string Record(const CGameSprite& c) {
        const auto bytes = c.m_storedStats.ToBytes();
        return std::string(bytes.begin(), bytes.end());
    }

    // A member because SetRemap is given a pointer to its data, which stays valid for as long as
    // the fixture lives.
    std::vector<int32_t> m_remap;
    int m_nOldMode = 3;
};

// Compares both texts of the screen, the level's gains and the character's summary, with stored
// files for three classes in engine modes 1 and 3.
TEST_F(LevelUp, TheTextsOfALevelGainedMatchTheGoldenFiles) {
    struct Case {
        int classId;
        uint32_t xp;
        int mode;
        const char* file;
    };
    // The experience is in each case the exact threshold of level 2 from XPLEVEL, so every
    // character gains one level.
    for (const Case k : {Case{2, 2000, 1, "fighter"}, Case{4, 1250, 1, "thief"}, Case{1, 2500, 1, "mage"},
                         Case{2, 2000, 3, "fighter_mode3"}, Case{4, 1250, 3, "thief_mode3"},
                         Case{1, 2500, 3, "mage_mode3"}}) {
        SCOPED_TRACE(k.file);
        CGameSprite& c = Member(k.classId, k.xp, k.mode);
        StartLevelUp(c);
        EXPECT_EQ(Eval("chargen.levelInfo"), Golden(std::string(k.file) + ".level"));
        EXPECT_EQ(Eval("chargen.charInfo"), Golden(std::string(k.file) + ".char"));
        EXPECT_EQ(c.m_storedStats.m_nLevel1, 2);
    }
}

}  // namespace

namespace {

// Values up to 5 are whole attacks. From 6 on the value less 5 is a whole number from which a half
// is taken: 6 gives 1/2, 7 gives 3/2 and 10 gives 9/2. The function is static, so no game is
// needed.
TEST(LevelUpTexts, AttacksFromSixOnAreHalfAttacks) {
    const std::pair<int, const char*> cases[] = {{1, "1"}, {5, "5"}, {6, "1/2"}, {7, "3/2"}, {8, "5/2"}, {10, "9/2"}};
    for (const auto& [attacks, shown] : cases)
        EXPECT_STREQ(CScreenCreateChar::FormatAttacksPerRound(attacks).c_str(), shown) << attacks;
}

// Calls PrepareLevelUp without opening the menus and checks the numbers it leaves in the
// creature's record and in the screen.
TEST_F(LevelUp, TheGainsByTheirTables) {
    CScreenCreateChar& s = Screen();
    // A level gained brings its hit points; a run that gains none (the record's pending spell
    // picks) brings none, single class or not.
    struct HitPoints {
        int classId;
        uint32_t xp;
        int gained;
    };
    // The fighter's 7 is row 2 of HPFIGHT. With 0 experience no level is reached, so nothing may
    // be added, neither for the fighter nor for class 9, which has two classes.
    for (const HitPoints k : {HitPoints{2, 2000, 7}, HitPoints{1, 2500, 1}, HitPoints{2, 0, 0}, HitPoints{9, 0, 0}}) {
        CGameSprite& c = Member(k.classId, k.xp, 1);
        // Member leaves the second level at 0, so the second class of a multi-class character
        // needs its level set and the active stats rebuilt.
        if (k.classId == 9) {
            c.m_storedStats.m_nLevel2 = 1;
            c.m_bEffectsChanged = 1;
            c.RefreshState();
        }
        s.PrepareLevelUp(c);
        EXPECT_EQ(c.m_storedStats.m_nMaxHitPoints, 30 + k.gained) << k.classId << " " << k.xp;
        // Prepared again on the same levels: nothing more.
        s.PrepareLevelUp(c);
        EXPECT_EQ(c.m_storedStats.m_nMaxHitPoints, 30 + k.gained) << k.classId << " " << k.xp;
    }

    // The class's share of a skill is truncated: 50 at 75 is 37.
    CGameSprite& thief = Member(4, 1250, 1);
    // A share of 75 percent of 50 is 37.5, so the value tells truncation from rounding.
    thief.m_storedStats.m_nLockPicking = 50;
    s.PrepareLevelUp(thief);
    EXPECT_EQ(thief.m_storedStats.m_nLockPicking, 37);
    EXPECT_EQ(thief.m_storedStats.m_nPickPockets, 10);
    // The floors are the skills with their bonuses after the level-up.
    for (int j = 0; j < CScreenCreateChar::kThiefSkills; ++j)
        EXPECT_EQ(s.m_anThiefSkillFloor[j], thief.GetThiefSkillWithBonuses(j, false)) << j;

    // Lay on hands: a line unless the kit's mask has bit 0x20 or 0x10; the value changes anyway.
    for (const uint32_t kit : {0x4000u, 0x20u}) {
        CGameSprite& paladin = Member(6, 2250, 1);
        paladin.SetKit(kit);
        s.PrepareLevelUp(paladin);
        // The condition compares two truths: the line must be there with kit 0x4000 and must be
        // missing with kit 0x20.
        EXPECT_EQ(std::string(s.BuildLevelInfoText().c_str()).find("Lay on hands: 2") != std::string::npos, kit == 0x4000u) << kit;
        // Checked for both kits: twice the new level 2 is 4, even when the text says nothing about
        // it.
        EXPECT_EQ(paladin.GetActiveStats().GetStat(CScreenCreateChar::kStatPaladinDoubleLevel), 4);
    }

    // A bard's traps are 100 at every level-up.
    CGameSprite& bard = Member(5, 1250, 1);
    s.PrepareLevelUp(bard);
    // The stored 20 at the bard's share of 100 percent would stay 20, so the 100 is set outright
    // and does not come from scaling.
    EXPECT_EQ(bard.m_storedStats.m_nSetTraps, 100);
    EXPECT_EQ(bard.m_storedStats.m_nPickPockets, 15) << "SkillBrd's row of level 2";
    // The sum is 5: the points of the old level are taken off the starting ones.
    EXPECT_EQ(s.m_nThiefSkillPoints, 20 - 15 * 1) << "START less LEVEL times the old level";
}

// Checks the points of a character still being created, where ComputeSkillAndProficiencyPoints
// does the work and not PrepareLevelUp.
TEST_F(LevelUp, ANewCharactersPoints) {
    CScreenCreateChar& s = Screen();
    // A new bard above level 1 counts START twice.
    CGameSprite& bard = Member(5, 1250, 1);
    // The level is raised by hand after Member, so the active stats have to be rebuilt before the
    // calculation reads the new level.
    bard.m_storedStats.m_nLevel1 = 2;
    bard.m_bEffectsChanged = 1;
    bard.RefreshState();
    s.m_nCurrentStep = CScreenCreateChar::kStepProficiencies;
    s.ComputeSkillAndProficiencyPoints(bard);
    // 20 to start with, 15 for the one level above the first, and 20 again: 55 in all.
    EXPECT_EQ(s.m_nThiefSkillPoints, 20 + 15 * 1 + 20);
    EXPECT_EQ(bard.m_storedStats.m_nSetTraps, 100);
    EXPECT_EQ(bard.m_storedStats.m_nPickPockets, 15);
    EXPECT_EQ(s.m_nProficiencyPoints, 2 + 0) << "the first level's 2, none more by level 2 at a rate of 4";

    // A fighter of level 1: the first level's slots; a ranger gets its two stars of 114.
    CGameSprite& fighter = Member(2, 0, 1);
    s.ComputeSkillAndProficiencyPoints(fighter);
    EXPECT_EQ(s.m_nProficiencyPoints, 4);
    EXPECT_EQ(s.m_nThiefSkillPoints, 0);
    CGameSprite& ranger = Member(12, 0, 1);
    s.ComputeSkillAndProficiencyPoints(ranger);
    // The two stars are set by the calculation itself, before the player has pressed a button.
    EXPECT_EQ(ranger.GetProficiency(114), 2);
    EXPECT_EQ(Eval("chargen.extraSkillPoints"), "nil") << "the table is filled by the caller";
}

TEST_F(LevelUp, TheProficiencyButtons) {
    CScreenCreateChar& s = Screen();
    CGameSprite& ranger = Member(12, 0, 1);
    s.m_nCurrentStep = CScreenCreateChar::kStepProficiencies;
    s.ComputeSkillAndProficiencyPoints(ranger);
    const int points = s.m_nProficiencyPoints;
    // The full 4 of Profs are left, so the two stars of 114 that the calculation granted cost the
    // ranger nothing.
    ASSERT_EQ(points, 4);
    // The ranger's two stars of the two-weapon style stay; another proficiency goes down as usual.
    s.OnProficiencyPlusMinusButtonClick(114, false);
    EXPECT_EQ(ranger.GetProficiency(114), 2);
    EXPECT_EQ(s.m_nProficiencyPoints, points);
    // Each press moves one point from the pool to the creature: 4 points become 2 and the
    // proficiency goes from 0 to 2.
    s.OnProficiencyPlusMinusButtonClick(89, true);
    s.OnProficiencyPlusMinusButtonClick(89, true);
    EXPECT_EQ(ranger.GetProficiency(89), 2);
    EXPECT_EQ(s.m_nProficiencyPoints, points - 2);
    EXPECT_EQ(Eval("chargen.proficiency[1].value"), "2") << "the list shows the creature's stars";
    // The first level's cap of 2 stars: refused with the help text, nothing spent.
    Run("chargenProficiencyHelpText = nil");
    // Points are left and WeapProf would allow 5 stars, so only the first-level cap of ProfsMax
    // can refuse this third one.
    s.OnProficiencyPlusMinusButtonClick(89, true);
    EXPECT_EQ(ranger.GetProficiency(89), 2);
    EXPECT_EQ(s.m_nProficiencyPoints, points - 2);
    // The script variable holds the number of the string, not its text, so it is compared with the
    // reference in decimal.
    EXPECT_EQ(Eval("chargenProficiencyHelpText"), std::to_string(0xF00123));
    s.OnProficiencyPlusMinusButtonClick(89, false);
    EXPECT_EQ(ranger.GetProficiency(89), 1);
    EXPECT_EQ(s.m_nProficiencyPoints, points - 1);
    // A mage may take none of a proficiency its column gives 0.
    CGameSprite& mage = Member(1, 0, 1);
    s.ComputeSkillAndProficiencyPoints(mage);
    // The mage has one point from Profs, so the refusal comes from the 0 in the MAGE column and
    // not from an empty pool.
    s.OnProficiencyPlusMinusButtonClick(104, true);
    EXPECT_EQ(mage.GetProficiency(104), 0);
}

// FinishClassChoices gives the weapon of STWEAPON and chooses the slot by strength. Member's mode
// 2 is what allows the gift here; the last case shows that mode 1 does not.
TEST_F(LevelUp, TheStartingWeaponInHandOrInThePack) {
    CScreenCreateChar& s = Screen();
    struct Case {
        int classId;
        int slot;
        const char* weapon;
    };
    // The fighter is strong enough for its blade; the thief is not for its heavy one.
    for (const Case k : {Case{2, 10, "BLADE"}, Case{4, 20, "HEAVY"}}) {
        CGameSprite& c = Member(k.classId, 0, 2);
        s.FinishClassChoices(c);
        const CItemInstance* item = c.GetItemInSlot(k.slot);
        ASSERT_NE(item, nullptr) << k.weapon;
        EXPECT_EQ(std::string(item->GetResRef().GetText().c_str()), k.weapon);
        // The other of the two places must be empty, which rules out a second copy of the weapon.
        EXPECT_EQ(c.GetItemInSlot(k.slot == 10 ? 20 : 10), nullptr);
        // A weapon in hand is also made the selected one; one that went to the pack does not
        // change the selection, so nothing is checked for it.
        if (k.slot == 10) EXPECT_EQ(c.m_inventory.m_selectedWeaponSlot, 10);
    }
    // A mage's "*" gives nothing.
    CGameSprite& mage = Member(1, 0, 2);
    s.FinishClassChoices(mage);
    EXPECT_EQ(mage.GetItemInSlot(10), nullptr);
    EXPECT_EQ(mage.GetItemInSlot(20), nullptr);
    // Engine mode 1 gives no weapon.
    CGameSprite& fighter = Member(2, 0, 1);
    s.FinishClassChoices(fighter);
    EXPECT_EQ(fighter.GetItemInSlot(10), nullptr);
}

// Walks through the ways a level-up can end: cancelled, finished, refused because an item cannot
// move, and finished after a question. Each part uses the state that StartLevelUp leaves.
TEST_F(LevelUp, CancelledFinishedBlockedAndConfirmed) {
    CScreenCreateChar& s = Screen();
    // Cancelled: the creature's record is the one before, byte for byte.
    CGameSprite& fighter = Member(2, 2000, 1);
    const std::string before = Record(fighter);
    const int16_t maximum = fighter.GetActiveStats().m_nMaxHitPoints;
    StartLevelUp(fighter);
    // Makes sure the level-up did change the record; otherwise the equality after the cancel would
    // prove nothing.
    ASSERT_NE(Record(fighter), before);
    // A star is spent before the cancel, so the snapshot must also bring back proficiencies and
    // not only the level's own gains.
    s.OnProficiencyPlusMinusButtonClick(89, true);
    s.OnCancelButtonClick();
    EXPECT_EQ(Record(fighter), before);
    EXPECT_EQ(fighter.GetActiveStats().m_nMaxHitPoints, maximum);
    EXPECT_EQ(fighter.GetProficiency(89), 0);
    // The snapshot exists only while a level-up is open, so a null pointer here means that it has
    // ended.
    EXPECT_EQ(s.m_pOldStats, nullptr);
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));

    // Again and finished: the same gain (the creature keeps its roll for those levels).
    StartLevelUp(fighter);
    // 30 and the 7 of HPFIGHT's second row, as if the cancelled run had not happened.
    EXPECT_EQ(fighter.m_storedStats.m_nMaxHitPoints, 37);
    s.OnProficiencyPlusMinusButtonClick(89, true);
    // Done opens only when no points are left; the star just taken was the fighter's one point for
    // level 2.
    ASSERT_TRUE(s.IsDoneButtonClickable());
    s.OnDoneButtonClick();
    EXPECT_EQ(fighter.m_storedStats.m_nLevel1, 2);
    EXPECT_EQ(fighter.GetProficiency(89), 1);
    EXPECT_EQ(fighter.m_bLevelUpInProgress, 0);
    EXPECT_EQ(s.m_pOldStats, nullptr);
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));

    // A cursed weapon beyond the thief's two weapon slots cannot leave: told, nothing changes.
    CGameSprite& cursed = Member(4, 1250, 1);
    // Slot 12 is the third weapon slot, one more than NUMWSLOT gives a thief.
    Give(cursed, 12, "GRIM");
    StartLevelUp(cursed);
    while (s.m_nThiefSkillPoints > 0) s.OnThiefSkillPlusMinusButtonClick(0, true);
    // Taken after the skill points are spent, so the later comparison shows the effect of Done
    // alone.
    const std::string prepared = Record(cursed);
    Run("shown = nil");
    s.OnDoneButtonClick();
    EXPECT_EQ(Eval("shown"), std::to_string(0xF00368));
    EXPECT_EQ(s.m_nCurrentStep, CScreenCreateChar::kStepLevelUp);
    EXPECT_EQ(Record(cursed), prepared);
    EXPECT_TRUE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));
    // The refused Done left the level-up open, so a cancel must still be able to return the
    // creature to level 1.
    s.OnCancelButtonClick();
    EXPECT_EQ(cursed.m_storedStats.m_nLevel1, 1);

    // A weapon beyond the thief's two slots: asked first, moved to the pack on the confirmation.
    CGameSprite& thief = Member(4, 1250, 1);
    // The weapons in slots 10 and 11 are allowed and can stay; only the one in slot 12 has to
    // move.
    for (const int slot : {10, 11, 12}) Give(thief, slot, "BLADE");
    StartLevelUp(thief);
    while (s.m_nThiefSkillPoints > 0) s.OnThiefSkillPlusMinusButtonClick(0, true);
    Run("asked = nil");
    s.OnDoneButtonClick();
    EXPECT_EQ(Eval("asked"), std::to_string(0xF0040A));
    // The two button names joined: LEVEL_UP_BUTTON to go on and CANCEL_BUTTON to refuse.
    EXPECT_EQ(Eval("first") + Eval("second"), "LEVEL_UP_BUTTONCANCEL_BUTTON");
    // The error state and the step together record that a question is open. The next Done is read
    // as its answer, and the state returns to 0 afterwards.
    EXPECT_EQ(s.m_nErrorState, 8);
    EXPECT_EQ(s.m_nCurrentStep, 23);
    EXPECT_NE(thief.GetItemInSlot(12), nullptr) << "nothing moves before the answer";
    Run("createCharScreen = {} function createCharScreen:OnDoneButtonClick() end");
    // The test does not run the confirm function that the popup stub stored. It answers by calling
    // Done a second time while the question is open.
    s.OnDoneButtonClick();
    EXPECT_EQ(thief.GetItemInSlot(12), nullptr);
    // Slot 20 is the first pack slot of ITMSLOTS and was empty.
    EXPECT_NE(thief.GetItemInSlot(20), nullptr);
    EXPECT_EQ(thief.m_storedStats.m_nLevel1, 2);
    EXPECT_EQ(s.m_nErrorState, 0);
}

// The starting experience is given on the way from the skills to the level-up. If it were added
// again on the second entry, the fighter would have 4000 and reach level 3, so comparing the
// records catches it.
TEST_F(LevelUp, StartingExperienceTwiceGivesWhatOnceGives) {
    CScreenCreateChar& s = Screen();
    Game().m_nStartXP = 2000;
    CGameSprite& c = Member(2, 0, 1);
    c.m_storedStats.m_nXP = 0;
    s.m_nCurrentStep = CScreenCreateChar::kStepSkills;
    s.OnMenuButtonClick();
    ASSERT_EQ(s.m_nCurrentStep, CScreenCreateChar::kStepLevelUp);
    const std::string once = Record(c);
    EXPECT_EQ(c.m_storedStats.m_nXP, 2000u);
    EXPECT_EQ(c.m_storedStats.m_nLevel1, 2);
    // Cancel at the level-up goes back to the skills of a new character; entered again, the same.
    s.OnCancelButtonClick();
    // For a new character, a cancel at the level-up goes one step back instead of closing the
    // screen.
    EXPECT_EQ(s.m_nCurrentStep, CScreenCreateChar::kStepSkills);
    s.OnMenuButtonClick();
    EXPECT_EQ(Record(c), once);
}

// Checks PrepareSpellChoice for a new character, where it sets the number of picks, and for the
// edit state, where it must leave the number alone.
TEST_F(LevelUp, SpellPicksByClassAndTheAbilitiesOfTheLevel) {
    CScreenCreateChar& s = Screen();
    struct Case {
        int classId;
        uint32_t kit;
        int spellLevel;
        int picks;
    };
    // A bard by its fixed counts; a mage by its slot table, a specialist one more.
    for (const Case k : {Case{5, 0x4000, 1, 6}, Case{5, 0x4000, 9, 1}, Case{1, 0x4000, 1, 1}, Case{1, 0x40, 1, 2}}) {
        CGameSprite& c = Member(k.classId, 0, 1);
        c.SetKit(k.kit);
        s.m_nEngineState = CScreenCreateChar::kStateNewGame;
        s.m_nSpellLevel = uint8_t(k.spellLevel);
        s.PrepareSpellChoice(c);
        // The bard's 6 and 1 cannot come from MXSPLWIZ, which has no ninth column. The mage's 1 is
        // that table's first cell, and kit 0x40 adds one to make 2.
        EXPECT_EQ(s.m_nSpellsToChoose, k.picks) << k.classId << " " << k.spellLevel;
    }
    // The level-up prepares its own counts.
    s.m_nEngineState = CScreenCreateChar::kStateEdit;
    // 5 matches none of the counts above, so finding it unchanged shows that nothing was
    // recomputed.
    s.m_nSpellsToChoose = 5;
    s.PrepareSpellChoice(*Character());
    EXPECT_EQ(s.m_nSpellsToChoose, 5);
}

}  // namespace

namespace {

// A fighter's table offers one ability at level 2, a sorcerer learns spells by its table.
class LevelUpAbilities : public LevelUp {
protected:
    // The base tables are written first; those installed again under the same name, XPLEVEL and
    // HPCLASS, replace them. In this fixture only fighters and sorcerers have rows there.
    void InstallTables() override {
        LevelUp::InstallTables();
        // The first pick comes at level 2, so a fighter who goes from 1 to 2 has exactly one to
        // make.
        Install("override/LUNumAb.2da", "2DA V1.0\n0\n        FIRST_LEVEL CHANGE_LEVEL RATE NEW_RATE\nFIGHTER 2 99 1 1\n");
        Install("override/LUAbbr.2da", "2DA V1.0\n*\n        ABBREV\nFIGHTER FI\n");
        // The prefixes GA_ and AP_ stand before the spell names. The test picks the first row, and
        // the spell SPCL900 must then be among the known innate spells.
        Install("override/LUFI.2da",
                "2DA V1.0\n*\n   ABILITY ICON STRREF MIN_LEVEL MAX_LEVEL NUM_ALLOWED PREREQUISITE EXCLUDED_BY "
                "ALIGNMENT_RESTRICT\nR0 GA_SPCL900 * 1 1 99 1 * * *\nR1 AP_SPCL901 * 1 1 99 1 * * *\n");
        for (const char* name : {"SPCL900", "SPCL901"}) {
            SSpellFile spell;
            spell.m_header.m_nSpellType = 4;
            spell.m_header.m_nLevel = 1;
            Install(std::string("override/") + name + ".spl", test::Text(WriteSpellFile(spell)));
        }
        Install("override/XPLEVEL.2da", "2DA V1.0\n-1\n         1 2 3\nFIGHTER  0 2000 4000\nSORCERER 0 2500 5000\n");
        Install("override/HPCLASS.2da", "2DA V1.0\n*\n         TABLE\nFIGHTER  HPFIGHT\nSORCERER HPMAGE\n");
        // Spells known by level and spell level. From level 1 to 2 the row changes from 2 0 to 3
        // 1, so a sorcerer picks one spell of each of the first two levels.
        Install("override/SplSrcKn.2da", "2DA V1.0\n0\n   1 2 3\n1  2 0 0\n2  3 1 0\n3  4 2 0\n");
    }
};

// An ability picked on the screen is only noted; it reaches the creature when Done ends the
// level-up, and a cancel drops it.
TEST_F(LevelUpAbilities, ThePickedAbilityIsGrantedWhenTheLevelUpEnds) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Member(2, 2000, 1);
    StartLevelUp(c);
    ASSERT_EQ(s.m_nHLAsToPick, 1);
    // This spends the only proficiency point, so the ability pick is the one thing that can still
    // hold Done back.
    s.OnProficiencyPlusMinusButtonClick(89, true);
    EXPECT_FALSE(s.IsDoneButtonClickable()) << "a pick is still to make";
    s.OnHLAButtonClick(1, 1);
    ASSERT_TRUE(s.IsDoneButtonClickable());
    s.OnDoneButtonClick();
    // Index 0 is the list for spell level 1, the level that the installed spell has.
    bool known = false;
    for (CPointerList::Position p = c.m_knownInnateSpells[0].GetHeadPosition(); p;)
        known = known || static_cast<CCreatureSpell*>(c.m_knownInnateSpells[0].GetNext(p))->m_resRef == CResourceName("SPCL900");
    EXPECT_TRUE(known);
    int marks = 0;
    for (const CActiveEffect* effect : c.m_timedEffects.GetEffects())
        if (effect->m_body.m_nOpcode == 313 && effect->m_body.m_resource == CResourceName("SPCL900")) ++marks;
    // Exactly one effect of opcode 313 must name the spell: none would lose the record of the
    // pick, and two would mean it was granted twice.
    EXPECT_EQ(marks, 1);
    EXPECT_EQ(s.m_pHLATable, nullptr);

    // Cancelled, a pick grants nothing.
    CGameSprite& other = Member(2, 2000, 1);
    StartLevelUp(other);
    s.OnHLAButtonClick(1, 1);
    s.OnCancelButtonClick();
    EXPECT_TRUE(other.m_knownInnateSpells[0].IsEmpty());
    EXPECT_EQ(other.m_timedEffects.FindByOpcode(313), nullptr);
}

// Follows a sorcerer through Done into the spell choice and then leaves it, which must keep both
// the new level and the picks still owed.
TEST_F(LevelUpAbilities, ASorcerersNewSpellsAndTheChoiceLeftForLater) {
    CScreenCreateChar& s = Screen();
    CGameSprite& c = Member(19, 2500, 1);
    StartLevelUp(c);
    // No points need spending here: Profs has no row for a sorcerer, so Done is open at once.
    ASSERT_TRUE(s.IsDoneButtonClickable());
    s.OnDoneButtonClick();
    // Level 2 knows one more of level 1 and one of level 2: level 1 first.
    EXPECT_EQ(s.m_nCurrentStep, CScreenCreateChar::kStepChooseSpells);
    EXPECT_EQ(s.m_nSpellLevel, 1);
    EXPECT_EQ(s.m_nMaxSpellLevel, 2);
    EXPECT_EQ(s.m_nSpellsToChoose, 1);
    EXPECT_TRUE(UIIsMenuOnStack("CHARGEN_CHOOSE_SPELLS"));
    // Cancelled: the picks wait on the creature.
    s.OnCancelButtonClick();
    // The index is the spell level less 1. Both picks are still owed, as no spell was chosen
    // before the cancel.
    EXPECT_EQ(c.m_aPendingSpellPicks[0], 1);
    EXPECT_EQ(c.m_aPendingSpellPicks[1], 1);
    EXPECT_EQ(c.m_aPendingSpellPicks[2], 0);
    EXPECT_EQ(c.m_bLevelUpInProgress, 0);
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_CHOOSE_SPELLS"));
    EXPECT_EQ(c.m_storedStats.m_nLevel1, 2) << "the level itself was gained";
}

}  // namespace

namespace {

TEST_F(LevelUp, TheCompanionsOwnGainsOfTheRulesObject) {
    CScreenCreateChar& s = Screen();
    g_nEngineMode = 3;
    std::unique_ptr<CDuskmantle> rules(CreateGameRules(&Game().GetRuleBook()));
    ASSERT_NE(rules, nullptr);
    CTextStringList lines;
    // Only the first level is filled in, since the extras are judged by the levels before and
    // after, not by the creature's own level of 1.
    CCreatureStats before, after;
    before.m_nLevel1 = 3;
    after.m_nLevel1 = 5;
    // Companion 3's lore: five a level, up to 100.
    CGameSprite& lorekeeper = Member(2, 0, 3);
    lorekeeper.m_scriptName = "BRANNOCK";
    lorekeeper.m_storedStats.m_nLore = 93;
    // Two levels at five each would make 103. The lore stops at 100, and the line reports the 7
    // that were really gained, not 10.
    s.AddCompanionLevelUpExtras(lorekeeper, before, after, lines);
    EXPECT_EQ(lorekeeper.m_storedStats.m_nLore, 100);
    ASSERT_EQ(lines.GetCount(), 1);
    EXPECT_STREQ(lines.GetHead().c_str(), "+7 Lore\n");
    // Companion 7's weapon: past level 4 its plain weapon becomes the first stage, past 7 the
    // second, each in the variant its morale gives.
    CGameSprite& bearer = Member(2, 0, 3);
    bearer.m_scriptName = "ODALYS";
    bearer.m_storedStats.m_nMorale = 10;
    // The staff lies in the pack, not in a weapon slot, and must still be found and exchanged in
    // place.
    Give(bearer, 20, "ODSTAF");
    auto held = [&bearer] {
        const CItemInstance* item = bearer.GetItemInSlot(20);
        return item != nullptr ? std::string(item->GetResRef().GetText().c_str()) : std::string("-");
    };
    CTextStringList weaponLines;
    s.AddCompanionLevelUpExtras(bearer, before, after, weaponLines);
    // The exchange travels through the message router, so the slot shows the new item only after
    // the messages have been processed.
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(held(), "NODSTAF");
    ASSERT_EQ(weaponLines.GetCount(), 1);
    EXPECT_STREQ(weaponLines.GetHead().c_str(), "Staff grows\n");
    bearer.m_storedStats.m_nMorale = 20;
    // From 6 to 7 already gives the second stage, so level 7 itself counts as reached. The morale
    // of 20 picks the G variant where 10 gave the N one.
    before.m_nLevel1 = 6;
    after.m_nLevel1 = 7;
    s.AddCompanionLevelUpExtras(bearer, before, after, weaponLines);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(held(), "GODSTAF2");
    // No stage passed: nothing.
    before.m_nLevel1 = 7;
    // Level 7 was reached before this level-up, so its stage must not be given again.
    after.m_nLevel1 = 8;
    s.AddCompanionLevelUpExtras(bearer, before, after, weaponLines);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(held(), "GODSTAF2");
    // One line for each of the two exchanges; the third call adds none.
    EXPECT_EQ(weaponLines.GetCount(), 2);
}

}  // namespace

namespace {

TEST_F(LevelUp, BankedPointsTheAbilityStepAndTheSessionsStrip) {
    CScreenCreateChar& s = Screen();
    // The three flag bits bank the level's proficiency points in the stored byte.
    CGameSprite& banker = Member(2, 2000, 1);
    // 0x58 is the three bits 0x40, 0x10 and 0x08 together.
    banker.m_storedStats.m_nFlags |= 0x58;
    banker.m_storedStats.m_nStoredStatByte = 2;
    StartLevelUp(banker);
    // The stored 2 and the one point a fighter gains at level 2. Nothing is left to spend on the
    // screen, and the text shows both numbers as +1 (3).
    EXPECT_EQ(banker.m_storedStats.m_nStoredStatByte, 3);
    EXPECT_EQ(s.m_nProficiencyPoints, 0);
    EXPECT_NE(std::string(s.BuildLevelInfoText().c_str()).find("Proficiency points: +1 (3)\n\n"), std::string::npos);

    // Engine mode 3 with points to spend: the abilities open before the level-up ends.
    CGameSprite& strong = Member(2, 2000, 3);
    strong.m_storedStats.m_nFlags |= 0x58;
    Game().m_globalVariables->SetInt("CharacterPoints", 0);
    StartLevelUp(strong);
    EXPECT_EQ(Game().m_globalVariables->GetInt("CharacterPoints", 0), 1) << "the highest level rose by one";
    ASSERT_TRUE(s.IsDoneButtonClickable());
    // This first Done does not finish: a point in CharacterPoints sends the screen to the ability
    // step, and the snapshot is kept so that the whole level-up can still be undone.
    s.OnDoneButtonClick();
    EXPECT_EQ(s.m_nFirstStep, CScreenCreateChar::kStepLevelUp);
    EXPECT_EQ(s.m_nExtraAbilityPoints, 1);
    EXPECT_EQ(s.m_nLevelUpAbilityPoints, 1);
    // The lower limit is the present strength, so only the new point can be moved and older ones
    // cannot be taken out. The upper limit is 25.
    EXPECT_EQ(s.m_abAbilityMin[0], 16);
    EXPECT_EQ(s.m_abAbilityMax[5], 25);
    EXPECT_TRUE(UIIsMenuOnStack("CHARGEN"));
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN_PROFICIENCIES"));
    EXPECT_NE(s.m_pOldStats, nullptr) << "the level-up is still open";
    // The point spent, Done ends the level-up and the step does not open again.
    s.OnAbilityPlusMinusButtonClick(1, true);
    // The button number 1 stands for the first ability, strength, while the limits above are
    // indexed from 0.
    EXPECT_EQ(strong.m_storedStats.m_nSTR, 17);
    EXPECT_EQ(s.m_nExtraAbilityPoints, 0);
    s.OnDoneButtonClick();
    // The default of -1 tells a stored 0 from a variable that does not exist.
    EXPECT_EQ(Game().m_globalVariables->GetInt("CharacterPoints", -1), 0);
    EXPECT_FALSE(UIIsMenuOnStack("CHARGEN"));
    EXPECT_EQ(s.m_pOldStats, nullptr);
    EXPECT_EQ(strong.m_storedStats.m_nLevel1, 2);

    // A session whose import mask lacks the items bit: no gold, the first fist slot selected,
    // every other fist slot emptied.
    g_nEngineMode = 2;
    OpenSession(true);
    Game().m_multiplayerSettings.m_nImportSetting = 0;
    CGameSprite& joiner = Member(1, 0, 2);
    joiner.m_storedStats.m_nGold = 250;
    // Slot 31 is the second fist slot. FinishClassChoices must empty it and select slot 30.
    Give(joiner, 31, "BLADE");
    s.FinishClassChoices(joiner);
    EXPECT_EQ(joiner.m_storedStats.m_nGold, 0u);
    EXPECT_EQ(joiner.GetItemInSlot(31), nullptr);
    EXPECT_EQ(joiner.m_inventory.m_selectedWeaponSlot, 30);
}

}  // namespace

namespace {

// The former class comes back during the level-up, when the new class's level rises above it, and
// the effects of both classes are then visible in the text, the class test and the levels.
TEST_F(LevelUp, ADualClassWhoseNewClassPassesTheFormerOneGetsItBack) {
    CScreenCreateChar& s = Screen();
    // A fighter of level 2 dual-classed into a mage: the mage's third level passes the fighter's.
    CGameSprite& c = Member(7, 5000, 1);
    c.m_storedStats.m_nFlags |= 0x8;
    // The record stores the fighter's level first and the mage's second, while GetClassComponents
    // below returns the mage (1) before the fighter (2). Mixing up the two orders would swap the
    // levels.
    c.m_storedStats.m_nLevel1 = 2;
    c.m_storedStats.m_nLevel2 = 1;
    c.m_bEffectsChanged = 1;
    c.RefreshState();
    int first = 0, second = 0;
    c.m_objectSpecifier.GetClassComponents(first, second);
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    ASSERT_FALSE(c.m_objectSpecifier.HasClass(2)) << "the fighter is held back while the mage is lower";
    StartLevelUp(c);
    EXPECT_EQ(s.m_bDualClassReactivated, 1);
    EXPECT_EQ(s.m_importedCharacter.m_bFirstClassOutranks, 1);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with these two lines.
    EXPECT_EQ(std::string(s.BuildLevelInfoText().c_str()).rfind("Level gained\n\nFormer class back\n\n", 0), 0u);
    EXPECT_TRUE(c.m_objectSpecifier.HasClass(2));
    EXPECT_EQ(c.GetActiveStats().GetClassLevel(7, 1), 3);
    EXPECT_EQ(c.GetActiveStats().GetClassLevel(7, 2), 2);

    // Finished, the caster from a fighter (class flag bit 0) gains its innate power.
    c.m_storedStats.m_nFlags |= 0x1;
    while (s.m_nProficiencyPoints > 0) s.OnProficiencyPlusMinusButtonClick(89, true);
    ASSERT_TRUE(s.IsDoneButtonClickable());
    // The spell is granted when the level-up ends, not when it is prepared, so the known spells
    // are searched only after Done.
    s.OnDoneButtonClick();
    bool recall = false;
    for (CPointerList::Position p = c.m_knownInnateSpells[0].GetHeadPosition(); p;)
        recall = recall || static_cast<CCreatureSpell*>(c.m_knownInnateSpells[0].GetNext(p))->m_resRef == CResourceName("SPCL322");
    EXPECT_TRUE(recall);
}

}  // namespace
