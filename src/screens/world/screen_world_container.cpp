// The container panel (a chest or a pile opened by a party member) and the quick-loot panel.
#include <algorithm>
#include <memory>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "messages/world/message_container.h"
#include "net/multiplayer_network.h"
#include "resources/text/text_table.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "ui/script_calls/world_script_calls.h"
#include "world/objects/game_container.h"

namespace {

// The item slot group that the panel shows as the backpack; taking, putting back and scrolling all
// use it.
constexpr int kBackpackGroupOfPanel = 12;
constexpr int32_t kInventoryFullText = 0xF0003B;
constexpr uint8_t kBackpackFullLine = 40;
// Together with the icon and the close sound, these are column numbers in CONTAINR; the
// container's type is the row.
constexpr int kContainerOpenSound = 0;
constexpr int kContainerIcon = 1;
constexpr int kContainerCloseSound = 2;

// The type test comes before the cast, so an id that names a creature or other object gives null,
// just like an unknown id.
CGameContainer* FindPanelContainer(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    return object != nullptr && object->GetObjectType() == ObjectKind::kContainer ? static_cast<CGameContainer*>(object)
                                                                                  : nullptr;
}

// A "CONTAINR" cell of the container's kind; "*" and the empty cell name nothing.
CTextString ContainerKindCell(const CVelGame& game, int32_t containerId, int column) {
    const uint16_t type = game.GetContainerTypeById(containerId);
    // 0xFFFF stands for no type. It is tested on its own before the table is read, and a type or
    // column beyond the table also gives an empty text.
    if (type == 0xFFFF) return CTextString();
    const CTextTable& table = game.GetRuleBook().m_tabCONTAINR;
    if (type >= uint16_t(table.GetRowCount()) || column >= table.GetColumnCount()) return CTextString();
    CTextString cell = table.GetAtIndex(column, type);
    if (cell == "*") return CTextString();
    return cell;
}

void PlayContainerKindSound(const CVelGame& game, int32_t containerId, int column) {
    const CTextString sound = ContainerKindCell(game, containerId, column);
    if (!sound.IsEmpty()) PlayInterfaceSound(sound.c_str());
}

void ShowInventoryFull(CScreenWorld& world) {
    world.AddMessageText(CTextString(), FetchString(kInventoryFullText), 0xFFFFFF, 255, -1, 0, 0, 1, 0, -1, 0, 0);
}

// Rounds up so that a partly filled last row counts: 7 items at 3 a row give 3 rows, and 0 items
// give 0. A zero or negative divisor gives 0 rather than dividing.
int CeilDiv(int count, int per) { return per > 0 ? (count + per - 1) / per : 0; }

// Puts the item back into the container at its index, else at the end: never fails here.
void ReturnToContainer(CGameContainer& container, int index, std::unique_ptr<CItemInstance> item) {
    if (index >= 0 && index < int(container.m_items.size()) && container.m_items[size_t(index)] == nullptr)
        container.m_items[size_t(index)] = std::move(item);
    else
        container.SetItem(int(container.m_items.size()), std::move(item));
}

// The backpack slots of the group in group order, up to and with the first empty one: a stack of
// the same name and identified bit whose maximum holds both grows; the taken item is freed. The
// first empty slot (its group position and slot) is reported either way.
struct SStackResult {
    bool m_bJoined = false;
    int m_nEmptyPosition = -1;
    int32_t m_nEmptySlot = -1;
};

// The item is passed by reference and must not be null. It is reset only when it joined a stack;
// otherwise the caller still owns it and must place or return it.
SStackResult JoinStackOrFindEmpty(const CRuleBook& rules, CGameSprite& looter, std::unique_ptr<CItemInstance>& item) {
    SStackResult result;
    const int32_t count = rules.GetItemSlotCount(kBackpackGroupOfPanel);
    for (int32_t position = 0; position < count; ++position) {
        const int32_t slot = rules.GetItemSlot(kBackpackGroupOfPanel, position);
        CItemInstance* held = looter.GetItemInSlot(slot);
        if (held == nullptr) {
            // An empty result can also mean that the slot lies outside the inventory. It is then
            // not reported, and the caller sees -1 and treats the backpack as full.
            if (looter.m_inventory.IsSlot(slot)) {
                result.m_nEmptyPosition = position;
                result.m_nEmptySlot = slot;
            }
            return result;
        }
        // The whole taken stack must fit; it is never split. With a maximum of 20, held 15 and
        // taken 5 join to 20, while taken 6 leaves both as they are and the search goes on.
        const int sum = held->GetUsageCount(0) + item->GetUsageCount(0);
        if (held->GetResRef() == item->GetResRef() && held->IsIdentified() == item->IsIdentified() &&
            held->GetMaxStack() > 1 && int(held->GetMaxStack()) >= sum) {
            held->SetUsageCount(0, sum);
            CScreenInventory::PlayItemMoveSounds(*held);
            // The taken stack lives on in the grown one.
            item.reset();
            result.m_bJoined = true;
            return result;
        }
    }
    return result;
}

// Rows are counted from the size of the item list, so places emptied by taking still count until
// the container is compacted. With 7 entries at 5 a row, rows 0 and 1 exist and row 2 does not.
bool ContainerRowExists(const CVelGame* game, int row) {
    const CGameContainer* container = game != nullptr ? FindPanelContainer(game->m_nOpenContainerId) : nullptr;
    const int count = container != nullptr ? int(container->m_items.size()) : 0;
    return row >= 0 && row < CeilDiv(count, CScreenWorld::ContainerItemsPerRow());
}

bool IsGold(const CItemInstance& item) { return item.GetResRef().EqualsText(CGameContainer::kGoldItem); }

}  // namespace

