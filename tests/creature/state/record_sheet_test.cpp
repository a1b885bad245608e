// The record sheet's data and its four statistics texts over writer-made items and rule tables of
// the test, in a real game object and a real Lua 5.2 state: the formats byte for byte, the
// class-level and comparison tables read back from the state.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <map>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/settings/script_state.h"
#include "creature/combat/weapon_items.h"
#include "creature/state/record_sheet.h"
#include "creature/state/stat_weighting.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "screens/panels/screen_inventory.h"
#include "writers/creature_writer.h"
#include "writers/string_table_writer.h"

namespace {

// The engine strings the texts are made of, by reference, and three talk-table labels.
const std::map<int32_t, std::string> kLabels = {
    {0xF003FC, "HP"},        {0xF004E3, "Current"},    {0xF004E7, "Maximum"},  {0xF0038C, "Class"},
    {0xF0035B, "Effects"},   {0xF00344, "THAC0"},      {0xF004C2, "Bonus"},    {0xF003B3, "Dex"},
    {0xF00458, "Missile"},   {0xF00478, "Prof"},       {0xF00234, "d"},        {0xF000E7, "Special"},
    {0xF004BA, "Str"},       {0xF00336, "Base AC"},    {0xF004BD, "Right"},    {0xF004BC, "Left"},
    {0xF004FC, "Set"},       {0xF004E2, "AC"},         {0xF00337, "By kind"},  {0xF00327, "Crushing"},
    {0xF00328, "Missiles"},  {0xF00329, "Piercing"},   {0xF0032A, "Slashing"}, {0xF003C8, "Classes"},
    {0xF0045B, "Dual"},      {0xF003D0, "<CLASS> <LEVEL> <EXPERIENCE>/<NEXTLEVEL>"},
    {0xF00403, "Regained <CLASS> <LEVEL>"}, {0xF004CB, "Waiting <CLASS> <LEVEL>"}, {0xF003D1, "Drained"},
    {0xF00447, "Rest"},      {0xF00404, "Now"},        {0xF003A8, "Damage"},   {0xF001BE, "Pockets"},
    {14042, "ST"},           {14090, "SX"},            {14024, "DX"},
};
// The size of the talk table, and so above the highest reference used, 14090. The tests' own texts
// lie far lower: class names from 20, items from 30, styles from 50 and the engine strings from
// 100.
constexpr int32_t kFirstFreeString = 14100;

// Each test works on one creature. Make gives it scores, class and weapons, Refresh derives its
// statistics, Texts builds the four texts, and Eval reads back what the code left in the Lua
// state. Timed effects and slots that Make does not fill stay from one Make to the next, so a test
// clears them itself.
class RecordSheetTest : public weapon_items::WeaponItemsTest {
protected:
    // The tables, items and strings are installed before Start, so that they are there when the
    // game object comes up. The string table is handed to the game after LoadStrings, and the
    // creature is made last, once all of that is in place.
    void SetUp() override {
        WeaponItemsTest::SetUp();
        m_nOldEngineMode = g_nEngineMode;
        L = CreateScriptState();
        ASSERT_NE(L, nullptr);
        InstallStrings();
        // SLOT and LENGTH fix the slot numbers used throughout: 0 body, 1-2 other, 3-6 weapons,
        // 7-8 quiver, 9-10 backpack, 11-12 quick, 14 override and 15-16 fists. Changing a row here
        // moves the items that the tests place by number.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\nBODY 1 0 1 0 0\nOTHER 8 2 1 2 2\n"
                "WEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\nBACKPACK 12 9 2 9 9\nQUICK 11 11 2 11 11\n"
                "OVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        Install("override/ITEMTYPE.2da", "2DA V1.0\n-1\n SLOT\n");
        // The style lines in the expected texts come from here: the shield's AC_BASE of -1, the
        // single weapon's THAC0_RIGHT of 1, and for two weapons -2 and -4 to hit with -1 damage
        // for the left hand.
        Install("override/STYLBONU.2da",
                "2DA V1.0\n0\n DAMAGE_RIGHT DAMAGE_LEFT THAC0_RIGHT THAC0_LEFT AC_BASE AC_MISSILE SPEED CRITICALROLL\n"
                "TWOHANDED-0 0 0 0 0 0 0 0 0\nSWORDANDSHIELD-0 0 0 0 0 -1 0 0 0\n"
                "SINGLEWEAPON-0 0 0 1 0 0 0 0 0\nTWOWEAPON-0 0 -1 -2 -4 0 0 0 0\n");
        // The NAME column holds talk-table references 50 to 53, which InstallStrings fills with
        // Style0 to Style3. A changed number here shows up as a wrong or missing style name.
        Install("override/WeapProf.2da", "2DA V1.0\n0\n ID NAME\nTWOHANDED 111 50\nSWORDANDSHIELD 112 51\n"
                                         "SINGLEWEAPON 113 52\nTWOWEAPON 114 53\n");
        // Row 1 supplies the proficiency lines: HIT 1 is printed as "Prof: -1" in the to-hit text
        // and DAMAGE 2 as "Prof: +2" in the damage text.
        Install("override/WSPECIAL.2da", "2DA V1.0\n0\n HIT DAMAGE SPEED\n0 0 0 0\n1 1 2 0\n");
        Install("override/CLSWPBON.2da",
                "2DA V1.0\n0\n ZERO_SKILL_THAC0 GETS_PROF_APR UNARMED_DIVISOR\nMAGE 5 0 0\nFIGHTER 2 1 0\n");
        Install("override/RACETHAC.2da", "2DA V1.0\n0\n HUMAN\n0 0\n");
        std::string dexterity = "2DA V1.0\n0\n REACTION MISSILE AC\n";
        // Row 16 alone is non-zero. Make sets dexterity to 10, whose row is all zeros, so the
        // expected texts carry no dexterity line.
        for (int row = 0; row < 20; ++row) dexterity += std::to_string(row) + (row == 16 ? " 0 1 -2\n" : " 0 0 0\n");
        Install("override/DEXMOD.2da", dexterity);
        Install("override/HPCLASS.2da", "2DA V1.0\n*\n TABLE\nFIGHTER HPFT\nMAGE HPMG\n");
        Install("override/HPFT.2da", "2DA V1.0\n0\n SIDES ROLLS MODIFIER\n1 10 1 0\n2 10 1 0\n3 10 1 0\n");
        Install("override/HPMG.2da", "2DA V1.0\n0\n SIDES ROLLS MODIFIER\n1 4 1 0\n2 4 1 0\n3 4 1 0\n");
        Install("override/HPCONBON.2da", "2DA V1.0\n0\n WARRIOR OTHER MIN_ROLL\n10 0 0 1\n16 2 1 1\n");
        // The column is the level and the cell the experience it needs. A fighter of level 2
        // therefore shows 4000, the cell of level 3, as the next threshold.
        Install("override/XPLEVEL.2da",
                "2DA V1.0\n0\n 1 2 3 4 5\nMAGE 0 2500 5000 10000 20000\nFIGHTER 0 2000 4000 8000 16000\n");
        // The references 20 to 23 are the class names and descriptions set in InstallStrings. The
        // kit id 16384 is the 0x4000 that Make gives the creature.
        Install("override/CLASTEXT.2da", "2DA V1.0\n-1\n CLASSID KITID LOWER NAME MIXED HELP VARIANT DESCSTR\n"
                                         "MAGE 1 16384 20 20 20 22 0 22\nFIGHTER 2 16384 21 21 21 23 0 23\n");
        // The human bonuses added in the thief-skill test: a stored 30 in picking pockets reads as
        // 35. STEALTH, 20, is the one added to moving silently, turning 60 into 80.
        Install("override/SKillRac.2da", "2DA V1.0\n0\n PICK_POCKETS OPEN_LOCKS FIND_TRAPS STEALTH "
                                         "HIDE_IN_SHADOWS DETECT_ILLUSION SET_TRAPS\nHUMAN 5 10 15 20 25 0 5\n");
        // The weights of the item comparison. With DAMAGE_MIN at 1, two points more of minimum
        // damage count as a change of exactly 2.
        Install("override/STATVAL.2da",
                "2DA V1.0\n0\n VALUE\nDAMAGE_MIN 1\nDAMAGE_MAX 2\nAVERT_CRIT 5\nMOVEMENT_SCALE 1\n");
        // The order of these calls matters, since each item takes the next name reference: SWORD
        // 30, AXE 31 and so on to CIRCLET 36. InstallStrings lists the names in the same order,
        // and an item put in between would shift those after it.
        Item("SWORD", 20, 0, {Ability(1, 1, 8, -1)});
        Item("AXE", 25, 0, {Ability(1, 1, 6, 1)});
        Item("SHIELD", 12, 0, {});
        Item("FIST", 28, 0, {Ability(1, 1, 2)});
        Item("ARROW", 5, 0, {Ability(2, 1, 6)});
        Item("ROBE", 2, 0, {});
        // The first effect, opcode 54 with power 3 and value 12, yields the heading "Set: 12". The
        // second, opcode 0 with value 2, yields the armour line "Circlet: -2".
        ItemWithEffects("CIRCLET", 1, {Effect(54, 3, 1, 12), Effect(0, 0, 0, 2)});
        Item("SCROLL", 11, 0, {Ability(3, 0, 0)});
        // The form a polymorph effect gives: armour class 3.
        SCreatureFile shape;
        shape.HitPoints(12, 12).Identity(128, 1, 1, 2, 0, 1, 0x11).Abilities(10, 10, 10, 10, 10, 10);
        shape.m_header.m_storedStats.m_nArmorClass = 3;
        const std::vector<uint8_t> shapeBytes = WriteCreatureFileImage(shape);
        Install("override/SHAPE.cre", std::string(shapeBytes.begin(), shapeBytes.end()));
        Start();
        m_app->LoadStrings();
        // The rule book's class titles come through the game's string table.
        Game().m_pStringTable = &m_app->GetStringTable();
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
        m_creature = NewCreature();
    }
    // The app goes while the Lua state is still open, so nothing destroyed with it can meet a
    // closed state. The global pointer is then cleared and the engine mode put back, so that the
    // next test inherits neither.
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        m_app.reset();
        lua_close(L);
        g_pScriptState = nullptr;
        g_nEngineMode = m_nOldEngineMode;
        WeaponItemsTest::TearDown();
    }
    void InstallStrings() {
        auto strings = std::vector<CStringTableSource>(size_t(kFirstFreeString));
        std::string enginest = "2DA V1.0\n0\n STRREF\n";
        int32_t next = 100;
        std::map<int, int32_t> rows;
        for (const auto& [reference, text] : kLabels) {
            int32_t at = reference;
            // An engine reference keeps its low part as a row of ENGINEST.2da, and that row points
            // to a talk-table entry handed out from 100 on. 0xF000E7, the lowest, becomes row 231
            // pointing to string 100. Smaller references such as 14042 are used as they are.
            if (reference >= 0xF00000) {
                at = next++;
                rows[reference - 0xF00000] = at;
            }
            // The last field is set for texts with a '<', that is for those holding placeholders
            // such as <CLASS> and <LEVEL>.
            strings[size_t(at)] = {text, "", 0, 0, text.find('<') != std::string::npos};
        }
        const char* const names[] = {"Mage", "Fighter", "Magic users", "Fighters"};
        for (int i = 0; i < 4; ++i) strings[size_t(20 + i)] = {names[i], "", 0, 0, false};
        // These stand in the order in which SetUp makes the items, because the two are matched by
        // position alone. The scroll is made last and gets reference 37, for which no text is set.
        const char* const items[] = {"Sword", "Axe", "Shield", "Fist", "Arrow", "Robe", "Circlet"};
        for (int i = 0; i < 7; ++i) strings[size_t(30 + i)] = {items[i], "", 0, 0, false};
        for (int i = 0; i < 4; ++i) strings[size_t(50 + i)] = {"Style" + std::to_string(i), "", 0, 0, false};
        // The table gets all 2048 rows, and those without a label point to reference 0. The
        // highest row in use is 0x4FC, so a new label must stay below 0x800 to be found.
        for (int row = 0; row < 0x800; ++row)
            enginest += std::to_string(row) + " " + std::to_string(rows.count(row) ? rows[row] : 0) + "\n";
        Install("override/ENGINEST.2da", enginest);
        Install("dialog.tlk", test::Text(WriteStringTable(strings)));
    }
    // The fourth argument is the damage bonus, so Ability(1, 1, 8, -1) is the sword's 1d8 - 1.
    // Hides the namespace's function of the same name, which takes one more argument before the
    // bonus.
    static CItemAbility Ability(uint8_t type, uint8_t count, uint8_t sides, int16_t bonus = 0) {
        CItemAbility a = weapon_items::Ability(type, count, sides, 0, bonus);
        a.m_nRange = 1;
        return a;
    }
    // Param2 comes before param1 in the argument list, which is easily mixed up: Effect(54, 3, 1,
    // 12) has the value 12 in param1. Timing 2 suits effects on items; tests that add one to the
    // timed list change it to 1.
    static CEffectBlock Effect(int32_t opcode, int32_t power, int32_t param2, int32_t param1) {
        CEffectBlock block;
        InitEffectRecord(block, opcode);
        block.m_nPower = power;
        block.m_nParam2 = param2;
        block.m_nParam1 = param1;
        block.m_nTiming = 2;
        return block;
    }
    // The name reference is 30 onwards in the order the items are made.
    void Item(const char* name, uint16_t type, uint32_t flags, std::vector<CItemAbility> abilities) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_nIdentifiedName = item.m_header.m_nUnidentifiedName = 30 + m_nItems++;
        item.m_header.m_animation[0] = name[0];
        item.m_header.m_animation[1] = name[1];
        item.m_abilities = std::move(abilities);
        Write(name, item);
    }
    void ItemWithEffects(const char* name, uint16_t type, std::vector<CEffectBlock> effects) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_nIdentifiedName = item.m_header.m_nUnidentifiedName = 30 + m_nItems++;
        item.m_headerEffects = std::move(effects);
        Write(name, item);
    }
    void Put(int slot, const char* name) { WeaponItemsTest::Put(*m_creature, slot, name); }
    // A human fighter of the level with the abilities' scores, armed as asked, refreshed.
    void Make(uint8_t classId, uint8_t level, uint8_t constitution, const char* main, const char* off,
              int selected = 3, uint32_t flags = 0) {
        // Both levels get the same value, and the scores other than constitution are 10. Tests
        // needing other levels or experience write them afterwards and call Refresh again.
        CCreatureBaseStats& s = m_creature->m_storedStats;
        s.m_nSTR = s.m_nINT = s.m_nWIS = s.m_nCHR = s.m_nDEX = 10;
        s.m_nCON = constitution;
        s.m_nArmorClass = 10;
        s.m_nTHAC0 = 20;
        s.m_nHitPoints = s.m_nMaxHitPoints = 20;
        s.m_nLevel1 = s.m_nLevel2 = level;
        s.m_nFlags = flags;
        s.m_nNumberOfAttacks = 1;
        m_creature->m_storedSpecifier.m_class = classId;
        m_creature->m_storedSpecifier.m_race = 1;
        m_creature->SetKit(0x4000);
        // A null name stands for an empty slot. With 3 selected the main weapon goes there and the
        // fist into 15; with 15 selected slot 3 is emptied and the main item takes the fist's
        // place.
        Put(3, selected == 3 ? main : nullptr);
        Put(15, selected == 15 ? main : "FIST");
        Put(2, off);
        m_creature->m_inventory.m_selectedWeaponSlot = int16_t(selected);
        m_creature->m_inventory.m_selectedAbility = 0;
        Refresh();
    }
    // The specifiers name the creature, as its first tick makes them.
    void Refresh() {
        // The id is written into the stored specifier before that is copied over the other two, so
        // all three name this creature. A class or race set directly on m_objectSpecifier is lost
        // at the next Refresh.
        m_creature->m_storedSpecifier.m_instanceID = m_creature->m_id;
        m_creature->m_bEffectsChanged = 1;
        m_creature->RefreshState();
        m_creature->m_objectSpecifier = m_creature->m_secondSpecifier = m_creature->m_storedSpecifier;
    }
    struct STexts {
        std::string armour, hitPoints, toHit, damage;
    };
    STexts Texts() {
        CTextString a, h, t, d;
        m_creature->BuildStatisticsText(a, h, t, d);
        return {a.c_str(), h.c_str(), t.c_str(), d.c_str()};
    }
    // A script expression's value as text ("nil" for nil).
    std::string Eval(const std::string& expression) {
        // A faulty expression comes back as "error: ..." and so fails the comparison with a
        // readable message. Both branches copy the string before popping it, as Lua guarantees the
        // pointer only while the value is on the stack, and both leave the stack as they found it.
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != LUA_OK) {
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }

    lua_State* L = nullptr;
    CGameSprite* m_creature = nullptr;
    int m_nItems = 0;
};

