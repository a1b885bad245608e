// The action bar's pause button in the running sample: a click stops the world and a second lets it
// run again, each through the pause arbiter as a player's own request.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "screens/sample_run.h"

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
    return finish('end')
end
)lua";

TEST(SamplePause, TheActionBarsPauseButtonPausesAndResumes) {
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kPauseRestHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("PAUSE: gave up"), std::string::npos) << out;
    EXPECT_NE(out.find("PAUSE: paused true"), std::string::npos) << out;
    EXPECT_NE(out.find("PAUSE: running true"), std::string::npos) << out;
    EXPECT_EQ(run.Screenshots().size(), 1u);
}

}  // namespace
