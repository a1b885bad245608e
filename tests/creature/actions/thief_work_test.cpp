// The thief's work on doors, containers, regions and creatures, turning undead and the modal
// states' rounds, over objects made from their records with rolls the luck statistic pins.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "core/app/engine_mode.h"
#include "game/action_bar/vel_button_array.h"
#include "game/action_bar/vel_button_array_kinds.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/message_router.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "messages/world/message_script_state.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_list.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "world/objects/area_object_common.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"
#include "writers/creature_writer.h"

namespace test {
namespace {

// Luck that pins RandomBiasedIndex (n, luck) to 0 and, negated, to n - 1.
constexpr int kLuckRollsLow = -10;

// Gives the tests small rule tables and items whose numbers are chosen to sit right at the limits
// being checked, and helpers that build a thief, read back the queued messages and find seeds. The
// tests call an action or UpdateModalState directly, then compare the return value, the last
// feedback number, the object's fields and the queue, which stays undelivered until a test calls
// ProcessMessages.
class ThiefWorkTest : public SpriteTest {
protected:
    // The order matters: the records are installed first, dimmInit follows, then the rule tables
    // load by name, and the slot groups are built last because they come from the loaded ITMSLOTS
    // table.
    void SetUp() override {
        SpriteTest::SetUp();
        g_nEngineMode = 1;
        // Strength row 0 gives force 40 (column 2 of the first table), the second table nothing.
        Install("override/STRMOD.2da", "2DA V1.0\n0\nA B C\n0 0 0 40\n");
        Install("override/STRMODEX.2da", "2DA V1.0\n0\nA B C\n0 0 0 0\n");
        // The column is the level, so a picked lock is worth 25 at level 2; the reach test asserts
        // that cell.
        Install("override/XPBonus.2da", "2DA V1.0\n0\nL1 L2\nLOCKS 15 25\nTRAPS 35 45\n");
        // By slot group: the head (0), the fists (9) and the override slot (13) are never robbed.
        Install("override/SLTSTEAL.2da", "2DA V1.0\n0\nSKILL\nG0 0\nG1 5\nG2 5\nG3 5\nG4 5\nG5 5\nG6 5\nG7 5\n"
                                         "G8 5\nG9 0\nG10 5\nG11 5\nG12 5\nG13 0\nG14 5\n");
        // SLOT is a group's first slot and LENGTH its size, so PACK covers slots 11 to 13. Its
        // GROUP 12 is the key into SLTSTEAL, where G12 gives 5.
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        // GEMA is the item that can be stolen. BAGA differs from it in the first number and CURSED
        // in the flag 0x4, and the pocket test expects a thief to pass over both.
        InstallItem("GEMA", ItemRecord(34, 0x4, false));
        InstallItem("BAGA", ItemRecord(36, 0x4, false));
        InstallItem("CURSED", ItemRecord(34, 0x0, false));
        InstallItem("MISC84", ItemRecord(34, 0x4, false));
        dimmInit();
        CRuleBook& rules = Game().GetRuleBook();
        // The name is picked by comparing addresses, with ITMSLOTS as the fallback. A table added
        // to this list needs its own branch, or it would load ITMSLOTS.
        for (CTextTable* table : {&rules.m_tabSTRMOD, &rules.m_tabSTRMODEX, &rules.m_tabXPBonus, &rules.m_tabSLTSTEAL,
                                  &rules.m_tabITMSLOTS})
            table->Load(table == &rules.m_tabSTRMOD     ? "STRMOD"
                        : table == &rules.m_tabSTRMODEX ? "STRMODEX"
                        : table == &rules.m_tabXPBonus  ? "XPBonus"
                        : table == &rules.m_tabSLTSTEAL ? "SLTSTEAL"
                                                        : "ITMSLOTS");
        // Cleared before loading so that no slots from an earlier setup remain in the groups.
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
        rules.m_nPartyBehaviour[0] = rules.m_nPartyBehaviour[1] = 1;
        // With this set, the experience asserted later is the plain XPBonus cell.
        Game().m_options.m_bNoDifficultyXPBonus = 1;
    }
    void TearDown() override {
        // The companion names are static and outlive the game object, so the name set by the
        // pocket test would otherwise reach later tests.
        CGameSprite::s_companionNames[0] = CTextString();
        SpriteTest::TearDown();
    }

