// Who may use an item and where it may go: the item's class, race, alignment, kit, faction and
// ability-score limits, the inventory slot groups' rules and the companions' remarks.
#include <strings.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "screens/base/vastel_engine.h"
#include "world/area/game_area.h"

namespace {

// Decides without moving anything whether a creature may use an item and whether a slot would take
// it. CanUseItem collects the limits of the item and the creature, CanPutItemInSlot adds the slot
// group's rules and effect bans, and the Check methods turn the resulting number into text.
// Faction tests read either cached flags or the game's variables. CheckItemForSlot is the
// exception that makes a real drop, through PlaceItemInSlot.
constexpr int32_t kItemUnusable = 0xF00029;
constexpr int32_t kSlotOutOfRange = 0xF00028;
constexpr int32_t kNoCharacter = 0xF00047;
constexpr int32_t kWrongSlot = 0xF0004B;
constexpr int32_t kNotInBattle = 0xF0002B;
constexpr int32_t kTwoHandedOffHand = 0xF00013;
constexpr int32_t kRangedOffHand = 0xF00042;
constexpr int32_t kOffHandBlocked = 0xF0004A;
constexpr int32_t kSameWeaponType = 0xF00031;
constexpr int32_t kQuickNoAbility = 0xF00040;
constexpr int32_t kQuickNotNow = 0xF0003C;
constexpr int32_t kExclusiveItems = 0xF003CF;

// Both bits are looked up in the creature's stored flags, not in an item's mask. They widen the
// class bit in GetClassUsabilityBit.
constexpr uint32_t kCreatureFallenPaladin = 0x200;
constexpr uint32_t kCreatureFallenRanger = 0x400;
constexpr uint32_t kFighterBit = 0x800;
constexpr uint32_t kItemTwoHanded = 0x2;

constexpr int kAllSlots = 23;

struct SRaceBit {
    uint8_t race;
    uint32_t bit;
};
constexpr SRaceBit kRaceBits[] = {{1, 0x8000000}, {2, 0x800000},  {3, 0x2000000}, {4, 0x1000000},
                                  {5, 0x4000000}, {6, 0x10000000}, {7, 0x80000000}};

// A companion's faction byte that the mask bit forbids.
struct SFactionBit {
    uint32_t bit;
    uint8_t faction;
};
// Read for creatures whose companion index is not 0; creature 0 is judged by its memberships
// instead.
constexpr SFactionBit kCompanionFactionBits[] = {{0x40, 4},    {0x4000, 2}, {0x200, 5},  {0x400, 8},
                                                 {0x10000, 9}, {0x100, 3},  {0x8000, 12}};

struct SSpecificBit {
    uint32_t bit;
    uint8_t specific;
};
// Several of these bits also appear in kRaceBits, for example 0x2000000. Their meaning depends on
// the engine mode, so CanUseItem must not apply both tables to one mask.
constexpr SSpecificBit kSpecificBits[] = {{0x40000000, 2}, {0x2000000, 9}, {0x100000, 7},  {0x200000, 6},
                                          {0x10000000, 8}, {0x800000, 3},  {0x4000000, 4}, {0x1000000, 5}};

// Groups that take one item type only, in the order they are tried.
struct SGroupType {
    int group;
    int type;
};
constexpr SGroupType kGroupTypes[] = {{0, 1},   {2, 3},   {3, 4},   {4, 32},  {5, 6},  {6, 7}, {7, 10},
                                      {9, 28},  {15, 6},  {18, 39}, {19, 77}, {21, 2}, {1, 2}};

constexpr int kQuickItemTypes[] = {0, 8, 9, 10, 11, 13, 35, 39, 40, 74, 75, 77};
constexpr const char* kNeverQuickItems[] = {"SCRL75", "MISC3P", "MISC86", "SPWI105"};
// The slots searched for a second exclusive item. An item carried in a group missing from this
// list causes no conflict.
constexpr int kExclusiveGroups[] = {7, 1, 4, 0, 15, 20, 16, 18, 19, 21};

bool InGroup(const CRuleBook& rules, int group, int slot) {
    for (int i = 0; i < rules.GetItemSlotCount(group); ++i)
        if (rules.GetItemSlot(group, i) == slot) return true;
    return false;
}

int AbilityKind(const CItemInstance& item, int n) {
    // A missing ability gives -1, which matches neither of the kinds HasAbilityOfKind is asked
    // for.
    const uint8_t* ability = item.GetAbility(n);
    return ability ? ability[0] : -1;
}

bool HasAbilityOfKind(const CItemInstance& item, int a, int b) {
    for (int i = 0; i < item.GetAbilityCount(); ++i)
        if (AbilityKind(item, i) == a || AbilityKind(item, i) == b) return true;
    return false;
}

bool NameIs(const CItemInstance& item, const char* name) {
    return strcasecmp(item.GetResRef().GetText().c_str(), name) == 0;
}

int CompanionOf(const CGameSprite& creature) { return CDuskmantle::GetCompanionIndex(creature.m_scriptName.c_str()); }

// Membership of faction k (1-5) by its "Join_" variable; an absent variable is no membership.
bool JoinedFaction(CVariableHash* globals, const CRuleBook& rules, int k) {
    const CTextString name = rules.GetFactionName(k);
    if (!globals || name.IsEmpty()) return false;
    const CVariableRecord* record = globals->Find(std::string("Join_") + name.c_str());
    if (!record) return false;
    const int32_t v = record->m_nValue;
    // The variable's value counts, not merely its presence: a value of 1 makes a member of
    // factions 1 to 4 but not of 5, which needs 6, and 3 is accepted for faction 4 alone.
    switch (k) {
    case 4: return v == 1 || v == 3;
    case 5: return v == 6;
    default: return v == 1;
    }
}

// Picks one of the references first..last with the engine generator.
int32_t PickOne(int32_t first, int32_t last) {
    // r lies between 0 and 32767, so the scaled offset stays below n and last is never passed. For
    // 0xF00714 to 0xF00717 n is 4, and r = 16384 gives offset 2, hence 0xF00716.
    const int32_t n = last - first + 1;
    const int32_t r = EngineRand() & 0x7FFF;
    return first + (r * n) / 32768;
}

}  // namespace

