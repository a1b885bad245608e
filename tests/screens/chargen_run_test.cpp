// The real executable in a copy of the sample installation, headless: from the start menu's new
// game through every step of character generation, as the sample menus' buttons call them, into the
// world screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "support/mesa_modules.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Runs the built executable in a private copy of the sample installation and lets a Lua script
// play character generation from inside it. The script's tick function starts a new game, then
// runs one button call a frame, checking the current step before each, and shuts the game down
// once the world screen is active. It also shuts down on a wrong step or after 600 frames, so the
// test judges the run by its printed lines as well as by its exit status.
TEST(ChargenRun, ANewCharacterReachesTheWorldAndTheEngineQuits) {
    // Declared before the child process, so the folders are removed only after the child object is
    // gone.
    test::TempDir install, home, harness;
    std::error_code ec;
    // The error_code form does not throw, so a failed copy stops the test below with the system's
    // message.
    fs::copy(std::string(TEST_BINARY_DIR) + "/sample", install.path(), fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    // One button a frame; each names the step it expects the screen to be at first.
    ASSERT_TRUE(test::WriteFile(harness / "cucumber.lua", R"lua(
local frames, started, index = 0, false, 1
local road = {
    { 0, "createCharScreen:OnMenuButtonClick()" },
    { 0, "createCharScreen:OnGenderSelectButtonClick(2)" },
    { 0, "Velmora_PopMenu('CHARGEN_GENDER') createCharScreen:OnDoneButtonClick()" },
    { 1, "Velmora_PopMenu('CHARGEN_PORTRAIT') createCharScreen:OnDoneButtonClick()" },
    { 3, "createCharScreen:OnMenuButtonClick()" },
    { 3, "createCharScreen:OnRaceSelectButtonClick(2)" },
    { 3, "createCharScreen:OnDoneButtonClick()" },
    { 4, "createCharScreen:OnMenuButtonClick()" },
    { 4, "createCharScreen:OnClassSelectButtonClick(2)" },
    { 4, "createCharScreen:OnDoneButtonClick()" },
    { 6, "createCharScreen:OnKitSelectButtonClick(0)" },
    { 6, "createCharScreen:OnDoneButtonClick()" },
    { 7, "createCharScreen:OnMenuButtonClick()" },
    { 7, "createCharScreen:OnAlignmentSelectButtonClick(34) currentChargenAlignment = true" },
    { 7, "createCharScreen:OnDoneButtonClick()" },
    { 8, "createCharScreen:OnMenuButtonClick()" },
    { 8, "createCharScreen:OnAbilityReRollButtonClick()" },
    { 8, "createCharScreen:OnDoneButtonClick()" },
    { 9, "createCharScreen:OnMenuButtonClick()" },
    { 14, "createCharScreen:OnDoneButtonClick()" },
    { 15, "createCharScreen:OnMenuButtonClick()" },
    { 15, "createCharScreen:OnDoneButtonClick()" },
    { 16, "createCharScreen:OnDoneButtonClick()" },
    { 17, "createCharScreen:OnMenuButtonClick()" },
    { 17, "charNameEdit = 'Merel' createCharScreen:OnDoneButtonClick()" },
    { 18, "createCharScreen:AcceptCharacter(-1)" },
    { 18, "Velmora_PopMenu('CHARGEN_DIFFICULTY') createCharScreen:AcceptCharacter(3)" },
}
local function active(screen) return e:GetActiveEngine() == screen end
function tick_cucumber()
    frames = frames + 1
    if frames > 600 then print('gave up at button ' .. index) Velmora_ShutdownGame() return end
    if not started then
        if active(startEngine) and frames > 3 then
            startEngine:OnNewGameButtonClick()
            if not active(createCharScreen) then startEngine:OnNewGameButtonClick() end
            started = true
        end
        return
    end
    local button = road[index]
    if button then
        if createCharScreen:GetCurrentStep() ~= button[1] then
            print('at step ' .. createCharScreen:GetCurrentStep() .. ' before button ' .. index)
            Velmora_ShutdownGame()
            return
        end
        local chunk = load(button[2], 'button', 't')
        chunk()
        index = index + 1
        return
    end
    if active(worldScreen) then
        print('world screen active, chargen state ' .. createCharScreen:GetEngineState())
        Velmora_ShutdownGame()
    end
end
)lua"));
    test::ChildProcess child;
    // The dummy audio and offscreen video drivers let SDL run without a sound device or display.
    // CUCUMBER_TEST_ROOT names the folder that holds cucumber.lua.
    const std::vector<std::string> environment = {
        "HOME=" + home.path(), "XDG_DOCUMENTS_DIR", "WAYLAND_DISPLAY", "DISPLAY", "SDL_AUDIODRIVER=dummy",
        "SDL_VIDEODRIVER=offscreen", "CUCUMBER_TEST_ROOT=" + harness.path(), "LD_PRELOAD=" + test::MesaPreload()};
    ASSERT_TRUE(child.Start(std::string(TEST_BINARY_DIR) + "/velmora", {"--set", "Program Options", "Cucumber", "1"},
                            install.path(), environment));
    const int status = child.Wait(180000);
    const std::string& out = child.Output();
    // WEXITSTATUS means something only after a normal exit, so a child killed by a signal must
    // stop the test here.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // This line is printed only after all 27 buttons have run and the world screen is active.
    EXPECT_NE(out.find("LPRINT: world screen active, chargen state 0"), std::string::npos) << out;
    // The script's two early exits print these texts; checking them separately shows whether the
    // run stalled or met an unexpected step.
    EXPECT_EQ(out.find("LPRINT: gave up"), std::string::npos) << out;
    EXPECT_EQ(out.find("LPRINT: at step"), std::string::npos) << out;
    EXPECT_EQ(out.find("CUCUMBER:"), std::string::npos) << out;
}

}  // namespace
