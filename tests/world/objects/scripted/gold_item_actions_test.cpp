// Script actions that move gold and items between the party, single creatures, containers, the
// ground and stores, written as a script author writes them and run by real objects; the
// messages they queue are read back and then run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_inventory_items.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/world/message_container.h"
#include "messages/world/message_store.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "world/objects/game_container.h"
#include "world/objects/scripted/script_action_fixture.h"
#include "writers/item_writer.h"

namespace {

// Fists 10, quick weapons 11-12, quick items 15-16, backpack 20-23.
constexpr const char* kActionSlots =
    "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
    "FISTS 9 10 1 10 -1\nWEAPONS 14 11 2 11 11\nQUICK 11 15 2 15 15\nPACK 12 20 4 20 20\n";
// First backpack slot in the table above. The pack has four slots, 20 to 23, so the tests fill or
// clear it with loops up to kPack + 4.
constexpr int kPack = 20;
constexpr int32_t kGoldStat = 45;

// The iterator pair copies the full length, so zero bytes inside a written file do not cut it
// short on the way to Install.
std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Sets up a party of two (FIRST and SECOND), a chest, and the base fixture's own creature and door
// under script names. ACTOR is not put in the party here, and several tests rely on that: its gold
// is its own purse, not the shared pool, and new items fill its pack from the last slot down.
class GoldItemActionTest : public test::ScriptActionTest {
protected:
    void SetUp() override {
        ScriptActionTest::SetUp();
        // The arguments after the name are item type, largest stack and charges. The 50000 given
        // to MISC07 below is what makes 120,000 gold split into three stacks.
        WriteItem("POTION", 9, 20, 0);
        WriteItem("TOKEN", 34, 1, 0);
        WriteItem("WAND", 35, 1, 5);
        WriteItem("BAG", 36, 1, 0);
        WriteItem("MISC07", 33, 50000, 0);
        // The store shares its resource name with the BAG item, which is how a bag in a slot leads
        // to its contents. It starts with two tokens, and later expectations of 1 and 0 from InBag
        // count down from there.
        CStoreFileContents bag = MakeStore(CShop::kContainerType, 100, 100, 0);
        CStoreStockEntry tokens;
        tokens.m_name = CResourceName("TOKEN");
        tokens.m_nCount = 2;
        bag.m_stock = {tokens};
        Install("override/BAG.sto", Bytes(WriteStoreFile(bag)));
        // The second line, "wand", is the table's default value, handed out when no listed item is
        // found. The rows are lower case while the items are installed in upper case, so the
        // lookups must ignore case.
        Install("override/TAKELIST.2da", "2DA V1.0\nwand\n ITEM\nA token\nB potion\n");
        Install("override/ITMSLOTS.2da", kActionSlots);
        // Comes after the Install calls above; a test that writes more items later calls it again
        // before using them.
        dimmInit();
        // Built after ITMSLOTS is installed, since the slot numbers used throughout come from that
        // table. The game owns the rule book and the active pointer only borrows it.
        Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
        SetActiveRuleBook(Game().m_ruleTables.get());
        m_first = &Member(120, 100);
        m_second = &Member(140, 100);
        m_chest = &Place(std::make_unique<CGameContainer>(), 200, 200, 0);
        Name("FIRST", *m_first);
        Name("SECOND", *m_second);
        Name("CHEST", *m_chest);
        Name("DOOR", *m_door);
        Name("ACTOR", *m_creature);
    }
    void TearDown() override {
        // Cleared before the base class tears down, so the borrowed pointer does not outlive the
        // rule book it points to.
        SetActiveRuleBook(nullptr);
        ScriptActionTest::TearDown();
    }