// An unknown class yields 0 and so is not refused by a mask. Classes 6, 12 and 18 gain the fighter
// bit when their flag is set: class 6 with 0x200 gives 0x100800, so an item that bans 0x800 then
// refuses it as well.
uint32_t CVelGame::GetClassUsabilityBit(int classId, uint32_t flags) {
    const uint32_t fallenRanger = (flags & kCreatureFallenRanger) ? kFighterBit : 0;
    switch (classId) {
    case 1:
    case 19: return 0x40000;
    case 2: return 0x800;
    case 3: return 0x80;
    case 4: return 0x400000;
    case 5: return 0x40;
    case 6: return 0x100000 | ((flags & kCreatureFallenPaladin) ? kFighterBit : 0);
    case 7: return 0x2000;
    case 8: return 0x4000;
    case 9: return 0x20000;
    case 10: return 0x10000;
    case 11:
    case 21: return 0x40000000;
    case 12: return 0x200000 | fallenRanger;
    case 13: return 0x80000;
    case 14: return 0x100;
    case 15: return 0x200;
    case 16: return 0x1000;
    case 17: return 0x8000;
    case 18: return 0x400 | fallenRanger;
    case 20: return 0x20000000;
    default: return 0;
    }
}

bool CVelGame::IsClassUsable(uint32_t mask, int classId, int first, int second, bool hasSecond, int32_t& out,
                             uint32_t flags) {
    // The bit of the class as a whole cannot be forgiven. A ban on the first component can, when
    // the creature has the second class too. out is written only on refusal, so callers prepare
    // it.
    const uint32_t e = GetClassUsabilityBit(classId, flags) & mask;
    bool refused = e != 0;
    if (first != second && (mask & GetClassUsabilityBit(first, flags)) && !hasSecond) refused = true;
    if (refused) out = kItemUnusable;
    return !refused;
}

