/*
 * Loads an area's terrain bitmap and prices single cells from it. Initialize sizes a flag array to
 * the bitmap; GetCellCost looks up the cell's terrain class in the caller's table, then lets the
 * flag byte override that class. ReleaseFlags zeroes the size, so later questions fail
 * ContainsCell before the freed array is read.
 */
#include "world/path_grid.h"

#include <algorithm>

CPathGrid::CPathGrid() = default;
CPathGrid::~CPathGrid() = default;

void CPathGrid::Initialize(CGameArea* area, const CTextString& bitmapName) {
    m_pOwnerArea = area;
    m_bitmap.SetName(CResourceName(bitmapName.c_str()));
    m_sName = bitmapName;
    int width = 0, height = 0;
    GetSize(width, height);
    // A bitmap larger than the search's bound is cut to it, so every cell index stays in range.
    m_nGridWidth = std::clamp(width, 0, kMaxCells);
    m_nGridHeight = std::clamp(height, 0, kMaxCells);
    m_pDynamicFlags = std::make_unique<uint8_t[]>(size_t(m_nGridWidth) * size_t(m_nGridHeight));
}

void CPathGrid::ReleaseFlags() {
    m_pDynamicFlags.reset();
    // No cell may be asked for its flags once they are gone.
    m_nGridWidth = m_nGridHeight = 0;
}

int CPathGrid::GetTerrainClass(const CPosition& cell) {
    if (!ContainsCell(cell)) return 0;
    const int pixel = GetPixelIndex(cell.x, cell.y);
    return GetBitCount() == 8 ? pixel >> 4 : pixel & 0x0F;
}

uint8_t CPathGrid::GetCellCost(const CPosition& cell, const uint8_t* table, int16_t& usedClass, bool solidAsBarrier) {
    const int terrain = GetTerrainClass(cell);
    usedClass = int16_t(terrain);
    const uint8_t cost = table[terrain];
    // Impassable terrain is final: a barrier bit cannot swap it for a cheaper class 8.
    if (cost == kImpassable) return cost;
    const uint8_t flags = ContainsCell(cell) ? m_pDynamicFlags[size_t(cell.y) * size_t(m_nGridWidth) + size_t(cell.x)] : 0;
    const bool solid = flags & kSolid, barrier = flags & kBarrier;
    if (barrier && !solid) {
        usedClass = 8;
        return table[8];
    }
    // Flags 0x80 with solidAsBarrier cost as class 8, while 0x81 stays class 0.
    if (solid) {
        usedClass = solidAsBarrier && !barrier ? 8 : 0;
        return table[usedClass];
    }
    return cost;
}
