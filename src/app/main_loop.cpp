// The main loop of the application object: set-up, the event pump, the frame tick, screen
// switching and dropped files.
#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern "C" {
#include <lua.h>
}

#include "core/app/dropped_file.h"
#include "platform/engine_events.h"
#include "core/app/frame_rate.h"
#include "core/app/hollin.h"
#include "core/settings/options_store.h"
#include "core/app/platform_services.h"
#include "core/settings/script_state.h"
#include "core/types/text_string.h"
#include "core/files/user_folders.h"
#include "platform/version.h"
#include "core/files/wide_path.h"
#include "core/app/warp.h"
#include "media/video/display_mode.h"
#include "media/text/font_face.h"
#include "media/video/render.h"
#include "media/sound/sound_mixer.h"
#include "media/sound/stream_voice.h"
#include "net/multiplayer_network.h"
#include "platform/file_system.h"
#include "resources/catalog/resource_catalog.h"
#include "world/paths/path_search.h"

namespace {

// Frees the file name of a drop event however the event ends.
struct SDropGuard {
    SDL_Event& event;
    ~SDropGuard() {
        // SDL_Event is a union, so the type is tested before drop.file is read; for other events
        // those bytes mean something else and must not be freed.
        if ((event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) && event.drop.file != nullptr) {
            SDL_free(event.drop.file);
            event.drop.file = nullptr;
        }
    }
};

// SDL makes mouse events out of touches and marks them with this id. Taps arrive as events of
// their own, so letting these through would report one touch twice.
bool IsTouchMouse(const SDL_Event& e) {
    switch (e.type) {
    case SDL_MOUSEMOTION: return e.motion.which == SDL_TOUCH_MOUSEID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.which == SDL_TOUCH_MOUSEID;
    case SDL_MOUSEWHEEL: return e.wheel.which == SDL_TOUCH_MOUSEID;
    default: return false;
    }
}

bool Holds(const int* buffer, int count, int key) {
    for (int i = 0; i < count; ++i)
        if (buffer[i] == key) return true;
    return false;
}

void SetWindowOption(const char* key, int value) {
    // Sixteen bytes hold the longest 32-bit value, "-2147483648", with its terminator.
    char text[16];
    SDL_snprintf(text, sizeof text, "%d", value);
    SetOption("Window", key, text);
}

// Leaked values of earlier script calls, logged and dropped so they cannot pile up.
void DrainScriptStack() {
    lua_State* L = g_pScriptState;
    if (L == nullptr) return;
    for (int i = lua_gettop(L); i >= 1; --i) {
        const int type = lua_type(L, i);
        if (type == LUA_TNUMBER) {
            SDL_Log("%d: %g", i, double(lua_tonumber(L, i)));
        } else if (type == LUA_TBOOLEAN) {
            SDL_Log("%d: %s", i, lua_toboolean(L, i) ? "true" : "false");
        } else if (type == LUA_TSTRING) {
            SDL_Log("%d: %s", i, lua_tostring(L, i));
        } else if (const char* name = lua_typename(L, type)) {
            SDL_Log("%d: %s", i, name);
        } else {
            SDL_Log("%d: %d", i, type);
        }
    }
    // Runs at the start of a frame tick, so a value that must outlive a frame belongs in a global
    // or the registry, not on this stack.
    lua_settop(L, 0);
}

// Files and folders both count. A path that does not resolve is reported as not existing.
bool PathExists(const char* virtualPath) {
    CWidePath path(dimmResolvePath(virtualPath));
    return !path.IsEmpty() && platform::GetFileAttributes(path) != platform::kInvalidAttributes;
}

// The modifier keys and the Caps Lock state go to the screens that ask for them.
void PassModifierKey(CWarp* engine, SDL_Keycode key, Uint16 mod, int pressed) {
    // Called for presses with 1 and releases with 0. The Caps Lock state is sent with any key
    // event, not just with its own key.
    if (engine == nullptr) return;
    if (engine->WantsCtrl() && (key == SDLK_LCTRL || key == SDLK_RCTRL)) engine->OnCtrl(pressed);
    if (engine->WantsShift() && (key == SDLK_LSHIFT || key == SDLK_RSHIFT)) engine->OnShift(pressed);
    if (engine->WantsAlt() && (key == SDLK_LALT || key == SDLK_RALT)) engine->OnAlt(pressed);
    if (engine->WantsCapsLock()) engine->OnCapsLock((mod & KMOD_CAPS) != 0 ? 1 : 0);
}

}  // namespace

