#pragma once

#include <cstdint>
#include <memory>

#include "screens/base/vastel_engine.h"

class CFont;
class CPreviousGameImport;
class CTextString;

// Party creation for a new game: six slots filled with the campaign's preset characters, emptied,
// filled again through character generation or taken over from a previous game, then started.
// The menu "IMPORTPARTY" shows the slots through the script table `partyImport`.
class CScreenCreateParty : public CKeyedEngine<kBasicKeyBindings> {
public:
    static constexpr int kPartySlots = 6;
    // The mark of a character the player made or finished.
    static constexpr uint32_t kPlayerMadeFlag = 0x800;
    static constexpr int32_t kCreateText = 13954;
    static constexpr int32_t kDeleteText = 13957;

    CScreenCreateParty();
    ~CScreenCreateParty() override;

    // ---- the screen base's operations ----
    void EngineActivated() override;
    void EngineDeactivated() override;
    int GetScreenMode() override { return m_nEngineState; }
    void OnCtrl(int value) override { m_bCtrlDown = uint8_t(value & 0xFF); }
    int GetCtrl() override { return m_bCtrlDown; }
    void OnLButtonDown(int x, int y) override { SetCursorPressed(true); }
    void OnLButtonUp(int x, int y) override { SetCursorPressed(false); }
    // Print Screen requests a screenshot; no other key is taken.
    void OnKeyDown(int count) override;
    void OnFrameUpdate() override;

    // ---- script methods ----
    // Starts the game with the party: the protagonist, starting equipment for player-made members
    // with nothing outside the fists, the start area, and the generation screen's acceptance of
    // the leader.
    void OnDoneButtonClick();
    // The alternative game mode ends the game; a player-made leader goes back to its last step;
    // anything else starts a new character for slot 0.
    void OnBackButtonClick();
    // An occupied slot's character leaves the game; an empty slot opens character generation.
    void OnCreateDeleteButtonClick(int slot);
    // The record of the slot's character, "CHARACTER" pushed even when its id is stale.
    void OnPortraitButtonClick(int slot);

    // ---- engine operations ----
    // Every empty slot from the preset-party table (a row whose creature does not load stays
    // empty); an occupied slot ends the walk unless passOccupied skips it.
    void FillPresetParty(bool passOccupied);
    // The party, variables, gold and reputation of the previous game saved in that folder, or of
    // one already read.
    void ImportPreviousParty(const CTextString& gameFile);
    void ImportPreviousParty(CPreviousGameImport& previous);
    // `partyImport.character` (six entries) and `partyImport.playbuttonclickable`.
    void UpdatePartyImportTable();

    // True when party slot s holds a character (index below the count, id not -1).
    bool IsSlotOccupied(int slot) const;

    uint8_t m_bCtrlDown = 0;
    int32_t m_nEngineState = 0;
    std::unique_ptr<CFont> m_font;
    int32_t m_nSelectedSlot = 0;
};
