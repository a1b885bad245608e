// The creature drawn through a real area view on the offscreen driver and read back: the skip
// rules, dimming, the infravision glow, mirror images, the state visuals, the health bar; and
// the path line, marker rules and off-screen arrow it decides.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/drawing/game_animation_actor.h"
#include "creature/drawing/game_bouncing_animation.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/image/cell_image.h"
#include "media/image/bitmap_image.h"
#include "media/image/color_palette.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"

namespace {

using test::Rgba;

// The body's red doubles as its palette index: RedPalette gives entry i the red value i, so a cell
// filled with index 200 reads back as red 200 under white light.
constexpr int kBodyW = 6, kBodyH = 10, kBodyRed = 200;

// Palette entry i is red i, entry 0 the key.
std::vector<uint8_t> RedPalette() {
    // 256 entries of four bytes, with red in byte 2 of each: entry 200 starts at byte 800, and
    // byte 802 receives 200. The loop starts at 1, so entry 0 stays zero in all four bytes.
    std::vector<uint8_t> p(1024, 0);
    for (int i = 1; i < 256; ++i) p[size_t(i) * 4 + 2] = uint8_t(i);
    return p;
}

// One frame of w x h pixels of one index, its centre given; every cycle holds it.
std::vector<uint8_t> SolidCell(int w, int h, int cx, int cy, uint8_t index, int cycles = 1) {
    // The pixels are filled with one index, which must not be 0, the key entry, if the cell is to
    // show. Each cycle is a list holding just frame 0, so a caller that asks for eight cycles gets
    // eight valid sequences with the same picture.
    CCellAnimationSource s;
    s.m_palette = RedPalette();
    CCellFrameSource f;
    f.m_nWidth = uint16_t(w);
    f.m_nHeight = uint16_t(h);
    f.m_nCenterX = int16_t(cx);
    f.m_nCenterY = int16_t(cy);
    f.m_pixels.assign(size_t(w * h), index);
    s.m_frames.push_back(f);
    for (int c = 0; c < cycles; ++c) s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

// The test's own animation type: one generated cell drawn through the view's cell drawing, as
// the real types do, with every draw recorded. It keeps the base's infravision answer.
class CCellBody : public CCreatureAnimation {
public:
    // The arguments of one Render call as they arrived, before Render rewrites the flags for its
    // own drawing. Tests compare these exactly, and use pixels where the result on screen matters.
    struct SDraw {
        CPosition m_point;
        uint32_t m_flags;
        uint32_t m_tint;
        int32_t m_translucency;
        int32_t m_seeThrough;
        int32_t m_clip;
    };
    // The default cell is the plain red body that SetUp writes; the statue test passes the name of
    // a cell whose pixels index a colour range instead.
    explicit CCellBody(const char* cell = "TBODY") : m_body(CResourceName(cell)) { m_nPersonalSpace = 3; }
    // Colour ranges through the game's gradient, as the false-colour types have them; the cell's
    // own pixels then index the range table.
    void UseRanges(uint16_t index, uint32_t color) {
        // Switches the body from its own palette to a range palette and gives one entry a starting
        // colour, so the cell shows something known before a range is recoloured. Setting
        // m_bRanges last is what opens HasFalseColor and SetColorRange.
        m_palette.SetKind(kPaletteRanges);
        m_palette.SetEntry(index, color);
        m_body.SetPalette(m_palette);
        m_bRanges = 1;
    }
    int32_t HasFalseColor() override { return m_bRanges; }
    void SetColorRange(uint8_t range, uint8_t color) override {
        // The gradient is fetched from the running game on each call, so the global application
        // and its game must already exist. A body without ranges, or a gradient that has no
        // bitmap, leaves the palette as it was.
        CResourceBitmap* gradient = g_pVastelHollin->GetGame()->m_masterPalette->GetBitmap();
        if (m_bRanges && gradient != nullptr) m_palette.SetRange(range, color, *gradient);
    }
    void SetColorRangeAll(uint8_t color) override {
        // Goes range by range through SetColorRange, so the same two conditions guard it: on a
        // body without ranges the whole loop changes nothing.
        for (uint8_t range = 0; range < kRangeCount; ++range) SetColorRange(range, color);
    }
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) override {
        return GetFrameExtentOf(m_body, rect, centre);
    }
    void GetBoundingRect(CRectangle& rect, const CPosition& p, const CPosition& c, int32_t height, int32_t w,
                         int32_t h) override {
        // The centre is the point of the frame that lies on the position, so the corner is
        // position minus centre, raised by the height. A 6 by 10 frame with centre (3, 9) at (30,
        // 50) gives left 27, top 41, right 33, bottom 51.
        rect = CRectangle{p.x - c.x, p.y - c.y - height, p.x - c.x + w, p.y - c.y - height + h};
    }
    void Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point, const CPosition& centre,
                uint32_t flags, uint32_t tint, const CRectangle&, int32_t seeThrough, int32_t clip, int32_t height,
                int32_t translucency) override {
        // Recorded before the early return below, so an entry means that the animation was asked
        // to draw, not that pixels reached the screen. That is why the skip rules check the lit
        // pixels as well.
        m_draws.push_back({point, flags, tint, translucency, seeThrough, clip});
        // The hover bit 0x10000000 is taken out before the view's cell drawing sees the flags. A
        // translucent draw gets 0x82 and an opaque one 0x1: a mirror copy arriving with 0x20002
        // and translucency 0x60 is drawn with 0x20082.
        const uint32_t f = (flags & ~0x10000000u) | (translucency != 0 ? 0x82u : 0x1u);
        // The order matters: the view is prepared first, then the clip is set. If either step
        // refuses, the draw ends here with no pixels.
        if (!view->BeginCellDraw(frame, f, point, centre) || !view->SetDrawClip(frame, f)) return;
        // The tint has to be on the cell before DrawCell uses it. The cell is drawn between
        // BeginCellDraw and EndCellDraw, and DrawImageMirrored then places the result at the
        // position, lifted by the height.
        m_body.SetTintColor(tint);
        view->DrawCell(m_body, centre.x, centre.y, f, translucency);
        view->EndCellDraw(f, nullptr, CPosition{});
        view->DrawImageMirrored(frame, point.x, point.y - height, centre.x, centre.y, f,
                                CRectangle{1, 1, frame.right - 1, frame.bottom - 1});
    }
    CColorPalette m_palette;
    int32_t m_bRanges = 0;
    CCellImage m_body;
    std::vector<SDraw> m_draws;
};

// Builds a one-area game by hand around a single creature: SetUp writes generated resources,
// starts the base fixture, then makes the application, the game, the area and the creature. A test
// changes some fields, calls Draw, and checks both the calls recorded by CCellBody and the pixels
// read back. The engine mode and the object table are global, so TearDown has to undo both.
class SpriteRenderTest : public test::GLTest {
protected:
    static constexpr int kFootX = 30, kFootY = 50;
    static constexpr int kStoneEntry = 10, kStoneRow = 72, kStoneGrey = 0x70;
    // The position in this list is the visual's number k: it picks the creature's overlay cell,
    // the red of the strip and its row above the body. The state visual test refers to the strips
    // by these numbers, so reordering the names changes what it checks.
    static constexpr const char* kOverlays[6] = {"Sanctry", "SPEntaCI", "MinorGlb", "SpShield", "GreaseD", "WebEntD"};

