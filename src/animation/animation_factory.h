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

// The type of an id: bits 12-15 the family, split for 0x1000 by n (bits 8-11), for 0x5000 and
// 0x6000 by the new-style test on n and for 0x7000 by the monster test on n and b (bits 0-3).
EAnimationType SelectAnimationType(uint16_t animationId);
// The section a type reads and writes in its description.
const char* GetAnimationSection(EAnimationType type);
