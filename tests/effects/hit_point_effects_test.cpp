// Damage, death, healing and the maximum hit points, over seeded rolls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/opcodes/effect_death.h"
#include "effects/opcodes/effect_hit_points.h"
#include "effects/effect_list.h"
#include "effects/opcodes/hit_point_services.h"
#include "effects/effects_fixture.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/test_paths.h"
#include "world/area/game_area.h"

namespace test {
namespace {

// Checks how effects change a creature's hit points by building effect records by hand, applying
// them to a creature and comparing its fields with numbers worked out beforehand. Most tests call
// ApplyEffect or CheckSavingThrow directly, so nothing runs between the setup and the checks; the
// last one goes through the message router and the walk of the timed list instead. Where dice
// matter, the engine's generator is seeded, the roll replayed, and the same seed set again before
// the effect draws. The engine mode is a global that many tests change, so the fixture sets it
// anew before each one.
constexpr int32_t kFire = 0x80000;
constexpr int32_t kStunning = 0x8000000;
constexpr int32_t kCrushing = 0;

// Googletest builds a new fixture object for each TEST_F, so m_target starts over every time and
// no test sees the wounds or effects left by another.
class HitPoints : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // Several tests leave the global at 3 and do not put it back, so the starting mode must be
        // set here rather than assumed.
        g_nEngineMode = 1;
        m_target = NewCreature();
        SetHitPoints(*m_target, 30, 40);
    }
    void TearDown() override {
        // A blow can leave messages in the router's queue, as the skin layers do, so they are
        // dropped while m_app is still there, before the base class tears down.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }
    // Current and maximum hit points in the stored record and both blocks.
    static void SetHitPoints(CGameSprite& c, int16_t current, int16_t maximum) {
        c.SetStoredHitPoints(current);
        c.SetStoredMaxHitPoints(maximum);
        // No recompute runs here, so the derived and temporary blocks get the new maximum by hand;
        // otherwise they would disagree with the stored record when an effect reads them.
        c.m_derivedStats->m_nMaxHitPoints = maximum;
        c.m_tempStats->m_nMaxHitPoints = maximum;
    }
    // The second parameter carries two things: the damage kind in its high bits and the mode in
    // its lowest ones, so kCrushing | 2 is a crushing blow in mode 2. Without dice the amount
    // alone is dealt.
    static std::unique_ptr<CActiveEffect> Damage(int32_t amount, int32_t param2, int dice = 0, int sides = 0) {
        CEffectBlock r = Record(12, 1);
        r.m_nParam1 = amount;
        r.m_nParam2 = param2;
        r.m_nDiceCount = int16_t(dice);
        r.m_nDiceSides = int16_t(sides);
        // Special bit 10: no wake effect, so the timed list holds only what the damage hands on.
        r.m_nSpecial = 0x400;
        return std::unique_ptr<CActiveEffect>(Make(r));
    }
    // Both tables get the id, in the same slot, so the creature is found as a member whichever of
    // the two is searched.
    void MakePartyMember(CGameSprite& c) { Game().m_aPartyIds[1] = Game().m_aPortraitIds[1] = c.m_id; }
    // The first effect of the opcode in the timed list.
    CActiveEffect* Timed(int opcode) { return m_target->m_timedEffects.FindByOpcode(opcode); }

    CGameSprite* m_target = nullptr;
};

// The biased d6 the damage rolls against a target's luck, replayed from the same seed.
int ReplayDie(int luck) {
    // The remainder is taken before luck is subtracted, and the clamp comes before the 1 is added.
    // Luck 0 gives a plain 1 to 6; luck 5 turns 0..5 into -5..0, which clamps to 0 and shows 1 on
    // every draw; luck -3 gives 3..8, clamped to 3..5, and shows 4 to 6.
    int v = EngineRand() % 6 - luck;
    return std::clamp(v, 0, 5) + 1;
}

// Runs each case under twenty seeds, so the dice row meets many rolls while the rows without dice
// must give the same answer whatever the generator holds.
TEST_F(HitPoints, DamageRollsResistsAndChangesHitPointsByMode) {
    struct Case {
        const char* name;
        int16_t current, maximum;
        int32_t param1, param2;
        int dice, sides;
        int16_t luck, fireResistance;
        int expected;  // hit points after; -1: replay 2d6 + 3 resisted by half
    };
    // The current value is 30 and the maximum 40 throughout. Mode 1 sets 999 but is held to 40;
    // mode 2 leaves 50% of 30, which is 15; mode 3 takes 50% of 40, so 30 - 20 = 10. The last row
    // would reach -99970, which a 16-bit field cannot hold, so it stops at -32768 instead of
    // wrapping round.
    const Case cases[] = {
        {"2d6+3 fire against resistance 50", 30, 40, 3, kFire, 2, 6, 0, 50, -1},
        {"mode 1 sets at most the maximum", 30, 40, 999, kCrushing | 1, 0, 0, 0, 0, 40},
        {"mode 2 leaves a percentage of the current", 30, 40, 50, kCrushing | 2, 0, 0, 0, 0, 15},
        {"mode 3 takes a percentage of the maximum", 30, 40, 50, kCrushing | 3, 0, 0, 0, 0, 10},
        {"a huge blow stops at the 16-bit floor", 30, 40, 100000, kCrushing, 0, 0, 0, 0, -32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            SetHitPoints(*m_target, c.current, c.maximum);
            m_target->m_tempStats->m_nLuck = c.luck;
            m_target->m_derivedStats->m_nStats14[0] = c.fireResistance;
            auto effect = Damage(c.param1, c.param2, c.dice, c.sides);
            EngineSeed(seed);
            int expected = c.expected;
            if (expected == -1) {
                const int rolled = ReplayDie(0) + ReplayDie(0) + 3;
                // The resisted part is cut by integer division before it is subtracted, so odd
                // rolls favour the attacker: a roll of 5 loses 2 and deals 3, a roll of 15 loses 7
                // and deals 8. Those two ends are the bounds asserted next.
                expected = c.current - (rolled - rolled * 50 / 100);
                ASSERT_GE(c.current - expected, 3);
                ASSERT_LE(c.current - expected, 8);
            }
            // The replay used up two draws, so the generator must go back to the same seed for the
            // effect to see the same dice.
            EngineSeed(seed);
            EXPECT_EQ(effect->ApplyEffect(m_target), 1);
            EXPECT_TRUE(effect->m_bDone);
            EXPECT_EQ(m_target->GetStoredHitPoints(), expected);
            // Whatever the blow handed on would still be in the list for the next seed, so it is
            // deleted before the next round.
            m_target->m_timedEffects.DeleteAll();
        }
    }
}

// With luck 5 each die can only show 1, so three dice deal exactly 3 under every seed. A bias
// taken once from the total would fail here: 4, 5 and 6 less 5 would be 10.
TEST_F(HitPoints, LuckBiasesEveryDieOfTheRoll) {
    m_target->m_tempStats->m_nLuck = 5;
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        SetHitPoints(*m_target, 30, 40);
        auto effect = Damage(0, kFire, 3, 6);
        EngineSeed(seed);
        const int expected = ReplayDie(5) + ReplayDie(5) + ReplayDie(5);
        EngineSeed(seed);
        effect->ApplyEffect(m_target);
        EXPECT_EQ(30 - m_target->GetStoredHitPoints(), expected) << "seed " << seed;
    }
}

