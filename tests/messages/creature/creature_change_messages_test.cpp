// The messages scripts send when they change a creature (and its sequence): against the independent encoder both
// ways with every truncation refused, and what each Run does to a creature of a written file.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "game_fixture.h"
#include "messages/creature/message_cast_spell.h"
#include "messages/creature/message_creature_changes.h"
#include "messages/creature/message_creature_state.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "writers/creature_writer.h"

namespace {

// Gives each test one creature known under two names: its local id, and the owner and remote id a
// packet carries. Messages are built with the first and read back through the second.
class CreatureChangeMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        m_nOldMode = g_nEngineMode;
        // The mode is global and outlives the test, so TearDown puts the old one back.
        g_nEngineMode = 1;
        Start();
        m_creature = &Made();
        m_creature->m_ownerPlayerId = test::kOwner;
        m_creature->m_ownerObjectId = test::kRemote;
        // Without this entry the reference in a received packet would resolve to no creature, and
        // messages would be refused or lose their target.
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_creature->m_id, false);
        m_vectors = test::LoadMessageVectors("creature_change_message_vectors.py");
        // One vector for each name Build knows. A vector added to the script needs a branch there
        // and a new count here.
        ASSERT_EQ(m_vectors.size(), 12u);
    }
    void TearDown() override {
        // Queued messages go first and the creatures next, while the game that holds them still
        // exists; the base class ends that last.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        for (CGameSprite* creature : m_made) creature->RemoveAndDelete();
        g_nEngineMode = m_nOldMode;
        GameTest::TearDown();
    }
    // Writes a creature file and creates the creature from it. Two of its values matter later: the
    // 128 that m_EA must show again after a familiar is released, and the morale of 7, which
    // differs from both values the morale messages store.
    CGameSprite& Made() {
        SCreatureFile file;
        file.HitPoints(20, 20).Identity(128, 1, 1, 2, 0, 1, 0x11).Level(4, 10);
        file.m_header.m_storedStats.m_nMorale = 7;
        CGameSprite* creature = CGameSprite::Create(WriteCreatureFileImage(file), 0, CGameSprite::kNeverRemoved, 0, 0,
                                                    0xFFFFFF, -1, -1, 0, 0);
        EXPECT_NE(creature, nullptr);
        m_made.push_back(creature);
        return *creature;
    }
    std::unique_ptr<CEngineMessage> Build(const std::string& name) {
        // Sender and target are the same creature in most messages, so a vector needs only one
        // reference to be resolvable.
        const int32_t id = m_creature->m_id;
        if (name == "set_sound_set_entry") return std::make_unique<CMessageSetSoundSetEntry>(5, 0xF00100, id, id);
        if (name == "set_scripts_disabled") return std::make_unique<CMessageSetScriptsDisabled>(256, id, id);
        if (name == "set_scripts_disabled_on") return std::make_unique<CMessageSetScriptsDisabled>(1, id, id);
        if (name == "set_familiar") return std::make_unique<CMessageSetFamiliar>(1, id, id);
        if (name == "release_familiar") return std::make_unique<CMessageSetFamiliar>(0, id, id);
        // The familiar message is also built with no target, because unlike some others it is
        // still valid without one.
        if (name == "set_familiar_gone") return std::make_unique<CMessageSetFamiliar>(1, id, -1);
        if (name == "set_morale_failure") return std::make_unique<CMessageSetMoraleFailure>(1, 9, id, id);
        if (name == "end_morale_failure") return std::make_unique<CMessageSetMoraleFailure>(0, -3, id, id);
        if (name == "set_sequence") return std::make_unique<CMessageSetSequence>(8, id, id);
        if (name == "cast_spell_at_object")
            return std::make_unique<CMessageCastSpellAtObject>(CResourceName("VMWI201"), id, id, id);
        if (name == "set_familiar_master") return std::make_unique<CMessageSetFamiliarMaster>(0, 3, -1, -1);
        if (name == "cast_spell_at_nothing")
            return std::make_unique<CMessageCastSpellAtObject>(CResourceName("VMWI201"), -1, id, id);
        return nullptr;
    }
    // An effect of the opcode and second parameter on the creature's timed list.
    void Give(uint16_t opcode, int32_t param2) {
        // The effect goes straight onto the list without being applied, so the creature's state
        // stays as it was and only the later removal is under test.
        CEffectBlock record;
        InitEffectRecord(record, opcode);
        record.m_nParam2 = param2;
        record.m_nTiming = 1;
        CActiveEffect* effect = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
        ASSERT_NE(effect, nullptr);
        m_creature->m_timedEffects.AddTail(effect);
    }
    // Matches the opcode and the parameter together, so that the two effects of opcode 142 can be
    // counted apart.
    int Count(uint16_t opcode, int32_t param2) const {
        int n = 0;
        for (const CActiveEffect* e : m_creature->m_timedEffects.GetEffects())
            if (e->m_body.m_nOpcode == opcode && e->m_body.m_nParam2 == param2) ++n;
        return n;
    }

    CGameSprite* m_creature = nullptr;
    std::vector<CGameSprite*> m_made;
    std::map<std::string, test::SMessageVector> m_vectors;
    int m_nOldMode = 3;
};

