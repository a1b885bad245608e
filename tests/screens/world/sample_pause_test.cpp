// The action bar's pause button in the running sample: a click stops the world and a second lets it
// run again, each through the pause arbiter as a player's own request.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "screens/sample_run.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

constexpr const char* kPauseRestHarness = R"lua(
local run = SampleStages('PAUSE', 6000)
local stages, finish, wait = run.stages, run.finish, 0
local function click(name)
    local item = Velmora_FindUIItemByName(name)
    if item == nil then return false end
    Velmora_ClickItem(item)
    return true
end
function stages.world()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    if not click('actionbarPause') then return finish('gave up: no pause button') end
    return 'paused'
end
function stages.paused()
    wait = wait + 1
    if wait < 5 then return end
    wait = 0
    print('PAUSE: paused ' .. tostring(worldScreen:CheckIfPaused()))
    cucumber_screenshot()
    click('actionbarPause')
    return 'running'
end
function stages.running()
    wait = wait + 1
    if wait < 5 then return end
    wait = 0
    print('PAUSE: running ' .. tostring(not worldScreen:CheckIfPaused()))
    -- The settings file's speeds out of their ranges came back as their defaults.
    print(string.format('OPTIONS: scroll speeds %d %d', gameOptions.m_nKeyBoardScrollAmount, gameOptions.m_scrollSpeed))
    if not click('actionbarOptions') then return finish('gave up: no options button') end
    return 'options'
end
-- The options panel's music slider pressed at its middle, then the difficulty and the journal's
-- pop-ups pressed once each.
local musicBefore, levelBefore, journalBefore
function stages.options()
    wait = wait + 1
    if Velmora_IsMenuOnStack('OPTIONS') == nil then
        if wait > 60 then return finish('gave up: no options panel') end
        return
    end
    wait = 0
    musicBefore, levelBefore, journalBefore = cucumber_music_volume(), Velmora_GetOption(12, 8), Velmora_GetOption(44, 9)
    click('optionsMusicSlider')
    click('optionsDifficulty')
    click('optionsJournal')
    return 'optionsChanged'
end
function stages.optionsChanged()
    wait = wait + 1
    if wait < 5 then return end
    print(string.format('OPTIONS: music %d to %d slider %d, level %d to %d, journal %d to %d', musicBefore,
                        cucumber_music_volume(), optionsMusic, levelBefore, Velmora_GetOption(12, 8), journalBefore,
                        Velmora_GetOption(44, 9)))
    return finish('end')
end
)lua";

// The run starts on the sample's own settings file, whose scroll speeds are out of range.
TEST(SamplePause, TheActionBarsPauseButtonPausesAndResumes) {
    test::SampleRun run;
    const std::filesystem::path settings = std::filesystem::path(run.Home().path()) / "Documents" / "Velmora Engine - Ashcrest";
    std::filesystem::create_directories(settings);
    std::filesystem::copy_file(test::SourceDir() + "/sample/override/Vastel.lua", settings / "Vastel.lua");
    ASSERT_TRUE(run.Start(kPauseRestHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("PAUSE: gave up"), std::string::npos) << out;
    EXPECT_NE(out.find("PAUSE: paused true"), std::string::npos) << out;
    EXPECT_NE(out.find("PAUSE: running true"), std::string::npos) << out;
    EXPECT_EQ(run.Screenshots().size(), 1u);
    EXPECT_NE(out.find("OPTIONS: scroll speeds 36 40"), std::string::npos) << out;
    // The slider's middle is step 19 of its 0..39, 48 of the music's 100, which the mixer plays
    // at; the core rules (level 3, read as 2) become hard; the journal's pop-ups go off.
    EXPECT_NE(out.find("OPTIONS: music 40 to 48 slider 19, level 2 to 3, journal 1 to 0"), std::string::npos) << out;
}

}  // namespace
