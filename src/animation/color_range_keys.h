#pragma once

#include <cstdint>

struct CColorRangeRecord;

// The colour keys of a game-specific animation description, applied to the colour record in the
// section's order. Kept apart from the animation so that the description fuzzer reaches them.
namespace ColorRangeKeys {

// The range the "weapon" key lays out.
inline constexpr int kWeaponRange = 0;

// "weapon" = value. Only -1..6 name a colour (-1: no weapon range); any other value leaves
// everything as it was and answers false. For 0..6, range 0 takes that colour's row.
bool ApplyWeapon(CColorRangeRecord& record, int32_t& weaponRange, int32_t value);
// The key's colour index 0..6 for "color1".."color7" (letter case aside), else -1.
int ColorKeyIndex(const char* key);
// "color<source + 1>" = value: with bit 7 of its low byte, and unless the source is the weapon
// range's colour, lays out range (value >> 4) & 7 from that colour, cycling with bit 0 and
// pulsing with bit 1. False when nothing changed.
bool ApplyColor(CColorRangeRecord& record, int32_t weaponRange, int source, int32_t value);

}  // namespace ColorRangeKeys
