// The sample's scenery through the real executable, headless: after a new game the lamplighter
// stands in the hall's north-east corner, the hall torch flickers, the glade's spawn point has made
// its hares unseen, the east gate follows the area's lever, and the thistlecat sets off from the
// hall's north-west corner to its first spot; with the view scrolled down to the meadow's southern
// edge the brindlewing flies across it. The engine's own screenshots show each where it is and no
// longer where it was. With the clock set to ten at night the glade's flash and then its wisp come
// in the hall's middle; the wisp's shout has the keeper call up a creature of her own look.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screens/sample_run.h"
#include "support/wave_capture.h"
#include "writers/sample_area.h"

namespace {

// Each stage prints "SCENERY:" lines the test reads.
constexpr const char* kSceneryHarness = R"lua(
local frames, stage, wait = 0, 'start', 0
local function finish(text)
    print('SCENERY: ' .. text)
    Velmora_ShutdownGame()
    stage = 'done'
end
-- The creature's world point and window pixel, printed under a label.
local function report(label, name)
    local x, y, _, _, action, sequence = cucumber_creature(name)
    if x == nil then return nil end
    local sx, sy = cucumber_screen_point(x, y)
    print(string.format('SCENERY: %s %s at %d,%d action %d sequence %d screen %d,%d', label, name, x, y, action,
                        sequence, sx or -1, sy or -1))
    return x, y, sx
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
    if wait == 20 then
        if report('hall', 'Lamplighter') == nil or report('hall', 'Thistlecat') == nil then
            return finish('gave up: no scenery creatures')
        end
        print('SCENERY: shot hall')
        cucumber_screenshot()
        wait = 0
        return 'torch'
    end
end
-- The hall torch in two shots a few frames apart.
local torchFrame
function stages.torch()
    wait = wait + 1
    if wait == 3 or wait == 10 then
        local kind, frame, playing, x, y = cucumber_scenery('HallTorch')
        if kind ~= 'animation' then return finish('gave up: no hall torch') end
        local sx, sy = cucumber_screen_point(x, y)
        print(string.format('SCENERY: torch frame %d playing %s at %d,%d screen %d,%d', frame, tostring(playing), x, y,
                            sx or -1, sy or -1))
        print('SCENERY: shot torch')
        cucumber_screenshot()
        if wait == 10 then
            wait = 0
            return 'spawn'
        end
    end
end
-- The glade's spawn point makes its hares unseen while the party is near.
function stages.spawn()
    wait = wait + 1
    local count, x, y = cucumber_made_from('SMPLHARE')
    if count ~= nil and count > 0 then
        local mx, my = cucumber_member(0)
        local _, seen = cucumber_sight(x, y, 0)
        local kind, resting, enabled = cucumber_scenery('GladeSpawn')
        print(string.format('SCENERY: hare at %d,%d seen %s member at %d,%d resting %s count %d', x, y,
                            tostring(seen), mx, my, tostring(resting), count))
        wait = 0
        return 'gate'
    end
    if wait > 300 then return finish('gave up: no glade hare') end
end
-- The east gate follows the area's lever.
local function gate(label)
    local kind, second, tile, closedSolid, openSolid = cucumber_scenery('GladeGate')
    if kind ~= 'tiled' then return nil end
    print(string.format('SCENERY: gate %s second %s tile %d closed cells %s open cells %s', label, tostring(second),
                        tile, tostring(closedSolid), tostring(openSolid)))
    return second
end
local gateStep = 0
function stages.gate()
    wait = wait + 1
    if gateStep == 0 then
        if gate('start') == nil then return finish('gave up: no gate') end
        cucumber_area_variable('SAMPLE_LEVER', 1)
        gateStep, wait = 1, 0
    elseif gateStep == 1 then
        local _, second = cucumber_scenery('GladeGate')
        if not second and wait > 2 then
            gate('opened')
            cucumber_area_variable('SAMPLE_LEVER', 0)
            gateStep, wait = 2, 0
        end
    elseif gateStep == 2 then
        local _, second = cucumber_scenery('GladeGate')
        if second and wait > 2 then
            gate('closed')
            wait = 0
            return 'cat'
        end
    end
    if wait > 400 then return finish('gave up: the gate never followed the lever') end
end
-- The thistlecat pads east to its first spot.
function stages.cat()
    wait = wait + 1
    local x = cucumber_creature('Thistlecat')
    if x ~= nil and x >= 525 then
        report('moved', 'Thistlecat')
        report('moved', 'Lamplighter')
        print('SCENERY: shot moved')
        cucumber_screenshot()
        wait = 0
        return 'night'
    end
    if wait > 1500 then return finish('gave up: the thistlecat never reached its spot') end
end
-- At ten at night the glade calls its wisp into the hall's middle: first its flash, then the wisp,
-- which the area's name table finds by its script name.
local flashSeen, hiddenSeen, shownAt = false, nil, nil
function stages.night()
    wait = wait + 1
    if wait == 1 and not flashSeen then
        cucumber_clock(22, 5)
        return
    end
    if not flashSeen then
        for _, cell in ipairs(cucumber_visual_cells() or {}) do
            if cell[1] == 'SPDIMNDR' then
                local sx, sy = cucumber_screen_point(cell[2], cell[3])
                print(string.format('SCENERY: flash at %d,%d screen %d,%d', cell[2], cell[3], sx or -1, sy or -1))
                print('SCENERY: shot flash')
                cucumber_screenshot()
                flashSeen, wait = true, 0
                return
            end
        end
        if wait > 300 then return finish('gave up: no arrival flash') end
        return
    end
    -- The arrival marks keep the wisp undrawn and still while the flash plays; once they are gone
    -- it shows.
    local hidden = cucumber_stat('SampleWisp', 150)
    if hiddenSeen == nil and hidden == 1 then hiddenSeen = wait end
    if shownAt == nil and hiddenSeen ~= nil and hidden == 0 then shownAt = wait end
    if shownAt == nil then
        if wait > 600 then return finish('gave up: the wisp never showed after its flash') end
        return
    end
    -- Shown, it is drawn once the party has seen it: its first sight check after the marks let it
    -- go comes on its own turn of every eight ticks (sixteen for a creature updated every other
    -- tick), which its object id sets.
    if wait == shownAt + 17 then
        print(string.format('SCENERY: wisp hidden at %s shown at %d', tostring(hiddenSeen), shownAt))
        if report('night', 'SampleWisp') == nil then return finish('gave up: no wisp by its script name') end
        -- The glade answers the wisp with the battle song; nothing but its own words floats over it.
        local song = cucumber_sound()
        local words = cucumber_floating('SampleWisp')
        print(string.format('SCENERY: wisp song %d words %s', song or -1, tostring(words)))
        print('SCENERY: shot wisp')
        cucumber_screenshot()
        wait = 0
        return 'scroll'
    end
end
-- The view scrolls down by the down arrow held until it stops at the area's bottom edge.
local lastTop, steady = nil, 0
function stages.scroll()
    wait = wait + 1
    if wait == 1 then cucumber_key('down', 'press') end
    local top = select(9, cucumber_view())
    if top == lastTop then steady = steady + 1 else steady = 0 end
    lastTop = top
    if wait > 3 and steady >= 10 then
        cucumber_key('down', 'release')
        wait = 0
        return 'bird'
    end
    if wait > 600 then return finish('gave up: the view never stopped scrolling') end
end
-- Two shots of the brindlewing in flight, forty frames apart.
local firstX
function stages.bird()
    wait = wait + 1
    local x, y = cucumber_creature('Brindlewing')
    if x == nil then return finish('gave up: no brindlewing') end
    local sx = cucumber_screen_point(x, y)
    if firstX == nil and sx ~= nil and x > 300 and x < 900 then
        firstX = x
        report('flying', 'Brindlewing')
        print('SCENERY: shot flying')
        cucumber_screenshot()
        wait = 0
    elseif firstX ~= nil and wait == 40 then
        report('flown', 'Brindlewing')
        print('SCENERY: shot flown')
        cucumber_screenshot()
    elseif firstX ~= nil and wait == 43 then
        wait = 0
        return 'echo'
    end
    if firstX == nil and wait > 3000 then return finish('gave up: the brindlewing never crossed the view') end
end
-- The keeper heard the wisp's shout and called up her likeness. Out of the view she runs her script
-- every third update and then on her own turn of sixteen passes, which her object id sets: the
-- likeness comes when that turn does.
function stages.echo()
    wait = wait + 1
    if cucumber_creature('KeeperEcho') == nil then
        if wait > 900 then return finish('gave up: the keeper never called up her likeness') end
        return
    end
    local kx, ky = cucumber_creature('SampleKeeper')
    local ex, ey = cucumber_creature('KeeperEcho')
    local body = select(9, cucumber_creature('KeeperEcho'))
    local keeperBody = select(9, cucumber_creature('SampleKeeper'))
    print(string.format('SCENERY: echo at %d,%d keeper at %d,%d body %s keeper body %s shouted %s after %d frames', ex or -1,
                        ey or -1, kx or -1, ky or -1, tostring(body), tostring(keeperBody),
                        tostring((cucumber_global('WISP_SHOUTED'))), wait))
    wait = 0
    return 'bagStore'
end
-- The lamplighter's store and the member's satchel: her fourth reply opens the store, the chooser's
-- buy and sell button its panel; the satchel marked among the goods, its button opens the bag in
-- the goods' place, and the same place closes it again.
local function click(name)
    local item = Velmora_FindUIItemByName(name)
    if item ~= nil then Velmora_ClickItem(item) end
    return item ~= nil
end
local function goods()
    local names = {}
    for _, entry in ipairs(store and store.groupItems or {}) do names[#names + 1] = entry.item and entry.item.res or '?' end
    return table.concat(names, ' ')
end
local bagStep = 'talk'
function stages.bagStore()
    wait = wait + 1
    if wait > 600 then return finish('gave up: the satchel on the buy and sell panel, at ' .. bagStep) end
    if bagStep == 'talk' then
        if cucumber_give(0, 'SATCHL01') == nil or not cucumber_talk('Lamplighter') then return finish('gave up: no talk with the lamplighter') end
        bagStep = 'reply'
    elseif bagStep == 'reply' then
        if dialogReplyText(4) ~= '' and click('dialogReply4') then bagStep = 'chooser' end
    elseif bagStep == 'chooser' then
        if Velmora_IsMenuOnStack('STORE_CHOOSER') ~= nil and click('storeChooser' .. storeScreen:GetPanelButtonId(2)) then bagStep = 'panel' end
    elseif bagStep == 'panel' then
        if Velmora_IsMenuOnStack('STORE_BUYSELL') == nil then return end
        for row, entry in ipairs(store and store.groupItems or {}) do
            if entry.item and entry.item.res == 'SATCHL01' then
                storeScreen:SelectGroupItem(row - 1, true)
                print('SCENERY: bag goods ' .. goods())
                bagStep = 'open'
                return
            end
        end
    elseif bagStep == 'open' then
        -- A click's action runs with the next frame.
        click('storeOpenBag')
        bagStep = 'opened'
    elseif bagStep == 'opened' then
        print(string.format('SCENERY: bag opened %s contents %s', tostring(storeScreen:IsCloseBagButtonClickable()), goods()))
        click('storeCloseBag')
        bagStep = 'closed'
    elseif bagStep == 'closed' then
        print(string.format('SCENERY: bag closed %s goods %s', tostring(not storeScreen:IsCloseBagButtonClickable()), goods()))
        click('storeDone')
        return finish('end')
    end
end
function tick_cucumber()
    frames = frames + 1
    if frames > 12000 then return finish('gave up in stage ' .. stage) end
    local step = stages[stage]
    if step == nil then return end
    local nextStage = step()
    if nextStage ~= nil then stage = nextStage end
end
)lua";

struct SSeen {
    int x = 0, y = 0, action = 0, sequence = 0, sx = -1, sy = -1;
};

SSeen Find(const std::string& out, const std::string& label, const char* name) {
    SSeen s;
    const std::string key = "SCENERY: " + label + " " + name + " at ";
    const size_t at = out.find(key);
    if (at == std::string::npos) return s;
    std::sscanf(out.c_str() + at + key.size(), "%d,%d action %d sequence %d screen %d,%d", &s.x, &s.y, &s.action,
                &s.sequence, &s.sx, &s.sy);
    return s;
}

TEST(SampleScenery, TheLamplighterStandsTheThistlecatWandersTheWispComesAtNightAndTheBrindlewingFlies) {
    // A sound device (OpenAL Soft's wave driver at a low rate), so that the mixer plays the songs.
    test::TempDir sound;
    test::WaveCapture wave(sound, 8000);
    test::SampleRun run;
    ASSERT_TRUE(run.Start(kSceneryHarness, {std::string("ALSOFT_CONF=") + getenv("ALSOFT_CONF")}));
    const int status = run.Wait();
    const std::string& out = run.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("SCENERY: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("SCENERY: end"), std::string::npos) << out;

    const SSeen lamp = Find(out, "hall", "Lamplighter"), lampLater = Find(out, "moved", "Lamplighter");
    EXPECT_EQ(lamp.x, SampleArea::kLamplighterX);
    EXPECT_EQ(lamp.y, SampleArea::kLamplighterY);
    EXPECT_EQ(lampLater.x, lamp.x) << "the lamplighter walked";
    const SSeen cat = Find(out, "hall", "Thistlecat"), moved = Find(out, "moved", "Thistlecat");
    const SSeen flying = Find(out, "flying", "Brindlewing"), flown = Find(out, "flown", "Brindlewing");
    ASSERT_GE(lamp.sx, 0) << out;
    ASSERT_GE(cat.sx, 0) << out;
    ASSERT_GE(moved.sx, 0) << out;
    ASSERT_GE(flying.sx, 0) << out;
    EXPECT_GT(moved.x, cat.x + 150);
    EXPECT_GT(std::abs(flown.x - flying.x), 20) << "the brindlewing hangs still";
    EXPECT_NEAR(flying.y, SampleArea::kBrindlewingY, 24);

    // The satchel on the lamplighter's buy and sell panel: its button opens the bag in the goods'
    // place (the scroll and the warden's token it holds), and closing it brings the goods back.
    EXPECT_NE(out.find("SCENERY: bag opened true contents KINDLE01 WARDTOKN\n"), std::string::npos) << out;
    const size_t bagGoods = out.find("SCENERY: bag goods ");
    ASSERT_NE(bagGoods, std::string::npos) << out;
    const std::string goods = out.substr(bagGoods + 19, out.find('\n', bagGoods) - bagGoods - 19);
    EXPECT_NE(goods.find("SATCHL01"), std::string::npos) << goods;
    EXPECT_NE(out.find("SCENERY: bag closed true goods " + goods + "\n"), std::string::npos) << out;
    // The store's panels draw their texts with the store screen's font (BOOKMANI in engine mode
    // 3): the font takes its first sizes once the store is open.
    const size_t storeOpened = out.find("SCENERY: echo at ");
    ASSERT_NE(storeOpened, std::string::npos) << out;
    EXPECT_NE(out.find(" for font BOOKMANI", storeOpened), std::string::npos) << "the store drew without its font\n" << out;
    // The arrival marks hid the wisp while its flash played, and let it show afterwards.
    EXPECT_NE(out.find("SCENERY: wisp hidden at "), std::string::npos) << out;
    EXPECT_EQ(out.find("SCENERY: wisp hidden at nil"), std::string::npos) << "never hidden on arrival\n" << out;
    // The wisp's battle song (the hall's battle slot holds song 3) plays while it is about, and no
    // unimplemented effect's line floats over it.
    int song = -1;
    const size_t wispSong = out.find("SCENERY: wisp song ");
    ASSERT_NE(wispSong, std::string::npos) << out;
    ASSERT_EQ(std::sscanf(out.c_str() + wispSong, "SCENERY: wisp song %d", &song), 1);
    EXPECT_EQ(song, 3) << out;
    EXPECT_EQ(out.find("SCENERY: wisp song 3 words Effect: "), std::string::npos) << out;
    EXPECT_EQ(out.find("Effect: 271 unimplemented"), std::string::npos) << out;

    const auto shots = run.Screenshots();
    ASSERT_EQ(shots.size(), 8u) << run.Home().path() << "\n" << out;
    const test::SShot hall = test::ReadShot(shots[0]), later = test::ReadShot(shots[3]);
    const test::SShot bird = test::ReadShot(shots[6]), birdLater = test::ReadShot(shots[7]);

    // The flash at the hall's middle, bright over the floor while it plays and gone once the wisp
    // stands there; the wisp is found by its script name and drawn where the flash was.
    int fx = 0, fy = 0, fsx = -1, fsy = -1;
    const size_t flashLine = out.find("SCENERY: flash at ");
    ASSERT_NE(flashLine, std::string::npos) << out;
    std::sscanf(out.c_str() + flashLine, "SCENERY: flash at %d,%d screen %d,%d", &fx, &fy, &fsx, &fsy);
    EXPECT_EQ(fx, SampleArea::kWispX);
    EXPECT_EQ(fy, SampleArea::kWispY);
    const SSeen wisp = Find(out, "night", SampleArea::kWispScriptName);
    EXPECT_NEAR(wisp.x, SampleArea::kWispX, 32) << out;
    EXPECT_NEAR(wisp.y, SampleArea::kWispY, 24) << out;
    ASSERT_GE(fsx, 0) << out;
    ASSERT_GE(wisp.sx, 0) << out;
    // The wisp's shout reached the keeper, who called up a creature of her look beside her.
    int ex = 0, ey = 0, kx = 0, ky = 0;
    char body[16] = {}, keeperBody[16] = {};
    const size_t echo = out.find("SCENERY: echo at ");
    ASSERT_NE(echo, std::string::npos) << out;
    std::sscanf(out.c_str() + echo, "SCENERY: echo at %d,%d keeper at %d,%d body %15s keeper body %15s", &ex, &ey, &kx,
                &ky, body, keeperBody);
    EXPECT_LT(std::abs(ex - kx) + std::abs(ey - ky), 96) << out;
    EXPECT_GE(std::strlen(keeperBody), 4u) << out;
    EXPECT_EQ(std::string(body).substr(0, 4), std::string(keeperBody).substr(0, 4)) << "the echo does not look like the keeper";
    const test::SShot flash = test::ReadShot(shots[4]), wispShot = test::ReadShot(shots[5]);
    EXPECT_GT(test::Brightness(flash, fsx, fsy, 6) - test::Brightness(flash, fsx + 70, fsy, 6), 40) << "no flash drawn";
    EXPECT_GT(test::Brightness(flash, fsx, fsy, 6) - test::Brightness(wispShot, fsx, fsy, 6), 20)
        << "the flash has not faded";
    EXPECT_GT(std::abs(test::Brightness(wispShot, wisp.sx, wisp.sy - 14, 4) -
                       test::Brightness(wispShot, wisp.sx + 70, wisp.sy - 14, 4)),
              15)
        << "no wisp drawn";
    ASSERT_GT(hall.width, 0);
    ASSERT_EQ(later.width, hall.width);
    // The cat is drawn where it stood first and then where it padded to, a little above its feet.
    EXPECT_GT(std::abs(test::Brightness(later, cat.sx, cat.sy - 4, 5) - test::Brightness(hall, cat.sx, cat.sy - 4, 5)),
              15)
        << "the thistlecat still shows where it stood";
    EXPECT_GT(std::abs(test::Brightness(later, moved.sx, moved.sy - 4, 5) -
                       test::Brightness(hall, moved.sx, moved.sy - 4, 5)),
              15)
        << "the thistlecat does not show where it went";
    // The lamplighter's robe stands out of the floor beside her.
    EXPECT_GT(std::abs(test::Brightness(hall, lamp.sx, lamp.sy - 20, 4) - test::Brightness(hall, lamp.sx - 50, lamp.sy - 20, 4)),
              30)
        << "no lamplighter drawn";
    // The bird is drawn high above its foot point and has flown on between the two shots.
    const int birdY = flying.sy - 28;
    EXPECT_GT(std::abs(test::Brightness(birdLater, flying.sx, birdY, 4) - test::Brightness(bird, flying.sx, birdY, 4)),
              15)
        << "the brindlewing still shows where it flew";

    // The torch flickers at its record point: its flame's pixels change between its two shots,
    // and it stands out of the wall beside it.
    const test::SShot torch = test::ReadShot(shots[1]), torchLater = test::ReadShot(shots[2]);
    int frame1 = -1, frame2 = -1, tx = 0, ty = 0, tsx = -1, tsy = -1;
    const size_t first = out.find("SCENERY: torch frame ");
    ASSERT_NE(first, std::string::npos) << out;
    std::sscanf(out.c_str() + first, "SCENERY: torch frame %d playing true at %d,%d screen %d,%d", &frame1, &tx, &ty,
                &tsx, &tsy);
    const size_t second = out.find("SCENERY: torch frame ", first + 1);
    ASSERT_NE(second, std::string::npos) << out;
    std::sscanf(out.c_str() + second, "SCENERY: torch frame %d", &frame2);
    EXPECT_EQ(tx, SampleArea::kTorchX);
    EXPECT_EQ(ty, SampleArea::kTorchY);
    EXPECT_NE(frame1, frame2) << out;
    ASSERT_GE(tsx, 0) << out;
    double change = 0;
    for (int dy = -20; dy <= 0; dy += 4) change += std::abs(test::Brightness(torchLater, tsx, tsy + dy, 2) - test::Brightness(torch, tsx, tsy + dy, 2));
    EXPECT_GT(change, 8) << "the torch does not flicker";
    // Its flame is bright in one of the two frames at least: a dim flicker may fall on either shot.
    const auto standsOut = [&](const test::SShot& shot) {
        return test::Brightness(shot, tsx, tsy - 8, 2) - test::Brightness(shot, tsx + 30, tsy - 8, 2);
    };
    EXPECT_GT(std::max(standsOut(torch), standsOut(torchLater)), 20) << "no torch drawn";

    // The hares come in the glade, out of the party's sight, within 800 pixels of a member.
    int hx = 0, hy = 0, mx = 0, my = 0;
    char seen[8] = {};
    const size_t hare = out.find("SCENERY: hare at ");
    ASSERT_NE(hare, std::string::npos) << out;
    std::sscanf(out.c_str() + hare, "SCENERY: hare at %d,%d seen %7s member at %d,%d", &hx, &hy, seen, &mx, &my);
    EXPECT_STREQ(seen, "false");
    EXPECT_GT(hy, 700) << "the hare is not in the glade";
    const double sdx = SampleArea::kSpawnX - mx, sdy = SampleArea::kSpawnY - my;
    EXPECT_LT(sdx * sdx + 16 * sdy * sdy / 9, 640000.0);

    // The gate's tiles and cells follow the lever.
    EXPECT_NE(out.find("SCENERY: gate start second true tile 2 closed cells true open cells false"), std::string::npos) << out;
    EXPECT_NE(out.find("SCENERY: gate opened second false tile 1 closed cells false open cells true"), std::string::npos) << out;
    EXPECT_NE(out.find("SCENERY: gate closed second true tile 2 closed cells true open cells false"), std::string::npos) << out;
}

}  // namespace
