// A container taking a creature's items: the transfer message's run on a chest, by kind, alone and
// in a session, and the refusals of crafted transfer and slot-removal packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "game_fixture.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_transfer_items.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "net/multiplayer_network.h"
#include "rules/item_instance.h"
#include "support/log_capture.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace {

// Slots: off hand 2, weapons 3-6, quick items 9-10, pack 11-13, fists 15-16.
constexpr int kTakeOffHand = 2, kTakeWeapon = 3, kTakeQuick = 9, kTakePack = 11, kTakeCursed = 12, kTakeKept = 13,
              kTakeFist = 15;
// The item header bit that lets an item be taken. CURSED is installed without it and stays with
// the giver.
constexpr uint32_t kDroppable = 0x4;

// Fixture with a chest, a selected creature that gives, and a small slot table with seven items.
// Tests run a transfer, let the router process what it queued, then compare the chest's names and
// the giver's filled slots. ResetGiver restores the starting state, so one test can go through
// several cases.
class TransferItemsTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // The columns are group, first slot and length, then two more: WEAPONS 14 3 4 covers slots
        // 3 to 6 and PACK 12 11 3 covers 11 to 13. FISTS, 15 with length 2, ends the table at slot
        // 16, so there are 17 slots, a bound the crafted removal packets rely on. Table and items
        // are installed before Start so that they are in place when the game comes up.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        // Three items stay behind, each for its own reason: CURSED lacks the header flag, KEPT has
        // it but carries instance flag 0x8, and FIST has it but lies in a fist slot.
        for (const auto& [name, flags] : std::map<std::string, uint32_t>{
                 {"SHIELD", kDroppable}, {"SWORD", kDroppable}, {"POTION", kDroppable}, {"GEM", kDroppable},
                 {"CURSED", 0}, {"KEPT", kDroppable}, {"FIST", kDroppable}}) {
            SItemFile file;
            file.m_header.m_dwFlags = flags;
            const std::vector<uint8_t> bytes = WriteItemFile(file);
            Install("override/" + name + ".itm", std::string(bytes.begin(), bytes.end()));
        }
        Start();
        // Add fills in m_nChest, which is -1 until then. The table holds the address of a fixture
        // member, so TearDown has to take the entry out before the chest is destroyed.
        GetObjectIdTable().Add(m_nChest, &m_chest);
        m_pGiver = NewCreature();
        Game().m_selectedGroup.AddMember(*m_pGiver);
        ResetGiver();
    }
    // The chest empty; the giver with its seven items and full buttons, alone selected, and the
    // bar in another state than its previous one, which a refresh returns to.
    void ResetGiver() {
        m_chest.m_items.clear();
        Give(kTakeOffHand, "SHIELD");
        Give(kTakeWeapon, "SWORD");
        Give(kTakeQuick, "POTION");
        Give(kTakePack, "GEM");
        Give(kTakeCursed, "CURSED");
        // The instance flag 0x8 holds this item back although its file says droppable.
        Give(kTakeKept, "KEPT", 0x8);
        Give(kTakeFist, "FIST");
        CUsableAbility button;
        button.m_icon = CResourceName("SWORDICO");
        // Two buttons of each sort are filled, but only the first stands for a filled slot: weapon
        // slot 3 and quick slot 9. The second ones show whether a removal clears more than its own
        // button.
        m_pGiver->m_quickButtons.m_weapons[0] = button;
        m_pGiver->m_quickButtons.m_weapons[1] = button;
        button.m_icon = CResourceName("POTNICO");
        m_pGiver->m_quickButtons.m_items[0] = button;
        m_pGiver->m_quickButtons.m_items[1] = button;
        Game().GetButtonArray().m_nPreviousState = CVelButtonArray::kDefaultState;
        // The starting value 7 marks a bar that was not refreshed; a refresh brings back the
        // previous state set above.
        Game().GetButtonArray().m_nCurrentState = 7;
    }
    void TearDown() override {
        Router().DeleteQueuedMessages();
        Game().m_selectedGroup.RemoveMember(*m_pGiver);
        GetObjectIdTable().Remove(m_nChest);
        GameTest::TearDown();
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    void Give(int slot, const char* name, uint32_t instanceFlags = 0) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), 1, 0, 0, 0, instanceFlags);
        // The slot takes ownership of the item, and whatever it held before is replaced, which
        // lets ResetGiver refill a giver between cases.
        m_pGiver->m_inventory[slot] = std::move(item);
    }
    std::vector<std::string> ChestNames() {
        std::vector<std::string> names;
        // Names come in the chest's own order, so a comparison also checks the order of arrival.
        // Empty entries are skipped.
        for (int i = 0; i < int(m_chest.m_items.size()); ++i)
            if (const CItemInstance* item = m_chest.GetItem(i)) names.push_back(item->GetResRef().GetText().c_str());
        return names;
    }
    std::vector<int> GiverSlots() {
        std::vector<int> slots;
        // The slots come out ascending, so an expected list must be written in ascending order
        // too.
        for (int slot = 0; slot < m_pGiver->m_inventory.GetSlotCount(); ++slot)
            if (m_pGiver->m_inventory[slot] != nullptr) slots.push_back(slot);
        return slots;
    }
    // The messages of a subtype that ran here or wait to, and those sent to the other player.
    int Queued(uint8_t subType) {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (int i = 0; i < Router().GetQueuedCount(); ++i) n += Router().GetQueued(i)->GetSubType() == subType;
        return n;
    }
    int Outgoing(uint8_t subType) {
        int n = 0;
        // A record counts when it starts with 0xFF and has the subtype in its third byte. The size
        // test comes first because byte 2 is read.
        for (CPlayerMessageQueue& queue : Network().m_queues)
            for (const CMessageRecord& record : queue.m_outgoing)
                n += record.m_data.size() > 2 && record.m_data[0] == 0xFF && record.m_data[2] == subType;
        return n;
    }

    CGameContainer m_chest;
    int32_t m_nChest = -1;
    CGameSprite* m_pGiver = nullptr;
};

