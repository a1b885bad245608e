#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "media/image/bitmap_image.h"

class CGameArea;

// An area's search map: cells of 16 x 12 pixels whose terrain classes come from a 4- or 8-bit
// bitmap (one pixel a cell; an 8-bit pixel carries a terrain weight in its low nibble), plus a byte
// of dynamic flags per cell that doors, tiled objects and creatures' footprints set. Every question
// about cost is asked with a 16-byte table indexed by terrain class, 255 meaning impassable.
// Cells outside the map read as terrain class 0 with no flags.
class CPathGrid : public CBitmapImage {
public:
    static constexpr int kCellWidth = 16;
    static constexpr int kCellHeight = 12;
    // Cell indices of the path search hold no more, each way.
    static constexpr int kMaxCells = 320;
    static constexpr int kCellIndices = kMaxCells * kMaxCells;
    static constexpr int kTerrainClasses = 16;
    static constexpr uint8_t kImpassable = 255;

    // The dynamic flags of a cell.
    static constexpr uint8_t kSolid = 0x80;         // counts as terrain class 0
    static constexpr uint8_t kHardCounter = 0x70;   // footprints that always block
    static constexpr uint8_t kSoftCounter = 0x0E;   // footprints that block or, priced, cost
    static constexpr uint8_t kBarrier = 0x01;       // counts as terrain class 8
    static constexpr uint8_t kFootprints = kHardCounter | kSoftCounter;

    // The standard tables creatures start with; sight is also flying.
    static constexpr uint8_t kWalkTable[kTerrainClasses] = {255, 5, 5, 5, 5, 5, 5, 5, 255, 5, 255, 5, 255, 255, 255, 5};
    static constexpr uint8_t kSightTable[kTerrainClasses] = {255, 5, 5, 5, 5, 5, 5, 5, 5, 5, 255, 5, 5, 255, 5, 5};

    CPathGrid();
    ~CPathGrid();
    CPathGrid(const CPathGrid&) = delete;
    CPathGrid& operator=(const CPathGrid&) = delete;

    // Loads the terrain bitmap of that name and sizes the map by it (at most kMaxCells each way),
    // with every flag clear. A missing bitmap leaves an empty map.
    void Initialize(CGameArea* area, const CTextString& bitmapName);
    // The flags go (area clean-up); the map has no cells until it is initialised again.
    void ReleaseFlags();

    // The path search's name of a cell: column + (319 - row) x 320.
    static constexpr int32_t CellIndex(int32_t column, int32_t row) { return column + (kMaxCells - 1 - row) * kMaxCells; }
    static constexpr int32_t CellColumn(int32_t index) { return index % kMaxCells; }
    static constexpr int32_t CellRow(int32_t index) { return kMaxCells - 1 - index / kMaxCells; }
    static CPosition CellOfPoint(const CPosition& point) { return CPosition{point.x / kCellWidth, point.y / kCellHeight}; }

    bool ContainsCell(const CPosition& cell) const { return ContainsCell(cell.x, cell.y); }
    bool ContainsCell(int32_t column, int32_t row) const {
        return column >= 0 && row >= 0 && column < m_nGridWidth && row < m_nGridHeight;
    }
    // The cell's flag byte; null outside the map or without flags.
    uint8_t* GetFlags(const CPosition& cell);

    // 0-15: the pixel of a 4-bit map, the high nibble of an 8-bit one; 0 outside the map.
    int GetTerrainClass(const CPosition& cell) const;
    // Sight blockers by terrain class: 1 for class 0, 2 for class 10, 3 for class 13, else 0.
    static int GetSightBlockerKind(int16_t terrainClass);

    // The cost of the cell alone under the table: a barrier cell costs as class 8, a solid one as
    // class 0 (as class 8 with solidAsBarrier), both bits as class 0; the class used is written
    // out. Footprints and the terrain weight play no part.
    uint8_t GetCellCost(const CPosition& cell, const uint8_t* table, int16_t& usedClass, bool solidAsBarrier);
    // The cost of standing at the cell with a personal space: the centre's cost (weighted under
    // Terrain Hugging on 8-bit maps), 255 when a clearance cell's terrain is impassable, else the
    // first dynamic blocker's cost of IsFootprintBlocked.
    uint8_t GetWeightedCellCost(const CPosition& cell, const uint8_t* table, uint8_t personalSpace, bool soft,
                                int16_t& usedClass);
    // Scans the clearance shape (columns left to right, rows top to bottom): the first cell with
    // the solid bit answers table[0]; with the barrier bit or a hard footprint table[8]; with a
    // soft footprint, while soft is set, table[8]. 0 when none.
    uint8_t IsFootprintBlocked(const CPosition& cell, const uint8_t* table, uint8_t personalSpace, bool soft);
    // The nearest cell, in rings around the start on the side the direction code prefers (0-14
    // even; any other code the whole ring), where the walker fits with every footprint blocking;
    // a preferred side that has none is followed by whole rings; the start when nothing fits.
    void GetNearestOpenCell(CPosition& out, const CPosition& start, const uint8_t* table, uint8_t personalSpace,
                            int16_t direction);

