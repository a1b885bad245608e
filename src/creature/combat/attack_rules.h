#pragma once

// What the to-hit roll, the damage roll and the swing share about weapons and distances.
#include <cstdint>

#include "rules/item_file.h"

class CGameSprite;
class CItemInstance;
class CTextString;
struct CPosition;

namespace attack {

// Ability attack types.
constexpr uint8_t kMelee = 1;
constexpr uint8_t kRanged = 2;
constexpr uint8_t kLauncher = 4;
constexpr uint16_t kItemTypeShield = 12;
// Launcher item types.
constexpr uint16_t kItemTypeBow = 15;
constexpr uint16_t kItemTypeSling = 18;
constexpr uint16_t kItemTypeCrossbow = 27;
constexpr uint8_t kClassMonk = 20;

// The item type of the launcher an ability requires (1 bow, 2 crossbow, 3 sling); 0 for none.
uint16_t LauncherTypeOf(uint8_t launcherKind);
// The ability used where an item has none: melee, range 1, one die of 2 sides, damage type 2.
CItemAbility DefaultAbility();
// The item's ability of that index, the default one when absent (found says which).
CItemAbility AbilityOf(const CItemInstance* item, int index, bool* found);
// The creature's slot that holds the item; -1 when none.
int SlotOf(const CGameSprite& creature, const CItemInstance* item);
bool SlotInGroup(int slot, int group);
CItemInstance* FirstItemOfGroup(const CGameSprite& creature, int group, int* slotOut);
// The strike is made with the off-hand weapon: the flag is set and the off hand holds an item
// that is not a shield.
bool UsesOffhand(const CGameSprite& creature, int offhand);
// Actions 98 and 401 attack without feedback.
bool IsQuietAttack(int16_t actionId);
// A melee strike at a target not ready for melee.
bool AttackOfOpportunity(const CGameSprite& attacker, const CItemInstance* weapon, const CItemAbility& ability,
                         const CGameSprite& target);
// Squared distance in cells of 16 by 12 pixels: straight, or by the larger axis.
int32_t CellDistanceSquared(const CPosition& a, const CPosition& b, bool straight);
// (target personal space - 1) / 2 + (attacker personal space - 1) / 2 - 1, in 8 bits.
uint8_t PersonalSpaces(const CGameSprite& attacker, const CGameSprite& target);
// One term of a roll's breakdown text: the value printed with the format.
void AppendTerm(CTextString& text, const char* format, int value);
// A hand's bonus lines of the weapon fold in parentheses, kept on the breakdown's one row.
void AppendBonusLines(CTextString& text, const CTextString& lines);

}  // namespace attack
