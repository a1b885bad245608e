#pragma once

#include <cstdint>

// The action bar's button kinds, its list states and the creature's button lists it asks for.
namespace action_bar {

constexpr uint32_t kNoTooltip = 0xFFFFFFFF;

constexpr int32_t kBattleSong = 2;
constexpr int32_t kSpells = 3;
constexpr int32_t kFindTraps = 4;
constexpr int32_t kAttack = 5;
constexpr int32_t kFormationList = 6;
constexpr int32_t kGuard = 7;
constexpr int32_t kTalk = 8;
// Shown from the seventh priest level on; it does nothing when pressed.
constexpr int32_t kPriestLevelSeven = 9;
constexpr int32_t kInnate = 10;
constexpr int32_t kStealth = 11;
constexpr int32_t kThieving = 12;
constexpr int32_t kTurnUndead = 13;
constexpr int32_t kItems = 14;
constexpr int32_t kStop = 15;
constexpr int32_t kFirstFormation = 16;
constexpr int32_t kLastFormation = 20;
constexpr int32_t kFirstQuickItem = 21;
constexpr int32_t kLastQuickItem = 25;
constexpr int32_t kFirstQuickSpell = 26;
constexpr int32_t kLastQuickSpell = 28;
constexpr int32_t kFirstWeapon = 29;
constexpr int32_t kLastWeapon = 33;
constexpr int32_t kFirstEntry = 34;
constexpr int32_t kLastEntry = 44;
constexpr int32_t kListBack = 46;
constexpr int32_t kListForward = 47;
constexpr int32_t kLastListEntry = 56;
constexpr int32_t kSpellListA = 67;
constexpr int32_t kSpellListB = 69;
constexpr int32_t kSpecialAbility = 70;

// The lists of CGameSprite::GetButtonList and the item ability locations.
constexpr int kListSpells = 2;
constexpr int kListItems = 3;
constexpr int kListInnate = 4;
constexpr int kLocationWeapon = 1;
constexpr int kLocationItem = 3;

// The targeting modes the buttons put pending.
constexpr uint8_t kModeAttack = 18;
constexpr uint8_t kModeTalk = 12;
constexpr uint8_t kModeThievingOther = 36;
constexpr uint8_t kModeThievingClass5 = 40;

constexpr bool IsListEntryKind(int32_t kind) { return (kind >= kFirstEntry && kind <= kLastEntry) || kind == kLastListEntry; }
// The states that build their buttons from the creature rather than a fixed layout.
constexpr bool IsPopupState(int32_t state) {
    return (state >= 101 && state <= 106) || state == 111 || (state >= 113 && state <= 116) || state == 118;
}

}  // namespace action_bar
