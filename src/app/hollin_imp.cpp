/*
 * Builds, runs up and tears down the application object around the list of registered screens. The
 * constructor publishes the shared services, splits the command line into stored options and
 * leftover words, then reads the input settings. LoadWindowOptions has to run before Initialize,
 * which fails without a display mode. Later calls follow size changes, full screen and sound
 * suspension, keeping the render target, logical size and font textures in step. Exit is the way
 * out: it closes the screens, releases the display and passes a status to the process-end handler.
 */
#include "core/app/hollin.h"
#include "media/media_resource_types.h"

#include <SDL.h>

#include <cstdlib>
#include <ctime>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "core/app/frame_rate.h"
#include "core/settings/options_store.h"
#include "core/app/platform_services.h"
#include "core/types/random.h"
#include "core/settings/script_state.h"
#include "core/files/user_folders.h"
#include "platform/version.h"
#include "platform/window_placement.h"
#include "core/app/warp.h"
#include "media/video/display_mode.h"
#include "media/text/font_face.h"
#include "media/video/render.h"
#include "media/sound/sound_mixer.h"
#include "net/multiplayer_network.h"
#include "resources/objects/resource_factory.h"

namespace {

void EndProcess(int status) { std::exit(status); }

// A replacement handler may return, and then Exit returns to its caller as well; the main loop
// therefore tests m_bExited after events and hands back m_nExitStatus.
ProcessEndHandler g_pfnEndProcess = EndProcess;

}  // namespace

// Passing null puts std::exit back, so the pointer can be called without a test.
void SetProcessEndHandler(ProcessEndHandler handler) { g_pfnEndProcess = handler != nullptr ? handler : EndProcess; }

CHollin::CHollin(int argc, char** argv)
    : m_pNetwork(std::make_unique<CMultiplayerNetwork>()),
      m_pPlatform(std::make_unique<CPlatform>()),
      m_pResourceFactory(std::make_unique<CResourceFactory>()) {
    // The globals receive plain pointers while this object keeps ownership, which is why the
    // destructor clears them before the members go.
    SetPlatformServices(m_pPlatform.get());
    RegisterMediaResourceTypes(*m_pResourceFactory);
    SetResourceFactory(m_pResourceFactory.get());
    g_pHollin = this;

    m_bExitOnError = 0;
    std::vector<const char*> rest;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i] != nullptr ? argv[i] : "";
        if (SDL_strcasecmp(word, "--set") == 0) {
            // The three values sit at i + 1 to i + 3, so i + 3 must be below argc. With "--set" at
            // index 1 and argc 4 the value is missing; the loop stops there and later words are
            // not read either.
            if (i + 3 >= argc) {
                // Storing an incomplete switch would read past the command line.
                SDL_Log("--set needs a section, a key and a value; ignored");
                break;
            }
            SetOption(argv[i + 1], argv[i + 2], argv[i + 3]);
            i += 3;
        } else if (SDL_strcasecmp(word, "--exitonerror") == 0) {
            m_bExitOnError = 1;
        } else {
            rest.push_back(word);
        }
    }
    // Words that are no switch of this loop are joined again and wait in m_sLaunchOptions until
    // ParseCommandLine reads them.
    m_sLaunchOptions = JoinLaunchWords(int(rest.size()), rest.data());

    // Runs after the word loop so that values given with --set are already stored when the input
    // options are read.
    LoadInputOptions();
    m_pSoundMixer = std::make_unique<CSoundMixer>();
    m_launch = SLaunchOptions();
    m_bMouseInside = 1;
}

// The list is emptied without calling the screens or deleting them; ShutDownForExit is where they
// get OnExit. The timer id is zero if that has already run, so the timer is not removed twice.
CHollin::~CHollin() {
    m_engines.RemoveAll();
    if (g_pHollin == this) g_pHollin = nullptr;
    SetPlatformServices(nullptr);
    SetResourceFactory(nullptr);
    if (m_nTimerId != 0) SDL_RemoveTimer(m_nTimerId);
}

CResource* CHollin::CreateResourceObject(int type) { return m_pResourceFactory->Create(type); }

