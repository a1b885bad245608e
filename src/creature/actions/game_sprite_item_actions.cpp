// The creature's item actions: dropping, equipping, giving, weapon selection, spending a memorised
// spell, handing the whole inventory to the party and taking an item out of a container.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/casting/creature_spells.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_give_item.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "animation/creature_animation.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/scripting/spell_numbers.h"

namespace {

// The first and third bits are read from the item's GetFlags, the second from the single
// instance's own flags.
constexpr uint32_t kItemDroppable = 0x4;
constexpr uint32_t kInstanceNoDrop = 0x8;
constexpr uint32_t kItemNoOffHandBeside = 0x2;
// The one item type that SelectRangedWeaponAction accepts in the other hand.
constexpr uint16_t kItemTypeArrowKind = 12;
constexpr int16_t kFeedbackNoticeGiven = 3;

// A negative position means that the slot does not belong to the group.
bool InSlotGroup(const CRuleBook& rules, int group, int slot) { return rules.FindItemSlotPosition(group, slot) >= 0; }

// Null both for an id that finds nothing and for an object that is no container, so callers need
// one test.
CGameContainer* ContainerOfId(int32_t id) {
    CGameEntity* found = FindObjectById(id);
    if (found == nullptr || found->GetObjectType() != ObjectKind::kContainer) return nullptr;
    return static_cast<CGameContainer*>(found);
}

// Both must agree: the item has to allow dropping and this instance must not forbid it.
bool IsDroppable(const CItemInstance& item) {
    return (item.GetFlags() & kItemDroppable) != 0 && (item.m_dwFlags & kInstanceNoDrop) == 0;
}

// Looks at the first ability alone; an empty slot or an item without abilities gives false.
bool FirstAbilityOfType(const CItemInstance* item, uint8_t type) {
    const uint8_t* record = item != nullptr ? item->GetAbility(0) : nullptr;
    return record != nullptr && CItemAbility::FromBytes(record).m_nType == type;
}

CResourceName ActionItemName(const CScriptAction& action) {
    return CResourceName(static_cast<const char*>(action.m_text1));
}

}  // namespace

// Finds where a dropped item goes. With both coordinates at -1 it is the ground pile for the
// creature; otherwise the container at the point, or a new pile when there is none. Null without a
// game or an area.
CGameContainer* CGameSprite::GetDropContainer(int32_t x, int32_t y) {
    CVelGame* game = Game();
    if (game == nullptr || m_pArea == nullptr) return nullptr;
    if (x == -1 && y == -1) return ContainerOfId(game->GetOrCreateGroundPile(m_id));
    const int32_t id = m_pArea->GetContainerAt(CPosition{x, y});
    if (id != -1) return ContainerOfId(id);
    // The new pile covers 10 units to each side: a drop at (100,200) gets the box from (90,190) to
    // (110,210).
    return CGameContainer::CreatePile(m_pArea, CRectangle{x - 10, y - 10, x + 10, y + 10});
}

// Drops what the slot holds. A bad slot, missing rules or no container give -2; an empty slot, a
// fist or an item that may not be dropped gives -1 with nothing changed.
int16_t CGameSprite::DropItemAtPoint(int slot, int32_t x, int32_t y) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (slot == -1 || !m_inventory.IsSlot(slot) || rules == nullptr) return -2;
    // A borrowed pointer: the slot keeps ownership until the item is moved into the container at
    // the end.
    CItemInstance* item = m_inventory[slot].get();
    // Tested before the container is fetched: a refused drop leaves no empty pile behind.
    if (InSlotGroup(*rules, CCreatureInventory::kGroupFists, slot) || item == nullptr || !IsDroppable(*item)) return -1;
    CGameContainer* container = GetDropContainer(x, y);
    if (container == nullptr) return -2;
    const int selected = m_inventory.m_selectedWeaponSlot;
    // A launcher's ammunition selected: the launcher gone, the fist takes over.
    const bool launcherCase = InSlotGroup(*rules, CCreatureInventory::kGroupQuiver, selected) &&
                              FirstAbilityOfType(GetItemInSlot(selected), attack::kLauncher) &&
                              item->GetAbilityCount() > 0;
    // The selection's change takes the selected weapon off; any other worn item is taken off here.
    if (slot == selected || launcherCase) {
        // Without a fist slot in the rules the selection stays as it is.
        if (rules->GetItemSlotCount(CCreatureInventory::kGroupFists) > 0)
            SelectWeaponSlot(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0), 0, 0, 1);
    }
    // The slot is looked at again because the change of selection has run in between. Unequip has
    // to come while the item is still in its slot, as it is given the slot number.
    if (m_inventory[slot] && IsSlotWorn(slot)) item->Unequip(*this, slot, true, false);
    container->AddItem(std::move(m_inventory[slot]), 1, CMessageSetContainerItem::kAppend, true);
    return -1;
}

