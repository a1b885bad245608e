// The creature's inventory over the sample's slot table: one slot's item put on again, items
// destroyed (kept ones, the selected weapon, their buttons), the searches by name and type, the
// launchers, bags read and emptied through their stores (cached or not), the carrying limit
// against the refresh over the sample's strength tables, and the effects an item's use delivers.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_fixture.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "support/test_paths.h"
#include "writers/item_writer.h"

namespace inventory_test {

// The sample's slots: body 1, other hand 9, weapons 10-13, quivers 14-16, quick items 17-19,
// backpack 20-35, override 36, fists 37; this test adds slot 38 as group 15.
constexpr int kBody = 1, kOtherHand = 9, kWeapon = 10, kQuiver = 14, kQuick = 17, kPack = 20, kOverride = 36,
              kFist = 37, kSpare = 38;

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened gives an
// empty string and no error.
std::string ReadSample(const std::string& relative) {
    std::ifstream in(test::SourceDir() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// As used here, type 2 is ammunition that names its launcher kind (1 bow, 2 crossbow, 3 sling) and
// type 4 is the launcher itself. The sides of the single die decide which weapon counts as better.
CItemAbility Ability(uint8_t type, uint8_t launcherKind = 0, uint8_t sides = 6) {
    CItemAbility a;
    a.m_nType = type;
    a.m_nRange = 1;
    a.m_nDiceThrown = 1;
    a.m_nDiceSides = sides;
    a.m_nLauncherRequired = launcherKind;
    return a;
}

// Records the weapon codes the equipping sets.
class CLooksAnimation : public CCreatureAnimation {
public:
    void SetWeaponCode(const char* code, const uint8_t*, uint32_t, std::span<const uint16_t, 6>) override {
        m_codes.emplace_back(code);
    }
    // Builds a string of one character, so armour and weapon codes can share one list.
    void SetArmorCode(char code, const uint8_t*) override { m_codes.emplace_back(1, code); }
    std::vector<std::string> m_codes;
};

// Installs the sample's slot and strength tables with a set of small items and two bags, then
// gives the tests a creature that holds only its fist.
class InventoryTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The extra row makes slot 38 a group of its own, number 15. It is appended as text, so it
        // relies on the sample's table ending with a line break.
        Install("override/ITMSLOTS.2da", ReadSample("sample/override/ITMSLOTS.2da") + "SPARE 15 38 1 38 38\n");
        Install("override/STRMOD.2da", ReadSample("sample/override/STRMOD.2da"));
        Install("override/STRMODEX.2da", ReadSample("sample/override/STRMODEX.2da"));
        // The three blades differ only in the die, 8, 12 and 2 sides, which gives the choice of
        // the best weapon a clear order.
        Item("BLADE", 20, 0, {Ability(1, 0, 8)});
        Item("BIGBLADE", 20, 0, {Ability(1, 0, 12)});
        Item("WEAKBLADE", 20, 0, {Ability(1, 0, 2)});
        Item("BOW", 15, 0x2, {Ability(4)});
        Item("XBOW", 27, 0x2, {Ability(4)});
        Item("SLING", 18, 0, {Ability(4)});
        Item("ARROWS", 5, 0, {Ability(2, 1)}, 40);
        Item("BOLTS", 31, 0, {Ability(2, 2)}, 40);
        Item("HEIRLOOM", 20, 0x1000000, {Ability(1)});
        Item("FIST", 28, 0, {Ability(1, 0, 2)});
        Item("ARMOUR", 2, 0, {});
        // A bag is an item and a store of the same name: the item sits in a slot and the store
        // installed below holds what is in it.
        Item("BAG", CCreatureInventory::kItemTypeBag, 0, {});
        Item("POUCH", CCreatureInventory::kItemTypeBag, 0, {});
        Item("GEM", 34, 0, {});
        Item("LENS", 11, 0, {Ability(3)});
        SItemFile heavy;  // a lens only a strong user may hold
        heavy.m_header.m_nItemType = 11;
        // One more than the strength of 18 in the identify test, so that the creature there cannot
        // use this lens.
        heavy.m_header.m_nMinStrength = 19;
        heavy.m_abilities = {Ability(3)};
        Install("override/BIGLENS.itm", Bytes(WriteItemFile(heavy)));
        // Nine weights from 1 to 256, each a power of two, can be combined to any load from 0 to
        // 511.
        for (int w = 1; w <= 256; w *= 2) Item(("W" + std::to_string(w)).c_str(), 34, 0, {}, 1, uint32_t(w));
        // Bit 2 marks an item that identifies, and the order of the rows is the order of
        // preference. GEM is listed without the bit.
        Install("override/ITEMSPEC.2da", "2DA V1.0\n0\n VALUE\nGEM 0\nBIGLENS 2\nLENS 2\nBLADE 2\n");
        Bag("BAG", {{"GEM", 3}});
        Bag("POUCH", {{"GEM", 2}, {"ARROWS", 1}});
        Start();
        g_nEngineMode = 1;
        m_creature = NewCreature();
        m_creature->m_bGlobal = 1;
        // The fist is placed and selected first, so the selected weapon slot holds an item from
        // the start.
        Put(kFist, "FIST");
        Select(kFist, 0);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        // Stores changed by a test are dropped from the cache before the base teardown.
        for (auto& store : Game().m_apStoreCache) store.reset();
        GameTest::TearDown();
    }
    void Item(const char* name, uint16_t type, uint32_t flags, std::vector<CItemAbility> abilities,
              uint16_t maxStack = 1, uint32_t weight = 0) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_nMaxStack = maxStack;
        item.m_header.m_nWeight = weight;
        // The first two letters of the name become the animation code, so "BOW" is seen as "BO"
        // and the armour as "A". A name needs at least two letters.
        item.m_header.m_animation[0] = name[0];
        item.m_header.m_animation[1] = name[1];
        item.m_abilities = std::move(abilities);
        Install(std::string("override/") + name + ".itm", Bytes(WriteItemFile(item)));
    }
    void Bag(const char* name, std::vector<std::pair<const char*, uint32_t>> stock) {
        CStoreFileContents bag = MakeStore(CShop::kContainerType, 100, 100, 0);
        for (const auto& [item, count] : stock) {
            CStoreStockEntry e;
            e.m_name = CResourceName(item);
            e.m_nCount = count;
            bag.m_stock.push_back(e);
        }
        Install(std::string("override/") + name + ".sto", Bytes(WriteStoreFile(bag)));
    }
    // The slot owns the item, and whatever was in it is destroyed. The returned pointer is good
    // only until the slot is filled or emptied again. Usage is the stack size, or the charges for
    // items such as the lens.
    CItemInstance* Put(int slot, const char* name, uint16_t usage = 1) {
        auto* item = new CItemInstance();
        item->ConstructFromRecord(CResourceName(name), usage, 0, 0, 0, 0);
        m_creature->m_inventory[slot].reset(item);
        return item;
    }
    // Writes the two fields only; nothing is equipped and no effect is applied.
    void Select(int slot, int ability) {
        m_creature->m_inventory.m_selectedWeaponSlot = int16_t(slot);
        m_creature->m_inventory.m_selectedAbility = int16_t(ability);
    }
    uint32_t InBag(const char* bag, const char* item) {
        return Game().CountItemsInStore(CResourceName(bag), CResourceName(item), false);
    }
    CGameSprite* m_creature = nullptr;
};

