#pragma once

#include "world/area_record.h"

// The static-animation record of the area file (76 bytes), kept whole by its object.
struct CStaticAnimationRecord : CAreaRecordBytes<76> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
};
static_assert(CStaticAnimationRecord::kSize == 76);