    // The default flags hold bit 2 (0x4) alone, the bit ClearContainerByFlags(4) looks for. An
    // item with zero charges gets no ability at all, so of the standard items only the wand has
    // something to recharge.
    void WriteItem(const char* name, uint16_t type, uint16_t maxStack, uint16_t charges, uint32_t flags = 0x4) {
        SItemFile item;
        item.m_header.m_nItemType = type;
        item.m_header.m_dwFlags = flags;
        item.m_header.m_nMaxStack = maxStack;
        if (charges != 0) {
            CItemAbility use;
            use.m_nType = 3;
            use.m_nCharges = charges;
            item.m_abilities.push_back(use);
        }
        Install(std::string("override/") + name + ".itm", Bytes(WriteItemFile(item)));
    }
    CGameSprite& Member(int x, int y) {
        CGameSprite& c = Creature(x, y, 2);
        EXPECT_EQ(Game().AddCharacterToParty(c.m_id, -1), 1);
        return c;
    }
    // Script text refers to objects by quoted name, and this entry in the area's table is what
    // ties such a name to an object id.
    void Name(const char* name, const CGameEntity& object) { m_area->m_cObjectNames.SetInt(name, object.m_id); }
    // Writes the slot directly, without a message, and destroys whatever was there. The usage
    // value is the stack size for potions and the charge count for the wand, and defaults to 1.
    static void Put(CGameSprite& c, int slot, const char* name, uint16_t usage0 = 1) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), usage0, 0, 0, 0, 0);
        c.m_inventory[slot] = std::move(item);
    }
    // Filters the waiting messages by type and keeps their order. The pointers are borrowed from
    // the router, so read them before RunQueued or DeleteQueuedMessages.
    template <typename T>
    std::vector<const T*> Queued() {
        std::vector<const T*> found;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const T*>(Router().GetQueued(i))) found.push_back(m);
        return found;
    }
    // Every item of the creature: "NAME usage0" in slot order.
    static std::vector<std::string> Held(const CGameSprite& c) {
        // Each entry begins with the slot number, so "20 TOKEN 1" means one token in the first
        // backpack slot. Empty slots are left out, which makes an empty vector mean an empty
        // inventory.
        std::vector<std::string> held;
        for (int slot = 0; slot < c.m_inventory.GetSlotCount(); ++slot)
            if (const CItemInstance* item = c.m_inventory[slot].get())
                held.push_back(std::to_string(slot) + " " + item->GetResRef().GetText().c_str() + " " +
                               std::to_string(item->GetRawUsage(0)));
        return held;
    }
    // Gives only the stack sizes of one item, in container order, skipping null entries and other
    // items.
    static std::vector<uint32_t> Stacks(const CGameContainer& container, const char* name) {
        std::vector<uint32_t> stacks;
        for (const auto& item : container.m_items)
            if (item && item->GetResRef() == CResourceName(name)) stacks.push_back(item->GetRawUsage(0));
        return stacks;
    }
    uint32_t InBag(const char* item) { return Game().CountItemsInStore(CResourceName("BAG"), CResourceName(item), false); }
    // Effects carried by a message show up only after this call, while direct changes are visible
    // before it. Where a test puts its checks relative to this call therefore tells which kind of
    // change an action makes. The queue is empty afterwards, so later counts start from zero.
    void RunQueued() { Router().ProcessMessages(); }
    // Gold is kept both in the stored stats and in the active ones. Both are set so that they
    // agree at the start, and the purse test checks that they still agree after the action.
    static void SetPurse(CGameSprite& c, uint32_t gold) {
        c.m_storedStats.m_nGold = gold;
        c.GetActiveStats().SetStat(kGoldStat, int32_t(gold));
    }

    CGameSprite* m_first = nullptr;
    CGameSprite* m_second = nullptr;
    CGameContainer* m_chest = nullptr;
};

TEST_F(GoldItemActionTest, PartyGoldIsTakenAndGivenWithACreatureActorsPurse) {
    struct Case {
        const char* statement;
        uint32_t purse;
        // Result of the action: -1 when it is done, -2 when it fails and 0 when it must run again.
        // RemovePartyGold is an exception, answering -2 although its message is sent.
        int16_t result;
        int32_t sent;
        uint32_t purseAfter;
    };
    // The pool starts each case at 100. In the first, 150 is asked for but only 100 is there, so
    // the message carries -100 and the purse goes from 10 to 110. REWARD is 30, which takes the
    // purse from 100 to 70. NONE is not set and counts as 0, yet a message with amount 0 is still
    // sent.
    const Case cases[] = {
        {"TakePartyGoldForSelf(150)", 10, -1, -100, 110},  // only what the party has
        {"RemovePartyGold(40)", 10, -2, -40, 10},          // -2 after its message, no purse
        {"GiveGoldToParty(80)", 50, -1, 50, 0},            // limited to the purse
        {"AddPartyGoldAmount(80)", 50, -1, 80, 50},        // no purse touched
        {R"(GiveVariableGoldToParty("REWARD","GLOBAL"))", 100, -1, 30, 70},
        {R"(GiveVariableGoldToParty("NONE","GLOBAL"))", 100, -1, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Drops leftovers of the case before, since exactly one gold message is expected below.
        Router().DeleteQueuedMessages();
        Game().m_nPartyGold = 100;
        Game().m_globalVariables->SetInt("REWARD", 30);
        SetPurse(*m_creature, c.purse);
        EXPECT_EQ(Run(*m_creature, c.statement), c.result);
        const auto sent = Queued<CMessageAddPartyGold>();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]->m_nAmount, c.sent);
        // The purse is checked before the queue runs because it changes at once; the party's pool
        // changes only when the message is processed.
        EXPECT_EQ(m_creature->m_storedStats.m_nGold, c.purseAfter);
        EXPECT_EQ(uint32_t(m_creature->GetActiveStats().GetStat(kGoldStat)), c.purseAfter);
        RunQueued();
        EXPECT_EQ(Game().m_nPartyGold, 100 + c.sent);
    }
}