// For an item already out of its slot, so there is no weapon change and no unequipping. The
// results match those of DropItemAtPoint.
int16_t CGameSprite::DropItemObject(std::unique_ptr<CItemInstance> item, int32_t x, int32_t y) {
    if (!item) return -2;
    if (!IsDroppable(*item)) return -1;
    CGameContainer* container = GetDropContainer(x, y);
    if (container == nullptr) return -2;
    container->AddItem(std::move(item), 1, CMessageSetContainerItem::kAppend, true);
    return -1;
}

// FindItemInBags gives a copy, so one piece must also leave the bag. If none could be removed the
// copy is thrown away, which keeps the item from being doubled.
std::unique_ptr<CItemInstance> CGameSprite::TakeItemOutOfBags(const CResourceName& name) {
    std::unique_ptr<CItemInstance> copy = FindItemInBags(name);
    if (copy && RemoveItemsFromBagSlot(name, 1, -1) < 1) return nullptr;
    return copy;
}

// The creature's own slots are searched first, its bags after. The action's point is passed on
// unchanged, so (-1,-1) means the pile for the creature.
int16_t CGameSprite::DropItemAction(CGameEntity*) {
    const CResourceName name = ActionItemName(m_currentAction);
    const int slot = FindItemSlotByResRef(name, 0, false, false);
    if (slot >= 0) return DropItemAtPoint(slot, m_currentAction.m_point.x, m_currentAction.m_point.y);
    std::unique_ptr<CItemInstance> item = TakeItemOutOfBags(name);
    if (!item) return -2;
    return DropItemObject(std::move(item), m_currentAction.m_point.x, m_currentAction.m_point.y);
}

int16_t CGameSprite::EquipItemAction(CGameEntity*) {
    const int slot = FindItemSlotByResRef(ActionItemName(m_currentAction), 0, false, false);
    if (slot < 0) return -2;
    // Parameter 1 chooses the direction: 0 equips, any other value takes off. The item stays in
    // the slot where it was found.
    if (m_currentAction.m_parameter1 == 0)
        m_inventory[slot]->Equip(*this, slot, false);
    else
        m_inventory[slot]->Unequip(*this, slot, true, false);
    return -1;
}

// The item leaves the giver at once and travels to the receiver by message. A receiver that fails
// the presence test, or an item found neither in the slots nor in the bags, gives -2.
int16_t CGameSprite::GiveItemAction(CGameEntity* target) {
    if (target == nullptr || target->GetObjectType() != kTypeCreature) return -2;
    auto* receiver = static_cast<CGameSprite*>(target);
    // All four activity flags must be set, and an invisible receiver is refused. This is tested
    // before the item is looked for, so a refusal leaves the giver untouched.
    const bool present = receiver->m_bActiveBySchedule && receiver->m_bActive && receiver->m_bActiveInArea &&
                         receiver->m_bActive3 && (receiver->m_derivedStats->m_dwStateFlags & kStateInvisible) == 0;
    if (!present) return -2;
    const CResourceName name = ActionItemName(m_currentAction);
    std::unique_ptr<CItemInstance> item;
    const int slot = FindItemSlotByResRef(name, 0, false, false);
    if (slot >= 0) {
        const CRuleBook* rules = sprite_actions::GameRuleBook();
        // The selection goes to the fist before the slot is emptied, so the creature is not left
        // with an empty slot as its weapon.
        if (slot == m_inventory.m_selectedWeaponSlot && rules != nullptr &&
            rules->GetItemSlotCount(CCreatureInventory::kGroupFists) > 0)
            SelectWeaponSlot(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0), 0, 0, 1);
        if (m_inventory[slot] && IsSlotWorn(slot)) m_inventory[slot]->Unequip(*this, slot, true, false);
        item = std::move(m_inventory[slot]);
    } else {
        item = TakeItemOutOfBags(name);
    }
    if (!item) return -2;
    CVelGame* game = Game();
    // The notice is for the party: it is shown when the receiver has a character slot.
    if (game != nullptr && game->GetCharacterSlotOfId(receiver->m_id) != -1)
        game->ShowFeedbackFlash(kFeedbackNoticeGiven, 0);
    SendToRouter(new CMessageGiveItem(*item, m_id, receiver->m_id));
    return -1;
}

// Parameter 1 is the slot and parameter 2 the ability to use with it.
int16_t CGameSprite::SelectWeaponAction(CGameEntity*) {
    SelectWeaponSlot(m_currentAction.m_parameter1, m_currentAction.m_parameter2, 1, 1);
    return -1;
}

int16_t CGameSprite::DropInventoryAction(CGameEntity*) { return DropInventory(0, 0); }

