// The creature's state checks and queries over creatures standing in a real area of a real game:
// the enemy-in-sight search, the dialogue check, the cut-scene reset, the save refusals through the
// area, the fall from grace, the proficiency merge, the castable marks and the per-tick
// adjustments.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "animation/creature_animation.h"
#include "creature/state/state_fixture.h"
#include "creature/casting/creature_spells.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_bonuses_and_locks.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "messages/world/message_launch_projectile.h"
#include "resources/catalog/resource_catalog.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "writers/item_writer.h"

namespace {

using test::CTracedSprite;

// A creature whose effect intake is replaced by a recorder. The opcode and duration of an incoming
// effect are written down and the effect is freed, so a test can read what was asked for while the
// creature itself stays unaltered.
class CEffectCounter : public CTracedSprite {
public:
    // Ownership of the effect passes to this call, so both values are copied out before the
    // delete. A caller must not touch the pointer afterwards.
    void AddEffect(CActiveEffect* effect, int, int, int) override {
        m_opcodes.push_back(effect->m_body.m_nOpcode);
        m_durations.push_back(effect->m_body.m_nDuration);
        delete effect;
    }
    // Parallel lists: the same index in both belongs to the same effect, as long as neither is
    // cleared on its own.
    std::vector<int> m_opcodes, m_durations;
};

class StateChecksTest : public test::StateTest {
protected:
    // The tests tell these effects apart by their source resource name alone, so the other
    // arguments are fixed.
    static CActiveEffect* Sourced(const char* source) { return Effect(0, 0, 100, source); }
    // Compares as resource names rather than as plain text, so "spin823" is counted together with
    // "SPIN823".
    static int CountSourced(const CGameSprite& c, const char* source) {
        int n = 0;
        for (const CActiveEffect* e : c.m_timedEffects.GetEffects())
            if (e->m_body.m_sourceResource == CResourceName(source)) ++n;
        return n;
    }
    // A tick of the creature's search, and one off it.
    static void OnSearchTick(CGameSprite& c) { c.m_scriptTick = uint32_t(c.m_id) % 51 + 51; }
    // The search tick is the one equal to the id modulo 51. For id 60 the on-tick value is 9 + 51
    // = 60, and 60 % 51 is 9 again; the value here is 61, which leaves 10. The added 51 keeps the
    // tick well above zero.
    static void OffSearchTick(CGameSprite& c) { c.m_scriptTick = uint32_t(c.m_id) % 51 + 52; }
};

// The flag is set by hand to the opposite of the expected value wherever the call should change
// it, so a call that does nothing cannot pass those steps.
TEST_F(StateChecksTest, TheEnemyInSightSearchRunsOncePerRoundOnTheMainLayerAndStatistic144AlwaysSees) {
    CTracedSprite& c = Traced(100, 100);
    CTracedSprite& enemy = Traced(160, 100);
    enemy.m_objectSpecifier.m_EA = enemy.m_storedSpecifier.m_EA = 255;

    OnSearchTick(c);
    c.UpdateEnemyInSight();
    EXPECT_EQ(c.m_bEnemyInSight, 1) << "an enemy a few steps away";

    // The enemy dies before the off-tick call. Had a search run there, it would have cleared the
    // flag, so the flag staying at 1 shows that none did.
    enemy.SetState(CGameSprite::kStateDead);
    OffSearchTick(c);
    c.UpdateEnemyInSight();
    EXPECT_EQ(c.m_bEnemyInSight, 1) << "off its tick the flag stays";
    OnSearchTick(c);
    c.UpdateEnemyInSight();
    EXPECT_EQ(c.m_bEnemyInSight, 0) << "the dead are skipped";

    enemy.SetState(0);
    c.m_nDrawLayer = 1;
    // The enemy is alive again and the creature is still on its search tick, so only the draw
    // layer can account for the flag being cleared.
    c.m_bEnemyInSight = 1;
    c.UpdateEnemyInSight();
    EXPECT_EQ(c.m_bEnemyInSight, 0) << "another draw layer sees nothing";
    c.m_nDrawLayer = 0;

    // The other creature no longer carries allegiance 255, so the flag in the next steps has to
    // come from statistic 144 and not from an enemy found nearby.
    enemy.m_objectSpecifier.m_EA = 128;
    c.GetActiveStats().SetStat(144, 1);
    for (const bool onTick : {true, false}) {
        onTick ? OnSearchTick(c) : OffSearchTick(c);
        c.m_bEnemyInSight = 0;
        c.UpdateEnemyInSight();
        EXPECT_EQ(c.m_bEnemyInSight, 1) << "statistic 144, on tick " << onTick;
    }
    CGameArea* area = c.m_pArea;
    // The area pointer is taken away for one call only and put back below, because the last call
    // of the test runs with the area in place again.
    c.m_pArea = nullptr;
    c.m_bEnemyInSight = 0;
    c.UpdateEnemyInSight();
    EXPECT_EQ(c.m_bEnemyInSight, 1) << "statistic 144 outside any area";
    c.m_pArea = area;
    c.GetActiveStats().SetStat(144, 0);
    // The loop above ended off the search tick and the flag is still 1 from the previous call.
    // That it drops to 0 here shows the inability to act is handled without waiting for the search
    // tick.
    c.m_nHoldState = 1;
    c.UpdateEnemyInSight();
    EXPECT_EQ(c.m_bEnemyInSight, 0) << "a creature that cannot act";
}

// A creature that is free keeps its hold countdown, while a refused one has it set to zero, so the
// check has a side effect beyond its answer.
TEST_F(StateChecksTest, TheDialogueCheckTableAndItsHoldCountdown) {
    // Two pairs of rows matter most. A held creature is free even in a cut-scene, though a
    // cut-scene alone refuses. Action 293 is accepted as the current action but refused as the
    // reported one.
    struct SCase {
        const char* what;
        int16_t current, reported;
        int32_t hold;
        bool cutscene, leaving;
        bool free;
    } const cases[] = {
        {"idle", 0, 0, 0, false, false, true},
        {"held", 0, 0, 1, false, false, true},
        {"held in a cut-scene", 0, 0, 1, true, false, true},
        {"in a cut-scene", 0, 0, 0, true, false, false},
        {"current 293", 293, 0, 0, false, false, true},
        {"reported 293", 0, 293, 0, false, false, false},
        {"reported 294", 0, 294, 0, false, false, false},
        {"current 8", 8, 0, 0, false, false, false},
        {"reported 207", 0, 207, 0, false, false, false},
        {"leaving the area", 0, 0, 0, false, true, false},
    };
    for (const SCase& k : cases) {
        CTracedSprite& c = Traced();
        c.m_currentAction.m_actionID = k.current;
        c.m_nReportedActionId = k.reported;
        c.m_nHoldState = k.hold;
        c.m_bTransitionMark = k.leaving ? 1 : 0;
        // The cut-scene state belongs to the game and not to the creature, so each row writes it,
        // and it is cleared after the loop.
        Game().m_nCutsceneState = k.cutscene ? 1 : 0;
        // 40 is only a value other than zero, so that being kept and being zeroed can be told
        // apart.
        c.m_nHoldCountdown = 40;
        EXPECT_EQ(c.IsFreeForDialogue(), k.free) << k.what;
        EXPECT_EQ(c.m_nHoldCountdown, k.free ? 40 : 0) << k.what;
    }
    Game().m_nCutsceneState = 0;
}

// The mark m_bCutsceneStatesReset divides the work: removing the effects and casting the cure
// happen while it is clear, whereas the disabling states are cleared on each call made outside
// normal play.
TEST_F(StateChecksTest, TheCutsceneResetEndsTheSpin823EffectsOncePerStretchAndClearsDisablingStatesOnEveryCall) {
    CTracedSprite& member = Traced(100, 100);
    CTracedSprite& stranger = Traced(200, 100);
    MakeMember(member, 0);
    // Two spellings of the same resource name, a neighbouring name that has to survive, and the
    // same name on a creature outside the party.
    member.m_timedEffects.AddTail(Sourced("SPIN823"));
    member.m_timedEffects.AddTail(Sourced("spin823"));
    member.m_timedEffects.AddTail(Sourced("SPIN824"));
    stranger.m_timedEffects.AddTail(Sourced("SPIN823"));
    const std::vector<uint8_t> cure = WriteSpellFile(MakeHealingSpell(2, 1, 1, 1));
    Install("override/SPMDSLAY.spl", std::string(cure.begin(), cure.end()));
    // The spell file is installed before this call, the order kept by the tests here that add
    // resources.
    dimmInit();
    // Each cast of the cure launches its projectile from the member.
    auto cures = [&] {
        // The queue is read and not emptied, so the count is a running total. A later result of 1
        // therefore means that no further cure was launched.
        int n = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageLaunchProjectile*>(Router().GetQueued(i)))
                n += m->m_sourceId == member.m_id;
        return n;
    };

