// Fog of war over the area's view, the black bands at the area's edges and the travel arrows.
#include <bit>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "media/video/draw_primitives.h"
#include "media/video/render.h"
#include "resources/objects/resource_types.h"
#include "ui/menus/menu_stack.h"
#include "world/view/fog_drawing.h"
#include "world/paths/path_grid.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"
#include "world/velmora_game.h"

// The top byte is alpha: full, half and none. SetFogColours rewrites the low 24 bits and leaves
// alpha alone, so the three values share one tint and a triangle running from fog to clear changes
// only in opacity.
uint32_t g_rgbFogOpaque = 0xFF000000;
uint32_t g_rgbFogHalf = 0x80000000;
uint32_t g_rgbFogClear = 0x00000000;

namespace {

constexpr uint32_t kFogColour = 0x030103;
// Width of an edge band in pixels, measured inward from the outer side of the border tile.
constexpr int32_t kBand = 16;
// GetTravelEdgeMarkers compares this with a cell's cost. That works only because kClassTable gives
// each class its own number as cost; changing entry 14, or giving another class the cost 14, would
// break the test.
constexpr int16_t kTravelClass = 14;
constexpr int kMarkerSequence = 34;
// Distance in pixels by which markers at the right and bottom are pulled back from the edge, so
// that they are drawn inside it.
constexpr int32_t kMarkerInset = 40;
constexpr const char* kActionBarMenu = "WORLD_ACTIONBAR";
// Every class costs its own number: the cost is the class the cell counts as.
constexpr uint8_t kClassTable[CPathGrid::kTerrainClasses] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Without a game a view draws what its map says.
bool GameFogOn() {
    const CVelGame* game = Game();
    return game == nullptr || game->m_bFogOfWar != 0;
}

// With 0x030103 the three globals become 0xFF030103, 0x80030103 and 0x00030103. The clear colour
// needs the tint too, or the blend would drift towards another colour as it fades.
void SetFogColours(uint32_t colour) {
    for (uint32_t* c : {&g_rgbFogOpaque, &g_rgbFogHalf, &g_rgbFogClear}) *c = (*c & 0xFF000000u) | (colour & 0xFFFFFFu);
}

// Untextured blended triangles with per-vertex colours, the render state kept around them.
struct SFogState {
    // The push must come before the changes, since the destructor's pop brings back what was
    // pushed. Keep one instance per scope and don't copy it: a copy would pop a second time
    // without having pushed.
    SFogState() {
        RenderPushState();
        RenderSetColor(0xFFFFFFFFu);
        RenderDisable(kRenderTexture2D);
        RenderEnable(kRenderBlend);
        RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
    }
    ~SFogState() { RenderPopState(); }
};

// A band along one side of a rectangle: black at the outer edge, clear at the inner one.
enum class EEdge { kTop, kLeft, kRight, kBottom };
void DrawBand(const CRectangle& r, EEdge edge) {
    // Corners run top left, bottom left, bottom right, top right. The colour indices in the switch
    // and the triangle indices below rely on this order.
    const CPosition p[4] = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    constexpr uint32_t kBlack = 0xFF000000u, kClear = 0x00000000u;
    uint32_t c[4] = {kClear, kClear, kClear, kClear};
    switch (edge) {
    case EEdge::kTop: c[0] = c[3] = kBlack; break;
    case EEdge::kLeft: c[0] = c[1] = kBlack; break;
    case EEdge::kRight: c[2] = c[3] = kBlack; break;
    case EEdge::kBottom: c[1] = c[2] = kBlack; break;
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2 cover the rectangle, and the
    // vertex colours are interpolated across them.
    constexpr uint16_t kIndices[6] = {0, 1, 2, 0, 2, 3};
    DrawIndexedTriangles(c, p, kIndices, 6, 0, 0);
}

// Runs of travel cells along one walk of cells; each run reports its first and last cell.
struct SRunWalk {
    // First cell of the run now open, or -1 when none is; cell numbers therefore must not be
    // negative.
    int32_t first = -1;
    // A run is reported only when a cell that is not travel follows it: with cells 4 to 7 travel,
    // the call for cell 8 emits (4, 7). The caller must close a run still open when its walk ends.
    template <typename TEmit>
    void Step(int32_t cell, bool travel, TEmit emit) {
        if (travel && first < 0) first = cell;
        if (!travel && first >= 0) {
            emit(first, cell - 1);
            first = -1;
        }
    }
};

}  // namespace

// Each of the low four mask bits fogs one corner: bit 0 top left, bit 1 bottom left, bit 2 bottom
// right, bit 3 top right. The caller must have blending set up, as SFogState does, because only
// triangles are issued here.
void DrawFogQuarter(const CRectangle& rect, uint32_t fog, uint32_t clear, uint8_t mask) {
    mask &= 0x0F;
    const int n = std::popcount(unsigned(mask));
    if (n == 0) return;
    // Point 0 is the centre, points 1 to 4 are the corners in mask bit order, and point 5 repeats
    // the first corner to close the fan.
    const CPosition points[6] = {{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2},
                                 {rect.left, rect.top},
                                 {rect.left, rect.bottom},
                                 {rect.right, rect.bottom},
                                 {rect.right, rect.top},
                                 {rect.left, rect.top}};
    uint32_t colours[6];
    // The centre sides with the majority: clear when one corner is fogged, fogged when three are.
    // The odd corner thus fades out within its own part of the quarter, whichever corner it is.
    colours[0] = n == 3 ? fog : clear;
    // Mask 3, for example, fogs the top left and bottom left corners, which gives a fade from the
    // left side to the right.
    for (int k = 0; k < 4; ++k) colours[1 + k] = mask >> k & 1 ? fog : clear;
    colours[5] = colours[1];
    if (n == 1 || n == 3) {
        constexpr uint16_t kFan[12] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5};
        DrawIndexedTriangles(colours, points, kFan, 12, 0, 0);
    } else {
        // Two or four fogged corners need no centre point. With mask 15 all four vertices have the
        // fog colour and the quarter is filled evenly.
        constexpr uint16_t kPair[6] = {1, 2, 3, 1, 3, 4};
        DrawIndexedTriangles(colours, points, kPair, 6, 0, 0);
    }
}

