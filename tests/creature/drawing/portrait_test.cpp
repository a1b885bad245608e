// The party bar's portraits drawn on the offscreen driver and read back: the lost height and its
// fill, a dead member's greyscale, the hit-point text's colour, state icons wrapping upwards, and
// the animated portrait pressed and in a modal state; the animated portrait's sequence choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "rules/creature_stats.h"
#include "support/temp_dir.h"
#include "writers/image_writers.h"

namespace portrait_test {

using test::Rgba;

// Palette entry i is red i.
std::vector<uint8_t> RedRamp() {
    std::vector<uint8_t> p(1024, 0);
    for (int i = 1; i < 256; ++i) p[size_t(i) * 4 + 2] = uint8_t(i);
    return p;
}

// Frame k (w x h, centre at the top-left) of index indexes[k]; cycle k shows frame k.
std::vector<uint8_t> Cells(int w, int h, const std::vector<uint8_t>& indexes) {
    CCellAnimationSource s;
    s.m_palette = RedRamp();
    for (size_t k = 0; k < indexes.size(); ++k) {
        CCellFrameSource f;
        f.m_nWidth = uint16_t(w);
        f.m_nHeight = uint16_t(h);
        f.m_pixels.assign(size_t(w * h), indexes[k]);
        s.m_frames.push_back(f);
        s.m_cycles.push_back({uint16_t(k)});
    }
    return WriteCellAnimation(s);
}

// A 24-bit picture of one colour (blue, green, red bytes).
std::vector<uint8_t> Picture(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    CBitmapSource s;
    s.m_nBits = 24;
    s.m_nWidth = uint32_t(w);
    s.m_nHeight = uint32_t(h);
    for (int i = 0; i < w * h; ++i) s.m_pixels.insert(s.m_pixels.end(), {b, g, r});
    return WriteBitmap(s);
}

// The slot at (2, 2), 40 x 40, around a 30 x 30 picture: its rectangle is (6, 6)-(38, 38) and the
// picture fills (7, 7)-(37, 37).
constexpr int kLeft = 7, kTop = 7, kRight = 37, kBottom = 37;

class PortraitTest : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 1;
        Put("override/TPWHITE.bmp", Picture(30, 30, 255, 255, 255));
        Put("override/TPRED.bmp", Picture(30, 30, 200, 40, 40));
        Put("override/TPBLACK.bmp", Picture(30, 30, 0, 0, 0));
        Put("override/noportls.bmp", Picture(30, 30, 10, 20, 30));
        // Sequences 0..3: nothing much, then three icons of reds 101, 102, 103.
        Put("override/STATES.bam", Cells(13, 13, {1, 101, 102, 103}));
        Put("override/TPANIM.bam", Cells(20, 20, {200}));
        Put("override/FLOATTXT.ttf", test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"));
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_app->m_pGame->m_options.m_bShowCharacterHP = 1;
        if (m_app->m_pDisplayMode == nullptr) m_app->m_pDisplayMode = std::make_unique<CDisplayMode>();
        m_creature = std::make_unique<CGameSprite>();
        Max(100);
        Hp(100);
    }
    void TearDown() override {
        m_creature.reset();
        m_app.reset();
        g_nEngineMode = m_nOldMode;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    void Put(const std::string& relative, const std::string& bytes) { ASSERT_TRUE(test::WriteFile(m_install / relative, bytes)); }
    CGameSprite& C() { return *m_creature; }
    void Max(int32_t n) {
        C().m_derivedStats->SetStat(CCreatureStats::kStatMaxHitPoints, n);
        C().GetActiveStats().SetStat(CCreatureStats::kStatMaxHitPoints, n);
    }
    void Hp(int16_t n) { C().m_storedStats.m_nHitPoints = n; }
    std::vector<uint32_t> Draw(const char* picture) {
        C().m_storedStats.m_resSmallPortrait = CResourceName(picture);
        C().RenderPortrait(CPosition{2, 2}, CPosition{40, 40}, false, false, false, CRectangle{0, 0, 64, 64}, true);
        return ReadFrame();
    }
    // Pixels of the text's hue (its red the strongest channel, the others in proportion: the
    // small font's glyphs cover few pixels whole) over a black picture's top rows.
    static int TextPixels(const std::vector<uint32_t>& frame, uint32_t bgr) {
        const int tr = int(bgr & 0xFF), tg = int(bgr >> 8 & 0xFF), tb = int(bgr >> 16 & 0xFF);
        int n = 0;
        for (int y = kTop; y < kTop + 16; ++y)
            for (int x = kLeft; x < kRight; ++x) {
                const uint32_t c = At(frame, x, y);
                const int r = test::R(c);
                n += r > 0x40 && std::abs(test::G(c) - tg * r / tr) <= 10 && std::abs(test::B(c) - tb * r / tr) <= 10;
            }
        return n;
    }

    int m_nOldMode = 1;
    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameSprite> m_creature;
};

TEST_F(PortraitTest, TheLostHeightIsFilledFromTheBottom) {
    // 30 of 100 left: 70 % of 30 rows lost, multiplied by 0x1E1E78.
    Hp(30);
    std::vector<uint32_t> frame = Draw("TPWHITE");
    const int lost = 21;
    EXPECT_EQ(At(frame, 20, kBottom - 1) & 0xFFFFFF, Rgba(0x78, 0x1E, 0x1E) & 0xFFFFFF);
    EXPECT_EQ(At(frame, 20, kBottom - lost) & 0xFFFFFF, Rgba(0x78, 0x1E, 0x1E) & 0xFFFFFF);
    EXPECT_EQ(At(frame, 20, kBottom - lost - 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(At(frame, kLeft - 1, 20) & 0xFFFFFF, 0u) << "no frame colour outside the highlighted slot";
    // The text at 30 % is orange, unlike the colour at 100 %.
    const int numbers = TextPixels(Draw("TPBLACK"), 0x0080FF);
    EXPECT_GT(numbers, 4);
    Hp(100);
    EXPECT_EQ(TextPixels(Draw("TPBLACK"), 0x0080FF), 0);
    Hp(30);

    // Hidden injuries: the whole height lost and "-/-", narrower than "30/100".
    C().m_storedStats.m_nFlags |= 0x1000;
    frame = Draw("TPWHITE");
    EXPECT_EQ(At(frame, 20, kTop) & 0xFFFFFF, Rgba(0x78, 0x1E, 0x1E) & 0xFFFFFF);
    const int dashes = TextPixels(Draw("TPBLACK"), 0x0080FF);
    EXPECT_GT(dashes, 0);
    EXPECT_LT(dashes * 2, numbers);
    // State bit 35 hides them as the flag does.
    C().m_storedStats.m_nFlags &= ~0x1000u;
    C().GetActiveStats().m_dwStateBits[1] |= 1u << 3;
    EXPECT_TRUE(C().HidesHealth());
}

TEST_F(PortraitTest, ADeadMemberIsGreyWithoutFill) {
    Hp(0);
    const std::vector<uint32_t> frame = Draw("TPRED");
    const uint32_t c = At(frame, 20, kBottom - 2);
    EXPECT_NEAR(test::R(c), test::G(c), 2);
    EXPECT_NEAR(test::G(c), test::B(c), 2);
    EXPECT_GT(test::R(c), 70) << "no fill over a dead member";
    Hp(50);
    EXPECT_NEAR(test::G(At(Draw("TPRED"), 20, kTop + 20)), 40 * 0x1E / 255, 1);
}

TEST_F(PortraitTest, StateIconsRunRightwardsAndWrapUpwards) {
    C().m_stateIconCells = {1, 2, 3};
    const std::vector<uint32_t> frame = Draw("TPBLACK");
    EXPECT_NEAR(test::R(At(frame, kLeft + 6, kBottom - 6)), 101, 1);
    EXPECT_NEAR(test::R(At(frame, kLeft + 13 + 6, kBottom - 6)), 102, 1);
    // The third would start beyond right - 13: a row higher, at the left again.
    EXPECT_NEAR(test::R(At(frame, kLeft + 6, kBottom - 13 - 6)), 103, 1);
    EXPECT_EQ(At(frame, kLeft + 26 + 3, kBottom - 6) & 0xFFFFFF, 0u);
}

TEST_F(PortraitTest, TheTextColourFollowsTheShareLeft) {
    struct SCase {
        int32_t current, maximum;
        uint32_t colour;
    };
    for (const SCase& k : {SCase{100, 100, 0xFFFFFF}, SCase{75, 100, 0x00FA00}, SCase{74, 100, 0x00FFFF},
                           SCase{50, 100, 0x00FFFF}, SCase{30, 100, 0x0080FF}, SCase{24, 100, 0x0000FF},
                           SCase{0, 100, 0x808080}, SCase{-3, 100, 0x0000FF}, SCase{5, 0, 0xFFFFFF}})
        EXPECT_EQ(CGameSprite::GetPortraitHitPointColor(k.current, k.maximum), k.colour) << k.current << "/" << k.maximum;
}

TEST_F(PortraitTest, TheAnimatedPortraitPressedAndInAModalState) {
    g_nEngineMode = 3;
    // The cell goes by the large portrait's name.
    C().m_storedStats.m_resLargePortrait = CResourceName("TPANIM");
    const CRectangle slot{10, 10, 40, 40};
    C().RenderPortraitFrame(CPosition{10, 10}, CPosition{30, 30}, false, false, false, slot, true);
    std::vector<uint32_t> frame = ReadFrame();
    EXPECT_NEAR(test::R(At(frame, 15, 15)), 200, 1);
    EXPECT_EQ(At(frame, 10, 20) & 0xFFFFFF, 0u) << "a black outline without a frame colour";

    C().m_savedFields.m_nModalState = 2;
    C().RenderPortraitFrame(CPosition{10, 10}, CPosition{30, 30}, true, false, false, slot, true);
    frame = ReadFrame();
    // Moved 2 pixels right and down and tinted 0xA0A0A0.
    EXPECT_NEAR(test::R(At(frame, 15, 15)), 200 * 0xA0 / 255, 2);
    EXPECT_NEAR(test::R(At(frame, 31, 31)), 200 * 0xA0 / 255, 2);
    EXPECT_EQ(At(frame, 33, 20) & 0xFFFFFF, 0u);
    // The inner outline in 0x01CDE5, one pixel inside the moved rectangle.
    EXPECT_EQ(At(frame, 13, 25) & 0xFFFFFF, Rgba(0xE5, 0xCD, 0x01) & 0xFFFFFF);
    C().m_savedFields.m_nModalState = 3;
    C().RenderPortraitFrame(CPosition{10, 10}, CPosition{30, 30}, false, false, false, slot, true);
    EXPECT_EQ(At(ReadFrame(), 11, 25) & 0xFFFFFF, Rgba(0xFF, 0x00, 0xFF) & 0xFFFFFF);
}

TEST_F(PortraitTest, TheAnimatedPortraitFollowsTheStateRanges) {
    C().m_portraitCell.m_animation.SetName(CResourceName("TPANIM"));
    struct SCase {
        const char* name;
        void (*set)(CGameSprite&);
        int lo, hi;
    };
    const SCase cases[] = {
        {"well", [](CGameSprite&) {}, 0, 1},
        {"hurt", [](CGameSprite& c) { c.m_storedStats.m_nHitPoints = 24; }, 4, 5},
        {"bit 0x4000", [](CGameSprite& c) { c.m_derivedStats->m_dwStateFlags = 0x4000; }, 2, 3},
        {"statistic 58", [](CGameSprite& c) { c.m_derivedStats->SetStat(58, 1); }, 6, 6},
        {"bit 0x1 before 58", [](CGameSprite& c) { c.m_derivedStats->m_dwStateFlags = 0x1 | 0x4; }, 8, 8},
        {"bit 0x8 first", [](CGameSprite& c) { c.m_derivedStats->m_dwStateFlags = 0x8 | 0x1; }, 7, 7},
        {"dead over all", [](CGameSprite& c) {
             c.m_storedStats.m_nStateFlags = CGameSprite::kStateDead;
             c.m_derivedStats->m_dwStateFlags = 0x80;
         }, 9, 9},
    };
    for (const SCase& k : cases) {
        m_creature = std::make_unique<CGameSprite>();
        Max(100);
        Hp(100);
        C().m_portraitCell.m_animation.SetName(CResourceName("TPANIM"));
        C().m_portraitCell.SetSequence(20);
        k.set(C());
        EngineSeed(1);
        // Seed 1 gives 41, 18467, 6334: the sequence, the hold and the idle counters.
        EXPECT_EQ(C().UpdatePortraitAnimation(), 1) << k.name;
        EXPECT_EQ(C().m_portraitCell.GetSequence(), k.lo + 41 % (k.hi - k.lo + 1)) << k.name;
        EXPECT_EQ(C().m_nPortraitHoldTicks, 18467 % 61) << k.name;
        EXPECT_EQ(C().m_nPortraitIdleTicks, 6334 % 601 + 300) << k.name;
        // In range: nothing changes until a counter runs out.
        EXPECT_EQ(C().UpdatePortraitAnimation(), 0) << k.name;
    }
    // The hold ran out on an idle variation: the range's first sequence plays once, then holds.
    m_creature = std::make_unique<CGameSprite>();
    Max(100);
    Hp(100);
    C().m_portraitCell.m_animation.SetName(CResourceName("TPANIM"));
    C().m_portraitCell.SetSequence(1);
    C().m_nPortraitHoldTicks = 1;
    C().m_nPortraitIdleTicks = 50;
    EXPECT_EQ(C().UpdatePortraitAnimation(), 1);
    EXPECT_EQ(C().m_portraitCell.GetSequence(), 0);
    EXPECT_EQ(C().m_nPortraitHoldTicks, -1);
    EngineSeed(1);
    EXPECT_EQ(C().UpdatePortraitAnimation(), 0);
    // Its one frame was the last: held for 41, less the tick just counted, as is the idle time.
    EXPECT_EQ(C().m_nPortraitHoldTicks, 40);
    EXPECT_EQ(C().m_nPortraitIdleTicks, 49);
}

TEST_F(PortraitTest, TheTooltipsHealthLineAndHitPoints) {
    struct SCase {
        int16_t current;
        uint32_t state;
        int32_t reference;
    };
    // Exactly the maximum is unhurt, though 100 % would pass the 76 % share too.
    for (const SCase& k : {SCase{100, 0, 0xF0001D}, SCase{99, 0, 0xF00019}, SCase{76, 0, 0xF00019}, SCase{75, 0, 0xF0001B},
                           SCase{51, 0, 0xF0001B}, SCase{26, 0, 0xF00018}, SCase{25, 0, 0xF00017}, SCase{1, 0, 0xF00017},
                           SCase{0, 0, 0xF0001A}, SCase{-2, 0x80, 0xF0001C}}) {
        Hp(k.current);
        C().m_storedStats.m_nStateFlags = k.state;
        EXPECT_EQ(C().GetHealthStatusRef(), k.reference) << k.current;
    }
    C().m_storedStats.m_nStateFlags = 0;
    Hp(40);
    int32_t reference = 0;
    CTextString text;
    // A party member without a long name: its name and numbers, then the queue with the debug option.
    int32_t id = -1;
    GetObjectIdTable().Add(id, m_creature.get());
    m_app->m_pGame->m_aPortraitIds[0] = id;
    m_app->m_pGame->m_nCharacterCount = 1;
    m_app->m_pGame->m_options.m_bDebugActionQueue = 1;
    C().m_storedStats.m_nNameStrRef = 0xFFFFFFFFu;
    C().m_currentAction.m_actionID = 3;
    C().GetStatusTooltipText(reference, text);
    EXPECT_EQ(reference, -1);
    EXPECT_EQ(std::string(text.c_str()), std::string(C().GetName().c_str()) + "\n40/100\n3");
    C().m_storedStats.m_nNameStrRef = 12;
    C().GetStatusTooltipText(reference, text);
    EXPECT_EQ(reference, 12);
    EXPECT_EQ(std::string(text.c_str()), "40/100\n3");
    // Outside the party, without the health option: only the short name's reference.
    m_app->m_pGame->m_aPortraitIds[0] = -1;
    m_app->m_pGame->m_options.m_bDebugActionQueue = 0;
    C().m_storedStats.m_nTooltipStrRef = 14;
    C().GetStatusTooltipText(reference, text);
    EXPECT_EQ(reference, 14);
    EXPECT_EQ(std::string(text.c_str()), "");
    GetObjectIdTable().Remove(id);
}

TEST_F(PortraitTest, TheGameDrawsAPartySlotsPortraitOrTheStandIn) {
    int32_t id = -1;
    GetObjectIdTable().Add(id, m_creature.get());
    m_app->m_pGame->m_aPortraitIds[0] = id;
    m_app->m_pGame->m_nCharacterCount = 1;
    // No portrait of its own: "noportls" stands in.
    m_app->m_pGame->DrawPartyPortrait(0, CRectangle{2, 2, 42, 42}, false);
    EXPECT_EQ(At(ReadFrame(), 20, 20) & 0xFFFFFF, Rgba(10, 20, 30) & 0xFFFFFF);
    m_app->m_pGame->DrawPartyPortrait(1, CRectangle{2, 2, 42, 42}, false);
    EXPECT_EQ(At(ReadFrame(), 20, 20) & 0xFFFFFF, 0u) << "no member in the slot";
    GetObjectIdTable().Remove(id);
}

}  // namespace portrait_test