    void SetUp() override {
        GLTest::SetUp();
        // The mode is a global that outlives the test, so it is saved here and put back in
        // TearDown; otherwise the mode 3 test would change the tests that run after it.
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 1;
        // The centre (3, 9) lies in the cell's bottom row, so the body stands on its position:
        // with the foot at y 50 it covers rows 41 to 50.
        Put("override/TBODY.bam", SolidCell(kBodyW, kBodyH, kBodyW / 2, kBodyH - 1, kBodyRed));
        // Each state visual a strip of its own red, a row of its own above the body.
        for (int k = 0; k < 6; ++k)
            Put(std::string("override/") + kOverlays[k] + ".bam", SolidCell(4, 2, 2, 14 + 3 * k, uint8_t(100 + 20 * k)));
        // Eight cycles, because the arrow's sequence runs from 0 to 7 with the direction. The cell
        // is 4 by 4, so a completely visible arrow lights exactly 16 pixels, the count the arrow
        // tests look for.
        Put("override/TARROW.bam", SolidCell(4, 4, 2, 2, 250, 8));
        // A body of colour range 0 (entry 4 + 6), and a gradient whose row kStoneRow alone is grey.
        Put("override/TSTONE.bam", SolidCell(kBodyW, kBodyH, kBodyW / 2, kBodyH - 1, kStoneEntry));
        CBitmapSource gradient;
        gradient.m_nBits = 24;
        gradient.m_nWidth = 12;
        gradient.m_nHeight = 90;
        // The twelve pixels of a row are equal, so the outcome does not hang on which shade of the
        // row a palette entry takes. Outside row 72 the channels are 0, y and 200, which are not
        // equal, so a grey body can come from that row alone.
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 12; ++x) {
                const uint8_t grey = uint8_t(kStoneGrey);
                if (y == kStoneRow) gradient.m_pixels.insert(gradient.m_pixels.end(), {grey, grey, grey});
                else gradient.m_pixels.insert(gradient.m_pixels.end(), {0, uint8_t(y), 200});
            }
        Put("override/MPALETTE.bmp", WriteBitmap(gradient));
        std::vector<uint8_t> terrain;
        CBitmapSource bitmap;
        bitmap.m_nBits = 8;
        // One pixel per path cell: cells are 16 by 12, as the path line test shows, and the area
        // set up below is 640 by 480, which makes 40 by 40.
        bitmap.m_nWidth = bitmap.m_nHeight = 40;
        bitmap.m_palette.assign(256 * 4, 0);
        bitmap.m_pixels.assign(40 * 40, uint8_t(1 << 4));
        terrain = WriteBitmap(bitmap);
        Put("override/TRENDER.bmp", terrain);
        // A failed assertion here ends SetUp before the objects are made. The test body is then
        // skipped but TearDown still runs, which is why it tests m_creature and m_app before using
        // them.
        ASSERT_TRUE(Start());
        MatchPixelLayout();

        // A writable array, because argv holds plain char pointers; the list ends in a null
        // pointer, as a real argument list does.
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_area = std::make_unique<CGameArea>();
        // The game is handed a bare pointer while the fixture keeps ownership. TearDown must
        // therefore clear this slot before the area is freed, or the game would be left pointing
        // at a dead area.
        Game().m_apAreas[0] = m_area.get();
        CVelmora& view = m_area->m_cViewport;
        // The area's viewport draws into the test's display and covers the whole frame, with its
        // corner at (0, 0), so area positions and frame pixels coincide unless a test changes the
        // view.
        view.m_pSurface = &m_display;
        view.m_rView = CRectangle{0, 0, kWidth, kHeight};
        view.m_nAreaWidth = 640;
        view.m_nAreaHeight = 480;
        m_area->m_cSearchMap.Initialize(m_area.get(), "TRENDER");
        m_area->m_cSightMap.Initialize(m_area.get());
        // Comes after Initialize because it writes into the sight map's cells. The value marks the
        // ground as explored and seen now; without the 1 it would be explored but dimmed.
        SetSight(CSightMap::kExplored | 1);

        m_creature = std::make_unique<CGameSprite>();
        int32_t id = -1;
        // Hovering and the party's portrait slots refer to the creature by its id, so it has to be
        // registered before a test can use either. TearDown takes it out again before the creature
        // is freed.
        GetObjectIdTable().Add(id, m_creature.get());
        CGameSprite& c = *m_creature;
        c.m_pArea = m_area.get();
        c.m_pos = CPosition{kFootX, kFootY};
        // Above the range in which the creature is about to be forgotten: at 7 it is drawn dimmed,
        // and at 0 under fog a living creature is not drawn.
        c.m_nKindTimer = 20;
        c.m_objectSpecifier.m_EA = 2;
        // Body() casts to this type without a check, so a test that replaces the animation must
        // put another CCellBody in its place.
        c.m_animation.m_pAnimation = std::make_unique<CCellBody>();
        for (int k = 0; k < 6; ++k) c.m_overlayCells[k].m_animation.SetName(CResourceName(kOverlays[k]));
    }
    void TearDown() override {
        // The order follows who points at whom: the table entry goes before the creature, the
        // creature before the area it stands in, and the area's slot in the game is cleared while
        // the game still exists. The application goes after them.
        if (m_creature) GetObjectIdTable().Remove(m_creature->m_id);
        m_creature.reset();
        if (m_app) Game().m_apAreas[0] = nullptr;
        m_area.reset();
        m_app.reset();
        g_nEngineMode = m_nOldMode;
        GLTest::TearDown();
    }
    void Put(const std::string& relative, const std::vector<uint8_t>& bytes) {
        // A failed assertion leaves Put only, not its caller: SetUp goes on, with the failure
        // recorded.
        ASSERT_TRUE(test::WriteFile(m_install / relative, std::string(bytes.begin(), bytes.end())));
    }
    void SetSight(uint16_t value) {
        // Gives the whole map one value, so a test that needs a single different cell sets that
        // cell afterwards.
        for (size_t i = 0; i < m_area->m_cSightMap.GetCellCount(); ++i) m_area->m_cSightMap.m_pCells[i] = value;
    }
    CVelGame& Game() { return *m_app->GetGame(); }
    CGameSprite& C() { return *m_creature; }
    CCellBody& Body() { return static_cast<CCellBody&>(*m_creature->m_animation.m_pAnimation); }
    std::vector<uint32_t> Draw() {
        // Clearing first makes the records belong to this one frame, so the tests can check their
        // number and index them from 0. Reading back also ends the frame: tests expect an unlit
        // frame right after one that showed a body.
        Body().m_draws.clear();
        C().Render(m_area.get(), &m_display);
        return ReadFrame();
    }
    // The body's pixel one row above its foot.
    static uint32_t BodyPixel(const std::vector<uint32_t>& frame, int footX = kFootX) {
        // Row 49 for a foot at 50, which is inside the body's rows 41 to 50, so a drawn body
        // colours this pixel.
        return At(frame, footX, kFootY - 1);
    }
    // Counts the pixels with a colour. The top byte is masked off, so alpha alone does not make a
    // pixel count as lit.
    static int Lit(const std::vector<uint32_t>& frame) {
        int n = 0;
        for (uint32_t c : frame) n += (c & 0xFFFFFF) != 0;
        return n;
    }

    // The skip rules are captureless lambdas kept as plain function pointers, so they cannot take
    // hold of a local area; this static member carries it to them.
    static inline CGameArea* s_pOther = nullptr;
    int m_nOldMode = 1;
    // Members are destroyed in reverse order, creature, area, application, display, which agrees
    // with the order TearDown uses explicitly.
    CDisplayMode m_display;
    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameArea> m_area;
    std::unique_ptr<CGameSprite> m_creature;
};

