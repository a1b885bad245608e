// The party's drawers on the offscreen driver, read back: health bars of every width with their
// fill or numbers, and the colour-choice strip.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/font_fixtures.h"
#include "media/gl_fixture.h"
#include "media/image/cell_image.h"
#include "media/image/resource_bitmap.h"
#include "media/text/font.h"
#include "media/text/resource_font.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "support/local_resource.h"
#include "writers/image_writers.h"
#include "game/game_fixture.h"
#include "ui/menus/render_recorder.h"
#include "resources/objects/resource.h"

namespace {

using test::Rgba;

constexpr uint32_t kWell = Rgba(0, 0, 200);
constexpr uint32_t kFill = Rgba(0, 200, 0);

// One 256 x 4 frame of one colour: wide, so that stretching blends only a pixel or two at its ends.
void PutCell(const char* name, uint32_t colour) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    s.m_palette[1] = 255;  // entry 0: the key
    s.m_palette[4] = uint8_t(test::B(colour));
    s.m_palette[5] = uint8_t(test::G(colour));
    s.m_palette[6] = uint8_t(test::R(colour));
    CCellFrameSource f;
    f.m_nWidth = 256;
    f.m_nHeight = 4;
    f.m_bRunLength = false;
    f.m_pixels.assign(1024, 1);
    s.m_frames.push_back(f);
    s.m_cycles.push_back({0});
    CResource* r = dimmFindResource(CResourceName(name), CCellAnimation::kType, true);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(test::LoadLocal(*r, WriteCellAnimation(s)));
}

class PartyDrawingTest : public test::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        MatchPixelLayout();
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        PutCell("WMCHRH", kWell);
        PutCell("FILLBAR", kFill);
        CResource* font = dimmFindResource(CResourceName("BOOKMANI"), CResourceFont::kType, true);
        ASSERT_NE(font, nullptr);
        ASSERT_TRUE(test::LoadLocal(*font, test::TestFont()));
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_app->GetFont().Load("BOOKMANI");
        m_app->GetFont().m_nPointSize = 12;
        m_member = std::make_unique<CGameSprite>();
        int32_t id = -1;
        GetObjectIdTable().Add(id, m_member.get());
        Game().m_aPortraitIds[0] = Game().m_aPartyIds[0] = id;
        Game().m_nCharacterCount = 1;
    }
    void TearDown() override {
        if (m_member) GetObjectIdTable().Remove(m_member->m_id);
        m_member.reset();
        m_app.reset();
        g_nEngineMode = m_nOldMode;
        RenderTest::TearDown();
    }
    CVelGame& Game() { return *m_app->GetGame(); }
    std::vector<uint32_t> Bar(int left, int right, int hp, int maximum, bool numbers = false) {
        m_member->SetStoredHitPoints(int16_t(hp));
        m_member->GetActiveStats().m_nMaxHitPoints = int16_t(maximum);
        Game().m_options.m_nHealthBarSettings = numbers ? 1 : 0;
        Game().DrawHealthBar(0, CRectangle{left, 10, right, 40});
        return ReadFrame();
    }
    static int Count(const std::vector<uint32_t>& frame, bool (*test)(uint32_t)) {
        int n = 0;
        for (uint32_t c : frame) n += test(c);
        return n;
    }

    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameSprite> m_member;
    int m_nOldMode = 3;
};

// The stretched cells blend toward their edges: each is told by its main channel.
bool IsFill(uint32_t c) { return test::G(c) > 150 && test::B(c) < 60; }
bool IsWell(uint32_t c) { return test::B(c) > 150 && test::G(c) < 60; }

// Bars reaching off the left of the 64-pixel frame: their right end stands at x = 60, so a
// bar of any width shows whether its fill reaches its end.
TEST_F(PartyDrawingTest, TheFillReachesAsFarAsTheHitPointsWhateverTheWidth) {
    struct SCase {
        int width, hp, maximum;
        bool filledAtEnd, filledAtStart;  // x = 54 and x = 4
    };
    const SCase cases[] = {
        {100, 0, 50, false, false},   // empty
        {100, 50, 50, true, true},    // full
        {100, 25, 50, false, true},   // half: -40 .. 10
        {256, 50, 50, true, true},    // no longer a width of 0 and a division by it
        {300, 50, 50, true, true},    // the whole width, not its low 8 bits
        {300, -5, 50, false, false},  // below 0 counts as 0
        {100, 30, 0, false, false},   // no maximum: empty, no division by 0
        {100, 80, 50, true, true},    // above the maximum: no further than the bar
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.hp) + "/" + std::to_string(c.maximum));
        const std::vector<uint32_t> frame = Bar(60 - c.width, 60, c.hp, c.maximum);
        EXPECT_EQ(IsFill(At(frame, 54, 25)), c.filledAtEnd);
        EXPECT_EQ(IsFill(At(frame, 4, 25)), c.filledAtStart);
        EXPECT_EQ(IsWell(At(frame, 54, 25)), !c.filledAtEnd) << "the frame lies under the fill";
        EXPECT_EQ(At(frame, 61, 25) & 0xFFFFFF, 0u) << "nothing beyond the bar";
    }
}

