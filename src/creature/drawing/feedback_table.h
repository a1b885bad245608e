#pragma once

#include <cstdint>

// The combat and status reports a creature shows through CGameSprite::ShowFeedback, by id.
namespace feedback {

// The feedback option bits (the game options' effect-text level) that gate an id; 0 never hides.
constexpr uint8_t kGateToHit = 0x1;
constexpr uint8_t kGateCombat = 0x2;
constexpr uint8_t kGateActions = 0x4;
constexpr uint8_t kGateStatus = 0x10;

// How an id shows: a feedback line with the creature as speaker, a string-table message for every
// machine, a composed text, or a case with its own rule (values, engine mode, sounds).
enum class EWay : uint8_t { kLine, kMessage, kText, kOwnRule };

// The string: a feedback kind (below kFirstEngineString) whose reference the game gives, or an
// engine string reference. sound: the sound-set line played outside engine mode 3, -1 none.
struct SEntry {
    int32_t id;
    uint8_t gate;
    EWay way;
    int32_t string;
    int16_t sound;
};

constexpr int32_t kFirstEngineString = 0xF00000;
constexpr uint32_t kTextColour = 0xBED7D7;
// Ids 50 and 79.
constexpr uint32_t kHighlightColour = 0xC8FFC8;

// The ids the combat and effect code raise by name.
constexpr int32_t kBackstab = 1;
constexpr int32_t kCriticalHit = 2;
constexpr int32_t kCriticalMiss = 3;
constexpr int32_t kToHitRoll = 4;
constexpr int32_t kAttackBegins = 6;
constexpr int32_t kEncumbered = 14;
constexpr int32_t kTooEncumbered = 15;
constexpr int32_t kWeaponIneffective = 37;
constexpr int32_t kCriticalImmune = 40;
// The backstab and sneak-attack reports.
constexpr int32_t kBackstabUnsuitable = 28;
constexpr int32_t kBackstabPrevented = 64;
constexpr int32_t kSneakUnsuitable = 81;
constexpr int32_t kSneakAttack = 82;
constexpr int32_t kSneakPrevented = 83;
constexpr int32_t kFatigue = 68;

// The token names of ids 36 and 50, which the string tables use.
constexpr const char* kTokenValue = "FEEDBACKVALUE";
constexpr const char* kTokenNumber = "FEEDBACKNUMBER";

// The entry of the id; null for ids that show nothing.
const SEntry* FindEntry(int32_t id);

}  // namespace feedback
