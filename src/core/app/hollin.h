#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/app/launch_options.h"
#include "core/types/pointer_list.h"
#include "core/app/player_slot_states.h"
#include "core/types/rectangle.h"
#include "core/types/text_string.h"

union SDL_Event;
class CDisplayMode;
class CKeyBinding;
class CMultiplayerNetwork;
class CPlatform;
class CResource;
class CResourceFactory;
class CSoundMixer;
class CWarp;

// What ends the process once the application's exit operation has shut everything down. The
// default ends it with the status; tests install one that records the status and returns, after
// which the main loop returns instead.
using ProcessEndHandler = void (*)(int status);
void SetProcessEndHandler(ProcessEndHandler handler);

// Seeds the engine's random numbers from the clock. A harness run (the "Cucumber" option) starts
// from its "Cucumber Seed" (1 unless set) instead, so that a run repeats whatever the hour.
void SeedEngineRandom();

// The application object's engine-independent base: the main loop (event pump and frame tick),
// the input state, the frame counters, the registered engines and the operations through which
// the rest of the program asks for product-dependent answers. One instance exists.
class CHollin {
public:
    CHollin(int argc, char** argv);
    virtual ~CHollin();
    CHollin(const CHollin&) = delete;
    CHollin& operator=(const CHollin&) = delete;

    // ---- virtual operations, in slot order ----
    virtual void DrawFrame();
    virtual void AfterGameLoaded() {}
    virtual CResource* CreateResourceObject(int type);
    virtual CTextString GetIconResourceName() { return CTextString(); }
    virtual CTextString GetProductShortName() { return CTextString("Scrn"); }
    virtual int GetStartupCounter() { return 0; }
    // Video, the script's version string and the sound channels; false stops the program.
    virtual bool Initialize();
    virtual void SetLoadProgressFlag(int flag) {}
    // The network's session notices: its six slots were cleared (the three notice texts are filled
    // here), a player took a slot, connected, or left it.
    virtual void OnPlayerSlotsCleared(CTextString& first, CTextString& second, CTextString& third) {}
    virtual void OnLeaveRequested() {}
    virtual void OnSessionClosed() {}
    virtual void OnPlayerAdded(int32_t playerId, const CTextString& name) {}
    virtual void OnPlayerConnected(int32_t playerId) {}
    virtual void OnPlayerRemoved(int32_t playerId, const CTextString& name) {}
    // Whether a queued message of a leaving player is moved to the host.
    virtual bool IsHandOverMessage(std::span<const uint8_t> packet) { return false; }
    virtual void FrameUpdate();
    virtual void SelectEngine(CWarp* engine);
    // Shuts down and ends the process. An orderly quit passes -1 and no source or message and
    // ends with status 0; a caller that stops on an error passes its source file, line and message
    // (or another code) and the status is 1.
    virtual void Exit(int code, const char* sourceFile, int line, const char* message);
    virtual CTextString GetArchiveIndexName() { return CTextString("Hollin.key"); }
    virtual int GetSoundChannelCount() { return 16; }
    virtual int GetMovieAttenuation() { return 0; }
    virtual void ApplyOptions() {}
    virtual void LoadDefaultFont() {}
    virtual void ApplyGameVolumes() {}
    virtual int GetGameSpyPort() { return 0; }
    virtual int GetMultiplayerPort() { return 0; }
    // 1: quit at once; 0: the quit request is taken over (by a quit menu).
    virtual int ConfirmQuit() { return 1; }
    virtual CTextString GetExpansionName() { return CTextString(); }
    virtual void GetSessionTexts(CTextString& first, CTextString& second, CTextString& third);
    virtual void LoadSongList() {}
    virtual int IsEnvironmentalChannel(int channel) { return 0; }
    virtual int IsEnvironmentalAudioOn() { return 0; }
    virtual bool IsInterfaceHidden() { return false; }

    // ---- set-up ----
    void RegisterEngine(CWarp* engine);
    void LoadInputOptions();
    // Creates the video mode and reads its window options.
    void LoadWindowOptions();
    void LoadFontOptions();

    // ---- the main loop ----
    // Runs until the exit operation ends the process; returns (with the exit status) only when the
    // process-end handler returned.
    int RunMainLoop();
    void ParseCommandLine();
    int PrepareMainLoop();
    // 1 after an exit request, else 0.
    int PumpEvents();
    void FrameTick();
    void OnDroppedFile(const char* path);
    void OnResolutionChanged(int width, int height);

    // ---- other operations ----
    CRectangle GetSafeZoneRect() const;
    void ToggleFullScreen();
    bool SuspendSound();
    bool ResumeSound();
    void StartTextInput();
    void StopTextInput();
    int GetFrameTiming(int kind) const;
    float GetJoystickAxis(int axis) const { return 0.0f; }
    int GetJoystickPanelScrollSpeed() const { return m_nJoystickPanelScrollSpeed; }
    void NotifyEnginesGameStarted();
    void NotifyEnginesGameEnded();
    void OnLowMemory();
    void ResetInputState();
    bool IsMultiplayer() const;
    bool IsHosting() const;
    // The double-size cursor is drawn by the engine itself on every Linux desktop.
    bool SupportsDblSizeCursor() const { return true; }

