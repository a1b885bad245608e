// The keeper's speech in the running sample, headless: a new game, the hall's south door opened
// by a click, and the keeper beyond it greeting the member it now sees: the line in the message
// area under the keeper's name, floating over the keeper and drawn there; then its spoken word,
// which holds the keeper's queue while its voice plays on the wave device and lets the next action
// run once the voice has ended; last the lantern she marks against theft and hands over, which burns
// out over a rest.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screens/sample_run.h"
#include "support/temp_dir.h"
#include "support/wave_capture.h"

namespace {

constexpr const char* kKeeperHarness = R"lua(
local frames, stage, wait = 0, 'start', 0
local keeper = 'SampleKeeper'
local greeted, holding, heldFrames, playingFrames = nil, false, 0, 0
local function finish(text)
    print('KEEPER: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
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
    if wait == 30 then
        wait = 0
        if cucumber_click_world(608, 672) == nil then return finish('gave up: the door outside the view') end
        return 'greeting'
    end
end
-- The greeting: the message box's newest line and the text floating over the keeper.
function stages.greeting()
    wait = wait + 1
    local words, owner, x, y, ticks, left, top, right, bottom = cucumber_floating(keeper)
    if words == 'Welcome to the glade, Merel.' then
        -- The frame after draws it.
        if greeted == nil then greeted = wait return end
        if wait < greeted + 2 then return end
        local kx, ky = cucumber_creature(keeper)
        local id = select(11, cucumber_creature(keeper))
        -- In this engine mode the lines with a speaker go to the combat log, which the sample's
        -- message box shows: its newest line, as it is drawn.
        local box = dialogMessages[#dialogMessages]
        print('KEEPER: message area "' .. (box and box.text or '') .. '"')
        print('KEEPER: message box shows "' .. messageBoxText(2):gsub('\n', ' / ') .. '"')
        print(string.format('KEEPER: floating "%s" owned by the keeper %s, %d,%d above the keeper at %d,%d',
                            words, tostring(owner == id), x, y, kx, ky))
        -- What this engine mode draws over a creature: the line its message area puts there.
        local said, placed, ol, ot, orr, ob = cucumber_overhead()
        local x0, y0 = cucumber_screen_point(ol or 0, ot or 0)
        local x1, y1 = cucumber_screen_point(orr or 0, ob or 0)
        local sx, sy = cucumber_screen_point(kx, ky)
        print(string.format('KEEPER: drawn "%s" at %d,%d to %d,%d, keeper at %d,%d', tostring(said), x0 or -1,
                            y0 or -1, x1 or -1, y1 or -1, sx or -1, sy or -1))
        cucumber_screenshot()
        wait = 0
        return 'spoken'
    end
    if wait > 1500 then return finish('gave up: no greeting (' .. tostring(words) .. ')') end
end
-- The spoken word: while the keeper holds its action 311 its voice plays; the action after it runs
-- only once the voice has ended.
function stages.spoken()
    wait = wait + 1
    local sound, playing, channel, action, started = cucumber_voice(keeper)
    if action == 311 and started == 1 then
        if not holding then
            holding = true
            print(string.format('KEEPER: speaking %s playing %s channel %d', sound, tostring(playing), channel))
        end
        heldFrames = heldFrames + 1
        if playing then playingFrames = playingFrames + 1 end
        if cucumber_global('KEEPER_SPOKE') ~= nil then return finish('gave up: the queue ran on during the word') end
    elseif holding then
        print(string.format('KEEPER: released playing %s spoke %s held %d frames, %d of them playing',
                            tostring(playing), tostring(cucumber_global('KEEPER_SPOKE')), heldFrames, playingFrames))
        wait = 0
        return 'after'
    end
    if wait > 1500 then return finish('gave up: the keeper never spoke (action ' .. tostring(action) .. ')') end
end
-- The action after the word has run within a few frames.
function stages.after()
    wait = wait + 1
    if cucumber_global('KEEPER_SPOKE') == 1 then
        print('KEEPER: spoke 1')
        print('KEEPER: token in slot ' .. tostring(cucumber_holds(0, 'VMTOKEN')))
        wait = 0
        return 'lantern'
    end
    if wait > 300 then return finish('gave up: nothing ran after the word') end
end
-- The lantern she hands over last burns two game hours: still alight at its first hourly check,
-- spent at the check after the party has rested.
local function hour() return math.floor(Velmora_GetGameTicks() / 60 / 4500) end
local lanternChecked
function stages.lantern()
    wait = wait + 1
    if cucumber_holds(0, 'VMLAMP1') == nil then
        if wait > 300 then return finish('gave up: no lantern handed over') end
        return
    end
    if lanternChecked == nil then
        cucumber_item_hour(0)
        lanternChecked = wait
        return
    end
    if wait < lanternChecked + 3 then return end
    print(string.format('KEEPER: lantern at hour %d alight in slot %s', hour(), tostring((cucumber_holds(0, 'VMLAMP1')))))
    print(string.format('KEEPER: lantern marked %s', tostring(bit32.band(select(2, cucumber_held_item(0, 'VMLAMP1')) or 0, 2) ~= 0)))
    for _, name in ipairs({'MarshGnawer', 'BristleHound', 'ReedScavenger', 'FenWitch'}) do cucumber_set_allegiance(name, 128) end
    lanternChecked = hour()
    worldScreen:OnRestButtonClick()
    wait = 0
    return 'rested'
end
local restedAt
function stages.rested()
    wait = wait + 1
    -- The first rest dreams the hall's dream: woken, the world goes on.
    if e:GetActiveEngine() == chapterScreen then chapterScreen:OnDoneButtonClick() end
    if restedAt == nil then
        if hour() < lanternChecked + 2 then
            if wait > 900 then return finish('gave up: the party did not rest') end
            return
        end
        cucumber_item_hour(0)
        restedAt = wait
        return
    end
    if wait < restedAt + 3 then return end
    print(string.format('KEEPER: lantern at hour %d spent in slot %s, alight %s', hour(),
                        tostring((cucumber_holds(0, 'VMLAMP0'))), tostring((cucumber_holds(0, 'VMLAMP1')))))
    return finish('end')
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

bool ReadLine(const std::string& out, const char* prefix, std::string& rest) {
    const size_t at = out.find(prefix);
    if (at == std::string::npos) return false;
    const size_t begin = at + std::string(prefix).size();
    rest = out.substr(begin, out.find('\n', begin) - begin);
    return true;
}

TEST(SampleKeeperSpeech, TheGreetingShowsWithTheKeepersNameAndOverItAndTheSpokenWordHoldsItsQueue) {
    test::TempDir output;
    test::WaveCapture wave(output);
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kKeeperHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("KEEPER: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("KEEPER: end"), std::string::npos) << out;

    // The message box: the keeper's name, then the greeting with the visitor's name.
    std::string line;
    ASSERT_TRUE(ReadLine(out, "KEEPER: message area ", line)) << out;
    const size_t name = line.find("Glade Keeper"), words = line.find("Welcome to the glade, Merel.");
    EXPECT_NE(name, std::string::npos) << line;
    EXPECT_NE(words, std::string::npos) << line;
    EXPECT_LT(name, words) << line;
    ASSERT_TRUE(ReadLine(out, "KEEPER: message box shows ", line)) << out;
    EXPECT_NE(line.find("Glade Keeper"), std::string::npos) << "the message box draws the speaker\n" << line;
    EXPECT_NE(line.find("Welcome to the glade, Merel."), std::string::npos) << line;
    // Floating over the keeper, which owns it: above its feet.
    ASSERT_TRUE(ReadLine(out, "KEEPER: floating ", line)) << out;
    int x = 0, y = 0, kx = 0, ky = 0;
    char owned[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "\"Welcome to the glade, Merel.\" owned by the keeper %7[a-z], %d,%d above the "
                                        "keeper at %d,%d",
                          owned, &x, &y, &kx, &ky),
              5)
        << line;
    EXPECT_STREQ(owned, "true");
    EXPECT_EQ(x, kx);
    EXPECT_LE(y, ky);

    // The spoken word plays on the voices' channel and holds the keeper until it has ended; the
    // action behind it runs after that.
    ASSERT_TRUE(ReadLine(out, "KEEPER: speaking ", line)) << out;
    EXPECT_EQ(line, "SPCH705 playing true channel 7");
    ASSERT_TRUE(ReadLine(out, "KEEPER: released ", line)) << out;
    int held = 0, playing = 0;
    char spoke[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "playing false spoke %7s held %d frames, %d of them playing", spoke, &held,
                          &playing),
              3)
        << line;
    EXPECT_GT(playing, 0) << line;
    // Let go within a frame of the voice's end, not after the wait of a line that cannot be heard;
    // the action behind it (a game variable set) ran only then.
    EXPECT_GE(playing, held - 2) << line;
    EXPECT_NE(out.find("KEEPER: spoke 1"), std::string::npos) << out;
    // The glade token she hands over with the greeting is in the member's backpack, and the greeting
    // ran to its end around the give.
    ASSERT_TRUE(ReadLine(out, "KEEPER: token in slot ", line)) << out;
    EXPECT_NE(line, "nil") << out;
    // The lantern from her hand: alight at hour 8 (the game's first), replaced by the spent one in the same slot once
    // the rest has taken the game past its two hours.
    std::string alight, spent;
    ASSERT_TRUE(ReadLine(out, "KEEPER: lantern at hour 8 alight in slot ", alight)) << out;
    EXPECT_NE(alight, "nil") << out;
    // Her script marked it before the give (bit 0x2, which keeps it from thieves' hands); her file
    // carries it unmarked.
    EXPECT_NE(out.find("KEEPER: lantern marked true\n"), std::string::npos) << out;
    const size_t spentAt = out.find(" spent in slot ");
    ASSERT_NE(spentAt, std::string::npos) << out;
    spent = out.substr(spentAt + 15, out.find('\n', spentAt) - spentAt - 15);
    EXPECT_EQ(spent, alight + ", alight nil") << out;

    // The picture: the greeting's words drawn in the speaker's text colour (0xD7C8A0, blue-grey)
    // just above the keeper.
    ASSERT_TRUE(ReadLine(out, "KEEPER: drawn ", line)) << out;
    int left = 0, top = 0, right = 0, bottom = 0, sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "\"Welcome to the glade, Merel.\" at %d,%d to %d,%d, keeper at %d,%d", &left,
                          &top, &right, &bottom, &sx, &sy),
              6)
        << line;
    ASSERT_GT(right, left) << line;
    ASSERT_GT(bottom, top) << line;
    EXPECT_LE(left, sx);
    EXPECT_GE(right, sx);
    EXPECT_LT(bottom, sy) << "the words stand above the keeper's feet";
    EXPECT_LT(sy - bottom, 200) << "and near them";
    const auto shots = run.Screenshots();
    ASSERT_EQ(shots.size(), 1u);
    const test::SShot shot = test::ReadShot(shots[0]);
    ASSERT_GT(shot.width, 0);
    int inked = 0;
    for (int py = std::max(0, top); py < std::min(shot.height, bottom); ++py)
        for (int px = std::max(0, left); px < std::min(shot.width, right); ++px) {
            const unsigned char* p = &shot.pixels[(size_t(py) * size_t(shot.width) + size_t(px)) * 4];
            if (std::abs(p[0] - 0xA0) < 24 && std::abs(p[1] - 0xC8) < 24 && std::abs(p[2] - 0xD7) < 24) ++inked;
        }
    EXPECT_GT(inked, 20) << shots[0] << ": the greeting's words are not drawn over the keeper";
}

}  // namespace