// The four codes belong to the top left, top right, bottom left and bottom right quarters, in that
// order. In each code the high four bits are the unseen corners and the low four the unexplored
// ones, both in DrawFogQuarter's bit order.
void DrawFogQuad(int32_t x, int32_t y, const CRectangle& clip, const uint8_t (&codes)[4], int32_t width,
                 int32_t height, bool halfFog) {
    if (!GameFogOn()) return;
    SetFogColours(kFogColour);
    const int32_t w = width / 2, h = height / 2;
    // The right and lower quarters end at x + width and y + height instead of at twice the half,
    // so an odd size leaves no uncovered strip.
    const CRectangle quarters[4] = {{x, y, x + w, y + h},
                                    {x + w, y, x + width, y + h},
                                    {x, y + h, x + w, y + height},
                                    {x + w, y + h, x + width, y + height}};
    for (int i = 0; i < 4; ++i) {
        const CRectangle& q = quarters[i];
        // Only quarters wholly outside the clip rectangle, or just touching it, are dropped; one
        // that is partly inside is passed on at full size.
        if (q.right <= clip.left || q.left >= clip.right || q.bottom <= clip.top || q.top >= clip.bottom) continue;
        const uint8_t t = codes[i];
        const uint8_t unseen = uint8_t(t >> 4), unexplored = uint8_t(t & 0x0F);
        // Half fog goes down first and opaque fog over it. Code 0x31 shades both left corners by
        // half, then covers the top left one fully. With 0x33 the two masks match, so the half
        // layer would lie under the same opaque corners and is left out.
        if (halfFog && t > 15 && unseen != unexplored) DrawFogQuarter(q, g_rgbFogHalf, g_rgbFogClear, unseen);
        if (unexplored != 0) DrawFogQuarter(q, g_rgbFogOpaque, g_rgbFogClear, unexplored);
    }
}

// A nonzero offset is the visible part of a tile cut by the view's edge, so the tile starts before
// the view: with 64-pixel tiles an offset of 20 gives left - 44. An offset of zero means that the
// tile starts exactly at the edge.
CPosition CVelmora::FirstTileScreenPoint() const {
    return CPosition{m_rView.left + (m_ptFirstTileOffset.x != 0 ? m_ptFirstTileOffset.x - kTileSize : 0),
                     m_rView.top + (m_ptFirstTileOffset.y != 0 ? m_ptFirstTileOffset.y - kTileSize : 0)};
}

