// The creature's belongings onto the ground: every droppable item and the gold into the one pile
// at its feet.
#include <memory>

#include "core/app/vastel_hollin.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/combat/attack_rules.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "net/multiplayer_network.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/objects/game_container.h"

namespace {

constexpr uint32_t kDropItemDroppable = 0x4;
constexpr uint32_t kDropItemPartyKeeps = 0x1;
constexpr uint32_t kDropInstanceNoDrop = 0x8;

bool SlotStaysOnDeath(const CRuleBook& rules, int slot, bool keep) {
    const auto in = [&](int group) { return rules.FindItemSlotPosition(group, slot) >= 0; };
    if (in(CCreatureInventory::kGroupFists) || in(CCreatureInventory::kGroupOverrideWeapons)) return true;
    return keep && (in(CCreatureInventory::kGroupQuickItems) || in(CCreatureInventory::kGroupBackpack));
}

}  // namespace

int16_t CGameSprite::DropInventory(int32_t, int32_t keep) {
    CVelGame* game = Game();
    if (game == nullptr || m_pArea == nullptr || game->GetCharacterListId(0) == m_id) return -1;
    const CRuleBook* rules = sprite_actions::GameRuleBook();
    if (rules == nullptr) return -1;
    const bool member = game->GetCharacterSlotOfId(m_id) != -1;

    // The pile is asked for once, when the first thing is to go into it.
    CGameContainer* pile = nullptr;
    bool asked = false;
    const auto fetchPile = [&]() {
        if (!asked) {
            asked = true;
            CGameEntity* found = FindObjectById(game->GetOrCreateGroundPile(m_id));
            if (found != nullptr && found->GetObjectType() == ObjectKind::kContainer)
                pile = static_cast<CGameContainer*>(found);
        }
        return pile;
    };

    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        CItemInstance* item = m_inventory[slot].get();
        if (item == nullptr || SlotStaysOnDeath(*rules, slot, keep != 0)) continue;
        const uint32_t flags = item->GetFlags();
        if ((flags & kDropItemDroppable) == 0 || (item->m_dwFlags & kDropInstanceNoDrop) != 0) continue;
        if ((flags & kDropItemPartyKeeps) != 0 && member) continue;
        if (fetchPile() == nullptr) return -2;
        // An item that was never on has nothing to undo: taking it off would take the effects of
        // a worn item of the same name with it.
        if (IsSlotWorn(slot)) item->Unequip(*this, slot, false, false);
        pile->AddItem(std::move(m_inventory[slot]), 1, CMessageSetContainerItem::kAppend, true);
    }
    if (rules->GetItemSlotCount(CCreatureInventory::kGroupFists) > 0)
        SelectWeaponSlot(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0), 0, 0, 1);
    // In stacks the pile can hold: one item of a 16-bit count would lose the rest.
    if (m_storedStats.m_nGold != 0) {
        if (fetchPile() == nullptr) return -2;
        pile->AddGold(m_storedStats.m_nGold);
        m_storedStats.m_nGold = 0;
    }
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    if (network != nullptr && network->IsSessionActive() && IsOwnedLocally())
        SendToRouter(new CMessageSpriteEquipment(this, m_id, m_id));
    for (CUsableAbility& button : m_quickButtons.m_weapons) button = CUsableAbility();
    for (CUsableAbility& button : m_quickButtons.m_spells) button = CUsableAbility();
    for (CUsableAbility& button : m_quickButtons.m_items) button = CUsableAbility();
    return -1;
}
