#pragma once

#include <cstdint>
#include <vector>

#include "world/objects/visuals/vef_object.h"
#include "world/objects/visuals/vef_vid_cell.h"

// A VVC resource of the full stored size: "VVC V1.0" and the 484-byte record.
std::vector<uint8_t> WriteVVCFile(const CVVCRecord& record);
// A VEF resource: "VEF V1.0", the two table offsets and counts, then both tables' 224-byte records.
std::vector<uint8_t> WriteVEFFile(const std::vector<CVEFComponent>& first, const std::vector<CVEFComponent>& second);