    // One footprint more (less) on every cell of the footprint shape around the centre, on the
    // soft or the hard counter, modulo 8. Centres outside 0..319 are ignored; the box is clamped
    // to the map. Adds and removes must pair; the map does not check it.
    void AddFootprint(const CPosition& centre, uint8_t personalSpace, bool soft);
    void RemoveFootprint(const CPosition& centre, uint8_t personalSpace, bool soft);

    // Doors' and tiled objects' cells: both bits, else the barrier bit, else the solid bit. Cells
    // outside the map are skipped: the lists come from area files.
    void SetBlockingCells(std::span<const CPosition> cells, bool barrier, bool both);
    // Clears them again; unless barrier, every party member's sight is recast at its next move.
    void ClearBlockingCells(std::span<const CPosition> cells, bool barrier, bool both);
    // True when no listed cell carries a footprint (and for no cells).
    bool AreCellsFree(std::span<const CPosition> cells);

    // ---- what the running path search reads: a private copy of the flags and the searcher ----
    // The copy (m_nGridWidth x m_nGridHeight bytes) and the searcher's table, allegiance and
    // personal space, until EndSearch.
    void BeginSearch(uint8_t* flagsCopy, const uint8_t* table, uint8_t allegiance, uint8_t personalSpace);
    void EndSearch();
    // The search's cost of entering the cell: unexplored ground is impassable for allegiance 15
    // or lower; then the weighted terrain cost, 255 on an impassable clearance cell, the copy's
    // solid bit table[0], barrier or hard footprint table[8], each soft footprint unit n x cost x
    // 10 more when pricing (table[8] when not); at most 254.
    uint8_t GetSearchCellCost(int32_t column, int32_t row, bool pricing);
    // RemoveFootprint on the copy; personal space 0 removes nothing.
    void RemoveSearchFootprint(int32_t column, int32_t row, uint8_t personalSpace, bool soft);
    // One footprint more in the copy at the four corners of the footprint box that lie in the map.
    void MarkSearchCorners(int32_t column, int32_t row, uint8_t personalSpace, bool soft);

    // ---- debug drawing into the area's view ----
    // Each cell's palette colour (0 not drawn), translucent.
    void RenderTerrain();
    // Per non-zero flag byte: solid, hard counter, soft counter, barrier, each its own rectangle.
    void RenderDynamicFlags();
    // The colour words those draw, in 0xAABBGGRR.
    uint32_t GetTerrainDebugColor(const CPosition& cell);
    // Writes up to four colours for the flag byte in drawing order; answers how many.
    static int GetDynamicFlagColors(uint8_t flags, uint32_t (&colors)[4]);
    // What the two drawings draw: the screen rectangles of the cells in the view with their
    // colours, in drawing order, and the view's clip.
    struct SDebugRect {
        CRectangle m_rect;
        uint32_t m_color = 0;
    };
    void GetDebugRects(bool dynamicFlags, std::vector<SDebugRect>& out, CRectangle& clip);

    std::unique_ptr<uint8_t[]> m_pDynamicFlags;
    uint8_t* m_pSearchFlags = nullptr;
    const uint8_t* m_pSearchTable = nullptr;
    int32_t m_nGridWidth = 0;
    int32_t m_nGridHeight = 0;
    CGameArea* m_pOwnerArea = nullptr;
    uint8_t m_nSearchAllegiance = 0;
    uint8_t m_nSearchPersonalSpace = 0;

private:
    // The bitmap's pixels, one byte a cell, read once: every cost question reads them.
    void CacheTerrain();
    uint8_t PixelAt(int32_t column, int32_t row) const {
        return ContainsCell(column, row) && m_pTerrain ? m_pTerrain[size_t(row) * size_t(m_nGridWidth) + size_t(column)] : 0;
    }
    int ClassAt(int32_t column, int32_t row) const {
        const uint8_t pixel = PixelAt(column, row);
        return m_nTerrainBits == 8 ? pixel >> 4 : pixel & 0x0F;
    }
    // The centre's table cost with the terrain weight applied under Terrain Hugging.
    uint8_t WeightedTerrainCost(int32_t column, int32_t row, const uint8_t* table, bool hugging, int16_t& usedClass) const;
    void StepFootprint(uint8_t* flags, const CPosition& centre, uint8_t personalSpace, bool soft, int delta);

    std::unique_ptr<uint8_t[]> m_pTerrain;
    int m_nTerrainBits = 0;
    // The option as the running search began.
    bool m_bSearchTerrainHugging = false;
};
