// The creature's condition checks over a real game object: constitution's hit points in the
// refresh, the hit-point recovery of the living, morale, the portrait's pulse, the light level
// against an independent computation and the small kit and class queries.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/game_fixture.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "media/video/display_mode.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_map.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/area/game_area.h"

namespace {

// Keeps what is handed to AddEffect instead of applying it.
class CEffectWatch : public CGameSprite {
public:
    // One record per AddEffect call. The values are copied out because the effect itself is
    // deleted before the call returns.
    struct SAdded {
        int opcode, param2, source, list, checkMode, refresh;
    };
    // Takes ownership as the real method's callers expect: the fields are read first, then the
    // effect is deleted. Nothing is applied, so whatever a test sees on the creature was done by
    // the refresh itself and not by the effect.
    void AddEffect(CActiveEffect* effect, int list, int checkMode, int refresh) override {
        m_added.push_back({effect->m_body.m_nOpcode, effect->m_body.m_nParam2, effect->m_nSourceId, list, checkMode,
                           refresh});
        delete effect;
    }
    // Matches only calls whose list, checkMode and refresh were all 1; the same opcode and param2
    // added another way does not count.
    bool Added(int opcode, int param2) const {
        for (const SAdded& a : m_added)
            if (a.opcode == opcode && a.param2 == param2 && a.list == 1 && a.checkMode == 1 && a.refresh == 1)
                return true;
        return false;
    }
    // Kept in call order and never cleared, so a test that expects an effect to be absent has to
    // ask before the step that adds it.
    std::vector<SAdded> m_added;
};

// Builds one level 4 creature whose stored fields the tests write directly, then refresh and
// compare with the derived values. The subclasses below add their own tables through InstallFiles.
class ConditionChecksTest : public test::GameTest {
protected:
    // The tables go in before Start, so that the game finds them when it comes up. The creature is
    // made after it, because it needs the running game's object table.
    void SetUp() override {
        GameTest::SetUp();
        // The engine mode is a global that outlives the fixture, so the old value is kept for
        // TearDown to put back.
        m_nOldEngineMode = g_nEngineMode;
        // Constitution 16 gives a warrior 2 hit points a level.
        std::string bonus = "2DA V1.0\n0\n WARRIOR OTHER MIN_ROLL REGEN_SECONDS STARTING_HP REGEN_TICKS\n";
        // Row 16 alone gives hit points: 2 a level in the WARRIOR column and 1 in OTHER. All other
        // rows give 0, so a score of 10 leaves the stored hit points as they are.
        for (int row = 1; row <= 25; ++row)
            bonus += std::to_string(row) + (row == 16 ? " 2 1 1 0 0 0\n" : " 0 0 1 0 0 0\n");
        Install("override/HPCONBON.2da", bonus);
        // A virtual hook placed before Start, so a subclass's files are there as early as the
        // bonus table.
        InstallFiles();
        Start();
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
        m_creature = new CEffectWatch();
        int32_t id = -1;
        ASSERT_EQ(GetObjectIdTable().Add(id, m_creature), CObjectIdTable::kDone);
        CCreatureBaseStats& s = m_creature->m_storedStats;
        // Every score has to be above 0, since a score of 0 makes the refresh add the killing
        // effect. Ten is also a row without bonus hit points.
        s.m_nSTR = s.m_nDEX = s.m_nCON = s.m_nINT = s.m_nWIS = s.m_nCHR = 10;
        s.m_nHitPoints = s.m_nMaxHitPoints = 20;
        // Four levels at 2 points each make the 8 points that the constitution test expects.
        s.m_nLevel1 = 4;
        // This class reads the WARRIOR column: the constitution test gets 4 x 2 = 8, where OTHER
        // would give 4.
        m_creature->m_storedSpecifier.m_class = 2;
        m_creature->m_storedSpecifier.m_race = 1;
        // Brings the derived stats in line with the fields just written, so that each test starts
        // from a refreshed creature.
        Refresh();
    }
    virtual void InstallFiles() {}
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        // The portrait test points this at a screen owned by the application. It is cleared before
        // the base teardown so that nothing there is reached through it.
        m_app->m_pActiveEngine = nullptr;
        g_nEngineMode = m_nOldEngineMode;
        GameTest::TearDown();
    }
    // The tests assign stored fields directly, which marks nothing as changed, so the flag is
    // raised by hand before each refresh.
    void Refresh() {
        m_creature->m_bEffectsChanged = 1;
        m_creature->RefreshState();
    }
    CEffectWatch* m_creature = nullptr;
};

