// The real executable in a copy of the sample installation, headless, driven by the test harness.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "process_runner.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Installation, home and test script each have a temporary directory, so what one run writes
// cannot satisfy the next test's checks.
class VelmoraRun : public testing::Test {
protected:
    void SetUp() override {
        std::error_code ec;
        // The error code overload keeps a failed copy from throwing, so it is reported as a test
        // failure with its message.
        fs::copy(std::string(TEST_BINARY_DIR) + "/sample", m_install.path(), fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(test::FileExists(m_install / "engine.lua"));
    }

    bool Run(const std::string& script) {
        // The script has to be on disk before the program starts. False means that it could not be
        // written or that the child did not start.
        if (!test::WriteFile(m_tests / "cucumber.lua", script)) return false;
        return m_child.Start(std::string(TEST_BINARY_DIR) + "/velmora", {"--set", "Program Options", "Cucumber", "1"},
                             m_install.path(),
                             {"HOME=" + m_home.path(), "XDG_DOCUMENTS_DIR", "DISPLAY", "WAYLAND_DISPLAY",
                              "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                              "CUCUMBER_TEST_ROOT=" + m_tests.path()});
    }

    std::string Documents() const { return m_home / "Documents"; }

    test::TempDir m_install;
    test::TempDir m_home;
    test::TempDir m_tests;
    // Declared last, so it is destroyed first, while the directories the process was given still
    // exist.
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
    // WEXITSTATUS has a meaning only after a normal exit, so death by a signal has to stop the
    // test here.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("LPRINT: harness at " + m_tests.path() + "/"), std::string::npos) << out;
    EXPECT_NE(out.find("Velmora Sample v3.1.3.0"), std::string::npos) << out;
    // The space after the number keeps "tick 1" from being found in "tick 10", "tick 11" or "tick
    // 12".
    for (int i = 1; i <= 12; ++i)
        EXPECT_NE(out.find("LPRINT: tick " + std::to_string(i) + " v3.1.3.0\n"), std::string::npos) << i;
    // The shutdown is asked for inside frame 12, so a tick 13 would mean that the loop ran on.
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
    // Waiting for the print of frame 3 makes sure the signal meets a program already in its frame
    // loop. The script never asks for a shutdown, so the signal is what ends the run.
    ASSERT_TRUE(m_child.WaitForOutput("LPRINT: running", 60000)) << m_child.Output();
    m_child.Signal(SIGSEGV);
    const int status = m_child.Wait(60000);
    const std::string& out = m_child.Output();
    // The process must exit by itself after the crash; if the signal killed it directly, WIFEXITED
    // would be false.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    // SIGSEGV is 11 on Linux, so the status is 139.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
    const std::string dump = Documents() + "/Velmora Engine - Ashcrest/crash/dump.3.1.3.0.0000.dmp";
    EXPECT_NE(out.find("Crash: SIGSEGV, written to " + dump), std::string::npos) << out;
    const std::string report = test::ReadFile(dump);
    EXPECT_NE(report.find("signal 11 (SIGSEGV)"), std::string::npos) << report;
    EXPECT_NE(report.find("backtrace:"), std::string::npos);
    EXPECT_NE(report.find("velmora"), std::string::npos);
    // Linux gives the main thread's stack this name in a process's memory map.
    EXPECT_NE(report.find("[stack]"), std::string::npos);
}