TEST_F(SpriteRenderTest, TheBodyStandsOnItsFootInTheAreaLight) {
    const std::vector<uint32_t> frame = Draw();
    ASSERT_EQ(Body().m_draws.size(), 1u);
    EXPECT_TRUE(Body().m_draws[0].m_point.EqualsXY(kFootX, kFootY));
    EXPECT_EQ(Body().m_draws[0].m_flags, 0x20000u);
    EXPECT_EQ(Body().m_draws[0].m_tint, 0xFFFFFFu);
    EXPECT_NEAR(test::R(BodyPixel(frame)), kBodyRed, 1);
    // Red is the low byte of a pixel, so this mask covers green and blue: the body must be pure
    // red.
    EXPECT_EQ(BodyPixel(frame) & 0xFFFF00, 0u);
    // Row 40 is the first row above the body's top at 41. Together with the exact count of 60 lit
    // pixels this pins both the place and the size.
    EXPECT_EQ(At(frame, kFootX, kFootY - kBodyH) & 0xFFFFFF, 0u);
    EXPECT_EQ(Lit(frame), kBodyW * kBodyH);
}

TEST_F(SpriteRenderTest, TheSkipRules) {
    // Each case changes the default state through its function and names the expected outcome. The
    // creature, game and area come in as parameters because the functions capture nothing.
    struct SCase {
        const char* m_name;
        void (*m_set)(CGameSprite&, CVelGame&, CGameArea&);
        bool m_drawn;
    };
    // This area lives only as long as the test. The case that moves the creature into it must not
    // be the last one, since it is the reset for the next case that points the creature back at
    // the fixture's area.
    CGameArea other;
    s_pOther = &other;
    const SCase cases[] = {
        {"everything set", [](CGameSprite&, CVelGame&, CGameArea&) {}, true},
        {"off schedule under fog", [](CGameSprite& c, CVelGame&, CGameArea&) { c.m_bActiveBySchedule = 0; }, false},
        {"off schedule without fog",
         [](CGameSprite& c, CVelGame& g, CGameArea&) {
             // Paired with the case before it: the same schedule flag hides the creature under fog
             // and has no effect once fog is off. The seen timer is checked in the same two ways
             // below.
             c.m_bActiveBySchedule = 0;
             g.m_bFogSwitch = 0;
         },
         true},
        {"absent", [](CGameSprite& c, CVelGame&, CGameArea&) { c.m_bActiveInArea = 0; }, false},
        {"off the map", [](CGameSprite& c, CVelGame&, CGameArea&) { c.m_bActive = 0; }, false},
        {"held where it stands", [](CGameSprite& c, CVelGame&, CGameArea&) { c.m_bActiveMarker = 0; }, true},
        {"unseen", [](CGameSprite& c, CVelGame&, CGameArea&) { c.m_nKindTimer = 0; }, false},
        {"unseen without fog",
         [](CGameSprite& c, CVelGame& g, CGameArea&) {
             c.m_nKindTimer = 0;
             g.m_bFogSwitch = 0;
         },
         true},
        {"unseen but dead",
         [](CGameSprite& c, CVelGame&, CGameArea&) {
             // The timer alone would hide the creature, as the case \"unseen\" shows; the dead
             // state overrides that.
             c.m_nKindTimer = 0;
             c.GetActiveStats().m_dwStateFlags = CGameSprite::kStateDead;
         },
         true},
        {"in another area", [](CGameSprite& c, CVelGame&, CGameArea&) { c.m_pArea = s_pOther; }, false},
        {"statistic 150", [](CGameSprite& c, CVelGame&, CGameArea&) { c.GetActiveStats().SetStat(150, 1); }, false},
        {"statistic 201", [](CGameSprite& c, CVelGame&, CGameArea&) { c.GetActiveStats().SetStat(201, 1); }, false},
        {"shimmering invisible enemy",
         [](CGameSprite& c, CVelGame&, CGameArea&) {
             // The shimmer flag and state 0x10 are the same as in the next case. Only the
             // allegiance differs, 200 here against the party's 2 there, and that decides whether
             // the creature is drawn.
             c.m_objectSpecifier.m_EA = 200;
             c.m_bInvisibleShimmer = 1;
             c.GetActiveStats().m_dwStateFlags = 0x10;
         },
         false},
        {"shimmering invisible party member",
         [](CGameSprite& c, CVelGame&, CGameArea&) {
             c.m_bInvisibleShimmer = 1;
             c.GetActiveStats().m_dwStateFlags = 0x10;
         },
         true},
        {"unexplored ground",
         [](CGameSprite& c, CVelGame&, CGameArea& a) { a.m_cSightMap.m_pCells[a.m_cSightMap.GetCellIndex(c.m_pos)] = 0; },
         false},
    };
    for (const SCase& k : cases) {
        CGameSprite& c = C();
        // Every field that a case can change is put back first, so a case differs from the drawn
        // default only by its own function. A new case that touches another field needs that field
        // added here.
        c.m_bActiveBySchedule = c.m_bActiveInArea = c.m_bActive = c.m_bActiveMarker = 1;
        c.m_nKindTimer = 20;
        c.m_pArea = m_area.get();
        c.m_objectSpecifier.m_EA = 2;
        c.m_bInvisibleShimmer = 0;
        c.GetActiveStats().m_dwStateFlags = 0;
        c.GetActiveStats().SetStat(150, 0);
        c.GetActiveStats().SetStat(201, 0);
        Game().m_bFogSwitch = 1;
        SetSight(CSightMap::kExplored | 1);
        k.m_set(c, Game(), *m_area);
        const std::vector<uint32_t> frame = Draw();
        // Both halves are needed: the record shows whether the animation was called, the lit
        // pixels whether something came of it.
        EXPECT_EQ(Body().m_draws.size(), k.m_drawn ? 1u : 0u) << k.m_name;
        EXPECT_EQ(Lit(frame) > 0, k.m_drawn) << k.m_name;
    }
    // Without fog the creature counts as seen for a while.
    EXPECT_EQ(C().m_nKindTimer, 20);
    // Timer 0 under fog means unseen. With fog off the draw itself winds the timer up, from 0 to
    // 32, so the creature would not vanish at once if fog came back.
    C().m_nKindTimer = 0;
    Game().m_bFogSwitch = 0;
    Draw();
    EXPECT_EQ(C().m_nKindTimer, 32);
}

