// The sample installation's reed scavenger as the engine reads it: its description makes a layered
// monster of the prefix MSCV whose club (code "CL") is drawn from MSCVC files, and every sequence
// the creature plays, at every facing, with and without "Sprite Mirror", finds frames of the
// writer's size in both its body and its club files; the club's pictures turn with the facing.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "animation/animation_monster_layered.h"
#include "game/game_options.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/test_paths.h"
#include "writers/sample_scavenger_cells.h"

namespace {

namespace scavenger = SampleScavengerCells;

class SampleScavengerCellsTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        m_nOldMirror = g_nSpriteMirror;
        const std::filesystem::path sample = test::BinaryPath("/sample/override");
        std::error_code error;
        std::filesystem::create_directories(InstallPath("override"), error);
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(sample)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("MSCV", 0) == 0 || name == "8100.ini")
                std::filesystem::copy_file(entry.path(), InstallPath("override/" + name),
                                           std::filesystem::copy_options::overwrite_existing, error);
            ASSERT_FALSE(error) << name << ": " << error.message();
        }
        dimmInit();
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        CatalogTest::TearDown();
    }
    int m_nOldMirror = 0;
};

TEST_F(SampleScavengerCellsTest, EverySequenceAndFacingFindsItsBodyAndClubFrames) {
    using A = CCreatureAnimation;
    for (int mirror : {0, 1}) {
        g_nSpriteMirror = mirror;
        std::unique_ptr<CCreatureAnimation> made(
            CCreatureAnimation::Create(scavenger::kAnimationId, scavenger::kColors, 0, nullptr, 0));
        auto* a = dynamic_cast<CAnimationMonsterLayered*>(made.get());
        ASSERT_NE(a, nullptr);
        EXPECT_STREQ(a->m_resRef.c_str(), scavenger::kPrefix);
        EXPECT_STREQ(a->m_weapon1Code.c_str(), scavenger::kClubCode);
        a->SetWeaponCode(scavenger::kClubCode, scavenger::kColors, 0, std::span<const uint16_t, 6>(std::array<uint16_t, 6>{}));
        ASSERT_NE(a->m_pCurrentWeaponImage, nullptr);
        for (uint16_t sequence : {A::SEQ_WALK, A::SEQ_READY, A::SEQ_PAUSE, A::SEQ_DAMAGE, A::SEQ_DIE, A::SEQ_TWITCH,
                                  A::SEQ_SLEEP, A::SEQ_ATTACK_SLASH, A::SEQ_ATTACK_BACKSLASH, A::SEQ_ATTACK_JAB,
                                  A::SEQ_SHOOT, A::SEQ_CAST}) {
            a->SetSequence(sequence);
            for (int16_t facing = 0; facing < 16; ++facing) {
                SCOPED_TRACE(testing::Message() << "mirror " << mirror << " sequence " << sequence << " facing " << facing);
                a->SetDirection(facing);
                for (CCellImage* image : {a->m_pCurrentBodyImage, a->m_pCurrentWeaponImage}) {
                    ASSERT_NE(image, nullptr);
                    EXPECT_GT(image->GetSequenceFrameCount(image->GetSequence()), 0);
                    int width = 0, height = 0;
                    ASSERT_TRUE(image->GetFrameSize(width, height));
                    EXPECT_EQ(width, scavenger::kFrameWidth);
                    EXPECT_EQ(height, scavenger::kFrameHeight);
                }
            }
        }
    }
}

TEST(SampleScavengerCells, TheClubTurnsWithTheFacingAndSwingsInTheAttacks) {
    // Each facing pair holds a picture of its own; each attack frame too.
    for (int facing = 0; facing < 16; facing += 2)
        for (int other = facing + 2; other < 16; other += 2)
            EXPECT_NE(scavenger::ClubPixels(true, 1, facing, 0), scavenger::ClubPixels(true, 1, other, 0))
                << facing << " " << other;
    for (int group = 0; group < 3; ++group)
        EXPECT_NE(scavenger::ClubPixels(false, group, 4, 0), scavenger::ClubPixels(false, group, 4, 1)) << group;
    // The walk steps through frames that differ.
    EXPECT_NE(scavenger::BodyPixels(true, 0, 0, 0), scavenger::BodyPixels(true, 0, 0, 1));
}

}  // namespace