bool CVelGame::PassesFactionUsability(const CGameSprite& creature, uint32_t mask) const {
    // A companion has one stored faction, and a matching bit refuses it. Bit 0x1000 works the
    // other way round and demands some faction, so 0 fails it.
    if (CompanionOf(creature) != 0) {
        const uint8_t faction = creature.GetStoredFaction();
        for (const SFactionBit& f : kCompanionFactionBits)
            if ((mask & f.bit) && faction == f.faction) return false;
        return !(mask & 0x1000) || faction != 0;
    }
    // Indexed by faction number, so place 0 stays unused. When the cache is valid, faction k is
    // bit k - 1; otherwise the variables are read on each call.
    bool in[6] = {};
    for (int k = 1; k <= 5; ++k)
        in[k] = m_bFactionFlagsValid ? (m_nFactionFlags & (1 << (k - 1))) != 0
                                     : JoinedFaction(m_globalVariables.get(), GetRuleBook(), k);
    if ((mask & 0x40) && in[1]) return false;
    if ((mask & 0x4000) && in[2]) return false;
    if ((mask & 0x400) && in[4]) return false;
    if ((mask & 0x100) && in[5]) return false;
    if ((mask & 0x1000) && !(in[1] || in[2] || in[3] || in[4] || in[5])) return false;
    // Faction 3 is refused only as the sole membership: a member of 2 and 3 passes this bit, a
    // member of 3 alone does not.
    if ((mask & 0x200) && in[3] && !(in[1] || in[2] || in[4] || in[5])) return false;
    return true;
}

bool CVelGame::PassesSpecificUsability(uint8_t specific, uint32_t mask) {
    for (const SSpecificBit& s : kSpecificBits)
        if ((mask & s.bit) && specific == s.specific) return false;
    return true;
}

// Rebuilt from zero, so memberships that have ended drop out. Factions 1 and 5 give 0x11. The
// valid flag is not touched here.
void CVelGame::UpdateFactionFlags() {
    m_nFactionFlags = 0;
    for (int k = 1; k <= 5; ++k)
        if (JoinedFaction(m_globalVariables.get(), GetRuleBook(), k)) m_nFactionFlags |= 1 << (k - 1);
}