TEST_F(RecordSheetTest, TheConstantTablesAndTheFreeFormats) {
    // The statistic descriptions and the thief-skill texts as the record sheet's rules list them.
    const std::pair<int32_t, int32_t> descriptions[] = {
        {14, 0xF00489}, {15, 0xF00487}, {16, 0xF00488}, {17, 0xF00484}, {18, 0xF0048A}, {19, 0xF0048D}, {20, 0xF0048B},
        {21, 0xF0032A}, {22, 0xF00327}, {23, 0xF00329}, {24, 0xF00328}, {73, 0xF0048C}, {74, 0xF0048E}, {13, -1},
        {25, -1},       {0, -1}};
    // Ids outside the described groups, here 13, 25 and 0, answer -1.
    for (const auto& [id, reference] : descriptions) EXPECT_EQ(CGameSprite::GetStatDescriptionRef(id), reference) << id;
    struct Skill {
        const char* key;
        int32_t name, help3, help;
    };
    // help3 is the reference expected in engine mode 3 and help the one in mode 1. They differ for
    // the first four skills and agree for the rest, while an unknown key gives -1 for all three.
    const Skill skills[] = {
        {"PICK_POCKETS", 0xF001BE, 0xF0073B, 0xF0046E},    {"OPEN_LOCKS", 0xF001B9, 0xF0073C, 0xF0046C},
        {"FIND_TRAPS", 0xF0013A, 0xF0073D, 0xF003EB},      {"MOVE_SILENTLY", 0xF001B3, 0xF0073E, 0xF0045A},
        {"HIDE_IN_SHADOWS", 0xF00172, 0xF003FB, 0xF003FB}, {"DETECT_ILLUSION", 0xF00139, 0xF003B2, 0xF003B2},
        {"SET_TRAPS", 0xF001CA, 0xF004A3, 0xF004A3},       {"STEALTH", 0xF001DD, 0xF004B3, 0xF004B3},
        {"LORE", -1, -1, -1},
    };
    for (const Skill& s : skills) {
        EXPECT_EQ(ThiefSkillNameStrRef(s.key), s.name) << s.key;
        g_nEngineMode = 3;
        EXPECT_EQ(ThiefSkillHelpStrRef(s.key), s.help3) << s.key;
        g_nEngineMode = 1;
        EXPECT_EQ(ThiefSkillHelpStrRef(s.key), s.help) << s.key;
    }

    struct Line {
        CTextString text;
        const char* expected;
    };
    // FormatStatLine takes the base and then the current value, and prints their difference in
    // brackets unless it is 0: 10 and 12 give "12 (+2)". FormatSignedStatLine takes its value
    // before the reference, and prints 0 without a sign.
    const Line lines[] = {
        {FormatStatLine(0xF003B3, 10, 12), "Dex: 12 (+2)"},
        {FormatStatLine(0xF003B3, 12, 12), "Dex: 12"},
        {FormatStatLine(0xF003B3, 12, 9), "Dex: 9 (-3)"},
        {FormatSignedStatLine(3, 0xF004BA), "Str: +3"},
        {FormatSignedStatLine(-3, 0xF004BA), "Str: -3"},
        {FormatSignedStatLine(0, 0xF004BA), "Str: 0"},
    };
    for (const Line& l : lines) EXPECT_EQ(std::string(l.text.c_str()), l.expected);

    // A stat entry: 0 and 20 marks give nothing and push nothing; 1 to 19 give the marks, and the
    // help reference by the count up to 5.
    struct Entry {
        int marks;
        const char* text;
        const char* help;
    };
    // The help references are consecutive, 15729599 for one mark up to 15729603 for five. From six
    // marks on the field is still written, but as 0, which differs from the nil of an entry that
    // was never pushed.
    const Entry entries[] = {{0, "", "nil"},          {20, "", "nil"},          {1, "Pockets +", "15729599"},
                             {5, "Pockets +++++", "15729603"}, {6, "Pockets ++++++", "0"}, {19, nullptr, "0"}};
    for (const Entry& e : entries) {
        lua_newtable(L);
        lua_setglobal(L, "entry");
        lua_getglobal(L, "entry");
        // Starting with old text shows that 0 and 20 marks empty the string and do not just leave
        // it alone.
        CTextString out("stale");
        m_creature->PushStatEntry(out, e.marks, 0xF001BE, true);
        lua_pop(L, 1);
        if (e.text != nullptr) EXPECT_EQ(std::string(out.c_str()), e.text) << e.marks;
        else EXPECT_EQ(std::string(out.c_str()), "Pockets " + std::string(19, '+'));
        EXPECT_EQ(Eval("entry.helpStrRef"), e.help) << e.marks;
        EXPECT_EQ(Eval("entry.current"), e.marks >= 1 && e.marks <= 19 ? std::string(size_t(e.marks), '+') : "nil");
        EXPECT_EQ(Eval("entry.strRef"), e.marks >= 1 && e.marks <= 19 ? "15729086" : "nil") << e.marks;
    }
    // Without push the table stays as it was.
    lua_newtable(L);
    CTextString out;
    // The new table is on top of the stack during the call. The setglobal that follows takes it
    // from there, and next() answering nil proves that no field was written.
    m_creature->PushStatEntry(out, 2, 0xF001BE, false);
    lua_setglobal(L, "quiet");
    EXPECT_EQ(std::string(out.c_str()), "Pockets ++");
    EXPECT_EQ(Eval("next(quiet)"), "nil");
}