// Both the row arithmetic and the scroll limits depend on this, so changing it moves the item
// index behind each button.
int CScreenWorld::ContainerItemsPerRow() { return g_nEngineMode == 3 ? 5 : 3; }

int CScreenWorld::GroupRowsPerPage() { return g_nEngineMode == 3 ? 8 : 2; }

// Opens the panel for the container and user already stored in the game; those ids must be set
// first. It refuses during kStateDialogB and while the map is the active screen.
void CScreenWorld::StartContainer() {
    CVelGame* game = Game();
    if (game == nullptr || game->m_nInterfaceState == kStateDialogB) return;
    if (g_pVastelHollin != nullptr && g_pVastelHollin->GetEngineMap() != nullptr &&
        g_pVastelHollin->GetActiveEngine() == static_cast<CWarp*>(g_pVastelHollin->GetEngineMap()))
        return;
    // A second opening over an open panel keeps the hold it already has.
    if (!m_bContainerPanelOpen || !m_bContainerHoldsInterface) {
        // The panel must be visible even when the interface is hidden, so it takes one count of
        // m_nHideSuspendCount. If another holder has already lifted the hiding, it adds its own
        // count, so that holder's release cannot hide the panel. If nothing is hidden or held, no
        // count is taken.
        if (UIIsInterfaceHidden()) {
            ++m_nHideSuspendCount;
            m_bContainerHoldsInterface = 1;
            UnhideInterface();
        } else if (m_nHideSuspendCount > 0) {
            ++m_nHideSuspendCount;
            m_bContainerHoldsInterface = 1;
        }
    }
    // Time stops for as long as the panel is open; StopContainer starts it again.
    game->m_worldTimer.StopTime();
    game->m_bPaused = 1;
    m_nTopContainerRow = 0;
    m_nTopGroupRow = 0;
    PlayContainerKindSound(*game, game->m_nOpenContainerId, kContainerOpenSound);
    const CTextString icon = ContainerKindCell(*game, game->m_nOpenContainerId, kContainerIcon);
    m_nOpenContainerId = game->m_nOpenContainerId;
    if (FindCreatureById(game->m_nContainerUserId) != nullptr) {
        // Opening another container over an open panel changes only the icon, sound and rows.
        // Swapping the menus again would push WORLD_CONTAINER twice.
        if (!m_bContainerPanelOpen) {
            UIPopMenu("WORLD_ACTIONBAR");
            UIPushMenu("WORLD_CONTAINER");
        }
        UISetLootText("containerIcon", icon.c_str());
        m_bContainerPanelOpen = 1;
    }
}

