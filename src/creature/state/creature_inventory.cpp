/*
 * Converts a creature's inventory between live items in numbered slots and the item records and
 * slot table of a creature file. Unmarshal puts down default fists, builds and equips the stored
 * items, resolves the selected weapon, hands out treasure and finally settles the fist; Marshal
 * walks the slot groups to write it all back. The rule book maps groups and positions to slots and
 * file positions, so it must be present for either to do its work. Each slot owns its item, so
 * moving an item empties the slot it came from.
 */
#include "creature/state/creature_inventory.h"

#include <algorithm>

#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/app/vastel_hollin.h"
#include "creature/records/creature_file_header.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "resources/text/text_table.h"
#include "rules/duskmantle.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/stored_item_record.h"
#include "screens/panels/screen_inventory.h"

namespace {

// Default fists in engine mode 3 by companion index + 1: the first two for creatures that are no
// companion, then one per companion.
constexpr const char* kCompanionFists[9] = {"FIST",     "FIST",     "CMPFIST2", "CMPFIST3", "CMPFIST4",
                                            "CMPFIST5", "CMPFIST6", "CMPFIST7", "CMPFIST8"};

// Gives -1 for a null owner, the same value the callers treat as no companion.
int CompanionIndexOf(const CGameSprite* owner) {
    return owner != nullptr ? CDuskmantle::GetCompanionIndex(owner->m_scriptName.c_str()) : -1;
}

bool InMultiplayerGame() {
    return g_pHollin != nullptr && g_pHollin->IsMultiplayer();
}

CScreenInventory* InventoryScreen() {
    return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineInventory() : nullptr;
}

std::unique_ptr<CItemInstance> BuildItem(const CStoredItemRecord& r) {
    auto item = std::make_unique<CItemInstance>();
    item->ConstructFromRecord(r.m_name, r.m_nUsage[0], r.m_nUsage[1], r.m_nUsage[2], r.m_nExpiry, r.m_dwFlags);
    // A record that yields no resource name produces no item, so callers must expect null.
    if (!item->GetResRef().IsSet()) return nullptr;
    return item;
}

// Each row of a treasure table is one item: name, three usages and expiry ("%hd"), flags ("%d").
void ExpandTreasureTable(const CResourceName& name, std::vector<std::unique_ptr<CItemInstance>>& out) {
    CTextTable table;
    table.Load(std::string(name.View()).c_str());
    for (int row = 0; row < table.GetRowCount(); ++row) {
        CStoredItemRecord r;
        r.m_name = CResourceName(table.GetAtIndex(0, row));
        // Narrowed through a signed 16-bit value, so -1 in the table becomes 0xFFFF.
        for (int i = 0; i < 3; ++i) r.m_nUsage[i] = uint16_t(int16_t(table.GetIntAt(1 + i, row)));
        r.m_nExpiry = uint16_t(int16_t(table.GetIntAt(4, row)));
        r.m_dwFlags = uint32_t(table.GetIntAt(5, row));
        // Rows that yield no item are passed over, so the result may be shorter than the table.
        if (auto item = BuildItem(r)) out.push_back(std::move(item));
    }
}

}  // namespace

// The number of slots is fixed here; a zero or negative count gives an inventory without slots.
CCreatureInventory::CCreatureInventory(int slotCount) : m_items(size_t(slotCount > 0 ? slotCount : 0)) {}

CCreatureInventory::~CCreatureInventory() { Clear(0); }

// Frees the items but keeps the slots themselves and the weapon selection.
void CCreatureInventory::Clear(int) {
    for (std::unique_ptr<CItemInstance>& item : m_items) item.reset();
    m_pCursorItem.reset();
}

const CRuleBook* CCreatureInventory::Rules() const {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr ? &game->GetRuleBook() : nullptr;
}

// Gives -1 when there is no rule book or the fist group has no slots, so callers test the result
// with IsSlot before indexing.
int CCreatureInventory::FistSlot() const {
    const CRuleBook* rules = Rules();
    return rules != nullptr && rules->GetItemSlotCount(kGroupFists) > 0 ? rules->GetItemSlot(kGroupFists, 0) : -1;
}

std::unique_ptr<CItemInstance> CCreatureInventory::NewFist() const {
    const char* name = "FIST";
    // The index is shifted by one so that -1 lands on entry 0; companion 1 takes entry 2,
    // CMPFIST2. The clamp keeps any other index inside the nine entries.
    if (g_nEngineMode == 3) name = kCompanionFists[std::clamp(CompanionIndexOf(m_pOwner) + 1, 0, 8)];
    auto fist = std::make_unique<CItemInstance>();
    fist->ConstructFromRecord(CResourceName(name), 0, 0, 0, 0, 0);
    return fist;
}

