// The weapons' share of the derived block: each hand's to-hit and damage adjustments, the
// fighting style's bonuses and the attacks per round, written into the derived statistics with
// the breakdown lines the record sheet shows; and the damage range and THAC0 shown for the weapon.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "creature/state/record_sheet.h"
#include "effects/active_effect.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"
#include "screens/create_char/screen_create_char.h"

namespace {

// This bit and kHeaderOffHandIgnored are both tested against the item's GetFlags.
constexpr uint32_t kWeaponTwoHanded = 0x2;
// A weapon whose header has this bit leaves the off hand out of the style.
constexpr uint32_t kHeaderOffHandIgnored = 0x2000;
constexpr uint16_t kItemTypeBareHand = 28;
constexpr uint32_t kStateSlowedAttacks = 0x8000;
// The same value as kNoRollToHit: it marks a strike that needs no roll, so it must not be counted
// as a bonus of 32767.
constexpr int32_t kNoToHitBonus = 32767;
// The four style numbers double as proficiency numbers: GetProficiency and
// GetProficiencyNameStrref take them as well as GetWeaponStyleBonuses.
constexpr int kStyleTwoHanded = 111;
constexpr int kStyleSwordAndShield = 112;
constexpr int kStyleSingleWeapon = 113;
constexpr int kStyleTwoWeapons = 114;

// One breakdown line; lines stand one to a row.
void AddBonusLine(CTextString& text, const char* format, int value) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, value);
    // The break goes before a new line rather than after it, so the text never ends in an empty
    // row and style lines can be added later in the same way.
    if (!text.IsEmpty()) text += "\n";
    text += buffer;
}

void AddStyleLine(CTextString& text, const char* format, const CTextString& label, int value) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, label.c_str(), value);
    if (!text.IsEmpty()) text += "\n";
    text += buffer;
}

// The column comes first and the row second. Callers use the proficiency level or the ability
// score as the row.
int32_t BonusCell(const CTextTable& table, int column, int row) { return TextToInt(table.GetAtIndex(column, row)); }

bool IsRangedAbility(const CItemAbility& ability) {
    return ability.m_nType == attack::kRanged || ability.m_nType == attack::kLauncher;
}

int FirstSlotInGroup(const CRuleBook& rules, int group) {
    return rules.GetItemSlotCount(group) > 0 ? rules.GetItemSlot(group, 0) : -1;
}

bool SlotIsInGroup(const CRuleBook& rules, int group, int slot) {
    return slot >= 0 && rules.FindItemSlotPosition(group, slot) >= 0;
}

// The first occupied slot of the off-hand group, else its first slot (empty), else -1.
int FirstOffHandSlot(const CGameSprite& creature, const CRuleBook& rules) {
    for (int i = 0; i < rules.GetItemSlotCount(CCreatureInventory::kGroupOtherHand); ++i) {
        const int slot = rules.GetItemSlot(CCreatureInventory::kGroupOtherHand, i);
        if (creature.GetItemInSlot(slot) != nullptr) return slot;
    }
    // Returning an empty slot rather than -1 lets GetWeaponStyle tell a free off hand from a
    // creature that has no off-hand slot.
    return FirstSlotInGroup(rules, CCreatureInventory::kGroupOtherHand);
}

// Attacks per round grown by more: from whole attacks no further than 5, from half attacks past
// 10 back to 5.
int32_t GrowAttackCount(int32_t old, int32_t grown) {
    // Counts of 1 to 5 are whole attacks and 6 to 10 are half attacks: 6 is a half, 7 is one and a
    // half, 10 is four and a half. So 4 grown by 2 stops at 5, 7 grown by 1 becomes 8, and 10
    // grown by 1 falls back to 5.
    if (old <= 5) return std::min(grown, 5);
    return grown > 10 ? 5 : grown;
}

}  // namespace

// The first matching equipped effect wins. Its m_nParam1 replaces the attack count in
// BuildAttackBonusText, and its presence also keeps HalveAttacksWhenSlowed from touching the
// count.
const CActiveEffect* CGameSprite::FindFixedAttacksEffect() const {
    for (const CActiveEffect* effect : m_equippedEffects.GetEffects())
        if (effect->m_body.m_nOpcode == 1 && effect->m_body.m_nParam2 == 3) return effect;
    return nullptr;
}

