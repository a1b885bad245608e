// The wall pass: the parts of a sprite's composition that stand behind the tile map's wall
// polygons are cut away (or made see-through) before the composition is put on screen.
#include <algorithm>
#include <vector>

#include "media/image/draw_flags.h"
#include "media/video/display_mode.h"
#include "media/video/polygon.h"
#include "resources/objects/resource_types.h"
#include "resources/image/tile_map_layout.h"
#include "world/view/velmora.h"

namespace {

constexpr uint32_t kSpriteNeverBehindLines = 0x400;
constexpr uint8_t kSkipFirstTwo = 0x04;  // the polygon's outline starts at its third vertex
constexpr uint8_t kMonotoneFill = 0x08;  // filled by its two chains
// Stencil modes of the fill: cut away, or make see-through.
constexpr uint32_t kStencilCut = kFillSolid;
constexpr uint32_t kStencilSeeThrough = 0x2;

// Whether a sprite whose foot point is (x, y) stands behind a wall given by the line from a to b.
bool BehindLine(int32_t x, int32_t y, CPosition a, CPosition b) {
    const CPosition l = b.x < a.x ? b : a;
    const CPosition r = b.x < a.x ? a : b;
    if (l.y == r.y) return y < l.y;
    if (l.x == r.x) return false;
    return int64_t(r.y - l.y) * (x - l.x) + int64_t(l.x - r.x) * (y - l.y) >= 0;
}

}  // namespace

bool CVelmora::DrawCellClipped(int32_t x, int32_t y, int32_t heightOffset, const CPosition& hot,
                               const CRectangle& frame, int32_t mode, uint32_t flags) {
    if (!m_bWallOcclusion) return false;
    if (IsFadedOut()) return true;
    if (m_pTileMap == nullptr || m_pSurface == nullptr || !m_pTileMap->HasPolygonIndexTable()) return false;
    uint32_t stencil = mode != 0 ? kStencilSeeThrough : kStencilCut;
    if (flags & 0x10) stencil |= kFillMirrored;
    if (flags & 0x20) stencil |= kFillBottomUp;
    // The fill finds the composition in the scratch texture of the composition's filter.
    stencil |= flags & kDrawNearest;

    const int32_t columns = m_pTileMap->GetWallBlockColumns(), rows = m_pTileMap->GetWallBlockRows();
    if (columns <= 0 || rows <= 0) return false;
    const int32_t firstColumn = std::max(0, frame.left / TileMapLayout::kWallBlockWidth);
    const int32_t firstRow = std::max(0, frame.top / TileMapLayout::kWallBlockHeight);
    const int32_t lastColumn = std::min(columns - 1, frame.right / TileMapLayout::kWallBlockWidth);
    const int32_t lastRow = std::min(rows - 1, frame.bottom / TileMapLayout::kWallBlockHeight);
    int used[kMaxCutPolygons];
    int usedCount = 0;
    bool applied = false;
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t column = firstColumn; column <= lastColumn; ++column) {
            SWallGroup group;
            if (!m_pTileMap->GetWallGroup(uint32_t(row) * uint32_t(columns) + uint32_t(column), group)) continue;
            for (uint32_t k = 0; k < group.m_nCount; ++k) {
                uint16_t index = 0;
                // Index entries past their table are skipped.
                if (!m_pTileMap->GetPolygonIndex(uint32_t(group.m_nFirst) + k, index)) continue;
                applied |= CutWallPolygon(index, x, y, heightOffset, hot, frame, stencil, flags, used, usedCount);
            }
        }
    return applied;
}

bool CVelmora::CutWallPolygon(int index, int32_t x, int32_t y, int32_t heightOffset, const CPosition& hot,
                              const CRectangle& frame, uint32_t stencil, uint32_t flags, int used[], int& usedCount) {
    SWallPolygon polygon;
    // A polygon outside its table, or whose vertices lie outside theirs, is skipped.
    if (!m_pTileMap->GetWallPolygon(uint32_t(index), polygon)) return false;
    if ((polygon.m_nFlags & SWallPolygon::kDisabled) != 0 || polygon.m_nVertexCount < 3) return false;
    if (polygon.m_nMaxX < frame.left || polygon.m_nMinX >= frame.right || polygon.m_nMaxY < frame.top ||
        polygon.m_nMinY >= frame.bottom)
        return false;
    if ((polygon.m_nFlags & SWallPolygon::kLine) != 0) {
        if ((flags & kSpriteNeverBehindLines) != 0) return false;
        uint16_t ax = 0, ay = 0, bx = 0, by = 0;
        if (!m_pTileMap->GetWallVertex(polygon.m_nFirstVertex, ax, ay) ||
            !m_pTileMap->GetWallVertex(polygon.m_nFirstVertex + 1, bx, by))
            return false;
        if (!BehindLine(x, y, CPosition{ax, ay}, CPosition{bx, by})) return false;
    }
    if (std::find(used, used + usedCount, index) != used + usedCount) return false;
    if (usedCount < kMaxCutPolygons) used[usedCount++] = index;

    uint32_t first = polygon.m_nFirstVertex, count = polygon.m_nVertexCount;
    if ((polygon.m_nFlags & kSkipFirstTwo) != 0) {
        first += 2;
        count -= 2;
    }
    if (count < 3 || count > 0x7FFF) return false;
    std::vector<SFillPoint> points(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!m_pTileMap->GetWallVertex(first + i, points[i].x, points[i].y)) return false;
    CPolygon fill;
    fill.Set(points.data(), int16_t(count));
    // The composition's first pixel is the frame's corner, where the sprite stands raised.
    const CRectangle clip{frame.left, frame.top + heightOffset, frame.right, frame.bottom + heightOffset};
    m_pSurface->FillPolygon(fill, clip, 0, stencil, CPosition{x + hot.x, y + hot.y},
                            (polygon.m_nFlags & kMonotoneFill) != 0);
    return true;
}