    // Writes the skill to both the active and the derived statistics, so a handler finds the same
    // value in either set. Luck goes to the active set alone, and tests that need another roll
    // overwrite it there.
    CTracedSprite& Thief(int x, int y, int stat, int value, int luck = kLuckRollsLow) {
        CTracedSprite& thief = Traced(x, y);
        thief.GetActiveStats().SetStat(CCreatureStats::kStatLuck, luck);
        thief.GetActiveStats().SetStat(stat, value);
        thief.m_derivedStats->SetStat(stat, value);
        thief.m_objectSpecifier.m_EA = 2;
        return thief;
    }
    // The trigger ids queued, in order, and the subtypes of everything queued; the queue emptied.
    struct SSent {
        std::vector<int> triggers;
        std::vector<int> subtypes;
    };
    // Copies out plain numbers before deleting the messages. The messages are dropped, not
    // delivered, so whatever they would have changed does not happen; pointers taken from the
    // queue earlier are dead afterwards.
    SSent Take() {
        SSent sent;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) {
            const CEngineMessage* m = Router().GetQueued(i);
            sent.subtypes.push_back(m->GetSubType());
            if (auto* t = dynamic_cast<const CMessageAddTrigger*>(m)) sent.triggers.push_back(t->m_trigger.m_triggerID);
        }
        Router().DeleteQueuedMessages();
        return sent;
    }
    static bool Has(const std::vector<int>& list, int value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    }
    // The first seed from which the draw gives the value.
    template <class Draw>
    static uint32_t SeedFor(Draw draw, int wanted) {
        for (uint32_t seed = 1; seed < 100000; ++seed) {
            EngineSeed(seed);
            if (draw() == wanted) return seed;
        }
        ADD_FAILURE() << "no seed draws " << wanted;
        return 1;
    }
};

constexpr int kSetLock = CMessageSetLockFlags::kSubType;
constexpr int kDoorState = CMessageDoorState::kSubType;
constexpr int kChestState = CMessageContainerTrapState::kSubType;
constexpr int kRegionState = CMessageRegionState::kSubType;

// Each roll is the statistic itself (luck pins the 0-9 to 0); force is 40.
TEST_F(ThiefWorkTest, LocksAndTrapsByTheRollAgainstTheDifficulty) {
    enum EKind { kDoor, kChest, kRegion };
    struct Case {
        const char* name;
        int16_t action;
        EKind kind;
        uint32_t flags;
        int difficulty;  // the lock's or the trap's
        int skill;       // statistic 26 or 28; unused by forcing
        // It is -1 in every row: an attempt that fails ends the action just as a success does, so
        // the outcome has to be read from the feedback, the triggers and the object.
        int result;
        // The last feedback is set to -1 before each row, so -1 here means that none was given.
        int feedback;
        std::vector<int> triggers;
        std::vector<int> states;  // the state messages of those queued
        // Stays false for the lock rows on chests even where the lock message is queued, since the
        // checks below look at a chest's own fields only for trap removal.
        bool changed;             // the lock opened or the trap disarmed
    };
    // The rows straddle each limit. A roll must exceed the difficulty: 40 against 40 fails and
    // against 39 succeeds, 30 against 30 fails and 31 succeeds. Difficulty 100 holds even against
    // 200. For traps of difficulty 60, a skill of 35 is 25 short and merely fails, while 34 is 26
    // short and also sends trigger 82, or 76 for a region. That clears a door's or chest's trap
    // unless its reset flag is set; the region stays trapped.
    const Case cases[] = {
        {"forcing an unlocked door", 148, kDoor, 0, 10, 0, -1, 24, {}, {}, false},
        {"forcing difficulty 100", 148, kDoor, CGameDoor::kFlagLocked, 100, 0, -1, 25, {}, {}, false},
        {"forcing at the difficulty", 148, kDoor, CGameDoor::kFlagLocked, 40, 0, -1, 25, {}, {}, false},
        {"forcing above it", 148, kDoor, CGameDoor::kFlagLocked, 39, 0, -1, 24, {87}, {kSetLock, kDoorState}, true},
        {"forcing a chest", 148, kChest, CGameContainer::kFlagLocked, 39, 0, -1, 26, {87}, {kSetLock}, false},
        {"forcing a strong chest", 148, kChest, CGameContainer::kFlagLocked, 40, 0, -1, 27, {96}, {}, false},
        {"picking at the difficulty", 145, kDoor, CGameDoor::kFlagLocked, 30, 30, -1, 9, {96}, {}, false},
        {"picking above it", 145, kDoor, CGameDoor::kFlagLocked, 30, 31, -1, 8, {87}, {kSetLock}, true},
        {"picking difficulty 100", 145, kDoor, CGameDoor::kFlagLocked, 100, 200, -1, 49, {96}, {}, false},
        {"picking an unlocked chest", 145, kChest, 0, 30, 31, -1, -1, {}, {}, false},
        {"picking a chest", 145, kChest, CGameContainer::kFlagLocked, 30, 31, -1, 8, {87}, {kSetLock}, false},
        {"removing 25 below", 28, kDoor, 0, 60, 35, -1, 39, {95}, {}, false},
        {"removing 26 below", 28, kDoor, 0, 60, 34, -1, 39, {82, 95}, {kDoorState}, true},
        {"26 below, a resetting trap", 28, kDoor, CGameDoor::kFlagResetTrap, 60, 34, -1, 39, {82, 95}, {}, false},
        {"removing from a door", 28, kDoor, 0, 60, 61, -1, 10, {86}, {kDoorState}, true},
        {"removing difficulty 100", 28, kDoor, 0, 100, 100, -1, 39, {95}, {}, false},
        {"removing from a chest", 28, kChest, 0, 60, 61, -1, 10, {86}, {kChestState}, true},
        {"26 below a chest", 28, kChest, 0, 60, 34, -1, 39, {82, 95}, {kChestState}, true},
        {"26 below a resetting chest", 28, kChest, CGameContainer::kFlagResetTrap, 60, 34, -1, 39, {82, 95}, {}, false},
        {"removing from a region", 28, kRegion, 0, 60, 61, -1, 10, {86}, {kRegionState}, true},
        {"26 below a region", 28, kRegion, 0, 60, 34, -1, 39, {76, 95}, {}, false},
        {"a deactivated region", 28, kRegion, 0x100, 60, 61, -1, -1, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Forcing also lands on 28, with skill 0; its strength comes from the STRMOD tables, so
        // the value has no effect there.
        const int stat = c.action == 145 ? 26 : 28;
        CTracedSprite& thief = Thief(400, 300, stat, c.skill);
        thief.m_nLastFeedback = -1;
        // The base pointer is what the handler gets. Just one of the typed pointers is set per
        // row, and the checks at the end use them to tell which kind of object it was.
        CGameScriptedObject* object = nullptr;
        CGameDoor* door = nullptr;
        CGameContainer* chest = nullptr;
        CGameTrigger* region = nullptr;
        if (c.kind == kDoor) {
            door = &Door(420, 300, c.flags);
            // Both access points are 10 pixels from the thief, so whichever is chosen the action
            // runs at once instead of starting a walk.
            door->m_ptAccess1 = door->m_ptAccess2 = CPosition{410, 300};
            door->m_nLockDifficulty = uint32_t(c.difficulty);
            door->m_nTrapRemoval = int16_t(c.difficulty);
            door->m_nTrapped = c.action == 28 ? 1 : 0;
            object = door;
        } else if (c.kind == kChest) {
            chest = &Place(std::make_unique<CGameContainer>(), 420, 300);
            chest->m_dwFlags = c.flags;
            chest->m_nLockDifficulty = int16_t(c.difficulty);
            chest->m_nTrapRemoval = int16_t(c.difficulty);
            chest->m_nTrapped = 1;
            object = chest;
        } else {
            region = &Place(std::make_unique<CGameTrigger>(), 460, 300);
            // The box runs from 390 to 480 across and 290 to 320 down, so the thief at (400, 300)
            // already stands inside the region and need not move.
            region->m_rBox = CRectangle{390, 290, 480, 320};
            region->m_dwFlags = c.flags;
            region->m_nTrapRemoval = int16_t(c.difficulty);
            region->m_nTrapped = 1;
            object = region;
        }
        // Drops whatever is still queued before the action, so that the lists below hold the
        // action's messages alone.
        Router().DeleteQueuedMessages();
        thief.SetCurrentAction(CScriptAction(c.action, 0));
        const int16_t result = c.action == 148   ? thief.ForceOpenAction(object)
                               : c.action == 145 ? thief.PickLockAction(object)
                                                 : thief.RemoveTrapAction(object);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(thief.m_nLastFeedback, c.feedback);
        // Take discards the messages undelivered. The door, chest and region fields compared below
        // must therefore have been changed by the action itself, not by a message's later run.
        const SSent sent = Take();
        // Expected in every row, including those that change nothing, such as the unlocked chest
        // and the deactivated region.
        EXPECT_TRUE(Has(sent.subtypes, CMessageForceScriptPass::kSubType)) << "the object's scripts run at once";
        EXPECT_EQ(sent.triggers, c.triggers);
        // Keeps the order of the queue, so a forced door must send its lock message before its
        // door state message.
        std::vector<int> states;
        for (int s : sent.subtypes)
            if (s == kSetLock || s == kDoorState || s == kChestState || s == kRegionState) states.push_back(s);
        EXPECT_EQ(states, c.states);
        if (door != nullptr && c.action != 28) {
            // The second half covers the door that was never locked: forcing it changes nothing,
            // yet its lock bit is clear.
            EXPECT_EQ((door->m_dwFlags & CGameDoor::kFlagLocked) == 0, c.changed || (c.flags & CGameDoor::kFlagLocked) == 0);
            if (c.action == 148 && c.changed) {
                EXPECT_NE(door->m_dwFlags & CGameDoor::kFlagForced, 0u);
                EXPECT_TRUE(door->IsOpen()) << "a forced door opens";
            }
        }
        if (door != nullptr && c.action == 28) EXPECT_EQ(door->m_nTrapped == 0, c.changed);
        if (chest != nullptr && c.action == 28) EXPECT_EQ(chest->m_nTrapped == 0, c.changed);
        if (region != nullptr) EXPECT_EQ(region->m_nTrapped == 0, c.changed);
    }
}

// The return values tell the outcomes apart: 1 keeps the action running, as while walking, -1 ends
// it and -2 refuses an object of the wrong kind.
TEST_F(ThiefWorkTest, ReachAndTheWrongObjects) {
    CTracedSprite& thief = Thief(100, 100, 26, 50);
    CGameDoor& door = Door(400, 300, CGameDoor::kFlagLocked);
    door.m_ptAccess1 = door.m_ptAccess2 = CPosition{400, 300};
    door.m_nLockDifficulty = 10;
    // Far off, the thief walks to the access point first.
    thief.SetCurrentAction(CScriptAction(145, 0));
    EXPECT_EQ(thief.PickLockAction(&door), 1);
    // The handler writes the access point into the current action as the place to walk to; the
    // lock is untouched until the thief arrives.
    EXPECT_EQ(thief.m_currentAction.m_point.x, 400);
    EXPECT_NE(door.m_dwFlags & CGameDoor::kFlagLocked, 0u);
    // Four cells across and two down is cell distance 20: beyond picking, within nothing else.
    CTracedSprite& near = Thief(400 - 64, 300 - 24, 26, 50);
    near.SetCurrentAction(CScriptAction(148, 0));
    EXPECT_EQ(near.ForceOpenAction(&door), 1) << "forcing reaches cell distance 9";
    EXPECT_NE(near.PickLockAction(&door), -1) << "nor is 20 within 16";
    // Neither a creature nor nothing is a lock.
    EXPECT_EQ(near.PickLockAction(&thief), -2);
    EXPECT_EQ(near.ForceOpenAction(nullptr), -2);
    EXPECT_EQ(near.RemoveTrapAction(&thief), -2);
    // A successful pick earns the lock's experience for the party at the thief's level.
    Game().m_aPortraitIds[0] = near.m_id;
    Game().m_aPartyIds[0] = near.m_id;
    Game().m_nCharacterCount = 1;
    near.m_derivedStats->m_nLevel1 = 2;
    near.GetActiveStats().m_nLevel1 = 2;
    // Puts the thief on the access point, so this call reaches the lock instead of walking.
    near.m_pos = CPosition{400, 300};
    Router().DeleteQueuedMessages();
    EXPECT_EQ(near.PickLockAction(&door), -1);
    EXPECT_EQ(near.m_nLastFeedback, 8);
    // Starts at -1 so that a missing award cannot pass for a value. The amount is the first
    // parameter of the effect addressed to the thief.
    int32_t experience = -1;
    for (int i = 0; i < Router().GetQueuedCount(); ++i)
        if (auto* m = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(i)); m != nullptr && m->m_targetId == near.m_id)
            experience = m->m_effect->m_body.m_nParam1;
    EXPECT_EQ(experience, 25) << "XPBonus row 0 at level 2";

    // The special cursor's order names the door in its target, which the executor resolves for
    // the handler.
    door.m_dwFlags = CGameDoor::kFlagLocked;
    near.m_nLastFeedback = -1;
    near.SetCurrentAction(areaobject::ObjectOrder(145, door.m_id));
    near.ExecuteAction();
    EXPECT_EQ(near.m_nLastFeedback, 8);
    EXPECT_EQ(door.m_dwFlags & CGameDoor::kFlagLocked, 0u);

    // The container order is a party order of one attempt: a later tick goes on, an unselected
    // member may not, and nothing but a container is opened.
    CGameContainer& chest = Place(std::make_unique<CGameContainer>(), 400, 300);
    // The use point is the creature's own position, so distance plays no part in these results.
    chest.m_ptUse = near.m_pos;
    near.SetCurrentAction(CScriptAction(112, chest.m_id));
    // The three calls separate the conditions: a tick count of 1 returns 1, a first tick while
    // unselected returns -1, and a first tick while selected, with a door's id in the action,
    // returns -2.
    near.m_actionTicks = 1;
    EXPECT_EQ(near.OpenContainerAction(nullptr), 1);
    near.m_actionTicks = 0;
    near.m_bSelected = 0;
    EXPECT_EQ(near.OpenContainerAction(nullptr), -1);
    near.m_bSelected = 1;
    near.SetCurrentAction(CScriptAction(112, door.m_id));
    EXPECT_EQ(near.OpenContainerAction(nullptr), -2);
}

TEST_F(ThiefWorkTest, TurningByTheMarginOverTheRoll) {
    // Mirrors the turning's own draw and must stay in step with it. The low 15 bits are scaled to
    // 0-3: 8191 * 4 = 32764 shifts down to 0, and 8192 * 4 = 32768 to 1.
    const auto turnRoll = [] { return ((EngineRand() & 0x7FFF) * 4) >> 15; };
    struct Case {
        int margin;  // T - U
        int roll;
        int affected;
        bool destroyed;
    };
    // All twenty rows fit one rule on margin minus roll: 0 or more affects the target, 5 or more
    // destroys it. Margin 6 with roll 1 leaves 5 and destroys; with roll 2 it leaves 4 and the
    // target flees. Margin 0 works only with roll 0.
    std::vector<Case> cases;
    for (int roll = 0; roll < 4; ++roll) {
        cases.push_back({4, roll, 1, false});
        cases.push_back({6, roll, 1, roll <= 1});
        cases.push_back({8, roll, 1, true});
        cases.push_back({0, roll, roll == 0 ? 1 : 0, false});
        cases.push_back({-1, roll, 0, false});
    }
    CTracedSprite& priest = Thief(100, 100, 55, 10);
    Game().m_options.m_nRoundLength = 51;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "margin " << c.margin << " roll " << c.roll);
        CTracedSprite& husk = Traced(140, 100);
        // The priest's T is 10, so the level supplies the margin: margin 6 is level 4 and margin
        // -1 is level 11. A new target for each row keeps one turning from affecting the next.
        husk.GetActiveStats().m_nLevel1 = uint16_t(10 - c.margin);
        // Seeded after the target is made, so that nothing its creation draws can shift the roll.
        EngineSeed(SeedFor(turnRoll, c.roll));
        Router().DeleteQueuedMessages();
        EXPECT_EQ(priest.TryTurnUndead(husk), c.affected);
        const SSent sent = Take();
        // Destruction is inferred: a target that was affected but got no inserted action was not
        // sent fleeing.
        const bool destroyed = c.affected == 1 && !Has(sent.subtypes, CMessageInsertAction::kSubType);
        EXPECT_EQ(destroyed, c.destroyed);
        if (c.affected == 0) EXPECT_TRUE(sent.subtypes.empty());
    }
    // The flight lasts T rounds, at the head of the target's queue; the turned one is told.
    CTracedSprite& husk = Traced(140, 100);
    // Level 6 gives margin 4, which flees even at roll 0, so an inserted action is certain to be
    // expected here.
    husk.GetActiveStats().m_nLevel1 = 6;
    EngineSeed(SeedFor(turnRoll, 0));
    ASSERT_EQ(priest.TryTurnUndead(husk), 1);
    // Both pointers refer to messages the queue still holds, so they are good only until the queue
    // is deleted below.
    const CMessageInsertAction* flee = nullptr;
    const CMessageAddTrigger* told = nullptr;
    for (int i = 0; i < Router().GetQueuedCount(); ++i) {
        if (auto* m = dynamic_cast<const CMessageInsertAction*>(Router().GetQueued(i))) flee = m;
        if (auto* m = dynamic_cast<const CMessageAddTrigger*>(Router().GetQueued(i))) told = m;
    }
    ASSERT_NE(flee, nullptr);
    EXPECT_EQ(flee->m_action.m_actionID, 354);
    EXPECT_EQ(flee->m_action.m_parameter1, 10 * 51);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->m_trigger.m_triggerID, 8);
    EXPECT_EQ(priest.m_nLastFeedback, 56);
    Router().DeleteQueuedMessages();
    // An evil turner controls by the clear margin; an ally turner and an immune undead do nothing.
    husk.GetActiveStats().m_nLevel1 = 1;
    priest.m_objectSpecifier.m_alignment = 0x13;
    EngineSeed(SeedFor(turnRoll, 0));
    EXPECT_EQ(priest.TryTurnUndead(husk), 1);
    ASSERT_EQ(Router().GetQueuedCount(), 1);
    auto* control = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(0));
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->m_effect->m_body.m_nOpcode, 241u);
    EXPECT_EQ(control->m_effect->m_body.m_nParam2, 4);
    Router().DeleteQueuedMessages();
    husk.m_derivedStats->SetStat(187, 1);
    EXPECT_EQ(priest.TryTurnUndead(husk), 0) << "statistic 187";
    // Set back to 0 so that the next refusal can come only from the list of allies.
    husk.m_derivedStats->SetStat(187, 0);
    // The list stores the creature's id in the pointer itself; the value must not be dereferenced.
    Game().m_lstAllies.AddTail(reinterpret_cast<void*>(intptr_t(priest.m_id)));
    EXPECT_EQ(priest.TryTurnUndead(husk), 0) << "an ally of the party";
    Game().m_lstAllies.RemoveAll();
    EXPECT_EQ(Router().GetQueuedCount(), 0);
}