TEST_F(PartyDrawingTest, TheNumbersAreRedForNoneAndGreenForAll) {
    const auto red = [](uint32_t c) { return test::R(c) > 200 && test::G(c) < 40; };
    const auto green = [](uint32_t c) { return test::G(c) > 200 && test::R(c) < 40 && test::B(c) < 40; };
    std::vector<uint32_t> frame = Bar(2, 62, 0, 50, true);
    EXPECT_GT(Count(frame, red), 20);
    EXPECT_EQ(Count(frame, green), 0);
    frame = Bar(2, 62, 50, 50, true);
    EXPECT_GT(Count(frame, green), 20);
    EXPECT_EQ(Count(frame, red), 0);
    // The numbers take the fill's place.
    EXPECT_EQ(Count(frame, [](uint32_t c) { return c == kFill; }), 0);
    const SHealthBarFill half = GetHealthBarFill(60, 30, 60);
    EXPECT_EQ(half.m_nFilled, 30);
    EXPECT_EQ(half.m_nRed, 240);
    EXPECT_EQ(half.m_nGreen, 240);
}

TEST_F(PartyDrawingTest, ASlotWithoutAMemberDrawsNothing) {
    Game().DrawHealthBar(3, CRectangle{0, 0, 64, 64});
    Game().DrawHealthBar(-1, CRectangle{0, 0, 64, 64});
    const std::vector<uint32_t> frame = ReadFrame();
    EXPECT_EQ(Count(frame, [](uint32_t c) { return (c & 0xFFFFFF) != 0; }), 0);
}

// The paper doll. A stand-in animation names the body's picture "TDOLL" and the weapon's cell
// "TBLD" (no picture of its own: drawn as its cell); the gradient bitmap "mpal256" gives row r
// the red 40 r.
class CDollAnimation : public CCreatureAnimation {
public:
    void GetPartResRef(CTextString& name, int32_t part) override {
        name = CTextString(part == 0 ? "TDOLL" : part == 16 ? "TBLD" : "");
        if (part == 0 && m_bLongName) name = CTextString("CHMFZ42");
    }
    bool m_bLongName = false;
};

class PaperDollTest : public PartyDrawingTest {
protected:
    void SetUp() override {
        PartyDrawingTest::SetUp();
        g_nEngineMode = 1;
        CBitmapSource gradient;
        gradient.m_nBits = 24;
        gradient.m_nWidth = 16;
        gradient.m_nHeight = 6;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 16; ++x) gradient.m_pixels.insert(gradient.m_pixels.end(), {0, 0, uint8_t(40 * y)});
        Load("mpal256", CResourceBitmap::kType, WriteBitmap(gradient));
        // Every pixel colour 3 of the skin's range (range index 0 reads colour byte 3).
        std::vector<uint8_t> pairs;
        for (int i = 0; i < 16 * 16; ++i) pairs.insert(pairs.end(), {3, 0});
        Load("TDOLL", 6, WritePaperdoll(16, 16, pairs));
        PutCell("TBLDINV", kFill);
        m_member->m_animation.m_pAnimation = std::make_unique<CDollAnimation>();
        m_member->m_storedStats.m_colors[3] = 2;
        m_app->m_pActiveEngine = m_app->GetEngineWorld();
    }
    void Load(const char* name, int type, const std::vector<uint8_t>& bytes) {
        CResource* r = dimmFindResource(CResourceName(name), type, true);
        ASSERT_NE(r, nullptr);
        ASSERT_TRUE(test::LoadLocal(*r, bytes));
    }
    // The bytes of the recoloured body now; a new recolouring makes new ones.
    const uint8_t* BodyBitmap() {
        CResource* r = dimmFindResource(CResourceName("PPDOLLBO"), CResourceBitmap::kType, false);
        return r != nullptr ? r->m_pData : nullptr;
    }
};