TEST_F(GoldItemActionTest, GoldThroughAVariableFromAndToContainersCreaturesAndTheParty) {
    // 120,000 into the chest: three stacks, each an appended item sent to the chest itself.
    Game().m_globalVariables->SetInt("PURSE", 120000);
    // MISC07 stacks to 50000, so 120,000 becomes 50,000, 50,000 and a rest of 20,000.
    EXPECT_EQ(Run(*m_runner, R"(GiveVariableGoldToTarget("PURSE","GLOBAL","CHEST"))"), -1);
    const auto stacks = Queued<CMessageSetContainerItem>();
    ASSERT_EQ(stacks.size(), 3u);
    for (const CMessageSetContainerItem* m : stacks) {
        EXPECT_EQ(m->m_nSlot, CMessageSetContainerItem::kAppend);
        EXPECT_EQ(m->m_bCompact, 1);
        EXPECT_EQ(m->m_targetId, m_chest->m_id);
    }
    RunQueued();
    EXPECT_EQ(Stacks(*m_chest, "MISC07"), (std::vector<uint32_t>{50000, 50000, 20000}));

    // Taken back whole into a variable.
    EXPECT_EQ(Run(*m_runner, R"(TakeTargetGoldIntoVariable("FOUND","GLOBAL","CHEST"))"), -1);
    EXPECT_EQ(Value(test::ETable::kGame, "FOUND"), 120000);
    EXPECT_EQ(m_chest->m_items.size(), 0u) << "compacted";

    // A party member's gold is the party's.
    Game().m_nPartyGold = 250;
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Run(*m_creature, R"(TakeTargetGoldIntoVariable("OLD","GLOBAL","FIRST"))"), -1);
    EXPECT_EQ(Value(test::ETable::kGame, "OLD"), 250);
    // The pool is already zero with the message still waiting, so the gold is taken directly. What
    // was queued is the report of the variable's new value, checked next.
    EXPECT_EQ(Game().m_nPartyGold, 0);
    ASSERT_EQ(Sent(*m_creature).size(), 1u);
    EXPECT_EQ(Sent(*m_creature)[0], (test::SSent{"OLD", "GLOBAL", 250}));

    // A creature outside the party: its gold field; a door has none.
    m_creature->m_storedStats.m_nGold = 40;
    EXPECT_EQ(Run(*m_runner, R"(TakeTargetGoldIntoVariable("LOOT","GLOBAL","ACTOR"))"), -1);
    EXPECT_EQ(Value(test::ETable::kGame, "LOOT"), 40);
    EXPECT_EQ(m_creature->m_storedStats.m_nGold, 0u);
    // This failure must leave LOOT at 40, because the gifts further down read the same variable.
    EXPECT_EQ(Run(*m_runner, R"(TakeTargetGoldIntoVariable("LOOT","GLOBAL","DOOR"))"), -2);
    EXPECT_EQ(Run(*m_runner, R"(GiveVariableGoldToTarget("LOOT","GLOBAL","NOBODY"))"), -2);
    // Giving does not use up the variable: LOOT still holds 40 for the gift to FIRST below.
    EXPECT_EQ(Run(*m_runner, R"(GiveVariableGoldToTarget("LOOT","GLOBAL","ACTOR"))"), -1);
    EXPECT_EQ(m_creature->m_storedStats.m_nGold, 40u);

    Router().DeleteQueuedMessages();
    // A party member as target means the shared pool, so the 40 travels as a party gold message
    // and not into a purse.
    EXPECT_EQ(Run(*m_runner, R"(GiveVariableGoldToTarget("LOOT","GLOBAL","FIRST"))"), -1);
    ASSERT_EQ(Queued<CMessageAddPartyGold>().size(), 1u);
    EXPECT_EQ(Queued<CMessageAddPartyGold>()[0]->m_nAmount, 40);

    // A negative amount gives the chest nothing.
    Router().DeleteQueuedMessages();
    Game().m_globalVariables->SetInt("DEBT", -5);
    // The answer is still -1, so a script cannot tell from the result that nothing was given.
    EXPECT_EQ(Run(*m_runner, R"(GiveVariableGoldToTarget("DEBT","GLOBAL","CHEST"))"), -1);
    EXPECT_EQ(Router().GetQueuedCount(), 0);
}

