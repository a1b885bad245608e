#pragma once

// The fixed lists of action and sequence ids that the action code tests ids against.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace sprite_actions {

template <size_t N>
bool In(const int16_t (&ids)[N], int16_t id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

}  // namespace sprite_actions