void CCreatureInventory::SelectFist() {
    m_selectedWeaponSlot = int16_t(FistSlot());
    m_selectedAbility = 0;
}

void CCreatureInventory::PlaceDefaultFists(CGameSprite& owner) {
    const CRuleBook* rules = Rules();
    if (rules == nullptr) return;
    // Class 20 has its fists set by the creature itself, so the loop below is skipped.
    if (owner.m_storedSpecifier.GetClass() == 20) {
        owner.SetMonkFists();
        return;
    }
    for (int i = 0; i < rules->GetItemSlotCount(kGroupFists); ++i)
        if (const int slot = rules->GetItemSlot(kGroupFists, i); IsSlot(slot)) m_items[size_t(slot)] = NewFist();
}

// Turns the stored selection into a slot number, or -1 when it names none. Non-negative values are
// positions in the weapon group and negative ones lead to the quiver, apart from two special
// values tested first.
int CCreatureInventory::DecodeSelectedWeapon(uint16_t stored) const {
    const CRuleBook* rules = Rules();
    if (rules == nullptr) return -1;
    if (stored == kSelectedFist) return FistSlot();
    // Tested before the signed reading below, where 0xFFFF would be -1 and fall into the quiver
    // branch.
    if (stored == 0xFFFF) {
        for (int i = 0; i < rules->GetItemSlotCount(kGroupOverrideWeapons); ++i)
            if (const int slot = rules->GetItemSlot(kGroupOverrideWeapons, i); IsSlot(slot) && m_items[size_t(slot)])
                return rules->GetItemSlot(kGroupOverrideWeapons, 0);
        return FistSlot();
    }
    const int16_t v = int16_t(stored);
    if (v >= 0) return rules->GetItemSlotCount(kGroupWeapons) > 0 ? rules->GetItemSlot(kGroupWeapons, v) : -1;
    if (rules->GetItemSlotCount(kGroupQuiver) == 0) return -1;
    int position = 0;
    if (g_nEngineMode == 3) {
        // Counts down from -1: a stored 0xFFFE is -2 and gives quiver position 1.
        position = -1 - v;
    } else {
        // Here the value is a slot distance from the first weapon slot. If the weapons began at
        // slot 35 and the quiver at 11, a stored -23 would give -23 + 35 - 11 = 1.
        position = int16_t(v + rules->GetItemSlot(kGroupWeapons, 0) - rules->GetItemSlot(kGroupQuiver, 0));
    }
    // A position below the quiver names no slot.
    if (position < 0) return -1;
    return rules->GetItemSlot(kGroupQuiver, position);
}

uint16_t CCreatureInventory::EncodeSelectedWeapon() const {
    const CRuleBook* rules = Rules();
    if (rules == nullptr) return kSelectedFist;
    const int slot = m_selectedWeaponSlot;
    if (rules->FindItemSlotPosition(kGroupFists, slot) >= 0) {
        if (g_nEngineMode != 3) return kSelectedFist;
        const int32_t position = rules->FindItemSlotPosition(kGroupFists, 0);
        return position >= 0 ? uint16_t(position) : 0xFFFF;
    }
    if (const int32_t position = rules->FindItemSlotPosition(kGroupWeapons, slot); position >= 0) return uint16_t(position);
    // Any slot outside the weapons and the quiver is stored as -1, which names group 13's first.
    const int32_t quiver = rules->FindItemSlotPosition(kGroupQuiver, slot);
    // Quiver positions count down from 0xFFFF: position 2 is stored as 0xFFFD, which reads as -3.
    return quiver >= 0 ? uint16_t(0xFFFF - quiver) : 0xFFFF;
}

