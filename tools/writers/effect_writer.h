#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "effects/effect_block.h"
#include "effects/effect_body.h"

// An effect resource: "EFF V2.0", then the 264-byte body.
std::vector<uint8_t> WriteEffectFile(const CEffectBody& body);
// The stored forms of effect lists: 264-byte bodies or 48-byte records, back to back.
std::vector<uint8_t> WriteEffectBodies(std::span<const CEffectBody> bodies);
std::vector<uint8_t> WriteEffectRecords(std::span<const CEffectBlock> records);
