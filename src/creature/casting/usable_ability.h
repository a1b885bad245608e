#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"
#include "resources/names/resource_name.h"

// What an action-bar button invokes: a spell or innate ability (kind 1) or an item's ability
// (kind 2); -1 none.
struct CUsableAbilityRef {
    static constexpr int16_t kKindSpell = 1;
    static constexpr int16_t kKindItem = 2;

    void Reset() {
        m_kind = m_slot = m_abilityIndex = -1;
        m_spellResRef = CResourceName();
        m_tooltipRef = 0xFFFFFFFF;
    }

    int16_t m_kind = -1;
    int16_t m_slot = -1;
    int16_t m_abilityIndex = -1;
    CResourceName m_spellResRef;
    uint8_t m_targetType = 0;
    uint8_t m_targetCount = 0;
    uint32_t m_tooltipRef = 0xFFFFFFFF;
};

// One action-bar button record.
struct CUsableAbility {
    void Assign(const CUsableAbility& other) { *this = other; }

    CResourceName m_icon;
    uint32_t m_nameRef = 0xFFFFFFFF;
    CResourceName m_launcherIcon;
    uint32_t m_launcherNameRef = 0xFFFFFFFF;
    uint16_t m_count = 0;
    CUsableAbilityRef m_ref;
    uint8_t m_disabled = 0;
    uint8_t m_showCount = 1;
};

// The creature's stored buttons: four weapon, three spell and five item buttons.
struct CQuickButtons {
    static constexpr int kWeapons = 4;
    static constexpr int kSpells = 3;
    static constexpr int kItems = 5;

    int32_t m_nWeapons = kWeapons;
    int32_t m_nSpells = kSpells;
    int32_t m_nItems = kItems;
    CUsableAbility m_weapons[kWeapons];
    CUsableAbility m_spells[kSpells];
    CUsableAbility m_items[kItems];
};

// A list a button builder hands out: the caller owns it, and it owns its records.
struct CUsableAbilityList {
    CUsableAbilityList() = default;
    CUsableAbilityList(const CUsableAbilityList&) = delete;
    CUsableAbilityList& operator=(const CUsableAbilityList&) = delete;
    ~CUsableAbilityList() {
        while (!m_list.IsEmpty()) delete static_cast<CUsableAbility*>(m_list.RemoveHead());
    }

    int GetCount() const { return m_list.GetCount(); }
    bool IsEmpty() const { return m_list.IsEmpty(); }
    // A copy of the record goes to the tail.
    CUsableAbility* Append(const CUsableAbility& record) {
        auto* copy = new CUsableAbility(record);
        m_list.AddTail(copy);
        return copy;
    }
    // The record at the index (0 the head); null beyond the list.
    CUsableAbility* GetAt(int index) const {
        const CPointerList::Position p = m_list.FindIndex(index);
        return p != nullptr ? static_cast<CUsableAbility*>(m_list.GetAt(p)) : nullptr;
    }

    CPointerList m_list;  // of CUsableAbility, owned
    // Spell lists: how many of the records, from the head, are priest spells.
    int32_t m_nExtra = 0;
};
