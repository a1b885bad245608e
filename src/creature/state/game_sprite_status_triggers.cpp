// The status triggers a creature answers itself: what it sees, the values its scripts set, its
// weapons and spells, and the point it keeps. Every other id goes to the scripted object's switch.
#include <algorithm>
#include <cstdint>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "rules/stat_lists.h"
#include "world/area/game_area.h"
#include "world/paths/sight_map.h"
#include "world/scripting/spell_numbers.h"
#include "world/scripting/status_trigger_terms.h"
#include "world/scripting/status_triggers.h"

namespace {

using status_triggers::CStatusTriggerTerms;
using status_triggers::ECompare;

// The remembered-object slot that seeing fills.
constexpr int kSpriteSeenSlot = 8;
// Nearer than this squared cell distance an object is seen whichever way the creature faces.
constexpr int32_t kSpriteSeenAllRound = 11;
// The widest view cone: a sight value from here on looks all round.
constexpr int16_t kSpriteAllRoundCone = 8;
constexpr uint32_t kSpriteStateInvisible = 0x10;
constexpr int32_t kSpriteStatInvisible = 63;
constexpr uint16_t kSpriteDepletionNeedsCharges = 3;
constexpr uint32_t kSpriteItemFlagTwoHanded = 0x2;
constexpr uint32_t kSpriteItemFlagNoOffhand = 0x2000;
constexpr int32_t kSpriteImmune = 100;
constexpr uint8_t kSpriteAllegianceFour = 4;

bool SpriteIsPartyMember(int32_t id) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr && game->GetPortraitSlotOfId(id) != -1;
}

// The spell the first text names, else the spell number in the first parameter.
CResourceName SpriteSpellOfTrigger(const CScriptTrigger& t) {
    if (!t.m_text1.IsEmpty()) return CResourceName(t.m_text1);
    return SpellIdToResourceName(t.m_parameter1);
}

CItemInstance* SpriteSelectedWeapon(const CGameSprite& c) {
    const int slot = c.m_inventory.m_selectedWeaponSlot;
    return c.m_inventory.IsSlot(slot) ? c.m_inventory[slot].get() : nullptr;
}

// The selected weapon's selected ability when it may strike now (0x4058): it exists, launches
// nothing itself, and an ability that counts charges has one left.
bool SpriteReadyAbility(const CGameSprite& c, CItemAbility& ability) {
    const CItemInstance* weapon = SpriteSelectedWeapon(c);
    bool found = false;
    ability = attack::AbilityOf(weapon, c.m_inventory.m_selectedAbility, &found);
    if (weapon == nullptr || !found || ability.m_nType == attack::kLauncher) return false;
    return !(ability.m_nChargeDepletion == kSpriteDepletionNeedsCharges && ability.m_nCharges != 0 &&
             weapon->GetUsageCount(c.m_inventory.m_selectedAbility) == 0);
}

// Calls visit(item, slot) for each filled slot of the group until it answers true.
template <typename TVisit>
bool SpriteAnyInGroup(const CGameSprite& c, int group, TVisit visit) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return false;
    for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
        const int slot = rules->GetItemSlot(group, i);
        if (c.m_inventory.IsSlot(slot) && c.m_inventory[slot] && visit(*c.m_inventory[slot], slot)) return true;
    }
    return false;
}

// The weapons a "which" value asks for: bit 1 the selected weapon with its selected ability, bit 2
// the first off-hand item that strikes in melee (not beside a weapon that forbids the off hand).
template <typename TVisit>
bool SpriteAnyAskedWeapon(const CGameSprite& c, int32_t which, TVisit visit) {
    const CItemInstance* selected = SpriteSelectedWeapon(c);
    if ((which & 1) != 0 && selected != nullptr) {
        bool found = false;
        const CItemAbility ability = attack::AbilityOf(selected, c.m_inventory.m_selectedAbility, &found);
        if (found && visit(*selected, ability)) return true;
    }
    if ((which & 2) == 0 || (selected != nullptr && (selected->GetFlags() & kSpriteItemFlagNoOffhand) != 0))
        return false;
    return SpriteAnyInGroup(c, CCreatureInventory::kGroupOtherHand, [&](const CItemInstance& item, int) {
        bool found = false;
        const CItemAbility first = attack::AbilityOf(&item, 0, &found);
        return found && first.m_nType == attack::kMelee && visit(item, first);
    });
}

// ---- seeing ----

// Beyond the all-round distance the creature sees what lies in the view cone its sight value
// gives; values past the widest cone look all round.
bool SpriteSeesAt(const CGameSprite& self, const CGameEntity& other) {
    if (SquaredCellDistance(self.m_pos, other.m_pos) < kSpriteSeenAllRound) return true;
    const int16_t cone = int16_t(std::min<int>(self.m_visualRangeFactor, kSpriteAllRoundCone));
    return CSightMap::CheckViewCone(self.m_pos.x, self.m_pos.y, self.m_nFacing, cone, other.m_pos.x, other.m_pos.y,
                                    true);
}