// Stone holds the creature where it stands: it stays drawn, in the grey of colour 72 over every
// range, until the stone ends.
TEST_F(SpriteRenderTest, AStatueIsDrawnGreyWhereItStood) {
    // The cell's pixels are all entry 10, which lies in colour range 0, so recolouring that range
    // changes the whole body.
    auto body = std::make_unique<CCellBody>("TSTONE");
    // The starting colour has 0xC8 = 200 in its red byte, so the body is plain red before the
    // stone and the later grey must come from the recolouring.
    body->UseRanges(kStoneEntry, 0x0000C8);
    C().m_animation.m_pAnimation = std::move(body);
    std::vector<uint32_t> frame = Draw();
    ASSERT_EQ(Body().m_draws.size(), 1u);
    EXPECT_NEAR(test::R(BodyPixel(frame)), 200, 1);
    EXPECT_EQ(BodyPixel(frame) & 0xFFFF00, 0u);

    CEffectBlock record;
    InitEffectRecord(record, 134);
    // Create hands back a bare pointer, and the unique_ptr takes it over so that the effect is
    // freed when the test ends.
    const std::unique_ptr<CActiveEffect> stone(CActiveEffect::Create(record, C().m_pos, -1, C().m_pos, -1));
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->ApplyEffect(&C()), 0);
    EXPECT_EQ(C().m_bActiveMarker, 0) << "a statue does not act";
    // The marker is checked twice because a state refresh must not release the creature while the
    // stone lasts.
    C().RefreshState(1);
    EXPECT_EQ(C().m_bActiveMarker, 0) << "held by its stone";
    frame = Draw();
    ASSERT_EQ(Body().m_draws.size(), 1u) << "a statue is still drawn";
    const uint32_t pixel = BodyPixel(frame);
    EXPECT_NEAR(test::R(pixel), kStoneGrey, 1);
    EXPECT_NEAR(test::G(pixel), kStoneGrey, 1);
    EXPECT_NEAR(test::B(pixel), kStoneGrey, 1);
    // The count is the same as for the ordinary body: stone changes the colour, not the shape or
    // the place.
    EXPECT_EQ(Lit(frame), kBodyW * kBodyH);
}

TEST_F(SpriteRenderTest, APartyMemberShimmersBetween140And180) {
    C().m_bInvisibleShimmer = 1;
    C().GetActiveStats().m_dwStateFlags = 0x10;
    struct SCase {
        int m_frame, m_translucency;
    };
    // The values fit a triangle wave of 80 frames: down by one a frame from 180 to 140 at frame
    // 40, then up again. Frame 60 gives 140 + 20 = 160, and frame 85 is the fifth of the next
    // round, 180 - 5 = 175.
    for (const SCase& k : {SCase{0, 180}, SCase{40, 140}, SCase{60, 160}, SCase{85, 175}}) {
        m_app->m_nFrameCounter = k.m_frame;
        Draw();
        ASSERT_EQ(Body().m_draws.size(), 1u);
        EXPECT_EQ(Body().m_draws[0].m_translucency, k.m_translucency) << k.m_frame;
    }
}

TEST_F(SpriteRenderTest, DimmingHalvesEachChannel) {
    // Each channel is even, so halving is exact: 0xC0, 0xE0 and 0xFE become 0x60, 0x70 and 0x7F,
    // the tint expected below.
    m_area->m_nAmbientLight = 0xC0E0FE;
    for (int mode = 0; mode < 2; ++mode) {
        if (mode == 0) C().m_nKindTimer = 7;  // about to be forgotten
        if (mode == 1) {
            // The timer goes back to 20, so that in the second round the sight map alone is the
            // reason for the dimming.
            C().m_nKindTimer = 20;
            SetSight(CSightMap::kExplored);  // explored, seen by nobody now
        }
        const std::vector<uint32_t> frame = Draw();
        ASSERT_EQ(Body().m_draws.size(), 1u);
        EXPECT_EQ(Body().m_draws[0].m_tint, 0x60707Fu) << mode;
        // The halved light reaches the pixel: red 200 under 0x7F gives 200 * 127 / 255, about 99.
        EXPECT_NEAR(test::R(BodyPixel(frame)), kBodyRed * 0x7F / 255, 2) << mode;
    }
}

TEST_F(SpriteRenderTest, TheInfravisionGlowFollowsTheLight) {
    // The first two lights drive the glow to its cap and the third does not. For 0x808080 the
    // differences are -3, -3 and 97, the truncated sums 0, -1 and 10, so red becomes 3 * 10 + 100
    // = 130 and the tint 0x646482.
    const uint32_t lights[] = {0x203040, 0x000000, 0x808080};
    m_area->m_nDarkSightCount = 1;
    for (uint32_t light : lights) {
        m_area->m_nAmbientLight = light;
        // d = base + 25 - light (reference white); Y by the luma weights, truncated each step.
        const int dr = 125 - int(light & 0xFF), dg = 125 - int((light >> 8) & 0xFF), db = 225 - int(light >> 16);
        const int y = int(std::trunc(std::trunc(std::trunc(dr * 0.299) + dg * 0.587) + db * 0.114));
        // Red fits in the low byte because it is capped at 255, so the fixed green and blue of
        // 0x64 can simply be combined with it. With y at 0 or below the ambient light stays as the
        // tint.
        const uint32_t want = y > 0 ? uint32_t(std::min(255, 3 * y + 100)) | 0x646400u : light;
        Draw();
        ASSERT_EQ(Body().m_draws.size(), 1u);
        EXPECT_EQ(Body().m_draws[0].m_tint, want) << std::hex << light;
        EXPECT_EQ(Body().m_draws[0].m_flags, 0x20000u);
    }
    // Bright light gives no glow; an unlit area then draws without ambient tint.
    m_area->m_nAmbientLight = 0xFFFFFF;
    // White light makes the three differences negative, so y is negative and there is no glow.
    // With this area type the flags also gain 0x10000 over the usual 0x20000.
    m_area->m_header[CGameArea::kAreaTypeField] = 0x2;
    Draw();
    EXPECT_EQ(Body().m_draws[0].m_tint, 0xFFFFFFu);
    EXPECT_EQ(Body().m_draws[0].m_flags, 0x30000u);
    // The dead do not glow.
    m_area->m_header[CGameArea::kAreaTypeField] = 0;
    m_area->m_nAmbientLight = 0x203040;
    // The light is the first one of the list above, under which a living creature glows, so the
    // plain ambient tint here is due to the dead state.
    C().GetActiveStats().m_dwStateFlags = CGameSprite::kStateDead;
    Draw();
    EXPECT_EQ(Body().m_draws[0].m_tint, 0x203040u);
}

