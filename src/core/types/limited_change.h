#pragma once

#include <algorithm>
#include <cstdint>

// A script's change of a narrow field between limits. Mode 3 sets (never below the minimum),
// any other mode adds; the sum is formed in 32 bits and the result stored at the field's width.
template <class Field>
int32_t ChangeWithLimits(Field& place, int32_t amount, int32_t minimum, int32_t maximum, int32_t mode) {
    const int32_t wanted = mode == 3 ? amount : int32_t(uint32_t(int32_t(place)) + uint32_t(amount));
    const int32_t value = std::min(std::max(wanted, minimum), maximum);
    place = Field(value);
    return int32_t(place);
}

inline void ChangeSigned8WithLimits(int8_t& place, int32_t amount, int32_t minimum, int32_t maximum, int32_t mode) {
    ChangeWithLimits(place, amount, minimum, maximum, mode);
}
inline void ChangeUnsigned8WithLimits(uint8_t& place, int32_t amount, int32_t minimum, int32_t maximum,
                                      int32_t mode) {
    ChangeWithLimits(place, amount, minimum, maximum, mode);
}
// Answers the new value, read back at the field's width.
inline int16_t ChangeSigned16WithLimits(int16_t& place, int32_t amount, int32_t minimum, int32_t maximum,
                                        int32_t mode) {
    return int16_t(ChangeWithLimits(place, amount, minimum, maximum, mode));
}
inline void ChangeUnsigned16WithLimits(uint16_t& place, int32_t amount, int32_t minimum, int32_t maximum,
                                       int32_t mode) {
    ChangeWithLimits(place, amount, minimum, maximum, mode);
}
