// The hall's strongbox through the real executable, headless: the pile holds gold and the
// strongbox's key after a new game; the key is taken through the quick-loot panel; the member's
// find-traps spell finds the strongbox's trap (shot with every object highlighted) and her knock
// spell unlocks the east door; the key opens the locked strongbox on a click, its contents show in
// the container panel, and its trap springs once (the variable set, the needle text floating over
// the member, its dart hurting her); opened again it does not spring. The road's trap stings
// twice and is gone, a quick save and load between its stings keeping it armed with the one
// trigger it has left; the loaded member walks off it to a clicked point. Then the store's satchel, given to the member, holds the scroll its own
// store keeps.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <cstdlib>
#include <string>

#include "screens/sample_run.h"
#include "writers/sample_area.h"

namespace {

// Each stage function returns the name of the next stage, or nothing to stay where it is, and all
// of them count on the shared wait, which a stage sets back to 0 before it hands over. saveTrap is
// the exception: it returns to trap with wait at 2, so that the wait == 1 branch does not print
// the starting count and click the trap a second time. open and after run twice, told apart by
// openings. BOX_X, BOX_Y, PILE_X, PILE_Y, KEY_NAME, TRAP_X and TRAP_Y are not Lua variables but
// marks that the test replaces with values before the run starts.
constexpr const char* kStrongboxHarness = R"lua(
local run = SampleStages('BOX', 8000)
local stages, finish, wait = run.stages, run.finish, 0
local boxX, boxY, pileX, pileY = BOX_X, BOX_Y, PILE_X, PILE_Y
local key, openings, openedAt = 'KEY_NAME', 0, nil
local function panel() return Velmora_IsMenuOnStack('WORLD_CONTAINER') ~= nil end
local function quickLoot() return Velmora_IsMenuOnStack('WORLD_QUICKLOOT') ~= nil end
local function held(...)
    local out, list = {}, { ... }
    for i = 1, #list, 2 do
        if list[i] ~= '-' then out[#out + 1] = list[i] .. 'x' .. list[i + 1] end
    end
    return #out > 0 and table.concat(out, ' ') or 'nothing'
end
local function shown()
    local out, top = {}, worldScreen:GetTopContainerItem()
    for i = 0, 3 do
        local name = lootItemName(loot.containerItems, top + i)
        if name ~= '' then out[#out + 1] = name end
    end
    return table.concat(out, ', ')
end
local function floating()
    local text = cucumber_floating(0)
    return text or 'none'
end
function stages.world()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 30 then return end
    wait = 0
    print('BOX: pile ' .. held(cucumber_pile(pileX, pileY)))
    print('BOX: sprung before ' .. tostring((cucumber_global('STRONGBOX_SPRUNG'))))
    return 'takeKey'
end
function stages.takeKey()
    wait = wait + 1
    if wait == 1 then Velmora_ClickItem(Velmora_FindUIItemByName('actionbarLoot')) end
    if wait == 6 then
        local items = groundLootItems()
        for i = 0, 4 do
            local item = items[worldScreen:GetTopGroundItem() + i]
            if item ~= nil and item.res == key then Velmora_ClickItem(Velmora_FindUIItemByName('quicklootItem' .. i)) end
        end
    end
    if wait == 12 then
        print('BOX: pack ' .. held(cucumber_pack(0)) .. ', pile ' .. held(cucumber_pile(pileX, pileY)))
        Velmora_ClickItem(Velmora_FindUIItemByName('actionbarLoot'))
    end
    if wait == 16 then
        wait = 0
        return 'findTraps'
    end
end
-- The member casts a spell at a door or container; the stage ends once its lock word or trap
-- shows the spell has landed, with the flash it left.
local function castStage(spell, target, landed, report, nextStage)
    return function()
        wait = wait + 1
        if wait == 1 then
            local ok, why = cucumber_cast(spell, target)
            if not ok then return finish('gave up: ' .. spell .. ' ' .. tostring(why)) end
            return
        end
        local flags, trapped, detected, flash = cucumber_lock(target)
        if landed(flags, detected) then
            print('BOX: ' .. report(flags, trapped, detected) .. ' flash ' .. flash)
            wait = 0
            return nextStage
        end
        if wait > 1500 then return finish('gave up: ' .. spell .. ' never landed') end
    end
end
stages.findTraps = castStage('VMFINDTR', 'SampleStrongbox', function(_, detected) return detected ~= 0 end,
    function(_, trapped, detected) return 'found trapped ' .. trapped .. ' detected ' .. detected end, 'highlight')
-- Every object lit while the highlight is on, shot in its own frame.
function stages.highlight()
    wait = wait + 1
    if wait == 1 then cucumber_highlight(true) end
    if wait == 3 then
        local sx, sy = cucumber_screen_point(boxX, boxY)
        print(string.format('BOX: highlighted at %d,%d', sx or -1, sy or -1))
        cucumber_screenshot()
    end
    if wait == 4 then
        cucumber_highlight(false)
        local flags = cucumber_lock('SampleEastDoor')
        print('BOX: door locked ' .. bit32.band(flags, 2))
        wait = 0
        return 'knock'
    end
end
stages.knock = castStage('VMKNOCK', 'SampleEastDoor', function(flags) return bit32.band(flags, 2) == 0 end,
    function(flags) return 'knocked locked ' .. bit32.band(flags, 2) .. ' open ' .. bit32.band(flags, 1) end, 'open')
local hpBefore = nil
function stages.open()
    wait = wait + 1
    if wait == 1 then hpBefore = cucumber_member_stats(0) end
    if wait == 1 and cucumber_click_world(boxX, boxY) == nil then return finish('gave up: the strongbox is outside the view') end
    if wait > 1 and panel() then
        -- The frames after the opening draw the panel with its lists.
        openedAt = openedAt or wait
        if wait < openedAt + 2 then return end
        if wait == openedAt + 2 then
            openings = openings + 1
            print('BOX: opened ' .. openings .. ' shows ' .. shown())
            cucumber_screenshot()
            return
        end
        -- A frame later: the screenshot is taken at the end of its frame.
        Velmora_ClickItem(Velmora_FindUIItemByName('containerClose'))
        wait, openedAt = 0, nil
        return 'after'
    end
    if wait > 1500 then return finish('gave up: the strongbox never opened') end
end
-- Time runs again once the panel closes: the trap's script has had its turn well within 200 frames.
-- The text floating over the member is caught in the frame it appears, and shot the frame after.
-- The first closing goes on once that text has faded; the second waits as long as the text took
-- to come and 60 frames more, time enough for a trap that had reset to spring.
local seen, sprangAt = 'none', nil
function stages.after()
    wait = wait + 1
    if wait == 1 then seen = 'none' end
    if seen == 'none' and floating() ~= 'none' then
        seen = floating()
        cucumber_screenshot()
        if openings == 1 then sprangAt = wait end
    end
    local enough = openings == 1 and sprangAt ~= nil and wait > sprangAt + 5 and floating() == 'none'
    if openings > 1 and sprangAt ~= nil and wait == sprangAt + 60 then enough = true end
    if enough or wait == 200 then
        print('BOX: after ' .. openings .. ' sprung ' .. tostring((cucumber_global('STRONGBOX_SPRUNG'))) ..
              ' floating ' .. seen)
        print('BOX: dart ' .. openings .. ' hurt ' .. (hpBefore - cucumber_member_stats(0)))
        if openings == 1 then
            cucumber_global('STRONGBOX_SPRUNG', 0)
            wait = 0
            return 'open'
        end
        wait = 0
        return 'trap'
    end
end
-- On the way to the store the member walks onto the hall's projectile trap: it stings her on two
-- checks and is gone, so standing on there hurts no more. Once its first check has caught her, a
-- quick save ('q') and a quick load ('l'): the trap comes back from the saved area armed, with the
-- one trigger it has left, and the member, back where she stood, is stung once more.
local function traps()
    local out = {}
    for _, t in ipairs(cucumber_traps()) do out[#out + 1] = t[1] .. ':' .. t[5] end
    return #out > 0 and table.concat(out, ' ') or 'none'
end
local saved, stings, lastHp, goneAt = false, 0, nil, nil
function stages.trap()
    wait = wait + 1
    local hp = cucumber_member_stats(0)
    local left = traps()
    if wait == 1 then
        print('BOX: trap at first ' .. left)
        lastHp = hp
        if cucumber_click_world(TRAP_X, TRAP_Y) == nil then return finish('gave up: the trap is outside the view') end
        return
    end
    if not saved and left == 'VMTRAPP:1' then
        print('BOX: trap before the save ' .. left)
        wait = 0
        return 'saveTrap'
    end
    if saved and hp < lastHp then stings = stings + 1 end
    lastHp = hp
    if saved and left == 'none' and goneAt == nil then goneAt = wait end
    if (goneAt ~= nil and wait > goneAt + 120) or wait > 1500 then
        local x, y = cucumber_member(0)
        print(string.format('BOX: trap after the load stung %d times, then %s, member %d from it', stings, left,
                            math.floor(math.sqrt((x - TRAP_X) ^ 2 + (y - TRAP_Y) ^ 2))))
        wait = 0
        return 'walkAfterLoad'
    end
end
-- The loaded member takes a click on the floor west of the trap and walks there.
function stages.walkAfterLoad()
    wait = wait + 1
    if wait == 1 and cucumber_click_world(TRAP_X - 90, TRAP_Y) == nil then return finish('gave up: the floor is outside the view') end
    local x, y, sequence = cucumber_member(0)
    if wait > 1 and sequence ~= 10 and math.abs(x - (TRAP_X - 90)) + math.abs(y - TRAP_Y) < 24 then
        print(string.format('BOX: walked after the load to %d,%d', x, y))
        wait = 0
        return 'satchel'
    end
    if wait > 300 then return finish(string.format('gave up: after the load the member stands at %d,%d sequence %d', x, y, sequence)) end
end
local loadAt, pressedAt = nil, nil
function stages.saveTrap()
    wait = wait + 1
    -- The save waits until the member is free to act again after the sting.
    if pressedAt == nil then
        if cucumber_save_refusal(false) then
            cucumber_key('q', 'press')
            pressedAt = wait
        elseif wait > 300 then
            local _, refusal, text = cucumber_save_refusal(false)
            return finish('gave up: the game could not be saved after the sting: ' .. tostring(refusal) .. ' ' .. tostring(text))
        end
        return
    end
    if wait == pressedAt + 1 then cucumber_key('q', 'release') end
    if loadAt == nil and wait > pressedAt + 1 then
        local words = cucumber_overhead()
        if words ~= nil and words:find(Velmora_FetchString(3200), 1, true) then
            print('BOX: trap saved ' .. traps())
            loadAt = timer:GetCurrentTime()
            cucumber_key('l', 'press')
            return
        end
        if wait > pressedAt + 120 then
            local ok, refusal, text = cucumber_save_refusal(true)
            return finish('gave up: the quick save showed ' .. tostring(words) .. ', may save ' .. tostring(ok) .. ' ' ..
                          tostring(refusal) .. ' ' .. tostring(text))
        end
        return
    end
    if loadAt ~= nil and timer:GetCurrentTime() >= loadAt then
        cucumber_key('l', 'release')
        return
    end
    if loadAt ~= nil and e:GetActiveEngine() == worldScreen and cucumber_area() ~= nil then
        -- A quick load of a running game goes on running, as the player left it.
        print('BOX: trap after the load ' .. traps() .. ' paused ' .. tostring(worldScreen:CheckIfPaused()))
        lastHp = cucumber_member_stats(0)
        saved = true
        wait = 2
        return 'trap'
    end
    if wait >= 1000 then return finish('gave up: no world after the quick load') end
end
-- The store's satchel given to the member: the scroll its own store keeps is counted and found.
function stages.satchel()
    local place = cucumber_give(0, 'SATCHL01')
    local count, found = cucumber_bag_items(0, 'KINDLE01')
    local none = cucumber_bag_items(0, 'BOW01')
    print('BOX: satchel ' .. tostring(place ~= nil) .. ' holds ' .. tostring(count) .. ' found ' ..
          tostring(found) .. ', bows ' .. tostring(none))
    return finish('end')
end
)lua";

// Replaces the first occurrence of the mark and no other, so a mark used in several places needs a
// call for each, as the loops for TRAP_X and TRAP_Y make. The mark has to be present: on a failed
// find, replace gets npos as its position and throws std::out_of_range.
void PutMark(std::string& text, const std::string& mark, const std::string& value) {
    text.replace(text.find(mark), mark.size(), value);
}

// Gives the rest of the first output line that starts with "BOX: " and the prefix, or an empty
// string when there is none. The first match wins, so the order of printing matters: "trap after
// the load " also begins the later "trap after the load stung " line, and finds the right one
// because saveTrap prints before trap does.
std::string BoxLine(const std::string& out, const std::string& prefix) {
    const size_t at = out.find("BOX: " + prefix);
    if (at == std::string::npos) return "";
    // The 5 is the length of "BOX: ". With the prefix "door locked " the text starts 17 characters
    // after the match, which leaves "2".
    const size_t from = at + 5 + prefix.size();
    // On a last line without a newline, find gives npos, and the huge length that results is cut
    // by substr to the end of the output.
    return out.substr(from, out.find('\n', from) - from);
}

// The whole script plays out in the game first; then its printed lines are compared in the order
// of the stages, and the screenshots last. The stages build on one another: the key must be taken
// before the box is clicked, and the first opening must spring the trap before the second can show
// that it stays sprung.
TEST(SampleStrongbox, TheKeyFromThePileOpensItAndItsTrapSpringsOnce) {
    std::string harness = kStrongboxHarness;
    // Turns a cell of 64 pixels into a world point: 32 is the middle of the column, while the 38
    // below lands 6 pixels under the middle of the row. Column 5 would give 352 and row 5 would
    // give 358. The harness uses this one point both for the click and for the place it reports in
    // the highlighted shot.
    PutMark(harness, "BOX_X", std::to_string(SampleArea::kStrongboxColumn * 64 + 32));
    PutMark(harness, "BOX_Y", std::to_string(SampleArea::kStrongboxRow * 64 + 38));
    PutMark(harness, "PILE_X", std::to_string(SampleArea::kPileX));
    PutMark(harness, "PILE_Y", std::to_string(SampleArea::kPileY));
    // The mark stands between quotes in the Lua text, so the bare resource name goes in.
    PutMark(harness, "KEY_NAME", SampleArea::kStrongboxKey);
    while (harness.find("TRAP_X") != std::string::npos) PutMark(harness, "TRAP_X", std::to_string(SampleArea::kRoadTrapX));
    while (harness.find("TRAP_Y") != std::string::npos) PutMark(harness, "TRAP_Y", std::to_string(SampleArea::kRoadTrapY));
    test::SampleRun run;
    ASSERT_TRUE(run.Start(harness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    // Checked ahead of the single results, so that a stage which gave up fails here with its own
    // reason in the output instead of as a row of empty lines further down.
    ASSERT_EQ(out.find("BOX: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("BOX: end"), std::string::npos) << out;
    const std::string key = SampleArea::kStrongboxKey;
    // The harness joins pairs of name and number with an x and leaves out slots named "-". The key
    // is there with a count of 0, so "x0" means present; a key that was missing would not appear
    // in the text at all.
    EXPECT_EQ(BoxLine(out, "pile "), "SHAFT01x6 BOW01x1 MISC07x75 " + key + "x0") << out;
    // The variable does not exist until something sets it, hence nil here and not 0.
    EXPECT_EQ(BoxLine(out, "sprung before "), "nil") << out;
    // Pack and pile are printed on one line after the same click, so this shows the key moved: it
    // is in the pack, gone from the pile, and the other three items are untouched and in the same
    // order.
    EXPECT_EQ(BoxLine(out, "pack "), key + "x0, pile SHAFT01x6 BOW01x1 MISC07x75") << out;
    // The found trap flashes 400 ticks, the knocked door 100 (engine mode 3: it stays shut).
    const std::string found = BoxLine(out, "found ");
    // The words before the flash are compared exactly and the number apart from them, because what
    // is left of the flash depends on the frame in which the stage notices the spell.
    EXPECT_EQ(found.substr(0, found.find(" flash")), "trapped 1 detected 1") << out;
    // The 6 skips "flash " itself: "trapped 1 detected 1 flash 397" gives 397.
    const int foundFlash = std::atoi(found.substr(found.find("flash ") + 6).c_str());
    // The lower bound lies well above the knocked door's 100, so a flash of the wrong length fails
    // even though it has already run down a little.
    EXPECT_GT(foundFlash, 300) << out;
    EXPECT_LE(foundFlash, 400) << out;
    // Bit 2 of the flags is the lock. The knock stage ends as soon as that bit is clear, so a door
    // that was unlocked from the start would pass there without any spell; this line rules that
    // out.
    EXPECT_EQ(BoxLine(out, "door locked "), "2") << out;
    const std::string knocked = BoxLine(out, "knocked ");
    EXPECT_EQ(knocked.substr(0, knocked.find(" flash")), "locked 0 open 0") << out;
    const int knockFlash = std::atoi(knocked.substr(knocked.find("flash ") + 6).c_str());
    EXPECT_GT(knockFlash, 0) << out;
    EXPECT_LE(knockFlash, 100) << out;
    // The panel's four rows from its top item are joined with commas and empty rows are skipped.
    // The harness takes nothing out, so the second opening has to show the same two items.
    EXPECT_EQ(BoxLine(out, "opened 1 shows "), "Emberforged Shortsword, Draught of Mending") << out;
    EXPECT_EQ(BoxLine(out, "after 1 "), "sprung 1 floating A needle springs from the lock!") << out;
    EXPECT_EQ(BoxLine(out, "opened 2 shows "), "Emberforged Shortsword, Draught of Mending") << out;
    // The harness itself sets the variable to 0 after the first closing, so 0 here, not nil, means
    // that nothing has set it again. The floating text is forgotten at the start of each closing,
    // so "none" belongs to the second one alone.
    EXPECT_EQ(BoxLine(out, "after 2 sprung "), "0 floating none") << out;
    // The trap's dart (1d4) hits the member who opened the box, on the first opening only.
    const int dart = std::atoi(BoxLine(out, "dart 1 hurt ").c_str());
    // The hurt is the member's hit points read at the click minus those read after the closing. A
    // missing line would read as 0 through atoi and fail here.
    EXPECT_GE(dart, 1) << out;
    EXPECT_LE(dart, 4) << out;
    // The starting hit points are read afresh for each opening, so the first wound does not count
    // again: from 10 to 7 gives 3, then from 7 to 7 gives 0. Comparing text makes a missing line
    // fail, where atoi would turn it into the expected 0.
    EXPECT_EQ(BoxLine(out, "dart 2 hurt "), "0") << out;
    // The trap on the road, saved and loaded after its first sting, came back with its last trigger,
    // stung once more and was gone while she still stood on it.
    EXPECT_EQ(BoxLine(out, "trap at first "), "VMTRAPP:2") << out;
    // The number after the colon is the triggers left. The harness turns to saving as soon as it
    // reads 1, which puts the save between the two stings; the next two lines follow that 1
    // through the save and the load.
    EXPECT_EQ(BoxLine(out, "trap before the save "), "VMTRAPP:1") << out;
    EXPECT_EQ(BoxLine(out, "trap saved "), "VMTRAPP:1") << out;
    EXPECT_EQ(BoxLine(out, "trap after the load "), "VMTRAPP:1 paused false") << out;
    int stings = 0, away = 0;
    // The literal "then none" has to match before the second number is read. Had the trap still
    // been there, as in "then VMTRAPP:1", sscanf would return 1 and the test would stop here.
    ASSERT_EQ(std::sscanf(BoxLine(out, "trap after the load stung ").c_str(), "%d times, then none, member %d from it", &stings,
                          &away),
              2)
        << out;
    // Stings are counted from the load on, against hit points read again after it, so the one
    // before the save is left out. Counting goes on for 120 frames after the trap has gone, and a
    // further wound in that time would make this 2.
    EXPECT_EQ(stings, 1) << out;
    // Near enough to be still on the trap, so the stings ended because it was gone and not because
    // she had walked away.
    EXPECT_LT(away, 30) << out;
    // Loaded, she still walks where a click sends her.
    EXPECT_NE(BoxLine(out, "walked after the load to "), "") << out;
    // The bow is asked for as well to show that the count goes by item name and is not just the
    // number of things in the bag.
    EXPECT_EQ(BoxLine(out, "satchel "), "true holds 1 found true, bows 0") << out;
    const std::vector<std::filesystem::path> shots = run.Screenshots();
    // In order: the highlighted objects, the first opening's panel, the needle text, the second
    // opening's panel. Floating text after the second closing would add a fifth. The index used
    // below depends on this order.
    ASSERT_EQ(shots.size(), 4u) << out;
    // The first shot, with every object highlighted: the strongbox whose trap was found shows the
    // found-trap icon (the sample's red warning triangle), not the padlock it showed before.
    int sx = 0, sy = 0;
    // The harness prints -1 for a point that has no place on the screen, and that still parses as
    // a number.
    ASSERT_EQ(std::sscanf(BoxLine(out, "highlighted at ").c_str(), "%d,%d", &sx, &sy), 2) << out;
    const test::SShot highlighted = test::ReadShot(shots[0]);
    // Counts the pixels of exactly this colour in a window reaching 40 pixels each way from the
    // strongbox's point. There is no tolerance, so a pixel blended with its background is not
    // counted.
    const auto count = [&](int r, int g, int b) {
        int n = 0;
        // Both loops are cut to the picture, so that a point near an edge does not read outside
        // the pixels: with sy at 20 the rows run from 0 to 59.
        for (int y = std::max(0, sy - 40); y < std::min(highlighted.height, sy + 40); ++y)
            for (int x = std::max(0, sx - 40); x < std::min(highlighted.width, sx + 40); ++x) {
                // Four bytes a pixel, row after row: in a picture 640 wide, x 10 and y 2 start at
                // byte (2 * 640 + 10) * 4 = 5160. The fourth byte is not compared.
                const unsigned char* p = &highlighted.pixels[(size_t(y) * size_t(highlighted.width) + size_t(x)) * 4];
                n += p[0] == r && p[1] == g && p[2] == b;
            }
        return n;
    };
    EXPECT_GT(count(200, 60, 60), 20) << "no found-trap icon on the strongbox";
    // A single pixel of this colour anywhere in the window fails, so nothing else drawn that near
    // the strongbox may use it.
    EXPECT_EQ(count(230, 190, 60), 0) << "the padlock icon where the found trap's should be";
}

}  // namespace