// The update runs on the round's tick of the creature's id; a party member at a secret door
// rolls 99 (luck pins it) against chance 10 of its class.
TEST_F(ThiefWorkTest, ModalRoundsSecretDoorsAndSearchedTraps) {
    CTracedSprite& scout = Thief(200, 200, 28, 60, 100 /* rolls 0 */);
    // Replaces the luck given to Thief, for the roll of 99 that the door rows below count on.
    scout.GetActiveStats().SetStat(CCreatureStats::kStatLuck, -100);
    Game().m_aPortraitIds[0] = scout.m_id;
    Game().m_aPartyIds[0] = scout.m_id;
    scout.m_visualRangeFactor = 14;
    scout.m_objectSpecifier.m_class = 2;
    const uint32_t round = 51;
    // A round falls due when the tick and the id leave the same remainder by 51. Three whole
    // rounds are added to show that any multiple counts. The tick is not moved again in this test,
    // so the later updates fall on a round too.
    const auto onRound = [&](CGameSprite& c) { c.m_scriptTick = uint32_t(c.m_id) % round + round * 3; };
    scout.m_scriptTick = uint32_t(scout.m_id) % round + 1;
    scout.UpdateModalState();
    EXPECT_EQ(scout.m_nModalRounds, 0u) << "not its tick";
    onRound(scout);
    scout.UpdateModalState();
    EXPECT_EQ(scout.m_nModalRounds, 1u);

    ASSERT_EQ(scout.GetSecretDoorSearchChance(), 10);
    struct Case {
        uint32_t difficulty;
        uint8_t modal;
        bool found;
    };
    // A door is found when the chance exceeds difficulty + 99 - 101. Difficulty 0 counts as 100
    // and makes that 98: chance 10 fails, while the searching state's chance of 100 succeeds.
    const Case cases[] = {
        {11, 0, true},    // 10 > 11 + 99 - 101
        {12, 0, false},   // 10 > 10 fails
        {0, 0, false},    // 0 counts as 100
        {0, 2, true},     // searching: chance 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " state " << int(c.modal));
        CGameDoor& door = Door(230, 210, CGameDoor::kFlagSecret);
        door.m_nDetectionDifficulty = c.difficulty;
        scout.m_savedFields.m_nModalState = c.modal;
        Router().DeleteQueuedMessages();
        scout.UpdateModalState();
        EXPECT_EQ((door.m_dwFlags & CGameDoor::kFlagSecretDetected) != 0, c.found);
        // The found door flashes for four rounds, 4 * 51 = 204 ticks; a missed one must not flash,
        // as that would give it away.
        EXPECT_EQ(door.m_nFlashCountdown, c.found ? int16_t(4 * round) : 0);
        // The door stays in the area, so its flags are cleared to keep it from being searched
        // again in the next row.
        door.m_dwFlags = 0;
    }
    // Searching finds a trap of its skill or below, never one of 100.
    for (int difficulty : {60, 100, 61}) {
        SCOPED_TRACE(difficulty);
        CGameDoor& door = Door(230, 210, CGameDoor::kFlagTrapDetectable);
        door.m_nTrapped = 1;
        door.m_nTrapDetection = int16_t(difficulty);
        scout.m_savedFields.m_nModalState = 2;
        scout.m_nLastFeedback = -1;
        Router().DeleteQueuedMessages();
        scout.UpdateModalState();
        const SSent sent = Take();
        EXPECT_EQ(door.m_nTrapDetected, difficulty == 60 ? 1 : 0);
        EXPECT_EQ(Has(sent.triggers, 84), difficulty == 60);
        EXPECT_EQ(scout.m_nLastFeedback == 11, difficulty == 60);
        // Takes the trap off the door that stays behind, so that a later pass cannot find it and
        // send trigger 84 for the wrong row.
        door.m_nTrapped = 0;
    }
}