TEST_F(GoldItemActionTest, ANewItemGoesToACreatureAndItsReplacementTakesTheNamedItemsPlace) {
    EXPECT_EQ(Run(*m_runner, R"(GiveItemToTarget("TOKEN","FIRST",1,0,0))"), -1);
    auto given = Queued<CMessageGiveItem>();
    ASSERT_EQ(given.size(), 1u);
    EXPECT_EQ(given[0]->m_targetId, m_first->m_id);
    RunQueued();
    EXPECT_EQ(Held(*m_first), (std::vector<std::string>{"20 TOKEN 1"}));

    Put(*m_second, kPack + 1, "POTION", 3);
    // The new item is named first and the old one second, the reverse of ReplacePartyItem further
    // down.
    EXPECT_EQ(Run(*m_runner, R"(ReplaceTargetItem("WAND","POTION","SECOND"))"), -1);
    ASSERT_EQ(Queued<CMessageSubstituteItem>().size(), 1u);
    RunQueued();
    // The wand lands in slot 21, where the potion was, with usage 0: the stack size of 3 is not
    // carried over.
    EXPECT_EQ(Held(*m_second), (std::vector<std::string>{"21 WAND 0"}));

    Router().DeleteQueuedMessages();
    EXPECT_EQ(Run(*m_runner, R"(GiveItemToTarget("NOSUCH","FIRST",1,0,0))"), -2) << "no such item";
    EXPECT_EQ(Run(*m_runner, R"(GiveItemToTarget("TOKEN","NOBODY",1,0,0))"), -2) << "nobody";
    // A door passes no creature filter, so the give's own non-creature answer (-1) is never
    // reached: the target search fails first.
    EXPECT_EQ(Run(*m_runner, R"(GiveItemToTarget("TOKEN","DOOR",1,0,0))"), -2) << "not a creature";
    EXPECT_EQ(Router().GetQueuedCount(), 0);
}

TEST_F(GoldItemActionTest, TakingFromThePartyByNameCountsStacksSplitsAndReachesIntoBags) {
    // 204: five from a stack of eight; the member gets three back.
    Put(*m_first, kPack, "POTION", 8);
    // The whole slot is removed by one message and the surplus, 8 - 5 = 3, comes back by a second.
    // The taker holds its five at once, before either message runs.
    EXPECT_EQ(Run(*m_creature, R"(CollectPartyItemCount("POTION",5))"), -1);
    ASSERT_EQ(Queued<CMessageRemoveSlotItem>().size(), 1u);
    ASSERT_EQ(Queued<CMessageGiveItem>().size(), 1u);
    EXPECT_EQ(Queued<CMessageGiveItem>()[0]->m_item->GetRawUsage(0), 3);
    EXPECT_EQ(Held(*m_creature), (std::vector<std::string>{"20 POTION 5"}));
    RunQueued();
    EXPECT_EQ(Held(*m_first), (std::vector<std::string>{"20 POTION 3"}));

    // 188: every slot copy from every member, then one from a bag, which ends the count.
    m_creature->m_inventory[kPack].reset();
    Put(*m_first, kPack, "TOKEN");
    Put(*m_first, kPack + 1, "TOKEN");
    Put(*m_second, kPack, "TOKEN");
    Put(*m_second, kPack + 2, "BAG");
    // Three slot copies plus one from the bag make four tokens. The bag drops from 2 to 1
    // immediately, while the three slots are emptied only when the queue runs.
    EXPECT_EQ(Run(*m_creature, R"(CollectPartyItemAll("TOKEN",0))"), -1);
    EXPECT_EQ(Queued<CMessageRemoveSlotItem>().size(), 3u);
    EXPECT_EQ(InBag("TOKEN"), 1u);
    RunQueued();
    EXPECT_EQ(Held(*m_first), (std::vector<std::string>{}));
    EXPECT_EQ(Held(*m_second), (std::vector<std::string>{"22 BAG 1"}));
    EXPECT_EQ(Held(*m_creature),
              (std::vector<std::string>{"20 TOKEN 1", "21 TOKEN 1", "22 TOKEN 1", "23 TOKEN 1"}));

    // 116 with the item only in a bag; then nothing left anywhere: -2.
    for (int slot = kPack; slot < kPack + 4; ++slot) m_creature->m_inventory[slot].reset();
    // Takes the bag's last token directly, so the repeat below finds nothing without the queue
    // being run in between.
    EXPECT_EQ(Run(*m_creature, R"(CollectPartyItem("TOKEN",0))"), -1);
    EXPECT_EQ(InBag("TOKEN"), 0u);
    EXPECT_EQ(Held(*m_creature), (std::vector<std::string>{"20 TOKEN 1"}));
    EXPECT_EQ(Run(*m_creature, R"(CollectPartyItem("TOKEN",0))"), -2);
}

