// The real executable in a copy of the sample installation, headless, driven by the test harness.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/process_runner.h"
#include "core/types/byte_writer.h"
#include "resources/catalog/archive_index.h"
#include "resources/catalog_fixture.h"
#include "resources/names/resource_name.h"
#include "support/mesa_modules.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/wave_capture.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

class VelmoraRun : public testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        fs::copy(test::BinaryDir() + "/sample", m_install.path(), fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(test::FileExists(m_install / "engine.lua"));
    }

    // Headless unless a display is named; the window draws through Mesa, kept loaded to the end.
    // With a display SDL's desktop-bus client loses a buffer inside libdbus when no bus answers.
    bool Run(const std::string& script, const std::string& display = std::string(), bool offscreen = true,
             const std::vector<std::string>& more = {}, const std::vector<std::string>& words = {}) {
        if (!test::WriteFile(m_tests / "cucumber.lua", script)) return false;
        if (!test::WriteFile(m_tests / "lsan.supp", "leak:libdbus-1.so\n")) return false;
        std::vector<std::string> environment = {
            "HOME=" + m_home.path(), "XDG_DOCUMENTS_DIR", "WAYLAND_DISPLAY", "SDL_AUDIODRIVER=dummy",
            "CUCUMBER_TEST_ROOT=" + m_tests.path(), "LD_PRELOAD=" + test::MesaPreload(),
            offscreen ? std::string("SDL_VIDEODRIVER=offscreen") : std::string("SDL_VIDEODRIVER")};
        if (display.empty()) {
            environment.push_back("DISPLAY");
        } else {
            environment.push_back("DISPLAY=" + display);
            environment.push_back("LSAN_OPTIONS=suppressions=" + (m_tests / "lsan.supp"));
        }
        environment.insert(environment.end(), more.begin(), more.end());
        std::vector<std::string> args = {"--set", "Program Options", "Cucumber", "1", "--set", "Program Options",
                                         "Disable Movies", "1"};
        args.insert(args.end(), words.begin(), words.end());
        return m_child.Start(test::BinaryDir() + "/velmora", args, m_install.path(), environment);
    }

    std::string Documents() const { return m_home / "Documents"; }

    test::TempDir m_install;
    test::TempDir m_home;
    test::TempDir m_tests;
    test::ChildProcess m_child;
};

}  // namespace

TEST_F(VelmoraRun, TheHarnessTicksEveryFrameAndEndsTheProgram) {
    ASSERT_TRUE(Run(R"(
print("harness at " .. contentPath)
local frames = 0
function tick_cucumber()
    frames = frames + 1
    print("tick " .. frames .. " " .. versionString)
    if frames == 12 then Velmora_ShutdownGame() end
end
)"));
    const int status = m_child.Wait(60000);
    const std::string& out = m_child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("LPRINT: harness at " + m_tests.path() + "/"), std::string::npos) << out;
    EXPECT_NE(out.find("Velmora Sample v3.1.3.0"), std::string::npos) << out;
    // The application font of engine mode 3, a TrueType font of the installation.
    EXPECT_NE(out.find("Font: loaded font BOOKMANI"), std::string::npos) << out;
    for (int i = 1; i <= 12; ++i)
        EXPECT_NE(out.find("LPRINT: tick " + std::to_string(i) + " v3.1.3.0\n"), std::string::npos) << i;
    EXPECT_EQ(out.find("LPRINT: tick 13 "), std::string::npos);
    EXPECT_EQ(out.find("CUCUMBER:"), std::string::npos) << out;
    // The options were written back on the way out.
    const std::string settings = test::ReadFile(Documents() + "/Velmora Sample/Vastel.lua");
    EXPECT_NE(settings.find("SetPrivateProfileString(\"Program Options\", \"Cucumber\", \"1\")"), std::string::npos)
        << settings;
    EXPECT_NE(settings.find("SetPrivateProfileString(\"Program Options\", \"Maximum Frame Rate\", \"40\")"),
              std::string::npos);
}

