// The door of the sample's start area clicked through the real executable, headless: a new game
// puts the party member in the hall, away from the south door; a press and release over the
// closed door's outline, posted into SDL's event queue as a player's click, walks the member to
// the door's inner access point through the hall's proximity region and opens the door. The
// door's tiles, search-map cells, linked travel region and the party's sight are read back each
// way, and the engine's own screenshots show the fog lifting beyond the doorway. A second click
// closes it all back; with the member standing in the doorway a close does nothing. A click on the
// lever beside the locked east door walks the member to it, and its use unlocks and opens that
// door, once, in a short scene: the view pans to the door (its origin read back), the screen fades
// out and in (a frame read back while dark) and the interface returns; the scene played again is
// skipped by Escape at once. Through the open
// doorway a click on the exit strip takes the member into the yard, after an automatic save; there
// her picks fail on the gate in the hedge, which no pick opens.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "screens/sample_run.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "writers/sample_area.h"
#include "writers/sample_yard.h"

namespace {

// The harness: a new game and character generation through the sample menus' buttons, then the door.
// Each stage prints a "DOOR:" line the test reads.
constexpr const char* kDoorHarness = R"lua(
local frames, stage, wait = 0, 'start', 0
local entries, inRegion = 0, false
local door = 'SampleSouthDoor'
local closedX, closedY = 608, 672   -- inside the closed outline, not the open one
local leafX, leafY = 579, 610       -- on the open leaf, inside the hall
local beyondX, beyondY = 608, 800   -- the meadow south of the doorway
local function finish(text)
    print('DOOR: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
local function report(what)
    local flags, tiles, closedSolid, openSolid, region = cucumber_door(door)
    local explored, seen = cucumber_sight(beyondX, beyondY, 0)
    local x, y = cucumber_member(0)
    print(string.format('DOOR: %s flags %d tiles %d closed %s open %s region %d beyond %s %s member %d,%d',
                        what, flags, tiles, tostring(closedSolid), tostring(openSolid), region or -1,
                        tostring(explored), tostring(seen), x, y))
end
local function isOpen() return (cucumber_door(door) % 2) == 1 end
local function still()
    local _, _, sequence = cucumber_member(0)
    return sequence ~= 10
end
-- Counts the member's entries into the hall's proximity region.
local function trackRegion()
    local region = cucumber_last_region(0)
    local now = region == 'SampleHallMiddle'
    if now and not inRegion then entries = entries + 1 end
    inRegion = now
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
    report('start')
    print('DOOR: shot closed')
    cucumber_screenshot()
    local sx, sy = cucumber_screen_point(beyondX, beyondY)
    local dx, dy = cucumber_screen_point(closedX, closedY)
    print(string.format('DOOR: beyond at %d,%d door at %d,%d', sx or -1, sy or -1, dx or -1, dy or -1))
    wait = 0
    return 'open'
end
-- Clicks once, then waits until the door is in the state and the member stands, three frames
-- running (the render applies the tiles in the frame after).
local settled = 0
local function clickAndWait(x, y, wantOpen, name, nextStage)
    wait = wait + 1
    trackRegion()
    if wait == 2 and cucumber_click_world(x, y) == nil then return finish('gave up: ' .. name .. ' click outside the view') end
    if wait > 2 then
        if isOpen() == wantOpen and still() then settled = settled + 1 else settled = 0 end
        if settled == 3 then
            report(name)
            wait, settled = 0, 0
            return nextStage
        end
    end
    if wait > 900 then return finish('gave up: the door never ' .. name) end
end
function stages.open()
    local n = clickAndWait(closedX, closedY, true, 'opened', 'shotOpen')
    if n then print('DOOR: region entries ' .. entries) end
    return n
end
function stages.shotOpen()
    wait = wait + 1
    if wait == 1 then print('DOOR: shot open') cucumber_screenshot() end
    if wait == 3 then wait = 0 return 'close' end
end
function stages.close() return clickAndWait(leafX, leafY, false, 'closed', 'reopen') end
function stages.reopen() return clickAndWait(closedX, closedY, true, 'reopened', 'intoDoorway') end
-- A ground click in the doorway: the member walks there and stands on the closed cells, in reach
-- of the inner access point, so that the close order needs no walk.
function stages.intoDoorway()
    wait = wait + 1
    if wait == 2 then cucumber_click_world(612, 642) end
    if wait > 10 and still() then wait = 0 report('in doorway') return 'blocked' end
    if wait > 900 then return finish('gave up: no walk into the doorway') end
end
function stages.blocked()
    wait = wait + 1
    if wait == 2 then cucumber_click_world(leafX, leafY) end
    if wait == 120 then report('blocked') wait = 0 return 'toLever' end
end
-- The lever beside the east door: a click walks the member to it, and its use unlocks and opens
-- the door, once; a second use changes nothing.
local east = 'SampleEastDoor'
local leverX, leverY = 943, 356
local eastX, eastY = 992, 416       -- inside the east door's closed box, off its open leaf
local function eastOpen() return (cucumber_door(east) % 2) == 1 end
local function reportEast(what)
    local flags, tiles, closedSolid, openSolid = cucumber_door(east)
    local x, y = cucumber_member(0)
    print(string.format('DOOR: %s east flags %d tiles %d closed %s open %s lever %d member %d,%d', what, flags, tiles,
                        tostring(closedSolid), tostring(openSolid), cucumber_area_variable('SAMPLE_LEVER') or -1, x, y))
end
local upDown = false
function stages.toLever()
    wait = wait + 1
    local x, y = cucumber_screen_point(eastX, eastY)
    local lx, ly = cucumber_screen_point(leverX, leverY)
    local _, screenHeight = Velmora_GetScreenSize()
    local _, _, _, barHeight = Velmora_GetMenuArea('WORLD_ACTIONBAR_LEFT')
    if x ~= nil and lx ~= nil and ly > 40 and y < screenHeight - (barHeight or 0) - 8 then
        if upDown then cucumber_key('up', 'release') upDown = false end
        wait = 0
        reportEast('lever before')
        print(string.format('DOOR: east at %d,%d', x, y))
        cucumber_screenshot()
        return 'lever'
    end
    if not upDown then upDown = cucumber_key('up', 'press') end
    if wait > 600 then return finish('gave up: the lever never shows') end
end
function stages.lever()
    wait = wait + 1
    if wait == 3 and cucumber_click_world(leverX, leverY) == nil then return finish('gave up: the lever is outside the view') end
    if wait > 3 and cucumber_interface() == 0x1016E then
        local _, _, _, _, _, w, h, vx, vy = cucumber_view()
        print(string.format('DOOR: scene start view %d,%d size %d,%d', vx, vy, w, h))
        wait = 0
        return 'scene'
    end
    if wait > 900 then return finish('gave up: the lever never started its scene') end
end
-- The lever's scene: the view pans to the east door, the screen fades out (a screenshot while it
-- is dark) and back in, and the interface returns.
local shotDark, sawLine, sawDust = false, false, false
function stages.scene()
    wait = wait + 1
    if cucumber_overhead() == 'The east door gives at last!' then sawLine = true end
    for _, cell in ipairs(cucumber_visual_cells() or {}) do
        if cell[1] == 'VMDUST' and math.abs(cell[2] - 980) <= 4 and math.abs(cell[3] - 416) <= 4 then sawDust = true end
    end
    local _, dark = cucumber_fade()
    if dark and not shotDark then
        shotDark = true
        cucumber_screenshot()
    end
    if cucumber_interface() == -1 then
        local _, _, _, _, _, w, h, vx, vy = cucumber_view()
        print(string.format('DOOR: scene over after %d frames view %d,%d dark %s line %s dust %s', wait, vx, vy,
                            tostring(shotDark), tostring(sawLine), tostring(sawDust)))
        wait = 0
        return 'leverSettle'
    end
    if wait > 900 then return finish('gave up: the lever\'s scene never ended') end
end
function stages.leverSettle()
    wait = wait + 1
    if eastOpen() and still() then settled = settled + 1 else settled = 0 end
    if settled == 3 then
        reportEast('lever used')
        local x, y = cucumber_screen_point(eastX, eastY)
        print(string.format('DOOR: east now at %d,%d', x or -1, y or -1))
        wait, settled = 0, 0
        return 'leverShot'
    end
    if wait > 900 then return finish('gave up: the lever never opened the east door') end
end
function stages.leverShot()
    wait = wait + 1
    if wait == 1 then cucumber_screenshot() end
    if wait == 3 then wait = 0 return 'leverAgain' end
end
function stages.leverAgain()
    wait = wait + 1
    if wait == 2 then cucumber_click_world(leverX, leverY) end
    if wait == 30 then reportEast('lever again') wait = 0 return 'rearm' end
end
-- The scene once more, the lever's variable put back for it; Escape skips it: the interface is
-- back at once and the screen never goes dark.
local skipEnded, skipDark = -1, false
function stages.rearm()
    wait = wait + 1
    if wait == 1 then
        cucumber_area_variable('SAMPLE_LEVER', 0)
        -- The keeper's call to talk follows a real-time cooldown; counted as made, it cannot come
        -- in the way of the walk to the yard however slowly the run goes.
        cucumber_global('KEEPER_CALLED', 1)
    end
    -- A step away first: the lever is used where a walk to it ends.
    if wait == 3 then cucumber_click_world(860, 450) end
    if wait == 60 then cucumber_click_world(leverX, leverY) end
    if wait > 60 and cucumber_interface() == 0x1016E then wait = 0 return 'skip' end
    if wait > 900 then return finish('gave up: the lever never started its scene again') end
end
function stages.skip()
    wait = wait + 1
    if wait == 4 then cucumber_key('escape', 'press') elseif wait == 5 then cucumber_key('escape', 'release') end
    if wait > 5 then
        local _, dark = cucumber_fade()
        if dark then skipDark = true end
        if skipEnded < 0 and cucumber_interface() == -1 then skipEnded = wait - 5 end
    end
    if wait == 40 then
        print(string.format('DOOR: skipped ended after %d frames dark %s interface %d', skipEnded, tostring(skipDark),
                            cucumber_interface()))
        wait = 0
        return 'sefa'
    end
end
-- Sefa asked along before the party leaves: her reply "Walk with us." makes the party two, and
-- both go out through the exit together.
local sefaLines, talking = 0, false
function stages.sefa()
    wait = wait + 1
    if not talking then
        sefaLines = #(dialogMessages or {})
        talking = cucumber_talk('Sefa')
    elseif (cucumber_party()) < 2 then
        local marker = ListedReply('Walk with us', sefaLines)
        if marker ~= nil and wait % 10 == 0 then cucumber_reply(marker) end
    elseif not cucumber_conversation() then
        print(string.format('DOOR: Sefa joined, selected %d', cucumber_selection()))
        wait = 0
        return 'scroll'
    end
    if wait > 900 then return finish('gave up: Sefa does not join') end
end
-- With the door held open, the view scrolls down by the arrow key until the exit strip shows
-- above the action bar; a click on the strip takes the member into the yard.
local exitX, exitY, keyDown = 640, 995, false
function stages.scroll()
    wait = wait + 1
    local x, y = cucumber_screen_point(exitX, exitY)
    local _, screenHeight = Velmora_GetScreenSize()
    local _, _, _, barHeight = Velmora_GetMenuArea('WORLD_ACTIONBAR_LEFT')
    if x ~= nil and y < screenHeight - (barHeight or 0) - 8 then
        if keyDown then cucumber_key('down', 'release') keyDown = false end
        wait = 0
        return 'toExit'
    end
    if not keyDown then keyDown = cucumber_key('down', 'press') end
    if wait > 600 then return finish('gave up: the exit strip never shows') end
end
function stages.toExit()
    wait = wait + 1
    if wait == 4 and cucumber_click_world(exitX, exitY) == nil then return finish('gave up: the exit is outside the view') end
    if wait > 4 and cucumber_area() == 'SMPLYARD' and still() then
        local x, y, _, area = cucumber_member(0)
        print(string.format('DOOR: arrived in %s member %d,%d in %s', cucumber_area(), x, y, tostring(area)))
        local x1, y1, _, area1 = cucumber_member(1)
        print(string.format('DOOR: second member %d,%d in %s', x1 or -1, y1 or -1, tostring(area1)))
        wait = 0
        return 'gate'
    end
    if wait > 1500 then
        local x, y = cucumber_member(0)
        return finish(string.format('gave up: the member never reaches the yard (at %d,%d, interface %d)', x, y,
                                    cucumber_interface()))
    end
end
-- The yard's gate in the east hedge, picked by the member with a thief's skill: however good the
-- hands, the lock is the unpickable kind, and the gate's own text says so in the combat log; the
-- gate stays locked.
local gateLog = 0
function stages.gate()
    wait = wait + 1
    if wait == 1 then
        gateLog = #(combatLogLines or {})
        cucumber_thief(0, 90, 0)
        if not cucumber_order(0, 145, 'YardGate') then return finish('gave up: no gate to pick') end
        return
    end
    local last, count = cucumber_feedback(0)
    if count ~= nil and count > 0 and last == 49 then
        local said = ''
        for i = gateLog + 1, #(combatLogLines or {}) do
            local text = dialogPlainText(tostring(combatLogLines[i].text or combatLogLines[i]))
            if string.find(text, 'Rust', 1, true) then said = text end
        end
        print(string.format('DOOR: gate picked, feedback %d locked %d after %d frames [%s]', last,
                            bit32.band(cucumber_lock('YardGate'), 2), wait, said))
        wait = 0
        return 'help'
    end
    if wait > 900 then return finish('gave up: the gate was never picked') end
end
-- The action bar's help, as a script's help action (468) shows it: the mouse wording, whose text
-- fits its box, closed by its button; then, with the touch option on, the touch wording.
local helps = {{'WORLD_HELP', 'helpText', 'helpClose', '0', 3851}, {'WORLD_HELP_TABLET', 'helpTabletText', 'helpTabletClose', '1', 3853}}
local helpAt, helpShown = 1, false
function stages.help()
    wait = wait + 1
    local menu, textItem, closeItem, touch, text = table.unpack(helps[helpAt])
    if wait == 1 then
        Velmora_SetINIValue('Program Options', 'Use Touch Actionbar', touch)
        Velmora_SetINIValue('Game Options', 'Show Actionbar Help', '1')
        if not cucumber_act(0, 468) then return finish('gave up: no member for the help action') end
    elseif not helpShown and Velmora_IsMenuOnStack(menu) ~= nil then
        helpShown = true
        local _, _, w, h = Velmora_GetArea(textItem)
        local words = Velmora_FetchString(text)
        local needed = Velmora_GetContentHeight('STONESML', w, words, 12, 0, 0)
        print(string.format('DOOR: help %s shown %s needs %d of %d close %s', menu,
                            tostring(Velmora_FindItemWithText(words) ~= nil), needed, h,
                            tostring(Velmora_FindItemWithText(Velmora_FetchString(3852)) ~= nil)))
        cucumber_screenshot()
    elseif helpShown and wait < 1000 then
        Velmora_ClickItem(Velmora_FindUIItemByName(closeItem))
        wait = 1000
    elseif wait == 1002 then
        print(string.format('DOOR: help %s closed %s option %s', menu, tostring(Velmora_IsMenuOnStack(menu) == nil),
                            tostring(Velmora_GetINIValue('Game Options', 'Show Actionbar Help'))))
        helpAt, helpShown, wait = helpAt + 1, false, 0
        if helpAt > #helps then return finish('end') end
    end
    if wait > 60 and wait < 1000 then return finish('gave up: the help action showed no ' .. menu) end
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

using test::Brightness;
using test::ReadShot;
using test::SShot;

// One state of the south door as the harness's `report` prints it. The -1 defaults lie outside
// what a found door should give, and `region` also arrives as -1 when Lua has no linked region to
// print. With every bit set, -1 would read as "open" under `flags & 1`, so the fields mean
// something only after ReadDoorLine has returned true.
struct SDoorLine {
    int flags = -1, tiles = -1, region = -1, x = 0, y = 0;
    bool closedSolid = false, openSolid = false, explored = false, seen = false;
};

// Finds the first line printed for the stage `what` and fills `d` from it. The name is anchored on
// both sides, by "DOOR: " before it and " flags " after it, so "opened" does not pick up the
// "reopened" line. A false return can leave `d` half filled: sscanf stores its numbers as it goes,
// while the booleans are set only after the field count has been checked. Callers must therefore
// stop on false.
bool ReadDoorLine(const std::string& out, const std::string& what, SDoorLine& d) {
    const std::string prefix = "DOOR: " + what + " flags ";
    const size_t at = out.find(prefix);
    if (at == std::string::npos) return false;
    // Cuts the text at the end of its line, because whitespace in a sscanf format also matches
    // newlines and the scan could otherwise run on into the next line. When the output ends
    // without a newline, `find` gives npos, the length stays huge, and `substr` shortens it to
    // what is left.
    const std::string rest = out.substr(at + prefix.size(), out.find('\n', at) - at - prefix.size());
    // Lua prints the booleans as words of at most five letters. `%7s` leaves room for the
    // terminating zero in these eight bytes, so the width in the format and the array size have to
    // change together.
    char closed[8] = {}, open[8] = {}, explored[8] = {}, seen[8] = {};
    // Nine conversions must succeed: four words and five numbers. The rest of a line such as "0
    // tiles 2 closed true open false region 2048 beyond false false member 608,480" gives flags 0,
    // tiles 2, region 2048 and the member at 608,480. The order and wording mirror the
    // `string.format` call in the harness's `report`, so a change to one needs the same change in
    // the other.
    if (std::sscanf(rest.c_str(), "%d tiles %d closed %7s open %7s region %d beyond %7s %7s member %d,%d", &d.flags,
                    &d.tiles, closed, open, &d.region, explored, seen, &d.x, &d.y) != 9)
        return false;
    // Anything but the exact word "true" counts as false, including the "nil" that Lua's
    // `tostring` gives for a missing value.
    d.closedSolid = std::string(closed) == "true";
    d.openSolid = std::string(open) == "true";
    d.explored = std::string(explored) == "true";
    d.seen = std::string(seen) == "true";
    return true;
}

// One state of the east door with the lever's variable beside it, as `reportEast` prints it. That
// line carries no region and no sight, hence the shorter set of fields. `lever` stays apart from 0
// when the script variable does not exist, since the harness then prints -1.
struct SLeverLine {
    int flags = -1, tiles = -1, lever = -1, x = 0, y = 0;
    bool closedSolid = false, openSolid = false;
};

// Works as ReadDoorLine does, but on the lines with "east" before "flags", which keeps the two
// doors' reports apart. The caller has to stop on false here too, as `d` may then hold only part
// of a line.
bool ReadLeverLine(const std::string& out, const std::string& what, SLeverLine& d) {
    const std::string prefix = "DOOR: " + what + " east flags ";
    const size_t at = out.find(prefix);
    if (at == std::string::npos) return false;
    char closed[8] = {}, open[8] = {};
    // Seven conversions: two words and five numbers, in the order `reportEast` writes them. "2
    // tiles 2 closed true open false lever 0 member 900,380" would give a locked, closed door and
    // an unused lever.
    if (std::sscanf(out.c_str() + at + prefix.size(), "%d tiles %d closed %7s open %7s lever %d member %d,%d", &d.flags,
                    &d.tiles, closed, open, &d.lever, &d.x, &d.y) != 7)
        return false;
    d.closedSolid = std::string(closed) == "true";
    d.openSolid = std::string(open) == "true";
    return true;
}

// The whole road is played in one run of the game, and the checks come afterwards from its printed
// lines, its save folder and its screenshots. They are grouped by subject, not by the order of
// play: the yard and the save are checked before the lever, though the lever is used first. ASSERT
// guards what later steps need, such as a parsed line or an index into the shots; EXPECT lets the
// remaining checks go on and report as well.
TEST(SampleDoorRoad, AClickOnTheClosedDoorWalksTheMemberThereAndOpensItAndASecondClickClosesIt) {
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kDoorHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    // The exit code has a meaning only when the process ended by itself and not by a signal, so
    // this has to be asked before WEXITSTATUS.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // The exit code alone does not show success: a stage that runs out of frames goes through the
    // same `finish` as a good run and asks for an ordinary shutdown. Looking for "gave up" first
    // makes the failure name the stuck stage; the check for "end" then catches a run that stopped
    // without reaching its last stage.
    ASSERT_EQ(out.find("DOOR: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("DOOR: end"), std::string::npos) << out;

    // The bit in the linked region's flags that is set while the region is switched off, so a
    // closed door goes with a set bit and an open one with a clear bit. A region reported as
    // missing is -1, which has this bit set and would look switched off; the check after the
    // opening, which wants the bit clear, fails in that case.
    constexpr int kLinkedRegionOff = 0x0800;
    // These follow the order of play. The second opening, "reopened", is not read here: if it
    // failed, the harness would already have given up and the test would have stopped above.
    SDoorLine start, opened, closed, doorway, blocked;
    ASSERT_TRUE(ReadDoorLine(out, "start", start)) << out;
    ASSERT_TRUE(ReadDoorLine(out, "opened", opened)) << out;
    ASSERT_TRUE(ReadDoorLine(out, "closed", closed)) << out;
    ASSERT_TRUE(ReadDoorLine(out, "in doorway", doorway)) << out;
    ASSERT_TRUE(ReadDoorLine(out, "blocked", blocked)) << out;

    // Closed at the start, away from the door: the doorway solid, the travel region beyond off,
    // the meadow beyond never seen.
    EXPECT_EQ(start.flags & 1, 0);
    // The tile state reads 2 with the door closed and 1 with it open. It is compared apart from
    // the flags because the render applies the tiles a frame after the door changes, which is why
    // the harness waits for three settled frames before it reports.
    EXPECT_EQ(start.tiles, 2);
    EXPECT_TRUE(start.closedSolid);
    EXPECT_FALSE(start.openSolid);
    EXPECT_NE(start.region & kLinkedRegionOff, 0);
    // The later check that the meadow is explored proves something only because it is still
    // unexplored here.
    EXPECT_FALSE(start.explored);
    // The exact starting place matters to the road: the click goes to 608,672, which is 192 units
    // further south, so the door cannot be opened without a walk.
    EXPECT_EQ(start.x, 608);
    EXPECT_EQ(start.y, 480);

    // Opened by the member at the inner access point, after crossing the proximity region once.
    EXPECT_EQ(opened.flags & 1, 1);
    // Tiles, solid cells and the linked region are separate pieces of state that must change
    // together with the open flag, so each is compared by itself. A door that only looked open
    // would still fail on its cells.
    EXPECT_EQ(opened.tiles, 1);
    EXPECT_FALSE(opened.closedSolid);
    EXPECT_TRUE(opened.openSolid);
    EXPECT_EQ(opened.region & kLinkedRegionOff, 0);
    // Explored and seen are two answers about the same point, 608,800. Explored is kept once it
    // has been gained, while seen follows the present sight, and the two part ways when the door
    // closes again.
    EXPECT_TRUE(opened.explored) << "the meadow beyond the doorway stays unexplored";
    EXPECT_TRUE(opened.seen) << "the member does not see through the open doorway";
    // The member may stop anywhere within one search-map cell of the access point, 16 units across
    // and 12 down, since a walk need not end on the exact point.
    EXPECT_LE(std::abs(opened.x - SampleArea::kAccessInsideX), 16) << opened.x;
    EXPECT_LE(std::abs(opened.y - SampleArea::kAccessInsideY), 12) << opened.y;
    // The harness counts a change from outside to inside, not the frames spent inside, and prints
    // the count once the first opening has settled. The newline in the searched text keeps a count
    // such as 10 or 12 from passing as 1.
    EXPECT_NE(out.find("DOOR: region entries 1\n"), std::string::npos) << out;

    // Closed back: tiles, cells and region as at the start; what was seen stays explored.
    EXPECT_EQ(closed.flags & 1, 0);
    EXPECT_EQ(closed.tiles, 2);
    EXPECT_TRUE(closed.closedSolid);
    EXPECT_FALSE(closed.openSolid);
    EXPECT_NE(closed.region & kLinkedRegionOff, 0);
    // The same point as before the closing gives two different answers now: its explored state
    // survives, and its visibility ends as the closed leaf cuts off the view.
    EXPECT_TRUE(closed.explored);
    EXPECT_FALSE(closed.seen);

    // The member in the doorway keeps it open.
    EXPECT_GE(doorway.y, 640);
    // Both ends belong to the doorway, 64 rows from 640 to 703. The harness clicked at 612,642,
    // just inside the upper edge, so that the member stands on the cells the closed door would
    // fill and is still within reach of the inner access point.
    EXPECT_LE(doorway.y, 703);
    // This state was read 118 frames after the click on the open leaf, sent in frame 2 and
    // reported in frame 120, so the close order had time to act. Tiles and region are checked as
    // well, to show that the refused close did not leave the door half changed.
    EXPECT_EQ(blocked.flags & 1, 1);
    EXPECT_EQ(blocked.tiles, 1);
    EXPECT_EQ(blocked.region & kLinkedRegionOff, 0);

    // Through the open doorway onto the exit strip: the member arrives in the yard at its entrance
    // from the hall, after an automatic save of the hall that names the member standing there.
    int ax = 0, ay = 0;
    // The position is kept because the searches for the member's own area and for the second
    // member start from it.
    const size_t arrived = out.find("DOOR: arrived in SMPLYARD member ");
    ASSERT_NE(arrived, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + arrived, "DOOR: arrived in SMPLYARD member %d,%d", &ax, &ay), 2) << out;
    // The area is named twice on this line. The first name is followed by " member", so the
    // newline in the searched text skips it and asks for the area field that ends a line, which
    // comes from the member and not from the current area.
    EXPECT_NE(out.find(" in SMPLYARD\n", arrived), std::string::npos) << out;
    // The distance is the sum of both axes. 48 units allow three cells across or four cells down
    // from the entrance, or a mix such as 24 and 24.
    EXPECT_LE(std::abs(ax - SampleYard::kFromHallX) + std::abs(ay - SampleYard::kFromHallY), 48) << ax << "," << ay;
    // Sefa, asked along before, came with the member: she stands in the yard beside the entrance,
    // on a cell of her own.
    ASSERT_NE(out.find("DOOR: Sefa joined"), std::string::npos) << out;
    int sefaX = 0, sefaY = 0;
    // A missing second member is printed as -1,-1 in nil. That still parses as two numbers, so it
    // is the area check below that turns it down.
    const size_t second = out.find("DOOR: second member ", arrived);
    ASSERT_NE(second, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + second, "DOOR: second member %d,%d", &sefaX, &sefaY), 2) << out;
    EXPECT_NE(out.find(" in SMPLYARD\n", second), std::string::npos) << out.substr(second, 80);
    // Twice the room given to the first member, because the second one has to find a place beside
    // an entrance that is already taken.
    EXPECT_LE(std::abs(sefaX - SampleYard::kFromHallX) + std::abs(sefaY - SampleYard::kFromHallY), 96) << sefaX << "," << sefaY;
    // Whole-number division turns positions into search-map cells of 16 by 12. Members at 100,100
    // and 111,107 would both be in cell 6,8 and fail, although they are 11 units apart; at x 95
    // and 96 they would be in columns 5 and 6 and pass. It is enough that one of the axes differs.
    EXPECT_TRUE(sefaX / 16 != ax / 16 || sefaY / 12 != ay / 12) << "both on one cell";
    // In the yard the member's picks cannot beat the gate's lock: its own text, and it stays locked.
    EXPECT_NE(out.find("DOOR: gate picked, feedback 49 locked 2 after "), std::string::npos) << out;
    // The harness collects only combat log lines added after the pick was ordered, and keeps the
    // last one that holds "Rust". The bracket and newline at the end pin the wording down to its
    // last character.
    EXPECT_NE(out.find(": Rust has welded this gate's lock; no pick will turn it.]\n"), std::string::npos) << out;
    const std::filesystem::path saves = std::filesystem::path(run.Home().path()) / "Documents" / "Velmora Sample" / "save";
    std::vector<std::filesystem::path> games;
    // With an error code passed in, a save folder that does not exist gives an empty walk instead
    // of an exception, and the count below then fails with the path in its message.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(saves, error))
        if (entry.is_regular_file() && entry.path().filename() == "VASTEL.gam") games.push_back(entry.path());
    // The harness orders no save itself, so the one written on leaving the hall must be the only
    // one. A second would mean that some other step had saved too, and `games[0]` might then be
    // the wrong one.
    ASSERT_EQ(games.size(), 1u) << saves;
    EXPECT_NE(games[0].parent_path().filename().string().find("Auto-Save"), std::string::npos) << games[0];
    std::string report;
    // The path is quoted for the shell because the folder "Velmora Sample" has a space in it. On
    // failure, the command's output is the message.
    ASSERT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/game/game_file.py dump '") + games[0].string() + "'", report), 0)
        << report;
    // The save must still have the member in the hall: it is written before the party moves, so
    // SMPLYARD here would mean that it came too late. The newline rules out a longer area name
    // that begins with SAMPLE.
    EXPECT_NE(report.find("party0.area=SAMPLE\n"), std::string::npos) << report;

    // The lever: the member walks to its activation point and uses it; the east door is unlocked
    // and open, its doorway no longer solid, and the lever's variable set; a second use changes
    // nothing.
    SLeverLine leverBefore, used, again;
    // The first line is printed once the view has scrolled far enough to show the lever and the
    // door, the second after the scene has ended and the member stands still, and the third 28
    // frames after the second click on the lever.
    ASSERT_TRUE(ReadLeverLine(out, "lever before", leverBefore)) << out;
    ASSERT_TRUE(ReadLeverLine(out, "lever used", used)) << out;
    ASSERT_TRUE(ReadLeverLine(out, "lever again", again)) << out;
    // The mask keeps two bits: 1 for open and 2 for locked. The door therefore goes from 2 to 1,
    // and a result of 3 would be a door that had opened without being unlocked.
    EXPECT_EQ(leverBefore.flags & 3, 2) << "locked and closed";
    EXPECT_TRUE(leverBefore.closedSolid);
    // Exactly 0, not just "not 1": a variable that did not exist would be printed as -1.
    EXPECT_EQ(leverBefore.lever, 0);
    EXPECT_EQ(used.flags & 3, 1) << "unlocked and open";
    EXPECT_FALSE(used.closedSolid);
    EXPECT_TRUE(used.openSolid);
    EXPECT_EQ(used.tiles, 1);
    EXPECT_EQ(used.lever, 1);
    EXPECT_LE(std::abs(used.x - SampleArea::kEastLeverUseX), 16) << used.x;
    EXPECT_LE(std::abs(used.y - SampleArea::kEastLeverUseY), 12) << used.y;
    // The whole flag word is compared here, without the mask, so that the second use may not
    // disturb the other bits either.
    EXPECT_EQ(again.flags, used.flags);
    EXPECT_EQ(again.lever, 1);

    // The screenshots: the fog beyond the doorway lifted, the door's tile redrawn.
    int bx = 0, by = 0, dx = 0, dy = 0;
    // These screen points were worked out just before the door was first clicked. The first two
    // shots are both sampled there, so the comparison holds only while the view stays where it was
    // between them.
    const size_t at = out.find("DOOR: beyond at ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + at, "DOOR: beyond at %d,%d door at %d,%d", &bx, &by, &dx, &dy), 4);
    // A world point outside the view is printed as -1,-1, and there would be nothing to sample
    // there. Testing x is enough, because both coordinates come from one answer.
    ASSERT_GE(bx, 0);
    ASSERT_GE(dx, 0);
    const std::vector<std::filesystem::path> shots = run.Screenshots();
    // In the order taken: south door closed, south door open, east door before the lever, the dark
    // frame, east door after the lever, then one for each of the two help boxes. The checks below
    // pick shots by index, so a new screenshot in the harness shifts those after it. The skipped
    // scene adds none.
    ASSERT_EQ(shots.size(), 7u) << run.Home().path();
    const SShot before = ReadShot(shots[0]), after = ReadShot(shots[1]);
    ASSERT_GT(before.width, 0);
    ASSERT_EQ(after.width, before.width);
    // The margin of 20 asks for a clear brightening, as lifted fog gives, and not a small flicker.
    // The door's own patch below needs only to differ, since an open leaf may be lighter or darker
    // than a closed one.
    EXPECT_GT(Brightness(after, bx, by, 6), Brightness(before, bx, by, 6) + 20) << "the fog beyond did not lift";
    EXPECT_NE(Brightness(after, dx, dy, 6), Brightness(before, dx, dy, 6)) << "the door's tile was not redrawn";
    // The east door's tile redrawn open once the lever was used.
    int ex = 0, ey = 0;
    // The searched text has "at" straight after "east", so it does not match the later "east now
    // at" line, which gives the same world point after the pan.
    const size_t eastAt = out.find("DOOR: east at ");
    ASSERT_NE(eastAt, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + eastAt, "DOOR: east at %d,%d", &ex, &ey), 2);
    // After the scene the view has panned: the door is where the view now shows it.
    int nx = 0, ny = 0;
    const size_t nowAt = out.find("DOOR: east now at ");
    ASSERT_NE(nowAt, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + nowAt, "DOOR: east now at %d,%d", &nx, &ny), 2);
    // Shot 2 belongs with ex,ey and shot 4 with nx,ny. Sampling both at one screen point would
    // compare two different places in the world, because the view moved between them.
    const SShot shut = ReadShot(shots[2]), dark = ReadShot(shots[3]), swung = ReadShot(shots[4]);
    ASSERT_EQ(swung.width, shut.width);
    // The difference is taken without its sign, as the open tile may be brighter or darker. It has
    // to be more than 10 to count as a change.
    EXPECT_GT(std::abs(Brightness(swung, nx, ny, 6) - Brightness(shut, ex, ey, 6)), 10) << "the east door's tile did not change";