// Returns a style number, or 0 when no style applies: no rule book, no weapon in the selected
// slot, no such ability, or a ranged ability. An ability of type kLauncher is not ruled out here.
int CGameSprite::GetWeaponStyle() const {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return 0;
    const int offSlot = FirstOffHandSlot(*this, *rules);
    const CItemInstance* offHand = GetItemInSlot(offSlot);
    const int weaponSlot = m_inventory.m_selectedWeaponSlot;
    const CItemInstance* weapon = GetItemInSlot(weaponSlot);
    if (weapon == nullptr) return 0;
    const bool offHandCounts = offHand != nullptr && offHand->GetItemType() != attack::kItemTypeShield &&
                               !HasTwoHandedOrRangedWeapon(offHand->GetItemType()) &&
                               (weapon->GetFlags() & kHeaderOffHandIgnored) == 0;
    const bool bareHand = SlotIsInGroup(*rules, CCreatureInventory::kGroupFists, weaponSlot);
    const bool overrideSlot = SlotIsInGroup(*rules, CCreatureInventory::kGroupOverrideWeapons, weaponSlot);
    bool found = false;
    const CItemAbility ability = attack::AbilityOf(weapon, m_inventory.m_selectedAbility, &found);
    if (!found || ability.m_nType == attack::kRanged) return 0;
    int style = 0;
    // The two-handed flag is tested first, so it wins whatever the off hand holds. An off-hand
    // item that is present but does not count, such as a shield, leads to the sword and shield
    // style; the single weapon style otherwise needs an off-hand slot that is empty.
    if (weapon->GetFlags() & kWeaponTwoHanded)
        style = kStyleTwoHanded;
    else if (offHandCounts)
        style = overrideSlot ? kStyleSingleWeapon : kStyleTwoWeapons;
    else
        style = offSlot >= 0 && offHand == nullptr ? kStyleSingleWeapon : kStyleSwordAndShield;
    // Fists earn no style of their own, except two weapons when a counting weapon is in the off
    // hand.
    return bareHand && style != kStyleTwoWeapons ? 0 : style;
}

// The order matters. The hands are built first, which clears the breakdown texts and sets the
// attack count, then the count is halved if slowed, and the style's bonuses are added last. The
// hand and style steps add to what the derived stats already hold, so a second run without
// rebuilding those stats would count everything twice.
void CGameSprite::ApplyWeaponStyleBonuses() {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return;
    CCreatureStats& stats = *m_derivedStats;

    const int offSlot = FirstOffHandSlot(*this, *rules);
    const CItemInstance* offHand = GetItemInSlot(offSlot);
    bool offHandCounts = offHand != nullptr && offHand->GetItemType() != attack::kItemTypeShield &&
                         !HasTwoHandedOrRangedWeapon(offHand->GetItemType());

    // Only a bare hand that is there to take: selecting an empty one would ask for another
    // rebuild at every rebuild.
    const int fists = FirstSlotInGroup(*rules, CCreatureInventory::kGroupFists);
    if (GetItemInSlot(m_inventory.m_selectedWeaponSlot) == nullptr && GetItemInSlot(fists) != nullptr)
        SelectWeaponSlot(fists, 0, 0, 1);
    // Fetched after the fists may have been selected, so that the bonuses below belong to the slot
    // now in use.
    const CItemInstance* weapon = GetItemInSlot(m_inventory.m_selectedWeaponSlot);
    if (weapon != nullptr && (weapon->GetFlags() & kHeaderOffHandIgnored)) offHandCounts = false;

    BuildAttackBonusText(weapon, false);
    // The off hand is built even when it does not count: a null item clears its old texts and
    // writes the effects lines, but adds no attack.
    BuildAttackBonusText(offHandCounts ? offHand : nullptr, true);
    HalveAttacksWhenSlowed();

    const int style = GetWeaponStyle();
    if (style == 0) return;
    int32_t damageRight = 0, damageLeft = 0, thac0Right = 0, thac0Left = 0, acBase = 0, acMissile = 0, speed = 0,
            critical = 0;
    rules->GetWeaponStyleBonuses(style, GetProficiency(style), &damageRight, &damageLeft, &thac0Right, &thac0Left,
                                 &acBase, &acMissile, &speed, &critical);
    const CTextString label = FetchString(rules->GetProficiencyNameStrref(style));
    // Zero writes no line. For a negative value plain %d already prints the minus sign, so both
    // signs come out as +2 or -2.
    const auto damageLine = [&](CTextString& text, int32_t value) {
        if (value > 0) AddStyleLine(text, " +%s: %+d", label, value);
        else if (value < 0) AddStyleLine(text, " +%s: %d", label, value);
    };
    const auto thac0Line = [&](CTextString& text, int32_t value) {
        if (value > 0) AddStyleLine(text, "%s %d", label, value);
        else if (value < 0) AddStyleLine(text, "%s %+d", label, -value);
    };
    stats.AddStat(86, damageRight);
    damageLine(m_damageTextMain, damageRight);
    stats.AddStat(87, damageLeft);
    damageLine(m_damageTextOffHand, damageLeft);
    // The table's THAC0 figures count downwards while stats 84 and 85 count in the attacker's
    // favour, hence the minus: a figure of -1 raises stat 84 by 1, which adds 1 to the roll's
    // total.
    stats.AddStat(84, -thac0Right);
    thac0Line(m_thac0TextMain, thac0Right);
    stats.AddStat(85, -thac0Left);
    thac0Line(m_thac0TextOffHand, thac0Left);
    stats.AddStat(2, acBase);
    stats.AddStat(4, acMissile);
    stats.AddStat(78, -speed);
    if (critical != 0) {
        auto* entry = new CConditionalBonus;
        // A slot of -1 ties the entry to neither hand. It joins the list CastHitSpells walks,
        // where entries without a resource are skipped.
        entry->m_nSlot = -1;
        entry->m_nAmount = critical;
        stats.m_conditionalBonuses.AddTail(entry);
    }
}

