#pragma once

#include <cstdint>

#include "animation/creature_animation.h"

// The sequence tables of the two monster types: the file and cycle group each sequence id plays,
// the split-file digit of the new type and the id reported back.
namespace monstersequences {

enum : uint8_t { kWeaponHidden = 0x1, kRandomStart = 0x2 };
// The group the shoot sequence takes from the animation (SetShootCycleGroup).
constexpr uint8_t kShootGroup = 0xFF;

struct SRow {
    uint16_t id;
    uint8_t file;  // 1: G1, 2: G2
    uint8_t group;
    uint16_t reported;
    uint8_t flags;
    // The new type's split-file digit, 0 for the name without one; the shoot row's comes from
    // the animation too.
    char digit;
};

using A = CCreatureAnimation;

constexpr SRow kNewRows[] = {
    {A::SEQ_AWAKE, 1, 4, A::SEQ_AWAKE, kWeaponHidden, '4'},
    {A::SEQ_CAST, 2, 6, A::SEQ_CAST, kWeaponHidden, '6'},
    {A::SEQ_CONJURE, 2, 5, A::SEQ_CONJURE, kWeaponHidden, '5'},
    {A::SEQ_DAMAGE, 1, 3, A::SEQ_DAMAGE, 0, '3'},
    {A::SEQ_DIE, 1, 4, A::SEQ_DIE, kWeaponHidden, '4'},
    {A::SEQ_PAUSE, 1, 2, A::SEQ_PAUSE, kRandomStart, '2'},
    {A::SEQ_READY, 1, 1, A::SEQ_READY, kRandomStart, 0},
    {A::SEQ_SHOOT, 2, kShootGroup, A::SEQ_SHOOT, 0, 0},
    {A::SEQ_TWITCH, 1, 5, A::SEQ_TWITCH, kWeaponHidden, '5'},
    {A::SEQ_WALK, 1, 0, A::SEQ_WALK, 0, '1'},
    {A::SEQ_ATTACK_SLASH, 2, 0, A::SEQ_ATTACK, 0, 0},
    {A::SEQ_ATTACK_BACKSLASH, 2, 1, A::SEQ_ATTACK, 0, '1'},
    {A::SEQ_ATTACK_JAB, 2, 2, A::SEQ_ATTACK, 0, '2'},
    {A::SEQ_EMERGE, 1, 1, A::SEQ_READY, kRandomStart, 0},
    {A::SEQ_HIDE, 1, 1, A::SEQ_READY, kRandomStart, 0},
    {A::SEQ_SLEEP, 1, 4, A::SEQ_SLEEP, kWeaponHidden, '4'},
    {A::SEQ_COMBAT_STANCE, 1, 1, A::SEQ_READY, kRandomStart, 0},
};

// The old type plays casting from G1 and has no combat stance.
constexpr SRow kOldRows[] = {
    {A::SEQ_AWAKE, 1, 4, A::SEQ_AWAKE, 0, 0},
    {A::SEQ_CAST, 1, 1, A::SEQ_CAST, kRandomStart, 0},
    {A::SEQ_CONJURE, 1, 1, A::SEQ_CONJURE, kRandomStart, 0},
    {A::SEQ_DAMAGE, 1, 3, A::SEQ_DAMAGE, 0, 0},
    {A::SEQ_DIE, 1, 4, A::SEQ_DIE, 0, 0},
    {A::SEQ_PAUSE, 1, 2, A::SEQ_PAUSE, kRandomStart, 0},
    {A::SEQ_READY, 1, 1, A::SEQ_READY, kRandomStart, 0},
    {A::SEQ_SHOOT, 2, 2, A::SEQ_SHOOT, 0, 0},
    {A::SEQ_TWITCH, 1, 5, A::SEQ_TWITCH, 0, 0},
    {A::SEQ_WALK, 1, 0, A::SEQ_WALK, 0, 0},
    {A::SEQ_ATTACK_SLASH, 2, 0, A::SEQ_ATTACK, 0, 0},
    {A::SEQ_ATTACK_BACKSLASH, 2, 1, A::SEQ_ATTACK, 0, 0},
    {A::SEQ_ATTACK_JAB, 2, 0, A::SEQ_ATTACK, 0, 0},
    {A::SEQ_EMERGE, 1, 1, A::SEQ_READY, kRandomStart, 0},
    {A::SEQ_HIDE, 1, 1, A::SEQ_READY, kRandomStart, 0},
    {A::SEQ_SLEEP, 1, 4, A::SEQ_SLEEP, 0, 0},
};

template <size_t N>
constexpr const SRow* Find(const SRow (&rows)[N], uint16_t id) {
    for (const SRow& row : rows)
        if (row.id == id) return &row;
    return nullptr;
}
constexpr const SRow* FindNew(uint16_t id) { return Find(kNewRows, id); }
constexpr const SRow* FindOld(uint16_t id) { return Find(kOldRows, id); }

static_assert(FindNew(A::SEQ_COMBAT_STANCE) != nullptr && FindOld(A::SEQ_COMBAT_STANCE) == nullptr);

}  // namespace monstersequences
