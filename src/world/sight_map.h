#pragma once

#include <cstdint>
#include <vector>

#include "core/types/rectangle.h"

// An area's visibility map: so far what the area's line test reads of it.
class CSightMap {
public:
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