// A null item is usable. Callers may read out only after a false result, since the override at the
// end returns true without clearing a text set before.
bool CVelGame::CanUseItem(const CGameSprite& creature, const CItemInstance* item, int32_t& out) const {
    out = -1;
    if (!item) return true;
    bool usable = true;
    const auto refuse = [&] {
        usable = false;
        out = kItemUnusable;
    };
    const CPointerList& restrictions = item->GetUsabilityEffects();
    for (CPointerList::Position p = restrictions.GetHeadPosition(); p;)
        if (!static_cast<const CActiveEffect*>(restrictions.GetNext(p))->TargetMatchesIdsValue(creature)) refuse();
    const uint32_t mask = item->GetUsabilityFlags();
    if (!CRuleBook::IsAlignmentUsable(mask, creature.GetAlignment(creature.m_objectSpecifier))) refuse();
    const CObjectSpecifier& who = creature.m_objectSpecifier;
    // Mode 3 keeps just one of the race bits and gives others to the specific table, so the race
    // loop has to stay out of it. Applying both would refuse creatures for an unrelated reason.
    if (g_nEngineMode != 3) {
        for (const SRaceBit& r : kRaceBits)
            if ((mask & r.bit) && who.m_race == r.race) refuse();
    } else if ((mask & 0x8000000) && who.m_race == 1) {
        refuse();
    } else if (usable && (!PassesFactionUsability(creature, mask) || !PassesSpecificUsability(who.m_specific, mask))) {
        refuse();
    }
    if (usable && (item->GetKitUsability() & creature.GetKitUsabilityMask()) != 0) refuse();
    const CCreatureStats& stats = creature.GetActiveStats();
    if (usable) {
        // Strictly below the minimum fails, so an equal level or score is enough.
        if (stats.GetAverageLevel(who.GetClass()) < item->GetMinLevel()) refuse();
        // Strength, exceptional strength, intelligence, dexterity, wisdom, constitution, charisma.
        const std::pair<int32_t, uint8_t> scores[] = {
            {36, item->GetMinStrength()},     {37, item->GetMinStrengthBonus()}, {38, item->GetMinIntelligence()},
            {40, item->GetMinDexterity()},    {39, item->GetMinWisdom()},        {41, item->GetMinConstitution()},
            {42, item->GetMinCharisma()}};
        for (const auto& [stat, minimum] : scores)
            if (stats.GetStat(stat) < minimum) refuse();
    }
    // Class comes last and only for an item that has passed so far; IsClassUsable then fills out
    // itself.
    if (usable) {
        int first = 0, second = 0;
        who.GetClassComponents(first, second);
        const bool hasSecond = first != second && who.HasClass(second);
        if (!IsClassUsable(mask, who.GetClass(), first, second, hasSecond, out, creature.GetStoredFlags()))
            usable = false;
    }
    // Placed at the end so that it lifts all the refusals above, including minimum scores, which
    // PlaceItemInSlot checks again on its own.
    if (stats.GetStat(CCreatureStats::kStatUseAnyItem) != 0) return true;
    return usable;
}

bool CVelGame::CanCharacterUseItem(int portraitSlot, const CItemInstance* item, int32_t& out) const {
    const CGameSprite* creature = FindCreatureById(GetCharacterIdBySlot(portraitSlot));
    if (!creature) {
        out = kNoCharacter;
        return false;
    }
    if (!CanUseItem(*creature, item, out)) return false;
    if (!item) return true;
    int32_t value = -1;
    std::unique_ptr<CActiveEffect> effect;
    // A ban by item type from the creature's effects is tested after CanUseItem, so the
    // use-anything stat does not lift it. The entry's value is the text.
    if (FindKeyedEntry(creature->GetActiveStats().m_keyedEffects8, item->GetItemType(), value, effect)) {
        out = value;
        return false;
    }
    return true;
}