TEST_F(RecordSheetTest, ClassLevelTablesOfSingleMultiAndDualClassesReadBackFromTheState) {
    struct Case {
        const char* what;
        uint8_t classId;
        uint32_t flags, xp;
        uint8_t level1, level2;
        const char* text;
        const char* description;
        // Lua expressions and their values.
        std::vector<std::pair<const char*, const char*>> reads;
    };
    // In the dual-class row the fighter's figures come from the table and not from the creature's
    // 2600 points: level 3 costs 4000 and level 4 costs 8000. The mage alone is measured by the
    // 2600, against the 5000 of its third level.
    const Case cases[] = {
        {"single fighter", 2, 0, 2500, 2, 0, "Fighter 2 2500/4000\n ", "Fighters",
         {{"c.first.details", "Fighter 2 2500/4000"}, {"c.first.xp", "2500"}, {"c.first.nextLvlXp", "4000"},
          {"c.first.active", "nil"}, {"c.second", "nil"}, {"c.level.current", "2"}, {"c.level.xp", "2500"},
          {"c.level.nextLvlXp", "4000"}}},
        // Fighter/mage: half the experience each; the fighter is further on (level 3), the mage
        // nearer its next level (2500 of 5000 against 2500 of 4000 is 1500 away, the mage 2500).
        {"multi-class", 7, 0, 5000, 3, 2, "Classes\n \nFighter 3 2500/8000\n \nMage 2 2500/5000\n ", "",
         {{"c.first.details", "Fighter 3 2500/8000"}, {"c.second.details", "Mage 2 2500/5000"},
          {"c.second.active", "true"}, {"c.second.xp", "2500"}, {"c.level.current", "3"}, {"c.level.xp", "2500"},
          {"c.level.nextLvlXp", "5000"}, {"c.third", "nil"}}},
        // A fighter turned mage (flag 0x08): "first" the former fighter, "second" the mage and
        // not active; the level is the fighter's.
        {"dual-class", 7, 0x08, 2600, 3, 2, "Dual\n \nWaiting Fighter 3\n \nMage 2 2600/5000\n \n",
         "Fighters\n\nMagic users",
         {{"c.first.details", "Waiting Fighter 3"}, {"c.second.details", "Mage 2 2600/5000"},
          {"c.second.active", "false"}, {"c.first.xp", "4000"}, {"c.level.current", "3"},
          {"c.level.nextLvlXp", "8000"}}},
    };
    for (const Case& c : cases) {
        Make(c.classId, 1, 10, "SWORD", nullptr, 3, c.flags);
        // Make has already refreshed with level 1, so the case's experience and levels are written
        // over it and a second Refresh carries them into the derived statistics.
        m_creature->m_storedStats.m_nXP = c.xp;
        m_creature->m_storedStats.m_nLevel1 = c.level1;
        m_creature->m_storedStats.m_nLevel2 = c.level2;
        Refresh();
        lua_newtable(L);
        // The global keeps one reference to the table while the other stays on top of the stack
        // for BuildClassLevelTable, which adds `classlevel` to it. The pop afterwards removes that
        // remaining one.
        lua_pushvalue(L, -1);
        lua_setglobal(L, "sheet");
        CTextString out("stale");
        m_creature->BuildClassLevelTable(out);
        lua_pop(L, 1);
        EXPECT_EQ(std::string(out.c_str()), c.text) << c.what;
        EXPECT_EQ(std::string(m_creature->GetClassDescriptionText().c_str()), c.description) << c.what;
        luaL_dostring(L, "c = sheet.classlevel");
        for (const auto& [expression, value] : c.reads) EXPECT_EQ(Eval(expression), value) << c.what << ": " << expression;
    }
    // Once the mage (the second level) has caught up, the description says so.
    m_creature->m_storedStats.m_nLevel2 = 3;
    // The creature is still the dual-class one from the last row. Raising the mage to 3 makes it
    // equal to the former fighter's level, which is enough for "(Now)" to appear.
    Refresh();
    EXPECT_EQ(std::string(m_creature->GetClassDescriptionText().c_str()), "Fighters\n\n(Now)\nMagic users");
    // A level drain changes every class's details.
    Make(2, 2, 10, "SWORD", nullptr);
    CEffectBlock drain = Effect(216, 0, 0, 1);
    drain.m_nTiming = 1;
    m_creature->m_timedEffects.AddTail(
        CActiveEffect::Create(drain, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1));
    EXPECT_EQ(std::string(m_creature->GetClassDetailsText(2).c_str()), "Drained\nRest");
    m_creature->m_timedEffects.DeleteAll();
}

