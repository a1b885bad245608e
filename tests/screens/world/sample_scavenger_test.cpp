// The sample's reed scavenger met through the real executable, headless: a new game, then the
// party's member clicked out through the hall's south door and up the hall's west side. The
// scavenger, a layered monster holding its club, walks up to the member and attacks it by the
// gnawer's script. All along its animation draws the club layer, which
// turns with it: the engine's screenshots taken at two of its facings show the club's pixels on
// the sides those facings put them.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "screens/sample_run.h"
#include "writers/sample_area.h"

namespace {

// Runs inside the game as a Lua script and reports by printing SCAV: lines, which the test reads
// back with find and sscanf, so a format changed here must change there too. tick_cucumber calls
// the current stage's function once a frame; a returned name moves to that stage and nil stays.
// During walk, scroll and meet, watch runs first and gathers the distance, facings and shots that
// meet prints at the end. Facings wrap at 16, so a second shot at 1 after one at 15 is refused:
// the smaller of 2 and 14 is below 3.
constexpr const char* kScavengerHarness = R"lua(
local frames, stage, wait = 0, 'start', 0
local scavenger = 'ReedScavenger'
local startX, startY, walked, attacked, attackedAt, bare = nil, nil, 0, false, nil, false
local memberBefore = nil
local facings, shots, lastShotFacing, lastShotAt = {}, 0, nil, -1000
local function finish(text)
    print('SCAV: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
-- A shot of the scavenger on screen at a facing not shot yet: its screen point, facing and the
-- club's cells printed with it.
local function shoot(x, y, facing, sequence, weapon)
    local sx, sy = cucumber_screen_point(x, y)
    -- One shot at a time: the engine writes each at the next frame drawn.
    if sx == nil or sx < 40 or sy < 60 or frames - lastShotAt < 30 then return end
    if lastShotFacing ~= nil and math.min((facing - lastShotFacing) % 16, (lastShotFacing - facing) % 16) < 3 then
        return
    end
    shots = shots + 1
    lastShotFacing, lastShotAt = facing, frames
    print(string.format('SCAV: shot %d facing %d sequence %d weapon %s screen %d,%d', shots, facing, sequence, weapon, sx, sy))
    cucumber_screenshot()
end
local function watch()
    local x, y, hp, state, action, sequence, _, facing, body, weapon = cucumber_creature(scavenger)
    if x == nil then return end
    if startX == nil then startX, startY = x, y end
    walked = math.max(walked, math.floor(math.sqrt((x - startX) ^ 2 + (y - startY) ^ 2)))
    local dead = state ~= nil and bit32.band(state, 0x800) ~= 0
    if not dead then
        facings[facing] = true
        if weapon == '' then bare = true end
        if sequence == 0 and not attacked then attacked, attackedAt = true, frames end
        if shots < 2 and (sequence == 10 or sequence == 0) then shoot(x, y, facing, sequence, weapon) end
    end
    return dead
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
    wait = 0
    memberBefore = cucumber_member_stats(0)
    -- The gnawer and the hound kept out of the fight: the scavenger alone meets the member, so
    -- the member lives long enough for it to turn.
    cucumber_set_allegiance('MarshGnawer', 128)
    cucumber_set_allegiance('BristleHound', 128)
    local x, y, hp, state, action, sequence, _, facing, body, weapon = cucumber_creature(scavenger)
    print(string.format('SCAV: standing at %d,%d body %s weapon %s', x or -1, y or -1, body or '', weapon or ''))
    return 'walk'
end
-- The door, the path beyond it, then west of the pond, north along the hall's west wall and round
-- its corner onto the meadow.
local points = {{608, 672}, {608, 760}, {200, 760}, {180, 500}, {180, 250}, {260, 150}}
local walk = meadow.walk(points)
function stages.walk()
    local walked, failure = walk()
    if failure ~= nil then return finish(failure) end
    if walked then wait = 0 return 'scroll' end
end
-- The view scrolls up to the area's top edge, where the scavenger comes from.
local scroll = meadow.scrollUp()
function stages.scroll()
    local top, failure = scroll()
    if failure ~= nil then return finish(failure) end
    if top ~= nil then
        wait = 0
        return 'meet'
    end
end
-- It comes and strikes; the member's loss of hit points is printed. Once it has struck and been
-- shot, the member is clicked across to the scavenger's far side: it turns to follow.
local crossed = false
function stages.meet()
    wait = wait + 1
    local hp = cucumber_member_stats(0) or 0
    if attacked and shots >= 1 and not crossed and frames - lastShotAt >= 30 then
        local mx, my = cucumber_member(0)
        local x, y = cucumber_creature(scavenger)
        if mx ~= nil and x ~= nil then
            local tx = math.max(100, math.min(1100, x + (x - mx) * 3))
            local ty = math.max(60, math.min(170, y + (y - my) * 3))
            print(string.format('SCAV: crossing from %d,%d past %d,%d to %d,%d', mx, my, x, y, tx, ty))
            if cucumber_click_world(tx, ty) == nil then print('SCAV: the far side lies outside the view') end
            crossed = true
        end
    end
    if frames - lastShotAt < 30 then return end
    if hp <= 0 or (attacked and shots >= 2 and frames - attackedAt > 400) or wait > 5000 then
        local count = 0
        for _ in pairs(facings) do count = count + 1 end
        print(string.format('SCAV: walked %d attacked %s hurt %d bare %s facings %d shots %d', walked,
                            tostring(attacked), hp - memberBefore, tostring(bare), count, shots))
        return finish('end')
    end
end
function tick_cucumber()
    frames = frames + 1
    if frames > 12000 then return finish('gave up in stage ' .. stage) end
    if stage == 'walk' or stage == 'scroll' or stage == 'meet' then watch() end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
)lua";

// The club's wood (colour range 4 of the scavenger's colours, a strong orange) against the
// scavenger's green skin, its teal wrap, its yellow reeds and the meadow.
bool IsClubWood(const unsigned char* c) { return c[0] > 120 && c[0] > c[1] + 45 && c[1] > c[2] + 15; }

// Carries one shot's result from ClubAround to the test. With a count of 0 both means stay 0, so
// check the count before reading them as a position.
struct SClubSide {
    int count = 0;
    double meanX = 0, meanY = 0;  // of the club's pixels, from the scavenger's foot
};

// Scans a box 53 pixels wide and 57 tall, reaching 50 above the foot but only 6 below it, because
// screen y grows downward and the body stands above its foot. The point sx, sy is the one the
// harness printed for the same shot.
SClubSide ClubAround(const test::SShot& shot, int sx, int sy) {
    SClubSide side;
    for (int py = sy - 50; py <= sy + 6; ++py)
        for (int px = sx - 26; px <= sx + 26; ++px) {
            // A box near the screen's edge may hang over it. This must come before the index
            // below, where a negative coordinate cast to size_t would become a huge offset.
            if (px < 0 || py < 0 || px >= shot.width || py >= shot.height) continue;
            const unsigned char* c = &shot.pixels[(size_t(py) * size_t(shot.width) + size_t(px)) * 4];
            // Pixels are four bytes each, row after row, and only the first three are tested. A
            // colour of 200, 120, 60 passes: 200 is above 120 and above 120 + 45, and 120 is above
            // 60 + 15.
            if (!IsClubWood(c)) continue;
            ++side.count;
            // The means hold running sums until the loop ends. Offsets from the foot, not screen
            // positions, let two shots be compared although the scavenger moved between them: with
            // sx 400, pixels at 410 and 414 add 10 and 14, a mean of 12.
            side.meanX += px - sx;
            side.meanY += py - sy;
        }
    // The guard avoids dividing zero by zero, which would give NaN means.
    if (side.count > 0) side.meanX /= side.count, side.meanY /= side.count;
    return side;
}

// Runs the harness to its end, checks the printed summary, then matches each printed shot line to
// its screenshot and compares where the club lies in the two.
TEST(SampleScavenger, TheScavengerWalksUpAndFightsWithItsClubTurningWithIt) {
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kScavengerHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    // WEXITSTATUS has a meaning only for a process that exited by itself, so a run ended by a
    // signal stops the test here, with its output shown.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("SCAV: gave up"), std::string::npos) << out;
    // The end line also follows the member's death or a meeting that ran too long, so it proves
    // only that the meet stage finished; the summary's values decide the rest.
    ASSERT_NE(out.find("SCAV: end"), std::string::npos) << out;
    // A scavenger that was not found prints as -1,-1 and fails this match. The closing newline
    // makes the weapon name match whole, not as the start of a longer one.
    EXPECT_NE(out.find("SCAV: standing at 410,100 body MSCVG1 weapon MSCVCG1\n"), std::string::npos)
        << "the scavenger does not stand on the meadow holding its club\n" << out;

    int walked = 0, hurt = 0, facings = 0, shots = 0;
    char attacked[8] = {}, bare[8] = {};
    const size_t at = out.find("SCAV: walked ");
    ASSERT_NE(at, std::string::npos) << out;
    // The width 7 leaves room for the terminating zero in the 8-byte buffers. The hurt value is
    // the last hit points minus the first, so a loss reads as negative.
    ASSERT_EQ(std::sscanf(out.c_str() + at, "SCAV: walked %d attacked %7s hurt %d bare %7s facings %d shots %d", &walked,
                          attacked, &hurt, bare, &facings, &shots),
              6)
        << out;
    // This is the farthest straight-line distance from where the scavenger was first seen, not the
    // length of its path.
    EXPECT_GT(walked, 64) << "it never walked up to the party";
    EXPECT_STREQ(attacked, "true") << "it never attacked";
    EXPECT_STREQ(bare, "false") << "its club layer went missing while it lived";
    EXPECT_GE(facings, 3) << "it never turned";
    // Fatal, because the loop below needs a printed line for both shots; the harness takes no
    // third.
    ASSERT_EQ(shots, 2) << out;

    // Each shot shows the club's wood round the scavenger, on the side its facing puts it.
    const auto files = run.Screenshots();
    // Keeps the size minus 2 below from wrapping round.
    ASSERT_GE(files.size(), 2u);
    // Kept outside the loop because the last check needs both shots: means of 12,-20 and -10,-18
    // lie about 22 apart, well over 3.
    SClubSide sides[2];
    int facing[2] = {};
    for (int n = 0; n < 2; ++n) {
        const size_t line = out.find("SCAV: shot " + std::to_string(n + 1) + " ");
        ASSERT_NE(line, std::string::npos);
        int number = 0, sequence = 0, sx = 0, sy = 0;
        char weapon[16] = {};
        // An empty weapon name also fails here: %15s would take the word screen in its place, the
        // literal screen would then not match, and only 4 values would be read.
        ASSERT_EQ(std::sscanf(out.c_str() + line, "SCAV: shot %d facing %d sequence %d weapon %15s screen %d,%d", &number,
                              &facing[n], &sequence, weapon, &sx, &sy),
                  6);
        // The last two files are taken, in order: of five, shot 1 reads index 3 and shot 2 index
        // 4.
        const test::SShot shot = test::ReadShot(files[files.size() - 2 + size_t(n)]);
        ASSERT_GT(shot.width, 0);
        sides[n] = ClubAround(shot, sx, sy);
        EXPECT_GT(sides[n].count, 6) << "no club drawn in shot " << n + 1 << " at " << sx << "," << sy;
    }
    // Facings more than two steps apart put the club at clearly different places round the foot.
    EXPECT_GT(std::hypot(sides[0].meanX - sides[1].meanX, sides[0].meanY - sides[1].meanY), 3.0)
        << "facing " << facing[0] << ": " << sides[0].meanX << "," << sides[0].meanY << ", facing " << facing[1] << ": "
        << sides[1].meanX << "," << sides[1].meanY;
}

}  // namespace
