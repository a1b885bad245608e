// The item actions of every scripted object that move items between the party, single
// creatures, containers and the ground: new items given, items collected from the party (by
// name or by a table's rows), containers emptied or moved, a slot rearranged, an item replaced.
#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_give_item.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/text_table.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// Creates, collects, moves and replaces items for scripted objects. Handlers that search the party
// walk it by index, look in a member's inventory slots and, in most cases, then in its bags. Items
// taken from members are handed on through GiveItemInstance, while gifts to creatures travel as
// messages, so a slot can still show an item already taken. Container actions change the item
// lists directly and close the gaps at the end. Results are mostly -1 when the action is finished
// and -2 when it could not be done.
constexpr int kItemsResourceType = 1005;
constexpr uint8_t kCreatureTargetType = 0x31;
constexpr int16_t kFeedbackGiven = 3;
constexpr int16_t kFeedbackTaken = 4;
// Search cells of 16 x 12 pixels; 193 reaches ten of them.
constexpr int32_t kNearbyCellsSquared = 100;
constexpr int kEveryBagItem = 0x7FFF;
// RunTakePartyItems passes this order to TakeItemFromMember and RunTakeTableItems passes the one
// below; the two are not interchangeable.
constexpr int kSlotAbilities[3] = {0, 1, 2};
constexpr int kTableAbilities[3] = {1, 2, 0};

// An unset name is refused before the catalog is asked, so an empty action text counts as a
// missing item.
bool ItemResourceExists(const CResourceName& name) {
    return name.IsSet() && dimmResourceExists(name.GetText().c_str(), kItemsResourceType);
}

std::unique_ptr<CItemInstance> NewItem(const CResourceName& name, uint16_t u0, uint16_t u1, uint16_t u2) {
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(name, u0, u1, u2, 0, 0);
    return item;
}

// Each ability's usage count set to its maximum charges.
void Recharge(CItemInstance& item) {
    // Bounded by the item's own ability count as well as by 3: an item with one ability has only
    // index 0 set.
    for (int a = 0; a < 3 && a < item.GetAbilityCount(); ++a) item.SetUsageCount(a, item.GetAbilityMaxCharges(a));
}

std::string UpperText(const CTextString& text) {
    std::string out(text.c_str(), size_t(text.GetLength()));
    // The cast matters for letters above 127: where char is signed they would reach toupper as
    // negative numbers, which it does not accept.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The party in party order (the character list); the count bounds the walk.
int32_t MemberIdAt(const CVelGame& game, int index) { return game.GetCharacterListId(index); }

// The bags are asked only when no slot matches; in both searches 0 or more means found.
bool HoldsInSlotOrBag(CGameSprite& creature, const CResourceName& name) {
    return creature.FindItemSlotByResRef(name, 0, false, false) >= 0 || creature.RemoveItemFromBags(name, 0, false) >= 0;
}

}  // namespace