    // In normal play nothing but the flag's bookkeeping.
    member.ResetStatesForCutscene();
    EXPECT_EQ(CountSourced(member, "SPIN823"), 2);
    EXPECT_EQ(member.m_bCutsceneStatesReset, 0);

    // A running death countdown takes both creatures out of normal play, which is why the
    // stranger's states are cleared too.
    Game().m_nDeathCountdown = 45;
    for (CTracedSprite* c : {&member, &stranger}) {
        c->m_derivedStats->SetStat(58, 1);
        // The bits add up to 0x80202011. Four of them are on the list to be cleared, and 0x10 is
        // not, so exactly 0x10 has to remain.
        c->m_derivedStats->m_dwStateFlags = 0x1 | 0x2000 | 0x200000 | 0x80000000u | 0x10;
        c->m_bSettlePending = 0;
        c->ResetStatesForCutscene();
        EXPECT_EQ(c->m_derivedStats->GetStat(58), 0);
        EXPECT_EQ(c->m_derivedStats->m_dwStateFlags, 0x10u) << "only the listed bits go";
        EXPECT_EQ(c->m_bSettlePending, 1);
        EXPECT_EQ(c->m_bCutsceneStatesReset, 1);
    }
    EXPECT_EQ(CountSourced(member, "SPIN823"), 0) << "both, compared as resource names";
    EXPECT_EQ(CountSourced(member, "SPIN824"), 1);
    EXPECT_EQ(CountSourced(stranger, "SPIN823"), 1) << "only party members";
    EXPECT_EQ(cures(), 1) << "SPMDSLAY cast once";

