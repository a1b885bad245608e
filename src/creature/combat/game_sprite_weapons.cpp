// The weapon the creature fights with: selecting a slot and ability (launchers and their
// ammunition, the fists as the fallback), picking the best melee weapon of the quick slots, and
// the small questions of fighting style, mastery and resistance.
#include <algorithm>
#include <memory>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "messages/creature/message_sprite_equipment.h"
#include "net/multiplayer_network.h"
#include "projectiles/missile.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

constexpr int kGroupUnlockedSlots = 12;
constexpr uint32_t kItemTwoHanded = 0x2;
constexpr uint32_t kItemCursed = 0x10;
// Accepts 0x80 as well as 0x2. A weapon with only 0x80 set therefore counts as two-handed in
// HasTwoHandedOrRangedWeapon but not in the style choices, which test 0x2 alone.
constexpr uint32_t kItemTwoHandedBits = 0x82;
constexpr int kFeedbackCannotSwitch = 12;
// Nested selections deeper than this cannot come from the fallbacks of one call.
constexpr int kMaxSelectionDepth = 4;

bool InGroup(const CRuleBook& rules, int group, int slot) { return rules.FindItemSlotPosition(group, slot) >= 0; }

// Gives -1 without a rule book or for a group with no slots, so a caller may pass on a number that
// names no slot.
int FirstSlotOf(const CRuleBook* rules, int group) {
    return rules != nullptr && rules->GetItemSlotCount(group) > 0 ? rules->GetItemSlot(group, 0) : -1;
}

// A null item and a missing ability both give false and leave out untouched, so read the copy only
// after testing the result.
bool AbilityOf(const CItemInstance* item, int index, CItemAbility& out) {
    const uint8_t* record = item != nullptr ? item->GetAbility(index) : nullptr;
    if (record == nullptr) return false;
    out = CItemAbility::FromBytes(record);
    return true;
}

int32_t TableNumber(const CTextTable& table, int column, int row) { return TextToInt(table.GetAtIndex(column, row)); }

}  // namespace

// With a launcher passed in, it must be of exactly the type the ability requires, and an ability
// that needs none fails; that keeps such abilities from being paired with a bow. With null, an
// ability that needs none passes, and otherwise the creature's own slots are searched.
bool CGameSprite::HasLauncherFor(const CItemAbility& ability, const CItemInstance* launcher) const {
    const uint16_t wanted = attack::LauncherTypeOf(ability.m_nLauncherRequired);
    if (launcher != nullptr) return wanted != 0 && launcher->GetItemType() == wanted;
    if (ability.m_nLauncherRequired == 0) return true;
    if (wanted == 0) return false;
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return false;
    // Crossbows may also sit in the fist slots; bows and slings only in the quick weapon slots.
    const int groups[] = {CCreatureInventory::kGroupWeapons, CCreatureInventory::kGroupFists};
    const int searched = wanted == attack::kItemTypeCrossbow ? 2 : 1;
    for (int g = 0; g < searched; ++g)
        for (int i = 0; i < rules->GetItemSlotCount(groups[g]); ++i) {
            const CItemInstance* item = GetItemInSlot(rules->GetItemSlot(groups[g], i));
            if (item != nullptr && item->GetItemType() == wanted) return true;
        }
    return false;
}

// Examines the selected weapon; itemType describes the item in the other hand and matters only
// when it is a shield. With a one-handed thrown weapon selected, a shield gives false and any
// other type gives true.
bool CGameSprite::HasTwoHandedOrRangedWeapon(int itemType) const {
    const CItemInstance* weapon = GetItemInSlot(m_inventory.m_selectedWeaponSlot);
    if (weapon == nullptr || !weapon->IsValid()) return false;
    if (weapon->GetFlags() & kItemTwoHandedBits) return true;
    CItemAbility ability;
    if (!AbilityOf(weapon, m_inventory.m_selectedAbility, ability)) return false;
    int launcherSlot = -1;
    if (const CItemInstance* launcher = GetLauncher(&ability, launcherSlot);
        launcher != nullptr && (launcher->GetFlags() & kItemTwoHandedBits))
        return true;
    // Placed after both two-handed tests, so a shield is excused from the ranged test but still
    // conflicts with a two-handed weapon or launcher.
    if (itemType == attack::kItemTypeShield) return false;
    return ability.m_nType == attack::kRanged || ability.m_nType == attack::kLauncher;
}

