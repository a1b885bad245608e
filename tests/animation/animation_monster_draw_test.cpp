// Both monster types drawn through the area view's cell composition on the offscreen driver and
// read back: the new type's facing 12 mirrored from its facing-4 cycle, the old type's facing 10
// from its east file, the glow added over the body, and the alpha of a translucent monster.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_monster.h"
#include "animation/animation_monster_old.h"
#include "game/game_options.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "support/test_paths.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"

namespace monster_draw_test {

using test::Rgba;

// The body: 10 x 12, its foot at (5, 11). Each pixel's index tells its cycle and column, and the
// top right corner is left out, so that a wrong cycle or a wrong mirror shows.
constexpr int kBodyW = 10, kBodyH = 12, kBodyCx = 5, kBodyCy = 11;
int PatternIndex(int cycle, int x, int y) {
    if (x >= 7 && y < 3) return 0;
    return 4 + (x + y + cycle) % 40;
}
// Palette entry i of the pattern: a colour of its own.
uint32_t PatternColour(int index) { return Rgba(20 + index * 5, 255 - index * 5, (index * 37) % 256); }
// Flat files: one index everywhere, with that entry's colour.
constexpr int kFlatIndex = 100;

std::vector<uint8_t> Cells(int cycles, int w, int h, int cx, int cy, bool pattern, uint32_t flat = 0) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    auto put = [&](int i, uint32_t c) {
        s.m_palette[size_t(i) * 4] = uint8_t(test::B(c));
        s.m_palette[size_t(i) * 4 + 1] = uint8_t(test::G(c));
        s.m_palette[size_t(i) * 4 + 2] = uint8_t(test::R(c));
    };
    for (int i = 4; i < 44; ++i) put(i, PatternColour(i));
    put(kFlatIndex, flat);
    for (int c = 0; c < cycles; ++c) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(w);
        f.m_nHeight = uint16_t(h);
        f.m_nCenterX = int16_t(cx);
        f.m_nCenterY = int16_t(cy);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) f.m_pixels.push_back(uint8_t(pattern ? PatternIndex(c, x, y) : kFlatIndex));
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    return WriteCellAnimation(s);
}

int Cycle(CCreatureAnimation& a) {
    int32_t cycle = -1, frame = -1;
    a.GetSequenceAndFrame(cycle, frame);
    return cycle;
}

bool Near(uint32_t got, uint32_t want, int tolerance = 2) {
    return std::abs(test::R(got) - test::R(want)) <= tolerance && std::abs(test::G(got) - test::G(want)) <= tolerance &&
           std::abs(test::B(got) - test::B(want)) <= tolerance;
}

class MonsterDrawing : public test::GLTest {
protected:
    static constexpr CPosition kFoot{32, 40};

    void SetUp() override {
        GLTest::SetUp();
        m_nOldMirror = g_nSpriteMirror;
        g_nSpriteMirror = 0;
        Describe("7F50", "monster", {{"resref", "MDRW"}, {"false_color", "0"}});
        Describe("7F51", "monster", {{"resref", "MFLT"}, {"false_color", "0"}, {"glow", "MGLO"}});
        Describe("7F52", "monster", {{"resref", "MFLT"}, {"false_color", "0"}, {"translucent", "1"}});
        Describe("7F53", "monster", {{"resref", "MFLT"}, {"false_color", "0"}});
        Describe("7000", "monster_old", {{"resref", "MODW"}, {"false_color", "0"}});
        Put("override/MDRWG1.bam", Cells(9 * 2, kBodyW, kBodyH, kBodyCx, kBodyCy, true));
        Put("override/MODWG1.bam", Cells(8 * 2, kBodyW, kBodyH, kBodyCx, kBodyCy, false, kWestColour));
        Put("override/MODWG1E.bam", Cells(8 * 2, kBodyW, kBodyH, kBodyCx, kBodyCy, true));
        Put("override/MFLTG1.bam", Cells(9 * 2, kBodyW, kBodyH, kBodyCx, kBodyCy, false, kBodyColour));
        Put("override/MGLOG1.bam", Cells(9 * 2, kBodyW, kBodyH, kBodyCx, kBodyCy, false, kGlowColour));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        m_view.m_pSurface = &m_display;
        m_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    void Describe(const char* name, const char* section, const std::vector<std::pair<std::string, std::string>>& pairs) {
        const std::string text = WriteIniText({{"general", {{"move_scale", "5"}}}, {section, pairs}});
        ASSERT_TRUE(test::WriteFile(m_install / (std::string("override/") + name + ".ini"), text));
    }
    template <class T>
    static std::unique_ptr<T> Make(uint16_t id, int facing) {
        CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, facing, nullptr, 0);
        auto* typed = dynamic_cast<T*>(made);
        if (typed == nullptr) delete made;
        return std::unique_ptr<T>(typed);
    }
    // As a creature's render: the frame extent, its bounding rectangle, then Render.
    std::vector<uint32_t> Draw(CCreatureAnimation& a, int32_t translucency = 0) {
        CRectangle frame, bounds;
        CPosition centre;
        a.GetFrameExtent(frame, centre, 0);
        a.GetBoundingRect(bounds, kFoot, centre, 0, frame.right, frame.bottom);
        a.Render(nullptr, &m_view, frame, kFoot, centre, 0, 0xFFFFFF, bounds, 0, 0, 0, translucency);
        return ReadFrame();
    }
    static CPosition BodyPoint(int x, int y, bool mirrored) {
        return CPosition{mirrored ? kFoot.x + kBodyCx - 1 - x : kFoot.x - kBodyCx + x, kFoot.y - kBodyCy + y};
    }
    // How many body pixels show the colour want(x, y).
    template <class F>
    int Matching(const std::vector<uint32_t>& drawn, bool mirrored, F want) {
        int n = 0;
        for (int y = 0; y < kBodyH; ++y)
            for (int x = 0; x < kBodyW; ++x) {
                const CPosition p = BodyPoint(x, y, mirrored);
                n += Near(At(drawn, p.x, p.y), want(x, y));
            }
        return n;
    }

