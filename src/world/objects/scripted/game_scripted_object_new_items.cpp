// Items made and destroyed by scripts: a new item for the actor (its count carried over ticks
// above 0xFFFF), one of the actor's own destroyed, items taken away from a creature or the party.
#include <algorithm>
#include <memory>
#include <string>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_removals.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_container.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr int kNewItemResourceType = 1005;
constexpr int32_t kTickCountLimit = 0xFFFF;
constexpr int kScopeLetters = 6;
constexpr int16_t kFeedbackItemTaken = 4;
constexpr int32_t kItemTakenText = 19258;
constexpr uint32_t kItemTakenColour = 0xBED7D7;
constexpr uint32_t kItemTakenFlags = 0x34;

// An unset name is turned down before the resource lookup, so a script action with an empty item
// text never builds an item.
bool NewItemResourceExists(const CResourceName& name) {
    return name.IsSet() && dimmResourceExists(name.GetText().c_str(), kNewItemResourceType);
}

// The first empty slot of the group searched from its last slot down.
int LastEmptySlotOf(const CRuleBook& rules, const CGameSprite& creature, int group) {
    // IsSlot is tested before the slot is read, so a number from the rule book that the inventory
    // lacks is passed over. An unknown or full group ends in -1.
    for (int i = rules.GetItemSlotCount(group) - 1; i >= 0; --i) {
        const int slot = rules.GetItemSlot(group, i);
        if (creature.m_inventory.IsSlot(slot) && !creature.m_inventory[slot]) return slot;
    }
    return -1;
}

}  // namespace

// The action itself is the memory between ticks: each run makes one item, writes the count still
// owed back into m_parameter1 and returns 0 while some is left, -1 with the last. The item goes to
// a creature's slot, into the container itself, or for other objects onto a ground pile.
int16_t CGameScriptedObject::RunAddNewItem() {
    CVelGame* game = Game();
    if (game == nullptr) return -2;
    int32_t count = m_currentAction.m_parameter1;
    if (m_currentAction.m_actionID == kActionAddNewItemCountFromVariable) {
        // The text holds scope and variable name run together: "GLOBALCoins" splits into "GLOBAL"
        // and "Coins". A text of six letters or fewer leaves the name empty, and a variable that
        // isn't found gives a count of 0.
        const std::string whole(m_currentAction.m_text1.c_str(), size_t(m_currentAction.m_text1.GetLength()));
        const std::string scope = whole.substr(0, std::min<size_t>(whole.size(), kScopeLetters));
        const std::string name = whole.size() > kScopeLetters ? whole.substr(kScopeLetters) : std::string();
        const CVariableRecord* record = GetVariable(scope, name);
        count = record != nullptr ? record->m_nValue : 0;
        // Later ticks go on as 82 with the item's name and the count read once.
        m_currentAction.m_actionID = kActionAddNewItem;
        // The variable's text is overwritten here, so it has to be read before this. Without the
        // switch of action and text, the next tick would read the variable again and lose the
        // remainder.
        m_currentAction.m_text1 = m_currentAction.m_text2;
        m_currentAction.m_parameter1 = count;
    }
    int16_t done = -1;
    // A count of 150000 takes three ticks: 65535 with 84465 left, 65535 with 18930 left, then
    // 18930 and done. The cap also keeps the 16-bit cast below from cutting off a large count.
    if (count > kTickCountLimit) {
        m_currentAction.m_parameter1 = count - kTickCountLimit;
        count = kTickCountLimit;
        done = 0;
    }
    const CResourceName name(m_currentAction.m_text1.c_str());
    if (!NewItemResourceExists(name)) return -2;
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(name, uint16_t(count), uint16_t(m_currentAction.m_parameter2),
                              uint16_t(m_currentAction.m_parameter3), 0, 0);
    CGameSprite* creature = AsCreature(this);
    if (creature != nullptr) {
        const CRuleBook* rules = GetActiveRuleBook();
        int slot = -1;
        // Party members, and everyone when there is no rule book, fill the backpack from its first
        // empty slot. Other creatures fill it from the end, then the quick item slots.
        if (game->GetPortraitSlotOfId(m_id) != -1 || rules == nullptr) {
            slot = creature->FirstEmptyBackpackSlot();
        } else {
            slot = LastEmptySlotOf(*rules, *creature, CCreatureInventory::kGroupBackpack);
            if (slot < 0) slot = LastEmptySlotOf(*rules, *creature, CCreatureInventory::kGroupQuickItems);
        }
        // With no room the item lands on the ground and the result is -2 even if a remainder is
        // left, so the 0 that asks for another tick isn't returned.
        if (slot < 0) {
            DropItemToGround(std::move(item));
            return -2;
        }
        creature->m_inventory[slot] = std::move(item);
        return done;
    }
    if (GetObjectType() == ObjectKind::kContainer) {
        static_cast<CGameContainer*>(this)->AddItem(std::move(item), 1, CMessageSetContainerItem::kAppend, true);
        return done;
    }
    // The pile is looked up again by id and its kind checked before the cast; on failure the
    // unique_ptr frees the new item.
    CGameEntity* pile = FindObjectById(game->GetOrCreateGroundPile(m_id));
    if (pile == nullptr || pile->GetObjectType() != ObjectKind::kContainer) return -2;
    static_cast<CGameContainer*>(pile)->AddItem(std::move(item), 1, CMessageSetContainerItem::kAppend, true);
    return done;
}

