// The sample chest looted through the real executable, headless: after a new game a click on the
// chest walks the member to it and opens the container panel; a click on the
// panel's first container button moves that item into the backpack, and the close button gives the
// action bar back. The engine's screenshots show the panel open. Then the member, given a bow with
// two arrow kinds and a dart memorized twice, has the buttons the action bar asks for. Given a
// thief's skills she picks the east door's lock and, searching, finds the strongbox's trap and the
// store room's secret door, both flashing, and she disarms the trap. Before that she walks onto the
// spark trap beside the chest, whose spark strikes her while its line floats over it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "screens/sample_run.h"
#include "writers/sample_area.h"

namespace {

constexpr const char* kChestHarness = R"lua(
local run = SampleStages('CHEST', 6000)
local stages, finish, wait = run.stages, run.finish, 0
local chestX, chestY = SAMPLE_CHEST_X, SAMPLE_CHEST_Y
local function names(list, count)
    local out = {}
    for i = 0, count - 1 do out[#out + 1] = list ~= nil and list[i] ~= nil and list[i].res or '-' end
    return table.concat(out, ' ')
end
local function panel() return Velmora_IsMenuOnStack('WORLD_CONTAINER') ~= nil end
function stages.world()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    return 'open'
end
function stages.open()
    wait = wait + 1
    if wait == 2 and cucumber_click_world(chestX, chestY) == nil then return finish('gave up: the chest is outside the view') end
    if wait > 2 and panel() then
        wait = 0
        print('CHEST: opened ' .. names(loot.containerItems, 3))
        print('CHEST: pack before ' .. names(loot.groupItems, 4))
        print('CHEST: shot open')
        cucumber_screenshot()
        return 'take'
    end
    if wait > 900 then return finish('gave up: the panel never opened') end
end
function stages.take()
    wait = wait + 1
    if wait == 3 then Velmora_ClickItem(Velmora_FindUIItemByName('containerItem0')) end
    if wait == 10 then
        print('CHEST: after take ' .. names(loot.containerItems, 3))
        print('CHEST: pack after ' .. names(loot.groupItems, 4))
        print('CHEST: shot taken')
        cucumber_screenshot()
    end
    if wait == 12 then Velmora_ClickItem(Velmora_FindUIItemByName('containerClose')) end
    if wait == 20 then
        print('CHEST: closed panel ' .. tostring(panel()) .. ' bar ' .. tostring(Velmora_IsMenuOnStack('WORLD_ACTIONBAR') ~= nil))
        wait = 0
        return 'buttons'
    end
end
-- The member given the bow in her second weapon slot with both arrow kinds in the quivers, and
-- the dart memorized twice with one copy spent: her buttons as the action bar asks for them.
function stages.buttons()
    wait = wait + 1
    if wait == 1 then
        print('CHEST: given ' .. tostring(cucumber_hold(0, 11, 'BOW01', 1)) .. ' ' .. tostring(cucumber_hold(0, 14, 'SHAFT01', 20)) ..
              ' ' .. tostring(cucumber_hold(0, 15, 'SHAFT02', 12)) .. ' ' .. tostring(cucumber_memorize(0, 'SPWI101', 2, 1)))
    end
    if wait == 3 then
        print('CHEST: bow buttons ' .. cucumber_buttons(0, 1, 11))
        print('CHEST: spell buttons ' .. cucumber_buttons(0, 2))
        print('CHEST: innate buttons ' .. cucumber_buttons(0, 4))
        print('CHEST: other buttons ' .. cucumber_buttons(0, 1) .. '.')
        wait = 0
        return 'spark'
    end
end
-- The member, given a thief's skills, is ordered to pick the east door's lock until the pick
-- takes (feedback 8), then to disarm the strongbox until the trap is gone (feedback 10): each
-- order is one attempt, a failed one reports 9 or 39 and is ordered again.
local function thiefStage(action, target, done, failed, nextStage)
    local tries, seen = 0, nil
    return function()
        local last, count = cucumber_feedback(0)
        if seen == nil or (count ~= seen and last == failed) then
            tries = tries + 1
            if tries > 40 then return finish('gave up: ' .. target .. ' after 40 tries') end
            cucumber_order(0, action, target)
            seen = count
            return
        end
        if count ~= seen and last == done then
            local flags, trapped = cucumber_lock(target)
            print('CHEST: ' .. target .. ' after ' .. tries .. ' tries locked ' .. bit32.band(flags, 1 + 2) ..
                  ' trapped ' .. trapped)
            return nextStage
        end
    end
end
local picking = thiefStage(145, 'SampleEastDoor', 8, 9, 'search')
function stages.pick()
    if wait == 0 then
        cucumber_thief(0, 25, 45)
        local flags = cucumber_lock('SampleEastDoor')
        print('CHEST: east door locked before ' .. bit32.band(flags, 2))
        wait = 1
    end
    return picking()
end
-- At the east door the thief searches: within a round the strongbox's trap is found and flashes,
-- shot in the frame after.
function stages.search()
    wait = wait + 1
    if wait == 2 then cucumber_modal(0, 2) end
    local _, _, detected, flash = cucumber_lock('SampleStrongbox')
    if wait > 2 and detected ~= 0 and flash > 0 and wait < 1000 then
        local sx, sy = cucumber_screen_point(BOX_X, BOX_Y)
        local last = cucumber_feedback(0)
        print(string.format('CHEST: found the trap, feedback %d flash %d at %d,%d', last, flash, sx or -1, sy or -1))
        cucumber_screenshot()
        wait = 1000
        return
    end
    if wait >= 1001 and wait < 1600 then
        -- The store room's secret door in the east wall is found by the same search, and flashes.
        local flags, _, _, doorFlash = cucumber_lock('SampleStoreDoor')
        if bit32.band(flags, 0x100) ~= 0 then
            local sx, sy = cucumber_screen_point(STORE_X, STORE_Y)
            print(string.format('CHEST: found the secret door, flags %d flash %d at %d,%d', flags, doorFlash, sx or -1, sy or -1))
            cucumber_screenshot()
            cucumber_modal(0, 0)
            wait = 0
            return 'disarm'
        end
    end
    if wait >= 1600 then return finish('gave up: the search found no secret door') end
    if wait > 600 and wait < 1000 then return finish('gave up: the search found no trap') end
end
stages.disarm = thiefStage(28, 'SampleStrongbox', 10, 39, 'storeDoor')
-- The spark trap beside the chest: the member walks onto it and its script's spark strikes her.
-- Then the thief's work.
local hpBefore, sparkHurt, sparkAt, sparkLine = nil, nil, 0, nil
function stages.spark()
    wait = wait + 1
    local hp = cucumber_member_stats(0)
    if wait == 1 then
        hpBefore = hp
        if cucumber_click_world(SPARK_X, SPARK_Y) == nil then return finish('gave up: the spark trap is outside the view') end
    end
    if hp < hpBefore and sparkHurt == nil then
        sparkHurt = hpBefore - hp
        sparkAt = wait
        print('CHEST: spark hurt ' .. sparkHurt)
    end
    -- The trap's own line floats over it with the spark.
    local words = cucumber_overhead()
    if words ~= nil and words:find('spark') then sparkLine = words end
    if sparkHurt ~= nil and (sparkLine ~= nil or wait > sparkAt + 60) then
        print('CHEST: spark line ' .. tostring(sparkLine))
        wait = 0
        return 'pick'
    end
    if wait > 600 then return finish('gave up: the spark trap never struck') end
end
-- The found door is a door like any: a click on it walks her up and opens it, and a click on the
-- pile behind it walks her into the store room and opens the pile, whose first item she takes.
function stages.storeDoor()
    wait = wait + 1
    if wait % 300 == 2 and cucumber_click_world(STORE_X, STORE_Y) == nil then return finish('gave up: the store door is outside the view') end
    local flags = cucumber_lock('SampleStoreDoor')
    if bit32.band(flags, 1) ~= 0 then
        print('CHEST: the store door opened after ' .. wait .. ' frames')
        wait = 0
        return 'storePile'
    end
    if wait > 1200 then return finish('gave up: the store door never opened') end
end
function stages.storePile()
    wait = wait + 1
    if wait % 300 == 2 and cucumber_click_world(PILE_X, PILE_Y) == nil then return finish('gave up: the pile is outside the view') end
    if wait > 2 and panel() then
        print('CHEST: store pile ' .. names(loot.containerItems, 2))
        Velmora_ClickItem(Velmora_FindUIItemByName('containerItem0'))
        wait = 0
        return 'storeTaken'
    end
    if wait > 1200 then return finish('gave up: the store pile never opened') end
end
function stages.storeTaken()
    wait = wait + 1
    if wait == 8 then
        print('CHEST: store pile after ' .. names(loot.containerItems, 2))
        print('CHEST: store holds ' .. tostring(cucumber_holds(0, 'SLING01')))
        Velmora_ClickItem(Velmora_FindUIItemByName('containerClose'))
        return finish('end')
    end
end
)lua";

std::string Line(const std::string& out, const std::string& prefix) {
    const size_t at = out.find("CHEST: " + prefix);
    if (at == std::string::npos) return "";
    const size_t from = at + 7 + prefix.size();
    return out.substr(from, out.find('\n', from) - from);
}

TEST(SampleChest, AClickOnTheChestOpensThePanelAndAClickOnAnItemPutsItInThePack) {
    std::string harness = kChestHarness;
    const std::string x = std::to_string(SampleArea::kChestColumn * 64 + 32);
    const std::string y = std::to_string(SampleArea::kChestRow * 64 + 36);
    harness.replace(harness.find("SAMPLE_CHEST_X"), 14, x);
    harness.replace(harness.find("SAMPLE_CHEST_Y"), 14, y);
    harness.replace(harness.find("BOX_X"), 5, std::to_string(SampleArea::kStrongboxColumn * 64 + 32));
    harness.replace(harness.find("BOX_Y"), 5, std::to_string(SampleArea::kStrongboxRow * 64 + 38));
    harness.replace(harness.find("STORE_X"), 7, std::to_string((SampleArea::kStoreDoorLeft + SampleArea::kStoreDoorRight) / 2));
    harness.replace(harness.find("STORE_Y"), 7, std::to_string((SampleArea::kStoreDoorTop + SampleArea::kStoreDoorBottom) / 2));
    const int sparkX = (SampleArea::kSparkTrapLeft + SampleArea::kSparkTrapRight) / 2;
    const int sparkY = (SampleArea::kSparkTrapTop + SampleArea::kSparkTrapBottom) / 2;
    while (harness.find("SPARK_X") != std::string::npos) harness.replace(harness.find("SPARK_X"), 7, std::to_string(sparkX));
    while (harness.find("SPARK_Y") != std::string::npos) harness.replace(harness.find("SPARK_Y"), 7, std::to_string(sparkY));
    for (const auto& [mark, value] : {std::pair<std::string, int>{"STORE_X", (SampleArea::kStoreDoorLeft + SampleArea::kStoreDoorRight) / 2},
                                      {"STORE_Y", (SampleArea::kStoreDoorTop + SampleArea::kStoreDoorBottom) / 2},
                                      {"PILE_X", SampleArea::kStorePileX}, {"PILE_Y", SampleArea::kStorePileY - 4}})
        for (size_t at = harness.find(mark); at != std::string::npos; at = harness.find(mark))
            harness.replace(at, mark.size(), std::to_string(value));
    test::SampleRun run;
    ASSERT_TRUE(run.Start(harness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    ASSERT_EQ(out.find("CHEST: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("CHEST: end"), std::string::npos) << out;
    const std::string opened = Line(out, "opened ");
    EXPECT_EQ(opened.substr(0, 8), "MANTLE01") << out;
    EXPECT_EQ(Line(out, "pack before ").find("MANTLE01"), std::string::npos) << out;
    EXPECT_NE(Line(out, "pack after ").find("MANTLE01"), std::string::npos) << out;
    EXPECT_EQ(Line(out, "after take ").find("MANTLE01"), std::string::npos) << out;
    EXPECT_EQ(Line(out, "closed "), "panel false bar true") << out;
    ASSERT_EQ(run.Screenshots().size(), 4u) << out;
    // Both arrow kinds through the bow, their counts and the bow as launcher (name 313), the tooltip
    // the bow's TOOLTIP row gives; one dart button counting its one ready copy; the rally the
    // fighter's class table grants.
    EXPECT_EQ(Line(out, "given "), "true true true 2") << out;
    EXPECT_EQ(Line(out, "bow buttons "), "SHAFT01:20@313#874 SHAFT02:12@313#874") << out;
    EXPECT_EQ(Line(out, "spell buttons "), "SPWI101:1#1654") << out;
    EXPECT_EQ(Line(out, "innate buttons "), "VMRALLY:1#872") << out;
    EXPECT_EQ(Line(out, "other buttons "), ".") << out;
    // The thief's picks open the east door's lock in a few tries; the strongbox's trap is removed
    // and stays shut and locked.
    EXPECT_EQ(Line(out, "east door locked before "), "2") << out;
    EXPECT_NE(Line(out, "SampleEastDoor after ").find("locked 0 trapped 0"), std::string::npos) << out;
    EXPECT_NE(Line(out, "SampleStrongbox after ").find("locked 1 trapped 0"), std::string::npos) << out;
    // Searching found the strongbox's trap (feedback 11), which flashes four rounds: the shot shows
    // its outline filled in the trap colour.
    int last = 0, flash = 0, sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(Line(out, "found the trap, ").c_str(), "feedback %d flash %d at %d,%d", &last, &flash, &sx, &sy), 4)
        << out;
    EXPECT_EQ(last, 11) << out;
    EXPECT_GT(flash, 150) << out;
    const test::SShot shot = test::ReadShot(run.Screenshots()[2]);
    int red = 0, blue = 0;
    for (int py = std::max(0, sy - 30); py < std::min(shot.height, sy + 30); ++py)
        for (int px = std::max(0, sx - 30); px < std::min(shot.width, sx + 30); ++px) {
            const unsigned char* p = &shot.pixels[(size_t(py) * size_t(shot.width) + size_t(px)) * 4];
            red += p[0] == 255 && p[1] == 0 && p[2] == 0;
            blue += p[0] == 0 && p[1] == 0 && p[2] == 255;
        }
    EXPECT_GT(red, 20) << "blue " << blue << "\n" << out;
    // The same search found the store room's secret door (flag 0x100), which flashes: the shot shows
    // its closed outline filled in the highlight colour (magenta, laid over the wall it looked like).
    int doorFlags = 0, doorFlash = 0, dx = 0, dy = 0;
    ASSERT_EQ(std::sscanf(Line(out, "found the secret door, ").c_str(), "flags %d flash %d at %d,%d", &doorFlags, &doorFlash, &dx,
                          &dy),
              4)
        << out;
    EXPECT_EQ(doorFlags & 0x180, 0x180) << out;
    EXPECT_GT(doorFlash, 0) << out;
    const test::SShot doorShot = test::ReadShot(run.Screenshots()[3]);
    int magenta = 0;
    for (int py = std::max(0, dy - 30); py < std::min(doorShot.height, dy + 30); ++py)
        for (int px = std::max(0, dx - 30); px < std::min(doorShot.width, dx + 30); ++px) {
            const unsigned char* p = &doorShot.pixels[(size_t(py) * size_t(doorShot.width) + size_t(px)) * 4];
            magenta += p[0] > p[1] + 60 && p[2] > p[1] + 60;
        }
    EXPECT_GT(magenta, 20) << out;
    // The spark trap's 1d4 strikes the member who walks onto it.
    const int spark = std::atoi(Line(out, "spark hurt ").c_str());
    EXPECT_GE(spark, 1) << out;
    EXPECT_LE(spark, 4) << out;
    EXPECT_EQ(Line(out, "spark line "), "A spark leaps from the flagstones!") << out;
    // Through the found door into the store room: its pile holds the sling and its bullets, and
    // the sling taken is in her pack, the bullets keeping their place in the panel.
    EXPECT_NE(Line(out, "the store door opened after "), "") << out;
    EXPECT_EQ(Line(out, "store pile "), "SLING01 BULLET01") << out;
    EXPECT_EQ(Line(out, "store pile after ").substr(0, 10), "- BULLET01") << out;
    EXPECT_NE(Line(out, "store holds "), "nil") << out;
    EXPECT_NE(Line(out, "store holds "), "-1") << out;
}

}  // namespace
