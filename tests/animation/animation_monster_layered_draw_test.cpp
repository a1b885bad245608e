// The layered monster drawn through the area view's cell composition on the offscreen driver and
// read back: under "Sprite Mirror" facing 10 from cycle group x 8 + 3 of the west file, mirrored;
// without it the east facings from the east file; the weapon behind or in front of the body by
// the facing class, the item's flag 0x80 swapping the order only for the side classes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/animation_monster_layered.h"
#include "core/app/vastel_hollin.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"

namespace {

using test::Rgba;

constexpr uint8_t kLayeredRows[7] = {10, 30, 50, 0, 0, 0, 0};
constexpr uint16_t kDrawNoValues[6] = {};

// The body: 10 x 12, its foot at (5, 11); range 0 (entries 4 to 15) above, range 1 below, the
// pattern shifted by the cycle (and by 6 more in the east file), the top right corner left out.
constexpr int kLayeredBodyW = 10, kLayeredBodyH = 12, kLayeredBodyCx = 5, kLayeredBodyCy = 11;
int LayeredBodyIndex(int cycle, int x, int y) {
    if (x >= 7 && y < 3) return 0;
    return y < 6 ? 4 + (x + cycle) % 12 : 16 + (x + y + cycle) % 12;
}
// The club: 4 x 4 of range 2's entry 2, half over the body's upper left, half beside it.
constexpr int kClubW = 4, kClubCx = 7, kClubCy = 9;
constexpr int kClubIndex = 28 + 2;

std::vector<uint8_t> LayeredCell(int cycles, int w, int h, int cx, int cy, int shift, bool club) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int c = 0; c < cycles; ++c) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(w);
        f.m_nHeight = uint16_t(h);
        f.m_nCenterX = int16_t(cx);
        f.m_nCenterY = int16_t(cy);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                f.m_pixels.push_back(uint8_t(club ? kClubIndex : LayeredBodyIndex(c + shift, x, y)));
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    return WriteCellAnimation(s);
}

// Twelve colours of a row of the sample's generated MPALETTE, read by the Python reader.
std::vector<uint32_t> LayeredGradientRow(const std::string& bitmap, int row) {
    const std::string out = test::RunOutput("python3 " + test::Quote(test::SourcePath("/tests/animation/gradient_row.py")) +
                                            " " + test::Quote(bitmap) + " " + std::to_string(row) + " 12");
    std::vector<uint32_t> colours;
    std::istringstream words(out);
    std::string word;
    while (words >> word) {
        const uint32_t rgb = uint32_t(std::stoul(word, nullptr, 16));
        colours.push_back(Rgba(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)));
    }
    return colours;
}

bool LayeredNear(uint32_t got, uint32_t want) {
    return std::abs(test::R(got) - test::R(want)) <= 1 && std::abs(test::G(got) - test::G(want)) <= 1 &&
           std::abs(test::B(got) - test::B(want)) <= 1;
}

class LayeredMonsterDrawing : public test::GLTest {
protected:
    static constexpr CPosition kFoot{32, 40};