TEST_F(VelmoraRun, ACrashWritesACrashFileAndEndsWithANonZeroStatus) {
    ASSERT_TRUE(Run(R"(
local frames = 0
function tick_cucumber()
    frames = frames + 1
    if frames == 3 then print("running") end
end
)"));
    ASSERT_TRUE(m_child.WaitForOutput("LPRINT: running", 60000)) << m_child.Output();
    m_child.Signal(SIGSEGV);
    const int status = m_child.Wait(60000);
    const std::string& out = m_child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
    const std::string dump = Documents() + "/Velmora Engine - Ashcrest/crash/dump.3.1.3.0.0000.dmp";
    EXPECT_NE(out.find("Crash: SIGSEGV, written to " + dump), std::string::npos) << out;
    const std::string report = test::ReadFile(dump);
    EXPECT_NE(report.find("signal 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("backtrace:"), std::string::npos);
    EXPECT_NE(report.find("velmora"), std::string::npos);
    EXPECT_NE(report.find("[stack]"), std::string::npos);
}

// An installation damaged where the first screen comes from ends the start with status 1 and the
// message naming the file and what is wrong with it, before any window opens; the player's
// settings file is left as it was.
TEST_F(VelmoraRun, ADamagedInstallationEndsTheStartNamingTheFile) {
    const std::string settingsFolder = Documents() + "/Velmora Sample";
    const std::string settings = "SetPrivateProfileString(\"Program Options\", \"Maximum Frame Rate\", \"60\")\n";
    ASSERT_TRUE(test::WriteFile(settingsFolder + "/Vastel.lua", settings));
    const std::string key = test::ReadFile(m_install / "hollin.key");
    const std::string archive = test::ReadFile(m_install / "data/sample.bif");
    ASSERT_GT(key.size(), 30u);
    // The index written again by the engine's writer with the UI scripts' entry renamed.
    CArchiveIndex index;
    std::string error;
    ASSERT_EQ(index.Read({reinterpret_cast<const uint8_t*>(key.data()), key.size()}, "hollin.key", &error),
              EArchiveReadResult::Ok)
        << error;
    for (CArchiveIndex::SResource& r : index.m_resources)
        if (r.m_name == CResourceName("INCLUDES")) r.m_name = CResourceName("INCLUDEZ");
    CByteWriter renamed;
    index.Write(renamed);
    struct SCase {
        const char* what;
        std::string file;      // relative to the installation
        std::string damaged;   // its bytes
        std::string original;  // put back afterwards; empty: the file is removed
        std::string message;   // a line of the failure message
    } cases[] = {
        {"a truncated archive index", "hollin.key", key.substr(0, 30), key,
         "UI.menu is missing: install:/hollin.key: archive table"},
        {"a renamed entry in the archive index", "hollin.key", test::Text(renamed.Data()), key, "includes.lua is missing"},
        {"an empty menu file", "override/UI.menu", "", "", "UI.menu holds no menu START: Invalid token in menu"},
        {"an empty rule table", "override/XPLEVEL.2da", "", test::ReadFile(m_install / "override/XPLEVEL.2da"),
         "XPLEVEL.2da is empty"},
        // Cut by one byte: the last script packed lies partly outside the archive.
        {"a damaged archive", "data/sample.bif", archive.substr(0, archive.size() - 1), archive,
         "cannot be read: data/sample.bif: data of locator"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::WriteFile(m_install / c.file, c.damaged));
        ASSERT_TRUE(Run("function tick_cucumber() print('ticking') Velmora_ShutdownGame() end\n"));
        const int status = m_child.Wait(60000);
        const std::string& out = m_child.Output();
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        EXPECT_NE(out.find("Velmora Sample: The game cannot start:\n"), std::string::npos) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_EQ(out.find("LPRINT: ticking"), std::string::npos) << out;
        EXPECT_EQ(test::ReadFile(settingsFolder + "/Vastel.lua"), settings);
        if (c.original.empty()) {
            std::filesystem::remove(m_install / c.file);
        } else {
            ASSERT_TRUE(test::WriteFile(m_install / c.file, c.original));
        }
    }
}

// A looping engine.lua and a settings file with a syntax error, then a looping settings file: each
// start goes on with what the file had set before it stopped, and the first broken settings file
// is kept as Vastel.lua.bad, not overwritten by the second.
TEST_F(VelmoraRun, ALoopingOrBrokenStartUpScriptStartsWithWhatItSetBefore) {
    const std::string folder = Documents() + "/Velmora Sample";
    const auto call = [](const char* key, const char* value) {
        return std::string("SetPrivateProfileString(\"Kept\", \"") + key + "\", \"" + value + "\")\n";
    };
    const char* script = R"(
local frames = 0
function tick_cucumber()
    frames = frames + 1
    if frames == 3 then
        local seen = {}
        for _, key in ipairs({'one', 'two', 'three', 'four', 'five'}) do seen[#seen + 1] = Velmora_GetINIString('Kept', key, '-') end
        print('kept ' .. table.concat(seen, ' '))
        Velmora_ShutdownGame()
    end
end
)";
    // engine.lua names the game, then loops: the name still names the user folder.
    const std::string engine = test::ReadFile(m_install / "engine.lua");
    ASSERT_TRUE(test::WriteFile(m_install / "engine.lua", engine + "while true do end\n"));
    const std::string broken = call("one", "1") + call("two", "2") + "SetPrivateProfileString(\"Kept\", \"three\" \"3\")\n" +
                               call("four", "4");
    ASSERT_TRUE(test::WriteFile(folder + "/Vastel.lua", broken));
    ASSERT_TRUE(Run(script));
    int status = m_child.Wait(60000);
    ASSERT_TRUE(WIFEXITED(status)) << m_child.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << m_child.Output();
    EXPECT_NE(m_child.Output().find("engine.lua stopped: it ran past"), std::string::npos) << m_child.Output();
    EXPECT_NE(m_child.Output().find("error: Vastel.lua:3:"), std::string::npos) << m_child.Output();
    EXPECT_NE(m_child.Output().find("LPRINT: kept 1 2 - - -\n"), std::string::npos) << m_child.Output();
    EXPECT_EQ(test::ReadFile(folder + "/Vastel.lua.bad"), broken);
    // The file written back holds what was kept.
    EXPECT_NE(test::ReadFile(folder + "/Vastel.lua").find(call("two", "2")), std::string::npos);

    ASSERT_TRUE(test::WriteFile(m_install / "engine.lua", engine));
    ASSERT_TRUE(test::WriteFile(folder + "/Vastel.lua", call("five", "5") + "while true do end\n"));
    ASSERT_TRUE(Run(script));
    status = m_child.Wait(60000);
    ASSERT_TRUE(WIFEXITED(status)) << m_child.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << m_child.Output();
    EXPECT_NE(m_child.Output().find("Vastel.lua stopped: it ran past"), std::string::npos) << m_child.Output();
    EXPECT_NE(m_child.Output().find("LPRINT: kept - - - - 5\n"), std::string::npos) << m_child.Output();
    EXPECT_EQ(test::ReadFile(folder + "/Vastel.lua.bad"), broken);
}

namespace {

// Whether the X server shows a window of that name, asked until it does or the wait runs out: a
// busy machine only makes the answer later.
bool ShowsWindow(const std::string& display, const std::string& name, int waitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    do {
        const std::string tree = test::RunOutput("xwininfo -display " + display + " -root -tree");
        if (tree.find("\"" + name + "\"") != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

}  // namespace

// With a display the engine opens a real window there; under the offscreen driver it opens none,
// whatever display there is.
TEST_F(VelmoraRun, AWindowShowsOnTheDisplayButNotUnderTheOffscreenDriver) {
    test::ChildProcess server;
    ASSERT_TRUE(server.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "800x600x24"},
                             m_tests.path(), {}));
    const std::string display = server.WaitForXDisplay(20000);
    ASSERT_FALSE(display.empty()) << server.Output();
    // The program runs until the test has looked, then ends itself: the file the test writes tells
    // it to, so no signal races the program's own start and end.
    const char* script = R"(
local frames = 0
function tick_cucumber()
    frames = frames + 1
    if frames == 10 then print("shown") end
    if frames > 10 and loadfile(contentPath .. "stop.lua") then Velmora_ShutdownGame() end
end
)";
    const std::string title = "Velmora Sample - v3.1.3.0";

    ASSERT_TRUE(Run(script, display, false));
    ASSERT_TRUE(m_child.WaitForOutput("LPRINT: shown", 60000)) << m_child.Output();
    EXPECT_TRUE(ShowsWindow(display, title, 60000)) << test::RunOutput("xwininfo -display " + display + " -root -tree");
    ASSERT_TRUE(test::WriteFile(m_tests / "stop.lua", "return true\n"));
    int status = m_child.Wait(60000);
    ASSERT_TRUE(WIFEXITED(status)) << m_child.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << m_child.Output();

    std::filesystem::remove(m_tests / "stop.lua");
    ASSERT_TRUE(Run(script, display, true));
    ASSERT_TRUE(m_child.WaitForOutput("LPRINT: shown", 60000)) << m_child.Output();
    // The window would have been made before the first frame: one look suffices.
    EXPECT_FALSE(ShowsWindow(display, title, 0));
    ASSERT_TRUE(test::WriteFile(m_tests / "stop.lua", "return true\n"));
    status = m_child.Wait(60000);
    ASSERT_TRUE(WIFEXITED(status)) << m_child.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << m_child.Output();
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// The sample installation's start screen plays its menu theme: the playlist's segments, synthesised
// at build time, are heard for as long as the start screen shows.
TEST_F(VelmoraRun, TheSampleInstallationPlaysItsMenuMusic) {
    test::WaveCapture wave(m_tests);
    ASSERT_TRUE(Run(R"(
local frames = 0
function tick_cucumber()
    frames = frames + 1
    if frames == 140 then Velmora_ShutdownGame() end
end
)",
                    std::string(), true, {std::string("ALSOFT_CONF=") + getenv("ALSOFT_CONF")}));
    const int status = m_child.Wait(60000);
    ASSERT_TRUE(WIFEXITED(status)) << m_child.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << m_child.Output();
    // The device's file runs on the wall clock and a busy machine starts the program late in it:
    // the music is measured from where it is first heard.
    const std::vector<double> envelope = test::SoxEnvelope(wave.Path(), 0.01);
    const double first = test::FirstAbove(envelope, 0.01, 0.005);
    ASSERT_GE(first, 0) << m_child.Output();
    const test::SSoxStat music = test::SoxStat(wave.Path(), first, 1.5);
    ASSERT_TRUE(music.ok) << m_child.Output();
    EXPECT_GT(music.rms, 0.01);
}

// The console's start-up opens the binding package before the start-up hook runs: the hook finds
// the application object, its screens, the game's members and the console object.
TEST_F(VelmoraRun, TheStartUpHookFindsTheBoundObjects) {
    ASSERT_TRUE(Run(R"(
function onInitComplete()
    local found = {}
    for _, name in ipairs({'e', 'worldScreen', 'mixer', 'game', 'timer', 'gameOptions', 'C'}) do
        found[#found + 1] = name .. '=' .. tostring(_G[name] ~= nil)
    end
    print('bound ' .. table.concat(found, ' '))
    print('same ' .. tostring(worldScreen == e:GetEngineWorld() and timer == game:GetWorldTimer()))
end
function tick_cucumber() Velmora_ShutdownGame() end
)"));
    const int status = m_child.Wait(60000);
    const std::string& out = m_child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("LPRINT: bound e=true worldScreen=true mixer=true game=true timer=true gameOptions=true C=true\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("LPRINT: same true\n"), std::string::npos) << out;
}

// The start screen shows the sample's start menu on its second frame; its Quit button asks first
// (engine mode 3), and the question's Yes ends the program the way the scripts' shutdown does,
// writing the options back.
TEST_F(VelmoraRun, TheStartMenuShowsAndItsQuitButtonEndsTheProgram) {
    ASSERT_TRUE(Run(R"(
local frames = 0
oldOverlayMenuName = 'marker'
function tick_cucumber()
    frames = frames + 1
    if frames <= 3 then print('frame ' .. frames .. ' ' .. tostring(Velmora_IsMenuOnStack('START') ~= nil)) end
    if frames == 4 then Velmora_ClickItem(Velmora_FindUIItemByName('startQuit')) end
    -- The program runs on under the question, which is to restore no overlay.
    if frames == 6 then
        print('asked ' .. tostring(oldOverlayMenuName == nil))
        Velmora_ClickItem(Velmora_FindUIItemByName('quitYes'))
    end
    if frames == 400 then print('still running') Velmora_ShutdownGame() end
end
)"));
    const int status = m_child.Wait(60000);
    const std::string& out = m_child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("LPRINT: frame 1 false\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LPRINT: frame 3 true\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LPRINT: asked true\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("still running"), std::string::npos) << out;
    EXPECT_EQ(out.find("ATTEMPT TO"), std::string::npos) << out;
    const std::string settings = test::ReadFile(Documents() + "/Velmora Sample/Vastel.lua");
    EXPECT_NE(settings.find("SetPrivateProfileString(\"Program Options\", \"Cucumber\", \"1\")"), std::string::npos);
}

// A request to close the window asks first: the quit question shows over the start menu and takes
// the clicks, "No" puts the start menu back in charge, "Yes" ends the program.
TEST_F(VelmoraRun, AWindowCloseAsksBeforeTheProgramEnds) {
    ASSERT_TRUE(Run(R"(
local frames, stage, waited = 0, 0, 0
local function click(name) Velmora_ClickItem(Velmora_FindUIItemByName(name)) end
-- The question keeps the overlay it replaces here: nothing, so it clears the marker.
oldOverlayMenuName = 'marker'
function tick_cucumber()
    frames = frames + 1
    waited = waited + 1
    if frames == 3 then print('ready') end
    if stage == 0 and oldOverlayMenuName == nil then
        stage, waited = 1, 0
        print('asked')
        click('startAbout')
    elseif stage == 1 and waited == 3 then
        print('about under the question ' .. tostring(Velmora_IsMenuOnStack('ABOUT') ~= nil))
        click('quitNo')
    elseif stage == 1 and waited == 6 then
        click('startAbout')
    elseif stage == 1 and waited == 9 then
        print('about ' .. tostring(Velmora_IsMenuOnStack('ABOUT') ~= nil))
        click('aboutBack')
    elseif stage == 1 and waited == 12 then
        print('about ' .. tostring(Velmora_IsMenuOnStack('ABOUT') ~= nil))
        oldOverlayMenuName = 'marker'
        stage = 2
        print('again')
    elseif stage == 2 and oldOverlayMenuName == nil then
        stage = 3
        click('quitYes')
    end
    if frames == 2000 then print('still running') Velmora_ShutdownGame() end
end
)"));
    ASSERT_TRUE(m_child.WaitForOutput("LPRINT: ready", 60000)) << m_child.Output();
    m_child.Signal(SIGINT);
    ASSERT_TRUE(m_child.WaitForOutput("LPRINT: again", 60000)) << m_child.Output();
    m_child.Signal(SIGINT);
    const int status = m_child.Wait(60000);
    const std::string& out = m_child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    const size_t asked = out.find("LPRINT: asked\n");
    const size_t under = out.find("LPRINT: about under the question false\n");
    const size_t shown = out.find("LPRINT: about true\n");
    const size_t gone = out.find("LPRINT: about false\n");
    ASSERT_NE(asked, std::string::npos) << out;
    EXPECT_LT(asked, under) << out;
    EXPECT_LT(under, shown) << out;
    EXPECT_LT(shown, gone) << out;
    EXPECT_NE(gone, std::string::npos) << out;
    EXPECT_EQ(out.find("still running"), std::string::npos) << out;
}

namespace {

// A window's pixels as 8-bit RGB, taken by ImageMagick's import and read back by its convert
// (-strip: no comment line in the header); empty when either fails.
struct SWindowShot {
    int width = 0;
    int height = 0;
    std::string rgb;
    bool Take(const std::string& display, const std::string& window, const std::string& folder) {
        const std::string png = folder + "/window.png", ppm = folder + "/window.ppm";
        // The fastest deflate without row filters: the pixels are the same, the default costs seconds.
        if (!test::Run("DISPLAY=" + display + " import -window " + window + " -quality 10 " + test::Quote(png)))
            return false;
        return Read(png, ppm);
    }
    bool Read(const std::string& png, const std::string& ppm) {
        if (!test::Run("convert " + test::Quote(png) + " -strip -depth 8 " + test::Quote(ppm))) return false;
        const std::string bytes = test::ReadFile(ppm);
        int maxValue = 0, used = 0;
        if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &maxValue, &used) != 3 || maxValue != 255)
            return false;
        rgb = bytes.substr(size_t(used) + 1);
        return rgb.size() == size_t(width) * size_t(height) * 3;
    }
    int Channel(int x, int y, int c) const { return uint8_t(rgb[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)]); }
    bool Near(int x, int y, int r, int g, int b, int tolerance = 6) const {
        return std::abs(Channel(x, y, 0) - r) <= tolerance && std::abs(Channel(x, y, 1) - g) <= tolerance &&
               std::abs(Channel(x, y, 2) - b) <= tolerance;
    }
    bool Same(const SWindowShot& other, int x, int y, int ox, int oy) const {
        return Near(x, y, other.Channel(ox, oy, 0), other.Channel(ox, oy, 1), other.Channel(ox, oy, 2));
    }
    int Count(int left, int top, int right, int bottom, int r, int g, int b, int tolerance) const {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += Near(x, y, r, g, b, tolerance) ? 1 : 0;
        return n;
    }
};

}  // namespace

// On a display a failed start-up shows its reason in the platform's error box, and the program
// waits there until the player's click on its OK button ends it with status 1.
TEST_F(VelmoraRun, AFailedStartUpShowsItsReasonInABoxOnTheDisplay) {
    test::ChildProcess server;
    ASSERT_TRUE(server.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                             m_tests.path(), {}));
    const std::string display = server.WaitForXDisplay(20000);
    ASSERT_FALSE(display.empty()) << server.Output();
    ASSERT_TRUE(test::WriteFile(m_install / "override/UI.menu", ""));
    ASSERT_TRUE(Run("function tick_cucumber() Velmora_ShutdownGame() end\n", display, false));
    ASSERT_TRUE(m_child.WaitForOutput("The game cannot start:", 60000)) << m_child.Output();
    ASSERT_TRUE(ShowsWindow(display, "Velmora Sample", 60000));
    const std::string xdotool = "DISPLAY=" + display + " xdotool ";
    const std::string found = test::RunOutput(xdotool + "search --name '^Velmora Sample$'");
    const std::string window = found.substr(0, found.find('\n'));
    ASSERT_FALSE(window.empty());
    int width = 0, height = 0;
    const std::string geometry = test::RunOutput(xdotool + "getwindowgeometry " + window);
    const size_t at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width, &height), 2) << geometry;
    // Light text on the box's dark face, in its upper half; the one button is centred below it.
    SWindowShot shot;
    ASSERT_TRUE(shot.Take(display, window, m_tests.path()));
    EXPECT_GT(shot.Count(0, 0, shot.width, shot.height / 2, 220, 220, 220, 40), 100);
    EXPECT_TRUE(test::Run(xdotool + "mousemove --window " + window + " " + std::to_string(width / 2) + " " +
                          std::to_string(height - 26) + " sleep 0.2 click 1"));
    const int status = m_child.Wait(60000);
    ASSERT_TRUE(WIFEXITED(status)) << m_child.Output();
    EXPECT_EQ(WEXITSTATUS(status), 1) << m_child.Output();
    EXPECT_NE(m_child.Output().find("UI.menu holds no menu START"), std::string::npos) << m_child.Output();
    server.Signal(SIGTERM);
    server.Wait(10000);
}

// On a real display the start menu shows its picture, title and buttons in the window, and the
// player's own click on its Quit button ends the program.
TEST_F(VelmoraRun, AClickOnTheDisplayReachesTheStartMenu) {
    test::ChildProcess server;
    ASSERT_TRUE(server.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
                             m_tests.path(), {}));
    const std::string display = server.WaitForXDisplay(20000);
    ASSERT_FALSE(display.empty()) << server.Output();
    ASSERT_TRUE(Run(R"(
local frames, asked = 0, false
oldOverlayMenuName = 'marker'
function tick_cucumber()
    frames = frames + 1
    if frames == 10 then print('shown ' .. tostring(Velmora_IsMenuOnStack('START') ~= nil)) end
    -- The Quit button's action clears the marker as it asks.
    if not asked and oldOverlayMenuName == nil then asked = true print('asked') end
    if frames == 4000 then print('still running') Velmora_ShutdownGame() end
end
)",
                    display, false, {}, {"--set", "Window", "Full Screen", "0"}));
    ASSERT_TRUE(m_child.WaitForOutput("LPRINT: shown true", 60000)) << m_child.Output();
    const std::string title = "Velmora Sample - v3.1.3.0";
    ASSERT_TRUE(ShowsWindow(display, title, 60000));
    // The window is 1024 x 768 and the menu is centred on it: Quit's centre is (512, 560).
    const std::string geometry = test::RunOutput("DISPLAY=" + display + " xdotool search --name " + test::Quote(title) + " getwindowgeometry");
    EXPECT_NE(geometry.find("Geometry: 1024x768"), std::string::npos) << geometry;
    const std::string window = test::RunOutput("DISPLAY=" + display + " xdotool search --name " + test::Quote(title));
    SWindowShot shot, back;
    ASSERT_TRUE(shot.Take(display, window.substr(0, window.find('\n')), m_tests.path()));
    ASSERT_TRUE(back.Read(m_install / "override/SMPLBACK.png", m_tests / "back.ppm"));
    ASSERT_EQ(shot.width, 1024);
    ASSERT_EQ(shot.height, 768);
    // The 2048-wide picture centred, the Quit button's normal fill inside its rim, the gold title.
    for (const auto& p : {std::pair{10, 10}, std::pair{1000, 30}, std::pair{60, 700}})
        EXPECT_TRUE(shot.Same(back, p.first, p.second, p.first + 512, p.second)) << p.first << "," << p.second;
    EXPECT_TRUE(shot.Near(398, 560, 168, 120, 64));
    EXPECT_GT(shot.Count(112, 140, 912, 230, 240, 208, 96, 40), 300);
    EXPECT_TRUE(test::Run("DISPLAY=" + display + " xdotool search --name " + test::Quote(title) +
                          " mousemove --window %1 512 560 sleep 0.2 click 1"));
    // Engine mode 3 asks first; the question (540 x 190, centred) has Yes at (382, 429).
    ASSERT_TRUE(m_child.WaitForOutput("LPRINT: asked", 60000)) << m_child.Output();
    EXPECT_TRUE(test::Run("DISPLAY=" + display + " xdotool search --name " + test::Quote(title) +
                          " mousemove --window %1 382 429 sleep 0.2 click 1"));
    const int status = m_child.Wait(60000);
    const std::string& out = m_child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out.find("still running"), std::string::npos) << out;
    server.Signal(SIGTERM);
    server.Wait(10000);
}

