// The bouncing bolts: projectile 83 sends three bolts of projectile 23 from its caster, the next on
// the 91st update after one struck, each at the foe nearest the one struck last; nobody within
// 448 ends the series; a bolt whose target leaves the area ends it too, and the game may be saved
// again.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "effects/active_effect.h"
#include "messages/message_router.h"
#include "projectiles/projectile_fixture.h"
#include "projectiles/special/missile_bounce_bolt.h"
#include "rules/rule_book.h"
#include "writers/projectile_writer.h"

namespace test {
namespace {

class BounceBoltTest : public ProjectileTest {
protected:
    void InstallFiles() override {
        ProjectileTest::InstallFiles();
        CProjectileFile bolt;
        bolt.m_nType = CProjectileFile::kTypeBam;
        bolt.m_nSpeed = 20;
        bolt.m_mainAnimation = CResourceName("SPMAGMIS");
        Install("override/TBOLTP.pro", Text(WriteProjectileFile(bolt)));
        Install("override/PROJECTL.IDS", "PROJECTL\n22 TBOLTP\n");
    }
    void SetUp() override {
        ProjectileTest::SetUp();
        Game().GetRuleBook().m_idsProjectl.Load("PROJECTL", false);
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        ProjectileTest::TearDown();
    }
    // The bolts of the controller on their way (the projectiles whose parent it is).
    std::vector<CMissileBam*> Bolts(int32_t controller) const {
        std::vector<CMissileBam*> found;
        for (uint8_t layer = 0; layer < CGameArea::kLayers; ++layer)
            for (CPointerList* list : {&m_area->m_lPendingAdd[layer], &m_area->m_lLayer[layer]})
                for (CPointerList::Position p = list->GetHeadPosition(); p;)
                    if (auto* m = dynamic_cast<CMissileBam*>(FindObjectById(LayerId(list->GetNext(p)))))
                        if (m->m_nParentId == controller) found.push_back(m);
        return found;
    }
    // One tick of the world for the series: the bolts first, then the controller. False once the
    // controller has gone.
    bool Tick(int32_t controller) {
        for (CMissileBam* bolt : Bolts(controller)) bolt->AIUpdate();
        m_area->UpdateObjectLists();
        RunMessages();
        if (Live(controller) == nullptr) return false;
        Live(controller)->AIUpdate();
        m_area->UpdateObjectLists();
        return Live(controller) != nullptr;
    }
    // The projectiles of the area that refuse saving (the creatures have reasons of their own).
    int RefusingMissiles() const {
        int refusing = 0;
        for (uint8_t layer = 0; layer < CGameArea::kLayers; ++layer)
            for (CPointerList* list : {&m_area->m_lPendingAdd[layer], &m_area->m_lLayer[layer]})
                for (CPointerList::Position p = list->GetHeadPosition(); p;)
                    if (auto* m = dynamic_cast<CMissile*>(FindObjectById(LayerId(list->GetNext(p))))) {
                        int32_t refusal = -1;
                        if (!m->PermitsSaving(refusal, false, false)) ++refusing;
                    }
        return refusing;
    }
    CMissile* Series(uint16_t number, RecordingCreature& caster, RecordingCreature& target) {
        CMissile* bolts = CMissile::Create(number, &caster, 1);
        bolts->AddEffect(Effect(12, 2));
        bolts->Launch(m_area, caster.m_id, target.m_id, target.m_pos.x, target.m_pos.y, 0, 0);
        return bolts;
    }
};

TEST_F(BounceBoltTest, ThreeBoltsEachOnThe91stUpdateAfterTheLastStruck) {
    RecordingCreature& caster = Creature(100, 200, 2);
    RecordingCreature& first = Creature(300, 200);
    RecordingCreature& second = Creature(400, 200);
    RecordingCreature& third = Creature(440, 200);
    CMissile* made = CMissile::Create(83, &caster, 1);
    auto* series = dynamic_cast<CMissileBounceBolt*>(made);
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->m_nRemaining, 3);
    EXPECT_EQ(series->m_nPause, 90);
    EXPECT_EQ(series->m_bKeepSource, 1);
    EXPECT_EQ(series->m_nChildNumber, 22);
    EXPECT_EQ(series->m_filter.m_EA, 200) << "a party caster's foes";
    EXPECT_EQ(series->m_bLightSpot, 1);
    EXPECT_EQ(series->m_bNeedSight, 1);
    ASSERT_NE(series->m_pNextBolt, nullptr);
    EXPECT_EQ(series->m_pNextBolt->m_nProjectileId, 22);
    std::unique_ptr<CMissile> unseen(CMissile::Create(85, nullptr, 1));
    EXPECT_EQ(static_cast<CMissileBounceBolt*>(unseen.get())->m_filter.m_EA, 31) << "without a caster";
    EXPECT_EQ(static_cast<CMissileBounceBolt*>(unseen.get())->m_nRemaining, 5);