TEST_F(HitPoints, PartyDamageFollowsTheDifficulty) {
    MakePartyMember(*m_target);
    struct Case {
        const char* name;
        int kind;
        bool suppress;
        int16_t maximum;
        int32_t amount;
        int expectedLoss;
    };
    // The same 10 points become 15, 10 or 5 depending on the difficulty and the suppress option.
    // In the last row 30 points meet a creature of 10, which is left with 1, so the loss is 9.
    const Case cases[] = {
        {"kind 5 adds half again", 5, false, 40, 10, 15},
        {"the suppress option keeps it plain", 5, true, 40, 10, 10},
        {"kind 1 halves it", 1, false, 40, 10, 5},
        {"a small maximum keeps 1 hit point", 4, false, 10, 30, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game().m_options.SetDifficulty(c.kind);
        // The options belong to the game object and outlast a single case, so both settings are
        // written every time, even when a row leaves one of them unchanged.
        Game().m_options.m_bSuppressExtraDifficultyDamage = c.suppress;
        SetHitPoints(*m_target, c.maximum, c.maximum);
        Damage(c.amount, kCrushing)->ApplyEffect(m_target);
        EXPECT_EQ(c.maximum - m_target->GetStoredHitPoints(), c.expectedLoss);
    }
}

TEST_F(HitPoints, StunningDamageSleepsInsteadOfKilling) {
    // A blow of 8 on 5 hit points would end at -3 and kill. Stunning damage leaves 1 instead, and
    // the creature is not dead.
    SetHitPoints(*m_target, 5, 40);
    Damage(8, kStunning)->ApplyEffect(m_target);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 1);
    EXPECT_FALSE(m_target->IsDead());
    // The sleep it hands on: timing 0 counts seconds, at -3 four of them, 60 ticks.
    SetHitPoints(*m_target, -3, 40);
    m_target->m_pos = {70, 80};
    // Called directly, with the hit points put back to -3, so that the duration can be checked.
    // The source point comes from the creature's own position (70) and the target point from the
    // position passed in (6).
    std::unique_ptr<CActiveEffect> sleep(DamageMakeStunSleep(*m_target, CPosition{5, 6}));
    EXPECT_EQ(sleep->m_body.m_nOpcode, 39);
    EXPECT_EQ(sleep->m_body.m_nTiming, 0);
    EXPECT_EQ(EffectSecondsToTicks(sleep->m_body.m_nDuration), 60);
    EXPECT_EQ(sleep->m_nSourceId, m_target->m_id);
    EXPECT_EQ(sleep->m_body.m_nSourceX, 70);
    EXPECT_EQ(sleep->m_body.m_nTargetY, 6);
}

