// Item-slot group queries and the item tables.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "rules/rules_fixture.h"

namespace {

using test::RulesTest;

class ItemRulesTest : public RulesTest {
protected:
    // Group 2: slots 1-4; group 5: slots 3 and 9 (slot 3 in both); group 7 empty.
    void InstallSlots() {
        Table("ITMSLOTS", "-1", "GROUP SLOT LENGTH ALT KEY", {"A 2 1 4 10 20", "B 5 3 1 50 60", "C 5 9 1 51 61"});
    }
};

TEST_F(ItemRulesTest, EntryQueriesLimitTheIndex) {
    InstallSlots();
    const CRuleBook& rules = Build();
    struct SCase {
        int group;
        int index;
        int32_t slot, alt, key;
    };
    const SCase cases[] = {
        {2, 0, 1, 10, 20}, {2, 3, 4, 13, 23}, {2, 99, 4, 13, 23}, {2, -5, 1, 10, 20},
        {5, 1, 9, 51, 61}, {7, 0, -1, -1, -1}, {23, 0, -1, -1, -1}, {-1, 0, -1, -1, -1},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(rules.GetItemSlot(c.group, c.index), c.slot) << c.group << " " << c.index;
        EXPECT_EQ(rules.GetItemSlotAltIndex(c.group, c.index), c.alt) << c.group << " " << c.index;
        EXPECT_EQ(rules.GetItemSlotKey(c.group, c.index), c.key) << c.group << " " << c.index;
    }
    int sum = 0;
    for (int g = 0; g < CRuleBook::kItemSlotGroupCount; ++g) sum += rules.GetItemSlotCount(g);
    EXPECT_EQ(rules.GetItemSlotCount(23), sum);
    EXPECT_EQ(sum, 6);
    EXPECT_EQ(rules.GetItemSlotCount(24), 0);
}

TEST_F(ItemRulesTest, SlotSearchesTakeTheFirstOrLastGroup) {
    InstallSlots();
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetItemSlotGroup(3), 2);
    EXPECT_EQ(rules.GetItemSlotAltIndexOf(3), 50);  // group 5, the last that holds it
    EXPECT_EQ(rules.GetItemSlotKeyOf(3), 22);       // its entry in group 2
    EXPECT_EQ(rules.GetItemSlotGroup(9), 5);
    EXPECT_EQ(rules.GetItemSlotGroup(0), CRuleBook::kAllItemSlotGroups);
    EXPECT_EQ(rules.GetItemSlotAltIndexOf(0), -1);
    EXPECT_EQ(rules.GetItemSlotKeyOf(0), -1);
    EXPECT_EQ(rules.FindItemSlotPosition(2, 4), 3);
    EXPECT_EQ(rules.FindItemSlotPosition(5, 4), -1);
    EXPECT_EQ(rules.FindItemSlotPosition(30, 4), -1);
}

TEST_F(ItemRulesTest, ItemSoundsAndTypeSlots) {
    Table("ITEMTYPE", "*", "DROPSOUND TAKESOUND SLOT", {"20 SWRD_D SWRD_T 5"});
    for (int mode : {1, 3}) {
        g_nEngineMode = mode;
        const CRuleBook& rules = Build();
        EXPECT_EQ(rules.GetItemTypeSlot(20), 5);
        EXPECT_EQ(rules.GetItemTypeSlot(21), 0);
    }
}

TEST_F(ItemRulesTest, ItemUseExclusionAndSpecialRows) {
    Table("ITEM_USE", "-1", "USER STRREF FLAG", {"0 ALDRIC 1234 2", "1 BRENNA 77 9"});
    Table("itemexcl", "0", "VALUE", {"BLADE01 1", "RING07 2"});
    Table("ITEMSPEC", "0", "MASK", {"CASQUE01 6", "CASQUE01 1", "TORC03 0"});
    Table("SLTSTEAL", "-2", "VALUE", {"0 10", "1 0"});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.GetItemUseFlag(1), 9);
    EXPECT_EQ(rules.GetItemUseStrref(0), 1234);
    EXPECT_STREQ(rules.GetItemUseUser(1), "BRENNA");
    EXPECT_EQ(rules.GetItemUseFlag(2), -1);

    EXPECT_EQ(rules.IsItemExcluded(nullptr), 0);

    // The first row of the name decides.
    EXPECT_EQ(rules.FindItemSpecRow(CResourceName("CASQUE01"), 0x2), 0);
    EXPECT_EQ(rules.FindItemSpecRow(CResourceName("TORC03"), 0xFF), 0);
    EXPECT_EQ(rules.FindItemSpecRow(CResourceName("CASQUE01"), 0x1), 0);
    EXPECT_EQ(rules.FindItemSpecRow(CResourceName("NONE"), 0xFF), -1);

    EXPECT_EQ(rules.GetStealSlotValue(0), 10);
    EXPECT_EQ(rules.GetStealSlotValue(5), -2);
}

