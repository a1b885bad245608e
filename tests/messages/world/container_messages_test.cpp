// The container and store messages against the independent encoder, and what they do where they
// arrive.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "game_fixture.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "messages/world/message_store.h"
#include "rules/item_instance.h"
#include "support/log_capture.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"

namespace {

std::unique_ptr<CItemInstance> ContainerTestItem(const char* name, uint16_t usage0, uint32_t flags) {
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(CResourceName(name), usage0, 0, 0, 0, flags);
    return item;
}

class ContainerMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        for (const char* name : {"SWORD1", "MISC07", "GEM1", "GEM2", "GEM3", "GEM4"}) {
            const std::vector<uint8_t> bytes = WriteItemFile(SItemFile{});
            Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
        }
        Start();
        GetObjectIdTable().Add(m_nChest, &m_chest);
        m_chest.m_ownerPlayerId = test::kOwner;
        m_chest.m_ownerObjectId = test::kRemote;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_nChest, false);
        m_vectors = test::LoadMessageVectors("container_message_vectors.py");
        ASSERT_EQ(m_vectors.size(), 6u);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GetObjectIdTable().Remove(m_nChest);
        GameTest::TearDown();
    }
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        if (name == "container_items") {
            m_chest.m_items.clear();
            m_chest.m_items.push_back(ContainerTestItem("SWORD1", 1, 1));
            m_chest.m_items.push_back(nullptr);
            m_chest.m_items.push_back(ContainerTestItem("MISC07", 120, 1));
            return std::make_unique<CMessageContainerItems>(&m_chest, m_nChest, m_nChest);
        }
        if (name == "container_items_empty") return std::make_unique<CMessageContainerItems>(nullptr, m_nChest, m_nChest);
        if (name == "container_trap_state")
            return std::make_unique<CMessageContainerTrapState>(0x09, 1, 1, m_nChest, m_nChest);
        if (name == "demand_store") return std::make_unique<CMessageDemandStore>(CResourceName("BAG01"), -1, -1);
        if (name == "release_store") return std::make_unique<CMessageReleaseStore>(CResourceName("BAG01"), -1, -1);
        if (name == "store_remove_item")
            return std::make_unique<CMessageStoreRemoveItem>(CResourceName("BAG01"), CResourceName("SWORD1"), 1, -1, -1);
        return nullptr;
    }

    CGameContainer m_chest;
    int32_t m_nChest = -1;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(ContainerMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetSubType(), vector.subType);
        EXPECT_EQ(built->GetRoute(), FindMessageClass(vector.subType)->m_nRoute);
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);
        const std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr) << "registered in the factory";
        ASSERT_TRUE(received->Unmarshal(packet));
        std::vector<uint8_t> again;
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload);
        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
    }
}

TEST_F(ContainerMessagesTest, ACountPastThePacketIsRefusedWithItsLogLineAndAnUnknownChestKeepsNone) {
    std::vector<uint8_t> packet = test::MessagePacket(m_vectors["container_items"]);
    packet[3 + 10] = 0xFF;  // the occupied count: 255 entries in a packet of two
    test::LogCapture log;
    CMessageContainerItems overlong;
    EXPECT_FALSE(overlong.Unmarshal(packet));
    EXPECT_TRUE(overlong.m_items.empty());
    EXPECT_TRUE(log.Contains("container-items message")) << "names the message";
    EXPECT_TRUE(log.Contains("past the packet"));

    // A container this machine does not know: read, and the run finds nothing.
    packet = test::MessagePacket(m_vectors["container_items"]);
    packet[3 + 4] ^= 0x40;
    CMessageContainerItems unknown;
    ASSERT_TRUE(unknown.Unmarshal(packet));
    EXPECT_EQ(unknown.m_targetId, -1);
    EXPECT_EQ(unknown.m_items.size(), 3u);
    unknown.Run();
    packet = test::MessagePacket(m_vectors["container_trap_state"]);
    packet[3 + 4] ^= 0x40;
    CMessageContainerTrapState unknownTrap;
    ASSERT_TRUE(unknownTrap.Unmarshal(packet));
    EXPECT_EQ(unknownTrap.m_targetId, -1);
}

// The owner's list replaces the copy's: slots keep their places, surplus slots are emptied.
TEST_F(ContainerMessagesTest, AReceivedListReplacesTheItemsAndEmptiesTheSurplus) {
    for (const char* name : {"GEM1", "GEM2", "GEM3", "GEM4"}) m_chest.m_items.push_back(ContainerTestItem(name, 1, 0));
    m_chest.m_bBusy = 1;
    CMessageContainerItems received;
    ASSERT_TRUE(received.Unmarshal(test::MessagePacket(m_vectors["container_items"])));
    received.Run();
    ASSERT_EQ(m_chest.m_items.size(), 4u);
    ASSERT_NE(m_chest.m_items[0], nullptr);
    EXPECT_EQ(m_chest.m_items[0]->GetResRef(), CResourceName("SWORD1"));
    EXPECT_EQ(m_chest.m_items[1], nullptr);
    ASSERT_NE(m_chest.m_items[2], nullptr);
    EXPECT_EQ(m_chest.m_items[2]->GetRawUsage(0), 120);
    EXPECT_EQ(m_chest.m_items[3], nullptr) << "the old fourth item is gone";
    EXPECT_EQ(m_chest.CountItems(), 2);
    EXPECT_EQ(m_chest.m_bBusy, 0) << "the panel's transfer is answered";

    CMessageContainerTrapState trap;
    ASSERT_TRUE(trap.Unmarshal(test::MessagePacket(m_vectors["container_trap_state"])));
    trap.Run();
    EXPECT_EQ(m_chest.m_dwFlags, 0x09u);
    EXPECT_EQ(m_chest.m_nTrapped, 1);
    EXPECT_EQ(m_chest.m_nTrapDetected, 1);
}

TEST_F(ContainerMessagesTest, AGoneContainerSendsNothing) {
    CMessageContainerTrapState trap(1, 0, 0, m_nChest + 100, m_nChest + 100);
    std::vector<uint8_t> payload{1};
    trap.Marshal(payload);
    EXPECT_TRUE(payload.empty());
    CMessageContainerItems items(&m_chest, m_nChest + 100, m_nChest + 100);
    payload = {1};
    items.Marshal(payload);
    EXPECT_TRUE(payload.empty());
}

}  // namespace
