#pragma once

#include "world/area_file/area_record.h"

// The map-note record (52 bytes), the same in memory and in the area file.
struct CMapNoteRecord : CAreaRecordBytes<52> {};
static_assert(CMapNoteRecord::kSize == 52);
