/*
 * Gives a creature a copy of the carried item. It tries the backpack slots in order, filling an
 * empty one or adding to a like stack; if none will do, one item is pushed out to the ground to
 * make room. A familiar passes a further copy to the leader through a second message. The active
 * screen is told at the end, however the item was placed.
 */
#include "messages/creature/message_give_item.h"

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "game/vel_game.h"
#include "messages/creature/message_sprite_equipment.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/base/vastel_engine.h"

namespace {

constexpr uint32_t kGiveMustKeep = 0x1, kGiveDroppable = 0x4;
constexpr int kGiveFeedbackFull = 48;
constexpr int16_t kGiveFlashFull = 8;
constexpr uint8_t kGiveSoundSetFull = 40;

}  // namespace

void CMessageGiveItem::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr || m_item == nullptr) return;
    CVelGame* game = Game();
    // 1: what a familiar is given, its master's leader gets as well.
    if (game != nullptr && game->IsFamiliar(creature->m_id))
        SendToRouter(new CMessageGiveItem(*m_item, creature->m_id, game->GetLeaderId()));
    // 2
    const CRuleBook* rules = GetActiveRuleBook();
    // Without rules the count is 0 and the pack stays empty, which leads to the last branch below.
    const int count = rules != nullptr ? rules->GetItemSlotCount(CCreatureInventory::kGroupBackpack) : 0;
    std::vector<int> pack;
    for (int i = 0; i < count; ++i)
        if (const int slot = rules->GetItemSlot(CCreatureInventory::kGroupBackpack, i); creature->m_inventory.IsSlot(slot))
            pack.push_back(slot);
    bool taken = false;
    // The first slot that works wins, so an empty slot ahead of a matching stack takes the item as
    // a separate copy.
    for (int slot : pack) {
        std::unique_ptr<CItemInstance>& held = creature->m_inventory[slot];
        if (held == nullptr) {
            held = std::make_unique<CItemInstance>();
            held->ConstructCopy(*m_item);
            creature->UpdateSlotAppearance(slot);
        } else if (held->GetResRef() == m_item->GetResRef() && held->GetMaxStack() > 1 &&
                   held->GetUsageCount(0) + m_item->GetUsageCount(0) < held->GetMaxStack()) {
            // The sum must stay below the maximum: with a maximum of 10, 5 and 3 merge into 8,
            // while 7 and 3 do not merge and the search goes on.
            held->SetUsageCount(0, held->GetUsageCount(0) + m_item->GetUsageCount(0));
        } else {
            continue;
        }
        taken = true;
        break;
    }
    // 3
    if (taken) {
        SendToRouter(new CMessageSpriteEquipment(creature, creature->m_id, creature->m_id));
    } else if (!pack.empty()) {
        // 4-5: a full backpack gives up one item: one that may be dropped before one that may not.
        auto copy = std::make_unique<CItemInstance>();
        copy->ConstructCopy(*m_item);
        // -1 means nothing chosen yet. With pack flags 5, 4 and 1, a must-keep item pushes out the
        // second, which is droppable and not must-keep; any other item pushes out the first, which
        // is droppable.
        int displaced = -1;
        if ((copy->GetFlags() & kGiveMustKeep) != 0)
            for (int slot : pack) {
                // No null test is needed: an empty pack slot would have taken the item in the loop
                // above.
                const uint32_t flags = creature->m_inventory[slot]->GetFlags();
                if ((flags & kGiveMustKeep) == 0 && (flags & kGiveDroppable) != 0) {
                    displaced = slot;
                    break;
                }
            }
        for (size_t i = 0; displaced < 0 && i < pack.size(); ++i)
            if ((creature->m_inventory[pack[i]]->GetFlags() & kGiveDroppable) != 0) displaced = pack[i];
        // When nothing may be dropped, the last backpack slot gives up its item all the same.
        if (displaced < 0) displaced = pack.back();
        // Moved out before the copy goes in; assigning over it would delete the old item instead
        // of leaving it to be dropped.
        std::unique_ptr<CItemInstance> dropped = std::move(creature->m_inventory[displaced]);
        creature->m_inventory[displaced] = std::move(copy);
        creature->UpdateSlotAppearance(displaced);
        // 6
        creature->ShowFeedback(kGiveFeedbackFull, 0, 0, 0, 0, 0, CTextString());
        creature->DropItemToGround(std::move(dropped));
        // 7
        if (game != nullptr && game->GetPortraitSlotOfId(creature->m_id) != -1) {
            // Only a creature with a portrait slot gets the flash and the spoken line; -1 means it
            // has none.
            game->ShowFeedbackFlash(kGiveFlashFull, 0);
            SendToRouter(new CMessagePlaySoundSetEntry(kGiveSoundSetFull, 1, 0, -1, creature->m_id, creature->m_id));
        }
    } else {
        // Rules without a backpack: the creature's own way of keeping what it cannot carry.
        auto copy = std::make_unique<CItemInstance>();
        copy->ConstructCopy(*m_item);
        // Ownership of the copy leaves this method here; the message keeps its own item.
        creature->GiveItemInstance(copy.release());
    }
    // 8
    if (g_pVastelHollin != nullptr)
        if (auto* screen = dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine()))
            screen->OnInventoryChanged(creature->m_id);
}
