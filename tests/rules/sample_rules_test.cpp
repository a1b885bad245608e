// The sample installation's rule tables, read through the catalog as the engine reads them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "creature/game_sprite.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "resources/text/string_table.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"

namespace {

// Runs its tests on a rule book over the sample installation. The string table is opened before
// the book is made; if that fails, the ASSERT in SetUp keeps the test body from running, so the
// tests use m_rules without checking it. TearDown drops the book while the string table and the
// game object it was given still exist.
class SampleRulesTest : public test::SampleInstallationTest {
protected:
    void SetUp() override {
        SampleInstallationTest::SetUp();
        ASSERT_TRUE(m_strings.OpenTable(0, "install:/dialog.tlk"));
        m_game.m_pStringTable = &m_strings;
        m_rules = std::make_unique<CRuleBook>(&m_game);
    }
    void TearDown() override {
        m_rules.reset();
        SampleInstallationTest::TearDown();
    }

    CStringTable m_strings;
    CRuleBookGame m_game;
    std::unique_ptr<CRuleBook> m_rules;
};

TEST_F(SampleRulesTest, ClassesRacesAndKitsAnswerFromTheSampleTables) {
    const CRuleBook& rules = *m_rules;
    EXPECT_EQ(rules.GetKitClass(0x4001), 2);
    EXPECT_STREQ(rules.GetClassRowName(2, 0x4001), "SHIELDWARDEN");
    EXPECT_STREQ(rules.GetClassRowName(1, 0x4002), "ASHCALLER");
    EXPECT_EQ(rules.GetKitProficiencyColumn(2, 0x4001), 60);
    // The table is returned by pointer, so it is asserted before the cell is read.
    const CTextTable* abilities = rules.GetClassAbilityTable(2, 0x4001);
    ASSERT_NE(abilities, nullptr);
    EXPECT_STREQ(abilities->GetAt("1", "ABILITY1"), "SPSW01");

    CGameSprite elf;
    elf.m_objectSpecifier.m_race = 2;
    CTextString text;
    // Kit value 0x4000 gives the title of the plain class, while 0x4001 below gives the name of
    // the kit.
    rules.GetClassTitleLower(1, 0x4000, 0, text, &elf);
    EXPECT_STREQ(text, "mage");
    rules.GetClassTitleMixed(2, 0x4001, 0, text, &elf);
    EXPECT_STREQ(text, "Shieldwarden");
    rules.GetRaceText(4, text);
    EXPECT_STREQ(text, "Dwarf");
    EXPECT_TRUE(rules.IsClassAllowedForRace(7, 2));
    EXPECT_FALSE(rules.IsClassAllowedForRace(1, 4));
    // Class and alignment are the same in both calls and only the kit differs: 0x4001 refuses
    // alignment 0x13, 0x4000 allows it.
    EXPECT_EQ(rules.GetAlignmentAllowed(2, 0x13, 0x4001), 0);
    EXPECT_EQ(rules.GetAlignmentAllowed(2, 0x13, 0x4000), 1);
}

TEST_F(SampleRulesTest, LevelsHitPointsAndSavesAreFilled) {
    const CRuleBook& rules = *m_rules;
    for (const char* row : {"MAGE", "FIGHTER", "CLERIC", "THIEF"}) {
        // Starts below 0 so that a first level at 0 experience passes the strict comparison. From
        // then on each level must need more than the one before, so a repeated or lower number
        // fails.
        int32_t last = -1;
        for (int level = 1; level <= 20; ++level) {
            const int32_t xp = TextToInt(rules.m_tabXPLevel.GetAt(DecimalText(level), row));
            EXPECT_GT(xp, last) << row << " " << level;
            last = xp;
        }
        // The HPCLASS cell holds the name of another table, not a number. That table is loaded
        // here and must have one row for each of the 20 levels.
        const CTextString hp = rules.m_tabHPCLASS.GetAt("TABLE", row);
        CTextTable table;
        table.Load(hp);
        EXPECT_EQ(table.GetRowCount(), 20) << hp.c_str();
        // A lower THAC0 is the better one, so the number at level 1 must be greater than the
        // number at level 20.
        EXPECT_GT(TextToInt(rules.m_tabTHAC0.GetAt("1", row)), TextToInt(rules.m_tabTHAC0.GetAt("20", row)));
    }
    for (const CTextTable* saves : {&rules.m_tabSaveWar, &rules.m_tabSavePrs, &rules.m_tabSaveWiz, &rules.m_tabSaveRog})
        for (const char* row : {"DEATH", "WANDS", "POLY", "BREATH", "SPELL"})
            EXPECT_GE(TextToInt(saves->GetAt("20", row)), 2) << row;
    ASSERT_NE(rules.m_idsSTATS.FindById(44), nullptr);
    EXPECT_STREQ(rules.m_idsSTATS.FindById(44)->m_symbol, "EXPERIENCE");
}

TEST_F(SampleRulesTest, InventorySlotGroups) {
    const CRuleBook& rules = *m_rules;
    // Groups are asked for by number, and slots within a group by position from 0. Group 14 has
    // four slots, the first being slot 10. Group 22 also counts four, yet position 0 gives -1
    // because no item slot stands behind it.
    EXPECT_EQ(rules.GetItemSlotCount(14), 4);  // the weapons
    EXPECT_EQ(rules.GetItemSlot(14, 0), 10);
    EXPECT_EQ(rules.GetItemSlotCount(12), 16);  // the backpack
    EXPECT_EQ(rules.GetItemSlotCount(22), 4);  // the ground page, without item slots
    EXPECT_EQ(rules.GetItemSlot(22, 0), -1);
    EXPECT_EQ(rules.GetItemSlotCount(CRuleBook::kAllItemSlotGroups), 42);
    // The order is a numbering apart from the group numbers: rank 0 belongs to group 6, and a
    // group without a rank holds -1.
    EXPECT_EQ(rules.GetItemSlotGroupByOrder(0), 6);  // slots rank in file order: the head first
    EXPECT_EQ(rules.GetItemSlot(7, 1), 4);  // the second ring
    EXPECT_EQ(rules.m_itemSlotGroups[9].order, -1);  // the fists take no rank
    EXPECT_EQ(rules.m_itemSlotGroups[22].order, -1);  // nor does the ground
    // Only the types with one slot of their own name it; the others follow the type lists.
    EXPECT_EQ(rules.GetItemTypeSlot(12), 9);
    EXPECT_EQ(rules.GetItemTypeSlot(20), -1);
    // A type the table lacks gets its default, which names a slot: the bullets (14), the bow (15)
    // and the sling (18) carry rows of their own, or no quiver or weapon slot would take them.
    for (const int type : {5, 14, 15, 18}) EXPECT_EQ(rules.GetItemTypeSlot(type), -1) << type;
}

}  // namespace

