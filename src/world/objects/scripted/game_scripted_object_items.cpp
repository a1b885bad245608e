// How anything hands an item to a scripted object (a container, a creature, the ground beside
// it), and how an item is taken from a party member, its removal travelling as a message.
#include <memory>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_removals.h"
#include "messages/creature/message_give_item.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "net/multiplayer_network.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr uint32_t kItemGivenFlag = 0x2;
constexpr int16_t kFeedbackOutsideParty = 4;

CGameContainer* GivenPileOfId(int32_t id) {
    CGameEntity* found = FindObjectById(id);
    return found != nullptr && found->GetObjectType() == ObjectKind::kContainer ? static_cast<CGameContainer*>(found)
                                                                               : nullptr;
}

}  // namespace

bool CGameScriptedObject::GiveItemInstance(CItemInstance* given, bool placeDirect, bool dropWhenFull, int count,
                                           bool feedback) {
    if (given == nullptr) return true;
    std::unique_ptr<CItemInstance> item(given);
    // The copies first, one at a time: a count from a bag can be in the thousands, too deep for
    // the design's recursion.
    for (int i = 1; i < count; ++i) {
        auto copy = std::make_unique<CItemInstance>();
        copy->ConstructCopy(*item);
        if (GiveItemInstance(copy.get(), placeDirect, dropWhenFull, 1, true) || dropWhenFull) copy.release();
    }
    item->m_dwFlags |= kItemGivenFlag;
    CVelGame* game = Game();
    if (game != nullptr && game->IsFamiliar(m_id)) {
        SendToRouter(new CMessageGiveItem(*item, m_id, game->GetLeaderId()));
        return true;
    }
    CGameSprite* creature = AsCreature(this);
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    if (!member) {
        if (GetObjectType() == ObjectKind::kContainer) {
            static_cast<CGameContainer*>(this)->AddItem(std::move(item), 1, CMessageSetContainerItem::kAppend, true);
            return true;
        }
        if (creature == nullptr) {
            if (!dropWhenFull) item.release();
            return false;
        }
        if (feedback && game != nullptr) game->ShowFeedbackFlash(kFeedbackOutsideParty, 0);
    }
    const int slot = creature != nullptr ? creature->FirstEmptyBackpackSlot() : -1;
    if (slot < 0) {
        if (dropWhenFull)
            DropItemToGround(std::move(item));
        else
            item.release();
        return false;
    }
    if (placeDirect) {
        creature->m_inventory[slot] = std::move(item);
        return true;
    }
    CGameSprite* holder = FindCreatureById(m_id);
    if (holder == nullptr) holder = creature;
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // The owner's machine is told; the equipment message it sends back settles the slot here.
    if (network != nullptr && network->IsSessionActive() && !holder->IsOwnedLocally())
        SendToRouter(new CMessageGiveItem(*item, m_id, m_id));
    holder->m_inventory[slot] = std::move(item);
    return true;
}

void CGameScriptedObject::DropItemToGround(std::unique_ptr<CItemInstance> item) {
    if (!item) return;
    CVelGame* game = Game();
    if (CGameContainer* pile = game != nullptr ? GivenPileOfId(game->GetOrCreateGroundPile(m_id)) : nullptr) {
        pile->AddItem(std::move(item), 1, CMessageSetContainerItem::kAppend, true);
        return;
    }
    // Without an area for a pile, a creature keeps what it dropped rather than losing it.
    if (CGameSprite* creature = AsCreature(this)) creature->m_dropped.push_back(std::move(item));
}

std::unique_ptr<CItemInstance> CGameScriptedObject::TakeItemFromMember(CGameSprite& member, int slot,
                                                                      const int (&abilities)[3]) {
    const CItemInstance* held = member.GetItemInSlot(slot);
    if (held == nullptr) return nullptr;
    auto copy = std::make_unique<CItemInstance>();
    copy->ConstructCopy(*held);
    SendActionMessage(new CMessageRemoveSlotItem(int16_t(slot), m_id, member.m_id));
    for (int ability : abilities) {
        CUsableAbilityRef button;
        button.m_kind = 2;
        button.m_slot = int16_t(slot);
        button.m_abilityIndex = int16_t(ability);
        member.AdjustQuickButtonCount(button, 0, 1, 0);
    }
    member.RefreshActionBar(255);
    return copy;
}