// The refresh remembers the bonus it has given in m_conHitPoints and applies only the difference
// to the new one: from 0 to 8 adds 8, from 8 to 0 takes 8 away again.
TEST_F(ConditionChecksTest, ConstitutionsHitPointsFollowTheScoreAndTheirLossCanKill) {
    // Constitution 16: 8 more for 4 levels, on the current and both maxima.
    m_creature->m_storedStats.m_nCON = 16;
    Refresh();
    EXPECT_EQ(m_creature->m_conHitPoints, 8);
    EXPECT_EQ(m_creature->GetStoredHitPoints(), 28);
    EXPECT_EQ(m_creature->GetStoredMaxHitPoints(), 28);
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(1), 28);
    EXPECT_FALSE(m_creature->IsDead());

    // Back to 10 with 5 hit points left: 5 - 8 kills during the refresh.
    m_creature->m_storedStats.m_nCON = 10;
    // Set after the score but before the refresh, so the loss of 8 is taken from these 5 points.
    m_creature->SetStoredHitPoints(5);
    Refresh();
    EXPECT_EQ(m_creature->m_conHitPoints, 0);
    EXPECT_EQ(m_creature->GetStoredHitPoints(), -3);
    // The maximum falls from 28 to 20 and the current value to -3; the loss is not stopped at 0.
    EXPECT_EQ(m_creature->GetStoredMaxHitPoints(), 20);
    // The watch deletes this effect without applying it, so the dead flag and the dying sequence
    // checked next come from the refresh.
    EXPECT_TRUE(m_creature->Added(13, 4));
    EXPECT_TRUE(m_creature->IsDead());
    EXPECT_NE(m_creature->m_derivedStats->m_dwStateFlags & CGameSprite::kStateDead, 0u);
    EXPECT_EQ(m_creature->m_sequence, CGameSprite::kSequenceDie);
}

// A living creature at -250 is set to its maximum of 20 by the refresh. Constitution 10 adds
// nothing, so the plain stored maximum is the expected value.
TEST_F(ConditionChecksTest, FarBelowZeroTheLivingComeBackAtTheirMaximum) {
    m_creature->SetStoredHitPoints(-250);
    Refresh();
    EXPECT_EQ(m_creature->GetStoredHitPoints(), 20);
    // The dead stay where they are.
    m_creature->SetStoredHitPoints(-250);
    // The dead flag is the only difference from the first half, so it alone explains why -250
    // stays.
    m_creature->SetStoredStateFlags(CGameSprite::kStateDead);
    Refresh();
    EXPECT_EQ(m_creature->GetStoredHitPoints(), -250);
}

// The stored exceptional strength stays 50 throughout; only the derived stat 37 is held at 0 while
// strength is below 18. That is why the second refresh shows 50 without the field being written
// again.
TEST_F(ConditionChecksTest, AnAbilityScoreOfZeroKillsAndExceptionalStrengthNeedsEighteen) {
    m_creature->m_storedStats.m_nSTRExtra = 50;
    Refresh();
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(37), 0);
    m_creature->m_storedStats.m_nSTR = 18;
    Refresh();
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(37), 50);
    // Asked before wisdom drops to 0, because the records pile up over all refreshes.
    EXPECT_FALSE(m_creature->Added(13, 4));
    m_creature->m_storedStats.m_nWIS = 0;
    Refresh();
    // An ASSERT, since back() on an empty vector is undefined. The refresh names the creature
    // itself as the source of its death.
    ASSERT_TRUE(m_creature->Added(13, 4));
    EXPECT_EQ(m_creature->m_added.back().source, m_creature->m_id);
}

