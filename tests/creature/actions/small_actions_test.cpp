// The small creature actions over ticks: wandering, following, stored positions and the random
// jump, the sequence and cosmetic-attack actions, the appearance copy, and leaving the area.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "animation/creature_animation.h"
#include "creature/actions/sprite_fixture.h"
#include "messages/creature/message_creature_state.h"
#include "resources/names/variable_hash.h"
#include "world/objects/game_trigger.h"
#include "writers/creature_writer.h"
#include "world/paths/path_search_request.h"

namespace {

using test::CTracedSprite;

// An animation whose frame tests, combat round code and burrowed state the test sets.
class CScriptedAnimation : public CCreatureAnimation {
public:
    bool IsFirstFrame() override { return m_bFirst; }
    bool IsLastFrame() override { return m_bLast; }
    uint8_t GetCombatRoundCode(uint8_t, uint8_t, uint8_t) override { return m_nPhase; }
    int32_t SetSequence(uint16_t sequence) override {
        m_sequences.push_back(sequence);
        return sequence;
    }
    bool m_bFirst = false;
    bool m_bLast = false;
    uint8_t m_nPhase = 0;
    std::vector<uint16_t> m_sequences;
};

class SmallActionsTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        CVelmora& view = m_area->m_cViewport;
        view.m_rView = CRectangle{0, 0, 320, 240};
        view.m_ptViewPosition = CPosition{0, 0};
    }
    int16_t Step(CGameSprite& c, const CScriptAction& action) {
        c.SetCurrentAction(action);
        return c.ExecuteAction();
    }
    // The current action run again on its next tick.
    static int16_t Again(CGameSprite& c) {
        ++c.m_actionTicks;
        return c.ExecuteAction();
    }
    static CScriptedAnimation& Animate(CGameSprite& c) {
        auto* animation = new CScriptedAnimation;
        c.m_animation.m_pAnimation.reset(animation);
        return *animation;
    }
    // The sequences the creature sent itself since the last call.
    std::vector<int> SentSequences() {
        std::vector<int> sent;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageSetSequence*>(Router().GetQueued(i))) sent.push_back(m->m_nSequence);
        Router().DeleteQueuedMessages();
        return sent;
    }
};

TEST_F(SmallActionsTest, RandomWalkingRepeatsItselfCountsDownAndLooksAround) {
    CTracedSprite& c = Traced(320, 240);
    // 410 with 0 steps once more; its copy carries -1 and ends on the next call.
    EXPECT_EQ(Step(c, Action(410, 0)), -1);
    ASSERT_FALSE(c.GetActionQueue().empty());
    const CScriptAction copy = c.GetActionQueue().back();
    EXPECT_EQ(copy.m_actionID, 410);
    EXPECT_EQ(copy.m_parameter1, -1);
    c.ClearAllActions();
    EXPECT_EQ(Step(c, copy), -1);
    EXPECT_TRUE(c.GetActionQueue().empty()) << "a spent count queues nothing";

    // 130 only ever turns and waits: the wait first, the turn, then itself.
    for (int i = 0; i < 30; ++i) {
        c.ClearAllActions();
        EXPECT_EQ(Step(c, Action(130, 0x7FFF)), -1);
        ASSERT_EQ(Ids(c), (std::vector<int>{63, 84, 130}));
        EXPECT_GE(c.GetActionQueue().front().m_parameter1, 1);
        EXPECT_LE(c.GetActionQueue().front().m_parameter1, 10);
    }

    // An order waiting cuts in before any step.
    c.ClearAllActions();
    c.SetCurrentAction(Action(85));
    c.m_interruptPending = 1;
    EXPECT_EQ(c.ExecuteAction(), 1);
    EXPECT_TRUE(c.GetActionQueue().empty());
}

