#pragma once

#include <vector>

#include "resources/resource_name.h"

// The world map the party travels on between areas: the world-map resource in use and the areas
// added to it since it was read.
class CTravelMap {
public:
    void AddArea(const CResourceName& area) { m_addedAreas.push_back(area); }

    CResourceName m_resName;
    std::vector<CResourceName> m_addedAreas;
};
