#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "effects/effect_block.h"
#include "effects/effect_body.h"

// The stored forms of an effect list: 264-byte bodies (creature files, saved games) or 48-byte
// records, back to back. Only whole items are read; a trailing part is refused with a log line
// naming its byte offset, and the whole items before it are kept. False when a part was refused.
bool ReadEffectBodies(std::span<const uint8_t> data, std::vector<CEffectBody>& out);
bool ReadEffectRecords(std::span<const uint8_t> data, std::vector<CEffectBlock>& out);
