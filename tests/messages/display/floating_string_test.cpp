// The floating-string message against the independent encoder: both ways, every truncation and
// an overlong payload refused, and a target this machine does not know kept as none.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "game/vel_game.h"
#include "messages/display/message_floating_string.h"
#include "messages/element_vectors.h"
#include "world/scripting/script_runner.h"

namespace {

// Marshals messages built by hand and compares them with the bytes of the vector script, then
// reads those bytes back through messages from the class factory. SetUp gives a script runner the
// owner and remote ids that the vectors name and registers that pair, so a reference in a packet
// resolves to the runner's local id. Build pairs a vector name with its message, and both tests
// need the registration to have been made first. The second test damages the reference and runs
// the message to see that the runner gets no text.
class FloatingStringMessageTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_runner = CScriptRunner::CScriptRunnerForArea();
        ASSERT_NE(m_runner, nullptr);
        m_runner->m_ownerPlayerId = test::kOwner;
        m_runner->m_ownerObjectId = test::kRemote;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_runner->m_id, false);
        m_vectors = test::LoadMessageVectors("display_message_vectors.py");
        // Build answers two names, so a script that prints more or fewer stops here, before a test
        // body runs.
        ASSERT_EQ(m_vectors.size(), 2u);
    }
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        if (name == "floating_string")
            return std::make_unique<CMessageDisplayFloatingString>(700, 0xFFB4B4, CPosition{608, 420}, -1,
                                                                   m_runner->m_id);
        // Edge values travel together here: no target, a negative x and the largest signed 32-bit
        // y.
        if (name == "floating_string_no_target")
            return std::make_unique<CMessageDisplayFloatingString>(-1, 0, CPosition{-3, 0x7FFFFFFF}, -1, -1);
        return nullptr;
    }

    CGameScriptedObject* m_runner = nullptr;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(FloatingStringMessageTest, PayloadsMatchTheIndependentEncoderBothWaysAndOnlyWholePayloadsRead) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetSubType(), vector.subType);
        EXPECT_EQ(built->GetRoute(), FindMessageClass(vector.subType)->m_nRoute);
        EXPECT_EQ(built->GetRoute(), CEngineMessage::kRouteAllRun);
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);
        const std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr) << "registered in the factory";
        ASSERT_TRUE(received->Unmarshal(packet));
        const auto& got = static_cast<const CMessageDisplayFloatingString&>(*received);
        const auto& sent = static_cast<const CMessageDisplayFloatingString&>(*built);
        EXPECT_EQ(got.m_targetId, sent.m_targetId);
        EXPECT_EQ(got.m_nStringRef, sent.m_nStringRef);
        EXPECT_EQ(got.m_nColour, sent.m_nColour);
        EXPECT_TRUE(got.m_point.EqualsXY(sent.m_point.x, sent.m_point.y));
        std::vector<uint8_t> again;
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload);
        // The cuts start at 0 and so also fall inside the three header bytes. A fresh message for
        // each try keeps the result free of what an earlier failed read left behind.
        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
        std::vector<uint8_t> longer = packet;
        longer.push_back(0);
        std::unique_ptr<CEngineMessage> overlong(CreateEngineMessage(vector.subType));
        EXPECT_FALSE(overlong->Unmarshal(longer));
    }
}

TEST_F(FloatingStringMessageTest, ATargetThisMachineDoesNotKnowReadsAsNone) {
    std::vector<uint8_t> packet = test::MessagePacket(m_vectors["floating_string"]);
    // Three header bytes precede the payload, and the reference starts with a four-byte owner id,
    // so index 7 is the low byte of the object id. The flip turns 0x00030001 into 0x00030041, a
    // pair that was not registered, while the owner still matches.
    packet[3 + 4] ^= 0x40;  // the runner's remote id
    CMessageDisplayFloatingString received;
    ASSERT_TRUE(received.Unmarshal(packet));
    EXPECT_EQ(received.m_targetId, -1);
    EXPECT_EQ(received.m_nStringRef, 700);
    // It runs, and shows nothing for nobody.
    received.Run();
    EXPECT_EQ(m_runner->m_nFloatingTextId, -1);
}

}  // namespace