// Style and value come from the caller, so the text can describe a style other than the one now in
// use. Zero bonuses get no row, and style 0 gives an empty text.
CTextString CGameSprite::BuildWeaponStyleText(int style, int value) const {
    CTextString text;
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr || style == 0) return text;
    // The position in this array picks the label from kWeaponStyleLabels, so the order of the
    // arguments below must stay in step with that table.
    int32_t bonuses[8] = {};
    rules->GetWeaponStyleBonuses(style, value, &bonuses[0], &bonuses[1], &bonuses[2], &bonuses[3], &bonuses[4],
                                 &bonuses[5], &bonuses[6], &bonuses[7]);
    for (int i = 0; i < 8; ++i) {
        if (bonuses[i] == 0) continue;
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, bonuses[i] > 0 ? "%s: %+d\n" : "%s: %d\n",
                      FetchString(record_sheet::kWeaponStyleLabels[i]).c_str(), bonuses[i]);
        text += buffer;
    }
    return text;
}

// This equals the number of rows BuildWeaponStyleText gives for the current style and its
// proficiency, since both leave out the zero bonuses.
int32_t CGameSprite::GetWeaponStyleBonusCount() const {
    const CRuleBook* rules = GetActiveRuleBook();
    const int style = GetWeaponStyle();
    if (rules == nullptr || style == 0) return 0;
    int32_t bonuses[8] = {};
    rules->GetWeaponStyleBonuses(style, GetProficiency(style), &bonuses[0], &bonuses[1], &bonuses[2], &bonuses[3],
                                 &bonuses[4], &bonuses[5], &bonuses[6], &bonuses[7]);
    return int32_t(std::count_if(std::begin(bonuses), std::end(bonuses), [](int32_t v) { return v != 0; }));
}