    // The lever's scene: the view panned towards the east door, the screen went dark and came
    // back, and the interface returned.
    int sx = 0, sy = 0, sw = 0, sh = 0, vx = 0, vy = 0, frames = 0;
    char wasDark[8] = {}, sawLine[8] = {}, sawDust[8] = {};
    const size_t sceneAt = out.find("DOOR: scene start view ");
    ASSERT_NE(sceneAt, std::string::npos) << out;
    // The view's origin in the world and its size, printed when the scene takes the interface
    // away. The line that ends the scene gives a new origin but no size, so the size read here
    // serves for both.
    ASSERT_EQ(std::sscanf(out.c_str() + sceneAt, "DOOR: scene start view %d,%d size %d,%d", &sx, &sy, &sw, &sh), 4);
    const size_t overAt = out.find("DOOR: scene over after ");
    ASSERT_NE(overAt, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + overAt, "DOOR: scene over after %d frames view %d,%d dark %7s line %7s dust %7s",
                          &frames, &vx, &vy, wasDark, sawLine, sawDust), 6) << out;
    // The harness sets this in the same frame in which it takes the dark screenshot, so "true"
    // also means that shot 3 is the dark one and not a later picture.
    EXPECT_STREQ(wasDark, "true");
    EXPECT_STREQ(sawLine, "true") << "the keeper never called out" << out;
    // Dust counts only within 4 units of 980,416 on both axes, so the effect has to rise in the
    // doorway itself and not just somewhere in the area.
    EXPECT_STREQ(sawDust, "true") << "no dust rose in the doorway";
    const int doorX = 976, doorY = 410;
    // The distance runs from the middle of the view to the door, summed over both axes. A view of
    // 800 by 600 with its origin at 576,110 has its middle at 976,410, a distance of 0. The pan
    // needs only to end nearer than it began, since the edge of the area may keep the door from
    // the very middle.
    const int startDistance = std::abs(sx + sw / 2 - doorX) + std::abs(sy + sh / 2 - doorY);
    const int endDistance = std::abs(vx + sw / 2 - doorX) + std::abs(vy + sh / 2 - doorY);
    EXPECT_LT(endDistance, startDistance) << "the view did not pan towards the door: " << sx << "," << sy << " to " << vx << "," << vy;
    // The shot taken before the lever was used serves as the measure of a lit screen. With a
    // brightness of 80 there, the dark frame must be below 20 and the frame after the scene above
    // 40. The second bound is loose because the pan has put other ground in the middle. A black
    // reference cannot pass, since nothing is below 0.
    const double lit = Brightness(shut, shut.width / 2, shut.height / 2, 100);
    EXPECT_LT(Brightness(dark, dark.width / 2, dark.height / 2, 100), lit / 4) << "the screen did not fade out";
    EXPECT_GT(Brightness(swung, swung.width / 2, swung.height / 2, 100), lit / 2) << "the screen did not fade back in";

    // Skipped with Escape: the interface is back within a few frames and the screen never darkens.
    int skipped = -1, interface = 0;
    char skipDark[8] = {};
    const size_t skipAt = out.find("DOOR: skipped ended after ");
    ASSERT_NE(skipAt, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + skipAt, "DOOR: skipped ended after %d frames dark %7s interface %d", &skipped,
                          skipDark, &interface), 3);
    // The count starts at -1 and keeps that value if the interface did not return while the
    // harness watched, so this bound catches a skip that did nothing. Counting begins after the
    // key's release in frame 5: a return in frame 8 is printed as 3, and the limit of 10 stands
    // for frame 15.
    EXPECT_GE(skipped, 0);
    EXPECT_LE(skipped, 10);
    // The fade was watched from frame 6 to frame 40, well past the return of the interface, so a
    // fade left running after the skip would show up here as well.
    EXPECT_STREQ(skipDark, "false") << out;
    // Read in frame 40, not at the moment of return, so the interface must also have stayed.
    EXPECT_EQ(interface, -1);

    // The action bar's help for the mouse and for touch: shown by the help action with its text in
    // a box that holds it, closed by its own button, and shown once (the option stored as 0).
    for (const char* menu : {"WORLD_HELP", "WORLD_HELP_TABLET"}) {
        int needed = 0, height = 0;
        char shown[8] = {}, close[8] = {};
        // The " shown " after the name keeps WORLD_HELP from matching the line of
        // WORLD_HELP_TABLET, which begins the same way.
        const std::string prefix = std::string("DOOR: help ") + menu + " shown ";
        const size_t helpAt = out.find(prefix);
        ASSERT_NE(helpAt, std::string::npos) << menu << "\n" << out;
        ASSERT_EQ(std::sscanf(out.c_str() + helpAt + prefix.size(), "%7s needs %d of %d close %7s", shown, &needed, &height, close), 4);
        EXPECT_STREQ(shown, "true") << menu;
        EXPECT_STREQ(close, "true") << menu;
        // An empty text would need no height and would fit a box of whatever size, so the fit
        // below counts only once the text is known to take up room.
        EXPECT_GT(needed, 0) << menu;
        // The needed height was measured at the text item's own width, so wrapped lines are
        // counted. Text exactly as tall as the box still fits.
        EXPECT_LE(needed, height) << menu << ": the text does not fit its box";
        // The harness sets the option back to 1 before each of the two boxes, so the 0 read after
        // the second is not left over from the first. It is read two frames after the click on the
        // close button, to give the menu time to leave the stack.
        EXPECT_NE(out.find(std::string("DOOR: help ") + menu + " closed true option 0\n"), std::string::npos) << out;
    }
}

}  // namespace