// The target is sought in up to three steps: the current action target (replacement only), the
// action's specifier, then the first character for some object functions. The item is built only
// once a target and an existing resource are known.
int16_t CGameScriptedObject::RunCreateItem() {
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    const bool replace = m_currentAction.m_actionID == kActionReplaceTargetItem;
    CGameEntity* target = replace ? ResolveCurrentActionTarget() : nullptr;
    if (target == nullptr) {
        // Resolved on a copy, so the specifier stored in the action stays as written and its first
        // function can still be read below.
        CObjectSpecifier copy = m_currentAction.m_targetSpecifier;
        copy.Resolve(*this);
        target = ResolveActionTarget(copy, kCreatureTargetType);
    }
    if (target == nullptr) {
        const uint8_t first = m_currentAction.m_targetSpecifier.m_functions[0];
        // The party's own object functions fall back on the first character.
        if (first >= 21 && first <= 26) target = FindObjectById(game->GetCharacterIdBySlot(0));
        if (target == nullptr) return -2;
    }
    const CResourceName name(m_currentAction.m_text1.c_str());
    if (!ItemResourceExists(name)) return -2;
    std::unique_ptr<CItemInstance> item =
        NewItem(name, uint16_t(m_currentAction.m_parameter1), uint16_t(m_currentAction.m_parameter2),
                uint16_t(m_currentAction.m_parameter3));
    // A target of another kind ends the action as done; the new item is freed with its pointer.
    if (target->GetObjectType() != ObjectKind::kCreature) return -1;
    const bool member = game->GetPortraitSlotOfId(target->m_id) != -1;
    if (!replace) {
        if (member) game->ShowFeedbackFlash(kFeedbackGiven, 0);
        SendActionMessage(new CMessageGiveItem(*item, m_id, target->m_id));
        return -1;
    }
    // A replacement is both a loss and a gain, so a party member gets both notices, the taken one
    // first.
    if (member) {
        game->ShowFeedbackFlash(kFeedbackTaken, 0);
        game->ShowFeedbackFlash(kFeedbackGiven, 0);
    }
    SendSubstituteItem(*item, CResourceName(m_currentAction.m_text2.c_str()), target->m_id);
    return -1;
}

// One walk serves several actions: a number of items, all of them, or a single one, which may have
// to be held nearby. Each member's slots are emptied of matches before its bags are tried.
int16_t CGameScriptedObject::RunTakePartyItems() {
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    const int16_t id = m_currentAction.m_actionID;
    const bool counted = id == kActionCollectPartyItemCount, all = id == kActionCollectPartyItemAll;
    const CResourceName name(m_currentAction.m_text1.c_str());
    // The number still wanted. A count of 0 or less skips the walk and reports -1 with nothing
    // taken.
    int32_t n = counted ? m_currentAction.m_parameter1 : 1;
    bool fromSlot = false;
    for (int i = 0; i < game->GetPartyCount() && n > 0; ++i) {
        CGameSprite* member = FindCreatureById(MemberIdAt(*game, i));
        // A member that cannot be found ends the action with 0; what was taken from earlier
        // members is not given back.
        if (member == nullptr) return 0;
        if (id == kActionCollectNearbyPartyItem) {
            if (member->m_pArea != m_pArea) continue;
            // Each position is turned into cells before subtracting: x 200 and x 40 are cells 12
            // and 2, so 10 apart. In the same row that gives 100 and still counts; one row further
            // gives 101 and does not.
            const int32_t dx = member->m_pos.x / 16 - m_pos.x / 16, dy = member->m_pos.y / 12 - m_pos.y / 12;
            if (dx * dx + dy * dy > kNearbyCellsSquared) continue;
        }
        // The removals travel as messages: the slots still hold what was taken, so the search
        // skips as many matches as were taken from this member.
        int taken = 0;
        for (int slot = member->FindItemSlotByResRef(name, 0, false, false); slot >= 0;
             slot = member->FindItemSlotByResRef(name, taken, false, false)) {
            std::unique_ptr<CItemInstance> copy = TakeItemFromMember(*member, slot, kSlotAbilities);
            ++taken;
            fromSlot = true;
            // A stackable item counts for as many as its stack holds, any other for one.
            if (counted)
                n -= copy->GetMaxStack() > 1 ? int32_t(copy->GetRawUsage(0)) : 1;
            else if (!all)
                n -= 1;
            // With 5 wanted and a stack of 8, n becomes -3: the taken copy is set to 5 and a
            // second one of 3 goes back to the member.
            if (counted && n < 0) {
                // The stack is split: the member keeps what was asked beyond the count.
                copy->SetRawUsage(0, uint16_t(copy->GetRawUsage(0) + n));
                auto back = std::make_unique<CItemInstance>();
                back->ConstructCopy(*copy);
                back->SetRawUsage(0, uint16_t(-n));
                SendActionMessage(new CMessageGiveItem(*back, m_id, member->m_id));
            }
            // release() leaves copy empty, so the count and the split must be finished before this
            // call.
            GiveItemInstance(copy.release(), true, true, 1, true);
            if (!counted && !all) return -1;
            if (counted && n <= 0) return -1;
        }
        if (!fromSlot || all || (counted && n > 0)) {
            // The bags yield only a number, not the items, so a fresh item is built from the name
            // and given with that number.
            const int k = member->RemoveItemsFromBagSlot(name, n, -1);
            if (k > 0) {
                n -= k;
                GiveItemInstance(NewItem(name, 1, 0, 0).release(), true, true, k, true);
                if (counted && n <= 0) return -1;
            }
        }
    }
    // Fails only when no slot held the item and some are still wanted; a single item found in a
    // bag brings n to 0 and counts as success.
    return !fromSlot && n > 0 ? -2 : -1;
}

