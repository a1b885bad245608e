// Item-slot groups and the small item tables: item-type sounds and slots, item-use rules, excluded
// items, random treasure, special items, steal slots and store prices.
#include <algorithm>
#include <cstdint>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "rules/rule_book.h"
#include "media/sound/sound_sample.h"
#include "rules/item_instance.h"
#include "rules/table_values.h"

namespace {

// Entry index limited to the group's entries; -1 for a group without entries (or no group).
int32_t EntryOf(const ItemSlotGroup* group, const std::vector<int32_t>& values, int index) {
    // The limits come from group->count, not from the list's own size, so a list passed in must
    // hold at least count entries. With three entries, index 7 reads entry 2 and index -4 reads
    // entry 0.
    if (!group || group->count == 0) return -1;
    if (index > group->count - 1) index = group->count - 1;
    if (index < 0) index = 0;
    return values[size_t(index)];
}

}  // namespace

// ---- item-slot groups ----

int32_t CRuleBook::GetItemSlotCount(int group) const {
    // The same value is what GetItemSlotGroup returns for a slot in no group, so passing such a
    // result on gives the overall total, not 0.
    if (group == kAllItemSlotGroups) return m_nItemSlotTotal;
    return group >= 0 && group < kItemSlotGroupCount ? m_itemSlotGroups[group].count : 0;
}

int32_t CRuleBook::GetItemSlot(int group, int index) const {
    const ItemSlotGroup* g = group >= 0 && group < kItemSlotGroupCount ? &m_itemSlotGroups[group] : nullptr;
    // The empty list for a missing group is not read: EntryOf returns -1 on the null group first.
    return EntryOf(g, g ? g->slots : std::vector<int32_t>(), index);
}

int32_t CRuleBook::GetItemSlotAltIndex(int group, int index) const {
    const ItemSlotGroup* g = group >= 0 && group < kItemSlotGroupCount ? &m_itemSlotGroups[group] : nullptr;
    return EntryOf(g, g ? g->altIndexes : std::vector<int32_t>(), index);
}

int32_t CRuleBook::GetItemSlotKey(int group, int index) const {
    const ItemSlotGroup* g = group >= 0 && group < kItemSlotGroupCount ? &m_itemSlotGroups[group] : nullptr;
    return EntryOf(g, g ? g->keys : std::vector<int32_t>(), index);
}

// Groups are searched upward, so a slot listed in several belongs to the lowest of them.
int CRuleBook::GetItemSlotGroup(int32_t slot) const {
    for (int g = 0; g < kItemSlotGroupCount; ++g)
        if (FindItemSlotPosition(g, slot) >= 0) return g;
    return kAllItemSlotGroups;
}

// The position also indexes the group's altIndexes and keys, which run parallel to slots. A slot
// listed twice in the group gives its first position.
int32_t CRuleBook::FindItemSlotPosition(int group, int32_t slot) const {
    if (group < 0 || group >= kItemSlotGroupCount) return -1;
    const ItemSlotGroup& g = m_itemSlotGroups[group];
    for (int32_t i = 0; i < g.count; ++i)
        if (g.slots[size_t(i)] == slot) return i;
    return -1;
}

int32_t CRuleBook::GetItemSlotAltIndexOf(int32_t slot) const {
    // Searched from the last group down, the reverse of GetItemSlotGroup. For a slot in two groups
    // this takes the alternate index of the higher one, while GetItemSlotKeyOf takes the key of
    // the lower.
    for (int g = kItemSlotGroupCount - 1; g >= 0; --g) {
        const int32_t i = FindItemSlotPosition(g, slot);
        if (i >= 0) return m_itemSlotGroups[g].altIndexes[size_t(i)];
    }
    return -1;
}

int32_t CRuleBook::GetItemSlotKeyOf(int32_t slot) const {
    const int g = GetItemSlotGroup(slot);
    if (g == kAllItemSlotGroups) return -1;
    // GetItemSlotGroup has just found the slot in this group, so the position cannot be -1 here.
    return m_itemSlotGroups[g].keys[size_t(FindItemSlotPosition(g, slot))];
}

// A negative order matches nothing, even a group that stores the same negative number.
int CRuleBook::GetItemSlotGroupByOrder(int32_t order) const {
    for (int g = 0; g < kItemSlotGroupCount; ++g)
        if (m_itemSlotGroups[g].order == order && order >= 0) return g;
    return kAllItemSlotGroups;
}

// ---- item tables ----

CResourceName CRuleBook::GetItemDropSound(const CItemInstance& item) const {
    // In engine mode 3 a sound set on the item itself wins; otherwise the row of the item's type
    // decides.
    if (g_nEngineMode == 3 && item.GetDropSound().GetResourceName().IsSet()) return item.GetDropSound().GetResourceName();
    return CResourceName(m_tabITEMTYPE.GetAt("DROPSOUND", DecimalText(item.GetItemType())));
}

