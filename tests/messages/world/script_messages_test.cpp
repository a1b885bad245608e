// The action-queue and script-state messages: their payloads against an independent encoder both
// ways, truncated and crafted packets, and what each Run does to its target.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "messages/element_vectors.h"
#include "game_fixture.h"
#include "game/object_id_table.h"
#include "messages/creature/message_action_queue.h"
#include "messages/world/message_add_trigger.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "messages/world/message_script_state.h"
#include "rules/creature_stats.h"

namespace {

// Checks the messages that change a creature's action queue, triggers, remembered objects and
// scripts. The fixture registers one creature under a remote id, and Build makes the message
// behind each vector from shared sample data, so one reference can occur both as the target and
// inside a specifier. The first tests compare bytes and spoil references and counts; the others
// call Run and read the creature. Some effects pass through the router's queue and show only after
// ProcessMessages, so the order of emptying, running and processing matters there.
class ScriptMessagesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_creature = NewCreature();
        m_creature->m_ownerPlayerId = test::kOwner;
        m_creature->m_ownerObjectId = test::kRemote;
        m_nLocal = m_creature->m_id;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_nLocal, false);
        m_vectors = test::LoadMessageVectors("script_message_vectors.py");
        // Build has one branch for each of the 15 names, so a vector added to the script needs a
        // branch there and a new count here.
        ASSERT_EQ(m_vectors.size(), 15u);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GameTest::TearDown();
    }

    CObjectSpecifier Guard() const {
        // The last argument is the creature's local id. It makes the specifier carry an object
        // reference of its own, which has to be translated on the way out and back, and which the
        // refusal test then spoils.
        CObjectSpecifier s(2, 1, 3, 4, 5, 1, 0x11, m_nLocal);
        s.m_name = "Guard";
        s.m_functions[0] = 1;
        s.m_functions[1] = 2;
        return s;
    }
    CScriptAction FullAction() const {
        // The negative coordinate and parameter show whether signs survive the trip. The specifier
        // set below puts a second copy of the creature's reference into the packet, after the
        // target's.
        CScriptAction a(7, CPosition{100, -50}, 1, -2);
        a.m_parameter3 = 3;
        a.m_actorSpecifier = Guard();
        a.m_text1 = "GLOBAL";
        a.m_text2 = "Var";
        return a;
    }
    // The message each vector was made from.
    std::unique_ptr<CEngineMessage> Build(const std::string& name) const {
        const int32_t t = m_nLocal;
        if (name == "insert_action_empty") return std::make_unique<CMessageInsertAction>(CScriptAction(), t, t);
        if (name == "queue_action") return std::make_unique<CMessageQueueAction>(FullAction(), t, t);
        if (name == "clear_action_queue") return std::make_unique<CMessageClearActionQueue>(t, t);
        if (name == "interrupt_action") return std::make_unique<CMessageInterruptAction>(t, t);
        if (name == "clear_triggers") return std::make_unique<CMessageClearTriggers>(t, t);
        if (name == "stop_action") return std::make_unique<CMessageStopAction>(t, t);
        if (name == "queue_response") {
            CScriptResponse r;
            r.m_weight = 100;
            r.m_responseIndex = 2;
            r.m_blockNumber = 3;
            r.m_scriptSlot = 1;
            // One full action and one default action follow each other, so the reader must end the
            // first at the right byte to find the second. The count of 2 is what the refusal test
            // replaces.
            r.AddActionCopy(FullAction());
            r.AddActionCopy(CScriptAction());
            return std::make_unique<CMessageQueueResponse>(r, 1, 0, t, t);
        }
        if (name == "force_script_pass") return std::make_unique<CMessageForceScriptPass>(1, t, t);
        if (name == "suspend_scripts") return std::make_unique<CMessageSuspendScripts>(1, t, t);
        if (name == "set_remembered_object") return std::make_unique<CMessageSetRememberedObject>(Guard(), t, t);
        if (name == "set_trigger_object") {
            CObjectSpecifier s = Guard();
            s.m_instanceID = m_nLocal;
            return std::make_unique<CMessageSetTriggerObject>(s, 32, t, t);
        }
        if (name == "add_trigger") {
            CScriptTrigger trigger(32, Guard(), 7);
            trigger.m_flags = 4;
            trigger.m_parameter2 = 5;
            // A negative value, again to check that the sign is kept.
            trigger.m_parameter3 = -6;
            trigger.m_text1 = "T1";
            return std::make_unique<CMessageAddTrigger>(trigger, t, t);
        }
        if (name == "set_reaction_base") return std::make_unique<CMessageSetReactionBase>(11, t, t);
        if (name == "set_script") return std::make_unique<CMessageSetScript>(CResourceName("TESTSCR"), 4, t, t);
        if (name == "set_current_action_id") return std::make_unique<CMessageSetCurrentActionId>(395, t, t);
        return nullptr;
    }

    CGameSprite* m_creature = nullptr;
    int32_t m_nLocal = -1;
    std::map<std::string, test::SMessageVector> m_vectors;
};