TEST_F(SmallActionsTest, AWanderRadiusHoldsEveryWalkNearTheCentre) {
    CTracedSprite& c = Traced(320, 240);
    constexpr int kRadius = 40;
    c.m_moveRestrictDistance = kRadius;
    c.m_lastWalkEnd = c.m_pos;
    int walks = 0;
    for (int i = 0; i < 200; ++i) {
        c.ClearAllActions();
        const int16_t id = i % 2 == 0 ? 85 : 200;
        EXPECT_EQ(Step(c, Action(id)), -1);
        const CScriptAction& step = c.GetActionQueue().front();
        if (step.m_actionID != 23) continue;
        ++walks;
        EXPECT_EQ(step.m_parameter1, -2) << "the walk searches from the creature's own cell";
        const int dx = step.m_point.x - 320, dy = step.m_point.y - 240;
        EXPECT_LE(dx * dx + dy * dy, kRadius * kRadius) << step.m_point.x << "," << step.m_point.y;
        EXPECT_EQ(c.GetActionQueue().back().m_actionID, id);
    }
    EXPECT_GT(walks, 100) << "the wander never pauses, the walk half of the time";

    // 399 runs to its point.
    c.ClearAllActions();
    bool ran = false;
    for (int i = 0; i < 20 && !ran; ++i) {
        c.ClearAllActions();
        Step(c, Action(399));
        ran = c.GetActionQueue().front().m_actionID == 395;
    }
    EXPECT_TRUE(ran);
}

TEST_F(SmallActionsTest, WanderingEndsInACutsceneAndUnderTheScreensHold) {
    CTracedSprite& c = Traced(320, 240);
    Game().m_nCutsceneCountdown = 5;
    EXPECT_EQ(Step(c, Action(200)), -1);
    EXPECT_TRUE(c.GetActionQueue().empty());
    Game().m_nCutsceneCountdown = 0;
    m_app->m_pEngineWorld->m_bHold = 1;
    EXPECT_EQ(Step(c, Action(411, 3)), -1);
    EXPECT_TRUE(c.GetActionQueue().empty());
    m_app->m_pEngineWorld->m_bHold = 0;
    EXPECT_EQ(Step(c, Action(402)), -1);
    EXPECT_EQ(Ids(c), (std::vector<int>{23, 402}));
}

TEST_F(SmallActionsTest, FollowingAsksForAPathOnlyEveryEighthTick) {
    CTracedSprite& leader = Traced(500, 400);
    CTracedSprite& c = Traced(60, 60);
    c.SetCurrentAction(Action(215, 1));
    std::vector<int> asked;
    for (int tick = 0; tick < 24; ++tick) {
        c.m_actionTicks = int16_t(tick);
        EXPECT_EQ(c.FollowInFormationAction(&leader), 1);
        if (c.m_pPathRequest != nullptr) {
            asked.push_back(tick);
            c.CancelPathSearch();
        }
    }
    // The action's start sets the throttle's phase; from there every eighth tick asks.
    const auto everyEighth = [](const std::vector<int>& ticks) {
        if (ticks.size() < 2 || ticks.front() > 7) return false;
        for (size_t i = 1; i < ticks.size(); ++i)
            if (ticks[i] - ticks[i - 1] != 8) return false;
        return true;
    };
    EXPECT_TRUE(everyEighth(asked)) << ::testing::PrintToString(asked);
    EXPECT_EQ(c.FollowInFormationAction(nullptr), -2) << "no one to follow";

    // 47 finds its leader in sight by the specifier and throttles its requests the same way.
    c.JumpToPosition(420, 340, 0, 0, 1);
    leader.m_objectSpecifier.m_EA = 2;
    CScriptAction follow = Action(47);
    follow.m_targetSpecifier.m_EA = 2;
    follow.m_point = CPosition{1, 0};
    c.SetCurrentAction(follow);
    asked.clear();
    for (int tick = 0; tick < 17; ++tick) {
        c.m_actionTicks = int16_t(tick);
        EXPECT_EQ(c.FollowTargetAction(nullptr), 1);
        if (c.m_pPathRequest != nullptr) {
            asked.push_back(tick);
            EXPECT_TRUE(c.m_lastPathTarget.EqualsXY(516, 400)) << "one cell beside the leader";
            c.CancelPathSearch();
        }
    }
    EXPECT_TRUE(everyEighth(asked)) << ::testing::PrintToString(asked);
    follow.m_targetSpecifier.m_EA = 255;
    c.SetCurrentAction(follow);
    EXPECT_EQ(c.FollowTargetAction(nullptr), -2) << "nobody of that side";

    // Held by statistic 71 = 2 it cannot follow at all.
    c.GetActiveStats().SetStat(CCreatureStats::kStatEncumbrance, 2);
    EXPECT_EQ(c.FollowInFormationAction(&leader), -2);
}