    // A later one in the same stretch stays; the states are cleared again.
    member.m_timedEffects.AddTail(Sourced("SPIN823"));
    // 0x4 is another of the cleared bits. The mark is still set from the first call, so the state
    // goes while the newly added SPIN823 stays.
    member.m_derivedStats->m_dwStateFlags = 0x4;
    member.ResetStatesForCutscene();
    EXPECT_EQ(CountSourced(member, "SPIN823"), 1);
    EXPECT_EQ(member.m_derivedStats->m_dwStateFlags, 0u);
    EXPECT_EQ(cures(), 1) << "no second SPMDSLAY in the stretch";

    // Back in normal play the refresh is asked once.
    Game().m_nDeathCountdown = 0;
    // Zeroed so that the 1 below must come from the call. That call finds the mark set, asks for
    // the refresh and clears the mark; the next one finds it clear and asks for nothing.
    member.m_bEffectsChanged = 0;
    member.ResetStatesForCutscene();
    EXPECT_EQ(member.m_bEffectsChanged, 1);
    EXPECT_EQ(member.m_bCutsceneStatesReset, 0);
    member.m_bEffectsChanged = 0;
    member.ResetStatesForCutscene();
    EXPECT_EQ(member.m_bEffectsChanged, 0);

    // A member travelling is out of normal play on its own; a stranger travelling is not.
    for (CTracedSprite* c : {&member, &stranger}) {
        // The countdown is zero by now, so action 110 is the only thing that could end normal
        // play, and it does so for the member alone.
        c->m_currentAction.m_actionID = 110;
        c->m_derivedStats->m_dwStateFlags = 0x8;
        c->ResetStatesForCutscene();
        EXPECT_EQ(c->m_derivedStats->m_dwStateFlags, c == &member ? 0u : 0x8u);
        c->m_currentAction.m_actionID = 0;
    }
}

// The area answers for the creatures standing in it: the return value says whether saving is
// permitted, and the out parameter carries the reason, with -1 for none.
TEST_F(StateChecksTest, TheAreaRefusesSavingWithEachCreaturesOwnReason) {
    struct SCase {
        const char* what;
        uint8_t ea;
        bool member;
        int16_t current;
        uint32_t state;
        bool battle;
        int32_t refusal;
    } const cases[] = {
        {"a living enemy, battle asked", 255, false, 0, 0, true, 0xF0037D},
        {"a living enemy, battle not asked", 255, false, 0, 0, false, -1},
        {"a talking creature", 128, false, 8, 0, false, 0xF00378},
        {"a panicking member", 2, true, 0, 0x4, false, 0xF0037E},
        {"a calm member", 2, true, 0, 0, true, -1},
    };
    for (const SCase& k : cases) {
        // Each row needs an area to itself, as an enemy left over from the first row could refuse
        // the save in a later one.
        RemoveObjects();
        // The party slots would otherwise still hold the id of a member already removed.
        Game().m_aPortraitIds[0] = Game().m_aPartyIds[0] = -1;
        CTracedSprite& c = Traced();
        c.m_objectSpecifier.m_EA = c.m_storedSpecifier.m_EA = k.ea;
        c.m_storedStats.m_nHitPoints = 10;
        // In the linked-creature test this statistic holds the partner's id, so -1 leaves the
        // creature without one.
        c.GetActiveStats().SetStat(138, -1);
        c.m_currentAction.m_actionID = k.current;
        c.SetState(k.state);
        if (k.member) MakeMember(c, 0);
        // Starts at 0, which is neither a reason nor the -1 of permission, so the call has to
        // write the value in permitted rows as well.
        int32_t refusal = 0;
        EXPECT_EQ(m_area->PermitsSaving(refusal, true, k.battle), k.refusal == -1) << k.what;
        EXPECT_EQ(refusal, k.refusal) << k.what;
    }
}

TEST_F(StateChecksTest, TakingOrdersFollowsItsFiveRules) {
    // The first row is the base that takes orders, and the rows after it change what is being
    // tested. Berserk refuses only together with an enemy in sight, and charmed refuses allegiance
    // 2 but not 5 or 7.
    struct SCase {
        const char* what;
        uint32_t state;
        uint8_t ea;
        int32_t scriptTimer, enemyInSight, moraleBroken;
        bool takes;
    } const cases[] = {
        {"a member", 0, 2, 0, 0, 0, true},
        {"dead", 0x800, 2, 0, 0, 0, false},
        {"a script waits", 0, 2, 5, 0, 0, false},
        {"not of the party's side", 0, 31, 0, 0, 0, false},
        {"morale broken", 0, 2, 0, 0, 1, false},
        {"berserk with an enemy in sight", 0x2, 2, 0, 1, 0, false},
        {"berserk alone", 0x2, 2, 0, 0, 0, true},
        {"charmed", 0x2000, 2, 0, 0, 0, false},
        {"charmed, allegiance 5", 0x2000, 5, 0, 0, 0, true},
        {"charmed, allegiance 7", 0x2000, 7, 0, 0, 0, true},
        {"confused", 0x80000000u, 2, 0, 0, 0, false},
    };
    for (const SCase& k : cases) {
        CTracedSprite& c = Traced();
        c.SetState(k.state);
        c.m_objectSpecifier.m_EA = k.ea;
        c.m_nScriptTimer = k.scriptTimer;
        c.m_bEnemyInSight = k.enemyInSight;
        c.m_bMoraleFailure = uint8_t(k.moraleBroken);
        EXPECT_EQ(c.CanReceiveOrders(false), k.takes) << k.what;
    }
    CTracedSprite& c = Traced();
    c.m_objectSpecifier.m_EA = 2;
    // A nonzero tick count means a time stop is running. The actor id is offset by 1000 so that it
    // differs from this creature's own. Both are game-wide, so the ticks are zeroed at the end.
    Game().m_nTimeStopTicks = 10;
    Game().m_nTimeStopActorId = c.m_id + 1000;
    EXPECT_FALSE(c.CanReceiveOrders(false)) << "another creature's time stop";
    c.GetActiveStats().SetStat(197, 1);
    EXPECT_TRUE(c.CanReceiveOrders(false)) << "statistic 197 lets it act through the stop";
    Game().m_nTimeStopTicks = 0;
}