// Fills the slots from a file's records. The order of the steps matters: fists first so stored
// items can replace them, the selection after the items it refers to, and treasure after the slots
// it must not overwrite.
void CCreatureInventory::Unmarshal(const CCreatureItemSlotTable& table, std::span<const CStoredItemRecord> items,
                                   CGameSprite& owner, bool firstIsCursorItem) {
    const CRuleBook* rules = Rules();
    if (rules == nullptr) return;
    // A file without items still gets fists and a valid selection. An owner set earlier is kept in
    // this case, while the normal path replaces it.
    if (items.empty()) {
        m_pOwner = m_pOwner != nullptr ? m_pOwner : &owner;
        PlaceDefaultFists(owner);
        SelectFist();
        return;
    }
    m_pOwner = &owner;
    PlaceDefaultFists(owner);
    // The first record is then the item held on the cursor. It goes to the inventory in a
    // multiplayer game and to the inventory screen otherwise; with no screen it is freed.
    if (firstIsCursorItem) {
        if (auto cursor = BuildItem(items[0])) {
            if (InMultiplayerGame()) {
                m_pCursorItem = std::move(cursor);
            } else if (CScreenInventory* screen = InventoryScreen()) {
                screen->m_pTempItem = std::move(cursor);
            }
        }
    }

    const int companion = CompanionIndexOf(&owner);
    std::vector<std::unique_ptr<CItemInstance>> treasure;
    // Remembers which slots have had Equip called, so the selected weapon and its launcher are not
    // equipped a second time further down.
    std::vector<bool> equipped(m_items.size(), false);
    for (int slot = 0; slot < GetSlotCount(); ++slot) {
        const int group = rules->GetItemSlotGroup(slot);
        if (group >= CRuleBook::kItemSlotGroupCount) continue;
        // The file has its own slot order: the rule book's key turns group and position into an
        // index in the stored table.
        const int32_t filePosition = rules->GetItemSlotKey(group, rules->FindItemSlotPosition(group, slot));
        // A slot stored beyond the file's table is empty.
        if (filePosition < 0 || size_t(filePosition) >= table.m_entries.size()) continue;
        const uint16_t entry = table.m_entries[size_t(filePosition)];
        // An empty entry or one beyond the records leaves the slot as it is, so a default fist
        // placed earlier survives.
        if (entry == CCreatureItemSlotTable::kEmpty || entry >= items.size()) continue;
        const CStoredItemRecord& record = items[entry];
        if (group == kGroupQuickItems || group == kGroupBackpack || group == kGroupOverrideWeapons) {
            if (record.m_name.StartsWith("T2")) {
                // Collected now and handed out after the loop, because slots still to be read may
                // be filled by later entries.
                ExpandTreasureTable(record.m_name, treasure);
                m_items[size_t(slot)].reset();
            } else {
                m_items[size_t(slot)] = BuildItem(record);
            }
            continue;
        }
        m_items[size_t(slot)] = BuildItem(record);
        if (!m_items[size_t(slot)]) continue;
        // Items in the remaining groups take effect at once. Weapons wait, since only the selected
        // one is equipped below.
        if (group != kGroupWeapons) {
            m_items[size_t(slot)]->Equip(owner, slot, false);
            equipped[size_t(slot)] = true;
        } else if (g_nEngineMode == 3 && companion == 7) {
            // For companion 7 the stored weapon becomes the fist and the weapon slot is emptied;
            // Marshal writes the fist back to the first weapon slot.
            if (const int fist = FistSlot(); IsSlot(fist)) m_items[size_t(fist)] = std::move(m_items[size_t(slot)]);
            m_items[size_t(slot)].reset();
        }
    }

    const int selected = DecodeSelectedWeapon(table.m_selectedWeapon);
    const CItemInstance* chosen = IsSlot(selected) ? m_items[size_t(selected)].get() : nullptr;
    // The selection holds only if its slot is filled and the item has that ability: with two
    // abilities, a stored 2 falls back to the fist.
    if (chosen != nullptr && table.m_selectedAbility < chosen->GetAbilityCount()) {
        m_selectedWeaponSlot = int16_t(selected);
        m_selectedAbility = int16_t(table.m_selectedAbility);
    } else {
        SelectFist();
    }
    if (IsSlot(m_selectedWeaponSlot) && m_items[size_t(m_selectedWeaponSlot)]) {
        CItemInstance& weapon = *m_items[size_t(m_selectedWeaponSlot)];
        // The launcher its ability shoots from goes on first, unless it went on with its group.
        if (const uint8_t* record = weapon.GetAbility(m_selectedAbility)) {
            const CItemAbility ability = CItemAbility::FromBytes(record);
            int launcherSlot = -1;
            if (CItemInstance* launcher = owner.GetLauncher(&ability, launcherSlot);
                launcher != nullptr && !equipped[size_t(launcherSlot)]) {
                launcher->Equip(owner, launcherSlot, false);
                equipped[size_t(launcherSlot)] = true;
            }
        }
        if (!equipped[size_t(m_selectedWeaponSlot)]) weapon.Equip(owner, m_selectedWeaponSlot, false);
    }

    // Each item takes the first free slot, trying quick items, then the backpack, then the
    // override weapons. One that finds no room is freed with the list on return.
    for (std::unique_ptr<CItemInstance>& item : treasure) {
        for (int group : {kGroupQuickItems, kGroupBackpack, kGroupOverrideWeapons}) {
            // The move leaves item null, which ends this loop and, through the test below, the
            // search of further groups.
            for (int i = 0; item && i < rules->GetItemSlotCount(group); ++i)
                if (const int slot = rules->GetItemSlot(group, i); IsSlot(slot) && !m_items[size_t(slot)])
                    m_items[size_t(slot)] = std::move(item);
            if (!item) break;
        }
    }

    // In engine mode 3 a creature that is no companion keeps the fist it has by now.
    if (g_nEngineMode == 3 && companion == -1) return;
    const int fist = FistSlot();
    const int first13 =
        rules->GetItemSlotCount(kGroupOverrideWeapons) > 0 ? rules->GetItemSlot(kGroupOverrideWeapons, 0) : -1;
    if (!IsSlot(fist)) return;
    if (IsSlot(first13) && m_items[size_t(first13)]) {
        // Frees the fist that was there and leaves the override slot empty.
        m_items[size_t(fist)] = std::move(m_items[size_t(first13)]);
        // The selection follows the item it named.
        if (m_selectedWeaponSlot == first13) m_selectedWeaponSlot = int16_t(fist);
    } else {
        m_items[size_t(fist)] = NewFist();
        SelectFist();
    }
}

