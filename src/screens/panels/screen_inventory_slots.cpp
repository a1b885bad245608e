// The inventory's slot numbering, where a held item goes, which slots exist, the slots' highlight
// states and the ability choices.
#include <iterator>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "rules/duskmantle.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_inventory.h"
#include "world/objects/game_container.h"

namespace {

using Inv = CScreenInventory;

// GetSlotName's search order, and each group's name format.
constexpr int kNamedGroups[] = {Inv::kWeapons, Inv::kPersonal, Inv::kArmor,    Inv::kGauntlets, Inv::kHelmet,
                                Inv::kAmulet,  Inv::kQuiver,   Inv::kBelt,     Inv::kRings,     Inv::kCloak,
                                Inv::kBoots,   Inv::kShield,   Inv::kBackpack, Inv::kHand,      Inv::kEarringRight,
                                Inv::kTattoo,  Inv::kWrist,    Inv::kEarringLeft, Inv::kChest,  Inv::kGround};

// The cases cover the groups in kNamedGroups. A group added there needs a case here too, because
// GetSlotName hands the result to Format without testing for null.
const char* GroupNameFormat(int group) {
    switch (group) {
    case Inv::kAmulet: return "amulet%d";
    case Inv::kArmor: return "armor%d";
    case Inv::kBelt: return "belt%d";
    case Inv::kBoots: return "boots%d";
    case Inv::kCloak: return "cloak%d";
    case Inv::kGauntlets: return "gauntlets%d";
    case Inv::kHelmet: return "helmet%d";
    case Inv::kRings: return "ring%d";
    case Inv::kShield: return "shield%d";
    case Inv::kQuiver: return "quiver%d";
    case Inv::kPersonal: return "personal%d";
    // The backpack's names are built on "group", unlike the others, which follow their kind of
    // equipment.
    case Inv::kBackpack: return "group%d";
    case Inv::kWeapons: return "weapon%d";
    case Inv::kHand: return "hand%d";
    case Inv::kEarringRight: return "earringright%d";
    case Inv::kTattoo: return "tattoo%d";
    case Inv::kWrist: return "wrist%d";
    case Inv::kEarringLeft: return "earringleft%d";
    case Inv::kChest: return "chest%d";
    case Inv::kGround: return "ground%d";
    default: return nullptr;
    }
}

// GetSlotItem's search order.
constexpr int kShownGroups[] = {Inv::kWeapons, Inv::kQuiver, Inv::kGauntlets, Inv::kArmor, Inv::kHelmet,
                                Inv::kAmulet,  Inv::kBelt,   Inv::kRings,     Inv::kShield, Inv::kBoots,
                                Inv::kCloak,   Inv::kPersonal, Inv::kBackpack, Inv::kChest};

// The equipment groups of the slot-state query.
constexpr int kEquipStateGroups[] = {Inv::kPersonal, Inv::kArmor, Inv::kGauntlets, Inv::kHelmet, Inv::kAmulet,
                                     Inv::kRings,    Inv::kCloak, Inv::kBoots,     Inv::kShield, Inv::kBelt,
                                     Inv::kHand,     Inv::kEarringRight, Inv::kTattoo, Inv::kWrist,
                                     Inv::kEarringLeft, Inv::kChest};

// The mode-3 groups whose slots the companion decides.
constexpr int kCompanionGroups[] = {Inv::kEarringLeft, Inv::kEarringRight, Inv::kTattoo, Inv::kRings,
                                    Inv::kHand,        Inv::kChest,        Inv::kWrist};

struct SGroupEntry {
    int group;
    int entry;
};

// The allowed group:entry pairs by companion index (0-7).
struct SCompanionSlots {
    // Unused places are zero-filled and would read as the pair 0:0, so loops must stop at count.
    // The longest row fills the ten places; a longer one needs a larger array.
    SGroupEntry entries[10];
    int count;
};
// The first number of a pair goes straight to ScreenSlotOf as a group, so it must follow the rule
// book's group numbering. The empty row at index 6 closes every slot of kCompanionGroups to that
// companion.
constexpr SCompanionSlots kCompanionSlots[8] = {
    {{{18, 0}, {18, 1}, {18, 2}, {19, 0}, {7, 0}, {21, 0}, {20, 0}, {15, 0}, {16, 0}}, 9},
    {{{18, 0}, {18, 1}, {18, 2}, {19, 0}, {7, 0}, {7, 1}, {21, 0}, {20, 0}, {15, 0}, {16, 0}}, 10},
    {{{7, 0}, {7, 1}, {15, 0}, {19, 0}, {21, 0}}, 5},
    {{{7, 0}, {7, 1}, {15, 0}, {19, 0}, {21, 0}, {16, 0}, {20, 0}}, 7},
    {{{20, 0}, {7, 0}, {7, 1}, {21, 0}}, 4},
    {{{20, 0}, {7, 0}, {7, 1}, {15, 0}, {19, 0}, {21, 0}}, 6},
    {{}, 0},
    {{{18, 0}, {18, 1}, {18, 2}, {7, 0}, {7, 1}, {15, 0}, {19, 0}, {21, 0}}, 8},
};
// The protagonist's second ring needs a hand that wears one.
constexpr uint16_t kRinglessAnimation = 0xF051;

const CRuleBook* InvRules() { return GetActiveRuleBook(); }

int InvCompanionOf(const CGameSprite& member) { return CDuskmantle::GetCompanionIndex(member.m_scriptName.c_str()); }

// Looks through the whole weapon group of the rule book, not just the slots the character may use.
bool AnyWeaponHeld(const CRuleBook& rules, const CGameSprite& member) {
    for (int i = 0; i < rules.GetItemSlotCount(Inv::kWeapons); ++i)
        if (member.GetItemInSlot(rules.GetItemSlot(Inv::kWeapons, i)) != nullptr) return true;
    return false;
}

// Reads the ability at the given index, not necessarily the first. On false, out keeps its former
// value, so callers must test the result before using it.
bool FirstAbility(const CItemInstance& item, int index, CItemAbility& out) {
    const uint8_t* bytes = item.GetAbility(index);
    if (bytes == nullptr) return false;
    out = CItemAbility::FromBytes(bytes);
    return true;
}

// A quick-item button shows the record only while it has uses or shows a count.
CUsableAbility QuickItemRecordOf(const CUsableAbility* record) {
    return record != nullptr && (record->m_count != 0 || record->m_showCount != 0) ? *record : CUsableAbility();
}

// The same types are exempt from the refused-item remark at the end of MoveItem, so the two tests
// should change together.
bool IsWeaponType(int type) { return (type >= 15 && type <= 30) || type == 76; }

}  // namespace