// Switches in three stages: release the old weapon, record the new selection, then equip it or
// fall back through nested calls. With isRetry zero a failure leads to the fists; otherwise it
// leads back to the previous weapon. For example, a retry from A to an empty slot B tries A again,
// and if A fails too, the fists. The result is true only when the request itself was met, so false
// can still mean that the selection changed. checkLocked governs the curse test alone.
bool CGameSprite::SelectWeaponSlot(int slot, int ability, int checkLocked, int isRetry) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    const int previousSlot = m_inventory.m_selectedWeaponSlot;
    const int previousAbility = m_inventory.m_selectedAbility;
    // In mode 3 even an unchanged selection runs through the whole unequip and equip sequence.
    if (g_nEngineMode != 3 && slot == previousSlot && ability == previousAbility) return true;

    if (CItemInstance* current = GetItemInSlot(previousSlot)) {
        // While an override slot is selected and holds an item, no other slot can be chosen, even
        // with checkLocked zero. Changing the ability within that slot is still allowed.
        if (rules != nullptr && InGroup(*rules, CCreatureInventory::kGroupOverrideWeapons, previousSlot) &&
            slot != previousSlot)
            return false;
        CItemAbility currentAbility;
        const bool hasAbility = AbilityOf(current, previousAbility, currentAbility);
        if ((current->GetFlags() & kItemCursed) && checkLocked) {
            // A curse does not hold when the current ability is a launcher's, or when the slot's
            // position in group 12 is below the number of quiver slots. With three quiver slots,
            // positions 0 to 2 are free to change.
            const bool launcher = hasAbility && currentAbility.m_nType == attack::kLauncher;
            bool unlockedSlot = false;
            if (rules != nullptr) {
                const int position = rules->FindItemSlotPosition(kGroupUnlockedSlots, previousSlot);
                unlockedSlot = position >= 0 && position < rules->GetItemSlotCount(CCreatureInventory::kGroupQuiver);
            }
            if (!launcher && !unlockedSlot) {
                ShowFeedback(kFeedbackCannotSwitch, 0, 0, 0, 0, 0, CTextString());
                return false;
            }
        }
        current->Unequip(*this, previousSlot, false, false);
        // Ammunition was equipped together with its launcher, so both must come off, and the
        // missile made ready for the old weapon is dropped. This needs the old selection, so it
        // runs before the new one is stored.
        if (hasAbility && currentAbility.m_nType == attack::kRanged) {
            int launcherSlot = -1;
            if (CItemInstance* launcher = GetLauncher(&currentAbility, launcherSlot))
                launcher->Unequip(*this, launcherSlot, false, false);
            m_pReadyMissile.reset();
        }
    }

    // Stored before anything is equipped, because nested calls read these fields as their previous
    // slot and ability, and a failed one would return to them.
    m_inventory.m_selectedWeaponSlot = int16_t(slot);
    m_inventory.m_selectedAbility = int16_t(ability);

    const auto sendEquipment = [this]() {
        if (g_pVastelHollin != nullptr && g_pVastelHollin->GetNetwork().IsSessionActive() && IsOwnedLocally())
            SendToRouter(new CMessageSpriteEquipment(this, m_id, m_id));
    };
    bool result = false;
    bool selected = false;
    CItemInstance* item = GetItemInSlot(slot);
    CItemAbility chosen;
    if (AbilityOf(item, ability, chosen)) {
        if (chosen.m_nType == attack::kLauncher) {
            // A launcher fights with the first ammunition it fires.
            for (int i = 0; rules != nullptr && !selected && i < rules->GetItemSlotCount(CCreatureInventory::kGroupQuiver);
                 ++i) {
                const int ammunitionSlot = rules->GetItemSlot(CCreatureInventory::kGroupQuiver, i);
                const CItemInstance* ammunition = GetItemInSlot(ammunitionSlot);
                for (int k = 0; ammunition != nullptr && !selected && k < 3; ++k) {
                    CItemAbility candidate;
                    if (!AbilityOf(ammunition, k, candidate) || candidate.m_nType == attack::kLauncher ||
                        !HasLauncherFor(candidate, item))
                        continue;
                    // The nested call makes the ammunition the final selection, not the launcher.
                    // It passes isRetry as 1, so a failure there returns to the launcher slot
                    // stored above.
                    if (m_nWeaponSelectionDepth < kMaxSelectionDepth) {
                        ++m_nWeaponSelectionDepth;
                        SelectWeaponSlot(ammunitionSlot, k, checkLocked, 1);
                        --m_nWeaponSelectionDepth;
                    }
                    selected = result = true;
                }
            }
        } else if (HasLauncherFor(chosen, nullptr)) {
            int launcherSlot = -1;
            if (CItemInstance* launcher = GetLauncher(&chosen, launcherSlot)) launcher->Equip(*this, launcherSlot, false);
            item->Unequip(*this, slot, false, false);
            item->Equip(*this, slot, false);
            sendEquipment();
            selected = result = true;
        }
    }
    if (!selected) {
        const int fists = FirstSlotOf(rules, CCreatureInventory::kGroupFists);
        // A failed fallback ends here: the fists tried as a retry with ability 0 stay selected,
        // whether or not the group yielded a slot.
        const bool fistsFailed = isRetry && slot == fists && ability == 0;
        // The fists failing in a retry stay selected: going back to the slot that led here would
        // only come round to the fists again.
        if (!fistsFailed && m_nWeaponSelectionDepth < kMaxSelectionDepth) {
            ++m_nWeaponSelectionDepth;
            // Each nested call is bracketed by the depth counter, which is a member so that the
            // whole chain shares it. Any new return between the increment and decrement would
            // leave the count too high for later selections.
            if (!isRetry) {
                SelectWeaponSlot(fists, 0, checkLocked, 1);
                sendEquipment();
            } else {
                SelectWeaponSlot(previousSlot, previousAbility, checkLocked, 0);
            }
            --m_nWeaponSelectionDepth;
        } else if (!fistsFailed) {
            // At the depth limit the fists are only recorded as the selection; no Equip call is
            // made for them here.
            m_inventory.m_selectedWeaponSlot = int16_t(fists);
            m_inventory.m_selectedAbility = 0;
        }
    }
    // Reached by fallbacks as well as successes, but not by the early returns, so a refused switch
    // leaves the animation and effects flag alone.
    if ((GetActiveStats().m_dwStateFlags & kStateDead) == 0)
        SendToRouter(new CMessageSetSequence(CCreatureAnimation::SEQ_READY, m_id, m_id));
    m_bEffectsChanged = 1;
    return result;
}

