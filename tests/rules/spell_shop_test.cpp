// Spell files through their holder, and stores: loading, writing back, stock, restocking and prices.
#include <gtest/gtest.h>

#include <climits>

#include "core/types/byte_writer.h"
#include "rules/creature_fixture.h"
#include "effects/active_effect.h"
#include "rules/items_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/item_instance.h"
#include "rules/shop.h"
#include "rules/spell_file.h"

namespace {

using test::ItemsTest;
using test::RegisteredCreature;

// Checks how spell and store files turn into answers about effects, stock and prices, by building
// records in memory, writing them as resource bytes and loading them by name. Tests install their
// spells, items, stores and tables first, call BuildActive, and then load, because the loaders
// look resources up by name. Fireball supplies the spell whose fields the accessor test expects
// back, while ShopTest supplies a small item catalogue whose prices, stacks and charges feed the
// store expectations. Expiry and restocking follow m_game.m_nGameTime, which the tests move by
// hand.
SSpellFile Fireball() {
    SSpellFile s;
    CSpellFileHeader& h = s.m_header;
    h.m_nName = 31;
    h.m_nDescription = 32;
    h.m_completionSound = CResourceName("CHANT03");
    h.m_dwFlags = 0x4000;
    h.m_nSpellType = 1;
    h.m_dwExclusion = 0x80;
    h.m_nCastingGraphics = 7;
    h.m_nSchool = 2;  // the school of kit 0x80
    h.m_nSecondaryType = 10;
    // A bit above the low 16 is set on purpose: GetSpellLevel is expected to return 3, so the
    // upper half must be dropped.
    h.m_nLevel = 0x10003;
    h.m_icon = CResourceName("SPWI304C");
    CSpellAbility a;
    a.m_nType = 1;
    s.m_abilities = {a, a};
    CEffectBlock damage;
    damage.m_nOpcode = 12;
    damage.m_nSaveBonus = 1;
    // The outer index is the ability and the inner one its effect block, so ability 0 has blocks 0
    // to 2 and ability 1 has block 0. The uneven counts show whether a block index is checked
    // against its own ability.
    s.m_abilityEffects = {{damage, damage, damage}, {damage}};
    CEffectBlock casting;
    casting.m_nOpcode = 215;
    s.m_castingEffects = {casting};
    return s;
}

// Ties the writers to the kSize constants, so a field added to a record without a matching change
// of its constant fails here.
TEST(SpellRecords, RecordSizesAreTheFileLayouts) {
    CByteWriter h, a;
    CSpellFileHeader().Write(h);
    CSpellAbility().Write(a);
    EXPECT_EQ(h.Size(), CSpellFileHeader::kSize);
    EXPECT_EQ(a.Size(), CSpellAbility::kSize);
}

TEST_F(ItemsTest, SpellAccessorsReadTheWrittenSpell) {
    Spell("SPWI304", Fireball());
    std::vector<uint8_t> bad = WriteSpellFile(Fireball());
    bad[0x70] = 0x50;  // casting blocks beyond the data
    InstallBytes("SPWIBAD.spl", bad);
    std::vector<uint8_t> cut = WriteSpellFile(Fireball());
    // The header is whole but the first ability breaks off after 10 bytes. The getters must still
    // give their empty defaults, so a valid header alone does not make a file usable.
    cut.resize(CSpellFileHeader::kSize + 10);
    InstallBytes("SPWICUT.spl", cut);
    BuildActive();
    // The name is given in lower case although the file was installed in upper case, so the lookup
    // has to ignore case.
    const CSpellFileRef spell(CResourceName("spwi304"));
    EXPECT_TRUE(spell.IsValid());
    EXPECT_EQ(spell.GetNameStrref(), 31);
    EXPECT_EQ(spell.GetDescriptionStrref(), 32);
    EXPECT_STREQ(spell.GetCompletionSound().GetText().c_str(), "CHANT03");
    EXPECT_EQ(spell.GetFlags(), 0x4000u);
    EXPECT_EQ(spell.GetSpellType(), 1);
    EXPECT_EQ(spell.GetExclusionFlags(), 0x80u);
    EXPECT_EQ(spell.GetCastingGraphics(), 7);
    EXPECT_EQ(spell.GetSchool(), 2);
    EXPECT_EQ(spell.GetSpellLevel(), 3);
    CResourceName icon;
    EXPECT_TRUE(spell.GetIconResRef(icon));
    EXPECT_STREQ(icon.GetText().c_str(), "SPWI304C");
    EXPECT_EQ(spell.GetAbilityCount(), 2);
    EXPECT_EQ(spell.GetHeaderEffectCount(), 1);
    EXPECT_NE(spell.GetAbility(1), nullptr);
    EXPECT_EQ(spell.GetAbility(2), nullptr);
    EXPECT_EQ(spell.CreateAbilityEffect(0, 3, nullptr), nullptr);  // three blocks: 0..2
    EXPECT_EQ(spell.CreateAbilityEffect(5, 0, nullptr), nullptr);
    // The created effect belongs to the caller, hence the unique_ptr here and for the ability
    // effects below.
    std::unique_ptr<CActiveEffect> header(spell.CreateHeaderEffect(0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->m_body.m_nOpcode, 215);
    EXPECT_EQ(header->m_body.m_nSourceType, 0);  // nothing further is set
    EXPECT_EQ(spell.CreateHeaderEffect(1), nullptr);

    RegisteredCreature specialist(1), generalist(1);
    specialist.creature.SetKit(0x80);
    specialist.Levels(9);
    generalist.Levels(4);
    std::unique_ptr<CActiveEffect> a(spell.CreateAbilityEffect(0, 2, &specialist.creature));
    std::unique_ptr<CActiveEffect> b(spell.CreateAbilityEffect(0, 2, &generalist.creature));
    std::unique_ptr<CActiveEffect> c(spell.CreateAbilityEffect(1, 0, nullptr));
    // A caster that is an entity but no creature has no class levels to read; its effects are
    // expected at caster level 1, not at the 0 of a missing caster.
    CGameEntity door(0x10);
    std::unique_ptr<CActiveEffect> d(spell.CreateAbilityEffect(1, 0, &door));
    ASSERT_TRUE(a && b && c && d);
    // The block's save bonus is 1 and the specialist's kit matches the spell's school, which
    // lowers it by 2 to -1. The generalist's effect keeps the 1.
    EXPECT_EQ(a->m_body.m_nSaveBonus, -1);
    EXPECT_EQ(b->m_body.m_nSaveBonus, 1);
    EXPECT_EQ(a->m_body.m_nCasterLevel, 9);
    EXPECT_EQ(b->m_body.m_nCasterLevel, 4);
    EXPECT_EQ(c->m_body.m_nCasterLevel, 0);  // no caster: as the factory made it
    EXPECT_EQ(d->m_body.m_nCasterLevel, 1);
    EXPECT_EQ(a->m_body.m_nSchool, 2);
    EXPECT_EQ(a->m_body.m_nSecondaryType, 10);
    EXPECT_EQ(a->m_body.m_nSourceType, 1);
    EXPECT_EQ(a->m_body.m_nSourceFlags, 0x4000);
    EXPECT_STREQ(a->m_body.m_sourceResource.GetText().c_str(), "SPWI304");

    // Four ways to end up without a spell: a blank name, a name with no resource, an offset past
    // the data and a truncated file. All must give the same defaults, with -1 for text references
    // and 0 for counts.
    for (const char* name : {"", "NOSPELL", "SPWIBAD", "SPWICUT"}) {
        const CSpellFileRef empty(CResourceName{name});
        EXPECT_EQ(empty.GetNameStrref(), -1) << name;
        EXPECT_EQ(empty.GetDescriptionStrref(), -1) << name;
        EXPECT_EQ(empty.GetAbilityCount(), 0) << name;
        EXPECT_EQ(empty.GetSpellLevel(), 0) << name;
        EXPECT_EQ(empty.GetHeaderEffectCount(), 0) << name;
        EXPECT_EQ(empty.CreateHeaderEffect(0), nullptr) << name;
        EXPECT_FALSE(empty.GetIconResRef(icon)) << name;
    }
}

// Adds a fixed item catalogue to the items fixture, plus helpers for item instances and stock
// entries. Prices and stack sizes set here are the inputs of the numbers expected further down, so
// changing one means recalculating those.
class ShopTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // The arguments are item type, price, largest stack and the lore needed to identify it;
        // the arrow is type 5, costs 2 and stacks to 40.
        Item("ARROW", Simple(5, 2, 40));
        Item("DART", Simple(24, 0, 20));
        Item("SWORD", Simple(20, 100));
        Item("RING", Simple(10, 500, 1, 60));
        auto wand = Simple(35, 1000);
        // Both abilities hold 10 charges, but 0x800 marks the second as recharging, so buying
        // values it as full whatever is left in it.
        wand.m_abilities = {Ability(3, 10), Ability(3, 10, 0x800)};
        Item("WAND", wand);
        auto old = Simple(20, 10);
        // When an OLDSWORD expires, taking it hands out a SWORD instead; the RING has no
        // replacement and is used up.
        old.m_header.m_replacement = CResourceName("SWORD");
        Item("OLDSWORD", old);
        Item("POTION", Simple(9, 50, 5));
    }
    // Builds an instance that lives until the test ends. The returned reference survives later
    // calls because the vector holds pointers, so its growth moves those and not the items. The
    // first usage number doubles as the stack size, and flag 1 means identified.
    CItemInstance& Make(const char* name, uint16_t u0 = 1, uint16_t u1 = 0, uint16_t u2 = 0, uint32_t flags = 1) {
        m_items.push_back(std::make_unique<CItemInstance>());
        m_items.back()->ConstructFromRecord(CResourceName(name), u0, u1, u2, 0, flags);
        return *m_items.back();
    }
    // Describes stock as a count of units, where the first usage is the size of one unit:
    // Entry("ARROW", 2, 10) is two bundles of ten arrows, not two arrows.
    static CStoreStockEntry Entry(const char* name, uint32_t count, uint16_t unit = 1) {
        CStoreStockEntry e;
        e.m_name = CResourceName(name);
        e.m_nCount = count;
        e.m_nUsage[0] = unit;
        e.m_dwFlags = 1;
        return e;
    }
    std::vector<std::unique_ptr<CItemInstance>> m_items;
};

