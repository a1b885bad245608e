#pragma once

#include "world/area_file/area_record.h"

// The static-animation record of the area file (76 bytes), kept whole by its object.
struct CStaticAnimationRecord : CAreaRecordBytes<76> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
    static constexpr size_t kFlagsOffset = 0x34;
    // The start-frame range keys the luminance groups, the loop chance byte the sync groups.
    static constexpr size_t kStartRangeOffset = 0x3C;
    static constexpr size_t kLoopChanceOffset = 0x3E;
    static constexpr uint32_t kFlagLuminance = 0x0100;
    static constexpr uint32_t kFlagPalette = 0x0400;
    static constexpr uint32_t kFlagMirrored = 0x0800;
    static constexpr uint32_t kFlagLowEnd = 0x1000;
    static constexpr uint32_t kFlagSync = 0x2000;
};
static_assert(CStaticAnimationRecord::kSize == 76);
