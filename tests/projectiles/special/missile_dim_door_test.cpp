// The door visual: the factory's door delivers at launch and stands one pixel above its point; it
// plays the opening forward, the middle four times (its frame 0 only at its first start), the
// opening backward, and arrives on the update that finds frame 0 there; its drawing flags are
// never stored back.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "effects/active_effect.h"
#include "projectiles/projectile_fixture.h"
#include "projectiles/special/missile_dim_door.h"
#include "writers/image_writers.h"

namespace test {
namespace {

class DimDoorTest : public ProjectileTest {
protected:
    void InstallFiles() override {
        ProjectileTest::InstallFiles();
        Install("override/SPDimDr2.bam", Text(WritePlainCellAnimation(3, {{0, 1, 2}})));
        Install("override/SPDimDr1.bam", Text(WritePlainCellAnimation(4, {{0, 1, 2, 3}})));
    }
};

TEST_F(DimDoorTest, OpensPlaysTheMiddleFourTimesClosesAndArrives) {
    RecordingCreature& caster = Creature(100, 200);
    CMissile* made = CMissile::Create(110, &caster, 1);
    auto* door = dynamic_cast<CMissileDimDoor*>(made);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->m_nProjectileId, 109);
    EXPECT_EQ(std::string(static_cast<const char*>(door->m_sBaseName)), "SPDimDr");
    EXPECT_EQ(door->m_image.m_animation.GetName(), CResourceName("SPDimDr2"));
    EXPECT_EQ(door->m_travelSound, CResourceName("EFF_M09"));
    EXPECT_FALSE(door->m_arrivalSound.IsSet());
    EXPECT_EQ(door->m_bHasPaletteBitmap, 0);
    EXPECT_EQ(door->m_nBlendFlags, 0u);
    door->AddEffect(Effect(0, 1));
    door->Launch(m_area, caster.m_id, caster.m_id, 0, 0, 0, 0);
    EXPECT_TRUE(door->m_lEffects.IsEmpty()) << "delivered at launch";
    RunMessages();
    EXPECT_EQ(caster.m_received.size(), 1u);
    EXPECT_EQ(door->m_pos.y, 199) << "one pixel above";
    door->Render(m_area, nullptr);
    EXPECT_EQ(door->m_nBlendFlags, 0u) << "its flags are not stored back";

    // What each update leaves shown: (digit of the animation, frame).
    const int32_t id = door->m_id;
    std::vector<std::pair<char, int>> shown;
    while (Live(id) != nullptr && shown.size() < 100) {
        door->AIUpdate();
        if (Live(id) == nullptr) break;
        const std::string name(door->m_image.m_animation.GetName().View());
        shown.emplace_back(name.back(), door->m_image.GetFrame());
    }
    const std::vector<std::pair<char, int>> expected = {
        {'2', 1}, {'2', 2}, {'1', 0},                       // the opening forward
        {'1', 1}, {'1', 2}, {'1', 3}, {'1', 1}, {'1', 2},   // the middle: a wrap goes on to frame 1
        {'1', 3}, {'1', 1}, {'1', 2}, {'1', 3}, {'1', 1},
        {'1', 2}, {'1', 3}, {'2', 2}, {'2', 1}, {'2', 0}};  // the opening backward
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(Live(id), nullptr) << "the update that found frame 0 arrived";

    // At a point, and at a target that is gone: one pixel above the given point.
    CMissile* atPoint = CMissile::Create(110, &caster, 1);
    atPoint->Launch(m_area, caster.m_id, -1, 300, 250, 0, 0);
    EXPECT_EQ(atPoint->m_pos.x, 300);
    EXPECT_EQ(atPoint->m_pos.y, 249);
    CMissile* gone = CMissile::Create(110, &caster, 1);
    gone->Launch(m_area, caster.m_id, caster.m_id + 0x10000, 320, 260, 0, 0);
    EXPECT_EQ(gone->m_pos.y, 259);
}

}  // namespace
}  // namespace test
