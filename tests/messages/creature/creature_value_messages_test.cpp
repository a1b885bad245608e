// The messages that set one value of a creature or take something from it (its talk count, its
// interaction byte, its dialogue, an item of a slot, its delayed effects): what each Run does to a
// creature made from a written creature file, the road through the router of a session, and the
// log line of a refused packet.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game_fixture.h"
#include "messages/creature/message_creature_appearance.h"
#include "messages/creature/message_creature_fields.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_creature_state.h"
#include "messages/creature/message_give_item.h"
#include "messages/creature/message_move_to_area.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/element_vectors.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "world/area/game_area.h"
#include "support/log_capture.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"

namespace {

// Slots: head 0, weapons 3-6, pack 11-13, fists 15-16.
constexpr int kHeadSlot = 0;
constexpr int kWeaponSlot = 3;
constexpr int kPackSlot = 11;
constexpr int kFistSlot = 15;

// An animation that records the looks the items give it.
class CLooksAnimation : public CCreatureAnimation {
public:
    void SetHelmetCode(const char* code, const uint8_t*) override { m_helmets.emplace_back(code); }
    void SetWeaponCode(const char* code, const uint8_t*, uint32_t, std::span<const uint16_t, 6>) override {
        m_weapons.emplace_back(code);
    }
    std::vector<std::string> m_helmets;
    std::vector<std::string> m_weapons;
};

class CreatureValueMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 1;
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        SItemFile helmet;
        helmet.m_header.m_nItemType = 7;
        Install("override/CAPHELM.itm", Bytes(WriteItemFile(helmet)));
        SItemFile blade;
        blade.m_header.m_nItemType = 20;
        CItemAbility cut;
        cut.m_nType = 1;
        cut.m_nRange = 1;
        cut.m_nDiceThrown = 1;
        cut.m_nDiceSides = 6;
        blade.m_abilities.push_back(cut);
        Install("override/BLADE.itm", Bytes(WriteItemFile(blade)));
        Install("override/FIST.itm", Bytes(WriteItemFile(blade)));
        SItemFile arrow;
        arrow.m_header.m_nItemType = 5;
        arrow.m_header.m_nMaxStack = 20;
        Install("override/ARROW.itm", Bytes(WriteItemFile(arrow)));
        Start();
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        for (CGameSprite* creature : m_made) creature->RemoveAndDelete();
        g_nEngineMode = m_nOldMode;
        GameTest::TearDown();
    }
    static std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

    // A creature from a written file: a worn helmet, a blade in the first weapon slot and a second
    // helmet in the pack, the blade selected.
    CGameSprite& Made() {
        SCreatureFile file;
        file.HitPoints(20, 20).Animation(0x7F3D).Identity(128, 1, 1, 2, 0, 1, 0x11).Level(4, 10);
        file.Item(kHeadSlot, "CAPHELM").Item(kWeaponSlot, "BLADE").Item(kPackSlot, "CAPHELM");
        file.m_header.m_storedStats.m_nMorale = 3;
        const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
        CGameSprite* creature =
            CGameSprite::Create(bytes, 0, CGameSprite::kNeverRemoved, 0, 0, 0xFFFFFF, -1, -1, 0, 0);
        EXPECT_NE(creature, nullptr);
        m_made.push_back(creature);
        creature->m_inventory.m_selectedWeaponSlot = kWeaponSlot;
        creature->m_inventory.m_selectedAbility = 0;
        m_looks = new CLooksAnimation;
        creature->m_animation.m_pAnimation.reset(m_looks);
        return *creature;
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // A hosted session in which a creature of the written file belongs to the other player, whose
    // reference is the vectors' target.
    CGameSprite& HostedTheirs() {
        OpenSession(true, 1, test::kOwner);
        Game().m_multiplayerSettings.m_playerList[0] = 1;
        CGameSprite& creature = Made();
        creature.m_ownerPlayerId = test::kOwner;
        creature.m_ownerObjectId = test::kRemote;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, creature.m_id, false);
        return creature;
    }
    // A hosted session of player 1 "Ashen" with player kOwner "Brisk" in slot 1.
    void OpenTwoPlayerSession() {
        OpenSession(true, 1, 2);
        Network().m_playerNames[0] = "Ashen";
        Network().m_playerNames[1] = "Brisk";
        Game().m_multiplayerSettings.m_playerList[0] = 1;
        Game().m_multiplayerSettings.m_playerList[1] = 2;
        Network().m_playerIds[1] = test::kOwner;
    }
    // A creature of the written file owned here, and one of the other player's under the vectors'
    // reference.
    CGameSprite& Ours() {
        CGameSprite& ours = Made();
        ours.m_ownerPlayerId = 1;
        ours.m_ownerObjectId = ours.m_id;
        Game().m_remoteIds.Add(1, ours.m_id, ours.m_id, false);
        return ours;
    }
    CGameSprite& Theirs() {
        CGameSprite& theirs = Made();
        theirs.m_ownerPlayerId = test::kOwner;
        theirs.m_ownerObjectId = test::kRemote;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, theirs.m_id, false);
        return theirs;
    }
    // A packet from the player of slot 1, taken in by the router's next frame start.
    void Receive(const std::vector<uint8_t>& packet) {
        ASSERT_TRUE(Network().ReceivePacket(Network().m_playerIds[1], packet));
        Router().ProcessMessages();
    }

    std::vector<CGameSprite*> m_made;
    CLooksAnimation* m_looks = nullptr;
    int m_nOldMode = 3;
};

