#pragma once

#include <cstdint>

// The nineteen animation types, as the family bits of an animation id choose them.
enum class EAnimationType : uint8_t {
    kEffect,
    kMonsterQuadrant,
    kMultiNew,
    kMonsterMulti,
    kMonsterLayeredSpell,
    kMonsterAnkheg,
    kTownStatic,
    kCharacter,
    kCharacterOld,
    kMonster,
    kMonsterOld,
    kMonsterLayered,
    kMonsterLarge,
    kMonsterLarge16,
    kAmbientStatic,
    kAmbient,
    kFlying,
    kMonsterHarlow,
    kMonsterDuskmantle,
};

class CCreatureAnimation;

// Builds a new animation of one type for an id (the caller owns it); null when it cannot be made.
using AnimationTypeMaker = CCreatureAnimation* (*)(uint16_t animationId, const uint8_t* colors, uint16_t facing);

// The maker CCreatureAnimation::Create uses for a type; a type without one makes no animation.
// Answers the maker it replaces, so that a caller can put it back.
AnimationTypeMaker SetAnimationTypeMaker(EAnimationType type, AnimationTypeMaker maker);
// The maker of the game-specific type, which also takes the factory's extra arguments (the
// creature's colour record, or null, and its luminance flag). Registered, it is used before the
// plain maker of that type. Answers the maker it replaces.
using AnimationTypeMakerWithExtra = CCreatureAnimation* (*)(uint16_t animationId, const uint8_t* colors,
                                                            uint16_t facing, void* extra, int32_t flag);
AnimationTypeMakerWithExtra SetGameAnimationTypeMaker(AnimationTypeMakerWithExtra maker);

// The type of an id: bits 12-15 the family, split for 0x1000 by n (bits 8-11), for 0x5000 and
// 0x6000 by the new-style test on n and for 0x7000 by the monster test on n and b (bits 0-3).
EAnimationType SelectAnimationType(uint16_t animationId);
// The section a type reads and writes in its description.
const char* GetAnimationSection(EAnimationType type);