TEST_F(RecordSheetTest, ThiefSkillsTooltipAlignmentAndSearchChance) {
    Make(4, 1, 10, "SWORD", nullptr);
    CCreatureBaseStats& s = m_creature->m_storedStats;
    s.m_nPickPockets = 30;
    s.m_nLockPicking = 40;
    s.m_nFindTraps = 50;
    s.m_nMoveSilently = 60;
    s.m_nHideInShadows = 71;
    s.m_nDetectIllusion = 0;
    s.m_nSetTraps = 95;
    Refresh();
    struct Case {
        int mode, index;
        bool withoutRace;
        int32_t value;
    };
    // The index means different skills by mode: 0 is picking pockets in mode 1 but moving silently
    // in mode 3. Index 7, and 4 in mode 3, is the mean of moving silently and hiding: (80 + 96) /
    // 2 is 88, and without race (60 + 71) / 2 is cut to 65.
    const Case cases[] = {
        {1, 0, false, 35},  {1, 1, false, 50}, {1, 2, false, 65}, {1, 3, false, 80}, {1, 4, false, 96},
        {1, 5, false, 0},   {1, 6, false, 100}, {1, 7, false, 88}, {1, 8, false, 0}, {1, 0, true, 30},
        {1, 7, true, 65},   {3, 0, false, 80}, {3, 1, false, 65}, {3, 2, false, 35}, {3, 3, false, 50},
        {3, 4, false, 88},  {3, 5, false, 0},  {3, 0, true, 60},
    };
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        EXPECT_EQ(m_creature->GetThiefSkillWithBonuses(c.index, c.withoutRace), c.value)
            << c.mode << " " << c.index << " " << c.withoutRace;
    }
    // The room left: 100 - value, never below 0, over the mode's skills.
    g_nEngineMode = 1;
    // The seven skills of mode 1 are added up and the mean at index 7 is left out. Hiding at 96
    // leaves 4, and setting traps at 100 leaves nothing.
    EXPECT_EQ(m_creature->GetThiefSkillRoom(), 65 + 50 + 35 + 20 + 4 + 100 + 0);
    g_nEngineMode = 3;
    EXPECT_EQ(m_creature->GetThiefSkillRoom(), 20 + 35 + 65 + 50);
    Game().m_globalVariables->SetInt("CharacterPoints", 7);
    EXPECT_EQ(m_creature->GetCharacterPoints(), 7);

    // The tooltip shows hit points unless they are unknown.
    m_creature->m_name = CTextString("Ansel");
    // With no name reference the creature's own m_name is what the tooltip shows.
    s.m_nNameStrRef = uint32_t(-1);
    EXPECT_EQ(std::string(m_creature->GetPortraitTooltip().c_str()), "Ansel\n20/20");
    s.m_nFlags |= 0x1000;
    EXPECT_EQ(std::string(m_creature->GetPortraitTooltip().c_str()), "Ansel");

    // Alignment: the specifier's byte, or for a protagonist of engine mode 3 the game variables.
    CObjectSpecifier specifier = m_creature->m_objectSpecifier;
    specifier.m_alignment = 0x32;
    struct Alignment {
        int mode;
        uint32_t flags;
        int32_t good, law;
        uint8_t byte;
    };
    // The upper half of the byte follows Law and the lower half Good: 15 or more gives 1, -21 or
    // less gives 3, and values between give 2. Good 15 with Law 14 is thus 0x21. In the last two
    // rows the flags or the mode rule the variables out, and the specifier's 0x32 comes back.
    const Alignment alignments[] = {{3, 0x58, 15, 14, 0x21}, {3, 0x58, -20, -21, 0x32}, {3, 0x58, -21, 15, 0x13},
                                    {3, 0x50, 15, 15, 0x32}, {1, 0x58, 15, 15, 0x32}};
    for (const Alignment& a : alignments) {
        g_nEngineMode = a.mode;
        s.m_nFlags = a.flags;
        Game().m_globalVariables->SetInt("Good", a.good);
        Game().m_globalVariables->SetInt("Law", a.law);
        EXPECT_EQ(m_creature->GetAlignment(specifier), a.byte) << a.good << " " << a.law;
    }

    // The secret-door chance by class and race, 100 while searching.
    struct Search {
        uint8_t classId, race, modal;
        int32_t chance;
    };
    const Search searches[] = {{1, 1, 0, 5}, {0, 1, 0, 5}, {22, 1, 0, 5}, {4, 1, 0, 15}, {20, 2, 0, 35},
                               {2, 4, 0, 20}, {3, 5, 0, 15}, {2, 1, 2, 100}};
    for (const Search& c : searches) {
        // Class and race are written to the live specifier without a Refresh, which would
        // overwrite them with the stored ones.
        m_creature->m_objectSpecifier.m_class = c.classId;
        m_creature->m_objectSpecifier.m_race = c.race;
        m_creature->m_savedFields.m_nModalState = c.modal;
        EXPECT_EQ(m_creature->GetSecretDoorSearchChance(), c.chance) << int(c.classId) << " " << int(c.race);
    }
    m_creature->m_savedFields.m_nModalState = 0;
}