// A dry run: neither the item nor the creature changes, and the item already in the target slot is
// not judged. A null itemRef and a pointer to null both mean an empty hand.
bool CVelGame::CanPutItemInSlot(const CGameSprite& creature, int slot, CItemInstance* const* itemRef,
                                int32_t& out) const {
    out = -1;
    const CRuleBook& rules = GetRuleBook();
    // The creature's own places bound the slot: a sparse slot table counts fewer slots than its
    // highest number.
    if (slot < 0 || slot >= std::max(rules.GetItemSlotCount(kAllSlots), creature.m_inventory.GetSlotCount())) {
        out = kSlotOutOfRange;
        return false;
    }
    const CItemInstance* item = itemRef ? *itemRef : nullptr;
    if (!CanUseItem(creature, item, out)) return false;
    const int type = item ? item->GetItemType() : -1;
    // home is the type's slot column, -1 if it has none. The 1 for an empty hand is only a filler,
    // as the rules below test item first.
    const int home = item ? rules.GetItemTypeSlot(type) : 1;
    const auto first = [&](int g) { return rules.GetItemSlot(g, 0); };
    const auto heldAt = [&](int s) { return creature.GetItemInSlot(s); };
    const int companion = g_nEngineMode == 3 ? CompanionOf(creature) : -1;
    bool allowed = false;
    bool settled = false;
    // May be called more than once within a group; a later refusal overrides an earlier acceptance
    // and supplies the text.
    const auto settle = [&](bool ok, int32_t text) {
        settled = true;
        allowed = ok;
        if (!ok) out = text;
    };
    for (const SGroupType& g : kGroupTypes) {
        if (!InGroup(rules, g.group, slot)) continue;
        // Either route is enough: the listed type, or a column equal to the group's first slot.
        settle(!item || type == g.type || home == first(g.group), kWrongSlot);
        break;
    }
    if (!settled && InGroup(rules, 1, slot)) {
        settle(!(creature.m_pArea && creature.m_pArea->m_nBattleTimer > 0), kNotInBattle);
    }
    if (!settled && InGroup(rules, 8, slot)) {
        settled = true;
        allowed = true;
        const bool oneHandKind = (type >= 16 && type <= 27) || type == 29 || type == 30;
        if (!item) {
        } else if (home == -1 && oneHandKind) {
            // The two-handed test comes first, and abilities are examined only for the remaining
            // items, so a two-handed ranged weapon reports kTwoHandedOffHand.
            if (item->GetFlags() & kItemTwoHanded) settle(false, kTwoHandedOffHand);
            else if (HasAbilityOfKind(*item, 2, 4)) settle(false, kRangedOffHand);
        } else if (type != 12 && home != first(8)) {
            settle(false, kWrongSlot);
        } else {
            // A two-handed item in the first slot of group 9 is enough to block. In group 14 it
            // has to carry 0x10 as well, so an ordinary two-handed weapon waiting there does not
            // close the off hand.
            const CItemInstance* main = heldAt(first(9));
            bool blocked = main && (main->GetFlags() & kItemTwoHanded);
            for (int i = 0; !blocked && i < rules.GetItemSlotCount(14); ++i) {
                const CItemInstance* weapon = heldAt(rules.GetItemSlot(14, i));
                blocked = weapon && (weapon->GetFlags() & kItemTwoHanded) && (weapon->GetFlags() & 0x10);
            }
            if (blocked) settle(false, kOffHandBlocked);
        }
    }
    if (!settled && InGroup(rules, 10, slot)) {
        settle(!item || type == 5 || type == 14 || type == 31 || home == first(10), kWrongSlot);
    }
    if (!settled && InGroup(rules, 14, slot)) {
        // Starts from acceptance, and each test below can only withdraw it.
        settle(true, -1);
        if (item && !((type >= 15 && type <= 30) || type == 76)) settle(false, kWrongSlot);
        if (allowed && item && (type == 15 || type == 18 || type == 27)) {
            for (int i = 0; i < rules.GetItemSlotCount(14); ++i) {
                const int other = rules.GetItemSlot(14, i);
                // The target slot is skipped because its present item would make way, so replacing
                // one launcher with another of its type stays possible.
                const CItemInstance* held = other != slot ? heldAt(other) : nullptr;
                if (held && held->GetItemType() == type) settle(false, kSameWeaponType);
            }
        }
        if (allowed && item && g_nEngineMode == 3 && ((type == 76) != (companion == 6))) settle(false, kWrongSlot);
    }
    if (!settled && InGroup(rules, 11, slot)) {
        settle(true, -1);
        if (item) {
            // The type list counts only for types without a column, but the name vetoes and the
            // need for an ability hold for both.
            bool ok = home == -1 ? std::find(std::begin(kQuickItemTypes), std::end(kQuickItemTypes), type) !=
                                       std::end(kQuickItemTypes)
                                 : home == first(11);
            for (const char* name : kNeverQuickItems) ok = ok && !NameIs(*item, name);
            if (!ok || item->GetAbilityCount() == 0) settle(false, kWrongSlot);
        }
    }
    if (!settled && g_nEngineMode == 3 && InGroup(rules, 16, slot)) {
        settle(!item || (companion == 0 ? type == 74 : type == 75) || home == first(16), kWrongSlot);
    }
    if (!settled && g_nEngineMode == 3 && InGroup(rules, 20, slot)) {
        // Companion 4 wants type 40, companion 5 type 7 and the rest type 75, unless the item's
        // column names this group.
        const int wanted = companion == 4 ? 40 : companion == 5 ? 7 : 75;
        settle(!item || type == wanted || home == first(20), kWrongSlot);
    }
    // The backpack and the other unlisted groups hold whatever the creature may use: refusing
    // there would leave no slot to carry a bought or moved item in.
    if (!settled) allowed = true;
    // Tested after the groups, so in mode 3 this item is refused outside its area even in a
    // backpack slot. A creature without an area is refused too.
    if (allowed && item && g_nEngineMode == 3 && NameIs(*item, "VOZIZORO") &&
        !(creature.m_pArea && CDuskmantle::IsAreaGroupAR0201(creature.m_pArea->m_resName))) {
        allowed = false;
        out = kItemUnusable;
    }
    if (!allowed) return false;
    if (item) {
        const CCreatureStats& stats = creature.GetActiveStats();
        int32_t value = -1;
        std::unique_ptr<CActiveEffect> effect;
        // These bans come from effects on the creature and are looked up by name, then by type.
        // They hold even where the slot itself would accept the item.
        if (FindResourceEntry(stats.m_resourceEffects7, item->GetResRef(), value, effect) ||
            FindKeyedEntry(stats.m_keyedEffects8, item->GetItemType(), value, effect)) {
            out = value;
            return false;
        }
        if (InGroup(rules, 11, slot)) {
            if (item->GetAbilityCount() == 0) {
                out = kQuickNoAbility;
                return false;
            }
            const uint32_t flags = item->GetFlags();
            // Flag 0x100 requires the item to be identified and 0x200 requires it not to be. An
            // item with both would be refused in either state.
            if ((!item->IsIdentified() && (flags & 0x100)) || (item->IsIdentified() && (flags & 0x200))) {
                out = kQuickNotNow;
                return false;
            }
        }
    }
    return true;
}