    static constexpr uint32_t kWestColour = Rgba(10, 200, 30);
    static constexpr uint32_t kBodyColour = Rgba(120, 0, 0);
    static constexpr uint32_t kGlowColour = Rgba(0, 90, 0);
    CDisplayMode m_display;
    CVelmora m_view;
    int m_nOldMirror = 0;
};

uint32_t Expected(int cycle, int x, int y) {
    const int index = PatternIndex(cycle, x, y);
    return index == 0 ? 0 : PatternColour(index);
}

TEST_F(MonsterDrawing, FacingTwelveIsDrawnMirroredFromItsFacingFourCycle) {
    std::unique_ptr<CAnimationMonster> east = Make<CAnimationMonster>(0x7f50, 12);
    ASSERT_NE(east, nullptr);
    const std::vector<uint32_t> drawn = Draw(*east);
    // Cycle 1 x 9 + 4, every pixel where the mirror puts it.
    EXPECT_EQ(Matching(drawn, true, [](int x, int y) { return Expected(13, x, y); }), kBodyW * kBodyH);
    EXPECT_LT(Matching(drawn, false, [](int x, int y) { return Expected(13, x, y); }), kBodyW * kBodyH / 2);
    // Facing 4 itself is drawn unmirrored from the same cycle.
    std::unique_ptr<CAnimationMonster> west = Make<CAnimationMonster>(0x7f50, 4);
    EXPECT_EQ(Matching(Draw(*west), false, [](int x, int y) { return Expected(13, x, y); }), kBodyW * kBodyH);
}

TEST_F(MonsterDrawing, TheOldTypeDrawsFacingTenFromItsEastFileUnlessSpriteMirrorIsOn) {
    std::unique_ptr<CAnimationMonsterOld> a = Make<CAnimationMonsterOld>(0x7000, 10);
    ASSERT_NE(a, nullptr);
    // Cycle 1 x 8 + 10 / 2 of the east file, not mirrored.
    EXPECT_EQ(Matching(Draw(*a), false, [](int x, int y) { return Expected(13, x, y); }), kBodyW * kBodyH);
    // With "Sprite Mirror" the west file (one colour) is drawn mirrored: c = 7, cycle 8 + 3.
    g_nSpriteMirror = 1;
    std::unique_ptr<CAnimationMonsterOld> mirrored = Make<CAnimationMonsterOld>(0x7000, 10);
    EXPECT_EQ(Cycle(*mirrored), 11);
    EXPECT_EQ(Matching(Draw(*mirrored), true, [](int, int) { return kWestColour; }), kBodyW * kBodyH);
}

TEST_F(MonsterDrawing, TheGlowAddsOverTheBody) {
    std::unique_ptr<CAnimationMonster> plain = Make<CAnimationMonster>(0x7f53, 0);
    std::unique_ptr<CAnimationMonster> glowing = Make<CAnimationMonster>(0x7f51, 0);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(glowing, nullptr);
    EXPECT_EQ(Matching(Draw(*plain), false, [](int, int) { return kBodyColour; }), kBodyW * kBodyH);
    // Screen blending of green over red keeps the red: a plain draw would cover it.
    EXPECT_EQ(Matching(Draw(*glowing), false, [](int, int) { return Rgba(120, 90, 0); }), kBodyW * kBodyH);
}

TEST_F(MonsterDrawing, TranslucencyGivesItsAlpha) {
    std::unique_ptr<CAnimationMonster> a = Make<CAnimationMonster>(0x7f52, 0);
    ASSERT_NE(a, nullptr);
    // The alpha handed to the drawing takes that much of the body away over the black ground.
    struct Case {
        int32_t given;
        int32_t alpha;
    };
    for (const Case& c : {Case{0, 0x80}, Case{0x80, 0xC0}, Case{0xFF, 0xFF}}) {
        SCOPED_TRACE(c.given);
        const int red = 120 * (255 - c.alpha) / 255;
        EXPECT_EQ(Matching(Draw(*a, c.given), false, [&](int, int) { return Rgba(red, 0, 0); }), kBodyW * kBodyH);
    }
    // Without the translucent setting a given alpha is used as it is.
    std::unique_ptr<CAnimationMonster> solid = Make<CAnimationMonster>(0x7f53, 0);
    const int red = 120 * (255 - 0x80) / 255;
    EXPECT_EQ(Matching(Draw(*solid, 0x80), false, [&](int, int) { return Rgba(red, 0, 0); }), kBodyW * kBodyH);
}

}  // namespace monster_draw_test