TEST_F(CreatureChangeMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        // A vector name that Build doesn't know yields null and fails here, so new vectors can't
        // pass unchecked.
        ASSERT_NE(built, nullptr);
        test::ExpectWireForm(vector, *built);
    }
    // A reference that names no creature here drops the sound-set entry and keeps the others.
    std::vector<uint8_t> unknown = test::MessagePacket(m_vectors["set_sound_set_entry"]);
    // Byte 3 is the first after the envelope and begins the target reference. With 9 there, the
    // owner and id pair is no longer the one SetUp registered.
    unknown[3] = 9;
    EXPECT_FALSE(CMessageSetSoundSetEntry().Unmarshal(unknown));
    // A spell target that names no object here drops the cast; (0, -1) reads as none.
    unknown = test::MessagePacket(m_vectors["cast_spell_at_object"]);
    // The envelope's 3 bytes, the target reference's 8, 2 more and the 7 characters of the spell
    // name lead to byte 20, where the spell target's reference begins. The message's own target
    // stays valid.
    unknown[3 + 8 + 2 + 7] = 9;
    EXPECT_FALSE(CMessageCastSpellAtObject().Unmarshal(unknown));
    CMessageCastSpellAtObject atNothing;
    ASSERT_TRUE(atNothing.Unmarshal(test::MessagePacket(m_vectors["cast_spell_at_nothing"])));
    EXPECT_EQ(atNothing.m_nSpellTargetId, -1);
    EXPECT_EQ(atNothing.m_spell, CResourceName("VMWI201"));
    // No result is checked: a cast with no target object only has to return.
    atNothing.Run();
    unknown = test::MessagePacket(m_vectors["set_familiar"]);
    unknown[3] = 9;
    CMessageSetFamiliar kept;
    // The same damage that made the sound-set entry fail is accepted here, and the target becomes
    // -1.
    ASSERT_TRUE(kept.Unmarshal(unknown));
    EXPECT_EQ(kept.m_targetId, -1);
}