bool CVelGame::HasExclusiveItemConflict(const CGameSprite& creature, int slot, const CItemInstance* item,
                                        int32_t& out) const {
    out = -1;
    const CRuleBook& rules = GetRuleBook();
    // An item that is not exclusive cannot conflict, whatever is worn.
    if (!rules.IsItemExcluded(item)) return false;
    for (int g : kExclusiveGroups)
        for (int i = 0; i < rules.GetItemSlotCount(g); ++i) {
            const int other = rules.GetItemSlot(g, i);
            // The item in the target slot would be displaced, so it is not counted. The later
            // comparison with item itself lets a worn item move between slots without conflicting
            // with itself.
            if (other == slot) continue;
            const CItemInstance* worn = creature.GetItemInSlot(other);
            if (worn && worn != item && rules.IsItemExcluded(worn)) {
                out = kExclusiveItems;
                return true;
            }
        }
    return false;
}

// item is what lies in the slot and second what would replace it, so a null second means the slot
// would be left empty. allowed and remark are written only when a rule applies, and callers have
// to set defaults first.
void CVelGame::GetCompanionSlotRemark(const CGameSprite& creature, int slot, const CItemInstance* item,
                                      const CItemInstance* second, int32_t& allowed, int32_t& remark) const {
    if (g_nEngineMode != 3) return;
    const CRuleBook& rules = GetRuleBook();
    const bool group16 = InGroup(rules, 16, slot), group21 = InGroup(rules, 21, slot);
    const auto refuse = [&](int32_t text) {
        allowed = 0;
        remark = text;
    };
    switch (CompanionOf(creature)) {
    case 0: {
        const CTextString eye = rules.GetEyeItemName();
        // Removal without a replacement is tested first; the named eye item is then protected even
        // against a swap.
        if (group16 && !second) refuse(0xF0070A);
        else if (group16 && item && !eye.IsEmpty() && NameIs(*item, eye.c_str())) refuse(0xF0003D);
        break;
    }
    case 1:
        if (group21 && !second) refuse(PickOne(0xF006FA, 0xF006FE));
        break;
    case 3:
        // The named item is refused in whatever slot it lies, and its text takes precedence over
        // the one for emptying group 21.
        if (item && NameIs(*item, "GDIARY")) refuse(PickOne(0xF00706, 0xF00708));
        else if (group21 && !second) refuse(PickOne(0xF00700, 0xF00703));
        break;
    case 4:
        if (item && NameIs(*item, "NORDBOLT")) refuse(0xF00709);
        break;
    case 5:
        if (group21 && !second) refuse(0xF00704);
        break;
    case 6:
        // Only a remark: allowed is left alone, so the item can still be taken.
        if (InGroup(rules, 14, slot) && item) remark = PickOne(0xF00714, 0xF00717);
        break;
    case 7:
        if (item && NameIs(*item, "CIRCLEZ")) refuse(0xF00705);
        else if (group21 && !second) refuse(0xF006FF);
        break;
    default: break;
    }
}