TEST_F(ItemRulesTest, SpecialRowsAnswerWithTheirIndex) {
    Table("ITEMSPEC", "0", "MASK", {"CASQUE01 6", "BAND02 8"});
    const CRuleBook& rules = Build();
    EXPECT_EQ(rules.FindItemSpecRow(CResourceName("BAND02"), 0x8), 1);
    EXPECT_EQ(rules.FindItemSpecRow(CResourceName("BAND02"), 0x7), 0);
}

TEST_F(ItemRulesTest, RandomTreasureChoosesAmongTheLeadingCells) {
    Table("RNDTRES", "*", "A B C",
          {"TREAS1 JADE01 JADE02 * JADE04", "TREAS2 OLD", "TREAS2 BAND1 BAND2 BAND3 BAND4", "TREAS3 * X"});
    const CRuleBook& rules = Build();
    struct SCase {
        const char* name;
        uint32_t seed;
        const char* result;
    };
    // Seed 1 gives 41 first: the first cell.
    const SCase cases[] = {
        {"TREAS1", 1, "JADE01"},
        {"TREAS2", 1, "BAND1"},  // the last row of the name
        {"NOROW", 1, "NOROW"},   // no row: the name stays
        {"TREAS3", 1, "*"},      // no leading cells: the first cell is taken as it is
    };
    for (const SCase& c : cases) {
        EngineSeed(c.seed);
        CResourceName name(c.name);
        rules.ResolveRandomTreasure(name);
        EXPECT_STREQ(name.GetText(), c.result) << c.name;
    }
    // The third cell "*" ends the choice: a high random value picks the second, never the fourth.
    EngineSeed(1);
    EngineRand();  // 41; the next is 18467
    CResourceName name("TREAS1");
    rules.ResolveRandomTreasure(name);
    EXPECT_STREQ(name.GetText(), "JADE02");
    // Without an end every cell counts, the unlabelled last column too: 18467 of 32768 picks the
    // third of four.
    EngineSeed(1);
    EngineRand();
    name = CResourceName("TREAS2");
    rules.ResolveRandomTreasure(name);
    EXPECT_STREQ(name.GetText(), "BAND3");
}

TEST_F(ItemRulesTest, StorePricesScaleByReputationAndCharisma) {
    std::string rep = "R";
    std::string cha = "R";
    std::string labels;
    for (int i = 1; i <= 20; ++i) {
        labels += std::to_string(i) + " ";
        rep += " " + std::to_string(i == 10 ? 90 : i == 20 ? -100 : 100 + i);
        cha += " " + std::to_string(i == 12 ? 10 : i == 20 ? -30 : i);
    }
    Table("REPMODST", "0", labels, {rep});
    Table("CHRMODST", "0", labels, {cha});
    const CRuleBook& rules = Build();
    struct SCase {
        int charisma, reputation;
        uint32_t price, result;
    };
    const SCase cases[] = {
        {12, 10, 200, 200},
        {1, 1, 100, 102},   // 101 + 1
        {12, 0, 200, 20},   // no column for reputation 0: the default value 0
        {25, 25, 200, 0},
        {12, 10, 3, 3},
        {12, 10, 0xFFFFFFFFu, 0xFFFFFFFFu},  // worked wide: the product does not wrap
        {1, 1, 0xFFFFFFFFu, 0xFFFFFFFFu},    // 102 % of the largest price stops there
        {20, 20, 200, 0},                    // -100 and -30: below zero is nothing, not 4294967166 %
        {1, 20, 200, 0},                     // 1 - 100
        {20, 10, 200, 120},                  // 90 - 30
        {20, 19, 200, 178},                  // 119 - 30
    };
    for (const SCase& c : cases) {
        uint32_t price = c.price;
        rules.ApplyStorePriceModifiers(c.charisma, c.reputation, price);
        EXPECT_EQ(price, c.result) << c.charisma << " " << c.reputation << " " << c.price;
    }
}

}  // namespace
