// Effects on doors, containers and regions: what each opcode changes and sends, and that every
// effect handed over is deleted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "creature/drawing/game_animation_actor.h"
#include "effects/active_effect.h"
#include "messages/creature/message_action_queue.h"
#include "messages/display/message_display.h"
#include "messages/display/message_shake_screen.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_area_effects.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "world/objects/area_object_effects.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"
#include "world/scripted_fixture.h"
#include "writers/creature_writer.h"

namespace test {
namespace {

// Counts its deletions, so that a path that forgets the effect shows.
int s_nEffectsDeleted = 0;
// Stands in for a real effect in each test here. The constructor fills the opcode and two
// parameters; a test that needs a resource, timing, duration or target sets it on m_body before
// handing the effect over.
class CCountedEffect : public CActiveEffect {
public:
    CCountedEffect(int32_t opcode, int32_t param1, int32_t param2) {
        m_body.m_nOpcode = opcode;
        m_body.m_nParam1 = param1;
        m_body.m_nParam2 = param2;
    }
    // Overrides a virtual destructor, so the count also rises when the code under test deletes the
    // effect through a base pointer.
    ~CCountedEffect() override { ++s_nEffectsDeleted; }
};

class AreaObjectEffectsTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        s_nEffectsDeleted = 0;
    }
    // The difficulty decides whether an unlock effect works: the cases below open a door at 40 and
    // refuse one at 100.
    CGameDoor& LockedDoor(uint32_t difficulty) {
        CGameDoor& door = Door(175, 124, CGameDoor::kFlagLocked | CGameDoor::kFlagTrapDetectable);
        door.m_nLockDifficulty = difficulty;
        return door;
    }
    // An empty key name makes a keyless chest, which matters at difficulty 100: without a key the
    // chest still unlocks, with one it stays locked.
    CGameContainer& LockedChest(int16_t difficulty, const char* key) {
        CGameContainer& chest = Place(std::make_unique<CGameContainer>(), 300, 200);
        chest.m_dwFlags = CGameContainer::kFlagLocked;
        chest.m_nLockDifficulty = difficulty;
        chest.m_key = CResourceName(key);
        return chest;
    }
    CGameTrigger& Region(uint32_t flags) {
        CGameTrigger& region = Place(std::make_unique<CGameTrigger>(), 400, 300);
        region.m_dwFlags = flags;
        return region;
    }
    // Hands the effect over from the caster; true when it was deleted in the call.
    bool Apply(CGameScriptedObject& object, CCountedEffect* effect, int32_t casterId = -1) {
        // The caster's id travels as the effect's source; -1 stands for no caster. Find-traps and
        // cast-spell effects need a real one, since their messages name it.
        effect->m_nSourceId = casterId;
        // The count is taken after the effect was built and just before the hand-over. The effect
        // may be gone once AddEffect returns, so nothing reads it afterwards and the counter alone
        // tells what happened.
        const int before = s_nEffectsDeleted;
        object.AddEffect(effect, 1, 0, 1);
        // Exactly one more deletion is asked for, so an effect that was kept and one that took
        // another with it both give false.
        return s_nEffectsDeleted == before + 1;
    }
    // The subtypes queued since the last call, in order.
    std::vector<int> Sent() {
        // Looks at the queue without emptying it. The result lists whatever is still queued, so
        // the tables delete the queue at the end of each case to keep one case's messages out of
        // the next.
        std::vector<int> subtypes;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) subtypes.push_back(Router().GetQueued(i)->GetSubType());
        return subtypes;
    }
    // Finds the first queued message of type T by its dynamic type, or null when there is none.
    // The router keeps ownership, so the pointer must be used before the queue is run or deleted.
    template <class T>
    const T* FirstQueued() {
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (auto* m = dynamic_cast<const T*>(Router().GetQueued(i))) return m;
        return nullptr;
    }
};