// Never refuses. The unnamed parameters have no influence on the result, and remark stays
// untouched unless companion 6 and group 14 meet.
void CVelGame::GetCompanionWeaponRemark(const CGameSprite& creature, int slot, const CItemInstance*,
                                        const CItemInstance*, int32_t, int32_t& remark) const {
    if (g_nEngineMode == 3 && CompanionOf(creature) == 6 && InGroup(GetRuleBook(), 14, slot))
        remark = PickOne(0xF00710, 0xF00713);
}

bool CVelGame::CheckItemUse(const CGameSprite& creature, int slot, const CItemInstance& item, CTextString& error) {
    // The cast is needed for the parameter's type only; CanPutItemInSlot reads the item through a
    // const pointer.
    CItemInstance* held = const_cast<CItemInstance*>(&item);
    int32_t out = -1;
    if (CanPutItemInSlot(creature, slot, &held, out)) return true;
    // error keeps the caller's text when the refusal has no number of its own.
    if (out != -1) error = FetchString(out);
    return false;
}

bool CVelGame::CheckItemForSlot(CGameSprite& creature, int slot, CItemInstance*& item, CTextString& error) {
    // Only an empty slot: the drop would hand its item back in the pointer.
    if (!item || !creature.m_inventory.IsSlot(slot) || creature.m_inventory[slot] || slot > 0xFFFF) return false;
    int32_t out = -1;
    // The creature is passed in, so portrait 0 is not consulted. The 1 for fromHost prevents
    // forwarding, and 0xFFFF sets no practical limit on the units. Since the slot was empty,
    // success leaves item null and the inventory owns the object.
    if (PlaceItemInSlot(0, uint16_t(slot), item, out, 0xFFFF, 1, &creature)) return true;
    if (out != -1) error = FetchString(out);
    return false;
}

// The first matching test decides: unidentified, then unusable, then learnable. An unidentified
// item is therefore never reported as unusable, whoever is selected.
CTextString CVelGame::GetStoreItemTint(const CItemInstance& item) const {
    if (!item.IsIdentified()) return CTextString("STORTIN2");
    // Portrait 0 is used when no suitable screen is active.
    int portrait = 0;
    if (g_pVastelHollin) {
        if (auto* screen = dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine()))
            portrait = screen->GetSelectedCharacter();
    }
    int32_t out = -1;
    if (!CanCharacterUseItem(portrait, &item, out)) return CTextString("STORTINT");
    // A scroll the character could learn from now.
    const uint16_t type = item.GetItemType();
    if ((type == 11 || type == 0) && m_options.m_bShowLearnableSpells == 1) {
        CGameSprite* character = FindCreatureById(GetCharacterIdBySlot(portrait));
        // The effect is created only for a character that was found, so a non-null effect also
        // proves that character is not null in the test below. The unique_ptr frees it on both
        // outcomes.
        const std::unique_ptr<CActiveEffect> effect(character != nullptr ? item.CreateAbilityEffect(1, 0, nullptr) : nullptr);
        if (effect != nullptr && character->CanLearnSpell(*effect)) return CTextString("STORTIN3");
    }
    return CTextString();
}
