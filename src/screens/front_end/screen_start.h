#pragma once

#include <cstdint>
#include <memory>

#include "screens/base/vastel_engine.h"
#include "core/types/text_string.h"

class CFont;

// The start screen, the main menu before a game runs and after one ends: its first frame plays the
// start-up movies and resumes the campaign last chosen, its second shows the start menu "START";
// its script buttons start, load or continue a game, choose a campaign or quit.
class CScreenStart : public CKeyedEngine<kBasicKeyBindings> {
public:
    CScreenStart();
    ~CScreenStart() override;

    // The menu font, music at full volume, the direct-multiplayer set-up on the first activation;
    // the first activation hides the cursor, a later one shows it and pushes "START".
    void EngineActivated() override;
    // Ends the pointer interaction and pops "START".
    void EngineDeactivated() override;
    int GetScreenMode() override { return m_nEngineState; }
    void OnKeyDown(int count) override;
    void OnFrameUpdate() override;
    // The end credits when requested, then the quit request.
    void OnFrameRender() override;

    // ---- script methods ----
    void OnNewGameButtonClick();
    void OnLoadGameButtonClick();
    bool HasGameToContinue();
    bool OnContinueGame();
    void OnCampaignButtonClick(const CTextString& name, bool playMovie);
    void OnJovButtonClick(bool playMovie);
    void OnKXJButtonClick(bool playMovie);
    void OnZulButtonClick(bool playMovie);
    void OnTutorialButtonClick();
    // 3 a named campaign, 2 the KXJ mode, else 1.
    int GetCampaign();
    void DismissChooseCampaignPopup();
    void OnCreatePartyButtonClick();
    void OnPreGenerateButtonClick();
    void OnPregenSelectButtonClick();
    void OnImportCharacterButtonClick();
    void OnMultiPlayerButtonClick();
    void OnOptionsButtonClick();
    void OnQuitButtonClick();
    // false (the lighter choice): 30 frames a second and the costly drawing options off; true
    // changes nothing.
    void SelectRenderOptions(bool enable);
    int GetEngineState() const { return m_nEngineState; }
    void SetEngineState(int state) { m_nEngineState = state; }

    // ---- services ----
    // An empty text under the current last-save key.
    void ClearLastSaveName();
    // The value under the current last-save key, at most 255 characters; empty when absent.
    CTextString GetLastSaveName() const;
    // The end credits roll on the next render.
    void RequestEndCredits() { m_bCreditsRequested = 1; }
    // The next frame selects the splash screen.
    void RequestSplash() { m_bSplashRequested = 1; }

    int32_t m_bQuitRequested = 0;
    uint8_t m_bStartMenuPending = 0;
    int m_nEngineState = 3;
    // Cleared by the first frame update.
    int32_t m_bFirstStart = 1;
    int32_t m_bCreditsRequested = 0;
    int32_t m_bSplashRequested = 0;
    std::unique_ptr<CFont> m_pMenuFont;

private:
    // The normal cursor, enabled; nothing without a cursor.
    static void ShowNormalCursor(bool force = false);
    // Engine mode 3's welcome page, the first time and not under the touch interface: true when it
    // was shown (the button then does nothing more).
    bool ShowWelcomePage(const char* from, bool popStartMenus);
    // The campaign table's movie for the campaign; empty when it names none.
    CTextString GetCampaignIntroMovie(const CTextString& campaign);
    // The new game every character-making button starts from, with character slot 0 reserved.
    void StartNewGame(bool reserveSlot);
    void SelectCreateChar(int slot, int state);
};
