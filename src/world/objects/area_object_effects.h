#pragma once

#include <cstdint>

// The numbers of the effects that doors, containers and regions act on, and what they show.
inline constexpr int32_t kOpcodeSummonCreature = 67;
inline constexpr uint16_t kOpcodeUnsummon = 68;
inline constexpr int32_t kOpcodeUnlock = 125;
inline constexpr int32_t kOpcodeSummonFromTable = 127;
inline constexpr int32_t kOpcodeCastSpell = 146;
inline constexpr int32_t kOpcodeCastSpellAtPoint = 148;
inline constexpr int32_t kOpcodeFindTraps = 150;
inline constexpr int32_t kOpcodeApplyEffectFile = 177;
inline constexpr int32_t kOpcodeShakeView = 269;
inline constexpr int32_t kOpcodeRemoveAreaEffects = 273;

// A lock of this difficulty gives way to no spell (a keyless container excepted).
inline constexpr int32_t kUnpickableLock = 100;
inline constexpr int16_t kUnlockFlash = 100;
inline constexpr int16_t kFoundTrapFlash = 400;
inline constexpr int16_t kTriggerTrapFound = 84;
inline constexpr int kFeedbackUnlockBlocked = 86;
// The unsummon effect's timing: it ends at its duration.
inline constexpr uint16_t kTimingAbsoluteEnd = 4;
// The actions an object's cast-spell effect queues on its caster.
inline constexpr int16_t kActionForceSpell = 113;
inline constexpr int16_t kActionForceSpellAtPoint = 114;
// The feedback bit of the effect-text option for trap lines, and the auto-pause bit of a found
// trap.
inline constexpr uint32_t kTrapMessageOption = 0x10;
inline constexpr uint32_t kPauseOnTrapFound = 0x400;

inline constexpr int32_t kTextUnlockedByMagic = 0xF0008E;
inline constexpr int32_t kTextMagicCannotUnlock = 0xF0008F;
inline constexpr int32_t kTextTrapFound = 0xF000BE;
inline constexpr int32_t kTextTrapFoundPause = 0xF0000B;
inline constexpr uint32_t kAreaEffectTextColour = 0xD7C8A0;