TEST_F(HitPoints, ImagesAndAbsorbersTakeTheHitInTheSavingThrow) {
    uint8_t rolls[6] = {10, 10, 10, 10, 10, 50};
    // The number of images is kept twice, on the creature and in the first parameter of the 159
    // effect. Both start at 2 and both must fall to 1, or the creature and its effect would
    // disagree.
    m_target->m_nMirrorImages = 2;
    CEffectBlock image = Record(159, 1);
    image.m_nParam1 = 2;
    m_target->m_timedEffects.AddTail(Make(image));
    auto damage = Damage(10, kCrushing);
    // An answer of 0 turns the effect away and 1 lets it go on to be applied. The image is spent
    // by this check itself, without any call to ApplyEffect.
    EXPECT_EQ(damage->CheckSavingThrow(m_target, std::span<uint8_t, 6>(rolls)), 0);
    EXPECT_EQ(m_target->m_nMirrorImages, 1);
    EXPECT_EQ(Timed(159)->m_body.m_nParam1, 1);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 30);

    // Without images a physical blow meets the absorber of statistic 88; fire passes it.
    m_target->m_nMirrorImages = 0;
    // The array starts at statistic 86, so index 2 is statistic 88. The 218 effect below is given
    // no count of its own, and the 2 it holds afterwards is this 3 less the one hit absorbed.
    m_target->m_derivedStats->m_nStats86[2] = 3;
    m_target->m_timedEffects.AddTail(Make(Record(218, 1)));
    EXPECT_EQ(damage->CheckSavingThrow(m_target, std::span<uint8_t, 6>(rolls)), 0);
    EXPECT_EQ(Timed(218)->m_body.m_nParam1, 2);
    EXPECT_EQ(Damage(10, kFire)->CheckSavingThrow(m_target, std::span<uint8_t, 6>(rolls)), 1);
}

// A saved damage effect lands at half: engine mode 3 marks it with power 255 unless it is the
// negating copy ("NEG") or has no saving throw; the other modes set special bit 9 when bit 8 asks.
TEST_F(HitPoints, SavedDamageLandsAtHalf) {
    m_target->m_derivedStats->m_nStats9[0] = 5;  // the death save, tried first
    struct Case {
        int mode;
        int32_t saveType, special;
        const char* resource;
        int answer;
        int32_t power, specialAfter;
    };
    // The same made save has different results. In mode 3 the blow goes on with power 255, is
    // dropped for "NEG", or passes unmarked with save type 0. In mode 1 it is dropped unless bit 8
    // (0x100) is set, in which case bit 9 (0x200) joins it, giving 0x300.
    const Case cases[] = {
        {3, 4, 0, "", 1, 255, 0},           {3, 4, 0, "NEG", 0, 0, 0},
        {3, 0, 0, "", 1, 0, 0},             {1, 4, 0x100, "", 1, 0, 0x300},
        {1, 4, 0, "", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " resource " << c.resource << " special "
                                        << c.special);
        g_nEngineMode = c.mode;
        // A roll of 15 against a save of 5 succeeds. The array is made again for each case because
        // the span lets the callee write into it.
        uint8_t rolls[6] = {15, 15, 15, 15, 15, 50};
        auto damage = Damage(10, kFire);
        damage->m_body.m_nSaveType = c.saveType;
        // Replaces the 0x400 that Damage put there, so the value compared afterwards holds only
        // the row's bits and what the saving throw added.
        damage->m_body.m_nSpecial = c.special;
        damage->m_body.m_resource = CResourceName(c.resource);
        EXPECT_EQ(damage->CheckSavingThrow(m_target, std::span<uint8_t, 6>(rolls)), c.answer);
        EXPECT_EQ(damage->m_body.m_nPower, c.power);
        EXPECT_EQ(damage->m_body.m_nSpecial, c.specialAfter);
    }
    // The mark halves what lands: 10 becomes 5.
    g_nEngineMode = 1;
    auto half = Damage(10, kFire);
    half->m_body.m_nSpecial = 0x200 | 0x400;
    half->ApplyEffect(m_target);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 25);
}

