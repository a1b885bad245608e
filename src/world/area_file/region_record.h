/*
 * Maps the raw bytes of a trigger region to named positions, so that code can read and write
 * single fields without a member for each. The offsets count from the start of the record and are
 * not listed in ascending order. The outline's points lie outside the record, which only holds the
 * fields describing the run.
 */
#pragma once

#include "world/area_file/area_record.h"

// The trigger-region record of the area file (196 bytes); its outline is a run of the vertex pool.
struct CRegionRecord : CAreaRecordBytes<196> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
    static constexpr size_t kKindOffset = 0x20;  // 0 proximity, 1 info, 2 travel
    // Four 2-byte edges fill 0x22 to 0x29, right up to the outline field at 0x2A.
    static constexpr size_t kBoxOffset = 0x22;   // left, top, right, bottom (u16, inclusive)
    static constexpr size_t kCursorOffset = 0x34;
    static constexpr size_t kInfoTextOffset = 0x64;
    static constexpr size_t kTrapDetectionOffset = 0x68, kTrapRemovalOffset = 0x6A;
    static constexpr size_t kTrappedOffset = 0x6C, kTrapDetectedOffset = 0x6E;
    static constexpr size_t kTrapLaunchXOffset = 0x70, kTrapLaunchYOffset = 0x72;
    static constexpr size_t kKeyOffset = 0x74;
    static constexpr size_t kActivationXOffset = 0x84, kActivationYOffset = 0x86;
    static constexpr size_t kKeptNameOffset = 0xAC;
    static constexpr size_t kSpeakerOffset = 0xB8, kDialogueOffset = 0xBC;
    static constexpr size_t kDestinationOffset = 0x38;
    static constexpr size_t kEntranceOffset = 0x40, kEntranceSize = 32;
    static constexpr size_t kFlagsOffset = 0x60;
    static constexpr size_t kScriptOffset = 0x7C, kScriptSize = 8;
    static constexpr uint16_t kKindProximity = 0, kKindInfo = 1, kKindTravel = 2;
    static constexpr uint32_t kFlagInactive = 0x0100;
    static constexpr SAreaRunField kOutline{0x2C, 4, 0x2A, 2, EAreaPool::kVertices};
    // A run left out here is missing from the record's list of vertex runs.
    static constexpr std::array<SAreaRunField, 1> kVertexRuns{kOutline};
};
static_assert(CRegionRecord::kSize == 196);