// Sets the input state to its starting values and derives the frame-based limits from
// g_nFrameRate, which is read here once; a later change of the rate does not alter them.
void CHollin::LoadInputOptions() {
    m_nRememberedSong = -1;
    for (int& word : m_nListener) word = 0;
    m_nWindowX = m_nWindowY = 0;
    m_bFirstFrameOutline = 0;
    m_bTouchUI = GetOptionInt("Program Options", "Fake Touch UI", 0) != 0;
    m_bJoystickControl = GetOptionInt("Program Options", "Enable Joystick Control", 0);
    m_bDriveMode = GetOptionInt("Program Options", "Enable Drive Mode", 0);
    m_nJoystickDeadZone = GetOptionInt("Program Options", "Joystick Dead Zone", 8000);
    m_nJoystickCursorSpeed = GetOptionInt("Program Options", "Joystick Cursor Speed", 20);
    m_nJoystickMagnetRadius = GetOptionInt("Program Options", "Joystick Magnet Radius", 50);
    m_nJoystickDoubleClickTime = GetOptionInt("Program Options", "Joystick Double Click Time", 350);
    m_nJoystickPanelScrollSpeed = GetOptionInt("Program Options", "Joystick Panel Scroll Speed", 40);
    m_nJoystickTargetingSpeed = GetOptionInt("Program Options", "Joystick Targeting Speed", 5);
    char safeZone[64];
    GetOptionText("Program Options", "Safe Zone", "0", safeZone, sizeof safeZone);
    m_fSafeZone = float(std::atof(safeZone));

    // Frame length in tenths of a millisecond, so the double-click window is about half a second
    // in frames: at 40 frames a second, 10000 / 40 = 250 and 5000 / 250 + 1 = 21. A rate of zero
    // is taken as 1 to avoid dividing by zero.
    const unsigned frame = 10000 / (g_nFrameRate != 0 ? g_nFrameRate : 1);
    m_nDoubleClickWindow = 5000 / frame + 1;
    // A timer already at the window's end means the first press cannot count as a double click.
    m_nLeftClickTimer = m_nRightClickTimer = m_nMiddleClickTimer = m_nDoubleClickWindow;
    const int clickSize = m_bTouchUI ? 16 : 4;
    m_nDoubleClickWidth = GetOptionInt("Mouse", "Double Click Width", clickSize);
    m_nDoubleClickHeight = GetOptionInt("Mouse", "Double Click Height", clickSize);
    // The default of 1 gives 1 * 2 + 2 = 4. The cast keeps the low eight bits, so a large setting
    // wraps round.
    m_nKeyRepeatDelay = uint8_t(GetOptionInt("Keyboard", "Repeat Delay", 1) * 2 + 2);
    // A negative rate would divide by zero.
    const int repeatRate = GetOptionInt("Keyboard", "Repeat Rate", 31);
    // With the default 31 and 40 frames a second this is 40 / 32 + 1 = 2. The final + 1 keeps the
    // interval above zero when the division gives zero.
    m_nKeyRepeatRate = uint8_t(g_nFrameRate / unsigned(repeatRate > 0 ? repeatRate + 1 : 1) + 1);
    m_nWheelStep = 3;
    m_bEngineReady = 0;
    m_bMainLoopStarted = 0;
    m_nLastMouseX = m_nLastMouseY = 0;
    m_nFrameCounter = 0;
    m_pActiveEngine = nullptr;
    m_pInitialEngine = nullptr;
    SeedEngineRandom();
}

// A nonzero switch gives a repeatable sequence from a stored seed, which is logged; otherwise the
// clock seeds it in whole seconds, so two starts within one second share a seed. The first number
// drawn is thrown away.
void SeedEngineRandom() {
    if (GetOptionInt("Program Options", "Cucumber", 0) != 0) {
        const uint32_t seed = uint32_t(GetOptionInt("Program Options", "Cucumber Seed", 1));
        SDL_Log("Random seed %u", seed);
        EngineSeed(seed);
    } else {
        EngineSeed(uint32_t(std::time(nullptr)));
    }
    EngineRand();
}

