#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "game/saves/game_file_layout.h"

// Game-file fixtures over the engine's own layout. MakeFixtureGameFile fills every section with
// values that differ field by field, so that a reader that mixes two fields up is caught; the
// characters carry creature images of the creature writer (the first non-party one a familiar).
gamefile::CGameFileLayout MakeFixtureGameFile(uint32_t seed, int partyCount, int nonPartyCount);
// The image, laid out by the layout's writer.
std::vector<uint8_t> WriteGameFile(const gamefile::CGameFileLayout& layout);