// ---- numbering ----

int CScreenInventory::ScreenSlotOf(int group, int entry) {
    const CRuleBook* rules = InvRules();
    // Callers pass count - 1 to reach a group's last slot; for an empty group that is -1, which is
    // turned away here and yields -1 in turn.
    if (rules == nullptr || entry < 0 || entry >= rules->GetItemSlotCount(group)) return -1;
    return rules->GetItemSlotAltIndex(group, entry);
}

// Turns a screen slot back into its group and position, the reverse of ScreenSlotOf. Groups are
// searched in the caller's order and the first match wins; on a miss the result is -1 and entry is
// not written.
int CScreenInventory::FindScreenSlotGroup(int screenSlot, const int* groups, int count, int* entry) {
    const CRuleBook* rules = InvRules();
    if (rules == nullptr) return -1;
    for (int k = 0; k < count; ++k) {
        const int g = groups[k];
        for (int i = 0; i < rules->GetItemSlotCount(g); ++i) {
            if (rules->GetItemSlotAltIndex(g, i) != screenSlot) continue;
            if (entry != nullptr) *entry = i;
            return g;
        }
    }
    return -1;
}

// Maps a screen slot to the rule book's item slot, or -1 if no group has it. With raw false the
// first weapon slot stands for the first fist slot while no weapon is held, which suits display
// and queries; placements ask for the raw slot.
int CScreenInventory::GetSlotAltIndex(int screenSlot, bool raw) const {
    const CRuleBook* rules = InvRules();
    if (rules == nullptr) return -1;
    int itemSlot = -1;
    // The break below leaves the inner loop alone, so the outer condition tests itemSlot to end
    // the search.
    for (int g = 0; g < CRuleBook::kItemSlotGroupCount && itemSlot < 0; ++g)
        for (int i = 0; i < rules->GetItemSlotCount(g); ++i)
            if (rules->GetItemSlotAltIndex(g, i) == screenSlot) {
                itemSlot = rules->GetItemSlot(g, i);
                break;
            }
    // Slots other than the first weapon slot return here whatever raw says; the fist is shown in
    // that one place.
    if (itemSlot < 0 || raw || screenSlot != ScreenSlotOf(kWeapons, 0)) return itemSlot;
    const CGameSprite* member = GetSelectedMember();
    if (member != nullptr && !AnyWeaponHeld(*rules, *member) && rules->GetItemSlotCount(kFist) > 0)
        return rules->GetItemSlot(kFist, 0);
    return itemSlot;
}