TEST_F(StateChecksTest, AProficiencyWith2And4EndsWith4) {
    CTracedSprite& c = Traced();
    auto* effect = new CEffectProficiency();
    // Two three-bit fields packed into one number: 2 in bits 0 to 2 and 4 in bits 3 to 5, so 2 |
    // 32 = 34. The merge has to leave the larger, 4, in the low field, which is what the mask with
    // 7 reads back.
    effect->m_body.m_nParam1 = 2 | 4 << 3;
    // The second parameter names the statistic, and the same index is filled below with the same
    // packed value so that the effect and the statistic agree.
    effect->m_body.m_nParam2 = 89;
    effect->m_body.m_nTiming = 9;
    // The raw pointer is kept after the list receives the effect, because the result is read from
    // the effect itself.
    c.m_timedEffects.AddTail(effect);
    c.GetActiveStats().SetStat(89, 2 | 4 << 3);
    c.MergeAllProficiencies();
    EXPECT_EQ(effect->m_body.m_nParam1 & 7, 4);
}

// The three spell kinds differ. Innate spells have no slot record here and both are marked, wizard
// spells are limited by their slots, and the priest record is also corrected to the spells found.
TEST_F(StateChecksTest, CastableMarksFollowTheSlotsUnlessTheClassCastsFreely) {
    CTracedSprite& c = Traced();
    auto memorize = [](CPointerList& list, int n) {
        for (int i = 0; i < n; ++i) list.AddTail(new CCreatureMemorizedSpell());
    };
    // Counts the entries whose lowest flag bit, the castable mark, is set.
    auto marked = [](const CPointerList& list) {
        int n = 0;
        // GetNext returns the current entry and moves the position on, so the loop ends when the
        // position becomes null.
        for (CPointerList::Position p = list.GetHeadPosition(); p;)
            n += (static_cast<const CCreatureMemorizedSpell*>(list.GetNext(p))->m_flags & 1) != 0;
        return n;
    };
    memorize(c.m_memorizedInnateSpells[0], 2);
    memorize(c.m_memorizedWizardSpells[0], 3);
    memorize(c.m_memorizedPriestSpells[0], 1);
    auto wizard = std::make_unique<CCreatureSpellSlots>();
    wizard->m_maxSlots = 2;
    auto priest = std::make_unique<CCreatureSpellSlots>();
    priest->m_maxSlots = 3;
    // The record claims three memorized spells while the list holds one. The marking brings the
    // claim down to 1 and leaves the three slots alone.
    priest->m_memorizedCount = 3;
    // Priest and wizard levels share one array. The priest levels start at index 0 and the wizard
    // levels follow at kPriestLevels, so GetMemorizationRecord(0) further down reads the priest
    // record.
    c.m_memorizationInfo[CGameSprite::kPriestLevels] = std::move(wizard);
    c.m_memorizationInfo[0] = std::move(priest);
    c.MarkInnateSpellsCastable();
    c.MarkWizardSpellsCastable();
    c.MarkPriestSpellsCastable();
    EXPECT_EQ(marked(c.m_memorizedInnateSpells[0]), 2);
    EXPECT_EQ(marked(c.m_memorizedWizardSpells[0]), 2) << "two slots";
    EXPECT_EQ(marked(c.m_memorizedPriestSpells[0]), 1);
    EXPECT_EQ(c.GetMemorizationRecord(0)->m_memorizedCount, 1u) << "cut to the spells found";
    EXPECT_EQ(c.GetMemorizationRecord(0)->m_maxSlots, 3) << "its slots stay";
    // The two wizard slots are unchanged, so the third mark can only come from the class.
    c.m_storedSpecifier.m_class = 19;
    c.MarkWizardSpellsCastable();
    EXPECT_EQ(marked(c.m_memorizedWizardSpells[0]), 3) << "class 19 marks every spell";
    // The lists hold plain pointers, so the test frees the spells itself. GetNext has moved past
    // an entry before it is deleted, and RemoveAll then drops the dangling pointers.
    for (CPointerList* list : {&c.m_memorizedInnateSpells[0], &c.m_memorizedWizardSpells[0], &c.m_memorizedPriestSpells[0]}) {
        for (CPointerList::Position p = list->GetHeadPosition(); p;) delete static_cast<CCreatureMemorizedSpell*>(list->GetNext(p));
        list->RemoveAll();
    }
}