// Writes the slots as records and fills the table with their indexes. The caller must size the
// table's entries beforehand: they are reset here but never resized.
void CCreatureInventory::Marshal(CCreatureItemSlotTable& table, std::vector<CStoredItemRecord>& items, bool saving,
                                 const CItemInstance* cursorItem) {
    items.clear();
    std::fill(table.m_entries.begin(), table.m_entries.end(), CCreatureItemSlotTable::kEmpty);
    table.m_selectedWeapon = kSelectedFist;
    table.m_selectedAbility = 0;
    const CRuleBook* rules = Rules();

    // What each slot writes. Engine mode 3 writes the fist at group 13's first file position; the
    // items themselves stay where they are.
    std::vector<const CItemInstance*> written(m_items.size());
    // Plain pointers to items the slots still own, so a slot can be written with another slot's
    // item without moving anything.
    for (size_t i = 0; i < m_items.size(); ++i) written[i] = m_items[i].get();
    const int fist = FistSlot();
    if (g_nEngineMode == 3 && rules != nullptr && IsSlot(fist)) {
        if (rules->GetItemSlotCount(kGroupOverrideWeapons) > 0)
            if (const int slot = rules->GetItemSlot(kGroupOverrideWeapons, 0); IsSlot(slot))
                written[size_t(slot)] = m_items[size_t(fist)].get();
        if (CompanionIndexOf(m_pOwner) == 7 && rules->GetItemSlotCount(kGroupWeapons) > 0)
            if (const int slot = rules->GetItemSlot(kGroupWeapons, 0); IsSlot(slot))
                written[size_t(slot)] = m_items[size_t(fist)].get();
    }

    // The cursor item goes first, where Unmarshal looks for it, so slot items then start at index
    // 1.
    if (cursorItem != nullptr) items.push_back(cursorItem->ToStoredRecord());
    // Without a rule book the table stays all empty with the fist selected, and at most the cursor
    // item is written.
    if (rules == nullptr) return;
    for (int group = 0; group < CRuleBook::kItemSlotGroupCount; ++group) {
        for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
            const int slot = rules->GetItemSlot(group, i);
            const int32_t filePosition = rules->GetItemSlotKey(group, i);
            if (!IsSlot(slot) || written[size_t(slot)] == nullptr) continue;
            // A slot whose file position lies outside the table is not written, and no record is
            // added for it.
            if (filePosition < 0 || size_t(filePosition) >= table.m_entries.size()) continue;
            // Bags are written only when saving.
            if (!saving && written[size_t(slot)]->GetItemType() == kItemTypeBag) continue;
            // The index is taken before the record is appended, so it names the record added next.
            table.m_entries[size_t(filePosition)] = uint16_t(items.size());
            items.push_back(written[size_t(slot)]->ToStoredRecord());
        }
    }
    table.m_selectedWeapon = EncodeSelectedWeapon();
    const bool fistSelected = rules->FindItemSlotPosition(kGroupFists, m_selectedWeaponSlot) >= 0;
    // Outside engine mode 3 a selected fist is stored with ability 0, whatever ability is current.
    table.m_selectedAbility = fistSelected && g_nEngineMode != 3 ? 0 : uint16_t(m_selectedAbility);
}