// Undoes StartContainer: time, the stored ids, the interface hold and the menus.
void CScreenWorld::StopContainer() {
    CVelGame* game = Game();
    if (game != nullptr) {
        game->m_worldTimer.StartTime();
        game->m_bPaused = 0;
        if (m_bContainerPanelOpen) {
            // The sound and the compacting both find the container through m_nOpenContainerId, so
            // they must run before the id becomes -1 below. Compacting now closes the gaps left by
            // taken items.
            PlayContainerKindSound(*game, game->m_nOpenContainerId, kContainerCloseSound);
            if (CGameContainer* container = FindPanelContainer(game->m_nOpenContainerId)) container->CompactItems();
        }
        game->m_nContainerUserId = -1;
        game->m_nOpenContainerId = -1;
    }
    // Only a hold that this panel took is given back. The count drops before the hiding is applied
    // again, so the interface hides only if no other holder remains.
    if (m_bContainerHoldsInterface && m_nHideSuspendCount > 0) {
        --m_nHideSuspendCount;
        ApplyInterfaceHiding();
    }
    m_bContainerHoldsInterface = 0;
    m_nOpenContainerId = -1;
    UIPopMenu("WORLD_CONTAINER");
    UIPushMenu("WORLD_ACTIONBAR");
    m_bContainerPanelOpen = 0;
}