TEST_F(SmallActionsTest, AKeptPositionIsWalkedBackToAndTheJumpGoesFarEnough) {
    CTracedSprite& c = Traced(200, 200);
    // Nothing kept: 449 and 460 end at once.
    EXPECT_EQ(Step(c, Action(449)), -1);
    EXPECT_EQ(Step(c, Action(460)), -1);
    c.m_nFacing = 5;
    EXPECT_EQ(Step(c, Action(448)), -1);
    EXPECT_TRUE(c.m_storedPosition.EqualsXY(200, 200));
    EXPECT_EQ(c.m_storedFacing, 5);
    c.m_nFacing = 0;
    c.JumpToPosition(400, 300, 0, 0, 1);
    EXPECT_EQ(Step(c, Action(449)), 1) << "walking back";
    EXPECT_EQ(c.m_nReportedActionId, 23);
    c.JumpToPosition(200, 200, 0, 0, 1);
    EXPECT_EQ(Step(c, Action(449)), -1) << "home again";

    // 100 jumps at least 128 pixels (96 up or down the screen) and comes again.
    for (int i = 0; i < 20; ++i) {
        c.ClearAllActions();
        c.JumpToPosition(320, 240, 0, 0, 1);
        EXPECT_EQ(Step(c, Action(100)), -1);
        EXPECT_EQ(Ids(c), (std::vector<int>{100}));
        const int dx = c.m_pos.x - 320, dy = c.m_pos.y - 240;
        const bool edge = c.m_pos.x <= 0 || c.m_pos.y <= 0 || c.m_pos.x >= kCells * 16 - 1 || c.m_pos.y >= kCells * 12 - 1;
        EXPECT_TRUE(edge || dx * dx + (dy * 4 / 3) * (dy * 4 / 3) >= 120 * 120) << dx << "," << dy;
    }
}

TEST_F(SmallActionsTest, SequencesAreWaitedForAndRepeatedUntilTheirTime) {
    CTracedSprite& c = Traced(200, 200);
    CScriptedAnimation& animation = Animate(c);
    // 454 plays the sequence and ends once its last frame shows.
    EXPECT_EQ(Step(c, Action(454, 3)), 1);
    EXPECT_EQ(c.m_nAwaitedSequence, 3);
    EXPECT_EQ(Again(c), 1);
    animation.m_bLast = true;
    EXPECT_EQ(Again(c), -1);
    EXPECT_EQ(c.m_nAwaitedSequence, -1);
    // A turn sequence asked during another one ends at once.
    c.m_sequence = 24;
    EXPECT_EQ(Step(c, Action(454, 25)), -1);

    // 436 starts the short sequence again until two seconds (30 ticks) have passed.
    animation.m_bLast = false;
    Game().m_worldTimer.m_gameTime = 100;
    EXPECT_EQ(Step(c, Action(436, 2, 2)), 1);
    animation.m_bLast = true;
    const size_t before = animation.m_sequences.size();
    Game().m_worldTimer.m_gameTime = 110;
    EXPECT_EQ(Again(c), 1);
    EXPECT_GT(animation.m_sequences.size(), before) << "played through early: again";
    Game().m_worldTimer.m_gameTime = 130;
    EXPECT_EQ(Again(c), -1);
    EXPECT_EQ(c.m_bTimedSequence, 0);

    // 440: bit 0x4000 changes nothing, range 7 fails.
    EXPECT_EQ(Step(c, Action(440, 0x4003, 9)), -1);
    EXPECT_EQ(Step(c, Action(440, 7, 9)), -2);
    EXPECT_EQ(Step(c, Action(440, 0x8002, 9)), -1);
}

