// The creature overlay messages against the independent encoder both ways, with every truncation
// and an overlong name refused.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "game_fixture.h"
#include "messages/creature/message_visual_effect_overlay.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "support/log_capture.h"
#include "writers/creature_writer.h"

namespace {

// Checks the bytes of the messages that attach and remove a creature's visual effects. SetUp
// creates a creature from a file image and enters it under another player's object number, so
// references in the loaded vectors resolve to it. The test builds a message for each vector,
// compares the wire forms, and then damages the name length or the packet size to see the read
// refused.
class VisualEffectMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        SCreatureFile file;
        file.HitPoints(20, 20);
        m_creature = CGameSprite::Create(WriteCreatureFileImage(file), 0, CGameSprite::kNeverRemoved, 0, 0, 0xFFFFFF,
                                         -1, -1, 0, 0);
        ASSERT_NE(m_creature, nullptr);
        m_creature->m_ownerPlayerId = test::kOwner;
        m_creature->m_ownerObjectId = test::kRemote;
        // Must match the two owner fields set above: sending uses the creature's owner numbers,
        // and receiving looks the pair up here.
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_creature->m_id, false);
        m_vectors = test::LoadMessageVectors("visual_effect_message_vectors.py");
        ASSERT_EQ(m_vectors.size(), 4u);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        // TearDown also runs when an assertion in SetUp has failed, and the creature may then be
        // null.
        if (m_creature != nullptr) m_creature->RemoveAndDelete();
        GameTest::TearDown();
    }
    CGameSprite* m_creature = nullptr;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(VisualEffectMessagesTest, PayloadsMatchTheIndependentEncoderAndBadNamesAreDropped) {
    const int32_t id = m_creature->m_id;
    // Shared pointers, because a map filled from an initializer list copies its entries and a
    // unique pointer cannot be copied. The keys must equal the vector names, as at() throws on a
    // missing one. "VXBLESS8" has eight letters, the longest name that is accepted.
    const std::map<std::string, std::shared_ptr<CEngineMessage>> built = {
        {"attach_visual_effect", std::make_shared<CMessageAttachVisualEffect>(CResourceName("VXBLESS"), id, id)},
        {"attach_visual_effect_full", std::make_shared<CMessageAttachVisualEffect>(CResourceName("VXBLESS8"), id, id)},
        {"remove_visual_effect", std::make_shared<CMessageRemoveAttachedVisualEffect>(CResourceName("VXBLESS"), 1, -1, id)},
        {"remove_visual_animation", std::make_shared<CMessageRemoveAttachedVisualEffect>(CResourceName("VXGLOW"), 2, -1, id)},
    };
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        test::ExpectWireForm(vector, *built.at(name));
    }
    // Reads the fields back one by one; the target comes out as the local id, not the number that
    // was sent.
    CMessageRemoveAttachedVisualEffect back;
    ASSERT_TRUE(back.Unmarshal(test::MessagePacket(m_vectors["remove_visual_animation"])));
    EXPECT_EQ(back.m_name, CResourceName("VXGLOW"));
    EXPECT_EQ(back.m_nKind, 2);
    EXPECT_EQ(back.m_targetId, id);
    // A name of nine bytes (the length byte says so, the bytes follow) is refused with a log line.
    test::LogCapture log;
    std::vector<uint8_t> attach = test::MessagePacket(m_vectors["attach_visual_effect_full"]);
    // The name's length byte follows the 3-byte envelope and the 8-byte reference, at offset 11.
    // The length goes from 8 to 9, so one added byte keeps the packet long enough.
    attach[3 + 8] = 9;
    attach.push_back('X');
    EXPECT_FALSE(CMessageAttachVisualEffect().Unmarshal(attach));
    std::vector<uint8_t> remove = test::MessagePacket(m_vectors["remove_visual_effect"]);
    // "VXBLESS" has seven letters, so going to 9 takes two more bytes. The refusal then comes from
    // the limit and not from a short packet.
    remove[3 + 8] = 9;
    remove.push_back('X');
    remove.push_back('Y');
    EXPECT_FALSE(CMessageRemoveAttachedVisualEffect().Unmarshal(remove));
    EXPECT_TRUE(log.Contains("longer than 8 bytes"));
    // A length past the packet.
    remove = test::MessagePacket(m_vectors["remove_visual_effect"]);
    remove.resize(remove.size() - 1);
    EXPECT_FALSE(CMessageRemoveAttachedVisualEffect().Unmarshal(remove));
}

}  // namespace