namespace {

// The text after the prefix on the output line that starts with it, once the line is whole (the
// harness says so with a line "<tag> reported" after it); empty after the wait.
std::string WaitForReport(test::ChildProcess& child, const std::string& tag, int waitMs) {
    if (!child.WaitForOutput("LPRINT: " + tag + " reported\n", waitMs)) return std::string();
    const std::string& out = child.Output();
    const std::string prefix = "LPRINT: " + tag + ": ";
    const size_t at = out.find(prefix);
    if (at == std::string::npos) return std::string();
    const size_t begin = at + prefix.size();
    return out.substr(begin, out.find('\n', begin) - begin);
}

// How many of every seventh pixel of the two pictures are alike; 0 when the sizes differ.
double Alike(const SWindowShot& a, const SWindowShot& b) {
    if (a.width != b.width || a.height != b.height || a.width == 0) return 0;
    int same = 0, all = 0;
    for (int y = 0; y < a.height; y += 7)
        for (int x = 0; x < a.width; x += 7, ++all) same += a.Same(b, x, y, x, y) ? 1 : 0;
    return double(same) / all;
}

}  // namespace

// On an X server without a window manager Alt+Enter still fills the screen: the window takes the
// screen's place and size, the layout follows the drawable size SDL reports, the screen shows the
// whole picture, and a click lands on the world point under the pointer; a second Alt+Enter puts
// the window back where it was, laid out again for its own size.
TEST_F(VelmoraRun, AltEnterFillsAScreenWithoutAWindowManagerAndRestoresTheWindow) {
    test::ChildProcess server;
    ASSERT_TRUE(server.Start("/usr/bin/Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x800x24"},
                             m_tests.path(), {}));
    const std::string display = server.WaitForXDisplay(20000);
    ASSERT_FALSE(display.empty()) << server.Output();
    // The harness makes a character through the start menu's and character generation's buttons,
    // then only reports: the window's layout at each switch and where each order leads.
    const std::string script = "local chargen = assert(loadfile([==[" + test::SourceDir() +
                               "/tests/screens/chargen_steps.lua]==], 't'))()\n" + R"lua(
