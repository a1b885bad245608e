// The cursor's held item dropped on a member's slot, the backpack and a container slot: the
// refusals in their order, the stacks, the deferred deletions.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/game_fixture.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "rules/shop.h"
#include "rules/store_file.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "support/test_paths.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace item_drops_test {

// The sample's slots.
constexpr int kHead = 0, kCloak = 6, kOffHand = 9, kWeapon = 10, kQuick = 17, kPack = 20, kOverride = 36,
              kFist = 37;
// Given as the count of a drop it means the whole stack; a smaller number, such as the 4 used
// below with an empty cursor, takes that many items off the stack in the slot.
constexpr uint16_t kWhole = 0xFFFF;

// Read in binary so the table's bytes arrive unchanged. A file that cannot be opened gives an
// empty string and no failure here; the trouble would then show up only in the checks that need
// its slots.
std::string DropsSampleFile(const std::string& relative) {
    std::ifstream in(test::SourceDir() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One row of the item table in SetUp. The defaults make a movable, unstacked item with one ability
// of kind 1 that everybody may use, so a row spells out only what differs. Rows are filled by
// position: a field added in the middle would shift the values of every longer row.
struct SItemSpec {
    const char* name;
    uint16_t type;
    uint32_t flags = 0x4;  // may be moved
    // Each set bit forbids a kind of creature; 0 forbids nobody.
    uint32_t usability = 0;
    uint16_t maxStack = 1;
    uint8_t abilityKind = 1;  // 0: no ability
    // Copied into the ability's identify requirement; 1 keeps the SCROLL out of a quick slot while
    // it is unidentified.
    uint8_t identify = 0;
    // Least scores the user must have; 0 asks for nothing. HEAVY wants 18 strength and 18
    // dexterity, CHARMED 18 strength and 18 charisma, so each fails two checks and the text
    // reported shows which one had the last word.
    uint16_t minStrength = 0, minDexterity = 0, minCharisma = 0;
};

// Sets up a party of one, MIRA, and a set of items that each trip one particular check. Put fills
// a slot directly, past all checks, while Drop and the calls on Game() go through the code under
// test.
class ItemDropsTest : public test::GameTest {
protected:
    // Tables, items and bags are installed first, then the game starts, and only then is the
    // creature made and entered into the party.
    void SetUp() override {
        GameTest::SetUp();
        // The slot numbers at the top of the namespace are those of this table, so the two have to
        // agree.
        Install("override/ITMSLOTS.2da", DropsSampleFile("sample/override/ITMSLOTS.2da"));
        // Cloaks (type 6) have the head slot as their column: it decides over the type list.
        Install("override/ITEMTYPE.2da", "2DA V1.0\n-1\n SLOT\n6 0\n");
        // FLAG picks the rule, STRREF the text reported, USER the creature it is about. Row 2
        // refuses everybody but MIRA, row 6 refuses MIRA herself, row 3 keeps the item in its
        // slot, and row 5 speaks up when a creature other than MIRA puts the item into the
        // backpack.
        Install("override/ITEM_USE.2da",
                "2DA V1.0\n0\n FLAG STRREF USER\nOWNRING 2 7001 MIRA\nMINERING 6 7002 MIRA\nSTUCK 3 7003 *\n"
                "PACKONLY 5 7004 MIRA\n");
        // Columns are name, type, flags, usability, stack limit, ability kind, identify
        // requirement and the least strength, dexterity and charisma. In the flags 0x4 lets an
        // item be moved, 0x2 makes it two-handed and 0x10 cursed, so NAILED with 0 cannot be
        // moved.
        const SItemSpec items[] = {
            {"SWORD", 20},
            {"GREATSWD", 20, 0x4 | 0x2},
            {"SLING", 20, 0x4, 0, 1, 2},  // ranged attack
            {"BOW", 15},
            {"SHIELD", 12},
            {"HELM", 1},
            {"CLOAK", 6},
            {"NOFIGHT", 20, 0x4, 0x800},
            {"HEAVY", 20, 0x4, 0, 1, 1, 0, 18, 18},
            {"CHARMED", 20, 0x4, 0, 1, 1, 0, 18, 0, 18},
            {"POTION", 9, 0x4, 0, 5, 0},
            {"SCROLL", 11, 0x4, 0, 1, 3, 1},  // only once identified
            {"OWNRING", 10},
            {"MINERING", 10},
            {"STUCK", 10},
            {"PACKONLY", 10},
            {"CURSED", 10, 0x4 | 0x10},
            {"NAILED", 10, 0},
            {"ARROWS", 5, 0x4, 0, 40},
            {"OVERWPN", 20},
            {"SACK", 36},
            {"PURSE", 36},
            {"CLAW", 76},
            {"NOHUMAN", 20, 0x4, 0x8000000},
        };
        for (const SItemSpec& s : items) Item(s);
        Bag("SACK", 0, 0);   // takes any number
        Bag("PURSE", 1, 1);  // one item, already in it
        Start();
        // Any mode but 3 would bring the common rules; EngineModeThreeRules switches to 3 for
        // itself.
        g_nEngineMode = 1;
        m_creature = NewCreature();
        // A human fighter, in the stored record too: each drop refreshes the creature.
        m_creature->m_storedSpecifier.m_class = m_creature->m_objectSpecifier.m_class = 2;
        // Race 1 is the one NOHUMAN's bit forbids, and class 2 the one NOFIGHT's bit forbids.
        m_creature->m_storedSpecifier.m_race = m_creature->m_objectSpecifier.m_race = 1;
        // Compared with the USER column of ITEM_USE.2da; several tests change it to become another
        // user.
        m_creature->m_scriptName = "MIRA";
        // The drops name their member by index, and index 0 leads to this creature. With a count
        // of 1, the indexes 5 and 9 used below belong to nobody.
        Game().m_aPortraitIds[0] = m_creature->m_id;
        Game().m_aPartyIds[0] = m_creature->m_id;
        Game().m_nCharacterCount = 1;
    }
    // GoogleTest runs this even after a fatal failure in SetUp, when m_app may still be null.
    // Queued messages are dropped while the game they refer to still exists.
    void TearDown() override {
        if (m_app) m_app->GetMessageRouter().DeleteQueuedMessages();
        GameTest::TearDown();
    }
    // Builds the item in memory, writes it in the file format and installs it as an override, so
    // that the game reads it back through its own loader.
    void Item(const SItemSpec& s) {
        SItemFile item;
        item.m_header.m_nItemType = s.type;
        item.m_header.m_dwFlags = s.flags;
        item.m_header.m_dwUsability = s.usability;
        item.m_header.m_nMaxStack = s.maxStack;
        item.m_header.m_nLoreToIdentify = 10;  // items start unidentified
        item.m_header.m_nMinStrength = s.minStrength;
        item.m_header.m_nMinDexterity = s.minDexterity;
        item.m_header.m_nMinCharisma = s.minCharisma;
        // With kind 0 the item gets no ability at all, which is what makes the quick slot refuse
        // the POTION.
        if (s.abilityKind != 0) {
            CItemAbility ability;
            ability.m_nType = s.abilityKind;
            ability.m_nIdentifyRequirement = s.identify;
            item.m_abilities = {ability};
        }
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + s.name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    // Writes the store that goes with a bag item of the same name. Capacity 0 sets no limit; held
    // is the number of OWNRING entries already inside, so PURSE with 1 and 1 starts full.
    void Bag(const char* name, uint16_t capacity, int held) {
        CStoreFileContents store = MakeStore(CShop::kContainerType, 100, 50, 0);
        // The capacity sits in the upper half of this header word: 1 is stored as 0x10000, and the
        // lower half becomes 0.
        store.SetHeaderU32(store_file::kCapacityWord, uint32_t(capacity) << 16);
        // These are the type numbers of ARROWS (5), the rings (10) and SWORD (20), so what the
        // tests put into a bag is of a listed type and PURSE refuses the sword for lack of room.
        store.m_purchased = {5, 10, 20};
        for (int i = 0; i < held; ++i) {
            CStoreStockEntry e;
            e.m_name = CResourceName("OWNRING");
            e.m_nCount = 1;
            store.m_stock.push_back(e);
        }
        const std::vector<uint8_t> bytes = WriteStoreFile(store, true);
        Install(std::string("override/") + name + ".sto", std::string(bytes.begin(), bytes.end()));
    }
    // Loads the store by name into a shop of its own and adds up the matching entries, so 25
    // arrows count as 25 whether they lie in one entry or in several. An item that is not there
    // gives 0.
    static uint32_t Stock(const char* store, const char* item) {
        CShop shop;
        shop.LoadFromResource(CResourceName(store));
        uint32_t total = 0;
        for (int i = 0; i < shop.GetStockEntryCount(); ++i)
            if (shop.GetItemResRef(i) == CResourceName(item)) total += shop.GetStockCount(i);
        return total;
    }
    // The caller owns the result until a slot or a container takes it. In flags 0x1 marks the item
    // as identified; expiry is the value that merged stacks compare.
    static CItemInstance* Make(const char* name, uint16_t count = 1, uint16_t expiry = 0, uint32_t flags = 0) {
        auto* item = new CItemInstance();
        item->ConstructFromRecord(CResourceName(name), count, 0, 0, expiry, flags);
        return item;
    }
    // Whatever was in the slot before is destroyed, so pointers to it must not be used afterwards.
    void Put(int slot, const char* name, uint16_t count = 1, uint16_t expiry = 0, uint32_t flags = 0) {
        m_creature->m_inventory[slot].reset(Make(name, count, expiry, flags));
    }
    CItemInstance* At(int slot) { return m_creature->GetItemInSlot(slot); }
    // A drop of a fresh item onto the slot; the held pointer is freed afterwards.
    int Drop(const char* name, int slot, int32_t& error) {
        // A null name drops with an empty cursor.
        CItemInstance* held = name ? Make(name) : nullptr;
        const int result = Game().PlaceItemInSlot(0, uint16_t(slot), held, error, kWhole, 0);
        // After a refusal held is still the fresh item, which nobody else owns. After a success
        // held is what came out of the slot, or null, and it goes to m_keep.
        if (!result) delete held;
        else m_keep.emplace_back(held);
        return result;
    }
    CGameSprite* m_creature = nullptr;
    // Items that Drop got back from a slot; they live until the fixture is destroyed, after
    // TearDown.
    std::vector<std::unique_ptr<CItemInstance>> m_keep;
};

// Each row starts from an empty inventory, places at most one item and drops another. Where an
// item breaks two rules, the text tells the order: HEAVY fails strength and dexterity and reports
// the later one, CHARMED fails strength and charisma and reports charisma.
TEST_F(ItemDropsTest, EachCheckRefusesWithItsTextInTheOrderOfTheChecks) {
    struct Case {
        const char* what;
        const char* held;
        int slot;
        // Null leaves the inventory empty, and setupSlot then means nothing.
        const char* setupSlotItem;
        int setupSlot;
        // The text expected in error. The value -2 is no text: it sends the row through the checks
        // on the user's name instead.
        int32_t text;
    } const cases[] = {
        {"slot beyond every group", "SWORD", 9999, nullptr, 0, 0xF00028},
        {"class bit", "NOFIGHT", kPack, nullptr, 0, 0xF00029},
        {"strength, then dexterity's text", "HEAVY", kPack, nullptr, 0, 0xF00035},
        {"charisma returns at once", "CHARMED", kPack, nullptr, 0, 0xF00033},
        {"wrong type for the head", "SWORD", kHead, nullptr, 0, 0xF0004B},
        {"two-handed in the off hand", "GREATSWD", kOffHand, nullptr, 0, 0xF00013},
        {"ranged in the off hand", "SLING", kOffHand, nullptr, 0, 0xF00042},
        {"off hand blocked by the fists' two-hander", "SHIELD", kOffHand, "GREATSWD", kFist, 0xF0004A},
        {"second bow", "BOW", kWeapon + 1, "BOW", kWeapon, 0xF00031},
        {"column beats the list", "CLOAK", kCloak, nullptr, 0, 0xF0004B},
        {"no ability in a quick slot: the later text", "POTION", kQuick, nullptr, 0, 0xF00040},
        {"unidentified scroll in a quick slot", "SCROLL", kQuick, nullptr, 0, 0xF0003C},
        {"weapon slots locked by the override slot", "SWORD", kWeapon, "OVERWPN", kOverride, 0xF0003E},
        {"held row 2, another user's ring", "OWNRING", kPack, nullptr, 0, -2},
        {"held row 6, the user's own", "MINERING", kPack, nullptr, 0, 7002},
        {"slot row 3", "SWORD", kPack, "STUCK", kPack, 7003},
        {"cursed slot item", "SWORD", kPack, "CURSED", kPack, 0xF0003D},
        {"slot item that may not be moved", "SWORD", kPack, "NAILED", kPack, 0xF0002E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An item left from the row before could refuse the drop for another reason; OVERWPN in
        // the override slot, for one, would go on locking the weapon slots.
        for (int s = 0; s < m_creature->m_inventory.GetSlotCount(); ++s) m_creature->m_inventory[s].reset();
        if (c.setupSlotItem) Put(c.setupSlot, c.setupSlotItem);
        int32_t error = 0;
        if (c.text == -2) {
            // Row 2 refuses only another user: Mira may put her ring in the pack.
            EXPECT_EQ(Drop(c.held, c.slot, error), 1);
            for (const char* other : {"OTHER", "mira"}) {  // names compare as bytes
                m_creature->m_scriptName = other;
                // One slot further on, because MIRA's own ring now lies in c.slot. The target is
                // empty, so the refusal can come only from the name.
                EXPECT_EQ(Drop(c.held, c.slot + 1, error), 0);
                EXPECT_EQ(error, 7001);
            }
            // The rows that follow need the old name: MINERING is refused to MIRA only.
            m_creature->m_scriptName = "MIRA";
            continue;
        }
        EXPECT_EQ(Drop(c.held, c.slot, error), 0);
        EXPECT_EQ(error, c.text);
        // A refusal must leave the slot's item in place as well. The pointer is asserted first
        // because the next line reads through it.
        if (c.setupSlotItem) {
            ASSERT_NE(At(c.setupSlot), nullptr);
            EXPECT_EQ(At(c.setupSlot)->GetResRef(), CResourceName(c.setupSlotItem));
        }
    }
    // Slots are emptied at the start of a row, so the NAILED item of the last row is still there.
    EXPECT_TRUE(At(kPack)->IsIdentified());  // the refused slot item shows what it is
}

// A drop that goes in without a word sets error to -1. The cursed item shows that a text alone is
// no refusal: only the result says whether the item was placed.
TEST_F(ItemDropsTest, WhatFitsGoesInAndTheOverrideForgivesTheClass) {
    int32_t error = 0;
    EXPECT_EQ(Drop("CLOAK", kHead, error), 1);  // by its column
    EXPECT_EQ(error, -1);
    EXPECT_EQ(At(kHead)->GetResRef(), CResourceName("CLOAK"));
    // SWORD lacks the two-handed flag 0x2 and has an ability of kind 1, so it escapes the refusals
    // that GREATSWD and SLING meet in this slot.
    EXPECT_EQ(Drop("SWORD", kOffHand, error), 1);  // a one-handed weapon in the off hand
    m_creature->GetActiveStats().SetStat(CCreatureStats::kStatUseAnyItem, 1);
    EXPECT_EQ(Drop("NOFIGHT", kWeapon, error), 1);
    // The drop reports nothing here, whereas CanUseItem asked directly leaves its refusal text in
    // place under the same stat, as the usability tests show.
    EXPECT_EQ(error, -1);
    m_creature->GetActiveStats().SetStat(CCreatureStats::kStatUseAnyItem, 0);
    // A held cursed item goes in with its warning, identified.
    CItemInstance* held = Make("CURSED");
    EXPECT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0), 1);
    EXPECT_EQ(error, 0xF0003D);
    // The pack slot was empty, so nothing comes back to the cursor and the item now belongs to the
    // inventory.
    EXPECT_EQ(held, nullptr);
    EXPECT_TRUE(At(kPack)->IsIdentified());
    // No such member.
    held = Make("SWORD");
    EXPECT_EQ(Game().PlaceItemInSlot(5, kPack, held, error, kWhole, 1), 0);
    EXPECT_EQ(error, 0xF00047);
    // A refused drop leaves the item with the caller, who has to free it.
    delete held;
}

// The selection points at the very slot whose sword is replaced, so it has to leave that slot: it
// moves from 10 to the fists at 37.
TEST_F(ItemDropsTest, ExchangeHandsBackTheSlotItemAndMovesTheSelectionToTheFists) {
    Put(kWeapon, "SWORD");
    m_creature->m_inventory.m_selectedWeaponSlot = kWeapon;
    m_creature->m_inventory.m_selectedAbility = 0;
    CItemInstance* held = Make("BOW");
    // PlaceItemInSlot rewrites held, so the bow's address is kept aside. Finding the same address
    // in the slot shows that the object itself moved in and not a copy.
    CItemInstance* bow = held;
    int32_t error = 0;
    ASSERT_EQ(Game().PlaceItemInSlot(0, kWeapon, held, error, kWhole, 0), 1);
    EXPECT_EQ(At(kWeapon), bow);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetResRef(), CResourceName("SWORD"));
    EXPECT_EQ(m_creature->m_inventory.m_selectedWeaponSlot, kFist);
    EXPECT_EQ(m_creature->m_inventory.m_selectedAbility, 0);
    delete held;
    // An empty cursor on an empty slot changes nothing.
    held = nullptr;
    EXPECT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0), 1);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(At(kPack), nullptr);
}

