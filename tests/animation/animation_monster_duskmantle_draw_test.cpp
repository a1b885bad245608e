// The game-specific animation type drawn through the area view's cell drawing on the offscreen
// driver and read back: the sample creature's generated cells, mirrored east facings, frames drawn
// in tiles, the tint and translucency, the bestiary entry marked by every render, and the sample
// creature's colour ranges stepping frame after frame as an independent computation says.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_color_lists.h"
#include "animation/animation_monster_duskmantle.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "core/settings/options_store.h"
#include "game/game_options.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "animation/range_colors_script.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_fixture.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "writers/ini_writer.h"
#include "writers/sample_creature_look.h"
#include "support/test_paths.h"

namespace {

using Duskmantle = CAnimationMonsterDuskmantle;
using test::Rgba;

// Palette entry i: red i, green 255 - i, blue 60.
std::vector<uint8_t> Palette() {
    std::vector<uint8_t> p(1024, 0);
    for (int i = 1; i < 256; ++i) {
        p[size_t(i) * 4] = 60;
        p[size_t(i) * 4 + 1] = uint8_t(255 - i);
        p[size_t(i) * 4 + 2] = uint8_t(i);
    }
    return p;
}
uint32_t ColourOf(int index) { return Rgba(index, 255 - index, 60); }

// Each column and row its own mix, so that a misplaced column or row shows.
int IndexAt(int x, int y) { return 2 + (x * 7 + y * 3) % 251; }

// One frame in each of five cycles.
std::vector<uint8_t> Cell(int w, int h, int cx, int cy, bool pattern, uint8_t index = 0) {
    CCellAnimationSource s;
    s.m_palette = Palette();
    CCellFrameSource f;
    f.m_nWidth = uint16_t(w);
    f.m_nHeight = uint16_t(h);
    f.m_nCenterX = int16_t(cx);
    f.m_nCenterY = int16_t(cy);
    f.m_pixels.resize(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) f.m_pixels[size_t(y) * w + x] = pattern ? uint8_t(IndexAt(x, y)) : index;
    s.m_frames.push_back(f);
    for (int c = 0; c < 5; ++c) s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

std::string Description(const char* stand, std::vector<std::pair<std::string, std::string>> own = {}) {
    own.emplace_back("stand", stand);
    return WriteIniText({{"general", {}}, {"monster_duskmantle", own}, {"sounds", {}}});
}

// The tiled frames: size and centre; the centre puts the first tile edge (or a chosen column) at
// the view's middle.
struct STiled {
    uint16_t id;
    const char* name;
    int width, height, cx, cy;
    int tileWidth, tileHeight;
};
constexpr STiled kTiled[] = {
    {0xF0B1, "TWIDE", 2048, 600, 1024, 300, 1024, 600},  // two tiles of 1024 x 600
    {0xF0B2, "TODD", 1025, 600, 512, 300, 512, 600},     // two tiles 512 wide, the last column left out
    {0xF0B3, "TLAST", 1025, 600, 1024, 300, 512, 600},   // the same, at that last column
    {0xF0B4, "TTALL", 600, 1100, 300, 550, 600, 550},    // two rows of 550
};

class DuskmantleDrawing : public test::GLTest {
protected:
    static constexpr int kMiddle = kWidth / 2;

    void SetUp() override {
        GLTest::SetUp();
        // The cell's own pixels are compared: no outline around them (on by default with frame buffers).
        SetOption("Graphics", "Use Sprite Outlines", "0");
        m_nOldMirror = g_nSpriteMirror;
        m_nOldMode = g_nEngineMode;
        m_oldGold = g_goldItemName;
        // The sample installation's creature look, as the build wrote it.
        const std::filesystem::path sample = test::BinaryPath("/sample/override");
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(sample, error)) {
            const std::string name = entry.path().filename().string();
            if (name == "f100.ini" || name.rfind("SMW", 0) == 0 || name.rfind("pal32", 0) == 0)
                std::filesystem::copy_file(entry.path(), m_install / ("override/" + name),
                                           std::filesystem::copy_options::overwrite_existing);
        }
        ASSERT_FALSE(error) << error.message();
        for (const STiled& t : kTiled) {
            Put(std::string("override/") + t.name + "B.bam", Cell(t.width, t.height, t.cx, t.cy, true));
            Put(std::string("override/") + CCreatureAnimation::GetDescriptionName(t.id) + ".ini", Description(t.name));
        }
        Put("override/TSMALLB.bam", Cell(6, 8, 3, 7, false, 200));
        Put("override/f0c1.ini", Description("TSMALL", {{"bestiary", "7"}}));
        Put("override/f0c2.ini", Description("TSMALL"));
        Put("override/RESDATA.ini", WriteIniText({{"61635", {{"bestiary", "8"}}}}));  // 0xF0C3
        ASSERT_TRUE(Start());
        MatchPixelLayout();
        m_view.m_pSurface = &m_display;
        m_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    }
    void TearDown() override {
        g_nSpriteMirror = m_nOldMirror;
        g_nEngineMode = m_nOldMode;
        g_goldItemName = m_oldGold;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    void Put(const std::string& relative, const std::string& text) {
        ASSERT_TRUE(test::WriteFile(m_install / relative, text));
    }
    // Engine mode 3 and a game, for its gradient bitmaps (the sample's pal32 and pal32c).
    static std::unique_ptr<CVastelHollin> StartGame() {
        g_nEngineMode = 3;
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        auto app = std::make_unique<CVastelHollin>(1, argv);
        app->m_pGame = std::make_unique<CVelGame>();
        return app;
    }
    // The sample creature's look as the factory makes it from the record of a creature of the
    // sample's colours (given those colours here); owned by the caller.
    static Duskmantle* SampleLook(CGameSprite& creature, int facing) {
        namespace look = SampleCreatureLook;
        std::copy(std::begin(look::kColors), std::end(look::kColors), creature.m_storedStats.m_colors);
        CColorRangeRecord record;
        creature.GetAppearanceColors(record);
        CCreatureAnimation* made = CCreatureAnimation::Create(look::kAnimationId, nullptr, facing, &record, 0);
        auto* typed = dynamic_cast<Duskmantle*>(made);
        if (typed == nullptr) delete made;
        return typed;
    }
    static std::unique_ptr<Duskmantle> Make(uint16_t id, int facing) {
        CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, facing, nullptr, 0);
        auto* typed = dynamic_cast<Duskmantle*>(made);
        if (typed == nullptr) delete made;
        return std::unique_ptr<Duskmantle>(typed);
    }
    // As a creature's render: the frame extent, its bounding rectangle, then Render.
    std::vector<uint32_t> Draw(Duskmantle& a, CPosition foot, uint32_t flags = 0, uint32_t tint = 0xFFFFFF,
                               int32_t translucency = 0) {
        CRectangle frame, bounds;
        CPosition centre;
        a.GetFrameExtent(frame, centre, 0);
        a.GetBoundingRect(bounds, foot, centre, 0, frame.right, frame.bottom);
        a.Render(nullptr, &m_view, frame, foot, centre, flags, tint, bounds, 0, 0, 0, translucency);
        return ReadFrame();
    }

    CDisplayMode m_display;
    CVelmora m_view;
    int m_nOldMirror = 0;
    int m_nOldMode = 0;
    CResourceName m_oldGold;
};

TEST_F(DuskmantleDrawing, TheSampleCreaturesEastStandMirrorsItsWestStand) {
    namespace look = SampleCreatureLook;
    std::unique_ptr<Duskmantle> west = Make(look::kAnimationId, 4);
    std::unique_ptr<Duskmantle> east = Make(look::kAnimationId, 12);
    ASSERT_NE(west, nullptr);
    ASSERT_NE(east, nullptr);
    ASSERT_EQ(west->m_nCurrentSlot, Duskmantle::kSlotStand);
    EXPECT_EQ(west->m_fWalkScale, double(look::kMoveScale));
    EXPECT_EQ(west->m_fRunScale, double(look::kRunScale));
    EXPECT_EQ(west->m_slotSounds[Duskmantle::kSlotAttack1].m_nTriggerFrame, look::kAttackSoundFrame);
    EXPECT_EQ(west->m_slotSounds[Duskmantle::kSlotAttack1].m_names[0], CResourceName(look::kAttackSound));
    EXPECT_TRUE(dimmResourceExists(look::kAttackSound, 4));

    const CPosition foot{kMiddle, 58};
    const uint64_t loads = dimmGetLoadCount();
    const std::vector<uint32_t> four = Draw(*west, foot);
    const std::vector<uint32_t> twelve = Draw(*east, foot);
    EXPECT_EQ(dimmGetLoadCount(), loads);  // drawing loads nothing

    // Facing 4 is cycle 2 of the stand as generated, its foot at the foot point.
    const std::vector<uint8_t> palette = SampleCreatureLook::Palette();
    const std::vector<uint8_t> expected = look::FramePixels(0, 4, 0);
    int lit = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int fx = x - (foot.x - look::kCenterX), fy = y - (foot.y - look::kCenterY);
            const uint8_t i = fx >= 0 && fy >= 0 && fx < look::kFrameWidth && fy < look::kFrameHeight
                                  ? expected[size_t(fy * look::kFrameWidth + fx)]
                                  : 0;
            const uint32_t want = i ? Rgba(palette[i * 4 + 2], palette[i * 4 + 1], palette[i * 4]) : 0;
            ASSERT_EQ(At(four, x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
            lit += i != 0;
        }
    EXPECT_GT(lit, 200);
    // Facing 12 is the same frame mirrored around the foot point.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int mx = 2 * foot.x - 1 - x;
            const uint32_t mirrored = mx >= 0 && mx < kWidth ? At(four, mx, y) : 0;
            ASSERT_EQ(At(twelve, x, y) & 0xFFFFFF, mirrored & 0xFFFFFF) << x << "," << y;
        }
}

TEST_F(DuskmantleDrawing, FramesLargerThanACompositionAreDrawnInTiles) {
    const CPosition foot{kMiddle, kMiddle};
    for (const STiled& t : kTiled) {
        for (const int facing : {4, 12}) {
            SCOPED_TRACE(std::string(t.name) + " facing " + std::to_string(facing));
            std::unique_ptr<Duskmantle> a = Make(t.id, facing);
            ASSERT_NE(a, nullptr);
            const bool mirrored = facing == 12;
            ASSERT_EQ(a->IsMirroredDirection(), mirrored ? 1 : 0);
            const CRectangle frame{0, 0, t.width, t.height};
            a->Render(nullptr, &m_view, frame, foot, CPosition{t.cx, t.cy}, 0, 0xFFFFFF, frame, 0, 0, 0, 0);
            const std::vector<uint32_t> drawn = ReadFrame();
            // The tiles cover whole tile widths and heights of the frame from its top-left.
            const int columns = (t.width > 1024 ? (t.width - 1) / 1024 + 1 : 1);
            const int rows = (t.height > 1024 ? (t.height - 1) / 1024 + 1 : 1);
            ASSERT_EQ(t.width / columns, t.tileWidth);
            ASSERT_EQ(t.height / rows, t.tileHeight);
            int lit = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const int f = mirrored ? foot.x + t.cx - 1 - x : x - foot.x + t.cx;
                    const int r = y - foot.y + t.cy;
                    const bool inside = f >= 0 && r >= 0 && f < columns * t.tileWidth && r < rows * t.tileHeight;
                    const uint32_t want = inside ? ColourOf(IndexAt(f, r)) : 0;
                    ASSERT_EQ(At(drawn, x, y) & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y << " column " << f;
                    lit += inside;
                }
            EXPECT_GT(lit, kWidth * kHeight / 3);
        }
    }
}

TEST_F(DuskmantleDrawing, TheTintAndTranslucencyReachTheCell) {
    g_nEngineMode = 3;
    std::unique_ptr<Duskmantle> a = Make(0xF0C2, 0);
    ASSERT_NE(a, nullptr);
    const CPosition foot{20, 20};
    // Engine mode 3 draws untinted unless the creature hands its own tint on.
    std::vector<uint32_t> drawn = Draw(*a, foot, 0, 0x0000FF);
    EXPECT_EQ(At(drawn, 20, 18) & 0xFFFFFF, ColourOf(200) & 0xFFFFFF);
    drawn = Draw(*a, foot, 0x20000, 0x0000FF);
    EXPECT_NEAR(test::R(At(drawn, 20, 18)), 200, 2);
    EXPECT_EQ(test::G(At(drawn, 20, 18)), 0);
    EXPECT_EQ(test::B(At(drawn, 20, 18)), 0);
    EXPECT_EQ(a->m_pCurrentImage->GetTintColor(), 0x0000FFu);
    // Translucent over blue: half of each.
    a->m_pCurrentImage->SetTintColor(0xFFFFFF);
    FillRect(0, 0, kWidth, kHeight, Rgba(0, 0, 200));
    drawn = Draw(*a, foot, 0, 0xFFFFFF, 128);
    EXPECT_NEAR(test::R(At(drawn, 20, 18)), 200 * 127 / 255, 2);
    EXPECT_NEAR(test::B(At(drawn, 20, 18)), (60 * 127 + 200 * 128) / 255, 2);
}

TEST_F(DuskmantleDrawing, EveryRenderMarksTheBestiaryEntryOnScreenOrNot) {
    g_nEngineMode = 3;
    CRuleBookGame game;
    CVariableHash globals(32);
    game.m_pGlobals = &globals;
    CRuleBook rules(&game);
    CDuskmantle rulesObject(&rules);
    ASSERT_EQ(g_QRM, &rulesObject);
    test::RegisteredCreature selected;
    game.m_nFirstSelected = selected.creature.m_id;
    const auto known = [&](int n) {
        const CVariableRecord* v = globals.Find(("BESTIARY_KNOWN_" + std::to_string(n)).c_str());
        return v != nullptr && v->m_nValue == 1;
    };
    const auto empty = [](const std::vector<uint32_t>& frame) {
        for (uint32_t c : frame)
            if ((c & 0xFFFFFF) != 0) return false;
        return true;
    };

    // Far outside the view: nothing on screen, the entry known all the same.
    std::unique_ptr<Duskmantle> far = Make(0xF0C1, 0);
    ASSERT_NE(far, nullptr);
    ASSERT_EQ(far->m_nBestiaryEntry, 7);
    EXPECT_TRUE(empty(Draw(*far, CPosition{5000, 5000})));
    EXPECT_TRUE(known(7));

    // An animation without images draws nothing and still marks its entry, in engine mode 3 only.
    std::unique_ptr<Duskmantle> bare = Make(0xF0C3, 0);
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->m_pCurrentImage, nullptr);
    ASSERT_EQ(bare->m_nBestiaryEntry, 8);
    g_nEngineMode = 2;
    EXPECT_TRUE(empty(Draw(*bare, CPosition{20, 20})));
    EXPECT_FALSE(known(8));
    g_nEngineMode = 3;
    EXPECT_TRUE(empty(Draw(*bare, CPosition{20, 20})));
    EXPECT_TRUE(known(8));

