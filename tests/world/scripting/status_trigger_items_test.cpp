// Status triggers that look at items, doors and containers: held items by name, flags and type,
// bags through their stores, the slot groups, the selected weapon and ability, the counts and their
// 16-bit sums, and the flags of the nearest door or container.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/scripting/status_trigger_fixture.h"
#include "net/multiplayer_network.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "writers/item_writer.h"

namespace {

using test::IdOf;
using test::Nobody;
using test::Trigger;

// Slots: armour 1, fists 10, quick weapons 11-12, the weapon that cannot be switched from 13,
// backpack 20-22.
constexpr const char* kItemRowSlots =
    "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
    "ARMOR 1 1 1 1 1\nFISTS 9 10 1 10 -1\nWEAPONS 14 11 2 11 11\nOVERRIDE 13 13 1 13 13\nPACK 12 20 3 20 20\n";
// These must agree with the rows of kItemRowSlots, whose SLOT and LENGTH columns give the first
// slot and the size of a group: WEAPONS starts at 11 with length 2, so the second quick weapon is
// 12.
constexpr int kArmourSlot = 1, kFistSlot = 10, kWeaponSlot = 11, kSecondWeaponSlot = 12, kPackSlot = 20;
// The whole PACK row, 3 slots from 20 on. A test that fills the backpack has to fill exactly
// these, so a change of LENGTH in the table must be made here too.
constexpr int kPackSlots[] = {20, 21, 22};

// Turns the bytes of a file writer into the string Install takes. Building it from the iterator
// range keeps the zero bytes, where building it from a char pointer would stop at the first one.
std::string ItemRowBytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }


// Creature oneCell carries the items; a container and doors stand beside the asking creature s.
class ItemTriggerTest : public test::StatusTriggerTest {
protected:
    // The order matters: the base fixture comes first because the game and its creatures must
    // exist, then the files are installed, then dimmInit runs over them. The rule book is built
    // last, when the slot table is already in place.
    void SetUp() override {
        StatusTriggerTest::SetUp();
        WriteItem("SWORD", 20, 0, 1, {1});
        WriteItem("BOW", 15, 0, 1, {4});
        WriteItem("ARROWS", 5, 0, 80, {2});
        // Flags 0x6 are bits 1 and 2 with bit 0 clear, while CURSED below has 0x11, bits 0 and 4.
        // The flag tests use the pair to tell an item that passes the "bit 0 clear" condition from
        // one that fails it.
        WriteItem("GEM", 34, 0x6, 1, {});
        WriteItem("CURSED", 34, 0x11, 0, {});
        WriteItem("ARMOUR", 2, 0, 1, {});
        // The maximum stack of 50000 leaves room for a single stack of 40000, which is above 32767
        // and so has a different value as a signed 16-bit number.
        WriteItem("COINS", 33, 0, 50000, {});
        WriteItem("BAG", CCreatureInventory::kItemTypeBag, 0, 1, {});
        WriteItem("KEYSTONE", 34, 0, 1, {});
        // The store has the same resource name as the BAG item, which is how the bag's contents
        // are found. It has one stock entry with a count of 2, so counting entries and counting
        // items give different results.
        CStoreFileContents bag = MakeStore(CShop::kContainerType, 100, 100, 0);
        CStoreStockEntry keystones;
        keystones.m_name = CResourceName("KEYSTONE");
        keystones.m_nCount = 2;
        bag.m_stock = {keystones};
        Install("override/BAG.sto", ItemRowBytes(WriteStoreFile(bag)));
        Install("override/ITMSLOTS.2da", kItemRowSlots);
        dimmInit();
        Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
        // The game keeps ownership of the rule book; the active one is set through a plain
        // pointer, so it must be set again whenever m_ruleTables is replaced.
        SetActiveRuleBook(Game().m_ruleTables.get());

        // Place and Door hand back references to objects they have put in the world. The fixture
        // just keeps their addresses and must not delete them.
        chest = &Place(std::make_unique<CGameContainer>(), 120, 110);
        door = &Door(90, 100, 0);
    }
    // The store test switches the session flag on and can fail before it goes off again, so it is
    // cleared here. This has to happen before the base class tears down, while m_app can still be
    // used.
    void TearDown() override {
        m_app->GetNetwork().m_bSessionActive = 0;
        StatusTriggerTest::TearDown();
    }