// Tries the numbers from first up to, but not including, end and leaves the first unused path in
// folder. If "100000000-Camp" exists, the result ends in "100000001-Camp". The name is part of the
// test, so two differently named folders may share a number. On failure folder holds the last path
// tried.
bool FindFreeNumberedFolder(const char* parent, int first, int end, const char* name, CTextString& folder) {
    for (int n = first; n < end; ++n) {
        folder.Format("%s/%d-%s", parent, n, name != nullptr ? name : "");
        if (!PathExists(folder.c_str())) return true;
    }
    return false;
}

// Launch words are parsed before the window opens, and options are applied once it has. With a
// process-end handler that returns, control comes back here after Exit, hence the returns and the
// tests of m_bExited.
int CHollin::RunMainLoop() {
    ParseCommandLine();
    if (!Initialize()) {
        Exit(1, __FILE__, __LINE__, "the window could not be opened");
        return m_nExitStatus;
    }
    ApplyOptions();
    PrepareMainLoop();
    while (!m_bExited) {
        // No tick may follow an exit, because the display mode has been destroyed by then.
        if (PumpEvents() != 0 || m_bExited) break;
        FrameTick();
    }
    return m_nExitStatus;
}

void CHollin::ParseCommandLine() {
    // A copy, since the result is assigned to the very string being parsed.
    const CTextString text = m_sLaunchOptions;
    m_sLaunchOptions = ParseLaunchOptions(text.c_str(), m_launch);
}

// Starts the screens, shows the initial one and sets the frame rate. The caller goes by m_bExited,
// not by the return value.
int CHollin::PrepareMainLoop() {
    SDL_Log("%s %s\n", GetTitleText().c_str(), GetVersionString().c_str());
    // Keeps SDL from closing the window on Alt+F4 by itself; PumpEvents handles that combination
    // when the key is released.
    SDL_SetHint("SDL_WINDOWS_NO_CLOSE_ON_ALT_F4", "1");
    for (CPointerList::Position p = m_engines.GetHeadPosition(); p != nullptr;)
        static_cast<CWarp*>(m_engines.GetNext(p))->OnStartup();
    // LoadInputOptions clears this pointer, so it has to be set by the time the last OnStartup
    // returns.
    if (m_pInitialEngine == nullptr) {
        Exit(1, __FILE__, __LINE__, "no initial screen");
        return 1;
    }
    SelectEngine(m_pInitialEngine);
    int width = 0, height = 0;
    // Comes after SelectEngine so that the initial screen is active and gets the exposure call for
    // the real size.
    if (m_pDisplayMode != nullptr && m_pDisplayMode->GetDrawableSize(width, height)) OnResolutionChanged(width, height);
    m_bMainLoopStarted = 1;
    g_nFrameRate = ClampFrameRate(GetOptionInt("Program Options", "Maximum Frame Rate", 40));
    return 1;
}