// Each row's first column names an item, and every match in the party's slots and bags is taken
// before the next row. The counting action stops after enough rows have yielded something, and
// falls back on the table's default when none has.
int16_t CGameScriptedObject::RunTakeTableItems() {
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    const bool counted = m_currentAction.m_actionID == kActionTakeTableItemsCount;
    CTextTable table;
    table.Load(m_currentAction.m_text1.c_str());
    int32_t n = m_currentAction.m_parameter1;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const CResourceName name(UpperText(table.GetAtIndex(0, row)).c_str());
        bool anything = false;
        for (int i = 0; i < game->GetPartyCount(); ++i) {
            CGameSprite* member = FindCreatureById(MemberIdAt(*game, i));
            if (member == nullptr) return 0;
            int taken = 0;
            for (int slot = member->FindItemSlotByResRef(name, 0, false, false); slot >= 0;
                 slot = member->FindItemSlotByResRef(name, taken, false, false)) {
                std::unique_ptr<CItemInstance> copy = TakeItemFromMember(*member, slot, kTableAbilities);
                ++taken;
                anything = true;
                // Taken items are handed over with full charges, as are those rebuilt from bags
                // below.
                Recharge(*copy);
                GiveItemInstance(copy.release(), true, true, 1, false);
            }
            const int k = member->RemoveItemsFromBagSlot(name, kEveryBagItem, -1);
            if (k >= 1) {
                anything = true;
                std::unique_ptr<CItemInstance> item = NewItem(name, 1, 0, 0);
                Recharge(*item);
                GiveItemInstance(item.release(), true, true, k, false);
            }
        }
        // n counts rows that yielded something, not items: three copies from one row cost 1. With
        // n at 2 the first such row leaves 1 and the second ends the action; 0 or less ends it
        // after the first.
        if (counted && anything) {
            if (n == 1) return -1;
            if (--n < 0) return -1;
        }
    }
    // An unchanged n means that no row yielded anything, since each row that does either returns
    // or lowers it.
    if (counted && n == m_currentAction.m_parameter1) {
        const CResourceName fallback(UpperText(table.GetDefault()).c_str());
        if (ItemResourceExists(fallback)) {
            std::unique_ptr<CItemInstance> item = NewItem(fallback, 0, 0, 0);
            Recharge(*item);
            GiveItemInstance(item.release(), true, true, 1, false);
        }
    }
    return -1;
}

// Works on the actor itself, which must be a container. Without the flags action every item goes.
int16_t CGameScriptedObject::RunClearContainer() {
    if (GetObjectType() != ObjectKind::kContainer) return -2;
    auto* container = static_cast<CGameContainer*>(this);
    const bool byFlags = m_currentAction.m_actionID == kActionClearContainerByFlags;
    const uint32_t wanted = uint32_t(m_currentAction.m_parameter1);
    for (size_t i = 0; i < container->m_items.size(); ++i) {
        const CItemInstance* item = container->m_items[i].get();
        if (item == nullptr) continue;
        // The item's own flags, as a creature's destruction reads them.
        const uint32_t flags = item->GetFlags();
        // An item with the lowest flag bit set stays, and so does one lacking any wanted bit: for
        // wanted 6, flags 2 stay and flags 14 go.
        if (byFlags && ((flags & 1) != 0 || (flags & wanted) != wanted)) continue;
        container->SetItem(int(i), nullptr);
    }
    // Left until the walk is over: closing gaps inside it would shift items below i and skip them.
    container->CompactItems();
    return -1;
}

