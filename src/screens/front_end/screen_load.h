#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "screens/base/vastel_engine.h"

class CFont;
class CSaveSummary;
class CTextString;

// The list of saved games to load, or to hand to character generation for its import. The opener
// tells it by an engine state where it came from; the exits go back there.
//   0 start screen, 1 connection screen (before a session's game), 2 in-game options or death
//   screen in single player, 3 the same in a session, 4 character generation's import, 5 the same
//   from its import state 7.
class CScreenLoad : public CKeyedEngine<kBasicKeyBindings> {
public:
    // Rows the menu shows at once: the first visible row keeps the last page full.
    static constexpr int kVisibleRows = 4;

    CScreenLoad();
    ~CScreenLoad() override;

    // Readies the screen for the state (cloud folders first when cloud saves are on); the caller
    // then selects it.
    void StartLoad(int state);
    // Rebuilds the list and the script table `gameSaves`, then lets the menu sort it.
    void RefreshSaveList();
    // Loads the named save (or hands it to character generation in states 4 and 5). False, with
    // nothing changed, for a name that is no plain folder name or a save that is not there; true
    // once the load has started, even when it fails (the menu then shows "MISSING_CONTENT").
    bool LoadGame(const CTextString& name);
    // Deletes the save at the list position and rebuilds the list; a position outside the list
    // does nothing.
    void DeleteGame(int index);
    void OnMainCancelButtonClick();

    void EngineActivated() override;
    void EngineDeactivated() override;
    int GetEngineState() const { return m_nEngineState; }
    int GetScreenMode() override { return m_nEngineState; }
    void SetCtrlState(bool down) { m_bCtrlKeyDown = down ? 1 : 0; }
    int WantsCtrl() override { return 1; }
    void OnCtrl(int down) override { SetCtrlState(down != 0); }
    int GetCtrl() override { return m_bCtrlKeyDown; }
    void OnKeyDown(int count) override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;

    // A save name a script or the settings may hand over: no separators, "..", ':' or control
    // characters, so that it stays one folder inside the save folder.
    static bool IsSafeSaveName(std::string_view name);

    // The listed saves, in list order.
    int GetSaveCount() const { return m_nNumSaves; }
    const CSaveSummary* GetSave(int index) const;

    int m_nTopRow = 0;
    int m_nNumSaves = 0;
    int m_nEngineState = 0;
    std::vector<std::unique_ptr<CSaveSummary>> m_aSaveGames;
    std::unique_ptr<CFont> m_pTextFont;
    std::unique_ptr<CFont> m_pTitleFont;
    // The game's expansion flag and its negation, copied at each refresh: the sides the list shows.
    int32_t m_bExpansion = 0;
    int32_t m_bNotExpansion = 1;
    int32_t m_bCtrlKeyDown = 0;

private:
    void DropSaveList();
    // The session is left for the connection screen.
    void LeaveSession();
    // What a successful load does by state.
    void ContinueLoadedGame();
};