    // Item files of the item writer, found by the catalog from then on.
    void WriteItem(const char* name, uint16_t type, uint32_t flags, uint16_t maxStack, std::vector<uint8_t> abilityKinds) {
        // Each entry of abilityKinds becomes one ability in the same order, so an index into the
        // list is also the ability index a creature can select. An empty list gives an item
        // without abilities.
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_nMaxStack = maxStack;
        for (uint8_t kind : abilityKinds) {
            CItemAbility ability;
            ability.m_nType = kind;
            item.m_abilities.push_back(ability);
        }
        Install(std::string("override/") + name + ".itm", ItemRowBytes(WriteItemFile(item)));
    }
    // The usage goes in as the first of the numbers after the name. For a stackable item it is the
    // stack size, as the counting tests show; for a single item it does not change the count.
    static std::unique_ptr<CItemInstance> MakeItem(const char* name, uint16_t usage = 1) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), usage, 0, 0, 0, 0);
        return item;
    }
    // Assigning to the slot destroys the item that was there, so a test can call this again on the
    // same slot to swap items.
    void Hold(int slot, const char* name, uint16_t usage = 1) { oneCell->m_inventory[slot] = MakeItem(name, usage); }
    // Appends without merging: two calls with the same name leave two separate entries, and the
    // counts have to add them up.
    void Stow(const char* name, uint16_t usage = 1) { chest->m_items.push_back(MakeItem(name, usage)); }
    // The asker is s, not the creature that carries the items, so the object in the trigger must
    // be resolved before any inventory is looked at.
    bool Asks(const CScriptTrigger& trigger) { return s->EvaluateStatusTrigger(trigger); }

    CGameContainer* chest = nullptr;
    CGameDoor* door = nullptr;
};

