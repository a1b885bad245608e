// The sample installation's generated character cells, as the character type loads them for the
// road's human male fighter (0x6100): each sequence's group comes from the file its split digit
// names (told by the frames' size), each facing from its source facing (mirrored above 8), the
// walk cycle steps through frames that differ, and the sample sword lies where the writer drew it,
// read back from the offscreen driver.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_character.h"
#include "animation/character_fixture.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "world/view/velmora.h"
#include "writers/sample_character_cells.h"
#include "support/test_paths.h"

namespace {

namespace cells = SampleCharacterCells;

using test::kOneHanded;

// The body and the sword are given the same seven colour indexes. The pixel checks ask only
// whether a pixel is lit, so other values serve as long as none of the shades used comes out
// black.
constexpr uint8_t kSampleColors[7] = {10, 30, 50, 20, 0, 0, 0};

class SampleCharacterCellsTest : public test::GLTest {
protected:
    static constexpr CPosition kFoot{32, 52};

    void SetUp() override {
        GLTest::SetUp();
        const std::filesystem::path sample = test::BinaryPath("/sample/override");
        std::error_code error;
        for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(sample)) {
            const std::string name = entry.path().filename().string();
            // Prefixes pick the files, since rfind with position 0 matches only at the start of
            // the name. The copying comes before Start, so the cells are in the override folder
            // when the engine comes up.
            if (name.rfind("CHMB1", 0) == 0 || name.rfind("WQLSS", 0) == 0 || name == "MPALETTE.bmp")
                std::filesystem::copy_file(entry.path(), m_install / ("override/" + name),
                                           std::filesystem::copy_options::overwrite_existing, error);
            ASSERT_FALSE(error) << name << ": " << error.message();
        }
        // One known cell file stands for the rest: without it the test stops here instead of
        // failing later as a puzzling picture mismatch.
        ASSERT_TRUE(std::filesystem::exists(m_install / "override/CHMB1G19.bam"));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        m_view.m_pSurface = &m_display;
        m_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pGame = std::make_unique<CVelGame>();
    }
    void TearDown() override {
        // The application, and the game it holds, goes before the base fixture takes down what it
        // started.
        m_app.reset();
        GLTest::TearDown();
    }
    // The caller owns the result. When Create makes another type the cast gives null and the
    // object is deleted here, so a test sees a null pointer and nothing leaks.
    std::unique_ptr<CAnimationCharacter> Make(int facing) {
        CCreatureAnimation* made = CCreatureAnimation::Create(0x6100, kSampleColors, uint16_t(facing), nullptr, 0);
        auto* typed = dynamic_cast<CAnimationCharacter*>(made);
        if (typed == nullptr) delete made;
        return std::unique_ptr<CAnimationCharacter>(typed);
    }
    std::vector<uint32_t> Draw(CCreatureAnimation& a) {
        CRectangle frame, bounds;
        CPosition centre;
        // Order matters: the extent call fills frame and centre, and the bounding rectangle is
        // built from them before Render takes all three.
        a.GetFrameExtent(frame, centre, 0);
        a.GetBoundingRect(bounds, kFoot, centre, 0, frame.right, frame.bottom);
        a.Render(nullptr, &m_view, frame, kFoot, centre, 0, 0xFFFFFF, bounds, 0, 0, 0, 0);
        return ReadFrame();
    }
    // Pixels of the drawn picture that differ from the writer's frame laid at the foot (mirrored
    // around it for facings above 8): lit where the frame has a colour, dark where it has none.
    static int Mismatches(const std::vector<uint32_t>& drawn, const std::vector<uint8_t>& frame, int facing) {
        const bool mirrored = facing > 8;
        // Frame heights differ between groups, so the row count comes from the buffer, which holds
        // kFrameWidth bytes a row.
        const int rows = int(frame.size()) / cells::kFrameWidth;
        int bad = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cells::kFrameWidth; ++x) {
                const uint8_t index = frame[size_t(y * cells::kFrameWidth + x)];
                // The mirror line runs between columns 31 and 32: frame column kCenterX lands on
                // 32 unmirrored and on 31 mirrored, and column kCenterX - 1 the other way round.
                const int sx = mirrored ? kFoot.x + cells::kCenterX - 1 - x : kFoot.x - cells::kCenterX + x;
                const int sy = kFoot.y - cells::kCenterY + y;
                if (sx < 0 || sy < 0 || sx >= kWidth || sy >= kHeight) continue;
                const bool lit = (At(drawn, sx, sy) & 0xFFFFFF) != 0;
                // Adds 1 when exactly one side has a colour; shades are not compared.
                bad += lit != (index != 0);
            }
        return bad;
    }

    CDisplayMode m_display;
    CVelmora m_view;
    std::unique_ptr<CVastelHollin> m_app;
};

// The cells hold facings 0 to 8 and the rest are reflections of them: 13 comes from 3, 12 from 4,
// 15 from 1.
int SampleSourceFacing(int facing) { return facing <= 8 ? facing : 16 - facing; }