// The two pools behave differently. The first soaks up 4 of the 10 points, so 6 get through and 30
// becomes 24; the second stops nothing and only counts those 6, going from 20 to 14. Each pool's
// effect, 348 and 351, must show what is left in its first parameter.
TEST_F(HitPoints, AbsorbingPoolsSoakUpAndCount) {
    m_target->m_nAbsorbPool[0] = 4;
    m_target->m_nAbsorbPool[1] = 20;
    m_target->m_timedEffects.AddTail(Make(Record(348, 1)));
    m_target->m_timedEffects.AddTail(Make(Record(351, 1)));
    Damage(10, kCrushing)->ApplyEffect(m_target);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 24);
    EXPECT_EQ(m_target->m_nAbsorbPool[0], 0);
    EXPECT_EQ(m_target->m_nAbsorbPool[1], 14);
    EXPECT_EQ(Timed(348)->m_body.m_nParam1, 0);
    EXPECT_EQ(Timed(351)->m_body.m_nParam1, 14);
}

TEST_F(HitPoints, SkinLayersStrikeBackAtEnemiesInReach) {
    CGameArea* area = NewArea(0, "AR0100");
    m_target->m_pArea = area;
    m_target->m_pos = {100, 100};
    m_target->m_objectSpecifier.m_EA = 2;
    CGameSprite* near = NewCreature();
    CGameSprite* far = NewCreature();
    for (CGameSprite* enemy : {near, far}) {
        enemy->m_objectSpecifier.m_EA = 255;
        enemy->m_pArea = area;
        // The creature's id is put in the area's layer list as well as setting its area pointer,
        // so a search through the area can come upon both enemies and must tell them apart by
        // distance: 50 units against 300.
        area->m_lLayer[0].AddTail(LayerEntry(enemy->m_id));
    }
    near->m_pos = {150, 100};
    far->m_pos = {400, 100};
    // A single layer, so this one blow uses up the last and the glow must leave with it. The layer
    // does not soften the blow: 30 - 6 = 24.
    m_target->m_nSkinLayers = 1;
    CEffectBlock glow = Record(9, 1);
    glow.m_nParam2 = 0x30000C;
    m_target->m_timedEffects.AddTail(Make(glow));
    Damage(6, kCrushing)->ApplyEffect(m_target);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 24);
    EXPECT_EQ(m_target->m_nSkinLayers, 0);
    EXPECT_EQ(Timed(9), nullptr);

    // The queued messages: one magic blow of the same amount for the enemy in reach only.
    const CMessageRouter& router = m_app->GetMessageRouter();
    const CActiveEffect* blow = nullptr;
    int blows = 0;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* add = dynamic_cast<const CMessageAddEffect*>(router.GetQueued(i))) {
            ++blows;
            EXPECT_EQ(add->m_targetId, near->m_id);
            blow = add->m_effect.get();
        }
    // Stops the test unless exactly one blow was found, since the pointer is read right after and
    // would be null if there were none.
    ASSERT_EQ(blows, 1);
    EXPECT_EQ(blow->m_body.m_nOpcode, 12);
    EXPECT_EQ(blow->m_body.m_nParam1, 6);
    EXPECT_EQ(blow->m_body.m_nParam2, 0x400000);
    EXPECT_EQ(blow->m_nSourceId, m_target->m_id);
    // The area pointers are cleared so that none of the three creatures still points at the area
    // when the test ends.
    m_target->m_pArea = near->m_pArea = far->m_pArea = nullptr;
}

TEST_F(HitPoints, EngineMode3NegativeDamageHeals) {
    g_nEngineMode = 3;
    SetHitPoints(*m_target, 10, 40);
    auto effect = Damage(-8, kCrushing);
    // Power 255 is the mark of a made save and halves a gain just as it halves a loss: -8 becomes
    // -4, so 10 rises to 14 and not to 18.
    effect->m_body.m_nPower = 255;
    effect->ApplyEffect(m_target);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 14);
    // The gain never passes the stored maximum.
    SetHitPoints(*m_target, 38, 40);
    // Unmarked this time, so the full 8 would bring 38 to 46; the result is held at 40.
    Damage(-8, kCrushing)->ApplyEffect(m_target);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 40);
}