TEST_F(CreatureChangeMessagesTest, RunsChangeTheCreature) {
    const int32_t id = m_creature->m_id;
    CMessageSetSoundSetEntry(7, 0xF00200, id, id).Run();
    EXPECT_EQ(m_creature->m_storedStats.m_soundSet[7], 0xF00200u);
    // Valid indices are 0 to 99, so 100 is the first one outside. The loop looks for the value in
    // every entry, in case it was written to a wrong one.
    CMessageSetSoundSetEntry(100, 0xF00300, id, id).Run();
    for (uint32_t entry : m_creature->m_storedStats.m_soundSet) EXPECT_NE(entry, 0xF00300u) << "past the 100 entries";

    // 256 arrives as 0.
    CMessageSetScriptsDisabled received;
    // On is received before off, so the 0 at the end is a real change and not the value the
    // creature started with. The second Unmarshal overwrites the same message object.
    ASSERT_TRUE(received.Unmarshal(test::MessagePacket(m_vectors["set_scripts_disabled_on"])));
    received.Run();
    EXPECT_EQ(m_creature->m_noScripts2, 1);
    ASSERT_TRUE(received.Unmarshal(test::MessagePacket(m_vectors["set_scripts_disabled"])));
    received.Run();
    EXPECT_EQ(m_creature->m_noScripts2, 0);

    // Both sides must change together: the creature's m_EA and the game's own record of familiars.
    CMessageSetFamiliar(1, id, id).Run();
    EXPECT_EQ(m_creature->GetObjectSpecifier().m_EA, 3);
    EXPECT_TRUE(Game().IsFamiliar(id));
    CMessageSetFamiliar(0, id, id).Run();
    EXPECT_EQ(m_creature->GetObjectSpecifier().m_EA, 128);
    EXPECT_FALSE(Game().IsFamiliar(id));

    // A morale failure: its level held at 1-5, state bit 0x4 in both blocks; its end removes the
    // morale-break effects and the state removals of parameter 36 only.
    CMessageSetMoraleFailure(1, 0, id, id).Run();
    EXPECT_EQ(m_creature->m_nMoraleFailureLevel, 1);
    // A level above the range is cut to 5, as the 0 before was raised to 1. Meanwhile the stored
    // morale drops from the file's 7 to 0.
    CMessageSetMoraleFailure(1, 9, id, id).Run();
    EXPECT_EQ(m_creature->m_nMoraleFailureLevel, 5);
    EXPECT_EQ(m_creature->m_nForcedMorale, 1);
    EXPECT_EQ(m_creature->GetStoredMorale(), 0);
    EXPECT_NE(m_creature->GetStoredStateFlags() & 0x4, 0u);
    EXPECT_NE(m_creature->GetActiveStats().m_dwStateFlags & 0x4, 0u);
    // Three effects that differ just enough: the first two must go when the failure ends, the
    // third shares its opcode with the second but not its parameter and must stay.
    Give(24, 0);
    Give(142, 36);
    Give(142, 12);
    CMessageSetMoraleFailure(0, 3, id, id).Run();
    // The end of a failure stores 10, not the 7 the creature had before it.
    EXPECT_EQ(m_creature->GetStoredMorale(), 10);
    EXPECT_EQ(m_creature->GetStoredStateFlags() & 0x4, 0u);
    EXPECT_EQ(m_creature->GetActiveStats().m_dwStateFlags & 0x4, 0u);
    EXPECT_EQ(Count(24, 0), 0);
    EXPECT_EQ(Count(142, 36), 0);
    EXPECT_EQ(Count(142, 12), 1);

    // The familiar lock: set for the master's slot, cleared with the slot on release.
    CMessageSetFamiliarMaster(0, 3, -1, -1).Run();
    EXPECT_EQ(Game().m_nFamiliarLock, 1);
    EXPECT_EQ(Game().m_nFamiliarMasterSlot, 3);
    CMessageSetFamiliarMaster(1, 3, -1, -1).Run();
    EXPECT_EQ(Game().m_nFamiliarLock, 0);
    EXPECT_EQ(Game().m_nFamiliarMasterSlot, 0);

    // Without a weapon the ready sequences become the unarmed one.
    m_creature->m_sequence = 0;
    CMessageSetSequence(8, id, id).Run();
    EXPECT_EQ(m_creature->m_sequence, 7);

    // For an id that names no creature every Run does nothing.
    CMessageSetSoundSetEntry(1, 1, -1, -1).Run();
    CMessageSetScriptsDisabled(1, -1, -1).Run();
    CMessageSetFamiliar(1, -1, -1).Run();
    CMessageSetMoraleFailure(1, 1, -1, -1).Run();
}

}  // namespace