TEST_F(TransferItemsTest, EachKindTakesTheDroppableItemsOfItsSlotsInSlotOrder) {
    // One transfer kind with the items the chest should end up with, the slots the giver should
    // still fill, and whether the action bar returns to its previous state.
    struct Case {
        int32_t kind;
        std::vector<std::string> taken;
        std::vector<int> kept;
        bool refreshed;
    };
    const std::vector<int> untakeable = {kTakeCursed, kTakeKept, kTakeFist};
    // Kind 0 takes from the off hand, weapons, quick items and pack, 1 from the pack, 2 from the
    // off hand, weapons and quick items, 3 from the off hand and weapons, and 4 from the quick
    // items. The values 5 and -1 lie on either side of that range: they take nothing and leave the
    // bar at 7.
    const Case cases[] = {
        {0, {"SHIELD", "SWORD", "POTION", "GEM"}, {kTakeCursed, kTakeKept, kTakeFist}, true},
        {1, {"GEM"}, {kTakeOffHand, kTakeWeapon, kTakeQuick, kTakeCursed, kTakeKept, kTakeFist}, true},
        {2, {"SHIELD", "SWORD", "POTION"}, {kTakePack, kTakeCursed, kTakeKept, kTakeFist}, true},
        {3, {"SHIELD", "SWORD"}, {kTakeQuick, kTakePack, kTakeCursed, kTakeKept, kTakeFist}, true},
        {4, {"POTION"}, {kTakeOffHand, kTakeWeapon, kTakePack, kTakeCursed, kTakeKept, kTakeFist}, true},
        {5, {}, {kTakeOffHand, kTakeWeapon, kTakeQuick, kTakePack, kTakeCursed, kTakeKept, kTakeFist}, false},
        {-1, {}, {kTakeOffHand, kTakeWeapon, kTakeQuick, kTakePack, kTakeCursed, kTakeKept, kTakeFist}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ResetGiver();
        // Run refreshes the bar at once but moves the items through queued messages. The bar is
        // therefore checked before ProcessMessages, and the chest and the giver after it.
        CMessageTransferItems(c.kind, m_nChest, m_pGiver->m_id).Run();
        EXPECT_EQ(Game().GetButtonArray().m_nCurrentState, c.refreshed ? CVelButtonArray::kDefaultState : 7)
            << "the action bar refreshes after the walk";
        Router().ProcessMessages();
        EXPECT_EQ(ChestNames(), c.taken);
        EXPECT_EQ(GiverSlots(), c.kept);
        // The buttons of a taken weapon or quick item empty; the others keep their records.
        const bool weaponTaken = std::find(c.taken.begin(), c.taken.end(), "SWORD") != c.taken.end();
        const bool potionTaken = std::find(c.taken.begin(), c.taken.end(), "POTION") != c.taken.end();
        EXPECT_EQ(m_pGiver->m_quickButtons.m_weapons[0].m_icon.IsSet(), !weaponTaken);
        EXPECT_EQ(m_pGiver->m_quickButtons.m_items[0].m_icon.IsSet(), !potionTaken);
        EXPECT_EQ(m_pGiver->m_quickButtons.m_weapons[1].m_icon, CResourceName("SWORDICO"));
        EXPECT_EQ(m_pGiver->m_quickButtons.m_items[1].m_icon, CResourceName("POTNICO"));
        // The kept lists already contain these three slots; this loop names the slot when one of
        // them was emptied.
        for (int slot : untakeable) EXPECT_NE(m_pGiver->m_inventory[slot], nullptr) << slot;
    }
}

TEST_F(TransferItemsTest, TheCopyKeepsTheCountsAndFlagsAndAnUnknownReceiverOrAGiverThatIsNoCreatureDoNothing) {
    // Distinct values show which field was copied where. The flags 0x21 do not include 0x8, so the
    // potion can still be taken.
    m_pGiver->m_inventory[kTakeQuick]->m_nUsage[0] = 7;
    m_pGiver->m_inventory[kTakeQuick]->m_nUsage[2] = 3;
    m_pGiver->m_inventory[kTakeQuick]->m_nExpiry = 500;
    m_pGiver->m_inventory[kTakeQuick]->m_dwFlags = 0x21;
    // The first call names a receiver that does not exist. The second names the chest as giver, an
    // id that is known but belongs to no creature. Both must end before anything is queued or the
    // bar is refreshed.
    CMessageTransferItems(4, -1, m_pGiver->m_id).Run();
    CMessageTransferItems(4, m_nChest, m_nChest).Run();
    EXPECT_EQ(Router().GetQueuedCount(), 0) << "nothing sent";
    EXPECT_EQ(Game().GetButtonArray().m_nCurrentState, 7);
    CMessageTransferItems(4, m_nChest, m_pGiver->m_id).Run();
    Router().ProcessMessages();
    ASSERT_EQ(ChestNames(), std::vector<std::string>{"POTION"});
    const CItemInstance& copy = *m_chest.GetItem(0);
    EXPECT_EQ(copy.m_nUsage[0], 7);
    EXPECT_EQ(copy.m_nUsage[2], 3);
    EXPECT_EQ(copy.m_nExpiry, 500);
    EXPECT_EQ(copy.m_dwFlags, 0x21u);
}

// Every machine runs the transfer: only the host (or a game without a session) places the copies,
// every machine sends the removals.
TEST_F(TransferItemsTest, AClientSendsOnlyTheRemovalsAndTheHostBoth) {
    for (bool host : {true, false}) {
        SCOPED_TRACE(host);
        ResetGiver();
        OpenSession(host);
        // Both of this machine's player: whatever goes to their owner runs here.
        m_pGiver->m_ownerPlayerId = m_chest.m_ownerPlayerId = 1;
        // The owner's object numbers are the local ids, since this player owns both objects.
        m_pGiver->m_ownerObjectId = m_pGiver->m_id;
        m_chest.m_ownerObjectId = m_nChest;
        // Emptied so that records left from opening the session or from the round before do not
        // enter the counts.
        for (CPlayerMessageQueue& queue : Network().m_queues) queue.m_outgoing.clear();
        // Kind 2 takes the shield, the sword and the potion, which gives the 3 copies and 3
        // removals expected of a host.
        m_chest.TakeCreatureItems(*m_pGiver, 2);
        // Queued and outgoing messages are added together, so the count does not depend on which
        // way a message went.
        const int copies = Queued(CMessageSetContainerItem::kSubType) + Outgoing(CMessageSetContainerItem::kSubType);
        const int removals = Queued(CMessageRemoveSlotItem::kSubType) + Outgoing(CMessageRemoveSlotItem::kSubType);
        EXPECT_EQ(copies, host ? 3 : 0);
        EXPECT_EQ(removals, 3);
        // The messages are dropped without running, so the next round counts from zero.
        Router().DeleteQueuedMessages();
    }
}

// A transfer from a peer names two objects known here and nothing else; a slot removal names a
// slot the rules have.
TEST_F(TransferItemsTest, CraftedTransferAndRemovalPacketsAreRefusedWithTheirLogLine) {
    OpenSession(true, 1, test::kOwner);
    m_pGiver->m_ownerPlayerId = test::kOwner;
    m_pGiver->m_ownerObjectId = test::kRemote + 1;
    // Giver and chest get neighbouring numbers of the other player, kRemote + 1 and kRemote. The
    // references in the vector resolve through these two entries.
    Game().m_remoteIds.Add(test::kOwner, test::kRemote + 1, m_pGiver->m_id, false);
    m_chest.m_ownerPlayerId = test::kOwner;
    m_chest.m_ownerObjectId = test::kRemote;
    Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_nChest, false);
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("container_message_vectors.py");
    const std::vector<uint8_t> transfer = test::MessagePacket(vectors["transfer_items"]);
    CMessageTransferItems accepted;
    ASSERT_TRUE(accepted.Unmarshal(transfer));
    // The giver is the message's target and the chest its source, which is the reverse of the way
    // the items move.
    EXPECT_EQ(accepted.m_targetId, m_pGiver->m_id);
    EXPECT_EQ(accepted.m_sourceId, m_nChest);
    EXPECT_EQ(accepted.m_nKind, 2);

    // The removal of slot 12, as the other player's.
    std::vector<uint8_t> removal = {0xFF, 'C', CMessageRemoveSlotItem::kSubType};
    // A reference is the owner's number and then the object's number, four bytes each, low byte
    // first: player 5, object 0x00030002.
    const std::vector<uint8_t> giver = {5, 0, 0, 0, 2, 0, 3, 0};
    removal.insert(removal.end(), giver.begin(), giver.end());
    // The slot takes two bytes at offset 3 + 8 = 11.
    removal.insert(removal.end(), {12, 0});
    CMessageRemoveSlotItem taken;
    ASSERT_TRUE(taken.Unmarshal(removal));
    EXPECT_EQ(taken.m_nSlot, 12);

    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
        const char* className;
        const char* logged;
    };
    // The packet is taken by value, so the original stays whole for the next case. Bytes are
    // overwritten in place and must fit inside the packet; its length does not change.
    auto with = [](std::vector<uint8_t> packet, size_t at, std::vector<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), packet.begin() + std::ptrdiff_t(at));
        return packet;
    };
    auto longer = [](std::vector<uint8_t> packet) {
        packet.push_back(0);
        return packet;
    };
    // In a transfer packet the giver's reference fills bytes 3 to 10 and the chest's 11 to 18. The
    // changes hit the object numbers at 7 and 15, while the log gives the start of the reference,
    // 3 or 11. For the slot, 0xFF 0xFF reads as -1, and 17 is the first number past slots 0 to 16.
    const Case cases[] = {
        {"a receiver unknown here", with(transfer, 3 + 12, {0x44}), "CMessageTransferItems", "byte offset 11"},
        {"a giver unknown here", with(transfer, 3 + 4, {0x44}), "CMessageTransferItems", "byte offset 3"},
        {"a byte past the kind", longer(transfer), "CMessageTransferItems", "past the payload"},
        {"a negative slot", with(removal, 11, {0xFF, 0xFF}), "CMessageRemoveSlotItem", "byte offset 11"},
        {"the slot past the rules' slots", with(removal, 11, {17, 0}), "CMessageRemoveSlotItem", "byte offset 11"},
        {"a byte past the slot", longer(removal), "CMessageRemoveSlotItem", "past the payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a line logged by an earlier one cannot satisfy the
        // checks below.
        test::LogCapture log;
        // The third byte of the packet picks the class, just as a received message is made by its
        // subtype.
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(c.packet[2]));
        ASSERT_NE(received, nullptr);
        EXPECT_FALSE(received->Unmarshal(c.packet));
        EXPECT_TRUE(log.Contains(c.className)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(log.Contains(c.logged)) << (log.Lines().empty() ? "" : log.Lines().back());
    }
    // The last slot the rules have is taken in.
    CMessageRemoveSlotItem last;
    EXPECT_TRUE(last.Unmarshal(with(removal, 11, {16, 0})));
}

}  // namespace
