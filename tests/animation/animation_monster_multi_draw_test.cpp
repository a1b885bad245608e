// The multi-part monster types drawn through the area view's cell composition on the offscreen
// driver and read back: each part at the foot point by its own centre, a missing part leaving the
// others drawn, multi_new's facing 12 mirrored from its facing-4 cycle, the quadrant type's east
// files against "Sprite Mirror", multi_new's translucent alpha, a file's replacement palette, and
// the sample's mire colossus walking at all sixteen facings without a seam between its parts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_monster_multi.h"
#include "animation/animation_monster_quadrant.h"
#include "animation/animation_multi_new.h"
#include "game/game_options.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "support/test_paths.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "writers/sample_colossus_cells.h"

namespace monster_multi_draw_test {

using test::Rgba;

// A part: w x h with its centre at (cx, cy). Pattern pixels tell their cycle and column, and the
// top right corner is left out, so that a wrong cycle or a wrong mirror shows.
struct SPart {
    int w, h, cx, cy;
};
// Part 0 lies left of the foot point and above it, part 1 right of it, lower and smaller.
constexpr SPart kLeft{10, 12, 10, 12};
constexpr SPart kRight{8, 6, 0, 6};

int PatternIndex(int cycle, int x, int y) {
    if (x >= 7 && y < 3) return 0;
    return 4 + (x + y + cycle) % 40;
}
uint32_t PatternColour(int index) { return Rgba(20 + index * 5, 255 - index * 5, (index * 37) % 256); }
constexpr int kFlatIndex = 100;

std::vector<uint8_t> Cells(int cycles, const SPart& p, bool pattern, uint32_t flat = 0) {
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
        f.m_nWidth = uint16_t(p.w);
        f.m_nHeight = uint16_t(p.h);
        f.m_nCenterX = int16_t(p.cx);
        f.m_nCenterY = int16_t(p.cy);
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) f.m_pixels.push_back(uint8_t(pattern ? PatternIndex(c, x, y) : kFlatIndex));
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    return WriteCellAnimation(s);
}