#include <utility>

#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/spell_file.h"

namespace {

TEST_F(SampleRulesTest, TheSampleStoreSellsItsItems) {
    // The book is made the active one because the shop and the items below are not handed a book.
    // It is cleared at the end, before TearDown destroys the object.
    SetActiveRuleBook(m_rules.get());
    CShop store;
    store.LoadFromResource(CResourceName("STORE01"));
    // After the ring, the tome and the coin (16-18): the amulet, the hood and the band of warding,
    // then the dusk cloak, the slumber and the muddling scroll;
    // the scrolls of the eight spell visuals; the turning scroll, the reed ring, the unbinding
    // scroll and the quiet draught.
    ASSERT_EQ(store.GetStockEntryCount(), 37);
    int32_t saleText = 0;
    for (const auto& [name, text] : {std::pair{"VMWARDAM", "Amulet of the Steady Hand"}, std::pair{"VMHOOD1", "Lantern Hood"},
                                     std::pair{"VMWARBND", "War Band"},
                                     std::pair{"VMSCBEAM", "Scroll of Searing Beam"}}) {
        // Looking the ware up by name keeps the check independent of its place in the stock. The
        // index is compared with kNotFound before it is used to take the item.
        const int index = store.FindItemIndex(CResourceName(name), false, false);
        ASSERT_NE(index, CShop::kNotFound) << name;
        CItemInstance ware;
        ASSERT_TRUE(store.TakeItem(index, ware, saleText)) << name;
        EXPECT_STREQ(m_rules->FetchText(ware.GetNameStrref()).c_str(), text);
    }
    for (const auto& [name, text] : {std::pair{"VMTURNSC", "Scroll of Turning"}, std::pair{"VMREEDRG", "Reed Ring"},
                                     std::pair{"VMUNBIND", "Scroll of Unbinding"}, std::pair{"VMQUIETP", "Quiet Draught"}}) {
        const int index = store.FindItemIndex(CResourceName(name), false, false);
        ASSERT_NE(index, CShop::kNotFound) << name;
        CItemInstance ware;
        ASSERT_TRUE(store.TakeItem(index, ware, saleText)) << name;
        EXPECT_STREQ(m_rules->FetchText(ware.GetNameStrref()).c_str(), text);
    }
    CItemInstance ring;
    // The ring, the arrows and the sword are taken by fixed position, from the highest down. The
    // wares taken by name all stand behind position 18, so even if their entries were removed,
    // positions 16, 4 and 0 would not shift.
    ASSERT_TRUE(store.TakeItem(16, ring, saleText));
    EXPECT_STREQ(m_rules->FetchText(ring.GetNameStrref()).c_str(), "Ring of the Fair Wind");
    CItemInstance embers;
    ASSERT_TRUE(store.TakeItem(4, embers, saleText));
    EXPECT_STREQ(m_rules->FetchText(embers.GetNameStrref()).c_str(), "Ember-tipped Arrows");
    CItemInstance sword;
    ASSERT_TRUE(store.TakeItem(0, sword, saleText));
    EXPECT_STREQ(m_rules->FetchText(sword.GetNameStrref()).c_str(), "Emberforged Shortsword");
    EXPECT_TRUE(store.WillBuyItem(sword));
    // The two tens come off the percentage, not off the price: 50 - 20 leaves 30 %, and 30 % of 40
    // is 12.
    EXPECT_EQ(store.GetBuyPrice(sword), 12u);  // 40 at 50 % less 2 x 10 for the two in stock
    EXPECT_EQ(store.GetStockCount(2), 0xFFFFu);
    CItemInstance coins;
    // The instance does not keep the name 50*20 that it is built with; it comes out as COPPER.
    coins.ConstructFromRecord(CResourceName("50*20"), 1, 0, 0, 0, 0);
    EXPECT_TRUE(coins.GetResRef() == CResourceName("COPPER"));
    const CSpellFileRef dart(CResourceName("SPWI101"));
    EXPECT_STREQ(m_rules->FetchText(dart.GetNameStrref()).c_str(), "Tinder Dart");
    EXPECT_EQ(dart.GetSpellLevel(), 1);
    SetActiveRuleBook(nullptr);
}

}  // namespace

