#pragma once

#include "world/area_file/area_record.h"

// The tiled-object record of the area file (104 bytes): a tile group of the tile map with the
// search-map cells that block in each of its two states, runs of the vertex pool.
struct CTiledObjectRecord : CAreaRecordBytes<104> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
    static constexpr size_t kGroupOffset = 0x20;
    static constexpr size_t kFlagsOffset = 0x28;
    static constexpr SAreaRunField kFirstStateCells{0x2C, 4, 0x30, 2, EAreaPool::kVertices};
    static constexpr SAreaRunField kSecondStateCells{0x34, 4, 0x32, 2, EAreaPool::kVertices};
    static constexpr std::array<SAreaRunField, 2> kVertexRuns{kFirstStateCells, kSecondStateCells};
};
static_assert(CTiledObjectRecord::kSize == 104);
