// The sample installation's mire colossus as the engine reads it: its description makes a
// multi_new monster of four parts with split files and false colours; every sequence the creature
// plays, at every facing, finds frames of each part's strip in that part's own file, all parts at
// the same cycle and frame; only its hit file draws its mud in the range its colours make red; and
// every footfall its walk picks is a sound of the installation.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "animation/animation_multi_new.h"
#include "core/types/random.h"
#include "game/game_options.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/catalog_fixture.h"
#include "support/test_paths.h"
#include "writers/sample_colossus_cells.h"

namespace {

namespace colossus = SampleColossusCells;

class SampleColossusCellsTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Script("options = {}");
        // The sprite mirror switch is a global that outlives a test, so its value is kept here and
        // put back in TearDown.
        m_nOldMirror = g_nSpriteMirror;
        const std::filesystem::path sample = test::BinaryPath("/sample/override");
        std::error_code error;
        std::filesystem::create_directories(InstallPath("override"), error);
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(sample)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(colossus::kPrefix, 0) == 0 || name == "1350.ini" || name.rfind("WAL_30", 0) == 0)
                std::filesystem::copy_file(entry.path(), InstallPath("override/" + name),
                                           std::filesystem::copy_options::overwrite_existing, error);
            ASSERT_FALSE(error) << name << ": " << error.message();
        }
        // Last, so the copied files are in the override folder by the time the catalog is set up.
        dimmInit();
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        CatalogTest::TearDown();
    }
    // Null when Create made some other type; that object is freed here because nobody else holds
    // it.
    std::unique_ptr<CAnimationMultiNew> Make(int facing = 0) {
        CCreatureAnimation* made = CCreatureAnimation::Create(colossus::kAnimationId, colossus::kColors, facing, nullptr, 0);
        auto* typed = dynamic_cast<CAnimationMultiNew*>(made);
        if (typed == nullptr) delete made;
        return std::unique_ptr<CAnimationMultiNew>(typed);
    }
    int m_nOldMirror = 0;
};

TEST_F(SampleColossusCellsTest, EverySequenceAndFacingFindsEachPartsStrip) {
    using A = CCreatureAnimation;
    std::unique_ptr<CAnimationMultiNew> a = Make();
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->m_resRef.c_str(), colossus::kPrefix);
    EXPECT_EQ(a->Block().Parts(), colossus::kParts);
    EXPECT_EQ(a->m_bSplitBams, 1);
    EXPECT_EQ(a->m_bFalseColor, 1);
    EXPECT_EQ(a->m_bTranslucent, 0);
    for (uint16_t sequence : {A::SEQ_WALK, A::SEQ_READY, A::SEQ_PAUSE, A::SEQ_DAMAGE, A::SEQ_DIE, A::SEQ_TWITCH,
                              A::SEQ_SLEEP, A::SEQ_AWAKE, A::SEQ_ATTACK_SLASH, A::SEQ_ATTACK_BACKSLASH,
                              A::SEQ_ATTACK_JAB, A::SEQ_SHOOT, A::SEQ_CONJURE, A::SEQ_CAST}) {
        // The sequence is set once and then turned through sixteen facings, so SetDirection alone
        // must bring each part to the right strip.
        a->SetSequence(sequence);
        for (int16_t facing = 0; facing < 16; ++facing) {
            SCOPED_TRACE(testing::Message() << "sequence " << sequence << " facing " << facing);
            a->SetDirection(facing);
            for (int part = 0; part < colossus::kParts; ++part) {
                CCellImage& image = a->m_pCurrentPartImages[part];
                // Part 0 is the reference: a part on another cycle or frame would leave the body
                // torn between two poses.
                EXPECT_EQ(image.GetSequence(), a->m_pCurrentPartImages[0].GetSequence());
                EXPECT_EQ(image.GetFrame(), a->m_pCurrentPartImages[0].GetFrame());
                EXPECT_GT(image.GetSequenceFrameCount(image.GetSequence()), 0) << image.m_animation.GetName().GetText().c_str();
                int width = 0, height = 0, cx = 0, cy = 0;
                ASSERT_TRUE(image.GetFrameSize(width, height)) << image.m_animation.GetName().GetText().c_str();
                ASSERT_TRUE(image.GetFrameCenter(cx, cy));
                EXPECT_EQ(width, colossus::kPartWidth);
                EXPECT_EQ(height, colossus::kFrameHeight);
                // The strips are equally wide but each is held to its own centre, which places
                // them side by side when they are drawn at the same foot point.
                EXPECT_EQ(cx, colossus::PartCenterX(part));
                EXPECT_EQ(cy, colossus::kCenterY);
            }
            // The four strips drawn at one foot point cover the whole body.
            CRectangle rect;
            CPosition centre;
            a->GetFrameExtent(rect, centre, 0);
            // Joined strips give the whole width, while the height stays that of a single strip.
            EXPECT_EQ(rect.right, colossus::kFrameWidth);
            EXPECT_EQ(rect.bottom, colossus::kFrameHeight);
            EXPECT_EQ(centre.x, colossus::kCenterX);
        }
    }
}