// adjust is kept as a THAC0 change, where lower is better, and is subtracted from the hand's stat
// at the end: a weapon bonus of 2 makes adjust -2 and raises stat 84 by 2. dmg is added as it
// stands. The breakdown texts start afresh on each call, while the stats keep what effects put
// there.
void CGameSprite::BuildAttackBonusText(const CItemInstance* item, bool offHand) {
    const CRuleBook* rules = GetActiveRuleBook();
    CCreatureStats& stats = *m_derivedStats;
    CTextString& thac0 = offHand ? m_thac0TextOffHand : m_thac0TextMain;
    CTextString& damage = offHand ? m_damageTextOffHand : m_damageTextMain;
    thac0 = CTextString();
    damage = CTextString();
    int16_t adjust = 0, dmg = 0;
    int32_t extraAttacks = 0;

    bool found = false;
    // The selected ability belongs to the main weapon, so the off hand uses its ability 0.
    const CItemAbility ability =
        attack::AbilityOf(item, offHand ? 0 : m_inventory.m_selectedAbility, &found);
    if (item != nullptr && found && rules != nullptr) {
        const int16_t toHit = ability.m_nToHitBonus;
        if (toHit != kNoToHitBonus) adjust = int16_t(-toHit);
        AddBonusLine(thac0, "+Weapon Bonus %d", toHit);

        int launcherSlot = -1;
        const CItemInstance* launcher = GetLauncher(&ability, launcherSlot);
        bool launcherFound = false;
        const CItemAbility launcherAbility = attack::AbilityOf(launcher, 0, &launcherFound);
        if (launcher != nullptr && launcherFound) {
            adjust = int16_t(adjust - launcherAbility.m_nToHitBonus);
            AddBonusLine(thac0, "+Launcher %d", launcherAbility.m_nToHitBonus);
        } else {
            // A launcher without a usable ability is dropped here, so the proficiency, strength
            // and racial steps below treat the weapon as having none.
            launcher = nullptr;
        }

        int p = GetItemProficiencyLevel(*item);
        // With a launcher in play the better of the two proficiency levels counts for both the
        // bonuses and the attacks.
        if (launcher != nullptr) p = std::max<int>(p, GetItemProficiencyLevel(*launcher));
        const int classId = m_objectSpecifier.GetClass();
        const CVelGame* game = Game();
        const bool inParty = game != nullptr && game->GetCharacterSlotOfId(m_id) != -1;
        const bool creating = g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineCreateChar() != nullptr &&
                              g_pVastelHollin->GetActiveEngine() ==
                                  static_cast<const CWarp*>(g_pVastelHollin->GetEngineCreateChar());
        int32_t d = 0;
        if (p < 0) {
            adjust = int16_t(adjust + p);
            AddBonusLine(thac0, "+Proficiency %d", -p);
        } else if (p == 0 && (inParty || creating)) {
            // A positive z is a penalty: 2 raises adjust by 2 and is shown as -2. Creatures
            // outside the party and character creation skip this branch and read row 0 of the
            // table instead.
            const int32_t z = rules->GetZeroSkillThac0(classId, GetKit());
            adjust = int16_t(adjust + z);
            AddBonusLine(thac0, "+Proficiency %d", -z);
            extraAttacks = rules->GetsProficiencyAttacks(classId, GetKit())
                               ? rules->GetProficiencyAttacksPerRound(m_objectSpecifier, stats, 0)
                               : 0;
        } else {
            // Column 0 holds the to-hit bonus and column 1 the damage bonus for level p. d is kept
            // aside because dmg is put together further down.
            const int32_t h = BonusCell(rules->m_tabWSPECIAL, 0, p);
            d = BonusCell(rules->m_tabWSPECIAL, 1, p);
            adjust = int16_t(adjust - h);
            AddBonusLine(damage, "+Proficiency %d", d);
            extraAttacks = rules->GetsProficiencyAttacks(classId, GetKit()) || stats.m_bProficiencyAttacks == 1
                               ? rules->GetProficiencyAttacksPerRound(m_objectSpecifier, stats, p)
                               : 0;
            const int32_t divisor = rules->GetUnarmedDivisor(classId, GetKit());
            if (item->GetItemType() == kItemTypeBareHand && divisor > 0) {
                // For these classes the result replaces the attacks from proficiency. The level is
                // capped at 20: level 9 with divisor 3 gives x of 3, one and a half extra attacks,
                // written as -2; level 12 gives x of 4, which is 2 whole attacks.
                const int32_t x = std::min(20, stats.GetAverageLevel(classId)) / divisor;
                // An odd quotient ends in a half attack, which the attack count writes negative.
                extraAttacks = x % 2 == 0 ? std::min(4, x / 2) : -(x / 2) - 1;
            }
            AddBonusLine(thac0, "+Proficiency %d", h);
        }

        if (IsRangedAbility(ability)) {
            const int32_t dexterity = BonusCell(rules->m_tabDEXMOD, 1, stats.GetStat(40));
            adjust = int16_t(adjust - dexterity);
            AddBonusLine(thac0, "+Dex %d", dexterity);
            adjust = int16_t(adjust - stats.GetStat(72));
            AddBonusLine(thac0, "+Missile %d", stats.GetStat(72));
            dmg = int16_t(d + stats.GetStat(168));
            AddBonusLine(damage, "+Missile %d", stats.GetStat(168));
        } else {
            dmg = int16_t(d);
        }
        // Bit 0x1 grants strength to both to-hit and damage, 0x8 to to-hit alone and 0x4 to damage
        // alone; WeaponDamageOf tests the damage pair as 0x5. Either the weapon or its launcher
        // can grant it.
        if ((ability.m_dwFlags & 0x9) != 0 || (launcher != nullptr && (launcherAbility.m_dwFlags & 0x9) != 0)) {
            // Column 0 is the to-hit share of strength. Column 1, the damage share, is left to
            // WeaponDamageOf and is not part of stats 86 and 87.
            const int32_t s = BonusCell(rules->m_tabSTRMOD, 0, stats.GetStat(36));
            const int32_t e = BonusCell(rules->m_tabSTRMODEX, 0, stats.GetStat(37));
            adjust = int16_t(adjust - (s + e));
            AddBonusLine(thac0, "+STR %d", s);
            AddBonusLine(thac0, "+STREX %d", e);
        }
        if (!IsRangedAbility(ability)) {
            adjust = int16_t(adjust - stats.GetStat(166));
            AddBonusLine(thac0, "+Melee bonus %d", stats.GetStat(166));
            dmg = int16_t(dmg + stats.GetStat(167));
            AddBonusLine(damage, "+Melee bonus %d", stats.GetStat(167));
        }
        if (g_nEngineMode != 3 && SlotIsInGroup(*rules, CCreatureInventory::kGroupFists, m_inventory.m_selectedWeaponSlot)) {
            adjust = int16_t(adjust - stats.GetStat(170));
            AddBonusLine(thac0, "+Fist bonus %d", stats.GetStat(170));
            dmg = int16_t(dmg + stats.GetStat(171));
            AddBonusLine(damage, "+Fist bonus %d", stats.GetStat(171));
        }
        // The racial bonus follows the launcher's proficiency type when there is one, so it
        // depends on the bow rather than on the arrow.
        const CItemInstance* typed = launcher != nullptr ? launcher : item;
        const int32_t race = rules->GetRaceThac0Bonus(typed->GetProficiency(), m_objectSpecifier.m_race);
        adjust = int16_t(adjust - race);
        AddBonusLine(thac0, "+Racial %d", race);
    }

    const int toHitStat = offHand ? 85 : 84;
    const int damageStat = offHand ? 87 : 86;
    // The effects lines must be written before the two SetStat calls below, while the stats still
    // hold just what was there before this item's share.
    AddBonusLine(thac0, "+Effects %d", stats.GetStat(toHitStat));
    AddBonusLine(damage, "+Effects %d", stats.GetStat(damageStat));
    stats.SetStat(toHitStat, stats.GetStat(toHitStat) - adjust);
    stats.SetStat(damageStat, stats.GetStat(damageStat) + dmg);

    const int32_t old = stats.GetStat(8);
    // A count of 0 means no attacks, and neither a fixed-attacks effect nor an extra attack may
    // raise it.
    if (old == 0) return;
    if (const CActiveEffect* fixed = FindFixedAttacksEffect()) {
        stats.SetStat(8, fixed->m_body.m_nParam1);
        return;
    }
    if (offHand) {
        // A weapon in the off hand is worth one more attack: 1 becomes 2, and 7, one and a half,
        // becomes 8.
        if (item != nullptr) stats.SetStat(8, GrowAttackCount(old, old + 1));
    } else if (extraAttacks > 0) {
        stats.SetStat(8, GrowAttackCount(old, old + extraAttacks));
    } else if (extraAttacks < 0) {
        if (old > 5) {
            // Two halves make a whole: 7, one and a half, with extra attacks of -2, another one
            // and a half, gives 7 - 6 + 2 = 3, at most 5.
            stats.SetStat(8, std::min(old - 6 - extraAttacks, 5));
        } else {
            // A whole count gains a half and moves into the half range: 1 with extra attacks of -2
            // gives 1 + 5 + 2 = 8, two and a half. Anything past 10 becomes 5.
            const int32_t grown = old + 5 - extraAttacks;
            stats.SetStat(8, grown > 10 ? 5 : grown);
        }
    }
}

