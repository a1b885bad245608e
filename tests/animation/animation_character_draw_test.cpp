// Both character types drawn through the area view's cell composition on the offscreen driver and
// read back: facing 12 as the mirror of facing 4, the weapon behind the body facing north and in
// front of it facing south-west, the body's colour ranges showing the rows of the generated
// gradient bitmap as an independent reader gives them, and the old type's shadow under its body.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/animation_character.h"
#include "animation/animation_character_old.h"
#include "animation/character_fixture.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "resources/catalog/resource_catalog.h"
#include "support/tool_run.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "support/test_paths.h"

namespace {

using test::kOneHanded;
using test::Rgba;

// The creature's colour values: the rows of the gradient bitmap its ranges take.
constexpr uint8_t kColorRows[7] = {10, 30, 50, 0, 0, 0, 0};

// The body: 10 x 12, its foot at (5, 11). Range 0 (entries 4 to 15) above, range 1 (16 to 27)
// below; each cycle shifts the pattern, and the top right corner is left out, so that a wrong
// cycle or a wrong mirror shows.
constexpr int kBodyW = 10, kBodyH = 12, kBodyCx = 5, kBodyCy = 11;
int BodyIndex(int cycle, int x, int y) {
    if (x >= 7 && y < 3) return 0;
    return y < 6 ? 4 + (x + cycle) % 12 : 16 + (x + y + cycle) % 12;
}
// The weapon: 4 x 4 of range 2's entry 2, over the middle of the body's upper half.
constexpr int kWeaponW = 4, kWeaponCx = 2, kWeaponCy = 8;
constexpr int kWeaponIndex = 28 + 2;
// The shadow: 16 x 3 across the foot, in a palette colour of its own per file: west, east (E) and
// east under "Sprite Mirror" (X).
constexpr int kShadowW = 16, kShadowH = 3, kShadowCx = 8, kShadowCy = 2;
constexpr int kCharacterShadowIndex = 200;
uint32_t ShadowColour(int index) { return Rgba(20 + (index - kCharacterShadowIndex) * 60, 40, 90); }

std::vector<uint8_t> Cell(int cycles, int w, int h, int cx, int cy, int (*index)(int, int, int)) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    for (int i = kCharacterShadowIndex; i < kCharacterShadowIndex + 3; ++i) {
        const uint32_t c = ShadowColour(i);
        s.m_palette[size_t(i) * 4] = uint8_t(test::B(c));
        s.m_palette[size_t(i) * 4 + 1] = uint8_t(test::G(c));
        s.m_palette[size_t(i) * 4 + 2] = uint8_t(test::R(c));
    }
    for (int c = 0; c < cycles; ++c) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(w);
        f.m_nHeight = uint16_t(h);
        f.m_nCenterX = int16_t(cx);
        f.m_nCenterY = int16_t(cy);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f.m_pixels.push_back(uint8_t(index(c, x, y)));
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    return WriteCellAnimation(s);
}