// Asking has a side effect: a cursed weapon is marked identified when it blocks the switch. An
// empty slot never blocks.
bool CGameSprite::CanSwitchFromSelectedWeapon() {
    CItemInstance* item = GetItemInSlot(m_inventory.m_selectedWeaponSlot);
    if (item == nullptr || (item->GetFlags() & kItemCursed) == 0) return true;
    item->m_dwFlags |= CItemInstance::kIdentified;
    return false;
}

int16_t CGameSprite::ComputeWeaponDamageRangesAction(CGameEntity*) { return ComputeWeaponDamageRanges(); }

// Despite its name, this selects a weapon: it rates every melee ability in the quick weapon slots
// by its highest damage and switches to the best, or to the fists if there is none. It returns -2
// when nothing was attempted and -1 otherwise, even if SelectWeaponSlot refused the change.
int16_t CGameSprite::ComputeWeaponDamageRanges() {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return -2;
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupOverrideWeapons); ++i)
        if (GetItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupOverrideWeapons, i)) != nullptr) return -2;

    const CItemInstance* offHand = GetItemInSlot(FirstSlotOf(rules, CCreatureInventory::kGroupOtherHand));
    // The ranged and two-handed test looks at the weapon selected now, not at the candidates rated
    // below.
    const bool offHandWeapon = offHand != nullptr && offHand->GetItemType() != attack::kItemTypeShield &&
                               !HasTwoHandedOrRangedWeapon(offHand->GetItemType());
    const CCreatureStats& stats = GetActiveStats();
    const int32_t strength =
        TableNumber(rules->m_tabSTRMOD, 1, stats.GetStat(36)) + TableNumber(rules->m_tabSTRMODEX, 1, stats.GetStat(37));

    int bestSlot = -1, bestAbility = 0;
    int32_t bestValue = 0;
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupWeapons); ++i) {
        const int slot = rules->GetItemSlot(CCreatureInventory::kGroupWeapons, i);
        const CItemInstance* item = GetItemInSlot(slot);
        if (item == nullptr) continue;
        const bool twoHanded = (item->GetFlags() & kItemTwoHanded) != 0;
        if (twoHanded && offHand != nullptr) continue;
        // The styles are 111 for two-handed, 114 for a weapon in the other hand, 112 for another
        // item there and 113 for an empty other hand.
        const int32_t style = twoHanded ? 111 : offHandWeapon ? 114 : offHand != nullptr ? 112 : 113;
        int32_t styleBonus = 0;
        rules->GetWeaponStyleBonuses(style, GetProficiency(style), &styleBonus, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
        const int32_t level = item->GetProficiency() != 0 ? GetProficiency(item->GetProficiency())
                                                          : GetItemProficiencyLevel(*item);
        const int32_t proficiencyBonus = TableNumber(rules->m_tabWSPECIAL, 1, level);
        for (int a = 0; a < item->GetAbilityCount(); ++a) {
            CItemAbility ability;
            if (!AbilityOf(item, a, ability) || ability.m_nType != attack::kMelee) continue;
            int32_t bonus = ability.m_nDamageBonus;
            if (ability.m_dwFlags & 0x5) bonus += strength;
            int32_t count = ability.m_nDiceThrown, sides = ability.m_nDiceSides;
            // Searches from the last effect backwards and stops at the first damage effect found.
            // Its dice replace the ability's own, while its parameter adds to the bonus.
            for (int e = int(ability.m_nEffectCount) - 1; e >= 0; --e) {
                std::unique_ptr<CActiveEffect> effect(item->CreateAbilityEffect(a, e, this));
                if (effect == nullptr || effect->m_body.m_nOpcode != CActiveEffect::kOpcodeDamage) continue;
                bonus += effect->m_body.m_nParam1;
                count = effect->m_body.m_nDiceCount;
                sides = effect->m_body.m_nDiceSides;
                break;
            }
            // Uses the maximum roll: 1d8 with +2 on the ability, +1 from strength and no other
            // bonuses rates 8 + 2 + 1 = 11.
            const int32_t value = count * sides + styleBonus + proficiencyBonus + bonus;
            // The -1 test lets a first candidate with a negative value win; on a tie the later
            // slot or ability replaces the earlier.
            if (bestSlot == -1 || value >= bestValue) {
                bestSlot = slot;
                bestAbility = a;
                bestValue = value;
            }
        }
    }
    // Retry mode makes a weapon that cannot be used fall back to the previous one before the
    // fists.
    if (bestSlot != -1)
        SelectWeaponSlot(bestSlot, bestAbility, 1, 1);
    else
        SelectWeaponSlot(FirstSlotOf(rules, CCreatureInventory::kGroupFists), 0, 1, 1);
    return -1;
}

