#pragma once

#include <memory>

#include "screens/base/vastel_engine.h"

class CFont;

// The options menu "ESC_MENU" over the game: the three ways out of the running game (save, load,
// quit), the world paused while it is open, the key bindings read again as it opens and the
// options written back as it closes.
class CScreenOptions : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenOptions();
    ~CScreenOptions() override;

    int GetScreenMode() override { return m_nEngineState; }
    void SetEngineState(int32_t state) { m_nEngineState = state; }
    int32_t GetEngineState() const { return m_nEngineState; }
    // The world paused (outside a session), the fonts, the cursor, the bindings read again and, at
    // engine state 0, "ESC_MENU" pushed.
    void EngineActivated() override;
    // The pause the menu made lifted, the options written back, "ESC_MENU" popped at state 0.
    void EngineDeactivated() override;
    int WantsCtrl() override { return 1; }
    void OnCtrl(int down) override { m_nCtrlState = uint8_t(down); }
    int GetCtrl() override { return m_nCtrlState; }
    void OnKeyDown(int count) override { OnSideScreenKeyDown(count, m_nCtrlState, 8); }
    void OnFrameUpdate() override { UpdateSideScreenFrame(); }
    // Over the darkened world.
    void OnFrameRender() override;
    void OnPortraitLClick(int index) override;

    // The save screen for the kind, or the refusal's reason in "POPUP_INFO" (the menu stays).
    void SaveGame(int kind);
    // The load screen (mode 3 in a session, else 2), the game destroyed first unless the menu was
    // opened from the start screen.
    void LoadGame();
    // The start screen (mode 3 after the tutorial, else 0), a session left, the game destroyed.
    void QuitGame();
    // Back to the start screen when opened from there (state 1), else to the world.
    void OnEscape();

    // Cleared by the left panel before it switches here.
    float m_fPanelValue = 0.0f;
    // Where the screen was opened from: 1 from the start screen or the movie list. Any value but
    // 0 stops the panel keys and leaves "ESC_MENU" to whoever opened it.
    int32_t m_nEngineState = 0;
    int16_t m_nPortraitSlot = 0;
    uint8_t m_nCtrlState = 0;
    uint8_t m_bWasPaused = 0;
    uint8_t m_bQuitFlag = 1;
    std::unique_ptr<CFont> m_pTitleFont;
    std::unique_ptr<CFont> m_pTextFont;
};
