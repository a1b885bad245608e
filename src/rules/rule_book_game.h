#pragma once

#include <cstdint>

class CGameSprite;
class CItemInstance;
class CStringTable;
class CTextString;
class CVariableHash;

// What the rule book reads of the game object that owns it (and, through it, of the application):
// the game object fills this in and hands it to its rule book. Until the game object exists, and
// in tests, a default one stands in: every flag 0, no global variables, no string table (fetched
// texts are empty) and campaign start values go nowhere.
class CRuleBookGame {
public:
    virtual ~CRuleBookGame() = default;

    // CVelGame::LoadCampaignStartValues: reads the campaign's start values ("START_XP", ...) from
    // the named rule table.
    virtual void LoadCampaignStartValues(const CTextString& tableName) {}
    // CVelGame::CheckItemUse: false, with an error text, when the character may not use the item.
    virtual bool CheckItemUse(const CGameSprite& creature, int slot, const CItemInstance& item, CTextString& error) {
        return true;
    }
    // CVelGame::CheckItemForSlot: false, with an error text, when the item may not go into the slot;
    // otherwise it goes there (the creature takes it over) and is worn.
    virtual bool CheckItemForSlot(CGameSprite& creature, int slot, CItemInstance*& item, CTextString& error);
    // CVelGame::GetStoreItemTint: the tint picture of the item in store lists.
    virtual CTextString GetStoreItemTint(const CItemInstance& item) const;
    // CVelGame::CountSummonedAllies: summoned allies in the current area.
    virtual int CountSummonedAllies() const { return 0; }

    // CTimerWorld: the world clock in ticks (4,500 a game hour) and whether time runs.
    static constexpr uint32_t kTicksPerHour = 4500;
    uint32_t GetCurrentHour() const { return (m_nGameTime / kTicksPerHour) % 24; }
    uint32_t m_nGameTime = 0;
    bool m_bTimeRunning = false;

    // Set while the expansion campaign runs: selects the "25" columns and "NPCLvl25".
    int32_t m_bExpansion = 0;
    // 1 selects the start table "STARTXJ".
    int32_t m_nAlternativeStart = 0;
    // "Maximum HP": non-zero when every hit die gives its maximum.
    int32_t m_nMaximumHP = 0;
    // The game's global variables ("CHAPTER" ...).
    CVariableHash* m_pGlobals = nullptr;
    // The application's string table, through which the rule book fetches its texts and sets the
    // tokens of class titles and script descriptions.
    CStringTable* m_pStringTable = nullptr;
};
