#pragma once

#include <cstdint>

// An area's viewport: so far the size of the world it shows.
class CVelmora {
public:
    // The area in pixels: the tile map's width and height times 64.
    int32_t m_nAreaWidth = 0;
    int32_t m_nAreaHeight = 0;
};