    // While it initialises, a render neither draws nor marks.
    std::unique_ptr<Duskmantle> busy = Make(0xF0C2, 0);
    ASSERT_NE(busy, nullptr);
    busy->m_nBestiaryEntry = 9;
    busy->m_bInitializing = 1;
    EXPECT_TRUE(empty(Draw(*busy, CPosition{20, 20})));
    EXPECT_FALSE(known(9));
    busy->m_bInitializing = 0;
    EXPECT_FALSE(empty(Draw(*busy, CPosition{20, 20})));
    EXPECT_TRUE(known(9));
}

TEST_F(DuskmantleDrawing, TheSampleCreaturesRangesShowTheComputedColoursFrameAfterFrame) {
    namespace look = SampleCreatureLook;
    std::unique_ptr<CVastelHollin> app = StartGame();
    ASSERT_NE(app->GetGame()->m_paletteSet.GetImage(look::kRangeEntries, 1), nullptr);
    CGameSprite creature;
    constexpr int kFacing = 0;  // the arm hangs down, clear of most of the sash
    std::unique_ptr<Duskmantle> a(SampleLook(creature, kFacing));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->m_nAnimatedRanges, 2);

    // The pixels of the cycling and pulsing ranges, the same in every frame of the stand.
    struct SPixel {
        int x, y, range, entry;
    };
    std::vector<SPixel> pixels;
    const std::vector<uint8_t> first = look::FramePixels(0, kFacing, 0);
    for (int y = 0; y < look::kFrameHeight; ++y)
        for (int x = 0; x < look::kFrameWidth; ++x) {
            const int i = first[size_t(y * look::kFrameWidth + x)];
            for (const auto& [range, start] : {std::pair{look::kCyclingRange, look::kCyclingRangeFirst}, {look::kPulsingRange, look::kPulsingRangeFirst}})
                if (i >= start && i < start + look::kRangeEntries) pixels.push_back({x, y, range, i - start});
        }
    ASSERT_GT(pixels.size(), 20u);
    for (int f = 1; f < look::Slots()[0].m_nFrames; ++f) {
        const std::vector<uint8_t> other = look::FramePixels(0, kFacing, f);
        for (const SPixel& p : pixels) ASSERT_EQ(other[size_t(p.y * look::kFrameWidth + p.x)], first[size_t(p.y * look::kFrameWidth + p.x)]);
    }

    constexpr int kFrames = 10;
    const auto cycling = test::SampleRangeColors(look::kCyclingGradient, look::kColors[look::kCyclingRange], "cycle", kFrames);
    const auto pulsing = test::SampleRangeColors(look::kGradient, look::kColors[look::kPulsingRange], "pulse", kFrames);
    ASSERT_EQ(cycling.size(), size_t(kFrames));
    ASSERT_EQ(pulsing.size(), size_t(kFrames));
    const CPosition foot{kMiddle, 58};
    std::vector<uint32_t> previous;
    for (int f = 0; f < kFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        a->NextFrame();
        const std::vector<uint32_t> drawn = Draw(*a, foot);
        std::vector<uint32_t> sash;
        for (const SPixel& p : pixels) {
            const uint32_t c = (p.range == look::kCyclingRange ? cycling : pulsing)[size_t(f)][size_t(p.entry)];
            const uint32_t want = Rgba(int(c >> 16), int((c >> 8) & 0xFF), int(c & 0xFF));
            const uint32_t got = At(drawn, foot.x - look::kCenterX + p.x, foot.y - look::kCenterY + p.y);
            ASSERT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << p.x << "," << p.y;
            if (p.range == look::kCyclingRange) sash.push_back(got);
        }
        // The sash moves on every frame.
        EXPECT_NE(sash, previous);
        previous = sash;
    }
    a.reset();
}

