// The selection marker's colour on a real creature of a real area: the allegiance table, the
// options, the colour states and the hover pulse; the marker layers' creature tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "rules/creature_stats.h"
#include "world/objects/game_marker_layer.h"
#include "world/paths/sight_map.h"
#include "world/objects/selection_marker.h"

namespace {

// Places one creature in an area, sets the creature, area and game fields that feed its selection
// marker, and compares the results with literal values. The colour tests go through Colour(),
// which runs one update and returns the stored colour; the drawing tests call Draw or Render with
// a null surface and read the fields left behind. The engine mode is a global, so tests that
// depend on it set it first. Colours hold red in the low byte: 0xFFFF is yellow.
class SelectionMarkerTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_area = NewArea(0, "AR0300");
        Game().m_nVisibleArea = 0;
        m_creature = NewCreature();
        ASSERT_TRUE(m_creature->AddToArea(m_area, CPosition{300, 300}, 0, 0));
        // With -1 in both hover ids the creature does not count as hovered; its own id in either
        // would bring in the pulse.
        m_area->m_iHoverObject = -1;
        m_area->m_iHoverLinked = -1;
    }
    // Each call is a whole update: besides the colour it can change the palette index, the pulse
    // flag and the countdowns.
    uint32_t Colour() {
        m_creature->m_selectionMarker.UpdateColor(*m_creature);
        return m_creature->m_selectionMarker.m_rgbColor;
    }
    CGameArea* m_area = nullptr;
    CGameSprite* m_creature = nullptr;
};