TEST_F(CreatureValueMessagesTest, TheFieldMessagesSetTheirValueAndAGoneCreatureNothing) {
    CGameSprite& creature = Made();
    const int32_t id = creature.m_id;
    CMessageSetTalkCount(-70000, id, id).Run();
    EXPECT_EQ(creature.m_talkCount, -70000);
    CMessageSetInteractionFlag(0xA5, id, id).Run();
    EXPECT_EQ(creature.m_byte179, 0xA5);
    CMessageSetDialogName(CResourceName("MULTIG"), id, id).Run();
    EXPECT_EQ(creature.m_dialog, CResourceName("MULTIG"));
    // For an id that names no creature every Run does nothing, and nothing fails.
    for (CEngineMessage* message : std::initializer_list<CEngineMessage*>{
             new CMessageSetTalkCount(1, -1, -1), new CMessageSetInteractionFlag(1, -1, -1),
             new CMessageSetDialogName(CResourceName("OTHER"), -1, -1), new CMessageRemoveSlotItem(3, -1, -1),
             new CMessageExpireEffects(0, -1, -1)}) {
        message->Run();
        delete message;
    }
    EXPECT_EQ(creature.m_talkCount, -70000);
    EXPECT_EQ(creature.m_byte179, 0xA5);
    EXPECT_EQ(creature.m_dialog, CResourceName("MULTIG"));
}

TEST_F(CreatureValueMessagesTest, RemovingASlotItemTakesOffOnlyWhatIsOnAndTheFistsTakeTheWeaponsPlace) {
    CGameSprite& creature = Made();
    const int32_t id = creature.m_id;
    CUsableAbility button;
    button.m_icon = CResourceName("BLADEICO");
    button.m_count = 2;
    creature.SetUsableAbilityAt(0, button);
    creature.SetUsableAbilityAt(1, button);

    // The pack's helmet was never on: the worn one keeps its looks.
    CMessageRemoveSlotItem(kPackSlot, id, id).Run();
    EXPECT_EQ(creature.m_inventory[kPackSlot], nullptr);
    EXPECT_TRUE(m_looks->m_helmets.empty());
    ASSERT_NE(creature.m_inventory[kHeadSlot], nullptr);
    // The worn helmet comes off.
    CMessageRemoveSlotItem(kHeadSlot, id, id).Run();
    EXPECT_EQ(creature.m_inventory[kHeadSlot], nullptr);
    EXPECT_EQ(m_looks->m_helmets, std::vector<std::string>{""});

    // The selected blade: the fists are selected, and the first weapon slot's button empties.
    CMessageRemoveSlotItem(kWeaponSlot, id, id).Run();
    EXPECT_EQ(creature.m_inventory[kWeaponSlot], nullptr);
    EXPECT_EQ(creature.m_inventory.m_selectedWeaponSlot, kFistSlot);
    EXPECT_EQ(creature.m_inventory.m_selectedAbility, 0);
    EXPECT_FALSE(creature.m_quickButtons.m_weapons[0].m_icon.IsSet());
    EXPECT_EQ(creature.m_quickButtons.m_weapons[1].m_icon, CResourceName("BLADEICO"));
    ASSERT_NE(creature.m_inventory[kFistSlot], nullptr);

    // An empty slot and slots the creature does not have change nothing.
    for (int16_t slot : {int16_t(kWeaponSlot), int16_t(-1), int16_t(creature.m_inventory.GetSlotCount()),
                         int16_t(32767)})
        CMessageRemoveSlotItem(slot, id, id).Run();
    EXPECT_NE(creature.m_inventory[kFistSlot], nullptr);
    EXPECT_EQ(creature.m_quickButtons.m_weapons[1].m_icon, CResourceName("BLADEICO"));
}