// Invisible (state 0x10 or statistic 63) to a creature that does not see the invisible.
bool SpriteHiddenFrom(const CGameSprite& self, const CGameSprite& other) {
    const CCreatureStats& stats = other.GetActiveStats();
    const bool invisible =
        (stats.m_dwStateFlags & kSpriteStateInvisible) != 0 || stats.GetStat(kSpriteStatInvisible) != 0;
    return invisible && !self.CanSeeInvisible();
}

// A named object is seen in the creature's area within its range of cells and a line of sight;
// a creature must also be present, active and not invisible to it.
bool SpriteSeesNamed(CGameSprite& self, CGameArea& area, CGameEntity& found) {
    const int32_t cells = int16_t(self.GetDefaultVisualRange());
    if (found.m_pArea != &area || !WithinCells(found.m_pos, self.m_pos, cells)) return false;
    if (!area.HasLineOfSight(self.m_pos, found.m_pos, self.GetSightTerrainTable(), self.GetDefaultVisualRange()))
        return false;
    if (const CGameSprite* creature = CGameScriptedObject::AsCreature(&found)) {
        if (creature->m_bPresent == 0 || !creature->m_bActiveBySchedule || !creature->m_bActiveInArea ||
            !creature->HasActiveFlags() || SpriteHiddenFrom(self, *creature))
            return false;
    }
    return SpriteSeesAt(self, found);
}

// 0x401C: an open pattern is searched among what the creature can see (the invisible only when
// it sees them); a party member found renews the seen countdown. What is seen is remembered: the
// id of an open pattern's find, a named object's own specifier.
bool SpriteSeeObject(CGameSprite& self, const CStatusTriggerTerms& terms) {
    CGameArea* area = self.m_pArea;
    if (area == nullptr) return false;
    const CObjectSpecifier resolved = terms.Resolved();
    CObjectSpecifier& slot = self.m_rememberedObjects[kSpriteSeenSlot];
    if (resolved.m_instanceID == -1) {
        const int32_t range = self.GetDefaultVisualRange();
        const uint8_t* terrain = self.GetSightTerrainTable();
        const int seesInvisible = self.CanSeeInvisible() ? 1 : 0;
        const int32_t id = self.m_nDrawLayer == 0
                               ? area->GetNearestObject(self.m_id, resolved, range, terrain, true, seesInvisible, 0)
                               : area->GetNearestObjects(self.m_pos, resolved, range, terrain, true, seesInvisible, 0);
        CGameEntity* found = id != -1 ? FindObjectById(id) : nullptr;
        if (found == nullptr) return false;
        if (SpriteIsPartyMember(id)) self.m_nKindTimer = CGameSprite::kSeenCountdown;
        if (!SpriteSeesAt(self, *found)) return false;
        if (slot.m_instanceID != id) {
            slot = g_anySpecifier;
            slot.m_instanceID = id;
        }
        return true;
    }
    CGameEntity* found = resolved.FindNearestMatch(self, false, false);
    if (found == nullptr || !SpriteSeesNamed(self, *area, *found)) return false;
    CObjectSpecifier own = found->GetObjectSpecifier();
    own.m_instanceID = found->m_id;
    if (!slot.EqualsTypeAndId(own)) {
        slot = own;
        if (SpriteIsPartyMember(found->m_id)) self.m_nKindTimer = CGameSprite::kSeenCountdown;
    }
    return true;
}

// ---- the creature's values ----

// 0x4062: whoever struck the creature last fits the trigger's object; a creature never struck
// has no attacker.
bool SpriteLastAttackerIs(CGameSprite& self, const CStatusTriggerTerms& terms) {
    if (self.m_rememberedObjects[0].EqualsTypeAndId(g_anySpecifier) || self.m_rememberedObjects[0].EqualsTypeAndId(g_nothingSpecifier))
        return false;
    CObjectSpecifier attacker = self.m_rememberedObjects[0];
    attacker.Resolve(self);
    const CObjectSpecifier pattern = terms.Resolved();
    if (pattern.m_instanceID != -1 && pattern.m_instanceID != attacker.m_instanceID) return false;
    return attacker.MatchesObjectType(pattern);
}