CTextString CScreenInventory::GetSlotName(int screenSlot) const {
    int entry = 0;
    const int group = FindScreenSlotGroup(screenSlot, kNamedGroups, int(std::size(kNamedGroups)), &entry);
    CTextString name;
    // The position counts from zero, so the second ring slot is named "ring1". A slot outside the
    // named groups gives an empty name.
    if (group >= 0) name.Format(GroupNameFormat(group), entry);
    return name;
}

CItemInstance* CScreenInventory::GetSlotItem(int screenSlot) const {
    const CRuleBook* rules = InvRules();
    CGameSprite* member = GetSelectedMember();
    CVelGame* game = Game();
    if (rules == nullptr || member == nullptr || game == nullptr) return nullptr;
    int entry = 0;
    const int ground[] = {kGround};
    // Ground slots are handled apart, because their items lie in a container and not in the
    // member's inventory.
    if (FindScreenSlotGroup(screenSlot, ground, 1, &entry) == kGround) {
        const int32_t pile = const_cast<CScreenInventory*>(this)->GetGroundPileId(m_nSelectedCharacter, false);
        // The scroll offset is added as in MoveItem, so the item shown is the one a click would
        // lift. Without a pile there is nothing to show.
        return pile == -1 ? nullptr : game->GetContainerSlotItemInfo(pile, m_nGroundOffset + entry).m_pItem;
    }
    const int group = FindScreenSlotGroup(screenSlot, kShownGroups, int(std::size(kShownGroups)), &entry);
    if (group < 0) return nullptr;
    CItemInstance* item = game->GetSlotItemInfo(m_nSelectedCharacter, GetSlotAltIndex(screenSlot, true)).m_pItem;
    if (item != nullptr || group != kWeapons || entry != 0) return item;
    // An empty first weapon slot shows the first weapon found in the group, and failing that the
    // item in the first fist slot.
    for (int i = 0; i < rules->GetItemSlotCount(kWeapons); ++i)
        if (CItemInstance* weapon = member->GetItemInSlot(rules->GetItemSlot(kWeapons, i))) return weapon;
    return rules->GetItemSlotCount(kFist) > 0 ? member->GetItemInSlot(rules->GetItemSlot(kFist, 0)) : nullptr;
}

// ---- the held item's target ----

bool CScreenInventory::CanHeldItemGoToSlot(int screenSlot) const {
    const CGameSprite* member = GetSelectedMember();
    if (member == nullptr) return false;
    const CItemInstance* there = member->GetItemInSlot(GetSlotAltIndex(screenSlot, false));
    // An empty slot accepts the item as far as this test goes; whether the member may use it there
    // is asked elsewhere through CheckItemUse.
    if (there == nullptr) return true;
    if (!m_pTempItem || there->GetResRef() != m_pTempItem->GetResRef()) return false;
    // The maximum must exceed 1 because an item that does not stack can have a usage count of 0,
    // and 0 < 1 would pass. The held item's flags must equal kIdentified exactly, so a further
    // flag prevents stacking, while the item in the slot need only be identified.
    return there->GetUsageCount(0) < there->GetMaxStack() && there->GetMaxStack() > 1 &&
           m_pTempItem->m_dwFlags == CItemInstance::kIdentified && there->IsIdentified();
}