// A caster in the story's second group of areas rolls its missiles at their highest. The highest
// is what the biased die can show: a target of luck 8 on six-sided dice takes 1 a die, not less.
TEST_F(HitPoints, DiceAtMaximumCountWhatTheBiasedRollReaches) {
    g_nEngineMode = 3;
    CGameArea* area = NewArea(0, "AR0900");
    CGameSprite* caster = NewCreature();
    caster->m_pArea = area;
    caster->m_pos = {100, 100};
    caster->m_localVariables = std::make_unique<CVariableHash>(16);
    // The variable is read as bits: 0x8000 puts the caster in this group while 0x4000 does not. It
    // must be back at 0x8000 before the blows below, or they would roll ordinary dice.
    caster->m_localVariables->SetInt("SPECIAL_AREA_B", 0x8000);
    ASSERT_TRUE(CDuskmantle::IsInSpecialAreaB(*caster));
    caster->m_localVariables->SetInt("SPECIAL_AREA_B", 0x4000);
    EXPECT_FALSE(CDuskmantle::IsInSpecialAreaB(*caster));
    caster->m_localVariables->SetInt("SPECIAL_AREA_B", 0x8000);
    EXPECT_FALSE(CDuskmantle::IsInSpecialAreaA(*caster));

    // No seed is set, because the result must not depend on what is drawn. Three dice give 3 at
    // luck 8, where 6 - 8 is raised to 1, 18 at luck 0, and still 18 at luck -3, where 9 is held
    // to 6.
    for (int16_t luck : {8, 0, -3}) {
        SCOPED_TRACE(luck);
        SetHitPoints(*m_target, 30, 40);
        m_target->m_tempStats->m_nLuck = luck;
        auto effect = Damage(0, kFire, 3, 6);
        // The source id is what ties the blow to the caster; without it nothing in the effect
        // leads to the creature that carries the variable.
        effect->m_nSourceId = caster->m_id;
        effect->m_parentResource = CResourceName("SPWI101");
        effect->ApplyEffect(m_target);
        EXPECT_EQ(30 - m_target->GetStoredHitPoints(), 3 * std::min(6, std::max(1, 6 - luck)));
    }
}

TEST_F(HitPoints, RealDamageMarksTheHitAndDisruptsACast) {
    Damage(5, kCrushing)->ApplyEffect(m_target);
    EXPECT_EQ(m_target->m_bHit, 1);
    EXPECT_EQ(m_target->m_bSpellDisrupted, 1);
    EXPECT_EQ(m_target->m_nHitFlashColor, 0x800080u);
    EXPECT_EQ(m_target->m_nLastBloodKind, 3);

    // A deferred target keeps the effect for the next pass; a guarded one takes nothing.
    auto deferred = Damage(5, kCrushing);
    m_target->m_bDamageDeferred = 1;
    // The answer is 1 in both cases, so only m_bDone tells a postponed effect from a spent one.
    // The hit points stay at the 25 left by the first blow.
    EXPECT_EQ(deferred->ApplyEffect(m_target), 1);
    EXPECT_FALSE(deferred->m_bDone);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 25);
    // The deferral has to be lifted before the guard is tried, or the effect would be put off
    // again and never reach it.
    m_target->m_bDamageDeferred = 0;
    m_target->m_bMinHitPoints = 1;
    EXPECT_EQ(deferred->ApplyEffect(m_target), 1);
    EXPECT_TRUE(deferred->m_bDone);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 25);
}

// 100,000 hits of 2d6 + 3 fire against resistance 50: the amounts taken follow the exact
// distribution of the resisted roll (chi-square over the dumped amounts).
TEST_F(HitPoints, ResistedDamageFollowsItsDistribution) {
    // Halving folds neighbouring rolls together, so the six possible amounts are not equally
    // likely: 3 comes from dice totals of 2 and 3, which is 3 chances in 36, while 8 comes only
    // from a double six, 1 in 36.
    m_target->m_derivedStats->m_nStats14[0] = 50;
    // Seeded once for the whole run, so the sample is long but identical each time and the
    // statistical check cannot pass one day and fail the next.
    EngineSeed(12345);
    std::string amounts;
    // The amounts run from 3 to 8, so each takes one digit and a line end: two characters for each
    // of 100,000 hits.
    amounts.reserve(200000);
    for (int i = 0; i < 100000; ++i) {
        SetHitPoints(*m_target, 1000, 1000);
        Damage(3, kFire, 2, 6)->ApplyEffect(m_target);
        amounts += std::to_string(1000 - m_target->GetStoredHitPoints());
        amounts += '\n';
        // Emptied now and then so that messages from the hits do not pile up over the whole run.
        if (i % 1000 == 0) m_app->GetMessageRouter().DeleteQueuedMessages();
    }
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "amounts.txt", amounts));
    // Debian's interpreter, which the scipy package serves, before any other on the path.
    const std::string python = FileExists("/usr/bin/python3") ? "/usr/bin/python3 " : "python3 ";
    // The interpreter string ends in a space, since the quoted script path is joined straight onto
    // it. Both paths are quoted so that spaces in a directory name do not split them.
    EXPECT_TRUE(test::Run(python + Quote(test::SourceDir() + "/tests/effects/damage_distribution.py") +
                    " " + Quote(dir / "amounts.txt")));
}