TEST_F(SampleCharacterCellsTest, EverySequenceShowsItsGroupAndFacingFromItsFile) {
    struct Case {
        uint16_t sequence;
        const char* suffix;
        int group;
    };
    const Case cases[] = {{CCreatureAnimation::SEQ_WALK, "G11", 0},   {CCreatureAnimation::SEQ_DAMAGE, "G14", 4},
                          {CCreatureAnimation::SEQ_DIE, "G15", 5},    {CCreatureAnimation::SEQ_TWITCH, "G16", 6},
                          {CCreatureAnimation::SEQ_SLEEP, "G19", 10}, {CCreatureAnimation::SEQ_ATTACK_SLASH, "A1", 0}};
    // The frames' size tells every group from the others, G19's awake and sleeping groups too.
    for (int group = 1; group <= 10; ++group) ASSERT_GT(cells::FrameHeightOf(group), cells::FrameHeightOf(group - 1));
    // Facings 0 and 8 are the ends of the unmirrored range, while 3 and 13 share source facing 3,
    // so the same cell is checked plain and mirrored. In the final check (source + 4) % 9 turns
    // source 0 into 4, 3 into 7 and 8 into 3, never the source itself.
    for (const Case& c : cases)
        for (int facing : {0, 3, 8, 13}) {
            SCOPED_TRACE(testing::Message() << "sequence " << c.sequence << " facing " << facing);
            std::unique_ptr<CAnimationCharacter> a = Make(facing);
            ASSERT_NE(a, nullptr);
            a->SetSequence(c.sequence);
            a->SetDirection(int16_t(facing));
            const int source = SampleSourceFacing(facing);
            int width = 0, height = 0;
            ASSERT_TRUE(a->m_pCurrentBodyImage->GetFrameSize(width, height));
            EXPECT_EQ(height, cells::FrameHeightOf(c.group));
            const std::vector<uint32_t> drawn = Draw(*a);
            EXPECT_EQ(Mismatches(drawn, cells::BodyPixels(c.suffix, c.group, source, 0), facing), 0);
            // Another facing's figure does not match: the check can tell them apart.
            EXPECT_GT(Mismatches(drawn, cells::BodyPixels(c.suffix, c.group, (source + 4) % 9, 0), facing), 0);
        }
}

TEST_F(SampleCharacterCellsTest, TheWalkCycleMovesFromFrameToFrame) {
    for (int facing : {2, 12}) {
        SCOPED_TRACE(facing);
        std::unique_ptr<CAnimationCharacter> a = Make(facing);
        ASSERT_NE(a, nullptr);
        a->SetSequence(CCreatureAnimation::SEQ_WALK);
        a->SetDirection(int16_t(facing));
        const int source = SampleSourceFacing(facing), frames = cells::FramesOf("G11", 0);
        // One step past the last frame comes back to the first.
        for (int frame = 0; frame <= frames; ++frame, a->NextFrame()) {
            SCOPED_TRACE(frame);
            const std::vector<uint32_t> drawn = Draw(*a);
            // On the extra pass frame equals frames, and the remainder brings the expected cell
            // back to 0.
            EXPECT_EQ(Mismatches(drawn, cells::BodyPixels("G11", 0, source, frame % frames), facing), 0);
            // The next frame has to differ, otherwise a walk stuck on one frame would go
            // unnoticed.
            EXPECT_GT(Mismatches(drawn, cells::BodyPixels("G11", 0, source, (frame + 1) % frames), facing), 0);
        }
    }
}

TEST_F(SampleCharacterCellsTest, TheSwordLiesInTheHandAlongTheFacing) {
    for (int facing : {0, 3, 8, 12}) {
        SCOPED_TRACE(facing);
        std::unique_ptr<CAnimationCharacter> a = Make(facing);
        ASSERT_NE(a, nullptr);
        a->SetWeaponCode(cells::kSwordCode, kSampleColors, 0, kOneHanded);
        ASSERT_NE(a->m_pCurrentWeaponImage, nullptr);
        a->SetSequence(CCreatureAnimation::SEQ_WALK);
        a->SetDirection(int16_t(facing));
        const int source = SampleSourceFacing(facing);
        std::vector<uint8_t> figure = cells::BodyPixels("G11", 0, source, 0);
        const std::vector<uint8_t> sword = cells::WeaponPixels("G1", 0, source, 0);
        ASSERT_EQ(sword.size(), figure.size());
        int outside = 0;
        // Lays the sword over the body to build the expected picture. The comma runs left to
        // right, so a pixel is counted as outside before the sword's value overwrites it.
        for (size_t i = 0; i < sword.size(); ++i)
            if (sword[i] != 0) outside += figure[i] == 0, figure[i] = sword[i];
        EXPECT_GT(outside, 5) << "the blade shows beside the figure";
        // A blade pixel beside the body is expected lit, so a sword that is missing or drawn out
        // of place shows up as mismatches.
        EXPECT_EQ(Mismatches(Draw(*a), figure, facing), 0);
    }
}

}  // namespace