// Empties SDL's queue, offering an event to the active screen first and then handling it here.
// Returns 1 once the application has exited and 0 when a frame may follow.
int CHollin::PumpEvents() {
    SDL_Event e;
    while (!m_bExited && SDL_PollEvent(&e) != 0) {
        // Lives for one pass of the loop, so the name is freed on the continue paths too, and
        // OnDroppedFile must not keep the pointer.
        SDropGuard guard{e};
        if (IsTouchMouse(e)) continue;
        // The pointer position is updated before the screen sees the event, so code that reads it
        // from OnEvent gets the new one.
        if (e.type == SDL_MOUSEMOTION) {
            m_ptPointer = CPosition{e.motion.x, e.motion.y};
            if (m_pDisplayMode != nullptr) m_pDisplayMode->WindowToLogical(m_ptPointer.x, m_ptPointer.y);
        }
        CWarp* engine = m_pActiveEngine;
        // A screen that returns true keeps the event from the handling below, except for motion,
        // which still reaches OnMouseMove.
        if (engine != nullptr && engine->OnEvent(e) && e.type != SDL_MOUSEMOTION) continue;
        // Read again because OnEvent may have switched screens or exited.
        engine = m_pActiveEngine;
        CDisplayMode* display = m_pDisplayMode.get();
        switch (e.type) {
        case SDL_QUIT:
            // Brings back a window that may be minimised, so that the question asked next can be
            // seen.
            if (display != nullptr && display->GetWindow() != nullptr && !display->HasInputFocus())
                SDL_RestoreWindow(display->GetWindow());
            if (ConfirmQuit() == 0) break;
            [[fallthrough]];
        // The system is ending the process, so this case enters below the confirmation and cannot
        // be refused.
        case SDL_APP_TERMINATING:
            Exit(-1, nullptr, 0, nullptr);
            return 1;
        case SDL_APP_LOWMEMORY:
            OnLowMemory();
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(e);
            break;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = e.key.keysym.sym;
            const Uint16 mod = e.key.keysym.mod;
            PassModifierKey(engine, key, mod, 1);
            const bool gui = (mod & KMOD_GUI) != 0;
            const bool alt = (mod & KMOD_ALT) != 0;
            // Pushed as a quit event so that it takes the same path, confirmation included, as
            // closing the window.
            if (key == SDLK_q && gui) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
            }
            // The break keeps the key from the screen's bindings, so Enter does not also trigger
            // what it is bound to.
            if ((key == SDLK_RETURN && alt) || (key == SDLK_f && gui)) {
                ToggleFullScreen();
                break;
            }
            // System shortcuts for hiding and minimising on macOS; the screen does not get them as
            // ordinary keys.
            if ((key == SDLK_h || key == SDLK_m) && gui) break;
            DeliverKeyDown(key);
            break;
        }
        case SDL_KEYUP: {
            const SDL_Keycode key = e.key.keysym.sym;
            const Uint16 mod = e.key.keysym.mod;
            PassModifierKey(engine, key, mod, 0);
            const bool gui = (mod & KMOD_GUI) != 0;
            // The release is also dropped without keyboard focus, because hiding or minimising can
            // take the focus away before the key comes up.
            if ((key == SDLK_h || key == SDLK_m) && (gui || display == nullptr || !display->HasKeyboardFocus())) break;
            // Leaves at once, without asking ConfirmQuit.
            if (key == SDLK_F4 && (mod & KMOD_ALT) != 0) {
                Exit(-1, nullptr, 0, nullptr);
                return 1;
            }
            DeliverKeyUp(key);
            break;
        }
        case SDL_TEXTINPUT:
            if (engine != nullptr) engine->OnTextInput(e.text.text);
            break;
        case SDL_MOUSEMOTION:
            if (engine != nullptr && engine->WantsMouseMove()) {
                int x = e.motion.x, y = e.motion.y;
                if (display != nullptr) display->WindowToLogical(x, y);
                // Compared in logical pixels: in a window larger than the logical size, several
                // window positions can fall on one logical pixel, and the screen is told once.
                if (x != m_nLastMouseX || y != m_nLastMouseY) {
                    engine->OnMouseMove(x, y);
                    m_nLastMouseX = x;
                    m_nLastMouseY = y;
                }
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            HandleButtonDown(e);
            break;
        case SDL_MOUSEBUTTONUP:
            if (engine != nullptr) {
                int x = e.button.x, y = e.button.y;
                if (display != nullptr) display->WindowToLogical(x, y);
                if (e.button.button == SDL_BUTTON_LEFT && engine->WantsLButton()) engine->OnLButtonUp(x, y);
                if (e.button.button == SDL_BUTTON_MIDDLE && engine->WantsMButton()) engine->OnMButtonUp(x, y);
                if (e.button.button == SDL_BUTTON_RIGHT && engine->WantsRButton()) engine->OnRButtonUp(x, y);
            }
            break;
        case SDL_MOUSEWHEEL:
            // Just the direction of the wheel is used. A turn reported as 3 brings one call with
            // the same step as a turn of 1.
            if (engine != nullptr && engine->WantsMouseWheel()) engine->OnMouseWheel(e.wheel.y >= 0 ? 1 : 0, 1, m_nWheelStep, 0);
            break;
        case kEventTap:
        case kEventDoubleTap:
        case kEventLongPress: {
            if (engine == nullptr) break;
            // These events carry window pixels in tfinger, unlike SDL's own finger events, whose
            // coordinates run from 0 to 1; they need the same conversion as the mouse.
            int x = int(e.tfinger.x), y = int(e.tfinger.y);
            if (display != nullptr) display->WindowToLogical(x, y);
            if (e.type == kEventTap) {
                engine->OnLButtonDown(x, y);
                engine->OnLButtonUp(x, y);
            } else if (e.type == kEventDoubleTap) {
                engine->OnLButtonDblClk(x, y);
            } else {
                // A long press becomes a full left click followed by a right click at the same
                // point. The leading release ends a left press the screen may still hold.
                engine->OnLButtonUp(x, y);
                engine->OnLButtonDown(x, y);
                engine->OnLButtonUp(x, y);
                engine->OnRButtonDown(x, y);
                engine->OnRButtonUp(x, y);
            }
            break;
        }
        case SDL_DROPFILE:
            OnDroppedFile(e.drop.file);
            break;
        case SDL_RENDER_DEVICE_RESET:
            // After a device reset SDL requires textures to be created again, so the old ones are
            // released first, then the target is sized and the font textures are reset.
            dimmReleaseGpuResources();
            if (display != nullptr) {
                display->GetDrawableSize(display->m_nDrawableWidth, display->m_nDrawableHeight);
                RenderResize(display->m_nDrawableWidth, display->m_nDrawableHeight, display->IsFullScreen());
            }
            ResetFontTextures();
            break;
        case kEventExitRequest:
            Exit(-1, nullptr, 0, nullptr);
            return 1;
        default:
            break;
        }
    }
    return m_bExited ? 1 : 0;
}

