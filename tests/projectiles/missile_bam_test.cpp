// The drawable projectile in flight: construction from the resource, the launch, homing and
// straight flight with its bounce and swept hits, smoke, trails, the animation phases and the
// arrival with its roll and shake.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/drawing/game_animation_actor.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "media/image/cell_image.h"
#include "projectiles/projectile_fixture.h"
#include "projectiles/missile_bam.h"
#include "rules/creature_stats.h"
#include "world/objects/visuals/game_particles.h"
#include "world/objects/visuals/vef_object.h"

namespace test {
namespace {

// An animation whose creature is at a chosen frame of its cycle.
class CastingAnimation : public AimAnimation {
public:
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override {
        cycle = 0;
        frame = m_nFrame;
        return true;
    }
    // Tests write this field directly to put the caster at a chosen frame; the cycle reported
    // stays 0 whatever the creature's own sequence is.
    int32_t m_nFrame = 0;
};

// Tests follow a projectile by its id, not by its pointer, because a launch or an update may
// delete the object. Bam(id) looks it up afresh and gives null once it is gone.
class MissileBamTest : public ProjectileTest {
protected:
    // Speed 10, no flags, no animation.
    static CProjectileFile Pro(uint32_t ext = 0, int16_t speed = 10) {
        CProjectileFile pro;
        pro.m_nType = CProjectileFile::kTypeBam;
        pro.m_nSpeed = speed;
        pro.m_nExtFlags = ext;
        return pro;
    }
    // Launches the projectile with the effects of the target types; the id of the projectile the
    // launch placed, -1 when it placed none.
    int32_t Fly(CMissileBam* missile, int32_t sourceId, int32_t targetId, int x, int y,
                std::initializer_list<int> targetTypes = {}) {
        // The ids already waiting are noted first, so that a projectile left over from an earlier
        // launch in the same test is not taken for the new one.
        std::set<int32_t> before;
        for (CMissileBam* m : Placed()) before.insert(m->m_id);
        // Opcodes count up from 100 in the order of the target types, which lets a test tell the
        // effects apart: {2, 9} gives opcode 100 for type 2 and 101 for type 9.
        int opcode = 100;
        for (int type : targetTypes) missile->AddEffect(Effect(uint16_t(opcode++), type));
        // The effects must be on the projectile before this call, since a launch may deliver them
        // at once or delete the projectile. After it the pointer may be dead, so the result is
        // found by comparing ids.
        missile->Launch(m_area, sourceId, targetId, x, y, 0, 0);
        for (CMissileBam* m : Placed())
            if (!before.count(m->m_id)) return m->m_id;
        return -1;
    }
    std::vector<CMissileBam*> Placed() const {
        std::vector<CMissileBam*> all;
        for (uint8_t layer = 0; layer < CGameArea::kLayers; ++layer)
            for (CMissileBam* m : Pending<CMissileBam>(layer)) all.push_back(m);
        return all;
    }
    using ProjectileTest::Bam;
    // Null when the id is no longer live, and also when it belongs to an object of another class.
    static CMissileBam* Bam(int32_t id) { return dynamic_cast<CMissileBam*>(Live(id)); }
    // Updates the projectile until it is gone or the ticks have run; the ticks it took.
    static int RunUntilGone(int32_t id, int limit) {
        // The projectile must be live on entry, because the first pass uses it unchecked. The
        // count includes the update that removed it; running out of ticks gives -1.
        for (int tick = 1; tick <= limit; ++tick) {
            Bam(id)->AIUpdate();
            if (Bam(id) == nullptr) return tick;
        }
        return -1;
    }
};

TEST_F(MissileBamTest, ConstructionFromTheResource) {
    // The rows pair a flag set with its result. Extension 0x20000 sets a lifetime of 50 instead of
    // 0x7FFF, 0x200000 sets the wobble limits, and BAM flag 0x800 yields draw flag 0x40 in place
    // of the usual 0x20000.
    struct SCase {
        uint32_t ext, bam;
        int16_t ticks;
        uint32_t drawFlags;
        int32_t wobbleMax, wobbleMin;
    } cases[] = {
        {0, 0, 0x7FFF, 0x20000, 0, 0},
        {0x20000, 0x80 | 0x200, 50, 0x20000 | 0x8 | 0x200, 0, 0},
        {0x200000, 0x800, 0x7FFF, 0x40, 10 << 10, -(20 << 10)},
    };
    for (const SCase& c : cases) {
        CProjectileFile pro = Pro(c.ext);
        pro.m_nBamFlags = c.bam;
        CMissileBam missile(pro);
        EXPECT_EQ(missile.m_nTicksLeft, c.ticks) << std::hex << c.ext;
        EXPECT_EQ(missile.m_nDrawFlags, c.drawFlags) << std::hex << c.bam;
        EXPECT_EQ(missile.m_nWobbleMaxX, c.wobbleMax);
        EXPECT_EQ(missile.m_nWobbleMaxY, c.wobbleMax);
        EXPECT_EQ(missile.m_nWobbleMinX, c.wobbleMin);
        EXPECT_EQ(missile.m_nWobbleMinY, c.wobbleMin);
        EXPECT_EQ(missile.m_nSourceId, 0);
        EXPECT_EQ(missile.m_nTargetId, 0);
        // No main animation: the stand-in is loaded but not drawn.
        EXPECT_EQ(missile.m_pImage->m_animation.GetName(), CResourceName("SPMAGMIS"));
        EXPECT_EQ(missile.m_bDrawImage, 0);
    }
    CProjectileFile pro = Pro();
    // Flag 0x1 is left out on purpose: the palette bitmap must be taken up from its name alone, as
    // the last check on this object expects.
    pro.m_nBamFlags = 0x2 | 0x20 | 0x40 | 0x400 | 0x10 | 0x8;
    pro.m_mainAnimation = CResourceName("PROANIM");
    pro.m_nMainSequence = 2;
    pro.m_shadowAnimation = CResourceName("PROSHAD");
    pro.m_nShadowSequence = 1;
    pro.m_nDirectionCount = 5;
    pro.m_nSmokePeriod = 4;
    pro.m_smokeColors[6] = 77;
    pro.m_nParticleCount = 30;
    pro.m_paletteBitmap = CResourceName("PROPAL");
    g_nEngineMode = 3;
    CMissileBam full(pro);
    EXPECT_EQ(full.m_bDrawImage, 1);
    EXPECT_EQ(full.m_pImage->GetSequence(), 2);
    ASSERT_NE(full.m_pShadowImage, nullptr);
    EXPECT_EQ(full.m_pShadowImage->GetSequence(), 1);
    // The shadow animation's name serves twice, for the shadow image and as the impact visual.
    EXPECT_EQ(full.m_impactVisual, CResourceName("PROSHAD"));
    EXPECT_EQ(full.m_nDirectionCount, 5);
    EXPECT_EQ(full.m_bSmoke, 1);
    EXPECT_EQ(full.m_bLightSpot, 1);
    EXPECT_EQ(full.m_bGlowTint, 1);
    EXPECT_EQ(full.m_bFollowGround, 1);
    EXPECT_EQ(full.m_aSmokeColors[6], 77);
    EXPECT_EQ(full.m_nParticleCount, 30);
    EXPECT_EQ(full.m_bUsePaletteBitmap, 1) << "named, without BAM flag 0x1";

    // Construction from a bare name has defaults of its own: speed and width 20, one direction and
    // the glow tint on, with no shadow image.
    const CMissileBam named(CResourceName("PROANIM"));
    EXPECT_EQ(named.m_nSpeed, 20);
    EXPECT_EQ(named.m_nWidth, 20);
    EXPECT_EQ(named.m_nDirectionCount, 1);
    EXPECT_EQ(named.m_bGlowTint, 1);
    EXPECT_EQ(named.m_nDrawFlags, 0x20000u);
    EXPECT_EQ(named.m_nTicksLeft, 0x7FFF);
    EXPECT_EQ(named.m_pShadowImage, nullptr);
}

TEST_F(MissileBamTest, TintEffectsAreNeverCarried) {
    CMissileBam missile(CResourceName("PROANIM"));
    // Both parameter values are tried, so the refusal must come from opcode 364 and not from its
    // parameter. Of the three effects added, just the one with opcode 12 is left.
    for (int32_t second : {2, 0}) {
        CEffectBlock record = Record(364);
        record.m_nParam2 = second;
        missile.AddEffect(Make(record));
    }
    missile.AddEffect(Effect(12, 2));
    ASSERT_EQ(missile.m_lEffects.GetCount(), 1);
    EXPECT_EQ(static_cast<CActiveEffect*>(missile.m_lEffects.GetHead())->m_body.m_nOpcode, 12);
}

TEST_F(MissileBamTest, StraightAndWobbleStepsRunInOneTick) {
    RecordingCreature& source = Creature(100, 399);
    // Straight alone: the fixed step of the launch, 10 px along x.
    const int32_t straight = Fly(Bam(Pro(CMissileBam::kExtStraight)), source.m_id, -1, 500, 399);
    ASSERT_NE(straight, -1);
    CMissileBam* s = Bam(straight);
    // Steps and fixed positions hold 1024 units to a pixel along x, so 10 px a tick is 10240.
    EXPECT_EQ(s->m_nStepX, 10240);
    EXPECT_EQ(s->m_nStepY, 0);
    s->AIUpdate();
    EXPECT_EQ(s->m_nFixedX, 110 * 1024);
    EXPECT_EQ(s->m_pos.x, 110);
    EXPECT_EQ(s->m_pos.y, 399);

    // With the wobble the homing step follows in the same tick, its random parts drawn from the
    // seeded generator.
    const int32_t both = Fly(Bam(Pro(CMissileBam::kExtStraight | CMissileBam::kExtWobble)), source.m_id, -1, 500, 399);
    CMissileBam* b = Bam(both);
    // Seeding, drawing two numbers and seeding again lets the test foresee what the update will
    // draw. Any extra draw placed ahead of the wobble in AIUpdate would break the match.
    EngineSeed(4321);
    const int r1 = EngineRand(), r2 = EngineRand();
    EngineSeed(4321);
    b->AIUpdate();
    // After the straight step at x 110 the homing step aims 390 px ahead, 10 px a tick, plus a
    // wobble in [-20480, 10240).
    const int32_t wobbleX = -20480 + int32_t((int64_t(30720) * r1) >> 15);
    // The range is 30720 wide and starts at -20480. A draw of 16384 gives 30720 * 16384 >> 15 =
    // 15360, hence a wobble of -5120. The first draw goes to x and the second to y.
    const int32_t wobbleY = -20480 + int32_t((int64_t(30720) * r2) >> 15);
    EXPECT_EQ(b->m_nStepX, 10240 + wobbleX);
    EXPECT_EQ(b->m_nStepY, wobbleY);
    // Two moves add up here: the straight step of 10240, then the homing step that has replaced it
    // in m_nStepX.
    EXPECT_EQ(b->m_nFixedX, 100 * 1024 + 10240 + b->m_nStepX);
    // The fixed y is stretched by 4/3 against screen pixels: 399 * 4096 / 3 = 544768, which is 532
    // * 1024. The straight step adds nothing to y, so the wobble is the whole change.
    EXPECT_EQ(b->m_nFixedY, 399 * 4096 / 3 + b->m_nStepY);
}

TEST_F(MissileBamTest, StraightFlightEndsAtOnceOnTheStartPoint) {
    RecordingCreature& source = Creature(100, 399);
    // The aim point equals the source's position, so the distance is zero and no direction can be
    // derived from it. The carried effect is there to show that nothing gets delivered.
    const int32_t id = Fly(Bam(Pro(CMissileBam::kExtStraight)), source.m_id, -1, 100, 399, {2});
    ASSERT_NE(id, -1);
    EXPECT_EQ(Bam(id)->m_nTicksLeft, 0);
    Bam(id)->AIUpdate();
    EXPECT_EQ(Live(id), nullptr);
    EXPECT_EQ(Queued(), 0) << "finished, not arrived";
}

TEST_F(MissileBamTest, LifetimeFromTheLaunchDistance) {
    RecordingCreature& source = Creature(100, 399);
    // (300, 90): 300² + 16·90²/9 = 104400, whose root 323.1 rounds to 323.
    struct SCase {
        int16_t speed;
        // The lifetime is the whole-number quotient plus one, not a rounded-up division: 323 / 10
        // + 1 = 33, 323 / 7 + 1 = 47, 323 / 400 + 1 = 1, and with speed 0 taken as 1, 323 + 1 =
        // 324.
        int16_t ticks;
    } cases[] = {{10, 33}, {7, 47}, {400, 1}, {0, 324} /* no speed: counted as 1 */};
    for (const SCase& c : cases) {
        CMissileBam* missile = Bam(Pro(CMissileBam::kExtLifetimeFromDistance, c.speed));
        // The arrived flag is already set before the launch, and the launch clears it for a flight
        // that has a distance to cover.
        EXPECT_EQ(missile->m_bArrived, 1);
        const int32_t id = Fly(missile, source.m_id, -1, 400, 489);
        ASSERT_NE(id, -1);
        EXPECT_EQ(Bam(id)->m_nTicksLeft, c.ticks) << c.speed;
        EXPECT_EQ(Bam(id)->m_bArrived, 0);
        Bam(id)->Finish();
    }
}

TEST_F(MissileBamTest, StartAtTheTargetArrivesAtOnceAndStaysForItsAnimation) {
    g_nEngineMode = 1;
    RecordingCreature& source = Creature(100, 399);
    RecordingCreature& target = Creature(300, 402);
    // The aim point passed below is 0, 0, so the expected position of 300, 402 can come from the
    // target alone.
    CProjectileFile pro = Pro(CMissileBam::kExtStartAtTarget);
    pro.m_mainAnimation = CResourceName("PROANIM");
    pro.m_nMainSequence = 1;
    const int32_t id = Fly(Bam(pro), source.m_id, target.m_id, 0, 0, {2, 9});
    ASSERT_NE(id, -1);
    CMissileBam* missile = Bam(id);
    EXPECT_EQ(missile->m_pos.x, 300);
    EXPECT_EQ(missile->m_pos.y, 402);
    EXPECT_EQ(missile->m_bArrived, 1);
    EXPECT_EQ(missile->m_nTicksLeft, 3 * 15 + 1) << "three frames of the sequence";
    EXPECT_EQ(Queued(), 2) << "delivered in the launch";
    RunMessages();
    EXPECT_EQ(target.m_received.size(), 1u);
    EXPECT_EQ(source.m_received.size(), 1u);
    // The 46 ticks count down to zero and one more update ends it, hence 47. A count of zero still
    // costs an update, as in the flight that ends on its start point.
    EXPECT_EQ(RunUntilGone(id, 100), 47);
    EXPECT_EQ(Queued(), 0) << "delivered once";
}

TEST_F(MissileBamTest, BounceReversesOneAxisOnceAndTheNextObstacleEnds) {
    // The flight runs level along y 60 at 16 px a tick, the width of one wall cell, so it advances
    // a single cell per update.
    RecordingCreature& source = Creature(300, 60);
    const int32_t id =
        Fly(Bam(Pro(CMissileBam::kExtStraight | CMissileBam::kExtBounce, 16)), source.m_id, -1, 630, 60);
    ASSERT_NE(id, -1);
    int bounces = 0, ticks = 0;
    CPosition last;
    while (Bam(id) != nullptr && ticks < 200) {
        CMissileBam* missile = Bam(id);
        const CPosition before = missile->m_pos;
        const int32_t stepX = missile->m_nStepX;
        // Kept from before the update, because after the last one there is no projectile left to
        // ask for its position.
        last = before;
        missile->AIUpdate();
        ++ticks;
        // The local pointer is dead once the projectile has been removed, so this test has to come
        // before the checks below.
        if (Bam(id) == nullptr) break;
        EXPECT_EQ(missile->m_nStepY, 0);
        EXPECT_EQ(missile->m_pos.y, 60);
        if (missile->m_nStepX != stepX) {
            ++bounces;
            EXPECT_EQ(missile->m_nStepX, -16384);
            // The blocked step would have led to before.x + 16; going back two steps of 16 from
            // there gives before.x - 16.
            EXPECT_EQ(missile->m_pos.x, before.x - 16) << "two steps back from where it struck";
            EXPECT_LT(missile->m_pos.x, kWallRight * 16);
            // The flag is cleared by the first bounce, which is why the left wall ends the flight
            // instead of turning it again.
            EXPECT_EQ(missile->m_nExtFlags & CMissileBam::kExtBounce, 0u);
        }
    }
    EXPECT_EQ(Bam(id), nullptr) << "the left wall ends the flight";
    EXPECT_EQ(bounces, 1);
    EXPECT_GE(last.x, kWallLeft * 16);
    // The last position is the one ahead of the final update, so it may lie up to two cells from
    // the wall's edge.
    EXPECT_LT(last.x, (kWallLeft + 2) * 16);
}

TEST_F(MissileBamTest, SweptHitsCopyTheEffectsOnOddTicks) {
    RecordingCreature& source = Creature(100, 399);
    RecordingCreature& first = Creature(300, 390);
    RecordingCreature& second = Creature(310, 408);
    CProjectileFile pro = Pro(CMissileBam::kExtStraight);
    pro.m_nWidth = 30;
    const int32_t id = Fly(Bam(pro), source.m_id, -1, 630, 399, {2, 9});
    ASSERT_NE(id, -1);
    // Past the source (which the first ticks sweep over too).
    while (Bam(id)->m_pos.x < 200) Bam(id)->AIUpdate();
    RunMessages();
    // The sweep over the caster near the start has sent it effects too; they are dropped so that
    // the counts below cover the two creatures alone.
    source.m_received.clear();
    // Odd ticks fall on x = 220, 240, ...: the first creature is in reach (29) at 280, 300 and
    // 320, the second at 300 and 320.
    while (Bam(id)->m_pos.x < 400) Bam(id)->AIUpdate();
    RunMessages();
    EXPECT_EQ(first.m_received.size(), 3u);
    // At x 280 this creature is 30 px away along x alone, just beyond the reach of 29, while the
    // first is 20 px away along x and 9 along y. That costs it one hit.
    EXPECT_EQ(second.m_received.size(), 2u);
    for (const RecordingCreature* c : {&first, &second})
        for (const auto& e : c->m_received) EXPECT_EQ(e->m_body.m_nOpcode, 100);
    // The caster's copy goes once a tick, with the first object hit.
    EXPECT_EQ(source.m_received.size(), 3u);
    for (const auto& e : source.m_received) EXPECT_EQ(e->m_body.m_nOpcode, 101);
    EXPECT_EQ(Bam(id)->m_lEffects.GetCount(), 2) << "copies only";
}

TEST_F(MissileBamTest, DriftDecaysToNothing) {
    RecordingCreature& source = Creature(100, 399);
    const int32_t id = Fly(Bam(Pro()), source.m_id, -1, 600, 399);
    ASSERT_NE(id, -1);
    CMissileBam* missile = Bam(id);
    missile->SetDrift(CPosition{3000, -2000}, 1000);
    EXPECT_EQ(missile->m_bHasDrift, 1);
    // The whole drift is added to the first step; it then shrinks by 1000 a tick on each axis.
    missile->AIUpdate();
    EXPECT_EQ(missile->m_nStepX, 10240 + 3000);
    EXPECT_EQ(missile->m_nStepY, -2000);
    // Each row is the drift left after a tick. Both axes shrink towards zero whatever their sign
    // and stop there; the repeated last row shows that they do not run past it.
    const std::pair<int32_t, int32_t> left[] = {{2000, -1000}, {1000, 0}, {0, 0}, {0, 0}};
    for (size_t tick = 0; tick < 4; ++tick) {
        // The first row belongs to the update already made above, so the loop does not update on
        // its first pass.
        if (tick > 0) missile->AIUpdate();
        EXPECT_EQ(missile->m_nDriftX, left[tick].first) << tick;
        EXPECT_EQ(missile->m_nDriftY, left[tick].second) << tick;
    }
    // The flag is still 1 with nothing left of the drift, so it cannot be read as proof that a
    // drift is at work.
    missile->SetDrift(CPosition{}, 5);
    EXPECT_EQ(missile->m_bHasDrift, 1) << "a zero drift leaves the flag";
}

TEST_F(MissileBamTest, SmokePuffsBehindTheProjectile) {
    RecordingCreature& source = Creature(100, 399);
    CProjectileFile pro = Pro(CMissileBam::kExtStraight);
    // This flag has to pass from the projectile to its puffs, where it shows as m_bPersistent2.
    pro.m_nFlags = CMissile::kFlagNeverBlocksSaving;
    pro.m_nBamFlags = CMissileBam::kBamSmoke;
    pro.m_nSmokePeriod = 1;
    pro.m_nSmokeAnimation = 0x0123;
    const int32_t id = Fly(Bam(pro), source.m_id, -1, 600, 399);
    ASSERT_NE(id, -1);
    CMissileBam* missile = Bam(id);
    // Height and projectile number get values other than zero so that their copies in the puffs
    // can be recognised; the height arrives with its sign reversed.
    missile->m_posZ = 7;
    missile->m_nProjectileId = 57;
    // Period 1: puffs when the counter stood at 1 before counting, every second tick from the
    // second on.
    missile->AIUpdate();
    EXPECT_TRUE(Pending<CGameAnimationActor>().empty());
    EngineSeed(99);
    // RandomBelow(5) gives 0 to 4, and taking off 2 makes a spread of -2 to 2 px around the
    // projectile.
    int draws[2];
    for (int& d : draws) d = RandomBelow(5);
    EngineSeed(99);
    missile->AIUpdate();
    std::vector<CGameAnimationActor*> puffs = Pending<CGameAnimationActor>();
    ASSERT_EQ(puffs.size(), 3u);
    // Made before the move, at x 110: 4/3 of a step back, then one step, then 2/3.
    const int32_t back[3] = {10240 * 4 / 3, 10240, 10240 * 2 / 3};
    // The first puff's numbers are the generator's next two; each puff's animation draws its own
    // after that, so the later puffs are checked for their offsets and spread alone.
    EXPECT_EQ(puffs[0]->m_fixedPos.x, (110 - 2 + draws[1]) * 1024 - back[0]);
    // The first draw goes to y and the second to x. The puff's y is plain pixels times 1024,
    // without the 4/3 stretch of the projectile's own fixed y.
    EXPECT_EQ(puffs[0]->m_fixedPos.y, (399 - 2 + draws[0]) * 1024);
    for (int i = 0; i < 3; ++i) {
        const CGameAnimationActor& puff = *puffs[size_t(i)];
        EXPECT_EQ((puff.m_fixedPos.x + back[i]) % 1024, 0) << i;
        EXPECT_GE(puff.m_fixedPos.x + back[i], (110 - 2) * 1024) << i;
        EXPECT_LE(puff.m_fixedPos.x + back[i], (110 + 2) * 1024) << i;
        EXPECT_EQ(puff.m_fixedPos.y % 1024, 0) << i;
        EXPECT_GE(puff.m_fixedPos.y, (399 - 2) * 1024) << i;
        EXPECT_LE(puff.m_fixedPos.y, (399 + 2) * 1024) << i;
        EXPECT_EQ(puff.m_posZ, -7);
        EXPECT_EQ(puff.m_bPersistent2, 1) << "PRO flag 0x40";
        EXPECT_EQ(puff.m_bPersistent, 0);
        EXPECT_EQ(puff.m_value, 57) << "the projectile number";
    }
    // The third tick adds no puffs and the fourth adds three more, which confirms the rhythm of
    // every second tick.
    missile->AIUpdate();
    EXPECT_EQ(Pending<CGameAnimationActor>().size(), 3u);
    missile->AIUpdate();
    EXPECT_EQ(Pending<CGameAnimationActor>().size(), 6u);
}

TEST_F(MissileBamTest, ThreeAnimationPhasesFinishOnTheLastEndFrame) {
    RecordingCreature& source = Creature(100, 399);
    // Speed 1 over 500 px keeps the projectile far from its aim point during the 100 ticks, so the
    // phases alone can end the flight.
    CProjectileFile pro = Pro(CMissileBam::kExtPhases, 1);
    pro.m_mainAnimation = CResourceName("PROANIM");
    const int32_t id = Fly(Bam(pro), source.m_id, -1, 600, 399, {2});
    ASSERT_NE(id, -1);
    std::vector<std::pair<int, int>> shown;
    for (int tick = 0; tick < 100 && Bam(id) != nullptr; ++tick) {
        Bam(id)->AIUpdate();
        // Looked up again after the update, so the tick that removes the projectile adds no entry:
        // 54 updates leave 53 entries.
        if (CMissileBam* m = Bam(id)) shown.emplace_back(m->m_pImage->GetSequence(), m->m_pImage->GetFrame());
    }
    EXPECT_EQ(Bam(id), nullptr);
    // 50 ticks of start and loop, then the end sequence's three frames, then the end.
    ASSERT_EQ(shown.size(), 53u);
    // Entry i shows the image after update i + 1. The loop sequence has three frames, so it stands
    // at frame 0 in entry 1 and again in entry 4.
    EXPECT_EQ(shown[0], std::make_pair(0, 1));
    EXPECT_EQ(shown[1], std::make_pair(1, 0));
    EXPECT_EQ(shown[4], std::make_pair(1, 0)) << "the loop sequence repeats";
    for (size_t i = 1; i < 50; ++i) EXPECT_EQ(shown[i].first, 1) << i;
    EXPECT_EQ(shown[50], std::make_pair(2, 0));
    EXPECT_EQ(shown[51], std::make_pair(2, 1));
    EXPECT_EQ(shown[52], std::make_pair(2, 2));
    EXPECT_EQ(Queued(), 0) << "the phases end without arriving";

    // An image without an end sequence ends right after switching to it.
    pro.m_mainAnimation = CResourceName("NOSUCH");
    const int32_t bare = Fly(Bam(pro), source.m_id, -1, 600, 399);
    // Fifty ticks of start and loop, one that switches to the missing end sequence and one that
    // finishes: 52.
    EXPECT_EQ(RunUntilGone(bare, 100), 52);
}

TEST_F(MissileBamTest, RolledProjectileThatMissesStillPlaysItsSoundAndShake) {
    StartRules();
    RecordingCreature& source = Creature(100, 399);
    RecordingCreature& target = Creature(300, 399);
    // A seed whose first draws roll neither 1 nor 20, so that only the to-hit values decide.
    uint32_t seed = 1;
    // Rolls of 1 and 20 are kept out of the first 16 draws, which leaves room for draws the launch
    // makes besides the roll itself.
    for (;; ++seed) {
        EngineSeed(seed);
        bool plain = true;
        for (int i = 0; i < 16; ++i) {
            const int roll = EngineRand() % 20 + 1;
            plain = plain && roll != 1 && roll != 20;
        }
        if (plain) break;
    }
    // A value of 100 makes number 290 miss and -100 makes it hit. Number 150 delivers even at 100,
    // which shows that no roll was made for it.
    struct SCase {
        uint16_t projectile;
        int16_t toHit;
        size_t delivered;
    } cases[] = {{290, 100, 0}, {290, -100, 1}, {270, -100, 1}, {150, 100, 1} /* not rolled */};
    for (const SCase& c : cases) {
        source.GetActiveStats().m_nStat7 = c.toHit;
        target.m_received.clear();
        CProjectileFile pro = Pro(CMissileBam::kExtStartAtTarget);
        pro.m_arrivalSound = CResourceName("PROHIT");
        pro.m_nScreenShake = 0x0503;
        CMissileBam* missile = Bam(pro);
        missile->m_nProjectileId = c.projectile;
        // The cases share one area, so a shake left running by the case before would let the check
        // below pass without a new one.
        Game().GetVisibleArea()->m_cViewport.m_bShakeActive = 0;
        // Seeded right before the launch so that its draws are the ones examined above.
        EngineSeed(seed);
        const int32_t id = Fly(missile, source.m_id, target.m_id, 0, 0, {2});
        ASSERT_NE(id, -1);
        EXPECT_EQ(Bam(id)->m_sound.GetResourceName(), CResourceName("PROHIT")) << "the arrival sound";
        RunMessages();
        EXPECT_EQ(m_area->m_cViewport.m_bShakeActive, 1) << c.projectile;
        // The amplitude comes from the low byte of 0x0503, which is 3, in units of 1024 to a
        // pixel.
        EXPECT_EQ(m_area->m_cViewport.m_ptShakeAmplitude.x, 3 * 1024);
        EXPECT_EQ(target.m_received.size(), c.delivered) << c.projectile << " " << c.toHit;
        // Delivery on arrival takes the effect off the projectile, unlike the swept hits, which
        // send copies and keep the list.
        EXPECT_EQ(Bam(id)->m_lEffects.GetCount(), 1 - int(c.delivered)) << "a miss keeps them until the end";
        Bam(id)->Finish();
    }
}

TEST_F(MissileBamTest, HomingArrivesAndATargetThatLeavesEndsTheFlight) {
    g_nEngineMode = 1;
    RecordingCreature& source = Creature(100, 399);
    RecordingCreature& target = Creature(300, 399);
    const int32_t id = Fly(Bam(Pro()), source.m_id, target.m_id, 0, 0, {2, 9});
    ASSERT_NE(id, -1);
    EXPECT_EQ(RunUntilGone(id, 100), 20) << "200 px at 10 a tick, arriving within 11";
    EXPECT_EQ(Queued(), 2);
    // This also empties the queue, without which the later check for no delivery would count these
    // two messages.
    RunMessages();
    EXPECT_EQ(target.m_received.size(), 1u);

    // Time stopped by someone else: nothing moves.
    const int32_t held = Fly(Bam(Pro()), source.m_id, target.m_id, 0, 0, {2});
    Game().m_nTimeStopTicks = 5;
    // The time stop belongs to the caster itself, and its projectile is held all the same.
    Game().m_nTimeStopActorId = source.m_id;
    Bam(held)->AIUpdate();
    EXPECT_EQ(Bam(held)->m_pos.x, 100);
    // Setting the ticks to zero is enough to resume the flight; the actor id may stay as it is.
    Game().m_nTimeStopTicks = 0;
    Bam(held)->AIUpdate();
    EXPECT_EQ(Bam(held)->m_pos.x, 110);

    CGameArea elsewhere;
    target.m_pArea = &elsewhere;
    Bam(held)->AIUpdate();
    EXPECT_EQ(Live(held), nullptr);
    EXPECT_EQ(Queued(), 0) << "finished without delivery";
    // The other area is local to this test, so the target must not go on pointing to it after the
    // test ends.
    target.m_pArea = m_area;
}

TEST_F(MissileBamTest, LaunchStartPoints) {
    RecordingCreature& source = Creature(100, 399);
    auto animation = std::make_unique<AimAnimation>();
    animation->m_ellipse = CRectangle{0, 0, 12, 8};
    // The ellipse is 8 high, so half of it puts the rim at y 403 for a source at 399.
    source.m_animation.m_pAnimation = std::move(animation);  // facing 0: the rim is 4 px below
    m_area->m_cViewport.m_rView = CRectangle{0, 0, 640, 480};
    struct SCase {
        uint32_t ext;
        int sourceId;
        int x, y;
        CPosition start;
    } cases[] = {
        {0, source.m_id, 500, 399, {100, 403}},            // from the rim
        {0, source.m_id, 110, 405, {100, 399}},            // close to the aim: the plain position
        {0x2000, -1, 500, 399, {500 + 640, 399}},          // beside the view: 640 / 10 x 10 to the right
        {0x1000 | 0x2000, -1, 500, 399, {500 - 640, 399}},  // to the left
        {0x1000, -1, 500, 399, {500, 399}},                // 0x1000 alone: the aim point
    };
    for (const SCase& c : cases) {
        const int32_t id = Fly(Bam(Pro(c.ext)), c.sourceId, -1, c.x, c.y);
        ASSERT_NE(id, -1) << std::hex << c.ext;
        EXPECT_EQ(Bam(id)->m_pos.x, c.start.x) << std::hex << c.ext << std::dec << " " << c.x;
        EXPECT_EQ(Bam(id)->m_pos.y, c.start.y) << std::hex << c.ext << std::dec << " " << c.x;
        // The start may be moved to the rim or beside the view, but the aim point stays as given.
        EXPECT_EQ(Bam(id)->m_nTargetX, c.x);
        Bam(id)->Finish();
    }
    // Launches that cannot place the projectile delete it (the sanitizer sees any leak).
    EXPECT_EQ(Fly(Bam(Pro()), source.m_id, 0x7FFF0000, 0, 0, {2}), -1);
    // An id that names no object makes the launch fail, whereas -1 as the source is accepted above
    // together with the start flags.
    EXPECT_EQ(Fly(Bam(Pro()), 0x7FFF0000, -1, 500, 399, {2}), -1);
    // Launched directly because Fly passes the test's own area. The launch deletes the projectile
    // along with its effect, so the pointer must not be used afterwards.
    CMissileBam* unplaced = Bam(Pro());
    unplaced->AddEffect(Effect(1, 2));
    unplaced->Launch(nullptr, source.m_id, -1, 500, 399, 0, 0);
}

TEST_F(MissileBamTest, LaunchVisualTrailsAndParticles) {
    g_nEngineMode = 3;
    RecordingCreature& source = Creature(100, 399);
    RecordingCreature& target = Creature(400, 399);
    CProjectileFile pro = Pro();
    // Visuals of any kind the catalog holds, animations here.
    pro.m_launchVisual = CResourceName("PROANIM");
    pro.m_trail1 = CResourceName("PROANIM");
    pro.m_trail2 = CResourceName("SPMAGMIS");
    pro.m_nTrailPeriod1 = 2;
    // Period 2 is due at ticks 2, 4 and 6, period 3 at 3 and 6. At tick 6 both are due but one
    // trail is made, which gives four in all.
    pro.m_nTrailPeriod2 = 3;
    pro.m_nFlags = CMissile::kFlagParticleTrail;
    pro.m_nPaletteValue = 4;
    pro.m_nParticleCount = 6;
    const int32_t id = Fly(Bam(pro), source.m_id, target.m_id, 0, 0);
    ASSERT_NE(id, -1);
    CMissileBam* missile = Bam(id);
    auto* visual = dynamic_cast<CVEFObject*>(FindObjectById(missile->m_nVisualId));
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->m_nSpeed, 10);
    EXPECT_NE(visual->m_dwFlags & CVEFObject::kCellsTakeHeight, 0u);
    EXPECT_EQ(Queued(), 0) << "the other machines' copy of the visual does not run here";
    // Ticks 2, 3, 4 and 6: one trail a tick, the first due one.
    for (int tick = 0; tick < 6; ++tick) missile->AIUpdate();
    EXPECT_EQ(Pending<CVEFObject>().size(), 1u + 4u);
    const std::vector<CGameParticles*> clouds = Pending<CGameParticles>();
    ASSERT_EQ(clouds.size(), 6u);
    EXPECT_EQ(clouds[0]->m_nPerBurst, 6 + 1) << "the resource's count in engine mode 3 (the cloud adds one)";
    // The id is saved now because the projectile that holds it will be gone when the visual is
    // looked up.
    const int32_t visualId = missile->m_nVisualId;
    EXPECT_GT(RunUntilGone(id, 100), 0);
    EXPECT_EQ(FindObjectById(visualId), nullptr) << "the arrival removes the launch visual";
}

TEST_F(MissileBamTest, SourceReadyOnlyAfterTheCastingFrames) {
    RecordingCreature& caster = Creature(100, 399);
    auto animation = std::make_unique<CastingAnimation>();
    // The reference stays valid after the move below, since just the ownership changes hands and
    // the object keeps its address.
    CastingAnimation& casting = *animation;
    caster.m_animation.m_pAnimation = std::move(animation);
    CMissileBam missile(CResourceName("PROANIM"));
    missile.m_nSourceId = caster.m_id;
    // Sequence 3 holds the projectile back even at frame 20, sequence 2 releases it from frame 12
    // on, and sequence 0 does so at once.
    struct SCase {
        uint16_t sequence;
        int32_t frame;
        bool ready;
    } cases[] = {{3, 20, false}, {2, 11, false}, {2, 12, true}, {0, 0, true}};
    for (const SCase& c : cases) {
        caster.m_sequence = c.sequence;
        casting.m_nFrame = c.frame;
        EXPECT_EQ(missile.IsSourceReady(), c.ready) << c.sequence << " " << c.frame;
    }
    // A source that no longer exists counts as ready, so its projectile is not kept waiting.
    missile.m_nSourceId = 0x7FFF0000;
    EXPECT_TRUE(missile.IsSourceReady());
}

TEST_F(MissileBamTest, LaunchesFromAboveAndAtThePoint) {
    RecordingCreature& source = Creature(100, 399);
    auto* above = new CMissileBam(CResourceName("PROANIM"));
    above->LaunchFromAbove(m_area, source.m_id, -1, 300, 1000);
    ASSERT_EQ(Pending<CMissileBam>(2).size(), 1u);
    // The start lies 960 px above the aim point, at y 40, while the target y keeps the full 1000.
    // This launch places the projectile in layer 2, the one at the point in layer 1.
    EXPECT_EQ(above->m_pos.y, 1000 - 960);
    EXPECT_EQ(above->m_nTargetY, 1000);
    EXPECT_EQ(above->m_nFixedX, 300 * 1024);

    // Set beforehand so that the check at the end can see the launch clear it.
    m_area->m_bHoverFound = 1;
    auto* at = new CMissileBam(CResourceName("PROANIM"));
    at->LaunchAtPoint(m_area, source.m_id, -1, 321, 333);
    ASSERT_EQ(Pending<CMissileBam>(1).size(), 1u);
    EXPECT_EQ(at->m_pos.x, 321);
    EXPECT_EQ(at->m_pos.y, 333);
    EXPECT_EQ(at->m_nSourceId, source.m_id);
    EXPECT_EQ(m_area->m_bHoverFound, 0);
}

}  // namespace
}  // namespace test
