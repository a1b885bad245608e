// The first road as a person plays it: the real executable in a window of an X server, played with
// the X server's own pointer and keyboard through xdotool. The harness script beside this file
// (player.lua) only watches: it says where the next thing to press is and what came of the last
// press; nothing in it clicks, orders or types for the player. The start menu, character
// generation through its buttons, a quick click on the hall's south door (the door opens), a click
// beyond it (the member walks out of the hall), the view scrolled with the keyboard until the exit
// strip shows and a click on it (the member reaches it), and a right-drag (the member walks to
// where the drag began and faces along it). Each step is checked through the harness's lines and
// a picture of the X screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/process_runner.h"
#include "support/mesa_modules.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"

namespace {

namespace fs = std::filesystem;

// A picture of the X screen as RGB bytes, through ImageMagick.
struct SScreen {
    int width = 0, height = 0;
    std::string rgb;
    bool Take(const std::string& display, const fs::path& png) {
        const fs::path ppm = fs::path(png).replace_extension(".ppm");
        if (!test::Run("DISPLAY=" + display + " import -window root " + test::Quote(png))) return false;
        if (!test::Run("convert " + test::Quote(png) + " -strip -depth 8 " + test::Quote(ppm))) return false;
        const std::string bytes = test::ReadFile(ppm);
        int maxValue = 0, used = 0;
        if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &used) != 3) return false;
        rgb = bytes.substr(size_t(used) + 1);
        return rgb.size() == size_t(width) * size_t(height) * 3;
    }
    // The bytes of a rectangle around a point, clipped to the screen.
    std::string Around(int x, int y, int half) const {
        std::string out;
        for (int py = std::max(0, y - half); py < std::min(height, y + half); ++py)
            for (int px = std::max(0, x - half); px < std::min(width, x + half); ++px)
                out.append(rgb, (size_t(py) * size_t(width) + size_t(px)) * 3, 3);
        return out;
    }
    // How many distinct colours a sample of the pixels holds (a blank screen has one).
    size_t Colours() const {
        std::vector<std::string> seen;
        for (size_t i = 0; i + 2 < rgb.size() && seen.size() <= 16; i += 3 * 101) {
            const std::string c = rgb.substr(i, 3);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        }
        return seen.size();
    }
};

// The rest of the line after the first occurrence of the prefix, or empty.
std::string LineAfter(const std::string& out, const std::string& prefix) {
    const size_t at = out.find(prefix);
    if (at == std::string::npos) return std::string();
    const size_t begin = at + prefix.size();
    return out.substr(begin, out.find('\n', begin) - begin);
}

class PlayerRoad : public testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        fs::copy(test::BinaryDir() + "/sample", m_install.path(), fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        // The harness reads its requests' answers from its own folder, so it runs from a copy.
        fs::copy_file(test::SourcePath("/tests/road/player.lua"), m_harness / "cucumber.lua", ec);
        ASSERT_FALSE(ec) << ec.message();
        fs::copy_file(test::SourcePath("/tests/screens/chargen_steps.lua"), m_harness / "chargen_steps.lua", ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(test::WriteFile(m_harness / "ack.lua", "return 0\n"));
        ASSERT_TRUE(test::WriteFile(m_harness / "lsan.supp", "leak:libdbus-1.so\n"));
    }

    void Xdotool(const std::string& words) {
        EXPECT_TRUE(test::Run("DISPLAY=" + m_display + " xdotool " + words)) << words;
    }
    // Window pixels to the X screen: the window's place there.
    void Locate() {
        const std::string geometry = test::RunOutput("DISPLAY=" + m_display + " xdotool search --name " +
                                                     test::Quote(kTitle) + " getwindowgeometry");
        int x = 0, y = 0;
        const std::string at = LineAfter(geometry, "Position: ");
        if (std::sscanf(at.c_str(), "%d,%d", &x, &y) == 2) m_windowX = x, m_windowY = y;
    }
    std::string ScreenPoint(int x, int y) const {
        return std::to_string(m_windowX + x) + " " + std::to_string(m_windowY + y);
    }

    static constexpr const char* kTitle = "Velmora Sample - v3.1.3.0";
    test::TempDir m_install, m_home, m_harness;
    test::ChildProcess m_server, m_child;
    std::string m_display;
    int m_windowX = 0, m_windowY = 0;
    std::map<std::string, SScreen> m_shots;
};

