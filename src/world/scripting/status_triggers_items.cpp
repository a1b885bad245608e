// The status triggers that look at items, doors and containers.
#include "creature/game_sprite.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/scripting/status_trigger_terms.h"

namespace status_triggers {
namespace {

// Answers script conditions about items, doors and containers. EvaluateItemTrigger picks one
// predicate by trigger id; the predicate fetches its object from the terms, casts it to the kind
// it needs and tests it. Some rows take the object the terms have matched, while the door rows and
// two container rows search for the nearest match themselves. A missing object or one of the wrong
// kind answers false, even for a "less than" or "flag clear" question. The slot rows also depend
// on the active rule book, which says which slots belong to a group.
constexpr int kItemRowFistGroup = CCreatureInventory::kGroupFists;
constexpr int kItemRowBackpackGroup = CCreatureInventory::kGroupBackpack;
constexpr uint32_t kItemFlagBitZero = 0x1;
constexpr uint32_t kItemRowDoorOpen = CGameDoor::kFlagOpen;
constexpr uint32_t kItemRowDoorLocked = CGameDoor::kFlagLocked;
constexpr uint32_t kItemRowDoorSecretDetected = CGameDoor::kFlagSecretDetected;
constexpr uint32_t kItemRowContainerLocked = CGameContainer::kFlagLocked;
// Compared with the first byte of the ability record that GetAbility returns.
constexpr uint8_t kItemAbilityKindRanged = 2;
constexpr uint8_t kItemAbilityKindLauncher = 4;

CResourceName ItemNameOf(const CStatusTriggerTerms& terms) { return CResourceName(terms.Trigger().m_text1); }

// The kind is checked before the static_cast, which checks nothing itself. Null and other kinds
// both come back as null, so callers need a single test.
CGameContainer* AsItemContainer(CGameEntity* object) {
    return object != nullptr && object->GetObjectType() == ObjectKind::kContainer ? static_cast<CGameContainer*>(object)
                                                                                  : nullptr;
}

CGameDoor* AsItemDoor(CGameEntity* object) {
    return object != nullptr && object->GetObjectType() == ObjectKind::kDoor ? static_cast<CGameDoor*>(object)
                                                                             : nullptr;
}

// O must itself be a creature: a nearer object of another kind makes the row false.
CGameSprite* ItemMatchedCreature(const CStatusTriggerTerms& terms) {
    return CGameScriptedObject::AsCreature(terms.MatchedObject());
}

// Searches from terms.Object() instead of using terms.MatchedObject(). Callers cast the one
// result, so a nearest match of another kind makes their row false and no farther object is tried.
CGameEntity* ItemNearestMatch(const CStatusTriggerTerms& terms) {
    return terms.Resolved().FindNearestMatch(terms.Object(), false, false);
}

// Position 0 is a valid place in the group, hence >= 0. Without a rule book no slot is in any
// group, which SelectedWeaponIsNoFist turns into true.
bool ItemSlotIsInGroup(int group, int slot) {
    const CRuleBook* rules = GetActiveRuleBook();
    return rules != nullptr && rules->FindItemSlotPosition(group, slot) >= 0;
}

const CItemInstance* ItemRowSelectedWeapon(const CGameSprite& creature) {
    return creature.GetItemInSlot(creature.m_inventory.m_selectedWeaponSlot);
}

// Null counts as "not that item", so callers can pass the content of an empty slot straight in.
bool ItemIsNamed(const CItemInstance* item, const CResourceName& name) {
    return item != nullptr && item->GetResRef() == name;
}

// Every bit of the mask in the item file's flags; with skipFlagged, bit 0 must be clear.
bool ItemFlagsMatch(const CItemInstance& item, uint32_t mask, bool skipFlagged) {
    // With mask 0x6, flags 0x7 pass and flags 0x2 fail, since both bits are needed. With
    // skipFlagged, 0x7 fails too because bit 0 is set.
    const uint32_t flags = item.GetFlags();
    return (flags & mask) == mask && !(skipFlagged && (flags & kItemFlagBitZero) != 0);
}

// ---- holding items ----

bool CreatureHoldsNamedItem(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = ItemMatchedCreature(terms);
    // The search reports a slot, with -1 for none. Bags are not counted here, unlike in
    // HoldsItemByFlagsOrName.
    return o != nullptr && o->FindItemSlotByResRef(ItemNameOf(terms), 0, false, false) != -1;
}

// With flags asked: an item whose flags hold them; by name: in a slot or, for a creature, in a bag.
bool HoldsItemByFlagsOrName(const CStatusTriggerTerms& terms) {
    const CScriptTrigger& t = terms.Trigger();
    const uint32_t mask = uint32_t(t.m_parameter1);
    const bool skipFlagged = t.m_parameter2 != 0;
    const CResourceName name = ItemNameOf(terms);
    CGameEntity* o = terms.MatchedObject();
    if (const CGameSprite* creature = CGameScriptedObject::AsCreature(o)) {
        // A non-zero mask decides alone: the name in T1 is then ignored, for creatures and
        // containers alike.
        if (mask != 0) return creature->HasItemWithFlags(mask, skipFlagged);
        return creature->FindItemSlotByResRef(name, 0, false, false) != -1 || creature->CountItemsInBags(name) > 0;
    }
    if (const CGameContainer* container = AsItemContainer(o)) {
        if (mask == 0) return container->FindItemByResRef(name) != -1;
        // An entry in the container's list may be null, so it is checked before it is
        // dereferenced.
        for (const std::unique_ptr<CItemInstance>& item : container->m_items)
            if (item != nullptr && ItemFlagsMatch(*item, mask, skipFlagged)) return true;
    }
    return false;
}

bool HoldsItemOfType(const CStatusTriggerTerms& terms) {
    const CScriptTrigger& t = terms.Trigger();
    CGameEntity* o = terms.MatchedObject();
    // P2 matters for creatures only; the container loop below compares the type and nothing else.
    if (const CGameSprite* creature = CGameScriptedObject::AsCreature(o))
        return creature->HasItemOfCategory(t.m_parameter1, t.m_parameter2 != 0);
    if (const CGameContainer* container = AsItemContainer(o))
        for (const std::unique_ptr<CItemInstance>& item : container->m_items)
            if (item != nullptr && item->GetItemType() == t.m_parameter1) return true;
    return false;
}

bool NearestContainerHoldsNamedItem(const CStatusTriggerTerms& terms) {
    const CGameContainer* container = AsItemContainer(ItemNearestMatch(terms));
    return container != nullptr && container->FindItemByResRef(ItemNameOf(terms)) != -1;
}

// ---- slots ----

// An empty group leaves nothing unfilled.
bool BackpackIsFull(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = ItemMatchedCreature(terms);
    const CRuleBook* rules = GetActiveRuleBook();
    // This must come before the loop: with no creature the answer is false, not the true that an
    // empty group gives.
    if (o == nullptr) return false;
    // A missing rule book gives a count of 0, which skips the loop and so keeps the null pointer
    // from being used.
    const int32_t count = rules != nullptr ? rules->GetItemSlotCount(kItemRowBackpackGroup) : 0;
    // One empty slot settles it: in a group of three with the second empty, i = 1 returns false
    // and the third is not read.
    for (int32_t i = 0; i < count; ++i)
        if (o->GetItemInSlot(rules->GetItemSlot(kItemRowBackpackGroup, i)) == nullptr) return false;
    return true;
}

// P1 names a slot: one past the creature's slots holds nothing.
bool SlotHoldsItem(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = ItemMatchedCreature(terms);
    return o != nullptr && o->GetItemInSlot(terms.Trigger().m_parameter1) != nullptr;
}

bool SlotHoldsNamedItem(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = ItemMatchedCreature(terms);
    return o != nullptr && ItemIsNamed(o->GetItemInSlot(terms.Trigger().m_parameter1), ItemNameOf(terms));
}

bool SelectedBackpackItemIsNamed(const CStatusTriggerTerms& terms) {
    const CGameSprite* o = ItemMatchedCreature(terms);
    // The group test matters: an item of the right name selected from a slot outside the backpack
    // group does not count.
    return o != nullptr && ItemSlotIsInGroup(kItemRowBackpackGroup, o->m_inventory.m_selectedWeaponSlot) &&
           ItemIsNamed(ItemRowSelectedWeapon(*o), ItemNameOf(terms));
}

// An empty group holds no slot, so nothing selected is in it.
bool SelectedWeaponIsNoFist(const CStatusTriggerTerms& terms) {
    // Asks about the trigger creature, not the matched object that the neighbouring slot rows use.
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && !ItemSlotIsInGroup(kItemRowFistGroup, c->m_inventory.m_selectedWeaponSlot);
}

// The selected ability shoots (kind 2) or launches (kind 4); an index past the item's abilities
// names none.
bool SelectedAbilityIsRanged(const CStatusTriggerTerms& terms) {
    const CGameSprite* target = CGameScriptedObject::AsCreature(terms.TargetCreature());
    if (target == nullptr) return false;
    const CItemInstance* weapon = ItemRowSelectedWeapon(*target);
    // Both the weapon and its ability can be null; each is checked before it is used.
    const uint8_t* ability = weapon != nullptr ? weapon->GetAbility(target->m_inventory.m_selectedAbility) : nullptr;
    return ability != nullptr && (ability[0] == kItemAbilityKindRanged || ability[0] == kItemAbilityKindLauncher);
}

// ---- counts ----

// A creature's count is an unsigned 16-bit sum, a container's a signed one.
bool CompareItemCount(const CStatusTriggerTerms& terms, ECompare how) {
    const CResourceName name = ItemNameOf(terms);
    CGameEntity* o = terms.MatchedObject();
    int32_t count = 0;
    if (const CGameSprite* creature = CGameScriptedObject::AsCreature(o)) {
        count = creature->CountItems(name);
    } else if (const CGameContainer* container = AsItemContainer(o)) {
        int16_t sum = 0;
        // An item with a maximum stack below 2 counts as one, any other by its usage count: two
        // single items and a stack of 20 give 22. Adding as unsigned and narrowing to 16 bits
        // turns 32767 + 1 into -32768.
        for (const std::unique_ptr<CItemInstance>& item : container->m_items)
            if (ItemIsNamed(item.get(), name))
                sum = int16_t(uint16_t(sum) + uint16_t(item->GetMaxStack() < 2 ? 1 : item->GetUsageCount(0)));
        count = sum;
    } else {
        // Other objects have no count at all, so even "less than" is false here instead of
        // comparing 0.
        return false;
    }
    return Compare(count, how, terms.Trigger().m_parameter1);
}

// ---- doors and containers ----

bool NearestDoorFlagIs(const CStatusTriggerTerms& terms, uint32_t flag) {
    const CGameDoor* door = AsItemDoor(ItemNearestMatch(terms));
    // Two truth values are compared: P1 = 0 asks for the bit to be clear, any other P1 for it to
    // be set. Without a door both questions are false.
    return door != nullptr && ((door->m_dwFlags & flag) != 0) == (terms.Trigger().m_parameter1 != 0);
}

bool NearestDoorOrContainerIsLocked(const CStatusTriggerTerms& terms) {
    CGameEntity* match = ItemNearestMatch(terms);
    // Doors and containers each define their own locked bit, so the flags must be read with the
    // constant of the matching class.
    if (const CGameContainer* container = AsItemContainer(match)) return (container->m_dwFlags & kItemRowContainerLocked) != 0;
    if (const CGameDoor* door = AsItemDoor(match)) return (door->m_dwFlags & kItemRowDoorLocked) != 0;
    return false;
}

}  // namespace

// An unlisted id answers false, just like a condition that does not hold, so a new row has no
// effect until it gets a case here.
bool EvaluateItemTrigger(const CStatusTriggerTerms& terms, int16_t id) {
    switch (id) {
        case 0x407F: case 0x40C2: return CreatureHoldsNamedItem(terms);
        case 0x4061: return HoldsItemByFlagsOrName(terms);
        case 0x40E8: return HoldsItemOfType(terms);
        case 0x4075: return NearestContainerHoldsNamedItem(terms);
        case 0x40C1: return BackpackIsFull(terms);
        case 0x40B2: return SlotHoldsItem(terms);
        case 0x4103: return SlotHoldsNamedItem(terms);
        case 0x4104: return SelectedBackpackItemIsNamed(terms);
        case 0x4064: return SelectedWeaponIsNoFist(terms);
        case 0x40E6: return SelectedAbilityIsRanged(terms);
        case 0x4077: return CompareItemCount(terms, ECompare::kEqual);
        case 0x4078: return CompareItemCount(terms, ECompare::kGreater);
        case 0x4079: return CompareItemCount(terms, ECompare::kLess);
        case 0x4076: return NearestDoorFlagIs(terms, kItemRowDoorOpen);
        case 0x4100: return NearestDoorFlagIs(terms, kItemRowDoorSecretDetected);
        case 0x40F0: return NearestDoorOrContainerIsLocked(terms);
        default: return false;
    }
}

}  // namespace status_triggers
