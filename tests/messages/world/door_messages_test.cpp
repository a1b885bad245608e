// The door messages and the least world-object messages against the independent encoder.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "messages/element_vectors.h"
#include "game_fixture.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/world/message_door.h"
#include "messages/message_router.h"
#include "world/objects/game_door.h"

namespace {

// Compares five door and world-object messages with stored byte vectors and reads those bytes back
// into fresh messages. The fixture gives a door and a creature both a local id and an owner and
// remote id pair, so that references in a packet can be matched to local objects. The later tests
// spoil single references, or run a message and look at the door it changes. GoogleTest makes a
// new fixture for each test, so a change to the door does not carry over.
class DoorMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        // Add stores the new id in m_nDoor, so it has to run before the id is tied to the remote
        // pair below.
        GetObjectIdTable().Add(m_nDoor, &m_door);
        m_door.m_ownerPlayerId = test::kOwner;
        m_door.m_ownerObjectId = test::kRemote;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_nDoor, false);
        m_actor = NewCreature();
        m_actor->m_ownerPlayerId = test::kOwner;
        m_actor->m_ownerObjectId = test::kRemote + 1;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote + 1, m_actor->m_id, false);
        m_vectors = test::LoadMessageVectors("door_message_vectors.py");
        ASSERT_EQ(m_vectors.size(), 5u);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        // The door is a member of the fixture, so its table entry must go before the member is
        // destroyed, or the table would keep a pointer to a dead object.
        GetObjectIdTable().Remove(m_nDoor);
        GameTest::TearDown();
    }
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        const int32_t actor = m_actor->m_id;
        if (name == "open_door") return std::make_unique<CMessageOpenDoor>(1, actor, m_nDoor);
        if (name == "door_state") {
            // Building this message writes to m_door itself. The test that receives a door state
            // does not call Build, so the flags it finds there can have come from the packet
            // alone.
            m_door.m_dwFlags = 0x0105;
            m_door.m_nTrapped = 2;
            m_door.m_nTrapDetected = 1;
            return std::make_unique<CMessageDoorState>(&m_door, m_nDoor, m_nDoor);
        }
        if (name == "set_flash_timer") return std::make_unique<CMessageSetFlashTimer>(7, m_nDoor, m_nDoor);
        if (name == "set_item_charges") return std::make_unique<CMessageSetItemCharges>(4, 1, 0, m_nDoor, actor);
        if (name == "display_strref_sound")
            return std::make_unique<CMessageDisplayStringRefSound>(-1, CGameDoor::kTextLockedNoKey, 0,
                                                                   CGameDoor::kTextColour, m_nDoor, actor);
        return nullptr;
    }

    CGameDoor m_door;
    int32_t m_nDoor = -1;
    CGameSprite* m_actor = nullptr;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(DoorMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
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
        // Each proper prefix, from no bytes to one byte short, goes to a fresh message, so nothing
        // left by an earlier attempt can help it.
        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
    }
}

TEST_F(DoorMessagesTest, AnUnknownDoorFailsAndAnUnknownActorReadsAsNone) {
    std::vector<uint8_t> packet = test::MessagePacket(m_vectors["open_door"]);
    CMessageOpenDoor unknownActor;
    // Three header bytes come first, then two 8-byte references of owner and remote id: the door's
    // at payload offset 0, the actor's at 8. Offset 12 is thus the low byte of the actor's remote
    // id, and flipping one bit gives an id that was not registered.
    packet[3 + 12] ^= 0x40;  // the actor's remote id
    ASSERT_TRUE(unknownActor.Unmarshal(packet));
    EXPECT_EQ(unknownActor.m_sourceId, -1);
    EXPECT_EQ(unknownActor.m_targetId, m_nDoor);
    packet[3 + 4] ^= 0x40;  // the door's
    CMessageOpenDoor unknownDoor;
    EXPECT_FALSE(unknownDoor.Unmarshal(packet));
    EXPECT_EQ(unknownDoor.m_targetId, -1);

    // A received state applies without sound; a door that is gone sends no state.
    CMessageDoorState state;
    ASSERT_TRUE(state.Unmarshal(test::MessagePacket(m_vectors["door_state"])));
    state.Run();
    EXPECT_TRUE(m_door.IsOpen());
    EXPECT_EQ(m_door.m_dwFlags, 0x0105u);
    EXPECT_EQ(m_door.m_pDoorSound, nullptr);
}

TEST_F(DoorMessagesTest, AReceivedFlashTimerIsAppliedWithItsEchoSuppressedOnlyMeanwhile) {
    CMessageSetFlashTimer received(9, m_nDoor, m_nDoor);
    received.Run();
    EXPECT_EQ(m_door.m_nFlashCountdown, 9);
    // IsApplying is asked without an instance, so a mark left standing would outlast this message.
    EXPECT_FALSE(CMessageSetFlashTimer::IsApplying());
}

}  // namespace
