// The first road through the engine, played by the real executable in a copy of the sample
// installation, headless: the harness script beside this file drives it from the start menu
// through character generation into the sample's start area, waits for the area script's line in
// the message box and its text floating over the hall, walks the party member to a clicked point, opens
// the hall's south door with a click on it, answers the keeper's call, pauses and resumes game
// time, pauses and rests from the action bar, talks with the gate warden and the ledger clerk,
// loots the chest and the hall's pile, kills the gnawer, saves and loads back with the quick keys
// (what the road changed is still there, the gnawer dead), takes the yard's west road over the world
// map to the ford, where the mire colossus, drawn whole from its four parts, falls to the member,
// ends the tale with the clerk's farewell
// back to the start menu and quits through the quit menu. The engine's state at each stage comes back in the harness's lines; the engine's own
// screenshot of each stage must show something and differ from the one before.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/process_runner.h"
#include "support/mesa_modules.h"
#include "support/temp_dir.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#include "support/test_paths.h"
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;

struct SShot {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
};

SShot ReadShot(const fs::path& path) {
    SShot shot;
    int channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &shot.width, &shot.height, &channels, 4);
    if (pixels == nullptr) return shot;
    shot.pixels.assign(pixels, pixels + size_t(shot.width) * size_t(shot.height) * 4);
    stbi_image_free(pixels);
    return shot;
}

// The number of distinct colours among a sample of the pixels: a blank frame has one.
size_t Colours(const SShot& shot) {
    std::vector<uint32_t> seen;
    for (size_t i = 0; i + 3 < shot.pixels.size(); i += 4 * 97) {
        const uint32_t c = uint32_t(shot.pixels[i]) | uint32_t(shot.pixels[i + 1]) << 8 | uint32_t(shot.pixels[i + 2]) << 16;
        if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
        if (seen.size() > 16) break;
    }
    return seen.size();
}

// The pixels of a rectangle of the shot, clipped to it.
std::vector<unsigned char> Region(const SShot& shot, int left, int top, int right, int bottom) {
    std::vector<unsigned char> out;
    for (int y = std::max(0, top); y < std::min(shot.height, bottom); ++y)
        for (int x = std::max(0, left); x < std::min(shot.width, right); ++x) {
            const unsigned char* p = &shot.pixels[(size_t(y) * size_t(shot.width) + size_t(x)) * 4];
            out.insert(out.end(), p, p + 4);
        }
    return out;
}

// The message box: the action bar's left part along the bottom of the 1024 x 768 screen.
std::vector<unsigned char> MessageBox(const SShot& shot) {
    return Region(shot, 12 * shot.width / 1024, shot.height - 56 * shot.height / 768, 768 * shot.width / 1024,
                  shot.height - 4 * shot.height / 768);
}

// The pixels of a rectangle of the shot that are near white (the floating texts' colour): no
// floor, wall, fog or grass pixel is as bright.
size_t Whites(const SShot& shot, int left, int top, int right, int bottom) {
    const std::vector<unsigned char> pixels = Region(shot, left, top, right, bottom);
    size_t count = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        if (pixels[i] >= 0xE8 && pixels[i + 1] >= 0xE8 && pixels[i + 2] >= 0xE8) ++count;
    return count;
}

// The mire colossus's colours as the shot shows them: its brown mud (dark rims too), its teal moss
// and the red its mud turns while it is hit; none is the grass's, the cobbles' or the red of the
// selection ring.
bool Mud(const unsigned char* p) { return p[0] >= p[1] + 8 && p[0] >= p[2] + 18 && 2 * p[1] >= p[0] && p[2] <= p[1]; }
bool Moss(const unsigned char* p) { return p[1] >= p[0] + 15 && p[2] >= p[0] + 8 && p[1] > p[2]; }
bool Body(const unsigned char* p) { return Mud(p) || Moss(p); }
bool HurtRed(const unsigned char* p) { return p[0] >= 90 && 3 * p[1] <= p[0] && 3 * p[2] <= p[0]; }

// Where a creature stands on the logical 1024 x 768 screen, and its facing.
struct SStanding {
    int x = 0, y = 0, facing = 0;
};