    series->AddEffect(Effect(12, 2));
    series->Launch(m_area, caster.m_id, first.m_id, first.m_pos.x, first.m_pos.y, 0, 0);
    const int32_t id = series->m_id;
    ASSERT_EQ(Bolts(id).size(), 1u) << "the first bolt at launch";
    // Each target's struck tick and the tick each new bolt left.
    std::vector<int> struck, sent;
    std::vector<size_t> received{0, 0, 0};
    RecordingCreature* targets[] = {&first, &second, &third};
    std::set<int32_t> seen{Bolts(id)[0]->m_id};
    int tick = 0;
    while (Tick(id) && tick < 1000) {
        ++tick;
        for (int i = 0; i < 3; ++i)
            if (targets[i]->m_received.size() != received[size_t(i)]) {
                received[size_t(i)] = targets[i]->m_received.size();
                struck.push_back(tick);
            }
        for (CMissileBam* bolt : Bolts(id))
            if (seen.insert(bolt->m_id).second) {
                sent.push_back(tick);
                EXPECT_EQ(bolt->m_nSourceId, caster.m_id) << "every bolt from the caster";
            }
    }
    ASSERT_EQ(struck.size(), 3u);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], struck[0] + 90) << "the 91st update after the strike, counting the strike's own";
    EXPECT_EQ(sent[1], struck[1] + 90);
    for (RecordingCreature* c : targets) EXPECT_EQ(c->m_received.size(), 1u);
    EXPECT_TRUE(caster.m_received.empty());
}

TEST_F(BounceBoltTest, NobodyWithinReachOrALostBoltEndsTheSeries) {
    RecordingCreature& caster = Creature(100, 200, 2);
    RecordingCreature& lone = Creature(300, 200);
    Creature(300 + 460, 200);  // beyond 448
    CMissile* series = Series(84, caster, lone);
    const int32_t id = series->m_id;
    int ticks = 0;
    while (Tick(id) && ticks < 1000) ++ticks;
    EXPECT_EQ(lone.m_received.size(), 1u);
    EXPECT_LT(ticks, 200) << "the series ended after the pause";

    // The target walks off to another area while the bolt flies: the bolt ends without striking,
    // and so does the series instead of waiting for ever; saving is allowed again.
    lone.m_received.clear();
    series = Series(84, caster, lone);
    const int32_t again = series->m_id;
    m_area->UpdateObjectLists();
    EXPECT_EQ(RefusingMissiles(), 2) << "effects on their way: the controller's and the bolt's";
    CGameArea elsewhere;
    lone.m_pArea = &elsewhere;
    // The bolt ends on its update, and the controller that finds it gone on its own.
    EXPECT_FALSE(Tick(again));
    EXPECT_TRUE(Bolts(again).empty());
    lone.m_pArea = m_area;
    EXPECT_TRUE(lone.m_received.empty());
    EXPECT_EQ(RefusingMissiles(), 0);
}

}  // namespace
}  // namespace test