// This must run after both hands have set the attack count, or attacks added later would escape
// the halving. A fixed-attacks effect or m_bSlowKeepsAttacks leaves the count as it is.
void CGameSprite::HalveAttacksWhenSlowed() {
    CCreatureStats& stats = *m_derivedStats;
    const int32_t n = stats.GetStat(8);
    if ((stats.m_dwStateFlags & kStateSlowedAttacks) == 0 || n == 0 || FindFixedAttacksEffect() != nullptr) return;
    if (stats.m_bSlowKeepsAttacks) return;
    int32_t x = 0;
    // By default the count is rounded up before it is halved: 3 becomes 4 and ends as 2. With
    // m_bSlowHalvesEvenly, 3 stays odd and ends as 1 + 6 = 7, one and a half. For half counts both
    // ways take n - 5, so 8 gives 3 and ends as 7.
    if (!stats.m_bSlowHalvesEvenly)
        x = n <= 5 ? n + 1 : n - 5;
    else
        x = n <= 5 ? n : n - 5;
    stats.SetStat(8, x / 2 + (x % 2 != 0 ? 6 : 0));
}

namespace {

// m_nTotal is the flat part of the damage, added once whatever the dice show. GetMaxWeaponDamage
// and GetMinWeaponDamage add the highest and lowest dice to it.
struct SWeaponDamage {
    int32_t m_nTotal = 0;
    int32_t m_nDiceCount = 0;
    int32_t m_nDiceSize = 0;
};

}  // namespace