// A merge needs the same kind and room below the limit, here 40. A split needs an empty cursor and
// a count.
TEST_F(ItemDropsTest, StacksMergeSplitAndKeepTheRightFlags) {
    int32_t error = 0;
    // 30 onto 15 of 40: 5 stay held, both with the smaller expiry.
    Put(kPack, "ARROWS", 15, 900);
    CItemInstance* held = Make("ARROWS", 30, 300);
    // 15 and 30 make 45: the slot fills up to 40 and the remaining 5 stay on the cursor.
    ASSERT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0), 1);
    ASSERT_NE(held, nullptr);
    // The size of a stack is read as usage count 0.
    EXPECT_EQ(held->GetUsageCount(0), 5);
    EXPECT_EQ(At(kPack)->GetUsageCount(0), 40);
    EXPECT_EQ(At(kPack)->GetExpiry(), 300);
    EXPECT_EQ(held->GetExpiry(), 300);
    delete held;
    // 4 of 10 from a slot keep only the identified mark; from the backpack drop the whole word.
    Put(kPack, "ARROWS", 10, 0, 0x1 | 0x20);
    held = nullptr;
    // With nothing held, the count 4 splits the 10 arrows into 4 for the cursor and 6 for the
    // slot.
    ASSERT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, 4, 0), 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetUsageCount(0), 4);
    EXPECT_EQ(held->m_dwFlags, 0x1u);
    EXPECT_EQ(At(kPack)->GetUsageCount(0), 6);
    delete held;
    // The split left 6 arrows in the slot; a fresh stack of 10 with both flags makes the second
    // split comparable.
    Put(kPack, "ARROWS", 10, 0, 0x1 | 0x20);
    held = nullptr;
    // In this call held comes before the slot, the other way round from PlaceItemInSlot.
    ASSERT_EQ(Game().PlaceItemInBackpack(0, held, kPack, error, 4, 0, 0), 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->m_dwFlags, 0x21u);
    delete held;
    // Identified and unidentified arrows are different kinds: they exchange.
    Put(kPack, "ARROWS", 10, 0, 0x1);
    // 10 and 10 would fit well below 40, so only the missing identified mark can keep these stacks
    // apart.
    held = Make("ARROWS", 10);
    CItemInstance* mine = held;
    ASSERT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0), 1);
    EXPECT_EQ(At(kPack), mine);
    delete held;
}

