/*
 * Finds the inventory slot of a conversable item whose table row names the given dialogue. Slots
 * are searched in ascending order and the first match wins. The answer is -1 when nothing matches,
 * the dialogue is unset or there is no rule book.
 */
#include <string>

#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "resources/text/text_table.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"

int CGameSprite::FindConversableItemSlot(const CResourceName& dialogue) const {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr || !dialogue.IsSet()) return -1;
    const CTextTable& table = rules->m_tabitemDial;
    const CTextString column("FILE");
    for (int slot = 0; slot < m_inventory.GetSlotCount(); ++slot) {
        const CItemInstance* item = m_inventory[slot].get();
        if (item == nullptr || (item->GetFlags() & kItemFlagConversable) == 0) continue;
        const CTextString cell = table.GetAt(column, CTextString(std::string(item->GetResRef().View()).c_str()));
        // A row or column the table lacks answers its default, which names no dialogue.
        if (cell == table.GetDefault()) continue;
        if (CResourceName(cell) == dialogue) return slot;
    }
    return -1;
}
