// Clicks as a quick player makes them, through the real executable headless: the pointer's
// motion and the button's press and release reach SDL's event queue together, so the area's
// per-frame update never sees the pointer at the press before the press is handled. With the
// pointer resting on the hall's east door first, a quick click on the south door still opens the
// south door. A right drag on the hall's floor previews the member's place at the press and walks
// it there, turned the way the pointer was dragged. Handed the party by the warden, the ledger
// clerk greets it once with his hum and a gesture. Sefa, answered that she may keep close by,
// follows the member in formation outside the party.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "screens/sample_run.h"
#include "writers/sample_area.h"

namespace {

// Each stage prints a "QUICK:" line the test reads.
constexpr const char* kQuickHarness = R"lua(
local frames, stage, wait = 0, 'start', 0
local eastX, eastY = 992, 416           -- on the closed east door
local southX, southY = 608, 672         -- on the closed south door
local dragX, dragY = 800, 450           -- the hall's floor, where the right drag starts
local releaseX, releaseY = 800, 530     -- and 80 pixels below, where it ends
local settled, lastFacing, sameFacing = 0, nil, 0
local function finish(text)
    print('QUICK: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
local function member()
    local x, y, sequence = cucumber_member(0)
    local facing, marker, dx, dy, steps = cucumber_walk(0)
    return x, y, sequence, facing, marker, dx, dy, steps
end
local function isOpen() return (cucumber_door('SampleSouthDoor') % 2) == 1 end
local stages = {}
function stages.start()
    if frames > 3 and NewGameStarted() then return 'chargen' end
end
function stages.chargen()
    if ChargenDone() then return 'world' end
end
function stages.world()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    local x, y = member()
    print(string.format('QUICK: start member %d,%d open %s', x, y, tostring(isOpen())))
    wait = 0
    return 'rest'
end
-- The pointer rests on the east door until the area's update hovers it.
function stages.rest()
    wait = wait + 1
    if wait == 1 and cucumber_pointer_world(eastX, eastY, 'move') == nil then return finish('gave up: east door outside the view') end
    if wait == 10 then
        print('QUICK: rested on ' .. tostring(cucumber_hover()))
        wait = 0
        return 'quick'
    end
end
-- Motion, press and release in one frame on the south door.
function stages.quick()
    wait = wait + 1
    if wait == 1 then
        if cucumber_pointer_world(southX, southY, 'move') == nil then return finish('gave up: south door outside the view') end
        cucumber_pointer_world(southX, southY, 'press')
        cucumber_pointer_world(southX, southY, 'release')
    end
    local x, y, sequence = member()
    if wait > 5 and isOpen() and sequence ~= 10 then settled = settled + 1 else settled = 0 end
    if settled == 3 or wait > 900 then
        print(string.format('QUICK: clicked open %s member %d,%d', tostring(isOpen()), x, y))
        wait, settled = 0, 0
        return 'drag'
    end
end
-- A right drag over three frames: pressed at the start, released 80 pixels below it.
function stages.drag()
    wait = wait + 1
    if wait == 1 then
        if cucumber_pointer_world(dragX, dragY, 'move') == nil then return finish('gave up: drag start outside the view') end
        cucumber_pointer_world(dragX, dragY, 'press', 'right')
    end
    if wait == 3 then cucumber_pointer_world(dragX, (dragY + releaseY) / 2, 'move') end
    if wait == 5 then cucumber_pointer_world(releaseX, releaseY, 'move') end
    if wait == 8 then
        local x, y, _, _, marker, dx, dy = member()
        print(string.format('QUICK: held marker %s at %d,%d member %d,%d', tostring(marker), dx, dy, x, y))
        cucumber_pointer_world(releaseX, releaseY, 'release', 'right')
    end
    if wait <= 8 then return end
    -- Standing, with the same facing twenty frames running once the walk is over.
    local x, y, sequence, facing, _, _, _, steps = member()
    if sequence ~= 10 and steps == 0 and facing == lastFacing then sameFacing = sameFacing + 1 else sameFacing = 0 end
    lastFacing = facing
    if wait > 20 and sameFacing == 20 or wait > 1200 then
        print(string.format('QUICK: dragged member %d,%d facing %d', x, y, facing))
        wait = 0
        return 'clerk'
    end
end
-- Once the warden has handed the party to the ledger clerk (the variable her reply sets), he greets
-- it once: his hum (471), then the gesture of his casting sequence (454 with 3, which his look
-- plays as its release, 2) waited out until he stands ready (7) again.
local steps = {}
function stages.clerk()
    wait = wait + 1
    if wait == 1 then cucumber_global('VM_LEDGER', 1) end
    local _, _, _, _, action, sequence = cucumber_creature('Brannoc')
    local step = tostring(action) .. '/' .. tostring(sequence)
    if steps[#steps] ~= step then steps[#steps + 1] = step end
    if action == 0 and #steps > 1 or wait > 600 then
        print('QUICK: clerk greeted ' .. tostring((cucumber_global('CLERK_GREETED'))) .. ' by ' .. table.concat(steps, ' '))
        wait = 0
        return 'sefaPoint'
    end
end
-- A click on Sefa's feet, once the pointer there hovers her, walks the member up to her and opens
-- her conversation; her answer "Keep close by us, then." is picked from the listed replies, and
-- once the member walks off she follows it in formation outside the party (action 215).
local linesBefore = 0
local function apart()
    local x, y = cucumber_member(0)
    local sx, sy = cucumber_creature('Sefa')
    return math.floor(math.sqrt((x - sx) ^ 2 + (y - sy) ^ 2))
end
function stages.sefaPoint()
    wait = wait + 1
    local x, y = cucumber_creature('Sefa')
    local id = select(11, cucumber_creature('Sefa'))
    if x == nil then return finish('gave up: no Sefa') end
    if wait > 2 and cucumber_hover() == id then
        linesBefore = #(dialogMessages or {})
        if cucumber_click_world(x, y - 4) == nil then return finish('gave up: Sefa outside the view') end
        wait = 0
        return 'sefaTalk'
    end
    if cucumber_pointer_world(x, y - 4, 'move') == nil then return finish('gave up: Sefa outside the view') end
    if wait > 300 then return finish('gave up: Sefa never under the pointer') end
end
function stages.sefaTalk()
    wait = wait + 1
    local marker = cucumber_conversation() and ListedReply(Velmora_FetchString(3902), linesBefore) or nil
    if marker ~= nil then
        cucumber_reply(marker)
        wait = 0
        return 'sefaFollow'
    end
    if wait > 1500 then return finish('gave up: no reply to keep close') end
end
local postX, postY
function stages.sefaFollow()
    wait = wait + 1
    if wait < 10 then return end
    if wait == 10 then
        if cucumber_conversation() then return finish('gave up: her conversation stays open') end
        postX, postY = cucumber_creature('Sefa')
        local x, y = cucumber_member(0)
        if cucumber_click_world(x + 160, y - 60) == nil then return finish('gave up: the floor outside the view') end
    end
    if wait == 90 then
        local sx, sy, _, _, action = cucumber_creature('Sefa')
        print(string.format('QUICK: sefa keeps close by action %d, moved %d, %d apart, party of %d', action,
                            math.floor(math.sqrt((sx - postX) ^ 2 + (sy - postY) ^ 2)), apart(), (cucumber_party())))
        return finish('end')
    end
end
function tick_cucumber()
    frames = frames + 1
    if frames > 6000 then return finish('gave up in stage ' .. stage) end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
)lua";

// The numbers of the line that starts with the text, read by the format.
template <typename... T>
bool QuickLine(const std::string& out, const std::string& start, const char* format, T*... values) {
    const size_t at = out.find("QUICK: " + start);
    return at != std::string::npos && std::sscanf(out.c_str() + at, format, values...) == int(sizeof...(T));
}

TEST(SampleQuickClick, AClickInTheFrameOfItsMotionActsOnWhatItPointsAtAndARightDragFacesTheDrag) {
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kQuickHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("QUICK: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("QUICK: end"), std::string::npos) << out;

    int x = 0, y = 0;
    char open[8] = {};
    ASSERT_TRUE(QuickLine(out, "start", "QUICK: start member %d,%d open %7s", &x, &y, open)) << out;
    EXPECT_EQ(x, 608);
    EXPECT_EQ(y, 480);
    EXPECT_STREQ(open, "false");
    // The area's update hovered the east door where the pointer rested.
    EXPECT_NE(out.find("QUICK: rested on SampleEastDoor\n"), std::string::npos) << out;

    // The quick click opened the south door from its inner access point.
    ASSERT_TRUE(QuickLine(out, "clicked", "QUICK: clicked open %7s member %d,%d", open, &x, &y)) << out;
    EXPECT_STREQ(open, "true") << "the click went to the door the pointer rested on before";
    EXPECT_LE(std::abs(x - SampleArea::kAccessInsideX), 16) << x;
    EXPECT_LE(std::abs(y - SampleArea::kAccessInsideY), 12) << y;

    // While the right button is held the member's place shows at the press, and on the release
    // it walks there and turns down the screen, the way the pointer was dragged (south is 0).
    char held[8] = {};
    int dx = 0, dy = 0, facing = -1;
    ASSERT_TRUE(QuickLine(out, "held", "QUICK: held marker %7s at %d,%d member %d,%d", held, &dx, &dy, &x, &y)) << out;
    EXPECT_STREQ(held, "true");
    EXPECT_LE(std::abs(dx - 800), 16) << dx;
    EXPECT_LE(std::abs(dy - 450), 12) << dy;
    ASSERT_TRUE(QuickLine(out, "dragged", "QUICK: dragged member %d,%d facing %d", &x, &y, &facing)) << out;
    EXPECT_LE(std::abs(x - 800), 16) << x;
    EXPECT_LE(std::abs(y - 450), 12) << "the member walked to the release point, not the drag start: " << y;
    EXPECT_EQ(facing, 0);
    // Handed the party, the ledger clerk greets it with his gesture, then stands ready again.
    const size_t clerk = out.find("QUICK: clerk greeted 1 by ");
    ASSERT_NE(clerk, std::string::npos) << out;
    EXPECT_NE(out.substr(clerk, out.find('\n', clerk) - clerk).find(" 471/7 454/7 454/2 0/7"), std::string::npos) << out;
    // Sefa's answer has her follow the member in formation, still outside the party.
    int action = 0, moved = 0, apart = 0, party = 0;
    ASSERT_TRUE(QuickLine(out, "sefa", "QUICK: sefa keeps close by action %d, moved %d, %d apart, party of %d", &action, &moved,
                          &apart, &party))
        << out;
    EXPECT_EQ(action, 215) << out;
    EXPECT_GT(moved, 60) << out;
    EXPECT_LT(apart, 100) << out;
    EXPECT_EQ(party, 1) << out;
}

}  // namespace