TEST_F(SpriteRenderTest, ModeThreeMirrorImagesStand48PixelsApartSkippingTheBody) {
    g_nEngineMode = 3;
    // The view is made 160 wide so that a copy at x 108 falls inside it. The pixel checks stay at
    // x 58 and below.
    m_area->m_cViewport.m_rView = CRectangle{0, 0, 160, kHeight};
    C().m_pos = CPosition{10, kFootY};
    C().m_nMirrorImages = 1;
    std::vector<uint32_t> frame = Draw();
    ASSERT_EQ(Body().m_draws.size(), 2u);
    // The copy comes first and the body last, at its own position. In this mode the copy is as
    // opaque as the body, unlike the translucent ones of mode 1.
    EXPECT_EQ(Body().m_draws[0].m_point.x, 58);
    EXPECT_EQ(Body().m_draws[0].m_translucency, 0);
    EXPECT_EQ(Body().m_draws[1].m_point.x, 10);
    EXPECT_NEAR(test::R(BodyPixel(frame, 58)), kBodyRed, 1);
    EXPECT_NEAR(test::R(BodyPixel(frame, 10)), kBodyRed, 1);
    // Halfway between the two figures. Each is only 6 pixels wide, so the gap of 48 leaves this
    // pixel dark.
    EXPECT_EQ(test::R(BodyPixel(frame, 34)), 0);

    C().m_pos = CPosition{60, kFootY};
    C().m_nMirrorImages = 2;
    Draw();
    ASSERT_EQ(Body().m_draws.size(), 3u);
    // The copies stand at 60 - 48 = 12 and 60 + 48 = 108, and the body is again drawn after them.
    EXPECT_EQ(Body().m_draws[0].m_point.x, 12);
    EXPECT_EQ(Body().m_draws[1].m_point.x, 108);
    EXPECT_EQ(Body().m_draws[2].m_point.x, 60);
    // A copy on unexplored ground is left out.
    m_area->m_cSightMap.m_pCells[m_area->m_cSightMap.GetCellIndex(CPosition{108, kFootY})] = 0;
    Draw();
    EXPECT_EQ(Body().m_draws.size(), 2u);
}

TEST_F(SpriteRenderTest, ModesOneAndTwoDrawTheMirrorCopiesAroundTheBody) {
    C().m_pos = CPosition{32, 40};
    C().m_nMirrorImages = 8;
    Draw();
    ASSERT_EQ(Body().m_draws.size(), 9u);
    // 2, 4, 6, 0, 1 before the body, 7, 5, 3 after, each translucent and marked as a copy.
    const int order[] = {2, 4, 6, 0, 1, -1, 7, 5, 3};
    // Four copies stand 25 pixels away along the axes and four at 18 in both directions, which is
    // also about 25 from the body. The first draw is copy 2, offset (0, -25), so it lands at (32,
    // 15).
    const CPosition offsets[8] = {{-25, 0}, {25, 0}, {0, -25}, {0, 25}, {-18, -18}, {18, 18}, {18, -18}, {-18, 18}};
    for (int i = 0; i < 9; ++i) {
        const auto& d = Body().m_draws[size_t(i)];
        if (order[i] < 0) {
            EXPECT_TRUE(d.m_point.EqualsXY(32, 40));
            continue;
        }
        EXPECT_TRUE(d.m_point.EqualsXY(32 + offsets[order[i]].x, 40 + offsets[order[i]].y)) << i;
        EXPECT_EQ(d.m_translucency, 0x60) << i;
        // The usual 0x20000 with 0x2 added, which the body's own draw does not carry.
        EXPECT_EQ(d.m_flags, 0x20002u) << i;
    }
}

TEST_F(SpriteRenderTest, OnlyTheFirstStateVisualIsDrawnAndGreaseBesides) {
    // Rows of the strips: visual k covers y = foot + 1 - (14 + 3k) and the row below.
    auto shown = [&](const std::vector<uint32_t>& frame, int k) {
        // The strips are two rows high and three rows apart, so the row sampled for one visual
        // does not touch another's, and they lie above the body.
        return (At(frame, kFootX, kFootY + 1 - (14 + 3 * k)) & 0xFFFFFF) != 0;
    };
    struct SCase {
        int m_first;  // the visuals from this priority on are set
        int m_drawn;
    };
    // Priority order: sanctuary, minor globe, shield, entangle, web.
    const int priority[] = {0, 2, 3, 1, 5};
    // With first at 0 the five visuals are all set, and at 4 only the web is. In each round the
    // one at the front of the order has to win over those behind it.
    for (int first = 0; first < 5; ++first) {
        // Runs parallel to the priority list: flags[i] and priority[i] must name the same visual,
        // or the wrong strip is sampled.
        uint8_t* flags[] = {&C().m_bSanctuaryVisual, &C().m_bMinorGlobeVisual, &C().m_bShieldVisual,
                            &C().m_bEntangleVisual, &C().m_bWebVisual};
        for (int i = 0; i < 5; ++i) *flags[i] = i >= first ? 1 : 0;
        C().m_bGreaseVisual = 1;
        const std::vector<uint32_t> frame = Draw();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(shown(frame, priority[i]), i == first) << "first " << first << ", visual " << priority[i];
        // Visual 4, the grease, has no place in the priority list; it must show beside whichever
        // visual won.
        EXPECT_TRUE(shown(frame, 4)) << first;
    }
}

TEST_F(SpriteRenderTest, ThePathLineJoinsTheCellCentres) {
    // Three cells give two lines, each starting where the one before ended. The array is moved
    // into the creature and must not be used here afterwards.
    auto cells = std::make_unique<uint32_t[]>(3);
    cells[0] = uint32_t(CPathGrid::CellIndex(1, 1));
    cells[1] = uint32_t(CPathGrid::CellIndex(3, 2));
    cells[2] = uint32_t(CPathGrid::CellIndex(3, 4));
    C().SetPathCells(std::move(cells), 3);
    std::vector<SWideLineRequest> lines;
    C().GetPathLines(lines);
    ASSERT_EQ(lines.size(), 2u);
    // Cells are 16 by 12, so the centre of cell (x, y) is (16x + 8, 12y + 6): (1, 1) gives (24,
    // 18), (3, 2) gives (56, 30) and (3, 4) gives (56, 54).
    EXPECT_EQ((std::vector<int>{lines[0].startX, lines[0].startY, lines[0].endX, lines[0].endY}),
              (std::vector<int>{24, 18, 56, 30}));
    EXPECT_EQ((std::vector<int>{lines[1].startX, lines[1].startY, lines[1].endX, lines[1].endY}),
              (std::vector<int>{56, 30, 56, 54}));
    EXPECT_FLOAT_EQ(lines[0].halfWidth, 1.0f);
    EXPECT_FLOAT_EQ(lines[0].dashLength, -1.0f);
    EXPECT_TRUE(lines[0].textured);
}