// Creates the display mode but no window. The logical size set here is provisional:
// OnResolutionChanged works it out again from the real drawable size.
void CHollin::LoadWindowOptions() {
    m_pDisplayMode = std::make_unique<CDisplayMode>();
    // A second, non-owning pointer to the same object; ShutDownForExit clears it before the owner
    // is reset.
    m_pDisplayModeView = m_pDisplayMode.get();
    CDisplayMode& d = *m_pDisplayMode;
    d.m_nDrawableWidth = GetOptionInt("Graphics", "Width", 1024);
    d.m_nDrawableHeight = GetOptionInt("Graphics", "Height", 768);
    d.m_bRedrawEntireScreen = GetOptionInt("Graphics", "Redraw Entire Screen", 1) != 0;
    d.m_bHardwareCursorAllowed = GetOptionInt("Graphics", "Hardware Mouse Cursor", 1) != 0;
    g_nLogicalWidth = uint16_t(GetOptionInt("Graphics", "Width", 1024));
    g_nLogicalHeight = 768;
}

// Keys and defaults are matched by index, so both tables and m_fontNames must keep the same order.
void CHollin::LoadFontOptions() {
    static const char* const kKeys[6] = {"F NORMAL", "F WYRDEN", "F STONEBIG", "F STONESML", "F TOOLFONT", "F FLOATTXT"};
    static const char* const kDefaults[6] = {"NORMAL", "WYRDEN", "STONEBIG", "STONESML", "TOOLFONT", "FLOATTXT"};
    for (int i = 0; i < 6; ++i) {
        char name[128];
        GetOptionText("Program Options", kKeys[i], kDefaults[i], name, sizeof name);
        m_fontNames[i] = name;
    }
    m_bDisplaySubtitles = GetOptionInt("Program Options", "Display Subtitles", 1);
}

void CHollin::RegisterEngine(CWarp* engine) {
    if (engine != nullptr) m_engines.AddTail(engine);
}

// Returns false before touching sound or script state when there is no display mode or no window,
// and RunMainLoop then exits.
bool CHollin::Initialize() {
    CDisplayMode* display = m_pDisplayMode.get();
    if (display == nullptr || !display->CreateWindow(GetTitleText().c_str())) return false;
    if (lua_State* L = g_pScriptState) {
        lua_pushstring(L, GetVersionString().c_str());
        lua_setglobal(L, "versionString");
    }
    display->Init();
    m_pSoundMixer->Init(12, GetSoundChannelCount());
    m_bSoundOpen = 1;
    // A renderer that cannot take this pixel order turns the setting off instead of failing the
    // start.
    if (m_bBGRA != 0 && !RenderSupportsBgra()) m_bBGRA = 0;
    return true;
}

void CHollin::GetSessionTexts(CTextString& first, CTextString& second, CTextString& third) {
    first.Empty();
    second.Empty();
    third.Empty();
}

// The safe zone is a fraction cut from each side, in logical pixels. With 0.05 on 1024 by 768 the
// rectangle is 51, 38, 972, 729; with 0 it is the full screen.
CRectangle CHollin::GetSafeZoneRect() const {
    const float f = m_fSafeZone;
    const float w = float(g_nLogicalWidth);
    const float h = float(g_nLogicalHeight);
    CRectangle r;
    r.left = int(f * w);
    r.top = int(f * h);
    r.right = int(w * (1.0f - f));
    r.bottom = int(h * (1.0f - f));
    return r;
}

