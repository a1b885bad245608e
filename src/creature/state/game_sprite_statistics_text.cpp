// The character record's four explanatory texts for armour class, hit points, to-hit and damage:
// each line names a source and its contribution, as the derived, bonus and stored statistics,
// the equipment, the rule tables and the carried effects give them.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "creature/state/record_sheet.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/text/text_table.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/table_values.h"

namespace statistics_text {

constexpr uint32_t kItemTwoHandedOrLarge = 0x82;
constexpr uint32_t kHeaderOffHandIgnored = 0x2000;
constexpr uint16_t kItemTypeBareHand = 28;
constexpr int32_t kTimingWhileEquipped = 2;
constexpr int kCreatureResourceType = 1009;

constexpr int32_t kHitPoints = 0xF003FC;
constexpr int32_t kUnknownHitPoints = 0xF004E3;
constexpr int32_t kUnknownMaxHitPoints = 0xF004E7;
constexpr int32_t kClassHitPoints = 0xF0038C;
constexpr int32_t kEffects = 0xF0035B;
constexpr int32_t kThac0 = 0xF00344;
constexpr int32_t kBonusThac0 = 0xF004C2;
constexpr int32_t kDexterityArmour = 0xF003B3;
constexpr int32_t kMissile = 0xF00458;
constexpr int32_t kProficiency = 0xF00478;
constexpr int32_t kDiceSeparator = 0xF00234;
constexpr int32_t kNoDice = 0xF000E7;
constexpr int32_t kStrengthDamage = 0xF004BA;
constexpr int32_t kStyleBaseArmour = 0xF00336;
constexpr int32_t kTwoWeaponThac0Right = 0xF004BD;
constexpr int32_t kTwoWeaponThac0Left = 0xF004BC;
constexpr int32_t kItemThac0 = 0xF004FC;
constexpr int32_t kBaseArmour = 0xF004E2;
constexpr int32_t kArmourByKind = 0xF00337;
// The order must follow statistics 3 to 6, since the armour lines pair entry k with statistic 3 +
// k.
constexpr int32_t kArmourKinds[4] = {0xF00327, 0xF00328, 0xF00329, 0xF0032A};
// Talk-table references.
constexpr int32_t kStrengthToHit = 14042;
constexpr int32_t kExceptionalStrengthToHit = 14090;
constexpr int32_t kDexterityToHit = 14024;

// Returns an owned string, so a caller may use c_str() on the result within the same expression,
// as the calls to Line do.
std::string Fetch(int32_t reference) { return FetchString(reference).c_str(); }

// Text beyond 511 characters is cut off, not overrun. The arguments are printf arguments, so
// strings have to be passed through c_str().
std::string Line(const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// The column comes before the row, and the numbers of both count positions in the table, not
// names.
int32_t TableCell(const CTextTable& table, int column, int row) { return TextToInt(table.GetAtIndex(column, row)); }

enum EHand { kMainHand, kOffHand, kBothHands };

// Where the lines go: with two weapons into the four sections, else into the to-hit and damage
// texts.
struct SDestinations {
    // Must be settled before the first line is added, because Route looks at it for each line and
    // does not move lines already written.
    bool twoWeapons = false;
    std::string toHit, damage;
    std::string mainHit, offHit, mainDamage, offDamage;

    // With one weapon the hand is ignored and everything lands in the single text. With two, a
    // kBothHands line passes both tests and is written to both sections.
    void Route(std::string& text, std::string& main, std::string& off, EHand hand, const std::string& line) const {
        if (!twoWeapons) {
            text += line;
            return;
        }
        if (hand != kOffHand) main += line;
        if (hand != kMainHand) off += line;
    }
    void Hit(EHand hand, const std::string& line) { Route(toHit, mainHit, offHit, hand, line); }
    void Damage(EHand hand, const std::string& line) { Route(damage, mainDamage, offDamage, hand, line); }
    // A to-hit contribution shows its effect on THAC0.
    void HitContribution(EHand hand, const std::string& label, int32_t v) {
        // The sign is turned round because a bonus lowers THAC0: a bonus of 3 prints "-3" and a
        // penalty of -2 prints "+2". Zero prints nothing.
        if (v > 0) Hit(hand, Line("\n%s: %d", label.c_str(), -v));
        else if (v < 0) Hit(hand, Line("\n%s: %+d", label.c_str(), -v));
    }
    void SignedDamage(EHand hand, const std::string& label, int32_t v) {
        // Damage keeps its sign, unlike to-hit: 2 prints "+2" and -1 prints "-1". Damage lines end
        // with the line break, while to-hit and armour lines begin with it.
        if (v != 0) Damage(hand, Line(v > 0 ? "%s: %+d\n" : "%s: %d\n", label.c_str(), v));
    }
};

void SignedLine(std::string& text, const std::string& label, int32_t v) {
    if (v != 0) text += Line(v > 0 ? "\n%s: %+d" : "\n%s: %d", label.c_str(), v);
}

// A weapon's dice and bonus as one damage line.
std::string DiceLine(const std::string& name, int32_t count, int32_t size, int32_t bonus) {
    // The sign is written as a separate word, so a negative bonus is negated for printing: one die
    // of 8 sides with -2 ends in "8 - 2". A zero bonus is left out.
    const std::string d = Fetch(kDiceSeparator);
    if (bonus > 0) return Line("%s: %d%s%d + %d\n", name.c_str(), count, d.c_str(), size, bonus);
    if (bonus < 0) return Line("%s: %d%s%d - %d\n", name.c_str(), count, d.c_str(), size, -bonus);
    return Line("%s: %d%s%d\n", name.c_str(), count, d.c_str(), size);
}

}  // namespace statistics_text

using namespace statistics_text;

// Gathers the lines in one pass over the equipment, then adds what the timed effects change, and
// joins the parts last, because the armour base and the THAC0 heading are known only after both
// passes. The selected weapon's slot supplies most to-hit and damage lines; the other slots add
// only their equipping effects.
void CGameSprite::BuildStatisticsText(CTextString& armourText, CTextString& hitPointText, CTextString& toHitText,
                                      CTextString& damageText) {
    // Clearing comes before the rule book test, so the caller gets four empty texts and not old
    // ones when there is no rule book.
    armourText = hitPointText = toHitText = damageText = CTextString();
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return;
    const CCreatureStats& stats = *m_derivedStats;
    const CCreatureStats& bonus = *m_bonusStats;
    const CCreatureStats& active = GetActiveStats();
    const CCreatureBaseStats& stored = m_storedStats;
    const int classId = m_objectSpecifier.GetClass();
    int first = 0, second = 0;
    // For a creature of several classes, first is the component whose hit point rows are used
    // below; for a single class it equals classId.
    m_objectSpecifier.GetClassComponents(first, second);

    // Hit points; the class and constitution lines follow the unknown ones too.
    std::string hp;
    if ((GetStoredFlags() & record_sheet::kFlagsHitPointsUnknown) != 0 || stats.TestStateBit(record_sheet::kStateBitHitPointsHidden))
        hp = Line("%s: ?\n%s: ?", Fetch(kUnknownHitPoints).c_str(), Fetch(kUnknownMaxHitPoints).c_str());
    else if (bonus.GetStat(1) != 0)
        hp = Line("\n%s: %d", Fetch(kHitPoints).c_str(), bonus.GetStat(1));
    {
        // A single class is looked up with its own m_nStat152, while a combination falls back to
        // the row of its first component.
        const CTextString row =
            classId == first ? rules->GetClassRowName(classId, stats.m_nStat152) : rules->GetClassRowName(first, 0x4000);
        CTextTable dice;
        // The lookup has two steps: the class row in m_tabHPCLASS names another table, and that
        // table is then read in the column or row of the level.
        dice.Load(rules->m_tabHPCLASS.GetAt(CTextString("TABLE"), row).c_str());
        const CTextString level = CTextString(std::to_string(stats.GetStat(34)).c_str());
        // Sides times rolls plus modifier is the highest roll at this level: 8 sides, 1 roll and a
        // modifier of 2 give 10, printed as "+10".
        const int32_t value = TextToInt(dice.GetAt(CTextString("SIDES"), level)) *
                                  TextToInt(dice.GetAt(CTextString("ROLLS"), level)) +
                              TextToInt(dice.GetAt(CTextString("MODIFIER"), level));
        if (value != 0)
            hp += Line("\n%s %s: %+d", Fetch(kClassHitPoints).c_str(), Fetch(kHitPoints).c_str(), value);
        int32_t constitution = 0, minimum = 0;
        // Only the bonus is shown; the minimum is filled in because the call returns both.
        rules->GetConHitPointBonus(first, stats.GetStat(41), constitution, minimum);
        if (constitution != 0)
            hp += Line("\n%s %s: %+d", Fetch(kEffects).c_str(), Fetch(kHitPoints).c_str(), constitution);
    }

    // Preparation.
    SDestinations out;
    std::string armour;
    const int offGroupCount = rules->GetItemSlotCount(CCreatureInventory::kGroupOtherHand);
    const CItemInstance* offItem = nullptr;
    // Stops at the first occupied slot of the group, and that item then decides shield, second
    // weapon and fighting style.
    for (int i = 0; i < offGroupCount && offItem == nullptr; ++i)
        offItem = GetItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupOtherHand, i));
    const bool offIsShield = offItem != nullptr && offItem->GetItemType() == attack::kItemTypeShield;
    // A second weapon is an off-hand item that is neither a shield nor of a two-handed or ranged
    // type. This has to stand before the first call to Hit, which already depends on it.
    out.twoWeapons = offItem != nullptr && !offIsShield && !HasTwoHandedOrRangedWeapon(offItem->GetItemType());
    std::string heading = Line("%s: %d", Fetch(kThac0).c_str(), int(stored.m_nTHAC0));
    // Starts below zero so that a timed effect of power 0 can still replace the stored THAC0 in
    // the heading.
    int32_t headingPower = -1;
    if (bonus.GetStat(7) != 0) out.Hit(kBothHands, Line("\n%s: %d", Fetch(kBonusThac0).c_str(), bonus.GetStat(7)));
    SignedLine(armour, Fetch(kDexterityArmour), TableCell(rules->m_tabDEXMOD, 2, stats.GetStat(40)));
    std::string baseLine;
    // A start value above ordinary armour classes lets the first base found win. If none is found,
    // baseLine stays empty and the stored armour class is used at the end.
    int32_t lowestBase = 0xFFFF;
    int32_t itemArmour = 0;

    const int selectedSlot = m_inventory.m_selectedWeaponSlot;
    const CItemInstance* selected = GetItemInSlot(selectedSlot);
    bool selectedFound = false;
    // The selected weapon is examined before the loop because the slots of the off-hand group may
    // come before its own slot, and whether they are skipped depends on it.
    const CItemAbility selectedAbility = attack::AbilityOf(selected, m_inventory.m_selectedAbility, &selectedFound);
    int launcherSlot = -1;
    const CItemInstance* selectedLauncher = selected != nullptr ? GetLauncher(&selectedAbility, launcherSlot) : nullptr;
    const auto largeWeapon = [](const CItemInstance* item) {
        return item != nullptr && (item->GetFlags() & kItemTwoHandedOrLarge) != 0;
    };
    // Either the weapon or its launcher can be the large one; in both cases the off-hand group's
    // slots add no lines of their own in the loop.
    const bool offHandPassed = largeWeapon(selected) || largeWeapon(selectedLauncher);

    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        // Items in the quick slots and the backpack are only carried, so their equipping effects
        // must not be listed.
        if (rules->FindItemSlotPosition(CCreatureInventory::kGroupQuickItems, slot) >= 0 ||
            rules->FindItemSlotPosition(CCreatureInventory::kGroupBackpack, slot) >= 0)
            continue;
        if (offHandPassed && rules->FindItemSlotPosition(CCreatureInventory::kGroupOtherHand, slot) >= 0) continue;
        const CItemInstance* item = GetItemInSlot(slot);
        if (item == nullptr) continue;
        const std::string name = Fetch(item->GetNameStrref());

        if (slot == selectedSlot) {
            bool found = false;
            const CItemAbility a = attack::AbilityOf(item, m_inventory.m_selectedAbility, &found);
            int lslot = -1;
            const CItemInstance* launcher = GetLauncher(&a, lslot);
            bool launcherFound = false;
            const CItemAbility la = attack::AbilityOf(launcher, 0, &launcherFound);
            // A launcher without a first ability is treated as no launcher, so that all later
            // tests need to look at the pointer alone.
            if (!launcherFound) launcher = nullptr;
            const CItemAbility noAbility;
            // The empty ability stands in when there is no launcher, so the flag tests below can
            // combine both abilities without a null check.
            const CItemAbility& launcherAbility = launcher != nullptr ? la : noAbility;
            const std::string launcherName = launcher != nullptr ? Fetch(launcher->GetNameStrref()) : std::string();
            // Proficiency and race bonuses go by the launcher when there is one, not by the
            // ammunition in the selected slot.
            const CItemInstance& typed = launcher != nullptr ? *launcher : *item;
            const bool bareHand = item->GetItemType() == kItemTypeBareHand;
            const bool ranged = a.m_nType == attack::kRanged || a.m_nType == attack::kLauncher;
            // Running sums of sources already listed by name, tm for the main hand and to for the
            // off hand. They are subtracted from the total bonuses later, so that the line with
            // the weapon's name shows only the remainder. A new source that is part of the total
            // must be added here too, or it is shown twice.
            int32_t tm = 0, to = 0;
            // 1-7: the main hand's to-hit sources.
            if (bareHand) {
                const int32_t v = stats.GetStat(170);
                out.HitContribution(kBothHands, name + " " + Fetch(kEffects), v);
                tm = v;
            }
            if (((a.m_dwFlags | launcherAbility.m_dwFlags) & 0x9) != 0) {
                // It is enough if the weapon or its launcher has one of the flag bits. Column 0 of
                // both strength tables holds the to-hit value and column 1 the damage value used
                // further down.
                const int32_t s = TableCell(rules->m_tabSTRMOD, 0, stats.GetStat(36));
                const int32_t e = TableCell(rules->m_tabSTRMODEX, 0, stats.GetStat(37));
                out.HitContribution(kMainHand, Fetch(kStrengthToHit), s);
                out.HitContribution(kMainHand, Fetch(kExceptionalStrengthToHit), e);
                tm += s + e;
            }
            if (ranged) {
                // The same table serves two purposes: column 1 here for missile to-hit, column 2
                // above for armour class.
                const int32_t dexterity = TableCell(rules->m_tabDEXMOD, 1, stats.GetStat(40));
                out.HitContribution(kMainHand, Fetch(kDexterityToHit), dexterity);
                out.HitContribution(kMainHand, Fetch(kMissile), stats.GetStat(72));
                tm += dexterity + stats.GetStat(72);
                // With a launcher the selected item is the ammunition, so its own bonus gets a
                // line here and the launcher's bonus a separate one below.
                if (launcher != nullptr) {
                    out.HitContribution(kMainHand, name, a.m_nToHitBonus);
                    tm += a.m_nToHitBonus;
                }
            }
            out.HitContribution(kBothHands, Fetch(kEffects), bonus.GetStat(151));
            // The creature's proficiency comes first, and the level given by the item is used only
            // when that is zero or less.
            int32_t p = GetProficiency(typed.GetProficiency());
            if (p <= 0) p = GetItemProficiencyLevel(typed);
            // Without any proficiency the class penalty is negated into a contribution: a penalty
            // of 2 becomes -2, which HitContribution prints as "+2".
            const int32_t proficiency =
                p != 0 ? TableCell(rules->m_tabWSPECIAL, 0, p) : -rules->GetZeroSkillThac0(classId, GetKit());
            out.HitContribution(kMainHand, Fetch(kProficiency), proficiency);
            tm += proficiency;
            CTextString raceText;
            rules->GetRaceText(m_objectSpecifier.m_race, raceText);
            const int32_t race = rules->GetRaceThac0Bonus(typed.GetProficiency(), m_objectSpecifier.m_race);
            out.HitContribution(kBothHands, raceText.c_str(), race);
            tm += race;
            // The off hand's sum starts with the race bonus, since that line went to both hands.
            to = race;
            if (launcher != nullptr) out.HitContribution(kMainHand, launcherName, la.m_nToHitBonus);

            // 8-9: the off hand's weapon.
            const CItemInstance* offWeapon =
                offItem != nullptr && !offIsShield && !HasTwoHandedOrRangedWeapon(offItem->GetItemType()) ? offItem
                                                                                                          : nullptr;
            bool offFound = false;
            const CItemAbility wa = attack::AbilityOf(offWeapon, 0, &offFound);
            int32_t q = 0;
            // Without a second weapon q stays 0, and the off-hand proficiency lines further down
            // are skipped.
            if (offWeapon != nullptr) {
                q = GetProficiency(offWeapon->GetProficiency());
                if (q <= 0) q = GetItemProficiencyLevel(*offWeapon);
            }
            // The remainder of statistic 84 goes under the weapon's name: a total of 5 with 3
            // already listed leaves 2, printed as "-2". With a second weapon the two-weapon totals
            // below do this instead.
            if (offWeapon == nullptr && launcher == nullptr) out.HitContribution(kMainHand, name, stats.GetStat(84) - tm);

            // 10-16: damage.
            if (a.m_nDamageBonus != 0 || a.m_nDiceThrown != 0 || a.m_nDiceSides != 0) {
                out.Damage(kMainHand, DiceLine(name, a.m_nDiceThrown, a.m_nDiceSides, a.m_nDamageBonus));
            } else {
                // An ability without dice or bonus of its own may still do damage through one of
                // its effects. Those dice are looked for first, and only if there are none does
                // the line show the text for no dice.
                int32_t effectBonus = 0, count = 0, size = 0;
                if (FindDamageEffectDice(*item, m_inventory.m_selectedAbility, a.m_nEffectCount, effectBonus, count, size))
                    out.Damage(kMainHand, Line("\n%s: %d%s%d%s", name.c_str(), count, Fetch(kDiceSeparator).c_str(), size,
                                               effectBonus != 0 ? Line(" + %d", effectBonus).c_str() : ""));
                else
                    out.Damage(kMainHand, Line("%s: %s\n", name.c_str(), Fetch(kNoDice).c_str()));
            }
            out.SignedDamage(kMainHand, Fetch(kEffects), bonus.GetStat(86));
            if (p != 0) out.SignedDamage(kMainHand, Fetch(kProficiency), TableCell(rules->m_tabWSPECIAL, 1, p));
            // The flag is read from the main-hand item: it holds back the off hand's dice and
            // effect lines, while the proficiency lines below depend on q alone.
            if (offWeapon != nullptr && offFound && (item->GetFlags() & kHeaderOffHandIgnored) == 0 &&
                !HasTwoHandedOrRangedWeapon(offWeapon->GetItemType())) {
                out.Damage(kOffHand, DiceLine(Fetch(offWeapon->GetNameStrref()), wa.m_nDiceThrown, wa.m_nDiceSides,
                                              wa.m_nDamageBonus));
                out.SignedDamage(kOffHand, Fetch(kEffects), bonus.GetStat(87));
            }
            if (q != 0) {
                out.SignedDamage(kOffHand, Fetch(kProficiency), TableCell(rules->m_tabWSPECIAL, 1, q));
                const int32_t v = TableCell(rules->m_tabWSPECIAL, 0, q);
                out.HitContribution(kOffHand, Fetch(kProficiency), v);
                to += v;
            }
            if (launcher != nullptr) {
                const int32_t e = la.m_nDamageBonus;
                if (e > 0) out.Damage(kMainHand, Line("%s: +%d\n", launcherName.c_str(), e));
                else if (e < 0) out.Damage(kMainHand, Line("%s: %d\n", launcherName.c_str(), e));
            }
            out.SignedDamage(kMainHand, Fetch(kEffects), bonus.GetStat(50));
            if (bareHand) out.SignedDamage(kMainHand, name + " " + Fetch(kEffects), stats.GetStat(171));

            // 17: the fighting style.
            int32_t thac0Right = 0, thac0Left = 0;
            // Only the type kRanged is left out, so a weapon used with a launcher still gets a
            // style. The two THAC0 values are declared outside this block because the two-weapon
            // totals need them.
            if (a.m_nType != attack::kRanged) {
                int style = 0;
                // The order of the tests matters: a two-handed weapon decides before the off hand
                // is looked at, and a bare hand gets no style even beside a shield.
                if (item->GetFlags() & record_sheet::kItemTwoHanded) style = 111;
                else if (bareHand) style = 0;
                else if (offIsShield) style = 112;
                else if (offItem != nullptr) style = 114;
                else style = 113;
                if (style != 0) {
                    const std::string s = Fetch(rules->GetProficiencyNameStrref(style));
                    int32_t damageRight = 0, damageLeft = 0, acBase = 0, acMissile = 0;
                    // The two null pointers stand for results these texts do not show.
                    rules->GetWeaponStyleBonuses(style, GetProficiency(style), &damageRight, &damageLeft, &thac0Right,
                                                 &thac0Left, &acBase, &acMissile, nullptr, nullptr);
                    out.SignedDamage(kMainHand, s, damageRight);
                    if (damageLeft != 0) out.Damage(kOffHand, Line("%s: %+d\n", s.c_str(), damageLeft));
                    if (acBase != 0)
                        armour += Line("\n%s\n%s: %+d", s.c_str(), Fetch(kStyleBaseArmour).c_str(), acBase);
                    if (acMissile != 0) armour += Line("\n%s\n%s: %+d", s.c_str(), Fetch(kMissile).c_str(), acMissile);
                    // Style values are already changes to THAC0, so they keep their sign, whereas
                    // HitContribution would turn it round.
                    if (thac0Right != 0)
                        out.Hit(kMainHand, Line(thac0Right > 0 ? "\n%s: %+d" : "\n%s: %d", s.c_str(), thac0Right));
                    if (thac0Left != 0)
                        out.Hit(kOffHand, Line(thac0Left > 0 ? "\n%s: %+d" : "\n%s: %d", s.c_str(), thac0Left));
                }
            }
            // 18: the two-weapon totals.
            if (offItem != nullptr && !offIsShield) {
                // The style value is added back because its line is already shown as a change to
                // THAC0. With a total of 4, a style of +2 and 3 listed, the remainder is 4 + 2 - 3
                // = 3, printed as "-3"; the lines -3, +2 and -3 then add up to -4, the whole
                // bonus.
                const std::string right = Fetch(kTwoWeaponThac0Right) + "-" + name;
                out.HitContribution(kMainHand, right, stats.GetStat(84) + thac0Right - tm);
                const std::string left = Fetch(kTwoWeaponThac0Left) + "-" + Fetch(offItem->GetNameStrref());
                out.HitContribution(kOffHand, left, stats.GetStat(85) + thac0Left - to);
            }
            // 19-20: strength and missile damage.
            if (((a.m_dwFlags | launcherAbility.m_dwFlags) & 0x5) != 0)
                out.SignedDamage(kBothHands, Fetch(kStrengthDamage),
                                 TableCell(rules->m_tabSTRMOD, 1, active.GetStat(36)) +
                                     TableCell(rules->m_tabSTRMODEX, 1, active.GetStat(37)));
            if (ranged) out.SignedDamage(kMainHand, Fetch(kMissile), stats.GetStat(168));
        }

        // The item's own equipping effects, each looked at once and deleted.
        for (int i = 0; i < item->GetHeaderEffectCount(); ++i) {
            CEffectBlock block;
            // An effect is built only so that its body can be read, and the unique_ptr frees it at
            // the end of each round of the loop. Blocks that cannot be read, and effects with
            // another timing, are passed over.
            if (!item->GetHeaderEffectBlock(i, block)) continue;
            std::unique_ptr<CActiveEffect> effect(
                CActiveEffect::Create(block, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1));
            if (effect == nullptr || effect->m_body.m_nTiming != kTimingWhileEquipped) continue;
            const CEffectBody& b = effect->m_body;
            const int32_t v = b.m_nParam1;
            if (b.m_nOpcode == 0 && b.m_nParam2 == 0) {
                // The value is shown negated, as with to-hit, but itemArmour keeps the original
                // sign, which the remainder after the loop relies on.
                if (v > 0) armour += Line("\n%s: %d", name.c_str(), -v);
                else if (v < 0) armour += Line("\n%s: %+d", name.c_str(), -v);
                itemArmour += v;
            } else if (b.m_nOpcode == 0 && b.m_nParam2 == 16) {
                // The lowest base wins, and the strict comparison keeps the first item's name when
                // two give the same value.
                if (v < lowestBase) {
                    baseLine = Line("%s\n%s: %d", name.c_str(), Fetch(kBaseArmour).c_str(), v);
                    lowestBase = v;
                }
            } else if (b.m_nOpcode == 54 && b.m_nParam2 == 1) {
                // A later slot's item replaces the heading of an earlier one. Its power is kept
                // because a timed effect must exceed it to take over.
                heading = Line("%s\n%s: %d", name.c_str(), Fetch(kItemThac0).c_str(), v);
                headingPower = b.m_nPower;
            } else if (b.m_nOpcode == 73 && b.m_nParam2 == 0) {
                out.Damage(kBothHands, Line("%s: +%d\n", name.c_str(), v));
            }
        }
    }

    // Completion.
    SignedLine(armour, Fetch(kEffects), bonus.GetStat(2) + itemArmour);
    if (stats.GetStat(3) != 0 || stats.GetStat(4) != 0 || stats.GetStat(5) != 0 || stats.GetStat(6) != 0) {
        armour += "\n" + Fetch(kArmourByKind);
        // The title above appears if at least one of the four is non-zero; here each zero one is
        // still left out.
        for (int k = 0; k < 4; ++k)
            if (const int32_t v = stats.GetStat(3 + k); v != 0)
                armour += Line("\n%s: %+d", Fetch(kArmourKinds[k]).c_str(), v);
    }
    // Runs after the equipment and shares lowestBase with it, so an effect that sets the base
    // replaces an item's line only with a lower value.
    for (const CActiveEffect* effect : m_timedEffects.GetEffects()) {
        const CEffectBody& b = effect->m_body;
        if (b.m_nOpcode == 0 && b.m_nParam2 == 16 && b.m_nParam1 < lowestBase) {
            lowestBase = b.m_nParam1;
            baseLine = Line("%s: %d", Fetch(kBaseArmour).c_str(), lowestBase);
        } else if (b.m_nOpcode == 135 && b.m_nParam2 == 0) {
            // The armour class of the creature the effect turns it into.
            CResource* resource = dimmFindResource(b.m_resource, kCreatureResourceType, false);
            const uint8_t* data = resource != nullptr ? resource->Demand() : nullptr;
            // A creature resource that is missing or empty leaves the base found so far unchanged.
            if (data == nullptr || resource->m_nSize <= 0) continue;
            // A temporary creature is filled from the resource just to read its statistic 2 and is
            // freed straight away. Its value replaces the base without a comparison, even if it is
            // higher, and later effects are measured against it.
            auto shape = std::make_unique<CGameSprite>();
            shape->ReinitializeFromData(std::span<const uint8_t>(data, size_t(resource->m_nSize)));
            lowestBase = shape->GetActiveStats().GetStat(2);
            baseLine = Line("%s: %d", Fetch(kBaseArmour).c_str(), lowestBase);
        }
    }
    if (baseLine.empty()) baseLine = Line("%s: %d", Fetch(kBaseArmour).c_str(), int(stored.m_nArmorClass));
    // The base goes in front only now because it could change until the last effect, and the
    // collected lines each begin with a line break.
    armour = baseLine + armour;

    // Only a strictly higher power replaces the heading; at equal power the item's THAC0 stays.
    if (const CActiveEffect* set = m_timedEffects.FindByOpcode(54, 1); set != nullptr && set->m_body.m_nPower > headingPower) {
        heading = Line("%s: %d", Fetch(kThac0).c_str(), set->m_body.m_nParam1);
        headingPower = set->m_body.m_nPower;
    }
    // Comes after the effect that sets THAC0 and must exceed the power left by it. The parameter
    // is a percentage of the stored value and the result is cut to a whole number: 75 percent of
    // 19 is 14.25, shown as 14.
    if (const CActiveEffect* scale = m_timedEffects.FindByOpcode(54, 2);
        scale != nullptr && scale->m_body.m_nPower > headingPower)
        heading = Line("%s: %d", Fetch(kThac0).c_str(), int(double(scale->m_body.m_nParam1) / 100.0 * stored.m_nTHAC0));

    std::string toHit = heading + out.toHit;
    std::string damage = out.damage;
    if (out.twoWeapons) {
        // With two weapons out.toHit and out.damage are empty, since Route filled the hand
        // sections instead. The heading therefore stands once alone and again at the top of each
        // hand's section, with a blank line between the two sections.
        const std::string mainHit = toHit + out.mainHit;
        const std::string offHit = toHit + out.offHit;
        toHit += "\n" + mainHit + "\n\n" + offHit;
        damage += out.mainDamage + "\n" + out.offDamage;
    }
    armourText = CTextString(armour.c_str());
    hitPointText = CTextString(hp.c_str());
    toHitText = CTextString(toHit.c_str());
    damageText = CTextString(damage.c_str());
}