// Returns the first empty slot, or the last slot if the group is full, so the last slot as a
// result does not tell whether it is free. With three slots, both two filled and three filled give
// the third. A group without slots gives -1.
int CScreenInventory::FindFreeSlotInGroup(int group) const {
    const CRuleBook* rules = InvRules();
    const CGameSprite* member = GetSelectedMember();
    const int count = rules != nullptr ? rules->GetItemSlotCount(group) : 0;
    if (count <= 0) return -1;
    if (member != nullptr)
        for (int i = 0; i < count; ++i)
            if (member->GetItemInSlot(rules->GetItemSlot(group, i)) == nullptr) return rules->GetItemSlotAltIndex(group, i);
    return rules->GetItemSlotAltIndex(group, count - 1);
}

int CScreenInventory::OverflowCheck(int group, int result) const {
    const CRuleBook* rules = InvRules();
    const CGameSprite* member = GetSelectedMember();
    const int count = rules != nullptr ? rules->GetItemSlotCount(group) : 0;
    if (member == nullptr || count <= 0) return result;
    // Settles what FindFreeSlotInGroup leaves open: a filled last slot means the group is full,
    // and the search moves on to the personal slots.
    return member->GetItemInSlot(rules->GetItemSlot(group, count - 1)) != nullptr ? FindFreeSlotInGroup(kPersonal)
                                                                                   : result;
}

int CScreenInventory::GetTargetSlotForItem() {
    // Without a held item or a rule book the answer is 0, whereas -1 further down means that there
    // is no slot for the item.
    if (!m_pTempItem) return 0;
    const CRuleBook* rules = InvRules();
    if (rules == nullptr) return 0;
    const CGameSprite* member = GetSelectedMember();
    const bool found = member != nullptr;
    const int companion = found ? InvCompanionOf(*member) : -1;
    const bool mode3 = g_nEngineMode == 3;
    // An empty group gives -1 here, equal to the -1 from FindFreeSlotInGroup. The overflow path
    // then returns -1 unchanged, since OverflowCheck does nothing for a group without slots.
    auto last = [&](int g) { return ScreenSlotOf(g, rules->GetItemSlotCount(g) - 1); };
    auto lastFilled = [&](int g) {
        const int count = rules->GetItemSlotCount(g);
        return found && count > 0 && member->GetItemInSlot(rules->GetItemSlot(g, count - 1)) != nullptr;
    };
    auto withOverflow = [&](int g) {
        const int r = FindFreeSlotInGroup(g);
        // A result before the last slot is certainly free and needs no second look; the last slot
        // may be filled and has to be checked.
        return r == last(g) && found ? OverflowCheck(g, r) : r;
    };
    auto orElse = [&](int first, int second) {
        const int r = FindFreeSlotInGroup(first);
        // The second group serves when the first has no slots at all. A full first group still
        // returns its last slot and does not lead here.
        return r == -1 ? FindFreeSlotInGroup(second) : r;
    };
    const int type = m_pTempItem->GetItemType();
    switch (type) {
    case 0: case 8: case 9: case 11: case 13: case 33: case 34: case 35: case 36: case 37: case 38:
        return FindFreeSlotInGroup(kPersonal);
    case 1: return FindFreeSlotInGroup(kAmulet);
    case 2: return orElse(kArmor, kChest);
    case 3: return FindFreeSlotInGroup(kBelt);
    case 4: return FindFreeSlotInGroup(kBoots);
    case 5: case 14: case 31: {
        const int r = FindFreeSlotInGroup(kQuiver);
        // An earlier slot than the last is free and is taken at once.
        if (r != last(kQuiver)) return r;
        // The last slot is either free or the group is full, so the search runs from the back for
        // a slot that is empty or has a stack to join. In a full quiver of three with a matching
        // partial stack in the middle, position 2 fails and position 1 is returned.
        for (int i = rules->GetItemSlotCount(kQuiver) - 1; i >= 0; --i)
            if (CanHeldItemGoToSlot(ScreenSlotOf(kQuiver, i))) return ScreenSlotOf(kQuiver, i);
        // No stack could take the item, so the last slot is offered and the drop becomes a swap.
        return r;
    }
    case 6: case 73: return orElse(kGauntlets, kHand);
    case 7:
        // In mode 3 this companion's item of type 7 goes to a left earring slot instead of the
        // helmet.
        if (mode3 && companion == 5) return FindFreeSlotInGroup(kEarringLeft);
        return FindFreeSlotInGroup(kHelmet);
    case 10: return FindFreeSlotInGroup(kRings);
    case 12: return FindFreeSlotInGroup(kShield);
    case 32: return FindFreeSlotInGroup(kCloak);
    case 39: return withOverflow(kTattoo);
    case 77: return withOverflow(kWrist);
    case 40: return mode3 && found && companion == 4 ? withOverflow(kEarringLeft) : -1;
    case 74: return mode3 && found && companion == 0 ? withOverflow(kEarringRight) : -1;
    case 75: {
        if (!found) return 0;
        if (mode3 && companion != 0) {
            int r = FindFreeSlotInGroup(kEarringLeft);
            // The right side is tried once the left group is full; its filled last slot proves
            // that, as FindFreeSlotInGroup would have returned an earlier free one.
            if (r == last(kEarringLeft) && lastFilled(kEarringLeft)) r = FindFreeSlotInGroup(kEarringRight);
            // A left-side result passes through unchanged, and a full right side goes on to the
            // personal slots.
            return r == last(kEarringRight) ? OverflowCheck(kEarringRight, r) : r;
        }
        if (mode3) return withOverflow(kEarringLeft);
        return last(kEarringRight) != 0 ? 0 : OverflowCheck(kEarringRight, 0);
    }
    default:
        if (IsWeaponType(type)) return FindFreeSlotInGroup(kWeapons);
        // Types without a rule of their own follow the rule book's table from item type to slot
        // group.
        return FindFreeSlotInGroup(rules->GetItemTypeSlot(type));
    }
}