uint32_t Expected(int cycle, int x, int y) {
    const int index = PatternIndex(cycle, x, y);
    return index == 0 ? 0 : PatternColour(index);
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

class MultiPartDrawing : public test::GLTest {
protected:
    static constexpr CPosition kFoot{32, 40};
    static constexpr uint32_t kLeftColour = Rgba(200, 40, 40);
    static constexpr uint32_t kRightColour = Rgba(40, 60, 220);

    void SetUp() override {
        GLTest::SetUp();
        m_nOldMirror = g_nSpriteMirror;
        g_nSpriteMirror = 0;
        Describe("1301", "multi_new", {{"resref", "MPRT"}, {"quadrants", "2"}, {"false_color", "0"}});
        Put("override/MPRTG11.bam", Cells(18, kLeft, false, kLeftColour));
        Put("override/MPRTG12.bam", Cells(18, kRight, false, kRightColour));
        // Its second part's file is missing.
        Describe("1302", "multi_new", {{"resref", "MPRS"}, {"quadrants", "2"}, {"false_color", "0"}});
        Put("override/MPRSG11.bam", Cells(18, kLeft, false, kLeftColour));
        Describe("1303", "multi_new", {{"resref", "MPAT"}, {"quadrants", "2"}, {"false_color", "0"}});
        Put("override/MPATG11.bam", Cells(18, kLeft, true));
        Put("override/MPATG12.bam", Cells(18, kRight, true));
        Describe("1304", "multi_new", {{"resref", "MPRT"}, {"quadrants", "2"}, {"false_color", "0"}, {"translucent", "1"}});
        // 0x1100's built-in prefix MTAN, four parts: the two of ours, the other two missing.
        Put("override/MTANG21.bam", Cells(16 * 2, kLeft, true));
        Put("override/MTANG22.bam", Cells(16 * 2, kRight, true));
        Put("override/MTANG21E.bam", Cells(16 * 2, kLeft, true));
        Put("override/MTANG22E.bam", Cells(16 * 2, kRight, true));
        // 0x1203's part 0 at facing 12 in ready, and the bitmap whose colours its G2 file takes.
        Put("override/MDR12104.bam", Cells(9, kLeft, false, kLeftColour));
        CBitmapSource bitmap;
        bitmap.m_nWidth = bitmap.m_nHeight = 1;
        bitmap.m_pixels = {0};
        bitmap.m_palette.assign(1024, 0);
        bitmap.m_palette[kFlatIndex * 4 + 1] = 180;  // green
        const std::vector<uint8_t> bytes = WriteBitmap(bitmap);
        Put("override/MDR1_GR2.bmp", bytes);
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
    // The screen point of pixel (x, y) of a part drawn at the foot point.
    static CPosition PartPoint(const SPart& p, int x, int y, bool mirrored) {
        return CPosition{mirrored ? kFoot.x + p.cx - 1 - x : kFoot.x - p.cx + x, kFoot.y - p.cy + y};
    }
    // How many of the part's pixels show want(x, y).
    template <class F>
    int Matching(const std::vector<uint32_t>& drawn, const SPart& p, bool mirrored, F want) {
        int n = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const CPosition at = PartPoint(p, x, y, mirrored);
                n += Near(At(drawn, at.x, at.y), want(x, y));
            }
        return n;
    }
    static int Size(const SPart& p) { return p.w * p.h; }

    CDisplayMode m_display;
    CVelmora m_view;
    int m_nOldMirror = 0;
};

TEST_F(MultiPartDrawing, EachPartIsDrawnAtTheFootPointByItsOwnCentre) {
    std::unique_ptr<CAnimationMultiNew> a = Make<CAnimationMultiNew>(0x1301, 0);
    ASSERT_NE(a, nullptr);
    const std::vector<uint32_t> drawn = Draw(*a);
    EXPECT_EQ(Matching(drawn, kLeft, false, [](int, int) { return kLeftColour; }), Size(kLeft));
    EXPECT_EQ(Matching(drawn, kRight, false, [](int, int) { return kRightColour; }), Size(kRight));
    // They meet at the foot point's column without a gap, and nothing else is drawn.
    EXPECT_TRUE(Near(At(drawn, kFoot.x - 1, kFoot.y - 1), kLeftColour));
    EXPECT_TRUE(Near(At(drawn, kFoot.x, kFoot.y - 1), kRightColour));
    int covered = 0;
    for (uint32_t pixel : drawn) covered += (pixel & 0xFFFFFF) != 0;
    EXPECT_EQ(covered, Size(kLeft) + Size(kRight));

    // A part whose cell file is missing leaves the other drawn.
    std::unique_ptr<CAnimationMultiNew> missing = Make<CAnimationMultiNew>(0x1302, 0);
    const std::vector<uint32_t> half = Draw(*missing);
    EXPECT_EQ(Matching(half, kLeft, false, [](int, int) { return kLeftColour; }), Size(kLeft));
    EXPECT_EQ(Matching(half, kRight, false, [](int, int) { return Rgba(0, 0, 0); }), Size(kRight));
}

TEST_F(MultiPartDrawing, MultiNewFacingTwelveIsDrawnMirroredFromItsFacingFourCycle) {
    std::unique_ptr<CAnimationMultiNew> east = Make<CAnimationMultiNew>(0x1303, 12);
    ASSERT_NE(east, nullptr);
    EXPECT_EQ(Cycle(*east), 9 * 1 + 4);
    const std::vector<uint32_t> drawn = Draw(*east);
    for (const SPart& p : {kLeft, kRight}) {
        EXPECT_EQ(Matching(drawn, p, true, [](int x, int y) { return Expected(13, x, y); }), Size(p));
        EXPECT_LT(Matching(drawn, p, false, [](int x, int y) { return Expected(13, x, y); }), Size(p) / 2);
    }
    // Facing 4 itself: the same cycle unmirrored.
    std::unique_ptr<CAnimationMultiNew> west = Make<CAnimationMultiNew>(0x1303, 4);
    const std::vector<uint32_t> unmirrored = Draw(*west);
    for (const SPart& p : {kLeft, kRight})
        EXPECT_EQ(Matching(unmirrored, p, false, [](int x, int y) { return Expected(13, x, y); }), Size(p));
}

TEST_F(MultiPartDrawing, TheQuadrantTypeDrawsItsEastFilesUnlessSpriteMirrorIsOn) {
    std::unique_ptr<CAnimationMonsterQuadrant> a = Make<CAnimationMonsterQuadrant>(0x1100, 10);
    ASSERT_NE(a, nullptr);
    a->SetSequence(CCreatureAnimation::SEQ_READY);
    EXPECT_EQ(Cycle(*a), 26);
    EXPECT_STREQ(a->m_pCurrentPartImages[0].m_animation.GetName().GetText().c_str(), "MTANG21E");
    const std::vector<uint32_t> drawn = Draw(*a);
    for (const SPart& p : {kLeft, kRight})
        EXPECT_EQ(Matching(drawn, p, false, [](int x, int y) { return Expected(26, x, y); }), Size(p));
    // With "Sprite Mirror" the west file is drawn mirrored from cycle 16 + 7, and no east block exists.
    g_nSpriteMirror = 1;
    std::unique_ptr<CAnimationMonsterQuadrant> mirrored = Make<CAnimationMonsterQuadrant>(0x1100, 10);
    EXPECT_FALSE(mirrored->EastBlock().IsMade());
    mirrored->SetSequence(CCreatureAnimation::SEQ_READY);
    EXPECT_EQ(Cycle(*mirrored), 23);
    const std::vector<uint32_t> west = Draw(*mirrored);
    for (const SPart& p : {kLeft, kRight})
        EXPECT_EQ(Matching(west, p, true, [](int x, int y) { return Expected(23, x, y); }), Size(p));
}

TEST_F(MultiPartDrawing, MultiNewTranslucencyGivesItsAlpha) {
    std::unique_ptr<CAnimationMultiNew> a = Make<CAnimationMultiNew>(0x1304, 0);
    ASSERT_NE(a, nullptr);
    struct Case {
        int32_t given;
        int32_t alpha;
    };
    for (const Case& c : {Case{0, 0x80}, Case{0x80, 0xC0}, Case{0xFF, 0xFF}}) {
        SCOPED_TRACE(c.given);
        const int red = 200 * (255 - c.alpha) / 255, green = 40 * (255 - c.alpha) / 255;
        EXPECT_EQ(Matching(Draw(*a, c.given), kLeft, false, [&](int, int) { return Rgba(red, green, green); }),
                  Size(kLeft));
    }
    // Without the setting a given alpha is used as it is.
    std::unique_ptr<CAnimationMultiNew> solid = Make<CAnimationMultiNew>(0x1301, 0);
    const int red = 200 * (255 - 0x80) / 255, green = 40 * (255 - 0x80) / 255;
    EXPECT_EQ(Matching(Draw(*solid, 0x80), kLeft, false, [&](int, int) { return Rgba(red, green, green); }), Size(kLeft));
}

TEST_F(MultiPartDrawing, AFileOfTheColourVariantIsDrawnWithItsBitmapsColours) {
    std::unique_ptr<CAnimationMonsterMulti> a = Make<CAnimationMonsterMulti>(0x1203, 12);
    ASSERT_NE(a, nullptr);
    a->SetSequence(CCreatureAnimation::SEQ_READY);
    EXPECT_STREQ(a->m_pCurrentPartImages[0].m_animation.GetName().GetText().c_str(), "MDR12104");
    EXPECT_EQ(Cycle(*a), 4);
    EXPECT_EQ(a->m_pSequencePalette, &a->m_paletteBitmap2);
    // Part 0 only (the other eight files are missing), mirrored, green from "MDR1_GR2".
    const std::vector<uint32_t> drawn = Draw(*a);
    EXPECT_EQ(Matching(drawn, kLeft, true, [](int, int) { return Rgba(0, 180, 0); }), Size(kLeft));
}

// The sample colossus's own cells (from its writer), read in their own colours: a body of
// 128 x 160 is read back through the 64 x 64 window in six tiles, each drawn with the foot point
// moved so that the tile's part of the body falls into the window.
class ColossusDrawing : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        for (const auto& [name, bytes] : MakeSampleColossusCells())
            if (name != "1350.ini")
                ASSERT_TRUE(test::WriteFile(m_install / ("override/" + name), std::string(bytes.begin(), bytes.end())));
        namespace colossus = SampleColossusCells;
        const std::string text = WriteIniText(
            {{"general", {{"move_scale", "5"}}},
             {"multi_new", {{"resref", colossus::kPrefix}, {"quadrants", "4"}, {"split_bams", "1"}, {"false_color", "0"}}}});
        ASSERT_TRUE(test::WriteFile(m_install / "override/1350.ini", text));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        m_view.m_pSurface = &m_display;
        m_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    }

    CDisplayMode m_display;
    CVelmora m_view;
};