TEST_F(SpriteRenderTest, TheHealthBarLightsOneSegmentPerQuarter) {
    // The bar needs this option and a fight in progress. The last check of the test lowers the
    // battle timer to -45, and the bar goes.
    Game().m_options.m_nCombatUI = 2;
    m_area->m_nBattleTimer = 0;
    C().m_pos = CPosition{32, 50};
    // Statistic 1 is the maximum that the stored hit points are measured against, so a quarter is
    // 10 points.
    C().GetActiveStats().SetStat(1, 40);
    // The segments come to one plus the number of full quarters: 9 of 40 is 1 + 0, 10 is 1 + 1, 39
    // is 1 + 3, and only full health reaches 5. The cases sit on both sides of these steps.
    struct SCase {
        int16_t m_hp;
        int m_segments;
    };
    // Segment i (w 10, h 6) spans x 7 + 10i .. 16 + 10i and rows 44..49 above the foot.
    for (const SCase& k : {SCase{1, 1}, SCase{9, 1}, SCase{10, 2}, SCase{29, 3}, SCase{39, 4}, SCase{40, 5}}) {
        C().SetStoredHitPoints(k.m_hp);
        EXPECT_EQ(C().GetHealthSegments(), k.m_segments) << k.m_hp;
        C().RenderHealthBar(&m_display);
        const std::vector<uint32_t> frame = ReadFrame();
        int lit = 0;
        // Samples one pixel inside each segment, x 12 for the first and 52 for the last, on row 47
        // of the bar's rows 44 to 49.
        for (int i = 0; i < 5; ++i) lit += (At(frame, 12 + 10 * i, 47) & 0xFFFFFF) != 0;
        EXPECT_EQ(lit, k.m_segments) << k.m_hp;
    }
    // A window twice the logical size: the bar's place doubles and its size grows to the cap of
    // 19 by 11, rows 29..39 above the foot at window row 40.
    C().m_pos = CPosition{16, 20};
    C().SetStoredHitPoints(40);
    // With half the logical size each logical pixel covers two window pixels, so position (16, 20)
    // lands at (32, 40). Doubling the segment would give 20 by 12, which the cap cuts to 19 by 11.
    RenderSetScreenSize(kWidth, kHeight, kWidth / 2, kHeight / 2);
    C().RenderHealthBar(&m_display);
    // The scale is put back straight after the draw, since it would otherwise carry over into
    // whatever is drawn next.
    RenderSetScreenSize(kWidth, kHeight, kWidth, kHeight);
    {
        const std::vector<uint32_t> frame = ReadFrame();
        // Column 32 passes through the middle segment, which is lit at full health. Rows 30 and 38
        // lie just inside the bar, rows 27 and 41 outside it.
        for (const int y : {30, 38}) EXPECT_NE(At(frame, 32, y) & 0xFFFFFF, 0u) << y;
        for (const int y : {27, 41}) EXPECT_EQ(At(frame, 32, y) & 0xFFFFFF, 0u) << y;
    }
    // A neutral shows it once it remembers an object; an invisible enemy never.
    C().m_objectSpecifier.m_EA = 128;
    EXPECT_FALSE(C().IsHealthBarShown());
    C().m_rememberedObjects[0].m_EA = 2;
    EXPECT_TRUE(C().IsHealthBarShown());
    // The remembered object stays set, so the invisible state decides here: the bar returns as
    // soon as that state is cleared.
    C().m_objectSpecifier.m_EA = 255;
    C().GetActiveStats().m_dwStateFlags = 0x10;
    EXPECT_FALSE(C().IsHealthBarShown());
    C().GetActiveStats().m_dwStateFlags = 0;
    EXPECT_TRUE(C().IsHealthBarShown());
    // Out of combat there is no bar.
    m_area->m_nBattleTimer = -45;
    EXPECT_FALSE(C().IsHealthBarShown());
}

TEST_F(SpriteRenderTest, TheHealthBarColourGoesByAllegianceAndHighlight) {
    // The values 28 to 31 lie side by side and get three different colours, so a comparison that
    // is off by one shows up. The last case repeats allegiance 200 with the highlight, which
    // replaces the colour.
    struct SCase {
        uint8_t m_ea;
        bool m_highlighted;
        uint32_t m_color;
    };
    for (const SCase& k : {SCase{2, false, 0x40A85D}, SCase{30, false, 0x40A85D}, SCase{29, false, 0xFFFF40},
                           SCase{31, false, 0xFFFF40}, SCase{28, false, 0x1700AF}, SCase{200, false, 0x1700AF},
                           SCase{200, true, 0xFFCC80}}) {
        C().m_objectSpecifier.m_EA = k.m_ea;
        EXPECT_EQ(C().GetHealthBarColor(k.m_highlighted), k.m_color) << int(k.m_ea);
    }
    // The one-segment pulse raises every channel by trunc((sin(ms / 100) + 1) x 100), at most 255.
    EXPECT_EQ(CGameSprite::PulseHealthColor(0x40A85D, 0), 0xA4FFC1u);
    // At 0 ms the sine is 0 and 100 is added to each channel: 0x40 becomes 0xA4, 0x5D becomes
    // 0xC1, and 0xA8 would pass 255 and stops at 0xFF. At 1570 ms the argument is 15.7, close to
    // five times pi, so the truncated amount is again 100.
    const int add = int(std::trunc((std::sin(15.7) + 1.0) * 100.0));
    // Multiplying by 0x010101 copies one byte into the three channels. This works because the sum,
    // 16 + 100 = 116, fits in a byte.
    EXPECT_EQ(CGameSprite::PulseHealthColor(0x101010, 1570), uint32_t(0x10 + add) * 0x010101u);
}

TEST_F(SpriteRenderTest, TheSelectionMarkersFollowTheFeedbackLevel) {
    // The first group of flags is the creature's state, in the order in which the loop applies it;
    // the last two are the expected markers. m_first and m_second are the marker's two countdowns.
    struct SCase {
        int m_level;
        bool m_selected, m_hovered, m_flash, m_first, m_second;
        bool m_ellipse, m_destination;
    };
    // At level 1 the first countdown brings the destination marker, while the second countdown or
    // the flash brings the ellipse. Selection brings both markers at level 2 but, for this neutral
    // creature, only the destination at level 3, where hovering brings both. Level 6 shows the
    // ellipse without a cause.
    const SCase cases[] = {
        {1, false, false, false, false, false, false, false}, {1, false, false, true, false, false, true, false},
        {1, false, false, false, false, true, true, false},   {1, false, false, false, true, false, false, true},
        {1, true, false, false, false, false, false, false},  {2, true, false, false, false, false, true, true},
        {2, false, false, true, false, false, true, false},   {2, false, false, false, false, false, false, false},
        {3, false, false, false, false, false, false, false}, {3, false, true, false, false, false, true, true},
        {3, true, false, false, false, false, false, true},   {4, false, false, false, false, false, false, false},
        {5, false, false, false, false, false, false, false}, {6, false, false, false, false, false, true, false},
        {6, true, false, false, false, false, true, true},
    };
    // A neutral creature takes no orders.
    C().m_objectSpecifier.m_EA = 128;
    for (const SCase& k : cases) {
        C().m_bSelected = k.m_selected;
        // 12345 serves as the id of some other object, so the creature does not count as hovered.
        m_area->m_iHoverObject = k.m_hovered ? C().m_id : 12345;
        C().m_flashTimer = k.m_flash ? 5 : 0;
        C().m_selectionMarker.m_countdown[0] = k.m_first;
        C().m_selectionMarker.m_countdown[1] = k.m_second;
        bool ellipse = false, destination = false;
        C().GetSelectionMarkerRule(k.m_level, false, ellipse, destination);
        // The loop variable is a reference into the table, so its address minus the table's start
        // is the number of the case. A copy would break this.
        EXPECT_EQ(ellipse, k.m_ellipse) << "level " << k.m_level << " case " << (&k - cases);
        EXPECT_EQ(destination, k.m_destination) << "level " << k.m_level << " case " << (&k - cases);
    }
    // Level 3 always shows the ellipse of a creature that takes orders.
    C().m_bSelected = 0;
    m_area->m_iHoverObject = 12345;
    C().m_flashTimer = 0;
    C().m_selectionMarker.m_countdown[0] = C().m_selectionMarker.m_countdown[1] = 0;
    C().m_objectSpecifier.m_EA = 2;
    {
        // The destination starts as true on purpose: the check below then proves that the method
        // writes false and does not merely leave the value alone.
        bool ellipse = false, destination = true;
        C().GetSelectionMarkerRule(3, false, ellipse, destination);
        EXPECT_TRUE(ellipse);
        EXPECT_FALSE(destination);
    }
    // Level 5 keeps the exception for allies only: an enemy's plain marker always shows.
    C().m_bSelected = 0;
    m_area->m_iHoverObject = 12345;
    C().m_flashTimer = 0;
    C().m_selectionMarker.m_countdown[0] = C().m_selectionMarker.m_countdown[1] = 0;
    C().m_objectSpecifier.m_EA = 200;
    bool ellipse = false, destination = false;
    C().GetSelectionMarkerRule(5, false, ellipse, destination);
    EXPECT_TRUE(ellipse);
    C().GetSelectionMarkerRule(4, true, ellipse, destination);
    EXPECT_TRUE(ellipse);
}