TEST_F(HitPoints, DeathAtZeroHitPoints) {
    g_nEngineMode = 3;
    // A lasting effect (opcode 18 in a mode that changes nothing) and a timed tint.
    CEffectBlock lasting = Record(18, 9);
    lasting.m_nParam2 = 7;
    m_target->m_timedEffects.AddTail(Make(lasting));
    CEffectBlock tint = Record(8, 4096, 100000);
    m_target->m_timedEffects.AddTail(Make(tint));
    SetHitPoints(*m_target, 4, 40);
    // The damage hands the death to AddEffect, which applies it at once.
    Damage(10, kCrushing)->ApplyEffect(m_target);
    EXPECT_TRUE(m_target->IsDead());
    // The blow takes 4 down to -6, but the death that follows leaves the stored value at 0.
    EXPECT_EQ(m_target->GetStoredHitPoints(), 0);
    EXPECT_NE(m_target->m_derivedStats->m_dwStateFlags & CGameSprite::kStateDead, 0u);
    EXPECT_EQ(m_target->m_objectSpecifier.m_general, 3);
    EXPECT_EQ(m_target->m_storedSpecifier.m_general, 3);
    EXPECT_EQ(m_target->m_sequence, 5);
    EXPECT_EQ(m_target->m_nDeathCountdown, 30);
    // Only the timing-9 effect is left; the tint was told it went.
    ASSERT_EQ(m_target->m_timedEffects.GetCount(), 1u);
    EXPECT_EQ(m_target->m_timedEffects.GetEffects()[0]->m_body.m_nTiming, 9);
    EXPECT_EQ(m_target->m_bColorsChanged, 1);

    // The death answers 0: the rest of its list waits for the next pass.
    CEffectDeath direct;
    // Clearing the stored flags makes the creature count as living again, so a second full death
    // can be run and its answer seen.
    m_target->SetStoredStateFlags(0);
    EXPECT_EQ(direct.ApplyEffect(m_target), 0);
    EXPECT_TRUE(direct.m_bDone);

    // Hit again, a dead creature takes nothing; a second death only lays it down again.
    m_target->m_timedEffects.DeleteAll();
    Damage(10, kCrushing)->ApplyEffect(m_target);
    EXPECT_EQ(Timed(13), nullptr);
    // The sequence is moved away from 5 so that the repeated death can be seen to set it again.
    // This time the answer is 1: the list need not stop for a creature already dead.
    m_target->m_sequence = 0;
    CEffectDeath again;
    EXPECT_EQ(again.ApplyEffect(m_target), 1);
    EXPECT_EQ(m_target->m_sequence, 5);
    EXPECT_TRUE(again.m_bDone);
}

TEST(DamageDeathKind, FollowsTheBlowsKindAndDepth) {
    struct Case {
        int mode;
        uint32_t kind;
        int32_t hp, death;
    };
    // Several rows sit on either side of a limit: kind 0x80000 gives 1 at -6 but 4 at -5. Others
    // show that depth does not matter, as with 0x200000, still 4 at -30. In mode 3 the same
    // 0x80000 stays at 4 even at -20, and 0x10000000 gives 0 in both modes.
    const Case cases[] = {
        {1, 0x80000, -6, 1},   {1, 0x80000, -5, 4},  {1, 0x2000000, -6, 1}, {1, 0x40000, -6, 0x100},
        {1, 0x10000, -6, 0},   {1, 0x10000, -5, 4},  {1, 0x20000, -6, 0x20}, {1, 0x4000000, -6, 0x20},
        {1, 0x0, -9, 8},       {1, 0x1000000, -8, 4}, {1, 0x100000, -9, 8},  {1, 0x200000, -30, 4},
        {1, 0x800000, -30, 4}, {1, 0x10000000, 0, 0}, {3, 0x80000, -20, 4},  {3, 0x0, -20, 4},
        {3, 0x10000000, -20, 0},
    };
    // There is no fixture here to reset the global, so it is kept and put back by hand. The loop
    // uses EXPECT and not ASSERT, because an early return would skip the restoring line.
    const int old = g_nEngineMode;
    for (const Case& c : cases) {
        g_nEngineMode = c.mode;
        EXPECT_EQ(DamageDeathKind(c.kind, c.hp), c.death) << "mode " << c.mode << " kind " << std::hex << c.kind
                                                           << std::dec << " at " << c.hp;
    }
    g_nEngineMode = old;
}

TEST_F(HitPoints, DeathRefusedByTheGuard) {
    g_nEngineMode = 3;
    m_target->m_bMinHitPoints = 1;
    // A tint like this one is removed by a death that goes through; finding it still listed shows
    // that the guard refused before the list was touched.
    m_target->m_timedEffects.AddTail(Make(Record(8, 4096, 100000)));
    CEffectDeath death;
    EXPECT_EQ(death.ApplyEffect(m_target), 1);
    EXPECT_TRUE(death.m_bDone);
    EXPECT_FALSE(m_target->IsDead());
    EXPECT_EQ(m_target->m_timedEffects.GetCount(), 1u);
}

