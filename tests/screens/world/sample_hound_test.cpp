// The sample's bristle hound met through the real executable, headless: a new game, then the
// party's member clicked round the hall's west side to the meadow in the north, as the gnawer's
// fight goes. The hound, a new-style monster standing east of the gnawer, sees the member, walks up
// to it and bites; the engine's own screenshot shows it drawn beside the member.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "screens/sample_run.h"
#include "writers/sample_area.h"

namespace {

// Each stage prints "HOUND:" lines the test reads.
constexpr const char* kHoundHarness = R"lua(
local frames, stage, wait = 0, 'start', 0
local hound = 'BristleHound'
local closest, attacked, walked, bitten = 100000, false, false, false
local memberHp = nil
local function finish(text)
    print('HOUND: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
-- The hound seen each frame: how near it came, whether it walked and attacked, and the member's
-- hit points once it stood beside it.
local function watch()
    local hx, hy, hp, state, action, sequence = cucumber_creature(hound)
    local mx, my = cucumber_member(0)
    if hx == nil or mx == nil then return end
    local d = math.floor(math.sqrt((hx - mx) ^ 2 + (hy - my) ^ 2))
    if d < closest then closest = d end
    if sequence == 10 then walked = true end
    if action == 3 then attacked = true end
    local hpNow = cucumber_member_stats(0)
    if memberHp ~= nil and hpNow < memberHp and d < 90 then bitten = true end
    memberHp = hpNow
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
    local hx, hy = cucumber_creature(hound)
    print(string.format('HOUND: starts at %d,%d', hx or -1, hy or -1))
    local kx, ky = cucumber_creature('SampleKeeper')
    print(string.format('HOUND: keeper starts at %d,%d', kx or -1, ky or -1))
    -- Before any fight, the gnawer and the hound alive: the battle check refuses saving.
    local permitted, refusal, text = cucumber_save_refusal(true)
    print(string.format('HOUND: saving %s refusal %d "%s"', tostring(permitted), refusal or -2, text or ''))
    wait = 0
    return 'walk'
end
local points = {{608, 672}, {608, 760}, {200, 760}, {180, 500}, {180, 250}, {300, 110}, {420, 130}}
local walk = meadow.walk(points)
function stages.walk()
    local walked, failure = walk()
    if failure ~= nil then return finish(failure) end
    if walked then wait = 0 return 'scroll' end
end
local scroll = meadow.scrollUp()
function stages.scroll()
    local top, failure = scroll()
    if failure ~= nil then return finish(failure) end
    if top ~= nil then
        wait = 0
        return 'meet'
    end
end
-- Waits for the hound beside the member and biting it, then shoots the frame.
function stages.meet()
    wait = wait + 1
    if wait % 150 == 0 then
        local hx, hy, hp, state, action, sequence = cucumber_creature(hound)
        local mx, my = cucumber_member(0)
        local mhp = cucumber_member_stats(0)
        print(string.format('HOUND: at %d,%d hp %d action %d sequence %d member %d,%d hp %d', hx or -1, hy or -1,
                            hp or -1, action or -1, sequence or -1, mx or -1, my or -1, mhp or -1))
    end
    if attacked and closest < 90 and (bitten or wait > 1200) then
        local hx, hy, hp, state, action, sequence = cucumber_creature(hound)
        local mx, my = cucumber_member(0)
        local sx, sy = cucumber_screen_point(hx, hy)
        local msx, msy = cucumber_screen_point(mx, my)
        print(string.format('HOUND: beside the member at %d,%d screen %d,%d member screen %d,%d', hx, hy, sx or -1,
                            sy or -1, msx or -1, msy or -1))
        print(string.format('HOUND: walked %s attacked %s bitten %s closest %d', tostring(walked), tostring(attacked),
                            tostring(bitten), closest))
        cucumber_screenshot()
        wait = 0
        return 'shot'
    end
    if wait > 4000 then
        return finish(string.format('gave up: walked %s attacked %s closest %d', tostring(walked), tostring(attacked),
                                    closest))
    end
end
function stages.shot()
    wait = wait + 1
    if wait == 3 then
        wait = 0
        return 'gnawer'
    end
end
-- The gnawer struck down to a quarter of its hit points in two blows, past half and past a
-- quarter: its nerve breaks at its break value, it screams its panic line and its panic takes it.
local gnawerAction, scream = -1, ''
function stages.gnawer()
    wait = wait + 1
    if wait == 1 then cucumber_strike_creature('MarshGnawer', 5) end
    if wait == 3 then cucumber_strike_creature('MarshGnawer', 2) end
    if wait <= 3 then return end
    local _, _, _, action = cucumber_voice('MarshGnawer')
    local sound = cucumber_creature_speech('MarshGnawer')
    if sound == 'GNAWSCRM' then scream = sound end
    if action == 354 or action == 24 or action == 124 then gnawerAction = action end
    if (scream ~= '' and gnawerAction ~= -1) or wait > 90 then
        local holds, _, morale = cucumber_morale('MarshGnawer')
        print(string.format('HOUND: gnawer morale %d holds %s action %d scream %s', morale or -1, tostring(holds),
                            gnawerAction, scream))
        wait = 0
        return 'pack'
    end
end
-- The gnawer struck dead: its packmate walks out of view and, expired, is gone from the area.
local packFrom, packLast, packAction = nil, nil, -1
function stages.pack()
    wait = wait + 1
    if wait == 1 then cucumber_strike_creature('MarshGnawer', 30) end
    local px, py, _, _, _, inArea = cucumber_wander('MarshGnawerPack')
    local _, _, _, _, action = cucumber_creature('MarshGnawerPack')
    local present = px ~= nil and inArea
    if present then
        if packFrom == nil then packFrom = {px, py} end
        packLast = {px, py}
        if action == 108 then packAction = action end
        if wait < 900 then return end
    end
    local kx, ky, cx, cy, radius = cucumber_wander('SampleKeeper')
    print(string.format('HOUND: keeper now at %d,%d centre %d,%d radius %d', kx or -1, ky or -1, cx or -1, cy or -1,
                        radius or -1))
    if packFrom == nil then return finish('no packmate') end
    print(string.format('HOUND: pack %s after %d frames action %d from %d,%d last %d,%d', present and 'stays' or 'gone',
                        wait, packAction, packFrom[1], packFrom[2], packLast[1], packLast[2]))
    return finish('end')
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

// One run feeds all the checks below. The Lua harness moves through its stages in a fixed order
// (start, chargen, world, walk, scroll, meet, shot, gnawer, pack), printing as it goes, and the
// test judges the text afterwards. Each find begins at the start of the output, so the checks need
// not follow the order of printing. ASSERT guards what later lines depend on; EXPECT lets the
// remaining checks still report.
TEST(SampleHound, TheHoundWalksUpToTheMemberAndBitesItDrawnBesideIt) {
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kHoundHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    // WEXITSTATUS means something only for a process that exited by itself, so one ended by a
    // signal has to stop the test here, before its status is read.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // The harness gives up after 4000 frames of the meet stage or 12000 in all. Its other early
    // endings, a failed walk or scroll or a packmate not found, print their own text without "gave
    // up", and the next check catches those because "HOUND: end" is then absent.
    ASSERT_EQ(out.find("HOUND: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("HOUND: end"), std::string::npos) << out;
    // The expected line keeps its newline so that a longer number can't pass for a shorter one:
    // without it, a y of 40 would also be found in 400. At most 41 characters and the terminator
    // go in, with two full-width negative ints.
    char start[64];
    std::snprintf(start, sizeof start, "HOUND: starts at %d,%d\n", SampleArea::kHoundX, SampleArea::kHoundY);
    EXPECT_NE(out.find(start), std::string::npos) << out;
    // The meet stage moves on without a bite once it has waited more than 1200 frames, so a hound
    // that attacks but never hurts the member fails here and not by giving up. A bite is a drop in
    // the member's hit points from one watched frame to the next with the hound nearer than 90.
    EXPECT_NE(out.find("HOUND: walked true attacked true bitten true"), std::string::npos) << out;

    // Struck below its break value the gnawer panics: it screams its own line and runs (354), stops
    // (24) or turns berserk (124) by the panic's roll, most often the first.
    int morale = -1, panicAction = -1;
    // Filled with %31s, which leaves the last byte for the terminator.
    char scream[32] = {};
    const size_t panic = out.find("HOUND: gnawer morale ");
    ASSERT_NE(panic, std::string::npos) << out;
    // "holds false" is literal text in the format, so this tests it as well: had the harness
    // printed "holds true", scanning would stop after the morale and return 1, not 3. With no
    // scream recorded, %31s skips the line's end and takes the next word of the output, which the
    // comparison with GNAWSCRM then rejects.
    ASSERT_EQ(std::sscanf(out.c_str() + panic, "HOUND: gnawer morale %d holds false action %d scream %31s", &morale,
                          &panicAction, scream),
              3)
        << out;
    EXPECT_EQ(morale, 6) << out;
    // The harness starts this at -1 and stores only these three actions, so -1 here means that
    // none was seen before its wait of 90 frames ran out.
    EXPECT_TRUE(panicAction == 354 || panicAction == 24 || panicAction == 124) << out;
    EXPECT_STREQ(scream, "GNAWSCRM") << out;

    // The keeper wandered off her starting place, each step within her radius of where her last
    // walk ended (a cell's width of slack: a walk ends in the cell it aimed at).
    int kx0 = 0, ky0 = 0, kx1 = 0, ky1 = 0, cx = 0, cy = 0, radius = 0;
    const size_t keeperStart = out.find("HOUND: keeper starts at "), keeperNow = out.find("HOUND: keeper now at ");
    // Both positions are checked before they are added to c_str(): npos is the largest size_t, and
    // the sum would point outside the text.
    ASSERT_NE(keeperStart, std::string::npos) << out;
    ASSERT_NE(keeperNow, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + keeperStart, "HOUND: keeper starts at %d,%d", &kx0, &ky0), 2) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + keeperNow, "HOUND: keeper now at %d,%d centre %d,%d radius %d", &kx1, &ky1,
                          &cx, &cy, &radius),
              5)
        << out;
    // The harness prints -1 for a coordinate it could not get, so a keeper missing at the start
    // shows up here.
    EXPECT_EQ(kx0, SampleArea::kKeeperX) << out;
    EXPECT_EQ(ky0, SampleArea::kKeeperY) << out;
    EXPECT_EQ(radius, SampleArea::kKeeperWanderRadius) << out;
    EXPECT_TRUE(kx1 != kx0 || ky1 != ky0) << out;
    // Each axis is measured by itself, so the bound is a box round the centre and not a circle.
    // With a radius of 100, an x distance of 116 passes and 117 fails, while in y the limit is
    // 112.
    EXPECT_LE(std::abs(kx1 - cx), radius + 16) << out;
    EXPECT_LE(std::abs(ky1 - cy), radius + 12) << out;

    // The gnawer dead, its packmate left by action 108, walking, and is gone from the area.
    int frames = 0, action = 0, fx = 0, fy = 0, lx = 0, ly = 0;
    // If the packmate is still in the area after 900 frames the line reads "pack stays", and this
    // search finds nothing.
    const size_t pack = out.find("HOUND: pack gone after ");
    ASSERT_NE(pack, std::string::npos) << out;
    // The "last" point is the one recorded on the final frame the packmate was still present,
    // since once it is gone there is no place to read.
    ASSERT_EQ(std::sscanf(out.c_str() + pack, "HOUND: pack gone after %d frames action %d from %d,%d last %d,%d",
                          &frames, &action, &fx, &fy, &lx, &ly),
              6)
        << out;
    // Action 108 is noted only while the packmate is still in the area; had it vanished without
    // that action being seen, this would be -1.
    EXPECT_EQ(action, 108) << out;
    EXPECT_TRUE(lx != fx || ly != fy) << "it walked before it went\n" << out;
    // While the gnawer and the hound live the battle check refuses saving with its own words.
    EXPECT_NE(out.find("HOUND: saving false refusal 15729533 \"You cannot save now: there are enemies nearby.\""),
              std::string::npos)
        << out;

    int hx = 0, hy = 0, sx = 0, sy = 0, mx = 0, my = 0;
    const size_t at = out.find("HOUND: beside the member at ");
    ASSERT_NE(at, std::string::npos) << out;
    // The harness prints this line in the same tick in which it asks for the screenshot, so sx and
    // sy belong to the frame being shot. They are screen coordinates, as are mx and my for the
    // member, while hx and hy are the hound's place in the area.
    ASSERT_EQ(std::sscanf(out.c_str() + at, "HOUND: beside the member at %d,%d screen %d,%d member screen %d,%d", &hx,
                          &hy, &sx, &sy, &mx, &my),
              6)
        << out;
    // It left its place for the member's.
    EXPECT_GT(std::abs(hx - SampleArea::kHoundX), 100) << out;

    // The shot shows the hound at its place: its tan and brown coat (red above green above blue,
    // which neither the meadow, the gnawer nor the member's clothes are) fills much of its frame.
    const auto shots = run.Screenshots();
    // The last shot is read with back(), which is undefined on an empty vector.
    ASSERT_FALSE(shots.empty());
    const test::SShot shot = test::ReadShot(shots.back());
    ASSERT_GT(shot.width, 0);
    // The window searched below reaches 14 pixels left of the hound's point and 22 above it. A
    // smaller sx or sy, including the -1 printed when there is no screen point, would make px or
    // py negative and turn into a huge index. The loops themselves check only the right and bottom
    // edges.
    ASSERT_GE(sx, 14);
    ASSERT_GE(sy, 22);
    int coat = 0;
    // The window is 25 rows by 29 columns, 725 pixels when none is cut off by the edge, and lies
    // mostly above the hound's point.
    for (int py = sy - 22; py <= sy + 2 && py < shot.height; ++py)
        for (int px = sx - 14; px <= sx + 14 && px < shot.width; ++px) {
            // Pixels are stored row by row, four bytes each: in a shot 800 wide, the pixel at
            // 100,2 starts at byte (2 * 800 + 100) * 4 = 6800.
            const unsigned char* c = &shot.pixels[(size_t(py) * size_t(shot.width) + size_t(px)) * 4];
            // Each step down must exceed 8, which keeps out greys and near-greys. 150,120,90
            // counts; 100,95,60 does not, as 95 + 8 is over 100. The sums are done in int, so a
            // bright channel doesn't wrap past 255.
            if (c[0] > c[1] + 8 && c[1] > c[2] + 8) ++coat;
        }
    // At least 71 matching pixels are needed, just under a tenth of the full window, so a few
    // stray brownish ones are not taken for the hound.
    EXPECT_GT(coat, 70) << "no hound drawn at " << sx << "," << sy << "\n" << out;
}

}  // namespace