TEST_F(GoldItemActionTest, TheNearbyTakeReachesTenSearchCellsAndNoFurther) {
    // The actor stands in cell (6, 8); positions are divided before the difference.
    struct Case {
        int x;
        int16_t result;
    };
    // With cells 16 units wide, x = 256 and x = 271 both fall in cell 16, ten away from the
    // actor's cell 6. At 272 cell 17 begins, which is eleven away and out of reach.
    for (const Case c : {Case{256, -1}, Case{271, -1}, Case{272, -2}}) {
        SCOPED_TRACE(c.x);
        m_first->m_pos = {c.x, 100};
        // Keeps the second member, who holds nothing, far out of range so that only the first
        // decides the result.
        m_second->m_pos = {500, 100};
        m_creature->m_inventory[kPack].reset();
        // The removal message is deleted and not run, so each pass replaces the token in the slot
        // itself to start alike.
        Put(*m_first, kPack, "TOKEN");
        Router().DeleteQueuedMessages();
        EXPECT_EQ(Run(*m_creature, R"(CollectNearbyPartyItem("TOKEN",0))"), c.result);
        EXPECT_EQ(Queued<CMessageRemoveSlotItem>().size(), c.result == -1 ? 1u : 0u);
    }
}

TEST_F(GoldItemActionTest, TableItemsComeRechargedAndAnEmptyHandGivesTheTablesDefault) {
    // Nobody in the party holds a token or a potion yet, so the table's default is created with
    // the item's full 5 charges.
    EXPECT_EQ(Run(*m_creature, R"(TakeTableItemsCount("TAKELIST",1))"), -1);
    EXPECT_EQ(Held(*m_creature), (std::vector<std::string>{"20 WAND 5"})) << "the default, recharged";

    m_creature->m_inventory[kPack].reset();
    Put(*m_first, kPack, "POTION", 4);
    Put(*m_second, kPack + 2, "BAG");
    // Both tokens leave the bag directly and the potion stack of 4 goes by a slot message, hence
    // one removal for three items gained. The tokens come first, as in the table, although the
    // first member holds the potions. No default wand is added once something was found.
    EXPECT_EQ(Run(*m_creature, R"(TakeTableItems("TAKELIST",0))"), -1);
    EXPECT_EQ(Queued<CMessageRemoveSlotItem>().size(), 1u);
    EXPECT_EQ(InBag("TOKEN"), 0u);
    EXPECT_EQ(Held(*m_creature), (std::vector<std::string>{"20 TOKEN 1", "21 TOKEN 1", "22 POTION 4"}));
}