// How the colossus looks in a shot around its feet: the body pixels in each of its four upright
// parts (x from the feet -64 + 32 k, a few pixels in from each edge so that a foot point off by a
// pixel or two does not matter), the hurt red above its ground circle, and the tallest run of rows
// in one column where a gap of one to three pixels of something else parts body from body, as a
// seam between two parts would (its red mud body too while it is hit).
struct SColossusLook {
    int parts[4] = {};
    int red = 0;
    int seamRows = 0;
};
SColossusLook LookAtColossus(const SShot& shot, const SStanding& at, bool hurt) {
    SColossusLook look;
    const int cx = at.x * shot.width / 1024, cy = at.y * shot.height / 768;
    auto pixel = [&](int x, int y) -> const unsigned char* {
        static const unsigned char none[4] = {};
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return none;
        return &shot.pixels[(size_t(y) * size_t(shot.width) + size_t(x)) * 4];
    };
    auto body = [&](int x, int y) {
        const unsigned char* p = pixel(x, y);
        return Body(p) || (hurt && HurtRed(p));
    };
    for (int y = cy - 130; y < cy + 10; ++y)
        for (int k = 0; k < 4; ++k)
            for (int x = cx - 64 + 32 * k + 3; x < cx - 64 + 32 * k + 29; ++x) look.parts[k] += body(x, y);
    for (int y = cy - 130; y < cy - 50; ++y)
        for (int x = cx - 64; x < cx + 64; ++x) look.red += HurtRed(pixel(x, y));
    for (int x = cx - 70; x < cx + 70; ++x)
        for (int gap = 1; gap <= 3; ++gap) {
            int rows = 0;
            for (int y = cy - 130; y < cy + 10; ++y) {
                bool parted = body(x - 1, y) && body(x + gap, y);
                for (int i = 0; i < gap && parted; ++i) parted = !body(x + i, y);
                rows += parted;
            }
            look.seamRows = std::max(look.seamRows, rows);
        }
    return look;
}

bool ReadLine(const std::string& out, const char* prefix, std::string& rest) {
    const size_t at = out.find(prefix);
    if (at == std::string::npos) return false;
    const size_t begin = at + std::string(prefix).size();
    rest = out.substr(begin, out.find('\n', begin) - begin);
    return true;
}