int16_t CGameScriptedObject::RunDestroyOwnItem() {
    CVelGame* game = Game();
    const CResourceName name(m_currentAction.m_text1.c_str());
    if (CGameSprite* creature = AsCreature(this)) {
        const int slot = creature->FindItemSlotByResRef(name, 0, false, false);
        // Slots come before bags: only when no slot holds the item is one taken from a bag, and
        // just a removed count of exactly 1 gives -1.
        if (slot < 0) return creature->RemoveItemsFromBagSlot(name, 1, -1) == 1 ? -1 : -2;
        creature->EquipItemInSlot(slot, 0);
        // The slot gives up ownership here, so the raw pointer must end in exactly one place: the
        // game's deletion queue, or delete when there is no game.
        CItemInstance* item = creature->m_inventory[slot].release();
        if (game != nullptr)
            game->QueueObjectForDeletion(item);
        else
            delete item;
        return -1;
    }
    if (GetObjectType() != ObjectKind::kContainer) return -2;
    auto* container = static_cast<CGameContainer*>(this);
    const int index = container->FindItemByResRef(name);
    if (index < 0) return -2;
    // The entry is emptied while its index still holds; compacting first could shift the entries
    // under it.
    container->SetItem(index, nullptr);
    container->CompactItems();
    return -1;
}

// Without the all flag the loop ends after the first match, either with one use taken off or with
// the item removed. A missing target or item also returns -1, so the script can't tell the cases
// apart.
int16_t CGameScriptedObject::RunTakeItemFromTarget() {
    CGameSprite* target = AsCreature(ResolveCurrentActionTarget());
    if (target == nullptr) return -1;
    CVelGame* game = Game();
    const CResourceName name(m_currentAction.m_text1.c_str());
    const bool all = m_currentAction.m_parameter1 != 0;
    for (int n = 0;; ++n) {
        const int slot = target->FindItemSlotByResRef(name, n, false, false);
        if (slot < 0) break;
        if (n == 0 && game != nullptr) game->ShowFeedbackFlash(kFeedbackItemTaken, 0);
        CItemInstance* item = target->m_inventory[slot].get();
        if (!all && item->GetMaxStack() > 1) {
            // A stack of 5 becomes 4 and stays; a stack of 1 becomes 0 and falls through to the
            // removal. The floor at 0 keeps an empty stack from wrapping to 65535.
            item->SetRawUsage(0, uint16_t(std::max(0, int(item->GetRawUsage(0)) - 1)));
            if (item->GetRawUsage(0) > 0) break;
        }
        SendActionMessage(new CMessageRemoveSlotItem(int16_t(slot), m_id, target->m_id));
        if (!all) break;
    }
    return -1;
}

int16_t CGameScriptedObject::RunTakeItemFromParty() {
    CVelGame* game = Game();
    if (game == nullptr) return -1;
    const CResourceName name(m_currentAction.m_text1.c_str());
    const bool all = m_currentAction.m_parameter1 != 0;
    bool fromSlot = false, noticed = false;
    for (int p = 0; p < 6; ++p) {
        // Only a find in a slot ends the walk over the party; one taken from a bag doesn't set
        // fromSlot, so later members are still searched.
        if (!all && fromSlot) break;
        CGameSprite* member = FindCreatureById(game->GetCharacterIdBySlot(p));
        if (member == nullptr) continue;
        for (int n = 0;; ++n) {
            const int slot = member->FindItemSlotByResRef(name, n, false, false);
            if (slot < 0) {
                // Bags are tried once per member, after the slots have no further match. Without
                // the all flag that means n is 0; with it, n is the number of slot matches already
                // passed.
                const int bag = member->RemoveItemFromBags(name, n, false);
                if (bag >= 0 && member->RemoveItemsFromBagSlot(name, 1, bag) > 0)
                    game->ShowFeedbackFlash(kFeedbackItemTaken, 0);
                break;
            }
            // Slot finds are announced once per action, however many members lose items, whereas
            // each successful bag removal flashes on its own.
            if (!noticed) {
                noticed = true;
                CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
                if (g_nEngineMode == 3 && world != nullptr) {
                    CStringFetchResult fetched;
                    g_pVastelHollin->GetStringTable().Fetch(kItemTakenText, fetched);
                    world->AddMessageText(CTextString(), fetched.m_text, 0, kItemTakenColour, -1, 0, 0, 0,
                                          kItemTakenFlags, member->m_id, 0, 0);
                } else if (g_nEngineMode != 3) {
                    game->ShowFeedbackFlash(kFeedbackItemTaken, 0);
                }
            }
            fromSlot = true;
            CItemInstance* item = member->m_inventory[slot].get();
            // At least 1, not above 1 as for 455: a single item with charges loses a charge.
            if (!all && item->GetMaxStack() >= 1) {
                // With a maximum stack of 1 and 3 charges, the item stays with 2; at 1 or 0
                // charges it reaches 0 and is removed.
                item->SetRawUsage(0, uint16_t(std::max(0, int(item->GetRawUsage(0)) - 1)));
                if (item->GetRawUsage(0) > 0) break;
            }
            SendActionMessage(new CMessageRemoveSlotItem(int16_t(slot), m_id, member->m_id));
            if (!all) break;
        }
    }
    return -1;
}