// 0x4063: the target stands within the weapon's reach, widened by both creatures' sizes, and in
// a line of sight.
bool SpriteTargetInWeaponRange(CGameSprite& self, const CStatusTriggerTerms& terms) {
    CItemAbility ability;
    if (!SpriteReadyAbility(self, ability)) return false;
    CGameSprite* target = CGameScriptedObject::AsCreature(terms.TargetCreature());
    if (target == nullptr || self.m_pArea == nullptr || target->m_pArea != self.m_pArea) return false;
    const bool ranged = ability.m_nType == attack::kRanged;
    int32_t reach = int32_t(ability.m_nRange) + 1;
    if (ranged) {
        int launcherSlot = -1;
        if (const CItemInstance* launcher = self.GetLauncher(&ability, launcherSlot)) {
            bool found = false;
            const CItemAbility fired = attack::AbilityOf(launcher, 0, &found);
            if (found) reach = std::max(reach, int32_t(fired.m_nRange) + 1);
        }
    }
    reach += (int32_t(CCreatureAnimation::GetAnimationSizeValue(self.m_animation)) - 1) >> 1;
    reach += (int32_t(CCreatureAnimation::GetAnimationSizeValue(target->m_animation)) - 1) >> 1;
    const int64_t distance = attack::CellDistanceSquared(self.m_pos, target->m_pos, ranged);
    if (int64_t(reach) * reach < distance) return false;
    return self.m_pArea->HasLineOfSight(self.m_pos, target->m_pos, self.GetSightTerrainTable(),
                                        self.GetDefaultVisualRange());
}

// 0x4032: any memorised copy of any book is castable.
bool SpriteHasCastableSpell(CGameSprite& self) {
    for (int index = 0; index < CGameSprite::kMemorizationRecords; ++index) {
        const CPointerList& list = self.GetMemorizedList(index);
        for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
            const auto* copy = static_cast<const CCreatureMemorizedSpell*>(list.GetNext(p));
            if (copy != nullptr && (copy->m_flags & CCreatureMemorizedSpell::kReady) != 0) return true;
        }
    }
    return false;
}

// 0x40F6: the creature outranks a target of allegiance 4 that is not busy by the margin.
bool SpriteOutranksTarget(const CGameSprite& self, const CStatusTriggerTerms& terms) {
    const CGameSprite* target = terms.TriggerCreature();
    if (target == nullptr || target->m_nDialogueWait[0] != 0) return false;
    if (target->m_objectSpecifier.m_EA != kSpriteAllegianceFour) return false;
    return int64_t(self.GetActiveStats().GetStat(55)) >=
           int64_t(target->GetActiveStats().GetStat(34)) + terms.Trigger().m_parameter1;
}

// 0x4111: within 16 x p pixels of the kept point, measured straight.
bool SpriteNearStoredPosition(const CGameSprite& self, int32_t p) {
    const CPosition& kept = self.m_storedPosition;
    if (kept.x <= 0 || kept.y < 1 || p < 0) return false;
    const int64_t dx = int64_t(self.m_pos.x) - kept.x, dy = int64_t(self.m_pos.y) - kept.y;
    const int64_t reach = int64_t(p) * 16;
    // Past this the square leaves 64 bits, and no two points of an area lie that far apart.
    if (reach >= (int64_t(1) << 31)) return true;
    return dx * dx + dy * dy <= reach * reach;
}

}  // namespace

bool CGameSprite::HasUsableRangedWeapon() {
    // A weapon that will not leave the hand (it becomes known for what it is) keeps the creature
    // from changing to a ranged one.
    if (!CanSwitchFromSelectedWeapon()) return false;
    if (attack::FirstItemOfGroup(*this, CCreatureInventory::kGroupOverrideWeapons, nullptr) != nullptr) return false;
    const CItemInstance* offhand = attack::FirstItemOfGroup(*this, CCreatureInventory::kGroupOtherHand, nullptr);
    if (offhand != nullptr && offhand->GetItemType() != attack::kItemTypeShield) return false;
    if (SpriteIsPartyMember(m_id)) {
        bool found = false;
        const CItemAbility ability =
            attack::AbilityOf(SpriteSelectedWeapon(*this), m_inventory.m_selectedAbility, &found);
        if (found && ability.m_nType == attack::kRanged) return true;
    }
    const auto usable = [&](const CItemInstance& item, int) {
        bool found = false;
        const CItemAbility first = attack::AbilityOf(&item, 0, &found);
        if (!found || first.m_nType != attack::kRanged) return false;
        int launcherSlot = -1;
        if (!HasLauncherFor(first, GetLauncher(&first, launcherSlot))) return false;
        return offhand == nullptr || (item.GetFlags() & kSpriteItemFlagTwoHanded) == 0;
    };
    return SpriteAnyInGroup(*this, CCreatureInventory::kGroupQuiver, usable) ||
           SpriteAnyInGroup(*this, CCreatureInventory::kGroupWeapons, usable);
}

bool CGameSprite::IsTargetVulnerableToWeapon(const CGameSprite& target, int32_t which) const {
    return SpriteAnyAskedWeapon(*this, which, [&](const CItemInstance&, const CItemAbility& ability) {
        return GetResistanceForAbility(&target, ability) < kSpriteImmune;
    });
}