TEST_F(StateChecksTest, APaladinAt70KeepsGraceAt69FallsOnceAndOneThatCannotFallNeverDoes) {
    // The 0 on the second line is the table's default value. Paladins and rangers are marked 1 and
    // can fall, while fighters are marked 0.
    Install("override/FALLEN.2da", "2DA V1.0\n0\n FALLEN\nPALADIN 1\nRANGER 1\nFIGHTER 0\n");
    dimmInit();
    // Built after the table is installed, so that FALLEN.2da is there for it to find.
    Game().m_ruleTables = std::make_unique<CRuleBook>(&Game());
    SetActiveRuleBook(Game().m_ruleTables.get());
    // The limit lies between 69 and 70: 70 keeps grace and 69 loses it. Flag 0x800 must also be
    // set, since the paladin without it keeps grace even at 10. The fallen bit is 0x200 for the
    // paladin and 0x400 for the ranger.
    struct SCase {
        const char* what;
        uint8_t classId;
        uint32_t flags;
        int32_t reputation;
        uint32_t fallen;
    } const cases[] = {
        {"paladin at 70", 6, 0x800, 70, 0},
        {"paladin at 69", 6, 0x800, 69, 0x200},
        {"ranger at 10", 12, 0x800, 10, 0x400},
        {"paladin that cannot fall", 6, 0, 10, 0},
        {"fighter", 2, 0x800, 10, 0},
    };
    for (const SCase& k : cases) {
        CTracedSprite& c = Traced();
        c.m_objectSpecifier.m_class = c.m_storedSpecifier.m_class = k.classId;
        c.SetStoredFlags(k.flags);
        const int feedbackBefore = c.m_nFeedbackCount;
        c.CheckFallenStatus(k.reputation);
        // The mask 0x600 covers both fallen bits, so a wrong bit fails as well as a missing one.
        EXPECT_EQ(c.GetStoredFlags() & 0x600, k.fallen) << k.what;
        EXPECT_EQ(c.m_nFeedbackCount > feedbackBefore, k.fallen != 0) << k.what;
        if (k.fallen == 0) continue;
        EXPECT_EQ(c.m_nLastFeedback, 16) << k.what;
        const int feedbackAfter = c.m_nFeedbackCount;
        // Reputation 0 is far below the limit, yet no new feedback may follow, because the
        // creature has already fallen.
        c.CheckFallenStatus(0);
        EXPECT_EQ(c.m_nFeedbackCount, feedbackAfter) << k.what << ": fallen once";
    }
    // The active rule book is a global pointer to an object owned by the game, so it is withdrawn
    // before the test ends.
    SetActiveRuleBook(nullptr);
}

// The setter returns the old factor, 14 for both. Outside the party it only raises the refresh
// flag; for a member it registers the viewer in the sight map straight away and leaves the flag
// down.
TEST_F(StateChecksTest, ANewVisualRangeRedrawsAMembersSightAtOnceAndAStrangersLater) {
    CTracedSprite& member = Traced(100, 100);
    CTracedSprite& stranger = Traced(200, 100);
    MakeMember(member, 0);
    member.m_visualRangeFactor = stranger.m_visualRangeFactor = 14;
    stranger.m_bRefreshSight = 0;
    EXPECT_EQ(stranger.SetSightRangeFactor(6), 14);
    EXPECT_EQ(stranger.m_visualRangeFactor, 6);
    EXPECT_EQ(stranger.m_bRefreshSight, 1) << "its circle waits for its next refresh";
    EXPECT_FALSE(m_area->m_cSightMap.IsViewer(stranger.m_id));
    member.m_bRefreshSight = 0;
    EXPECT_EQ(member.SetSightRangeFactor(20), 14);
    EXPECT_EQ(member.m_visualRangeFactor, 20);
    EXPECT_TRUE(m_area->m_cSightMap.IsViewer(member.m_id)) << "it sees again with the new range at once";
    EXPECT_EQ(member.m_bRefreshSight, 0);
}

// ---- the per-tick adjustments ----