// The slot number 0x7FFF names no slot but lets the backpack choose: first stacks of the same kind
// with room, then a free slot. Dropping on a numbered slot is tried as well.
TEST_F(ItemDropsTest, BackpackMergesFirstAndSpeaksWhenFull) {
    int32_t error = 0;
    Put(kPack, "ARROWS", 30);
    Put(kPack + 1, "ARROWS", 30);
    CItemInstance* held = Make("ARROWS", 25);
    // The 25 arrows are spread: 10 fill the first stack to 40, 10 fill the second, and the last 5
    // open a stack in the third slot.
    ASSERT_EQ(Game().PlaceItemInBackpack(0, held, 0x7FFF, error, kWhole, 0, 1), 1);
    EXPECT_EQ(At(kPack)->GetUsageCount(0), 40);
    EXPECT_EQ(At(kPack + 1)->GetUsageCount(0), 40);
    ASSERT_NE(At(kPack + 2), nullptr);
    EXPECT_EQ(At(kPack + 2)->GetUsageCount(0), 5);
    EXPECT_EQ(held, nullptr);
    // 5 onto a stack of 30: that slot becomes the target and the cursor empties.
    Put(kPack, "ARROWS", 30);
    held = Make("ARROWS", 5);
    // The stack of 5 in the third slot has room too, but the 5 arrows go to the first stack and
    // make it 35.
    ASSERT_EQ(Game().PlaceItemInBackpack(0, held, 0x7FFF, error, kWhole, 0, 1), 1);
    EXPECT_EQ(At(kPack)->GetUsageCount(0), 35);
    EXPECT_EQ(held, nullptr);
    // A full stack dropped on a full stack exchanges in the backpack.
    Put(kPack, "ARROWS", 40);
    held = Make("ARROWS", 40, 7);
    CItemInstance* mine = held;
    // With 40 on both sides nothing can merge, so the stacks change places. A container slot
    // behaves differently: there the full stack stays and the cursor keeps its arrows.
    ASSERT_EQ(Game().PlaceItemInBackpack(0, held, kPack, error, kWhole, 0, 0), 1);
    EXPECT_EQ(At(kPack), mine);
    delete held;
    // Full: line 40 of the sound set is asked for, and the refusal text.
    for (int s = kPack; s < kPack + 16; ++s) Put(s, "SWORD");
    CMessageRouter& router = m_app->GetMessageRouter();
    // Empties the queue so that the count of 1 below is this refusal's message alone.
    router.DeleteQueuedMessages();
    held = Make("SHIELD");
    EXPECT_EQ(Game().PlaceItemInBackpack(0, held, 0x7FFF, error, kWhole, 0, 1), 0);
    EXPECT_EQ(error, 0xF0003A);
    ASSERT_EQ(router.GetQueuedCount(), 1);
    // The cast gives null for a message of another class, which the next line catches before the
    // fields are read.
    const auto* line = dynamic_cast<const CMessagePlaySoundSetEntry*>(router.GetQueued(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_nLine, 40);
    EXPECT_EQ(line->GetRoute(), CEngineMessage::kRouteAllRun);
    EXPECT_EQ(line->m_targetId, m_creature->m_id);
    EXPECT_NE(held, nullptr);
    delete held;
    // Only backpack slots, the first-free number, and the row of a held pack-only item.
    held = Make("PACKONLY");
    // A weapon slot is outside the backpack and gets the same text as a slot number beyond every
    // group.
    EXPECT_EQ(Game().PlaceItemInBackpack(0, held, kWeapon, error, kWhole, 1, 0), 0);
    EXPECT_EQ(error, 0xF00028);
    // The swords put in above would stand in the way, so the slot is cleared and the refusal is
    // the item's own.
    m_creature->m_inventory[kPack].reset();
    m_creature->m_scriptName = "OTHER";
    EXPECT_EQ(Game().PlaceItemInBackpack(0, held, kPack, error, kWhole, 0, 0), 0);
    EXPECT_EQ(error, 7004);
    EXPECT_EQ(Game().PlaceItemInBackpack(9, held, kPack, error, kWhole, 1, 0), 0);
    EXPECT_EQ(error, 0xF00047);
    delete held;
}

// The 5 arrows merge into the 10, which leaves their object without a use. It is not deleted on
// the spot but listed until OnFrameEnd, so the old pointer can still be compared in between.
TEST_F(ItemDropsTest, UsedUpAndReplacedItemsWaitForTheFrameEndOnce) {
    int32_t error = 0;
    Put(kPack, "ARROWS", 10);
    CItemInstance* held = Make("ARROWS", 5);
    CItemInstance* used = held;
    ASSERT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0), 1);
    EXPECT_EQ(held, nullptr);
    ASSERT_EQ(Game().m_deferredItems.size(), 1u);
    EXPECT_EQ(Game().m_deferredItems[0], used);
    Game().QueueObjectForDeletion(used);  // a second queueing is no second deletion
    EXPECT_EQ(Game().m_deferredItems.size(), 1u);
    Game().OnFrameEnd();
    EXPECT_TRUE(Game().m_deferredItems.empty());
}