    void SetUp() override {
        GLTest::SetUp();
        m_nOldMirror = g_nSpriteMirror;
        g_nSpriteMirror = 0;
        const std::string gradient = test::BinaryPath("/sample/override/MPALETTE.bmp");
        std::error_code error;
        std::filesystem::copy_file(gradient, m_install / "override/MPALETTE.bmp",
                                   std::filesystem::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << error.message();
        // MGNL (id 0x8000) holds the club "S1" in its files MGNLSG1 and MGNLSG1E.
        Put("override/MGNLG1.bam", LayeredCell(48, kLayeredBodyW, kLayeredBodyH, kLayeredBodyCx, kLayeredBodyCy, 0, false));
        Put("override/MGNLG1E.bam", LayeredCell(48, kLayeredBodyW, kLayeredBodyH, kLayeredBodyCx, kLayeredBodyCy, 6, false));
        Put("override/MGNLSG1.bam", LayeredCell(48, kClubW, kClubW, kClubCx, kClubCy, 0, true));
        Put("override/MGNLSG1E.bam", LayeredCell(48, kClubW, kClubW, kClubCx, kClubCy, 0, true));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        m_view.m_pSurface = &m_display;
        m_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pGame = std::make_unique<CVelGame>();
        ASSERT_NE(m_app->GetGame()->m_masterPalette->GetBitmap(), nullptr);
        for (int i = 0; i < 3; ++i) m_rows[i] = LayeredGradientRow(gradient, kLayeredRows[i]);
        for (const std::vector<uint32_t>& row : m_rows) ASSERT_EQ(row.size(), 12u);
    }
    void TearDown() override {
        m_app.reset();
        g_nSpriteMirror = m_nOldMirror;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    // As a creature's render: the frame extent, its bounding rectangle, then Render.
    std::vector<uint32_t> Draw(CCreatureAnimation& a) {
        CRectangle frame, bounds;
        CPosition centre;
        a.GetFrameExtent(frame, centre, 0);
        a.GetBoundingRect(bounds, kFoot, centre, 0, frame.right, frame.bottom);
        a.Render(nullptr, &m_view, frame, kFoot, centre, 0, 0xFFFFFF, bounds, 0, 0, 0, 0);
        return ReadFrame();
    }
    uint32_t Colour(int index) const {
        return index < 16 ? m_rows[0][size_t(index - 4)] : index < 28 ? m_rows[1][size_t(index - 16)]
                                                                      : m_rows[2][size_t(index - 28)];
    }

    CDisplayMode m_display;
    CVelmora m_view;
    std::unique_ptr<CVastelHollin> m_app;
    std::vector<uint32_t> m_rows[3];
    int m_nOldMirror = 0;
};

TEST_F(LayeredMonsterDrawing, CyclesMirroringAndTheClubsSideByFacing) {
    struct Case {
        int mirror;
        int facing;
        int swap;
        int cycle;  // of the file drawn
        bool east;
        bool mirrored;
        bool clubInFront;
    };
    const Case cases[] = {
        // Under "Sprite Mirror" facing 10 is facing 6 mirrored: the side order, the club behind.
        {1, 10, 0, 1 * 8 + 3, false, true, false},
        {1, 10, 1, 1 * 8 + 3, false, true, true},
        {1, 14, 0, 1 * 8 + 1, false, true, true},
        {1, 14, 1, 1 * 8 + 1, false, true, true},
        {1, 8, 0, 1 * 8 + 4, false, false, false},
        {1, 8, 1, 1 * 8 + 4, false, false, false},
        {1, 1, 1, 1 * 8 + 0, false, false, true},
        {1, 9, 0, 1 * 8 + 4, false, false, true},
        {1, 9, 1, 1 * 8 + 4, false, false, false},
        // Without it the east facings come unmirrored from the east file, in the order of 9..15.
        {0, 12, 0, 1 * 8 + 6, true, false, true},
        {0, 12, 1, 1 * 8 + 6, true, false, false},
        {0, 5, 0, 1 * 8 + 2, false, false, false},
        {0, 5, 1, 1 * 8 + 2, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mirror " << c.mirror << " facing " << c.facing << " swap " << c.swap);
        g_nSpriteMirror = c.mirror;
        std::unique_ptr<CCreatureAnimation> made(CCreatureAnimation::Create(0x8000, kLayeredRows, c.facing, nullptr, 0));
        auto* a = dynamic_cast<CAnimationMonsterLayered*>(made.get());
        ASSERT_NE(a, nullptr);
        a->SetWeaponCode("S1", kLayeredRows, c.swap ? 0x80 : 0, kDrawNoValues);
        ASSERT_NE(a->m_pCurrentWeaponImage, nullptr);
        a->SetSequence(CCreatureAnimation::SEQ_READY);
        ASSERT_EQ(a->m_pCurrentBodyImage->GetSequence(), c.cycle);
        const std::vector<uint32_t> drawn = Draw(*a);
        // Each screen pixel as the layers in their order leave it.
        int bad = 0, club = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                auto layerX = [&](int cx) { return c.mirrored ? kFoot.x + cx - 1 - x : x - kFoot.x + cx; };
                const int bx = layerX(kLayeredBodyCx), by = y - kFoot.y + kLayeredBodyCy;
                const int wx = layerX(kClubCx), wy = y - kFoot.y + kClubCy;
                const int bodyIndex = bx >= 0 && bx < kLayeredBodyW && by >= 0 && by < kLayeredBodyH
                                          ? LayeredBodyIndex(c.cycle + (c.east ? 6 : 0), bx, by)
                                          : 0;
                const bool onClub = wx >= 0 && wx < kClubW && wy >= 0 && wy < kClubW;
                int index = bodyIndex;
                if (onClub && (c.clubInFront || bodyIndex == 0)) index = kClubIndex;
                const uint32_t got = At(drawn, x, y);
                const bool ok = index == 0 ? (got & 0xFFFFFF) == 0 : LayeredNear(got, Colour(index));
                club += index == kClubIndex && ok;
                if (!ok && bad++ < 4) ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " index " << std::dec << index;
            }
        EXPECT_EQ(bad, 0);
        // The club shows whole in front, and only where the body leaves room behind it.
        EXPECT_EQ(club == kClubW * kClubW, c.clubInFront);
        EXPECT_GT(club, 0);
    }
}

}  // namespace