// Separates three searches for a name: 0x407F and 0x40C2 look at a creature's own slots, 0x4061
// with P1 0 also looks inside bags and accepts containers, and 0x4075 accepts containers but not
// creatures.
TEST_F(ItemTriggerTest, ItemsHeldByName) {
    Hold(kPackSlot, "SWORD");
    Hold(kPackSlot + 1, "BAG");
    Stow("GEM");
    chest->m_items.push_back(nullptr);  // an emptied entry before the next
    Stow("ARROWS", 5);
    struct Case {
        const char* what;
        CScriptTrigger trigger;
        bool holds;
    };
    // KEYSTONE is never put in a slot and exists just in the store of the held BAG, so it is false
    // for 0x407F and true for 0x4061. The lower-case "sword" in the first row shows that names
    // match without regard to case.
    const Case cases[] = {
        {"0x407F in a slot", Trigger(0x407F, 0, IdOf(*oneCell), 0, 0, "sword"), true},
        {"0x40C2 in a slot", Trigger(0x40C2, 0, IdOf(*oneCell), 0, 0, "SWORD"), true},
        {"0x407F not held", Trigger(0x407F, 0, IdOf(*oneCell), 0, 0, "BOW"), false},
        {"0x407F only in a bag", Trigger(0x407F, 0, IdOf(*oneCell), 0, 0, "KEYSTONE"), false},
        {"0x407F asks a creature: the chest", Trigger(0x407F, 0, IdOf(*chest), 0, 0, "GEM"), false},
        {"0x4061 P1 0: in a slot", Trigger(0x4061, 0, IdOf(*oneCell), 0, 0, "SWORD"), true},
        {"0x4061 P1 0: only inside a bag", Trigger(0x4061, 0, IdOf(*oneCell), 0, 0, "KEYSTONE"), true},
        {"0x4061 P1 0: neither", Trigger(0x4061, 0, IdOf(*oneCell), 0, 0, "BOW"), false},
        {"0x4061 P1 0: a container's item", Trigger(0x4061, 0, IdOf(*chest), 0, 0, "GEM"), true},
        {"0x4061 P1 0: past an emptied entry", Trigger(0x4061, 0, IdOf(*chest), 0, 0, "ARROWS"), true},
        {"0x4061 P1 0: not in the container", Trigger(0x4061, 0, IdOf(*chest), 0, 0, "SWORD"), false},
        {"0x4061 P1 0: a door holds nothing", Trigger(0x4061, 0, IdOf(*door), 0, 0, "SWORD"), false},
        {"0x4075 the nearest match is a container with it", Trigger(0x4075, 0, IdOf(*chest), 0, 0, "GEM"), true},
        {"0x4075 a container without it", Trigger(0x4075, 0, IdOf(*chest), 0, 0, "BOW"), false},
        {"0x4075 a creature is no container", Trigger(0x4075, 0, IdOf(*oneCell), 0, 0, "SWORD"), false},
        {"0x4103 slot P1 holds it", Trigger(0x4103, kPackSlot, IdOf(*oneCell), 0, 0, "SWORD"), true},
        {"0x4103 slot P1 holds another", Trigger(0x4103, kPackSlot + 1, IdOf(*oneCell), 0, 0, "SWORD"), false},
        {"0x4103 slot P1 past the slots", Trigger(0x4103, 4000, IdOf(*oneCell), 0, 0, "SWORD"), false},
        {"0x40B2 slot P1 holds an item", Trigger(0x40B2, kPackSlot, IdOf(*oneCell)), true},
        {"0x40B2 slot P1 empty", Trigger(0x40B2, kPackSlot + 2, IdOf(*oneCell)), false},
        {"0x40B2 slot P1 negative", Trigger(0x40B2, -1, IdOf(*oneCell)), false},
        {"0x40B2 slot P1 past the slots", Trigger(0x40B2, 1 << 20, IdOf(*oneCell)), false},
        {"0x40B2 of a container", Trigger(0x40B2, 0, IdOf(*chest)), false},
    };
    // The rows share this line, so the text of the row is what identifies a failure. EXPECT lets
    // the remaining rows run after one fails.
    for (const Case& c : cases) EXPECT_EQ(Asks(c.trigger), c.holds) << c.what;

    // The bag is only looked into, never emptied, and a name it lacks is not in it.
    CShop bag;
    // Loaded after the triggers above have searched the bag, so a search that took items out of
    // the store would show here as a count below 2.
    bag.LoadFromResource(CResourceName("BAG"));
    EXPECT_EQ(bag.GetStockCount(0), 2u);
    // One bag is held and its store has one entry, yet the answer is 2: the sum is taken from the
    // stock count of the entry.
    EXPECT_EQ(oneCell->CountItemsInBags(CResourceName("KEYSTONE")), 2u);
    EXPECT_EQ(oneCell->FindItemInBags(CResourceName("SWORD")), nullptr) << "a bag without the key does not open doors";
    EXPECT_NE(oneCell->FindItemInBags(CResourceName("KEYSTONE")), nullptr);
}

