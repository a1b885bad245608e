#pragma once

#include "screens/base/vastel_engine.h"

// The journal: the UI script's pages over the paused world, handed the game's global variables as
// it opens.
class CScreenJournal : public CKeyedEngine<kDefaultKeyBindings> {
public:
    // The story variable whose positive value means the party has met the character of bestiary
    // entry 38.
    static constexpr const char* kBestiaryVariable = "BESTIARY_MET_38";
    static constexpr int kBestiaryEntry = 38;

    CScreenJournal();
    ~CScreenJournal() override;

    // The world paused (single player, when it ran), the bestiary and the leader's tokens brought
    // up to date, every global variable handed to the script's onSetGlobal, "JOURNAL" pushed.
    void EngineActivated() override;
    // The pause lifted when the journal made it; "JOURNAL" popped.
    void EngineDeactivated() override;
    int WantsCtrl() override { return 1; }
    void OnCtrl(int down) override { m_nCtrlState = uint8_t(down); }
    int GetCtrl() override { return m_nCtrlState; }
    void OnShift(int down) override { m_nShiftState = down; }
    int GetShift() override { return m_nShiftState; }
    void OnKeyDown(int count) override { OnSideScreenKeyDown(count, m_nCtrlState, 4); }
    void OnFrameUpdate() override { UpdateSideScreenFrame(); }
    // Outside engine mode 3 over the darkened world.
    void OnFrameRender() override;
    // A slot of the party list becomes the journal's portrait slot.
    void OnPortraitLClick(int index) override;

    int16_t m_nPortraitSlot = 0;
    uint8_t m_nCtrlState = 0;
    int32_t m_nShiftState = 0;
    uint8_t m_bWasPaused = 0;
};
