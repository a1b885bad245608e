// The store screen's buy/sell panel: the lists of wares and goods, buying, selling, stealing and
// the bag opened inside the store.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/sound/sound_sample.h"
#include "messages/message_router.h"
#include "messages/world/message_store.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// This bit of an item's m_dwFlags is set on a ware once it has been stolen, and selling tests it
// against the store's kFlagStolen.
constexpr uint32_t kStolen = 0x4;
// What a caught thief sets off: the feedback line of mode 3 and the proprietor's two triggers.
constexpr int kFeedbackCaughtStealing = 50;
constexpr int16_t kTriggerCaughtMode3 = 2, kTriggerCaught = 94;

// The sound of the thief's feedback line, once on its own channel.
void PlayFeedbackLineSound(CGameSprite& thief, int kind) {
    const CVelGame* game = Game();
    CStringFetchResult fetched;
    if (game == nullptr || g_pVastelHollin == nullptr) return;
    const int32_t reference = game->GetFeedbackStrref(thief.m_scriptName, kind);
    // A negative reference means the rules have no line for this feedback, and a line without a
    // sound name has nothing to play; either way the call ends silently.
    if (reference < 0 || !g_pVastelHollin->GetStringTable().Fetch(reference, fetched) || !fetched.m_sound.m_name.IsSet())
        return;
    CSoundSample once;
    once.SetResource(fetched.m_sound.m_name);
    once.SetChannel(thief.GetSoundChannel(), thief.m_pArea);
    once.SetFireAndForget(true);
    once.PlayAt(thief.m_pos.x, thief.m_pos.y, 0, true);
}

// For a stackable item m_nUsage[0] is the number of pieces. Other items use that field
// differently, so they count as one piece whatever it holds.
uint32_t StackAmount(const CItemInstance& item) { return item.IsStackable() ? item.m_nUsage[0] : 1; }

// The pack's item slots of the character, in group order.
std::vector<int> PackSlots() {
    std::vector<int> slots;
    const CVelGame* game = Game();
    if (game == nullptr) return slots;
    const CRuleBook& rules = game->GetRuleBook();
    for (int32_t i = 0; i < rules.GetItemSlotCount(CCreatureInventory::kGroupBackpack); ++i) slots.push_back(rules.GetItemSlot(CCreatureInventory::kGroupBackpack, i));
    return slots;
}

// A ware's availability condition for the character; a text that does not compile holds for nobody.
bool AvailabilityHolds(const CTextString& text, CGameSprite& member, const CResourceName& store, int ware) {
    CScriptCompiler compiler;
    compiler.CompileConditionText(text.c_str());
    // Both tests are needed, since a condition object may exist although errors were reported.
    // Such a ware is logged and left out of the list, and the rest of the store still works.
    if (compiler.m_condition == nullptr || !compiler.m_errors.IsEmpty()) {
        EngineLog("Store %s: the availability condition of ware %d does not compile: %s", store.GetText().c_str(), ware,
                  text.c_str());
        return false;
    }
    return compiler.m_condition->Evaluate(member.m_pendingTriggers, member) != 0;
}

CTextString ItemLabel(const CItemInstance& item) { return FetchString(item.GetNameStrref()); }

// A count of 5 gives "name (5)". The result is cut at 511 characters, so an overlong name loses
// its count rather than overrunning the buffer.
CTextString CountedLabel(const CTextString& name, uint32_t count) {
    char text[512];
    std::snprintf(text, sizeof text, "%s (%u)", name.c_str(), count);
    return CTextString(text);
}


}  // namespace

// Leaves the global "store" table on top of the Lua stack, creating it if it is missing or not a
// table. The caller has to pop it.
void CScreenStore::PushStoreTable(lua_State* L) {
    UIPushScriptGlobal(L, "store");
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    // One reference goes to the global and the other stays on the stack for the caller, so both
    // paths end with exactly one extra value.
    lua_pushvalue(L, -1);
    UISetScriptGlobal(L, "store");
}

// Expects the store table on top of the stack. With a bag open the volume is the bag's stock and
// both weights stay 0; otherwise weight and used slots come from the selected member. With
// neither, all four fields are 0.
void CScreenStore::PushCapacityFields(lua_State* L) const {
    int32_t weight = 0, maxWeight = 0, volume = 0, maxVolume = 0;
    if (m_pBag != nullptr) {
        volume = int32_t(m_pBag->GetTotalStock());
        // A capacity of 0 means no limit, so the script gets the largest 32-bit value instead of a
        // maximum that would look full at once.
        maxVolume = m_pBag->GetCapacity() == 0 ? 0x7FFFFFFF : m_pBag->GetCapacity();
    } else if (const CGameSprite* member = GetSelectedMember()) {
        weight = member->GetCarriedWeight();
        if (CVelGame* game = Game()) maxWeight = game->GetSelectedMaxEncumbrance();
        int used = 0, total = 0;
        member->CountUsedInventorySlots(used, total);
        volume = used;
        maxVolume = total;
    }
    SetStoreField(L, "currentEncumbrance", weight);
    SetStoreField(L, "maxEncumbrance", maxWeight);
    SetStoreField(L, "currentVolume", volume);
    SetStoreField(L, "maxVolume", maxVolume);
}

