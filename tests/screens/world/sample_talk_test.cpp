// A conversation ordered by a click on a friendly creature in the real executable, headless: a new
// game, the hall's south door opened by a click, then the pointer on the feet of the keeper beyond
// it, made a neutral townsperson for the test (her file leaves her allegiance 0, an ally of the
// party, as the sample's other tests use her). The cursor over her is the talk cursor; the click
// makes her wait for the party's member, who walks up to her and opens her conversation, her line
// in the message box. Left alone after the door opens, the keeper greets the member twice and then
// calls it to talk herself, once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "screens/sample_run.h"

namespace {

// What both harnesses do first: a new game through character generation, then a click on the
// hall's south door; and the message box's line that holds a text.
constexpr const char* kOpening = R"lua(
local stages = {}
-- The message box's line that holds the text, once the conversation's state has been shown.
local function boxLine(words)
    for i = #dialogMessages, 1, -1 do
        if string.find(dialogMessages[i].text, words, 1, true) then return dialogMessages[i].text end
    end
end
function stages.start()
    if frames > 3 and NewGameStarted() then return 'chargen' end
end
function stages.chargen()
    if ChargenDone() then return 'world' end
end
function stages.world()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait == 30 then
        wait = 0
        if cucumber_click_world(608, 672) == nil then return finish('gave up: the door outside the view') end
        return 'door'
    end
end
)lua";

constexpr const char* kTalkHead = R"lua(
local frames, stage, wait = 0, 'start', 0
local keeper = 'SampleKeeper'
local function finish(text)
    print('TALK: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
local function still()
    local _, _, sequence = cucumber_member(0)
    return sequence ~= 10
end
)lua";

constexpr const char* kTalkTail = R"lua(
function stages.door()
    wait = wait + 1
    if wait > 20 and bit32.band(cucumber_door('SampleSouthDoor'), 1) ~= 0 and still() then
        wait = 0
        return 'hover'
    end
    if wait > 1500 then return finish('gave up: the door did not open') end
end
-- The pointer on the keeper's feet until the area holds her as the hovered object.
local mx, my
local hovered = 0
function stages.hover()
    wait = wait + 1
    local x, y = cucumber_creature(keeper)
    local id = select(11, cucumber_creature(keeper))
    if x == nil then return finish('gave up: no keeper') end
    if wait == 1 then cucumber_set_allegiance(keeper, 128) end
    local kind, grey = cucumber_cursor()
    if cucumber_hover() == id then hovered = hovered + 1 end
    -- The cursor follows the hover in the frame after it.
    if hovered > 3 then
        print(string.format('TALK: over the keeper cursor %d grey %s', kind, tostring(grey)))
        mx, my = cucumber_member(0)
        if cucumber_click_world(x, y) == nil then return finish('gave up: the keeper outside the view') end
        wait = 0
        return 'clicked'
    end
    if cucumber_pointer_world(x, y, 'move') == nil then return finish('gave up: the keeper outside the view') end
    if wait > 300 then return finish('gave up: the keeper is never under the pointer') end
end
function stages.clicked()
    wait = wait + 1
    local _, ticks, waitsFor = select(11, cucumber_creature(keeper))
    local member = select(5, cucumber_member_stats(0))
    if ticks > 0 and waitsFor == member then
        print('TALK: the keeper waits to talk with the member')
        wait = 0
        return 'after'
    end
    if wait > 30 then return finish('gave up: the keeper does not wait for the member') end
end
-- The member walks up to her and her conversation opens: the world screen holds it, her line is
-- the message box's newest.
local function cells(x0, y0, x1, y1)
    return math.max(math.floor(math.abs(x0 - x1) / 16), math.floor(math.abs(y0 - y1) / 12))
end
function stages.after()
    wait = wait + 1
    local shown, dialogue, speaker, _, initiator = cucumber_conversation()
    if shown then
        local member = select(5, cucumber_member_stats(0))
        local x, y = cucumber_member(0)
        local kx, ky = cucumber_creature(keeper)
        print(string.format('TALK: conversation %s of %s with the member %s', dialogue, speaker,
                            tostring(initiator == member)))
        print(string.format('TALK: the member came from %d to %d cells', cells(mx, my, kx, ky), cells(x, y, kx, ky)))
        wait = 0
        return 'line'
    end
    if wait > 600 then return finish('gave up: no conversation after the click') end