// Switches between windowed and full screen, then brings the renderer, the font textures and the
// stored option in line with the result.
void CHollin::ToggleFullScreen() {
    CDisplayMode* display = m_pDisplayMode.get();
    SDL_Window* window = display != nullptr ? display->GetWindow() : nullptr;
    if (window == nullptr) return;
    const bool full = display->IsFullScreen();
    // Without a window manager nothing carries out SDL's requests while SDL records them done: the
    // window is placed here, so that the window on the screen is the size the layout follows.
    const bool placedHere = !platform::WindowManagerPlacesWindow(window);
    if (full) {
        SDL_SetWindowGrab(window, SDL_FALSE);
        SDL_SetWindowFullscreen(window, 0);
        // The saved place is empty until a switch to full screen has recorded it, as when the
        // program started in full screen; SDL's own restore then has to do.
        if (placedHere && !m_rWindowedPlace.IsEmpty()) {
            const int w = m_rWindowedPlace.right - m_rWindowedPlace.left;
            const int h = m_rWindowedPlace.bottom - m_rWindowedPlace.top;
            SDL_SetWindowSize(window, w, h);
            SDL_SetWindowPosition(window, m_rWindowedPlace.left, m_rWindowedPlace.top);
            // The notice a window manager's resize would bring: the screens follow the size with it.
            SDL_Event resized{};
            resized.type = SDL_WINDOWEVENT;
            resized.window.event = SDL_WINDOWEVENT_RESIZED;
            resized.window.windowID = SDL_GetWindowID(window);
            resized.window.data1 = w;
            resized.window.data2 = h;
            SDL_PushEvent(&resized);
        }
    } else {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        // Recorded before any change to the window, since afterwards SDL would report the
        // full-screen size.
        m_rWindowedPlace = RectFromPositionAndSize(x, y, w, h);
        SDL_DisplayMode mode;
        const int index = SDL_GetWindowDisplayIndex(window);
        if (index >= 0 && SDL_GetCurrentDisplayMode(index, &mode) == 0) SDL_SetWindowDisplayMode(window, &mode);
        SDL_RestoreWindow(window);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
        SDL_Rect bounds;
        if (placedHere && index >= 0 && SDL_GetDisplayBounds(index, &bounds) == 0)
            platform::PlaceWindow(window, bounds.x, bounds.y, bounds.w, bounds.h);
        SDL_SetWindowGrab(window, SDL_TRUE);
    }
    // Asked again after the switch because the drawable size may differ from what was requested,
    // and the renderer has to match the real one.
    display->GetDrawableSize(display->m_nDrawableWidth, display->m_nDrawableHeight);
    RenderResize(display->m_nDrawableWidth, display->m_nDrawableHeight, display->IsFullScreen());
    ResetFontTextures();
    SetOption("Window", "Full Screen", display->IsFullScreen() ? "1" : "0");
}

// Returns false when sound is already closed, so a second call cannot overwrite the remembered
// song. Song and listener position are read while the mixer is still open.
bool CHollin::SuspendSound() {
    if (!m_bSoundOpen) return false;
    m_bSoundOpen = 0;
    m_nRememberedSong = m_pSoundMixer->GetCurrentSong();
    m_pSoundMixer->StopSong(true);
    m_pSoundMixer->GetListenerPosition(m_nListener[0], m_nListener[1], m_nListener[2]);
    m_nListener[3] = 0;
    m_pSoundMixer->Close();
    return true;
}

// The counterpart of SuspendSound. Volumes are applied before the song starts, so that it does not
// begin at the mixer's initial level.
bool CHollin::ResumeSound() {
    if (m_bSoundOpen) return false;
    m_bSoundOpen = 1;
    m_pSoundMixer->Init(8, GetSoundChannelCount());
    ApplyGameVolumes();
    m_pSoundMixer->StartSong(m_nRememberedSong, 1, false);
    return true;
}

// SDL 2 has text input on from the start where there is no screen keyboard, so starting and
// stopping it matters just where one would appear.
void CHollin::StartTextInput() {
    if (SDL_HasScreenKeyboardSupport()) SDL_StartTextInput();
}

void CHollin::StopTextInput() {
    if (SDL_HasScreenKeyboardSupport()) SDL_StopTextInput();
}

// Kind 0 is the work of a whole tick, 1 the update, 2 the drawing and 3 the path searches, in
// milliseconds as FrameTick stores them. Other kinds give 0.
int CHollin::GetFrameTiming(int kind) const { return (kind >= 0 && kind < 4) ? m_nFrameTimings[kind] : 0; }

void CHollin::NotifyEnginesGameStarted() {
    for (CPointerList::Position p = m_engines.GetHeadPosition(); p != nullptr;) {
        // GetNext moves the position on before the screen is called. Music is serviced between
        // screens so that a slow one does not starve it for the length of the whole loop.
        CWarp* engine = static_cast<CWarp*>(m_engines.GetNext(p));
        m_pSoundMixer->ServiceMusic();
        engine->OnGameStarted();
    }
}

void CHollin::NotifyEnginesGameEnded() {
    for (CPointerList::Position p = m_engines.GetHeadPosition(); p != nullptr;)
        static_cast<CWarp*>(m_engines.GetNext(p))->OnGameEnded();
}

void CHollin::OnLowMemory() {
    for (CPointerList::Position p = m_engines.GetHeadPosition(); p != nullptr;)
        static_cast<CWarp*>(m_engines.GetNext(p))->OnLowMemory();
}