constexpr int kLine = CMessageDisplayStringRef::kSubType;
constexpr int kLock = CMessageSetLockFlags::kSubType;
constexpr int kDoorState = CMessageDoorState::kSubType;
constexpr int kChestState = CMessageContainerTrapState::kSubType;
constexpr int kOpenDoor = CMessageSetDoorOpen::kSubType;

// Each case hands an unlock effect to a new door or chest, compares the messages sent at once,
// then runs the queue and looks at the lock bit. The two stages are separate because most of the
// unlocking happens when the messages run, not in AddEffect.
TEST_F(AreaObjectEffectsTest, KnockOnDoorsAndContainersByDifficultyAndEngineMode) {
    struct Case {
        const char* name;
        bool door;
        int difficulty;
        const char* key;
        uint32_t lockpick;
        int mode;
        std::vector<int> sent;
        int32_t text;           // the line's text, 0 for none
        bool lockedAfterRun;    // once the queued messages have run
    };
    const Case cases[] = {
        {"door, difficulty 100", true, 100, "", 0, 3, {kLine, kLock}, kTextMagicCannotUnlock, true},
        {"door, difficulty 100, own text", true, 100, "", 0x1234, 3, {kLine, kLock}, 0x1234, true},
        {"keyless chest, difficulty 100", false, 100, "", 0xFFFFFFFFu, 3, {kLock, kChestState}, 0, false},
        {"keyed chest, difficulty 100", false, 100, "CHESTKEY", 0xFFFFFFFFu, 3, {kLine}, kTextMagicCannotUnlock, true},
        {"door, mode 3", true, 40, "", 0, 3, {kDoorState}, 0, false},
        {"door, mode 1: it opens", true, 40, "", 0, 1, {kOpenDoor}, 0, false},
        {"chest, mode 3", false, 40, "", 0xFFFFFFFFu, 3, {kChestState}, 0, false},
        {"chest, mode 1", false, 40, "", 0xFFFFFFFFu, 1, {kChestState}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_nEngineMode = c.mode;
        CGameScriptedObject* object = nullptr;
        // Doors and containers each declare their own flags field, so a pointer to it lets the
        // checks after the branch serve both kinds.
        uint32_t* flags = nullptr;
        if (c.door) {
            CGameDoor& door = LockedDoor(uint32_t(c.difficulty));
            // Only doors take the lockpick text from the table. With 0 a refused door shows the
            // general text, with 0x1234 it shows that one instead.
            door.m_nLockpickString = c.lockpick;
            object = &door, flags = &door.m_dwFlags;
        } else {
            CGameContainer& chest = LockedChest(int16_t(c.difficulty), c.key);
            object = &chest, flags = &chest.m_dwFlags;
        }
        const uint32_t lockBit = c.door ? CGameDoor::kFlagLocked : CGameContainer::kFlagLocked;
        EXPECT_TRUE(Apply(*object, new CCountedEffect(kOpcodeUnlock, 0, 0)));
        std::vector<int> sent = Sent();
        // Sent() saw just the lock message for this chest. The state message appears when that one
        // runs, so the queue is run once here and the entry appended to match the table's two-step
        // list.
        if (c.difficulty == 100 && !c.door && !*c.key) {
            // The keyless chest sends its lock flags; their run sends its state.
            Router().ProcessMessages();
            sent.push_back(kChestState);
        }
        EXPECT_EQ(sent, c.sent);
        // The line has to be read before the queue runs below. A case without a line must have 0
        // as its text, so a missing line cannot pass unnoticed.
        if (const auto* line = FirstQueued<CMessageDisplayStringRef>()) {
            EXPECT_EQ(line->m_nTextRef, c.text);
            EXPECT_EQ(line->m_nNameColour, 0u);
            EXPECT_EQ(line->m_nTextColour, 0xD7C8A0u);
        } else {
            EXPECT_EQ(c.text, 0);
        }
        // The countdown is read while the messages are still waiting, so the flash must have been
        // started by AddEffect itself.
        if (c.door && c.mode == 3 && c.difficulty < 100) EXPECT_EQ(static_cast<CGameDoor*>(object)->m_nFlashCountdown, 100);
        // Running a message can queue another, as the lock flags do with the chest state; the
        // second pass delivers those follow-ups before the lock bit is judged.
        Router().ProcessMessages();
        Router().ProcessMessages();
        EXPECT_EQ((*flags & lockBit) != 0, c.lockedAfterRun);
        if (c.door && c.mode == 1) EXPECT_TRUE(static_cast<CGameDoor*>(object)->IsOpen());
        // Clears what the two passes may have left, so that the next case's Sent() starts from an
        // empty queue.
        Router().DeleteQueuedMessages();
    }
}

// A trap that is already known flashes without any message. An unknown one is found when its
// difficulty is low enough, 10 in these rows against 100, and when a door or region also carries
// its detectable flag; a container is not asked for one.
TEST_F(AreaObjectEffectsTest, FindTrapsFlashesAKnownTrapFindsAnEasyOneAndLeavesAHardOne) {
    CGameSprite& caster = Creature(100, 100, 2);
    struct Case {
        const char* name;
        int kind;  // 0 door, 1 container, 2 region
        int16_t detected;
        int16_t difficulty;
        uint32_t flags;
        bool found;
        std::vector<int> sent;
    };
    // Local names for the two subtypes that no other test here needs. In the table a found trap
    // sends the trigger first, then the line, then the state: twice for doors and containers, once
    // for regions.
    const int kRegionState = CMessageRegionState::kSubType, kTrigger = CMessageAddTrigger::kSubType;
    const Case cases[] = {
        {"detected door: flash only", 0, 1, 0, CGameDoor::kFlagTrapDetectable, false, {}},
        {"door of difficulty 100", 0, 0, 100, CGameDoor::kFlagTrapDetectable, false, {}},
        {"door not detectable", 0, 0, 10, 0, false, {}},
        {"door", 0, 0, 10, CGameDoor::kFlagTrapDetectable, true, {kTrigger, kLine, kDoorState, kDoorState}},
        {"container: no detectable bit asked", 1, 0, 10, 0, true,
         {kTrigger, kLine, kChestState, kChestState}},
        {"container of difficulty 100", 1, 0, 100, 0, false, {}},
        {"region", 2, 0, 10, CGameTrigger::kFlagTrapDetectable, true, {kTrigger, kLine, kRegionState}},
        {"inert region", 2, 0, 10, CGameTrigger::kFlagTrapDetectable | CGameTrigger::kFlagInactive, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameScriptedObject* object = nullptr;
        // As with the flags above, the three kinds keep these fields separately, so each branch
        // points them at its own object for the shared checks.
        int16_t* detected = nullptr;
        int16_t* flash = nullptr;
        if (c.kind == 0) {
            CGameDoor& door = Door(175, 124, c.flags);
            door.m_nTrapped = 1, door.m_nTrapDetected = c.detected, door.m_nTrapDetection = c.difficulty;
            object = &door, detected = &door.m_nTrapDetected, flash = &door.m_nFlashCountdown;
        } else if (c.kind == 1) {
            CGameContainer& chest = Place(std::make_unique<CGameContainer>(), 300, 200);
            chest.m_dwFlags = c.flags;
            chest.m_nTrapped = 1, chest.m_nTrapDetected = c.detected, chest.m_nTrapDetection = c.difficulty;
            object = &chest, detected = &chest.m_nTrapDetected, flash = &chest.m_nFlashCountdown;
        } else {
            CGameTrigger& region = Region(c.flags);
            region.m_nTrapped = 1, region.m_nTrapDetected = c.detected, region.m_nTrapDetection = c.difficulty;
            object = &region, detected = &region.m_nTrapDetected, flash = &region.m_nFlashCountdown;
        }
        EXPECT_TRUE(Apply(*object, new CCountedEffect(kOpcodeFindTraps, 0, 0), caster.m_id));
        EXPECT_EQ(Sent(), c.sent);
        // The queue has not been run at this point, so detection and flash are set directly by the
        // call. The first row shows the known trap: detected stays 1 and the flash becomes 400
        // although found is false; the door of difficulty 100 keeps 0 for both.
        EXPECT_EQ(*detected, c.found || c.detected ? 1 : 0);
        EXPECT_EQ(*flash, c.found || c.detected ? 400 : 0);
        if (c.found) {
            const auto* trigger = FirstQueued<CMessageAddTrigger>();
            ASSERT_NE(trigger, nullptr);
            EXPECT_EQ(trigger->m_trigger.m_triggerID, kTriggerTrapFound);
            // The trigger is addressed to the trapped object and names the caster as its source,
            // so the object can learn who found its trap.
            EXPECT_EQ(trigger->m_sourceId, caster.m_id);
            EXPECT_EQ(trigger->m_targetId, object->m_id);
            EXPECT_EQ(FirstQueued<CMessageDisplayStringRef>()->m_nTextRef, kTextTrapFound);
        }
        Router().DeleteQueuedMessages();
    }

    // Without the trap-message bit of the effect-text option the line stays away.
    Game().m_options.m_nEffectTextLevel &= ~kTrapMessageOption;
    CGameDoor& quiet = Door(175, 124, CGameDoor::kFlagTrapDetectable);
    quiet.m_nTrapped = 1;
    EXPECT_TRUE(Apply(quiet, new CCountedEffect(kOpcodeFindTraps, 0, 0), caster.m_id));
    EXPECT_EQ(FirstQueued<CMessageDisplayStringRef>(), nullptr);
    // The option silences the text and nothing else: the trap still counts as found.
    EXPECT_EQ(quiet.m_nTrapDetected, 1);
}

TEST_F(AreaObjectEffectsTest, SummoningPlacesTheCreatureAndOnlyATimedOneCarriesItsUnsummoning) {
    SCreatureFile file;
    file.HitPoints(10, 10).Identity(2, 0, 0, 0, 0, 0, 0);
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(file);
    Install("override/SUMMON1.cre", std::string(bytes.begin(), bytes.end()));
    // Repeated after Install so that the new creature file is known to the catalog before an
    // effect asks for it by name.
    dimmInit();
    CGameDoor& door = Door(175, 124, 0);
    // Timing 1 must leave the creature without an unsummon effect, timing 0 must give it one.
    for (int timing : {1, 0}) {
        SCOPED_TRACE(timing);
        auto* effect = new CCountedEffect(kOpcodeSummonCreature, 0, 0);
        effect->m_body.m_resource = CResourceName("SUMMON1");
        effect->m_body.m_nTiming = timing;
        // The duration is written as a point in game time, 900 units after the current one, rather
        // than as a length.
        effect->m_body.m_nDuration = int32_t(Game().GetGameTime()) + 15 * 60;
        // Each at its own point: the first one's footprint stays on the search map.
        const CPosition point = timing == 1 ? CPosition{320, 240} : CPosition{480, 360};
        effect->m_body.m_nTargetX = point.x, effect->m_body.m_nTargetY = point.y;
        // The door merely receives the effect. The creature has to appear at the target point,
        // well away from the door at 175, 124.
        EXPECT_TRUE(Apply(door, effect));
        // The queue is run and the object lists are brought up to date before the search below,
        // which sees only what the layer lists hold.
        Router().ProcessMessages();
        m_area->UpdateObjectLists();
        CGameSprite* summoned = nullptr;
        // The search does not stop at the first creature it meets, so it relies on there being
        // just one in the area; the removal at the end of each round keeps that true for the
        // second.
        for (const CPointerList& list : m_area->m_lLayer)
            for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
                CGameEntity* object = FindObjectById(LayerId(list.GetNext(p)));
                if (object != nullptr && object->GetObjectType() == ObjectKind::kCreature)
                    summoned = static_cast<CGameSprite*>(object);
            }
        ASSERT_NE(summoned, nullptr);
        EXPECT_EQ(summoned->GetObjectSpecifier().m_EA, 255) << "parameter 2 of 0";
        EXPECT_TRUE(summoned->m_pos.EqualsXY(point.x, point.y)) << "the open cell of the target point";
        EXPECT_EQ(summoned->m_timedEffects.ContainsOpcode(kOpcodeUnsummon), timing != 1);
        // The summoned creature was made by the effect and not through Place(), so the test has to
        // take it away itself.
        summoned->RemoveAndDelete();
        m_area->UpdateObjectLists();
    }
}

TEST_F(AreaObjectEffectsTest, UnknownOpcodesAndOpcodesOfOtherKindsAreDeletedWithoutEffect) {
    // Difficulty 10 without a key would open to a real unlock effect, so a lock bit that is still
    // set below shows that the opcodes did nothing.
    CGameDoor& door = LockedDoor(10);
    CGameContainer& chest = LockedChest(10, "");
    CGameTrigger& region = Region(0);
    // A trapped region gives the last check a meaning: the undetected state must survive opcodes
    // that are not about traps.
    region.m_nTrapped = 1;
    const std::vector<std::pair<CGameScriptedObject*, int32_t>> cases = {
        {&door, 12}, {&chest, 999}, {&region, 17}, {&region, kOpcodeUnlock}, {&door, kOpcodeShakeView},
        {&chest, kOpcodeShakeView}, {&door, kOpcodeApplyEffectFile},  // no such effect file
    };
    for (const auto& [object, opcode] : cases) {
        SCOPED_TRACE(opcode);
        // Being ignored does not release the object from its duty: the effect must still be
        // deleted within the call, and no message may be queued.
        EXPECT_TRUE(Apply(*object, new CCountedEffect(opcode, 0, 0)));
        EXPECT_EQ(Router().GetQueuedCount(), 0);
    }
    EXPECT_EQ(door.m_dwFlags & CGameDoor::kFlagLocked, CGameDoor::kFlagLocked);
    EXPECT_EQ(chest.m_dwFlags & CGameContainer::kFlagLocked, CGameContainer::kFlagLocked);
    EXPECT_EQ(region.m_nTrapDetected, 0);
}

TEST_F(AreaObjectEffectsTest, RegionsShakeTheViewAndEveryKindSendsItsCastsAndAreaClearing) {
    CGameSprite& caster = Creature(100, 100, 2);
    CGameTrigger& region = Region(0);
    // Parameter 1 is 0x0305, with 3 in the high byte and 5 in the low one. Both amplitudes come
    // out with size 5, so the low byte feeds them, and the duration of 4 becomes 4 * 15 = 60.
    auto* shake = new CCountedEffect(kOpcodeShakeView, 0x0305, 1);
    shake->m_body.m_nDuration = 4;
    EXPECT_TRUE(Apply(region, shake));
    const auto* shaking = FirstQueued<CMessageShakeScreen>();
    ASSERT_NE(shaking, nullptr);
    EXPECT_EQ(shaking->m_nDuration, 60);
    EXPECT_EQ(shaking->m_nAmplitudeX, 5);
    EXPECT_EQ(shaking->m_nAmplitudeY, -5) << "parameter 2 of 1 turns y";
    EXPECT_EQ(shaking->m_bForce, 1);
    Router().DeleteQueuedMessages();

    CGameContainer& chest = LockedChest(10, "");
    auto* cast = new CCountedEffect(kOpcodeCastSpell, 7, 0);
    cast->m_body.m_resource = CResourceName("SPWI101");
    EXPECT_TRUE(Apply(chest, cast, caster.m_id));
    const auto* queued = FirstQueued<CMessageQueueAction>();
    ASSERT_NE(queued, nullptr);
    // The chest does not cast by itself. The action goes to the caster's queue, with the chest as
    // the target of the spell and the effect's first parameter, 7, passed on as the action's.
    EXPECT_EQ(queued->m_targetId, caster.m_id);
    EXPECT_EQ(queued->m_action.m_actionID, kActionForceSpell);
    EXPECT_EQ(queued->m_action.m_parameter1, 7);
    EXPECT_EQ(queued->m_action.m_targetSpecifier.m_instanceID, chest.m_id);
    Router().DeleteQueuedMessages();

    auto* clear = new CCountedEffect(kOpcodeRemoveAreaEffects, 0, 0);
    clear->m_body.m_resource = CResourceName("CLOUDS");
    EXPECT_TRUE(Apply(chest, clear));
    const auto* clearing = FirstQueued<CMessageRemoveAreaEffects>();
    ASSERT_NE(clearing, nullptr);
    // The effect names just the table; the area name comes from where the chest stands. Both are
    // needed when the message runs, as the next test shows.
    EXPECT_EQ(clearing->m_area, CResourceName("AR0100"));
    EXPECT_EQ(clearing->m_table, CResourceName("CLOUDS"));
}

TEST_F(AreaObjectEffectsTest, ClearingTheAirRemovesTheListedKindsOfTheNamedAreaOnly) {
    // The table lists the kinds 7 and 12. An actor of kind 8 is added below as the one that must
    // stay.
    Install("override/CLOUDS.2da", "2DA V1.0\n*\n   KIND\n0  7\n1  12\n");
    dimmInit();
    // Puts an actor into the area by hand: it gets an id, its area and layer, and the list node
    // that holds its id, which a later removal relies on. Ownership is released at the end,
    // because the clearing deletes actors itself and a remaining unique_ptr would delete them
    // again.
    const auto actor = [&](int16_t value, uint8_t layer) {
        auto made = std::make_unique<CGameAnimationActor>(0, value, nullptr, CResourceName(), m_area.get(),
                                                          CPosition{0, 0}, 0, CPosition{0, 0}, int16_t(-1), 0, 0,
                                                          false, layer);
        int32_t id = -1;
        GetObjectIdTable().Add(id, made.get());
        made->m_pArea = m_area.get();
        made->m_nDrawLayer = layer;
        made->m_posLayerNode = m_area->m_lLayer[layer].AddTail(LayerEntry(id));
        return made.release();
    };
    CGameAnimationActor* cloud = actor(7, 0);
    CGameAnimationActor* high = actor(12, 1);
    CGameAnimationActor* kept = actor(8, 0);
    // The ids are copied while the actors exist, since two of the pointers are no longer valid
    // after the second message has run.
    const int32_t cloudId = cloud->m_id, highId = high->m_id, keptId = kept->m_id;
    CMessageRemoveAreaEffects elsewhere(CResourceName("AR9999"), CResourceName("CLOUDS"), -1, -1);
    elsewhere.Run();
    EXPECT_NE(FindObjectById(cloudId), nullptr) << "another area's name changes nothing here";
    CMessageRemoveAreaEffects here(CResourceName("AR0100"), CResourceName("CLOUDS"), -1, -1);
    here.Run();
    EXPECT_EQ(FindObjectById(cloudId), nullptr);
    // This actor is on layer 1 and the other on layer 0, so the clearing has to look beyond the
    // main layer.
    EXPECT_EQ(FindObjectById(highId), nullptr);
    ASSERT_NE(FindObjectById(keptId), nullptr);
    EXPECT_EQ(m_area->ClearAir(CResourceName("NOSUCH")), 0) << "a missing table lists nothing";
    // The actor that stayed is no longer held by a unique_ptr, so the test takes it out of the
    // area itself.
    kept->RemoveFromArea();
}

}  // namespace
}  // namespace test