TEST_F(SpriteRenderTest, TheOffscreenArrowShowsForACreatureInAnUnexploredCell) {
    Game().m_pArrowCell = std::make_unique<CCellImage>(CResourceName("TARROW"));
    C().m_pos = CPosition{100, 30};
    // The arrow ticks are what ask for the arrow. The body itself is skipped because the whole map
    // is set to unexplored below.
    C().m_nOffscreenArrowTicks = 10;
    C().m_selectionMarker.m_rgbColor = 0xFFFFFF;
    SetSight(0);
    const std::vector<uint32_t> frame = Draw();
    EXPECT_TRUE(Body().m_draws.empty());
    EXPECT_EQ(C().m_nLastArrowSequence, 0);
    // Drawn at the right edge, level with the creature.
    EXPECT_NEAR(test::R(At(frame, kWidth - 2, 30)), 250, 1);
    // 16 pixels is the complete 4 by 4 cell, so the arrow is moved inside the edge rather than cut
    // by it, and nothing else is drawn.
    EXPECT_EQ(Lit(frame), 16);

    // The sequence counts the directions anticlockwise from the right: 0 right, 2 above, 4 left, 6
    // below, with the odd numbers at the corners. A body inside the view gives -1, no arrow.
    struct SCase {
        CRectangle m_body;
        int m_sequence;
    };
    const CRectangle view{0, 0, 64, 64};
    for (const SCase& k : {SCase{{10, 10, 20, 20}, -1}, SCase{{70, 10, 80, 20}, 0}, SCase{{70, -20, 80, -10}, 1},
                           SCase{{10, -20, 20, -10}, 2}, SCase{{-20, -20, -10, -10}, 3}, SCase{{-20, 10, -10, 20}, 4},
                           SCase{{-20, 70, -10, 80}, 5}, SCase{{10, 70, 20, 80}, 6}, SCase{{70, 70, 80, 80}, 7}})
        EXPECT_EQ(CGameSprite::GetOffscreenArrowSequence(view, k.m_body), k.m_sequence) << k.m_body.left << "," << k.m_body.top;
}

TEST_F(SpriteRenderTest, TheOneAnimationObjectsDrawWhereTheirGroundIsSeenNow) {
    m_area->m_nAmbientLight = 0xE0E0E0;
    // The constructor's position is scaled by 1024, hence the shifts, while m_pos is set below in
    // plain pixels.
    CGameAnimationActor actor(0, 0, nullptr, CResourceName(), m_area.get(), CPosition{20 << 10, 50 << 10}, 0,
                              CPosition{}, -1, 3, 0, false, 0);
    // The actor owns the animation from the reset on; the bare pointer is kept only to read the
    // records. Nothing clears them in this test, so each new draw is found at the next index.
    auto* body = new CCellBody;
    actor.m_pAnimation.reset(body);
    actor.m_pos = CPosition{20, 50};
    int32_t id = -1;
    GetObjectIdTable().Add(id, &actor);
    actor.Render(m_area.get(), &m_display);
    ASSERT_EQ(body->m_draws.size(), 1u);
    EXPECT_EQ(body->m_draws[0].m_flags, 0x30000u);
    EXPECT_EQ(body->m_draws[0].m_tint, 0xE0E0E0u);
    EXPECT_EQ(body->m_draws[0].m_seeThrough, 0);
    // Clipped while its value is below its limit.
    EXPECT_EQ(body->m_draws[0].m_clip, 1);
    // Reaching 3 ends the clipping. The hover is set for the same draw and shows up separately, as
    // 0x10000000 added to the flags.
    actor.m_value = 3;
    m_area->m_iHoverObject = actor.m_id;
    actor.Render(m_area.get(), &m_display);
    EXPECT_EQ(body->m_draws[1].m_clip, 0);
    EXPECT_EQ(body->m_draws[1].m_flags, 0x10030000u);
    // A paused world under "Greyscale On Pause" draws it grey.
    m_area->m_iHoverObject = -2;
    // The read closes the frame with the earlier red draws, so the grey sampled next comes from
    // the paused draw alone.
    ReadFrame();
    Game().m_bPaused = 1;
    Game().m_options.m_bGreyscaleOnPause = 1;
    actor.Render(m_area.get(), &m_display);
    const uint32_t grey = At(ReadFrame(), 20, kFootY - 2);
    EXPECT_GT(test::R(grey), 0);
    EXPECT_NEAR(test::R(grey), test::G(grey), 2);
    EXPECT_NEAR(test::G(grey), test::B(grey), 2);
    // The world stays paused while the option goes off, and the red returns, so the pause by
    // itself does not turn the picture grey.
    Game().m_options.m_bGreyscaleOnPause = 0;
    actor.Render(m_area.get(), &m_display);
    const uint32_t red = At(ReadFrame(), 20, kFootY - 2);
    EXPECT_GT(test::R(red), 150);
    EXPECT_EQ(test::G(red), 0);
    Game().m_bPaused = 0;
    // Inactive, or on ground explored but seen by nobody now, it is not drawn.
    const size_t drawn = body->m_draws.size();
    actor.m_bActive = 0;
    actor.Render(m_area.get(), &m_display);
    actor.m_bActive = 1;
    SetSight(CSightMap::kExplored);
    actor.Render(m_area.get(), &m_display);
    EXPECT_EQ(body->m_draws.size(), drawn);
    SetSight(CSightMap::kExplored | 1);

    CGameBouncingAnimation debris(0, nullptr, CResourceName(), m_area.get(), CPosition{40, 50}, CPosition{}, 0, 6, 10, 0);
    auto* piece = new CCellBody;
    debris.m_pAnimation.reset(piece);
    GetObjectIdTable().Add(id, &debris);
    debris.Render(m_area.get(), &m_display);
    // Two bounces turn the clipping on for the debris, which starts without it; its see-through
    // setting is on from the first draw.
    debris.m_bounces = 2;
    debris.Render(m_area.get(), &m_display);
    ASSERT_EQ(piece->m_draws.size(), 2u);
    EXPECT_EQ(piece->m_draws[0].m_clip, 0);
    EXPECT_EQ(piece->m_draws[1].m_clip, 1);
    EXPECT_EQ(piece->m_draws[0].m_seeThrough, 1);  // "Always Dither"
    EXPECT_EQ(piece->m_draws[0].m_flags, 0x30000u);
    // Both objects are locals, so their table entries must go before they do, or the table would
    // point at dead objects. Their area pointers are cleared as well, so neither still refers to
    // the area when it is destroyed.
    GetObjectIdTable().Remove(actor.m_id);
    GetObjectIdTable().Remove(debris.m_id);
    actor.m_pArea = debris.m_pArea = nullptr;
}