// The first argument is what sets the two rests apart: 1 here, 0 for the rest without spells.
int16_t CGameSprite::RestAction(CGameEntity*) { return Rest(1, 0); }

int16_t CGameSprite::RestWithoutSpellsAction(CGameEntity*) { return Rest(0, 0); }

// Spends one copy: with three copies of which the first is used up, the second loses its ready
// flag and the third keeps it. The entry itself stays in the list. False when no ready copy is
// found, and then the buttons are not touched.
bool CGameSprite::SpendReadyCopy(CPointerList& list, const CResourceName& spell) {
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        auto* entry = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
        if (entry->m_resRef != spell || (entry->m_flags & CCreatureMemorizedSpell::kReady) == 0) continue;
        entry->m_flags &= ~CCreatureMemorizedSpell::kReady;
        AdjustSpellButtons(spell, -1);
        RefreshActionBar(255);
        return true;
    }
    return false;
}

// The spell is named by the action's text or, when that is empty, by the number in parameter 1.
// The result is -2 for an unknown spell and also when no copy could be spent.
int16_t CGameSprite::SpendMemorizedSpellAction(CGameEntity*) {
    const CResourceName name = m_currentAction.m_text1.IsEmpty() ? SpellIdToResourceName(m_currentAction.m_parameter1)
                                                                 : ActionItemName(m_currentAction);
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return -2;
    const uint16_t type = spell.GetSpellType();
    // A level of 0 is raised to 1, so the spending methods get a level of at least 1.
    const int level = std::max<int>(spell.GetSpellLevel(), 1);
    // The spell's type decides the book: priest and wizard spells are spent by level, and any
    // other type is looked for in the first innate list.
    bool spent = false;
    if (type == kSpellTypePriest)
        spent = SpendMemorizedPriestSpell(level, name);
    else if (type == kSpellTypeWizard)
        spent = SpendMemorizedWizardSpell(level, name);
    else
        spent = SpendReadyCopy(m_memorizedInnateSpells[0], name);
    return spent ? -1 : -2;
}

// Picks the first usable ranged weapon, ammunition before weapons. It gives -2 when the hands are
// not free for one, and -1 otherwise, even if none was found.
int16_t CGameSprite::SelectRangedWeaponAction(CGameEntity*) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return -2;
    bool offHandFilled = false;
    // Any override weapon in place rules out a change of selection.
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupOverrideWeapons); ++i)
        if (GetItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupOverrideWeapons, i)) != nullptr) return -2;
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupOtherHand); ++i)
        if (const CItemInstance* held = GetItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupOtherHand, i))) {
            // One item type may stay in the other hand, but it is remembered, because it rules out
            // some weapons below.
            if (held->GetItemType() != kItemTypeArrowKind) return -2;
            offHandFilled = true;
        }
    // A ranged ability already selected is kept. Here the selected ability is read, while the
    // search below reads the first one.
    if (const CItemInstance* current = GetItemInSlot(m_inventory.m_selectedWeaponSlot)) {
        const uint8_t* record = current->GetAbility(m_inventory.m_selectedAbility);
        if (record != nullptr && CItemAbility::FromBytes(record).m_nType == attack::kRanged) return -1;
    }
    // The order of the groups is the preference: a usable item in the quiver wins over one in the
    // weapon slots.
    for (int group : {CCreatureInventory::kGroupQuiver, CCreatureInventory::kGroupWeapons}) {
        for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
            const int slot = rules->GetItemSlot(group, i);
            const CItemInstance* item = GetItemInSlot(slot);
            const uint8_t* record = item != nullptr ? item->GetAbility(0) : nullptr;
            if (record == nullptr) continue;
            const CItemAbility ability = CItemAbility::FromBytes(record);
            // An item whose flags forbid company in the other hand is passed over when that hand
            // is filled.
            if (ability.m_nType != attack::kRanged || (offHandFilled && (item->GetFlags() & kItemNoOffHandBeside) != 0))
                continue;
            int launcherSlot = -1;
            // Ammunition counts only with its launcher at hand.
            if (group == CCreatureInventory::kGroupQuiver && ability.m_nLauncherRequired != 0 &&
                GetLauncher(&ability, launcherSlot) == nullptr)
                continue;
            SelectWeaponSlot(slot, 0, 1, 1);
            return -1;
        }
    }
    // Reached when nothing suitable turned up: the selection is unchanged and the damage ranges
    // are worked out anew.
    ComputeWeaponDamageRanges();
    return -1;
}