// The cases fix the order inside CheckMorale: clamp or reset first, then the drift towards 10,
// then the comparison, in which a morale equal to the break value already breaks.
TEST_F(ConditionChecksTest, MoraleIsClampedDriftsBackAndBreaksAtItsBreakValue) {
    CCreatureBaseStats& s = m_creature->m_storedStats;
    struct Case {
        const char* what;
        uint8_t morale, breakAt;
        uint16_t recovery;
        uint32_t tick;
        bool holds;
        uint8_t moraleAfter;
    };
    // In the first case 25 would hold against a break of 20, but the clamped 20 does not. In the
    // fifth the period is 15 x 5 = 75 and tick 150 is a multiple, so 4 becomes 5 before the test
    // and holds against 4. Tick 1 is no multiple of 75, so the 12 stays.
    const Case cases[] = {
        {"25 is clamped to 20 before the test", 25, 20, 5, 1, false, 20},
        {"a break of 0 never breaks", 3, 0, 5, 1, true, 3},
        {"recovery 0 resets to 10", 3, 10, 0, 1, false, 10},
        {"below the break value holds", 12, 11, 5, 1, true, 12},
        {"on a multiple of 15 x recovery one step up", 4, 4, 5, 150, true, 5},
        {"and one step down", 15, 13, 5, 75, true, 14},
    };
    for (const Case& c : cases) {
        s.m_nMorale = c.morale;
        s.m_nMoraleBreak = c.breakAt;
        s.m_nMoraleRecoveryTime = c.recovery;
        // The refresh comes before the tick is written, so the check sees exactly the tick of the
        // case.
        Refresh();
        m_creature->m_scriptTick = c.tick;
        EXPECT_EQ(m_creature->CheckMorale(), c.holds) << c.what;
        EXPECT_EQ(s.m_nMorale, c.moraleAfter) << c.what;
    }
    // The pause and the option for enemies hold morale whatever the values say.
    s.m_nMorale = 5;
    // Morale 5 against a break of 10 fails by itself, so a true result below can come only from
    // the pause or the option.
    s.m_nMoraleBreak = 10;
    s.m_nMoraleRecoveryTime = 5;
    Refresh();
    Game().m_bPaused = 1;
    EXPECT_TRUE(m_creature->CheckMorale());
    Game().m_bPaused = 0;
    m_creature->m_objectSpecifier.m_EA = 255;
    Game().m_options.m_bEnemyMoraleOff = 1;
    EXPECT_TRUE(m_creature->CheckMorale());
    Game().m_options.m_bEnemyMoraleOff = 0;
    // With both switches off the same values break again. A drift step towards 10 cannot change
    // that, as even 10 would equal the break value.
    EXPECT_FALSE(m_creature->CheckMorale());
}

