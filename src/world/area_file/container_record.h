#pragma once

#include "world/area_file/area_record.h"

// The container record of the area file (192 bytes): its outline is a run of the vertex pool, its
// items a run of the item section (20-byte stored item records).
struct CContainerRecord : CAreaRecordBytes<192> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
    static constexpr size_t kPositionOffset = 0x20;
    static constexpr size_t kTypeOffset = 0x24;
    static constexpr size_t kLockDifficultyOffset = 0x26, kFlagsOffset = 0x28;
    static constexpr size_t kTrapDetectionOffset = 0x2C, kTrapRemovalOffset = 0x2E;
    static constexpr size_t kTrappedOffset = 0x30, kTrapDetectedOffset = 0x32;
    static constexpr size_t kTrapLaunchXOffset = 0x34, kTrapLaunchYOffset = 0x36;
    static constexpr size_t kBoxOffset = 0x38, kScriptOffset = 0x48;
    static constexpr size_t kTriggerRangeOffset = 0x56;
    static constexpr size_t kOwnerOffset = 0x58, kOwnerSize = 32;
    static constexpr size_t kKeyOffset = 0x78, kBreakDifficultyOffset = 0x80, kLockpickStringOffset = 0x84;
    static constexpr SAreaRunField kItems{0x40, 4, 0x44, 4, EAreaPool::kItems};
    static constexpr SAreaRunField kOutline{0x50, 4, 0x54, 2, EAreaPool::kVertices};
    static constexpr std::array<SAreaRunField, 1> kVertexRuns{kOutline};
};
static_assert(CContainerRecord::kSize == 192);