// ---- which slots exist ----

uint32_t CScreenInventory::GetCompanionSlotMask() const {
    const CGameSprite* member = GetSelectedMember();
    const int companion = member != nullptr ? InvCompanionOf(*member) : -1;
    // No member, or a companion index outside the table, gives a mask with all bits set, so
    // nothing is closed.
    if (companion < 0 || companion > 7) return 0xFFFFFFFFu;
    uint32_t mask = 0;
    const SCompanionSlots& allowed = kCompanionSlots[companion];
    for (int k = 0; k < allowed.count; ++k) {
        const int slot = ScreenSlotOf(allowed.entries[k].group, allowed.entries[k].entry);
        // Slot numbers are folded into 32 bits, slot 35 setting bit 3 for example, so slots 32
        // apart share a bit. IsSlotAvailable folds in the same way and must keep doing so.
        if (slot >= 0) mask |= 1u << (slot % 32);
    }
    // The member cannot be null here, because index 0 can only have come from one.
    if (companion == 0 && member->GetAnimationId() != kRinglessAnimation) {
        const int slot = ScreenSlotOf(kRings, 1);
        if (slot >= 0) mask |= 1u << (slot % 32);
    }
    return mask;
}

bool CScreenInventory::IsSlotAvailable(int screenSlot) const {
    int entry = 0;
    const int weapons[] = {kWeapons};
    if (FindScreenSlotGroup(screenSlot, weapons, 1, &entry) == kWeapons) {
        const CVelGame* game = Game();
        // The weapon slots depend on the character's own count: with a count of 2, entries 0 and 1
        // exist and entry 2 does not. Without a game none are available.
        return game != nullptr && entry < game->GetCharacterWeaponSlotCount(m_nSelectedCharacter);
    }
    if (g_nEngineMode == 3 &&
        FindScreenSlotGroup(screenSlot, kCompanionGroups, int(std::size(kCompanionGroups))) >= 0)
        return (GetCompanionSlotMask() & (1u << (unsigned(screenSlot) % 32))) != 0;
    // Outside mode 3, and for groups the companion does not decide, a slot is available, even a
    // number that belongs to no group.
    return true;
}