TEST_F(StateChecksTest, MembersTakeThePartysAllegianceAndTheHubGathersThemAtItsPoint) {
    CTracedSprite& leader = Traced(50, 50);
    CTracedSprite& c = Traced();
    MakeMember(leader, 0);
    MakeMember(c, 1);
    // Three different values show which specifiers are rewritten: the current one and the stored
    // one become 2, and the second keeps its 31.
    c.m_objectSpecifier.m_EA = 30;
    c.m_secondSpecifier.m_EA = 31;
    c.m_storedSpecifier.m_EA = 5;
    m_app->m_pEngineWorld->m_bLeaderInZE4000 = 1;
    m_app->m_pEngineWorld->m_nLeaderInZE4000Frames = 3;
    // Marks the grants as already made, so that this call is about the allegiance and the
    // gathering only.
    c.m_bOneTimeSetupDone = 1;
    c.UpdateAllegianceAndGrants();
    EXPECT_EQ(c.m_objectSpecifier.m_EA, 2);
    EXPECT_EQ(c.m_secondSpecifier.m_EA, 31);
    EXPECT_EQ(c.m_storedSpecifier.m_EA, 2);
    const CMessageInsertAction* travel = nullptr;
    // Looks for an inserted action addressed to this member; if there were several, the last one
    // would be kept.
    for (int i = 0; i < Router().GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageInsertAction*>(Router().GetQueued(i)); m && m->m_targetId == c.m_id)
            travel = m;
    ASSERT_NE(travel, nullptr);
    EXPECT_EQ(travel->m_action.m_actionID, 110);
    EXPECT_EQ(std::string(travel->m_action.m_text1.c_str()), "ZE4000");
    EXPECT_EQ(travel->m_action.m_point.x, 1300);
    EXPECT_EQ(travel->m_action.m_point.y, 1840);
    // The parameter is checked as a range from 0 to 15 and not as one exact value.
    EXPECT_GE(travel->m_action.m_parameter1, 0);
    EXPECT_LE(travel->m_action.m_parameter1, 15);
    EXPECT_EQ(travel->m_action.m_internalFlags & 1, 1);
    m_app->m_pEngineWorld->m_bLeaderInZE4000 = 0;
}

// With the expansion, two copies of SPIN101 become two of SPIN200, and SPIN649 and SPIN822 leave
// the list. Without it only SPIN649 goes.
TEST_F(StateChecksTest, TheOneTimeSetupExchangesTheInnateAbilitiesCopyForCopyAndOutsideTheExpansionOnlyRemovesSpin649) {
    for (const char* name : {"SPIN101", "SPIN200", "SPIN649", "SPIN822"}) {
        SSpellFile innate;
        innate.m_header.m_nSpellType = CGameSprite::kSpellTypeInnate;
        innate.m_header.m_nLevel = 1;
        const std::vector<uint8_t> bytes = WriteSpellFile(innate);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    }
    // The wizard spells the setup grants: a known list takes only a spell that is installed.
    for (const auto& [name, level] : {std::pair{"SPWI723", 7}, std::pair{"SPWI222", 2}, std::pair{"SPWI124", 1}}) {
        SSpellFile wizard;
        wizard.m_header.m_nSpellType = CGameSprite::kSpellTypeWizard;
        wizard.m_header.m_nLevel = uint32_t(level);
        const std::vector<uint8_t> bytes = WriteSpellFile(wizard);
        Install(std::string("override/") + name + ".spl", std::string(bytes.begin(), bytes.end()));
    }
    dimmInit();
    // Joins the memorized names in list order, so one comparison checks the names, their number
    // and their order.
    const auto copies = [](const CGameSprite& c) {
        std::string names;
        for (CPointerList::Position p = c.m_memorizedInnateSpells[0].GetHeadPosition(); p;)
            names += std::string(static_cast<const CCreatureMemorizedSpell*>(c.m_memorizedInnateSpells[0].GetNext(p))->m_resRef.View()) + " ";
        return names;
    };
    for (const bool expansion : {false, true}) {
        Game().m_bExpansionActive = expansion ? 1 : 0;
        CTracedSprite& leader = Traced(50, 50);
        CTracedSprite& c = Traced();
        MakeMember(leader, 0);
        MakeMember(c, 1);
        for (const char* name : {"SPIN649", "SPIN101", "SPIN101", "SPIN822"}) ASSERT_TRUE(c.AddKnownSpell(CResourceName(name), 0));
        c.SetKit(0x80000000u);
        c.UpdateAllegianceAndGrants();
        EXPECT_EQ(copies(c), expansion ? "SPIN200 SPIN200 " : "SPIN101 SPIN101 SPIN822 ") << "expansion " << expansion;
        // The known lists count levels from zero: SPWI723, installed as level 7, is expected in
        // list 6, and SPWI124, of level 1, in list 0.
        for (const auto& [level, name] : {std::pair{6, "SPWI723"}, std::pair{1, "SPWI222"}, std::pair{0, "SPWI124"}}) {
            const CPointerList& list = c.m_knownWizardSpells[level];
            ASSERT_EQ(list.GetCount(), 1) << name;
            EXPECT_EQ(static_cast<const CCreatureSpell*>(list.GetHead())->m_resRef.View(), name);
        }
        EXPECT_EQ(c.m_bOneTimeSetupDone, 1);
        // Once only.
        ASSERT_TRUE(c.AddKnownSpell(CResourceName("SPIN649"), 0));
        // The setup mark is set by now, so a SPIN649 learned afterwards is left in place.
        c.UpdateAllegianceAndGrants();
        EXPECT_NE(copies(c).find("SPIN649"), std::string::npos);
        // Clears the area so that the second round can build its own party.
        RemoveObjects();
    }
    Game().m_bExpansionActive = 0;
}