TEST_F(ShopTest, StoresRoundTripAndOldVersionsAreRewrittenNew) {
    // The arguments are store type, sell markup, buy markup, depreciation, lore and flags.
    CStoreFileContents store = MakeStore(1, 150, 50, 10, 40, 0x80);
    store.m_stock = {Entry("SWORD", 3), Entry("ARROW", 2, 10)};
    store.m_stock[0].m_nSaleText = 77;
    store.m_stock[0].m_nRestockInterval = 3;
    store.m_purchased = {20, 5};
    store.m_drinks = {{CResourceName("ALE"), 5, 2, 30}};
    store.m_cures = {{CResourceName("SPPR103"), 100}};
    Store("SMITHY", store);
    CStoreFileContents old = MakeStore(2, 100, 20, 5);
    old.m_stock = {Entry("SWORD", 4)};
    // The last argument writes the older file version, whose stock entries have no sale text.
    Store("OLDSHOP", old, true);
    Store("EMPTY", MakeStore(1, 100, 50, 0));
    BuildActive();

    CShop shop;
    shop.ConstructFromResRef(CResourceName("SMITHY"));
    ASSERT_EQ(shop.GetStockEntryCount(), 2);
    EXPECT_EQ(shop.GetStockEntry(0)->m_nSaleText, 77);
    EXPECT_EQ(shop.GetStockEntry(0)->m_nRestockInterval, 3);
    // Indices outside the stock are answered with 0 or an unset name, so callers may probe past
    // the end or with -1.
    EXPECT_EQ(shop.GetStockCount(1), 2u);
    EXPECT_EQ(shop.GetStockCount(2), 0u);
    EXPECT_FALSE(shop.GetItemResRef(-1).IsSet());
    CResourceName name;
    uint32_t price = 0, percentage = 0;
    EXPECT_TRUE(shop.GetDrink(0, name, price, percentage));
    EXPECT_EQ(percentage, 30u);
    EXPECT_FALSE(shop.GetDrink(1, name, price, percentage));
    EXPECT_TRUE(shop.GetCure(0, name, price));
    EXPECT_EQ(price, 100u);
    EXPECT_TRUE(shop.m_bFromFolder);
    EXPECT_EQ(shop.GetHeader(store_file::kSellMarkup), 150u);

    // Written back into the resource: the newer version with its tables in order.
    ASSERT_TRUE(shop.WriteToResource());
    // Writing back replaces the data held by the resource and detaches it from its folder: the
    // folder index becomes -1, and a store loaded afterwards no longer reports that it came from
    // one.
    CResource* resource = dimmFindResource(CResourceName("SMITHY"), 1014, false);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->m_nFolder, -1);
    // A 156-byte header, two stock entries of 88 bytes, two item types of 4, one drink of 20 and
    // one cure of 12 make 372 bytes.
    EXPECT_EQ(resource->m_nSize, 156 + 2 * 88 + 2 * 4 + 20 + 12);
    CShop again;
    again.LoadFromResource(CResourceName("SMITHY"));
    EXPECT_EQ(again.GetStockEntryCount(), 2);
    EXPECT_FALSE(again.m_bFromFolder);

    CShop oldShop;
    oldShop.LoadFromResource(CResourceName("OLDSHOP"));
    ASSERT_EQ(oldShop.GetStockEntryCount(), 1);
    EXPECT_EQ(oldShop.GetStockCount(0), 4u);
    EXPECT_EQ(oldShop.GetStockEntry(0)->m_nSaleText, 0);  // zero-extended
    // The four characters are read as a little-endian number, so 'V' (0x56) is the lowest byte.
    // The loaded store keeps its old version number; the newer one appears in the bytes written
    // below.
    EXPECT_EQ(oldShop.m_nVersion, 0x302E3156u);  // "V1.0"
    oldShop.WriteToResource();
    resource = dimmFindResource(CResourceName("OLDSHOP"), 1014, false);
    EXPECT_EQ(resource->m_nSize, 156 + 88);
    EXPECT_EQ(std::memcmp(resource->m_pData + 4, "V1.1", 4), 0);

    CShop empty;
    empty.LoadFromResource(CResourceName("EMPTY"));
    empty.WriteToResource();
    resource = dimmFindResource(CResourceName("EMPTY"), 1014, false);
    ASSERT_EQ(resource->m_nSize, 156);
    // With no stock the offset at 0x34 still points to the end of the header, and the count at
    // 0x38 is 0.
    EXPECT_EQ(resource->m_pData[0x34], 156);
    EXPECT_EQ(resource->m_pData[0x38], 0);
}