int16_t CGameScriptedObject::RunMoveContainerContents() {
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    // Noted before the two lookups, either of which may load an area, and put back after both,
    // ahead of the failure return.
    const uint8_t visible = game->m_nVisibleArea;
    // "area*name": up to 8 characters of area before the star; without one, the actor's area.
    const auto find = [&](const CTextString& text) -> CGameContainer* {
        const std::string whole(text.c_str(), size_t(text.GetLength()));
        const size_t star = whole.find('*');
        CGameArea* area = m_pArea;
        std::string name = whole;
        if (star != std::string::npos) {
            name = whole.substr(star + 1);
            // A star in first place leaves the area part empty, so "*chest" searches the actor's
            // own area for "chest".
            if (star > 0) {
                const CResourceName areaName(whole.substr(0, std::min<size_t>(star, 8)).c_str());
                area = game->GetAreaByResRef(areaName.GetText());
                // Loaded for the action and kept: no area here can yet be put away with its
                // changes, and a released one would lose the items moved into it.
                if (area == nullptr) area = game->LoadArea(areaName, 255, false, false);
            }
        }
        return area != nullptr ? area->FindContainerByScriptName(name) : nullptr;
    };
    CGameContainer* source = find(m_currentAction.m_text1);
    CGameContainer* destination = find(m_currentAction.m_text2);
    game->SetVisibleArea(visible);
    if (source == nullptr || destination == nullptr) return -2;
    // Moving a container into itself would append to the very list being walked and emptied.
    if (source == destination) return -1;
    // Walked from the end, so a source of a, b, c arrives as c, b, a behind what the destination
    // already holds.
    for (int i = int(source->m_items.size()) - 1; i >= 0; --i) {
        std::unique_ptr<CItemInstance> item = std::move(source->m_items[size_t(i)]);
        if (!item) continue;
        destination->SetItem(int(destination->m_items.size()), std::move(item));
        source->SetItem(i, nullptr);
    }
    source->CompactItems();
    return -1;
}

int16_t CGameScriptedObject::RunMoveGroundPiles() {
    if (m_pArea == nullptr) return -1;
    m_pArea->MoveGroundPilesTo(m_currentAction.m_text1, m_currentAction.m_point);
    return -1;
}

// The walk does not stop at the first holder: the text is shown for each one, and the result is
// that of the last, or -2 when nobody has the item.
int16_t CGameScriptedObject::RunTextForItemHolders() {
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    const CResourceName name(m_currentAction.m_text1.c_str());
    int16_t result = -2;
    for (int i = 0; i < game->GetPartyCount(); ++i) {
        CGameSprite* holder = FindCreatureById(MemberIdAt(*game, i));
        if (holder != nullptr && HoldsInSlotOrBag(*holder, name)) result = ShowTextForObject(holder);
    }
    return result;
}