// ---- highlight states ----

int CScreenInventory::GetSlotState(int screenSlot) {
    const int weaponGroups[] = {kWeapons, kQuiver};
    if (FindScreenSlotGroup(screenSlot, weaponGroups, 2) >= 0) return GetWeaponSlotState(screenSlot);
    if (FindScreenSlotGroup(screenSlot, kEquipStateGroups, int(std::size(kEquipStateGroups))) >= 0)
        return GetEquipSlotState(screenSlot);
    const int open[] = {kBackpack, kGround};
    // The backpack and the ground accept any held item, so no usability check is made.
    if (FindScreenSlotGroup(screenSlot, open, 2) >= 0) return m_pTempItem ? 2 : 0;
    return 0;
}

int CScreenInventory::GetWeaponSlotState(int screenSlot) {
    const CRuleBook* rules = InvRules();
    CGameSprite* member = GetSelectedMember();
    CVelGame* game = Game();
    if (rules == nullptr || member == nullptr || game == nullptr) return 0;
    const int fist = rules->GetItemSlotCount(kFist) > 0 ? rules->GetItemSlot(kFist, 0) : -1;
    // For ammunition the selected slot is in the quiver, but the launcher is what gets marked, so
    // active moves to the launcher's slot where one is found.
    int active = member->m_inventory.m_selectedWeaponSlot;
    if (CItemInstance* weapon = member->GetItemInSlot(active)) {
        CItemAbility ability;
        if (FirstAbility(*weapon, member->m_inventory.m_selectedAbility, ability)) {
            int launcherSlot = -1;
            if (member->GetLauncher(&ability, launcherSlot) != nullptr) {
                // In mode 3 a fist as launcher is shown at the first weapon slot. The slot number
                // has to agree with what GetSlotAltIndex returns below: the raw weapon slot while
                // a weapon is held, otherwise the fist.
                if (g_nEngineMode == 3 && launcherSlot == fist)
                    launcherSlot = AnyWeaponHeld(*rules, *member) ? rules->GetItemSlot(kWeapons, 0) : fist;
                active = launcherSlot;
            }
        }
    }
    // The non-raw form lets the first weapon slot match a selected fist: with no weapon held both
    // numbers are the fist slot, and the state becomes 3.
    const int itemSlot = GetSlotAltIndex(screenSlot, false);
    if (itemSlot != active || itemSlot < 0) return GetEquipSlotState(screenSlot);
    if (m_pTempItem) {
        CTextString error;
        // An item that cannot be used here leaves the active slot at 3, where an ordinary slot
        // would drop to 0.
        return game->CheckItemUse(*member, itemSlot, *m_pTempItem, error) ? 2 : 3;
    }
    const bool fistSelected = member->m_inventory.m_selectedWeaponSlot == fist;
    if (!fistSelected || game->GetCharacterWeaponSlotCount(m_nSelectedCharacter) <= 0 ||
        !AnyWeaponHeld(*rules, *member))
        return 3;
    // Nothing is on the cursor at this point, so this comes out as 0: the fist is selected
    // although a weapon is held, and the slot is not marked.
    return GetEquipSlotState(screenSlot);
}

int CScreenInventory::GetEquipSlotState(int screenSlot) {
    if (!m_pTempItem) return 0;
    CGameSprite* member = GetSelectedMember();
    CVelGame* game = Game();
    const CRuleBook* rules = InvRules();
    if (member == nullptr || game == nullptr || rules == nullptr) return 0;
    int itemSlot = GetSlotAltIndex(screenSlot, false);
    if (g_nEngineMode == 3 && rules->GetItemSlotCount(kFist) > 0 && itemSlot == rules->GetItemSlot(kFist, 0))
        itemSlot = GetSlotAltIndex(ScreenSlotOf(kWeapons, 0), true);
    CTextString error;
    return itemSlot >= 0 && game->CheckItemUse(*member, itemSlot, *m_pTempItem, error) ? 2 : 0;
}