TEST_F(PlayerRoad, StartMenuCharacterGenerationTheDoorTheExitAndAFormationMoveWithARealPointer) {
    ASSERT_TRUE(m_server.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                               m_harness.path(), {}));
    m_display = m_server.WaitForXDisplay(20000);
    ASSERT_FALSE(m_display.empty()) << m_server.Output();
    const std::vector<std::string> environment = {
        "HOME=" + m_home.path(), "XDG_DOCUMENTS_DIR", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER",
        "DISPLAY=" + m_display, "CUCUMBER_TEST_ROOT=" + m_harness.path(), "LD_PRELOAD=" + test::MesaPreload(),
        "LSAN_OPTIONS=suppressions=" + (m_harness / "lsan.supp")};
    ASSERT_TRUE(m_child.Start(test::BinaryDir() + "/velmora",
                              {"--set", "Program Options", "Cucumber", "1", "--set", "Window", "Full Screen", "0"},
                              m_install.path(), environment));

    // Each request in turn: what the player does, then the answer that the harness waits for.
    for (int n = 1;; ++n) {
        const std::string prefix = "PLAYER: do " + std::to_string(n) + " ";
        if (!m_child.WaitForOutput(prefix, 180000)) break;
        const std::string request = LineAfter(m_child.Output(), prefix);
        if (n == 1) Locate();
        char verb[16] = {}, what[64] = {};
        int x = 0, y = 0, x2 = 0, y2 = 0;
        std::sscanf(request.c_str(), "%15s", verb);
        const std::string v = verb;
        if (v == "shot") {
            std::sscanf(request.c_str(), "shot %63s", what);
            ASSERT_TRUE(m_shots[what].Take(m_display, m_harness / (std::string(what) + ".png"))) << request;
        } else if (v == "click") {
            ASSERT_EQ(std::sscanf(request.c_str(), "click %d %d", &x, &y), 2) << request;
            // A player's click: the pointer comes to rest on the button, then it is pressed.
            Xdotool("mousemove " + ScreenPoint(x, y) + " sleep 0.15 click 1");
        } else if (v == "quickclick") {
            ASSERT_EQ(std::sscanf(request.c_str(), "quickclick %d %d", &x, &y), 2) << request;
            // Moved, pressed and released at once: within one frame of the engine.
            Xdotool("mousemove " + ScreenPoint(x, y) + " click 1");
        } else if (v == "rest") {
            ASSERT_EQ(std::sscanf(request.c_str(), "rest %d %d", &x, &y), 2) << request;
            Xdotool("mousemove " + ScreenPoint(x, y) + " sleep 0.5");
        } else if (v == "type") {
            std::sscanf(request.c_str(), "type %63s", what);
            Xdotool(std::string("type --delay 60 ") + test::Quote(what));
            Xdotool("key Return");
        } else if (v == "key") {
            std::sscanf(request.c_str(), "key %63s", what);
            Xdotool(std::string("keydown ") + what + " sleep 0.3 keyup " + what);
        } else if (v == "rightdrag") {
            ASSERT_EQ(std::sscanf(request.c_str(), "rightdrag %d %d %d %d", &x, &y, &x2, &y2), 4) << request;
            const int mx = (x + x2) / 2, my = (y + y2) / 2;
            Xdotool("mousemove " + ScreenPoint(x, y) + " sleep 0.2 mousedown 3 sleep 0.2 mousemove " +
                    ScreenPoint(mx, my) + " sleep 0.2 mousemove " + ScreenPoint(x2, y2) + " sleep 0.3 mouseup 3");
        } else {
            FAIL() << "unknown request: " << request;
        }
        ASSERT_TRUE(test::WriteFile(m_harness / "ack.lua.new", "return " + std::to_string(n) + "\n"));
        fs::rename(m_harness / "ack.lua.new", m_harness / "ack.lua");
    }
    const int status = m_child.Wait(120000);
    const std::string& out = m_child.Output();
    m_server.Signal(SIGTERM);
    m_server.Wait(10000);
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("PLAYER: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("PLAYER: done"), std::string::npos) << out;
    EXPECT_EQ(out.find("CUCUMBER:"), std::string::npos) << out;

    // Into the hall at its start point, the south door closed.
    int x = 0, y = 0, flags = 0, sx = 0, sy = 0;
    char area[16] = {};
    const std::string hall = LineAfter(out, "PLAYER: area ");
    ASSERT_EQ(std::sscanf(hall.c_str(), "%15s member at %d,%d door flags %d", area, &x, &y, &flags), 4) << hall;
    EXPECT_STREQ(area, "SAMPLE");
    EXPECT_EQ(flags & 1, 0) << hall;
    // The quick click opened it: the member walked to it, not to where the pointer had rested.
    const std::string opened = LineAfter(out, "PLAYER: door opened ");
    ASSERT_EQ(std::sscanf(opened.c_str(), "flags %d member at %d,%d door at %d,%d", &flags, &x, &y, &sx, &sy), 5)
        << opened;
    EXPECT_EQ(flags & 1, 1) << opened;
    EXPECT_LT(std::abs(x - 608), 96) << opened;
    // Out of the hall, then to the exit strip that the view scrolled to.
    const std::string outside = LineAfter(out, "PLAYER: walked out to ");
    ASSERT_EQ(std::sscanf(outside.c_str(), "%d,%d", &x, &y), 2) << outside;
    EXPECT_GT(y, 703) << outside;
    EXPECT_FALSE(LineAfter(out, "PLAYER: exit in view").empty()) << out;
    EXPECT_FALSE(LineAfter(out, "PLAYER: exit reached").empty()) << out;
    // The formation move: to the drag's start, facing along the drag (the release point lies east
    // of the start).
    const std::string drag = LineAfter(out, "PLAYER: drag from ");
    int fromX = 0, fromY = 0, toX = 0, toY = 0, facing = -1;
    ASSERT_EQ(std::sscanf(drag.c_str(), "%d,%d to %d,%d", &fromX, &fromY, &toX, &toY), 4) << drag;
    const std::string dragged = LineAfter(out, "PLAYER: dragged to ");
    ASSERT_EQ(std::sscanf(dragged.c_str(), "%d,%d facing %d", &x, &y, &facing), 3) << dragged;
    EXPECT_LE(std::abs(x - fromX), 24) << dragged;
    EXPECT_LE(std::abs(y - fromY), 24) << dragged;
    // Facing 12 is east; its neighbours allow for the ground's perspective.
    EXPECT_GE(facing, 11) << dragged;
    EXPECT_LE(facing, 13) << dragged;

    // Every picture of the X screen shows something, each differs from the one before, and the
    // door looks open where it was closed.
    const char* order[] = {"start", "chargen", "accept", "hall", "door", "outside", "exit", "drag"};
    const SScreen* previous = nullptr;
    for (const char* name : order) {
        ASSERT_EQ(m_shots.count(name), 1u) << name;
        const SScreen& shot = m_shots[name];
        EXPECT_GT(shot.Colours(), 4u) << name << " is blank";
        if (previous != nullptr) EXPECT_NE(shot.rgb, previous->rgb) << name << " shows the step before it";
        previous = &shot;
    }
    EXPECT_NE(m_shots["hall"].Around(m_windowX + sx, m_windowY + sy, 12),
              m_shots["door"].Around(m_windowX + sx, m_windowY + sy, 12))
        << "the door is drawn as before it opened";
}

}  // namespace