void CVelmora::DrawFogOfWar(CDisplayMode* surface, const CSightMap& sightMap) {
    // A quiet frame (a harness run's frame that no screenshot waits for) draws nothing, and the fog
    // is drawing alone: its quads, a tenth of such a run's time, would be built to be dropped.
    if (!m_bFogOfWar || surface == nullptr || m_pTileMap == nullptr || RenderIsQuiet()) return;
    const CRectangle& range = m_rVisibleTiles;
    // A negative start marks a range with no tiles to draw, and it would also give negative tile
    // indices below.
    if (range.left < 0 || range.top < 0) return;
    // Created after the early returns, so they leave the render state alone; it is restored when
    // the method ends.
    const SFogState state;
    const CPosition first = FirstTileScreenPoint();
    for (int32_t row = range.top; row <= range.bottom; ++row)
        for (int32_t column = range.left; column <= range.right; ++column) {
            const int32_t index = column + row * m_nTileMapWidth;
            STileMapEntry cell;
            if (!m_pTileMap->GetTileEntryRecord(0, index, cell)) continue;
            uint8_t codes[4] = {0, 0, 0, 0};
            sightMap.GetTileFogCodes(index, m_nTileMapWidth, codes);
            // Positions count from the origin tile, not from the start of the range, so the range
            // may begin at another tile and still land in the right place.
            DrawFogQuad(first.x + (column - m_ptOriginTile.x) * kTileSize,
                        first.y + (row - m_ptOriginTile.y) * kTileSize, m_rView, codes, kTileSize, kTileSize, true);
        }
}

void CVelmora::RenderAreaBorder(CDisplayMode* surface, const CSightMap&) {
    const bool blackSpace = velmora::ShowBlackSpace() || velmora::ZoomedOutMapMode();
    // The bottom band is asked for separately while the action bar is on the menu stack and the
    // interface is not hidden.
    const bool actionBar = UIIsMenuOnStack(kActionBarMenu) && !UIIsInterfaceHidden();
    DrawBorderBands(surface, blackSpace, actionBar);
}

// blackSpace asks for bands on all four sides, bottomBand for the lower one alone. Only tiles in
// the area's outermost rows and columns get a band, and a corner tile can get two.
void CVelmora::DrawBorderBands(CDisplayMode* surface, bool blackSpace, bool bottomBand) {
    if (surface == nullptr || m_pTileMap == nullptr || (!blackSpace && !bottomBand)) return;
    const CRectangle& range = m_rVisibleTiles;
    if (range.left < 0 || range.top < 0) return;
    const SFogState state;
    const CPosition first = FirstTileScreenPoint();
    for (int32_t row = range.top; row <= range.bottom; ++row)
        for (int32_t column = range.left; column <= range.right; ++column) {
            STileMapEntry cell;
            if (!m_pTileMap->GetTileEntryRecord(0, column + row * m_nTileMapWidth, cell)) continue;
            const int32_t x = first.x + (column - m_ptOriginTile.x) * kTileSize;
            const int32_t y = first.y + (row - m_ptOriginTile.y) * kTileSize;
            if (blackSpace) {
                if (row == 0) DrawBand(CRectangle{x, y, x + kTileSize, y + kBand}, EEdge::kTop);
                if (column == 0) DrawBand(CRectangle{x, y, x + kBand, y + kTileSize}, EEdge::kLeft);
                if (column == m_nTileMapWidth - 1)
                    DrawBand(CRectangle{x + kTileSize - kBand, y, x + kTileSize, y + kTileSize}, EEdge::kRight);
            }
            // No flag is tested here because the check at the top returns when both are off;
            // either one is enough for the lower band.
            if (row == m_nTileMapHeight - 1)
                DrawBand(CRectangle{x, y + kTileSize - kBand, x + kTileSize, y + kTileSize}, EEdge::kBottom);
        }
}