TEST_F(HitPoints, DeathSetsTheCampaignVariables) {
    g_nEngineMode = 3;
    CVariableHash& globals = *Game().m_globalVariables;
    struct Case {
        const char* script;
        const char* area;
        int32_t fortressDeaths, fortressCounter;
        int32_t gameOver, fortressAfter;
    };
    // In AR1200 and AR1201 the death first raises Death_Fortress from 2 to 3. Against a counter of
    // 5 the game goes on; against a counter of 2 it ends with 4. AR1203 ends the game without
    // counting, and another area or another script name changes nothing.
    const Case cases[] = {
        {"WARDEN", "AR1203", 0, 0, 4, 0},
        {"WARDEN", "AR1200", 2, 5, 0, 3},
        {"WARDEN", "AR1201", 2, 2, 4, 3},
        {"WARDEN", "AR0100", 0, 0, 0, 0},
        {"ODALYS", "AR1203", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " in " + c.area);
        // The global variables outlive each victim, so every row writes its own starting values
        // over what the last death left.
        globals.SetInt("Game_Over", 0);
        globals.SetInt("Death_Fortress", c.fortressDeaths);
        globals.SetInt("Fortress_Death_Counter", c.fortressCounter);
        CGameSprite* victim = NewCreature();
        victim->m_scriptName = CTextString(c.script);
        victim->m_pArea = NewArea(1, c.area);
        CEffectDeath death;
        EXPECT_EQ(death.ApplyEffect(victim), 0);
        // The default of -1 keeps a variable that is absent apart from one that holds 0.
        EXPECT_EQ(globals.GetInt("Game_Over", -1), c.gameOver);
        EXPECT_EQ(globals.GetInt("Death_Fortress", -1), c.fortressAfter);
        victim->m_pArea = nullptr;
    }
}

TEST_F(HitPoints, ADeadFamiliarLeavesThePartyAndItsAreaCountsItOnce) {
    g_nEngineMode = 3;
    CGameSprite* familiar = NewCreature();
    CGameArea* area = NewArea(1, "AR0100");
    familiar->m_pArea = area;
    // The flag says the creature is included in the area's count of 2. Two separate death effects
    // follow, and the count must drop only once, to 1.
    familiar->m_nAreaCountFlag = 1;
    area->m_nLivingCreatures = 2;
    familiar->m_scriptName = CTextString("VMKESTREL");
    familiar->m_bGlobal = 1;
    Game().AddFamiliar(familiar->m_id);
    familiar->m_objectSpecifier.m_EA = familiar->m_secondSpecifier.m_EA = familiar->m_storedSpecifier.m_EA = 4;
    CEffectDeath death;
    death.ApplyEffect(familiar);
    CEffectDeath again;
    again.ApplyEffect(familiar);
    EXPECT_EQ(area->m_nLivingCreatures, 1);
    EXPECT_FALSE(Game().IsFamiliar(familiar->m_id));
    EXPECT_EQ(familiar->m_storedSpecifier.m_EA, 128);
    const CVariableRecord* record = area->m_cObjectNames.Find("VMKESTREL");
    ASSERT_NE(record, nullptr) << "the name is not the area's";
    EXPECT_EQ(record->m_nValue, familiar->m_id);
    familiar->m_pArea = nullptr;
}

TEST_F(HitPoints, HealingByMode) {
    struct Case {
        const char* name;
        int16_t current, maximum;
        int32_t amount, param2;
        int expected;
        bool done;
    };
    // Adding 10 to 5 is held to the maximum of 12; 25% of a maximum of 20 adds 5 and gives 10. The
    // last row differs only in starting at 0 hit points: the effect changes nothing, yet is still
    // spent.
    const Case cases[] = {
        {"adds up to the maximum", 5, 12, 10, 0, 12, true},
        {"sets", 5, 12, 7, 1, 7, true},
        {"adds a percentage of the maximum", 5, 20, 25, 2, 10, true},
        {"restores", 5, 12, 0, 4, 12, true},
        {"the dead are not healed without the raise flag", 0, 12, 10, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetHitPoints(*m_target, c.current, c.maximum);
        CEffectHealing healing;
        healing.m_body.m_nParam1 = c.amount;
        healing.m_body.m_nParam2 = c.param2;
        EXPECT_EQ(healing.ApplyEffect(m_target), 1);
        EXPECT_EQ(m_target->GetStoredHitPoints(), c.expected);
        EXPECT_EQ(bool(healing.m_bDone), c.done);
    }
}

TEST_F(HitPoints, FullRestoreClearsLastingTroubles) {
    SetHitPoints(*m_target, 3, 30);
    // Bits 0x4080 stand for troubles the restore must remove, while 0x1 is set as well to show
    // that unrelated stored flags survive.
    m_target->SetStoredStateFlags(0x4080 | 0x1);
    m_target->m_derivedStats->m_dwStateFlags = 0x4080;
    CEffectBlock lasting = Record(18, 9);
    lasting.m_nParam2 = 7;
    m_target->m_timedEffects.AddTail(Make(lasting));
    m_target->m_timedEffects.AddTail(Make(Record(8, 4096, 100000)));
    CEffectHealing healing;
    // The 4 is the same restore as in HealingByMode, so 3 becomes 30; the higher bit 0x20000 is
    // added on top of it.
    healing.m_body.m_nParam2 = 0x20000 | 4;
    EXPECT_EQ(healing.ApplyEffect(m_target), 1);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 30);
    EXPECT_EQ(m_target->GetStoredStateFlags(), 0x1u);
    EXPECT_EQ(m_target->m_derivedStats->m_dwStateFlags, 0u);
    ASSERT_EQ(m_target->m_timedEffects.GetCount(), 1u);
    EXPECT_EQ(m_target->m_timedEffects.GetEffects()[0]->m_body.m_nTiming, 9);
    EXPECT_EQ(m_target->m_sequence, 7);
}

