// The sound, text and view messages against the independent encoder: payloads both ways, every
// truncation and an overlong packet refused, what a gone target writes, names longer than a
// resource name, and which values stay on the sending machine.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "game/object_id_table.h"
#include "messages/creature/message_play_creature_sound.h"
#include "messages/display/message_dialogue.h"
#include "messages/display/message_pan_view.h"
#include "messages/element_vectors.h"
#include "messages/remote_actor_test.h"
#include "messages/message_router.h"
#include "messages/world/message_door.h"
#include "messages/world/message_play_sound.h"

namespace {

class SoundViewMessagesTest : public test::RemoteActorTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        StartWithVectors("sound_view_message_vectors.py");
        ASSERT_EQ(m_vectors.size(), 8u);
    }
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        const int32_t a = m_actor->m_id;
        if (name == "play_sound_set_entry")  // a second flag other than 1 travels as 0
            return std::make_unique<CMessagePlaySoundSetEntry>(40, 1, 7, 5, a, a);
        if (name == "play_sound") {
            auto m = std::make_unique<CMessagePlaySound>(CResourceName("BELLTOLL"), true, a, a);
            m->m_nChannel = 3;
            return m;
        }
        if (name == "play_sound_gone")
            return std::make_unique<CMessagePlaySound>(CResourceName("CHIME"), false, a, m_nGone);
        if (name == "pan_view") {
            CGameArea* area = NewArea(2, "VMGLADE");
            return std::make_unique<CMessagePanView>(area, 512, 384, 900, -20, 12, a, a);
        }
        if (name == "pan_view_no_area") return std::make_unique<CMessagePanView>(nullptr, 0, 0, 640, 480, 0, a, a);
        if (name == "play_creature_sound") {
            auto m = std::make_unique<CMessagePlayCreatureSound>(61, a, a);
            m->m_bFlag = 1;
            return m;
        }
        if (name == "play_creature_sound_line") return std::make_unique<CMessagePlayCreatureSound>(45, a, a);
        if (name == "display_strref_sound_gone") {
            auto m = std::make_unique<CMessageDisplayStringRefSound>(-2, 7, 0x4F7DA2, 0xD7C8A0, a, m_nGone);
            m->m_nDisplayByte = 1;
            m->m_bFloat = 1;
            return m;
        }
        return nullptr;
    }

};

TEST_F(SoundViewMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndNothingElseIsTaken) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetSubType(), vector.subType);
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);
        const std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr) << "registered in the factory";
        ASSERT_TRUE(received->Unmarshal(packet));
        EXPECT_EQ(received->m_targetId, name.ends_with("_gone") ? -1 : m_actor->m_id);
        std::vector<uint8_t> again;
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload);
        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
        std::vector<uint8_t> longer = packet;
        longer.push_back(0);
        std::unique_ptr<CEngineMessage> overlong(CreateEngineMessage(vector.subType));
        EXPECT_FALSE(overlong->Unmarshal(longer)) << "a trailing byte";
    }
}

TEST_F(SoundViewMessagesTest, TheRoutesAreTheIndexRowsAndThePlayHereFlagIsReadWhenSent) {
    for (uint8_t subType : {32, 59, 65, 70}) {
        std::unique_ptr<CEngineMessage> m(CreateEngineMessage(subType));
        EXPECT_EQ(m->GetRoute(), FindMessageClass(subType)->m_nRoute) << int(subType);
    }
    CMessagePlaySound sound(CResourceName("CHIME"), true, m_actor->m_id, m_actor->m_id);
    EXPECT_EQ(sound.m_nChannel, 15);
    EXPECT_EQ(sound.m_nReserved, 1);
    EXPECT_EQ(sound.GetRoute(), CEngineMessage::kRouteAllRun);
    sound.m_bFlag = false;
    EXPECT_EQ(sound.GetRoute(), CEngineMessage::kRouteOthersRun);
    // The flag does not travel: a received copy is never sent on.
    CMessagePlaySound received;
    ASSERT_TRUE(received.Unmarshal(test::MessagePacket(m_vectors["play_sound"])));
    EXPECT_FALSE(received.m_bFlag);
    EXPECT_EQ(received.m_nChannel, 3);
    EXPECT_EQ(received.m_sound, CResourceName("BELLTOLL"));

    // The extra value stays here; a receiver takes -1, and the flags arrive as 0 or 1.
    CMessagePlaySoundSetEntry line;
    ASSERT_TRUE(line.Unmarshal(test::MessagePacket(m_vectors["play_sound_set_entry"])));
    EXPECT_EQ(line.m_nExtra, -1);
    EXPECT_EQ(line.m_nLine, 40);
    EXPECT_EQ(line.m_nFirstFlag, 1);
    EXPECT_EQ(line.m_nSecondFlag, 0);
}

