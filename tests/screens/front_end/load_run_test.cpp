// The real executable in a copy of the sample installation, headless, with two saved games in its
// home: the start menu's load button opens the load menu, whose List shows both saves as rows with
// their play time, newest first; a click chooses the first row, the arrow keys move the choice
// and Load loads it, into the world with that save's area, party and gold. There the member opens the south door and the
// strongbox is emptied; saved and loaded again, the door stands open and the strongbox is empty.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/saves/game_file_layout.h"
#include "screens/sample_run.h"
#include "writers/game_file_writer.h"
#include "writers/sample_area.h"

namespace {

namespace fs = std::filesystem;

// One saved game as the test needs it. The fields that differ between the two saves are the ones
// the output is checked for later, so each pair of values has to stay distinct or the checks could
// no longer tell which save was loaded.
struct SSavedGame {
    // The save's directory under the save folder. The load menu shows the part after the dash as
    // the row's name, and the number before it settles the order when both files are written
    // within one second.
    const char* folder;
    // Goes only into the character record's name; the creature reference in GameFileOf is fixed
    // and does not follow it.
    const char* member;
    uint32_t gameSeconds;
    int32_t gold;
    // GameFileOf subtracts 400 from x and 300 from y into unsigned 16-bit fields, so smaller
    // values would wrap round to a huge view position.
    uint16_t x, y;
};

// One member in the sample area, standing where the save left it; a game hour is 300 seconds.
constexpr SSavedGame kHall{"000000001-Hall at Dawn", "Orlen", 300 + 100, 84, 640, 470};
// 900 seconds at 300 to the hour is the 3h 00m expected on the second row. The harness ends its
// key presses on this save, so its gold and position are what the loaded world must report.
constexpr SSavedGame kMeadow{"000000002-South Meadow", "Orlen", 3 * 300, 131, 608, 800};

// Builds the bytes of a game file in memory: a creature image for the one member, wrapped in a
// character record, placed in a layout whose header carries the time, gold and area. Only the
// values taken from the save differ between calls.
std::string GameFileOf(const SSavedGame& save) {
    SCreatureFile member;
    member.Name(0xFFFFFFFF).HitPoints(12, 12).Animation(SampleArea::kAnimationId).Level(1, 12);
    member.Identity(2, 1, 1, 2, 0, 1, 0x11).Portraits("SMPLEMBM", "SMPLEMBL");
    // A reference into the member's header, so everything set through it ends up in the creature
    // image written further down.
    CCreatureBaseStats& stats = member.m_header.m_storedStats;
    stats.m_nItemSlotCount = 38;
    stats.m_nEffectVersion = 1;
    stats.m_nFacingTestValue = 4;
    stats.m_nNumberOfAttacks = 1;
    stats.m_nSTR = stats.m_nINT = stats.m_nWIS = stats.m_nDEX = stats.m_nCHR = 12;
    const uint8_t colors[7] = {210, 116, 128, 68, 118, 210, 164};
    // Copies all seven entries, so the destination must hold at least seven.
    std::copy(std::begin(colors), std::end(colors), stats.m_colors);

    gamefile::CGameFileLayout layout;
    layout.m_header.m_nGameSeconds = save.gameSeconds;
    layout.m_header.m_nPartyGold = save.gold;
    // The header's two areas and the character's own area below all name the same area, which is
    // also the one the harness expects to find the member in after loading.
    layout.m_header.m_worldMapArea = CResourceName("SAMPLE");
    layout.m_header.m_visibleArea = CResourceName("SAMPLE");
    gamefile::SCharacter c;
    // A reference into c, so the record must be filled before c is moved into the party.
    gamefile::SCharacterRecord& r = c.m_record;
    r.m_wFlags = gamefile::kCharacterSelected;
    r.m_wPortraitSlot = 0;
    r.SetCreatureResRef("*ORLEN");
    r.m_area = CResourceName("SAMPLE");
    r.m_nX = save.x;
    r.m_nY = save.y;
    // For the meadow save this gives a view corner of 208, 500 for a member at 608, 800.
    r.m_nViewX = uint16_t(save.x - 400);
    r.m_nViewY = uint16_t(save.y - 300);
    r.SetName(save.member);
    r.m_statistics.m_bInParty = 1;
    // The creature travels inside the game file itself, so the saves need no separate creature
    // file beside them.
    c.m_creatureData = WriteCreatureFileImage(member);
    layout.m_party.push_back(std::move(c));
    const std::vector<uint8_t> image = WriteGameFile(layout);
    // Built from the iterator range rather than a C string, because the image may hold zero bytes
    // and would be cut short at the first one.
    return std::string(image.begin(), image.end());
}

// A stage returns the name of the next one, or nothing to be called again. They share the counter
// wait, so a stage that counts sets it back to 0 before handing on, except walk: its 14 steps
// leave wait at 15, and running reports on its 25th call. In walk a key's result is printed by the
// step after its release. In optionSteps a step returning false is retried, while true or no value
// moves on; more than 600 calls on one step gives up. The printed lines are matched word for word
// by the test below.
constexpr const char* kLoadHarness = R"lua(
local run = SampleStages('LOAD', 3000)
local stages, finish, wait = run.stages, run.finish, 0
local keys = { 'down', 'down', 'return' }
function stages.start()
    if run.frames > 3 and NewGameStarted() then
        startEngine:OnLoadGameButtonClick()
        return 'rows'
    end
end
function stages.rows()
    if Velmora_IsMenuOnStack('LOAD') == nil then return end
    wait = wait + 1
    if wait < 4 then return end
    wait = 0
    local tops = ((listMetaInfo or {}).loadList or {}).rowPosY or {}
    for i, save in ipairs(sortedSaves) do
        print('LOAD: row ' .. i .. ' at ' .. tostring(tops[i]) .. ': ' .. save.slotName .. ' | ' .. save.time)
    end
    cucumber_screenshot()
    return 'walk'
end
-- The player's hand: a press on the middle of the second row's text, a frame drawn, the release;
-- then Up and Down, each down on one frame and up on the next; then a click on Load's face. After
-- each the chosen save and the time the screen shows for it.
local function rowPoint(row)
    local x, y, w = Velmora_GetAreaScreen('loadList')
    return x + math.floor(w / 4), y + (row - 1) * 28 + 14
end
local function chosen(what)
    print(string.format('LOAD: %s chose %s, showing %s', what, tostring(selectedSave), loadChosenDetail('time')))
end
local function key(name, after)
    return function() if after then chosen(after) end cucumber_key(name, 'press') end, function() cucumber_key(name, 'release') end
end
local steps = {
    function() local x, y = rowPoint(1) cucumber_pointer_screen(x, y, 'move') end,
    function() local x, y = rowPoint(1) cucumber_pointer_screen(x, y, 'press') end,
    function() end,
    function() local x, y = rowPoint(1) cucumber_pointer_screen(x, y, 'release') end,
    function() chosen('the click') cucumber_screenshot() end,
}
for _, k in ipairs({ { 'down' }, { 'up', 'down' }, { 'down', 'up' } }) do
    local press, release = key(k[1], k[2])
    steps[#steps + 1] = press
    steps[#steps + 1] = release
end
local function loadButton(what)
    return function()
        local x, y, w, h = Velmora_GetAreaScreen('loadLoadButton')
        cucumber_pointer_screen(x + math.floor(w / 2), y + math.floor(h / 2), what)
    end
end
steps[#steps + 1] = function() chosen('down again') loadButton('move')() end
steps[#steps + 1] = loadButton('press')
steps[#steps + 1] = loadButton('release')
function stages.walk()
    wait = wait + 1
    local step = steps[wait]
    if step == nil then return 'loaded' end
    step()
end
local loadedTicks
function stages.loaded()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    local x, y, _, area = cucumber_member(0)
    local count, gold = cucumber_party()
    print('LOAD: world ' .. cucumber_area() .. ', ' .. count .. ' member at ' .. tostring(x) .. ' ' .. tostring(y) ..
          ' in ' .. tostring(area) .. ', gold ' .. gold)
    loadedTicks = Velmora_GetGameTicks()
    return 'running'
end
-- The loaded world runs: its clock goes on, and nothing says it is paused.
function stages.running()
    wait = wait + 1
    if wait < 40 then return end
    wait = 0
    print(string.format('LOAD: after the load the clock %s, paused %s, pause text %s',
                        Velmora_GetGameTicks() > loadedTicks and 'runs' or 'stands', tostring(worldScreen:CheckIfPaused()),
                        tostring((cucumber_pause_text()))))
    return 'door'
end
-- The south door opened and the strongbox emptied (the member of this save does not walk to them);
-- saved and loaded again, the hall is as it was left.
local function contents(...)
    local out, list = {}, { ... }
    for i = 1, #list, 2 do out[#out + 1] = list[i] .. 'x' .. list[i + 1] end
    return #out > 0 and table.concat(out, ' ') or 'nothing'
end
local function doorOpen() return cucumber_door('SampleSouthDoor') % 2 end
local function saveNamed(title)
    saveScreen:RefreshGameSlots()
    for _, save in ipairs((gameSaves or {}).files or {}) do
        if save.slotName == title then return save end
    end
end
function stages.door()
    wait = wait + 1
    if wait < 10 then return end
    wait = 0
    print('LOAD: strongbox held ' .. contents(cucumber_container('SampleStrongbox')) .. ', door open ' .. doorOpen())
    cucumber_open_door('SampleSouthDoor')
    while cucumber_container('SampleStrongbox') ~= nil do cucumber_container('SampleStrongbox', true) end
    print('LOAD: door open ' .. doorOpen() .. ', strongbox left with ' .. contents(cucumber_container('SampleStrongbox')))
    saveScreen:RefreshGameSlots()
    saveScreen:SaveGame(#((gameSaves or {}).files or {}), 'Left Hall')
    local save = saveNamed('Left Hall')
    if save == nil then return finish('gave up: no save') end
    loadScreen:LoadGame(save.fileName)
    return 'back'
end
function stages.back()
    if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return end
    wait = wait + 1
    if wait < 3 then return end
    wait = 0
    print('LOAD: back in ' .. cucumber_area() .. ': door open ' .. doorOpen() .. ', strongbox ' ..
          contents(cucumber_container('SampleStrongbox')))
    return 'options'
end
-- The options menu's Load: 'o', a click on its Load, a click on the first row and on Load; the
-- world it brings back runs too.
local function clickItem(name)
    local x, y, w, h = Velmora_GetAreaScreen(name)
    if x == nil then return false end
    x, y = x + math.floor(w / 2), y + math.floor(h / 2)
    cucumber_pointer_screen(x, y, 'move')
    cucumber_pointer_screen(x, y, 'press')
    cucumber_pointer_screen(x, y, 'release')
    return true
end
local optionSteps = {
    function() cucumber_key('o', 'press') end,
    function() cucumber_key('o', 'release') end,
    function() return Velmora_IsMenuOnStack('ESC_MENU') ~= nil and clickItem('escMenuLoad') end,
    function() return Velmora_IsMenuOnStack('LOAD') ~= nil end,
    function() local x, y = rowPoint(1) cucumber_pointer_screen(x, y, 'move') cucumber_pointer_screen(x, y, 'press') return true end,
    function() local x, y = rowPoint(1) cucumber_pointer_screen(x, y, 'release') return true end,
    function() return selectedSave == 1 and clickItem('loadLoadButton') end,
    function()
        if e:GetActiveEngine() ~= worldScreen or cucumber_area() == nil then return false end
        loadedTicks = Velmora_GetGameTicks()
        return true
    end,
}
local optionStep = 1
function stages.options()
    wait = wait + 1
    if wait > 600 then return finish('gave up: options step ' .. optionStep) end
    local step = optionSteps[optionStep]
    if step == nil then
        if wait < 40 then return end
        print(string.format('LOAD: after the options load the clock %s, paused %s', Velmora_GetGameTicks() > loadedTicks and 'runs' or 'stands',
                            tostring(worldScreen:CheckIfPaused())))
        return finish('done')
    end
    if step() ~= false then optionStep, wait = optionStep + 1, 0 end
end
)lua";

// Writes both saves, runs the executable with the harness to its end, then judges the run from
// outside: first its exit, then the lines it printed in the order of the stages, last the two
// screenshots.
TEST(LoadRun, TheLoadMenuListsTheSavesAndTheKeysLoadOne) {
    test::SampleRun run;
    // The list puts the newest game file first and, within a second, the lower name first: the
    // meadow's save written before the hall's is second either way.
    const fs::path saves = fs::path(run.Home().path()) / "Documents" / "Velmora Sample" / "save";
    // Each with a save set that stores nothing: the hall as the installation has it.
    for (const SSavedGame& save : {kMeadow, kHall}) {
        // The assertion ends the test if a file cannot be written, before any process is started.
        ASSERT_TRUE(test::WriteFile((saves / save.folder / "VASTEL.GAM").string(), GameFileOf(save)));
        ASSERT_TRUE(test::WriteFile((saves / save.folder / "VASTEL.SAV").string(), "SAV V1.0"));
    }
    // Both saves must be on disk by now, as the harness opens the load menu within the first
    // frames and lists them once.
    ASSERT_TRUE(run.Start(kLoadHarness));
    const int status = run.Wait();
    const std::string& out = run.Output();
    // The exit code below means something only if the process ended by itself; one killed by a
    // signal stops here. The whole output is attached to each check so that a failure shows how
    // far the stages came.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // Rows of 28 pixels, each with its play time: game time less the member's joining.
    EXPECT_NE(out.find("LPRINT: LOAD: row 1 at 0: Hall at Dawn | 1h 20m\n"), std::string::npos) << out;
    // The top of 28 is one row height below the first row's 0.
    EXPECT_NE(out.find("LPRINT: LOAD: row 2 at 28: South Meadow | 3h 00m\n"), std::string::npos) << out;
    // The harness does save a third game, but only after it has listed the rows, so two is the
    // full count here.
    EXPECT_EQ(out.find("LPRINT: LOAD: row 3"), std::string::npos) << out;
    // A click on a row chooses it, whatever frames are drawn between press and release; the arrow
    // keys move the choice, and Load loads the chosen save, the meadow's.
    EXPECT_NE(out.find("LPRINT: LOAD: the click chose 1, showing 1h 20m\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LPRINT: LOAD: down chose 2, showing 3h 00m\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LPRINT: LOAD: up chose 1, showing 1h 20m\n"), std::string::npos) << out;
    // Worded differently from the first press, so that line cannot satisfy this check if the
    // second press does nothing.
    EXPECT_NE(out.find("LPRINT: LOAD: down again chose 2, showing 3h 00m\n"), std::string::npos) << out;
    // The hall's save would have given 640 470 and gold 84, so this line proves that the choice
    // made by the keys was the one loaded.
    EXPECT_NE(out.find("LPRINT: LOAD: world SAMPLE, 1 member at 608 800 in SAMPLE, gold 131\n"), std::string::npos) << out;
    // The clock is compared with the ticks taken when the loaded world was first seen.
    EXPECT_NE(out.find("LPRINT: LOAD: after the load the clock runs, paused false, pause text nil\n"), std::string::npos) << out;
    // What the player changed comes back with the saved game.
    EXPECT_NE(out.find("LPRINT: LOAD: strongbox held EDGE01x1 TONIC01x1, door open 0\n"), std::string::npos) << out;
    // An emptied strongbox returns nil, which the harness prints as nothing.
    EXPECT_NE(out.find("LPRINT: LOAD: door open 1, strongbox left with nothing\n"), std::string::npos) << out;
    EXPECT_NE(out.find("LPRINT: LOAD: back in SAMPLE: door open 1, strongbox nothing\n"), std::string::npos) << out;
    // The harness takes the starting ticks anew for this load, so the earlier load's running clock
    // does not count.
    EXPECT_NE(out.find("LPRINT: LOAD: after the options load the clock runs, paused false\n"), std::string::npos) << out;
    // Missing whenever a stage gave up, since finish is then called with the reason instead.
    EXPECT_NE(out.find("LPRINT: LOAD: done"), std::string::npos) << out;
    EXPECT_EQ(out.find("CUCUMBER:"), std::string::npos) << out;

    // The rows' names are drawn inside the List; below the last row it shows only its fill.
    const std::vector<fs::path> shots = run.Screenshots();
    // One is taken when the rows are listed and one after the click. Both show the load menu, so
    // the same checks fit each.
    ASSERT_EQ(shots.size(), 2u) << out;
    for (const fs::path& path : shots) {
        const test::SShot shot = test::ReadShot(path);
        ASSERT_GT(shot.width, 0) << path;
        // The positions below are given on a 1024 by 768 screen and scaled to the shot's real
        // size: in a shot 2048 wide, 72 becomes 144.
        const double x = shot.width / 1024.0, y = shot.height / 768.0;
        // Takes 50 samples, 6 apart, along the middle of a 28 pixel row and keeps the brightest.
        // Many samples fall between letters, so one that hits a stroke is enough.
        const auto textIn = [&](int left, int top) {
            double brightest = 0;
            for (int cx = left; cx < left + 300; cx += 6)
                brightest = std::max(brightest, test::Brightness(shot, int(cx * x), int((top + 14) * y), 2));
            return brightest;
        };
        EXPECT_GT(textIn(72, 100), 300) << path;
        // The second row begins at 100 + 28.
        EXPECT_GT(textIn(72, 128), 300) << path;
        // Two rows end at 156, so a sample line at 314 lies well below them. The gap between 150
        // and 300 keeps fill and text clearly apart.
        EXPECT_LT(textIn(72, 300), 150) << path;
    }
}

}  // namespace