TEST_F(HitPoints, MaximumHitPointsFirstApplicationOnly) {
    SetHitPoints(*m_target, 10, 20);
    CEffectBlock r = Record(18, 4096, 100000);
    r.m_nParam1 = 5;
    std::unique_ptr<CActiveEffect> bonus(Make(r));
    for (int pass = 0; pass < 3; ++pass) {
        // Putting the derived maximum back to 20 plays the part of a recompute. The effect must
        // add its 5 to that block on every pass, but raise the current hit points from 10 to 15
        // only on the first, or they would climb with each recompute.
        m_target->m_derivedStats->m_nMaxHitPoints = 20;
        EXPECT_EQ(bonus->ApplyEffect(m_target), 1);
        EXPECT_FALSE(bonus->m_bDone);
        EXPECT_EQ(m_target->m_derivedStats->m_nMaxHitPoints, 25);
        EXPECT_EQ(m_target->GetStoredHitPoints(), 15) << "pass " << pass;
    }
    // A copy (the effect rebuilt from a saved game) does not count as a first application.
    std::unique_ptr<CActiveEffect> copy(bonus->Copy());
    copy->ApplyEffect(m_target);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 15);

    // Mode 2 with 150 on a stored 20 adds half the stored maximum to the derived one.
    r.m_nParam1 = 150;
    r.m_nParam2 = 2;
    std::unique_ptr<CActiveEffect> percent(Make(r));
    // Back to 20 once more, so that the expected 30 holds nothing left over from the bonus and its
    // copy.
    m_target->m_derivedStats->m_nMaxHitPoints = 20;
    percent->ApplyEffect(m_target);
    EXPECT_EQ(m_target->m_derivedStats->m_nMaxHitPoints, 30);

    // Permanent: the stored maximum moves, the effect goes and asks for another pass.
    r.m_nParam1 = 4;
    r.m_nParam2 = 3;
    r.m_nTiming = 1;
    std::unique_ptr<CActiveEffect> permanent(Make(r));
    permanent->ApplyEffect(m_target);
    EXPECT_EQ(m_target->GetStoredMaxHitPoints(), 24);
    EXPECT_TRUE(permanent->m_bDone);
    EXPECT_TRUE(permanent->m_bRerun);
}

TEST_F(HitPoints, DamageSentThroughTheAddEffectMessage) {
    g_nEngineMode = 3;
    SetHitPoints(*m_target, 12, 40);
    // With this flag a sent message is carried out inside SendMessage, so the effect is already in
    // the target's list when the walk below begins.
    m_app->GetMessageRouter().m_dwFlags |= CMessageRouter::kRunImmediately;
    auto send = [&](int32_t amount) {
        // Ownership passes along with the call: release gives the effect to the message, and the
        // message is given to the router, so nothing is deleted here.
        m_app->GetMessageRouter().SendMessage(
            new CMessageAddEffect(Damage(amount, kCrushing).release(), -1, m_target->m_id), false);
        m_target->m_timedEffects.ProcessEffects(m_target);
    };
    send(5);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 7);
    EXPECT_EQ(m_target->m_timedEffects.GetCount(), 0u);
    send(7);
    // The death the damage handed on runs at the next walk.
    m_target->m_timedEffects.ProcessEffects(m_target);
    EXPECT_TRUE(m_target->IsDead());
    EXPECT_EQ(m_target->m_objectSpecifier.m_general, 3);
    EXPECT_EQ(m_target->m_sequence, 5);
    // Only this one bit is cleared, leaving the router's other flags as they were.
    m_app->GetMessageRouter().m_dwFlags &= ~CMessageRouter::kRunImmediately;
}

}  // namespace
}  // namespace test