local runner = chargen.newRunner()
local frames, stage, wait, switch, walked = 0, 'start', 0, 0, false
-- Open ground in the hall, one point to click in each window state.
local targets = { { 480, 560 }, { 608, 480 } }
local lastX, lastY
local function report(tag)
    local lw, lh = Velmora_GetScreenSize()
    local sw, sh, dw, dh = cucumber_window()
    local zoom, left, top, right, bottom = cucumber_view()
    local target = targets[switch] or targets[1]
    local px, py = cucumber_screen_point(target[1], target[2])
    local mx, my = cucumber_screen_point(cucumber_member(0))
    print(string.format('%s: full %s logical %dx%d drawable %dx%d laid out for %dx%d view %d,%d to %d,%d zoom %.2f ' ..
                        'member at %d,%d world %d,%d at %d,%d', tag, tostring(e:FullScreen()), lw, lh, sw, sh, dw, dh,
                        left, top, right, bottom, zoom, mx or -1, my or -1, target[1], target[2], px or -1, py or -1))
    print(tag .. ' reported')
end
function tick_cucumber()
    frames = frames + 1
    if frames > 20000 then print('gave up in ' .. stage) Velmora_ShutdownGame() return end
    if stage == 'start' then
        if e:GetActiveEngine() == startEngine and frames > 3 then stage = 'chargen' end
    elseif stage == 'chargen' then
        local result = runner.run()
        if result == 'done' then stage = 'world' elseif result ~= nil then print('gave up: ' .. result) stage = 'done' end
    elseif stage == 'world' then
        if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
        wait = wait + 1
        if wait == 30 then report('windowed') stage, wait, switch = 'switch', 0, 1 end
    elseif stage == 'switch' then
        -- Each switch flips the flag; the window's new place comes a moment later.
        if e:FullScreen() ~= (switch == 1) then return end
        wait = wait + 1
        if wait == 20 then cucumber_screenshot() end
        if wait == 22 then report('switch ' .. switch) stage, wait = 'order', 0 end
    elseif stage == 'order' then
        -- The order's destination, then the walk there to its end (sequence 10 is the walk).
        local _, _, x, y = cucumber_walk(0)
        local mx, my, sequence = cucumber_member(0)
        if lastX == nil or x ~= lastX or y ~= lastY then
            if x ~= nil and x >= 0 then lastX, lastY, walked = x, y, false end
            return
        end
        if sequence == 10 then walked = true return end
        if not walked then return end
        print(string.format('order %d: to %d,%d, member stands at %d,%d', switch, x, y, mx, my))
        print('order ' .. switch .. ' reported')
        if switch == 2 then Velmora_ShutdownGame() stage = 'done' return end
        stage, wait, switch, walked = 'switch', 0, switch + 1, false
    end