// The container is addressed by its object id, not by a pointer. Splits take effect on its stacks
// at once, while an exchanged item arrives in it only through a message.
TEST_F(ItemDropsTest, ContainerSlotsSplitMergeAndExchangeThroughTheOwner) {
    auto* chest = new CGameContainer();
    int32_t id = -1;
    // Add writes the chest's new id into id, and the swaps below find the chest by it.
    ASSERT_EQ(GetObjectIdTable().Add(id, chest), CObjectIdTable::kDone);
    chest->m_items.emplace_back(Make("ARROWS", 10, 0, 0x1 | 0x8));
    chest->m_items.emplace_back(Make("ARROWS", 40));
    int32_t error = 0;
    CItemInstance* held = nullptr;
    // 4 of the 10 arrows come to the cursor and 6 stay. Of the flags 0x1 and 0x8 only the
    // identified mark goes along.
    ASSERT_EQ(Game().SwapItemWithContainerSlot(id, 0, held, error, 4, 0), 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->m_dwFlags, 0x1u);
    EXPECT_EQ(chest->m_items[0]->GetUsageCount(0), 6);
    // Onto a full stack of the same kind: nothing moves, and it succeeds.
    held->m_dwFlags = 0;
    // With its mark cleared the held stack matches the unidentified 40, and since those are full
    // both stacks stay as they are.
    ASSERT_EQ(Game().SwapItemWithContainerSlot(id, 1, held, error, kWhole, 0), 1);
    EXPECT_EQ(held->GetUsageCount(0), 4);
    EXPECT_EQ(chest->m_items[1]->GetUsageCount(0), 40);
    delete held;
    // Exchange: the slot item comes to the cursor, the held one waits for the frame end and the
    // owner places a copy.
    held = Make("SWORD");
    CItemInstance* sword = held;
    // Clears the queue so that only the exchange's own messages are processed further down.
    m_app->GetMessageRouter().DeleteQueuedMessages();
    ASSERT_EQ(Game().SwapItemWithContainerSlot(id, 1, held, error, kWhole, 0), 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetUsageCount(0), 40);
    EXPECT_EQ(Game().m_deferredItems.back(), sword);
    // The chest is looked at only after this step, since it is the processed message that puts the
    // sword into slot 1.
    m_app->GetMessageRouter().ProcessMessages();
    ASSERT_NE(chest->GetItem(1), nullptr);
    EXPECT_EQ(chest->GetItem(1)->GetResRef(), CResourceName("SWORD"));
    delete held;
    // An id that is no container: 0, and the error is left as it was.
    error = 123;
    held = Make("SWORD");
    // The first id belongs to a creature, the second to nothing. No text is written in either
    // case, so a caller must not read error after a 0 from this call.
    EXPECT_EQ(Game().SwapItemWithContainerSlot(m_creature->m_id, 0, held, error, kWhole, 1), 0);
    EXPECT_EQ(Game().SwapItemWithContainerSlot(0x7FFFFFF, 0, held, error, kWhole, 1), 0);
    EXPECT_EQ(error, 123);
    delete held;
}

