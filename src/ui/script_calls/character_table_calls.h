#pragma once

#include <cstdint>
#include <vector>

#include "core/types/text_string.h"

class CItemInstance;

// One slot of a character's `equipment` table.
struct SEquipmentEntry {
    int32_t m_nSlot = -1;
    CTextString m_slotName;
    // Null: the entry's item table holds only the empty-slot image.
    const CItemInstance* m_pItem = nullptr;
    CTextString m_emptyIcon;
    int32_t m_nTooltip = -1;
    // The inventory screen's answers; written only while it is active.
    bool m_bInventory = false;
    int32_t m_nAbilityMode = 0;
    int32_t m_nUseMode = -1;
    int32_t m_nValid = 1;
    int32_t m_nHighlight = 0;
};

// What the least form of a character's table carries.
struct SCharacterTable {
    int32_t m_nId = -1;
    CTextString m_name;
    int32_t m_nHitPoints = 0;
    int32_t m_nMaxHitPoints = 0;
    int32_t m_nGold = 0;
    std::vector<SEquipmentEntry> m_equipment;
};

// characters[id] becomes a new table: name, HP {current, max}, gold and equipment keyed by slot
// number. Nothing without a script state.
void UISetCharacterTable(const SCharacterTable& table);