bool CGameSprite::IsTargetNotProtectedFromWeapon(const CGameSprite& target, int32_t which) const {
    return SpriteAnyAskedWeapon(*this, which, [&](const CItemInstance& weapon, const CItemAbility&) {
        CItemInstance::STypeFlagsAndEnchantment values;
        weapon.GetTypeFlagsAndEnchantment(values);
        CProtectionRecord key;
        key.m_nKind = uint16_t(values.m_nType);
        key.m_dwFlags = uint32_t(values.m_nFlags);
        key.m_nLevel = uint32_t(values.m_nEnchantment);
        return !ProtectionListMatches(target.GetActiveStats().m_protections, key);
    });
}

bool CGameSprite::KnowsSpell(const CResourceName& name) {
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return false;
    const uint16_t type = spell.GetSpellType();
    const int level = std::max<int>(1, spell.GetSpellLevel());
    // Innate abilities share one list whatever their level.
    int index = kPriestLevels + kWizardLevels;
    if (type == kSpellTypePriest) index = std::min(level, kPriestLevels) - 1;
    else if (type == kSpellTypeWizard) index = kPriestLevels + std::min(level, kWizardLevels) - 1;
    const CPointerList& known = GetKnownList(index);
    for (CPointerList::Position p = known.GetHeadPosition(); p != nullptr;) {
        const auto* entry = static_cast<const CCreatureSpell*>(known.GetNext(p));
        if (entry != nullptr && entry->m_resRef == name) return true;
    }
    return false;
}

int32_t CGameSprite::EvaluateStatusTrigger(const CScriptTrigger& trigger) {
    const CStatusTriggerTerms terms(*this, trigger);
    const int32_t p = trigger.m_parameter1, q = trigger.m_parameter2;
    // A counter index outside the array answers false without reading.
    const bool counter = p >= 0 && p < kScriptCounters;
    switch (trigger.m_triggerID) {
        case 0x401C: return SpriteSeeObject(*this, terms);
        case 0x4031: return CanCastSpell(SpriteSpellOfTrigger(trigger)) != 0;
        case 0x4032: return SpriteHasCastableSpell(*this);
        case 0x4039: return status_triggers::Compare(m_talkCount, ECompare::kEqual, p);
        case 0x403A: return status_triggers::Compare(m_talkCount, ECompare::kGreater, p);
        case 0x403B: return status_triggers::Compare(m_talkCount, ECompare::kLess, p);
        case 0x4058: {
            CItemAbility ability;
            return SpriteReadyAbility(*this, ability);
        }
        case 0x4059: return counter && status_triggers::Compare(m_scriptCounters[p], ECompare::kEqual, q);
        case 0x405A: return counter && status_triggers::Compare(m_scriptCounters[p], ECompare::kGreater, q);
        case 0x405B: return counter && status_triggers::Compare(m_scriptCounters[p], ECompare::kLess, q);
        case 0x4062: return SpriteLastAttackerIs(*this, terms);
        case 0x4063: return SpriteTargetInWeaponRange(*this, terms);
        case 0x406D: return status_triggers::Compare(m_nScriptTimer, ECompare::kEqual, p);
        case 0x406E: return status_triggers::Compare(m_nScriptTimer, ECompare::kGreater, p);
        case 0x406F: return status_triggers::Compare(m_nScriptTimer, ECompare::kLess, p);
        case 0x40C9: return m_savedFields.m_nModalState == p;
        case 0x40CD: return status_triggers::Compare(m_nEventValue, ECompare::kEqual, p);
        case 0x40CE: return status_triggers::Compare(m_nEventValue, ECompare::kGreater, p);
        case 0x40CF: return status_triggers::Compare(m_nEventValue, ECompare::kLess, p);
        // The word itself answers, so scripts may test its bits.
        case 0x40E7: return p >= 0 && p < 16 ? GetActiveStats().m_nKeptValues[p] : 0;
        case 0x40EC: {
            const CGameSprite* target = terms.TriggerCreature();
            return target != nullptr && IsTargetNotProtectedFromWeapon(*target, p);
        }
        case 0x40F2: {
            const CGameSprite* target = terms.TriggerCreature();
            return target != nullptr && IsTargetVulnerableToWeapon(*target, p);
        }
        case 0x40F6: return SpriteOutranksTarget(*this, terms);
        case 0x40F8: return HasUsableRangedWeapon();
        case 0x4102: return KnowsSpell(SpriteSpellOfTrigger(trigger));
        case 0x4111: return SpriteNearStoredPosition(*this, p);
        default: return CGameScriptedObject::EvaluateStatusTrigger(trigger);
    }
}
