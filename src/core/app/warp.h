#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"

union SDL_Event;
class CDisplayMode;
class CHollin;
class CSoundMixer;
class CWarp;

// One entry of a screen's key table. The media library delivers repeated key-down events while a
// key is held; the counter counts them, and the key is handed to the screen on the first one and
// then every rate-th event from the delay on. A delay of 255 in practice means once per press.
class CKeyBinding {
public:
    CKeyBinding() = default;
    // A delay or rate of 0 takes the application's default.
    CKeyBinding(int key, uint8_t delay = 0, uint8_t rate = 0);
    void SetRepeat(uint8_t delay, uint8_t rate);

    int m_nRepeatCount = 0;
    int m_nKey = 0;
    uint8_t m_nRepeatDelay = 0;
    uint8_t m_nRepeatRate = 0;
};

// A timer of a screen, owned by the screen that made it. Periods and the accumulator are in tenths
// of a millisecond; a frame adds 10000 / frame rate.
class CWarpTimer {
public:
    virtual ~CWarpTimer();
    // Must not destroy this timer or another timer of the same screen.
    virtual void Fire() = 0;

    bool m_bEveryFrame = false;
    bool m_bOneShot = false;
    bool m_bRegistered = false;
    CWarp* m_pOwner = nullptr;
    CPointerList::Position m_position = nullptr;
    int m_nPeriod = 0;
    int m_nAccumulator = 0;
};

// The engine-independent screen base: every screen is an engine that the application makes
// active one at a time and drives through these operations. The base takes no input of any kind
// (every want query answers 0), so a screen receives only what it asks for.
class CWarp {
public:
    CWarp();
    virtual ~CWarp();
    CWarp(const CWarp&) = delete;
    CWarp& operator=(const CWarp&) = delete;

    virtual void PauseGame() {}
    virtual void EngineActivated() {}
    virtual void EngineDeactivated() {}
    virtual void OnExit() {}
    virtual void OnStartup() {}
    virtual void OnGameStarted() {}
    virtual void OnGameEnded() {}
    // Switches the application to another engine at once.
    virtual void SelectEngine(CWarp* engine);
    // Offered every event first; true when it was taken.
    virtual bool OnEvent(const SDL_Event& event) { return false; }
    virtual int GetScreenMode() { return -1; }

    virtual int WantsCtrl() { return 0; }
    virtual void OnCtrl(int down) {}
    virtual int GetCtrl() { return 0; }
    virtual int WantsShift() { return 0; }
    virtual void OnShift(int down) {}
    virtual int GetShift() { return 0; }
    virtual int WantsAlt() { return 0; }
    virtual void OnAlt(int down) {}
    virtual int WantsCapsLock() { return 0; }
    virtual void OnCapsLock(int state) {}
    virtual int GetCapsLock() { return 0; }

    virtual int WantsMouseMove() { return 0; }
    virtual void OnMouseMove(int x, int y) {}
    virtual int WantsLButton() { return 0; }
    virtual void OnLButtonDblClk(int x, int y) {}
    virtual void OnLButtonDown(int x, int y) {}
    virtual void OnLButtonUp(int x, int y) {}
    virtual int WantsMButton() { return 0; }
    virtual void OnMButtonDblClk(int x, int y) {}
    virtual void OnMButtonDown(int x, int y) {}
    virtual void OnMButtonUp(int x, int y) {}
    virtual int WantsRButton() { return 0; }
    virtual void OnRButtonDblClk(int x, int y) {}
    virtual void OnRButtonDown(int x, int y) {}
    virtual void OnRButtonUp(int x, int y) {}
    virtual int WantsMouseWheel() { return 0; }
    virtual void OnMouseWheel(int up, int lines, int step, int flags) {}

    // The key table: a count, its first entry and a buffer with room for one key per entry.
    virtual uint16_t GetNumVirtualKeys() { return 0; }
    virtual CKeyBinding* GetVirtualKeys() { return nullptr; }
    virtual int* GetVirtualKeyBuffer() { return nullptr; }
    // The engine reads count keys from its buffer.
    virtual void OnKeyDown(int count) {}
    virtual void OnKeyUp(int count) {}
    virtual void OnTextInput(const char* text) {}
    virtual void OnWindowResized(int width, int height) {}
    virtual void OnLowMemory() {}
    // On expose and at the start of every drawn frame.
    virtual void OnWindowExposed() {}
    virtual void OnFrameUpdate() {}
    virtual void OnFrameRender() {}
    virtual void UpdateTimers();
    virtual void UpdateMenus() {}

    // Timers of this engine, run by UpdateTimers while it is active.
    void AddTimer(CWarpTimer* timer);
    void RemoveTimer(CWarpTimer* timer);

    CWarp* m_pNextEngine = nullptr;
    CWarp* m_pPreviousEngine = nullptr;
    CPointerList m_timers;

    // Published by every engine's constructor for all engines.
    static CHollin* s_pApp;
    static CSoundMixer* s_pSoundMixer;
    static CDisplayMode** s_ppDisplayMode;
};

// A key table of N entries with its output buffer.
template <int N>
struct CKeyTable {
    static constexpr uint16_t kCount = N;
    CKeyBinding m_keys[N];
    int m_buffer[N] = {};
};
