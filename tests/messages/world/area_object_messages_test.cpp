// The world-object and area-object messages against the independent encoder: golden payloads both
// ways, every truncation and an overlong packet refused, the region state in the container trap
// state's wire form, and the receivers' rules for unknown targets and the shared subtype 37.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "game/object_id_table.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "messages/world/message_area_objects.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "world/area_file/spawn_point_record.h"
#include "world/area_file/static_animation_record.h"
#include "world/objects/game_container.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/objects/game_trigger.h"

namespace {

// Checks the messages that switch or change animations, spawn points, regions, containers and area
// flags. The fixture puts five objects in a fixed order, gives each a local id and a remote id of
// the same owner, and keeps the local ids in m_ids by that order. Build picks sender and target
// from m_ids for each named vector, and the tests compare bytes or damage a packet's target
// reference to see what the receiver does. Changing the order of the objects changes the
// references in the payloads, so the vectors depend on it.
class AreaObjectMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_animation = std::make_unique<CGameStaticAnimation>(nullptr, CStaticAnimationRecord());
        m_spawn = std::make_unique<CGameSpawnPoint>(nullptr, CSpawnPointRecord());
        m_region = std::make_unique<CGameTrigger>();
        m_container = std::make_unique<CGameContainer>();
        // Position decides both the index in m_ids and the remote id: animation 0, spawn point 1,
        // region 2, container 3, creature 4.
        CGameEntity* objects[] = {m_animation.get(), m_spawn.get(), m_region.get(), m_container.get(), NewCreature()};
        for (int i = 0; i < 5; ++i) {
            CGameEntity* object = objects[i];
            // Only an object still without an id is registered; one that already has its id keeps
            // it and is not added twice.
            if (object->m_id == -1) GetObjectIdTable().Add(object->m_id, object);
            object->m_ownerPlayerId = test::kOwner;
            // The region at index 2, for example, becomes the owner's object kRemote + 2.
            object->m_ownerObjectId = test::kRemote + i;
            Game().m_remoteIds.Add(test::kOwner, test::kRemote + i, object->m_id, false);
            m_ids.push_back(object->m_id);
        }
        m_vectors = test::LoadMessageVectors("area_object_message_vectors.py");
        // Without this a missing vector would go unnoticed, since the wire test loops over
        // whatever was loaded.
        ASSERT_EQ(m_vectors.size(), 10u);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        // Only the first four belong to the fixture. The fifth is the creature from NewCreature,
        // and its entry is left alone here.
        for (int i = 0; i < 4; ++i) GetObjectIdTable().Remove(m_ids[size_t(i)]);
        GameTest::TearDown();
    }
    // The last argument is the target, the one before it the sender. A name without a branch
    // yields nullptr and fails the wire test.
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        const int32_t animation = m_ids[0], spawn = m_ids[1], region = m_ids[2], container = m_ids[3], creature = m_ids[4];
        if (name == "set_object_active") return std::make_unique<CMessageSetObjectActive>(0x10001, creature, animation);
        if (name == "set_spawn_point_enabled") return std::make_unique<CMessageSetSpawnPointEnabled>(1, creature, spawn);
        if (name == "spawn_point_spawn") return std::make_unique<CMessageSpawnPointSpawn>(300, -2, creature, spawn);
        if (name == "set_static_animation_playing")
            return std::make_unique<CMessageSetStaticAnimationPlaying>(0, creature, animation);
        if (name == "set_static_animation_sequence")
            return std::make_unique<CMessageSetStaticAnimationSequence>(3, creature, animation);
        if (name == "set_static_animation_palette")
            return std::make_unique<CMessageSetStaticAnimationPalette>(CResourceName("smpal01"), creature, animation);
        if (name == "set_area_flags") return std::make_unique<CMessageSetAreaFlags>(0x30, 1, creature, creature);
        // Has the same flags and trap values as container_trap_state below, because the wire test
        // compares the two payloads directly; change them together.
        if (name == "region_state") return std::make_unique<CMessageRegionState>(0x104, 1, 0, creature, region);
        if (name == "container_trap_state")
            return std::make_unique<CMessageContainerTrapState>(0x104, 1, 0, creature, container);
        if (name == "set_lock_flags") return std::make_unique<CMessageSetLockFlags>(0x21, creature, container);
        return nullptr;
    }

    // These pointers own the objects, while the id table refers to them by address only, so they
    // must stay alive until TearDown has removed the entries.
    std::unique_ptr<CGameStaticAnimation> m_animation;
    std::unique_ptr<CGameSpawnPoint> m_spawn;
    std::unique_ptr<CGameTrigger> m_region;
    std::unique_ptr<CGameContainer> m_container;
    std::vector<int32_t> m_ids;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(AreaObjectMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndShortOrLongPacketsFail) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        // Takes the vector as the expected form and the built message as the one to measure.
        test::ExpectWireForm(vector, *built);
    }
    // Equal fields give the same bytes after the reference: one wire form serves both classes.
    const std::vector<uint8_t>& region = m_vectors["region_state"].payload;
    const std::vector<uint8_t>& container = m_vectors["container_trap_state"].payload;
    // The first eight bytes are the target reference, which differs because region and container
    // have different remote ids. Everything after them must be equal.
    EXPECT_EQ(std::vector<uint8_t>(region.begin() + 8, region.end()),
              std::vector<uint8_t>(container.begin() + 8, container.end()));
}