TEST_F(StateChecksTest, TheLeaveMapMarkTheGameOverRemovalsSeparateSidesAndTheContingencyCountdown) {
    CTracedSprite& leader = Traced(50, 50);
    CTracedSprite& member = Traced(100, 100);
    CTracedSprite& stranger = Traced(200, 100);
    MakeMember(leader, 0);
    MakeMember(member, 1);
    // The leave-the-map mark: cleared on both, the stranger alone leaves its schedule.
    for (CTracedSprite* c : {&member, &stranger}) {
        c->m_storedStats.m_nStateFlags = 0x80000;
        c->UpdateDreamScript();
        EXPECT_EQ(c->m_storedStats.m_nStateFlags, 0u);
        EXPECT_EQ(c->m_bActiveBySchedule, c == &member ? 1 : 0);
    }
    // While the game is over, Gender 8 and 10-18 leave play.
    Game().m_nInterfaceState = CGameSprite::kModeGameOver;
    // The values stand at the edges of the rule: 8 by itself, 9 in the gap, 10 and 18 as the ends
    // of the range, and 19 just past it.
    for (const auto& [gender, removed] : {std::pair{8, 1}, std::pair{9, 0}, std::pair{10, 1}, std::pair{18, 1}, std::pair{19, 0}}) {
        stranger.m_bRemovedFromPlay = 0;
        stranger.m_objectSpecifier.m_gender = uint8_t(gender);
        stranger.CheckModeRemoval();
        EXPECT_EQ(stranger.m_bRemovedFromPlay, removed) << "gender " << gender;
    }
    Game().m_nInterfaceState = -1;
    // Separate sides outside a session: allegiance 253 sends a member out of the party, makes
    // anyone else hostile.
    Game().m_bSeparateSides = 1;
    // Both get the same allegiance, so membership decides the outcome: the stranger turns to 255
    // in both specifiers, and the member is sent action 21 with -1 as its x.
    member.m_objectSpecifier.m_EA = stranger.m_objectSpecifier.m_EA = 253;
    member.UpdateSeparateSides();
    stranger.UpdateSeparateSides();
    EXPECT_EQ(stranger.m_objectSpecifier.m_EA, 255);
    EXPECT_EQ(stranger.m_storedSpecifier.m_EA, 255);
    bool leaves = false;
    for (int i = 0; i < Router().GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageInsertAction*>(Router().GetQueued(i)); m && m->m_targetId == member.m_id)
            leaves = m->m_action.m_actionID == 21 && m->m_action.m_point.x == -1;
    EXPECT_TRUE(leaves);
    Game().m_bSeparateSides = 0;
    // The contingency delay counts down while the clock runs.
    member.m_nContingencyDelay = 2;
    // Three calls against a delay of 2 show that the countdown stops at 0 and does not run on to
    // -1.
    for (int i = 0; i < 3; ++i) member.UpdateContingencies();
    EXPECT_EQ(member.m_nContingencyDelay, 0);
}

TEST_F(StateChecksTest, TheFineStepIsRecomputedIn1024thsOfAPixelWithYScaledByFourThirds) {
    CTracedSprite& c = Traced(100, 100);
    c.m_stepTarget = CPosition{190, 160};
    // dx 90, dy 60 (80 scaled): d = 120.
    c.RecomputeFineStep(9);
    // At scale 9 the distance is divided first and truncated: 120 / 9 = 13, and 92160 / 13 = 7089.
    // Multiplying first, as the scale 4 case below does, would give 6912.
    EXPECT_EQ(c.m_fineStep.x, 90 * 1024 / 13);
    EXPECT_EQ(c.m_fineStep.y, 80 * 1024 / 13);
    c.RecomputeFineStep(4);
    // Here the scale multiplies before the division by the distance: 4 * 92160 / 120 = 3072.
    EXPECT_EQ(c.m_fineStep.x, 4 * 90 * 1024 / 120);
    EXPECT_EQ(c.m_fineStep.y, 80 * 1024 * 4 / 120);
    // With the target at the creature's own position the distance is zero, and the step has to
    // come out as zero instead of dividing by it.
    c.m_stepTarget = c.m_pos;
    c.RecomputeFineStep(9);
    EXPECT_EQ(c.m_fineStep.x, 0);
    EXPECT_EQ(c.m_fineStep.y, 0);
}

TEST_F(StateChecksTest, WhileTheGameIsOverMembersWalkAtScaleNineAndTheirOwnScaleComesBackAfter) {
    CTracedSprite& member = Traced(100, 100);
    CTracedSprite& stranger = Traced(200, 100);
    MakeMember(member, 0);
    for (CTracedSprite* c : {&member, &stranger}) {
        auto animation = std::make_unique<test::CRunModeAnimation>();
        // The animation's own scale is 0 while its current scale is 4. The zero is what makes the
        // stranger take scale 9 too, although it is not in the party.
        animation->m_nMoveScale = 0;
        animation->SetCurrentMoveScale(4);
        c->m_animation.m_pAnimation = std::move(animation);
        c->m_stepTarget = CPosition{c->m_pos.x + 90, c->m_pos.y};
    }
    Game().m_nInterfaceState = CGameSprite::kModeGameOver;
    for (CTracedSprite* c : {&member, &stranger}) {
        c->UpdateMoveScaleForMode();
        EXPECT_EQ(c->m_animation.m_pAnimation->GetCurrentMoveScale(), 9) << "a member, and a creature without a scale";
        // The target lies 90 to the right, so 90 / 9 = 10 and the step is 92160 / 10 = 9216.
        EXPECT_EQ(c->m_fineStep.x, 90 * 1024 / 10);
    }
    Game().m_nInterfaceState = -1;
    member.m_bEffectsChanged = 0;
    member.UpdateMoveScaleForMode();
    EXPECT_EQ(member.m_animation.m_pAnimation->GetCurrentMoveScale(), 4);
    // 4 * 92160 / 90 = 4096. Truncating 90 / 4 to 22 first would give 4189, so this value also
    // fixes the order of the arithmetic.
    EXPECT_EQ(member.m_fineStep.x, 4 * 90 * 1024 / 90);
    EXPECT_EQ(member.m_bEffectsChanged, 1);
}