TEST_F(ThiefWorkTest, SongsStealthAndHiding) {
    CTracedSprite& bard = Thief(200, 200, 27, 100, -100);
    bard.GetActiveStats().SetStat(135, 100);
    Game().m_aPortraitIds[0] = bard.m_id;
    Game().m_aPartyIds[0] = bard.m_id;
    const uint32_t round = 51;
    // Puts the creature on its round's tick; the updates below rely on this staying so.
    bard.m_scriptTick = uint32_t(bard.m_id) % round;
    // A silenced bard does not sing the class-bound song; the other song sounds all the same.
    bard.m_derivedStats->m_dwStateFlags |= 0x1000;
    for (uint8_t modal : {1, 5}) {
        bard.m_savedFields.m_nModalState = modal;
        bard.m_nLastFeedback = -1;
        bard.UpdateModalState();
        EXPECT_EQ(bard.m_nLastFeedback == 57, modal == 5) << int(modal);
        const SSent sent = Take();
        // State 5 queues four effects in a round, and the silenced state 1 none.
        EXPECT_EQ(std::count(sent.subtypes.begin(), sent.subtypes.end(), CMessageAddEffect::kSubType), modal == 5 ? 4 : 0);
    }
    bard.m_derivedStats->m_dwStateFlags = 0;

    // Hidden, a creature stays hidden while an enemy watches as long as its rolls succeed (luck
    // pins the roll to 1); not yet hidden, the watching enemy gives it away.
    CGameSprite& watcher = Creature(240, 200, 255);
    watcher.m_objectSpecifier.m_EA = 255;
    bard.GetActiveStats().SetStat(CCreatureStats::kStatLuck, 100);
    bard.m_savedFields.m_nModalState = 3;
    bard.m_bHidden = 1;
    for (int round3 = 0; round3 < 3; ++round3) {
        // Set before each call so that all three passes start from the same count of rounds.
        bard.m_nModalRounds = 2;
        bard.UpdateModalState();
        EXPECT_EQ(bard.m_bHidden, 1);
        EXPECT_EQ(bard.m_nLastFeedback, 17);
        EXPECT_EQ(bard.m_savedFields.m_nModalState, 3);
    }
    bard.m_bHidden = 0;
    bard.m_nModalRounds = 2;
    bard.UpdateModalState();
    // Only the latest feedback is kept, so the 23 for leaving the state has replaced the 13 of the
    // failure.
    EXPECT_EQ(bard.m_nLastFeedback, 23) << "the failure (13), then leaving the state";
    EXPECT_EQ(bard.m_bHidden, 0);
    EXPECT_EQ(bard.m_savedFields.m_nModalState, 0);
    EXPECT_EQ(bard.m_nStealthCountdown, 90);
    // The block runs out in 90 ticks.
    bard.m_savedFields.m_nModalState = 0;
    // Each update takes one off the countdown even with no modal state active, so 89 calls bring
    // 90 down to 1.
    for (int tick = 0; tick < 89; ++tick) bard.UpdateModalState();
    EXPECT_EQ(bard.m_nStealthCountdown, 1);
    bard.UpdateModalState();
    EXPECT_EQ(bard.m_nStealthCountdown, 0);
    Take();
    // Moved far away, because a watching enemy would make the first hide below fail whatever the
    // roll.
    watcher.m_pos = CPosition{2000, 2000};

    // A roll of 100 never hides, whatever the skill; a lower one does.
    bard.GetActiveStats().SetStat(27, 1000);
    bard.GetActiveStats().SetStat(CCreatureStats::kStatLuck, -100);
    // HideAction returns -1 for success and failure alike; the feedback, 17 or 13, and the hidden
    // flag tell which it was.
    EXPECT_EQ(bard.HideAction(nullptr), -1);
    EXPECT_EQ(bard.m_nLastFeedback, 13);
    EXPECT_EQ(bard.m_bHidden, 0);
    bard.GetActiveStats().SetStat(CCreatureStats::kStatLuck, 0);
    EngineSeed(1);
    EXPECT_EQ(bard.HideAction(nullptr), -1);
    EXPECT_EQ(bard.m_nLastFeedback, 17);
    EXPECT_EQ(bard.m_bHidden, 1);
    EXPECT_EQ(bard.m_savedFields.m_nModalState, 3);
    // The hiding's effect makes it invisible.
    EXPECT_EQ(bard.GetActiveStats().m_dwStateFlags & 0x10, 0u);
    // HideAction only queues the invisibility effect, so the state bit appears once the messages
    // have run. Dropping it goes through the queue as well.
    Router().ProcessMessages();
    EXPECT_NE(bard.GetActiveStats().m_dwStateFlags & 0x10, 0u);
    bard.DropInvisibility();
    Router().ProcessMessages();
    // Locked in combat as the first selected creature, the attempt ends without effect; another
    // creature's lock does not hold it.
    bard.m_bHidden = 0;
    // Put back by hand, so that the checks below see the result of a new attempt and not what the
    // last one left.
    bard.m_savedFields.m_nModalState = 0;
    bard.m_nLastFeedback = -1;
    Game().m_bCombatLock = 1;
    Game().m_selectedGroup.AddMember(bard);
    EngineSeed(1);
    EXPECT_EQ(bard.HideAction(nullptr), -1);
    EXPECT_EQ(bard.m_nLastFeedback, -1);
    EXPECT_EQ(bard.m_bHidden, 0);
    EXPECT_EQ(bard.m_savedFields.m_nModalState, 0);
    // The combat lock stays on. Leaving the selection is the one thing that changes, so the hide
    // that now works shows that the lock applies through the selection.
    Game().m_selectedGroup.RemoveMember(bard);
    EngineSeed(1);
    EXPECT_EQ(bard.HideAction(nullptr), -1);
    EXPECT_EQ(bard.m_bHidden, 1);
    Router().ProcessMessages();
    EXPECT_NE(bard.GetActiveStats().m_dwStateFlags & 0x10, 0u);
    Game().m_bCombatLock = 0;
}