// Collects one screen point for each run of travel cells along the sides of the area that are in
// view. Whatever the list held before is dropped.
void CVelmora::GetTravelEdgeMarkers(CPathGrid& searchMap, std::vector<CPosition>& out) const {
    out.clear();
    const auto travel = [&](int32_t column, int32_t row) {
        // GetCellCost needs this argument, but its result is not used.
        int16_t used = 0;
        return searchMap.GetCellCost(CPosition{column, row}, kClassTable, used, false) == kTravelClass;
    };
    const int32_t firstColumn = m_ptOriginTile.x, lastColumn = m_ptOriginTile.x + m_nVisibleColumns - 1;
    const int32_t firstRow = m_ptOriginTile.y, lastRow = m_ptOriginTile.y + m_nVisibleRows - 1;
    // Screen position of the area's right edge: with the view at 0, an area 2560 wide and a drawn
    // origin of 1920, it is 640.
    const int32_t areaRight = m_rView.left + m_nAreaWidth - m_ptDrawnOrigin.x;
    const int32_t areaBottom = m_rView.top + m_nAreaHeight - m_ptDrawnOrigin.y;
    // Gives the cell boundary nearest the run's middle. Cells 4 to 7 give 6, and 6 x 16 = 96,
    // halfway between pixels 64 and 128.
    const auto centre = [](int32_t first, int32_t last) { return (first + last + 1) / 2; };

    // Along a row: four 16-pixel cells per tile column.
    const auto walkRow = [&](int32_t row, int32_t y) {
        SRunWalk walk;
        const auto emit = [&](int32_t a, int32_t b) {
            out.push_back(CPosition{centre(a, b) * CPathGrid::kCellWidth - m_ptDrawnOrigin.x, y});
        };
        int32_t cell = 4 * firstColumn;
        for (int32_t c = firstColumn; c <= lastColumn; ++c)
            for (cell = 4 * c; cell < 4 * c + 4; ++cell) walk.Step(cell, travel(cell, row), emit);
        // Closes a run that reaches the end of the visible cells; without this it would get no
        // marker.
        if (walk.first >= 0) emit(walk.first, cell);
    };
    // Down a column: five 12-pixel cells per tile row from (r x 64) / 12.
    const auto walkColumn = [&](int32_t column, int32_t x, int32_t closingX) {
        SRunWalk walk;
        const auto emit = [&](int32_t a, int32_t b, int32_t at) {
            out.push_back(CPosition{at, centre(a, b) * CPathGrid::kCellHeight - m_ptDrawnOrigin.y});
        };
        int32_t cell = 0;
        for (int32_t r = firstRow; r <= lastRow; ++r) {
            // Rows 1, 2 and 3 start at cells 5, 10 and 16. Dividing afresh for each row keeps the
            // cells in step with the tiles, and a cell passed over between two rows does not end a
            // run.
            const int32_t start = r * kTileSize / CPathGrid::kCellHeight;
            for (cell = start; cell < start + 5; ++cell)
                walk.Step(cell, travel(column, cell), [&](int32_t a, int32_t b) { emit(a, b, x); });
        }
        if (walk.first >= 0) emit(walk.first, cell, closingX);
    };

    if (firstRow == 0) walkRow(0, 1);
    // The last grid row is walked only when the visible rows reach the end of the map; the right
    // side below uses the same test on columns.
    if (m_ptOriginTile.y + m_nVisibleRows >= m_nTileMapHeight)
        walkRow(searchMap.m_nGridHeight - 1, areaBottom - kMarkerInset);
    if (m_ptOriginTile.x + m_nVisibleColumns >= m_nTileMapWidth)
        walkColumn(searchMap.m_nGridWidth - 1, m_rView.right - kMarkerInset, areaRight - kMarkerInset);
    if (firstColumn == 0) walkColumn(0, m_rView.left, m_rView.left);
}

void CVelmora::DrawTravelEdgeMarkers(CDisplayMode* surface, CPathGrid& searchMap) {
    if (surface == nullptr) return;
    std::vector<CPosition> markers;
    GetTravelEdgeMarkers(searchMap, markers);
    // Leaves before the cursor image is created, so a view with no travel edge costs no resource
    // work.
    if (markers.empty()) return;
    const CGameOptions* options = velmora::Options();
    const bool doubleSize = options != nullptr && options->m_bUseDoubleSizeCursors != 0;
    CCellImage marker(CResourceName(doubleSize ? "CURS2X" : "CURSORS"));
    // Without the animation or any frame in the sequence there is nothing to draw, and the markers
    // are skipped.
    if (marker.GetAnimation() == nullptr || marker.GetSequenceFrameCount(kMarkerSequence) == 0) return;
    marker.SetSequence(kMarkerSequence);
    marker.SetFrame(0);
    for (const CPosition& p : markers) marker.RenderInRect(p.x, p.y, m_rView, nullptr, 0, 0, -1);
}