TEST_F(PaperDollTest, EachRecolouredLayerIsMadeOnceUntilItsColoursChange) {
    Game().DrawPaperDoll(4, 4, 1, CRectangle{0, 0, 64, 64});
    std::vector<uint32_t> frame = ReadFrame();
    const uint8_t* first = BodyBitmap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(test::R(At(frame, 10, 10)), 80) << "the body in gradient row 2";
    // The weapon's cell (its four rows softened at their edges) over the body.
    EXPECT_GT(test::G(At(frame, 10, 5)), 60);
    EXPECT_GT(test::G(At(frame, 30, 5)), 60);
    EXPECT_EQ(At(frame, 30, 9) & 0xFFFFFF, 0u);
    Game().DrawPaperDoll(4, 4, 1, CRectangle{0, 0, 64, 64});
    frame = ReadFrame();
    EXPECT_EQ(BodyBitmap(), first) << "drawn again without a new recolouring";
    EXPECT_EQ(test::R(At(frame, 10, 10)), 80);
    m_member->m_storedStats.m_colors[3] = 4;
    Game().DrawPaperDoll(4, 4, 1, CRectangle{0, 0, 64, 64});
    frame = ReadFrame();
    EXPECT_NE(BodyBitmap(), first);
    EXPECT_EQ(test::R(At(frame, 10, 10)), 160) << "new colours, a new bitmap";
    EXPECT_EQ(Game().m_asPaperDollNames[1], CTextString()) << "the weapon has no picture: drawn as its cell";

    // The part's cell is its name with "INV"; a part without a name gives none.
    CCellImage cell;
    CTextString name;
    ASSERT_TRUE(Game().GetPaperDollPartImage(cell, name, 16));
    EXPECT_STREQ(name.c_str(), "TBLD");
    EXPECT_EQ(cell.m_animation.GetName(), CResourceName("TBLDINV"));
    EXPECT_FALSE(Game().GetPaperDollPartImage(cell, name, 48));
    m_app->m_pActiveEngine = nullptr;
    EXPECT_FALSE(Game().GetPaperDollPartImage(cell, name, 16)) << "no screen shows a character";
    m_app->m_pActiveEngine = m_app->GetEngineWorld();
}

TEST_F(PaperDollTest, EngineMode3DrawsTheCharactersPicture) {
    g_nEngineMode = 3;
    static_cast<CDollAnimation&>(*m_member->m_animation.m_pAnimation).m_bLongName = true;
    std::vector<uint8_t> rgba(8 * 8 * 4, 0);
    for (size_t i = 0; i < rgba.size(); i += 4) rgba[i + 2] = rgba[i + 3] = 255;
    Load("Z42IVP", 1035, WritePng(8, 8, rgba));
    Game().DrawPaperDoll(20, 20, 1, CRectangle{20, 20, 28, 28});
    const std::vector<uint32_t> frame = ReadFrame();
    EXPECT_EQ(At(frame, 24, 24), Rgba(0, 0, 255));
    EXPECT_EQ(BodyBitmap(), nullptr) << "no layers in engine mode 3";
}

// The colour choices of a kind as quads side by side, read from a back end that only records.
class ColourStripTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        RenderInstallBackend(&m_recorder);
        ASSERT_TRUE(m_recorder.Init(nullptr));
    }
    void TearDown() override {
        m_recorder.Release();
        RenderInstallBackend(nullptr);
        GameTest::TearDown();
    }
    test::CRenderRecorder m_recorder;
};

TEST_F(ColourStripTest, EachChoiceIsOneQuadBelowTheBand) {
    // Hair, skin, and the two clothing kinds sharing one list; kind 4 has none and draws nothing.
    const std::pair<int, int> kinds[] = {{6, 32}, {3, 52}, {2, 126}, {1, 126}, {4, 0}};
    for (const auto& [kind, quads] : kinds) {
        SCOPED_TRACE(kind);
        m_recorder.NewFrame();
        Game().DrawColorChoiceStrip(CRectangle{0, 0, 256, 40}, kind);
        int vertices = 0, top = 1000;
        for (const test::CRenderRecorder::SRun& run : m_recorder.Runs())
            for (int v = run.first; v < run.first + run.count; ++v) {
                ++vertices;
                top = std::min(top, int(m_recorder.Vertex(v).y));
            }
        EXPECT_EQ(vertices, 6 * quads);
        if (vertices > 0) EXPECT_EQ(top, 14) << "below the 14-pixel band";
    }
}

}  // namespace