// With a non-zero P1, 0x4061 compares flags instead of names, and 0x40E8 compares the item type.
// Both accept creatures and containers and answer false for a door.
TEST_F(ItemTriggerTest, ItemsByFlagsAndByType) {
    Hold(kPackSlot, "GEM");          // flags 0x6
    Hold(kArmourSlot, "ARMOUR");     // type 2, worn
    Hold(kWeaponSlot, "SWORD");      // type 20, a quick weapon
    Hold(kSecondWeaponSlot, "BOW");  // type 15
    // The selection decides which quick weapon counts as equipped: the sword in slot 11 does, the
    // bow in slot 12 is merely carried.
    oneCell->m_inventory.m_selectedWeaponSlot = kWeaponSlot;
    Stow("CURSED");  // flags 0x11
    struct Case {
        const char* what;
        CScriptTrigger trigger;
        bool holds;
    };
    // An item must have all the bits in P1: the gem's 0x6 passes 0x2 and 0x6, but 0x6 & 0xE is 0x6
    // and not 0xE, so 0xE fails. The 1 after the object adds a second condition, bit 0 clear for
    // 0x4061 and equipped only for 0x40E8. CURSED has bit 4 but also bit 0, so it passes 0x10
    // alone and fails it with the 1.
    const Case cases[] = {
        {"0x4061 one bit of the flags", Trigger(0x4061, 0x2, IdOf(*oneCell)), true},
        {"0x4061 every bit of the flags", Trigger(0x4061, 0x6, IdOf(*oneCell)), true},
        {"0x4061 a bit none has", Trigger(0x4061, 0xE, IdOf(*oneCell)), false},
        {"0x4061 bit 0 clear asked, the gem has it clear", Trigger(0x4061, 0x4, IdOf(*oneCell), 1), true},
        {"0x4061 by flags ignores T1", Trigger(0x4061, 0x2, IdOf(*oneCell), 0, 0, "BOW"), true},
        {"0x4061 a container's item flags", Trigger(0x4061, 0x10, IdOf(*chest)), true},
        {"0x4061 its bit 0 set when it must be clear", Trigger(0x4061, 0x10, IdOf(*chest), 1), false},
        {"0x4061 a door by flags", Trigger(0x4061, 0x2, IdOf(*door)), false},
        {"0x40E8 a type in the backpack", Trigger(0x40E8, 34, IdOf(*oneCell)), true},
        {"0x40E8 equipped only skips the backpack", Trigger(0x40E8, 34, IdOf(*oneCell), 1), false},
        {"0x40E8 equipped only: worn armour", Trigger(0x40E8, 2, IdOf(*oneCell), 1), true},
        {"0x40E8 equipped only: the weapon in hand", Trigger(0x40E8, 20, IdOf(*oneCell), 1), true},
        {"0x40E8 equipped only: a quick weapon not in hand", Trigger(0x40E8, 15, IdOf(*oneCell), 1), false},
        {"0x40E8 carried: a quick weapon not in hand", Trigger(0x40E8, 15, IdOf(*oneCell)), true},
        {"0x40E8 a type none has", Trigger(0x40E8, 36, IdOf(*oneCell)), false},
        {"0x40E8 a container's item type", Trigger(0x40E8, 34, IdOf(*chest)), true},
        {"0x40E8 a type the container lacks", Trigger(0x40E8, 20, IdOf(*chest)), false},
        {"0x40E8 a door", Trigger(0x40E8, 34, IdOf(*door)), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Asks(c.trigger), c.holds) << c.what;
}

// The three triggers here depend on the slot groups of the rule book and not on fixed slot
// numbers, which is why the test ends by emptying the groups while the items stay where they are.
TEST_F(ItemTriggerTest, SlotGroupsAndTheSelectedWeapon) {
    for (int slot : kPackSlots) Hold(slot, "GEM");
    Hold(kFistSlot, "SWORD");
    Hold(kWeaponSlot, "BOW");
    CGameSprite& c = *oneCell;
    // The triggers name the creature and hold no copy of its state, so the same two can be asked
    // again after each change to the inventory.
    const CScriptTrigger full = Trigger(0x40C1, 0, IdOf(c));
    const CScriptTrigger noFist = Trigger(0x4064, 0, IdOf(c));
    EXPECT_TRUE(Asks(full)) << "every backpack slot holds an item";
    EXPECT_FALSE(Asks(Trigger(0x40C1, 0, IdOf(*chest)))) << "a container has no backpack";
    // Empties the middle slot, so a check that looked at just the first or the last backpack slot
    // would still pass wrongly. The slot stays empty for the rest of the test.
    c.m_inventory[kPackSlots[1]].reset();
    EXPECT_FALSE(Asks(full)) << "one backpack slot empty";

    c.m_inventory.m_selectedWeaponSlot = kFistSlot;
    EXPECT_FALSE(Asks(noFist)) << "the fist slot is selected";
    c.m_inventory.m_selectedWeaponSlot = kWeaponSlot;
    EXPECT_TRUE(Asks(noFist)) << "a quick weapon is selected";
    EXPECT_FALSE(Asks(Trigger(0x4104, 0, IdOf(c), 0, 0, "BOW"))) << "selected, but not from the backpack";
    c.m_inventory.m_selectedWeaponSlot = int16_t(kPackSlots[0]);
    EXPECT_TRUE(Asks(Trigger(0x4104, 0, IdOf(c), 0, 0, "GEM"))) << "selected from the backpack";
    EXPECT_FALSE(Asks(Trigger(0x4104, 0, IdOf(c), 0, 0, "BOW"))) << "another item there";
    // Slot 21 was emptied above. It belongs to the backpack, so the group check passes and the
    // answer depends on handling the missing item.
    c.m_inventory.m_selectedWeaponSlot = int16_t(kPackSlots[1]);
    EXPECT_FALSE(Asks(Trigger(0x4104, 0, IdOf(c), 0, 0, "GEM"))) << "an empty backpack slot selected";

    // Rules without a backpack or fists: nothing is unfilled, and nothing selected is a fist.
    CRuleBook& rules = Game().GetRuleBook();
    // Slot 21 is still empty and slot 10 still holds the sword, so the answers below change
    // because of the groups alone. The rule book is built anew in SetUp, so the change does not
    // reach other tests.
    rules.m_itemSlotGroups[CCreatureInventory::kGroupBackpack].Reset();
    rules.m_itemSlotGroups[CCreatureInventory::kGroupFists].Reset();
    c.m_inventory.m_selectedWeaponSlot = kFistSlot;
    EXPECT_TRUE(Asks(full)) << "an empty group 12";
    EXPECT_TRUE(Asks(noFist)) << "an empty group 9";
    EXPECT_FALSE(Asks(Trigger(0x4104, 0, IdOf(c), 0, 0, "SWORD"))) << "no backpack to select from";
}

TEST_F(ItemTriggerTest, TheSelectedAbilityIsRanged) {
    struct Case {
        const char* what;
        const char* item;  // in the selected slot; null: empty
        int16_t ability;
        bool holds;
    };
    // Kinds 2 and 4 count as ranged and kind 1 does not. The bow has a single ability, so index 1
    // is the first one past the end and must be refused, just like -1.
    const Case cases[] = {
        {"a launcher (kind 4)", "BOW", 0, true},
        {"ammunition (kind 2)", "ARROWS", 0, true},
        {"a melee ability (kind 1)", "SWORD", 0, false},
        {"an ability index past the abilities", "BOW", 1, false},
        {"a negative ability index", "BOW", -1, false},
        {"an item without abilities", "GEM", 0, false},
        {"an empty selected slot", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        // The slot is emptied first because a row with a null item puts nothing in, and would
        // otherwise be judged on the weapon of the row before.
        oneCell->m_inventory[kWeaponSlot].reset();
        if (c.item != nullptr) Hold(kWeaponSlot, c.item);
        oneCell->m_inventory.m_selectedWeaponSlot = kWeaponSlot;
        oneCell->m_inventory.m_selectedAbility = c.ability;
        EXPECT_EQ(Asks(Trigger(0x40E6, 0, IdOf(*oneCell))), c.holds) << c.what;
    }
    // The last row left the slot empty. Ability 0 and a bow make everything valid again, so the
    // false answer below can come only from the selected slot of -1.
    oneCell->m_inventory.m_selectedAbility = 0;
    Hold(kWeaponSlot, "BOW");
    oneCell->m_inventory.m_selectedWeaponSlot = -1;
    EXPECT_FALSE(Asks(Trigger(0x40E6, 0, IdOf(*oneCell)))) << "no slot selected";
    EXPECT_FALSE(Asks(Trigger(0x40E6, 0, IdOf(*chest)))) << "not a creature";
}

TEST_F(ItemTriggerTest, CountsOfItemsByName) {
    Hold(kPackSlot, "GEM");
    Hold(kPackSlot + 1, "GEM", 9);   // a single item counts 1 whatever its usage
    Hold(kWeaponSlot, "ARROWS", 30);  // a stack counts its size
    Hold(kSecondWeaponSlot, "ARROWS", 25);
    Hold(kArmourSlot, "CURSED", 7);  // maximum stack 0: a single item too
    Stow("ARROWS", 12);
    Stow("GEM");
    struct Case {
        const char* what;
        CScriptTrigger trigger;
        bool holds;
    };
    // 0x4077 asks for a count equal to P1, 0x4078 for more and 0x4079 for fewer. The creature's
    // arrows add up over two slots, 30 + 25 = 55, while the chest's 12 are counted apart. A
    // creature without a bow has a count of 0 that equals P1 0, but a door or nobody has no count
    // at all, so even 0 does not match.
    const Case cases[] = {
        {"two gems", Trigger(0x4077, 2, IdOf(*oneCell), 0, 0, "GEM"), true},
        {"two gems, not more", Trigger(0x4078, 2, IdOf(*oneCell), 0, 0, "GEM"), false},
        {"two gems, fewer than 3", Trigger(0x4079, 3, IdOf(*oneCell), 0, 0, "GEM"), true},
        {"55 arrows in two stacks", Trigger(0x4077, 55, IdOf(*oneCell), 0, 0, "ARROWS"), true},
        {"maximum stack 0 counts 1", Trigger(0x4077, 1, IdOf(*oneCell), 0, 0, "CURSED"), true},
        {"none counts 0", Trigger(0x4077, 0, IdOf(*oneCell), 0, 0, "BOW"), true},
        {"a container's stack", Trigger(0x4077, 12, IdOf(*chest), 0, 0, "ARROWS"), true},
        {"a container's single item", Trigger(0x4078, 0, IdOf(*chest), 0, 0, "GEM"), true},
        {"a door counts nothing, not even 0", Trigger(0x4077, 0, IdOf(*door), 0, 0, "GEM"), false},
        {"nobody", Trigger(0x4077, 0, Nobody(), 0, 0, "GEM"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Asks(c.trigger), c.holds) << c.what;
}

// The sums are 16 bits wide: a creature's unsigned, a container's signed.
TEST_F(ItemTriggerTest, CountsWrapInSixteenBits) {
    // 40000 lies between 32767 and 65535, so it fits an unsigned 16-bit sum and turns negative in
    // a signed one. The chest gets the same stack to show the difference.
    Hold(kPackSlot, "COINS", 40000);
    Stow("COINS", 40000);
    EXPECT_TRUE(Asks(Trigger(0x4077, 40000, IdOf(*oneCell), 0, 0, "COINS"))) << "unsigned";
    // 40000 - 65536 is -25536, the value the chest's signed sum takes. The next check follows from
    // it: -25536 is fewer than 0.
    EXPECT_TRUE(Asks(Trigger(0x4077, 40000 - 65536, IdOf(*chest), 0, 0, "COINS"))) << "signed";
    EXPECT_TRUE(Asks(Trigger(0x4079, 0, IdOf(*chest), 0, 0, "COINS")));
    // These are added to the stacks already there, so both holders now have 40000 + 30000 = 70000
    // coins.
    Hold(kPackSlot + 1, "COINS", 30000);
    Stow("COINS", 30000);
    // 70000 - 65536 is 4464. That is below 32768, so the signed and the unsigned sum agree again
    // and both checks use the same number.
    EXPECT_TRUE(Asks(Trigger(0x4077, 70000 - 65536, IdOf(*oneCell), 0, 0, "COINS"))) << "wrapped past 65535";
    EXPECT_TRUE(Asks(Trigger(0x4077, 70000 - 65536, IdOf(*chest), 0, 0, "COINS"))) << "wrapped back positive";
}

TEST_F(ItemTriggerTest, DoorsAndContainersOfTheNearestMatch) {
    // This door keeps its flags through the whole test, since the loop below rewrites only those
    // of door and chest.
    CGameDoor& secret = Door(80, 100, CGameDoor::kFlagSecret | CGameDoor::kFlagSecretDetected | CGameDoor::kFlagLocked);
    struct Case {
        const char* what;
        uint32_t doorFlags;
        uint32_t chestFlags;
        CScriptTrigger trigger;
        bool holds;
    };
    // For 0x4076 and 0x4100 P1 is the state asked for, and a door in the other state answers
    // false; -7 asks for open just as 1 does. An object that is no door is false even when P1 is
    // 0. The lock is a different bit for each kind, bit 1 for doors and bit 0 for containers, so
    // 0x40F0 has to know the kind before it tests the flag.
    const Case cases[] = {
        {"0x4076 open, asked open", CGameDoor::kFlagOpen, 0, Trigger(0x4076, 1, IdOf(*door)), true},
        {"0x4076 open, asked open by any non-zero", CGameDoor::kFlagOpen, 0, Trigger(0x4076, -7, IdOf(*door)), true},
        {"0x4076 open, asked closed", CGameDoor::kFlagOpen, 0, Trigger(0x4076, 0, IdOf(*door)), false},
        {"0x4076 closed, asked closed", 0, 0, Trigger(0x4076, 0, IdOf(*door)), true},
        {"0x4076 a container is no door", 0, 0, Trigger(0x4076, 0, IdOf(*chest)), false},
        {"0x4076 a creature is no door", 0, 0, Trigger(0x4076, 0, IdOf(*oneCell)), false},
        {"0x4100 found secret door", 0, 0, Trigger(0x4100, 1, IdOf(secret)), true},
        {"0x4100 found secret door, asked not found", 0, 0, Trigger(0x4100, 0, IdOf(secret)), false},
        {"0x4100 a plain door, asked not found", 0, 0, Trigger(0x4100, 0, IdOf(*door)), true},
        {"0x4100 a container", 0, 0, Trigger(0x4100, 0, IdOf(*chest)), false},
        {"0x40F0 a locked door (bit 1)", CGameDoor::kFlagLocked, 0, Trigger(0x40F0, 0, IdOf(*door)), true},
        {"0x40F0 an open door is not locked", CGameDoor::kFlagOpen, 0, Trigger(0x40F0, 0, IdOf(*door)), false},
        {"0x40F0 a locked container (bit 0)", 0, CGameContainer::kFlagLocked, Trigger(0x40F0, 0, IdOf(*chest)), true},
        {"0x40F0 a container's bit 1 is not its lock", 0, 0x2, Trigger(0x40F0, 0, IdOf(*chest)), false},
        {"0x40F0 a creature", 0, 0, Trigger(0x40F0, 0, IdOf(*oneCell)), false},
        {"0x40F0 nobody", 0, 0, Trigger(0x40F0, 0, Nobody()), false},
    };
    for (const Case& c : cases) {
        // Both flag words are overwritten for each row, including with 0, so no row depends on the
        // one before it.
        door->m_dwFlags = c.doorFlags;
        chest->m_dwFlags = c.chestFlags;
        EXPECT_EQ(Asks(c.trigger), c.holds) << c.what;
    }
    // An open pattern finds the nearest door around the asking creature.
    door->m_dwFlags = CGameDoor::kFlagOpen;
    // Gives the door a value the pattern can match on, so it is found without being named. P1 1
    // then asks whether it is open.
    door->m_objectSpecifier.m_EA = 200;
    EXPECT_TRUE(Asks(Trigger(0x4076, 1, CObjectSpecifier(200, 0, 0, 0, 0, 0, 0, -1))));
}

// Every row answers false for nobody and for an object of the wrong kind; an open pattern needs
// the asker's area, a named object does not.
TEST_F(ItemTriggerTest, MissingObjectsAndWrongKinds) {
    Hold(kPackSlot, "GEM");
    oneCell->m_inventory.m_selectedWeaponSlot = kPackSlot;
    // All ids are asked with P1 0 and the name GEM. That makes the test strict for the rows that
    // compare with P1: if a missing object counted as 0 items, 0x4077 would answer true, and if it
    // passed for a closed door, so would 0x4076.
    const int16_t rows[] = {0x407F, 0x40C2, 0x4061, 0x40E8, 0x40C1, 0x40B2, 0x4103, 0x4104, 0x4064,
                            0x40E6, 0x4075, 0x4077, 0x4078, 0x4079, 0x4076, 0x4100, 0x40F0};
    for (int16_t id : rows) {
        EXPECT_FALSE(Asks(Trigger(id, 0, Nobody(), 0, 0, "GEM"))) << std::hex << id << " of nobody";
        EXPECT_FALSE(Asks(Trigger(id, 0, IdOf(*runner), 0, 0, "GEM"))) << std::hex << id << " of the runner";
    }
    // Built on its own and never placed in an area, unlike s, so it has no surroundings in which
    // to search for a match.
    CGameScriptedObject outside(0x11);
    oneCell->m_objectSpecifier.m_EA = 201;
    EXPECT_TRUE(s->EvaluateStatusTrigger(Trigger(0x407F, 0, CObjectSpecifier(201, 0, 0, 0, 0, 0, 0, -1), 0, 0, "GEM")));
    EXPECT_FALSE(outside.EvaluateStatusTrigger(Trigger(0x407F, 0, CObjectSpecifier(201, 0, 0, 0, 0, 0, 0, -1), 0, 0, "GEM")))
        << "an open pattern from no area finds nobody";
    EXPECT_TRUE(outside.EvaluateStatusTrigger(Trigger(0x407F, 0, IdOf(*oneCell), 0, 0, "GEM")))
        << "a named creature's items are its own";
}

// A bag's contents are counted in its store: unlimited stock as 65,535, identified-only entries
// as they come out; the host counts its cached store, a client its own copy while it is current.
TEST_F(ItemTriggerTest, ItemsCountedInAStore) {
    CStoreFileContents store = MakeStore(CShop::kContainerType, 100, 100, 0);
    CStoreStockEntry plain, identified, unlimited;
    // Two entries share one name and differ in the identified flag, so a total must go on past the
    // first match: 3 + 4 = 7 for all, 4 for identified only.
    plain.m_name = identified.m_name = CResourceName("KEYSTONE");
    plain.m_nCount = 3;
    identified.m_nCount = 4;
    identified.m_dwFlags = CItemInstance::kIdentified;
    unlimited.m_name = CResourceName("ARROWS");
    unlimited.m_dwInfinite = 1;
    store.m_stock = {plain, identified, unlimited};
    // Replaces the fixture's KEYSTONE. With a lore requirement the 3 from the plain entry come out
    // unidentified, which keeps them out of the identified count.
    SItemFile lore;  // needs lore to be identified
    lore.m_header.m_nItemType = 34;
    lore.m_header.m_nLoreToIdentify = 10;
    Install("override/KEYSTONE.itm", ItemRowBytes(WriteItemFile(lore)));
    // As shipped ("V1.0"): the form a client takes as current.
    Install("override/POUCH.sto", ItemRowBytes(WriteStoreFile(store, true)));
    // Same contents as POUCH under a second name, so the host part below works on a store that the
    // client part has not tagged.
    Install("override/SATCHEL.sto", ItemRowBytes(WriteStoreFile(store, true)));
    // Run again because the call in SetUp came before these files were installed.
    dimmInit();
    const CResourceName pouch("POUCH"), satchel("SATCHEL"), keystone("KEYSTONE");
    CVelGame& game = Game();
    EXPECT_EQ(game.CountItemsInStore(pouch, keystone, false), 7u);
    EXPECT_EQ(game.CountItemsInStore(pouch, keystone, true), 4u);
    EXPECT_EQ(game.CountItemsInStore(pouch, CResourceName("ARROWS"), false), 65535u);
    EXPECT_EQ(game.CountItemsInStore(CResourceName("NOSTORE"), keystone, false), 0u);

    CMultiplayerNetwork& network = m_app->GetNetwork();
    // An active session without hosting makes this machine a client, which may count from its own
    // copy of a store as long as that copy is current.
    network.m_bSessionActive = 1;
    network.m_bHosting = 0;
    EXPECT_EQ(game.CountItemsInStore(pouch, keystone, false), 7u) << "a current copy counts without the host";
    EXPECT_TRUE(network.IsSessionActive());
    // After the tag the client's copy no longer counts as current, so the same call that gave 7
    // now needs the host's copy.
    CShop::TagStoreResource(pouch);
    // This call must come before the session check below, because the failed attempt to get the
    // store is what ends the session. It gives 0 and does not fall back on the old copy's 7.
    EXPECT_EQ(game.CountItemsInStore(pouch, keystone, false), 0u) << "the host's copy could not come";
    EXPECT_FALSE(network.IsSessionActive()) << "the client left the session";

    // The failed request cleared the session flag, so it has to be set again before the host case.
    network.m_bSessionActive = 1;
    network.m_bHosting = 1;
    // The host's cached store has changed since its resource was written.
    game.m_apStoreCache[0] = std::make_unique<CShop>();
    game.m_apStoreCache[0]->LoadFromResource(satchel);
    // An ASSERT, because the next line dereferences entry 0 and must not run if the store failed
    // to load.
    ASSERT_EQ(game.m_apStoreCache[0]->GetStockEntryCount(), 3);
    // Changes the plain entry in the cached store from 3 to 10 while the resource keeps 3. The
    // count then tells the sources apart: 10 + 4 = 14 from the cache, 7 from the resource.
    game.m_apStoreCache[0]->GetStockEntry(0)->m_nCount = 10;
    EXPECT_EQ(game.CountItemsInStore(satchel, keystone, false), 14u) << "the cached store counts";
    // Destroys the altered store, so later lookups in the game's cache cannot find it.
    game.m_apStoreCache[0].reset();
}

}  // namespace