// ---- the other machines ----

void CScreenStore::NoteStoreAdd(const CShop& store, const CItemInstance& item) const {
    if (!IsApplicationSessionActive()) return;
    SendToRouter(new CMessageStoreAddItem(store.m_name, item.ToStoredRecord(), m_nCustomerId, m_nCustomerId));
    if (!IsApplicationSessionHost()) {
        CShop::TagStoreResource(store.m_name);
        return;
    }
    CShop* cached = Game() != nullptr ? Game()->FindCachedStore(store.m_name) : nullptr;
    // When the cached shop is the very object the caller changed, it already has the item, and
    // adding it again would double it.
    if (cached != nullptr && cached != &store) cached->AddItem(item);
}

// The counterpart of NoteStoreAdd, called after the unit has left the caller's own shop.
// byIdentified makes the lookup in the host's cached shop heed the identified bit; purchases into
// the pack and thefts pass true, transfers to or from a bag pass false.
void CScreenStore::NoteStoreRemove(const CShop& store, const CItemInstance& item, uint32_t flags, bool byIdentified) const {
    if (!IsApplicationSessionActive()) return;
    // Bit 0 of the message's flag empties the whole entry where it runs; in an item's flags it is
    // the identified bit, and one identified ware bought here would take the host's whole stock.
    SendToRouter(new CMessageStoreRemoveItem(store.m_name, item.GetResRef(), flags & ~CItemInstance::kIdentified,
                                             m_nCustomerId, m_nCustomerId));
    if (!IsApplicationSessionHost()) {
        CShop::TagStoreResource(store.m_name);
        return;
    }
    CShop* cached = Game() != nullptr ? Game()->FindCachedStore(store.m_name) : nullptr;
    if (cached == nullptr || cached == &store) return;
    // The search uses the identified bit from the unmasked flags, although the message above was
    // sent without it. An item that is not found leaves the cached shop as it is.
    const int index = cached->FindItemIndex(item.GetResRef(), byIdentified, (flags & CItemInstance::kIdentified) != 0);
    if (index == CShop::kNotFound) return;
    cached->MarkStockItem(index, false);
    if (byIdentified) cached->PruneStock();
}

// ---- the lists ----

