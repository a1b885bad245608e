#pragma once

#include <cstdint>
#include <string>
#include <vector>

// World-map fixtures: maps of named areas with their flags; no links.
struct SWorldMapAreaSketch {
    std::string m_name;
    std::string m_secondName;
    uint32_t m_nFlags = 0;
};
struct SWorldMapSketch {
    std::vector<SWorldMapAreaSketch> m_areas;
};

// The world-map resource image ("WMAP" "V1.0"): the header, the map entries from offset 16, then
// each map's area entries.
std::vector<uint8_t> WriteWorldMap(const std::vector<SWorldMapSketch>& maps);
