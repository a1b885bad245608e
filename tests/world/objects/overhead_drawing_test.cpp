// An overhead text above a creature and the mode-3 pick marker under one, drawn on the offscreen
// driver and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/gl_fixture.h"
#include "media/video/display_mode.h"
#include "screens/world/screen_world.h"
#include "support/temp_dir.h"
#include "world/area/game_area.h"
#include "media/text/font.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/overhead_text.h"
#include "world/objects/selection_marker.h"
#include "writers/generated_pictures.h"

namespace {

using test::B;
using test::G;
using test::R;

// Draws overhead texts, floating texts and the mode-3 marker into a small offscreen window and
// judges them by the pixels read back. The fixture builds by hand just enough of a game for that:
// an app, a game, one area with its view, and a creature entered in the object id table so that
// texts can find their owner. Each test sets the engine mode and the view, calls the drawing
// method directly, and then measures the frame with Lit, Inked or single pixels. The body class
// supplies the ellipse that the marker is drawn around.
class CEllipseBody : public CCreatureAnimation {
public:
    CEllipseBody() { m_rEllipse = CRectangle{-16, -12, 16, 12}; }
};

// The bounds of the pixels whose green is above 200; right < left when there are none.
struct SInk {
    // The bounds start inside out, so the first pixel found sets all four through min and max.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    // Means something only once a pixel was found, so the tests check left <= right before they
    // use a middle.
    int MiddleX() const { return (left + right) / 2; }
    int MiddleY() const { return (top + bottom) / 2; }
};

class OverheadDrawing : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        // Saved before anything else because the mode is a global that the tests change; TearDown
        // puts it back.
        m_nOldMode = g_nEngineMode;
        ASSERT_TRUE(test::WriteFile(m_install / "override/BOOKMANI.ttf",
                                    test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")));
        ASSERT_TRUE(test::WriteFile(m_install / "override/FLOATTXT.ttf",
                                    test::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf")));
        // Built with the same 16 and 12 as the body's ellipse, so the ring in the picture and the
        // rectangle around the creature agree in size.
        const std::vector<uint8_t> pick = MakePickMarkerCell(16, 12);
        ASSERT_TRUE(test::WriteFile(m_install / "override/WMPICKL.bam", std::string(pick.begin(), pick.end())));
        ASSERT_TRUE(Start());
        MatchPixelLayout();

        // argv wants writable characters, which a string literal is not, and a null after its last
        // entry.
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_area = std::make_unique<CGameArea>();
        // The game gets a plain pointer while the fixture keeps ownership, so TearDown must empty
        // this slot before the area is destroyed.
        Game().m_apAreas[0] = m_area.get();
        Game().m_nVisibleArea = 0;
        Game().m_bFogSwitch = 0;
        CVelmora& view = m_area->m_cViewport;
        view.m_pSurface = &m_display;
        view.m_nAreaWidth = 640;
        view.m_nAreaHeight = 480;
        m_area->m_cSightMap.Initialize(m_area.get());

        m_creature = std::make_unique<CGameSprite>();
        int32_t id = -1;
        // Texts are given their owner as an id, so the creature has to be in the table. The table
        // too holds a plain pointer, and the entry must go before the creature does.
        GetObjectIdTable().Add(id, m_creature.get());
        m_creature->m_pArea = m_area.get();
        m_creature->m_animation.m_pAnimation = std::make_unique<CEllipseBody>();
    }
    // Takes things down against the order of their building: the texts while their area exists,
    // the table entry while the creature's id can still be read, the area slot before the area,
    // and the base fixture last.
    void TearDown() override {
        m_area->m_lOverheadTexts.DeleteAllObjects();
        GetObjectIdTable().Remove(m_creature->m_id);
        m_creature.reset();
        Game().m_apAreas[0] = nullptr;
        m_area.reset();
        m_app.reset();
        g_nEngineMode = m_nOldMode;
        test::GLTest::TearDown();
    }
    CVelGame& Game() { return *m_app->GetGame(); }
    // Counts pixels that are not black in rows top up to but not including bottom, over the full
    // width. The mask leaves the top byte out, so alpha alone does not count as lit.
    static int Lit(const std::vector<uint32_t>& frame, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < kWidth; ++x) n += (At(frame, x, y) & 0xFFFFFF) != 0;
        return n;
    }

    // Looks at green alone, which finds white and pure green letters but passes over dim edges and
    // over colours without green. Some tests use that to tell which colour was drawn.
    static SInk Inked(const std::vector<uint32_t>& frame) {
        SInk ink;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (G(At(frame, x, y)) > 200) {
                    ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    }

    int m_nOldMode = 1;
    CDisplayMode m_display;
    std::unique_ptr<CVastelHollin> m_app;
    std::unique_ptr<CGameArea> m_area;
    std::unique_ptr<CGameSprite> m_creature;
};

TEST_F(OverheadDrawing, ATextStandsNinetyPixelsAboveItsCreature) {
    g_nEngineMode = 1;
    // The view shows the world's top 128 rows; the window the first 64 of them.
    CVelmora& view = m_area->m_cViewport;
    view.m_rView = CRectangle{0, 0, kWidth, 128};
    view.m_ptDrawnOrigin = CPosition{0, 0};
    // Row 100 is inside the view's 128 rows but below the window's 64; only the text, 90 pixels
    // higher, falls where the frame can show it.
    m_creature->m_pos = CPosition{32, 100};
    // Allocated with new and handed to the area; TearDown frees it through the area's list of
    // overhead texts.
    auto* text = new COverheadText(CTextString("Hm"), -1, -1, m_creature->m_id, 0xFFFFFF, 0, 0);
    ASSERT_EQ(m_area->AddOverheadText(text, false, false), 0);

    // Update is what places the text, so a Render before it must leave the frame empty.
    text->Render();
    EXPECT_EQ(Lit(ReadFrame(), 0, kHeight), 0) << "not placed yet";
    text->Update();
    ASSERT_EQ(text->m_bPlaced, 1);
    text->Render();
    std::vector<uint32_t> frame = ReadFrame();
    // Its box top is 100 - 90 = 10; nothing of it above, and white letters centred on x 32.
    EXPECT_EQ(Lit(frame, 0, 10), 0);
    const int lit = Lit(frame, 10, kHeight);
    EXPECT_GT(lit, 20);
    int left = kWidth, right = -1;
    for (int y = 10; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (G(At(frame, x, y)) > 200) left = std::min(left, x), right = std::max(right, x);
    ASSERT_LE(left, right);
    EXPECT_NEAR((left + right) / 2, 32, 3);
    EXPECT_EQ(R(At(frame, (left + right) / 2, 30)), B(At(frame, (left + right) / 2, 30))) << "in its grey scale";

    // An inactive owner hides it; a rising text draws higher.
    m_creature->m_bActive3 = 0;
    text->Render();
    EXPECT_EQ(Lit(ReadFrame(), 0, kHeight), 0);
    m_creature->m_bActive3 = 1;
    // The box top moves to 100 - 90 - 5 = 5, so ink appears in rows 5 to 9, which were empty
    // before.
    text->m_fRise = 5.0f;
    text->Render();
    frame = ReadFrame();
    EXPECT_GT(Lit(frame, 5, 10), 0);
}

// Render does two jobs, chosen by its second argument: with a surface it only queues the text's id
// on the area's one-frame list, and with null it draws.
TEST_F(OverheadDrawing, AFloatingTextWaitsForTheOneFramePassAndIsDrawnCentredOnItsPoint) {
    g_nEngineMode = 1;
    CVelmora& view = m_area->m_cViewport;
    view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    view.m_ptDrawnOrigin = CPosition{0, 0};
    CGameFloatingText* text =
        CGameFloatingText::Create(m_area.get(), CPosition{32, 40}, 0, 20, 10, CTextString("Hm"), false, -1, 0, 0);
    ASSERT_NE(text, nullptr);

    // The pass over the layers only puts it on the one-frame list, once however often it asks.
    text->Render(m_area.get(), &m_display);
    text->Render(m_area.get(), &m_display);
    EXPECT_EQ(Lit(ReadFrame(), 0, kHeight), 0);
    ASSERT_EQ(m_area->m_lOneFrame.GetCount(), 1);
    EXPECT_EQ(LayerId(m_area->m_lOneFrame.GetHead()), text->m_id);
    // Emptied by hand, as the test itself plays the one-frame pass by calling Render with null.
    m_area->m_lOneFrame.RemoveAll();

    // The one-frame pass draws it, in white, centred on its point.
    text->Render(m_area.get(), nullptr);
    const SInk plain = Inked(ReadFrame());
    ASSERT_LE(plain.left, plain.right) << "drawn in white";
    EXPECT_NEAR(plain.MiddleX(), 32, 3);
    // The letters of "Hm" have nothing below the baseline, so their middle need not be the middle
    // of the line; the height gets 6 pixels of play, the width 3.
    EXPECT_NEAR(plain.MiddleY(), 40, 6);
    const CRectangle words = text->GetWordsRect();
    EXPECT_LE(words.left, plain.left);
    EXPECT_GE(words.right, plain.right);

    // Zoomed far out nothing is drawn; a zoom of 0 draws as a zoom of 1 would.
    struct Case {
        float zoom;
        bool drawn;
    };
    // The limit lies above 1.4 and no higher than 1.5.
    for (const Case c : {Case{1.5f, false}, Case{1.4f, true}, Case{0.0f, true}}) {
        SCOPED_TRACE(c.zoom);
        view.m_fZoom = c.zoom;
        text->Render(m_area.get(), nullptr);
        const SInk ink = Inked(ReadFrame());
        EXPECT_EQ(ink.left <= ink.right, c.drawn);
    }
    view.m_fZoom = 0.0f;
    text->Render(m_area.get(), nullptr);
    const SInk zero = Inked(ReadFrame());
    // The loop only asked whether anything was drawn; the same left and top as the first drawing
    // show that a zoom of 0 also leaves the place unchanged.
    EXPECT_EQ(zero.left, plain.left);
    EXPECT_EQ(zero.top, plain.top);
    view.m_fZoom = 1.0f;

    // Its point outside the view: nothing.
    text->m_pos = CPosition{32, kHeight + 40};
    text->Render(m_area.get(), nullptr);
    EXPECT_EQ(Lit(ReadFrame(), 0, kHeight), 0);
    text->RemoveFromArea();
}

TEST_F(OverheadDrawing, InModeThreeACreaturesTextIsDrawnOverItAndTheKindOneTextInTheMiddle) {
    g_nEngineMode = 3;
    CVelmora& view = m_area->m_cViewport;
    view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    // The lines end 90 pixels above the feet.
    m_creature->m_pos = CPosition{32, 140};
    // The mode-3 colour has no green in it, so Inked would find nothing if the text were drawn in
    // that colour.
    CGameFloatingText* owned = CGameFloatingText::Create(m_area.get(), CPosition{32, 140}, 0, 20, 7, CTextString("Hm"),
                                                         false, m_creature->m_id, 0, 0x0000FF);
    ASSERT_NE(owned, nullptr);
    owned->Render(m_area.get(), nullptr);
    const std::vector<uint32_t> frame = ReadFrame();
    const SInk over = Inked(frame);
    ASSERT_LE(over.left, over.right) << "drawn in the lines' own white, not the mode-3 colour";
    EXPECT_NEAR(over.MiddleX(), 32, 3);
    // The feet at row 140 are outside the 64 rows of the view, yet the text shows, since its lines
    // end at 140 - 90 = 50.
    EXPECT_LE(over.bottom, 140 - 90);
    EXPECT_GE(over.top, 140 - 90 - 30);
    EXPECT_EQ(Lit(frame, 140 - 90 + 2, kHeight), 0);
    const CRectangle lines = owned->GetWordsRect();
    EXPECT_EQ(lines.bottom, 140 - 90);
    // An owner standing in another area is not drawn over here.
    CGameArea elsewhere;
    // The creature is still found by its id; only its area differs. The pointer is set back below,
    // before the local area goes out of scope.
    m_creature->m_pArea = &elsewhere;
    owned->Render(m_area.get(), nullptr);
    EXPECT_EQ(Lit(ReadFrame(), 0, kHeight), 0);
    m_creature->m_pArea = m_area.get();
    owned->RemoveFromArea();

    // A kind-1 text at a point stands in the middle of the view, in its mode-3 colour.
    CGameFloatingText* unique = CGameFloatingText::Create(m_area.get(), CPosition{8, 8}, 0, 20, 7, CTextString("Hm"),
                                                          false, -1, 1, 0x00FF00);
    ASSERT_NE(unique, nullptr);
    unique->Render(m_area.get(), nullptr);
    const SInk middle = Inked(ReadFrame());
    ASSERT_LE(middle.left, middle.right);
    EXPECT_NEAR(middle.MiddleX(), 32, 3);
    EXPECT_NEAR(middle.MiddleY(), 32, 6);
    EXPECT_GT(unique->m_nCachedWidth, 0);
    int white = 0;
    const std::vector<uint32_t> shown = ReadFrame();
    for (const uint32_t pixel : shown) white += G(pixel) > 200 && R(pixel) > 100;
    EXPECT_EQ(white, 0) << "green, not white";
    // Removing the current kind-1 text also sets s_nCurrentUniqueId back to -1, so no later test
    // meets its id.
    unique->RemoveFromArea();
}

// DrawForCreature turns the marker's colour into a sequence number, kept in m_nPaletteIndex, and
// draws that sequence of the pick picture around the creature's ellipse.
TEST_F(OverheadDrawing, TheModeThreeMarkerDrawsThePickCellSequenceOfItsColour) {
    g_nEngineMode = 3;
    CVelmora& view = m_area->m_cViewport;
    view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    m_creature->m_pos = CPosition{32, 32};
    struct Case {
        uint32_t colour;
        int sequence;
    };
    for (const Case c : {Case{0xFFFF, 5}, Case{0x8000, 0}, Case{0x2000FF, 1}}) {
        SCOPED_TRACE(c.sequence);
        CSelectionMarker& marker = m_creature->m_selectionMarker;
        marker.m_rgbColor = c.colour;
        marker.DrawForCreature(&m_display, *m_creature);
        EXPECT_EQ(marker.m_nPaletteIndex, c.sequence);
        const std::vector<uint32_t> frame = ReadFrame();
        // The ring is compared with the picture's own colour for that sequence, not with the
        // marker colour in the case. Red is in the low byte.
        const uint32_t want = PickMarkerColour(c.sequence);
        // The ring's left edge, 15 pixels out, and its empty middle.
        const uint32_t ring = At(frame, 32 - 15, 32);
        EXPECT_NEAR(R(ring), int(want & 0xFF), 2);
        EXPECT_NEAR(G(ring), int((want >> 8) & 0xFF), 2);
        EXPECT_NEAR(B(ring), int((want >> 16) & 0xFF), 2);
        EXPECT_EQ(At(frame, 32, 32) & 0xFFFFFF, 0u);
        EXPECT_EQ(At(frame, 32 - 18, 32) & 0xFFFFFF, 0u) << "nothing outside the ring's rectangle";
    }
}

}  // namespace