void CHollin::HandleWindowEvent(const SDL_Event& e) {
    CDisplayMode* display = m_pDisplayMode.get();
    // In full screen or maximised, moves and sizes are not stored, so the options keep the last
    // windowed place for the next start.
    const bool fixed = display != nullptr && (display->IsFullScreen() || display->IsMaximized());
    CWarp* engine = m_pActiveEngine;
    switch (e.window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
        if (engine != nullptr) engine->OnWindowExposed();
        break;
    case SDL_WINDOWEVENT_MOVED:
        if (!fixed) {
            SetWindowOption("x", e.window.data1);
            SetWindowOption("y", e.window.data2);
        }
        break;
    // SDL sends this for changes from outside, such as the user's dragging, and ToggleFullScreen
    // pushes one itself. The screen gets the window size here; the renderer follows the next case.
    case SDL_WINDOWEVENT_RESIZED:
        if (engine != nullptr) engine->OnWindowResized(e.window.data1, e.window.data2);
        if (!fixed) {
            SetWindowOption("w", e.window.data1);
            SetWindowOption("h", e.window.data2);
        }
        break;
    // SDL sends this for changes made by the program as well. The drawable size is asked for
    // because it can differ from the window size on high-density displays.
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        int width = 0, height = 0;
        if (display != nullptr && display->GetDrawableSize(width, height)) OnResolutionChanged(width, height);
        break;
    }
    case SDL_WINDOWEVENT_MAXIMIZED:
        SetOption("Window", "Maximized", "1");
        break;
    case SDL_WINDOWEVENT_RESTORED:
        SetOption("Window", "Maximized", "0");
        break;
    case SDL_WINDOWEVENT_ENTER:
        m_bMouseInside = 1;
        break;
    case SDL_WINDOWEVENT_LEAVE:
        // Outside the window the system cursor has to show even if the program had hidden it; a
        // null cursor makes SDL redraw the current one.
        SDL_ShowCursor(SDL_ENABLE);
        SDL_SetCursor(nullptr);
        m_bMouseInside = 0;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        ResetInputState();
        m_pSoundMixer->SetMasterGain(100);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_pSoundMixer->SetMasterGain(0);
        break;
    default:
        break;
    }
}

