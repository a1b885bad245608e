// The messages that change what a creature or container carries (give, substitute, replace, set a
// slot, charges, the equipment of another machine) and the store's markups: their wire forms
// against the independent encoder both ways, the refusals of crafted packets, and what each Run
// does over writer-made creatures, containers and stores.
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
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_inventory_items.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "messages/world/message_store.h"
#include "net/multiplayer_network.h"
#include "rules/item_instance.h"
#include "support/log_capture.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace {

// Slots: head 0, belt 1, off hand 2, weapons 3-6, quiver 7-8, quick 9-10, pack 11-13, override 14,
// fists 15-16.
constexpr int kInvHead = 0, kInvWeapon = 3, kInvQuiver = 7, kInvPack = 11, kInvPackLast = 13, kInvFist = 15;
constexpr int kInvSlots = 17;

class InventoryMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 1;
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        // Header flag bit 0 marks an item that must not be left behind, bit 2 one that may be dropped.
        struct SItemKind {
            const char* name;
            uint16_t maxStack;
            uint32_t flags;
        };
        for (const SItemKind& kind : {SItemKind{"TOKEN1", 20, 0x4}, SItemKind{"TOKEN2", 1, 0x4},
                                      SItemKind{"KEEPME", 1, 0x1}, SItemKind{"LOOSE", 1, 0x4},
                                      SItemKind{"PLAIN", 1, 0}, SItemKind{"FIST", 1, 0}}) {
            SItemFile file;
            file.m_header.m_nMaxStack = kind.maxStack;
            file.m_header.m_dwFlags = kind.flags;
            const std::vector<uint8_t> bytes = WriteItemFile(file);
            Install(std::string("override/") + kind.name + ".itm", std::string(bytes.begin(), bytes.end()));
        }
        Start();
    }
    void TearDown() override {
        Router().DeleteQueuedMessages();
        for (int32_t id : m_containers) GetObjectIdTable().Remove(id);
        for (CGameSprite* creature : m_made) creature->RemoveAndDelete();
        g_nEngineMode = m_nOldMode;
        GameTest::TearDown();
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    CGameSprite& Made() {
        CGameSprite* creature = NewCreature();
        m_made.push_back(creature);
        return *creature;
    }
    static std::unique_ptr<CItemInstance> Item(const char* name, uint16_t count = 1, uint32_t flags = 0) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), count, 0, 0, 0, flags);
        return item;
    }
    // A session with the other player (kOwner) in slot 1 whose creature is known here.
    CGameSprite& TheirCreature() {
        OpenSession(true, 1, test::kOwner);
        Network().m_playerIds[1] = test::kOwner;
        CGameSprite& theirs = Made();
        theirs.m_ownerPlayerId = test::kOwner;
        theirs.m_ownerObjectId = test::kRemote;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, theirs.m_id, false);
        return theirs;
    }
    std::vector<uint8_t> Sent() {
        std::vector<uint8_t> sent;
        for (CPlayerMessageQueue& queue : Network().m_queues)
            for (const CMessageRecord& record : queue.m_outgoing) sent = record.m_data;
        return sent;
    }
    void ClearSent() {
        for (CPlayerMessageQueue& queue : Network().m_queues) queue.m_outgoing.clear();
    }
    int Queued(uint8_t subType) {
        int n = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) n += Router().GetQueued(i)->GetSubType() == subType;
        return n;
    }

    std::vector<CGameSprite*> m_made;
    std::vector<int32_t> m_containers;
    int m_nOldMode = 3;
};