end
function stages.line()
    wait = wait + 1
    local line = boxLine('You there')
    if line ~= nil or wait > 100 then
        print('TALK: message box ' .. tostring(line))
        return finish('end')
    end
end
function tick_cucumber()
    frames = frames + 1
    if frames > 9000 then return finish('gave up in stage ' .. stage) end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
)lua";

// The keeper left alone beyond the open door: her greeting, the second one once its cooldown has
// run out, then her own call to the member.
constexpr const char* kCallHead = R"lua(
local frames, stage, wait = 0, 'start', 0
local function finish(text)
    print('CALL: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
)lua";

constexpr const char* kCallTail = R"lua(
-- The road test waits out the greeting's whole cooldown; here it is cut to its last 60 counts
-- (120 frames), as the call after the second greeting is what this run is about.
local cooldownCut = false
function stages.door()
    wait = wait + 1
    local cooldown = cucumber_global('KEEPER_COOLDOWN')
    if not cooldownCut and cooldown ~= nil and cooldown ~= 0 then
        cucumber_global('KEEPER_COOLDOWN', cooldown - 240)
        cooldownCut = true
    end
    local shown, dialogue, speaker, _, initiator = cucumber_conversation()
    if cucumber_global('KEEPER_CALLED') == 1 and shown then
        local member = select(5, cucumber_member_stats(0))
        print(string.format('CALL: conversation %s of %s with the member %s after greeting %s', dialogue, speaker,
                            tostring(initiator == member), tostring(cucumber_global('KEEPER_REGREETED'))))
        wait = 0
        return 'line'
    end
    if wait > 7000 then return finish('gave up: the keeper never called') end
end
function stages.line()
    wait = wait + 1
    local line = boxLine('You there')
    if line ~= nil or wait > 100 then
        print('CALL: message box ' .. tostring(line))
        return finish('end')
    end
end
function tick_cucumber()
    frames = frames + 1
    if frames > 12000 then return finish('gave up in stage ' .. stage) end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
)lua";

TEST(SampleTalk, TheCursorOverTheKeeperIsTheTalkCursorAndAClickWalksTheMemberUpToOpenHerConversation) {
    test::SampleRun run;
    ASSERT_TRUE(run.Start(std::string(kTalkHead) + kOpening + kTalkTail));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("TALK: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("TALK: end"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: over the keeper cursor 18 grey false\n"), std::string::npos)
        << "the talk cursor shows over the keeper\n" << out;
    EXPECT_NE(out.find("TALK: the keeper waits to talk with the member\n"), std::string::npos) << out;
    EXPECT_NE(out.find("TALK: conversation SMPLKEEP of SampleKeeper with the member true\n"), std::string::npos) << out;
    int from = 0, to = 0;
    const size_t came = out.find("TALK: the member came from ");
    ASSERT_NE(came, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + came, "TALK: the member came from %d to %d cells", &from, &to), 2) << out;
    EXPECT_GT(from, 3) << out;
    EXPECT_LE(to, 3) << "within the reach of two personal spaces of 3\n" << out;
    const size_t box = out.find("TALK: message box ");
    ASSERT_NE(box, std::string::npos) << out;
    EXPECT_NE(out.substr(box, out.find('\n', box) - box).find("You there, by the door!"), std::string::npos) << out;
}

}  // namespace

namespace {

TEST(SampleTalk, AfterHerSecondGreetingTheKeeperCallsTheMemberToTalkOnce) {
    test::SampleRun run;
    ASSERT_TRUE(run.Start(std::string(kCallHead) + kOpening + kCallTail));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("CALL: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("CALL: end"), std::string::npos) << out;
    EXPECT_NE(out.find("CALL: conversation SMPLKEEP of SampleKeeper with the member true after greeting 1\n"),
              std::string::npos)
        << out;
    const size_t box = out.find("CALL: message box ");
    ASSERT_NE(box, std::string::npos) << out;
    EXPECT_NE(out.substr(box, out.find('\n', box) - box).find("You there, by the door!"), std::string::npos) << out;
}

}  // namespace