// Turns a press into a single or double click for the active screen, with separate timers and
// positions for the three buttons.
void CHollin::HandleButtonDown(const SDL_Event& e) {
    CWarp* engine = m_pActiveEngine;
    if (engine == nullptr) return;
    int x = e.button.x, y = e.button.y;
    if (m_pDisplayMode != nullptr) m_pDisplayMode->WindowToLogical(x, y);
    // A press counts as a double click when it comes within the window of frames and inside half
    // the double-click rectangle of the last single press; a double click ends the pair.
    auto press = [&](int wants, unsigned& timer, int& lastX, int& lastY, void (CWarp::*dbl)(int, int),
                     void (CWarp::*down)(int, int)) {
        // A button the screen does not want leaves its timer and last position untouched.
        if (wants == 0) return;
        // With a window of 21 frames and a width and height of 4, a press at 100,100 followed five
        // frames later by one at 102,99 is a double click. One at 103,100 is not, as 3 exceeds 4 /
        // 2, and it starts a new pair.
        if (timer < m_nDoubleClickWindow && std::abs(x - lastX) <= m_nDoubleClickWidth / 2 &&
            std::abs(y - lastY) <= m_nDoubleClickHeight / 2) {
            (engine->*dbl)(x, y);
            // Puts the timer at the end of the window, so a third quick press is a single one.
            timer = m_nDoubleClickWindow;
        } else {
            (engine->*down)(x, y);
            lastX = x;
            lastY = y;
            timer = 0;
        }
    };
    switch (e.button.button) {
    case SDL_BUTTON_LEFT:
        press(engine->WantsLButton(), m_nLeftClickTimer, m_nLastLeftX, m_nLastLeftY, &CWarp::OnLButtonDblClk,
              &CWarp::OnLButtonDown);
        break;
    case SDL_BUTTON_MIDDLE:
        press(engine->WantsMButton(), m_nMiddleClickTimer, m_nLastMiddleX, m_nLastMiddleY, &CWarp::OnMButtonDblClk,
              &CWarp::OnMButtonDown);
        break;
    case SDL_BUTTON_RIGHT:
        press(engine->WantsRButton(), m_nRightClickTimer, m_nLastRightX, m_nLastRightY, &CWarp::OnRButtonDblClk,
              &CWarp::OnRButtonDown);
        break;
    default:
        break;
    }
}

// Counts key-down events per binding, SDL's automatic repeats included, and reports a key on its
// first event and then at the binding's own repeat interval. The buffer belongs to the screen,
// which is told how many entries to read.
void CHollin::DeliverKeyDown(int key) {
    CWarp* engine = m_pActiveEngine;
    if (engine == nullptr) return;
    const int count = engine->GetNumVirtualKeys();
    CKeyBinding* keys = engine->GetVirtualKeys();
    int* buffer = engine->GetVirtualKeyBuffer();
    if (count == 0 || keys == nullptr || buffer == nullptr) return;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        CKeyBinding& b = keys[i];
        if (b.m_nKey != key) {
            // Another key going down restarts the count, so a key still held counts as newly
            // pressed at its next event.
            b.m_nRepeatCount = 0;
            continue;
        }
        const bool first = b.m_nRepeatCount == 0;
        const int c = ++b.m_nRepeatCount;
        // With a delay of 4 and a rate of 2, events 1, 4, 6 and 8 are reported. A rate of 0 means
        // no repeat, and testing it first avoids a division by zero.
        const bool repeat = c >= b.m_nRepeatDelay && b.m_nRepeatRate != 0 && (c - b.m_nRepeatDelay) % b.m_nRepeatRate == 0;
        // A key bound by several entries still reaches the screen once per event.
        if ((first || repeat) && !Holds(buffer, written, key)) buffer[written++] = key;
    }
    if (written > 0) engine->OnKeyDown(written);
}

// Clears the repeat count so that the next press counts as a first one. A release is reported
// whether or not its press was.
void CHollin::DeliverKeyUp(int key) {
    CWarp* engine = m_pActiveEngine;
    if (engine == nullptr) return;
    const int count = engine->GetNumVirtualKeys();
    CKeyBinding* keys = engine->GetVirtualKeys();
    int* buffer = engine->GetVirtualKeyBuffer();
    if (count == 0 || keys == nullptr || buffer == nullptr) return;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        if (keys[i].m_nKey != key) continue;
        keys[i].m_nRepeatCount = 0;
        if (!Holds(buffer, written, key)) buffer[written++] = key;
    }
    if (written > 0) engine->OnKeyUp(written);
}