// Each patch changes one byte of a valid 248-byte file (156 + 88 + 4), so a store that loads
// anyway points at the check for that one field.
TEST_F(ShopTest, CraftedStoresStayEmpty) {
    CStoreFileContents store = MakeStore(1, 100, 50, 0);
    store.m_stock = {Entry("SWORD", 1)};
    store.m_purchased = {20};
    const std::vector<uint8_t> good = WriteStoreFile(store);
    // The offsets pick the byte that makes a field too large: 0x35 raises the stock offset by
    // 4096, and 0x3A raises the stock count by 65536. At 0x77 the cure count becomes 0x40000000;
    // times 12 bytes that is 0 in 32 bits, so a size check done in 32 bits would let it pass.
    struct SCase {
        const char* name;
        size_t offset;
        uint8_t value;
    } patches[] = {{"FARSTOCK", 0x35, 0x10}, {"MANYSTOCK", 0x3A, 0x01}, {"FARTYPES", 0x2F, 0x80},
                   {"MANYTYPES", 0x31, 0x40}, {"FARDRINK", 0x4C, 0xFF}, {"MANYDRINK", 0x50, 0x02},
                   {"FARCURE", 0x73, 0x01}, {"MANYCURE", 0x77, 0x40}, {"BADVER", 6, '9'}, {"BADSIG", 3, 'X'}};
    for (const SCase& p : patches) {
        std::vector<uint8_t> bytes = good;
        bytes[p.offset] = p.value;
        InstallBytes(std::string(p.name) + ".sto", bytes);
    }
    // The cuts leave nothing, end inside the version, end inside the header (155 is one byte short
    // of it) and drop the last byte of the file.
    for (size_t cut : {size_t(0), size_t(7), size_t(100), size_t(155), good.size() - 1})
        InstallBytes("CUT" + std::to_string(cut) + ".sto", std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
    BuildActive();
    CShop control;
    control.LoadFromResource(CResourceName("NONE"));
    EXPECT_EQ(control.GetStockEntryCount(), 0);
    std::vector<std::string> names;
    for (const SCase& p : patches) names.push_back(p.name);
    // Keep this list equal to the one above: a name that was not installed also loads as an empty
    // store, so a mismatch would pass unnoticed.
    for (size_t cut : {size_t(0), size_t(7), size_t(100), size_t(155), good.size() - 1})
        names.push_back("CUT" + std::to_string(cut));
    for (const std::string& n : names) {
        CShop shop;
        shop.LoadFromResource(CResourceName(n.c_str()));
        EXPECT_EQ(shop.GetStockEntryCount(), 0) << n;
        // The unpatched store buys type 20, the sword's type, so a refusal shows that the purchase
        // table was dropped along with the stock.
        EXPECT_FALSE(shop.WillBuyItem(Make("SWORD"))) << n;
    }
}

TEST_F(ShopTest, AddingStacksChargesAndOptions) {
    CStoreFileContents store = MakeStore(1, 100, 50, 0);
    store.m_stock = {Entry("ARROW", 1, 10)};
    Store("FLETCHER", store);
    Store("CHEST", MakeStore(CShop::kContainerType, 100, 50, 0));
    BuildActive();
    CShop shop;
    shop.LoadFromResource(CResourceName("FLETCHER"));
    // Arrows join the existing entry and are converted to its units of ten. A remainder is rounded
    // up in the store's favour of having whole units, as the 25 arrows show.
    EXPECT_EQ(shop.AddItem(Make("ARROW", 20)), 0);
    EXPECT_EQ(shop.GetStockCount(0), 3u);  // 1 + 20 / 10
    shop.AddItem(Make("ARROW", 25));
    EXPECT_EQ(shop.GetStockCount(0), 6u);  // + ceil(25 / 10)
    // An item without a name adds nothing, yet the call returns 0, which is also a valid index.
    // The entry count is what tells the two apart.
    EXPECT_EQ(shop.AddItem(Make("")), 0);
    EXPECT_EQ(shop.GetStockEntryCount(), 1);

    const int dart = shop.AddItem(Make("DART", 30));  // price 0: one unit is the whole stack
    EXPECT_EQ(shop.GetStockEntry(dart)->m_nUsage[0], 20);
    // 30 darts in units of 20 round up to 2.
    EXPECT_EQ(shop.GetStockCount(dart), 2u);
    const int wand = shop.AddItem(Make("WAND", 3, 4));  // charges are restored in a store
    EXPECT_EQ(shop.GetStockEntry(wand)->m_nUsage[0], 10);
    EXPECT_EQ(shop.GetStockEntry(wand)->m_nUsage[1], 10);
    const int potion = shop.AddItem(Make("POTION", 4));
    EXPECT_EQ(shop.GetStockEntry(potion)->m_nUsage[0], 1);
    EXPECT_EQ(shop.GetStockCount(potion), 4u);
    // Option 2 takes the number of units from the item's second usage, here 9, instead of working
    // it out from the stack.
    const int sword = shop.AddItemWithOptions(Make("SWORD", 1, 9), 2);
    EXPECT_EQ(shop.GetStockCount(sword), 9u);
    shop.AddItemWithOptions(Make("SWORD"), 3);
    // Option 3 sets the count to 0xFFFF. From then on the total is reported as INT_MAX rather than
    // as the sum, which would be 6 + 2 + 1 + 4 + 65535.
    EXPECT_EQ(shop.GetStockCount(sword), 0xFFFFu);
    EXPECT_EQ(shop.GetTotalStock(), uint32_t(INT_MAX));

    CShop chest;
    chest.LoadFromResource(CResourceName("CHEST"));
    const int first = chest.AddItem(Make("WAND", 3, 4));
    EXPECT_EQ(chest.GetStockEntry(first)->m_nUsage[0], 3);  // a container keeps the charges
    EXPECT_EQ(chest.AddItem(Make("WAND", 2, 4)), 1);        // other charges: another entry
    EXPECT_EQ(chest.AddItem(Make("WAND", 3, 4)), 0);
    // Items with equal charges merge, so the two wands with 3 and 4 share entry 0 and the one with
    // 2 and 4 stands alone, giving a total of 3.
    EXPECT_EQ(chest.GetStockCount(0), 2u);
    EXPECT_EQ(chest.GetTotalStock(), 3u);
}

TEST_F(ShopTest, TakingExpiryPruningAndRestocking) {
    CStoreFileContents store = MakeStore(1, 100, 50, 0);
    // The indices matter below: 0 expires into a replacement, 1 expires into nothing, 2 restocks,
    // and 3 has a unit size of 0.
    store.m_stock = {Entry("OLDSWORD", 1), Entry("RING", 2), Entry("SWORD", 1), Entry("WAND", 1, 0)};
    store.m_stock[0].m_nExpiry = 300;  // hour 45
    store.m_stock[1].m_nExpiry = 300;
    store.m_stock[1].m_dwFlags = 0;
    store.m_stock[1].m_nSaleText = 12;
    store.m_stock[2].m_nRestockInterval = 2;
    store.m_stock[2].m_nRestockAmount = 3;
    store.m_stock[2].m_nRestockLimit = 8;
    Store("PAWN", store);
    BuildActive();
    CShop shop;
    shop.LoadFromResource(CResourceName("PAWN"));
    CItemInstance item;
    int32_t saleText = 0;
    // One hour is 4500 units of game time, so this is hour 10, before either expiry.
    m_game.m_nGameTime = 4500 * 10;
    // Taking builds the item but leaves the count alone: the ring still has both its units until
    // the expired take below uses one up. MarkStockItem is the call that removes a unit.
    EXPECT_TRUE(shop.TakeItem(1, item, saleText));
    EXPECT_TRUE(item.GetResRef() == CResourceName("RING"));
    EXPECT_FALSE(item.IsIdentified());
    EXPECT_EQ(saleText, 12);
    EXPECT_EQ(item.GetExpiry(), 300);
    EXPECT_TRUE(shop.TakeItem(3, item, saleText));
    EXPECT_EQ(item.m_nUsage[0], 1);  // at least one outside containers
    m_game.m_nGameTime = 4500 * 45;  // both have expired
    EXPECT_TRUE(shop.TakeItem(0, item, saleText));
    EXPECT_TRUE(item.GetResRef() == CResourceName("SWORD"));  // its replacement
    EXPECT_FALSE(shop.TakeItem(1, item, saleText));          // no replacement: used up
    EXPECT_EQ(shop.GetStockEntryCount(), 4);                 // one unit used up, one left
    EXPECT_EQ(shop.GetStockCount(1), 1u);
    EXPECT_FALSE(shop.TakeItem(9, item, saleText));
    // A failed take resets the sale text to -1, so the value of an earlier item does not linger.
    EXPECT_EQ(saleText, -1);

    EXPECT_TRUE(shop.MarkStockItem(2, false));
    EXPECT_EQ(shop.GetStockCount(2), 0u);
    EXPECT_FALSE(shop.MarkStockItem(2, false));
    shop.MarkStockItem(0, false);
    shop.PruneStock();  // the sword restocks, so it stays; the used-up old sword goes
    EXPECT_EQ(shop.FindItemIndex(CResourceName("OLDSWORD"), false, false), CShop::kNotFound);
    // Pruning shifts the indices, so the sword has to be looked up again. Its count is 0, and it
    // is found when the last argument allows sold-out entries but not otherwise.
    const int sword = shop.FindItemIndex(CResourceName("SWORD"), true, true);
    ASSERT_NE(sword, CShop::kNotFound);
    EXPECT_EQ(shop.FindItemIndex(CResourceName("SWORD"), true, false), CShop::kNotFound);
    m_game.m_nGameTime = 4500 * 100;
    shop.Restock();  // starts the clock
    EXPECT_EQ(shop.GetStockCount(sword), 0u);
    m_game.m_nGameTime = 4500 * 105;  // five hours: two intervals
    shop.Restock();
    EXPECT_EQ(shop.GetStockCount(sword), 6u);
    // Two intervals of 2 hours add 2 x 3 = 6. The clock moves to hour 104 and not 105, so the
    // spare hour counts towards the next interval.
    EXPECT_EQ(shop.GetStockEntry(sword)->m_nLastRestock, 4500u * 104);
    m_game.m_nGameTime = 4500 * 120;
    shop.Restock();
    // From hour 104 to 120 there are 8 intervals worth 24 units; 6 + 24 is cut to the limit of 8.
    EXPECT_EQ(shop.GetStockCount(sword), 8u);  // the limit
    // A replaced entry keeps its count but loses its restock interval, so the new item does not
    // inherit the old one's refills.
    shop.ReplaceStockEntry(sword, CResourceName("RING"));
    EXPECT_TRUE(shop.GetItemResRef(sword) == CResourceName("RING"));
    EXPECT_EQ(shop.GetStockEntry(sword)->m_nRestockInterval, 0);
    EXPECT_EQ(shop.GetStockCount(sword), 8u);
}

TEST_F(ShopTest, PricesAndWhatTheStoreBuys) {
    // The leading 0 is the row's name and the values follow: reputation 1 gives 200 and 10 gives
    // 100. In the charisma table 1 gives 10 and 10 gives -10.
    Table("REPMODST", "100", "1 2 3 4 5 6 7 8 9 10", {"0 200 190 180 170 160 150 140 130 120 100"});
    Table("CHRMODST", "0", "1 2 3 4 5 6 7 8 9 10", {"0 10 8 6 4 2 0 0 0 0 -10"});
    CStoreFileContents store = MakeStore(1, 150, 50, 10, 70, 0x80);
    store.m_purchased = {20, 10};
    store.m_stock = {Entry("SWORD", 4)};
    Store("SMITH", store);
    CStoreFileContents one = MakeStore(1, 150, 50, 10, 0, CShop::kFlagNoReputation);
    one.m_stock = {Entry("SWORD", 1)};
    Store("ONE", one);
    Store("VORNISH", MakeStore(1, 100, 100, 0));
    BuildActive();
    CShop shop, single, special;
    shop.LoadFromResource(CResourceName("SMITH"));
    single.LoadFromResource(CResourceName("ONE"));
    special.LoadFromResource(CResourceName("VORNISH"));
    CItemInstance& sword = Make("SWORD");
    EXPECT_EQ(shop.GetBuyPrice(sword), 20u);   // 50 - 4 x 10 held at 20
    EXPECT_EQ(single.GetBuyPrice(sword), 40u);  // 50 - 10
    CItemInstance& ring = Make("RING", 1, 0, 0, 0);
    EXPECT_EQ(shop.GetBuyPrice(ring), 1u);      // not identified
    EXPECT_TRUE(shop.CanIdentifyItem(ring));    // lore 70 against 60
    ring.m_dwFlags |= 1;
    EXPECT_FALSE(shop.CanIdentifyItem(ring));
    EXPECT_EQ(shop.GetBuyPrice(ring), 250u);    // rings use the buy markup
    CItemInstance& wand = Make("WAND", 5, 2);   // half of the first charges, the second recharges
    // The first ability counts its 5 charges and the recharging one its full 10, so 1000 x 15 / 20
    // = 750, and half of that is 375.
    EXPECT_EQ(single.GetBuyPrice(wand), 1000u * (5 + 10) / 20 * 50 / 100);
    CItemInstance& arrows = Make("ARROW", 20);
    EXPECT_EQ(single.GetBuyPrice(arrows), 1u);  // one stack's price 2 at 50 %
    // Selling: value x markup adjusted by reputation and charisma.
    EXPECT_EQ(shop.GetSellPrice(sword, 10, 1), 100u * ((200 - 10) * 150 / 100) / 100);
    EXPECT_EQ(single.GetSellPrice(sword, 1, 1), 100u * ((100 + 10) * 150 / 100) / 100);  // reputation 10 used
    // Selling charges for all 20 arrows, 40 x 135 / 100 = 54, whereas buying above paid for the
    // stack as one.
    EXPECT_EQ(shop.GetSellPrice(arrows, 10, 10), 2u * 20 * (90 * 150 / 100) / 100);
    EXPECT_EQ(shop.GetSellPrice(Make("WAND", 5, 10), 10, 10), 1000u * 15 / 20 * (90 * 150 / 100) / 100);
    EXPECT_EQ(shop.GetSellPrice(Make(""), 10, 10), 0u);
    EXPECT_TRUE(shop.WillBuyItem(sword));
    EXPECT_FALSE(shop.WillBuyItem(arrows));
    EXPECT_FALSE(special.WillBuyItem(sword));
}

// Modifiers that add up below zero, stock and depreciation at the ends of their fields: every
// price stays at the store's floor or above and none wraps round into a fortune.
TEST_F(ShopTest, PricesStayAtTheFloorAndNeverWrap) {
    // Column 1 holds the negative modifiers, so picking it in both tables gives -130, and charisma
    // 2 with reputation 1 gives -50. In unsigned arithmetic either would become a huge price.
    Table("REPMODST", "0", "1 2", {"0 -100 50"});
    Table("CHRMODST", "0", "1 2", {"0 -30 50"});
    Store("PLAIN", MakeStore(1, 100, 50, 10));
    Store("POCKET", MakeStore(CShop::kContainerType, 100, 50, 0));
    // Count times depreciation is 0xFFFFFFFF squared, which is 1 in 32 bits. A wrapped product
    // would leave a markup of 49, while the right answer is held at 20.
    CStoreFileContents glutted = MakeStore(1, 100, 50, 0xFFFFFFFFu);
    glutted.m_stock = {Entry("SWORD", 0xFFFFFFFFu)};
    Store("GLUTTED", glutted);
    CStoreFileContents heaped = MakeStore(1, 100, 50, 0xFFFFFFFFu);
    // At the lowest markup an arrow stack comes to 2 x 20 / 100, which rounds to 0, so the store's
    // floor lifts it to 1.
    heaped.m_stock = {Entry("ARROW", 0xFFFFFFFFu, 0xFFFF)};
    Store("HEAPED", heaped);
    BuildActive();
    CShop plain, pocket, glut, heap;
    plain.LoadFromResource(CResourceName("PLAIN"));
    pocket.LoadFromResource(CResourceName("POCKET"));
    glut.LoadFromResource(CResourceName("GLUTTED"));
    heap.LoadFromResource(CResourceName("HEAPED"));
    CItemInstance& sword = Make("SWORD");
    struct {
        const char* what;
        uint32_t price, expected;
    } const cases[] = {
        {"-100 and -30: the floor of 1", plain.GetSellPrice(sword, 1, 1), 1},
        {"-100 and 50: still below zero", plain.GetSellPrice(sword, 2, 1), 1},
        {"a container's floor is nothing", pocket.GetSellPrice(sword, 1, 1), 0},
        {"50 and 50 ask the sell markup", plain.GetSellPrice(sword, 2, 2), 100},
        {"more units than the depreciation can take", glut.GetBuyPrice(sword), 20},
        {"as many stacks of the most units", heap.GetBuyPrice(Make("ARROW", 20)), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(c.price, c.expected) << c.what;
}

TEST_F(ShopTest, TaggingAStoreOfTheFirstFolder) {
    Store("TAGME", MakeStore(1, 100, 50, 0));
    BuildActive();
    // Tagging changes the signature in the resource's own data from "STOR" to "STOO", so later
    // loads of the same name see it.
    CShop::TagStoreResource(CResourceName("TAGME"));
    CResource* resource = dimmFindResource(CResourceName("TAGME"), 1014, false);
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->m_nFolder, 0);  // the override folder is the first search folder
    EXPECT_EQ(std::memcmp(resource->m_pData, "STOO", 4), 0);
    CShop shop;
    shop.LoadFromResource(CResourceName("TAGME"));
    // The signature is kept even though the load is refused, while the buy markup of 50 written
    // above reads as 0.
    EXPECT_EQ(shop.m_nSignature, 0x4F4F5453u);
    EXPECT_EQ(shop.GetHeader(store_file::kBuyMarkup), 0u);  // read only as "STOR": empty
}

}  // namespace