TEST_F(SmallActionsTest, CosmeticAttacksKeepTheReadyStanceAndDrawTheirSpeed) {
    CTracedSprite& c = Traced(200, 200);
    CScriptedAnimation& animation = Animate(c);
    Router().DeleteQueuedMessages();
    // No attacks: 38 stands ready and stays interruptible, 339 ends.
    c.GetActiveStats().SetStat(8, 0);
    c.m_sequence = 1;
    c.SetCurrentAction(Action(38));
    c.m_nAttackRoundTick = 0;
    EXPECT_EQ(c.ExecuteAction(), 1);
    EXPECT_EQ(SentSequences(), (std::vector<int>{7}));
    EXPECT_EQ(Step(c, Action(339)), -1);

    // The speed is drawn within 2..7 whenever the round tick is 0.
    c.GetActiveStats().SetStat(8, 1);
    std::set<int> speeds;
    for (int i = 0; i < 200; ++i) {
        c.m_nAttackRoundTick = 0;
        c.SetCurrentAction(Action(38));
        c.ExecuteAction();
        speeds.insert(c.m_nAttackSpeed);
    }
    EXPECT_EQ(*speeds.begin(), 2);
    EXPECT_EQ(*speeds.rbegin(), 7);

    // Phase 6 swings, unless cosmetic attacks are off.
    animation.m_nPhase = 6;
    c.m_sequence = 7;
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Step(c, Action(38)), 0);
    EXPECT_EQ(SentSequences(), (std::vector<int>{0}));
    Game().m_options.m_bDisableCosmeticAttacks = 1;
    c.m_sequence = 1;
    EXPECT_EQ(Step(c, Action(38)), 1);
    EXPECT_EQ(SentSequences(), (std::vector<int>{7}));
    Game().m_options.m_bDisableCosmeticAttacks = 0;
    animation.m_nPhase = 15;
    EXPECT_EQ(Step(c, Action(38)), -1);
}

TEST_F(SmallActionsTest, LeavingDepartsOutOfViewAfterItsTimeAndWhenDead) {
    CTracedSprite& c = Traced(100, 100);
    c.SetStoredHitPoints(10);
    // Outside the visible part (320 x 240 from the corner): gone on the first call, expiring now.
    c.JumpToPosition(400, 300, 0, 0, 1);
    Game().m_worldTimer.m_gameTime = 50;
    EXPECT_EQ(Step(c, Action(108)), -1);
    EXPECT_EQ(c.m_bClearActionsDeferred, 1);
    EXPECT_EQ(c.m_removalTime, 50u);
    EXPECT_EQ(c.m_bTransitionMark, 1);
    EXPECT_FALSE(c.IsFreeForDialogue()) << "a leaving creature does not talk";

    // In view it walks to an exit; 176 with 2 departs after 30 ticks even while walking.
    c.m_bClearActionsDeferred = 0;
    c.JumpToPosition(100, 100, 0, 0, 1);
    EXPECT_EQ(Step(c, Action(176, 2)), 0);
    EXPECT_TRUE(c.m_pPathRequest != nullptr || c.HasPath());
    EXPECT_TRUE(c.GetCurrentAction().m_point.x < 0 || c.GetCurrentAction().m_point.y < 0 ||
                c.GetCurrentAction().m_point.x >= 320 || c.GetCurrentAction().m_point.y >= 240 ||
                c.GetCurrentAction().m_point.x == 0 || c.GetCurrentAction().m_point.y == 0)
        << "the exit lies at or past the view's edge";
    c.m_actionTicks = 29;
    EXPECT_EQ(c.ExecuteAction(), 0);
    c.m_actionTicks = 30;
    EXPECT_EQ(c.ExecuteAction(), -1);
    EXPECT_EQ(c.m_bClearActionsDeferred, 1);

    // A dead creature departs at once and keeps its old expiry time.
    c.m_bClearActionsDeferred = 0;
    c.m_removalTime = 7;
    c.SetStoredHitPoints(0);
    EXPECT_EQ(Step(c, Action(276)), -1);
    EXPECT_EQ(c.m_removalTime, 7u);
    c.SetStoredHitPoints(10);

    // 277 whose target cannot be reached departs: the approach's -2 is not passed on.
    CTracedSprite& away = Traced(100, 100);
    away.m_pArea = nullptr;
    c.SetCurrentAction(Action(277));
    EXPECT_EQ(c.LeaveAreaAction(&away), -1);
    away.m_pArea = m_area.get();
}