// The sound and the text still travel for a gone target; the line, the pan and the creature sound
// send nothing, and a reference that does not map here drops them.
TEST_F(SoundViewMessagesTest, AGoneOrUnknownTargetDropsTheMessagesThatNeedIt) {
    const int32_t gone = m_nGone;
    const std::unique_ptr<CEngineMessage> needing[] = {
        std::make_unique<CMessagePlaySoundSetEntry>(40, 1, 1, -1, gone, gone),
        std::make_unique<CMessagePanView>(nullptr, 1, 2, 3, 4, 5, gone, gone),
        std::make_unique<CMessagePlayCreatureSound>(45, gone, gone),
    };
    for (const auto& m : needing) {
        std::vector<uint8_t> payload{1};
        m->Marshal(payload);
        EXPECT_TRUE(payload.empty()) << int(m->GetSubType());
    }
    for (const char* name : {"play_sound_set_entry", "pan_view", "play_creature_sound"}) {
        std::vector<uint8_t> packet = test::MessagePacket(m_vectors[name]);
        packet[3 + 4] ^= 0x40;  // the remote id
        std::unique_ptr<CEngineMessage> m(CreateEngineMessage(packet[2]));
        EXPECT_FALSE(m->Unmarshal(packet)) << name;
        // No object at all is no exception for them.
        std::vector<uint8_t> none = test::MessagePacket(m_vectors[name]);
        for (int i = 0; i < 8; ++i) none[3 + size_t(i)] = i < 4 ? 0 : 0xFF;
        std::unique_ptr<CEngineMessage> n(CreateEngineMessage(none[2]));
        EXPECT_FALSE(n->Unmarshal(none)) << name;
    }
    for (const char* name : {"play_sound", "display_strref_sound_gone"}) {
        std::vector<uint8_t> packet = test::MessagePacket(m_vectors[name]);
        packet[3] = 9;  // an owner nobody maps
        packet[3 + 4] = 9;
        std::unique_ptr<CEngineMessage> m(CreateEngineMessage(packet[2]));
        EXPECT_FALSE(m->Unmarshal(packet)) << name << ": only (0, -1) stands for no object";
    }
}

// A peer's name longer than a resource name is refused, however the rest of the packet reads.
TEST_F(SoundViewMessagesTest, NamesLongerThanAResourceNameAreRefused) {
    for (const char* name : {"play_sound", "pan_view"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> packet = test::MessagePacket(m_vectors[name]);
        const size_t at = 3 + 8;
        std::vector<uint8_t> longer(packet.begin(), packet.begin() + at);
        longer.push_back(9);
        longer.insert(longer.end(), {'O', 'V', 'E', 'R', 'L', 'O', 'N', 'G', 'X'});
        longer.insert(longer.end(), packet.begin() + at + 1 + packet[at], packet.end());
        std::unique_ptr<CEngineMessage> m(CreateEngineMessage(packet[2]));
        EXPECT_FALSE(m->Unmarshal(longer));
        // The same packet with the name cut to eight characters is taken.
        longer.erase(longer.begin() + at + 9);
        longer[at] = 8;
        std::unique_ptr<CEngineMessage> cut(CreateEngineMessage(packet[2]));
        EXPECT_TRUE(cut->Unmarshal(longer));
    }
}

}  // namespace