TEST_F(SampleColossusCellsTest, OnlyTheHitFileDrawsTheMudRed) {
    // Ranges lie one after another from kRangeFirst, each kRangeEntries long, so range n starts at
    // kRangeFirst + n * kRangeEntries and ends just before range n + 1.
    const int hurtFirst = colossus::kRangeFirst + colossus::kHurt * colossus::kRangeEntries;
    const int mudFirst = colossus::kRangeFirst + colossus::kMud * colossus::kRangeEntries;
    for (const colossus::SFile& file : colossus::Files())
        for (int facing : {0, 4, 8}) {
            // Checks the writer's own pixels, not the engine's drawing, and only frame 0 at three
            // facings.
            const std::vector<uint8_t> body = colossus::BodyPixels(file, facing, 0);
            int hurt = 0, mud = 0;
            for (uint8_t index : body) {
                hurt += index >= hurtFirst && index < hurtFirst + colossus::kRangeEntries;
                mud += index >= mudFirst && index < mudFirst + colossus::kRangeEntries;
            }
            // A hit file is group 3 with m_bG2 unset. A group 3 file with m_bG2 set must show mud
            // and no hurt colours, like the rest.
            const bool hit = !file.m_bG2 && file.m_nGroup == 3;
            SCOPED_TRACE(colossus::FileName(file, 0) + " facing " + std::to_string(facing));
            EXPECT_EQ(hurt > 0, hit);
            EXPECT_EQ(mud > 0, !hit);
            // Each upright part holds some of the body.
            for (int part = 0; part < colossus::kParts; ++part) {
                int drawn = 0;
                // Only indexes from kRangeFirst up count, so a strip filled with lower indexes
                // fails.
                for (uint8_t index : colossus::PartPixels(body, part)) drawn += index >= colossus::kRangeFirst;
                EXPECT_GT(drawn, 200) << part;
            }
        }
}

TEST_F(SampleColossusCellsTest, EveryFootfallItsWalkPicksIsASoundOfTheInstallation) {
    std::unique_ptr<CAnimationMultiNew> a = Make();
    ASSERT_NE(a, nullptr);
    std::set<std::string> heard;
    // Steps through 64 seeds, 1, 978, 1955 and so on to 61552; the next, 62529, is past the limit
    // of 62528. Many seeds give the random pick many chances to reach each sound, and fixed ones
    // keep the outcome the same on each run.
    for (uint32_t seed = 1; seed <= 64 * 977; seed += 977) {
        EngineSeed(seed);
        CResourceName name;
        a->GetWalkSound(name, 1);
        heard.insert(name.GetText().c_str());
    }
    // Equality works both ways: a sound that is never picked fails the test, and so does a pick
    // outside these four. The set has already folded repeated picks together.
    EXPECT_EQ(heard, (std::set<std::string>{"WAL_30", "WAL_30A", "WAL_30B", "WAL_30C"}));
    constexpr int kSoundType = 4;
    // The right name alone is not enough; the catalog must also hold a resource of the sound type
    // under it.
    for (const std::string& name : heard) EXPECT_TRUE(dimmResourceExists(name.c_str(), kSoundType)) << name;
}

}  // namespace