// First the steady colours with no portrait picked, by selection, alternate colour and hold state,
// then one full pulse cycle of the picked portrait, and last the colours of other EA values.
TEST_F(ConditionChecksTest, ThePickedPortraitPulsesOverTwentyFrames) {
    // Selection goes by character index, so the creature takes index 0 and a second member takes
    // index 1. Selecting 1 then leaves the creature unselected.
    Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = m_creature->m_id;
    Game().m_aPartyIds[1] = Game().m_aPortraitIds[1] = NewCreature()->m_id;
    Game().m_nCharacterCount = 2;
    m_creature->m_objectSpecifier.m_EA = 2;
    // A screen that keeps its own selection (the world screen follows the selected group).
    m_app->m_pEngineMap = std::make_unique<CScreenMap>();
    CVastelEngine* world = m_app->GetEngineMap();
    m_app->m_pActiveEngine = world;
    world->SetSelectedCharacter(0);
    // With -1 no portrait is picked, which keeps the pulse out of the steady colours checked
    // first.
    world->SetPickedCharacter(-1);
    EXPECT_EQ(m_creature->GetPortraitSelectionColor(), 0xFA00u);
    world->SetSelectedCharacter(1);
    EXPECT_EQ(m_creature->GetPortraitSelectionColor(), 0x8000u);
    m_creature->m_bAlternateSelectionColor = 1;
    EXPECT_EQ(m_creature->GetPortraitSelectionColor(), 0xC66473u);
    m_creature->m_bAlternateSelectionColor = 0;
    world->SetSelectedCharacter(0);
    // The creature is still selected here, so 0xFFFF shows that the hold state goes before the
    // selected colour.
    m_creature->m_nHoldState = 1;
    EXPECT_EQ(m_creature->GetPortraitSelectionColor(), 0xFFFFu);
    m_creature->m_nHoldState = 0;

    // The selected 0xFA00: red 0, green 0xFA, blue 0 through one cycle.
    world->SetPickedCharacter(0);
    // Two ramps and their mirror image. Frames 0 to 5 go from black to the colour, green in steps
    // of 250 / 5 = 50; frames 5 to 10 go on to white in steps of (255 - 250) / 5 = 1. Frames 11 to
    // 19 run back, so frame n equals frame 20 - n.
    const uint32_t green[20] = {0,   50,  100, 150, 200, 250, 251, 252, 253, 254,
                                255, 254, 253, 252, 251, 250, 200, 150, 100, 50};
    // Red and blue share this table because both are 0 in 0xFA00. They stay 0 up to frame 5 and
    // then climb to white in steps of 255 / 5 = 51.
    const uint32_t other[20] = {0, 0, 0, 0, 0, 0, 51, 102, 153, 204, 255, 204, 153, 102, 51, 0, 0, 0, 0, 0};
    for (int n = 0; n < 20; ++n) {
        // 40 is a whole number of cycles, so n is the frame within the cycle, and the counter is
        // shown to wrap by 20.
        m_app->m_nFrameCounter = 40 + n;
        // Red sits in the low byte, green above it and blue on top. Frame 6 gives 51, 251, 51,
        // which is 0x33FB33.
        EXPECT_EQ(m_creature->GetPortraitSelectionColor(), other[n] | (green[n] << 8) | (other[n] << 16)) << n;
    }
    m_creature->m_objectSpecifier.m_EA = 255;
    // The pick is taken back, or the colours below would pulse with the frame counter.
    world->SetPickedCharacter(-1);
    EXPECT_EQ(m_creature->GetPortraitSelectionColor(), 0x2000FFu);
    m_creature->m_objectSpecifier.m_EA = 128;
    EXPECT_EQ(m_creature->GetPortraitSelectionColor(), CGameSprite::kDefaultSelectionColor);
}

