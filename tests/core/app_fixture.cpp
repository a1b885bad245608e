/*
 * Gives each test a runnable application in temporary folders, and a screen that turns the calls
 * it receives into text lines. SetUp prepares the environment, the installation files, SDL and the
 * Lua state; a test then calls Start, usually activates a recording engine, pushes made-up SDL
 * events, pumps them or runs frames, and compares the recorded lines. The menus, the Lua state,
 * the frame rate and the process-end handler are shared by the whole process, so TearDown clears
 * or resets them before the next test.
 */
#include "core/app_fixture.h"

#include <unistd.h>

#include <filesystem>

#include <lua.hpp>

#include "core/app/frame_rate.h"
#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "core/files/user_folders.h"
#include "resources/catalog/resource_catalog.h"
#include "support/mesa_modules.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "support/test_paths.h"

namespace test {

// Static because the process-end handler is a lambda without captures and has no test object to
// write to. The status of -100 means that no end has been recorded yet.
int AppTest::s_nEnds = 0;
int AppTest::s_nEndStatus = -100;

void CRecordingEngine::SetKeys(std::vector<CKeyBinding> keys) {
    m_keys = std::move(keys);
    // One slot for each binding. OnKeyDown and OnKeyUp read the first count slots, so count must
    // not exceed the number of keys.
    m_buffer.assign(m_keys.size(), 0);
}

std::vector<std::string> CRecordingEngine::Take() {
    std::vector<std::string> calls;
    calls.swap(m_calls);
    return calls;
}

std::string CRecordingEngine::At(const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
}

void CRecordingEngine::OnMouseWheel(int up, int lines, int step, int flags) {
    Record("wheel " + std::to_string(up) + " " + std::to_string(lines) + " " + std::to_string(step) + " " +
           std::to_string(flags));
}

void CRecordingEngine::OnKeyDown(int count) {
    std::string call = "keydown";
    for (int i = 0; i < count; ++i) call += " " + std::to_string(m_buffer[size_t(i)]);
    Record(call);
    // The key call is already recorded, so it comes ahead of anything the switch adds. The pointer
    // is cleared before SelectEngine, which limits the switch to one key even if another key call
    // arrives during it.
    if (m_pSwitchOnKey != nullptr) {
        CWarp* next = m_pSwitchOnKey;
        m_pSwitchOnKey = nullptr;
        SelectEngine(next);
    }
}

void CRecordingEngine::OnKeyUp(int count) {
    std::string call = "keyup";
    for (int i = 0; i < count; ++i) call += " " + std::to_string(m_buffer[size_t(i)]);
    Record(call);
}

void CRecordingEngine::GetTransferState(CTextString& text, int& value) {
    text = m_sTransferText;
    value = m_nTransferValue;
}

void CRecordingEngine::SetTransferState(const CTextString& text, int value) {
    Record(std::string("transfer ") + text.c_str() + " " + std::to_string(value));
}

void AppTest::SetUp() {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // Kept so that TearDown can leave the installation folder again.
    m_oldDirectory = cwd;
    // The environment has to be ready before SDL_Init, which picks its video driver from it. HOME
    // leads to the test's own folder, and the display variables are cleared so that no desktop is
    // needed.
    setenv("HOME", m_home.path().c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The sample's UI script gives the installation its settings writer.
    const std::string includes = ReadFile(test::SourceDir() + "/sample/scripts/includes.lua");
    ASSERT_FALSE(includes.empty());
    ASSERT_TRUE(WriteFile(m_install / "scripts/includes.lua", includes));
    // The window draws through the OpenGL back end, whose programs are the sample's shaders.
    std::filesystem::create_directories(m_install / "override");
    // Only the shaders are copied, so the override folder holds no UI.menu until a test writes
    // one.
    for (const auto& entry : std::filesystem::directory_iterator(test::SourcePath("/sample/override")))
        if (entry.path().extension() == ".glsl")
            std::filesystem::copy_file(entry.path(), m_install / ("override/" + entry.path().filename().string()));
    KeepMesaLoaded();
    // GetInstallFolder follows the working directory, so this step makes the temporary folder the
    // installation. It comes before the script state is created and the application starts.
    ASSERT_EQ(chdir(m_install.path().c_str()), 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS), 0) << SDL_GetError();
    SetTitleText(CTextString("Loop Test"));
    L = CreateScriptState();
    ASSERT_NE(L, nullptr);
    // Test windows stay windows; the full-screen start has a test of its own.
    SetOption("Window", "Full Screen", "0");
    g_nFrameRate = 30;
    s_nEnds = 0;
    s_nEndStatus = -100;
    SetProcessEndHandler([](int status) {
        ++s_nEnds;
        s_nEndStatus = status;
    });
}

void AppTest::TearDown() {
    // The menus are the process's: the next test starts without them.
    UIClearMenus();
    g_pUiOverlayMenu = nullptr;
    // The application goes first, while the Lua state and SDL are still there for its destructor.
    m_app.reset();
    dimmShutdown();
    // After a failed assertion in SetUp gtest skips the test body but still runs TearDown, so L
    // may be null here.
    if (L != nullptr) lua_close(L);
    g_pScriptState = nullptr;
    SetProcessEndHandler(nullptr);
    g_nFrameRate = 30;
    SDL_Quit();
    ASSERT_EQ(chdir(m_oldDirectory.c_str()), 0);
}

void AppTest::Start(const std::vector<std::string>& words) {
    std::vector<std::string> storage = {"velmora"};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    // The pointers lead into the strings, so storage must be complete before they are taken; a
    // later insertion could move the strings. Four words give an argc of 5 and six pointers, the
    // last one null.
    for (std::string& w : storage) argv.push_back(w.data());
    argv.push_back(nullptr);
    m_app = std::make_unique<CVastelHollin>(int(storage.size()), argv.data());
    m_app->Init();
    m_homeFolder = dimmGetHomeRoot();
    m_app->ParseCommandLine();
    ASSERT_TRUE(m_app->Initialize());
    m_app->ApplyOptions();
    m_app->PrepareMainLoop();
    // Pumping first moves pending events into SDL's queue, where the flush can drop them; flushing
    // alone would let them turn up in the middle of a test.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void AppTest::Activate(CRecordingEngine& engine) {
    m_app->SelectEngine(&engine);
    // Drops the calls that the selection itself caused, such as "activated", so the test's first
    // Take begins with its own events.
    engine.Take();
}

void AppTest::PushKey(Uint32 type, SDL_Keycode key, Uint16 mod, Uint8 repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on error, so only 1 will do.
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void AppTest::PushButton(Uint32 type, Uint8 button, int x, int y, Uint32 which) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void AppTest::PushMotion(int x, int y, Uint32 which) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void AppTest::PushWindowEvent(Uint8 event, int data1, int data2) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void AppTest::PushType(Uint32 type) {
    SDL_Event e{};
    e.type = type;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void AppTest::Frames(int count) {
    for (int i = 0; i < count; ++i) m_app->FrameUpdate();
}

// Reads the file anew on each call; m_homeFolder is set by Start, so it is of no use before that.
std::string AppTest::SettingsFile() const { return ReadFile(m_homeFolder + "/Vastel.lua"); }

void AppTest::RunLua(const char* text) {
    // On failure the message is left on the Lua stack and popped after the report. Values returned
    // by a successful chunk stay on the stack for the caller.
    if (luaL_dostring(L, text) != LUA_OK) {
        ADD_FAILURE() << lua_tostring(L, -1);
        lua_pop(L, 1);
    }
}

}  // namespace test
