#pragma once

#include "world/area_file/area_record.h"

// The ambient-sound record of the area file (212 bytes), kept whole by its object.
struct CAmbientSoundRecord : CAreaRecordBytes<212> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
};
static_assert(CAmbientSoundRecord::kSize == 212);
