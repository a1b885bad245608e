#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "animation/animation_character.h"
#include "media/image/cell_image.h"

namespace test {

// Colour values 1 to 7, one for each range.
inline constexpr uint8_t kColors[7] = {1, 2, 3, 4, 5, 6, 7};
// A one-handed weapon's ability values: slash, backslash and jab weights, and no shooting style.
inline constexpr uint16_t kOneHanded[6] = {40, 30, 30, 0, 0, 0};

// The character animation the id makes; null when it makes another type.
inline std::unique_ptr<CAnimationCharacter> MakeCharacter(uint16_t id, int32_t facing = 0) {
    CCreatureAnimation* made = CCreatureAnimation::Create(id, nullptr, facing, nullptr, 0);
    auto* typed = dynamic_cast<CAnimationCharacter*>(made);
    if (typed == nullptr) delete made;
    return std::unique_ptr<CAnimationCharacter>(typed);
}

// The images' animation names, in order.
inline std::vector<std::string> NamesOf(std::span<const CCellImage> images) {
    std::vector<std::string> out;
    for (const CCellImage& image : images) out.emplace_back(image.m_animation.GetName().GetText().c_str());
    return out;
}

}  // namespace test
