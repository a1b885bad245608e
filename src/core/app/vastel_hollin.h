#pragma once

#include <cstdint>
#include <memory>

#include "core/app/chat_history.h"
#include "core/app/hollin.h"
#include "core/types/pointer_list.h"

class CMessageRouter;
class CMultiplayerMessages;
class CScreenBoot;
class CScreenChapter;
class CScreenCharacter;
class CScreenConnection;
class CScreenCreateChar;
class CScreenCreateParty;
class CScreenInventory;
class CScreenJournal;
class CScreenLoad;
class CScreenMap;
class CScreenMovies;
class CScreenMultiPlayer;
class CScreenOptions;
class CScreenPriestSpell;
class CScreenSave;
class CScreenSplash;
class CScreenStart;
class CScreenStore;
class CScreenWizSpell;
class CScreenWorld;
class CScreenWorldMap;
class CStringTable;
class CVastelProjector;
class CFont;
class CVelCursor;
class CDuskmantle;
class CVelGame;

// What a long operation or a multiplayer wait shows and counts: the progress display (done of
// total, under a caption string reference), the waiting flag with its message, the closing
// synchronisation's waiting flag and the countdown in seconds.
struct CAppWaitState {
    CPointerList m_lists[3];
    int m_bWaiting = 0;
    int m_nProgressDone = 0;
    int m_nProgressTotal = 0;
    int m_nWaitMessage = 0;
    int m_bClosingWait = 0;
    int m_nCountdown = 0;
    int m_nCount = 0;
    int m_bRedraw = 0;
    int m_bProgressShown = 0;
    int32_t m_nProgressCaption = -1;
    void Clear() { m_bWaiting = 0; }
};

// The application object of this product: the screens and the game object, the string table,
// the message router, the options it applies and writes back, and the quit menu.
class CVastelHollin : public CHollin {
public:
    static constexpr int kScreenCount = 22;

    CVastelHollin(int argc, char** argv);
    ~CVastelHollin() override;

    // Window, fonts and resources, strings, menus, cursor, screens and game object.
    void Init();

    void DrawFrame() override;
    CTextString GetIconResourceName() override { return CTextString("IDI_FENWRIGHT"); }
    CTextString GetProductShortName() override;
    int GetStartupCounter() override { return m_nStartupCounter; }
    void SetLoadProgressFlag(int flag) override { m_nLoadProgress = flag; }
    void OnPlayerSlotsCleared(CTextString& first, CTextString& second, CTextString& third) override;
    void OnLeaveRequested() override { m_bLeaveRequested = 1; }
    void OnSessionClosed() override;
    void OnPlayerAdded(int32_t playerId, const CTextString& name) override;
    void OnPlayerConnected(int32_t playerId) override;
    void OnPlayerRemoved(int32_t playerId, const CTextString& name) override;
    bool IsHandOverMessage(std::span<const uint8_t> packet) override;
    void FrameUpdate() override;
    int GetSoundChannelCount() override { return 21; }
    int GetMovieAttenuation() override;
    void ApplyOptions() override;
    // The application font: "BOOKMANI" in engine mode 3, else "STONESML".
    void LoadDefaultFont() override;
    void ApplyGameVolumes() override;
    int GetGameSpyPort() override;
    int GetMultiplayerPort() override;
    int ConfirmQuit() override;
    CTextString GetExpansionName() override { return CTextString("kv2zular"); }
    void GetSessionTexts(CTextString& first, CTextString& second, CTextString& third) override;
    void LoadSongList() override;
    int IsEnvironmentalChannel(int channel) override;
    int IsEnvironmentalAudioOn() override;
    bool IsInterfaceHidden() override;
    // An orderly quit (-1) first writes the options back; the settings file is written in every
    // case, then Exit.
    virtual void ExitWithSave(int code, const char* sourceFile, int line, const char* message);

    // The menu resource "UI", when there is one, read into the menu table.
    void LoadMenus();
    void LoadStrings();
    void SaveOptions();
    void CheckGUISong();
    void RestoreHidden();
    // The end of a game reset: the interface settings are read again (the touch interface).
    void OnGameReset();
    void ShowMessage(const char* format, ...);
    bool IsTouchUI() const { return m_bTouchUI != 0; }

    CVelCursor* GetCursor() const { return m_pCursor.get(); }
    CFont& GetFont() { return *m_pFont; }
    CVelGame* GetGame() const { return m_pGame.get(); }
    CStringTable& GetStringTable() { return *m_pStringTable; }
    CMessageRouter& GetMessageRouter() { return *m_pMessageRouter; }
    CMultiplayerMessages& GetMultiplayerMessages() { return *m_pMultiplayerMessages; }
    CChatHistory& GetChatHistory() { return m_chatHistory; }

