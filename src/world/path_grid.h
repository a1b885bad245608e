#pragma once

#include <cstdint>
#include <memory>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "media/image/bitmap_image.h"

class CGameArea;

// An area's search map: cells of 16 x 12 pixels whose terrain classes come from a 4- or 8-bit
// bitmap (one pixel a cell), plus a byte of blocking flags per cell. So far what the area's line
// test reads.
class CPathGrid : public CBitmapImage {
public:
    static constexpr int kCellWidth = 16;
    static constexpr int kCellHeight = 12;
    // Cell indices of the path search hold no more.
    static constexpr int kMaxCells = 320;
    static constexpr uint8_t kSolid = 0x80;
    static constexpr uint8_t kBarrier = 0x01;
    static constexpr uint8_t kImpassable = 255;

    CPathGrid();
    ~CPathGrid();

    // Loads the terrain bitmap of that name and sizes the map by it (at most kMaxCells each way),
    // with every flag clear. A missing bitmap leaves an empty map.
    void Initialize(CGameArea* area, const CTextString& bitmapName);
    // The flags go (area clean-up); the map has no cells until it is initialised again.
    void ReleaseFlags();

    bool ContainsCell(const CPosition& cell) const {
        return cell.x >= 0 && cell.y >= 0 && cell.x < m_nGridWidth && cell.y < m_nGridHeight;
    }
    // 0-15: the pixel of a 4-bit map, the high nibble of an 8-bit one; 0 outside the map.
    int GetTerrainClass(const CPosition& cell);
    // The cell's cost under the table (255 impassable): a solid cell costs as class 0 (as class 8
    // with solidAsBarrier), a barrier cell as class 8; the class used is written out.
    uint8_t GetCellCost(const CPosition& cell, const uint8_t* table, int16_t& usedClass, bool solidAsBarrier);

    std::unique_ptr<uint8_t[]> m_pDynamicFlags;
    int32_t m_nGridWidth = 0;
    int32_t m_nGridHeight = 0;
    CGameArea* m_pOwnerArea = nullptr;
};