// Twelve colours of a row of the sample's generated MPALETTE, read by the Python reader.
std::vector<uint32_t> GradientRow(const std::string& bitmap, int row) {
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

bool Near(uint32_t got, uint32_t want) {
    return std::abs(test::R(got) - test::R(want)) <= 1 && std::abs(test::G(got) - test::G(want)) <= 1 &&
           std::abs(test::B(got) - test::B(want)) <= 1;
}

class CharacterDrawing : public test::GLTest {
protected:
    static constexpr CPosition kFoot{32, 40};

    void SetUp() override {
        GLTest::SetUp();
        m_nOldMirror = g_nSpriteMirror;
        m_nOldMode = g_nEngineMode;
        g_nSpriteMirror = 0;
        m_gradient = test::BinaryPath("/sample/override/MPALETTE.bmp");
        std::error_code error;
        std::filesystem::copy_file(m_gradient, m_install / "override/MPALETTE.bmp",
                                   std::filesystem::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << error.message();
        const auto body = [](int c, int x, int y) { return BodyIndex(c, x, y); };
        const auto weapon = [](int, int, int) { return kWeaponIndex; };
        const auto shadow = [](int, int, int) { return kCharacterShadowIndex; };
        const auto shadowEast = [](int, int, int) { return kCharacterShadowIndex + 1; };
        const auto shadowMirrored = [](int, int, int) { return kCharacterShadowIndex + 2; };
        Put("override/CHMB1G1.bam", Cell(18, kBodyW, kBodyH, kBodyCx, kBodyCy, body));
        Put("override/WQLSWG1.bam", Cell(18, kWeaponW, kWeaponW, kWeaponCx, kWeaponCy, weapon));
        Put("override/UKRV1G1.bam", Cell(16, kBodyW, kBodyH, kBodyCx, kBodyCy, body));
        Put("override/UKRV1G1E.bam", Cell(16, kBodyW, kBodyH, kBodyCx, kBodyCy, body));
        Put("override/CSHDG1.bam", Cell(16, kShadowW, kShadowH, kShadowCx, kShadowCy, shadow));
        Put("override/CSHDG1E.bam", Cell(16, kShadowW, kShadowH, kShadowCx, kShadowCy, shadowEast));
        Put("override/CSHDG1X.bam", Cell(16, kShadowW, kShadowH, kShadowCx, kShadowCy, shadowMirrored));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        m_view.m_pSurface = &m_display;
        m_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
        // A game for the gradient bitmap the body's ranges come from.
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pGame = std::make_unique<CVelGame>();
        ASSERT_NE(m_app->GetGame()->m_masterPalette->GetBitmap(), nullptr);
    }
    void TearDown() override {
        m_app.reset();
        g_nSpriteMirror = m_nOldMirror;
        g_nEngineMode = m_nOldMode;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    template <class T>
    static std::unique_ptr<T> Make(uint16_t id, int facing) {
        CCreatureAnimation* made = CCreatureAnimation::Create(id, kColorRows, facing, nullptr, 0);
        auto* typed = dynamic_cast<T*>(made);
        if (typed == nullptr) delete made;
        return std::unique_ptr<T>(typed);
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
    // The screen point of body pixel (x, y), mirrored around the foot or not.
    static CPosition BodyPoint(int x, int y, bool mirrored) {
        return CPosition{mirrored ? kFoot.x + kBodyCx - 1 - x : kFoot.x - kBodyCx + x, kFoot.y - kBodyCy + y};
    }

    std::string m_gradient;
    CDisplayMode m_display;
    CVelmora m_view;
    std::unique_ptr<CVastelHollin> m_app;
    int m_nOldMirror = 0;
    int m_nOldMode = 0;
};

TEST_F(CharacterDrawing, TheBodyShowsItsColourRangesFromTheGradientRows) {
    std::unique_ptr<CAnimationCharacter> a = Make<CAnimationCharacter>(0x6100, 4);
    ASSERT_NE(a, nullptr);
    const std::vector<uint32_t> four = Draw(*a);
    const std::vector<uint32_t> row0 = GradientRow(m_gradient, kColorRows[0]);
    const std::vector<uint32_t> row1 = GradientRow(m_gradient, kColorRows[1]);
    ASSERT_EQ(row0.size(), 12u);
    ASSERT_EQ(row1.size(), 12u);
    ASSERT_NE(row0, row1);
    // Facing 4 draws cycle 1 x 9 + 4 unmirrored, its foot at the foot point.
    const int cycle = 13;
    int bad = 0;
    for (int y = 0; y < kBodyH; ++y)
        for (int x = 0; x < kBodyW; ++x) {
            const int index = BodyIndex(cycle, x, y);
            const CPosition p = BodyPoint(x, y, false);
            const uint32_t got = At(four, p.x, p.y);
            const uint32_t want = index == 0 ? 0 : index < 16 ? row0[size_t(index - 4)] : row1[size_t(index - 16)];
            if (!Near(got, want) && bad++ < 4) ADD_FAILURE() << x << "," << y << ": " << std::hex << got << " != " << want;
        }
    EXPECT_EQ(bad, 0);
}

TEST_F(CharacterDrawing, FacingTwelveIsTheMirrorOfFacingFour) {
    std::unique_ptr<CAnimationCharacter> west = Make<CAnimationCharacter>(0x6100, 4);
    std::unique_ptr<CAnimationCharacter> east = Make<CAnimationCharacter>(0x6100, 12);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    const std::vector<uint32_t> four = Draw(*west);
    const std::vector<uint32_t> twelve = Draw(*east);
    int lit = 0, same = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int mx = 2 * kFoot.x - 1 - x;
            const uint32_t mirrored = mx >= 0 && mx < kWidth ? At(four, mx, y) : 0;
            ASSERT_EQ(At(twelve, x, y) & 0xFFFFFF, mirrored & 0xFFFFFF) << x << "," << y;
            lit += (At(four, x, y) & 0xFFFFFF) != 0;
            same += (At(four, x, y) & 0xFFFFFF) == (At(twelve, x, y) & 0xFFFFFF);
        }
    EXPECT_EQ(lit, kBodyW * kBodyH - 3 * 3);  // all but the left-out corner
    EXPECT_LT(same, kWidth * kHeight);  // the picture is not its own mirror
}

TEST_F(CharacterDrawing, TheWeaponIsBehindTheBodyFacingNorthAndInFrontFacingSouthWest) {
    const std::vector<uint32_t> row2 = GradientRow(m_gradient, kColorRows[2]);
    ASSERT_EQ(row2.size(), 12u);
    const uint32_t weaponColour = row2[2];
    struct Case {
        int facing;
        bool inFront;
    };
    for (const Case& c : {Case{8, false}, Case{2, true}, Case{5, false}}) {
        SCOPED_TRACE(c.facing);
        std::unique_ptr<CAnimationCharacter> a = Make<CAnimationCharacter>(0x6100, c.facing);
        ASSERT_NE(a, nullptr);
        a->SetWeaponCode("SW", kColorRows, 0, kOneHanded);
        ASSERT_NE(a->m_pCurrentWeaponImage, nullptr);
        const std::vector<uint32_t> drawn = Draw(*a);
        // The weapon's pixels lie over body pixels of range 0.
        int weapon = 0;
        for (int y = 0; y < kWeaponW; ++y)
            for (int x = 0; x < kWeaponW; ++x) {
                const uint32_t got = At(drawn, kFoot.x - kWeaponCx + x, kFoot.y - kWeaponCy + y);
                weapon += Near(got, weaponColour);
            }
        EXPECT_EQ(weapon, c.inFront ? kWeaponW * kWeaponW : 0);
    }
    // With the item's in-front flag a side facing draws the weapon last.
    std::unique_ptr<CAnimationCharacter> a = Make<CAnimationCharacter>(0x6100, 5);
    a->SetWeaponCode("SW", kColorRows, 0x82, kOneHanded);
    a->SetWeaponCode("SW", kColorRows, 0, kOneHanded);  // one-handed: the flag stays
    ASSERT_EQ(a->m_bWeaponInFront, 1);
    const std::vector<uint32_t> drawn = Draw(*a);
    EXPECT_TRUE(Near(At(drawn, kFoot.x, kFoot.y - kWeaponCy + 1), weaponColour));
}

TEST_F(CharacterDrawing, TheOldTypesShadowLiesUnderItsBody) {
    const std::vector<uint32_t> row1 = GradientRow(m_gradient, kColorRows[1]);
    for (int mirror : {0, 1}) {
        SCOPED_TRACE(mirror);
        g_nSpriteMirror = mirror;
        std::unique_ptr<CAnimationCharacterOld> a = Make<CAnimationCharacterOld>(0x6400, 12);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->IsMirroredDirection(), mirror);
        const std::vector<uint32_t> drawn = Draw(*a);
        // Facing 12: cycle 1 x 8 + 6 of the east file, or 1 x 8 + 2 of the west one mirrored.
        const int cycle = mirror ? 10 : 14;
        int shadow = 0, body = 0;
        for (int y = 0; y < kShadowH; ++y)
            for (int x = 0; x < kShadowW; ++x) {
                const int sx = mirror ? kFoot.x + kShadowCx - 1 - x : kFoot.x - kShadowCx + x;
                const int sy = kFoot.y - kShadowCy + y;
                // Where the body stands, the body; elsewhere the shadow.
                const int bx = mirror ? kFoot.x + kBodyCx - 1 - sx : sx - kFoot.x + kBodyCx;
                const int by = sy - kFoot.y + kBodyCy;
                const bool onBody = bx >= 0 && bx < kBodyW && by >= 0 && by < kBodyH;
                const uint32_t got = At(drawn, sx, sy);
                if (onBody) {
                    const int index = BodyIndex(cycle, bx, by);
                    body += Near(got, row1[size_t(index - 16)]);
                } else {
                    // Facing 12 is an east facing: the E file, or the X file under the mirror.
                    shadow += Near(got, ShadowColour(kCharacterShadowIndex + 1 + mirror));
                }
            }
        EXPECT_EQ(body, kBodyW * kShadowH);
        EXPECT_EQ(shadow, (kShadowW - kBodyW) * kShadowH);
    }
}

}  // namespace
