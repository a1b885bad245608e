// The real executable in a copy of the sample installation, headless: from the launch screen to the
// start screen, and through the start menu's buttons into character generation.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "support/mesa_modules.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

// Runs the program as a child process steered by a Lua script and judges the run by its exit
// status and printed lines. The script is a small state machine: each call of tick_cucumber
// advances step at most once, from 0 to 5, and prints at the milestones. The expectations search
// the collected output for those same texts, so a changed print needs its expectation changed too.
TEST(StartRun, TheStartMenuLeadsIntoCharacterGenerationAndQuits) {
    test::TempDir install, home, harness;
    std::error_code ec;
    // With an error code passed, a failed copy is reported through ec instead of a filesystem
    // exception.
    fs::copy(test::BinaryDir() + "/sample", install.path(), fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    // Each step waits for the one before; the buttons are pressed through the bound methods the
    // start menu's buttons call.
    ASSERT_TRUE(test::WriteFile(harness / "cucumber.lua", R"(
local frames, step = 0, 0
local function active(screen) return e:GetActiveEngine() == screen end
function tick_cucumber()
    frames = frames + 1
    if frames > 400 then print('gave up at step ' .. step) Velmora_ShutdownGame() return end
    if step == 0 and active(startEngine) then
        print('start screen in state ' .. startEngine:GetEngineState())
        step = 1
    elseif step == 1 and frames > 3 then
        step = 2
    elseif step == 2 then
        startEngine:OnNewGameButtonClick()
        print('welcome page from ' .. tostring(welcomePageFrom))
        step = 3
    elseif step == 3 then
        startEngine:OnNewGameButtonClick()
        step = 4
    elseif step == 4 and active(createCharScreen) then
        print('character generation in state ' .. createCharScreen:GetEngineState() .. ' at step ' ..
              createCharScreen:GetCurrentStep())
        startEngine:OnQuitButtonClick()
        step = 5
    elseif step == 5 then
        print('quitting')
        Velmora_ShutdownGame()
    end
end
)"));
    test::ChildProcess child;
    // The offscreen and dummy SDL drivers let the run do without a display or a sound device.
    const std::vector<std::string> environment = {
        "HOME=" + home.path(), "XDG_DOCUMENTS_DIR", "WAYLAND_DISPLAY", "DISPLAY", "SDL_AUDIODRIVER=dummy",
        "SDL_VIDEODRIVER=offscreen", "CUCUMBER_TEST_ROOT=" + harness.path(), "LD_PRELOAD=" + test::MesaPreload()};
    ASSERT_TRUE(child.Start(test::BinaryDir() + "/velmora", test::HarnessArguments(),
                            install.path(), environment));
    const int status = child.Wait(120000);
    const std::string& out = child.Output();
    // WEXITSTATUS means something only after a normal exit, so a child ended by a signal stops the
    // test here.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("LPRINT: start screen in state 3"), std::string::npos) << out;
    EXPECT_NE(out.find("LPRINT: welcome page from newgame"), std::string::npos) << out;
    // Matches only the start of the line; the step number printed after it is left open.
    EXPECT_NE(out.find("LPRINT: character generation in state 1"), std::string::npos) << out;
    // Printed only in step 5, which is reached only once createCharScreen was active.
    EXPECT_NE(out.find("LPRINT: quitting"), std::string::npos) << out;
    // After 400 calls the script shuts the program down itself, so a stalled run is told apart by
    // this text.
    EXPECT_EQ(out.find("LPRINT: gave up"), std::string::npos) << out;
    EXPECT_EQ(out.find("CUCUMBER:"), std::string::npos) << out;
}

}  // namespace