// Both ends of the range share every step but the last.
static bool WeaponDamageOf(CGameSprite& creature, bool offHand, SWeaponDamage& out) {
    const CRuleBook* rules = GetActiveRuleBook();
    const int weaponSlot = creature.m_inventory.m_selectedWeaponSlot;
    const CItemInstance* weapon = creature.GetItemInSlot(weaponSlot);
    // On false, out is untouched and both callers report 0.
    if (weapon == nullptr || rules == nullptr) return false;
    const CCreatureStats& stats = creature.GetActiveStats();
    const int abilityIndex = creature.m_inventory.m_selectedAbility;
    CItemAbility ability;
    if (const uint8_t* record = weapon->GetAbility(abilityIndex)) ability = CItemAbility::FromBytes(record);

    const int offSlot = FirstOffHandSlot(creature, *rules);
    const CItemInstance* offWeapon = creature.GetItemInSlot(offSlot);
    if (offWeapon != nullptr && offWeapon->GetItemType() == attack::kItemTypeShield) offWeapon = nullptr;
    bool offFound = false;
    const CItemAbility offAbility = attack::AbilityOf(offWeapon, 0, &offFound);
    offFound = offFound && offWeapon != nullptr;

    const bool bareHand = SlotIsInGroup(*rules, CCreatureInventory::kGroupFists, weaponSlot);
    int32_t mainBonus = bareHand ? stats.GetStat(171) : 0;
    int32_t offBonus = 0;
    // The style is worked out here separately from GetWeaponStyle, with its own test for the
    // override slots, so a change to one choice does not reach the other.
    if (ability.m_nType != attack::kRanged) {
        int style = 0, value = 0;
        if (bareHand) {
            style = value = offHand ? 1 : 0;
        } else {
            if (weapon->GetFlags() & kWeaponTwoHanded)
                style = kStyleTwoHanded;
            else if (offWeapon != nullptr)
                style = SlotIsInGroup(*rules, CCreatureInventory::kGroupOverrideWeapons, weaponSlot) &&
                                (weapon->GetFlags() & kHeaderOffHandIgnored)
                            ? kStyleSingleWeapon
                            : kStyleTwoWeapons;
            else
                style = offSlot >= 0 && creature.GetItemInSlot(offSlot) == nullptr ? kStyleSingleWeapon
                                                                                    : kStyleSwordAndShield;
            value = creature.GetProficiency(style);
        }
        if (style != 0) {
            int32_t right = 0, left = 0;
            // Of the eight bonuses just the two damage ones are wanted; null stands for the rest.
            rules->GetWeaponStyleBonuses(style, value, &right, &left, nullptr, nullptr, nullptr, nullptr, nullptr,
                                         nullptr);
            mainBonus += right;
            offBonus = left;
        }
    }
    int launcherSlot = -1;
    const CItemInstance* launcher = creature.GetLauncher(&ability, launcherSlot);
    bool launcherFound = false;
    const CItemAbility launcherAbility = attack::AbilityOf(launcher, 0, &launcherFound);
    if (launcher != nullptr) mainBonus += (launcherFound ? launcherAbility.m_nDamageBonus : 0) + stats.GetStat(168);
    // With a launcher its proficiency level sets the damage bonus, and that of the ammunition is
    // not looked at.
    const int p = creature.GetItemProficiencyLevel(launcher != nullptr ? *launcher : *weapon);
    mainBonus += BonusCell(rules->m_tabWSPECIAL, 1, p);
    if (offWeapon != nullptr) offBonus += BonusCell(rules->m_tabWSPECIAL, 1, creature.GetItemProficiencyLevel(*offWeapon));
    const int32_t strength =
        BonusCell(rules->m_tabSTRMOD, 1, stats.GetStat(36)) + BonusCell(rules->m_tabSTRMODEX, 1, stats.GetStat(37));
    if ((ability.m_dwFlags & 0x5) != 0 || (launcher != nullptr && launcherFound && (launcherAbility.m_dwFlags & 0x5) != 0))
        mainBonus += strength;
    if (offFound && (offAbility.m_dwFlags & 0x5) != 0) offBonus += strength;

    // An off-hand request without a usable off-hand weapon falls back to the main weapon, so the
    // range is that of the main hand rather than 0.
    const bool useOffHand = offHand && offFound;
    const CItemAbility& used = useOffHand ? offAbility : ability;
    out.m_nTotal = (useOffHand ? offBonus : mainBonus) + stats.GetStat(50) + used.m_nDamageBonus;
    out.m_nDiceCount = used.m_nDiceThrown;
    out.m_nDiceSize = used.m_nDiceSides;
    // An ability with no dice of its own may do its damage through an effect; that effect's bonus
    // and dice are then used. If none is found, the range is just the flat total.
    if (out.m_nDiceCount == 0 && out.m_nDiceSize == 0)
        creature.FindDamageEffectDice(useOffHand ? *offWeapon : *weapon, useOffHand ? 0 : abilityIndex,
                                      used.m_nEffectCount, out.m_nTotal, out.m_nDiceCount, out.m_nDiceSize);
    return true;
}