    CScreenBoot* GetEngineBoot() const { return m_pEngineBoot.get(); }
    CVastelProjector* GetEngineProjector() const { return m_pEngineProjector.get(); }
    CScreenSplash* GetEngineSplash() const { return m_pEngineSplash.get(); }
    CScreenCharacter* GetEngineCharacter() const { return m_pEngineCharacter.get(); }
    CScreenCreateChar* GetEngineCreateChar() const { return m_pEngineCreateChar.get(); }
    CScreenCreateParty* GetEngineCreateParty() const { return m_pEngineCreateParty.get(); }
    CScreenInventory* GetEngineInventory() const { return m_pEngineInventory.get(); }
    CScreenJournal* GetEngineJournal() const { return m_pEngineJournal.get(); }
    CScreenLoad* GetEngineLoad() const { return m_pEngineLoad.get(); }
    CScreenMap* GetEngineMap() const { return m_pEngineMap.get(); }
    CScreenOptions* GetEngineOptions() const { return m_pEngineOptions.get(); }
    CScreenPriestSpell* GetEnginePriestSpell() const { return m_pEnginePriestSpell.get(); }
    CScreenSave* GetEngineSave() const { return m_pEngineSave.get(); }
    CScreenStart* GetEngineStart() const { return m_pEngineStart.get(); }
    CScreenWizSpell* GetEngineWizSpell() const { return m_pEngineWizSpell.get(); }
    CScreenWorld* GetEngineWorld() const { return m_pEngineWorld.get(); }
    CScreenStore* GetEngineStore() const { return m_pEngineStore.get(); }
    CScreenMultiPlayer* GetEngineMultiPlayer() const { return m_pEngineMultiPlayer.get(); }
    CScreenConnection* GetEngineConnection() const { return m_pEngineConnection.get(); }
    CScreenWorldMap* GetEngineWorldMap() const { return m_pEngineWorldMap.get(); }
    CScreenChapter* GetEngineChapter() const { return m_pEngineChapter.get(); }
    CScreenMovies* GetEngineMovies() const { return m_pEngineMovies.get(); }

    // ---- members, in the order the design keeps them ----
    std::unique_ptr<CVelCursor> m_pCursor;
    std::unique_ptr<CVelGame> m_pGame;
    // The game-specific rules of engine mode 3 (g_QRM); null in the other modes.
    std::unique_ptr<CDuskmantle> m_pGameRules;
    std::unique_ptr<CScreenBoot> m_pEngineBoot;
    std::unique_ptr<CVastelProjector> m_pEngineProjector;
    std::unique_ptr<CScreenSplash> m_pEngineSplash;
    std::unique_ptr<CScreenCharacter> m_pEngineCharacter;
    std::unique_ptr<CScreenCreateChar> m_pEngineCreateChar;
    std::unique_ptr<CScreenCreateParty> m_pEngineCreateParty;
    std::unique_ptr<CScreenInventory> m_pEngineInventory;
    std::unique_ptr<CScreenJournal> m_pEngineJournal;
    std::unique_ptr<CScreenLoad> m_pEngineLoad;
    std::unique_ptr<CScreenMap> m_pEngineMap;
    std::unique_ptr<CScreenOptions> m_pEngineOptions;
    std::unique_ptr<CScreenPriestSpell> m_pEnginePriestSpell;
    std::unique_ptr<CScreenSave> m_pEngineSave;
    std::unique_ptr<CScreenStart> m_pEngineStart;
    std::unique_ptr<CScreenWizSpell> m_pEngineWizSpell;
    std::unique_ptr<CScreenWorld> m_pEngineWorld;
    std::unique_ptr<CScreenStore> m_pEngineStore;
    std::unique_ptr<CScreenMultiPlayer> m_pEngineMultiPlayer;
    std::unique_ptr<CScreenConnection> m_pEngineConnection;
    std::unique_ptr<CScreenWorldMap> m_pEngineWorldMap;
    std::unique_ptr<CScreenChapter> m_pEngineChapter;
    std::unique_ptr<CScreenMovies> m_pEngineMovies;
    std::unique_ptr<CStringTable> m_pStringTable;
    CAppWaitState m_waitState;
    std::unique_ptr<CMultiplayerMessages> m_pMultiplayerMessages;
    std::unique_ptr<CMessageRouter> m_pMessageRouter;
    CChatHistory m_chatHistory;
    int m_bLeaveRequested = 0;
    int m_nStartupCounter = 0;
    int m_nLoadProgress = 0;
    CTextString m_sText;
    int m_bFirstRun = 1;
    int m_nInstallType = 1;
    int m_bDropCapitals = 1;
    int m_nWord = 1;
    int m_bDisableMovies = 0;
    // Set while the movie projector is the active screen.
    int m_bPlayingMovie = 0;
    int m_bNewGui = 0;
    int m_bLoggingOn = 0;
    int m_bAlternateSRCurve = 0;
    // The interface-hiding option: while on, the world screen keeps the interface hidden except
    // where an operation needs it shown.
    int m_bInterfaceHiding = 0;
    int m_nSRCurveRadius = 768;
    // Set while the world screen is in front with a game loaded.
    uint8_t m_bWorldActive = 0;
    // The debug flag that Ctrl+8 inverts bit by bit.
    uint8_t m_bDebugFlag = 0;
    std::unique_ptr<CFont> m_pFont;
    // The password of the session chosen to join, as the network read it from the session list.
    CTextString m_sSessionPassword;
    // The start screen's first activation readies the network object for a direct session and
    // clears it.
    int m_bDirectMultiplayerStart = 1;
    // Set: a joining client takes the host's game flag of the version check instead of refusing it.
    uint8_t m_bAdoptHostGameFlag = 0;
};

// The application object, as this product's code sees it.
extern CVastelHollin* g_pVastelHollin;

// The application's game; null without an application or before it has a game (tools, tests).
CVelGame* Game();
// The application's world screen; null without an application or before it has one.
CScreenWorld* EngineWorld();

// The text of a string reference from the application's string table (sound ignored).
CTextString FetchString(int32_t reference);

// Plays a sound resource once on the interface channel (6), without position; it plays to its end
// whatever happens to the caller.
void PlayInterfaceSound(const char* name);