// One handler for both halves of the panel: buttons below kContainerButtons take an item out, the
// rest put a backpack item in. In a session the looter must be owned locally.
void CScreenWorld::OnContainerButtonClick(int button) {
    CVelGame* game = Game();
    if (game == nullptr || button < 0 || button >= kPanelButtons) return;
    CGameSprite* looter = FindCreatureById(game->m_nContainerUserId);
    CGameContainer* container = FindPanelContainer(game->m_nOpenContainerId);
    if (looter == nullptr || container == nullptr) return;
    if (IsApplicationSessionActive() && !looter->IsOwnedLocally()) return;
    const CRuleBook& rules = game->GetRuleBook();

    if (button < kContainerButtons) {
        // The button counts from the first visible item: with 3 items a row and top row 2, button
        // 1 means index 7.
        const int index = button + GetTopContainerItem();
        if (container->m_bBusy || container->GetItem(index) == nullptr) return;
        // The move leaves a null entry in the list instead of shortening it, so the indices of the
        // other items do not change.
        std::unique_ptr<CItemInstance> item = std::move(container->m_items[size_t(index)]);
        // Blocks further clicks on this container while the item is in flight. The full-backpack
        // branch below clears it again because it returns before any message is sent.
        container->m_bBusy = 1;
        if (IsGold(*item)) {
            // Gold never needs room: it joins the party's purse.
            CScreenInventory::PlayItemMoveSounds(*item);
            // The amount comes from the usage count, or from the raw usage when that count is not
            // positive.
            game->AddPartyGold(item->GetUsageCount(0) > 0 ? item->GetUsageCount(0) : item->GetRawUsage(0));
            item.reset();
        } else {
            const SStackResult stack = JoinStackOrFindEmpty(rules, *looter, item);
            if (!stack.m_bJoined) {
                if (stack.m_nEmptySlot < 0) {
                    ShowInventoryFull(*this);
                    // Nothing has been stored yet, so the item goes back into the empty entry it
                    // came from and the container looks as before.
                    ReturnToContainer(*container, index, std::move(item));
                    container->m_bBusy = 0;
                    return;
                }
                // The backpack panel shows the slot the item goes to.
                const int rows = GroupRowsPerPage();
                const int p = stack.m_nEmptyPosition;
                // Scrolls only when the target slot is outside the visible rows.
                if (p < kGroupItemsPerRow * m_nTopGroupRow || p > kGroupItemsPerRow * (m_nTopGroupRow + rows) - 1) {
                    const int groupRows = CeilDiv(rules.GetItemSlotCount(kBackpackGroupOfPanel), kGroupItemsPerRow);
                    // The row is held to the last full page, and to 0 when the group has fewer
                    // rows than a page shows.
                    m_nTopGroupRow = std::max(0, std::min(p / kGroupItemsPerRow, groupRows - rows));
                }
                // Played before the move, because the pointer is null afterwards.
                CScreenInventory::PlayItemTakeSound(*item);
                looter->m_inventory[stack.m_nEmptySlot] = std::move(item);
            }
        }
        // Without compacting: the other items keep their places under the player's pointer, and
        // the panel's close compacts the container.
        SendToRouter(new CMessageSetContainerItem(CItemInstance(), CMessageSetContainerItem::kAppend, 0, container->m_id,
                                                  container->m_id));
        return;
    }

    // The button is first reduced by kContainerButtons, then shifted by the scrolled position, to
    // give a place in the backpack group; the rule book turns that into an inventory slot.
    const int32_t slot = rules.GetItemSlot(kBackpackGroupOfPanel, button - kContainerButtons + GetTopGroupItem());
    if (container->m_bBusy || looter->GetItemInSlot(slot) == nullptr) return;
    container->m_bBusy = 1;
    CItemInstance* held = looter->GetItemInSlot(slot);
    // Unequip runs while the item is still in its slot; only then is ownership taken out of the
    // inventory.
    held->Unequip(*looter, slot, true, false);
    std::unique_ptr<CItemInstance> item = std::move(looter->m_inventory[slot]);
    // Looks for the first gap left by a taken item; if there is none, n ends at the list size and
    // the item is appended.
    int n = 0;
    while (n < int(container->m_items.size()) && container->m_items[size_t(n)] != nullptr) ++n;
    const int q = ContainerItemsPerRow();
    // Two rows are visible. With 3 a row and top row 0, indices 0 to 5 show; an item landing at 7
    // makes row 2 the top row.
    if (n < GetTopContainerItem() || n > GetTopContainerItem() + 2 * q - 1) m_nTopContainerRow = n / q;
    CScreenInventory::PlayItemDropSound(*item);
    ReturnToContainer(*container, n, std::move(item));
    // Nothing waits for a refresh here: the next click may follow at once.
    container->m_bBusy = 0;
}

// Takes one item from a pile for the first selected creature, which must also be a party
// character. Unlike the container panel, it needs no open panel and does not use the container's
// busy mark.
void CScreenWorld::OnGroundButtonClick(int index, int32_t pileId, const CResourceName& name) {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const int32_t looterId = game->m_selectedGroup.GetFirstId();
    CGameSprite* looter = FindCreatureById(looterId);
    if (looter == nullptr || game->FindCharacterSlot(looterId) < 0) return;
    CGameContainer* pile = FindPanelContainer(pileId);
    if (pile == nullptr) return;
    CItemInstance* found = pile->GetItem(index);
    // A list read a frame ago may name an item that is no longer there.
    if (found == nullptr || (name.IsSet() && found->GetResRef() != name)) return;
    std::unique_ptr<CItemInstance> item = std::move(pile->m_items[size_t(index)]);
    if (IsGold(*item)) {
        CScreenInventory::PlayItemMoveSounds(*item);
        game->AddPartyGold(item->GetUsageCount(0) > 0 ? item->GetUsageCount(0) : item->GetRawUsage(0));
        item.reset();
        // The purse has taken the gold, so its entry is cleared and the list compacted at once.
        // Later indices shift down, which is why the name check above guards against an outdated
        // list.
        pile->SetItem(index, nullptr);
        pile->CompactItems();
    } else {
        const SStackResult stack = JoinStackOrFindEmpty(game->GetRuleBook(), *looter, item);
        if (!stack.m_bJoined) {
            if (stack.m_nEmptySlot < 0) {
                // The looter's sound set line is played along with the text notice; the container
                // panel shows the text alone.
                SendToRouter(new CMessagePlaySoundSetEntry(kBackpackFullLine, 1, 0, -1, looterId, looterId));
                ShowInventoryFull(*this);
                ReturnToContainer(*pile, index, std::move(item));
            } else {
                CScreenInventory::PlayItemTakeSound(*item);
                looter->m_inventory[stack.m_nEmptySlot] = std::move(item);
            }
        }
    }
    SendToRouter(new CMessageSetContainerItem(CItemInstance(), CMessageSetContainerItem::kAppend, 1, pile->m_id, pile->m_id));
}

