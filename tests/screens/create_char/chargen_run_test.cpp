// The real executable in a copy of the sample installation, headless: from the start menu's new
// game through every step of character generation, pressed through the sample menus' buttons with
// the step checked at each press, into the world screen.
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

TEST(ChargenRun, ANewCharacterReachesTheWorldAndTheEngineQuits) {
    test::TempDir install, home, harness;
    std::error_code ec;
    fs::copy(test::BinaryDir() + "/sample", install.path(), fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    // The shared presses, one a frame, each checking the step the screen is at first.
    ASSERT_TRUE(test::WriteFile(harness / "cucumber.lua", "local chargen = assert(loadfile([==[" + test::SourceDir() + "/tests/screens/chargen_steps.lua]==], 't'))()\n" R"lua(
local frames, runner, finished = 0, chargen.newRunner(), false
function tick_cucumber()
    frames = frames + 1
    if frames > 20000 then print('gave up at press ' .. runner.index()) Velmora_ShutdownGame() return end
    if not finished then
        local result = runner.run()
        if result == nil then return end
        if result ~= 'done' then print('gave up: ' .. result) Velmora_ShutdownGame() return end
        finished = true
    end
    if e:GetActiveEngine() == worldScreen then
        print('world screen active, chargen state ' .. createCharScreen:GetEngineState())
        Velmora_ShutdownGame()
    end
end
)lua"));
    test::ChildProcess child;
    const std::vector<std::string> environment = {
        "HOME=" + home.path(), "XDG_DOCUMENTS_DIR", "WAYLAND_DISPLAY", "DISPLAY", "SDL_AUDIODRIVER=dummy",
        "SDL_VIDEODRIVER=offscreen", "CUCUMBER_TEST_ROOT=" + harness.path(), "LD_PRELOAD=" + test::MesaPreload()};
    ASSERT_TRUE(child.Start(test::BinaryDir() + "/velmora", test::HarnessArguments(),
                            install.path(), environment));
    const int status = child.Wait(180000);
    const std::string& out = child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_NE(out.find("LPRINT: world screen active, chargen state 0"), std::string::npos) << out;
    EXPECT_EQ(out.find("LPRINT: gave up"), std::string::npos) << out;
    EXPECT_EQ(out.find("CUCUMBER:"), std::string::npos) << out;
}

}  // namespace