end
)lua";
    ASSERT_TRUE(Run(script, display, false, {}, {"--set", "Window", "Full Screen", "0"}));
    std::string line = WaitForReport(m_child, "windowed", 240000);
    ASSERT_FALSE(line.empty()) << m_child.Output();
    EXPECT_NE(line.find("full false logical 1024x768 drawable 1024x768 laid out for 1024x768 view 0,0 to 1024,768 zoom 1.00"),
              std::string::npos)
        << line;
    const std::string title = "Velmora Sample - v3.1.3.0";
    const std::string xdotool = "DISPLAY=" + display + " xdotool ";
    // The program's own window: other programs may show theirs on the same display.
    const std::string found = test::RunOutput(xdotool + "search --all --pid " + std::to_string(m_child.Pid()) +
                                              " --name " + test::Quote(title));
    const std::string window = found.substr(0, found.find('\n'));
    ASSERT_FALSE(window.empty());
    const auto geometry = [&] { return test::RunOutput(xdotool + "getwindowgeometry " + window); };
    EXPECT_NE(geometry().find("Position: 128,16 (screen: 0)\n  Geometry: 1024x768"), std::string::npos) << geometry();

    struct SSwitch {
        const char* layout;  // what the harness reports after the switch
        const char* place;   // the window's place and size on the X screen
        int worldX, worldY;  // the point clicked
    };
    // 1280 x 800 is wider than 4:3: the screen is laid out 768 high, 1.6 x 768 wide, and the world's
    // zoom follows the larger window to 0.8 (the world drawn larger) and back.
    const SSwitch switches[] = {
        {"full true logical 1228x768 drawable 1280x800 laid out for 1280x800 view 0,0 to 1228,768 zoom 0.80",
         "Position: 0,0 (screen: 0)\n  Geometry: 1280x800", 480, 560},
        {"full false logical 1024x768 drawable 1024x768 laid out for 1024x768 view 0,0 to 1024,768 zoom 1.00",
         "Position: 128,16 (screen: 0)\n  Geometry: 1024x768", 608, 480},
    };
    for (int n = 1; n <= 2; ++n) {
        const SSwitch& s = switches[n - 1];
        SCOPED_TRACE(n);
        // A real key press where the player's keyboard goes.
        ASSERT_TRUE(test::Run(xdotool + "windowfocus " + window + " key alt+Return"));
        line = WaitForReport(m_child, "switch " + std::to_string(n), 60000);
        ASSERT_FALSE(line.empty()) << m_child.Output();
        EXPECT_NE(line.find(s.layout), std::string::npos) << line;
        EXPECT_NE(geometry().find(s.place), std::string::npos) << geometry();
        // The window shows the frame the engine drew, whole: its own screenshot of it.
        SWindowShot screen, drawn;
        ASSERT_TRUE(screen.Take(display, window, m_tests.path()));
        std::vector<fs::path> shots;
        for (const auto& entry : fs::recursive_directory_iterator(m_home.path()))
            if (entry.path().extension() == ".png" && entry.path().parent_path().filename() == "ScrnShot")
                shots.push_back(entry.path());
        std::sort(shots.begin(), shots.end());
        ASSERT_EQ(shots.size(), size_t(n));
        ASSERT_TRUE(drawn.Read(shots.back(), m_tests / "drawn.ppm"));
        EXPECT_GT(Alike(screen, drawn), 0.9) << screen.width << "x" << screen.height << " " << drawn.width << "x"
                                             << drawn.height;
        // The world is drawn where clicks map it: the member's selection circle, pure green, lies
        // around the window pixel of its point.
        int memberX = -1, memberY = -1, x = -1, y = -1;
        char world[32] = {};
        ASSERT_EQ(std::sscanf(line.c_str() + line.find(" member at "), " member at %d,%d world %31s at %d,%d", &memberX,
                              &memberY, world, &x, &y),
                  5)
            << line;
        ASSERT_GE(memberX, 40) << line;
        ASSERT_LE(memberY + 40, screen.height) << line;
        EXPECT_GT(screen.Count(memberX - 40, memberY - 40, memberX + 40, memberY + 40, 0, 250, 0, 40), 100) << line;
        // The player's click on the window pixel of the world point walks the member there.
        ASSERT_GE(x, 0) << line;
        ASSERT_TRUE(test::Run(xdotool + "mousemove --window " + window + " " + std::to_string(x) + " " +
                              std::to_string(y) + " sleep 0.3 click 1"));
        line = WaitForReport(m_child, "order " + std::to_string(n), 60000);
        int toX = -1, toY = -1, standsX = -1, standsY = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "to %d,%d, member stands at %d,%d", &toX, &toY, &standsX, &standsY), 4)
            << m_child.Output();
        // Window pixels and logical units round each way once; the walk ends in the point's cell.
        EXPECT_NEAR(toX, s.worldX, 3) << line;
        EXPECT_NEAR(toY, s.worldY, 3) << line;
        EXPECT_NEAR(standsX, s.worldX, 16) << line;
        EXPECT_NEAR(standsY, s.worldY, 12) << line;
    }
    const int status = m_child.Wait(60000);
    ASSERT_TRUE(WIFEXITED(status)) << m_child.Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << m_child.Output();
    EXPECT_EQ(m_child.Output().find("gave up"), std::string::npos) << m_child.Output();
    server.Signal(SIGTERM);
    server.Wait(10000);
}