TEST_F(ConditionChecksTest, KitClassAndStoredQueries) {
    // Kinds 1, 2 and 9 follow the bit 0x40 shifted left by kind - 1, so kind 9 is 0x4000. Kind 10
    // breaks the row with 0x80000000. Kinds 0 and 11 match nothing, for 11 even with every bit
    // set.
    const struct {
        uint32_t kit;
        int kind;
        bool matches;
    } kinds[] = {{0x40, 1, true},         {0x40, 2, false},      {0x80, 2, true},  {0x4000, 9, true},
                 {0x80000000u, 10, true}, {0x80000000u, 9, false}, {0x40, 0, false}, {0xFFFFFFFFu, 11, false}};
    for (const auto& k : kinds) {
        // The 32-bit kit is stored as two 16-bit halves with the high one first: 0x80000000
        // becomes 0x8000 and 0.
        m_creature->m_nKit[0] = uint16_t(k.kit >> 16);
        m_creature->m_nKit[1] = uint16_t(k.kit & 0xFFFF);
        EXPECT_EQ(m_creature->KitMatchesKind(k.kind), k.matches) << std::hex << k.kit << " " << k.kind;
    }
    // The queried bits are not those of KitMatchesKind: 0x4000 matches kind 9 above but gives
    // false here, while 0x2000 and 0x80000000 give true.
    const struct {
        uint32_t kit;
        bool bits;
    } bits[] = {{0, false}, {0x20, false}, {0x40, true}, {0x2000, true}, {0x4000, false}, {0x80000000u, true}};
    for (const auto& b : bits) {
        m_creature->m_nKit[0] = uint16_t(b.kit >> 16);
        m_creature->m_nKit[1] = uint16_t(b.kit & 0xFFFF);
        EXPECT_EQ(m_creature->HasKitBits(), b.bits) << std::hex << b.kit;
    }

    // A champion turns undead two levels below its own, never below 0, plus its stored bonus.
    m_creature->m_storedSpecifier.m_class = CGameSprite::kClassChampion;
    m_creature->m_storedStats.m_nTurnUndeadLevel = 1;
    Refresh();
    // Level 4 less 2 plus the stored bonus of 1 makes 3.
    EXPECT_EQ(m_creature->GetTurnUndeadLevel(), 4 - 2 + 1);
    m_creature->m_storedStats.m_nLevel1 = 1;
    Refresh();
    // 1 - 2 is raised to 0 before the bonus is added, giving 1. Raising the sum instead would give
    // 0.
    EXPECT_EQ(m_creature->GetTurnUndeadLevel(), 0 + 1);

    m_creature->m_animation.m_nFlags = CAnimationHolder::kColorOverridden;
    m_creature->m_animation.m_nColor = 77;
    EXPECT_EQ(m_creature->GetBloodColorByte(), 77);
    // Assigned, not added, so the colour override set above is gone from here on.
    m_creature->m_animation.m_nFlags = CAnimationHolder::kInfravisionOverridden;
    m_creature->m_animation.m_nInfravision = 0;
    EXPECT_FALSE(m_creature->IsDetectedByInfravision());
    m_creature->m_animation.m_nInfravision = 1;
    EXPECT_TRUE(m_creature->IsDetectedByInfravision());
    // One of the two flags is not enough; the creature counts as idle once both are set.
    m_creature->m_noScripts1 = 1;
    EXPECT_FALSE(m_creature->IsScriptIdle());
    m_creature->m_noScripts2 = 1;
    EXPECT_TRUE(m_creature->IsScriptIdle());
}

// Runs the same creature with a cap of 3000 and level thresholds of 0, 2000, 4000 and up,
// installed before the game starts.
class ExperienceCapTest : public ConditionChecksTest {
protected:
    void InstallFiles() override {
        Install("override/XPCAP.2da", "2DA V1.0\n-1\n VALUE\nFIGHTER 3000\n");
        Install("override/XPLEVEL.2da", "2DA V1.0\n0\n 1 2 3 4 5\nFIGHTER 0 2000 4000 8000 16000\n");
    }
};

TEST_F(ExperienceCapTest, APartyMembersExperienceStopsAtTheCapAndTheLevelUpIsNoticedOnce) {
    // Membership is the id in the party list alone; taking it out at the end is enough to lift the
    // cap.
    Game().m_aPartyIds[0] = m_creature->m_id;
    m_creature->m_storedStats.m_nLevel1 = 1;
    m_creature->m_storedStats.m_nXP = 5000;
    Refresh();
    // The cap works on the derived value only. The stored 5000 is untouched and comes back at the
    // end without being written again.
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(44), 3000);
    // 3000 reaches level 2: the notice comes once, and goes once the levels catch up.
    EXPECT_EQ(m_creature->m_bLevelUpNoticed, 1);
    Refresh();
    EXPECT_EQ(m_creature->m_bLevelUpNoticed, 1);
    // Level 2 is what the capped 3000 allows. The uncapped 5000 would reach level 3 and leave a
    // level still to gain.
    m_creature->m_storedStats.m_nLevel1 = 2;
    Refresh();
    EXPECT_EQ(m_creature->m_bLevelUpNoticed, 0);
    // Outside the party nothing is capped.
    Game().m_aPartyIds[0] = -1;
    Refresh();
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(44), 5000);
}