// Each message the engine writes is the encoder's payload, and the encoder's payload reads back into
// the fields; every shorter packet and one byte more are refused.
TEST_F(InventoryMessagesTest, WireFormsMatchTheEncoderBothWaysAndEveryTruncationIsRefused) {
    CGameSprite& theirs = TheirCreature();
    const int32_t t = theirs.m_id;
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("inventory_message_vectors.py");
    auto token = [](const char* name, uint16_t count, uint16_t expiry, uint32_t flags) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), count, 0, 0, expiry, flags);
        return item;
    };
    struct Case {
        const char* vector;
        std::unique_ptr<CEngineMessage> message;
        bool exactLength;  // a byte past the payload is refused too
    };
    std::vector<Case> cases;
    cases.push_back({"give_item", std::make_unique<CMessageGiveItem>(*token("TOKEN2", 1, 0, 1), t, t), false});
    cases.push_back({"set_item_charges", std::make_unique<CMessageSetItemCharges>(11, 2, 1, t, t), false});
    cases.push_back({"substitute_item",
                     std::make_unique<CMessageSubstituteItem>(*token("TOKEN2", 3, 0, 0x9), CResourceName("TOKEN1"), t, t),
                     true});
    cases.push_back({"replace_item",
                     std::make_unique<CMessageReplaceItem>(*token("TOKEN2", 9, 9, 9), CResourceName("TOKEN1"), t, t), true});
    cases.push_back({"set_store_markups",
                     std::make_unique<CMessageSetStoreMarkups>(CResourceName("LEDGER"), 150, 40, -1, -1), true});
    cases.push_back({"remove_slot_item", std::make_unique<CMessageRemoveSlotItem>(11, t, t), true});
    for (Case& c : cases) {
        SCOPED_TRACE(c.vector);
        const test::SMessageVector& vector = vectors.at(c.vector);
        EXPECT_EQ(c.message->GetSubType(), vector.subType);
        std::vector<uint8_t> payload;
        c.message->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);
        const std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr);
        ASSERT_TRUE(received->Unmarshal(packet));
        received->m_sourceId = c.message->m_sourceId;
        std::vector<uint8_t> again;
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload) << "read back and written again";
        for (size_t cut = 3; cut < packet.size(); ++cut) {
            test::LogCapture log;
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << cut;
            EXPECT_TRUE(log.Contains("byte offset")) << cut;
        }
        if (c.exactLength) {
            std::vector<uint8_t> longer = packet;
            longer.push_back(0);
            std::unique_ptr<CEngineMessage> refused(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(refused->Unmarshal(longer));
        }
    }
    // The fields as read.
    CMessageSubstituteItem substitute;
    ASSERT_TRUE(substitute.Unmarshal(test::MessagePacket(vectors.at("substitute_item"))));
    EXPECT_EQ(substitute.m_targetId, t);
    EXPECT_EQ(substitute.m_item->GetResRef(), CResourceName("TOKEN2"));
    EXPECT_EQ(substitute.m_item->m_nUsage[0], 3);
    EXPECT_EQ(substitute.m_item->m_dwFlags, 0x9u);
    EXPECT_EQ(substitute.m_replace, CResourceName("TOKEN1"));
    CMessageReplaceItem replace;
    ASSERT_TRUE(replace.Unmarshal(test::MessagePacket(vectors.at("replace_item"))));
    EXPECT_EQ(replace.m_targetId, t);
    EXPECT_EQ(replace.m_newItem, CResourceName("TOKEN2"));
    EXPECT_EQ(replace.m_replace, CResourceName("TOKEN1"));
    CMessageSetStoreMarkups markups;
    ASSERT_TRUE(markups.Unmarshal(test::MessagePacket(vectors.at("set_store_markups"))));
    EXPECT_EQ(std::string(markups.m_storeName, 8), std::string("LEDGER\0\0", 8));
    EXPECT_EQ(markups.m_nSellMarkup, 150);
    EXPECT_EQ(markups.m_nBuyMarkup, 40);
    // A replacement for an object unknown here is kept with target -1 and runs on nothing.
    std::vector<uint8_t> stranger = test::MessagePacket(vectors.at("replace_item"));
    stranger[4] = 0x7E;
    CMessageReplaceItem unknown;
    EXPECT_TRUE(unknown.Unmarshal(stranger));
    EXPECT_EQ(unknown.m_targetId, -1);
    // The store name is taken as sent: lower case stays lower case.
    std::vector<uint8_t> lower = test::MessagePacket(vectors.at("set_store_markups"));
    lower[3] = 'l';
    ASSERT_TRUE(markups.Unmarshal(lower));
    EXPECT_EQ(markups.m_storeName[0], 'l');
}

// A slot change for a creature another player owns has no wire form of its own: it is not sent,
// runs nowhere and names the creature; the owner's machine runs it as before.
TEST_F(InventoryMessagesTest, ASlotChangeForACreatureOwnedElsewhereIsNeverSentAsAReplacement) {
    CGameSprite& theirs = TheirCreature();
    theirs.m_scriptName = "Warden";
    ClearSent();
    test::LogCapture log;
    EXPECT_EQ(Router().SendMessage(new CMessageSetInventorySlot(kInvPack, CResourceName("TOKEN1"), 2, 0, 0, -1,
                                                                theirs.m_id),
                                   false),
              0);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Router().GetQueuedCount(), 0);
    EXPECT_TRUE(log.Contains("CMessageSetInventorySlot")) << (log.Lines().empty() ? "" : log.Lines().back());
    EXPECT_TRUE(log.Contains(theirs.GetName().c_str())) << (log.Lines().empty() ? "" : log.Lines().back());
    EXPECT_EQ(theirs.m_inventory[kInvPack], nullptr);

    CGameSprite& ours = Made();
    ours.m_ownerPlayerId = 1;
    Router().SendMessage(new CMessageSetInventorySlot(kInvPack, CResourceName("TOKEN1"), 2, 0, 0, -1, ours.m_id), false);
    Router().ProcessMessages();
    ASSERT_NE(ours.m_inventory[kInvPack], nullptr);
    EXPECT_EQ(ours.m_inventory[kInvPack]->GetResRef(), CResourceName("TOKEN1"));
    EXPECT_EQ(ours.m_inventory[kInvPack]->m_nUsage[0], 2);
}

}  // namespace