// Dropping on a slot that holds a bag puts the item into the bag's store instead of exchanging the
// two. The store keeps a count, so the arrows' object is no longer needed and waits for the frame
// end.
TEST_F(ItemDropsTest, AHeldItemGoesIntoABagStandingInTheBackpack) {
    int32_t error = 0;
    Put(kPack, "SACK");
    CItemInstance* held = Make("ARROWS", 25);
    CItemInstance* arrows = held;
    ASSERT_EQ(Game().PlaceItemInBackpack(0, held, kPack, error, kWhole, 0, 0), 1);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(Game().m_deferredItems.back(), arrows);
    EXPECT_EQ(Stock("SACK", "ARROWS"), 25u);
    EXPECT_EQ(At(kPack)->GetResRef(), CResourceName("SACK"));
    // A full bag refuses with its own text and the cursor keeps the item.
    Put(kPack + 1, "PURSE");
    held = Make("SWORD");
    // PURSE has room for one item and already holds a ring.
    EXPECT_EQ(Game().PlaceItemInBackpack(0, held, kPack + 1, error, kWhole, 0, 0), 0);
    EXPECT_EQ(error, 0xF0033F);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetResRef(), CResourceName("SWORD"));
    delete held;
    // Empties the game's store cache, so that no store stays loaded beyond this test.
    for (auto& store : Game().m_apStoreCache) store.reset();
}

