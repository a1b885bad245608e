// The creature-look, creature-field, item-removal, effect-expiry and equipment messages, the dialogue
// interrupt and the projectile launch: their payloads
// against an independent encoder both ways, truncations, and what each Run does to its target.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_types.h"
#include "animation/animation_factory.h"
#include "messages/creature/message_move_to_area.h"
#include "messages/element_vectors.h"
#include "game_fixture.h"
#include "messages/creature/message_creature_appearance.h"
#include "messages/creature/message_creature_fields.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/display/message_dialogue.h"
#include "messages/world/message_launch_projectile.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/world/message_play_visual_effect.h"
#include "rules/creature_stats.h"
#include "support/log_capture.h"
#include "rules/item_instance.h"
#include "writers/item_writer.h"

namespace {

// Holds one creature that carries all the state the messages are built from. It is registered
// under an owner and remote id as well, so a packet's reference can be turned back into the local
// id.
class CreatureMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Monster animations are replaced by a plain test animation, so that creatures and the
        // set-animation message need no animation data. The maker table outlives the test, so the
        // previous maker is kept and put back in TearDown.
        m_oldMaker = SetAnimationTypeMaker(EAnimationType::kMonster, [](uint16_t id, const uint8_t*, uint16_t) {
            return static_cast<CCreatureAnimation*>(new test::PlainAnimation(id));
        });
        // The item files have to be in place before Start(), so that the two item instances
        // created below can name items that exist.
        for (const char* name : {"SWORD", "FIST"}) {
            const std::vector<uint8_t> bytes = WriteItemFile(SItemFile{});
            Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
        }
        Start();
        m_creature = NewCreature();
        m_creature->m_ownerPlayerId = test::kOwner;
        m_creature->m_ownerObjectId = test::kRemote;
        m_nLocal = m_creature->m_id;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_nLocal, false);
        // What the equipment message carries.
        m_creature->m_inventory[3] = std::make_unique<CItemInstance>();
        // The three counts differ from one another, so an encoder that mixed up their order would
        // not match the vector.
        m_creature->m_inventory[3]->ConstructFromRecord(CResourceName("SWORD"), 1, 2, 3, 0, 1);
        m_creature->m_inventory[16] = std::make_unique<CItemInstance>();
        m_creature->m_inventory[16]->ConstructFromRecord(CResourceName("FIST"), 1, 0, 0, 0x200, 1);
        m_creature->m_inventory.m_selectedWeaponSlot = 4;
        m_creature->m_inventory.m_selectedAbility = 1;
        m_vectors = test::LoadMessageVectors("creature_message_vectors.py");
        // One vector for each name Build handles. An assertion that fails in SetUp also keeps the
        // test body from running on missing vectors.
        ASSERT_EQ(m_vectors.size(), 22u);
    }
    void TearDown() override {
        // Messages left in the queue are deleted while the game is still up, before the base class
        // takes it down.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        SetAnimationTypeMaker(EAnimationType::kMonster, m_oldMaker);
        GameTest::TearDown();
    }
    // Returns the message whose payload must equal the vector of the same name, or null for an
    // unknown name. Although const, it changes the creature for the colour override names, because
    // that message takes its content from the creature's active stats.
    std::unique_ptr<CEngineMessage> Build(const std::string& name) const {
        const int32_t t = m_nLocal;
        if (name == "set_animation") return std::make_unique<CMessageSetAnimation>(0xF032, t, t);
        if (name == "set_colors") {
            const uint8_t colors[CMessageSetColors::kColorCount] = {0, 20, 21, 13, 9, 8, 79};
            return std::make_unique<CMessageSetColors>(colors, true, t, t);
        }
        if (name == "interrupt_dialog") return std::make_unique<CMessageInterruptDialog>(1, t, t);
        if (name == "set_small_portrait") return std::make_unique<CMessageSetSmallPortrait>(CResourceName("PORTS"), t, t);
        if (name == "set_large_portrait")
            return std::make_unique<CMessageSetLargePortrait>(CResourceName("PORTLRG8"), t, t);
        if (name == "launch_projectile") return std::make_unique<CMessageLaunchProjectile>(7, t, 320, -12, 30, t, t);
        // The same launch without a target object: -1 takes the place of the creature and the
        // point alone says where it goes. The negative coordinate checks that the sign survives.
        if (name == "launch_projectile_at_point")
            return std::make_unique<CMessageLaunchProjectile>(7, -1, 320, -12, 30, t, t);
        // Carries no values of its own here; what it sends is the inventory, weapon slot and
        // ability that SetUp gave the creature.
        if (name == "sprite_equipment") return std::make_unique<CMessageSpriteEquipment>(m_creature, t, t);
        if (name == "set_small_portrait_gone")
            return std::make_unique<CMessageSetSmallPortrait>(CResourceName("PORTS"), -1, -1);
        if (name == "remove_slot_item") return std::make_unique<CMessageRemoveSlotItem>(12, t, t);
        // -70000 doesn't fit in 16 bits, so a field that was cut short would come back as another
        // number.
        if (name == "set_talk_count") return std::make_unique<CMessageSetTalkCount>(-70000, t, t);
        if (name == "set_interaction_flag") return std::make_unique<CMessageSetInteractionFlag>(0xA5, t, t);
        if (name == "expire_effects") return std::make_unique<CMessageExpireEffects>(450, t, t);
        if (name == "set_dialog_name") return std::make_unique<CMessageSetDialogName>(CResourceName("MULTIG"), t, t);
        if (name == "move_to_area") return std::make_unique<CMessageMoveToArea>(CResourceName("SMPLYARD"), CPosition{608, 96}, t, t);
        if (name == "set_facing") return std::make_unique<CMessageSetFacing>(11, t, t);
        if (name == "refresh_colors") return std::make_unique<CMessageRefreshColors>(t, t);
        if (name == "play_visual_effect")
            return std::make_unique<CMessagePlayVisualEffect>(CTextString("SPDIMNDR"), CResourceName("SAMPLE"),
                                                              CPosition{400, 300}, CPosition{400, 300}, 0, t, t);
        // No target, and a negative coordinate with it: the visual effect stays a valid message
        // when it belongs to no creature.
        if (name == "play_visual_effect_gone")
            return std::make_unique<CMessagePlayVisualEffect>(CTextString("SPGFLSH1"), CResourceName("SMPLYARD"),
                                                              CPosition{608, -96}, CPosition{-1, -1}, 32, -1, -1);
        if (name == "color_overrides_same_range") {
            CCreatureStats& stats = m_creature->GetActiveStats();
            // The vectors are built one after another on the same creature, so both lists are
            // emptied first; otherwise the overrides of an earlier name would end up in this
            // payload.
            stats.m_colorOverrides.DeleteAll();
            stats.m_colorEffects.DeleteAll();
            stats.m_colorOverrides.Add(new CColorOverride{3, 12});
            // Range 3 a second time, after colour 12. The override test below receives this vector
            // and expects the 40 to win.
            stats.m_colorOverrides.Add(new CColorOverride{3, 40});
            return std::make_unique<CMessageColorOverrides>(m_creature, t, t);
        }
        if (name == "color_overrides" || name == "color_overrides_empty") {
            // Both names start from empty lists, and the empty one adds nothing to them, so its
            // payload shows how a creature without overrides is sent.
            CCreatureStats& stats = m_creature->GetActiveStats();
            stats.m_colorOverrides.DeleteAll();
            stats.m_colorEffects.DeleteAll();
            if (name == "color_overrides") {
                stats.m_colorOverrides.Add(new CColorOverride{3, 12});
                stats.m_colorOverrides.Add(new CColorOverride{0x13, 40});
                stats.m_colorEffects.Add(new CColorEffectRecord{1, 3, 0xB87333, 1});
            }
            return std::make_unique<CMessageColorOverrides>(m_creature, t, t);
        }
        return nullptr;
    }

    CGameSprite* m_creature = nullptr;
    int32_t m_nLocal = -1;
    std::map<std::string, test::SMessageVector> m_vectors;
    AnimationTypeMaker m_oldMaker = nullptr;
};

