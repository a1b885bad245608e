#pragma once

#include "world/area_file/area_record.h"

// The door record of the area file (200 bytes). Its outlines and blocking cells are runs of the
// vertex pool; the cells are search-map cell coordinates.
struct CDoorRecord : CAreaRecordBytes<200> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
    static constexpr size_t kDoorIdOffset = 0x20;
    static constexpr size_t kFlagsOffset = 0x28;
    static constexpr size_t kOpenBoxOffset = 0x38, kClosedBoxOffset = 0x40;
    static constexpr size_t kValue54Offset = 0x54, kValue56Offset = 0x56;
    static constexpr size_t kOpenSoundOffset = 0x58, kCloseSoundOffset = 0x60;
    static constexpr size_t kCursorOffset = 0x68;
    static constexpr size_t kTrapDetectionOffset = 0x6C, kTrapRemovalOffset = 0x6E;
    static constexpr size_t kTrappedOffset = 0x70, kTrapDetectedOffset = 0x72;
    static constexpr size_t kTrapLaunchXOffset = 0x74, kTrapLaunchYOffset = 0x76;
    static constexpr size_t kKeyOffset = 0x78, kScriptOffset = 0x80;
    static constexpr size_t kDetectionOffset = 0x88, kLockDifficultyOffset = 0x8C;
    static constexpr size_t kAccess1Offset = 0x90, kAccess2Offset = 0x94;
    static constexpr size_t kLockpickStringOffset = 0x98;
    static constexpr size_t kLinkedRegionOffset = 0x9C, kLinkedRegionSize = 24;
    static constexpr size_t kSpeakerOffset = 0xB4, kDialogueOffset = 0xB8;
    static constexpr SAreaRunField kOpenOutline{0x2C, 4, 0x30, 2, EAreaPool::kVertices};
    static constexpr SAreaRunField kClosedOutline{0x34, 4, 0x32, 2, EAreaPool::kVertices};
    static constexpr SAreaRunField kOpenCells{0x48, 4, 0x4C, 2, EAreaPool::kVertices};
    static constexpr SAreaRunField kClosedCells{0x50, 4, 0x4E, 2, EAreaPool::kVertices};
    // The order in which the area writer places the runs in the pool.
    static constexpr std::array<SAreaRunField, 4> kVertexRuns{kOpenOutline, kClosedOutline, kOpenCells, kClosedCells};
};
static_assert(CDoorRecord::kSize == 200);