TEST_F(AreaObjectMessagesTest, UnknownTargetsAndTheSharedSubtype) {
    // A region this machine does not know: the state is read and kept for target -1.
    std::vector<uint8_t> packet = test::MessagePacket(m_vectors["region_state"]);
    // 3 skips the header and 4 reaches the second half of the eight-byte reference. Flipping one
    // bit there gives a reference that nothing in the fixture is mapped to.
    packet[3 + 4] ^= 0x40;
    CMessageRegionState unknown;
    ASSERT_TRUE(unknown.Unmarshal(packet));
    EXPECT_EQ(unknown.m_targetId, -1);
    EXPECT_EQ(unknown.m_dwFlags, 0x104u);
    // With target -1 there is nothing to change; the run only has to come back.
    unknown.Run();
    // The setters drop a message whose target does not map.
    for (const char* name : {"set_object_active", "set_area_flags", "set_static_animation_palette"}) {
        // The name must be one of the loaded vectors: the map's index operator would otherwise add
        // an empty entry instead of failing.
        std::vector<uint8_t> other = test::MessagePacket(m_vectors[name]);
        other[3 + 4] ^= 0x40;
        std::unique_ptr<CEngineMessage> dropped(CreateEngineMessage(m_vectors[name].subType));
        EXPECT_FALSE(dropped->Unmarshal(other)) << name;
    }
    // Subtype 37 of the search-visible message is built as the object-active message.
    std::unique_ptr<CEngineMessage> shared(CreateEngineMessage(37));
    // The subtype alone cannot tell the two classes apart, so the factory has to settle on one of
    // them.
    EXPECT_NE(dynamic_cast<CMessageSetObjectActive*>(shared.get()), nullptr);
    // The search-visible message writes those same bytes; run here it sets the creature's flag alone.
    CMessageSetSearchVisible search(0x10001, m_ids[4], m_ids[0]);
    EXPECT_EQ(search.GetSubType(), 37);
    EXPECT_EQ(search.GetRoute(), 2);
    std::vector<uint8_t> payload;
    search.Marshal(payload);
    EXPECT_EQ(payload, m_vectors["set_object_active"].payload);
    // The cast relies on index 4 being the creature.
    auto* creature = static_cast<CGameSprite*>(FindObjectById(m_ids[4]));
    // Sender and target are swapped against the message above, so the creature is now the one
    // changed. Both flags are checked because the object-active message shares the subtype:
    // m_bActive3 must drop to 0 while m_bActiveInArea stays at 1.
    CMessageSetSearchVisible(0, m_ids[0], m_ids[4]).Run();
    EXPECT_EQ(creature->m_bActive3, 0);
    EXPECT_EQ(creature->m_bActiveInArea, 1);
    const uint32_t shown = m_animation->GetFlags();
    // Sends the opposite of the animation's lowest flag bit, 0 if it is set and 1 if it is clear,
    // so a wrongly applied message could not leave the flags looking untouched.
    CMessageSetSearchVisible(shown & 1 ? 0 : 1, m_ids[4], m_ids[0]).Run();
    EXPECT_EQ(m_animation->GetFlags(), shown) << "an animation is no creature";
    // A received palette name upper-cased sets the animation's own palette.
    CMessageSetStaticAnimationPalette palette;
    ASSERT_TRUE(palette.Unmarshal(test::MessagePacket(m_vectors["set_static_animation_palette"])));
    // Build gives the name as smpal01, so the comparison also pins the upper case that the
    // receiver ends up with.
    EXPECT_EQ(palette.m_palette.View(), "SMPAL01");
}

}  // namespace