TEST_F(CreatureValueMessagesTest, ExpiringTakesTheDelayedEffectsThatStartWithinTheTicksFromBothLists) {
    struct Case {
        const char* what;
        uint32_t now;
        int32_t ticks;
        std::vector<int> kept;  // durations of the effects left, in list order
    };
    // Each list holds delayed (6) and absolute (4096) effects starting at 100, 300 and 500, and a
    // timed one (1) ending at 100 that stays whatever the ticks.
    const Case cases[] = {
        {"ticks ahead", 200, 150, {500, 500, 100}},
        {"none ahead", 300, 0, {500, 500, 100}},
        {"all ahead", 0, 1000, {100}},
        {"before the start of time", 50, -100, {100, 300, 500, 100, 300, 500, 100}},
        {"the largest count late in the game", 0xFFFFFFF0u, 0x7FFFFFFF, {100}},
        {"the smallest count", 1, int32_t(0x80000000), {100, 300, 500, 100, 300, 500, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite& creature = Made();
        Game().GetWorldTimer().m_gameTime = c.now;
        for (CEffectList* list : {&creature.m_timedEffects, &creature.m_equippedEffects}) {
            list->DeleteAll();
            for (int timing : {6, CActiveEffect::kTimingAbsolute})
                for (int start : {100, 300, 500}) {
                    CEffectBlock record;
                    InitEffectRecord(record, 0);
                    CActiveEffect* effect = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
                    ASSERT_NE(effect, nullptr);
                    effect->m_body.m_nTiming = timing;
                    effect->m_body.m_nDuration = start;
                    list->AddTail(effect);
                }
            CEffectBlock record;
            InitEffectRecord(record, 0);
            CActiveEffect* timed = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
            timed->m_body.m_nTiming = 1;
            timed->m_body.m_nDuration = 100;
            list->AddTail(timed);
        }
        CMessageExpireEffects(c.ticks, creature.m_id, creature.m_id).Run();
        for (const CEffectList* list : {&creature.m_timedEffects, &creature.m_equippedEffects}) {
            std::vector<int> kept;
            for (const CActiveEffect* effect : list->GetEffects()) kept.push_back(effect->m_body.m_nDuration);
            EXPECT_EQ(kept, c.kept);
        }
        EXPECT_EQ(creature.GetStoredMorale(), 10);
    }
}

// A host with a second player: each message sent for a creature goes out as the packet the
// independent encoder gives, and that packet, received, makes the change here.
TEST_F(CreatureValueMessagesTest, ThroughTheRouterOfASessionAndBack) {
    OpenTwoPlayerSession();
    // Ours, announced to the other player, and the other player's, whose owner it is sent to.
    CGameSprite& ours = Ours();
    CGameSprite& theirs = Theirs();

    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("creature_message_vectors.py");
    struct Case {
        const char* vector;
        CEngineMessage* message;
        bool ofOurs;
    };
    const int32_t o = ours.m_id, t = theirs.m_id;
    const Case cases[] = {
        {"set_talk_count", new CMessageSetTalkCount(-70000, t, t), false},
        {"set_interaction_flag", new CMessageSetInteractionFlag(0xA5, o, o), true},
        {"set_dialog_name", new CMessageSetDialogName(CResourceName("MULTIG"), o, o), true},
        {"remove_slot_item", new CMessageRemoveSlotItem(12, t, t), false},
        {"expire_effects", new CMessageExpireEffects(450, t, t), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vector);
        for (CPlayerMessageQueue& queue : Network().m_queues) queue.m_outgoing.clear();
        Router().SendMessage(c.message, false);
        Router().DeleteQueuedMessages();
        std::vector<uint8_t> sent;
        for (CPlayerMessageQueue& queue : Network().m_queues)
            for (const CMessageRecord& record : queue.m_outgoing) sent = record.m_data;
        // Our creature's reference is ours; the vector's is the other player's.
        std::vector<uint8_t> expected = test::MessagePacket(vectors[c.vector]);
        if (c.ofOurs) {
            const std::vector<uint8_t> own = {1, 0, 0, 0, uint8_t(o), uint8_t(o >> 8), uint8_t(o >> 16), uint8_t(o >> 24)};
            std::copy(own.begin(), own.end(), expected.begin() + 3);
        }
        EXPECT_EQ(sent, expected);
    }
    // Received from the other player, each runs at once.
    theirs.m_talkCount = 0;
    ours.m_byte179 = 0;
    ours.SetDialogName(CResourceName());
    theirs.m_storedStats.m_nMorale = 2;
    for (const char* name : {"set_talk_count", "set_interaction_flag", "set_dialog_name", "expire_effects"}) {
        std::vector<uint8_t> packet = test::MessagePacket(vectors[name]);
        if (std::string(name) == "set_interaction_flag" || std::string(name) == "set_dialog_name") {
            const std::vector<uint8_t> own = {1, 0, 0, 0, uint8_t(o), uint8_t(o >> 8), uint8_t(o >> 16), uint8_t(o >> 24)};
            std::copy(own.begin(), own.end(), packet.begin() + 3);
        }
        Receive(packet);
    }
    EXPECT_EQ(theirs.m_talkCount, -70000);
    EXPECT_EQ(ours.m_byte179, 0xA5);
    EXPECT_EQ(ours.m_dialog, CResourceName("MULTIG"));
    EXPECT_EQ(theirs.GetStoredMorale(), 10);
}

TEST_F(CreatureValueMessagesTest, ARefusedPacketIsLoggedWithItsMessageAndTheByteOffset) {
    CGameSprite& creature = HostedTheirs();
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("creature_message_vectors.py");
    struct Case {
        const char* vector;
        const char* className;
        size_t cut;  // bytes kept of the packet
        const char* offset;
    };
    const Case cases[] = {
        {"set_talk_count", "CMessageSetTalkCount", 13, "byte offset 11"},
        {"set_interaction_flag", "CMessageSetInteractionFlag", 11, "byte offset 11"},
        {"set_dialog_name", "CMessageSetDialogName", 16, "byte offset 12"},
        {"remove_slot_item", "CMessageRemoveSlotItem", 12, "byte offset 11"},
        {"expire_effects", "CMessageExpireEffects", 7, "byte offset 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vector);
        const std::vector<uint8_t> packet = test::MessagePacket(vectors[c.vector]);
        test::LogCapture log;
        creature.m_talkCount = 9;
        Receive(std::vector<uint8_t>(packet.begin(), packet.begin() + std::ptrdiff_t(c.cut)));
        EXPECT_TRUE(log.Contains(c.className)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(log.Contains(c.offset)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_EQ(creature.m_talkCount, 9);
    }
    // A whole packet for an object this machine does not know is refused too, and says so.
    std::vector<uint8_t> stranger = test::MessagePacket(vectors["set_talk_count"]);
    stranger[4] = 0x7E;
    test::LogCapture log;
    Receive(stranger);
    EXPECT_TRUE(log.Contains("CMessageSetTalkCount: the target reference names no object here"));
    EXPECT_EQ(creature.m_talkCount, 9);
}

TEST_F(CreatureValueMessagesTest, TheMoveToAreaGoesToTheOwnerWhoseCreatureTakesItsAreaAndACutOneIsRefused) {
    CGameSprite& theirs = HostedTheirs();
    Network().m_playerNames[0] = "Ashen";
    Network().m_playerNames[1] = "Brisk";
    Game().m_multiplayerSettings.m_playerList[1] = 2;
    Network().m_playerIds[1] = test::kOwner;
    CGameSprite& ours = Made();
    ours.m_ownerPlayerId = 1;
    ours.m_ownerObjectId = ours.m_id;
    ours.m_bGlobal = 1;
    Game().m_remoteIds.Add(1, ours.m_id, ours.m_id, false);
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("creature_message_vectors.py");
    const std::vector<uint8_t> vector = test::MessagePacket(vectors["move_to_area"]);

    for (CPlayerMessageQueue& queue : Network().m_queues) queue.m_outgoing.clear();
    Router().SendMessage(new CMessageMoveToArea(CResourceName("SMPLYARD"), CPosition{608, 96}, theirs.m_id, theirs.m_id), false);
    Router().DeleteQueuedMessages();
    std::vector<uint8_t> sent;
    for (CPlayerMessageQueue& queue : Network().m_queues)
        for (const CMessageRecord& record : queue.m_outgoing) sent = record.m_data;
    EXPECT_EQ(sent, vector);

    // Ours, asked by the other player: the area is not loaded here, so it keeps the name and point.
    std::vector<uint8_t> packet = vector;
    const int32_t o = ours.m_id;
    const std::vector<uint8_t> own = {1, 0, 0, 0, uint8_t(o), uint8_t(o >> 8), uint8_t(o >> 16), uint8_t(o >> 24)};
    std::copy(own.begin(), own.end(), packet.begin() + 3);
    {
        test::LogCapture log;
        Receive(std::vector<uint8_t>(packet.begin(), packet.end() - 3));
        EXPECT_TRUE(log.Contains("CMessageMoveToArea")) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(log.Contains("byte offset 24")) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_FALSE(ours.m_pendingAreaName.IsSet());
    }
    Receive(packet);
    EXPECT_EQ(ours.m_pendingAreaName, CResourceName("SMPLYARD"));
    EXPECT_TRUE(ours.m_pos.EqualsXY(608, 96));
}

TEST_F(CreatureValueMessagesTest, TheMovedCreatureStaysForeverAndAFamiliarFollowsItsLeaderInstead) {
    CGameSprite& leader = Made();
    ASSERT_EQ(Game().AddCharacterToParty(leader.m_id, -1), 1);
    ASSERT_EQ(Game().GetLeaderId(), leader.m_id);
    CGameArea hall;  // not among the game's areas: a move there only records the name and point
    hall.m_resName = CResourceName("SMPLHALL");
    leader.m_pArea = &hall;
    leader.m_pos = CPosition{300, 200};
    CGameSprite& familiar = Made();
    CGameSprite& stranger = Made();
    ASSERT_EQ(Game().AddFamiliar(familiar.m_id), 1);
    const struct {
        CGameSprite* who;
        const char* area;
        const char* expectedArea;
        CPosition expected;
    } cases[] = {
        {&familiar, "SMPLYARD", "SMPLHALL", {300, 200}},
        {&familiar, "SMPLHALL", "SMPLHALL", {608, 96}},  // the leader's own area: its point stands
        {&stranger, "SMPLYARD", "SMPLYARD", {608, 96}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        c.who->m_bGlobal = 1;
        c.who->m_removalTime = 100;
        c.who->m_bRefreshPending = 0;
        CMessageMoveToArea(CResourceName(c.area), CPosition{608, 96}, leader.m_id, c.who->m_id).Run();
        EXPECT_EQ(c.who->m_pendingAreaName, CResourceName(c.expectedArea));
        EXPECT_TRUE(c.who->m_pos.EqualsXY(c.expected.x, c.expected.y));
        EXPECT_EQ(c.who->m_removalTime, CGameSprite::kNeverRemoved);
        EXPECT_EQ(c.who->m_bRefreshPending, 1);
    }
    leader.m_pArea = nullptr;
    Game().RemoveFamiliar(familiar.m_id);
}

// What the colour lists do to the animation, call by call.
class CColorCalls : public CCreatureAnimation {
public:
    void SetColorRange(uint8_t range, uint8_t color) override { m_calls.push_back("range " + Hex(range) + "=" + Hex(color)); }
    void ClearAllColorEffects() override { m_calls.emplace_back("clear"); }
    void SetColorEffect(uint8_t kind, uint8_t range, uint32_t color, uint8_t amount) override {
        m_calls.push_back("effect " + Hex(kind) + " " + Hex(range) + " " + Hex(color) + " " + Hex(amount));
    }
    static std::string Hex(uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%x", v);
        return text;
    }
    std::vector<std::string> m_calls;
};

TEST_F(CreatureValueMessagesTest, TheColourListsArriveThroughTheRouterAndBadLengthsAreRefused) {
    CGameSprite& creature = HostedTheirs();
    for (int i = 0; i < 7; ++i) creature.m_storedStats.m_colors[i] = uint8_t(0x20 + i);
    auto* calls = new CColorCalls;
    creature.m_animation.m_pAnimation.reset(calls);
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("creature_message_vectors.py");

    Receive(test::MessagePacket(vectors["color_overrides"]));
    const std::vector<std::string> expected = {"range 0=20", "range 1=21", "range 2=22", "range 3=23", "range 4=24",
                                               "range 5=25", "range 6=26", "range 3=c",  "range 13=28", "clear",
                                               "effect 1 3 b87333 1"};
    EXPECT_EQ(calls->m_calls, expected);
    // The creature's own lists are its effects' to rebuild.
    EXPECT_EQ(creature.GetActiveStats().m_colorOverrides.GetCount(), 0);

    calls->m_calls.clear();
    Receive(test::MessagePacket(vectors["color_overrides_empty"]));
    EXPECT_EQ(calls->m_calls.size(), 8u);
    EXPECT_EQ(calls->m_calls.back(), "clear");

    // The first length at byte 11 (after the envelope and the reference), the second after it.
    const std::vector<uint8_t> whole = test::MessagePacket(vectors["color_overrides"]);
    const auto withLength = [&](size_t at, int32_t length) {
        std::vector<uint8_t> packet = whole;
        for (int i = 0; i < 4; ++i) packet[at + size_t(i)] = uint8_t(uint32_t(length) >> (8 * i));
        return packet;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> packet;
        const char* offset;
    };
    const Case cases[] = {
        {"cut inside the first length", std::vector<uint8_t>(whole.begin(), whole.begin() + 13), "byte offset 11"},
        // Three bytes are one record and a spare byte: the effect list's length then reads from
        // the second record's bytes, past the packet.
        {"an odd override length", withLength(11, 3), "byte offset 18"},
        {"a length beyond the packet", withLength(11, 4000), "byte offset 11"},
        {"a negative length", withLength(11, -2), "byte offset 11"},
        {"an effect list of 13 bytes", withLength(19, 13), "byte offset 19"},
        {"an effect list cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 1), "byte offset 19"},
    };
    // A length that is no whole number of records takes the whole ones and skips the rest.
    std::vector<uint8_t> spare(whole.begin(), whole.begin() + 11);
    for (uint8_t b : {5, 0, 0, 0, 3, 12, 0x13, 40, 0xEE, 0, 0, 0, 0}) spare.push_back(b);
    calls->m_calls.clear();
    Receive(spare);
    EXPECT_EQ(calls->m_calls.size(), 7u + 2u + 1u) << "seven base colours, two ranges, the effects cleared";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls->m_calls.clear();
        test::LogCapture log;
        Receive(c.packet);
        EXPECT_TRUE(log.Contains("CMessageColorOverrides")) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(log.Contains(c.offset)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(calls->m_calls.empty());
    }
}

}  // namespace

namespace {

std::unique_ptr<CItemInstance> GivenItem(const char* name, int count) {
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(CResourceName(name), uint16_t(count), 0, 0, 0, 0);
    return item;
}

TEST_F(CreatureValueMessagesTest, AGivenItemJoinsAStackWithRoomOrTheFirstEmptyPackSlotAndTravelsWhole) {
    CGameSprite& creature = Made();
    const int32_t id = creature.m_id;
    const auto held = [&](int slot) {
        const CItemInstance* item = creature.GetItemInSlot(slot);
        return item == nullptr ? std::string("-")
                               : std::string(item->GetResRef().View()) + " " + std::to_string(item->GetUsageCount(0));
    };
    CMessageGiveItem(*GivenItem("ARROW", 5), id, id).Run();
    EXPECT_EQ(held(kPackSlot + 1), "ARROW 5") << "the helmet holds the first pack slot";
    CMessageGiveItem(*GivenItem("ARROW", 7), id, id).Run();
    EXPECT_EQ(held(kPackSlot + 1), "ARROW 12");
    // 12 and 8 would fill the stack: the arrows take a slot of their own.
    CMessageGiveItem(*GivenItem("ARROW", 8), id, id).Run();
    EXPECT_EQ(held(kPackSlot + 1), "ARROW 12");
    EXPECT_EQ(held(kPackSlot + 2), "ARROW 8");
    // A full pack: the creature keeps it the way it keeps what it cannot carry.
    const size_t dropped = creature.m_dropped.size();
    CMessageGiveItem(*GivenItem("CAPHELM", 1), id, id).Run();
    EXPECT_EQ(creature.m_dropped.size(), dropped + 1);
    CMessageGiveItem(*GivenItem("ARROW", 1), -1, -1).Run();

    // To another player's creature: the packet that goes out, received, gives the same item here.
    OpenSession(true, 1, 2);
    Network().m_playerNames[0] = "Ashen";
    Network().m_playerNames[1] = "Brisk";
    Game().m_multiplayerSettings.m_playerList[0] = 1;
    Game().m_multiplayerSettings.m_playerList[1] = 2;
    Network().m_playerIds[1] = test::kOwner;
    CGameSprite& theirs = Made();
    theirs.m_ownerPlayerId = test::kOwner;
    theirs.m_ownerObjectId = test::kRemote;
    Game().m_remoteIds.Add(test::kOwner, test::kRemote, theirs.m_id, false);
    for (CPlayerMessageQueue& queue : Network().m_queues) queue.m_outgoing.clear();
    const std::unique_ptr<CItemInstance> sent = GivenItem("ARROW", 9);
    Router().SendMessage(new CMessageGiveItem(*sent, theirs.m_id, theirs.m_id), false);
    Router().DeleteQueuedMessages();
    std::vector<uint8_t> packet;
    for (CPlayerMessageQueue& queue : Network().m_queues)
        for (const CMessageRecord& record : queue.m_outgoing) packet = record.m_data;
    ASSERT_EQ(packet.size(), 3u + 8u + 5u + 13u) << "envelope, reference, the item record of a five-letter name";
    EXPECT_EQ(theirs.GetItemInSlot(kPackSlot + 1), nullptr) << "given where its owner plays";
    Receive(packet);
    const CItemInstance* given = theirs.GetItemInSlot(kPackSlot + 1);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(given->GetResRef().View(), "ARROW");
    EXPECT_EQ(given->GetUsageCount(0), 9);
}

// The leaving flag goes from the creature's machine to the other one, where a creature walking
// out of its area is not free to talk until the flag is cleared; a gone creature's message still
// travels and does nothing.
TEST_F(CreatureValueMessagesTest, TheLeavingFlagTravelsAndKeepsTheOtherMachinesCopyFromTalking) {
    OpenTwoPlayerSession();
    CGameSprite& ours = Ours();
    CGameSprite& theirs = Theirs();
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("leaving_message_vectors.py");
    ASSERT_EQ(vectors.size(), 3u);

    const int32_t o = ours.m_id;
    const std::vector<uint8_t> own = {1, 0, 0, 0, uint8_t(o), uint8_t(o >> 8), uint8_t(o >> 16), uint8_t(o >> 24)};
    const auto sent = [&](CEngineMessage* message) {
        for (CPlayerMessageQueue& queue : Network().m_queues) queue.m_outgoing.clear();
        Router().SendMessage(message, false);
        Router().DeleteQueuedMessages();
        std::vector<uint8_t> bytes;
        for (CPlayerMessageQueue& queue : Network().m_queues)
            for (const CMessageRecord& record : queue.m_outgoing) bytes = record.m_data;
        return bytes;
    };
    for (const char* name : {"set_leaving", "clear_leaving_flag"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> expected = test::MessagePacket(vectors[name]);
        std::copy(own.begin(), own.end(), expected.begin() + 3);
        CEngineMessage* message = std::string(name) == "set_leaving" ? static_cast<CEngineMessage*>(new CMessageSetLeaving(o, o))
                                                                     : new CMessageClearLeavingFlag(o, o);
        EXPECT_EQ(sent(message), expected);
    }
    EXPECT_EQ(ours.m_bTransitionMark, 0) << "route 5 does not run on the sender";
    // A creature that is gone still sends the reference of no object.
    EXPECT_EQ(sent(new CMessageSetLeaving(-1, 987654)), test::MessagePacket(vectors["set_leaving_gone"]));

    ASSERT_TRUE(theirs.IsFreeForDialogue());
    Receive(test::MessagePacket(vectors["set_leaving"]));
    EXPECT_EQ(theirs.m_bTransitionMark, 1);
    EXPECT_FALSE(theirs.IsFreeForDialogue());
    Receive(test::MessagePacket(vectors["set_leaving_gone"]));
    EXPECT_EQ(theirs.m_bTransitionMark, 1);
    Receive(test::MessagePacket(vectors["clear_leaving_flag"]));
    EXPECT_EQ(theirs.m_bTransitionMark, 0);
    EXPECT_TRUE(theirs.IsFreeForDialogue());

    // Cut short, either is refused whole.
    std::vector<uint8_t> cut = test::MessagePacket(vectors["set_leaving"]);
    cut.resize(cut.size() - 1);
    Receive(cut);
    EXPECT_EQ(theirs.m_bTransitionMark, 0);
}

// Stone on the machine that owns the creature reaches the other machine's copy as subtype 0x38,
// which applies the same effect there once; an overlay switched by subtype 0x43 shows on the copy;
// both refuse a cut packet.
TEST_F(CreatureValueMessagesTest, StoneAndOverlaysReachTheOtherMachinesCopy) {
    OpenTwoPlayerSession();
    CGameSprite& ours = Ours();
    CGameSprite& theirs = Theirs();
    std::map<std::string, test::SMessageVector> vectors = test::LoadMessageVectors("state_effect_message_vectors.py");
    ASSERT_EQ(vectors.size(), 4u);
    const int32_t o = ours.m_id;
    const std::vector<uint8_t> own = {1, 0, 0, 0, uint8_t(o), uint8_t(o >> 8), uint8_t(o >> 16), uint8_t(o >> 24)};
    // The packets of the subtype the creature's effect sent to the other player.
    const auto sentOf = [&](uint16_t opcode, uint8_t subType) {
        for (CPlayerMessageQueue& queue : Network().m_queues) queue.m_outgoing.clear();
        CEffectBlock record;
        InitEffectRecord(record, opcode);
        ours.AddEffect(CActiveEffect::Create(record, ours.m_pos, o, ours.m_pos, -1), CGameSprite::kTimedEffects, 1, 1);
        Router().ProcessMessages();
        std::vector<std::vector<uint8_t>> found;
        for (CPlayerMessageQueue& queue : Network().m_queues)
            for (const CMessageRecord& r : queue.m_outgoing)
                if (r.m_data.size() > 2 && r.m_data[2] == subType) found.push_back(r.m_data);
        return found;
    };
    for (const auto& [opcode, name] : {std::pair{134, "stone"}, std::pair{43, "stone_ends"}}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> expected = test::MessagePacket(vectors[name]);
        std::copy(own.begin(), own.end(), expected.begin() + 3);
        EXPECT_EQ(sentOf(uint16_t(opcode), CMessageApplyStateEffect::kSubType), std::vector<std::vector<uint8_t>>{expected});
    }
    std::vector<uint8_t> overlay = test::MessagePacket(vectors["overlay_on"]);
    std::copy(own.begin(), own.end(), overlay.begin() + 3);
    EXPECT_EQ(sentOf(155, CMessageSpriteStateChange::kSubType), std::vector<std::vector<uint8_t>>{overlay});

    // The copy: the overlay on and off, stone and its end, each from its packet.
    Receive(test::MessagePacket(vectors["overlay_on"]));
    EXPECT_EQ(theirs.m_aStateMarkers[5], 1);
    EXPECT_EQ(theirs.m_bMinorGlobeVisual, 1);
    Receive(test::MessagePacket(vectors["overlay_off"]));
    EXPECT_EQ(theirs.m_bMinorGlobeVisual, 0);
    Receive(test::MessagePacket(vectors["stone"]));
    EXPECT_NE(theirs.GetStoredStateFlags() & 0x80, 0u);
    EXPECT_EQ(theirs.m_timedEffects.GetCount(), 0) << "applied once, never listed";
    std::vector<uint8_t> cut = test::MessagePacket(vectors["stone_ends"]);
    cut.resize(cut.size() - 1);
    Receive(cut);
    EXPECT_NE(theirs.GetStoredStateFlags() & 0x80, 0u);
    Receive(test::MessagePacket(vectors["stone_ends"]));
    EXPECT_EQ(theirs.GetStoredStateFlags() & 0x80, 0u);
    cut = test::MessagePacket(vectors["overlay_on"]);
    cut.resize(cut.size() - 1);
    Receive(cut);
    EXPECT_EQ(theirs.m_bMinorGlobeVisual, 0);
}

}  // namespace
