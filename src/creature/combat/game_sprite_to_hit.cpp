// One strike's roll to hit: the d20, its modifiers, criticals, the feedback and the breakdown.
#include <algorithm>
#include <cstdio>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/combat/attack_rules.h"
#include "creature/drawing/feedback_table.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/creature/message_cast_spell.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "messages/display/message_shake_screen.h"
#include "resources/names/resource_helpers.h"
#include "resources/text/text_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace {

// RollToHit returns true without comparing any total when an ability's to-hit bonus has this
// value.
constexpr int16_t kNoRollToHit = 0x7FFF;
constexpr uint32_t kStateHitWithoutRoll = 0x20;
constexpr uint32_t kStateImproperlyVisible = 0x400000;
constexpr uint32_t kFlagCriticalImmune = 0x2000000;

// The armour the target wears against the ability's damage type.
int32_t ArmourByDamageType(const CCreatureStats& t, int type) {
    // The result is added to the attacker's total, so a higher stat makes the target easier to
    // hit. Types 6, 7 and 8 take the higher of two stats: with stat 3 at -2 and stat 5 at 1, type
    // 6 gives 1.
    switch (type) {
    case 1: return t.GetStat(5);
    case 2:
    case 5: return t.GetStat(3);
    case 3: return t.GetStat(6);
    case 4: return t.GetStat(4);
    case 6: return std::max(t.GetStat(3), t.GetStat(5));
    case 7: return std::max(t.GetStat(5), t.GetStat(6));
    case 8: return std::max(t.GetStat(3), t.GetStat(6));
    default: return 0;
    }
}

// d is a squared distance in cells less PersonalSpaces, which puts the limits near 4, 32 and 64
// cells. A gap of 20 cells squares to 400 and costs nothing, 40 cells squares to 1600 and costs 2.
// A negative d falls in the first band.
int32_t RangeModifier(int32_t d) {
    if (d < 16) return -8;
    if (d <= 1024) return 0;
    if (d <= 4096) return -2;
    return -5;
}

}  // namespace

namespace attack {

uint16_t LauncherTypeOf(uint8_t launcherKind) {
    switch (launcherKind) {
    case 1: return kItemTypeBow;
    case 2: return kItemTypeCrossbow;
    case 3: return kItemTypeSling;
    default: return 0;
    }
}

// AbilityOf hands this out when there is no item or the item lacks the asked ability, so a strike
// without a weapon is a melee blow of 1d2.
CItemAbility DefaultAbility() {
    CItemAbility a;
    a.m_nType = kMelee;
    a.m_nRange = 1;
    a.m_nDiceThrown = 1;
    a.m_nDiceSides = 2;
    a.m_nDamageType = 2;
    return a;
}

// The caller gets a usable ability even for a null item; found is what tells a real one from the
// default. Pass null for found when the difference does not matter, as RollToHit does.
CItemAbility AbilityOf(const CItemInstance* item, int index, bool* found) {
    const uint8_t* bytes = item != nullptr ? item->GetAbility(index) : nullptr;
    if (found != nullptr) *found = bytes != nullptr;
    return bytes != nullptr ? CItemAbility::FromBytes(bytes) : DefaultAbility();
}

// Items are matched by address, so a second item of the same type in another slot does not count.
// A null or uncarried item gives -1.
int SlotOf(const CGameSprite& creature, const CItemInstance* item) {
    if (item == nullptr) return -1;
    for (int s = 0; s < creature.m_inventory.GetSlotCount(); ++s)
        if (creature.m_inventory[s].get() == item) return s;
    return -1;
}

// A slot of -1 is refused here, so the result of SlotOf can be passed straight in. Without a rule
// book no slot belongs to a group.
bool SlotInGroup(int slot, int group) {
    const CRuleBook* rules = GetActiveRuleBook();
    return rules != nullptr && slot >= 0 && rules->FindItemSlotPosition(group, slot) >= 0;
}

// Slots are tried in the rule book's order for the group, skipping empty ones. The inventory keeps
// ownership of the returned item, and slotOut is -1 whenever the result is null.
CItemInstance* FirstItemOfGroup(const CGameSprite& creature, int group, int* slotOut) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (slotOut != nullptr) *slotOut = -1;
    if (rules == nullptr) return nullptr;
    for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
        const int s = rules->GetItemSlot(group, i);
        if (creature.m_inventory.IsSlot(s) && creature.m_inventory[s]) {
            if (slotOut != nullptr) *slotOut = s;
            return creature.m_inventory[s].get();
        }
    }
    return nullptr;
}