TEST_F(GoldItemActionTest, NewItemsAreCarriedOverTicksAboveTheSixteenBitCount) {
    // A creature outside the party fills its backpack from the last slot down.
    EXPECT_EQ(Run(*m_creature, R"(AddNewItem("POTION","",70000,0,0))"), 0);
    EXPECT_EQ(m_creature->GetCurrentAction().m_parameter1, 70000 - 65535);
    EXPECT_EQ(m_creature->ExecuteAction(), -1);
    // Slot 23 was filled by the first run and slot 22 by the second. The potion's stack limit of
    // 20 does not apply to items made this way.
    EXPECT_EQ(Held(*m_creature), (std::vector<std::string>{"22 POTION 4465", "23 POTION 65535"}));

    // The count from a variable that is not there; the action goes on as 82.
    EXPECT_EQ(Run(*m_first, R"(AddNewItemCountFromVariable("NOVAR","GLOBAL","TOKEN"))"), -1);
    EXPECT_EQ(m_first->GetCurrentAction().m_actionID, 82);
    EXPECT_EQ(std::string(m_first->GetCurrentAction().m_text1.c_str()), "TOKEN");
    EXPECT_EQ(Held(*m_first).size(), 1u);
    // Compares eight characters, the slot and the name, and so leaves the stack size unchecked.
    EXPECT_EQ(Held(*m_first)[0].substr(0, 8), "20 TOKEN") << "a party member from the first slot up";

    // A container adds to itself; a full creature drops into the ground pile with -2.
    EXPECT_EQ(Run(*m_chest, R"(AddNewItem("TOKEN","",1,0,0))"), -1);
    RunQueued();
    EXPECT_EQ(Stacks(*m_chest, "TOKEN").size(), 1u);
    for (int slot = kPack; slot < kPack + 4; ++slot) Put(*m_second, slot, "POTION");
    // The quick item slots are filled as well as the pack, so that the member has no room in
    // either for the wand.
    for (int slot = 15; slot < 17; ++slot) Put(*m_second, slot, "POTION");
    EXPECT_EQ(Run(*m_second, R"(AddNewItem("WAND","",1,0,0))"), -2);
    EXPECT_EQ(Run(*m_creature, R"(AddNewItem("NOSUCH","",1,0,0))"), -2);
}

TEST_F(GoldItemActionTest, TakingAwayFromATargetOrThePartyByStacksAndBags) {
    // 455: without a target nothing; a stack of five loses one, or the whole slot goes.
    EXPECT_EQ(Run(*m_creature, R"(TakeItemFromTarget("POTION","NOBODY",0))"), -1);
    EXPECT_EQ(Router().GetQueuedCount(), 0);
    // With 0 one potion comes off the stack in place, 5 to 4, and no message is sent. With 1 a
    // slot removal is queued, so the stack still reads 5 until the queue runs.
    for (int all : {0, 1}) {
        SCOPED_TRACE(all);
        Router().DeleteQueuedMessages();
        Put(*m_first, kPack, "POTION", 5);
        EXPECT_EQ(Run(*m_creature, (R"(TakeItemFromTarget("POTION","FIRST",)" + std::to_string(all) + ")").c_str()),
                  -1);
        EXPECT_EQ(Queued<CMessageRemoveSlotItem>().size(), all == 0 ? 0u : 1u);
        EXPECT_EQ(m_first->m_inventory[kPack]->GetRawUsage(0), all == 0 ? 4 : 5);
    }

    // 431: the first member has the token in its bag only, the second in a slot: the bag loses
    // one and the slot goes, one at a time.
    Router().DeleteQueuedMessages();
    m_first->m_inventory[kPack].reset();
    Put(*m_first, kPack + 2, "BAG");
    Put(*m_second, kPack, "TOKEN");
    Put(*m_second, kPack + 1, "TOKEN");
    EXPECT_EQ(Run(*m_creature, R"(TakeItemFromParty("TOKEN",0))"), -1);
    EXPECT_EQ(InBag("TOKEN"), 1u);
    const auto removed = Queued<CMessageRemoveSlotItem>();
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0]->m_targetId, m_second->m_id);
    // Of the two tokens the second member holds, the one in the lower slot goes.
    EXPECT_EQ(removed[0]->m_nSlot, kPack);
    RunQueued();
    EXPECT_EQ(Held(*m_second), (std::vector<std::string>{"21 TOKEN 1"}));
}