CResourceName CRuleBook::GetItemTakeSound(const CItemInstance& item) const {
    if (g_nEngineMode == 3 && item.GetTakeSound().GetResourceName().IsSet()) return item.GetTakeSound().GetResourceName();
    return CResourceName(m_tabITEMTYPE.GetAt("TAKESOUND", DecimalText(item.GetItemType())));
}

int32_t CRuleBook::GetItemTypeSlot(int itemType) const {
    return TextToInt(m_tabITEMTYPE.GetAt("SLOT", DecimalText(itemType)));
}

// The column is found by name but the row by position, so callers pass a row index, not a label.
int32_t CRuleBook::GetItemUseFlag(int row) const {
    return TextToInt(m_tabITEM_USE.GetAtIndex(FindColumnIndex(m_tabITEM_USE, "FLAG"), row));
}

int32_t CRuleBook::GetItemUseStrref(int row) const {
    return TextToInt(m_tabITEM_USE.GetAtIndex(FindColumnIndex(m_tabITEM_USE, "STRREF"), row));
}

CTextString CRuleBook::GetItemUseUser(int row) const {
    return m_tabITEM_USE.GetAtIndex(FindColumnIndex(m_tabITEM_USE, "USER"), row);
}

int32_t CRuleBook::IsItemExcluded(const CItemInstance* item) const {
    if (!item) return 0;
    return TextToInt(m_tabitemexcl.GetAt("VALUE", item->GetResRef().GetText()));
}

CTextString CRuleBook::GetFactionName(int faction) const {
    // The table's default text stands for a missing entry, so a cell that spells the default also
    // comes out as an empty name.
    const CTextString name = m_tabFACTIONS.GetAt("NAME", DecimalText(faction));
    return name == m_tabFACTIONS.GetDefault() ? CTextString() : name;
}

CTextString CRuleBook::GetEyeItemName() const {
    const CTextString name = m_tabFACTIONS.GetAt("NAME", "EYE");
    return name == m_tabFACTIONS.GetDefault() ? CTextString() : name;
}

void CRuleBook::ResolveRandomTreasure(CResourceName& name) const {
    const CTextString label = name.GetText();
    int found = -1;
    // The loop runs on after a match, so the last of several rows with the same label wins. With
    // no match, name stays as it was.
    for (int row = 0; row < m_tabRNDTRES.GetRowCount(); ++row)
        if (m_tabRNDTRES.GetRowLabel(row) == label) found = row;
    if (found < 0) return;
    int count = 0;
    // Only the unbroken run of filled cells from column 0 takes part in the draw; cells after the
    // first empty or "*" one are ignored.
    while (count < m_tabRNDTRES.GetColumnCount()) {
        const CTextString cell = m_tabRNDTRES.GetAtIndex(count, found);
        if (cell.IsEmpty() || cell == "*") break;
        ++count;
    }
    // Scales a 15-bit random number to 0 through count - 1. With count 4 and a draw of 20000,
    // 80000 >> 15 picks column 2.
    const int k = (count * (EngineRand() & 0x7FFF)) >> 15;
    name = CResourceName(m_tabRNDTRES.GetAtIndex(k, found));
}

// Returns -1 when no row has the label, and 0 when the first row that has it shares no bit with
// mask.
int32_t CRuleBook::FindItemSpecRow(const CResourceName& name, uint32_t mask) const {
    const CTextString label = name.GetText();
    for (int row = 0; row < m_tabITEMSPEC.GetRowCount(); ++row) {
        if (!(m_tabITEMSPEC.GetRowLabel(row) == label)) continue;
        return (uint32_t(TextToInt(m_tabITEMSPEC.GetAtIndex(0, row))) & mask) ? row : 0;
    }
    return -1;
}

int32_t CRuleBook::GetStealSlotValue(int row) const { return TextToInt(m_tabSLTSTEAL.GetAtIndex(0, row)); }

// Worked wide and signed: modifiers that add up below zero lower the price to nothing instead of
// wrapping into a huge one, and a large product saturates instead of wrapping.
void CRuleBook::ApplyStorePriceModifiers(int charisma, int reputation, uint32_t& price) const {
    // Reputation and charisma count from 1 but table columns from 0, so reputation 1 reads column
    // 0.
    const int64_t r = TextToInt(m_tabREPMODST.GetAtIndex(reputation - 1, 0));
    const int64_t c = TextToInt(m_tabCHRMODST.GetAtIndex(charisma - 1, 0));
    int64_t product = 0;
    // price is not negative, so the sign of r + c alone tells which way the product overflowed.
    if (__builtin_mul_overflow(r + c, int64_t(price), &product)) product = r + c < 0 ? INT64_MIN : INT64_MAX;
    // The modifiers together are a percentage. A sum of 80 on a price of 33 gives 2640 / 100, cut
    // to 26.
    price = uint32_t(std::clamp<int64_t>(product / 100, 0, UINT32_MAX));
}