// With an empty off hand or a shield in it, an off-hand request is treated as a main-hand strike,
// so RollToHit reads stat 84 instead of 85.
bool UsesOffhand(const CGameSprite& creature, int offhand) {
    if (!offhand) return false;
    const CItemInstance* item = FirstItemOfGroup(creature, CCreatureInventory::kGroupOtherHand, nullptr);
    return item != nullptr && item->GetItemType() != kItemTypeShield;
}

// For these actions RollToHit holds back its ShowFeedback calls, but it still stores the breakdown
// and can still send the extra feedback line.
bool IsQuietAttack(int16_t actionId) { return actionId == 98 || actionId == 401; }

// The attacker must strike in melee, and not with a fists slot unless a monk. The target must then
// be badly placed to answer: nothing in the selected slot, non-monk fists, no usable ability, or a
// ranged or launcher weapon in hand.
bool AttackOfOpportunity(const CGameSprite& attacker, const CItemInstance* weapon, const CItemAbility& ability,
                         const CGameSprite& target) {
    if (ability.m_nType == kRanged || ability.m_nType == kLauncher) return false;
    if (SlotInGroup(SlotOf(attacker, weapon), CCreatureInventory::kGroupFists) &&
        attacker.m_objectSpecifier.m_class != kClassMonk)
        return false;
    const int slot = target.m_inventory.m_selectedWeaponSlot;
    if (!target.m_inventory.IsSlot(slot) || !target.m_inventory[slot]) return true;
    if (SlotInGroup(slot, CCreatureInventory::kGroupFists) && target.m_objectSpecifier.m_class != kClassMonk)
        return true;
    bool found = false;
    const CItemAbility own = AbilityOf(target.m_inventory[slot].get(), target.m_inventory.m_selectedAbility, &found);
    return !found || own.m_nType == kRanged || own.m_nType == kLauncher;
}

int32_t CellDistanceSquared(const CPosition& a, const CPosition& b, bool straight) {
    // Cells are 16 by 12 units, and each coordinate is divided before the subtraction, so x of 15
    // and 16 lie one cell apart while 0 and 15 share a cell. For 3 cells across and 4 down,
    // straight gives 25 and the other measure gives 16.
    const int32_t dx = a.x / 16 - b.x / 16;
    const int32_t dy = a.y / 12 - b.y / 12;
    if (straight) return dx * dx + dy * dy;
    const int32_t m = std::max(std::abs(dx), std::abs(dy));
    return m * m;
}

uint8_t PersonalSpaces(const CGameSprite& attacker, const CGameSprite& target) {
    const int a = CCreatureAnimation::GetAnimationSizeValue(attacker.m_animation);
    const int t = CCreatureAnimation::GetAnimationSizeValue(target.m_animation);
    return uint8_t((t - 1) / 2 + (a - 1) / 2 - 1);
}

void AppendTerm(CTextString& text, const char* format, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    text += buffer;
}

void AppendBonusLines(CTextString& text, const CTextString& lines) {
    // The lines are copied because the replacement works in place and the caller's text must keep
    // its line breaks for the record sheet.
    CTextString row = lines;
    row.ReplaceChar('\n', ' ');
    text += "(" + row + ")";
}

}  // namespace attack

bool CGameSprite::CanSeeInvisible() const { return m_derivedStats->GetStat(81) != 0; }