#include "rules/item_file.h"

namespace {

TEST_F(SampleRulesTest, TheSampleBowFiresItsArrowsAndTheFistsAndMasteryAreItsOwn) {
    SetActiveRuleBook(m_rules.get());
    // Unpacks the first ability of an item from its raw bytes. It makes no null check of its own,
    // so each item is asserted to have ability 0 before it is passed in.
    const auto ability = [](const CItemInstance& item) { return CItemAbility::FromBytes(item.GetAbility(0)); };
    CItemInstance bow, arrows, fist;
    bow.ConstructFromRecord(CResourceName("BOW01"), 1, 0, 0, 0, 0);
    arrows.ConstructFromRecord(CResourceName("SHAFT01"), 40, 0, 0, 0, 0);
    fist.ConstructFromRecord(CResourceName("FIST"), 1, 0, 0, 0, 0);
    ASSERT_NE(bow.GetAbility(0), nullptr);
    ASSERT_NE(arrows.GetAbility(0), nullptr);
    ASSERT_NE(fist.GetAbility(0), nullptr);
    EXPECT_STREQ(m_rules->FetchText(bow.GetNameStrref()).c_str(), "Ashwood Longbow");
    EXPECT_EQ(bow.GetItemType(), 15);
    EXPECT_EQ(bow.GetFlags() & 0x2, 0x2u);
    EXPECT_EQ(ability(bow).m_nType, 4);
    // Launcher kind 1 wants item type 15; both arrow kinds are weapon-button abilities, and the
    // bow's TOOLTIP row names its shot, each arrow's its own.
    EXPECT_EQ(ability(arrows).m_nLauncherRequired, 1);
    CItemInstance embers;
    embers.ConstructFromRecord(CResourceName("SHAFT02"), 40, 0, 0, 0, 0);
    ASSERT_NE(embers.GetAbility(0), nullptr);
    EXPECT_EQ(ability(embers).m_nLauncherRequired, 1);
    EXPECT_EQ(ability(embers).m_nLocation, 1);
    EXPECT_EQ(ability(arrows).m_nLocation, 1);
    // Goes from an item name to its text in two steps: the item's row in column 1 of TOOLTIP holds
    // a string reference, and FetchText turns that into the text. The copy into a std::string
    // keeps the characters after the fetched text is gone.
    const auto tooltip = [&](const char* row) {
        return std::string(m_rules->FetchText(TextToInt(m_rules->m_tabTOOLTIP.GetAt("1", row))).c_str());
    };
    EXPECT_EQ(tooltip("BOW01"), "Loose an arrow from the longbow");
    EXPECT_EQ(tooltip("SHAFT01"), "A fletched arrow, fired from a bow");
    EXPECT_EQ(tooltip("SHAFT02"), "An ember-tipped arrow, fired from a bow");
    // The fighter's first level grants the rally, an innate ability with an innate button.
    EXPECT_STREQ(m_rules->m_tabCLABFI01.GetAtIndex(0, 0).c_str(), "GA_VMRALLY");
    const CSpellFileRef rally(CResourceName("VMRALLY"));
    ASSERT_TRUE(rally.IsValid());
    EXPECT_EQ(rally.GetSpellType(), 4);
    ASSERT_NE(rally.GetAbility(0), nullptr);
    // The spell's ability is read as raw bytes, not through CItemAbility as the items are; the
    // location is the byte at offset 2.
    EXPECT_EQ(rally.GetAbility(0)[2], 4) << "location 4";
    EXPECT_EQ(fist.GetItemType(), 28);
    EXPECT_EQ(ability(fist).m_nType, 1);
    // Mastery's damage by proficiency level, the table's default beyond it.
    const int damage[] = {0, 0, 2, 2, 3, 4, 0};
    for (int level = 0; level < 7; ++level)
        EXPECT_EQ(TextToInt(m_rules->m_tabWSPECIAL.GetAtIndex(1, level)), damage[level]) << level;
    SetActiveRuleBook(nullptr);
}

}  // namespace