// Empties the inventory slot by slot. Each item that may be dropped is offered to the party in
// list order, and what nobody takes goes to the ground. Fists and override weapons are passed
// over.
int16_t CGameSprite::GiveInventoryToPartyAction(CGameEntity*) {
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    CVelGame* game = Game();
    if (rules == nullptr || game == nullptr) return -1;
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        CItemInstance* item = m_inventory[slot].get();
        // The override weapons stay with the creature as its fists do.
        if (item == nullptr || InSlotGroup(*rules, CCreatureInventory::kGroupFists, slot) ||
            InSlotGroup(*rules, CCreatureInventory::kGroupOverrideWeapons, slot) || !IsDroppable(*item))
            continue;
        // Done slot by slot, so the fist is selected at the moment the chosen weapon is about to
        // go.
        if (slot == m_inventory.m_selectedWeaponSlot && rules->GetItemSlotCount(CCreatureInventory::kGroupFists) > 0)
            SelectWeaponSlot(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0), 0, 0, 1);
        if (m_inventory[slot] && IsSlotWorn(slot)) item->Unequip(*this, slot, true, false);
        // From here the slot is empty and this pointer owns the item until a character or the
        // ground takes it.
        std::unique_ptr<CItemInstance> offered = std::move(m_inventory[slot]);
        // The test of offered ends the loop after the first taker.
        for (int i = 0; offered && i < game->GetPartyCount(); ++i) {
            CGameSprite* character = FindCreatureById(game->GetCharacterListId(i));
            // The giver may be in the party itself and must not get its own item back.
            if (character == nullptr || character == this || !character->HasActiveFlags()) continue;
            if (!character->GiveItemInstance(offered.get(), true, false)) continue;
            // The taker now has the item, so the pointer lets go of it without deleting it. This
            // also makes the test of offered fail.
            offered.release();
            if (game->GetCharacterSlotOfId(character->m_id) != -1) game->ShowFeedbackFlash(kFeedbackNoticeGiven, 0);
        }
        if (offered) DropItemToGround(std::move(offered));
    }
    return -1;
}

void CGameSprite::DropSlotToGround(int slot) {
    CItemInstance* item = GetItemInSlot(slot);
    if (item == nullptr) return;
    // Must come before the move, which leaves the slot empty.
    item->Unequip(*this, slot, true, false);
    DropItemToGround(std::move(m_inventory[slot]));
}

// Finds the container, walks to it and takes one item, over as many calls as that needs. What it
// learns is kept in the action's target, which the reference writes to directly.
int16_t CGameSprite::TakeItemFromContainerAction(CGameEntity*) {
    const CResourceName name = ActionItemName(m_currentAction);
    CObjectSpecifier& specifier = m_currentAction.m_targetSpecifier;
    // An id of -1 means that no container was named: the first one in visual range that holds the
    // item is chosen.
    if (specifier.m_instanceID == -1) {
        if (m_pArea == nullptr) return -2;
        std::vector<int32_t> inRange;
        m_pArea->GetBackObjectsInRange(m_pos, CObjectSpecifier(), GetVisualRange(), m_sightTerrain, inRange, false,
                                       true);
        if (inRange.empty()) return -2;
        int32_t found = -1;
        for (int32_t id : inRange) {
            CGameContainer* container = ContainerOfId(id);
            if (container != nullptr && container->FindItemByResRef(name) >= 0) {
                found = id;
                break;
            }
        }
        if (found == -1) return -2;
        // Stored in the action itself, so later calls skip the search and keep walking to the same
        // container.
        specifier.m_instanceID = found;
    }
    CGameContainer* container = ContainerOfId(specifier.m_instanceID);
    if (container == nullptr) return -2;
    // Distance is measured in search-map cells to the container's use point, not to its position.
    const CPosition& stand = container->m_ptUse;
    const int32_t dx = m_pos.x / 16 - stand.x / 16;
    const int32_t dy = m_pos.y / 12 - stand.y / 12;
    // Larger creatures reach further: size 1 gives 0 + 2 = 2 cells, size 3 gives 1 + 2 = 3, size 5
    // gives 4.
    const int32_t reach = ((int32_t(CCreatureAnimation::GetAnimationSizeValue(m_animation)) - 1) >> 1) + 2;
    if (dx * dx + dy * dy > reach * reach) {
        const int16_t walked = MoveToPoint(stand);
        // A finished walk is reported as 1 instead of -1, since the item has not been taken yet;
        // the next call tests the distance again.
        return walked == -1 ? 1 : walked;
    }
    // Searched again on arrival, because the contents may have changed during the walk.
    const int index = container->FindItemByResRef(name);
    if (index < 0) {
        specifier.m_instanceID = container->m_id;
        return 1;
    }
    // The item is moved into a local owner before its place is set to null and the list is closed
    // up; after that the index may no longer name the same place.
    std::unique_ptr<CItemInstance> item = std::move(container->m_items[size_t(index)]);
    container->SetItem(index, nullptr);
    container->CompactItems();
    GiveItemInstance(item.release());
    return -1;
}