// ---- ability choices ----

std::unique_ptr<CUsableAbilityList> CScreenInventory::GetSlotAbilityList(int screenSlot) {
    // Weapon slots ask for abilities with location 1 and personal slots with location 3, the same
    // values MoveItem uses when it fills the buttons. Other slots have no list.
    CGameSprite* member = GetSelectedMember();
    if (member == nullptr) return nullptr;
    const int weapons[] = {kWeapons};
    const int personal[] = {kPersonal};
    if (FindScreenSlotGroup(screenSlot, weapons, 1) == kWeapons)
        return member->GetItemAbilityList(GetSlotAltIndex(screenSlot, false), 1, -1);
    if (FindScreenSlotGroup(screenSlot, personal, 1) == kPersonal)
        return member->GetItemAbilityList(GetSlotAltIndex(screenSlot, false), 3, -1);
    return nullptr;
}

bool CScreenInventory::HasAbilityChoice(int screenSlot) {
    const CItemInstance* item = GetSlotItem(screenSlot);
    // Type 11 is turned away before its list is built, however many abilities it has.
    if (item == nullptr || item->GetItemType() == 11) return false;
    const std::unique_ptr<CUsableAbilityList> list = GetSlotAbilityList(screenSlot);
    // A single ability leaves nothing to choose, so at least two are needed.
    return list != nullptr && list->GetCount() > 1;
}

void CScreenInventory::SelectItemAbility(int ability, int ammunitionSlot, int screenSlot) {
    CGameSprite* member = GetSelectedMember();
    const CRuleBook* rules = InvRules();
    if (member == nullptr || rules == nullptr) return;
    // A negative ability changes neither selection nor buttons, but the refresh at the end still
    // runs.
    if (ability >= 0) {
        int entry = 0;
        const int weapons[] = {kWeapons};
        const int personal[] = {kPersonal};
        // The non-raw form is meant here: with empty hands a choice on the first weapon slot
        // applies to the fist.
        const int itemSlot = GetSlotAltIndex(screenSlot, false);
        if (FindScreenSlotGroup(screenSlot, weapons, 1, &entry) == kWeapons) {
            CItemInstance* item = member->GetItemInSlot(itemSlot);
            CItemAbility first;
            // When the item's first ability has type 4, the ammunition slot is selected with
            // ability 0 and the chosen ability goes to the button record alone. Otherwise the
            // weapon's own slot is selected with that ability.
            if (item != nullptr && FirstAbility(*item, 0, first) && first.m_nType == 4)
                member->SelectWeaponSlot(ammunitionSlot, 0, 1, 1);
            else
                member->SelectWeaponSlot(itemSlot, ability, 1, 1);
            const std::unique_ptr<CUsableAbilityList> list = member->GetItemAbilityList(itemSlot, 1, ability);
            // An empty list leaves the weapon button as it was, while the item button below is
            // blanked in that case.
            if (list != nullptr && list->GetCount() > 0 && entry < CQuickButtons::kWeapons)
                member->m_quickButtons.m_weapons[entry] = *list->GetAt(0);
        } else if (FindScreenSlotGroup(screenSlot, personal, 1, &entry) == kPersonal) {
            const std::unique_ptr<CUsableAbilityList> list = member->GetItemAbilityList(itemSlot, 3, ability);
            const CUsableAbility* record = list != nullptr && list->GetCount() > 0 ? list->GetAt(0) : nullptr;
            // The record is copied into the button while the list is still alive, as the pointer
            // would not outlast it.
            if (entry < CQuickButtons::kItems)
                member->m_quickButtons.m_items[entry] = QuickItemRecordOf(record);
        }
    }
    // The buttons are refreshed after their records have been written, and the portrait and table
    // after the weapon selection has changed.
    if (CVelGame* game = Game()) game->GetButtonArray().RefreshState();
    member->UpdatePortraitAnimation();
    member->BuildCharacterTable();
}
