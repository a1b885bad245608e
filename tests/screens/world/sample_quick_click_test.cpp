// Clicks as a quick player makes them, through the real executable headless: the pointer's
// motion and the button's press and release reach SDL's event queue together, so the area's
// per-frame update never sees the pointer at the press before the press is handled. With the
// pointer resting on the hall's east door first, a quick click on the south door still opens the
// south door. A right drag on the hall's floor previews the member's place at the press and walks
// it there, turned the way the pointer was dragged.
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
}

}  // namespace