TEST(Road, FromTheStartMenuIntoTheStartAreaAndAWalkToAClickedPoint) {
    test::TempDir install, home;
    std::error_code ec;
    fs::copy(test::BinaryDir() + "/sample", install.path(), fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    test::ChildProcess child;
    const std::vector<std::string> environment = {
        "HOME=" + home.path(), "XDG_DOCUMENTS_DIR", "WAYLAND_DISPLAY", "DISPLAY", "SDL_AUDIODRIVER=dummy",
        "SDL_VIDEODRIVER=offscreen", "CUCUMBER_TEST_ROOT=" + test::SourcePath("/tests/road"),
        "LD_PRELOAD=" + test::MesaPreload()};
    ASSERT_TRUE(child.Start(test::BinaryDir() + "/velmora", test::HarnessArguments(),
                            install.path(), environment));
    const int status = child.Wait(240000);
    const std::string& out = child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    EXPECT_EQ(out.find("ROAD: gave up"), std::string::npos) << out;
    EXPECT_EQ(out.find("CUCUMBER:"), std::string::npos) << out;
    // The sample's scripts define the start-up hook and every menu the game opens on the way.
    EXPECT_EQ(out.find("Error calling onInitComplete()"), std::string::npos) << out;
    EXPECT_EQ(out.find("ATTEMPT TO PUSH MENU THAT DOES NOT EXIST"), std::string::npos) << out;

    std::string line;
    ASSERT_TRUE(ReadLine(out, "ROAD: start menu ", line)) << out;
    ASSERT_TRUE(ReadLine(out, "ROAD: character generation at step ", line)) << out;
    EXPECT_EQ(line, "0");
    ASSERT_TRUE(ReadLine(out, "ROAD: area ", line)) << out;
    char area[16] = {}, memberArea[16] = {};
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%15s member at %d,%d in %15[^,]", area, &x, &y, memberArea), 4) << line;
    EXPECT_STREQ(area, "SAMPLE");
    EXPECT_STREQ(memberArea, "SAMPLE");
    // Its sight circle lifts the fog around it.
    EXPECT_NE(line.find(", a viewer"), std::string::npos) << line;
    // The sample's start point.
    EXPECT_EQ(x, 608);
    EXPECT_EQ(y, 480);
    // The glade's script set its variable, and the message box shows the line that reports it.
    ASSERT_TRUE(ReadLine(out, "ROAD: area script ", line)) << out;
    EXPECT_EQ(line.rfind("GLADE_STIRS 1, message box \"", 0), 0u) << line;
    EXPECT_NE(line.find("A breeze stirs the glade."), std::string::npos) << line;
    // ... and floated its text over the hall, in the view.
    ASSERT_TRUE(ReadLine(out, "ROAD: floating text ", line)) << out;
    char words[64] = {};
    int textLeft = -1, textTop = -1, textRight = -1, textBottom = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "\"%63[^\"]\" at %d,%d to %d,%d", words, &textLeft, &textTop, &textRight,
                          &textBottom),
              5)
        << line;
    EXPECT_STREQ(words, "Leaves rustle along the hall.");
    ASSERT_GE(textLeft, 0) << line;
    ASSERT_GE(textTop, 0) << line;
    ASSERT_GT(textRight, textLeft) << line;
    ASSERT_GT(textBottom, textTop) << line;
    ASSERT_TRUE(ReadLine(out, "ROAD: walked from ", line)) << out;
    int fromX = 0, fromY = 0, toX = 0, toY = 0, clickX = 0, clickY = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d to %d,%d clicking %d,%d", &fromX, &fromY, &toX, &toY, &clickX, &clickY), 6)
        << line;
    // Arrived: within four pixels across and three down of the clicked point's cell centre.
    const int centreX = clickX / 16 * 16 + 8, centreY = clickY / 12 * 12 + 6;
    EXPECT_LE(std::abs(toX - centreX), 4) << line;
    EXPECT_LE(std::abs(toY - centreY), 3) << line;
    // One game tick every second frame.
    ASSERT_TRUE(ReadLine(out, "ROAD: time ", line)) << out;
    int ticks = 0, frames = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d frames %d", &ticks, &frames), 2) << line;
    EXPECT_GT(frames, 0);
    EXPECT_LE(std::abs(ticks - frames / 2), 2) << line;
    // The keeper beyond the closed door has not seen the member: its script set nothing.
    ASSERT_TRUE(ReadLine(out, "ROAD: keeper before the door ", line)) << out;
    EXPECT_EQ(line, "nil");
    // Standing in the west of the hall's middle, the member is noticed by the glade's script,
    // whose variable the message box reports.
    ASSERT_TRUE(ReadLine(out, "ROAD: hall reached ", line)) << out;
    EXPECT_EQ(line, "1, message box \"You stand in the middle of the hall.\"");
    // The door: closed and blocking before the click, open after it with its open cells blocking
    // instead and its tiles switched.
    ASSERT_TRUE(ReadLine(out, "ROAD: door before ", line)) << out;
    int doorFlags = 0, doorTiles = 0;
    char closedCells[8] = {}, openCells[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "flags %d tiles %d closed cells %7s open cells %7s", &doorFlags,
                          &doorTiles, closedCells, openCells),
              4)
        << line;
    EXPECT_EQ(doorFlags & 1, 0) << line;
    EXPECT_STREQ(closedCells, "solid") << line;
    EXPECT_STREQ(openCells, "clear") << line;
    ASSERT_TRUE(ReadLine(out, "ROAD: door opened ", line)) << out;
    ASSERT_EQ(std::sscanf(line.c_str(), "flags %d tiles %d closed cells %7s open cells %7s", &doorFlags,
                          &doorTiles, closedCells, openCells),
              4)
        << line;
    EXPECT_EQ(doorFlags & 1, 1) << line;
    EXPECT_EQ(doorTiles, 1) << line;
    EXPECT_STREQ(closedCells, "clear") << line;
    EXPECT_STREQ(openCells, "solid") << line;
    int doorX = -1, doorY = -1;
    ASSERT_TRUE(ReadLine(out, "ROAD: door at ", line)) << out;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d", &doorX, &doorY), 2) << line;
    ASSERT_GE(doorX, 0) << line;
    ASSERT_GE(doorY, 0) << line;
    // Through the open door the keeper sees the member and greets it, its text in the view.
    ASSERT_TRUE(ReadLine(out, "ROAD: keeper greeted ", line)) << out;
    int greeted = 0, greetLeft = -1, greetTop = -1, greetRight = -1, greetBottom = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d, text \"%63[^\"]\" at %d,%d to %d,%d", &greeted, words, &greetLeft,
                          &greetTop, &greetRight, &greetBottom),
              6)
        << line;
    EXPECT_EQ(greeted, 1);
    EXPECT_STREQ(words, "Welcome to the glade, Merel.");
    ASSERT_GE(greetLeft, 0) << line;
    ASSERT_GE(greetTop, 0) << line;
    ASSERT_GT(greetRight, greetLeft) << line;
    ASSERT_GT(greetBottom, greetTop) << line;
    // The cooldown is twenty seconds of the real-time counter, which counts every second frame.
    ASSERT_TRUE(ReadLine(out, "ROAD: keeper greeted again after ", line)) << out;
    EXPECT_GE(std::atoi(line.c_str()), 600) << line;
    // Meanwhile she wandered round her post and back to it, within the cells beside its cell and a
    // step of her radius beyond them: she stayed in the sight of the member in the doorway.
    int strayed = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "%*d frames, at most %d from her post", &strayed), 1) << line;
    EXPECT_LE(strayed, 40) << line;

    // After it she calls the member to talk; her one reply ends it.
    ASSERT_TRUE(ReadLine(out, "ROAD: keeper called ", line)) << out;
    EXPECT_EQ(line.rfind("SMPLKEEP of SampleKeeper, reply \"1. ", 0), 0u) << line;
    ASSERT_TRUE(ReadLine(out, "ROAD: paused ", line)) << out;
    EXPECT_EQ(line, "0") << "game time passed while paused";
    ASSERT_TRUE(ReadLine(out, "ROAD: resumed ", line)) << out;
    EXPECT_GT(std::atoi(line.c_str()), 0) << "game time stood after Space again";
    // The action bar's pause button pauses with the pause text floating in the area. The rest
    // button is refused with the meadow's beasts about, the reason shown; with them made peaceable
    // the party rests one period of eight hours from the pause, the wounded member heals (by the
    // mode's ten, up to its maximum) and the pause and its text are gone.
    ASSERT_TRUE(ReadLine(out, "ROAD: pause button paused ", line)) << out;
    int pauseLeft = 0, pauseTop = 0, pauseRight = 0, pauseBottom = 0;
    char pauseWords[32] = {}, pauseArea[16] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "true, text \"%31[^\"]\" in %15s at %d,%d to %d,%d", pauseWords, pauseArea,
                          &pauseLeft, &pauseTop, &pauseRight, &pauseBottom),
              6)
        << line;
    EXPECT_STREQ(pauseWords, "Paused");
    EXPECT_STREQ(pauseArea, "SAMPLE");
    ASSERT_GT(pauseRight, pauseLeft) << line;
    ASSERT_GT(pauseBottom, pauseTop) << line;
    ASSERT_TRUE(ReadLine(out, "ROAD: rest refused ", line)) << out;
    EXPECT_EQ(line, "\"You cannot rest now: there are enemies nearby.\", time 0") << out;
    ASSERT_TRUE(ReadLine(out, "ROAD: rested ", line)) << out;
    int restedTicks = 0, hitPointsBefore = 0, hitPointsAfter = 0, hitPointsMaximum = 0;
    char restedPause[8] = {};
    ASSERT_EQ(std::sscanf(line.c_str(), "%d ticks, hit points %d of %d to %d, paused %7[a-z], pause text \"\"",
                          &restedTicks, &hitPointsBefore, &hitPointsMaximum, &hitPointsAfter, restedPause),
              5)
        << line;
    // A stop of the clock takes a tick back.
    EXPECT_GE(restedTicks, 36000 - 2) << line;
    EXPECT_LT(restedTicks, 36000 + 30) << line;
    // Up to the maximum the member had when it lay down.
    EXPECT_EQ(hitPointsAfter, std::min(hitPointsBefore + 10, hitPointsMaximum)) << line;
    EXPECT_GT(hitPointsAfter, hitPointsBefore) << line;
    EXPECT_STREQ(restedPause, "false") << line;
    EXPECT_NE(line.find("pause text \"\""), std::string::npos) << line;
    // The gate warden's conversation in its panel, her greeting's token filled by the member's
    // level (above 4: seasoned); the reply that asks for shelter files its journal entry, her answer goes on to the
    // ledger clerk's dialogue, whose first reply ends it.
    ASSERT_TRUE(ReadLine(out, "ROAD: warden ", line)) << out;
    EXPECT_EQ(line, "VMWARD1 of Hessa says \"Hessa the Gate Warden - Halt, seasoned traveller. The road to Ashcrest is closed after dark. What brings "
                    "you here?\", replies \"1. I seek shelter for the night.\" \"2. Nothing. Farewell.\"") << out;
    ASSERT_TRUE(ReadLine(out, "ROAD: shelter asked, ", line)) << out;
    EXPECT_EQ(line, "journal 0 to 1, entry 510 kind 1, says \"Hessa the Gate Warden - Then speak with the clerk; she keeps the ledger.\", "
                    "replies \"\" \"\", button \"Continue\"");
    // The open entry is marked done.
    ASSERT_TRUE(ReadLine(out, "ROAD: shelter entry done, ", line)) << out;
    EXPECT_EQ(line, "kind 2");
    ASSERT_TRUE(ReadLine(out, "ROAD: clerk ", line)) << out;
    EXPECT_EQ(line, "VMWARD2 of Brannoc says \"Brannoc the Ledger Clerk - Your name goes in the ledger. Rest well.\", replies \"1. Thank you.\" "
                    "\"2. Tell the warden her errand is done: my name is in your ledger.\"");
    ASSERT_TRUE(ReadLine(out, "ROAD: conversation over, ", line)) << out;
    EXPECT_EQ(line, "panel false, ledger 1");
    // The sample chest: opened by a click on it, the tonic and the cloak taken into the backpack,
    // closed with its button.
    ASSERT_TRUE(ReadLine(out, "ROAD: chest opened ", line)) << out;
    EXPECT_EQ(line.rfind("MANTLE01 TONIC01 ", 0), 0u) << line;
    EXPECT_NE(line.find(" icon SMCHSTI"), std::string::npos) << line;
    // The buttons show the items' names, for the road's woman too.
    ASSERT_TRUE(ReadLine(out, "ROAD: chest names ", line)) << out;
    EXPECT_EQ(line, "Wayfarer's Cloak, Draught of Mending");
    // The keeper's glade token and lantern, given with her greeting, lead the backpack.
    ASSERT_TRUE(ReadLine(out, "ROAD: chest pack before ", line)) << out;
    EXPECT_EQ(line, "VMTOKEN VMLAMP1 - -");
    ASSERT_TRUE(ReadLine(out, "ROAD: chest took the tonic, pack ", line)) << out;
    EXPECT_EQ(line, "VMTOKEN VMLAMP1 TONIC01 -");
    ASSERT_TRUE(ReadLine(out, "ROAD: chest took the cloak, pack ", line)) << out;
    EXPECT_EQ(line, "VMTOKEN VMLAMP1 TONIC01 MANTLE01");
    ASSERT_TRUE(ReadLine(out, "ROAD: chest left ", line)) << out;
    EXPECT_EQ(line.find("MANTLE01"), std::string::npos) << line;
    ASSERT_TRUE(ReadLine(out, "ROAD: chest closed ", line)) << out;
    EXPECT_EQ(line, "panel false bar true");
    constexpr size_t kChestShots = 4;
    // The hall's pile through the quick-loot panel, opened and closed by the action bar's button: a
    // click on the arrows' button puts them in the backpack and leaves the bow on the ground.
    const std::pair<const char*, const char*> kPileLines[] = {
        {"ROAD: pile before ", "SHAFT01x6 BOW01x1 MISC07x75 BOXKEY01x0, panel false"},
        {"ROAD: pile panel ", "true toggle 1 shows Fletched Arrows, Ashwood Longbow, Copper Marks"},
        {"ROAD: pile took the arrows, pack ", "VMTOKEN VMLAMP1 TONIC01 MANTLE01 SHAFT01 (6), pile BOW01x1 MISC07x75 BOXKEY01x0, shows Ashwood Longbow, Copper Marks, Strongbox Key"},
        {"ROAD: pile closed ", "panel false toggle 0"},
    };
    for (const auto& [prefix, expected] : kPileLines) {
        ASSERT_TRUE(ReadLine(out, prefix, line)) << out;
        EXPECT_EQ(line, expected) << prefix;
    }
    constexpr size_t kPileShots = 2;
    // The strongbox: the key from the pile opens it, its contents show, its trap springs once on
    // the member and, not resetting, not again.
    const std::pair<const char*, const char*> kStrongboxLines[] = {
        {"ROAD: strongbox key taken, pack ", "VMTOKEN VMLAMP1 TONIC01 MANTLE01 SHAFT01, pile BOW01x1 MISC07x75, sprung nil"},
        {"ROAD: strongbox opened 1 shows ", "Emberforged Shortsword, Draught of Mending, "},
        {"ROAD: strongbox after 1 ", "sprung 1 floating A needle springs from the lock!"},
        {"ROAD: strongbox opened 2 shows ", "Emberforged Shortsword, Draught of Mending, "},
        {"ROAD: strongbox after 2 ", "sprung 0 floating none"},
    };
    for (const auto& [prefix, expected] : kStrongboxLines) {
        ASSERT_TRUE(ReadLine(out, prefix, line)) << out;
        EXPECT_EQ(line, expected) << prefix;
    }
    constexpr size_t kStrongboxShots = 2;
    // The errand: the warden's third reply, shown while the token is in the pack, takes it and pays.
    ASSERT_TRUE(ReadLine(out, "ROAD: errand reply ", line)) << out;
    int tokenSlot = -1, goldBefore = -1, goldAfter = -1, goldFrom = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "\"3. I bring the glade keeper's token.\", token in slot %d, gold %d", &tokenSlot,
                          &goldBefore),
              2)
        << line;
    EXPECT_EQ(tokenSlot, 20) << line;
    ASSERT_TRUE(ReadLine(out, "ROAD: errand done, ", line)) << out;
    ASSERT_EQ(std::sscanf(line.c_str(), "token in slot nil, gold %d to %d", &goldFrom, &goldAfter), 2) << line;
    EXPECT_EQ(goldFrom, goldBefore);
    EXPECT_EQ(goldAfter, goldBefore + 40) << line;
    // The chest opened again shows the coins its script put in on the first opening.
    ASSERT_TRUE(ReadLine(out, "ROAD: chest again ", line)) << out;
    EXPECT_NE(line.find("MISC07"), std::string::npos) << line;
    // Saved and loaded back with the keys: the loaded game keeps the opened door, what the road took
    // from the chest, the pile and the strongbox, the pile's rest and the journal, and runs on.
    ASSERT_TRUE(ReadLine(out, "ROAD: quick saved, ", line)) << out;
    const std::string saved = line;
    EXPECT_EQ(saved.rfind("door open true, pack TONIC01 ", 0), 0u) << saved;
    EXPECT_EQ(saved.find("nil"), std::string::npos) << saved;
    EXPECT_NE(saved.find(", pile BOW01x1 MISC07x75, sprung 0, journal 1, gnawer dead true"), std::string::npos) << saved;
    ASSERT_TRUE(ReadLine(out, "ROAD: quick loaded, ", line)) << out;
    EXPECT_EQ(line, saved + ", paused false");
    constexpr size_t kKeptShots = 1;

    // The ford: from the yard beside its west road, whose click opens the world map, the hill
    // picked and Travel: the road is waylaid at the ford, where the mire colossus waits.
    ASSERT_TRUE(ReadLine(out, "ROAD: in the yard at ", line)) << out;
    EXPECT_NE(line.find(", selected 1"), std::string::npos) << line;
    ASSERT_TRUE(ReadLine(out, "ROAD: the west road opened the world map, ", line)) << out;
    EXPECT_EQ(line, "travel button true");
    ASSERT_TRUE(ReadLine(out, "ROAD: hill picked, ", line)) << out;
    EXPECT_EQ(line, "travel clickable true");
    ASSERT_TRUE(ReadLine(out, "ROAD: waylaid at the ford, ", line)) << out;
    EXPECT_NE(line.find(", selected 1"), std::string::npos) << line;
    // Drawn whole, from the files of its first part (MMIRG1 + "1" + a split character).
    SStanding whole, hit, fallen;
    int hitPoints = 0, sequence = -1;
    char drawing[16] = {};
    ASSERT_TRUE(ReadLine(out, "ROAD: colossus on screen at ", line)) << out;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d facing %d hit points %d drawing %15s", &whole.x, &whole.y, &whole.facing,
                          &hitPoints, drawing),
              5)
        << line;
    EXPECT_EQ(hitPoints, 18);
    EXPECT_EQ(std::string(drawing).rfind("MMIRG11", 0), 0u) << drawing;
    // The attack cursor (12) over each of its four parts, the area holding it as the hover.
    ASSERT_TRUE(ReadLine(out, "ROAD: colossus parts under the pointer, cursors ", line)) << out;
    EXPECT_EQ(line, "0:12 1:12 2:12 3:12");
    // Hit, it plays its hit file, whose mud is red.
    ASSERT_TRUE(ReadLine(out, "ROAD: colossus hit at ", line)) << out;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d facing %d drawing %15s", &hit.x, &hit.y, &hit.facing, drawing), 4) << line;
    EXPECT_STREQ(drawing, "MMIRG113");
    ASSERT_TRUE(ReadLine(out, "ROAD: the colossus fell, ", line)) << out;
    EXPECT_EQ(line.rfind("hit points 0, hit shown true, the fight took ", 0), 0u) << line;
    ASSERT_TRUE(ReadLine(out, "ROAD: the fallen colossus at ", line)) << out;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d,%d facing %d sequence %d drawing %15s", &fallen.x, &fallen.y, &fallen.facing,
                          &sequence, drawing),
              5)
        << line;
    EXPECT_EQ(sequence, 5);
    EXPECT_STREQ(drawing, "MMIRG114");
    ASSERT_TRUE(ReadLine(out, "ROAD: home from the ford, ", line)) << out;
    constexpr size_t kFordShots = 4;

    // The clerk's farewell ends the tale: the epilogue's text, the end's movies, the credits' text
    // and the start menu again.
    EXPECT_NE(out.find("ROAD: the clerk's reply 5. Farewell, clerk"), std::string::npos) << out;
    EXPECT_NE(out.find("ROAD: the epilogue \"The ledger is closed, the lamps are lit"), std::string::npos) << out;
    EXPECT_NE(out.find("ROAD: the end skipped FINALE\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ROAD: the end skipped CREDITS\n"), std::string::npos) << out;
    ASSERT_TRUE(ReadLine(out, "ROAD: the credits ", line)) << out;
    EXPECT_NE(line.find("Thank you for playing."), std::string::npos) << line;
    EXPECT_NE(out.find("ROAD: back at the start menu, area nil\n"), std::string::npos) << out;
    constexpr size_t kEndShots = 3;

    // The start menu's Quit and the quit menu's Yes end the engine the orderly way, which writes
    // the settings.
    EXPECT_NE(out.find("ROAD: quit menu"), std::string::npos) << out;
    bool settings = false;
    for (const auto& entry : fs::recursive_directory_iterator(home.path(), ec))
        if (entry.path().filename() == "Vastel.lua" && fs::file_size(entry.path()) > 0) settings = true;
    EXPECT_TRUE(settings) << "no settings written under " << home.path();

    // The screenshots, in the order taken, where the log says.
    fs::path folder;
    for (const auto& entry : fs::recursive_directory_iterator(home.path(), ec))
        if (entry.is_directory() && entry.path().filename() == "ScrnShot") folder = entry.path();
    ASSERT_FALSE(folder.empty()) << "no screenshot folder under " << home.path();
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(folder)) shots.push_back(entry.path());
    std::sort(shots.begin(), shots.end());
    ASSERT_EQ(shots.size(), 13u + kChestShots + kPileShots + kStrongboxShots + kKeptShots + kFordShots + kEndShots)
        << folder;
    // Kept in the build folder, for a reader of the log to look at after the run.
    const fs::path kept = test::BinaryPath("/road_shots/Road");
    fs::remove_all(kept, ec);
    fs::create_directories(kept.parent_path(), ec);
    fs::copy(folder, kept, fs::copy_options::recursive, ec);
    EXPECT_FALSE(ec) << "screenshots not kept in " << kept << ": " << ec.message();
    std::printf("road screenshots: %s\n", kept.c_str());
    std::vector<SShot> shot;
    for (const fs::path& path : shots) {
        shot.push_back(ReadShot(path));
        ASSERT_GT(shot.back().width, 0) << path;
        EXPECT_GT(Colours(shot.back()), 1u) << path << " is blank";
        if (shot.size() > 1) {
            EXPECT_NE(shot.back().pixels, shot[shot.size() - 2].pixels) << path << " shows the stage before it";
        }
    }
    // The area script's text is drawn in the floating texts' white where the frame before it had
    // none.
    EXPECT_EQ(Whites(shot[2], textLeft, textTop, textRight, textBottom), 0u) << shots[2];
    EXPECT_GT(Whites(shot[3], textLeft, textTop, textRight, textBottom), 10u)
        << shots[3] << ": no text over the hall";
    // The area script's line came into the message box, and the hall's line after it.
    EXPECT_NE(MessageBox(shot[2]), MessageBox(shot[3])) << shots[3] << ": the message box shows no new line";
    EXPECT_NE(MessageBox(shot[3]), MessageBox(shot[5])) << shots[5] << ": the message box shows no hall line";
    // The door's own pixels changed with it.
    EXPECT_NE(Region(shot[5], doorX - 6, doorY - 6, doorX + 6, doorY + 6),
              Region(shot[6], doorX - 6, doorY - 6, doorX + 6, doorY + 6))
        << shots[6] << ": the door is drawn as before";
    // The greeting is drawn where the frame before it showed none.
    EXPECT_NE(Region(shot[6], greetLeft, greetTop, greetRight, greetBottom),
              Region(shot[7], greetLeft, greetTop, greetRight, greetBottom))
        << shots[7] << ": no greeting over the keeper";
    // The pause button's text is drawn over the hall, the refused rest's reason over the action
    // bar, and the rest taken from the pause takes the pause text away.
    EXPECT_NE(Region(shot[7], pauseLeft, pauseTop, pauseRight, pauseBottom),
              Region(shot[8], pauseLeft, pauseTop, pauseRight, pauseBottom))
        << shots[8] << ": no pause text";
    const int noticeLeft = (shot[9].width - 1024) / 2 + 224, noticeTop = shot[9].height - 106;
    EXPECT_NE(Region(shot[8], noticeLeft, noticeTop, noticeLeft + 576, noticeTop + 40),
              Region(shot[9], noticeLeft, noticeTop, noticeLeft + 576, noticeTop + 40))
        << shots[9] << ": no reason for the refused rest";
    EXPECT_NE(Region(shot[8], pauseLeft, pauseTop, pauseRight, pauseBottom),
              Region(shot[10], pauseLeft, pauseTop, pauseRight, pauseBottom))
        << shots[10] << ": the pause text stayed after the rest";
}

}  // namespace