// A creature that hides is invisible once its effects are processed: the enemy that saw it no
// longer does, until a door or the stealth button turned off shows it again.
TEST_F(ThiefWorkTest, AHiddenCreatureIsUnseenUntilItShowsItself) {
    CTracedSprite& thief = Traced(200, 200);
    SCreatureFile file;
    file.HitPoints(10, 10).Identity(2, 1, 1, 4, 0, 1, 0x11).Level(3, 10);
    ASSERT_TRUE(thief.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
    // Marks the effects as changed before RefreshState, so the statistics and state flags are
    // worked out anew from the loaded record and its effects.
    thief.m_bEffectsChanged = 1;
    thief.RefreshState();
    CGameSprite& watcher = Creature(240, 200, 255);
    CScriptTrigger sees(0x401C, 0);
    sees.m_specifier = CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, thief.m_id);
    // Confirms that the enemy sees the thief to begin with; without it, the unseen result later
    // could have some other cause.
    ASSERT_TRUE(watcher.EvaluateStatusTrigger(sees));

    const auto hide = [&] {
        // Out of the enemy's sight, which a first hide needs.
        watcher.m_pos = CPosition{2000, 2000};
        // Set on each call, since a refresh lies between one hide and the next.
        thief.GetActiveStats().SetStat(27, 1000);
        thief.GetActiveStats().SetStat(CCreatureStats::kStatLuck, 0);
        EngineSeed(1);
        EXPECT_EQ(thief.HideAction(nullptr), -1);
        EXPECT_EQ(thief.m_bHidden, 1);
        EXPECT_EQ(thief.m_savedFields.m_nModalState, 3);
        Router().ProcessMessages();
        // Refreshes after the effect has arrived, so the invisibility must also survive a rebuild
        // of the state.
        thief.m_bEffectsChanged = 1;
        thief.RefreshState();
        // Back to the spot from which it saw the thief, so that distance cannot explain why the
        // trigger now fails.
        watcher.m_pos = CPosition{240, 200};
        EXPECT_NE(thief.GetActiveStats().m_dwStateFlags & 0x10, 0u);
        EXPECT_FALSE(watcher.EvaluateStatusTrigger(sees));
    };
    hide();
    thief.DropInvisibility();
    Router().ProcessMessages();
    EXPECT_EQ(thief.GetActiveStats().m_dwStateFlags & 0x10, 0u);
    EXPECT_TRUE(watcher.EvaluateStatusTrigger(sees));

    hide();
    Game().m_selectedGroup.AddMember(thief);
    CVelButtonArray& bar = Game().GetButtonArray();
    bar.m_kinds[0] = action_bar::kStealth;
    // Pressing the stealth button while the selected creature is in state 3 turns the state off,
    // and the queued messages then lift the invisibility.
    ASSERT_TRUE(bar.OnLButtonPressed(0));
    Router().ProcessMessages();
    EXPECT_EQ(thief.m_savedFields.m_nModalState, 0);
    EXPECT_EQ(thief.GetActiveStats().m_dwStateFlags & 0x10, 0u);
    EXPECT_TRUE(watcher.EvaluateStatusTrigger(sees));
    Game().m_selectedGroup.RemoveMember(thief);
}

