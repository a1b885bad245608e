#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/types/rectangle.h"

class CGameArea;
class CPathGrid;

// An area's visibility map: cells of 32 x 32 pixels, each a 16-bit value whose bit 15 marks the
// cell explored and whose bits 0-14 are the viewer slots that see it now. So far its cells, the
// explored bits as the area file stores them and what the area's line test reads.
class CSightMap {
public:
    static constexpr int kCellSize = 32;
    static constexpr uint16_t kExplored = 0x8000;
    static constexpr uint16_t kViewerBits = 0x7FFF;
    static constexpr int kViewerSlots = 15;

    CSightMap();
    ~CSightMap();
    CSightMap(const CSightMap&) = delete;
    CSightMap& operator=(const CSightMap&) = delete;

    // Sizes the map for the area's viewport (area size / 32 + 1 each way), every cell zero, every
    // viewer slot free; the outdoor flag is 0 in engine mode 3.
    void Initialize(CGameArea* area);
    // The cells and the viewer slots go (area clean-up).
    void ClearViewers();

    // width x (y / 32) + x / 32. A point outside the map may give an index outside it, which the
    // queries answer as neither visible nor explored.
    int32_t GetCellIndex(const CPosition& point) const;
    bool IsCellVisible(int32_t index) const;
    bool IsCellExplored(int32_t index) const;
    size_t GetCellCount() const { return size_t(m_nWidth) * size_t(m_nHeight); }

    // The explored bits, one bit a cell in row order, the first of each eight in the lowest bit:
    // (cells + 7) / 8 bytes; empty when the array cannot be had.
    void ExportExplored(std::vector<uint8_t>& out) const;
    // Every set bit explores its cell; bits beyond the map are ignored and a short mask explores
    // only the cells it covers. Explored cells stay explored.
    void ImportExplored(std::span<const uint8_t> mask);

    // Radius of a viewer's sight circle in 32-pixel cells; it also sets the default reach of lines
    // of sight and of the scripted objects' searches.
    int16_t m_nDefaultSightRadius = 14;
    // Engine mode 3: while set, the override range replaces every range a line test is given.
    uint8_t m_bRangeOverride = 0;
    int32_t m_nOverrideRange = 14;

    // A creature that sees for the map: where it stands and how far it sees. A viewer taken out
    // without freeing its slot keeps its record, seeing nothing, until it is added again.
    struct SViewer {
        int32_t m_id = -1;
        CPosition m_point;
        int32_t m_nRange = 0;
    };
    void AddViewer(int32_t id, const CPosition& point, int32_t range);
    void RemoveViewer(const CPosition& point, int32_t range, int32_t id, bool freeSlot);
    const SViewer* FindViewer(int32_t id) const;
    std::vector<SViewer> m_viewers;

    std::unique_ptr<uint16_t[]> m_pCells;
    int16_t m_nWidth = 0;
    int16_t m_nHeight = 0;
    uint8_t m_bOutdoor = 0;
    CGameArea* m_pArea = nullptr;
    CPathGrid* m_pSearchMap = nullptr;
};