// Runs one turn: script stack, path searches, music, update, drawing, network, then a wait for the
// rest of the frame's time. Each part's duration is kept for GetFrameTiming.
void CHollin::FrameTick() {
    DrainScriptStack();
    const uint64_t startCounter = SDL_GetPerformanceCounter();
    const Uint32 start = SDL_GetTicks();
    RunPathSearchRequests();
    m_nFrameTimings[3] = int(SDL_GetTicks() - start);
    MusicService();
    Uint32 t = SDL_GetTicks();
    FrameUpdate();
    m_nFrameTimings[1] = int(SDL_GetTicks() - t);
    t = SDL_GetTicks();
    m_bDrawing = 1;
    DrawFrame();
    m_bDrawing = 0;
    m_nFrameTimings[2] = int(SDL_GetTicks() - t);
    m_pNetwork->Update();
    m_nFrameTimings[0] = int(SDL_GetTicks() - start);

    if (m_bTestMode && !m_bExited) {
        if (lua_State* L = g_pScriptState) {
            lua_getglobal(L, "tick_cucumber");
            // A failed call leaves its message on the stack, which is logged and popped. If the
            // script defines no such function, the call fails the same way and the loop goes on.
            if (lua_pcall(L, 0, 0, 0) != LUA_OK) {
                SDL_Log("CUCUMBER: %s", lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "");
                lua_pop(L, 1);
            }
        }
    }
    // An update or a drawing call may have exited; there is no next frame to wait for.
    if (m_bExited) return;
    // The budget is whole milliseconds, but the turn (the event pump included) is measured and the
    // rest slept to the microsecond: millisecond ticks would lose up to a millisecond a frame.
    const int64_t budget = int64_t(1000 / (g_nFrameRate != 0 ? g_nFrameRate : 1)) * 1000;
    // On the first turn there is no earlier mark, so the time is counted from the start of this
    // tick.
    const uint64_t turnStart = m_nTurnStart != 0 ? m_nTurnStart : startCounter;
    const int64_t elapsed = int64_t((SDL_GetPerformanceCounter() - turnStart) * 1000000 / SDL_GetPerformanceFrequency());
    if (elapsed < budget && !m_bNoClear) std::this_thread::sleep_for(std::chrono::microseconds(budget - elapsed));
    // Taken after the sleep, so the next turn's measure includes its event pump. Time lost in a
    // slow turn is not made up later.
    m_nTurnStart = SDL_GetPerformanceCounter();
}

// Advances the clocks and counters even when no screen is ready, then lets the active screen run
// its timers and its update.
void CHollin::FrameUpdate() {
    m_pSoundMixer->ServiceMusic();
    ++m_nFrameCounter;
    m_nClockMs = SDL_GetTicks();
    ++m_nUpdatesThisSecond;
    // The click timers count frames, not milliseconds; they rise past the window and are set back
    // to 0 by a single press.
    ++m_nLeftClickTimer;
    ++m_nRightClickTimer;
    ++m_nMiddleClickTimer;
    const Uint32 now = SDL_GetTicks();
    // Unsigned subtraction stays right when the millisecond counter wraps. The count covers
    // slightly more than a second, as the test waits for a difference above 1000.
    if (now - m_nLastUpdateSecond > 1000) {
        m_nUpdatesPerSecond = m_nUpdatesThisSecond;
        m_nUpdatesThisSecond = 0;
        m_nLastUpdateSecond = now;
    }
    if (!m_bEngineReady || m_pActiveEngine == nullptr) return;
    m_pActiveEngine->UpdateTimers();
    // A timer may have exited the application, which clears the active screen, so it is tested
    // again.
    if (m_pActiveEngine != nullptr) m_pActiveEngine->OnFrameUpdate();
    m_pPlatform->RunCallbacks();
}

// Draws the active screen in layers: the background pass, the frame's content, then the menus on
// top. The pointer is tested between them because a screen may exit while drawing.
void CHollin::DrawFrame() {
    if (!m_bEngineReady || m_pActiveEngine == nullptr) return;
    ++m_nDrawsThisSecond;
    const Uint32 now = SDL_GetTicks();
    if (now - m_nLastDrawSecond > 1000) {
        m_nDrawsPerSecond = m_nDrawsThisSecond;
        m_nDrawsThisSecond = 0;
        m_nLastDrawSecond = now;
    }
    // When just screenshots are wanted, the renderer is silenced for frames with none pending; the
    // screen code still runs, so its state moves on as usual. The last line turns this off again
    // for drawing done outside the frame.
    RenderSetQuiet(m_bDrawShotsOnly && !(m_pDisplayMode != nullptr && m_pDisplayMode->m_bScreenshotPending));
    if (!m_bNoClear) RenderClear();
    m_pActiveEngine->OnWindowExposed();
    if (m_pActiveEngine != nullptr) m_pActiveEngine->OnFrameRender();
    if (m_pActiveEngine != nullptr) m_pActiveEngine->UpdateMenus();
    if (!m_bNoClear && m_pDisplayMode != nullptr) m_pDisplayMode->UpdateCursorScreenshot(true);
    RenderSetQuiet(false);
}

