#pragma once

#include <cstdint>

// An area's visibility map: so far what the area's line test reads of it.
class CSightMap {
public:
    // Radius of a viewer's sight circle in 32-pixel cells; it also sets the default reach of lines
    // of sight and of the scripted objects' searches.
    int16_t m_nDefaultSightRadius = 14;
    // Engine mode 3: while set, the override range replaces every range a line test is given.
    uint8_t m_bRangeOverride = 0;
    int32_t m_nOverrideRange = 14;
};