// Used when the window regains focus: key releases that went to another window were not seen here,
// so repeat counts and SDL's modifier state would otherwise stay as if the keys were held.
void CHollin::ResetInputState() {
    m_nLeftClickTimer = m_nRightClickTimer = m_nMiddleClickTimer = m_nDoubleClickWindow;
    if (m_pActiveEngine != nullptr) {
        CKeyBinding* keys = m_pActiveEngine->GetVirtualKeys();
        const int count = m_pActiveEngine->GetNumVirtualKeys();
        for (int i = 0; keys != nullptr && i < count; ++i) keys[i].m_nRepeatCount = 0;
    }
    SDL_SetModState(KMOD_NONE);
}

bool CHollin::IsMultiplayer() const { return m_pNetwork->m_bSessionActive == 1; }
bool CHollin::IsHosting() const { return m_pNetwork->m_bHosting == 1; }

// Limits the picture to shapes between 4:3 and 2.6:1, picks the logical size and centres the
// picture in the drawable area. For 1280 by 1024 the height becomes 1280 * 768 / 1024 = 960,
// leaving bars of (1024 - 960) / 2 = 32 pixels.
void CHollin::OnResolutionChanged(int width, int height) {
    if (width <= 0 || height <= 0) return;
    float aspect = float(width) / float(height);
    if (aspect < 1.3333334f) {
        aspect = 4.0f / 3.0f;
        height = width * 768 / 1024;
    } else if (aspect > 2.6f) {
        aspect = 2.6f;
        width = int(float(height) * 2.6f);
    }
    CDisplayMode* display = m_pDisplayMode.get();
    if (display == nullptr) return;
    display->m_nDrawableWidth = width;
    display->m_nDrawableHeight = height;
    const bool scaleUi = GetOptionInt("Graphics", "Scale UI", g_nEngineMode == 3 ? 1 : 0) != 0;
    // Small or scaled screens keep a logical height of 768 and widen with the shape: 1920 by 1080
    // scaled gives 1365 by 768. Unscaled, logical and picture pixels are the same.
    if (height < 768 || width < 1024 || scaleUi) {
        g_nLogicalHeight = 768;
        g_nLogicalWidth = uint16_t(aspect * 768.0f);
    } else {
        g_nLogicalWidth = uint16_t(width);
        g_nLogicalHeight = uint16_t(height);
    }
    int actualWidth = width, actualHeight = height;
    display->GetDrawableSize(actualWidth, actualHeight);
    RenderResize(actualWidth, actualHeight, display->IsFullScreen());
    display->SetViewportOffsetY((actualHeight - height) / 2);
    display->SetViewportOffsetX((actualWidth - width) / 2);
    AfterGameLoaded();
    if (m_pActiveEngine != nullptr) m_pActiveEngine->OnWindowExposed();
    ResetFontTextures();
}

// The timer goes first so that it is not left running during the teardown. Each screen leaves the
// list before its OnExit is called, and the display outlives them all.
void CHollin::ShutDownForExit() {
    if (m_nTimerId != 0) {
        SDL_RemoveTimer(m_nTimerId);
        m_nTimerId = 0;
    }
    while (!m_engines.IsEmpty()) static_cast<CWarp*>(m_engines.RemoveHead())->OnExit();
    m_bSoundOpen = 0;
    // The back end's textures go while its drawing context still exists, before the window.
    RenderReleaseDeviceTextures();
    m_pDisplayModeView = nullptr;
    m_pDisplayMode.reset();
}

// A second call after the shutdown does nothing. Only the combination of -1, no source file and no
// message counts as orderly and gives status 0; another code appears in the log, but the status is
// 1.
void CHollin::Exit(int code, const char* sourceFile, int line, const char* message) {
    if (m_bExited) return;
    const bool orderly = code == -1 && sourceFile == nullptr && message == nullptr;
    if (!orderly) {
        SDL_Log("Exit %d%s%s:%d %s", code, sourceFile != nullptr ? " at " : "", sourceFile != nullptr ? sourceFile : "",
                line, message != nullptr ? message : "");
    }
    ShutDownForExit();
    m_bExited = true;
    m_nExitStatus = orderly ? 0 : 1;
    m_pActiveEngine = nullptr;
    m_bEngineReady = 0;
    g_pfnEndProcess(m_nExitStatus);
}