int32_t CScreenWorld::GetTopContainerItem() const { return m_nTopContainerRow * ContainerItemsPerRow(); }

// Used for the state of the scroll buttons. It repeats the test of OnContainerScroll and also
// needs the panel open.
bool CScreenWorld::ContainerScrollEnabled(int delta) const {
    return m_bContainerPanelOpen && ContainerRowExists(Game(), m_nTopContainerRow + delta);
}

void CScreenWorld::OnContainerScroll(int delta) {
    // The last existing row may become the top one, so 7 items at 3 a row scroll as far as row 2
    // and show a single item there.
    if (ContainerRowExists(Game(), m_nTopContainerRow + delta)) m_nTopContainerRow += delta;
}

bool CScreenWorld::GroupScrollEnabled(int delta) const {
    if (!m_bContainerPanelOpen) return false;
    const CVelGame* game = Game();
    const int count = game != nullptr ? game->GetRuleBook().GetItemSlotCount(kBackpackGroupOfPanel) : 0;
    const int row = m_nTopGroupRow + delta;
    return row >= 0 && row < CeilDiv(count, GroupRowsPerPage());
}

void CScreenWorld::OnGroupScroll(int delta) {
    const CVelGame* game = Game();
    const int count = game != nullptr ? game->GetRuleBook().GetItemSlotCount(kBackpackGroupOfPanel) : 0;
    const int row = m_nTopGroupRow + delta;
    if (row >= 0 && row < CeilDiv(count, GroupRowsPerPage())) m_nTopGroupRow = row;
}

// The scroll position belongs to the first selected creature, not to the screen, so changing the
// selection changes the list position. The first item of the new step must lie below that
// creature's item count; with a count of 0 even step 0 is refused.
bool CScreenWorld::GroundScrollEnabled(int delta) const {
    const CVelGame* game = Game();
    const CGameSprite* looter = game != nullptr ? FindCreatureById(game->m_selectedGroup.GetFirstId()) : nullptr;
    if (looter == nullptr) return false;
    const int value = looter->m_nGroundScroll + delta;
    return value >= 0 && value * kGroundItemsPerStep < looter->m_nGroundItemCount;
}

void CScreenWorld::OnGroundScroll(int delta) {
    if (!GroundScrollEnabled(delta)) return;
    // The check above has already found a game and a looter, so Game() is not null here.
    if (CGameSprite* looter = FindCreatureById(Game()->m_selectedGroup.GetFirstId())) looter->m_nGroundScroll += delta;
}

// Index of the first item shown on the ground bar, or 0 when nobody is selected.
int32_t CScreenWorld::GetTopGroundItem() const {
    const CVelGame* game = Game();
    const CGameSprite* looter = game != nullptr ? FindCreatureById(game->m_selectedGroup.GetFirstId()) : nullptr;
    return looter != nullptr ? looter->m_nGroundScroll * kGroundItemsPerStep : 0;
}

void CScreenWorld::StartGroundItems() {
    // The script toggle is set before the menu is pushed, so the menu finds it on from the start.
    UISetScriptInt("quickLootToggle", 1);
    UIPushMenu("WORLD_QUICKLOOT");
}