// Combines a level from the item type (a) with one from the item's own proficiency (b). An item
// without a proficiency gets b = 1, except for types 5, 14 and 31.
int16_t CGameSprite::GetItemProficiencyLevel(const CItemInstance& item) const {
    const uint16_t type = item.GetItemType();
    int32_t id = -1;
    switch (type) {
    case 15: id = 2; break;
    case 16: case 19: id = 1; break;
    case 17: case 21: case 26: id = 4; break;
    case 18: case 24: case 27: id = 7; break;
    case 20: id = 0; break;
    case 22: case 23: id = 5; break;
    case 25: id = 6; break;
    case 29: case 30: id = 3; break;
    case 28: case 76: id = g_nEngineMode == 3 ? 89 : -1; break;
    default: break;
    }
    int32_t a = 0;
    if (id >= 0)
        a = GetProficiency(id);
    else if (type == 28 || type == 76)
        a = 1;
    const uint8_t p = item.GetProficiency();
    int32_t b = 0;
    if (p >= 89 && p <= 134)
        b = GetProficiency(p);
    else if (p == 0)
        b = (type == 5 || type == 14 || type == 31) ? 0 : 1;
    // The larger level wins if either is positive; otherwise a stands, penalty included. So a = -1
    // with b = 2 gives 2, but a = -1 with b = 0 gives -1.
    int32_t result = (a > 0 || b > 0) ? std::max(a, b) : a;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Only creatures with a portrait slot keep a negative level; for others, or without a game, it
    // becomes 0.
    if (result < 0 && !(game != nullptr && game->GetPortraitSlotOfId(m_id) != -1)) result = 0;
    return int16_t(result);
}