// A good turner's round turns a creature of the class that answers to alignment when it is evil:
// it panics for the turning's seconds, and the cure of panic ends it at once.
TEST_F(ThiefWorkTest, ATurnedCreatureOfTheOtherSidePanicsUntilTheTurningEndsOrItIsCured) {
    CTracedSprite& priest = Thief(200, 200, 55, 20);
    priest.m_objectSpecifier.m_alignment = 0x11;
    priest.m_savedFields.m_nModalState = 4;
    CTracedSprite& turned = Traced(230, 200);
    SCreatureFile file;
    // Class 207 with the evil alignment 0x13, against the priest's good 0x11. The same class is
    // passed to GetAverageLevel below to work out the duration.
    file.HitPoints(10, 10).Identity(255, 1, 1, 207, 0, 1, 0x13).Level(3, 10);
    ASSERT_TRUE(turned.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
    const auto refresh = [&] {
        turned.m_bEffectsChanged = 1;
        turned.RefreshState();
    };
    // One full turning: an empty queue, the priest's own tick, the update, delivery of the
    // effects, then a refresh so that the panic shows in the state flags.
    const auto turn = [&] {
        Router().DeleteQueuedMessages();
        priest.m_scriptTick = uint32_t(priest.m_id) % 51;
        priest.UpdateModalState();
        EXPECT_EQ(priest.m_nLastFeedback, 74);
        Router().ProcessMessages();
        refresh();
    };
    refresh();
    ASSERT_EQ(turned.GetActiveStats().m_dwStateFlags & 0x4, 0u);
    turn();
    EXPECT_NE(turned.GetActiveStats().m_dwStateFlags & 0x4, 0u);
    const CActiveEffect* panic = turned.m_timedEffects.FindByOpcode(24);
    ASSERT_NE(panic, nullptr);
    const uint32_t end = uint32_t(panic->m_body.m_nDuration);
    // The duration field holds an end time, not a length, and a higher level shortens it: an
    // average level of 1 would give 4 + 40 * 15 = 604.
    EXPECT_EQ(end, 4u + uint32_t(41 - turned.GetActiveStats().GetAverageLevel(207)) * 15u);
    // The limit is exact: at end - 1 the panic still holds, and at end the refresh removes both
    // the state bit and the effect.
    Game().m_worldTimer.m_gameTime = end - 1;
    refresh();
    EXPECT_NE(turned.GetActiveStats().m_dwStateFlags & 0x4, 0u);
    Game().m_worldTimer.m_gameTime = end;
    refresh();
    EXPECT_EQ(turned.GetActiveStats().m_dwStateFlags & 0x4, 0u);
    EXPECT_EQ(turned.m_timedEffects.FindByOpcode(24), nullptr);

    turn();
    ASSERT_NE(turned.GetActiveStats().m_dwStateFlags & 0x4, 0u);
    CEffectBlock cure;
    // Opcode 161 is the cure. The game clock has not moved since the second turning, so the panic
    // can end here only through the cure.
    InitEffectRecord(cure, 161);
    cure.m_nTiming = 1;
    turned.AddEffect(CActiveEffect::Create(cure, priest.m_pos, priest.m_id, CActiveEffect::kNoPoint, -1),
                     CGameSprite::kTimedEffects, 0, 1);
    refresh();
    EXPECT_EQ(turned.GetActiveStats().m_dwStateFlags & 0x4, 0u);
    EXPECT_EQ(turned.m_timedEffects.FindByOpcode(24), nullptr);
    // The effect 142 with parameter 36 that goes with the panic must be removed too, not just the
    // panic.
    EXPECT_EQ(turned.m_timedEffects.FindByOpcode(142, 36), nullptr);
}

// Slots of the fixture's table: head 0 (never robbed), belt 1, pack 11-13 (skill 5 each).
TEST_F(ThiefWorkTest, PocketsByTheSlotTableTheScanAndTheOwners) {
    CTracedSprite& thief = Thief(200, 200, 29, 200);
    Game().m_aPortraitIds[0] = thief.m_id;
    Game().m_aPartyIds[0] = thief.m_id;
    CTracedSprite& clerk = Traced(210, 200);
    clerk.m_objectSpecifier.m_EA = 128;
    thief.m_objectSpecifier.m_EA = 2;
    const int count = clerk.m_inventory.GetSlotCount();
    // Draw 1: the theft's roll, draw 2: the start slot, draw 3: the gold's one in three.
    const auto start = [&] {
        const int r = EngineRand();
        const int slot = RandomBelow(count);
        return r > 32440 ? -1 : slot;
    };
    // Clears both inventories between rows, so neither an unstolen item nor loot already in the
    // thief's pack affects the next scan.
    const auto empty = [&](CGameSprite& c) {
        for (int s = 0; s < c.m_inventory.GetSlotCount(); ++s) c.m_inventory[s] = nullptr;
    };
    struct Case {
        const char* name;
        int startSlot;
        std::vector<std::pair<int, const char*>> items;
        int feedback;
        int robbed;  // the slot the removal names, -1 none
    };
    // From 13 the scan goes down, passes the BAGA in 12 and takes 11; the gem in slot 1 is never
    // reached. From 12 it goes up and takes 13, not 11. In the third row slot 0 has skill 0 and
    // the other two items cannot be taken, so the scan comes round empty.
    const Case cases[] = {
        {"odd start: downward", 13, {{11, "GEMA"}, {12, "BAGA"}, {1, "GEMA"}}, 35, 11},
        {"even start: upward", 12, {{11, "GEMA"}, {13, "GEMA"}}, 35, 13},
        {"a full circle finds nothing", 13, {{0, "GEMA"}, {12, "BAGA"}, {11, "CURSED"}}, 33, -1},
        {"the companion's own item", 13, {{11, "MISC84"}}, 33, -1},
    };
    // The two names differ only in case, and the row with the companion's own item expects them to
    // match.
    CGameSprite::s_companionNames[0] = CTextString("Clerk Oswin");
    clerk.m_storedStats.m_nNameStrRef = uint32_t(-1);
    clerk.m_name = CTextString("clerk oswin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        empty(clerk);
        empty(thief);
        for (auto [slot, name] : c.items) PutItem(clerk, slot, name);
        // The items are placed before seeding, so the theft begins with the seed's first draw.
        EngineSeed(SeedFor(start, c.startSlot));
        thief.m_nLastFeedback = -1;
        Router().DeleteQueuedMessages();
        EXPECT_EQ(thief.PickPocketAction(&clerk), -1);
        EXPECT_EQ(thief.m_nLastFeedback, c.feedback);
        int robbed = -1;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (auto* m = dynamic_cast<const CMessageRemoveSlotItem*>(Router().GetQueued(i))) robbed = m->m_nSlot;
        EXPECT_EQ(robbed, c.robbed);
    }
    // Anyone else may be robbed of it.
    clerk.m_name = CTextString("Someone");
    empty(clerk);
    PutItem(clerk, 11, "MISC84");
    EngineSeed(SeedFor(start, 13));
    EXPECT_EQ(thief.PickPocketAction(&clerk), -1);
    EXPECT_EQ(thief.m_nLastFeedback, 35);
    // The thief's slots were emptied in the last row and nothing was stolen then, so this item is
    // the one just taken. It arrives without any messages being processed.
    EXPECT_NE(thief.m_inventory[11], nullptr) << "the loot in the party thief's pack";

    // Resistance 255 is never robbed in modes 1 and 2, and a noticed theft is reported.
    Take();
    clerk.GetActiveStats().SetStat(29, 255);
    // A skill of 1000 shows that the resistance of 255 refuses the theft outright instead of being
    // outbid.
    thief.GetActiveStats().SetStat(29, 1000);
    for (int mode : {1, 2}) {
        g_nEngineMode = mode;
        thief.m_nLastFeedback = -1;
        EngineSeed(7);
        EXPECT_EQ(thief.PickPocketAction(&clerk), -1);
        EXPECT_EQ(thief.m_nLastFeedback, 32);
        const SSent sent = Take();
        EXPECT_TRUE(Has(sent.triggers, 2)) << "the victim is alerted";
        EXPECT_FALSE(Has(sent.subtypes, CMessageRemoveSlotItem::kSubType));
    }
    // An enemy is no mark.
    clerk.m_objectSpecifier.m_EA = 255;
    // An enemy is refused with -2 before any theft, unlike the -1 of an attempt that was made and
    // failed.
    EXPECT_EQ(thief.PickPocketAction(&clerk), -2);
    EXPECT_EQ(thief.m_nLastFeedback, 31);
}

}  // namespace
}  // namespace test
