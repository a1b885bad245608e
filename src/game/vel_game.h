#pragma once

#include <cstdint>
#include <memory>

#include "core/types/text_string.h"
#include "game/game_options.h"
#include "game/selected_group.h"
#include "resources/variable_hash.h"
#include "rules/rule_book_game.h"

class CGameArea;
class CRuleBook;
class CSoundMixer;
class CStringTable;
class CTextTable;

// The game object: the session's options, state and party. It is made once by the application
// after the screens; the rule tables, areas, world timer, world map and journal it owns come with
// the game-session subsystem. Until a game is started or loaded the party is empty. It is what its
// rule book and the game-specific rules read of the session.
class CVelGame : public CRuleBookGame {
public:
    // The interface-state value of the game-over sequence: the interface is hidden.
    static constexpr uint32_t kStateInterfaceHidden = 0x1016E;
    static constexpr int kPortraitPlaces = 6;
    static constexpr int kKeyBindingCount = 500;

    // Builds the rule book over the catalog, fetching its texts through the string table (may be
    // null), and makes it the active one.
    explicit CVelGame(CStringTable* strings = nullptr);
    ~CVelGame() override;
    CVelGame(const CVelGame&) = delete;
    CVelGame& operator=(const CVelGame&) = delete;

    // Music and channel volumes from the option block, each times factor.
    void ApplyVolumes(CSoundMixer& mixer, float factor);
    // Writes the game options the block holds back to the settings store.
    void WriteOptions();
    bool GetJournalOpenable() const { return m_bGameLoaded; }
    // Portrait place 0..5 of a party member's id, -1 when it is not in the party.
    int GetPortraitSlotOfId(int32_t id) const;
    // Whether the game may be paused now: a game runs and is not paused already.
    bool CanPause() const { return m_bGameLoaded && !m_bPaused; }
    int IsEnvironmentalChannel(int channel) const;

    CRuleBook& GetRuleBook() const { return *m_pRuleBook; }
    int GetPartyCount() const override { return m_nPartySize; }
    int32_t GetPartyId(int place) const override {
        return place >= 0 && place < m_nPartySize && place < kPortraitPlaces ? m_partyIds[place] : -1;
    }
    bool IsPaused() const override { return m_bPaused; }
    uint32_t GetInterfaceState() const override { return m_nState; }

    // ---- the party, selection and areas as the scripts' object functions read them ----
    static constexpr int kAreaSlots = 12;
    // The id in a party slot 0-5; -1 for an empty slot and for any other slot.
    int32_t GetCharacterIdBySlot(int slot) const;
    // The id of a character-list entry (portrait order); -1 beyond the count.
    int32_t GetCharacterListId(int index) const;
    // Party slot 0; in engine mode 2 the remembered leader while it lives, else the first living
    // member of the party slots, which is remembered.
    int32_t GetLeaderId();
    // The living member of the character list that a criterion picks: 1 lowest and 2 highest level
    // (non-fighters, resp. fighters, winning ties), 3 most and 4 least damaged, 5 the first male
    // fighter type else the highest-levelled male, 6 highest and 7 lowest armour class. -1 when
    // none qualifies.
    int32_t PickPartyMember(int criterion) const;
    // The area in the visible area slot, null when that slot is empty.
    CGameArea* GetVisibleArea() const { return m_nVisibleArea < kAreaSlots ? m_apAreas[m_nVisibleArea] : nullptr; }
    int32_t GetFirstSelectedId() const override { return m_selectedGroup.GetFirstId(); }

    // The party by party slot (the portrait order is m_partyIds).
    int32_t m_aPartyIds[kPortraitPlaces] = {-1, -1, -1, -1, -1, -1};
    // The loaded areas by slot and the slot shown on screen.
    CGameArea* m_apAreas[kAreaSlots] = {};
    uint8_t m_nVisibleArea = 0;
    CSelectedGroup m_selectedGroup;
    // The party slot of the familiar's master.
    int32_t m_nScriptFlagB = 0;
    int32_t m_nStoredLeaderId = -1;
    // Creature script names to ids.
    CVariableHash m_namedCreatures{512};

    CGameOptions m_options;
    uint32_t m_nState = 0;
    bool m_bGameLoaded = false;
    bool m_bPaused = false;
    int32_t m_nPartySize = 0;
    int32_t m_partyIds[kPortraitPlaces] = {-1, -1, -1, -1, -1, -1};
    // The kind the engines pass to the cursor; 4 leaves them their own.
    uint8_t m_nTemporaryCursor = 4;
    uint32_t m_nHalfRateCounter = 0;
    int32_t m_nTouchZoomStep = 0;
    int32_t m_bFirstCampaignFlag = 0;
    int32_t m_bSecondCampaignFlag = 0;
    bool m_bSettingsResend = false;
    // The music table (column "MUSIC") and the row of the place now shown: the menus play that
    // row's song. The session sets both; without them the menus play a fixed song.
    std::unique_ptr<CTextTable> m_pMusicTable;
    CTextString m_sMusicRow;
    // The key bindings the UI scripts load, by binding index: the key code (0 none) and whether
    // the binding needs Ctrl.
    int32_t m_keyBindingCodes[kKeyBindingCount] = {};
    uint8_t m_keyBindingCtrl[kKeyBindingCount] = {};

private:
    std::unique_ptr<CRuleBook> m_pRuleBook;
};
