// A click on open ground of the sample's start area, through the real executable headless: the
// press and the release go into SDL's event queue one at a time, as a player's button. While the
// button is held the member's destination marker shows at the point; on the release the member
// turns and walks there on the path search's path, over passable cells only, and stands within
// a cell of it. The day song and the area's day loop play meanwhile (the device is OpenAL Soft's
// wave driver); the engine's screenshots differ where the member stood. A click on unexplored
// ground, or one while the interface word takes no orders, moves nothing. The party's travel into
// the market town "AR0200" plays the city movie on the first entry only.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "screens/sample_run.h"
#include "support/wave_capture.h"

namespace {

// Each stage prints a "WALK:" line the test reads.
constexpr const char* kWalkHarness = R"lua(
local frames, stage, wait = 0, 'start', 0
local startX, startY, startFacing
local targetX, targetY = 832, 352       -- the hall's floor, north-east of the start point
local unknownX, unknownY = 608, 800     -- the meadow beyond the closed south door, never seen
local offGround = 0
local facings, lastFacing, walkFrames, maxSteps, blocked, lastCellX, lastCellY = {}, nil, 0, 0, 0, -1, -1
local function finish(text)
    print('WALK: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
local function member()
    local x, y, sequence = cucumber_member(0)
    local facing, marker, dx, dy, steps = cucumber_walk(0)
    return x, y, sequence, facing, marker, dx, dy, steps
end
-- Waits a while after a click that must move nothing and reports where the member stands.
local function stillAfter(name, click, nextStage)
    wait = wait + 1
    if wait == 2 and click() == nil then return finish('gave up: ' .. name .. ' click outside the view') end
    if wait == 90 then
        local x, y, sequence, _, _, _, _, steps = member()
        print(string.format('WALK: %s member %d,%d sequence %d steps %d', name, x, y, sequence, steps))
        wait = 0
        return nextStage
    end
end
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
    local x, y, sequence, facing = member()
    startX, startY, startFacing = x, y, facing
    local sx, sy = cucumber_screen_point(startX, startY)
    print(string.format('WALK: start %d,%d facing %d sequence %d at %d,%d', x, y, facing, sequence, sx or -1, sy or -1))
    print('WALK: shot before')
    cucumber_screenshot()
    wait = 0
    return 'unknown'
end
function stages.unknown()
    return stillAfter('unexplored', function() return cucumber_click_world(unknownX, unknownY) end, 'locked')
end
-- Bit 0 of the interface word clear: the world view takes no orders.
local word
function stages.locked()
    if wait == 0 then word = cucumber_interface() cucumber_interface(bit32.band(word, bit32.bnot(1))) end
    local n = stillAfter('no orders', function() return cucumber_click_world(targetX, targetY) end, 'press')
    if n then cucumber_interface(word) end
    return n
end
function stages.press()
    wait = wait + 1
    if wait == 2 and cucumber_pointer_world(targetX, targetY, 'move') == nil then return finish('gave up: target outside the view') end
    if wait == 5 then cucumber_pointer_world(targetX, targetY, 'press') end
    if wait == 12 then
        local x, y, _, _, marker, dx, dy = member()
        print(string.format('WALK: held marker %s at %d,%d member %d,%d', tostring(marker), dx, dy, x, y))
        local song, daySong, loop, level = cucumber_sound()
        print(string.format('WALK: sound song %d day song %d loop %s level %d', song, daySong, tostring(loop), level))
        cucumber_pointer_world(targetX, targetY, 'release')
        wait = 0
        return 'walk'
    end
end
function stages.walk()
    wait = wait + 1
    local x, y, sequence, facing, marker, _, _, steps = member()
    if facing ~= lastFacing then facings[#facings + 1] = facing lastFacing = facing end
    if sequence == 10 then walkFrames = walkFrames + 1 end
    local _, _, _, _, pathSteps, pathBlocked, cx, cy, passable = cucumber_walk(0)
    if not passable then offGround = offGround + 1 end
    if pathSteps > maxSteps then maxSteps = pathSteps end
    if pathSteps > 0 then lastCellX, lastCellY = cx, cy end
    if pathBlocked > blocked then blocked = pathBlocked end
    if wait == 1 then print('WALK: released marker ' .. tostring(marker)) end
    local moved = x ~= startX or y ~= startY
    if moved and sequence ~= 10 and steps == 0 then
        print(string.format('WALK: walked to %d,%d facing %d sequence %d walk frames %d path %d blocked %d last cell %d,%d off %d',
                            x, y, facing, sequence, walkFrames, maxSteps, blocked, lastCellX, lastCellY, offGround))
        print('WALK: facings ' .. table.concat(facings, ','))
        print('WALK: shot after')
        cucumber_screenshot()
        wait = 0
        return 'ending'
    end
    if wait > 900 then return finish(string.format('gave up: the walk stands at %d,%d', x, y)) end
end
function stages.ending()
    wait = wait + 1
    if wait == 3 then
            local song, daySong, loop, level = cucumber_sound()
        print(string.format('WALK: sound after song %d day song %d loop %s level %d', song, daySong, tostring(loop), level))
        wait = 0
        return 'city'
    end
end
-- The world map's travel into the market town and back to the hall, twice: only the first entry
-- plays the city movie. The harness starts with movies off (its start movies cost nothing); they
-- are let play from here.
local cityEntries = 0
function stages.city()
    wait = wait + 1
    if wait == 1 and cityEntries == 0 then Velmora_SetINIValue('Program Options', 'Disable Movies', '0') end
    if wait == 1 then cucumber_travel('AR0200', 'FromRoad') end
    if cucumber_area() ~= 'AR0200' or wait < 8 then
        if wait > 600 then return finish('gave up: the party never reached AR0200') end
        return
    end
    cityEntries = cityEntries + 1
    local movie, found = cucumber_movie(true)
    print(string.format('WALK: city entry %d movie %s found %s flag %s', cityEntries, tostring(movie), tostring(found),
                        tostring(cucumber_global('SMPL_CITY_MOVIE'))))
    wait = 0
    if cityEntries == 2 then return finish('end') end
    return 'hall'
end
function stages.hall()
    wait = wait + 1
    if wait == 1 then cucumber_travel('SAMPLE', 'Entry1') end
    if cucumber_area() == 'SAMPLE' and wait > 3 then
        wait = 0
        return 'city'
    end
    if wait > 600 then return finish('gave up: the party never came back to the hall') end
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
bool Line(const std::string& out, const std::string& start, const char* format, T*... values) {
    const size_t at = out.find("WALK: " + start);
    return at != std::string::npos && std::sscanf(out.c_str() + at, format, values...) == int(sizeof...(T));
}

TEST(SampleWalkClick, AHeldClickOnOpenGroundShowsTheMarkerAndWalksTheMemberThereOnItsPath) {
    test::TempDir sound;
    test::WaveCapture wave(sound);
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kWalkHarness, {std::string("ALSOFT_CONF=") + getenv("ALSOFT_CONF")}));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("WALK: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("WALK: end"), std::string::npos) << out;

    int x = 0, y = 0, facing = 0, sequence = 0, sx = 0, sy = 0;
    ASSERT_TRUE(Line(out, "start", "WALK: start %d,%d facing %d sequence %d at %d,%d", &x, &y, &facing, &sequence, &sx, &sy))
        << out;
    EXPECT_EQ(x, 608);
    EXPECT_EQ(y, 480);
    EXPECT_NE(sequence, 10);

    // Neither the unexplored click nor the one without orders moves the member or asks a path.
    for (const char* name : {"unexplored", "no orders"}) {
        int mx = 0, my = 0, ms = 0, steps = 0;
        ASSERT_TRUE(Line(out, name, (std::string("WALK: ") + name + " member %d,%d sequence %d steps %d").c_str(), &mx, &my,
                         &ms, &steps))
            << out;
        EXPECT_EQ(mx, x) << name;
        EXPECT_EQ(my, y) << name;
        EXPECT_NE(ms, 10) << name;
        EXPECT_EQ(steps, 0) << name;
    }

    // Held: the marker shows at the point, the member still stands.
    char held[8] = {};
    int dx = 0, dy = 0, hx = 0, hy = 0;
    ASSERT_TRUE(Line(out, "held", "WALK: held marker %7s at %d,%d member %d,%d", held, &dx, &dy, &hx, &hy)) << out;
    EXPECT_STREQ(held, "true");
    EXPECT_LE(std::abs(dx - 832), 16);
    EXPECT_LE(std::abs(dy - 352), 12);
    EXPECT_EQ(hx, x);
    EXPECT_EQ(hy, y);
    EXPECT_NE(out.find("WALK: released marker false"), std::string::npos) << out;

    // The walk: the walk sequence over frames, a turn away from the first facing, a path of cells a
    // walker may enter ending at the point's cell, and the member standing within a cell of it.
    int wx = 0, wy = 0, wf = 0, ws = 0, walkFrames = 0, path = 0, blocked = -1, cx = 0, cy = 0, off = -1;
    ASSERT_TRUE(Line(out, "walked",
                     "WALK: walked to %d,%d facing %d sequence %d walk frames %d path %d blocked %d last cell %d,%d off %d", &wx,
                     &wy, &wf, &ws, &walkFrames, &path, &blocked, &cx, &cy, &off))
        << out;
    EXPECT_LE(std::abs(wx - 832), 16) << wx;
    EXPECT_LE(std::abs(wy - 352), 12) << wy;
    EXPECT_GT(walkFrames, 5);
    EXPECT_GT(path, 0);
    EXPECT_EQ(blocked, 0);
    EXPECT_EQ(off, 0) << "frames on cells a walker cannot enter";
    EXPECT_EQ(cx, 832 / 16);
    EXPECT_EQ(cy, 352 / 12);
    EXPECT_NE(wf, facing) << "the member never turned to the point";
    const size_t at = out.find("WALK: facings ");
    ASSERT_NE(at, std::string::npos);
    // The turn goes through the facings between, a frame or more each.
    const std::string facings = out.substr(at, out.find('\n', at) - at);
    EXPECT_GE(std::count(facings.begin(), facings.end(), ','), 2) << facings;

    // By day the area's day song plays, and its day loop, as the walk starts and after it; the
    // device hears them.
    for (const char* line : {"sound song", "sound after song"}) {
        int song = -1, daySong = -2, level = 0;
        char loop[8] = {};
        ASSERT_TRUE(Line(out, line, (std::string("WALK: ") + line + " %d day song %d loop %7s level %d").c_str(), &song,
                         &daySong, loop, &level))
            << out;
        EXPECT_GT(daySong, 0) << line;
        EXPECT_EQ(song, daySong) << line;
        EXPECT_STREQ(loop, "true") << line;
        EXPECT_GT(level, 0) << line;
    }

    // The world map's travel into the market town: its first entry plays the installation's city
    // movie and marks it played; the second plays nothing.
    EXPECT_NE(out.find("WALK: city entry 1 movie SMCITY found true flag 1\n"), std::string::npos) << out;
    EXPECT_NE(out.find("WALK: city entry 2 movie nil found nil flag 1\n"), std::string::npos) << out;

    const std::vector<double> envelope = test::SoxEnvelope(wave.Path(), 0.05);
    EXPECT_GE(test::FirstAbove(envelope, 0.05, 0.005), 0) << "the device heard nothing";

    // The screenshots differ where the member stood.
    const std::vector<std::filesystem::path> shots = run.Screenshots();
    ASSERT_EQ(shots.size(), 2u) << run.Home().path();
    const test::SShot before = test::ReadShot(shots[0]), after = test::ReadShot(shots[1]);
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(after.width, before.width);
    ASSERT_GE(sx, 0);
    EXPECT_GT(std::abs(test::Brightness(after, sx, sy - 20, 10) - test::Brightness(before, sx, sy - 20, 10)), 20)
        << "the member still shows where it stood";
}

}  // namespace