class CPlainBody : public CCreatureAnimation {};

// The creature as the one party member, standing in an area where the party may rest.
class FatigueTest : public ConditionChecksTest {
protected:
    void InstallFiles() override { InstallAreas({"TIREDA"}); }
    // Returns void because the ASSERT macros need it. The body is set before AddToArea, so the
    // creature already has an animation when it is placed.
    void Place() {
        m_app->SelectEngine(m_app->GetEngineWorld());
        CGameArea* area = Game().LoadArea(CResourceName("TIREDA"), 0);
        ASSERT_NE(area, nullptr);
        area->m_nCharactersPresent = 1;
        m_creature->m_animation.m_pAnimation = std::make_unique<CPlainBody>();
        m_creature->GetActiveStats().SetStat(138, -1);
        ASSERT_TRUE(m_creature->AddToArea(area, CPosition{300, 300}, 0, 0));
        Game().m_nCharacterCount = 1;
        // The id goes into both the party and the portrait list, with a count of 1, so the
        // creature is the whole party.
        Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = m_creature->m_id;
    }
};

// The spans are counted from the last rest, 18000 units of game time each. Every step changes one
// condition and looks at the request counter, at the message queue or at both.
TEST_F(FatigueTest, FatigueAsksForRestOnceAtSevenSpans) {
    Place();
    Game().m_nInterfaceState = -1;
    // The creature does this work only on the tick that matches its id modulo 2051, so the tests
    // have to set that tick by hand.
    const uint32_t phase = uint32_t(m_creature->m_id) % 2051;
    // Puts the clock at a whole number of spans and the creature on its own tick, then runs one
    // update. With the last rest at 0, check(6) means a time of 108000.
    const auto check = [&](uint32_t spans) {
        Game().m_worldTimer.m_gameTime = spans * 18000;
        m_creature->m_scriptTick = phase;
        m_creature->UpdateFatigue();
    };
    m_creature->m_nLastRestTime = 0;
    // Off its own tick nothing happens.
    Game().m_worldTimer.m_gameTime = 7 * 18000;
    // Seven spans would be enough for a request, so the silence here is due to the tick alone.
    m_creature->m_scriptTick = phase + 1;
    m_creature->UpdateFatigue();
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 0);
    // At six spans the fatigue effect is sent but no rest is asked for; the request begins at
    // seven.
    check(6);
    EXPECT_EQ(m_creature->m_nRestRequests, 0u);
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 1) << "the fatigue effect";
    m_app->GetMessageRouter().DeleteQueuedMessages();
    // The queued effect was deleted without being processed, so its result is written by hand.
    m_creature->m_storedStats.m_nFatigue = 6;  // what the effect writes
    check(7);
    EXPECT_EQ(m_creature->m_nRestRequests, 1u);
    // The same span again while its effect still waits on the list: nothing more.
    CEffectBlock waiting;
    // Stands for the fatigue effect of span 7 that has been added but not yet applied: param 1
    // carries the span count that the update compares.
    InitEffectRecord(waiting, 93);
    waiting.m_nTiming = 1;
    waiting.m_nParam1 = 7;
    waiting.m_nParam2 = 1;
    m_creature->m_timedEffects.AddTail(CActiveEffect::Create(waiting, m_creature->m_pos, -1, m_creature->m_pos, -1));
    m_app->GetMessageRouter().DeleteQueuedMessages();
    check(7);
    EXPECT_EQ(m_creature->m_nRestRequests, 1u);
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 0);
    // Once applied the fatigue equals the spans: nothing is asked either.
    m_creature->m_storedStats.m_nFatigue = 7;
    check(7);
    EXPECT_EQ(m_creature->m_nRestRequests, 1u);
    // Fatigue above the spans moves the rest time back and asks again.
    m_creature->m_storedStats.m_nFatigue = 9;
    check(8);
    // Nine spans of fatigue at time 144000 put the last rest at 144000 - 162000. In unsigned
    // arithmetic this wraps to 4294949296, and the elapsed time still comes out as nine spans.
    EXPECT_EQ(m_creature->m_nLastRestTime, 8u * 18000 - 9u * 18000 + 0u);
    EXPECT_EQ(m_creature->m_nRestRequests, 2u);
    // A conversation keeps it quiet.
    Game().m_nInterfaceState = 386;
    // Fatigue and the waiting effect are both removed, so only the interface state can hold the
    // request back.
    m_creature->m_storedStats.m_nFatigue = 0;
    m_creature->m_timedEffects.DeleteAll();
    check(9);
    EXPECT_EQ(m_creature->m_nRestRequests, 2u);
    // Where the party may not rest (an effect forbids it) the tired member does not ask.
    Game().m_nInterfaceState = -1;
    m_app->GetMessageRouter().DeleteQueuedMessages();
    // Undoes the rest time moved back above, so check(10) measures ten spans again.
    m_creature->m_nLastRestTime = 0;
    m_creature->m_storedStats.m_nFatigue = 6;
    CEffectBlock forbid;
    InitEffectRecord(forbid, 338);
    forbid.m_nParam1 = -1;
    forbid.m_nParam2 = 0;
    // Put on the equipped list directly. The fatigue effect is still sent, which shows that only
    // the request depends on being allowed to rest.
    m_creature->m_equippedEffects.AddTail(CActiveEffect::Create(forbid, m_creature->m_pos, -1, m_creature->m_pos, -1));
    check(10);
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 1) << "the fatigue effect still";
    EXPECT_EQ(m_creature->m_nRestRequests, 2u);
}