void CScreenStore::RebuildStoreItems() {
    std::vector<SEntry> old;
    // Moving an entry moves ownership of its item copy but not the copy itself, so m_pItem stays
    // valid after the list is cleared.
    for (SEntry& e : m_storeItems)
        if (e.m_bSelected) old.push_back(std::move(e));
    m_storeItems.clear();
    CGameSprite* member = GetSelectedMember();
    if (m_pStore == nullptr || member == nullptr) return;
    // Pruning has to come before the loop, because each entry remembers its stock position in
    // m_nIndex and buying and stealing use that position later.
    m_pStore->PruneStock();
    int free = 0;
    for (int slot : PackSlots())
        if (member->GetItemInSlot(slot) == nullptr) ++free;
    const bool container = m_pStore->GetStoreType() == kContainer;
    // Wares whose condition holds come before those without one.
    std::vector<SEntry> holding, plain;
    for (int n = 0; n < m_pStore->GetStockEntryCount(); ++n) {
        auto item = std::make_unique<CItemInstance>();
        int32_t saleText = -1;
        if (!m_pStore->TakeItem(n, *item, saleText)) continue;
        SEntry e;
        e.m_nIndex = n;
        // This is the price of one unit, adjusted by the m_nCharisma value and by a tenth of the
        // reputation.
        e.m_nUnitPrice = int32_t(m_pStore->GetSellPrice(*item, m_nCharisma, Reputation() / 10));
        e.m_nStockCount = m_pStore->GetStockCount(n);
        const uint32_t stock = e.m_nStockCount;
        if (m_pBag != nullptr) {
            e.m_nMaxCount = int32_t(std::min<uint32_t>(stock, 999));
            // With a bag open the ware goes straight into it, so the price is the difference
            // between the two shops: a store price of 100 and a bag price of 40 leave 60 to pay.
            // The result can be negative.
            e.m_nUnitPrice -= int32_t(m_pBag->GetBuyPrice(*item));
            e.m_bValid = m_pBag->WillBuyItem(*item) ? 1 : 0;
        } else {
            const uint32_t maxStack = item->GetMaxStack();
            uint32_t per = 1;
            // A free slot holds as many units as fit in one stack. With a maximum stack of 40 and
            // 20 pieces per unit that is 2, so three free slots allow 6 units. For a container
            // store the full maximum stack is used instead. The divisor is at least 1, so an empty
            // stack cannot cause a division by zero.
            if (item->IsStackable()) per = container ? maxStack : maxStack / std::max<uint32_t>(StackAmount(*item), 1);
            // The product is taken in 64 bits and then capped by the stock and by 999. A full pack
            // gives 0 here.
            e.m_nMaxCount = int32_t(std::min<uint64_t>(uint64_t(free) * per, std::min<uint32_t>(stock, 999)));
        }
        e.m_nTotal = e.m_nUnitPrice;
        e.m_pItem = item.get();
        e.m_pOwned = std::move(item);
        std::vector<SEntry>* group = &plain;
        // A sale text of -1 means no condition, and an empty text is treated the same way. A ware
        // whose condition fails is dropped from the list, not shown as invalid.
        if (saleText != -1) {
            const CTextString condition = FetchString(saleText);
            if (!condition.IsEmpty()) {
                if (!AvailabilityHolds(condition, *member, m_store, n)) continue;
                group = &holding;
            }
        }
        // A mark survives the rebuild for the same ware at the same stock.
        for (SEntry& was : old) {
            if (!was.m_bSelected || !(was.m_pItem->GetResRef() == e.m_pItem->GetResRef()) ||
                was.m_nStockCount != e.m_nStockCount)
                continue;
            e.m_bSelected = 1;
            // The old count is fitted to the new limit but never falls below 1, even when the
            // limit is 0. A count of 8 under a limit of 6 becomes 6.
            e.m_nCount = std::max(1, std::min(e.m_nMaxCount, was.m_nCount));
            e.m_nTotal = int32_t(int64_t(e.m_nCount) * e.m_nUnitPrice);
            // Each old mark is used up by the first match, so two entries of the same ware cannot
            // both take it.
            was.m_bSelected = 0;
            break;
        }
        group->push_back(std::move(e));
    }
    // Regrouping does not disturb later purchases, since m_nIndex still names the position in the
    // stock and not the row in this list.
    m_storeItems = std::move(holding);
    for (SEntry& e : plain) m_storeItems.push_back(std::move(e));
}