TEST_F(SmallActionsTest, TheCopiedLookIsTheStoredOneFor285AndTheShownOneFor270) {
    CTracedSprite& c = Traced(100, 100);
    CTracedSprite& model = Traced(140, 100);
    model.m_storedStats.m_nAnimationId = 0x6100;
    model.m_colors[1] = 77;
    // Without a name reference the name kept is the name.
    model.m_name = CTextString("Tamsin");
    model.m_storedStats.m_nNameStrRef = 0xFFFFFFFF;
    // The model shows another look than its record keeps.
    auto* shown = new CScriptedAnimation;
    shown->m_nAnimationId = 0xC050;
    model.m_animation.m_pAnimation.reset(shown);
    c.SetCurrentAction(Action(285));
    EXPECT_EQ(c.CopyAppearanceAction(&model), -1);
    EXPECT_EQ(c.GetStoredAnimationId(), 0x6100u);
    EXPECT_EQ(c.m_colors[1], 77);
    EXPECT_EQ(std::string(c.m_name.c_str()), "Tamsin");
    EXPECT_EQ(c.m_storedStats.m_nNameStrRef, 0xFFFFFFFFu);
    EXPECT_EQ(c.m_storedStats.m_nTooltipStrRef, 0xFFFFFFFFu);
    c.SetCurrentAction(Action(270));
    EXPECT_EQ(c.CopyAppearanceAction(&model), -1);
    EXPECT_EQ(c.GetStoredAnimationId(), 0xC050u);
    EXPECT_EQ(c.CopyAppearanceAction(nullptr), -2);
}

TEST_F(SmallActionsTest, AQueuedMazeTravelStaysOnlyWhileItsRegionHoldsTheCreature) {
    CTracedSprite& c = Traced(100, 100);
    CGameTrigger& region = Place(std::make_unique<CGameTrigger>(), 100, 100, 1);
    region.m_nKind = CGameTrigger::kKindTravel;
    region.m_rBox = CRectangle{80, 80, 120, 120};
    CScriptAction maze(93);
    maze.m_targetSpecifier.m_instanceID = region.m_id;
    ASSERT_TRUE(region.ContainsPoint(c.m_pos));
    c.AddAction(maze);
    c.DropQueuedMazeAction();
    EXPECT_EQ(Ids(c), std::vector<int>{93}) << "standing in its region the travel can still be taken";
    c.ClearAllActions();
    c.JumpToPosition(400, 300, 0, 0, 1);
    c.AddAction(maze);
    c.DropQueuedMazeAction();
    EXPECT_TRUE(Ids(c).empty()) << "far from its region the travel goes";
}