// An animation with false colours that records the ranges it is given.
class CFalseColours : public CCreatureAnimation {
public:
    int32_t HasFalseColor() override { return 1; }
    // Keeps the calls in order, so the test can tell which range came when.
    void SetColorRange(uint8_t range, uint8_t colour) override { m_ranges.emplace_back(range, colour); }
    std::vector<std::pair<uint8_t, uint8_t>> m_ranges;
};

// Calls ApplyStoredStateSequence directly, without a refresh, for state 0x40, for the dead flag
// and for no state at all.
TEST_F(ConditionChecksTest, TheStoredStateChoosesTheSequenceAndTheFrozenColours) {
    auto* animation = new CFalseColours();
    // The creature owns the animation from here; the raw pointer is only for reading the recorded
    // ranges.
    m_creature->m_animation.m_pAnimation.reset(animation);
    // Overrides and the changed flag are cleared first, so the seven entries and the flag checked
    // below come from this one call.
    m_creature->m_derivedStats->m_colorOverrides.DeleteAll();
    m_creature->m_bColorsChanged = 0;
    m_creature->SetStoredStateFlags(0x40);
    m_creature->m_bAnimates = 1;
    m_creature->ApplyStoredStateSequence();
    EXPECT_EQ(m_creature->m_bAnimates, 0);
    ASSERT_EQ(animation->m_ranges.size(), 7u);
    for (uint8_t range = 0; range < 7; ++range)
        EXPECT_EQ(animation->m_ranges[range], std::make_pair(range, uint8_t(71)));
    // The seven colours are also kept as overrides in the derived stats, not only handed to the
    // animation.
    EXPECT_EQ(m_creature->m_derivedStats->m_colorOverrides.GetCount(), 7);
    EXPECT_EQ(m_creature->m_bColorsChanged, 1);
    m_creature->SetStoredStateFlags(CGameSprite::kStateDead);
    m_creature->ApplyStoredStateSequence();
    // The dead state asks for the lying sequence directly, not for the dying one that the refresh
    // starts.
    EXPECT_EQ(m_creature->m_animation.m_nRequestedSequence, CGameSprite::kSequenceLyingDead);
    // Raised again because the frozen state had cleared it; otherwise the unchanged value would
    // prove nothing.
    m_creature->m_bAnimates = 1;
    m_creature->SetStoredStateFlags(0);
    m_creature->ApplyStoredStateSequence();
    EXPECT_EQ(m_creature->m_bAnimates, 1) << "a state word of 0 changes nothing";
}

