/*
 * Holds an area's grid of visibility cells and answers what is seen or explored. Initialize sizes
 * the grid; before it runs, or when it finds no usable size or memory, there are no cells and both
 * visibility queries answer false. The explored bits pass to and from a packed byte mask.
 */
#include "world/sight_map.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/app/engine_mode.h"
#include "world/game_area.h"

CSightMap::CSightMap() = default;
CSightMap::~CSightMap() = default;

void CSightMap::Initialize(CGameArea* area) {
    m_pArea = area;
    m_pSearchMap = area != nullptr ? &area->m_cSearchMap : nullptr;
    m_pCells.reset();
    // Zeroed ahead of the early returns, so a set-up that stops short leaves a cell count of 0.
    m_nWidth = m_nHeight = 0;
    m_viewers.clear();
    // Only the other modes read the area type's outdoor bit here.
    m_bOutdoor = g_nEngineMode != 3 && area != nullptr && (area->GetAreaTypeFlags() & 0x0001) != 0 ? 1 : 0;
    if (area == nullptr) return;
    // A width of 640 gives 640 / 32 + 1 = 21 cells, so x = 640 still has a column.
    const int64_t width = int64_t(area->m_cViewport.m_nAreaWidth) / kCellSize + 1;
    const int64_t height = int64_t(area->m_cViewport.m_nAreaHeight) / kCellSize + 1;
    // The sizes are 16-bit: a larger area gets no cells rather than a map that wraps.
    constexpr int64_t kMax = std::numeric_limits<int16_t>::max();
    if (width <= 0 || height <= 0 || width > kMax || height > kMax) return;
    m_pCells.reset(new (std::nothrow) uint16_t[size_t(width) * size_t(height)]());
    if (m_pCells == nullptr) return;
    m_nWidth = int16_t(width);
    m_nHeight = int16_t(height);
}

void CSightMap::ClearViewers() {
    m_pCells.reset();
    m_nWidth = m_nHeight = 0;
    m_viewers.clear();
}

int32_t CSightMap::GetCellIndex(const CPosition& point) const {
    // x is not held to the row: with 21 columns, x = 672 and y = 0 give index 21, the first cell
    // of row 1.
    return int32_t(m_nWidth) * (point.y / kCellSize) + point.x / kCellSize;
}

bool CSightMap::IsCellVisible(int32_t index) const {
    return m_pCells != nullptr && index >= 0 && size_t(index) < GetCellCount() && (m_pCells[size_t(index)] & kViewerBits) != 0;
}

bool CSightMap::IsCellExplored(int32_t index) const {
    return m_pCells != nullptr && index >= 0 && size_t(index) < GetCellCount() && (m_pCells[size_t(index)] & kExplored) != 0;
}

void CSightMap::ExportExplored(std::vector<uint8_t>& out) const {
    out.clear();
    const size_t cells = m_pCells != nullptr ? GetCellCount() : 0;
    if (cells == 0) return;
    // Rounded up to whole bytes: 21 cells take (21 + 7) / 8 = 3.
    out.assign((cells + 7) / 8, 0);
    for (size_t cell = 0; cell < cells; ++cell)
        if (m_pCells[cell] & kExplored) out[cell / 8] = uint8_t(out[cell / 8] | (1u << (cell % 8)));
}

void CSightMap::ImportExplored(std::span<const uint8_t> mask) {
    if (m_pCells == nullptr) return;
    const size_t cells = std::min(GetCellCount(), mask.size() * 8);
    // Cell 10 is bit 2 of byte 1; the OR keeps the viewer bits.
    for (size_t cell = 0; cell < cells; ++cell)
        if (mask[cell / 8] >> (cell % 8) & 1) m_pCells[cell] = uint16_t(m_pCells[cell] | kExplored);
}