    CWarp* GetActiveEngine() const { return m_pActiveEngine; }
    CSoundMixer* GetSoundMixer() const { return m_pSoundMixer.get(); }
    CDisplayMode* GetDisplayMode() const { return m_pDisplayMode.get(); }
    CDisplayMode** GetDisplayModeAddress() { return &m_pDisplayModeView; }
    CMultiplayerNetwork& GetNetwork() { return *m_pNetwork; }
    CPlatform& GetPlatform() { return *m_pPlatform; }
    CPointerList& GetEngines() { return m_engines; }
    bool HasExited() const { return m_bExited; }
    int GetExitStatus() const { return m_nExitStatus; }

    // ---- members, in the order the design keeps them ----
    int m_nLastLeftX = 0, m_nLastLeftY = 0;
    unsigned m_nLeftClickTimer = 0;
    int m_nLastRightX = 0, m_nLastRightY = 0;
    unsigned m_nRightClickTimer = 0;
    int m_nLastMiddleX = 0, m_nLastMiddleY = 0;
    unsigned m_nMiddleClickTimer = 0;
    unsigned m_nDoubleClickWindow = 0;
    int m_nDoubleClickWidth = 0, m_nDoubleClickHeight = 0;
    int m_bEngineReady = 0;
    int m_bMainLoopStarted = 0;
    CPointerList m_engines;
    CWarp* m_pInitialEngine = nullptr;
    int m_nTimerId = 0;
    // The command-line words the constructor did not take; ParseCommandLine reads the launch
    // switches from it and leaves the rest.
    CTextString m_sLaunchOptions;
    SLaunchOptions m_launch;
    std::unique_ptr<CSoundMixer> m_pSoundMixer;
    int m_nRememberedSong = -1;
    int m_nListener[4] = {};
    int m_bSoundOpen = 0;
    int m_bMouseInside = 1;
    int m_nWheelStep = 3;
    int m_nWindowX = 0, m_nWindowY = 0;
    int m_bFirstFrameOutline = 0;
    int m_bUseMirrorEffects = 0;
    uint32_t m_nLastUpdateSecond = 0, m_nUpdatesThisSecond = 0, m_nUpdatesPerSecond = 0;
    uint32_t m_nLastDrawSecond = 0, m_nDrawsThisSecond = 0, m_nDrawsPerSecond = 0;
    int m_bBGRA = 1;
    int m_bTouchUI = 0;
    int m_bJoystickControl = 0;
    int m_bDriveMode = 0;
    int m_nJoystickDeadZone = 8000;
    int m_nJoystickCursorSpeed = 20;
    int m_nJoystickMagnetRadius = 50;
    int m_nJoystickDoubleClickTime = 350;
    int m_nJoystickPanelScrollSpeed = 40;
    int m_nJoystickTargetingSpeed = 5;
    float m_fSafeZone = 0.0f;
    char m_szFontName[128] = {};
    int m_nFrameTimings[4] = {};
    // Emptied (not deleted) on every engine switch.
    CPointerList m_switchList;
    CPointerList m_otherList;
    CWarp* m_pActiveEngine = nullptr;
    std::unique_ptr<CDisplayMode> m_pDisplayMode;
    std::unique_ptr<CMultiplayerNetwork> m_pNetwork;
    std::unique_ptr<CPlatform> m_pPlatform;
    CPlayerSlotStates m_playerSlots;
    uint8_t m_nLocalPlayerByte = 0;
    uint8_t m_nKeyRepeatDelay = 4;
    uint8_t m_nKeyRepeatRate = 1;
    int m_nFrameCounter = 0;
    // Milliseconds since the program started, taken once a frame.
    uint32_t m_nClockMs = 0;
    int m_nLastMouseX = 0, m_nLastMouseY = 0;
    // The pointer's last position in logical units, stored at every motion before any screen or
    // menu sees it: the point of wheel events and of the menus' frame event.
    CPosition m_ptPointer;
    CTextString m_fontNames[6];
    int m_bDisplaySubtitles = 1;
    int m_bExitOnError = 0;
    int m_bTestMode = 0;
    // A test harness's "Cucumber Shots Only": frames whose picture is not taken are not drawn
    // (their interface still updates), which spares the software renderer of a long run.
    int m_bDrawShotsOnly = 0;
    // While set, drawing neither clears nor draws the cursor, and the frame limiter does not sleep.
    int m_bNoClear = 0;
    int m_bReverseMouseWheelZoom = 0;
    int m_bDrawing = 0;
    int m_bCursorDrawn = 0;

protected:
    void DeliverKeyDown(int key);
    void DeliverKeyUp(int key);
    void HandleWindowEvent(const SDL_Event& event);
    void HandleButtonDown(const SDL_Event& event);
    void ShutDownForExit();

    std::unique_ptr<CResourceFactory> m_pResourceFactory;
    CDisplayMode* m_pDisplayModeView = nullptr;  // what engines see through s_ppDisplayMode
    bool m_bSwitchListBusy = false;
    uint64_t m_nTurnStart = 0;  // performance counter at the end of the last frame's sleep
    bool m_bExited = false;
    int m_nExitStatus = 0;
    // The window's place before it went full screen, put back on leaving where no window manager
    // keeps it.
    CRectangle m_rWindowedPlace;
};

// The application object, as the base class's code sees it.
extern CHollin* g_pHollin;

// The application's key-repeat defaults (built-in ones before it exists).
uint8_t DefaultKeyRepeatDelay();
uint8_t DefaultKeyRepeatRate();
