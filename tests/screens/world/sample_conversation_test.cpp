// The lamplighter's conversation in the running sample, opened by a click on her: it holds the world
// while it runs, and once the player takes leave of her a click on the hall's door walks the member
// there and opens it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>

#include "screens/sample_run.h"

namespace {

constexpr const char* kConversationHarness = R"lua(
local run = SampleStages('TALK', 6000)
local stages, finish, wait = run.stages, run.finish, 0
function stages.world()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    cucumber_set_allegiance('ReedScavenger', 128)
    cucumber_set_allegiance('BristleHound', 128)
    cucumber_set_allegiance('MarshGnawer', 128)
    return 'aim'
end
function stages.aim()
    wait = wait + 1
    local x, y = cucumber_creature('Lamplighter')
    if wait == 1 then cucumber_pointer_world(x, y - 4, 'move') end
    if wait == 5 then cucumber_pointer_world(x, y - 4, 'press') end
    if wait == 6 then cucumber_pointer_world(x, y - 4, 'release') end
    if wait > 5 and cucumber_conversation() then wait = 0 return 'talking' end
    if wait > 900 then return finish('gave up: no conversation') end
end
function stages.talking()
    wait = wait + 1
    if wait == 5 then
        print('TALK: shown ' .. tostring(cucumber_conversation() == true) .. ' paused ' .. tostring(worldScreen:CheckIfPaused()))
        print('TALK: panel ' .. tostring(Velmora_IsMenuOnStack('WORLD_DIALOG') ~= nil) .. ' portrait ' .. tostring(worldNPCDialogPortrait))
        print('TALK: words ' .. dialogPlainText(worldNPCDialogText))
        for i = 1, 5 do print('TALK: reply ' .. i .. ' ' .. dialogReplyText(i)) end
        cucumber_screenshot()
    end
    -- Her third reply takes leave of her.
    if wait == 7 then Velmora_ClickItem(Velmora_FindUIItemByName('dialogReply3')) end
    if wait > 7 and not cucumber_conversation() then wait = 0 return 'after' end
    if wait > 300 then return finish('gave up: the conversation never ended') end
end
function stages.after()
    wait = wait + 1
    if wait < 3 then return end
    if wait == 3 then
        print('TALK: ended, paused ' .. tostring(worldScreen:CheckIfPaused()) .. ' interface ' .. tostring(cucumber_interface()))
        cucumber_pointer_world(608, 672, 'move')
        return
    end
    if wait == 7 then cucumber_pointer_world(608, 672, 'press') end
    if wait == 8 then cucumber_pointer_world(608, 672, 'release') end
    if cucumber_door('SampleSouthDoor') ~= 0 then return finish('walked, door open') end
    if wait > 900 then return finish('gave up: the door never opened') end
end
)lua";

TEST(SampleConversation, TheWorldStopsForItAndAClickOnTheDoorOpensItOnceItEnds) {
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kConversationHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("TALK: gave up"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: shown true paused true"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: ended, paused false"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: walked, door open"), std::string::npos) << out;
    // The panel: her portrait, her words and her four replies as buttons, the third clicked.
    EXPECT_NE(out.find("TALK: panel true portrait \n"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: words Lamplighter Ysolde - Mind the wick, friend."), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: reply 1 1. Who are you?"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: reply 3 3. Nothing, thank you."), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: reply 4 4. Have you anything for sale?"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: reply 5 \n"), std::string::npos) << out;
    ASSERT_EQ(run.Screenshots().size(), 1u);
}

}  // namespace
