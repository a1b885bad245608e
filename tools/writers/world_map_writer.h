#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// World-map fixtures: maps of areas, each with its links in four groups.
struct SWorldMapLinkSketch {
    uint32_t m_nDestination = 0;
    std::string m_entrance;
    uint32_t m_nTravelTime = 0;  // in units of four hours
    uint32_t m_nSecond = 0;      // the entry sides: bit 0 north, 1 east, 2 south, 3 west
    std::array<std::string, 5> m_encounters;
    uint32_t m_nProbability = 0;
};
struct SWorldMapAreaSketch {
    std::string m_name;
    std::string m_secondName;
    uint32_t m_nFlags = 0;
    int32_t m_nX = 0;
    int32_t m_nY = 0;
    uint32_t m_nNameRef = 0;
    uint32_t m_nTooltipRef = 0;
    uint32_t m_nScreenValue = 0;  // the area's icon sequence
    // Groups A, B, C and D; an area's links are laid out group A, D, C, B, area after area.
    std::array<std::vector<SWorldMapLinkSketch>, 4> m_groups;
};
struct SWorldMapSketch {
    std::vector<SWorldMapAreaSketch> m_areas;
    uint32_t m_nWidth = 640;
    uint32_t m_nHeight = 480;
    // The background mosaic, the icons' cell animation and the map's flags; empty names and a
    // zero flags word leave those bytes to the pattern.
    std::string m_background;
    std::string m_icons;
    uint32_t m_nMapFlags = 0;
    // Not 0: every range the engine only carries is filled with bytes counting up from it.
    uint8_t m_nPattern = 0;
};

// The world-map resource image ("WMAP" "V1.0"): the header, the map entries from offset 16, each
// map's area entries, then each map's link entries.
std::vector<uint8_t> WriteWorldMap(const std::vector<SWorldMapSketch>& maps);