TEST_F(RecordSheetTest, StatisticsTextsByteForByte) {
    // Unknown hit points: the two question marks, then the class and constitution lines.
    Make(2, 2, 16, "SWORD", "SHIELD", 3, 0x1000);
    STexts t = Texts();
    EXPECT_EQ(t.hitPoints, "Current: ?\nMaximum: ?\nClass HP: +10\nEffects HP: +2");
    // A 1d8 - 1 sword with a shield: no two-weapon sections; proficiency 1 gives +1 to hit,
    // shown as -1, and +2 damage.
    EXPECT_EQ(t.damage, "Sword: 1d8 - 1\nProf: +2\n");
    EXPECT_EQ(t.toHit, "THAC0: 20\nProf: -1");
    EXPECT_EQ(t.armour, "AC: 10\nStyle1\nBase AC: -1");

    // Backpack items add nothing.
    Put(9, "CIRCLET");
    Put(10, "AXE");
    // The circlet would replace the THAC0 heading and add an armour line if the backpack were
    // read, so texts equal to those taken before prove that it is skipped.
    EXPECT_EQ(Texts().armour, t.armour);
    EXPECT_EQ(Texts().toHit, t.toHit);

    // +2 to hit from the bonus block is shown as -2; the single-weapon style's THAC0 bonus of +1
    // as +1.
    Make(2, 2, 10, "SWORD", nullptr);
    // The bonus is written straight into the block, and Texts builds from the statistics as they
    // stand without refreshing them first.
    m_creature->m_bonusStats->SetStat(151, 2);
    t = Texts();
    EXPECT_EQ(t.hitPoints, "\nClass HP: +10");
    EXPECT_NE(t.toHit.find("\nEffects: -2"), std::string::npos) << t.toHit;
    EXPECT_NE(t.toHit.find("\nStyle2: +1"), std::string::npos) << t.toHit;

    // The circlet's opcode-54 heading (power 3) and its armour; a weaker timed effect keeps it,
    // a stronger one replaces it.
    Make(2, 2, 10, "SWORD", "SHIELD");
    Put(0, "CIRCLET");
    t = Texts();
    EXPECT_EQ(t.toHit.substr(0, 16), "Circlet\nSet: 12\n") << t.toHit;
    EXPECT_EQ(t.armour, "AC: 10\nCirclet: -2\nStyle1\nBase AC: -1\nEffects: +2");
    const auto timed = [&](int32_t power, int32_t value) {
        CEffectBlock set = Effect(54, power, 1, value);
        set.m_nTiming = 1;
        m_creature->m_timedEffects.AddTail(
            CActiveEffect::Create(set, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1));
    };
    // Power 2 is below the circlet's 3, so the item's heading stays. With power 4 the timed effect
    // wins and the plain "THAC0: 9" appears, followed at once by the P of the proficiency line.
    // The weaker effect is deleted in between so that one timed effect is judged at a time.
    timed(2, 9);
    EXPECT_EQ(Texts().toHit.substr(0, 16), "Circlet\nSet: 12\n");
    m_creature->m_timedEffects.DeleteAll();
    timed(4, 9);
    EXPECT_EQ(Texts().toHit.substr(0, 10), "THAC0: 9\nP");
    m_creature->m_timedEffects.DeleteAll();
    // A polymorph's form gives the base armour class.
    CEffectBlock polymorph = Effect(135, 0, 0, 0);
    polymorph.m_nTiming = 1;
    polymorph.m_resource = CResourceName("SHAPE");
    m_creature->m_timedEffects.AddTail(
        CActiveEffect::Create(polymorph, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1));
    EXPECT_EQ(Texts().armour.substr(0, 6), "AC: 3\n") << Texts().armour;
    m_creature->m_timedEffects.DeleteAll();

    // Two weapons: both sections, joined by "\n" and "\n\n" in the to-hit text and "\n" in the
    // damage text.
    // Statistics 84 and 85 hold one point more and one less than the listed sources (proficiency
    // 1 and the style's -2 and -4 less): the totals show -1 and +1.
    Make(2, 2, 10, "SWORD", "AXE");
    // Make does not touch slot 0, so the circlet from the earlier part would still be worn and
    // would change the heading.
    m_creature->m_inventory[0].reset();
    // For the right hand the listed sources are 1 from proficiency and 2 from the style, so 4
    // leaves 1, printed as -1. For the left they are 1 and 4, so 4 leaves -1, printed as +1. Both
    // are set after Make, whose Refresh derives the statistics anew.
    m_creature->m_derivedStats->SetStat(84, 4);
    m_creature->m_derivedStats->SetStat(85, 4);
    t = Texts();
    EXPECT_EQ(t.damage, "Sword: 1d8 - 1\nProf: +2\n\nAxe: 1d6 + 1\nProf: +2\nStyle3: -1\n") << t.damage;
    const std::string heading = "THAC0: 20";
    EXPECT_EQ(t.toHit.substr(0, heading.size() + 1), heading + "\n") << t.toHit;
    const size_t blank = t.toHit.find("\n\n");
    // Asserted and not just expected, since the substr below would start at a meaningless position
    // if the blank line were missing.
    ASSERT_NE(blank, std::string::npos) << t.toHit;
    EXPECT_EQ(t.toHit.substr(blank + 2, heading.size()), heading) << t.toHit;
    EXPECT_EQ(t.toHit, heading + "\n" + heading + "\nProf: -1\nStyle3: -2\nRight-Sword: -1\n\n" + heading +
                           "\nProf: -1\nStyle3: -4\nLeft-Axe: +1");
}

