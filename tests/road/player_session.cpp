/*
 * Plays a scripted session against the real executable: it starts a virtual X server, runs the
 * game in it and carries out the pointer and keyboard requests that the game's harness script
 * prints. SetUp and SetUpRoad fill the harness folder first, then PlayToTheEnd calls Play, which
 * loops over numbered requests and answers each through ack.lua. The pictures taken on the way
 * collect in m_shots, where a test compares them through SScreen once the run is over. The child's
 * text output is the other record, and LineAfter picks the facts out of it.
 */
#include "road/player_session.h"

#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/mesa_modules.h"
#include "support/test_paths.h"
#include "support/tool_run.h"

namespace test {

namespace fs = std::filesystem;

// Goes through a PNG because that is the file KeepShot keeps, while the PPM made from it holds
// plain RGB bytes that need no decoder here. False means that a tool failed or the picture does
// not have the expected form.
bool SScreen::Take(const std::string& display, const std::string& png) {
    const fs::path ppm = fs::path(png).replace_extension(".ppm");
    // Deflate level 1 without row filters (the pixels are the same at any level): the default's
    // adaptive filters and level cost seconds a shot of the whole screen.
    if (!Run("DISPLAY=" + display + " import -window root -quality 10 " + Quote(png))) return false;
    if (!Run("convert " + Quote(png) + " -strip -depth 8 " + Quote(ppm))) return false;
    const std::string bytes = ReadFile(ppm);
    int maxValue = 0, used = 0;
    // The %n stores how many characters the header took and does not count towards the 3
    // conversions.
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &used) != 3) return false;
    // A single whitespace byte parts the header from the pixels. For "P6 1280 1024 255" used is
    // 16, so the pixels begin at 17.
    rgb = bytes.substr(size_t(used) + 1);
    // Around and CountColour index rgb by width and height without checking its length, so they
    // rely on this size: 1280 x 1024 x 3 is 3,932,160 bytes.
    return rgb.size() == size_t(width) * size_t(height) * 3;
}

// The square runs from x - half up to but not including x + half, so half 8 gives 16 x 16 pixels,
// or 768 bytes. It is clipped at the picture's edges, and a square wholly outside gives an empty
// string, which would compare equal to another such square.
std::string SScreen::Around(int x, int y, int half) const {
    std::string out;
    for (int py = std::max(0, y - half); py < std::min(height, y + half); ++py)
        for (int px = std::max(0, x - half); px < std::min(width, x + half); ++px)
            out.append(rgb, (size_t(py) * size_t(width) + size_t(px)) * 3, 3);
    return out;
}

int SScreen::CountColour(int x, int y, int half, uint8_t r, uint8_t g, uint8_t b) const {
    int n = 0;
    for (int py = std::max(0, y - half); py < std::min(height, y + half); ++py)
        for (int px = std::max(0, x - half); px < std::min(width, x + half); ++px) {
            const size_t at = (size_t(py) * size_t(width) + size_t(px)) * 3;
            // The match is exact, with no tolerance for blended edges. The casts matter where char
            // is signed: a byte of 255 would otherwise read as -1 and never equal the colour.
            n += uint8_t(rgb[at]) == r && uint8_t(rgb[at + 1]) == g && uint8_t(rgb[at + 2]) == b;
        }
    return n;
}

size_t SScreen::Colours() const {
    std::vector<std::string> seen;
    // Looks at one pixel in 101 and stops at 17 different colours, so the result is a lower bound
    // that tells a blank screen from a drawn one, not a true count.
    for (size_t i = 0; i + 2 < rgb.size() && seen.size() <= 16; i += 3 * 101) {
        const std::string c = rgb.substr(i, 3);
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
    }
    return seen.size();
}

