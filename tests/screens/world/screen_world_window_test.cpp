// Real pointer input on a real window: xdotool's click and wheel on an X server reach the world
// screen's handlers through the event pump.
#include <gtest/gtest.h>

#include <vector>

#include <SDL.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "core/process_runner.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menus/menu_stack.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "world/area/game_area.h"
#include "screens/world_fixture.h"

namespace test {

// The test's own process runs the screen under the X server's display: SDL's desktop-bus client
// there loses a buffer inside libdbus when no bus answers, which only a child may suppress.
class WorldWindowTest : public WorldTest {
protected:
    void TearDown() override {
        if (m_window != nullptr) SDL_DestroyWindow(m_window);
        if (m_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (m_app != nullptr) m_app->m_pActiveEngine = nullptr;
        WorldTest::TearDown();
    }
    // Pumps until the condition holds; false after the number of rounds (each waits a little).
    template <typename F>
    bool PumpUntil(F done, int rounds = 1000) {
        for (int i = 0; i < rounds; ++i) {
            m_app->PumpEvents();
            if (done()) return true;
            SDL_Delay(10);
        }
        return false;
    }
    static void Xdotool(const std::string& arguments) { RunOutput("xdotool " + arguments); }

    SDL_Window* m_window = nullptr;
    bool m_video = false;
};

TEST(WorldWindow, XdotoolClicksAndWheelReachTheVisibleArea) {
    TempDir folder;
    ChildProcess server;
    ASSERT_TRUE(server.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"},
                             folder.path(), {}));
    const std::string display = server.WaitForXDisplay(20000);
    ASSERT_FALSE(display.empty()) << server.Output();
    ASSERT_TRUE(WriteFile(folder / "lsan.supp", "leak:libdbus-1.so\n"));
    ChildProcess child;
    ASSERT_TRUE(child.Start("/proc/self/exe",
                            {"--gtest_also_run_disabled_tests", "--gtest_filter=WorldWindowTest.DISABLED_OnTheDisplay"},
                            folder.path(),
                            {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY",
                             "LSAN_OPTIONS=suppressions=" + (folder / "lsan.supp")}));
    const int status = child.Wait(120000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << child.Output();
    EXPECT_NE(child.Output().find("[  PASSED  ] 1 test"), std::string::npos) << child.Output();
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// Run by the test above with the display set.
TEST_F(WorldWindowTest, DISABLED_OnTheDisplay) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    m_video = true;
    m_window = SDL_CreateWindow("world input", 0, 0, 640, 480, SDL_WINDOW_SHOWN);
    ASSERT_NE(m_window, nullptr) << SDL_GetError();
    ASSERT_TRUE(PumpUntil([&] { return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_SHOWN) != 0; }));

    m_app->m_pCursor = std::make_unique<CVelCursor>();
    m_app->m_pActiveEngine = &World();
    CGameArea* area = LoadedArea(0, "AR0100");
    // Explored ground: a click on unknown ground orders nothing.
    area->m_cSightMap.Initialize(area);
    area->m_cSightMap.ImportExplored(std::vector<uint8_t>((area->m_cSightMap.GetCellCount() + 7) / 8, 0xFF));
    area->m_cViewport.SetZoom(1.0f, true);
    area->m_cViewport.SetViewPosition(100, 50, true);
    Game().m_nInterfaceState = -1;

    Xdotool("mousemove 300 200 click 1");
    ASSERT_TRUE(PumpUntil([&] { return Game().m_pendingTarget[0] == 400; }))
        << area->m_ptDragStart.x << "," << area->m_ptDragStart.y;
    EXPECT_EQ(Game().m_pendingTarget[1], 250);
    EXPECT_EQ(area->m_ptCursor.x, 300);
    EXPECT_EQ(m_app->GetCursor()->m_bPressed, 0);

    Xdotool("click 4");
    EXPECT_TRUE(PumpUntil([&] { return area->m_cViewport.m_fZoom < 1.0f; }));
    EXPECT_FLOAT_EQ(area->m_cViewport.m_fZoom, 0.95f);

    // The keyboard the same way: a bound key runs its command, the arrows scroll while held.
    Run("function loadBindings() Velmora_SetKey(string.byte('k'), 199) end");
    Game().LoadKeyBindings();
    Xdotool("key k");
    EXPECT_TRUE(PumpUntil([&] { return UIIsMenuOnStack("WORLD_COMBATLOG"); }));
    Xdotool("keydown Up");
    EXPECT_TRUE(PumpUntil([&] { return area->m_nKeyScrollDirection == 1; }));
    Xdotool("keyup Up");
    EXPECT_TRUE(PumpUntil([&] { return area->m_nKeyScrollDirection == 0; }));
}

}  // namespace test
