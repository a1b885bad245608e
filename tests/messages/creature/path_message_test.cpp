// The path message's wire form against an independent encoder both ways, and its truncations.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "messages/element_vectors.h"
#include "game_fixture.h"
#include "messages/creature/message_follow_path.h"
#include "messages/message_router.h"

namespace {

// Checks the bytes of the follow-path message in both directions. SetUp makes one creature, files
// it under another player's object number and loads two vectors, and Build makes the message that
// belongs to a vector's name. The first test compares payloads, reads them back and cuts them
// short; the second alters single fields of a packet that reads. The creature's owner numbers and
// the remote id entry must agree, or a packet's reference would not lead back to the creature.
class PathMessageTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_creature = NewCreature();
        m_creature->m_ownerPlayerId = test::kOwner;
        m_creature->m_ownerObjectId = test::kRemote;
        m_nLocal = m_creature->m_id;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_nLocal, false);
        m_vectors = test::LoadMessageVectors("path_message_vectors.py");
        // Build knows two names, so a further vector needs its own branch there.
        ASSERT_EQ(m_vectors.size(), 2u);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GameTest::TearDown();
    }
    std::unique_ptr<CMessageFollowPath> Build(const std::string& name) const {
        if (name == "follow_path") {
            const uint32_t cells[] = {96009, 95690, 0xFFFFFFFF};
            return std::make_unique<CMessageFollowPath>(96009, cells, 3, 1, 168, 126, m_nLocal, m_nLocal);
        }
        // The empty path pairs a null cell pointer with a length of 0, and -5 puts a negative
        // number on the wire.
        if (name == "follow_path_empty")
            return std::make_unique<CMessageFollowPath>(12, nullptr, 0, 4, -5, 7, m_nLocal, m_nLocal);
        return nullptr;
    }

    CGameSprite* m_creature = nullptr;
    int32_t m_nLocal = -1;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(PathMessageTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CMessageFollowPath> built = Build(name);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetSubType(), vector.subType);
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);

        const std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr) << "registered in the factory";
        ASSERT_TRUE(received->Unmarshal(packet));
        // The cast is unchecked and relies on the factory making a CMessageFollowPath for this
        // subtype.
        auto& path = static_cast<CMessageFollowPath&>(*received);
        EXPECT_EQ(path.m_targetId, m_nLocal);
        EXPECT_EQ(path.m_nPathLength, built->m_nPathLength);
        EXPECT_EQ(path.m_nPathPosition, built->m_nPathPosition);
        EXPECT_EQ(path.m_areaName, CResourceName("NO_AREA"));
        // Sending the received message again covers the cells and other fields not compared one by
        // one above.
        std::vector<uint8_t> again;
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload);
        // The cuts run from 0 bytes to one short of the packet, each into a fresh message so that
        // nothing carries over.
        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
    }
}

TEST_F(PathMessageTest, ALengthBeyondTheCellsSentOrAnUnknownCreatureIsRefused) {
    std::vector<uint8_t> packet = test::MessagePacket(m_vectors.at("follow_path"));
    // The length field (after the envelope, the reference, the name and the start cell) claims
    // 65,535 cells where three follow.
    const size_t lengthAt = CEngineMessage::kEnvelopeSize + 8 + 1 + 7 + 4;
    // The field lies 8 + 1 + 7 + 4 = 20 bytes past the envelope, the 7 being the letters of
    // "NO_AREA". Both bytes are 0xFF, so their order does not matter.
    packet[lengthAt] = packet[lengthAt + 1] = 0xFF;
    CMessageFollowPath received;
    EXPECT_FALSE(received.Unmarshal(packet));
    EXPECT_EQ(received.m_pPath, nullptr);
    // A creature this machine does not know.
    packet = test::MessagePacket(m_vectors.at("follow_path"));
    // The reference starts with the owner's number, low byte first, so this names a player and
    // object pair that has no entry in m_remoteIds.
    packet[CEngineMessage::kEnvelopeSize] = 9;
    EXPECT_FALSE(CMessageFollowPath().Unmarshal(packet));
    // Nothing is sent for a creature that is gone.
    const uint32_t cells[] = {1};
    CMessageFollowPath gone(1, cells, 1, 1, 0, 0, -1, -1);
    std::vector<uint8_t> payload;
    gone.Marshal(payload);
    EXPECT_TRUE(payload.empty());
}

}  // namespace
