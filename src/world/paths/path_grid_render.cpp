// The search map's debug drawings: terrain classes and dynamic flags over the area's view.
#include <algorithm>

#include "media/video/draw_primitives.h"
#include "media/image/resource_bitmap.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"

// A result of 0 means "draw nothing": it covers a missing bitmap or palette, a cell off the map
// and an index beyond the colour count. GetDebugRects skips such cells.
uint32_t CPathGrid::GetTerrainDebugColor(const CPosition& cell) {
    const CResourceBitmap* bitmap = GetBitmap();
    if (bitmap == nullptr || !ContainsCell(cell)) return 0;
    const int index = PixelAt(cell.x, cell.y);
    const uint8_t* palette = bitmap->GetPalette();
    if (palette == nullptr || index >= bitmap->GetColorCount()) return 0;
    // Palette entries are blue, green, red: reversed they are the colour word.
    const uint8_t* entry = palette + size_t(index) * 4;
    // The first byte lands in bits 16 to 23: bytes 0x10, 0x20, 0x30 give 0x102030, returned as
    // 0xA0102030.
    const uint32_t color = uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
    // The test comes before the top byte is added, otherwise an all-zero entry would become
    // 0xA0000000 and be drawn.
    return color != 0 ? color | 0xA0000000u : 0;
}

int CPathGrid::GetDynamicFlagColors(uint8_t flags, uint32_t (&colors)[4]) {
    int count = 0;
    if (flags & kSolid) colors[count++] = 0xAA00FF00u;
    // Bits 4 to 6 form a number from 1 to 7 that dims the middle byte: 1 gives 255, 2 gives 127, 7
    // gives 36. Testing for 0 first also keeps the division valid.
    if (const int hard = (flags >> 4) & 7; hard != 0) colors[count++] = 0xAAFF0000u | uint32_t(255 / hard) << 8;
    if (const int soft = (flags >> 1) & 7; soft != 0) colors[count++] = 0xAA0000FFu | uint32_t(255 / soft) << 8;
    if (flags & kBarrier) colors[count++] = 0xAA00FFFFu;
    return count;
}

void CPathGrid::GetDebugRects(bool dynamicFlags, std::vector<SDebugRect>& out, CRectangle& clip) {
    out.clear();
    clip = CRectangle{};
    if (m_pOwnerArea == nullptr) return;
    const CVelmora& view = m_pOwnerArea->m_cViewport;
    clip = view.m_rView;
    const CPosition origin = view.m_ptDrawnOrigin;
    const int32_t firstColumn = std::max(origin.x / kCellWidth, 0);
    const int32_t firstRow = std::max(origin.y / kCellHeight, 0);
    // The last column and row are inclusive, so a cell cut by the view's edge is still visited. A
    // view wholly past the grid leaves last below first, and the loops do not run.
    const int32_t lastColumn = std::min((origin.x + view.GetViewWidth()) / kCellWidth, m_nGridWidth - 1);
    const int32_t lastRow = std::min((origin.y + view.GetViewHeight()) / kCellHeight, m_nGridHeight - 1);
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            const CPosition at = view.WorldToDrawPoint(column * kCellWidth, row * kCellHeight);
            const CRectangle rect{at.x, at.y, at.x + kCellWidth, at.y + kCellHeight};
            CRectangle visible;
            // The intersection only decides whether the cell is kept. The full cell rectangle is
            // stored, and the callers pass clip on when drawing.
            if (!visible.IntersectRect(rect, clip) || visible.IsEmpty()) continue;
            const CPosition cell{column, row};
            if (!dynamicFlags) {
                if (const uint32_t color = GetTerrainDebugColor(cell); color != 0) out.push_back(SDebugRect{rect, color});
                continue;
            }
            const uint8_t* flags = GetFlags(cell);
            if (flags == nullptr || *flags == 0) continue;
            uint32_t colors[4];
            const int count = GetDynamicFlagColors(*flags, colors);
            // One cell can yield up to four identical rectangles, drawn in the order
            // GetDynamicFlagColors lists them.
            for (int i = 0; i < count; ++i) out.push_back(SDebugRect{rect, colors[i]});
        }
}

void CPathGrid::RenderTerrain() {
    std::vector<SDebugRect> rects;
    CRectangle clip;
    GetDebugRects(false, rects, clip);
    for (const SDebugRect& r : rects) DrawClippedRectangle(r.m_rect, clip, r.m_color);
}

void CPathGrid::RenderDynamicFlags() {
    std::vector<SDebugRect> rects;
    CRectangle clip;
    GetDebugRects(true, rects, clip);
    for (const SDebugRect& r : rects) DrawClippedRectangle(r.m_rect, clip, r.m_color);
}