TEST_F(CreatureMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetSubType(), vector.subType);
        // The route is compared with the one in the message class table, so the class and its
        // table entry can't drift apart unnoticed.
        EXPECT_EQ(built->GetRoute(), FindMessageClass(vector.subType)->m_nRoute);
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);

        std::vector<uint8_t> packet = test::MessagePacket(vector);
        // The receiver is made by the factory from the subtype alone, as for a real packet, so a
        // class that was never registered fails here.
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr) << "registered in the factory";
        ASSERT_TRUE(received->Unmarshal(packet));
        // These two vectors name no creature and are still accepted, with -1 as their target; the
        // others must resolve to the local id.
        const bool gone = name == "set_small_portrait_gone" || name == "play_visual_effect_gone";
        EXPECT_EQ(received->m_targetId, gone ? -1 : m_nLocal);
        std::vector<uint8_t> again;
        // Sending the received message again must give the same bytes, which shows that no field
        // was lost and that the local id turns back into the same reference.
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload);
        // Tries each shorter length, from no bytes at all to one byte less than the whole. A new
        // message for each cut keeps values from an earlier try from hiding a missing field.
        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
    }
    // The animation, the interrupt and the launch need their creature; without it nothing is sent.
    for (const char* name : {"set_animation", "set_colors", "interrupt_dialog", "launch_projectile", "remove_slot_item",
                             "set_talk_count", "set_interaction_flag", "expire_effects", "set_dialog_name",
                             "set_facing", "refresh_colors", "color_overrides"}) {
        std::unique_ptr<CEngineMessage> built = Build(name);
        // The message is built for the living creature and loses just its target afterwards, so an
        // empty payload can have no other cause.
        built->m_targetId = -1;
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_TRUE(payload.empty()) << name;
    }
}

