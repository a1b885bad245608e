// The messages that effects on doors, containers and regions send, against the independent
// encoder, and what they do where they arrive.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "game_fixture.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "messages/creature/message_add_effect.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "messages/world/message_area_effects.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "support/log_capture.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"

namespace {

// Checks door, region and area-effect messages in two ways: their bytes against vectors produced
// elsewhere, and their effect when run on live objects. The fixture registers one door and one
// region under local ids and maps a remote id of the owning player to each, so a reference read
// from a packet resolves back to them. Build turns a vector's name into the message that should
// marshal to that vector's payload. Tests that call Run read the result from the objects
// themselves or from the router's queue, which has to be emptied between checks.
class AreaEffectMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        // The two objects get different remote ids, so a reference resolved to the wrong one would
        // show.
        Own(m_door, m_nDoor, test::kRemote);
        Own(m_region, m_nRegion, test::kRemote + 1);
        m_vectors = test::LoadMessageVectors("area_effect_message_vectors.py");
        // Stops a short or empty vector file from letting the loops over m_vectors pass with
        // nothing compared.
        ASSERT_EQ(m_vectors.size(), 6u);
    }
    // The id table holds plain addresses of fixture members, so both entries go before those
    // members are destroyed.
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GetObjectIdTable().Remove(m_nDoor);
        GetObjectIdTable().Remove(m_nRegion);
        GameTest::TearDown();
    }
    // Add fills in the local id, which the remote mapping below then needs. After this a packet's
    // pair of owner and remote id leads to the local id, and the object itself carries the same
    // pair for the way out.
    void Own(CGameEntity& object, int32_t& id, int32_t remote) {
        GetObjectIdTable().Add(id, &object);
        object.m_ownerPlayerId = test::kOwner;
        object.m_ownerObjectId = remote;
        Game().m_remoteIds.Add(test::kOwner, remote, id, false);
    }
    // An unknown name gives nullptr, which the payload test asserts against; a new vector
    // therefore needs its own branch here as well as a new count in SetUp.
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        if (name == "set_lock_flags") return std::make_unique<CMessageSetLockFlags>(0x0009, m_nDoor, m_nDoor);
        if (name == "region_state") return std::make_unique<CMessageRegionState>(0x0008, 1, 1, m_nRegion, m_nRegion);
        if (name == "remove_area_effects")
            return std::make_unique<CMessageRemoveAreaEffects>(CResourceName("AR0100"), CResourceName("CLEARAIR"), -1, -1);
        if (name == "remove_area_effects_default")
            return std::make_unique<CMessageRemoveAreaEffects>(CResourceName("AR0100"), CResourceName(), -1, -1);
        if (name == "add_effect_knock") return AddEffect(125, 0, 1, "", {10, 20}, m_nRegion, {30, 40}, 0);
        if (name == "add_effect_find_traps") {
            auto message = AddEffect(150, 1, 1, "VMTRAPFX", {-1, -1}, -1, {300, 200}, 1);
            // AddEffect fills only the fields both effect vectors share; the rest is written
            // straight into the finished effect's body.
            CEffectBody& body = message->m_effect->m_body;
            // Both pairs the same: the effect's class picks one.
            body.m_nDiceCount = body.m_nMaxLevel = 2;
            body.m_nDiceSides = body.m_nMinLevel = 4;
            body.m_nResistanceFlags = 1;
            body.m_nProjectile = 3;
            body.m_nCasterLevel = 7;
            body.m_sourceResource = CResourceName("VMFINDTR");
            return message;
        }
        return nullptr;
    }

    // The target id is the door in both vectors, while the source varies: the region for the first
    // effect, -1 for the second.
    std::unique_ptr<CMessageAddEffect> AddEffect(uint16_t opcode, uint8_t power, uint16_t timing, const char* resource,
                                                 const CPosition& source, int32_t sourceId, const CPosition& target,
                                                 uint8_t flag) {
        CEffectBlock record;
        // Sets up the record for the opcode first, so the assignments after it are not
        // overwritten.
        InitEffectRecord(record, opcode);
        record.m_nTargetType = 2;
        record.m_nPower = power;
        record.m_nTiming = timing;
        record.m_resource = CResourceName(resource);
        auto message = std::make_unique<CMessageAddEffect>(
            CActiveEffect::Create(record, source, sourceId, target, -1), sourceId, m_nDoor);
        // The flag is no constructor argument and has to be set before the message is marshalled.
        message->m_bAddEffectFlag = flag;
        return message;
    }

    CGameDoor m_door;
    CGameTrigger m_region;
    int32_t m_nDoor = -1;
    int32_t m_nRegion = -1;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(AreaEffectMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetSubType(), vector.subType);
        EXPECT_EQ(built->GetRoute(), FindMessageClass(vector.subType)->m_nRoute);
        EXPECT_EQ(FindMessageClass(vector.subType)->m_className.substr(0, 8), "CMessage");
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);
        const std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr) << "registered in the factory";
        ASSERT_TRUE(received->Unmarshal(packet));
        // Marshalling what was just read proves that the references were mapped to local ids and
        // back without loss.
        std::vector<uint8_t> again;
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload);
        // Cuts run from the empty packet to one byte short, so they fall inside the three header
        // bytes too. A new message for each cut keeps one attempt's fields out of the next.
        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
        std::vector<uint8_t> longer = packet;
        longer.push_back(0);
        std::unique_ptr<CEngineMessage> overlong(CreateEngineMessage(vector.subType));
        EXPECT_FALSE(overlong->Unmarshal(longer)) << "a byte beyond the form";
    }
}