// The flag works in two directions: in the seven groups listed first an item grants immunity by
// having it, in group 6 by lacking it. The selected weapon is tested for the flag as well,
// whatever group its slot is in.
bool CGameSprite::IsImmuneToCriticalHits() {
    const CRuleBook* rules = GetActiveRuleBook();
    // Empty slots are passed over before the flag is compared, so an empty group 6 grants nothing
    // even though it is asked for items without the flag.
    auto anyInGroup = [&](int group, bool withFlag) {
        if (rules == nullptr) return false;
        for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
            const int s = rules->GetItemSlot(group, i);
            if (!m_inventory.IsSlot(s) || !m_inventory[s]) continue;
            if (((m_inventory[s]->GetFlags() & kFlagCriticalImmune) != 0) == withFlag) return true;
        }
        return false;
    };
    for (int group : {0, 1, 2, 4, 5, 7, 8})
        if (anyInGroup(group, true)) return true;
    // A group-6 item without the flag takes the protection away from the whole outfit's side.
    if (anyInGroup(6, false)) return true;
    if (m_resRef == CResourceName("KORVELN") && rules != nullptr)
        for (int i = 0; i < rules->GetItemSlotCount(20); ++i) {
            const int s = rules->GetItemSlot(20, i);
            if (m_inventory.IsSlot(s) && m_inventory[s]) return true;
        }
    if (g_nEngineMode == 3 && (GetActiveStats().m_dwStateFlags & 0x8000) != 0) return true;
    const int selected = m_inventory.m_selectedWeaponSlot;
    return m_inventory.IsSlot(selected) && m_inventory[selected] &&
           (m_inventory[selected]->GetFlags() & kFlagCriticalImmune) != 0;
}

// RollToHit calls this with kind 0 and the target after a critical hit, and with kind 1 and the
// attacker itself after a critical miss.
void CGameSprite::CastHitSpells(CGameSprite* other, int offhand, int32_t itemType, int32_t abilityType, int kind) {
    if (other == nullptr) return;
    const CCreatureStats& stats = GetActiveStats();
    for (CPointerList::Position p = stats.m_conditionalBonuses.GetHeadPosition(); p;) {
        const CConditionalBonus* entry = stats.m_conditionalBonuses.Next(p);
        if (entry->m_nType != kind || !entry->m_resource.IsSet()) continue;
        // A key of 0 fits every item type or ability type; any other value must match exactly.
        if (entry->m_nFirstKey != 0 && entry->m_nFirstKey != itemType) continue;
        if (entry->m_nSecondKey != 0 && entry->m_nSecondKey != abilityType) continue;
        // A slot of -1 serves both hands. Otherwise the entry's slot must lie in the off-hand
        // group exactly when the strike is made with the off hand.
        if (entry->m_nSlot != -1 &&
            attack::SlotInGroup(entry->m_nSlot, CCreatureInventory::kGroupOtherHand) != (offhand != 0))
            continue;
        SendToRouter(new CMessageCastSpellAtObject(entry->m_resource, other->m_id, m_id, m_id));
    }
}