TEST_F(SpriteRenderTest, ThrownDebrisRisesForItsFallSpeedThenFalls) {
    // No area is given, since only the height is followed. The 6 is the starting speed and
    // negative heights are up: the steps are 6, 5, 4, 3, 2, 1, which add up to the 21 of the last
    // height.
    CGameBouncingAnimation debris(0, nullptr, CResourceName(), nullptr, CPosition{40, 50}, CPosition{}, 0, 6, 10, 0);
    std::vector<int32_t> heights;
    for (int i = 0; i < 6; ++i) {
        debris.AIUpdate();
        heights.push_back(debris.m_posZ);
    }
    EXPECT_EQ(heights, (std::vector<int32_t>{-6, -11, -15, -18, -20, -21}));
}

}  // namespace

// The party has one member, whose id sits in the first portrait slot, and stands at y 120, below
// the view. The arrow here comes from RenderClampedOverlay, not from Render as in the unexplored
// cell test.
TEST_F(SpriteRenderTest, TheLocatorArrowOfAPartyMemberOutsideTheView) {
    Game().m_pArrowCell = std::make_unique<CCellImage>(CResourceName("TARROW"));
    Game().m_aPortraitIds[0] = C().m_id;
    Game().m_nCharacterCount = 1;
    Game().m_options.m_nLocatorFeedbackLevel = 4;
    C().m_selectionMarker.m_rgbColor = 0xFFFFFF;
    C().m_pos = CPosition{30, 120};
    const auto draw = [&] {
        // Reset before each call, so that a sequence read afterwards was set by this draw; if no
        // arrow is drawn it is still -1.
        C().m_nLastArrowSequence = -1;
        C().RenderClampedOverlay(m_area.get(), &m_display);
        return ReadFrame();
    };
    std::vector<uint32_t> frame = draw();
    EXPECT_EQ(C().m_nLastArrowSequence, 6);
    // At the bottom edge, under the creature.
    EXPECT_NEAR(test::R(At(frame, 30, kHeight - 2)), 250, 1);
    EXPECT_EQ(Lit(frame), 16);

    struct SCase {
        const char* m_name;
        void (*m_set)(CGameSprite&, CVelGame&);
        bool m_drawn;
    };
    const SCase cases[] = {
        {"level 1", [](CGameSprite&, CVelGame& g) { g.m_options.m_nLocatorFeedbackLevel = 1; }, false},
        {"level 3 unhovered", [](CGameSprite&, CVelGame& g) { g.m_options.m_nLocatorFeedbackLevel = 3; }, false},
        {"level 3 hovered",
         [](CGameSprite& c, CVelGame& g) {
             g.m_options.m_nLocatorFeedbackLevel = 3;
             // The hover is stored in the area, which the function reaches through the creature,
             // because it is given only the creature and the game.
             c.m_pArea->m_iHoverObject = c.m_id;
         },
         true},
        {"dead", [](CGameSprite& c, CVelGame&) { c.GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead; }, false},
        {"outside the party", [](CGameSprite&, CVelGame& g) { g.m_aPortraitIds[0] = -1; }, false},
        {"in another area", [](CGameSprite& c, CVelGame&) { c.m_pArea = nullptr; }, false},
    };
    for (const SCase& k : cases) {
        // Undoes what the cases change, so each starts from the state in which the arrow is drawn:
        // level 4, in the party, alive and in this area.
        Game().m_options.m_nLocatorFeedbackLevel = 4;
        Game().m_aPortraitIds[0] = C().m_id;
        m_area->m_iHoverObject = -1;
        C().m_storedStats.m_nStateFlags = 0;
        C().GetActiveStats().m_dwStateFlags = 0;
        C().m_pArea = m_area.get();
        k.m_set(C(), Game());
        frame = draw();
        // The last case leaves the creature without an area, and the draw after the loop needs
        // one.
        C().m_pArea = m_area.get();
        EXPECT_EQ(Lit(frame) == 16, k.m_drawn) << k.m_name;
    }
    // Inside the view nothing is drawn.
    C().m_storedStats.m_nStateFlags = 0;
    C().GetActiveStats().m_dwStateFlags = 0;
    C().m_pos = CPosition{30, 40};
    EXPECT_EQ(Lit(draw()), 0);
    EXPECT_EQ(C().m_nLastArrowSequence, -1);
}

TEST_F(SpriteRenderTest, TheActionMarkersIcons) {
    struct SCase {
        int16_t id;
        const char* text;
        const char* icon;
        int sequence;
        bool centred;
    };
    for (const SCase& k : {SCase{25, "", "CURSICON", 40, false}, SCase{27, "", "CURSICON", 16, false},
                           SCase{112, "", "CURSICON", 2, false}, SCase{145, "", "CURSICON", 26, false},
                           SCase{28, "", "CURSICON", 38, false}, SCase{139, "", "CURSICON", 18, false},
                           SCase{91, "", "CURSICON", 34, true}, SCase{93, "", "CURSICON", 42, true},
                           SCase{93, "x", "CURSICON", 34, true}}) {
        // A fresh action replaces the previous one, text included. The text matters for action 93:
        // with it empty the sequence is 42, with \"x\" it is 34, the same as for action 91.
        C().m_currentAction = CScriptAction(k.id);
        C().m_currentAction.m_text1 = k.text;
        std::vector<CGameSprite::SMarkerIcon> icons;
        C().GetActionMarkerIcons(icons);
        ASSERT_EQ(icons.size(), 1u) << k.id;
        EXPECT_TRUE(icons[0].m_name.EqualsText(k.icon)) << k.id;
        EXPECT_EQ(icons[0].m_sequence, k.sequence) << k.id;
        EXPECT_EQ(icons[0].m_bCentred, k.centred) << k.id;
    }
    // An attack shows its weapon once it has run a tick; a queued one never.
    C().m_currentAction = CScriptAction(3);
    // With no tick run yet the attack gives no icon, so the list, a new one here, must stay empty.
    C().m_actionTicks = 0;
    std::vector<CGameSprite::SMarkerIcon> icons;
    C().GetActionMarkerIcons(icons);
    EXPECT_TRUE(icons.empty());
}