TEST_F(ColossusDrawing, ItWalksAtEverySixteenFacingsWithoutASeamBetweenItsParts) {
    namespace colossus = SampleColossusCells;
    const colossus::SFile walk{false, '1', 0, 8};
    for (int16_t facing = 0; facing < 16; ++facing) {
        SCOPED_TRACE(facing);
        CCreatureAnimation* made = CCreatureAnimation::Create(colossus::kAnimationId, nullptr, facing, nullptr, 0);
        std::unique_ptr<CAnimationMultiNew> a(dynamic_cast<CAnimationMultiNew*>(made));
        ASSERT_NE(a, nullptr);
        a->SetSequence(CCreatureAnimation::SEQ_WALK);
        a->SetDirection(facing);
        const bool mirrored = facing > 8;
        ASSERT_EQ(a->IsMirroredDirection() != 0, mirrored);
        const std::vector<uint8_t> body = colossus::BodyPixels(walk, mirrored ? 16 - facing : facing, a->m_pCurrentPartImages[0].GetFrame());
        int wrong = 0, drawn = 0, seen[colossus::kParts] = {};
        for (int ty = 0; ty < colossus::kFrameHeight; ty += kHeight)
            for (int tx = 0; tx < colossus::kFrameWidth; tx += kWidth) {
                const CPosition foot{mirrored ? tx + kWidth - colossus::kCenterX : colossus::kCenterX - tx,
                                     colossus::kCenterY - ty};
                CRectangle frame, bounds;
                CPosition centre;
                a->GetFrameExtent(frame, centre, 0);
                a->GetBoundingRect(bounds, foot, centre, 0, frame.right, frame.bottom);
                a->Render(nullptr, &m_view, frame, foot, centre, 0, 0xFFFFFF, bounds, 0, 0, 0, 0);
                const std::vector<uint32_t> pixels = ReadFrame();
                for (int wy = 0; wy < kHeight; ++wy)
                    for (int wx = 0; wx < kWidth; ++wx) {
                        const int x = mirrored ? foot.x + colossus::kCenterX - 1 - wx : wx - foot.x + colossus::kCenterX;
                        const int y = wy - foot.y + colossus::kCenterY;
                        if (x < 0 || y < 0 || x >= colossus::kFrameWidth || y >= colossus::kFrameHeight) continue;
                        const uint8_t index = body[size_t(y * colossus::kFrameWidth + x)];
                        if (index == 1) continue;  // the shadow, drawn half through
                        const uint32_t got = At(pixels, wx, wy);
                        const bool lit = test::R(got) + test::G(got) + test::B(got) > 20;
                        // A body pixel shows, a transparent one leaves the black ground.
                        wrong += lit != (index != 0);
                        if (index != 0 && lit) {
                            ++drawn;
                            ++seen[x / colossus::kPartWidth];
                        }
                    }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(drawn, 5000);
        for (int part = 0; part < colossus::kParts; ++part) EXPECT_GT(seen[part], 300) << "part " << part;
    }
}

}  // namespace monster_multi_draw_test