TEST_F(GoldItemActionTest, ContainersEmptyAndOwnItemsAreDestroyed) {
    // 0x5 is bit 2 plus bit 0, and 0x0 has neither. Token and potion carry the default 0x4, so
    // they alone meet the condition of having bit 2 without bit 0.
    WriteItem("RELIC", 34, 1, 0, 0x5);
    WriteItem("PLAIN", 34, 1, 0, 0x0);
    dimmInit();
    for (const char* name : {"TOKEN", "RELIC", "PLAIN", "POTION"}) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        m_chest->m_items.push_back(std::move(item));
    }
    // The item's own flags: bit 0 spares the relic, the plain one lacks bit 2.
    EXPECT_EQ(Run(*m_chest, "ClearContainerByFlags(4)"), -1);
    // The gaps are closed and the remaining items keep their order.
    ASSERT_EQ(m_chest->m_items.size(), 2u);
    EXPECT_EQ(m_chest->m_items[0]->GetResRef(), CResourceName("RELIC"));
    EXPECT_EQ(m_chest->m_items[1]->GetResRef(), CResourceName("PLAIN"));
    auto potion = std::make_unique<CItemInstance>();
    potion->ConstructFromRecord(CResourceName("POTION"), 1, 0, 0, 0, 0);
    m_chest->m_items.push_back(std::move(potion));
    EXPECT_EQ(Run(*m_chest, R"(DestroyOwnItem("POTION",0))"), -1);
    EXPECT_EQ(Run(*m_chest, R"(DestroyOwnItem("POTION",0))"), -2);
    // Unlike the clearing by flags, this also removes the relic and the plain item.
    EXPECT_EQ(Run(*m_chest, "ClearContainer(0)"), -1);
    EXPECT_TRUE(m_chest->m_items.empty());
    EXPECT_EQ(Run(*m_door, "ClearContainer(0)"), -2);

    Put(*m_first, kPack + 2, "BAG");
    Put(*m_first, kPack, "TOKEN");
    // A copy in a slot goes before one in a bag, and only one copy is destroyed per call, directly
    // and without a message.
    EXPECT_EQ(Run(*m_first, R"(DestroyOwnItem("TOKEN",0))"), -1);
    EXPECT_EQ(Held(*m_first), (std::vector<std::string>{"22 BAG 1"}));
    EXPECT_EQ(Run(*m_first, R"(DestroyOwnItem("TOKEN",0))"), -1) << "then out of the bag";
    EXPECT_EQ(InBag("TOKEN"), 1u);
}

TEST_F(GoldItemActionTest, StoresPartyReplacementsAndTheCreaturesOwnReplacementSendTheirMessages) {
    EXPECT_EQ(Run(*m_runner, R"(SetStoreMarkups("STALL",70000,-1))"), -1);
    const auto markups = Queued<CMessageSetStoreMarkups>();
    ASSERT_EQ(markups.size(), 1u);
    // The markups are cut to 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. The message is
    // only read here, then deleted unrun.
    EXPECT_EQ(markups[0]->m_nSellMarkup, 70000 & 0xFFFF);
    EXPECT_EQ(markups[0]->m_nBuyMarkup, 0xFFFF);

    Router().DeleteQueuedMessages();
    Put(*m_second, kPack + 3, "POTION");
    // Old item first, new item second, then the usage of the new one. The wand arrives with 2 in
    // the very slot the potion had.
    EXPECT_EQ(Run(*m_runner, R"(ReplacePartyItem("POTION","WAND",2,0,0))"), -1);
    const auto slots = Queued<CMessageSetInventorySlot>();
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0]->m_targetId, m_second->m_id);
    EXPECT_EQ(slots[0]->m_nSlot, kPack + 3);
    RunQueued();
    EXPECT_EQ(Held(*m_second), (std::vector<std::string>{"23 WAND 2"}));
    EXPECT_EQ(Run(*m_runner, R"(ReplacePartyItem("NOSUCH","WAND",2,0,0))"), -1) << "-1 always";

    // 356 through the creature's own dispatch.
    Router().DeleteQueuedMessages();
    // Sets the action up by number and hands it to the creature directly, without script text. The
    // first text is the item to give up, the second its replacement.
    CScriptAction own(356);
    own.m_text1 = "WAND";
    own.m_text2 = "TOKEN";
    m_second->SetCurrentAction(own);
    EXPECT_EQ(m_second->ExecuteAction(), -1);
    ASSERT_EQ(Queued<CMessageReplaceItem>().size(), 1u);
    RunQueued();
    // The token shows 2, the same usage the wand had in that slot.
    EXPECT_EQ(Held(*m_second), (std::vector<std::string>{"23 TOKEN 2"}));
    m_second->SetCurrentAction(own);
    EXPECT_EQ(m_second->ExecuteAction(), -2) << "the wand is gone";
}

TEST_F(GoldItemActionTest, AnItemMovesToASlotAndHoldersOfAnItemAreNamed) {
    Put(*m_first, kPack, "WAND");
    // The item moves during the action, so its new slot can be checked without running the queue.
    EXPECT_EQ(Run(*m_runner, R"(MoveItemToSlot("WAND","FIRST",15,1))"), -1);
    EXPECT_EQ(Held(*m_first), (std::vector<std::string>{"15 WAND 1"}));
    EXPECT_EQ(Run(*m_runner, R"(MoveItemToSlot("WAND","FIRST",400,1))"), -2) << "no such slot";
    EXPECT_EQ(Run(*m_runner, R"(MoveItemToSlot("TOKEN","FIRST",15,1))"), -2) << "not held";
    EXPECT_EQ(Run(*m_runner, R"(TextForItemHolders("TOKEN",1))"), -2) << "nobody holds it";
}

