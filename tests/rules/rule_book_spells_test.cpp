// Spell slots, spell names and spell protections.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "rules/creature_fixture.h"
#include "resources/names/variable_hash.h"
#include "rules/rules_fixture.h"

namespace {

using test::RegisteredCreature;
using test::RulesTest;

// Checks the spell side of the rule book: building spell resource names, comparing values,
// counting spell slots, reading spell tables and deciding whether a protection applies. The name
// and comparison tests call static functions and need no tables. The others install tables, call
// Build and then query the rules with creatures. Protection rows combine a statistic, a value and
// a relation, and the relation is normally the one CompareValues decides, while some statistics
// read those two cells as row numbers or hours instead. World state such as variables and game
// time may change after Build and still counts in the next query.
TEST(SpellNames, StandardSpellResourceNames) {
    // The name joins a prefix, the spell level and a two-digit number counted from one, so index
    // 49 becomes 50 and index 4 becomes 05.
    EXPECT_STREQ(CRuleBook::MakeWizardSpellResRef(9, 49).GetText().c_str(), "SPWI950");
    EXPECT_STREQ(CRuleBook::MakeWizardSpellResRef(3, 4).GetText().c_str(), "SPWI305");
    EXPECT_STREQ(CRuleBook::MakePriestSpellResRef(1, 0).GetText().c_str(), "SPPR101");
    // Index 50 is the first one refused for wizards, and a priest index of 99 would need the three
    // digits of 100. Both give an unset name.
    EXPECT_FALSE(CRuleBook::MakeWizardSpellResRef(9, 50).IsSet());
    EXPECT_FALSE(CRuleBook::MakePriestSpellResRef(1, 99).IsSet());
}

// Relations 0 to 5 are at most, equal, less, greater, at least and different. From 6 on bits are
// compared: 3 passes 6 against 7 because its bits lie within 7, and 7 is the reverse. 8 wants a
// shared bit and 9 none, so 4 against 3 fails 8 and passes 9. 10 and 11 are the opposites of 6 and
// 7. Other numbers fail even for equal values.
TEST(SpellProtection, CompareValuesRelations) {
    struct SCase {
        uint32_t a, b;
        int relation;
        bool result;
    } cases[] = {
        {3, 7, 0, true},  {7, 7, 0, true},   {8, 7, 0, false}, {7, 7, 1, true},  {6, 7, 1, false},
        {6, 7, 2, true},  {7, 7, 2, false},  {8, 7, 3, true},  {7, 7, 3, false}, {7, 7, 4, true},
        {6, 7, 4, false}, {6, 7, 5, true},   {7, 7, 5, false}, {3, 7, 6, true},  {3, 7, 7, false},
        {7, 3, 7, true},  {4, 3, 8, false},  {5, 3, 8, true},  {4, 3, 9, true},  {3, 7, 10, false},
        {9, 7, 10, true}, {3, 7, 11, true},  {7, 3, 11, false}, {0xFFFFFFFF, 1, 3, true},  // unsigned
        {1, 1, 12, false}, {1, 1, -1, false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CRuleBook::CompareValues(c.a, c.b, c.relation), c.result) << c.a << " " << c.b << " " << c.relation;
}

class SpellRulesTest : public RulesTest {};

TEST_F(SpellRulesTest, ArcaneAndDivineSlots) {
    // Rows are class levels and columns are spell levels. The tables hold different figures so
    // that a result shows which of them was read.
    Table("MxSplWiz", "0", "1 2", {"1 1 0", "30 5 5"});
    Table("MxSplSRC", "0", "1 2", {"1 3 0"});
    Table("MXSPLDD", "0", "1 2", {"1 2 0"});
    Table("MxSplBrd", "0", "1 2", {"1 0 0", "4 2 1"});
    Table("MxSplPrs", "0", "1 2", {"5 3 2", "21 7 7"});
    Table("MxSplWIS", "0", "1 2", {"18 2 2"});
    Table("MxSplSHM", "0", "1 2", {"5 4 1"});
    Table("MxSplRan", "0", "1 2", {"5 6 0"});
    Table("MxSplPal", "0", "1 2", {"5 1 0"});
    const CRuleBook& rules = Build();
    RegisteredCreature mage(1), sorcerer(19), bard(5);
    mage.Levels(40);  // rows stop at 30
    EXPECT_EQ(rules.GetMaxArcaneSpells(mage.Spec(), mage.Stats(), 0x4000, 2), 5);
    sorcerer.Levels(1);
    EXPECT_EQ(rules.GetMaxArcaneSpells(sorcerer.Spec(), sorcerer.Stats(), 0x4000, 1), 3);
    // Kit 0x4023 reads MXSPLDD, whose first column is 2, in place of the 3 in MxSplSRC. The next
    // call stays with MxSplSRC and gets one slot more, 3 + 1 = 4.
    EXPECT_EQ(rules.GetMaxArcaneSpells(sorcerer.Spec(), sorcerer.Stats(), 0x4023, 1), 2);
    EXPECT_EQ(rules.GetMaxArcaneSpells(sorcerer.Spec(), sorcerer.Stats(), 0x40, 1), 4);  // a kit without 0x4000
    bard.Levels(4);
    EXPECT_EQ(rules.GetMaxArcaneSpells(bard.Spec(), bard.Stats(), 0x4000, 1), 2);

    // Starts at -1 so that the 0 expected below can only come from the call writing it.
    int32_t bonus = -1;
    RegisteredCreature shaman(21);
    shaman.Levels(5);
    EXPECT_EQ(rules.GetMaxPriestSpells(shaman.Spec(), shaman.Stats(), 1, bonus), 4);
    EXPECT_EQ(bonus, 0);
    RegisteredCreature clericRanger(18);  // cleric 5 with wisdom 18: 3 + 2; ranger 5: 6 beats it
    clericRanger.Levels(5, 5);
    clericRanger.Stats().m_nStats38[1] = 18;
    EXPECT_EQ(rules.GetMaxPriestSpells(clericRanger.Spec(), clericRanger.Stats(), 1, bonus), 6);
    EXPECT_EQ(bonus, 0);
    // At spell level 2 the ranger has no slots, so the cleric's 2 is returned and the wisdom bonus
    // of 2 is reported apart from it. At level 1 the ranger's 6 beat 3 + 2, and the bonus was 0
    // because wisdom had no share in the result.
    EXPECT_EQ(rules.GetMaxPriestSpells(clericRanger.Spec(), clericRanger.Stats(), 2, bonus), 2);
    EXPECT_EQ(bonus, 2);
    RegisteredCreature cleric(3);
    cleric.Levels(25);
    g_nEngineMode = 3;  // the cleric's row stops at 21 in this mode only
    EXPECT_EQ(rules.GetMaxPriestSpells(cleric.Spec(), cleric.Stats(), 1, bonus), 7);
    g_nEngineMode = 1;
    // Level 25 has no row of its own, and without the limit of 21 the lookup falls to the default
    // 0.
    EXPECT_EQ(rules.GetMaxPriestSpells(cleric.Spec(), cleric.Stats(), 1, bonus), 0);
    RegisteredCreature paladin(6);
    paladin.Levels(5);
    EXPECT_EQ(rules.GetMaxPriestSpells(paladin.Spec(), paladin.Stats(), 1, bonus), 1);
    // The kit alone takes away the slot that the same paladin had one call earlier.
    paladin.creature.SetKit(0x10);
    EXPECT_EQ(rules.GetMaxPriestSpells(paladin.Spec(), paladin.Stats(), 1, bonus), 0);
    EXPECT_EQ(rules.GetMaxRangerSpells(clericRanger.Spec(), clericRanger.Stats(), 1), 6);
    EXPECT_EQ(rules.GetMaxRangerSpells(cleric.Spec(), cleric.Stats(), 1), 0);
}

TEST_F(SpellRulesTest, SpellTablesAndTexts) {
    Table("SplAutoP", "NONE", "A B", {"0 SPPR101 SPPR201", "1 SPPR102 *"});
    Table("HIDESPL", "0", "IS_HIDDEN IS_REMOVED", {"SPWI101 1 0", "SPWI102 0 1"});
    Table("SpelDesc", "*", "DESCRIPTION SOUND_EFFECT", {"3 5 CHANT01"});
    Table("SPELLS", "0", "1 2", {"PRIEST 4 9"});
    Strings({{5, "A bolt of light."}});
    const CRuleBook& rules = Build();
    // The first argument is a spell level counted from one and the second a row index from zero:
    // level 2 in row 0 is column B, SPPR201.
    EXPECT_STREQ(rules.GetAutoPriestSpell(2, 0).GetText().c_str(), "SPPR201");
    EXPECT_STREQ(rules.GetAutoPriestSpell(-4, 1).GetText().c_str(), "SPPR102");  // column held at 0
    EXPECT_STREQ(rules.GetAutoPriestSpell(1, 2).GetText().c_str(), "NONE");     // the row count: default
    // Row names are matched without regard to case: the lower-case name finds the row SPWI101.
    EXPECT_TRUE(rules.IsSpellHidden(CResourceName("spwi101")));
    EXPECT_FALSE(rules.IsSpellRemoved(CResourceName("SPWI101")));
    EXPECT_TRUE(rules.IsSpellRemoved(CResourceName("SPWI102")));
    EXPECT_FALSE(rules.IsSpellHidden(CResourceName("SPWI999")));  // default "0"
    CTextString text;
    // The description cell holds the string number 5, which is looked up among the installed
    // strings; the sound cell is returned as it stands.
    rules.GetSpellDescription(3, text);
    EXPECT_STREQ(text.c_str(), "A bolt of light.");
    EXPECT_STREQ(rules.GetSpellSoundEffect(3).c_str(), "CHANT01");
    EXPECT_EQ(rules.GetPriestSpellsValue(2), 9);
    // Compares addresses, so the rule book must hand out its own member and not a copy.
    EXPECT_EQ(&rules.GetSummonTable(5), &rules.m_tabMONSUM01);
}

class SpellProtectionTest : public RulesTest {};

TEST_F(SpellProtectionTest, ConditionsByStatistic) {
    Table("SPLPROT", "0", "STAT VALUE RELATION",
          {"0 256 0 0", "1 257 0 0", "2 268 6 1", "3 1 20 3", "4 261 -1 1", "5 0x10C 3 1", "6 274 42 1",
           "7 269 205 1", "8 269 205 5", "9 272 0x13 1", "10 259 3 2", "11 260 3 2", "12 275 1 1", "13 276 1 1",
           "14 65535 0 0", "15 278 2 4", "16 277 1 4", "17 266 1 1", "18 258 3 1"});
    const CRuleBook& rules = Build();
    // The target has class 4 and race 6; rows 2 and 5 ask for its race, with 6 and 3 as the wanted
    // values.
    RegisteredCreature target(4, 6), caster(2, 1);
    target.Stats().m_nMaxHitPoints = 30;
    // Row 6 asks for this bit through statistic 274.
    target.Stats().SetStateBit(42);
    target.creature.m_objectSpecifier.m_alignment = 0x13;
    target.creature.m_objectSpecifier.m_EA = 255;
    // Against the target's 0x13 the alignments share the low digit but not the high one. Statistic
    // 275 in row 12 therefore fails while 276 in row 13 holds.
    caster.creature.m_objectSpecifier.m_alignment = 0x23;
    caster.creature.m_objectSpecifier.m_EA = 2;
    // The flag makes the personal space set on the next line count, and row 18 asks for exactly
    // that 3 through statistic 258.
    target.creature.m_animation.m_nFlags = CAnimationHolder::kPersonalSpaceOverridden;  // size 3
    target.creature.m_animation.m_nPersonalSpace = 3;
    const CGameSprite* t = &target.creature;
    const CGameSprite* c = &caster.creature;
    // Rows 10 and 11 name rows 3 and 2, which both hold: statistic 259 wants either and succeeds,
    // 260 wants neither and fails. Rows 7 and 8 differ just in relation, equal against different,
    // so their results are opposite. Row 14 has an unknown statistic and fails. Rows 15 and 16
    // need a chapter and allies, which this world does not have.
    struct SCase {
        int row;
        const CGameSprite* caster;
        int32_t value;
        bool result;
    } cases[] = {
        {0, t, 0, true},   {0, c, 0, false},  {1, nullptr, 0, true}, {1, t, 0, false}, {1, c, 0, true},
        {2, c, 0, true},   {3, c, 0, true},   // statistic 1: 30 > 20
        {4, c, 3, true},   {4, nullptr, 3, false},  // value -1 takes the caller's value; no caster: 2
        {5, c, 0, false},  // automatic base: 0x10C is statistic 268, race 6 == 3 fails
        {6, c, 0, true},   {7, c, 0, true},  {8, c, 0, false}, {9, c, 0, true},
        {10, c, 0, true},  {11, c, 0, false}, {12, c, 0, false}, {13, c, 0, true},
        {14, c, 0, false}, {15, c, 0, false}, {16, c, 0, false}, {17, c, 0, false}, {18, c, 0, true},
    };
    for (const SCase& k : cases) EXPECT_EQ(rules.CheckSpellProtection(k.row, t, k.caster, k.value), k.result) << k.row;
    // Without a target the check succeeds, even though row 0 compares target and caster.
    EXPECT_TRUE(rules.CheckSpellProtection(0, nullptr, c, 0));
}

TEST_F(SpellProtectionTest, ChapterHoursAndAllies) {
    Table("SPLPROT", "0", "STAT VALUE RELATION", {"0 278 2 4", "1 263 22 4", "2 277 1 4", "3 263 2 5"});
    CVariableHash globals(16);
    // The game keeps a pointer, so a variable set after Build is seen by the next check.
    m_game.m_pGlobals = &globals;
    m_game.m_nAllies = 1;
    CRuleBookGame& world = m_game;
    const CRuleBook* rules = &Build();
    RegisteredCreature target(2);
    EXPECT_FALSE(rules->CheckSpellProtection(0, &target.creature, nullptr, 0));  // no "CHAPTER": 0
    globals.SetInt("CHAPTER", 3);
    EXPECT_TRUE(rules->CheckSpellProtection(0, &target.creature, nullptr, 0));
    EXPECT_TRUE(rules->CheckSpellProtection(2, &target.creature, nullptr, 0));
    for (uint32_t hour = 0; hour < 24; ++hour) {
        // One hour is 4500 units. Three whole days are added so that the hour must be taken from
        // the remainder of a day and not from the full time.
        world.m_nGameTime = hour * 4500 + 24 * 4500 * 3;
        // Statistic 263 reads its two cells as first and last hour, both included. When the first
        // is the larger, as in 22 to 4, the span runs across midnight.
        const bool wraps = hour >= 22 || hour <= 4;
        EXPECT_EQ(rules->CheckSpellProtection(1, &target.creature, nullptr, 0), wraps) << hour;
        EXPECT_EQ(rules->CheckSpellProtection(3, &target.creature, nullptr, 0), hour >= 2 && hour <= 5) << hour;
    }
}

TEST_F(SpellProtectionTest, RowsReferringToThemselvesEndWithoutAMatch) {
    // Row 0 asks for row 0 or row 1; row 1 asks for neither row 1 nor row 0; row 2 for row 3 or row 3,
    // which holds.
    Table("SPLPROT", "0", "STAT VALUE RELATION", {"0 259 1 0", "1 260 0 1", "2 259 3 3", "3 1 0 4"});
    const CRuleBook& rules = Build();
    RegisteredCreature target(2);
    EXPECT_FALSE(rules.CheckSpellProtection(0, &target.creature, nullptr, 0));
    // If the circular reference merely counted as a failed part, "neither" would turn it into a
    // success. The expected false shows that the circle fails the row as a whole.
    EXPECT_FALSE(rules.CheckSpellProtection(1, &target.creature, nullptr, 0));
    // Naming the same row twice is no circle: row 3 asks for statistic 1 to be at least 0, and row
    // 2 must hold through it.
    EXPECT_TRUE(rules.CheckSpellProtection(2, &target.creature, nullptr, 0));
}

TEST_F(SpellProtectionTest, EyeProtectionRowsFromTheLast) {
    // After the state and the returned number come the things a row answers to: a name, a number,
    // or a number followed by "*" and a second number that must match too. Row 0 thus takes
    // "FIREBALL" or the pair 12 and 5.
    Table("7EYES", "", "STATE N A B C D",
          {"0 10 100 FIREBALL 12 * 5", "1 11 200 7 * * *", "2 10 300 LIGHTNING 4 *", "3 12 400 9 * 3 *"});
    const CRuleBook& rules = Build();
    RegisteredCreature target(2);
    // Bits 10 and 12 switch on rows 0, 2 and 3. Row 1 needs bit 11 and stays out, even for its own
    // number 7.
    target.Stats().SetStateBit(10);
    target.Stats().SetStateBit(12);
    int32_t number = 0;
    // The name is compared without regard to case, and the row's N cell comes back through number.
    EXPECT_EQ(rules.FindEyeProtectionRow(target.creature, number, "fireball", 0, 0), 0);
    EXPECT_EQ(number, 100);
    EXPECT_EQ(rules.FindEyeProtectionRow(target.creature, number, "X", 12, 5), 0);
    EXPECT_EQ(rules.FindEyeProtectionRow(target.creature, number, "X", 12, 6), -1);
    EXPECT_EQ(rules.FindEyeProtectionRow(target.creature, number, "lightning", 0, 0), 2);
    EXPECT_EQ(number, 300);
    EXPECT_EQ(rules.FindEyeProtectionRow(target.creature, number, "X", 4, 0), -1);  // "*" with no second number
    EXPECT_EQ(rules.FindEyeProtectionRow(target.creature, number, "X", 9, 3), 3);
    EXPECT_EQ(rules.FindEyeProtectionRow(target.creature, number, "X", 7, 0), -1);  // state 11 is clear
}

}  // namespace