TEST_F(SmallActionsTest, SidesModalStartsAndAlertsChangeWhatTheyName) {
    CTracedSprite& c = Traced(100, 100);
    CTracedSprite& near = Traced(150, 100);
    // 242 makes an ally once; an ally stays as it is.
    EXPECT_EQ(Step(c, Action(242)), -1);
    EXPECT_EQ(c.m_objectSpecifier.m_EA, 4);
    EXPECT_EQ(c.m_storedSpecifier.m_EA, 4);
    EXPECT_TRUE(Game().IsAlly(c.m_id));
    c.m_objectSpecifier.m_EA = 128;
    EXPECT_EQ(Step(c, Action(242)), -1);
    EXPECT_EQ(c.m_objectSpecifier.m_EA, 128) << "already an ally";
    // 10 turns it against the party and off the allies.
    EXPECT_EQ(Step(c, Action(10)), -1);
    EXPECT_EQ(c.m_objectSpecifier.m_EA, 255);
    EXPECT_FALSE(Game().IsAlly(c.m_id));

    // The modal starts: refused to the first selected creature while the combat lock holds.
    struct Case {
        int16_t id;
        uint8_t classByte;
        uint8_t state;
    };
    for (const Case& k : {Case{13, 2, 2}, Case{33, 2, 4}, Case{296, 5, 1}, Case{296, 2, 5}}) {
        SCOPED_TRACE(k.id);
        c.m_savedFields.m_nModalState = 0;
        c.m_objectSpecifier.m_class = k.classByte;
        Game().m_selectedGroup.AddMember(c);
        Game().m_bCombatLock = 1;
        EXPECT_EQ(Step(c, Action(k.id)), -2);
        EXPECT_EQ(c.m_savedFields.m_nModalState, 0);
        Game().m_bCombatLock = 0;
        EXPECT_EQ(Step(c, Action(k.id)), -1);
        EXPECT_EQ(c.m_savedFields.m_nModalState, k.state);
        Game().m_selectedGroup.RemoveMember(c);
    }

    // 17: everyone within hearing is told, by trigger 3 from this creature.
    Router().DeleteQueuedMessages();
    EXPECT_EQ(Step(c, Action(17)), -1);
    bool told = false;
    for (int i = 0; i < Router().GetQueuedCount(); ++i)
        told |= Router().GetQueued(i)->m_targetId == near.m_id && Router().GetQueued(i)->GetSubType() == 0x34;
    EXPECT_TRUE(told);
    Router().DeleteQueuedMessages();
}

TEST_F(SmallActionsTest, TheChangedCreatureTakesThePlaceHitPointsAndFacing) {
    SCreatureFile other;
    other.HitPoints(30, 30).Animation(0x6100);
    other.m_header.SetScriptName("Changeling");
    const std::vector<uint8_t> bytes = WriteCreatureFileImage(other);
    Install("override/CHANGLNG.cre", std::string(bytes.begin(), bytes.end()));
    dimmInit();
    CTracedSprite& c = Traced(200, 160);
    c.SetStoredHitPoints(7);
    c.m_nFacing = 6;
    EXPECT_EQ(Step(c, CScriptAction(219, CTextString("NOSUCH"), 0, 0, 0)), -2) << "no such creature";
    c.m_bClearActionsDeferred = 0;
    for (const int16_t id : {int16_t(219), int16_t(194)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Step(c, CScriptAction(id, CTextString("CHANGLNG"), 0, 0, 0)), -1);
        EXPECT_EQ(c.m_bClearActionsDeferred, 1) << "outside the party its actions go";
        c.m_bClearActionsDeferred = 0;
        const CVariableRecord* named = Game().m_namedCreatures != nullptr ? Game().m_namedCreatures->Find("Changeling") : nullptr;
        ASSERT_NE(named, nullptr);
        CGameSprite* made = FindCreatureById(named->m_nValue);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->m_pArea, m_area.get());
        EXPECT_TRUE(made->m_pos.EqualsXY(200, 160));
        EXPECT_EQ(made->GetStoredHitPoints(), 7);
        EXPECT_EQ(made->m_nFacing, 6);
        made->RemoveAndDelete();
    }
}

}  // namespace