// Makes another screen active. The ready flag is down during the switch, so a frame update or
// drawing started meanwhile does nothing. A null screen is ignored.
void CHollin::SelectEngine(CWarp* engine) {
    if (engine == nullptr) return;
    m_bEngineReady = 0;
    CWarp* old = m_pActiveEngine;
    if (old != nullptr) {
        // Set just for the length of EngineDeactivated, so the old screen can see which one
        // follows.
        old->m_pNextEngine = engine;
        old->EngineDeactivated();
        // The flag keeps a switch started while the list is being emptied from emptying it a
        // second time.
        if (!m_bSwitchListBusy) {
            m_bSwitchListBusy = true;
            m_switchList.RemoveAll();
            m_bSwitchListBusy = false;
        }
        // A click on the old screen must not pair with one on the new screen as a double click,
        // nor may old key counts carry over.
        m_nLeftClickTimer = m_nRightClickTimer = m_nMiddleClickTimer = m_nDoubleClickWindow;
        CKeyBinding* keys = engine->GetVirtualKeys();
        const int count = engine->GetNumVirtualKeys();
        for (int i = 0; keys != nullptr && i < count; ++i) keys[i].m_nRepeatCount = 0;
        old->m_pNextEngine = nullptr;
    }
    // A full collection takes time, so it is done between screens, when no frame is being drawn.
    if (lua_State* L = g_pScriptState) lua_gc(L, LUA_GCCOLLECT, 0);
    engine->m_pPreviousEngine = old;
    // Set before EngineActivated so that code it calls finds the new screen active. If that call
    // switches again, the inner choice stands, as just the ready flag is set afterwards.
    m_pActiveEngine = engine;
    engine->EngineActivated();
    m_bEngineReady = 1;
}

// Unpacks a dropped archive into the user's folder that its extension selects; a file of another
// kind is ignored.
void CHollin::OnDroppedFile(const char* path) {
    if (path == nullptr) return;
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    // Both a dot and a slash are needed to find the extension and the name. If the last dot is in
    // a folder's name, the text after it contains a slash and matches no kind.
    if (dot == nullptr || slash == nullptr || dot == path || slash == path) return;
    const char* extension = dot + 1;

    // A numbered kind gets a new folder of its own beneath the one given; the others unpack
    // straight into a folder shared by all files of that kind.
    struct SKind {
        const char* extension;
        const char* folder;
        bool numbered;
    };
    static constexpr SKind kKinds[] = {
        {"kv1character", "home:/characters", false}, {"kv2character", "home:/characters", false},
        {"kv1portrait", "home:/portraits", false},   {"kv2portrait", "home:/portraits", false},
        {"kv1override", "home:/override", false},    {"kv2override", "home:/override", false},
        {"qrmoverride", "home:/override", false},    {"kv1sounds", "home:/sounds", false},
        {"kv2sounds", "home:/sounds", false},        {"kv1save", "home:/save", true},
        {"kv2save", "home:/save", true},             {"qrmsave", "home:/save", true},
        {"kv1mpsave", "home:/mpsave", true},         {"kv2mpsave", "home:/mpsave", true},
        {"kv1xjsave", "home:/xjsave", true},         {"kv2xjsave", "home:/xjsave", true},
        {"kv1mpxjsave", "home:/mpxjsave", true},     {"kv2mpxjsave", "home:/mpxjsave", true},
    };
    const SKind* kind = nullptr;
    // Case is ignored. The extensions in the table differ, so at most one entry matches and
    // running to the end does no harm.
    for (const SKind& k : kKinds)
        if (SDL_strcasecmp(extension, k.extension) == 0) kind = &k;
    // The dropped file stays where the user keeps it, whatever becomes of it here.
    if (kind == nullptr) return;

    CTextString folder(kind->folder);
    if (kind->numbered) {
        // The name is the text between the last slash and the last dot: "/tmp/Camp.kv1save" gives
        // "Camp", and the first folder tried is "home:/save/100000000-Camp".
        const CTextString name = slash < dot ? CTextString::ConstructFromBuffer(slash + 1, int(dot - slash - 1)) : CTextString();
        // Unpacking into a folder that exists would mix two saved games.
        if (!FindFreeNumberedFolder(kind->folder, 100000000, 200000000, name.c_str(), folder)) {
            SDL_Log("No free saved-game folder for %s", path);
            return;
        }
    }
    if (!dimmUnzipToFolder(path, folder.c_str())) SDL_Log("Could not unpack %s into %s", path, folder.c_str());
}
