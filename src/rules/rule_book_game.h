#pragma once

#include <cstdint>
#include <vector>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "resources/names/resource_name.h"

class CGameArea;
class CGameSprite;
class CIniReader;
class CItemInstance;
class CScriptTrigger;
class CStringTable;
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

    // ---- what the game-specific rules object reads and changes ----
    // The party in portrait order.
    virtual int GetPartyCount() const { return int(m_party.size()); }
    virtual int32_t GetPartyId(int place) const { return place >= 0 && size_t(place) < m_party.size() ? m_party[size_t(place)] : -1; }
    // CSelectedGroup::GetFirstId: the first selected creature, -1 for none.
    virtual int32_t GetFirstSelectedId() const { return m_nFirstSelected; }
    virtual bool IsPaused() const { return m_bPaused; }
    // The interface state word; 0x1016E while the game-over sequence hides the interface.
    virtual uint32_t GetInterfaceState() const { return m_nInterfaceState; }
    // CVelGame::SetState; engine mode 3 also pops the world context bar there.
    virtual void SetState(int32_t state, int32_t value) {
        m_nGameState = state;
        m_nGameStateValue = value;
    }
    // UISetInterfaceHidden and the music's pause, as the freeze asks for them.
    virtual void SetInterfaceHidden(bool hidden) { m_bInterfaceHidden = hidden; }
    virtual void PauseMusic(bool pause) { m_bMusicPaused = pause; }
    // The engine messages the rules object sends: the variable is still set here until its
    // message comes; the trigger goes to the router as a CMessageAddTrigger.
    virtual void SendSetVariable(int32_t sourceId, const char* scope, const CTextString& name, int32_t value);
    virtual void SendAddTrigger(const CScriptTrigger& trigger, int32_t sourceId, int32_t targetId);
    // A sound at a point of an area on a mixer channel, played once.
    virtual void PlaySound(const CResourceName& sound, const CPosition& point, CGameArea* area, int channel) {}
    // The creature's combat feedback line (kind 4: an attack roll with its total, hit and roll).
    virtual void ShowFeedback(CGameSprite& creature, int kind, int32_t total, int32_t hit, int32_t roll) {}
    // The display's global tint (0x00BBGGRR).
    virtual uint32_t GetDisplayTint() const { return 0xFFFFFF; }

    std::vector<int32_t> m_party;
    // The game's second creature list.
    std::vector<int32_t> m_secondCreatures;
    int32_t m_nFirstSelected = -1;
    bool m_bPaused = false;
    uint32_t m_nInterfaceState = 0;
    int32_t m_nGameState = 0;
    int32_t m_nGameStateValue = 0;
    bool m_bInterfaceHidden = false;
    bool m_bMusicPaused = false;
    int32_t m_nInterfaceFlags = 0;
    // A game byte the freeze sets to 4.
    uint8_t m_nFreezeByte = 0;
    // The cursor kind the freeze puts back to the normal one (0).
    uint8_t m_nCursorKind = 0;
    int32_t m_nPendingMode = 0;
    CTextString m_pendingName;
    int32_t m_nPendingId = -1;
    // Set: no hit triggers are sent.
    bool m_bNoHitTriggers = false;
    // The game option the default to-hit base of special projectiles is made from.
    int32_t m_nToHitOption = 0;
    // Armour sounds by animation: section (animation id - 0xF000), key "armor".
    CIniReader* m_pArmorIni = nullptr;

    // The world clock in ticks (4,500 a game hour) and whether time runs: the game object answers
    // from its world timer, the stand-in from the two members below.
    static constexpr uint32_t kTicksPerHour = 4500;
    virtual uint32_t GetGameTime() const { return m_nGameTime; }
    virtual bool IsGameTimeRunning() const { return m_bTimeRunning; }
    uint32_t GetCurrentHour() const { return (GetGameTime() / kTicksPerHour) % 24; }
    uint32_t m_nGameTime = 0;
    bool m_bTimeRunning = false;

    // Set while the expansion campaign runs: selects the "25" columns and "NPCLvl25".
    int32_t m_bExpansionActive = 0;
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