// For 2d6 with a total of 3 this gives 2 * 6 + 3 = 15.
int32_t CGameSprite::GetMaxWeaponDamage(bool offHand) {
    SWeaponDamage damage;
    if (!WeaponDamageOf(*this, offHand, damage)) return 0;
    return damage.m_nDiceCount * damage.m_nDiceSize + damage.m_nTotal;
}

// Each die shows at least 1, so the dice count itself is the lowest throw: 2d6 with a total of 3
// gives 5.
int32_t CGameSprite::GetMinWeaponDamage(bool offHand) {
    SWeaponDamage damage;
    if (!WeaponDamageOf(*this, offHand, damage)) return 0;
    return damage.m_nDiceCount + damage.m_nTotal;
}

bool CGameSprite::FindDamageEffectDice(const CItemInstance& item, int ability, int count, int32_t& bonus,
                                       int32_t& diceCount, int32_t& diceSize) const {
    // The search runs from the last effect to the first, so of several damage effects the last one
    // counts. The bonus is added to the caller's value, the dice are overwritten, and when nothing
    // is found all three stay as they were.
    for (int e = count - 1; e >= 0; --e) {
        // The effect is created just for this look, and the unique_ptr frees it on each way out of
        // the loop body.
        std::unique_ptr<CActiveEffect> effect(item.CreateAbilityEffect(ability, e, this));
        if (effect == nullptr || effect->m_body.m_nOpcode != CActiveEffect::kOpcodeDamage) continue;
        bonus += effect->m_body.m_nParam1;
        diceCount = effect->m_body.m_nDiceCount;
        diceSize = effect->m_body.m_nDiceSides;
        return true;
    }
    return false;
}

// Stats 84 and 151 are added to the roll in RollToHit, so they lower the THAC0 shown: 20 with 3
// and 1 shows 16.
int32_t CGameSprite::GetDisplayThac0() {
    const CRuleBook* rules = GetActiveRuleBook();
    if (GetItemInSlot(m_inventory.m_selectedWeaponSlot) == nullptr && rules != nullptr)
        UpdateSlotAppearance(FirstSlotInGroup(*rules, CCreatureInventory::kGroupFists));
    // The slot is checked again after the fists were tried. Callers should note that 0 stands for
    // no weapon here as well as for a real THAC0 of 0.
    if (GetItemInSlot(m_inventory.m_selectedWeaponSlot) == nullptr) return 0;
    return m_derivedStats->GetStat(7) - m_derivedStats->GetStat(84) - GetActiveStats().GetStat(151);
}
