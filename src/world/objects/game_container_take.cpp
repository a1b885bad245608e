// A container taking a creature's items (script action 379 through CMessageTransferItems).
#include "core/app/vastel_hollin.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "net/multiplayer_network.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/objects/game_container.h"

namespace {

// Tested on GetFlags(), whereas kInstanceKept is tested on the instance's own m_dwFlags, so the
// two masks are not interchangeable.
constexpr uint32_t kItemDroppable = 0x4;
// An instance flag that keeps the item with its bearer whatever the item file says.
constexpr uint32_t kInstanceKept = 0x8;
constexpr uint32_t kTakeAll = 0, kTakeBackpack = 1, kTakeAllButBackpack = 2, kTakeHands = 3, kTakeQuickItems = 4;
constexpr int kTakeRefreshAnyState = 255;

// Relies on the rule book answering a negative position for a slot outside the group.
bool TakenSlotInGroup(const CRuleBook& rules, int group, int slot) { return rules.FindItemSlotPosition(group, slot) >= 0; }

}  // namespace

// Walks the slots in ascending order and only posts messages: the giver's inventory is read here
// but not changed directly. The quick buttons, by contrast, are cleared at once on this machine.
void CGameContainer::TakeCreatureItems(CGameSprite& giver, uint32_t kind) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // If each machine of a session posted its own copy, the container would receive the same item
    // several times, so one machine has to speak for all.
    const bool placesCopies = network == nullptr || !network->IsSessionActive() || network->IsHost();
    const int total = rules.GetItemSlotCount(CRuleBook::kAllItemSlotGroups);
    for (int slot = 0; slot < total; ++slot) {
        // 1: the common filter.
        if (TakenSlotInGroup(rules, CCreatureInventory::kGroupFists, slot) || !giver.m_inventory.IsSlot(slot)) continue;
        const CItemInstance* item = giver.m_inventory[slot].get();
        if (item == nullptr || (item->GetFlags() & kItemDroppable) == 0 || (item->m_dwFlags & kInstanceKept) != 0)
            continue;
        // 2
        const bool backpack = TakenSlotInGroup(rules, CCreatureInventory::kGroupBackpack, slot);
        // Stays true except for an off-hand slot taken under kTakeHands, which skips the button
        // step altogether.
        bool buttons = true;
        switch (kind) {
        case kTakeAll: break;
        case kTakeBackpack:
            if (!backpack) continue;
            break;
        case kTakeAllButBackpack:
            if (backpack) continue;
            break;
        case kTakeHands:
            if (TakenSlotInGroup(rules, CCreatureInventory::kGroupOtherHand, slot))
                buttons = false;
            else if (!TakenSlotInGroup(rules, CCreatureInventory::kGroupWeapons, slot))
                continue;
            break;
        case kTakeQuickItems:
            if (!TakenSlotInGroup(rules, CCreatureInventory::kGroupQuickItems, slot)) continue;
            break;
        // An unknown kind ends the call at the first item that passes the filter, before any
        // message is posted or the action bar refreshed.
        default: return;
        }
        // 3
        if (buttons) {
            CQuickButtons& records = giver.m_quickButtons;
            const int quickItem = rules.FindItemSlotPosition(CCreatureInventory::kGroupQuickItems, slot);
            // The position must lie below both the count in use and the array's capacity before it
            // can serve as an index.
            if (quickItem >= 0 && quickItem < records.m_nItems && quickItem < CQuickButtons::kItems)
                records.m_items[quickItem] = CUsableAbility();
            const int weapon = rules.FindItemSlotPosition(CCreatureInventory::kGroupWeapons, slot);
            if (weapon >= 0 && weapon < records.m_nWeapons && weapon < CQuickButtons::kWeapons)
                records.m_weapons[weapon] = CUsableAbility();
        }
        // 4, 5: the creature's item goes with the removal; the container gets a copy.
        if (placesCopies)
            SendToRouter(new CMessageSetContainerItem(*item, CMessageSetContainerItem::kAppend, 1, m_id, m_id), false);
        // Posted after the copy, because the copy is built from *item, which still belongs to the
        // giver and may be gone once the removal is handled.
        SendToRouter(new CMessageRemoveSlotItem(int16_t(slot), m_id, giver.m_id), false);
    }
    // 6
    giver.RefreshActionBar(kTakeRefreshAnyState);
}