TEST_F(GoldItemActionTest, AContainersItemsMoveIntoAnotherByScriptName) {
    // The area finds its containers on the back layer by their script names.
    CGameContainer& source = Place(std::make_unique<CGameContainer>(), 200, 260, 1);
    CGameContainer& box = Place(std::make_unique<CGameContainer>(), 260, 260, 1);
    // The script asks for "CHEST", so the match must ignore case.
    source.m_sName = "Chest";
    box.m_sName = "BOX";
    m_chest = &source;
    for (const char* name : {"TOKEN", "WAND"}) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        m_chest->m_items.push_back(std::move(item));
    }
    EXPECT_EQ(Run(*m_creature, R"(MoveContainerContents("CHEST","AR0100*","BOX","*",0))"), -1);
    EXPECT_TRUE(m_chest->m_items.empty());
    ASSERT_EQ(box.m_items.size(), 2u);
    // Items are taken from the end of the source, so token, wand arrives as wand, token.
    EXPECT_EQ(box.m_items[0]->GetResRef(), CResourceName("WAND")) << "moved from the last";
    EXPECT_EQ(Run(*m_creature, R"(MoveContainerContents("CHEST","","NOBOX","",0))"), -2);
}

TEST_F(GoldItemActionTest, AnItemHandedToAnObjectLandsByWhatTheObjectIs) {
    // Returns a bare pointer because the receiver becomes the owner once it accepts the item.
    const auto item = [](const char* name) {
        auto* made = new CItemInstance();
        made->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, 0);
        return made;
    };
    // Three copies in all, each marked as given.
    EXPECT_TRUE(m_first->GiveItemInstance(item("TOKEN"), true, true, 3, false));
    EXPECT_EQ(Held(*m_first), (std::vector<std::string>{"20 TOKEN 1", "21 TOKEN 1", "22 TOKEN 1"}));
    for (int slot = kPack; slot < kPack + 3; ++slot) EXPECT_NE(m_first->m_inventory[slot]->m_dwFlags & 0x2, 0u);

    // A container appends through its message; a door keeps nothing and hands the item back.
    EXPECT_TRUE(m_chest->GiveItemInstance(item("WAND")));
    ASSERT_EQ(Queued<CMessageSetContainerItem>().size(), 1u);
    EXPECT_EQ(Queued<CMessageSetContainerItem>()[0]->m_nSlot, CMessageSetContainerItem::kAppend);
    // Held by an owning pointer since refusals are expected: after false from the door the item is
    // still the caller's and is used again below.
    std::unique_ptr<CItemInstance> kept(item("WAND"));
    EXPECT_FALSE(m_door->GiveItemInstance(kept.get(), true, false));
    Router().DeleteQueuedMessages();

    // A full creature outside the party drops it beside itself; without dropWhenFull it stays the
    // caller's.
    for (int slot = kPack; slot < kPack + 4; ++slot) Put(*m_creature, slot, "POTION");
    EXPECT_FALSE(m_creature->GiveItemInstance(kept.get(), true, false));
    // Ownership is released here although the answer is false again: with dropWhenFull the item
    // goes to the ground. False alone therefore does not mean that the caller still owns the item.
    EXPECT_FALSE(m_creature->GiveItemInstance(kept.release(), true, true));
    ASSERT_EQ(Queued<CMessageSetContainerItem>().size(), 1u) << "into the ground pile";
    Router().DeleteQueuedMessages();

    // A familiar's item goes to the party's leader.
    CGameSprite& familiar = Creature(160, 100, 2);
    ASSERT_NE(Game().AddFamiliar(familiar.m_id), 0);
    EXPECT_TRUE(familiar.GiveItemInstance(item("TOKEN")));
    ASSERT_EQ(Queued<CMessageGiveItem>().size(), 1u);
    // The gift is redirected when the message is made: its target is the leader's id, and the
    // familiar's own inventory stays empty.
    EXPECT_EQ(Queued<CMessageGiveItem>()[0]->m_targetId, Game().GetLeaderId());
    EXPECT_TRUE(Held(familiar).empty());
}

}  // namespace