// Builds the customer's side, either from the open bag or from the selected member's pack. Bag
// entries own copies of their items, while pack entries only point at items the member owns. If
// there is nothing to build from, the previous list is left untouched.
void CScreenStore::RebuildGroupItems() {
    CGameSprite* member = GetSelectedMember();
    if (m_pStore == nullptr || (m_pBag == nullptr && member == nullptr)) return;
    std::vector<SEntry> old;
    for (SEntry& e : m_groupItems)
        if (e.m_bSelected) old.push_back(std::move(e));
    m_groupItems.clear();
    m_nHiddenContainers = 0;
    const bool container = m_pStore->GetStoreType() == kContainer;
    if (m_pBag != nullptr) {
        m_pBag->PruneStock();
        for (int n = 0; n < m_pBag->GetStockEntryCount(); ++n) {
            auto item = std::make_unique<CItemInstance>();
            int32_t saleText = -1;
            if (!m_pBag->TakeItem(n, *item, saleText)) continue;
            SEntry e;
            e.m_nIndex = n;
            // Goods from the bag are worth what the store pays less what the bag charges. If the
            // store pays 30 and the bag charges 50, the unit price is -20 and the sale costs the
            // party gold.
            e.m_nUnitPrice = int32_t(m_pStore->GetBuyPrice(*item)) -
                             int32_t(m_pBag->GetSellPrice(*item, m_nCharisma, Reputation() / 10));
            e.m_nTotal = e.m_nUnitPrice;
            e.m_nStockCount = m_pBag->GetStockCount(n);
            e.m_nMaxCount = int32_t(std::min<uint32_t>(e.m_nStockCount, 999));
            const bool critical = (item->GetFlags() & 0x1) != 0 && g_nEngineMode != 3;
            // Three things must hold: the item is not critical outside engine mode 3, the store
            // takes such items, and it pays something for them.
            e.m_bValid = !critical && m_pStore->WillBuyItem(*item) && m_pStore->GetBuyPrice(*item) != 0 ? 1 : 0;
            e.m_pItem = item.get();
            e.m_pOwned = std::move(item);
            // Stock positions may have shifted, so a mark is matched by content: the same
            // resource, usage counts, expiry and flags. Each old mark serves one entry.
            for (SEntry& was : old)
                if (was.m_bSelected && was.m_pItem->GetResRef() == e.m_pItem->GetResRef() &&
                    std::equal(std::begin(was.m_pItem->m_nUsage), std::end(was.m_pItem->m_nUsage),
                               std::begin(e.m_pItem->m_nUsage)) &&
                    was.m_pItem->m_nExpiry == e.m_pItem->m_nExpiry && was.m_pItem->m_dwFlags == e.m_pItem->m_dwFlags) {
                    e.m_bSelected = 1;
                    e.m_nCount = std::min(e.m_nMaxCount, was.m_nCount);
                    was.m_bSelected = 0;
                    break;
                }
            m_groupItems.push_back(std::move(e));
        }
        return;
    }
    const std::vector<int> slots = PackSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        CItemInstance* item = member->GetItemInSlot(slots[i]);
        if (item == nullptr) continue;
        if (container && item->GetItemType() == CCreatureInventory::kItemTypeBag) {
            // Bags are not offered to a container store, yet they still fill pack slots.
            // MarkedWaresFit adds this number to the list size to get the slots in use.
            ++m_nHiddenContainers;
            continue;
        }
        SEntry e;
        e.m_pItem = item;
        e.m_nIndex = int(i);
        e.m_nMaxCount = std::min(std::max(1, int(item->GetMaxStack())), 999);
        e.m_nUnitPrice = e.m_nTotal = int32_t(m_pStore->GetBuyPrice(*item));
        // A critical item (ITM flag bit 0) sells only to a container, to a store with flag bit 15 or
        // in engine mode 3.
        const bool critical = (item->GetFlags() & 0x1) != 0;
        // A bag in the pack is valid even if the store would not buy it. Other goods need the
        // store's consent and, except for a container store, a price other than 0.
        if (container || (m_pStore->GetFlags() & 0x8000) || !critical || g_nEngineMode == 3)
            e.m_bValid = item->GetItemType() == CCreatureInventory::kItemTypeBag ||
                                 (m_pStore->WillBuyItem(*item) && (container || m_pStore->GetBuyPrice(*item) != 0))
                             ? 1
                             : 0;
        else
            e.m_bValid = 0;
        for (SEntry& was : old)
            if (was.m_bSelected && was.m_pItem == item) {
                e.m_bSelected = 1;
                e.m_nCount = std::min(e.m_nMaxCount, was.m_nCount);
                e.m_nTotal = int32_t(int64_t(e.m_nCount) * e.m_nUnitPrice);
                was.m_bSelected = 0;
                break;
            }
        m_groupItems.push_back(std::move(e));
    }
}

