#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "screens/base/vastel_engine.h"

class CFont;
class CSaveSummary;
class CTextString;

// The list of saved games to save over, with one new-save slot after them. The options screen
// opens it with an engine state: 0 back to the world screen, 1 quit after the save, 2 stay,
// 3 on to the load screen.
class CScreenSave : public CKeyedEngine<kDefaultKeyBindings> {
public:
    static constexpr int kVisibleRows = 4;
    // The game-saved line of the message box.
    static constexpr uint32_t kSavedLineColour = 0xCFF3F;

    CScreenSave();
    ~CScreenSave() override;

    // Sets the state, rebuilds the slots and shows the last page.
    void StartSave(int state);
    // Rebuilds the slots and the script table `gameSaves`.
    void RefreshGameSlots();
    // Saves the running game into the slot under the name (an empty slot takes a new number).
    // Refused names and a blocked overwrite are answered with the info popup; an index outside
    // the slots does nothing. True when the game was saved.
    bool SaveGame(int index, const CTextString& name);
    // Deletes the save of the slot and rebuilds; the new-save slot and indexes outside the slots
    // do nothing.
    void DeleteGame(int index);
    // Sets the script global `defaultSaveName` from the visible area and the game time.
    void SetDefaultSaveName();
    void OnMainCancelButtonClick();

    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;
    int GetEngineState() const { return m_nEngineState; }
    int GetScreenMode() override { return m_nEngineState; }
    void SetCtrlState(bool down) { m_bCtrlKeyDown = down ? 1 : 0; }
    bool GetCtrlState() const { return m_bCtrlKeyDown != 0; }
    void SetCapsLockState(bool on) { m_bCapsLockState = on ? 1 : 0; }
    bool GetCapsLockState() const { return m_bCapsLockState != 0; }
    int WantsCtrl() override { return 1; }
    void OnCtrl(int down) override { SetCtrlState(down != 0); }
    int GetCtrl() override { return m_bCtrlKeyDown; }
    int WantsCapsLock() override { return 1; }
    void OnCapsLock(int state) override { SetCapsLockState(state != 0); }
    int GetCapsLock() override { return m_bCapsLockState; }

    // The slots, saves first and the new-save slot (a summary without a name) last.
    int GetSlotCount() const { return m_nNumSlots; }
    const CSaveSummary* GetSlot(int index) const;
    // The game's end-of-frame work reads it: leave for the start screen once the save is written.
    bool IsQuitAfterSaveRequested() const { return m_bQuitAfterSave != 0; }
    void ClearQuitAfterSave() { m_bQuitAfterSave = 0; }

    int32_t m_bCapsLockState = 0;
    int32_t m_bCtrlKeyDown = 0;
    int m_nTopRow = 0;
    int m_nNumSlots = 0;
    int m_nEngineState = 0;
    std::vector<std::unique_ptr<CSaveSummary>> m_aSaveGames;
    std::unique_ptr<CFont> m_pTextFont;
    std::unique_ptr<CFont> m_pTitleFont;
    // The highest slot number in use on either side; -1 before the first refresh.
    int32_t m_nMaxSlotNumber = -1;
    // Whether the world was paused when this screen came up; it unpauses only what it paused.
    int32_t m_bWasPaused = 1;
    int32_t m_bQuitAfterSave = 0;

private:
    void DropSaveList();
};