// The area's base grows by one with each of the three calls, from 5 to 8, even while the option is
// 0. Raising the option to 4 lets the next call add its two effects.
TEST_F(StateChecksTest, SpeedFightingSpeedsTheCrowdsOddFighterUpAndNothingWhileTheOptionIsOff) {
    CEffectCounter& c = Place(std::make_unique<CEffectCounter>(), 100, 100);
    c.m_objectSpecifier.m_EA = c.m_storedSpecifier.m_EA = 255;
    c.m_nKindTimer = 5;
    c.m_kindByte = 1;
    m_area->m_nBattleTimer = 10;
    m_area->m_nSpeedFightBase = 5;
    Game().m_options.m_nSpeedFightingThreshold = 0;
    for (int i = 0; i < 3; ++i) c.ApplySpeedFighting();
    EXPECT_TRUE(c.m_opcodes.empty()) << "the option at 0";
    EXPECT_EQ(m_area->m_nSpeedFightBase, 8);
    Game().m_options.m_nSpeedFightingThreshold = 4;
    c.ApplySpeedFighting();
    // The recorder keeps the order of arrival: opcode 213 lasts 4 and opcode 312 lasts 6.
    EXPECT_EQ(c.m_opcodes, (std::vector<int>{213, 312}));
    EXPECT_EQ(c.m_durations, (std::vector<int>{4, 6}));
    EXPECT_EQ(m_area->m_nSpeedFightUsed, 1);
    // Without the control byte, only on the frames of the id's parity.
    c.m_kindByte = 0;
    // Only the opcodes are cleared, as the durations are not read again.
    c.m_opcodes.clear();
    for (int frame = 0; frame < 2; ++frame) {
        m_app->m_nFrameCounter = frame;
        const size_t before = c.m_opcodes.size();
        c.ApplySpeedFighting();
        // A creature with an even id gets its effects on frame 0 and one with an odd id on frame
        // 1, so the check holds whichever id the fixture gave out.
        EXPECT_EQ(c.m_opcodes.size() > before, (frame & 1) == (c.m_id & 1)) << "frame " << frame;
    }
    m_area->m_nBattleTimer = -45;
}

TEST_F(StateChecksTest, ALinkedCreatureHoldsItsPartnerAndPassesToThePlayerOfAnotherPlayersMember) {
    CTracedSprite& leader = Traced(50, 50);
    CTracedSprite& member = Traced(100, 100);
    CTracedSprite& linked = Traced(160, 100);
    MakeMember(leader, 0);
    MakeMember(member, 1);
    // The session is on, and this machine is player 1, who owns the linked creature, while its
    // partner belongs to player 2. That difference is what causes the handover.
    Network().m_bSessionActive = 1;
    Network().m_nOwnPlayerId = 1;
    leader.m_ownerPlayerId = linked.m_ownerPlayerId = 1;
    member.m_ownerPlayerId = 2;
    // Statistic 138 names the partner and 139 carries a value that the update copies to the
    // partner's statistic 140, with the linked creature's id going to 141.
    linked.GetActiveStats().SetStat(138, member.m_id);
    linked.GetActiveStats().SetStat(139, 2);
    linked.UpdateLinkedCreature();
    const CMultiplayerMessages& messages = m_app->GetMultiplayerMessages();
    EXPECT_EQ(messages.m_nLastOwnerPlayer, 2) << "handed to the member's player";
    EXPECT_EQ(messages.m_nLastOwnedObject, linked.m_id);
    EXPECT_EQ(member.GetActiveStats().GetStat(140), 2);
    EXPECT_EQ(member.GetActiveStats().GetStat(141), linked.m_id);
    EXPECT_EQ(member.GetActiveStats().GetStat(58), 1);
    EXPECT_NE(member.m_derivedStats->m_dwStateFlags & 0x20, 0u);
    EXPECT_EQ(linked.m_bRemovedFromPlay, 0);
    Network().m_bSessionActive = 0;

    // Its partner's spell disrupted, or the linked creature dead: it leaves play.
    member.m_bSpellDisrupted = 1;
    linked.UpdateLinkedCreature();
    EXPECT_EQ(linked.m_bRemovedFromPlay, 1);
    // The removal flag and the disruption are both undone, so that the second removal can only
    // come from the linked creature's death.
    linked.m_bRemovedFromPlay = 0;
    member.m_bSpellDisrupted = 0;
    linked.SetState(CGameSprite::kStateDead);
    // Cleared so that the refresh seen below comes from releasing the partner, whose statistic 140
    // also returns to 0.
    member.m_bEffectsChanged = 0;
    linked.UpdateLinkedCreature();
    EXPECT_EQ(member.GetActiveStats().GetStat(140), 0);
    EXPECT_EQ(linked.m_bRemovedFromPlay, 1);
    EXPECT_EQ(member.m_bEffectsChanged, 1);
}

}  // namespace