// The assertions return from this function only, so a caller has to wrap it in
// ASSERT_NO_FATAL_FAILURE to stop as well. Play's -1 for a missing display does not count as a
// normal exit and fails the first of them.
void PlayerSession::PlayToTheEnd() {
    const int status = Play();
    const std::string& out = m_child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("PLAYER: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("PLAYER: done"), std::string::npos) << out;
}

void PlayerSession::ExpectShotsInOrder(std::initializer_list<const char*> order) {
    const SScreen* previous = nullptr;
    for (const char* name : order) {
        // Checked before the lookup below, which would otherwise insert an empty picture under a
        // missing name.
        ASSERT_EQ(m_shots.count(name), 1u) << name;
        const SScreen& shot = m_shots[name];
        EXPECT_GT(shot.Colours(), 4u) << name << " is blank";
        // Only neighbours in the list are compared, so a screen may look the same as one from
        // further back.
        if (previous != nullptr) EXPECT_NE(shot.rgb, previous->rgb) << name << " shows the step before it";
        previous = &shot;
    }
}

// Takes the first occurrence only, and gives an empty string when the prefix is absent. A last
// line without its newline is returned up to the end of the output.
std::string LineAfter(const std::string& out, const std::string& prefix) {
    const size_t at = out.find(prefix);
    if (at == std::string::npos) return std::string();
    const size_t begin = at + prefix.size();
    return out.substr(begin, out.find('\n', begin) - begin);
}

void PlayerSession::SetUp() {
    std::error_code ec;
    fs::copy(BinaryDir() + "/sample", m_install.path(), fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy_file(SourcePath("/tests/screens/chargen_steps.lua"), m_harness / "chargen_steps.lua", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy_file(SourcePath("/tests/road/player_steps.lua"), m_harness / "player_steps.lua", ec);
    ASSERT_FALSE(ec) << ec.message();
    // Requests are numbered from 1, so this first answer matches none of them.
    ASSERT_TRUE(WriteFile(m_harness / "ack.lua", "return 0\n"));
    ASSERT_TRUE(WriteFile(m_harness / "lsan.supp", "leak:libdbus-1.so\n"));
}

void PlayerSession::SetUpRoad(const char* script) {
    // The harness reads its requests' answers from its own folder, so it runs from a copy.
    std::error_code ec;
    fs::copy_file(SourcePath((std::string("/tests/road/") + script).c_str()), m_harness / "cucumber.lua", ec);
    ASSERT_FALSE(ec) << ec.message();
}

void PlayerSession::Xdotool(const std::string& words) {
    EXPECT_TRUE(test::Run("DISPLAY=" + m_display + " xdotool " + words)) << words;
}

// When no position can be read the old offsets stay as they are.
void PlayerSession::Locate() {
    const std::string geometry =
        RunOutput("DISPLAY=" + m_display + " xdotool search --name " + Quote(kTitle) + " getwindowgeometry");
    int x = 0, y = 0;
    const std::string at = LineAfter(geometry, "Position: ");
    if (std::sscanf(at.c_str(), "%d,%d", &x, &y) == 2) m_windowX = x, m_windowY = y;
}

// The harness speaks in window coordinates and xdotool in screen ones: with the window at 100,50
// the point 20,30 becomes "120 80".
std::string PlayerSession::ScreenPoint(int x, int y) const {
    return std::to_string(m_windowX + x) + " " + std::to_string(m_windowY + y);
}

void PlayerSession::KeepShot(const fs::path& png, const char* what) {
    std::error_code ec;
    // The first picture of a test empties the folder left by an earlier run of the same test.
    if (m_keptShots == 0) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        m_shotFolder = BinaryPath("/road_shots/") + test->test_suite_name() + "." + test->name();
        fs::remove_all(m_shotFolder, ec);
        fs::create_directories(m_shotFolder, ec);
        std::printf("player screenshots: %s\n", m_shotFolder.c_str());
    }
    char name[96];
    // The running number keeps the files in playing order and lets a name that is taken twice keep
    // both pictures, as in 01-start.png.
    std::snprintf(name, sizeof name, "%02d-%s.png", ++m_keptShots, what);
    fs::copy_file(png, fs::path(m_shotFolder) / name, fs::copy_options::overwrite_existing, ec);
    EXPECT_FALSE(ec) << "screenshot not kept in " << m_shotFolder << ": " << ec.message();
}

int PlayerSession::Play() {
    // With -displayfd the server picks a free display number itself and writes it to its standard
    // output, so sessions running side by side do not collide.
    EXPECT_TRUE(m_server.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                               m_harness.path(), {}));
    m_display = m_server.WaitForXDisplay(20000);
    EXPECT_FALSE(m_display.empty()) << m_server.Output();
    if (m_display.empty()) return -1;
    const std::vector<std::string> environment = {
        "HOME=" + m_home.path(), "XDG_DOCUMENTS_DIR", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER",
        "DISPLAY=" + m_display, "CUCUMBER_TEST_ROOT=" + m_harness.path(), "LD_PRELOAD=" + MesaPreload(),
        "LSAN_OPTIONS=suppressions=" + (m_harness / "lsan.supp")};
    std::vector<std::string> args = HarnessArguments(true, true);
    args.insert(args.end(), {"--set", "Window", "Full Screen", "0"});
    EXPECT_TRUE(m_child.Start(BinaryDir() + "/velmora", args, m_install.path(), environment));

    // Each request in turn: what the player does, then the answer that the harness waits for: the
    // request's number and how many button and key releases the requests so far have made, which
    // the harness waits to see arrive (a loaded X server delivers them late).
    int releases = 0;
    for (int n = 1;; ++n) {
        // The closing space keeps request 1 from matching the line of request 12.
        const std::string prefix = "PLAYER: do " + std::to_string(n) + " ";
        if (!m_child.WaitForOutput(prefix, 180000)) break;
        const std::string request = LineAfter(m_child.Output(), prefix);
        // The first request shows that the game is running, so its window can be looked up before
        // any point is converted.
        if (n == 1) Locate();
        char verb[16] = {}, what[64] = {};
        int x = 0, y = 0, x2 = 0, y2 = 0;
        std::sscanf(request.c_str(), "%15s", verb);
        const std::string v = verb;
        bool understood = true;
        if (v == "shot") {
            std::sscanf(request.c_str(), "shot %63s", what);
            const fs::path png = m_harness / (std::string(what) + ".png");
            understood = m_shots[what].Take(m_display, png);
            if (understood) KeepShot(png, what);
        } else if (v == "click") {
            understood = std::sscanf(request.c_str(), "click %d %d", &x, &y) == 2;
            // A player's click: the pointer comes to rest on the button, then it is pressed and held
            // for a moment, across frames of the engine, as a finger holds it.
            Xdotool("mousemove " + ScreenPoint(x, y) + " sleep 0.15 mousedown 1 sleep 0.1 mouseup 1");
            releases += 1;
        } else if (v == "quickclick") {
            understood = std::sscanf(request.c_str(), "quickclick %d %d", &x, &y) == 2;
            // Moved, pressed and released at once: within one frame of the engine.
            Xdotool("mousemove " + ScreenPoint(x, y) + " click 1");
            releases += 1;
        } else if (v == "dblclick") {
            understood = std::sscanf(request.c_str(), "dblclick %d %d", &x, &y) == 2;
            Xdotool("mousemove " + ScreenPoint(x, y) + " sleep 0.15 click --repeat 2 --delay 80 1");
            releases += 2;
        } else if (v == "rest") {
            understood = std::sscanf(request.c_str(), "rest %d %d", &x, &y) == 2;
            Xdotool("mousemove " + ScreenPoint(x, y) + " sleep 0.5");
        } else if (v == "move") {
            // The hand following something on the move: there, and the script looks on every frame.
            understood = std::sscanf(request.c_str(), "move %d %d", &x, &y) == 2;
            Xdotool("mousemove " + ScreenPoint(x, y));
        } else if (v == "type") {
            // Reads up to the next space, so a single word can be typed.
            std::sscanf(request.c_str(), "type %63s", what);
            Xdotool(std::string("type --delay 60 ") + Quote(what));
            Xdotool("key Return");
            // At least one release a character (a shifted one adds its shift's).
            releases += int(std::strlen(what)) + 1;
        } else if (v == "key") {
            std::sscanf(request.c_str(), "key %63s", what);
            Xdotool(std::string("keydown ") + what + " sleep 0.3 keyup " + what);
            releases += 1;
        } else if (v == "keydown" || v == "keyup") {
            // Held down across the requests that follow, as a player holds a key.
            understood = std::sscanf(request.c_str(), "%*s %63s", what) == 1;
            Xdotool(v + " " + what);
            if (v == "keyup") releases += 1;
        } else if (v == "drag") {
            // A left-button drag from one point to another, the pointer resting at each end.
            understood = std::sscanf(request.c_str(), "drag %d %d %d %d", &x, &y, &x2, &y2) == 4;
            // Stopping halfway gives the game a motion event between press and release, rather
            // than one jump to the end.
            const int mx = (x + x2) / 2, my = (y + y2) / 2;
            Xdotool("mousemove " + ScreenPoint(x, y) + " sleep 0.15 mousedown 1 sleep 0.15 mousemove " +
                    ScreenPoint(mx, my) + " sleep 0.1 mousemove " + ScreenPoint(x2, y2) + " sleep 0.15 mouseup 1");
            releases += 1;
        } else if (v == "rightdrag") {
            understood = std::sscanf(request.c_str(), "rightdrag %d %d %d %d", &x, &y, &x2, &y2) == 4;
            const int mx = (x + x2) / 2, my = (y + y2) / 2;
            Xdotool("mousemove " + ScreenPoint(x, y) + " sleep 0.2 mousedown 3 sleep 0.2 mousemove " +
                    ScreenPoint(mx, my) + " sleep 0.2 mousemove " + ScreenPoint(x2, y2) + " sleep 0.3 mouseup 3");
            releases += 1;
        } else {
            understood = false;
        }
        EXPECT_TRUE(understood) << "request not carried out: " << request;
        // Leaves without an answer, so the harness never takes a failed request for a finished
        // one.
        if (!understood) break;
        EXPECT_TRUE(WriteFile(m_harness / "ack.lua.new",
                              "return " + std::to_string(n) + ", " + std::to_string(releases) + "\n"));
        // Renaming within one folder swaps the file in whole, so the harness reads either the old
        // answer or the new one, never half a line.
        fs::rename(m_harness / "ack.lua.new", m_harness / "ack.lua");
    }
    // The game is waited for before the server is stopped, since losing its display would end it
    // early and spoil the exit status.
    const int status = m_child.Wait(120000);
    m_server.Signal(SIGTERM);
    m_server.Wait(10000);
    return status;
}

}  // namespace test
