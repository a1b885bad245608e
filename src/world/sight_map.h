#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/rectangle.h"

// An area's visibility map: cells of 32 x 32 pixels, each a 16-bit value whose bit 15 marks it
// explored and whose low 15 bits are the viewer slots that see it now. So far what the area's line
// test and the path search read of it.
class CSightMap {
public:
    static constexpr int kCellSize = 32;
    static constexpr uint16_t kExplored = 0x8000;

    // The cell of a world point, row by row.
    int32_t GetCellIndex(const CPosition& point) const { return m_nWidth * (point.y / kCellSize) + point.x / kCellSize; }
    bool IsCellExplored(int32_t index) const {
        return index >= 0 && index < int32_t(m_nWidth) * m_nHeight && m_pCells && (m_pCells[size_t(index)] & kExplored);
    }

    std::unique_ptr<uint16_t[]> m_pCells;
    int16_t m_nWidth = 0;
    int16_t m_nHeight = 0;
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
};