TEST_F(SelectionMarkerTest, TheAllegianceTable) {
    struct Case {
        int mode;
        uint8_t allegiance;
        bool uncontrolled, selected, circles, battle;
        uint8_t gradient;
        uint32_t colour;
        int index;  // -1: unchanged (left at 9)
    };
    // Uncontrolled beats selected: allegiance 2 with both gives 0xFFFF. Allegiances 28 and 29 mark
    // a boundary that being selected does not hide. A selected creature of allegiance 2 takes the
    // gradient in mode 1 with the option on and no battle; changing any one of these gives 0xFA00.
    const Case cases[] = {
        {1, 201, true, false, true, false, 0, 0xFFFF, 5},
        {1, 201, false, false, true, false, 0, 0x8000, 0},
        {1, 253, false, false, true, false, 0, 0xC66473, 2},
        {1, 253, true, false, true, false, 0, 0xFFFF, 5},
        {1, 202, false, false, true, false, 0, 0xFFFF40, 2},
        {1, 255, false, false, true, false, 0, 0x2000FF, 1},
        {1, 100, false, false, true, false, 0, 0xFFFF40, 2},
        {1, 100, true, false, true, false, 0, 0xFFFF, 5},
        {1, 29, false, true, true, false, 0, 0xFFFF40, 2},
        {1, 28, false, true, true, false, 0, 0x2000FF, 1},
        {1, 2, true, true, true, false, 0, 0xFFFF, 5},
        // Selected: grey 76 from the black gradient with the option on, 0xFA00 with it off.
        {1, 2, false, true, true, false, 255, 0x4C4C4C, -1},
        {1, 2, false, true, false, false, 255, 0xFA00, 3},
        {1, 2, false, true, true, true, 255, 0xFA00, 3},
        {3, 2, false, true, true, false, 255, 0xFA00, 3},
        // Not selected but one's own: four fifths of the gradient, or the plain green.
        {1, 2, false, false, true, false, 74, 0xCCCCCC, -1},
        {1, 2, false, false, false, false, 74, 0x8000, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        g_nEngineMode = c.mode;
        m_creature->m_objectSpecifier.m_EA = c.allegiance;
        m_creature->m_bMoraleFailure = c.uncontrolled ? 1 : 0;
        m_creature->m_bSelected = c.selected ? 1 : 0;
        Game().m_options.m_bColorCircles = c.circles ? 1 : 0;
        Game().m_options.m_nCombatUI = 2;
        m_area->m_nBattleTimer = c.battle ? 10 : -45;
        m_creature->m_colors[2] = c.gradient;
        // No row expects index 9, so it shows when the update leaves the index alone. The marker
        // outlives the row, hence the reset each time.
        m_creature->m_selectionMarker.m_nPaletteIndex = 9;
        EXPECT_EQ(Colour(), c.colour);
        EXPECT_EQ(m_creature->m_selectionMarker.m_nPaletteIndex, c.index < 0 ? 9 : c.index);
        EXPECT_EQ(m_creature->m_selectionMarker.m_bPulse, 0);
    }
}

TEST_F(SelectionMarkerTest, UncontrolledByTheStateWordAndAShortTimerGivesPulsingWhite) {
    g_nEngineMode = 1;
    m_creature->m_objectSpecifier.m_EA = 201;
    CCreatureStats& stats = m_creature->GetActiveStats();
    stats.m_dwStateFlags = 0x4;
    EXPECT_EQ(Colour(), 0xFFFFu);
    stats.m_dwStateFlags = 0x2;
    EXPECT_EQ(Colour(), 0x8000u) << "0x2 counts only with the second morale flag";
    m_creature->m_bMoraleFailureSecond = 1;
    EXPECT_EQ(Colour(), 0xFFFFu);
    stats.m_dwStateFlags = 0;

    m_creature->m_shortTimer = 3;
    // 7 is a mark: the timer's white sets the pulse flag but leaves the palette index as it was.
    m_creature->m_selectionMarker.m_nPaletteIndex = 7;
    EXPECT_EQ(Colour(), 0xFFFFFFu);
    EXPECT_EQ(m_creature->m_selectionMarker.m_bPulse, 1);
    EXPECT_EQ(m_creature->m_selectionMarker.m_nPaletteIndex, 7);
    m_creature->m_shortTimer = 0;

    // Three updates on a countdown of 2: it reaches 0 and the extra update does not take it below.
    m_creature->m_selectionMarker.m_countdown[0] = 2;
    Colour();
    Colour();
    Colour();
    EXPECT_EQ(m_creature->m_selectionMarker.m_countdown[0], 0);
}

TEST_F(SelectionMarkerTest, TheColourStatesAndTheHoverPulse) {
    g_nEngineMode = 1;
    m_creature->m_objectSpecifier.m_EA = 255;
    Game().m_nGreyscaleCounter = 5;
    EXPECT_EQ(Colour(), 0x474747u) << "(255 + 0 + 32) / 4 in each channel";
    Game().m_nExemptCreatureId = m_creature->m_id;
    EXPECT_EQ(Colour(), 0x2000FFu) << "the freeze's own creature keeps its colour";
    // The exemption and the grey counter are both put back, so the next colour comes from the tint
    // counter.
    Game().m_nExemptCreatureId = -1;
    Game().m_nGreyscaleCounter = 0;
    Game().m_nTintCounter = 5;
    EXPECT_EQ(Colour(), 0x27475Cu) << "71 + 21, 71, 71 - 32";
    m_creature->GetActiveStats().m_bFreezeExempt = 1;
    EXPECT_EQ(Colour(), 0x2000FFu);
    m_creature->GetActiveStats().m_bFreezeExempt = 0;
    Game().m_nTintCounter = 0;

    m_area->m_iHoverObject = m_creature->m_id;
    // The pulse runs from black through the plain colour to white and back in 20 frames. Frame 3
    // is three fifths of the colour: red 255 * 3 / 5 = 153, blue 32 * 3 / 5 = 19. Frame 7 is two
    // fifths of the way to white: green 102, blue 32 + 223 * 2 / 5 = 121. Frame 17 mirrors frame
    // 3, but its blue is 20, because 32 - 32 * 2 / 5 truncates the part taken away.
    struct Pulse {
        int frame;
        uint32_t colour;
    };
    // 0x2000FF: red 255, green 0, blue 32.
    for (const Pulse p : {Pulse{0, 0x000000}, Pulse{20, 0x000000}, Pulse{10, 0xFFFFFF}, Pulse{3, 0x130099},
                          Pulse{7, 0x7966FF}, Pulse{17, 0x140099}}) {
        m_app->m_nFrameCounter = p.frame;
        EXPECT_EQ(Colour(), p.colour) << p.frame;
    }
    // Only the linked id names the creature now, and frame 0 gives black, which cannot be mistaken
    // for the plain 0x2000FF.
    m_area->m_iHoverObject = -1;
    m_area->m_iHoverLinked = m_creature->m_id;
    m_app->m_nFrameCounter = 0;
    EXPECT_EQ(Colour(), 0u) << "the linked object pulses too";
    g_nEngineMode = 3;
    EXPECT_EQ(Colour(), 0x2000FFu) << "no pulse in engine mode 3";
}

TEST_F(SelectionMarkerTest, ThePickPaletteOfAPlainMarkerInModeThree) {
    g_nEngineMode = 3;
    struct Case {
        uint32_t colour;
        uint8_t index;
    };
    CSelectionMarker marker;
    for (const Case c : {Case{0x8000, 0}, Case{0x2000FF, 1}, Case{0xFFFF40, 2}, Case{0xFA00, 3}, Case{0xFFFFFF, 4},
                         Case{0xFFFF, 5}, Case{0x123456, 5}}) {
        // The colour is written straight into the marker, so Draw has to find the index from it
        // without UpdateColor.
        marker.m_rgbColor = c.colour;
        marker.Draw(nullptr, m_area->m_cViewport, CPosition{10, 10}, 8, 6);
        EXPECT_EQ(marker.m_nPaletteIndex, c.index) << std::hex << c.colour;
    }
}

TEST_F(SelectionMarkerTest, TheClassicRingRecordFallsBackToItsOwnRadii) {
    g_nEngineMode = 1;
    Game().m_options.m_bClassicSelectionCircles = 1;
    CSelectionMarker marker;
    marker.UpdateStyleCount(0);
    // The centre is the position minus the drawn origin plus the view's corner: 150 - 100 + 5 = 55
    // and 130 - 100 + 7 = 37.
    m_area->m_cViewport.m_rView = CRectangle{5, 7, 805, 607};
    m_area->m_cViewport.m_ptDrawnOrigin = CPosition{100, 100};
    marker.Draw(nullptr, m_area->m_cViewport, CPosition{150, 130}, 0, 6);
    EXPECT_EQ(marker.m_ellipse.m_centreX, 55);
    EXPECT_EQ(marker.m_ellipse.m_centreY, 37);
    EXPECT_EQ(marker.m_ellipse.m_outerX, 17);
    EXPECT_EQ(marker.m_ellipse.m_outerY, 9);
    EXPECT_EQ(marker.m_ellipse.m_innerX, -2) << "from the given radius, not the fallback";
    // The given radius of 20 is kept now. Inner radii are the given ones less 2 across and less 1
    // down: 0 gave -2 above, 14 gives 13.
    marker.Draw(nullptr, m_area->m_cViewport, CPosition{150, 130}, 20, 14);
    EXPECT_EQ(marker.m_ellipse.m_outerX, 20);
    EXPECT_EQ(marker.m_ellipse.m_innerY, 13);
}

TEST_F(SelectionMarkerTest, TheBelowLayerDrawsOnlyActiveSeenCreaturesOfItsArea) {
    CSightMap& sight = m_area->m_cSightMap;
    sight.Initialize(m_area);
    // One bit per cell, rounded up to whole bytes and all set, so unexplored ground cannot be why
    // a creature is not drawn.
    sight.ImportExplored(std::vector<uint8_t>((sight.GetCellCount() + 7) / 8, 0xFF));
    CGameArea* other = NewArea(1, "AR0301");
    struct Case {
        const char* what;
        void (*set)(CGameSprite&, CGameArea*);
        bool drawn;
    };
    const Case cases[] = {
        {"seen and active", [](CGameSprite&, CGameArea*) {}, true},
        {"unseen", [](CGameSprite& c, CGameArea*) { c.m_nKindTimer = 0; }, false},
        {"off schedule", [](CGameSprite& c, CGameArea*) { c.m_bActiveBySchedule = 0; }, false},
        {"inactive", [](CGameSprite& c, CGameArea*) { c.m_bActive3 = 0; }, false},
        {"absent", [](CGameSprite& c, CGameArea*) { c.m_bActiveInArea = 0; }, false},
        {"in another area", [](CGameSprite& c, CGameArea* a) { c.m_pArea = a; }, false},
    };
    CGameMarkerLayer layer;
    layer.m_lCreatures.AddTail(LayerEntry(987654));  // stale: skipped
    layer.m_lCreatures.AddTail(LayerEntry(m_creature->m_id));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameSprite& k = *m_creature;
        // One creature serves all rows, so every condition is made true again before the row
        // breaks its own.
        k.m_nKindTimer = 20;
        k.m_bActiveBySchedule = k.m_bActive = k.m_bActive3 = k.m_bActiveInArea = 1;
        k.m_pArea = m_area;
        c.set(k, other);
        // 7 is a mark that drawing overwrites. The check asks for a changed value, not a
        // particular one, so it tells whether the marker was reached, not how the ellipse turned
        // out.
        k.m_bLastEllipseDrawn = 7;
        layer.Render(m_area, nullptr);
        EXPECT_EQ(k.m_bLastEllipseDrawn != 7, c.drawn);
    }
    // The last row left the creature in the other area. With that undone, only the hide flag can
    // keep the mark at 7.
    m_creature->m_pArea = m_area;
    m_creature->m_bLastEllipseDrawn = 7;
    m_area->m_bHideMarkers = 1;
    layer.Render(m_area, nullptr);
    EXPECT_EQ(m_creature->m_bLastEllipseDrawn, 7) << "hidden markers";
    m_area->m_bHideMarkers = 0;
    layer.m_lCreatures.RemoveAll();
}

}  // namespace
