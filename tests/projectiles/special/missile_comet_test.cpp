// The falling comet: the factory's comet falls from the view's height one speed step a tick and
// lands on the twelfth update under a 480-pixel view, following a target that walks; a target
// that leaves ends it undelivered; its landing burst, set on by hand, hands copies to everybody
// near the point through plain projectiles and spares its own target when told.
#include <gtest/gtest.h>

#include "effects/active_effect.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "projectiles/projectile_fixture.h"
#include "projectiles/special/missile_comet.h"
#include "writers/image_writers.h"

namespace test {
namespace {

class CometTest : public ProjectileTest {
protected:
    void InstallFiles() override {
        ProjectileTest::InstallFiles();
        Install("override/ACOWG1.bam", Text(WritePlainCellAnimation(2, {{0, 1}})));
    }
    void SetUp() override {
        ProjectileTest::SetUp();
        m_area->m_cViewport.m_rView = CRectangle{0, 0, 640, 480};
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        ProjectileTest::TearDown();
    }
    // The source of the queued add-effect message to the object, -2 when none is queued.
    int32_t QueuedSourceTo(int32_t targetId) {
        CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddEffect*>(router.GetQueued(i)); m && m->m_targetId == targetId)
                return m->m_sourceId;
        return -2;
    }
    CMissileComet* Comet(RecordingCreature& caster, RecordingCreature& target) {
        CMissile* comet = CMissile::Create(189, &caster, 1);
        comet->AddEffect(Effect(12, 2));
        comet->AddEffect(Effect(17, 9));
        comet->Launch(m_area, caster.m_id, target.m_id, 0, 0, 0, 0);
        return static_cast<CMissileComet*>(comet);
    }
};

TEST_F(CometTest, LandsOnTheTwelfthUpdateFollowingATargetThatWalks) {
    RecordingCreature& caster = Creature(100, 200);
    RecordingCreature& target = Creature(300, 250);
    CMissileComet* comet = Comet(caster, target);
    ASSERT_EQ(typeid(*comet), typeid(CMissileComet));
    EXPECT_EQ(comet->m_nProjectileId, 188);
    EXPECT_EQ(comet->m_nSpeed, 40);
    EXPECT_EQ(comet->m_travelSound, CResourceName("AMB_E42A"));
    EXPECT_EQ(comet->m_arrivalSound, CResourceName("AMB_E42A"));
    EXPECT_EQ(comet->m_nDirectionCount, 1);
    EXPECT_EQ(comet->m_bSlanted, 0);
    EXPECT_EQ(comet->m_nSlantStep, 10);
    EXPECT_EQ(comet->m_bBurst, 0);
    EXPECT_EQ(comet->m_pImage->m_animation.GetName(), CResourceName("ACOWG1"));
    EXPECT_EQ(comet->m_posZ, 480) << "the view's height above the target";
    EXPECT_EQ(comet->m_pos.x, 300);
    const int32_t id = comet->m_id;
    for (int update = 1; update <= 11; ++update) {
        target.m_pos.x += 5;
        comet->AIUpdate();
        ASSERT_EQ(Live(id), comet) << update;
        EXPECT_EQ(comet->m_pos.x, target.m_pos.x) << "on the target's current position";
        EXPECT_EQ(comet->m_posZ, 480 - 40 * update);
    }
    RunMessages();
    EXPECT_TRUE(target.m_received.empty());
    comet->AIUpdate();
    EXPECT_EQ(Live(id), nullptr);
    RunMessages();
    EXPECT_EQ(target.m_received.size(), 1u);
    EXPECT_EQ(caster.m_received.size(), 1u);

    // A target that leaves the area ends it with nothing delivered.
    target.m_received.clear();
    CMissileComet* lost = Comet(caster, target);
    const int32_t lostId = lost->m_id;
    CGameArea elsewhere;
    target.m_pArea = &elsewhere;
    lost->AIUpdate();
    EXPECT_EQ(Live(lostId), nullptr);
    target.m_pArea = m_area;
    RunMessages();
    EXPECT_TRUE(target.m_received.empty());
}

TEST_F(CometTest, TheBurstSetOnHandsCopiesAroundThePointAndMaySpareItsTarget) {
    RecordingCreature& caster = Creature(100, 200);
    RecordingCreature& target = Creature(300, 250);
    RecordingCreature& near = Creature(340, 250);
    RecordingCreature& far = Creature(500, 250);
    for (const bool spare : {false, true}) {
        SCOPED_TRACE(spare ? "sparing the target" : "");
        for (RecordingCreature* c : {&caster, &target, &near, &far}) c->m_received.clear();
        CMissileComet* comet = Comet(caster, target);
        comet->m_bBurst = 1;
        comet->m_nBurstRadius = 100;
        comet->m_bIgnoreCenter = spare ? 1 : 0;
        const int32_t id = comet->m_id;
        for (int update = 0; update < 12 && Live(id) != nullptr; ++update) comet->AIUpdate();
        ASSERT_EQ(Live(id), nullptr);
        EXPECT_EQ(QueuedSourceTo(near.m_id), id) << "the burst's strikes come from the comet";
        RunMessages();
        // The near one has a copy marked as a burst's; the target its own delivery and, unless
        // spared, the burst's copy; the caster only the arrival's effect aimed at it.
        ASSERT_EQ(near.m_received.size(), 1u);
        EXPECT_EQ(near.m_received[0]->m_body.m_nOpcode, 12);
        EXPECT_EQ(near.m_received[0]->m_body.m_nResistanceFlags & 0x4, 0x4);
        EXPECT_EQ(target.m_received.size(), spare ? 1u : 2u);
        EXPECT_TRUE(far.m_received.empty());
        EXPECT_EQ(caster.m_received.size(), 1u);
    }
}

}  // namespace
}  // namespace test