// Refreshes everything the panel shows. Both lists are rebuilt first, the totals are computed from
// them, and only then is the script table filled, because the valid flag of each ware depends on
// the store total. Without a script state the lists and totals are still brought up to date.
void CScreenStore::UpdateBuySellPanel() {
    RebuildStoreItems();
    RebuildGroupItems();
    m_nStoreTotal = ComputeStoreTotal();
    m_nGroupTotal = ComputeCartTotal();
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    PushStoreTable(L);
    PushCapacityFields(L);
    const bool controllable = IsSelectedCharacterControllable(m_nSelectedCharacter);
    const int64_t gold = PartyGold();
    const uint32_t flags = m_pStore != nullptr ? m_pStore->GetFlags() : 0;
    lua_newtable(L);
    for (size_t i = 0; i < m_storeItems.size(); ++i) {
        const SEntry& e = m_storeItems[i];
        lua_newtable(L);
        // When the selected character cannot be controlled, each entry is an empty table: the
        // script sees the right number of rows but no contents.
        if (controllable) {
            e.m_pItem->PushItemTable(L);
            lua_setfield(L, -2, "item");
            SetStoreField(L, "stackSize", e.m_pItem->IsStackable() ? StackAmount(*e.m_pItem) : 0);
            SetStoreField(L, "count", e.m_nStockCount);
            // A single unit is reported as 0, so the script gets an amount only from two units
            // upwards.
            SetStoreField(L, "amountSelected", e.m_nCount < 2 ? 0 : e.m_nCount);
            SetStoreField(L, "maxCount", e.m_nMaxCount);
            SetStoreField(L, "value", e.m_nUnitPrice);
            const CTextString name = ItemLabel(*e.m_pItem);
            // A stock count of 0xFFFF is shown without a number; other counts are appended to the
            // name.
            SetStoreTextField(L, "label", e.m_nStockCount == 0xFFFF ? name : CountedLabel(name, e.m_nStockCount));
            SetStoreField(L, "highlight", e.m_bSelected);
            // The gold left after the marked wares must cover this one: with 100 gold and 70
            // marked, a ware of 40 is invalid. The second gold test matters for negative totals
            // with a bag open. With 50 gold, 60 marked and a ware of -20, the first test passes
            // (-10 >= -20) and only the second refuses.
            const bool valid = e.m_bValid && gold - int64_t(m_nStoreTotal) >= e.m_nTotal && gold >= int64_t(m_nStoreTotal) &&
                               (flags & kFlagBuy) && (m_pBag == nullptr || m_pBag->WillBuyItem(*e.m_pItem));
            SetStoreField(L, "valid", valid ? 1 : 0);
        }
        // Lua arrays start at 1, hence the shifted index.
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    lua_setfield(L, -2, "storeItems");
    lua_newtable(L);
    for (size_t i = 0; i < m_groupItems.size(); ++i) {
        const SEntry& e = m_groupItems[i];
        lua_newtable(L);
        if (controllable) {
            e.m_pItem->PushItemTable(L);
            lua_setfield(L, -2, "item");
            SetStoreField(L, "value", int64_t(e.m_nCount) * e.m_nUnitPrice);
            const CTextString name = ItemLabel(*e.m_pItem);
            if (m_pBag != nullptr) {
                SetStoreTextField(L, "label", CountedLabel(name, e.m_nStockCount));
                SetStoreField(L, "numInStock", e.m_nStockCount);
            } else if (e.m_pItem->IsStackable()) {
                SetStoreTextField(L, "label", CountedLabel(name, StackAmount(*e.m_pItem)));
                SetStoreField(L, "numInStock", StackAmount(*e.m_pItem));
            } else {
                SetStoreTextField(L, "label", name);
            }
            SetStoreField(L, "highlight", e.m_bSelected);
            SetStoreField(L, "valid", e.m_bValid && (flags & kFlagSell) ? 1 : 0);
            if (e.m_nCount >= 2) SetStoreField(L, "count", e.m_nCount);
        }
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    lua_setfield(L, -2, "groupItems");
    // Takes the store table off again, which balances PushStoreTable.
    lua_pop(L, 1);
}

// ---- buying ----

// The marked wares fit: the bag's room in units, else the pack's free slots (a stackable ware
// that joins a stack of the same item already there needs none).
bool CScreenStore::MarkedWaresFit(bool onlyOne) const {
    const CGameSprite* member = GetSelectedMember();
    if (m_pBag == nullptr && member == nullptr) return false;
    const std::vector<int> slots = PackSlots();
    const bool container = m_pStore->GetStoreType() == kContainer;
    uint64_t needed = 0;
    bool joins = false;
    int marked = 0;
    for (const SEntry& e : m_storeItems) {
        if (!e.m_bSelected) continue;
        ++marked;
        const CItemInstance& ware = *e.m_pItem;
        const uint32_t maxStack = std::max<uint32_t>(ware.GetMaxStack(), 1);
        if (m_pBag != nullptr) {
            // A bag is filled by pieces, not slots: 3 units of a ware with 20 pieces each need 60.
            needed += uint64_t(e.m_nCount) * (ware.IsStackable() ? StackAmount(ware) : 1);
            continue;
        }
        if (!container && ware.IsStackable()) {
            bool found = false;
            for (int slot : slots) {
                const CItemInstance* held = member->GetItemInSlot(slot);
                if (held != nullptr && held->GetResRef() == ware.GetResRef() &&
                    StackAmount(*held) + StackAmount(ware) <= maxStack)
                    found = true;
            }
            // A ware that can join a stack needs no slot, but joins records that something is
            // marked; otherwise a purchase made up only of such wares would look empty below.
            if (found) {
                joins = true;
                continue;
            }
        }
        // Rounds up to whole stacks: 45 units at a maximum of 20 give (45 + 19) / 20 = 3 slots. A
        // ware that does not stack needs one slot per unit.
        needed += ware.IsStackable() ? (uint64_t(e.m_nCount) + maxStack - 1) / maxStack : uint64_t(e.m_nCount);
    }
    // Stealing passes onlyOne, so it is possible only with exactly one marked entry.
    if (onlyOne && marked != 1) return false;
    if (needed == 0 && !joins) return false;
    if (m_pBag != nullptr)
        return m_pBag->GetCapacity() == 0 || uint64_t(m_pBag->GetCapacity()) >= m_pBag->GetTotalStock() + needed;
    // The listed goods and the hidden bags together are the occupied slots, so the group list must
    // be current. With 16 slots, 13 goods and 1 hidden bag, 2 more slots fit and 3 do not.
    return uint64_t(slots.size()) >= uint64_t(m_groupItems.size()) + uint64_t(m_nHiddenContainers) + needed;
}

bool CScreenStore::IsBuyItemButtonClickable() const {
    if (m_pStore == nullptr || !(m_pStore->GetFlags() & kFlagBuy)) return false;
    // The flags are seen from the customer's side: kFlagBuy lets goods out of a shop and kFlagSell
    // lets them in. Moving wares into the bag therefore needs the bag's kFlagSell.
    if (m_pBag != nullptr && !(m_pBag->GetFlags() & kFlagSell)) return false;
    return MarkedWaresFit(false);
}

// Moves the marked wares unit by unit into the open bag or the pack. The price is deducted from a
// local gold value only after a unit has really moved, and the party's purse is changed once at
// the end by the difference. A unit that cannot be placed ends its entry, and the units before it
// stay bought.
void CScreenStore::OnBuyItemButtonClick() {
    if (!IsBuyItemButtonClickable()) return;
    CVelGame* game = Game();
    if (game == nullptr) return;
    if (RefusedForGold(m_nStoreTotal, kTextBuyGold)) return;
    CGameSprite* member = GetSelectedMember();
    const int64_t before = PartyGold();
    int64_t gold = before;
    CItemInstance* firstBought = nullptr;
    std::unique_ptr<CItemInstance> soundOf;
    for (SEntry& e : m_storeItems) {
        // An entry whose unit price exceeds the gold left is passed over and keeps its mark.
        if (!e.m_bSelected || e.m_nUnitPrice > gold) continue;
        for (int32_t unit = 0; unit < e.m_nCount; ++unit) {
            auto copy = std::make_unique<CItemInstance>();
            int32_t saleText = -1;
            // TakeItem only fills the copy; MarkStockItem takes the unit out of the stock. A place
            // in the pack is found between the two, so a full pack leaves the stock unchanged.
            if (!m_pStore->TakeItem(e.m_nIndex, *copy, saleText)) break;
            if (m_pBag != nullptr) {
                if (!m_pStore->MarkStockItem(e.m_nIndex, false)) break;
                m_pBag->AddItem(*copy);
                NoteStoreAdd(*m_pBag, *copy);
                NoteStoreRemove(*m_pStore, *copy, copy->m_dwFlags, false);
            } else {
                int slot = game->FindEmptyInventorySlot(m_nSelectedCharacter);
                CItemInstance* stack = nullptr;
                // Joining a stack is tried only when no slot is empty. As long as there is a free
                // slot, each unit goes into a slot of its own.
                if (slot < 0 && copy->IsStackable()) {
                    for (int s : PackSlots()) {
                        CItemInstance* held = member->GetItemInSlot(s);
                        if (held != nullptr && held->GetResRef() == copy->GetResRef() &&
                            StackAmount(*held) + StackAmount(*copy) <= copy->GetMaxStack()) {
                            stack = held;
                            break;
                        }
                    }
                }
                if (slot < 0 && stack == nullptr) break;
                if (!m_pStore->MarkStockItem(e.m_nIndex, false)) break;
                NoteStoreRemove(*m_pStore, *copy, copy->m_dwFlags, true);
                if (stack != nullptr) {
                    stack->m_nUsage[0] = uint16_t(StackAmount(*stack) + StackAmount(*copy));
                    // The pieces have been added to the held stack, so the copy would be destroyed
                    // here. The first one is kept alive for the drop sound after the loop.
                    if (soundOf == nullptr) {
                        soundOf = std::move(copy);
                        firstBought = soundOf.get();
                    }
                } else {
                    member->m_inventory[slot] = std::move(copy);
                    if (firstBought == nullptr) firstBought = member->GetItemInSlot(slot);
                }
            }
            gold -= e.m_nUnitPrice;
        }
        e.m_bSelected = 0;
        e.m_nCount = 1;
    }
    if (gold != before) game->AddPartyGold(int32_t(gold - before));
    if (firstBought != nullptr) CScreenInventory::PlayItemDropSound(*firstBought);
    m_nStoreTotal = 0;
    UpdateBuySellPanel();
}

// ---- selling ----

bool CScreenStore::IsSellItemButtonClickable() const {
    if (m_pStore == nullptr || !(m_pStore->GetFlags() & kFlagSell)) return false;
    if (m_pBag != nullptr && !(m_pBag->GetFlags() & kFlagBuy)) return false;
    uint64_t units = 0;
    for (const SEntry& e : m_groupItems)
        if (e.m_bSelected) units += uint64_t(e.m_nCount) * StackAmount(*e.m_pItem);
    if (units == 0) return false;
    return m_pStore->GetCapacity() == 0 || uint64_t(m_pStore->GetCapacity()) >= m_pStore->GetTotalStock() + units;
}

// Moves the marked goods one unit at a time from the bag or the pack into the store. As in buying,
// the gold is summed locally and paid out once at the end.
void CScreenStore::OnSellItemButtonClick() {
    if (!IsSellItemButtonClickable()) return;
    CVelGame* game = Game();
    if (game == nullptr) return;
    // The sign is turned round because a bag sale can have a negative total. A total of -30 asks
    // whether the party can pay 30, while an ordinary sale passes a negative amount.
    if (RefusedForGold(-int64_t(int32_t(m_nGroupTotal)), kTextBuyGold)) return;
    CGameSprite* member = GetSelectedMember();
    const std::vector<int> slots = PackSlots();
    const bool acceptsStolen = (m_pStore->GetFlags() & kFlagStolen) != 0;
    const bool container = m_pStore->GetStoreType() == kContainer;
    int64_t gold = PartyGold();
    const int64_t before = gold;
    bool sold = false, stop = false;
    // The sound is played after the loop, when the sold item may no longer be in the pack, so a
    // copy of the last one is kept.
    CItemInstance lastSold;
    for (SEntry& e : m_groupItems) {
        if (!e.m_bSelected || stop) continue;
        for (int32_t unit = 0; unit < e.m_nCount && !stop; ++unit) {
            if (m_pBag != nullptr) {
                CItemInstance copy;
                int32_t saleText = -1;
                if (!m_pBag->TakeItem(e.m_nIndex, copy, saleText)) break;
                if ((copy.m_dwFlags & kStolen) && !acceptsStolen) {
                    UICallScriptFunction("popupInfo", {kTextStolen});
                    // One refused stolen item ends the whole sale. Units already moved stay sold
                    // and are still paid for, and later entries keep their marks.
                    stop = true;
                    break;
                }
                if (!m_pBag->MarkStockItem(e.m_nIndex, false)) break;
                m_pStore->AddItem(copy);
                NoteStoreAdd(*m_pStore, copy);
                NoteStoreRemove(*m_pBag, copy, copy.m_dwFlags, false);
                lastSold.ConstructCopy(copy);
            } else {
                if (member == nullptr || e.m_nIndex < 0 || size_t(e.m_nIndex) >= slots.size()) break;
                const int slot = slots[size_t(e.m_nIndex)];
                CItemInstance* item = member->GetItemInSlot(slot);
                if (item == nullptr) break;
                // From the pack, a container store takes stolen goods even without kFlagStolen.
                if ((item->m_dwFlags & kStolen) && !acceptsStolen && !container) {
                    UICallScriptFunction("popupInfo", {kTextStolen});
                    stop = true;
                    break;
                }
                CItemInstance copy;
                copy.ConstructCopy(*item);
                // One unit is one piece of a stack: selling 3 out of a stack of 5 adds three
                // single pieces to the store and leaves 2 in the slot.
                if (StackAmount(*item) > 1) {
                    copy.m_nUsage[0] = 1;
                    item->m_nUsage[0] = uint16_t(StackAmount(*item) - 1);
                } else {
                    // The last piece empties the slot. release() clears the slot's pointer at once
                    // and passes the item to the game's deletion queue, so another pass finds no
                    // item and stops.
                    game->QueueObjectForDeletion(member->m_inventory[slot].release());
                }
                m_pStore->AddItem(copy);
                NoteStoreAdd(*m_pStore, copy);
                lastSold.ConstructCopy(copy);
            }
            gold += e.m_nUnitPrice;
            sold = true;
        }
        e.m_bSelected = 0;
        e.m_nCount = 1;
    }
    if (gold != before) game->AddPartyGold(int32_t(gold - before));
    if (sold && container) CScreenInventory::PlayItemDropSound(lastSold);
    else if (sold) PlayInterfaceSound("ACT_03D");
    m_nGroupTotal = 0;
    UpdateBuySellPanel();
}

// ---- stealing ----

bool CScreenStore::IsStealItemButtonClickable() const {
    return m_pStore != nullptr && CanSelectedCharacterSteal() && IsCharacterSelectable(m_nSelectedCharacter) &&
           MarkedWaresFit(true);
}

// Tries to steal one unit of the single marked ware, whatever count is set on it. A failed roll
// ends the visit through CaughtStealing; otherwise the panel is rebuilt.
void CScreenStore::OnStealItemButtonClick() {
    if (!IsStealItemButtonClickable()) return;
    CVelGame* game = Game();
    CGameSprite* thief = GetSelectedMember();
    if (game == nullptr || thief == nullptr) return;
    if (g_nEngineMode != 3) PlayInterfaceSound("GAM_36");
    const int32_t skill = thief->GetActiveStats().GetStat(29);
    const int32_t failure = m_pStore->GetStealFailure();
    // A skill of 80 against a failure value of 50 gives a chance of 30, so rolls up to 30 succeed.
    // A failure value of 100 rules success out whatever the skill, as does a skill below the
    // failure value.
    const int32_t chance = skill < failure || failure == 100 ? 0 : skill - failure;
    bool stolen = false;
    for (SEntry& e : m_storeItems) {
        if (!e.m_bSelected) continue;
        const int roll = EngineRand() % 100 + 1;
        if (roll > chance) {
            CaughtStealing(*thief);
            // The panel is not refreshed here, since CaughtStealing has already closed the store.
            return;
        }
        const int slot = game->FindEmptyInventorySlot(m_nSelectedCharacter);
        // A theft always needs an empty slot; unlike a purchase, it does not join a held stack.
        if (slot < 0) break;
        auto copy = std::make_unique<CItemInstance>();
        int32_t saleText = -1;
        if (!m_pStore->TakeItem(e.m_nIndex, *copy, saleText) || !m_pStore->MarkStockItem(e.m_nIndex, false)) break;
        // The other machines find the ware by its flags before the theft.
        NoteStoreRemove(*m_pStore, *copy, copy->m_dwFlags, true);
        copy->m_dwFlags |= kStolen;
        thief->m_inventory[slot] = std::move(copy);
        e.m_bSelected = 0;
        stolen = true;
        break;
    }
    if (stolen && g_nEngineMode == 3) {
        PlayInterfaceSound("SPE_01A");
        UISetScriptInt("showSuccessfulStealFeedback", 1);
    }
    UpdateBuySellPanel();
}

// Caught: the proprietor hears of it, the store serves nobody any more and the visit ends.
void CScreenStore::CaughtStealing(CGameSprite& thief) {
    CGameSprite* proprietor = GetProprietor();
    if (proprietor != nullptr) {
        if (g_nEngineMode == 3) {
            PlayFeedbackLineSound(thief, kFeedbackCaughtStealing);
            thief.SendTriggerToObject(kTriggerCaughtMode3, 0, proprietor->m_id);
        }
        // This trigger is sent in all engine modes, so in mode 3 the proprietor receives both, the
        // mode's own one first.
        thief.SendTriggerToObject(kTriggerCaught, 0, proprietor->m_id);
        proprietor->m_bTalkable = 0;
    }
    // With all flags cleared, the tests for kFlagBuy and kFlagSell fail, which turns off both
    // trading buttons.
    m_pStore->SetHeader(store_file::kFlags, 0);
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world != nullptr) {
        // The world screen is made active before the store is closed, and only if this screen is
        // the active one.
        if (g_pVastelHollin->GetActiveEngine() == this) g_pVastelHollin->SelectEngine(world);
        world->CloseStore();
    }
}

// ---- bags ----

void CScreenStore::OpenBag(const CResourceName& bag) {
    if (m_pBag != nullptr || !bag.IsSet()) return;
    m_pBag = std::make_unique<CShop>();
    if (!LoadSessionStore(*m_pBag, bag)) {
        // m_pBag being set is what switches the panel to bag mode, so a failed load must reset it
        // to keep the pack in use.
        m_pBag.reset();
        return;
    }
    for (SEntry& e : m_storeItems) e.m_bSelected = 0;
    for (SEntry& e : m_groupItems) e.m_bSelected = 0;
    // The old entries point into the member's pack, while the bag branch of RebuildGroupItems
    // expects entries with their own copies. Clearing the list keeps the two kinds from mixing.
    m_groupItems.clear();
    UpdateBuySellPanel();
}

// In a multiplayer session the bag is released and save has no effect. Outside one, its contents
// are written back only if save is set; otherwise changes made to it are dropped.
void CScreenStore::CloseBag(bool save) {
    if (m_pBag == nullptr) return;
    if (IsApplicationSessionActive()) {
        ReleaseSessionStore(m_pBag->m_name);
    } else if (save) {
        m_pBag->WriteToResource();
    }
    m_pBag.reset();
    // Its entries owned copies out of the bag.
    m_groupItems.clear();
}

void CScreenStore::OnCloseBagButtonClick() {
    CloseBag(true);
    for (SEntry& e : m_groupItems) e.m_bSelected = 0;
    // With m_pBag gone, this rebuild fills the customer's side from the pack again and prices the
    // wares without the bag.
    UpdateBuySellPanel();
}
