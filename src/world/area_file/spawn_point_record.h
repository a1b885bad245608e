#pragma once

#include "world/area_file/area_record.h"

// The spawn-point record of the area file (200 bytes), kept whole by its object.
struct CSpawnPointRecord : CAreaRecordBytes<200> {
    static constexpr size_t kNameOffset = 0x00, kNameSize = 32;
};
static_assert(CSpawnPointRecord::kSize == 200);