// Returns the style number and puts its proficiency in value, or returns -1 with value 0 for
// fists, ranged abilities and unusable selections. It can change the selection, so it is not a
// pure query.
int32_t CGameSprite::GetWeaponStyle(int32_t& value) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    value = 0;
    if (rules == nullptr) return -1;
    if (GetItemInSlot(m_inventory.m_selectedWeaponSlot) == nullptr)
        SelectWeaponSlot(FirstSlotOf(rules, CCreatureInventory::kGroupFists), 0, 0, 1);
    bool offHandWeapon = false, offHandItem = false;
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupOtherHand); ++i) {
        const CItemInstance* item = GetItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupOtherHand, i));
        if (item == nullptr) continue;
        offHandItem = true;
        if (!offHandWeapon && item->GetItemType() != attack::kItemTypeShield &&
            !HasTwoHandedOrRangedWeapon(item->GetItemType()))
            offHandWeapon = true;
    }
    const int slot = m_inventory.m_selectedWeaponSlot;
    const CItemInstance* weapon = GetItemInSlot(slot);
    CItemAbility ability;
    if (weapon == nullptr || InGroup(*rules, CCreatureInventory::kGroupFists, slot) ||
        !AbilityOf(weapon, m_inventory.m_selectedAbility, ability) || ability.m_nType == attack::kRanged)
        return -1;
    // Two-handed takes precedence over whatever the other hand holds. An override weapon beside an
    // off-hand weapon counts as 113, not 114.
    int32_t style = 113;
    if (weapon->GetFlags() & kItemTwoHanded)
        style = 111;
    else if (offHandWeapon)
        style = InGroup(*rules, CCreatureInventory::kGroupOverrideWeapons, slot) ? 113 : 114;
    else if (offHandItem)
        style = 112;
    value = GetProficiency(style);
    return style;
}

int32_t CGameSprite::GetResistanceForAbility(const CGameSprite* creature, const CItemAbility& ability) {
    if (creature == nullptr) return 0;
    const CCreatureStats& stats = creature->GetActiveStats();
    const int32_t slashing = stats.GetStat(21), crushing = stats.GetStat(22), piercing = stats.GetStat(23),
                  missile = stats.GetStat(24);
    // Types 6 and 7 use the lower of two resistances, type 8 the higher. With crushing 20 and
    // piercing 50, type 6 gives 20.
    switch (ability.m_nDamageType) {
    case 1: return piercing;
    case 2: case 5: return crushing;
    case 3: return slashing;
    case 4: return missile;
    case 6: return std::min(crushing, piercing);
    case 7: return std::min(slashing, piercing);
    case 8: return std::max(slashing, crushing);
    default: return 0;
    }
}