TEST_F(CreatureMessagesTest, APortraitMessageSetsTheNameItsSubtypeSelects) {
    // Both portraits start with known names, so a message that wrote to the wrong one, or to both,
    // would show.
    m_creature->m_storedStats.m_resSmallPortrait = CResourceName("OLDS");
    m_creature->m_storedStats.m_resLargePortrait = CResourceName("OLDL");
    CMessageSetSmallPortrait(CResourceName("NEWS"), m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->m_storedStats.m_resSmallPortrait, CResourceName("NEWS"));
    EXPECT_EQ(m_creature->m_storedStats.m_resLargePortrait, CResourceName("OLDL"));
    CMessageSetLargePortrait(CResourceName("NEWL"), m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->m_storedStats.m_resLargePortrait, CResourceName("NEWL"));
    // A creature that is gone changes nothing.
    CMessageSetLargePortrait(CResourceName("LOST"), -1, -1).Run();
    EXPECT_EQ(m_creature->m_storedStats.m_resLargePortrait, CResourceName("NEWL"));
}

// The colours become the creature's; its animation takes them only with the apply flag.
TEST_F(CreatureMessagesTest, SetColorsStoresTheColoursAndAppliesThemWhenAsked) {
    // Stands in for the animation and keeps the last colour set for each range. -1 marks a range
    // that was never set, which no byte colour can equal, and the mask keeps the index within the
    // eight entries.
    struct Recorder : public CCreatureAnimation {
        void SetColorRange(uint8_t range, uint8_t color) override { m_ranges[range & 7] = color; }
        int m_ranges[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    };
    auto* recorder = new Recorder;
    // The creature's animation pointer owns the recorder from here on; the raw pointer is for
    // reading it and must not be deleted.
    m_creature->m_animation.m_pAnimation.reset(recorder);
    const uint8_t first[CMessageSetColors::kColorCount] = {1, 2, 3, 4, 5, 6, 7};
    // Without the flag the colours reach the creature but the recorder must not hear of them, so
    // its ranges stay at -1.
    CMessageSetColors(first, false, m_nLocal, m_nLocal).Run();
    for (int i = 0; i < CMessageSetColors::kColorCount; ++i) {
        EXPECT_EQ(m_creature->m_colors[i], first[i]) << i;
        EXPECT_EQ(recorder->m_ranges[i], -1) << i;
    }
    const uint8_t second[CMessageSetColors::kColorCount] = {10, 20, 30, 40, 50, 60, 70};
    // New values for all seven, so neither the creature nor the recorder can pass with something
    // left from the first message. Colour i must go to range i.
    CMessageSetColors(second, true, m_nLocal, m_nLocal).Run();
    for (int i = 0; i < CMessageSetColors::kColorCount; ++i) {
        EXPECT_EQ(m_creature->m_colors[i], second[i]) << i;
        EXPECT_EQ(recorder->m_ranges[i], second[i]) << i;
    }
}

TEST_F(CreatureMessagesTest, SetAnimationReplacesTheAnimationOfACreatureInNoArea) {
    // Begins with a neighbouring id, so that 0x7F3E afterwards proves a replacement.
    m_creature->m_animation.m_pAnimation.reset(new test::PlainAnimation(0x7F3D));
    // The test is about a creature outside any area; were this one placed in an area, the checks
    // below would cover a different case.
    ASSERT_EQ(m_creature->m_pArea, nullptr);
    CMessageSetAnimation(0x7F3E, m_nLocal, m_nLocal).Run();
    ASSERT_NE(m_creature->m_animation.m_pAnimation, nullptr);
    EXPECT_EQ(m_creature->GetAnimationId(), 0x7F3E);
    EXPECT_EQ(m_creature->m_bFootprintSet, 0);
}

// The fixed forms refuse a byte beyond them, and an effect or area name longer than a resource
// name is refused with the subtype and the offset of its length.
TEST_F(CreatureMessagesTest, FixedFormsAndOverlongVisualEffectNamesAreRefused) {
    for (const char* name : {"set_facing", "refresh_colors", "play_visual_effect"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> packet = test::MessagePacket(m_vectors.at(name));
        // A complete, valid packet with a single byte too many, so the refusal can only be due to
        // the extra byte.
        packet.push_back(0);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(m_vectors.at(name).subType));
        EXPECT_FALSE(received->Unmarshal(packet));
    }
    const std::vector<uint8_t> whole = test::MessagePacket(m_vectors.at("play_visual_effect"));
    // Envelope 3 + reference 8: the effect name's length at byte 11, the area name's at 20.
    for (size_t at : {size_t(11), size_t(20)}) {
        std::vector<uint8_t> packet = whole;
        // A length of 9 is one more than a resource name holds. An extra character goes in behind
        // it, so the packet really has the nine characters announced and is refused for the
        // length, not for being too short.
        packet[at] = 9;
        packet.insert(packet.begin() + ptrdiff_t(at) + 1, uint8_t('X'));
        test::LogCapture log;
        CMessagePlayVisualEffect received;
        EXPECT_FALSE(received.Unmarshal(packet)) << at;
        EXPECT_TRUE(log.Contains("subtype 86")) << at;
        // The logged offset is one higher than the index in this packet: 12 for the effect name's
        // length at 11, and 21 for the area name's at 20.
        EXPECT_TRUE(log.Contains("byte offset " + std::to_string(at + 1))) << (log.Lines().empty() ? "" : log.Lines().back());
    }
}

// Facing turns the creature the shorter way; a refresh sets exactly ranges 0 to 6 from the stored
// colours and then clears the effects; of two overrides of one range the later one stays.
TEST_F(CreatureMessagesTest, FacingRefreshAndOverridesReachTheAnimation) {
    // Notes every call in order, with (-1, -1) for a clearing of the effects, so the test can
    // check the sequence of calls as well as their values.
    struct Recorder : public CCreatureAnimation {
        void SetColorRange(uint8_t range, uint8_t color) override { m_calls.push_back({int(range), int(color)}); }
        void ClearAllColorEffects() override { m_calls.push_back({-1, -1}); }
        std::vector<std::pair<int, int>> m_calls;
    };
    // Going up from 2 to 14 would take 12 steps, so the way down is the shorter one. The message
    // sets the wanted facing and the direction of the turn.
    m_creature->m_nFacing = 2;
    CMessageSetFacing(14, m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->m_nWantedFacing, 14);
    EXPECT_EQ(m_creature->m_nTurnDir, -1) << "2 to 14 turns down through 0";

    auto* recorder = new Recorder;
    m_creature->m_animation.m_pAnimation.reset(recorder);
    // Each range gets its own colour, 30 to 36 for the seven expected ones, so a colour sent to
    // the wrong range shows.
    for (int i = 0; i < CGameSprite::kColorCount; ++i) m_creature->m_colors[i] = uint8_t(30 + i);
    CMessageRefreshColors(m_nLocal, m_nLocal).Run();
    std::vector<std::pair<int, int>> expected;
    for (int i = 0; i < 7; ++i) expected.push_back({i, 30 + i});
    expected.push_back({-1, -1});
    // Comparing the whole list also rejects a further range, a range set twice, or a clearing that
    // comes before the colours.
    EXPECT_EQ(recorder->m_calls, expected);

    // Forgets the calls of the refresh, which set range 3 as well and would otherwise be mixed
    // with those of the overrides.
    recorder->m_calls.clear();
    // The overrides arrive as a packet here, not from the creature's stats, so the test covers the
    // receiving side with 12 and then 40 for range 3.
    std::unique_ptr<CEngineMessage> overrides(CreateEngineMessage(CMessageColorOverrides::kSubType));
    ASSERT_TRUE(overrides->Unmarshal(test::MessagePacket(m_vectors.at("color_overrides_same_range"))));
    overrides->Run();
    // Keeps the last colour set for range 3, whether or not the 12 was set before it; -1 would
    // mean that the range was never set.
    int range3 = -1;
    for (const auto& [range, color] : recorder->m_calls)
        if (range == 3) range3 = color;
    EXPECT_EQ(range3, 40);
    EXPECT_EQ(recorder->m_calls.back(), std::make_pair(-1, -1)) << "the effects cleared after the ranges";
}

}  // namespace