// Each slot is updated by itself, and the codes sent to the animation show what was put on.
TEST_F(InventoryTest, OneSlotGoesOnByTheFirstGroupListingItAndOthersAreLeftAlone) {
    auto* looks = new CLooksAnimation();
    m_creature->m_animation.m_pAnimation.reset(looks);
    Put(kBody, "ARMOUR");
    Put(kWeapon, "BLADE");
    Put(kPack, "BIGBLADE");
    Put(kSpare, "BOW");
    m_creature->m_bRefreshPending = 0;
    m_creature->m_bEquipAgain = true;
    struct Case {
        int slot;
        std::vector<std::string> codes;
    };
    // An empty list means that the animation was not called at all. The fist's single empty string
    // means that it was called, to show no weapon.
    const Case cases[] = {
        {kBody, {"A"}},         // group 1: the armour's first letter
        {kSpare, {"BO"}},       // group 15
        {kFist, {""}},          // group 9: the fists show no weapon
        {kWeapon, {}},          // weapons go on as the selected weapon only
        {kPack, {}},            // the backpack is never worn
        {-1, {}},               // outside the slots
        {100000, {}},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so codes from the slot before cannot be taken for this one's.
        looks->m_codes.clear();
        m_creature->UpdateSlotAppearance(c.slot);
        EXPECT_EQ(looks->m_codes, c.codes) << c.slot;
    }
    EXPECT_FALSE(m_creature->m_bEquipAgain) << "the request is cleared before the item goes on";
    EXPECT_EQ(m_creature->m_bRefreshPending, 0) << "no request came while equipping";
}

