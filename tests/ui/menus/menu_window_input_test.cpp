// Menu input from a real window: an X server without a screen, a pointer and keys driven by
// xdotool. The application runs in a forked child, which reports to the test through a pipe and
// leaves with _exit, so the X libraries' process-long allocations end with it.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern "C" {
#include <lua.h>
}

#include "core/app_fixture.h"
#include "core/process_runner.h"
#include "media/video/display_mode.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_stack.h"

namespace test {
namespace {

constexpr int kWaitMs = 60000;

class MenuWindowInput : public AppTest {
protected:
    // Reads one line from the child; empty after the wait or at the pipe's end.
    std::string ReadLine(int fd) {
        std::string line;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        char c = 0;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            if (read(fd, &c, 1) != 1) return std::string();
            if (c == '\n') return line;
            line += c;
        }
        return std::string();
    }

    // The child's side: the window with the fixture menus, pumped until the top menu is gone.
    [[noreturn]] void RunApplication(int fd, const std::string& display) {
        // The test process set the video up on the offscreen driver; the window needs the X one.
        while (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        const auto say = [fd](const std::string& text) {
            const std::string line = text + "\n";
            if (write(fd, line.data(), line.size()) != ssize_t(line.size())) _exit(3);
        };
        Start({"--set", "Window", "Full Screen", "0"});
        SDL_Window* window = m_app->GetDisplayMode() != nullptr ? m_app->GetDisplayMode()->GetWindow() : nullptr;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
            say(std::string("no X window: ") + SDL_GetCurrentVideoDriver() + " " + SDL_GetError());
            _exit(2);
        }
        CRecordingEngine screen;
        Activate(screen);
        RunLua("clicked = 0");
        LoadMenuText(m_store, "menu { name 'BASE' label { area 0 0 4 4 } }"
                              "menu { name 'TOP' button { area 0 0 4000 4000 action 'clicked = clicked + 1' } }");
        UIPushMenu("BASE");
        UIPushMenu("TOP");
        say("window " + std::to_string(static_cast<unsigned long>(info.info.x11.window)));
        bool reported = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < end) {
            m_app->PumpEvents();
            lua_getglobal(L, "clicked");
            const int clicked = int(lua_tointeger(L, -1));
            lua_pop(L, 1);
            if (clicked > 0 && !reported) {
                say("clicked " + std::to_string(clicked));
                reported = true;
            }
            if (!UIIsMenuOnStack("TOP")) {
                say(UIIsMenuOnStack("BASE") ? "popped" : "both popped");
                _exit(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        _exit(4);
    }

    UIMenuTextStore m_store;
};

TEST_F(MenuWindowInput, ARealClickRunsTheActionAndEscapePopsTheTopMenu) {
    ChildProcess server;
    ASSERT_TRUE(server.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"},
                             m_install.path(), {}));
    ASSERT_TRUE(server.WaitForOutput("\n", 20000)) << server.Output();
    const std::string display = ":" + server.Output().substr(0, server.Output().find_first_of("\n"));

    // A child that could not reach the server while other window tests start theirs says so and
    // leaves; it is started again, a few times at most.
    int fds[2] = {-1, -1};
    pid_t child = -1;
    std::string window;
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_EQ(pipe(fds), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            RunApplication(fds[1], display);
        }
        close(fds[1]);
        window = ReadLine(fds[0]);
        if (window.rfind("no X window", 0) != 0) break;
        close(fds[0]);
        int ignored = 0;
        waitpid(child, &ignored, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_EQ(window.rfind("window ", 0), 0u) << window;
    const std::string id = window.substr(7);
    const std::string xdotool = "DISPLAY=" + display + " xdotool ";
    // The release is what clicks: the action has run once the child says so.
    EXPECT_EQ(std::system((xdotool + "mousemove --window " + id + " 40 40 click 1").c_str()), 0);
    EXPECT_EQ(ReadLine(fds[0]), "clicked 1");
    EXPECT_EQ(std::system((xdotool + "windowfocus --sync " + id + " key Escape").c_str()), 0);
    EXPECT_EQ(ReadLine(fds[0]), "popped");
    close(fds[0]);

    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == 0) kill(child, SIGKILL), waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace test