// A copper tint over every range, as opcode 8 lays it with range 255, lightens the sample creature's
// body toward the colour by the lighten rule; the creature's colour lists applied again after the
// effect has gone give the plain body back.
TEST_F(DuskmantleDrawing, ATintOfEveryRangeShowsOnTheSampleCreatureAndGoesWithItsEffect) {
    namespace look = SampleCreatureLook;
    std::unique_ptr<CVastelHollin> app = StartGame();
    CGameSprite creature;
    Duskmantle* a = SampleLook(creature, 0);
    ASSERT_NE(a, nullptr);
    creature.m_animation.m_pAnimation.reset(a);
    const CPosition foot{kMiddle, 58};
    // A pixel of the body, in the figure's own colour.
    const std::vector<uint8_t> pixels = look::FramePixels(0, 0, 0);
    const auto body = std::find(pixels.begin(), pixels.end(), look::kFirstFigureIndex);
    ASSERT_NE(body, pixels.end());
    const int at = int(body - pixels.begin());
    const int hx = foot.x - look::kCenterX + at % look::kFrameWidth, hy = foot.y - look::kCenterY + at / look::kFrameWidth;
    const uint32_t plain = At(Draw(*a, foot), hx, hy) & 0xFFFFFF;
    ASSERT_NE(plain, 0u);

    // The engine's colour values hold red in the low byte.
    constexpr uint32_t kCopper = 0x3373B8;
    CEffectBlock r;
    InitEffectRecord(r, 8);
    r.m_nParam1 = int32_t(kCopper << 8);
    r.m_nParam2 = 255;
    std::unique_ptr<CActiveEffect> tint(CActiveEffect::Create(r, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
    ASSERT_EQ(tint->ApplyEffect(&creature), 1);
    EXPECT_EQ(creature.m_derivedStats->m_colorEffects.GetCount(), 28);
    const uint32_t tinted = At(Draw(*a, foot), hx, hy) & 0xFFFFFF;
    // Each channel moves toward white by the colour's channel: 255 - (255 - v) x (255 - c) / 256.
    for (int shift : {0, 8, 16}) {
        const int v = int((plain >> shift) & 0xFF), c = int((kCopper >> shift) & 0xFF);
        EXPECT_EQ(int((tinted >> shift) & 0xFF), 255 - (((255 - v) * (255 - c)) >> 8)) << "channel at bit " << shift;
    }
    creature.m_derivedStats->m_colorEffects.DeleteAll();
    ApplyColorEffectList(*a, creature.m_derivedStats->m_colorEffects);
    EXPECT_EQ(At(Draw(*a, foot), hx, hy) & 0xFFFFFF, plain);
    creature.m_animation.m_pAnimation.reset();
}

}  // namespace