namespace {

TEST_F(SampleRulesTest, TheSampleStoreSellsTheSatchelWhoseOwnStoreKeepsTheScroll) {
    SetActiveRuleBook(m_rules.get());
    CShop store;
    store.LoadFromResource(CResourceName("STORE01"));
    const int index = store.FindItemIndex(CResourceName("SATCHL01"), false, false);
    ASSERT_NE(index, CShop::kNotFound);
    CItemInstance satchel;
    int32_t saleText = 0;
    ASSERT_TRUE(store.TakeItem(index, satchel, saleText));
    EXPECT_EQ(satchel.GetItemType(), 36);
    EXPECT_STREQ(m_rules->FetchText(satchel.GetNameStrref()).c_str(), "Traveller's Satchel");
    EXPECT_TRUE(satchel.GetIconResRef() == CResourceName("ISATCHL1"));
    CShop inside;
    // SATCHL01 names two resources: the item that is sold and the store that holds its contents. A
    // change to the name has to be made in both, or the bag no longer finds what is inside it.
    inside.LoadFromResource(CResourceName("SATCHL01"));
    EXPECT_EQ(inside.GetStoreType(), CShop::kContainerType);
    ASSERT_EQ(inside.GetStockEntryCount(), 2);
    CItemInstance scroll, token;
    ASSERT_TRUE(inside.TakeItem(0, scroll, saleText));
    EXPECT_STREQ(m_rules->FetchText(scroll.GetNameStrref()).c_str(), "Scroll of Kindling Words");
    // Taking a scroll from position 0 leaves the token at position 1.
    ASSERT_TRUE(inside.TakeItem(1, token, saleText));
    EXPECT_STREQ(m_rules->FetchText(token.GetNameStrref()).c_str(), "Warden's Pass Token");
    EXPECT_FALSE(inside.WillBuyItem(satchel)) << "a bag does not go into a bag";
    // The refusal above is about the item, not the store: the same container takes back the scroll
    // that came out of it.
    EXPECT_TRUE(inside.WillBuyItem(scroll));
    EXPECT_EQ(inside.GetCapacity(), 24);
    SetActiveRuleBook(nullptr);
}

TEST_F(SampleRulesTest, TheScrollTheWandAndTheLanternOfRestAndExpiry) {
    SetActiveRuleBook(m_rules.get());
    // One item with the figures expected from its first ability. The wand has 3 charges and flag
    // 0x800 set, the scroll has 1 charge and the flag clear.
    struct Case {
        const char* item;
        const char* name;
        int charges;
        bool rechargedByRest;
    };
    const Case cases[] = {
        {"VMSCRL1", "Scroll of the Ember Dart", 1, false},
        {"VMWAND1", "Wand of Ember Darts", 3, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.item);
        CItemInstance item;
        // The instance is built with 0 where the bow test passes 1 or 40. The charges checked
        // below come from the ability record, so this 0 does not affect them.
        item.ConstructFromRecord(CResourceName(k.item), 0, 0, 0, 0, 0);
        EXPECT_STREQ(m_rules->FetchText(item.GetNameStrref()).c_str(), k.name);
        const uint8_t* record = item.GetAbility(0);
        // The record is unpacked from this pointer, so an item without an ability has to end the
        // test here.
        ASSERT_NE(record, nullptr);
        const CItemAbility ability = CItemAbility::FromBytes(record);
        EXPECT_EQ(ability.m_nCharges, k.charges);
        EXPECT_EQ((ability.m_dwFlags & 0x800) != 0, k.rechargedByRest);
        EXPECT_EQ(ability.m_nEffectCount, 1);
        EXPECT_NE(ability.m_nProjectile, 0) << "the dart flies";
    }
    CItemInstance lamp;
    lamp.ConstructFromRecord(CResourceName("VMLAMP1"), 0, 0, 0, 0, 0);
    EXPECT_STREQ(m_rules->FetchText(lamp.GetNameStrref()).c_str(), "Hooded Lantern");
    // An item can name the one that takes its place. The spent lantern is built from the name the
    // lamp gives, so the link itself is followed, and it names no successor of its own: the chain
    // goes from VMLAMP1 to VMLAMP0 and ends.
    EXPECT_TRUE(lamp.GetReplacementResRef() == CResourceName("VMLAMP0"));
    CItemInstance spent;
    spent.ConstructFromRecord(lamp.GetReplacementResRef(), 0, 0, 0, 0, 0);
    EXPECT_STREQ(m_rules->FetchText(spent.GetNameStrref()).c_str(), "Spent Lantern");
    EXPECT_FALSE(spent.GetReplacementResRef().IsSet());
    SetActiveRuleBook(nullptr);
}

}  // namespace
