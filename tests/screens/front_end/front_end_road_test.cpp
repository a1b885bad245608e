// The real executable in a copy of the sample installation, headless, driven only through the
// sample menus' own buttons: the start menu's new game with its welcome page, every step of
// character generation, the name, acceptance with a difficulty, the world; then
// a window close's quit question and its Yes.
#include <gtest/gtest.h>

#include <signal.h>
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

TEST(FrontEndRoad, TheSampleMenusButtonsMakeACharacterAndStartTheGame) {
    test::TempDir install, home, harness;
    std::error_code ec;
    fs::copy(test::BinaryDir() + "/sample", install.path(), fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    // The shared presses, each waiting until its menu is on the stack and its item can be found,
    // then two frames for the click to arrive; the main button's presses report the step.
    ASSERT_TRUE(test::WriteFile(harness / "cucumber.lua", "local chargen = assert(loadfile([==[" + test::SourceDir() + "/tests/screens/chargen_steps.lua]==], 't'))()\n" R"lua(
local frames, pause = 0, 0
local runner = chargen.newRunner(function(press)
    if press[2] == 'chargenMenuButton' then print('step ' .. createCharScreen:GetCurrentStep()) end
    if press[2] == 'chargenAcceptButton' then
        print('typed ' .. tostring(charNameEdit))
        print('accepting at ' .. createCharScreen:GetCurrentStep())
    end
end)
local finished = false
local reported, asked = false, false
function tick_cucumber()
    frames = frames + 1
    if frames > 20000 then print('gave up at press ' .. runner.index()) Velmora_ShutdownGame() return end
    if pause > 0 then pause = pause - 1 return end
    if not finished then
        local result = runner.run()
        if result == nil then return end
        if result ~= 'done' then print('gave up: ' .. result) Velmora_ShutdownGame() return end
        finished = true
    end
    if not reported and e:GetActiveEngine() == worldScreen then
        reported = true
        -- The quit question keeps the overlay it replaces here: none, so it clears the marker.
        oldOverlayMenuName = 'marker'
        print('world screen active, chargen state ' .. createCharScreen:GetEngineState() ..
              ', name ' .. tostring(charNameEdit))
        return
    end
    if reported and not asked and oldOverlayMenuName == nil then
        asked = true
        print('asked')
        pause = 2
        return
    end
    if asked then Velmora_ClickItem(Velmora_FindUIItemByName('quitYes')) pause = 30 end
end
)lua"));
    test::ChildProcess child;
    const std::vector<std::string> environment = {
        "HOME=" + home.path(), "XDG_DOCUMENTS_DIR", "WAYLAND_DISPLAY", "DISPLAY", "SDL_AUDIODRIVER=dummy",
        "SDL_VIDEODRIVER=offscreen", "CUCUMBER_TEST_ROOT=" + harness.path(), "LD_PRELOAD=" + test::MesaPreload()};
    ASSERT_TRUE(child.Start(test::BinaryDir() + "/velmora", test::HarnessArguments(),
                            install.path(), environment));
    ASSERT_TRUE(child.WaitForOutput("LPRINT: world screen active", 400000)) << child.Output();
    // A window close asks first.
    child.Signal(SIGINT);
    const int status = child.Wait(120000);
    const std::string& out = child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // The name was typed into the name field, which took the keyboard as its page opened, and its
    // Return confirmed it.
    EXPECT_NE(out.find("LPRINT: typed Merel\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LPRINT: world screen active, chargen state 0, name Merel"), std::string::npos) << out;
    EXPECT_NE(out.find("LPRINT: asked"), std::string::npos) << out;
    // The main button opened each main step in turn.
    size_t at = 0;
    for (const char* step : {"step 0", "step 3", "step 4", "step 7", "step 8", "step 9", "step 15", "step 17"}) {
        at = out.find(std::string("LPRINT: ") + step + "\n", at);
        EXPECT_NE(at, std::string::npos) << step << "\n" << out;
        if (at == std::string::npos) break;
    }
    EXPECT_EQ(out.find("LPRINT: gave up"), std::string::npos) << out;
    EXPECT_EQ(out.find("CUCUMBER:"), std::string::npos) << out;

    // The welcome page is shown once: the settings, read by a stock lua5.2, keep its mark.
    const std::string settings = home.path() + "/Documents/Velmora Sample/Vastel.lua";
    ASSERT_TRUE(fs::exists(settings)) << settings;
    test::ChildProcess reader;
    ASSERT_TRUE(reader.Start("/usr/bin/lua5.2",
                             {"-e",
                              "function SetPrivateProfileString(s, k, v) if k == 'Never Show Nuisance QRM' then "
                              "print('QRM=' .. v) end end",
                              settings},
                             home.path(), {}));
    ASSERT_EQ(reader.Wait(30000), 0) << reader.Output();
    EXPECT_NE(reader.Output().find("QRM=1"), std::string::npos) << reader.Output();
}

}  // namespace