// The second argument of DestroyItemInSlot says whether marked items are kept. The four weapons go
// one after another, the selected one last.
TEST_F(InventoryTest, DestroyingKeepsMarkedItemsClearsButtonsAndRecomputesOnlyForTheSelectedWeapon) {
    Put(kWeapon, "BIGBLADE");
    Put(kWeapon + 1, "BLADE");
    Put(kWeapon + 2, "WEAKBLADE");
    Put(kWeapon + 3, "HEIRLOOM");
    // The weakest blade is selected while a better one is carried, so any recomputation of the
    // best weapon would show as a changed slot.
    Select(kWeapon + 2, 0);  // chosen by hand, not the best
    // The ability number is also the button's index. The returned reference points into the
    // creature's own buttons, so the count can be read after the call.
    const auto button = [&](int slot, int ability) -> CUsableAbility& {
        CUsableAbility& b = m_creature->m_quickButtons.m_items[ability];
        b.m_ref.m_kind = 2;
        b.m_ref.m_slot = int16_t(slot);
        b.m_ref.m_abilityIndex = int16_t(ability);
        b.m_count = 3;
        return b;
    };

    CUsableAbility& kept = button(kWeapon + 3, 0);
    m_creature->DestroyItemInSlot(kWeapon + 3, true);
    EXPECT_NE(m_creature->GetItemInSlot(kWeapon + 3), nullptr) << "flag 0x1000000 keeps it";
    EXPECT_EQ(kept.m_count, 0) << "its buttons are cleared all the same";
    m_creature->DestroyItemInSlot(kWeapon + 3, false);
    EXPECT_EQ(m_creature->GetItemInSlot(kWeapon + 3), nullptr) << "not kept without the flag";

    m_creature->DestroyItemInSlot(kWeapon + 1, true);
    EXPECT_EQ(m_creature->GetItemInSlot(kWeapon + 1), nullptr);
    EXPECT_EQ(m_creature->m_inventory.m_selectedWeaponSlot, kWeapon + 2) << "another slot: no recompute";

    // The slot is empty at this point: the buttons are cleared by slot and ability, whether or not
    // an item was there.
    CUsableAbility& other = button(kPack, 2);
    CUsableAbility& untouched = m_creature->m_quickButtons.m_items[3];
    untouched.m_ref.m_kind = 2;
    untouched.m_ref.m_slot = kPack;
    untouched.m_ref.m_abilityIndex = 3;
    untouched.m_count = 5;
    m_creature->DestroyItemInSlot(kPack, false);
    EXPECT_EQ(other.m_count, 0) << "an empty slot's buttons of abilities 0-2 are cleared";
    EXPECT_EQ(untouched.m_count, 5) << "ability 3 is beyond the three cleared";

    // The other two weapons are gone by now, so the blade with the 12-sided die is left to be
    // chosen over the fist.
    m_creature->DestroyItemInSlot(kWeapon + 2, true);
    EXPECT_EQ(m_creature->m_inventory.m_selectedWeaponSlot, kWeapon) << "the best weapon left is chosen";
}

// The bar goes back from its current state to the previous one, here 100. States 101 and 111 are
// left as they are, 107 is not, and nothing changes for a creature that is not selected.
TEST_F(InventoryTest, DestroyingReturnsTheBarOfTheOneSelectedCreatureUnlessItIsChoosing) {
    Put(kPack, "GEM");
    CVelButtonArray& bar = Game().GetButtonArray();
    struct Case {
        int32_t state;
        bool alone;
        int32_t after;
    };
    for (const Case& c : {Case{5, true, 100}, Case{101, true, 101}, Case{111, true, 111}, Case{107, true, 100},
                          Case{5, false, 5}}) {
        bar.m_nCurrentState = c.state;
        bar.m_nPreviousState = 100;
        if (c.alone) Game().m_selectedGroup.AddMember(*m_creature);
        else Game().m_selectedGroup.RemoveMember(*m_creature);
        // The gem goes in the first case; later calls find the slot empty and the bar still goes
        // back.
        m_creature->DestroyItemInSlot(kPack, false);
        EXPECT_EQ(bar.m_nCurrentState, c.after) << c.state << " " << c.alone;
    }
    Game().m_selectedGroup.RemoveMember(*m_creature);
}