// The creature belongs to player 2, not to the local one, so the local player's drops are refused
// with the item still on the cursor and the slot empty.
TEST_F(ItemDropsTest, InASessionOnlyTheOwnerDropsAndTheHeldItemStaysOnRefusal) {
    OpenSession(true);
    m_creature->m_ownerPlayerId = 2;  // the other player's
    int32_t error = 0;
    CItemInstance* held = Make("SWORD");
    CItemInstance* sword = held;
    EXPECT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0), 0);
    EXPECT_EQ(error, 0xF00030);
    // Naming the creature is not enough; the same call succeeds below once the flag before it is
    // 1.
    EXPECT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0, m_creature), 0);
    EXPECT_EQ(Game().PlaceItemInBackpack(0, held, kPack, error, kWhole, 0, 0), 0);
    EXPECT_EQ(held, sword);
    EXPECT_EQ(At(kPack), nullptr);
    // The host deciding a client's request places it.
    EXPECT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 1, m_creature), 1);
    EXPECT_EQ(At(kPack), sword);
    EXPECT_EQ(held, nullptr);
}

// The drops of this test are judged under mode 3, where some common rules fall away and others
// take their place. The mode is a global that the next SetUp puts back to 1.
TEST_F(ItemDropsTest, EngineModeThreeRules) {
    g_nEngineMode = 3;
    int32_t error = 0;
    // Not movable counts only outside mode 3.
    Put(kPack, "NAILED");
    CItemInstance* held = nullptr;
    // The same item in the same slot is refused with 0xF0002E under mode 1.
    EXPECT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0), 1);
    ASSERT_NE(held, nullptr);
    delete held;
    // Claws are the weapons of one companion only.
    EXPECT_EQ(Drop("CLAW", kWeapon, error), 0);
    EXPECT_EQ(error, 0xF0004B);
    // Usability is the full test, which knows humans only.
    EXPECT_EQ(Drop("NOHUMAN", kWeapon, error), 0);
    EXPECT_EQ(error, 0xF00029);
    // The curse's exception: the creature's flags and the screen's object together.
    Put(kPack, "CURSED");
    m_creature->SetStoredFlags(0x58);
    held = nullptr;
    EXPECT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0), 0);
    EXPECT_EQ(error, 0xF0003D);
    // With the flags alone the curse has just held; only together with this object does the item
    // come off.
    Game().m_nCursedRemovalObject = 419;
    EXPECT_EQ(Game().PlaceItemInSlot(0, kPack, held, error, kWhole, 0), 1);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetResRef(), CResourceName("CURSED"));
    delete held;
}

}  // namespace item_drops_test
