#pragma once

#include "world/area_record.h"

// The container record of the area file (192 bytes): its outline is a run of the vertex pool, its
// items a run of the item section (20-byte stored item records).
struct CContainerRecord : CAreaRecordBytes<192> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
    static constexpr size_t kTypeOffset = 0x24;
    static constexpr SAreaRunField kItems{0x40, 4, 0x44, 4, EAreaPool::kItems};
    static constexpr SAreaRunField kOutline{0x50, 4, 0x54, 2, EAreaPool::kVertices};
    static constexpr std::array<SAreaRunField, 1> kVertexRuns{kOutline};
};
static_assert(CContainerRecord::kSize == 192);