TEST_F(ScriptMessagesTest, PayloadsMatchTheIndependentEncoderBothWaysAndTruncationsFail) {
    for (const auto& [name, vector] : m_vectors) {
        SCOPED_TRACE(name);
        std::unique_ptr<CEngineMessage> built = Build(name);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->GetSubType(), vector.subType);
        EXPECT_EQ(built->GetType(), CEngineMessage::kTypeEngine);
        EXPECT_EQ(built->GetRoute(), FindMessageClass(vector.subType)->m_nRoute);
        std::vector<uint8_t> payload;
        built->Marshal(payload);
        EXPECT_EQ(payload, vector.payload);

        // The receiver's class reads the packet and writes the same payload again.
        const std::vector<uint8_t> packet = test::MessagePacket(vector);
        std::unique_ptr<CEngineMessage> received(CreateEngineMessage(vector.subType));
        ASSERT_NE(received, nullptr) << "registered in the factory";
        ASSERT_TRUE(received->Unmarshal(packet));
        // The packet names the creature by owner and remote id; the local id found here shows that
        // the receiver has translated the pair.
        EXPECT_EQ(received->m_targetId, m_nLocal);
        std::vector<uint8_t> again;
        received->Marshal(again);
        EXPECT_EQ(again, vector.payload);

        for (size_t cut = 0; cut < packet.size(); ++cut) {
            std::unique_ptr<CEngineMessage> shorter(CreateEngineMessage(vector.subType));
            EXPECT_FALSE(shorter->Unmarshal(std::span(packet).first(cut))) << "cut at " << cut;
        }
        // A target that is gone sends nothing.
        built->m_targetId = -1;
        built->Marshal(payload);
        EXPECT_TRUE(payload.empty());
    }
    // Fixes the size of an insert message with a default action: a field added, dropped or widened
    // would change it.
    EXPECT_EQ(m_vectors["insert_action_empty"].payload.size(), 100u);
}