TEST_F(RecordSheetTest, ItemComparisonLeavesNoCloneAndTheCursorsItemOnEveryPath) {
    // The comparison works on the item held by the cursor, which lives in this screen's
    // m_pTempItem, so the screen has to exist before the first case.
    m_app->m_pEngineInventory = std::make_unique<CScreenInventory>();
    CScreenInventory& screen = *m_app->m_pEngineInventory;
    Make(2, 2, 10, "SWORD", nullptr);
    lua_newtable(L);
    lua_setglobal(L, "tempStats");
    struct Case {
        const char* what;
        const char* held;
        int slot;
        bool result;
        float change;
        bool table;
    };
    // The result and the table are separate: the arrow is accepted yet writes no table. The axe
    // must come last, because tempStats is never emptied and an entry made earlier would spoil the
    // checks that none exists.
    const Case cases[] = {
        {"no slot", "AXE", -1, false, 0, false},
        {"arrow without a bow", "ARROW", 7, true, 0, false},
        {"a robe in a weapon slot", "ROBE", 4, false, 0, false},
        // Outside the party nobody may use the scroll.
        {"a scroll nobody may use", "SCROLL", 11, false, 0, false},
        // The axe for the sword, both with proficiency's +2: 1d6 + 1 against 1d8 - 1, minimum 4
        // against 2 (weight 1), maximum 9 against 9.
        {"the axe for the sword", "AXE", 3, true, 2, true},
    };
    for (const Case& c : cases) {
        auto held = std::make_unique<CItemInstance>();
        held->ConstructFromRecord(CResourceName(c.held), 1, 0, 0, 0, 0);
        // The plain pointer is kept because ownership moves to the screen on the next line.
        // Afterwards it proves that the very same item is back on the cursor and not a copy.
        CItemInstance* cursor = held.get();
        screen.m_pTempItem = std::move(held);
        // Read after the held item was made, so this is the serial that a clone made during the
        // comparison would get. Finding nothing under it afterwards shows that no clone was left
        // behind.
        const int16_t serial = GetObjectIdTable().GetNextSerial();
        // The odd starting value shows that the change is written, as 0, on the refused paths too.
        float change = -5;
        CTextString text;
        EXPECT_EQ(m_creature->BuildItemComparisonTable(change, text, c.slot), c.result) << c.what;
        EXPECT_FLOAT_EQ(change, c.change) << c.what;
        EXPECT_EQ(screen.m_pTempItem.get(), cursor) << c.what;
        EXPECT_EQ(GetObjectIdTable().FindSerial(serial), -1) << c.what;
        EXPECT_EQ(Eval("tempStats[" + std::to_string(m_creature->m_id) + "] ~= nil"), c.table ? "true" : "false")
            << c.what;
        if (c.table) {
            // The minimum rises from 1 - 1 + 2 = 2 to 1 + 1 + 2 = 4, hence +2. The maximum is 9
            // for both weapons, 8 - 1 + 2 and 6 + 1 + 2, and a difference of 0 gets no line.
            EXPECT_EQ(std::string(text.c_str()), "+2 DAMAGE_MIN\n") << c.what;
            const std::string at = "tempStats[" + std::to_string(m_creature->m_id) + "].";
            EXPECT_EQ(Eval(at + "dmgMin"), "4");
            EXPECT_EQ(Eval(at + "dmgMax"), "9");
            EXPECT_EQ(Eval(at + "tempItem"), "Axe");
            EXPECT_EQ(Eval(at + "AC"), "10");
            EXPECT_EQ(Eval(at + "maxHP"), "20");
        }
    }
    // The axe was compared as if worn in slot 3, so the sword must be back there once the
    // comparison is over.
    EXPECT_EQ(m_creature->GetItemInSlot(3)->GetResRef(), CResourceName("SWORD"));
    screen.m_pTempItem.reset();
}

}  // namespace
