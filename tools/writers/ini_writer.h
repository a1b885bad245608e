#pragma once

#include <string>
#include <utility>
#include <vector>

// INI texts (resource type 2050: animation descriptions and the like) for fixtures: each section
// as "[name]" followed by its "key=value" lines, in order, lines ended by a line feed.
struct SIniSection {
    std::string m_name;
    std::vector<std::pair<std::string, std::string>> m_pairs;
};

std::string WriteIniText(const std::vector<SIniSection>& sections);