TEST_F(ScriptMessagesTest, UnknownReferencesAndCountsBeyondThePacketDropTheMessage) {
    // Unknown instance reference inside a specifier (the Guard's), then an unknown target.
    for (const char* name : {"queue_action", "set_remembered_object", "add_trigger", "set_trigger_object"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> packet = test::MessagePacket(m_vectors[name]);
        // The creature's reference as sent, low byte first: owner 5, then remote id 0x00030001.
        // The search below starts at offset 11, past the header and the target's own reference, so
        // the first refusal can come only from the copy inside the specifier.
        const uint8_t target[8] = {5, 0, 0, 0, 1, 0, 3, 0};
        // Every later copy of the reference becomes (5, 0x00030002), which nobody knows.
        for (size_t i = 3 + 8; i + 8 <= packet.size(); ++i)
            if (std::equal(target, target + 8, packet.begin() + std::ptrdiff_t(i))) packet[i + 4] = 2;
        std::unique_ptr<CEngineMessage> message(CreateEngineMessage(m_vectors[name].subType));
        EXPECT_FALSE(message->Unmarshal(packet));
        // A fresh packet, so that the target's owner is the one thing wrong with it. These
        // messages refuse an unknown target, where several of the game-state messages keep it as
        // -1.
        packet = test::MessagePacket(m_vectors[name]);
        packet[3] = 9;
        EXPECT_FALSE(std::unique_ptr<CEngineMessage>(CreateEngineMessage(m_vectors[name].subType))->Unmarshal(packet));
    }
    // The response's action count: beyond the packet, and negative.
    for (int16_t count : {int16_t(3), int16_t(30000), int16_t(-1)}) {
        std::vector<uint8_t> packet = test::MessagePacket(m_vectors["queue_response"]);
        // The count stands at packet offset 27: 3 header bytes, the 8-byte target reference and 16
        // more bytes come before it.
        const size_t at = 3 + 8 + 8 + 8;
        // Low byte first: 3 is one more than the two actions present, 30000 becomes 30 75 in hex,
        // and -1 becomes FF FF, which an unsigned reading would take for 65535.
        packet[at] = uint8_t(count);
        packet[at + 1] = uint8_t(uint16_t(count) >> 8);
        CMessageQueueResponse message;
        EXPECT_FALSE(message.Unmarshal(packet)) << count;
        // The two actions that are there may have been read before the refusal, so up to 2 is
        // allowed. A list sized from the count before reading would be larger.
        EXPECT_LE(message.m_response.m_actions.size(), 2u) << "nothing allocated by the count";
    }
}

TEST_F(ScriptMessagesTest, TheClearFirstBitRunsWhereTheMessageWasMadeAndDoesNotTravel) {
    m_creature->AddAction(CScriptAction(5));
    CScriptAction kept(6);
    // In the queue this bit carries an action through a clear: 5 has no bit and is dropped, 6
    // stays.
    kept.m_internalFlags = 1;
    m_creature->AddAction(kept);
    CScriptAction handed(8);
    // On an action handed to the message the same bit asks for the queue to be cleared first. The
    // queue goes from 5, 6 to 6, 8.
    handed.m_internalFlags = 1;
    CMessageQueueAction here(handed, m_nLocal, m_nLocal);
    here.Run();
    ASSERT_EQ(m_creature->GetActionQueue().size(), 2u);
    EXPECT_EQ(m_creature->GetActionQueue().front().m_actionID, 6);
    EXPECT_EQ(m_creature->GetActionQueue().back().m_actionID, 8);
    EXPECT_EQ(m_creature->m_interruptPending, 1);

    std::vector<uint8_t> payload;
    here.Marshal(payload);
    // Header built by hand: two fixed bytes and the subtype, the same three bytes that the offsets
    // in the other tests skip.
    std::vector<uint8_t> packet = {0xFF, 'C', CMessageQueueAction::kSubType};
    packet.insert(packet.end(), payload.begin(), payload.end());
    CMessageQueueAction received;
    ASSERT_TRUE(received.Unmarshal(packet));
    // The sender's action had the bit set, so a 0 here means that it was lost between Marshal and
    // Unmarshal. Run then just appends, which gives 6, 8, 8.
    EXPECT_EQ(received.m_action.m_internalFlags, 0);
    received.Run();
    EXPECT_EQ(m_creature->GetActionQueue().size(), 3u) << "a received copy never clears";

    CMessageInsertAction(CScriptAction(9), m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->GetActionQueue().front().m_actionID, 9);
    // Unlike the clear asked for by the bit, this one empties the queue completely, including
    // action 6, which survived before.
    CMessageClearActionQueue(m_nLocal, m_nLocal).Run();
    EXPECT_TRUE(m_creature->GetActionQueue().empty());
}

TEST_F(ScriptMessagesTest, InterruptEndsOnlyItsActionsAndStopLeavesTheWalk) {
    CMessageRouter& router = m_app->GetMessageRouter();
    m_creature->SetCurrentAction(CScriptAction(137));
    // Entering and leaving an announced action tell the other machines its id.
    router.DeleteQueuedMessages();
    // The queue was emptied just before, because making 137 the current action had itself queued
    // an announcement that would spoil the count of 2.
    CMessageInterruptAction(m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->GetCurrentAction().m_actionID, 0);
    EXPECT_EQ(router.GetQueuedCount(), 2) << "the announced id back to 0, and one stop";
    m_creature->SetCurrentAction(CScriptAction(3));
    // Counted after action 3 has been set, so that anything this queues is not put down to the
    // interrupt. An action that cannot be interrupted must stay current and add no message.
    const int queued = router.GetQueuedCount();
    CMessageInterruptAction(m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->GetCurrentAction().m_actionID, 3);
    EXPECT_EQ(router.GetQueuedCount(), queued);
    for (int16_t id : {8, 137, 139, 198, 265, 266, 267, 293, 294, 334})
        EXPECT_TRUE(CMessageInterruptAction::IsInterruptible(id)) << id;
    EXPECT_FALSE(CMessageInterruptAction::IsInterruptible(3));

    m_creature->m_sequence = 10;
    m_creature->m_pathSteps = std::make_unique<uint32_t[]>(4);
    // The step count has to match the array allocated above it, since code that walks the path
    // would go by the count.
    m_creature->m_nPathSteps = 4;
    // Delivers the stop that the first interrupt queued. Until now it has only waited, so the walk
    // set up above is what it ends: the path is freed and the sequence goes from 10 to 7.
    router.ProcessMessages();
    EXPECT_EQ(m_creature->m_sequence, 7);
    EXPECT_EQ(m_creature->m_pathSteps, nullptr);
    EXPECT_EQ(m_creature->m_bStateChanged, 1);
    // A value other than 7 and a cleared mark, so that a stop carried out by mistake would show in
    // both fields.
    m_creature->m_sequence = 4;
    m_creature->m_bStateChanged = 0;
    OpenSession(false, 2, 1);  // the creature's owner is player 5, not this machine
    CMessageStopAction(m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->m_sequence, 4);
    EXPECT_EQ(m_creature->m_bStateChanged, 0) << "only where it is owned";
}

TEST_F(ScriptMessagesTest, TheScriptStateMessagesSetTheirFields) {
    CMessageForceScriptPass(1, m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->m_runScriptsNow2, 1);
    CMessageSuspendScripts(1, m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->m_scriptsSuspended, 1);
    // Only the low byte is kept: 0x10C is 268, and without its 256 it is 0x0C.
    CMessageSetReactionBase(0x10C, m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->m_reactionBase, 0x0C);

    const CObjectSpecifier guard = Guard();
    CMessageSetRememberedObject(guard, m_nLocal, m_nLocal).Run();
    EXPECT_TRUE(m_creature->m_rememberedObjects[0].EqualsTypeAndId(guard));
    // This message changes what the creature remembers but not the record of what was sent. The
    // trigger-object message below updates both.
    EXPECT_FALSE(m_creature->m_sentRememberedObjects[0].EqualsTypeAndId(guard));
    // Pairs of trigger kind and memory slot. The ten slots all differ, so no row can pass on what
    // another row stored.
    for (auto [kind, slot] : {std::pair{2, 0}, {3, 6}, {6, 1}, {7, 9}, {32, 5}, {47, 10}, {75, 12}, {151, 11},
                              {0x401C, 8}, {99, 7}}) {
        CMessageSetTriggerObject(guard, int16_t(kind), m_nLocal, m_nLocal).Run();
        EXPECT_TRUE(m_creature->m_rememberedObjects[slot].EqualsTypeAndId(guard)) << kind;
        EXPECT_TRUE(m_creature->m_sentRememberedObjects[slot].EqualsTypeAndId(guard)) << kind;
    }
    m_creature->GetActiveStats().m_dwStateFlags |= CMessageSetTriggerObject::kStateKeepsMemory;
    // The loop above has already put the guard into slot 7, so the slot is emptied first;
    // otherwise the check could not tell a blocked write from an old one.
    m_creature->m_rememberedObjects[7] = g_nothingSpecifier;
    CMessageSetTriggerObject(guard, 99, m_nLocal, m_nLocal).Run();
    EXPECT_FALSE(m_creature->m_rememberedObjects[7].EqualsTypeAndId(guard)) << "state 0x80 keeps it";

    // Measured first, because the creature may already have triggers waiting.
    const size_t pending = m_creature->m_pendingTriggers.size();
    CMessageAddTrigger(CScriptTrigger(99, 0), m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->m_pendingTriggers.size(), pending + 1);
    CMessageClearTriggers(m_nLocal, m_nLocal).Run();
    EXPECT_TRUE(m_creature->m_pendingTriggers.empty());

    // The repeat check of a queued response.
    CScriptResponse response;
    response.m_blockNumber = 2;
    response.m_scriptSlot = 1;
    response.AddActionCopy(CScriptAction(5));
    CMessageQueueResponse(response, 1, 1, m_nLocal, m_nLocal).Run();
    // Emptied directly and not by a message, so the creature still knows which block and slot it
    // ran last. If the queue is empty after the second run, the response was turned away.
    m_creature->m_actionQueue.clear();
    CMessageQueueResponse(response, 1, 1, m_nLocal, m_nLocal).Run();
    EXPECT_TRUE(m_creature->GetActionQueue().empty()) << "same block and slot";
    // The same response with the second argument 0 skips the repeat check and is queued again.
    CMessageQueueResponse(response, 0, 1, m_nLocal, m_nLocal).Run();
    EXPECT_EQ(m_creature->GetActionQueue().size(), 1u);

    // A received script is read (the preferred type first) and installed.
    CMessageSetScript(CResourceName("NOSUCH"), 4, m_nLocal, m_nLocal).Run();
    // Kind 4 goes to script position 3. A name without a resource still installs a script that
    // bears the name but has no blocks, so the old script does not stay in place.
    ASSERT_NE(m_creature->m_scripts[3], nullptr);
    EXPECT_TRUE(m_creature->m_scripts[3]->m_resourceName.EqualsText("NOSUCH"));
    EXPECT_TRUE(m_creature->m_scripts[3]->m_blocks.empty());

    // Targets that are gone or of the wrong kind are left alone.
    auto* entity = new CGameEntity(ObjectKind::kStaticAnimation);
    int32_t plain = -1;
    GetObjectIdTable().Add(plain, entity);
    // The target is the last argument. The creature is just the source here, so its value of 1
    // must survive both runs: one aimed at an object that is not a creature, one at no object.
    CMessageSuspendScripts(0, m_nLocal, plain).Run();
    CMessageSuspendScripts(0, m_nLocal, -1).Run();
    EXPECT_EQ(m_creature->m_scriptsSuspended, 1);
}

TEST_F(ScriptMessagesTest, TheRulesHandTheirTriggersToTheRouter) {
    const size_t pending = m_creature->m_pendingTriggers.size();
    // This path queues the message and does not run it, so the creature is unchanged until the
    // router is processed.
    Game().SendAddTrigger(CScriptTrigger(99, 0), m_nLocal, m_nLocal);
    EXPECT_EQ(m_creature->m_pendingTriggers.size(), pending) << "not before the next frame";
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(m_creature->m_pendingTriggers.size(), pending + 1);
}

}  // namespace