// Finds a source slot, checks the destination, swaps the two or only equips, then refreshes the
// buttons tied to the destination. The order matters, because the buttons are filled from what the
// destination holds at the end.
int16_t CGameScriptedObject::RunMoveItemToSlot() {
    CGameSprite* target = AsCreature(ResolveCurrentActionTarget());
    const CRuleBook* rules = GetActiveRuleBook();
    if (target == nullptr || rules == nullptr) return -2;
    const CResourceName name(m_currentAction.m_text1.c_str());
    int s = -1;
    if (m_currentAction.m_text1.IsEmpty()) {
        // With no item named, the source is the first empty backpack slot, so the swap below puts
        // whatever the destination held into the backpack.
        for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupBackpack) && s < 0; ++i)
            if (const int slot = rules->GetItemSlot(CCreatureInventory::kGroupBackpack, i);
                target->m_inventory.IsSlot(slot) && !target->m_inventory[slot])
                s = slot;
    } else {
        s = target->FindItemSlotByResRef(name, 0, false, false);
    }
    const int to = m_currentAction.m_parameter1;
    // The total count itself names no slot: the inventory's slots end before it.
    if (s < 0 || to < 0 || !target->m_inventory.IsSlot(to)) return -2;
    // Only a non-zero second parameter moves anything. With 0 the destination is equipped as it
    // stands, though a source slot must still have been found.
    if (m_currentAction.m_parameter2 != 0) {
        // Both slots are handled while they hold their old items, and their appearance is updated
        // after the swap. The tests against s keep one slot from being done twice when source and
        // destination are the same.
        target->EquipItemInSlot(s, 0);
        if (to != s) {
            target->EquipItemInSlot(to, 0);
            std::swap(target->m_inventory[s], target->m_inventory[to]);
        }
        target->UpdateSlotAppearance(s);
        if (to != s) target->UpdateSlotAppearance(to);
    } else {
        target->EquipItemInSlot(to, 0);
    }
    std::unique_ptr<CUsableAbilityList> abilities = target->GetItemAbilityList(to, 3, 0);
    const CUsableAbility* first = abilities != nullptr ? abilities->GetAt(0) : nullptr;
    // An item without abilities, or an empty slot, gives a default record, so the buttons do not
    // keep the previous item's ability.
    const CUsableAbility record = first != nullptr ? *first : CUsableAbility();
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupWeapons); ++i)
        if (rules->GetItemSlot(CCreatureInventory::kGroupWeapons, i) == to) target->SetUsableAbilityAt(i, record);
    // The button number is the slot's place in its group, so the walk is bounded by the number of
    // buttons as well as by the slots.
    for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupQuickItems) && i < CQuickButtons::kItems; ++i)
        if (rules->GetItemSlot(CCreatureInventory::kGroupQuickItems, i) == to) target->m_quickButtons.m_items[i] = record;
    target->RefreshActionBar(101);
    target->RefreshActionBar(255);
    return -1;
}

// Acts on the first of at most six members with the item in an inventory slot; bags are not
// searched. A missing member is passed over, and the result is -1 even when nobody has it.
int16_t CGameScriptedObject::ReplacePartyItem() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const CResourceName name(m_currentAction.m_text1.c_str());
    for (int i = 0; i < 6 && i < game->GetPartyCount(); ++i) {
        CGameSprite* member = FindCreatureById(MemberIdAt(*game, i));
        if (member == nullptr) continue;
        const int slot = member->FindItemSlotByResRef(name, 0, false, false);
        if (slot < 0) continue;
        SendInventorySlot(slot, member->m_id);
        break;
    }
    return -1;
}

// Both names must exist as items, and the actor must be a creature, before anything is searched or
// removed.
int16_t CGameScriptedObject::ReplaceOwnItem() {
    const CResourceName name(m_currentAction.m_text1.c_str()), replacement(m_currentAction.m_text2.c_str());
    CGameSprite* creature = AsCreature(this);
    if (!ItemResourceExists(name) || !ItemResourceExists(replacement) || creature == nullptr) return -2;
    // The bags are tried only when no slot holds the item; if neither has it, the action fails
    // before a replacement is built.
    if (creature->FindItemSlotByResRef(name, 0, false, false) < 0 && creature->RemoveItemFromBags(name, 1, false) < 0)
        return -2;
    std::unique_ptr<CItemInstance> item = NewItem(replacement, 0, 0, 0);
    SendReplaceItem(*item, name);
    return -1;
}
