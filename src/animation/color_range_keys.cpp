/*
 * Turns "weapon" and "color1" to "color7" keys into range flags and rows of a colour record. Rows
 * are copied from m_colors at once, so the colours must be filled in first.
 */
#include "animation/color_range_keys.h"

#include <cstring>
#include <strings.h>

#include "media/image/color_range_record.h"

namespace ColorRangeKeys {

using Record = CColorRangeRecord;

bool ApplyWeapon(Record& record, int32_t& weaponRange, int32_t value) {
    // The value indexes the seven colours.
    if (value < -1 || value >= Record::kRanges) return false;
    // Stored before the test for -1, so -1 does drop the weapon range although the answer is
    // false.
    weaponRange = value;
    if (value == -1) return false;
    record.m_rangeFlags[kWeaponRange] = uint8_t((value << Record::kColorIndexShift) + Record::kRangeEnabled);
    record.m_rangeRows[kWeaponRange] = record.m_colors[value];
    return true;
}

int ColorKeyIndex(const char* key) {
    // The exact length makes key[5] the last character, so "color10" is refused.
    if (key == nullptr || std::strlen(key) != 6 || strncasecmp(key, "color", 5) != 0) return -1;
    return key[5] >= '1' && key[5] <= '7' ? key[5] - '1' : -1;
}

bool ApplyColor(Record& record, int32_t weaponRange, int source, int32_t value) {
    // 0xA1 has bit 7 set, names destination (0xA1 >> 4) & 7 = 2 and turns on cycling by bit 0.
    const uint8_t v = uint8_t(value);
    if (source < 0 || source >= Record::kRanges || (v & 0x80) == 0 || source == weaponRange) return false;
    const int destination = (v >> 4) & 7;
    // Destination 7 names no range.
    if (destination >= Record::kRanges) return false;
    record.m_rangeFlags[destination] = uint8_t((source << Record::kColorIndexShift) + Record::kRangeEnabled +
                                               (v & (Record::kRangeCycling | Record::kRangePulsing)));
    record.m_rangeRows[destination] = record.m_colors[source];
    return true;
}

}  // namespace ColorRangeKeys
