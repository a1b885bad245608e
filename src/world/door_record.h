#pragma once

#include "world/area_record.h"

// The door record of the area file (200 bytes). Its outlines and blocking cells are runs of the
// vertex pool; the cells are search-map cell coordinates.
struct CDoorRecord : CAreaRecordBytes<200> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
    static constexpr size_t kDoorIdOffset = 0x20;
    static constexpr size_t kFlagsOffset = 0x28;
    static constexpr SAreaRunField kOpenOutline{0x2C, 4, 0x30, 2, EAreaPool::kVertices};
    static constexpr SAreaRunField kClosedOutline{0x34, 4, 0x32, 2, EAreaPool::kVertices};
    static constexpr SAreaRunField kOpenCells{0x48, 4, 0x4C, 2, EAreaPool::kVertices};
    static constexpr SAreaRunField kClosedCells{0x50, 4, 0x4E, 2, EAreaPool::kVertices};
    // The order in which the area writer places the runs in the pool.
    static constexpr std::array<SAreaRunField, 4> kVertexRuns{kOpenOutline, kClosedOutline, kOpenCells, kClosedCells};
};
static_assert(CDoorRecord::kSize == 200);