// The same arrows lie in four slots, so the number asked for decides which one is returned: slots
// 11, 14, 20 and 36 in that order.
TEST_F(InventoryTest, SearchesByNameCountSkipAndLeaveOutGroups) {
    Put(kWeapon + 1, "ARROWS");
    Put(kQuiver, "ARROWS", 12);
    Put(kPack, "ARROWS", 30);
    Put(kOverride, "ARROWS");
    Put(kPack + 1, "BLADE");
    struct Case {
        const char* name;
        int n;
        bool skipBackpack, skipQuick;
        int slot;
    };
    // Counting starts at 0, and a negative number acts like 0. Names match in either case. Leaving
    // out the backpack leaves out the override slot too, so number 2 is not found although slots
    // 11 and 14 still count.
    const Case cases[] = {
        {"ARROWS", 0, false, false, kWeapon + 1}, {"arrows", 1, false, false, kQuiver},
        {"ARROWS", -5, false, false, kWeapon + 1}, {"ARROWS", 3, false, false, kOverride},
        {"ARROWS", 4, false, false, -1},          {"ARROWS", 2, true, false, -1},
        {"ARROWS", 0, false, true, kQuiver},       {"ARROWS", 1, true, true, -1},
        {"BLADE", 0, true, false, -1},             {"BOW", 0, false, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_creature->FindItemSlotByResRef(CResourceName(c.name), c.n, c.skipBackpack, c.skipQuick), c.slot)
            << c.name << " " << c.n << " " << c.skipBackpack << c.skipQuick;
    Select(kWeapon + 1, 0);
    EXPECT_EQ(m_creature->FindItemSlotByResRef(CResourceName("ARROWS"), 0, false, true), kWeapon + 1)
        << "the selected weapon slot is not skipped";

    // A stack counts its size, anything else one.
    EXPECT_EQ(m_creature->CountItems(CResourceName("ARROWS")), 1 + 12 + 30 + 1);
    // An amount of 0 still counts as one item.
    Put(kPack + 2, "ARROWS", 0);
    EXPECT_EQ(m_creature->CountItems(CResourceName("ARROWS")), 1 + 12 + 30 + 1 + 1);

    EXPECT_TRUE(m_creature->HasQuickWeaponOfType(5));
    EXPECT_FALSE(m_creature->HasQuickWeaponOfType(20)) << "the blade is in the backpack";
    // Both start at -1 so that a value left unwritten would show. The 16 are the backpack slots 20
    // to 35 alone; three of them are filled here.
    int used = -1, total = -1;
    m_creature->CountUsedInventorySlots(used, total);
    EXPECT_EQ(total, 16);
    EXPECT_EQ(used, 3);
}

// Compares the three launcher queries, which search different slots: GetLauncher looks into group
// 15, GetLauncherSlot does not, and HasLauncherFor looks at one given item or, for null, through
// the creature's slots.
TEST_F(InventoryTest, LaunchersByGroupAndKind) {
    CItemAbility arrow = Ability(2, 1), bolt = Ability(2, 2), pellet = Ability(2, 3);
    Put(kQuiver, "ARROWS");
    Put(kSpare, "BOW");
    // Starts at -2, a value that is no slot, so the check shows that the call wrote it.
    int slot = -2;
    EXPECT_NE(m_creature->GetLauncher(&arrow, slot), nullptr);
    EXPECT_EQ(slot, kSpare) << "group 15 is searched for GetLauncher";
    EXPECT_EQ(m_creature->GetLauncherSlot(kQuiver, 0), -1) << "but not for GetLauncherSlot";
    Put(kWeapon + 2, "BOW");
    EXPECT_EQ(m_creature->GetLauncherSlot(kQuiver, 0), kWeapon + 2);
    // Both bows are taken out, or they would serve the arrow in the cases below.
    m_creature->m_inventory[kWeapon + 2].reset();
    m_creature->m_inventory[kSpare].reset();

    struct Case {
        const char* fist;
        const CItemAbility* ability;
        bool found;
    };
    // Without an item: a crossbow may sit in a fist slot, a bow or sling must be a quick weapon.
    const Case cases[] = {{"XBOW", &bolt, true}, {"BOW", &arrow, false}, {"SLING", &pellet, false}};
    for (const Case& c : cases) {
        Put(kFist, c.fist);
        EXPECT_EQ(m_creature->HasLauncherFor(*c.ability, nullptr), c.found) << c.fist;
    }
    Put(kWeapon, "SLING");
    EXPECT_TRUE(m_creature->HasLauncherFor(pellet, nullptr));
    EXPECT_TRUE(m_creature->HasLauncherFor(Ability(1), nullptr)) << "kind 0 needs nothing";
    // A sling is at hand, but kind 4 belongs to none of the launchers here.
    EXPECT_FALSE(m_creature->HasLauncherFor(Ability(2, 4), nullptr));
    EXPECT_FALSE(m_creature->HasLauncherFor(arrow, m_creature->GetItemInSlot(kFist))) << "a sling is no bow";
    // With an item given, that item alone decides.
    EXPECT_TRUE(m_creature->HasLauncherFor(pellet, m_creature->GetItemInSlot(kWeapon)));
}

// The gems are spread over two bags, three in BAG and two in POUCH, so the results show which bag
// was read and in what order.
TEST_F(InventoryTest, BagsAreFoundCountedAndEmptiedThroughTheirStores) {
    Put(kPack, "BAG");
    Put(kPack + 3, "POUCH");
    const CResourceName gem("GEM");
    ASSERT_NE(m_creature->FindItemInBags(CResourceName("gem")), nullptr);
    EXPECT_EQ(m_creature->FindItemInBags(gem)->GetResRef(), gem);
    EXPECT_EQ(m_creature->FindItemInBags(CResourceName("BLADE")), nullptr);
    EXPECT_EQ(m_creature->CountItemsInBags(gem), 5u);
    EXPECT_TRUE(m_creature->HasItemInBags(CResourceName("ARROWS"), -1));
    // The last argument is the bag's slot; -1 asks all bags.
    EXPECT_TRUE(m_creature->HasItemInBags(CResourceName("ARROWS"), kPack + 3));
    EXPECT_FALSE(m_creature->HasItemInBags(CResourceName("ARROWS"), kPack)) << "that bag has none";
    EXPECT_TRUE(m_creature->BagsContainItem(gem, false, false));
    EXPECT_TRUE(m_creature->BagsContainItem(gem, true, false)) << "they are not identified";
    // The second argument turns on the identification test and the third says which state is
    // wanted, so unidentified gems fail only here.
    EXPECT_FALSE(m_creature->BagsContainItem(gem, true, true));

    // Locating takes nothing out.
    EXPECT_EQ(m_creature->RemoveItemFromBags(gem, 0, false), kPack) << "0 asks for one";
    EXPECT_EQ(m_creature->RemoveItemFromBags(gem, 4, false), kPack + 3) << "the second bag holds the fourth";
    EXPECT_EQ(m_creature->RemoveItemFromBags(gem, 6, false), -1) << "the bags hold five";
    EXPECT_EQ(InBag("BAG", "GEM"), 3u);
    EXPECT_EQ(InBag("POUCH", "GEM"), 2u);

    EXPECT_EQ(m_creature->RemoveItemsFromBagSlot(gem, 1, kPack + 3), 1) << "that bag alone";
    EXPECT_EQ(InBag("BAG", "GEM"), 3u);
    EXPECT_EQ(InBag("POUCH", "GEM"), 1u);
    // More is asked for than there is, so the result is the number really taken: 3 from BAG and
    // the 1 left in POUCH.
    EXPECT_EQ(m_creature->RemoveItemsFromBagSlot(gem, 0x7FFF, -1), 4) << "every bag gives what it has";
    EXPECT_EQ(InBag("BAG", "GEM"), 0u);
    EXPECT_EQ(InBag("POUCH", "GEM"), 0u);
    EXPECT_EQ(InBag("POUCH", "ARROWS"), 1u);
    EXPECT_EQ(m_creature->RemoveItemsFromBagSlot(gem, 1, -1), 0);
    EXPECT_EQ(m_creature->RemoveItemFromBags(gem, 0, false), -1);
    EXPECT_EQ(m_creature->FindItemInBags(gem), nullptr);

    // One local item serves both additions below, so it is still usable after the first bag has
    // taken it.
    CItemInstance one;
    one.ConstructFromRecord(gem, 1, 0, 0, 0, 0);
    EXPECT_FALSE(m_creature->AddItemToBags(one, kPack + 1)) << "no bag in that slot";
    EXPECT_TRUE(m_creature->AddItemToBags(one, kPack + 3));
    EXPECT_EQ(InBag("POUCH", "GEM"), 1u);
    EXPECT_TRUE(m_creature->AddItemToBags(one, -1)) << "the first bag takes it";
    EXPECT_EQ(InBag("BAG", "GEM"), 1u);
    const CResourceName arrows("ARROWS");
    // Swaps the single gem put into BAG just above, which leaves that bag with arrows and no gem.
    EXPECT_TRUE(m_creature->ReplaceItemInBag(gem, arrows, kPack));
    EXPECT_EQ(InBag("BAG", "GEM"), 0u);
    EXPECT_EQ(InBag("BAG", "ARROWS"), 1u);
    EXPECT_FALSE(m_creature->ReplaceItemInBag(gem, arrows, kPack + 1)) << "no bag";
    EXPECT_FALSE(m_creature->ReplaceItemInBag(CResourceName("OPAL"), gem, kPack)) << "no such item";
}

// The sample's satchel as the store screen holds it: an item put in is found before the cache
// writes the store back.
TEST_F(InventoryTest, AnItemPutIntoTheCachedSampleSatchelIsFoundBeforeTheWriteBack) {
    std::ifstream in(test::BinaryPath("/sample/override/SATCHL01.sto"), std::ios::binary);
    // Stops with a clear message if the sample has not been built, instead of failing later on an
    // empty store.
    ASSERT_TRUE(in.good()) << "the sample is built";
    Install("override/SATCHL01.sto", std::string(std::istreambuf_iterator<char>(in), {}));
    // The item that goes with the store; without it nothing in the backpack would lead to the
    // satchel.
    Item("SATCHL01", CCreatureInventory::kItemTypeBag, 0, {});
    dimmInit();
    Put(kPack, "SATCHL01");
    const CResourceName satchel("SATCHL01"), gem("GEM");
    EXPECT_NE(m_creature->FindItemInBags(CResourceName("KINDLE01")), nullptr) << "the sample's scroll is in it";
    // Holds the store in the cache until the matching ReleaseStore at the end. Everything between
    // works on this one copy.
    CShop* cached = Game().DemandStore(satchel, false);
    ASSERT_NE(cached, nullptr);
    CItemInstance item;
    item.ConstructFromRecord(gem, 1, 0, 0, 0, 0);
    cached->AddItem(item);
    // A second store loaded straight from the resource. It lacks the gem, which proves that the
    // bag searches below read the cached copy.
    CShop written;
    written.LoadFromResource(satchel);
    ASSERT_EQ(written.FindItemIndex(gem, false, false), CShop::kNotFound) << "not written back yet";
    EXPECT_NE(m_creature->FindItemInBags(gem), nullptr);
    EXPECT_TRUE(m_creature->HasItemInBags(gem, kPack));
    EXPECT_EQ(m_creature->RemoveItemFromBags(gem, 1, false), kPack);
    EXPECT_EQ(m_creature->RemoveItemsFromBagSlot(gem, 1, kPack), 1);
    EXPECT_EQ(m_creature->FindItemInBags(gem), nullptr) << "taken out of the cached copy";
    Game().ReleaseStore(satchel);
}

// The sample's satchel has room for 24: its scroll, the warden's token and 22 more, then it is
// full.
TEST_F(InventoryTest, TheSampleSatchelTakes22BesideItsScrollAndTokenAndThenIsFull) {
    std::ifstream in(test::BinaryPath("/sample/override/SATCHL01.sto"), std::ios::binary);
    ASSERT_TRUE(in.good()) << "the sample is built";
    Install("override/SATCHL01.sto", std::string(std::istreambuf_iterator<char>(in), {}));
    dimmInit();
    const CResourceName satchel("SATCHL01");
    CItemInstance gem;
    gem.ConstructFromRecord(CResourceName("GEM"), 1, 0, 0, 0, 1);
    // 24 places less the scroll and the token leave 22. Each success reports -1 through the last
    // argument.
    for (int i = 0; i < 22; ++i) {
        int32_t out = 0;
        EXPECT_TRUE(Game().AddItemToBagStore(satchel, gem, out)) << i;
        EXPECT_EQ(out, -1);
    }
    int32_t out = 0;
    EXPECT_FALSE(Game().AddItemToBagStore(satchel, gem, out));
    // A refusal writes a value other than -1, and the gem that was refused is not counted in the
    // 22 below.
    EXPECT_EQ(out, 0xF0033F);
    EXPECT_EQ(InBag("SATCHL01", "GEM"), 22u);
    EXPECT_EQ(InBag("SATCHL01", "KINDLE01"), 1u);
    EXPECT_EQ(InBag("SATCHL01", "WARDTOKN"), 1u);
}

// Adds items step by step, so that the answer changes only when an item listed earlier and also
// usable turns up.
TEST_F(InventoryTest, TheIdentifyingItemIsTheUsableOneListedFirst) {
    m_creature->m_storedStats.m_nSTR = 18;
    m_creature->RefreshState();
    Put(kPack, "GEM");           // listed without the identify bit
    Put(kPack + 1, "BLADE");     // listed last
    EXPECT_EQ(m_creature->FindIdentifyItemSlot(), kPack + 1);
    Put(kQuick, "LENS");         // listed before the blade
    EXPECT_EQ(m_creature->FindIdentifyItemSlot(), kQuick);
    Put(kQuick + 1, "BIGLENS");  // listed first, but the creature is too weak for it
    EXPECT_EQ(m_creature->FindIdentifyItemSlot(), kQuick);
    // Usage 0 means no charge is left, so the search passes over the lens and falls back to the
    // blade.
    m_creature->GetItemInSlot(kQuick)->m_nUsage[0] = 0;
    EXPECT_EQ(m_creature->FindIdentifyItemSlot(), kPack + 1) << "a lens without a charge left";
}

// The refresh's allowance over every row of the sample's strength table: carrying exactly the
// limit is unhindered, one more slows.
TEST_F(InventoryTest, TheCarryingLimitIsTheRefreshsAllowanceForEveryStrength) {
    std::istringstream rows(ReadSample("sample/override/STRMOD.2da"));
    std::string line;
    // Passes over the signature, the default value and the column headings.
    for (int skip = 0; skip < 3; ++skip) std::getline(rows, line);
    Game().m_aPartyIds[0] = m_creature->m_id;
    Game().m_worldTimer.m_bActive = 0;
    // Builds a load from the bits of the weight: 280 is W256, W16 and W8. Slots whose bit is not
    // set are emptied, so nothing stays from the last call. Loads above 511 cannot be formed.
    const auto carry = [&](int32_t weight) {
        for (int i = 0; i < 9; ++i) {
            if (weight & (1 << i)) Put(kPack + i, ("W" + std::to_string(1 << i)).c_str());
            else m_creature->m_inventory[kPack + i].reset();
        }
        m_creature->m_bEffectsChanged = 1;
        m_creature->RefreshState();
        return m_creature->m_derivedStats->GetStat(CCreatureStats::kStatEncumbrance);
    };
    int rowsRead = 0;
    while (std::getline(rows, line)) {
        std::istringstream cells(line);
        int strength = 0, toHit = 0, damage = 0, bending = 0, allowance = 0;
        // Lines without five leading numbers, such as a blank one at the end, are passed over.
        if (!(cells >> strength >> toHit >> damage >> bending >> allowance)) continue;
        ++rowsRead;
        m_creature->m_storedStats.m_nSTR = uint8_t(strength);
        // Refreshes with the new strength before the limit is asked for.
        carry(0);
        ASSERT_EQ(m_creature->GetMaxEncumbrance(), allowance) << strength;
        EXPECT_EQ(carry(allowance), 0) << strength;
        EXPECT_EQ(carry(allowance + 1), 1) << strength;
    }
    // Guards against a table that could not be read, with which the loop would pass without
    // checking anything.
    EXPECT_GT(rowsRead, 20);
    m_creature->m_storedStats.m_nSTR = 18;
    m_creature->m_storedStats.m_nSTRExtra = 100;
    carry(0);
    // 280 comes from the row for strength 18 and 50 from the exceptional table's row for 100.
    EXPECT_EQ(m_creature->GetMaxEncumbrance(), 280 + 50) << "exceptional strength's column adds";
    // Written into the derived stats directly and not followed by carry, whose refresh would
    // compute them again from the stored 18.
    m_creature->m_derivedStats->SetStat(36, 40);
    m_creature->m_derivedStats->SetStat(37, 0);
    EXPECT_EQ(m_creature->GetMaxEncumbrance(), 0) << "past the table: its default, 0";
}

// The item's ability, its launcher's first ability, then the filed ranged hit effects, each by
// its target type: the projectile, the creature itself, or nowhere.
TEST_F(InventoryTest, AnItemsUseDeliversItsLaunchersAndFiledEffectsByTargetType) {
    // The effects are told apart by opcode alone; the target type decides where each one goes.
    const auto block = [](int32_t opcode, int32_t targetType) {
        CEffectBlock b;
        InitEffectRecord(b, uint16_t(opcode));
        b.m_nTargetType = uint8_t(targetType);
        return b;
    };
    SItemFile shafts;
    shafts.m_header.m_nItemType = 5;
    shafts.m_abilities = {Ability(2, 1)};
    // The count has to match the number of effects listed for the ability.
    shafts.m_abilities[0].m_nEffectCount = 3;
    shafts.m_abilityEffects = {{block(12, 2), block(17, 1), block(18, 7)}};
    Install("override/FXSHAFT.itm", Bytes(WriteItemFile(shafts)));
    SItemFile longbow;
    longbow.m_header.m_nItemType = 15;
    longbow.m_abilities = {Ability(4)};
    longbow.m_abilities[0].m_nEffectCount = 1;
    longbow.m_abilityEffects = {{block(20, 9)}};
    Install("override/FXBOW.itm", Bytes(WriteItemFile(longbow)));
    dimmInit();
    Put(kQuiver, "FXSHAFT");
    Put(kWeapon, "FXBOW");
    m_creature->m_pos = {300, 200};
    CEffectBlock filed = block(21, 1);
    // Filed with no position and no source. The messages checked below carry the creature's own,
    // so the delivery has to fill them in.
    m_creature->GetActiveStats().m_effects28[1].AddTail(CActiveEffect::Create(filed, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));

    // Takes each effect as a projectile would, but notes its opcode and target and deletes it, as
    // the pointer is handed over for good.
    struct CCarrier : CMissile {
        void AddEffect(CActiveEffect* effect) override {
            m_opcodes.push_back(effect->m_body.m_nOpcode);
            m_targets.push_back({effect->m_body.m_nTargetX, effect->m_body.m_nTargetY});
            delete effect;
        }
        std::vector<int32_t> m_opcodes;
        std::vector<CPosition> m_targets;
    } carrier;
    CMessageRouter& router = m_app->GetMessageRouter();
    // Empties the queue, so that the messages counted below come from the delivery alone.
    router.DeleteQueuedMessages();
    m_creature->DeliverItemAbilityEffects(&carrier, m_creature->GetItemInSlot(kQuiver), 0, 410, 220);
    EXPECT_EQ(carrier.m_opcodes, (std::vector<int32_t>{12, 20})) << "type 2, then the launcher's type 9";
    // The target handed to the call is written into the effect, not the creature's position.
    EXPECT_EQ(carrier.m_targets[0].x, 410);
    EXPECT_EQ(carrier.m_targets[0].y, 220);
    std::vector<int32_t> toSelf;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageAddEffect*>(router.GetQueued(i))) {
            toSelf.push_back(m->m_effect->m_body.m_nOpcode);
            EXPECT_EQ(m->m_effect->m_nSourceId, m_creature->m_id);
            EXPECT_EQ(m->m_effect->m_body.m_nSourceX, 300);
        }
    EXPECT_EQ(toSelf, (std::vector<int32_t>{17, 21})) << "type 7 goes nowhere";
    router.DeleteQueuedMessages();
    m_creature->DeliverItemAbilityEffects(nullptr, m_creature->GetItemInSlot(kQuiver), 0, 0, 0);
    // The effects 17 and 21 still reach the creature by message, while 12 and 20, meant for the
    // projectile, have nowhere to go.
    EXPECT_EQ(router.GetQueuedCount(), 2) << "without a projectile its effects are dropped";
}

}  // namespace inventory_test