// The strike hits when the d20 plus its modifiers reaches need. With stat 7 at 15 and the target's
// stat 2 at 4, need is 11; a roll of 9 with 1 from stat 32 and 2 from armour makes 12 and hits.
// The criticals then override that result. Several cases return true early, leaving critical at 0
// and m_lastToHitBreakdown as the previous strike left it.
bool CGameSprite::RollToHit(CGameSprite* target, CItemInstance* weapon, int abilityIndex, int& critical,
                            int offhand) {
    critical = 0;
    if (target == nullptr) return false;
    CVelGame* game = Game();
    const CCreatureStats& s = GetActiveStats();
    const CCreatureStats& t = target->GetActiveStats();
    const bool mode3 = g_nEngineMode == 3;
    const bool quiet = attack::IsQuietAttack(m_currentAction.m_actionID);
    const bool leftHand = attack::UsesOffhand(*this, offhand);

    int16_t need = int16_t(s.GetStat(7) - t.GetStat(2));
    const int32_t roll = 1 + RandomBiasedIndex(20, 0);
    // The sum is clamped to 1 through 20 before other modifiers join. The critical tests further
    // down use the unadjusted roll, so stat 32 cannot cause or prevent a critical.
    const int32_t adjusted = std::min<int32_t>(std::max<int32_t>(roll + s.GetStat(32), 1), 20);
    int32_t total = adjusted;

    const uint8_t targetEA = target->m_objectSpecifier.m_EA;
    const uint16_t animation = GetAnimationId();
    if ((animation == 0x7703 || animation == 0xF04E || animation == 0xF04F) && targetEA == 2 &&
        Game() != nullptr && Game()->PartyHasItem(CResourceName("NTOKEN")))
        need = int16_t(need + 3);
    if (m_objectSpecifier.m_general == 4 && m_objectSpecifier.m_EA != 2 && targetEA == 2 && game != nullptr &&
        game->m_globalVariables && game->m_globalVariables->GetInt("Dead_Truce", 0) == 1)
        need = int16_t(need + 4);

    const CItemAbility ability = attack::AbilityOf(weapon, abilityIndex, nullptr);
    if (ability.m_nToHitBonus == kNoRollToHit) return true;
    const bool ranged = ability.m_nType == attack::kRanged;

    const int32_t armour = ArmourByDamageType(t, ability.m_nDamageType);
    total += armour;
    const int32_t hitMod = s.GetStat(151);
    total += hitMod;
    const bool opportunity = !mode3 && attack::AttackOfOpportunity(*this, weapon, ability, *target);
    if (opportunity) total += 4;
    const bool berserk = (s.m_dwStateFlags & kStateBerserk) != 0;
    if (berserk) total += 2;
    // These are the stats BuildAttackBonusText fills for each hand; a positive value favours the
    // attacker.
    const int32_t hand = leftHand ? s.GetStat(85) : s.GetStat(84);
    total += hand;

    int32_t invisible = 0;
    if (!ranged && (s.m_dwStateFlags & kStateInvisible) != 0) {
        invisible = 4;
        // This changes need rather than the total, so it does not show in the breakdown. A
        // negative table cell for the target's stat 40 lowers need and makes the hit easier.
        if (s.GetStat(56) >= 2)
            if (const CRuleBook* rules = GetActiveRuleBook())
                need = int16_t(need + TextToInt(rules->m_tabDEXMOD.GetAtIndex(2, t.GetStat(40))));
    }
    total += invisible;
    int32_t invisibleTarget = 0;
    const bool targetUnseen =
        (t.m_dwStateFlags & kStateInvisible) != 0 || (!mode3 && (t.m_dwStateFlags & kStateImproperlyVisible) != 0);
    if (!CanSeeInvisible() && targetUnseen) invisibleTarget = -4;
    total += invisibleTarget;

    // This and the time stop test below come before the criticals, so such a hit is never critical
    // and casts no hit spells.
    if ((t.m_dwStateFlags & kStateHitWithoutRoll) != 0) return true;
    if (game != nullptr && game->m_nTimeStopTicks > 0 && game->m_nTimeStopActorId != target->m_id &&
        t.GetStat(197) == 0)
        return true;

    int32_t range = 0;
    if (ranged) {
        const int32_t d = attack::CellDistanceSquared(m_pos, target->m_pos, true) -
                          int32_t(attack::PersonalSpaces(*this, *target));
        range = RangeModifier(d);
    }
    total += range;
    const bool hatedRace = target->m_objectSpecifier.m_race == s.GetStat(49) &&
                           (m_objectSpecifier.m_class == 12 || m_objectSpecifier.m_class == 18);
    const int32_t hated = hatedRace ? 4 : 0;
    total += hated;
    if (HasOpcode382AndAnimation50()) total += 3;
    const int32_t special = SpecifierValueListLookup(s.m_toHitBonuses, target->m_objectSpecifier);
    total += special;
    // Protections count against the attacker, and the breakdown prints them negated to read as one
    // more added term.
    const int32_t protection = SpecifierValueListLookup(t.m_toHitProtections, m_objectSpecifier);
    total -= protection;

    bool hit = int16_t(total) >= need;
    const int32_t itemType = weapon != nullptr ? weapon->GetItemType() : 0;
    const int32_t criticalBonus = s.SumListBonus(leftHand ? 1 : 0, itemType, ability.m_nType, 0);
    // The bonus widens the critical range downwards: 0 needs a 20, 1 accepts 19 as well. This is
    // tested before the critical miss, so a roll that fits both ranges is a critical hit.
    if (roll >= 20 - criticalBonus) {
        hit = true;
        // Immunity takes away the critical and its spells, but the strike still hits even if the
        // total fell short of need.
        if (target->IsImmuneToCriticalHits()) {
            if (!quiet) ShowFeedback(feedback::kCriticalImmune, 0, 0, 0, 0, 0, CTextString());
        } else {
            critical = 1;
            CastHitSpells(target, leftHand, itemType, ability.m_nType, 0);
            if (!mode3 && game != nullptr && game->m_options.m_bCriticalHitScreenShake && m_pArea != nullptr &&
                m_pArea == game->GetVisibleArea() && IsOnScreen() && game->GetCharacterSlotOfId(m_id) != -1)
                SendToRouter(new CMessageShakeScreen(5, 10, -10, 0, m_id, m_id));
            if (!quiet) ShowFeedback(feedback::kCriticalHit, 0, 0, 0, 0, 0, CTextString());
        }
    } else if (roll <= 1 + s.SumListBonus(leftHand ? 1 : 0, itemType, ability.m_nType, 1)) {
        // With a list sum of 0 only a roll of 1 lands here, with a sum of 1 also a 2, and the
        // strike misses however high the total is.
        hit = false;
        if (!quiet) ShowFeedback(feedback::kCriticalMiss, 0, 0, 0, 0, 0, CTextString());
        CastHitSpells(this, leftHand, itemType, ability.m_nType, 1);
    }

    CTextString text;
    attack::AppendTerm(text, "Roll:%d", roll);
    // The difference is taken after the clamp, so a roll of 20 with a bonus of 2 shows 0.
    attack::AppendTerm(text, " +Luck:%d", adjusted - roll);
    attack::AppendTerm(text, " +SpecialAC:%d ", armour);
    attack::AppendTerm(text, " +HitMod:%d ", hitMod);
    if (!mode3) text += opportunity ? " +Attack of Opportunity:4 " : " +Attack of Opportunity:0 ";
    text += berserk ? " +Berserk:2 " : " +Berserk:0 ";
    attack::AppendTerm(text, leftHand ? " +Left:%d " : " +Right:%d ", hand);
    // The bracketed lines explain the hand term just before them; BuildAttackBonusText and
    // ApplyWeaponStyleBonuses wrote them.
    attack::AppendBonusLines(text, leftHand ? m_thac0TextOffHand : m_thac0TextMain);
    attack::AppendTerm(text, " +Invisible:%d ", invisible);
    attack::AppendTerm(text, " +Invisible Target:%d ", invisibleTarget);
    attack::AppendTerm(text, " +Range:%d ", range);
    attack::AppendTerm(text, " +Hated Race:%d ", hated);
    attack::AppendTerm(text, " +Fist of Iron:%d ", 0);
    attack::AppendTerm(text, " +Special Target:%d ", special);
    attack::AppendTerm(text, " +Protections:%d ", -protection);
    m_lastToHitBreakdown = text;
    if (game != nullptr && game->m_options.m_bExtraFeedback && game->m_nInterfaceState != kModeRest &&
        game->m_nInterfaceState != kModeStore) {
        auto* line = new CMessageDisplayText(GetName(), text, feedback::kTextColour, feedback::kTextColour, -1, m_id,
                                             m_id);
        line->m_nFlag = 0;
        line->m_nFlag5 = 1;
        SendToRouter(line);
    }
    if (!quiet) ShowFeedback(feedback::kToHitRoll, total, hit ? 1 : 0, roll, -1, leftHand ? 1 : 0, CTextString());
    return hit;
}
