// The beams: the beam of a resource hits its main target on ticks 1 and 61 and whatever stands in
// its band once per 60 ticks, never its caster, handing effects aimed at the caster only to the
// main target; it ends on its 111th update, when the caster stands on the target or the target
// leaves. The ray delivers at once and lasts 30 ticks. Crafted speeds draw one segment or at most
// 255. Drawn on Mesa and read back, a ray of a 30 pixel frame draws its copies 20 apart from the
// caster to the target, raised toward the target's height.
#include <gtest/gtest.h>

#include <vector>

#include "effects/active_effect.h"
#include "projectiles/projectile_fixture.h"
#include "projectiles/special/missile_beams.h"
#include "projectiles/special/visual_view_fixture.h"
#include "writers/image_writers.h"

namespace test {
namespace {

class BeamTest : public ProjectileTest {
protected:
    void InstallFiles() override {
        ProjectileTest::InstallFiles();
        // A ray frame one pixel high: its speed would be 0.
        Install("override/TRAYLOW.bam", Text(WriteCellAnimation([] {
                    CCellAnimationSource s;
                    s.m_palette.assign(1024, 0);
                    CCellFrameSource f;
                    f.m_nWidth = 4;
                    f.m_nHeight = 1;
                    f.m_pixels.assign(4, 3);
                    s.m_frames.push_back(f);
                    s.m_cycles.push_back({0});
                    return s;
                }())));
    }
    static CProjectileFile BeamRecord(int16_t speed = 10, uint32_t ext = 0) {
        CProjectileFile pro;
        pro.m_nType = CProjectileFile::kTypeBam;
        pro.m_nSpeed = speed;
        pro.m_nExtFlags = 0x4000 | ext;
        pro.m_mainAnimation = CResourceName("PROANIM");
        pro.m_nDirectionCount = 5;
        return pro;
    }
    // Launches the beam from the caster at the target with an effect of target type 2 (opcode 12)
    // and one aimed at the caster (opcode 17).
    CMissileBeam* Beam(RecordingCreature& caster, RecordingCreature& target, const CProjectileFile& pro) {
        auto* beam = new CMissileBeam(pro);
        beam->AddEffect(Effect(12, 2));
        beam->AddEffect(Effect(17, 9));
        beam->Launch(m_area, caster.m_id, target.m_id, 0, 0, 0, 0);
        return beam;
    }
};

TEST_F(BeamTest, HitsTheMainTargetOnTicksOneAndSixtyOneAndTheBandOncePerSixtyTicks) {
    RecordingCreature& caster = Creature(100, 200);
    RecordingCreature& target = Creature(300, 200);
    RecordingCreature& inBand = Creature(200, 212);
    RecordingCreature& outside = Creature(200, 240);
    CMissileBeam* beam = Beam(caster, target, BeamRecord());
    const int32_t id = beam->m_id;
    ASSERT_EQ(Live(id), beam);
    std::vector<int> targetHits, bandHits;
    int updates = 0;
    while (Live(id) != nullptr && updates < 200) {
        const size_t t = target.m_received.size(), b = inBand.m_received.size();
        beam->AIUpdate();
        ++updates;
        RunMessages();
        if (target.m_received.size() != t) targetHits.push_back(updates);
        if (inBand.m_received.size() != b) bandHits.push_back(updates);
    }
    EXPECT_EQ(updates, 111) << "gone on its 111th update";
    EXPECT_EQ(targetHits, (std::vector<int>{1, 61}));
    EXPECT_EQ(bandHits, (std::vector<int>{1, 61}));
    EXPECT_TRUE(caster.m_received.empty()) << "the sweep never hits the caster";
    EXPECT_TRUE(outside.m_received.empty());
    // The main target had both effects each time, the one aimed at the caster included; the band
    // only the other. The copies carry the role of who was hit.
    ASSERT_EQ(target.m_received.size(), 4u);
    ASSERT_EQ(inBand.m_received.size(), 2u);
    for (const auto& e : target.m_received) EXPECT_EQ(e->m_body.m_nTargetRole, 1);
    for (const auto& e : inBand.m_received) {
        EXPECT_EQ(e->m_body.m_nOpcode, 12);
        EXPECT_EQ(e->m_body.m_nTargetRole, 2);
    }
    // It faced the target all along: the caster turned east.
    EXPECT_EQ(CMissileBeam::BandOffset(12).y, -20);

    // With extended flag 0x80000000 the band has the caster's effects too.
    inBand.m_received.clear();
    CMissileBeam* wide = Beam(caster, target, BeamRecord(10, 0x80000000));
    wide->AIUpdate();
    RunMessages();
    EXPECT_EQ(inBand.m_received.size(), 2u);
}

TEST_F(BeamTest, EndsWhenTheCasterStandsOnTheTargetOrTheTargetLeaves) {
    RecordingCreature& caster = Creature(100, 200);
    RecordingCreature& target = Creature(300, 200);
    CMissileBeam* beam = Beam(caster, target, BeamRecord());
    const int32_t id = beam->m_id;
    beam->AIUpdate();
    target.m_pos = caster.m_pos;
    beam->AIUpdate();
    EXPECT_EQ(beam->m_nSegments, 0);
    ASSERT_EQ(Live(id), beam);
    beam->AIUpdate();
    EXPECT_EQ(Live(id), nullptr);

    target.m_pos = CPosition{300, 200};
    CMissileBeam* second = Beam(caster, target, BeamRecord());
    const int32_t secondId = second->m_id;
    CGameArea elsewhere;
    target.m_pArea = &elsewhere;
    second->AIUpdate();
    EXPECT_EQ(Live(secondId), nullptr);
    target.m_pArea = m_area;
}

TEST_F(BeamTest, CraftedSpeedsDrawOneSegmentOrAtMost255) {
    RecordingCreature& caster = Creature(100, 200);
    RecordingCreature& target = Creature(2100, 200);
    const struct {
        int16_t speed;
        int segments;
    } cases[] = {{0, 1}, {-5, 1}, {1, 255}, {10, 200}};
    for (const auto& c : cases) {
        CMissileBeam* beam = Beam(caster, target, BeamRecord(c.speed));
        beam->AIUpdate();
        EXPECT_EQ(beam->m_nSegments, c.segments) << "speed " << c.speed;
        EXPECT_EQ(beam->m_nStepX, 2000 * 1024 / c.segments) << "speed " << c.speed;
    }
    // A ray's frame of height 1 still moves a pixel a tick.
    CMissileRay low(CResourceName("TRAYLOW"));
    EXPECT_EQ(low.m_nSpeed, 1);
    CMissileRay plain(CResourceName("PROANIM"));
    EXPECT_EQ(plain.m_nSpeed, 2) << "two thirds of 4";
}

TEST_F(BeamTest, RayDeliversAtOnceAndLastsThirtyTicks) {
    RecordingCreature& caster = Creature(100, 200);
    RecordingCreature& target = Creature(300, 200);
    CMissile* ray = CMissile::Create(191, &caster, 1);
    ASSERT_EQ(typeid(*ray), typeid(CMissileRay));
    EXPECT_EQ(ray->m_nProjectileId, 190);
    EXPECT_EQ(ray->m_travelSound, CResourceName("TRA_08"));
    EXPECT_EQ(ray->m_bFromCasterHeight, 1);
    EXPECT_EQ(static_cast<CMissileRay*>(ray)->m_nDirectionCount, 5);
    ray->AddEffect(Effect(12, 2));
    ray->Launch(m_area, caster.m_id, target.m_id, 0, 0, 0, 0);
    RunMessages();
    EXPECT_EQ(target.m_received.size(), 1u);
    const int32_t id = ray->m_id;
    int updates = 0;
    while (Live(id) != nullptr && updates < 100) {
        ray->AIUpdate();
        ++updates;
    }
    EXPECT_EQ(updates, 31);
    RunMessages();
    EXPECT_EQ(target.m_received.size(), 1u) << "no hits after the start";
}

// ---- drawn and read back ----

class RayDrawing : public VisualViewTest {
protected:
    static constexpr SFrame kRay{4, 30, 2, 29};
    void InstallCells() override { Put("override/TRAY.bam", Cells({kRay, kRay, kRay, kRay, kRay})); }
};

TEST_F(RayDrawing, CopiesTwentyApartFromTheCasterRaisedTowardTheTarget) {
    CGameEntity& caster = Mark(2, 45);
    CGameEntity& target = Mark(62, 45, 2);
    auto* ray = new CMissileRay(CResourceName("TRAY"));
    ASSERT_EQ(ray->m_nSpeed, 20);
    ray->Launch(m_pArea.get(), caster.m_id, target.m_id, 0, 0, 0, 0);
    ray->AIUpdate();
    ASSERT_EQ(ray->m_nSegments, 3);
    ASSERT_EQ(ray->m_nHeightDelta, 2);
    // Facing east: the fifth sequence, drawn mirrored.
    ASSERT_EQ(ray->m_nShownDirection, 12);
    ray->Render(m_pArea.get(), &m_display);
    const std::vector<uint32_t> frame = ReadFrame();
    const CPosition copies[] = {{2, 45}, {22, 44}, {42, 43}};
    int bad = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint32_t want = 0;
            for (const CPosition& at : copies) {
                const int fx = at.x + kRay.cx - 1 - x, fy = y - at.y + kRay.cy;
                if (fx >= 0 && fy >= 0 && fx < kRay.w && fy < kRay.h) want = Colour(Index(4, fx, fy));
            }
            const uint32_t got = At(frame, x, y);
            const bool same = want == 0 ? (got & 0xFFFFFF) == 0 : Shows(got, want);
            if (!same && bad++ < 4) ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " != " << want;
        }
    EXPECT_EQ(bad, 0);
}

}  // namespace
}  // namespace test