// Gives the area a small random light map and compares the creature's light level with that of a
// separate script reading the same bitmap.
class LightLevelTest : public ConditionChecksTest {
protected:
    void InstallFiles() override {
        m_map = m_dir / "lm.bmp";
        // The fixed seed makes the same 6 x 5 noise on each run. At cells of 16 x 12 the map
        // covers 96 x 60, so the test's last point, 95,59, is still inside.
        ASSERT_TRUE(test::Run("convert -seed 7 -size 6x5 xc:gray +noise Random -type truecolor BMP3:" +
                              test::Quote(m_map)));
        Install("override/LLEVELLM.bmp", test::ReadFile(m_map));
    }
    // Lives as long as the fixture, because the test hands the bitmap's path to the script after
    // SetUp is done.
    test::TempDir m_dir;
    std::string m_map;
};

TEST_F(LightLevelTest, TheLevelAtTheCreatureMatchesAnIndependentComputation) {
    CGameArea* area = NewArea(0, "AR0700");
    area->m_bmLightMap.m_bitmap.SetName(CResourceName("LLEVELLM"));
    area->m_nLightMapCellWidth = 16;
    area->m_nLightMapCellHeight = 12;
    // The creature is tied to the area by the pointer alone, without being added to it; the
    // pointer is taken back at the end of the test.
    m_creature->m_pArea = area;
    m_creature->m_nDrawLayer = 1;
    // Corners of the map, the middle of the first cell (8,6) and points between cell centres, so
    // both edges and in-between values are covered.
    const std::vector<CPosition> points{{0, 0}, {8, 6}, {17, 13}, {31, 23}, {40, 50}, {79, 47}, {95, 59}, {5, 58}};
    std::string command =
        "python3 " + test::SourcePath("/tests/creature/light_level.py ") + test::Quote(m_map) + " 16 12";
    for (const CPosition& p : points) command += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    std::istringstream expected(test::RunOutput(command));
    for (const CPosition& p : points) {
        int32_t want = 0;
        // The script prints one number per point in the order given. An ASSERT stops here if it
        // printed nothing, instead of comparing every point with 0.
        ASSERT_TRUE(expected >> want) << "the independent computation printed too little";
        m_creature->m_pos = p;
        EXPECT_EQ(m_creature->GetLightLevel(), want) << p.x << "," << p.y;
    }
    // An area that takes the display's tint: a black tint leaves luminance 0.
    area->m_header[CGameArea::kAreaTypeField] = 0x2;
    if (m_app->GetDisplayMode() == nullptr) m_app->m_pDisplayMode = std::make_unique<CDisplayMode>();
    m_app->GetDisplayMode()->m_nGlobalTint = 0;
    // Integer division cuts towards zero at each step: -4300 / 57 is -75, and half of that is -37.
    EXPECT_EQ(m_creature->GetLightLevel(), (0 - 43) * 100 / 57 / 2);
    // The same area flag with the night bit beside it takes no tint.
    area->m_header[CGameArea::kAreaTypeField] = 0x42;
    area->m_header[CGameArea::kAreaTypeField + 2] = 0x2;
    // The black tint is still set, so a different level shows that it was not used.
    EXPECT_NE(m_creature->GetLightLevel(), (0 - 43) * 100 / 57 / 2);
    m_app->GetDisplayMode()->m_nGlobalTint = 0xFFFFFF;
    m_creature->m_pArea = nullptr;
}

}  // namespace