TEST_F(AreaEffectMessagesTest, AShortAreaClearingIsRefusedWithItsLogLine) {
    const std::vector<uint8_t> packet = test::MessagePacket(m_vectors["remove_area_effects"]);
    test::LogCapture log;
    CMessageRemoveAreaEffects shortTable;
    // 15 bytes hold the header, the whole eight-byte area name and half of the table name. The
    // failing field is reported by its start, 3 + 8 = 11, not by where the bytes run out.
    EXPECT_FALSE(shortTable.Unmarshal(std::span(packet).first(3 + 12)));
    EXPECT_TRUE(log.Contains("CMessageRemoveAreaEffects (subtype 119)"));
    EXPECT_TRUE(log.Contains("at byte offset 11")) << "the table name's field starts there";
}

TEST_F(AreaEffectMessagesTest, LockFlagsAreStoredAndAnnouncedByTheDoorOrContainerAndRegionStateIsStored) {
    CMessageRouter& router = m_app->GetMessageRouter();
    m_door.m_dwFlags = CGameDoor::kFlagLocked;
    // Run is called on a message that was never sent, so its ids are already local ones.
    CMessageSetLockFlags(0x0008, m_nDoor, m_nDoor).Run();
    EXPECT_EQ(m_door.m_dwFlags, 0x0008u);
    ASSERT_EQ(router.GetQueuedCount(), 1);
    EXPECT_EQ(router.GetQueued(0)->GetSubType(), CMessageDoorState::kSubType);
    // Emptied so that the chest's announcement below is again the only entry, at index 0.
    router.DeleteQueuedMessages();

    CGameContainer chest;
    int32_t chestId = -1;
    GetObjectIdTable().Add(chestId, &chest);
    // The lock message carries flags alone; the trapped value of 1 in the announcement must come
    // from the chest itself.
    chest.m_nTrapped = 1;
    CMessageSetLockFlags(0, chestId, chestId).Run();
    ASSERT_EQ(router.GetQueuedCount(), 1);
    const auto* state = dynamic_cast<const CMessageContainerTrapState*>(router.GetQueued(0));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->m_nTrapped, 1);
    router.DeleteQueuedMessages();
    // The chest is local to this test, so its entry must leave the table before it goes out of
    // scope.
    GetObjectIdTable().Remove(chestId);

    CMessageRegionState received;
    // This message goes through a packet, so the region is found by its owner's reference and not
    // by a local id passed in.
    ASSERT_TRUE(received.Unmarshal(test::MessagePacket(m_vectors["region_state"])));
    received.Run();
    EXPECT_EQ(m_region.m_dwFlags, 0x0008u);
    EXPECT_EQ(m_region.m_nTrapped, 1);
    EXPECT_EQ(m_region.m_nTrapDetected, 1);
    // The state of a door is no region's.
    m_door.m_nTrapped = 2;
    // The door's id does resolve, so the object's type has to stop the write. Had the zeros been
    // stored, m_nTrapped would have dropped from 2 to 0.
    CMessageRegionState(0, 0, 0, m_nDoor, m_nDoor).Run();
    EXPECT_EQ(m_door.m_nTrapped, 2);
}

}  // namespace
