// The first road as a person plays it: the real executable in a window of an X server, played with
// the X server's own pointer and keyboard through xdotool. The harness script beside this file
// (player.lua) only watches: it says where the next thing to press is and what came of the last
// press; nothing in it clicks, orders or types for the player. The start menu with the new game
// button's tooltip under the resting pointer, character
// generation through its buttons, the hall's chest opened with a click, two of its items taken with
// clicks on their buttons and the panel closed, the strongbox opened with the pile's key, the
// gate warden's conversation through the panel's buttons, her teaching asked for again and the
// character record opened by its key (Level Up into character generation's level-up step and back,
// the export writing the member's character file), a click on the carving of the hall's north
// wall (its words float there, readable in the picture), the arrows of the hall's pile taken through the
// quick-loot panel that the action bar's button opens and closes, the east door lit under the resting
// pointer and every object with its state icon while Tab is held, a quick click on the hall's south door (the door opens), a click
// beyond it (the member walks out of the hall), the view scrolled with the keyboard until the exit
// strip shows and a click on it (the member reaches it), and a right-drag (the member walks to
// where the drag began and faces along it), back in the hall a walk onto the spark trap beside the
// chest that wounds the member, the quick save and load bringing it back with those hit points,
// and a save from the options menu into a new slot, the load list showing its screenshot and
// portrait, and its load back with the hit points it was saved with. Each step is checked through
// the harness's lines and a picture of the X screen.
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "road/player_session.h"
#include "support/test_paths.h"

namespace {

using test::LineAfter;
using test::SScreen;

class PlayerRoad : public test::PlayerSession {
protected:
    void SetUp() override {
        PlayerSession::SetUp();
        SetUpRoad("player.lua");
    }
};

TEST_F(PlayerRoad, StartMenuCharacterGenerationTheDoorTheExitAndAFormationMoveWithARealPointer) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
    const std::string& out = m_child.Output();
    EXPECT_EQ(out.find("CUCUMBER:"), std::string::npos) << out;

    // The pointer at rest on the new game button shows its tooltip, above the pointer.
    int x = 0, y = 0, flags = 0, sx = 0, sy = 0;
    char tip[64] = {};
    const std::string told = LineAfter(out, "PLAYER: start tooltip at ");
    ASSERT_EQ(std::sscanf(told.c_str(), "%d,%d: %63[^\n]", &x, &y, tip), 3) << told;
    EXPECT_STREQ(tip, "Make a character and set out");
    EXPECT_NE(m_shots["start"].Around(m_windowX + x, m_windowY + y - 20, 8),
              m_shots["tip"].Around(m_windowX + x, m_windowY + y - 20, 8))
        << "no tooltip box above the pointer";

    // Into the hall at its start point, the south door closed.
    char area[16] = {};
    const std::string hall = LineAfter(out, "PLAYER: area ");
    ASSERT_EQ(std::sscanf(hall.c_str(), "%15s member at %d,%d door flags %d", area, &x, &y, &flags), 4) << hall;
    EXPECT_STREQ(area, "SAMPLE");
    EXPECT_EQ(flags & 1, 0) << hall;
    // The chest: the click on it opened the panel with the items' names on its buttons under the
    // chest's and the pack's headings; the clicks on the tonic's and the cloak's buttons moved them
    // into the backpack, the other items keeping their places; Close gave the bar back.
    EXPECT_EQ(LineAfter(out, "PLAYER: chest opened showing "),
              "Wayfarer's Cloak, Draught of Mending, Copper Marks, Fletched Arrows; pack - - - -");
    EXPECT_EQ(LineAfter(out, "PLAYER: chest headings "), "\"In the chest\" \"Your pack\"");
    EXPECT_EQ(LineAfter(out, "PLAYER: chest took the tonic, pack "), "TONIC01 - - -");
    EXPECT_EQ(LineAfter(out, "PLAYER: chest took the cloak, pack "),
              "TONIC01 MANTLE01 - -; showing -, -, Copper Marks, Fletched Arrows");
    EXPECT_EQ(LineAfter(out, "PLAYER: chest closed "), "panel false bar true");
    // The hall's pile through the quick-loot panel, opened and closed with the action bar's button.
    EXPECT_EQ(LineAfter(out, "PLAYER: loot panel "), "true showing Fletched Arrows, Ashwood Longbow, Copper Marks");
    EXPECT_EQ(LineAfter(out, "PLAYER: loot took the arrows, pack "),
              "TONIC01 MANTLE01 SHAFT01 -; showing Ashwood Longbow, Copper Marks, Strongbox Key");
    EXPECT_EQ(LineAfter(out, "PLAYER: loot closed "), "panel false");
    // The strongbox: the key from the pile opens it, its contents show, its trap floats over the
    // member once the panel closes.
    EXPECT_EQ(LineAfter(out, "PLAYER: box key taken, pack "), "TONIC01 MANTLE01 SHAFT01 BOXKEY01");
    EXPECT_EQ(LineAfter(out, "PLAYER: box opened showing "), "Emberforged Shortsword, Draught of Mending, -, -");
    EXPECT_EQ(LineAfter(out, "PLAYER: box sprung "), "1 floating A needle springs from the lock!");
    // The gate warden's conversation through the panel's buttons: the shelter reply files the
    // journal entry, the button that goes on hands over to the ledger clerk, his first reply ends it.
    EXPECT_EQ(LineAfter(out, "PLAYER: warden "),
              "VMWARD1 says \"Hessa the Gate Warden - Halt, seasoned traveller. The road to Ashcrest is closed after "
              "dark. What brings you here?\", replies \"1. I seek shelter for the night.\" \"2. Nothing. Farewell.\"");
    EXPECT_EQ(LineAfter(out, "PLAYER: shelter asked, "),
              "journal 0 to 1, entry 510, says \"Hessa the Gate Warden - Then speak with the clerk; she keeps the "
              "ledger.\", replies \"\" \"\"");
    EXPECT_EQ(LineAfter(out, "PLAYER: clerk "),
              "VMWARD2 says \"Brannoc the Ledger Clerk - Your name goes in the ledger. Rest well.\", replies "
              "\"1. Thank you.\" \"2. Tell the warden her errand is done: my name is in your ledger.\"");
    EXPECT_EQ(LineAfter(out, "PLAYER: conversation over, "), "bar true, ledger 1");
    // The record: the warden's teaching gives the party a level's experience; the record's key
    // opens it over the paused world with Level Up clickable; Level Up opens the level-up step of
    // character generation, whose Done ends the level-up with one level more and grown hit points
    // (where the step does not finish it, its Cancel comes back to the record with nothing
    // changed); the export writes the member's character file; Close leaves the world's pause as
    // the record found it.
    int level = 0, xp = 0, taughtLevel = 0, taughtXp = 0, hp = 0, maxHp = 0;
    ASSERT_EQ(std::sscanf(LineAfter(out, "PLAYER: teaching: ").c_str(), "level %d experience %d", &level, &xp), 2) << out;
    ASSERT_EQ(std::sscanf(LineAfter(out, "PLAYER: taught: ").c_str(), "level %d experience %d hit points %d of %d", &taughtLevel,
                          &taughtXp, &hp, &maxHp),
              4);
    EXPECT_EQ(taughtLevel, level);
    EXPECT_GE(taughtXp - xp, 50000) << "the teaching's experience";
    EXPECT_EQ(LineAfter(out, "PLAYER: record open: ").rfind("paused true, level up true, title \"Merel", 0), 0u)
        << LineAfter(out, "PLAYER: record open: ");
    EXPECT_EQ(LineAfter(out, "PLAYER: level-up step "), "28");
    char finished[8] = {};
    int levelledLevel = 0, levelledXp = 0, levelledHp = 0, levelledMax = 0;
    ASSERT_EQ(std::sscanf(LineAfter(out, "PLAYER: levelled: finished by done ").c_str(),
                          "%7[a-z], level %d experience %d hit points %d of %d", finished, &levelledLevel, &levelledXp,
                          &levelledHp, &levelledMax),
              5)
        << out;
    EXPECT_EQ(levelledXp, taughtXp);
    if (std::string(finished) == "true") {
        EXPECT_EQ(levelledLevel, taughtLevel + 1);
        EXPECT_GT(levelledMax, maxHp);
    } else {
        EXPECT_EQ(levelledLevel, taughtLevel);
        EXPECT_EQ(levelledMax, maxHp);
    }
    EXPECT_NE(LineAfter(out, "PLAYER: record text ").find("Hit Points: "), std::string::npos);
    EXPECT_EQ(LineAfter(out, "PLAYER: exported "), "\"Merel\"");
    bool exported = false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.path()))
        exported = exported || (entry.path().parent_path().filename() == "characters" && strcasecmp(entry.path().filename().c_str(), "Merel.chr") == 0);
    EXPECT_TRUE(exported) << "no Merel.chr in the user folder's characters folder";
    EXPECT_EQ(LineAfter(out, "PLAYER: customise shows ").rfind("\"[", 0), 0u) << "the party-AI option with its state";
    const std::string closed = LineAfter(out, "PLAYER: record closed, ");
    const bool pausedBefore = closed.size() > 4 && closed.compare(closed.size() - 4, 4, "true") == 0;
    EXPECT_EQ(closed, std::string("paused ") + (pausedBefore ? "true" : "false") + " as before " + (pausedBefore ? "true" : "false"))
        << "the record leaves the pause as it found it";
    // The carving on the north wall floats its words where it was clicked.
    const std::string carving = LineAfter(out, "PLAYER: carving floated ");
    int wordsLeft = 0, wordsTop = 0, wordsRight = 0, wordsBottom = 0;
    ASSERT_EQ(std::sscanf(carving.c_str(), "\"An ash tree is carved into the stone.\" at %d,%d to %d,%d", &wordsLeft,
                          &wordsTop, &wordsRight, &wordsBottom),
              4)
        << carving;
    ASSERT_GT(wordsLeft, 0) << carving;
    ASSERT_GT(wordsRight - wordsLeft, 100) << carving;
    ASSERT_GT(wordsBottom - wordsTop, 8) << carving;
    // The carving cut into the north wall shows the reading cursor under the resting pointer.
    EXPECT_EQ(LineAfter(out, "PLAYER: over the carving "), "SampleWallCarving cursor 28");
    // The pointer resting on the east door with the member selected lights its outline and gives
    // the door's cursor; Tab held lights the strongbox with its state icon, and its release ends it.
    int ex = 0, ey = 0, bx = 0, by = 0, cursor = -1;
    char hovered[64] = {};
    const std::string outlined = LineAfter(out, "PLAYER: outlined ");
    ASSERT_EQ(std::sscanf(outlined.c_str(), "%63s cursor %d east door at %d,%d strongbox at %d,%d", hovered, &cursor, &ex,
                          &ey, &bx, &by),
              6)
        << outlined;
    EXPECT_STREQ(hovered, "SampleEastDoor");
    EXPECT_EQ(cursor, 30) << "the door's own cursor: " << outlined;
    EXPECT_EQ(LineAfter(out, "PLAYER: highlight held "), "1");
    EXPECT_EQ(LineAfter(out, "PLAYER: highlight released "), "0");

    // The quick click opened it: the member walked to it, not to where the pointer had rested.
    const std::string opened = LineAfter(out, "PLAYER: door opened ");
    ASSERT_EQ(std::sscanf(opened.c_str(), "flags %d member at %d,%d door at %d,%d", &flags, &x, &y, &sx, &sy), 5)
        << opened;
    EXPECT_EQ(flags & 1, 1) << opened;
    EXPECT_LT(std::abs(x - 608), 96) << opened;
    // Out of the hall, then to the exit strip that the view scrolled to.
    const std::string outside = LineAfter(out, "PLAYER: walked out to ");
    ASSERT_EQ(std::sscanf(outside.c_str(), "%d,%d", &x, &y), 2) << outside;
    EXPECT_GT(y, 703) << outside;
    EXPECT_FALSE(LineAfter(out, "PLAYER: exit in view").empty()) << out;
    // The strip takes the member into the yard, at its entrance from the hall.
    const std::string reached = LineAfter(out, "PLAYER: exit reached, member at ");
    ASSERT_EQ(std::sscanf(reached.c_str(), "%d,%d", &x, &y), 2) << out;
    EXPECT_NE(reached.find(" in SMPLYARD after travelling"), std::string::npos) << reached;
    EXPECT_LE(std::abs(x - 608) + std::abs(y - 96), 48) << reached;
    // The formation move: to the drag's start, facing along the drag (the release point lies east
    // of the start).
    const std::string drag = LineAfter(out, "PLAYER: drag from ");
    int fromX = 0, fromY = 0, toX = 0, toY = 0, facing = -1;
    ASSERT_EQ(std::sscanf(drag.c_str(), "%d,%d to %d,%d", &fromX, &fromY, &toX, &toY), 4) << drag;
    const std::string dragged = LineAfter(out, "PLAYER: dragged to ");
    ASSERT_EQ(std::sscanf(dragged.c_str(), "%d,%d facing %d", &x, &y, &facing), 3) << dragged;
    EXPECT_LE(std::abs(x - fromX), 24) << dragged;
    EXPECT_LE(std::abs(y - fromY), 24) << dragged;
    // Facing 12 is east; its neighbours allow for the ground's perspective.
    EXPECT_GE(facing, 11) << dragged;
    EXPECT_LE(facing, 13) << dragged;

    // The portrait column: a click on the member's portrait selected it, a double click brought
    // the view back over it after the keys had scrolled it away.
    EXPECT_FALSE(LineAfter(out, "PLAYER: portrait column at ").empty()) << out;
    EXPECT_EQ(LineAfter(out, "PLAYER: portrait click selected "), "1 slot 0");
    int before = 0, after = 0, count = 0, slot = -1;
    const std::string centred = LineAfter(out, "PLAYER: portrait double click off centre ");
    ASSERT_EQ(std::sscanf(centred.c_str(), "%d before, %d after, selected %d slot %d", &before, &after, &count, &slot), 4)
        << centred;
    // The area's edge may hold the view short of the member's middle: back by most of the keys' way.
    EXPECT_GT(before, 100) << centred;
    EXPECT_LT(after + 64, before) << centred;
    EXPECT_EQ(count, 1) << centred;
    // Out of the yard's west road onto the world map, the hall picked with the pointer, travelled to.
    EXPECT_EQ(LineAfter(out, "PLAYER: world map open, travel button "), "true") << out;
    EXPECT_EQ(LineAfter(out, "PLAYER: hall picked, travel clickable "), "true") << out;
    const std::string arrival = LineAfter(out, "PLAYER: arrived in ");
    int journey = 0;
    char arrivedIn[16] = {};
    ASSERT_EQ(std::sscanf(arrival.c_str(), "%15s after %d", arrivedIn, &journey), 2) << out;
    EXPECT_STREQ(arrivedIn, "SAMPLE");
    // One unit of four hours (18,000 ticks) on the road, after the walk to the edge.
    EXPECT_GE(journey, 18000) << arrival;
    EXPECT_LT(journey, 18000 + 2000) << arrival;
    // The sample's keys through xdotool: the inventory, the journal with the warden's entry over
    // the paused world, the options menu; the quick save's notice, the quick load back at the saved
    // point with the clock back at the save.
    EXPECT_EQ(LineAfter(out, "PLAYER: key i "), "the inventory") << out;
    EXPECT_EQ(LineAfter(out, "PLAYER: key j "), "the journal") << out;
    const std::string journal = LineAfter(out, "PLAYER: journal paused ");
    EXPECT_EQ(journal.rfind("true, page ", 0), 0u) << journal;
    EXPECT_NE(journal.find("The gate warden of Ashcrest sent me to the ledger clerk for a bed."), std::string::npos) << journal;
    EXPECT_EQ(LineAfter(out, "PLAYER: key o "), "the options menu") << out;
    const std::string saved = LineAfter(out, "PLAYER: quick save ");
    int savedX = 0, savedY = 0;
    ASSERT_EQ(std::sscanf(saved.c_str(), "\"Game saved.\" at %d,%d", &savedX, &savedY), 2) << out;
    const std::string loaded = LineAfter(out, "PLAYER: quick load back at ");
    int now = 0, atSave = 0, atKey = 0;
    ASSERT_EQ(std::sscanf(loaded.c_str(), "%d,%d, clock %d after %d at the save and %d at the key", &x, &y, &now, &atSave,
                          &atKey), 5)
        << out;
    EXPECT_LE(std::abs(x - savedX) + std::abs(y - savedY), 16) << loaded;
    EXPECT_GT(atKey, atSave) << loaded;
    EXPECT_LT(now, atKey) << loaded;
    // The member the spark trap wounded comes back with the hit points it was saved with (read
    // at the key and once saved: the save took one of them), not the maximum.
    const auto expectSavedHitPoints = [&](const char* savedLine, const char* loadedLine, bool wounded) {
        int pressed = 0, written = 0, most = 0, back = 0, backMost = 0;
        ASSERT_EQ(std::sscanf(LineAfter(out, savedLine).c_str(), "%d or %d of %d", &pressed, &written, &most), 3) << out;
        ASSERT_EQ(std::sscanf(LineAfter(out, loadedLine).c_str(), "%d of %d", &back, &backMost), 2) << out;
        if (wounded) EXPECT_LT(written, most) << "the member is not wounded at the save";
        EXPECT_TRUE(back == pressed || back == written) << back << " after the load, " << pressed << " or " << written
                                                        << " at the save";
        EXPECT_EQ(backMost, most);
    };
    int woundFrom = 0, woundTo = 0, woundMost = 0;
    ASSERT_EQ(std::sscanf(LineAfter(out, "PLAYER: the spark trap struck after ").c_str(), "%*d clicks, hit points %d to %d of %d", &woundFrom,
                          &woundTo, &woundMost),
              3)
        << out;
    EXPECT_GE(woundFrom - woundTo, 1);
    EXPECT_LE(woundFrom - woundTo, 4) << "the spark's 1d4";
    expectSavedHitPoints("PLAYER: quick save hit points ", "PLAYER: quick load hit points ", true);
    // The options menu's save into the empty slot, its folder as Python reads it: the game file,
    // the save set with the areas, the world map and the options, the screenshot in 24 bits reduced
    // from the middle of the screen, the member's portrait byte for byte.
    char savedName[64] = {};
    int gold = 0, loadedGold = -1;
    const std::string optionsSave = LineAfter(out, "PLAYER: saved ");
    ASSERT_EQ(std::sscanf(optionsSave.c_str(), "\"%63[^\"]\" at %d,%d gold %d", savedName, &savedX, &savedY, &gold), 4)
        << out;
    std::string folder;
    // The home folder is the documents folder's game folder under the test's HOME.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home.path()))
        if (entry.is_directory() && entry.path().parent_path().filename() == "save" &&
            entry.path().filename().string().find(std::string("-") + savedName) != std::string::npos)
            folder = entry.path().string();
    ASSERT_FALSE(folder.empty()) << savedName;
    std::string report;
    ASSERT_EQ(test::RunCommand("env -u LD_PRELOAD python3 " + test::SourcePath("/tests/game/save_folder.py '") + folder + "' '" +
                                   m_install.path() + "/override'",
                               report),
              0)
        << report;
    for (const char* line : {"file VASTEL.gam", "file VASTEL.SAV", "file VASTEL.bmp", "file PORTRT0.bmp",
                             "record SAMPLE.are", "record OPTIONS.lua", "record WORLDMAP.wmp", "bitmap PORTRT0.bmp 54 84 24"})
        EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
    EXPECT_EQ(report.find("file PORTRT1.bmp"), std::string::npos) << report;
    EXPECT_EQ(report.find("portrait PORTRT0.bmp -"), std::string::npos) << report;
    int shotWidth = 0, shotHeight = 0, shotBits = 0;
    ASSERT_EQ(std::sscanf(LineAfter(report, "bitmap VASTEL.bmp ").c_str(), "%d %d %d", &shotWidth, &shotHeight, &shotBits), 3)
        << report;
    EXPECT_EQ(shotBits, 24);
    EXPECT_TRUE((shotWidth == 170 && shotHeight == 128) || (shotWidth == 255 && shotHeight == 192) ||
                (shotWidth > 170 && shotWidth < 255 && shotHeight * 510 / shotWidth >= 380))
        << shotWidth << " x " << shotHeight;
    // The autosave of the road between the areas took its screenshot while it saved: the frame's
    // end takes none for it.
    const std::string autosave = std::filesystem::path(folder).parent_path() / "Auto-Save";
    ASSERT_EQ(test::RunCommand("env -u LD_PRELOAD python3 " + test::SourcePath("/tests/game/save_folder.py '") + autosave + "'", report), 0)
        << report;
    EXPECT_NE(report.find("bitmap VASTEL.bmp " + std::to_string(shotWidth) + " " + std::to_string(shotHeight) + " 24"),
              std::string::npos)
        << report;
    // The load list shows the save with its screenshot and the member's portrait; its Load comes
    // back where the save was made.
    EXPECT_EQ(LineAfter(out, "PLAYER: load list chose "), std::string("\"") + savedName + "\" screenshot 1 portraits 1 0 0 0 0 0");
    int shotX = 0, shotY = 0, shotW = 0, shotH = 0, portraitX = 0, portraitY = 0;
    const std::string pictures = LineAfter(out, "PLAYER: load pictures at ");
    ASSERT_EQ(std::sscanf(pictures.c_str(), "%d,%d %dx%d portrait at %d,%d", &shotX, &shotY, &shotW, &shotH, &portraitX,
                          &portraitY),
              6)
        << pictures;
    // The loaded world runs at once: its clock goes on and nothing says it is paused.
    EXPECT_EQ(LineAfter(out, "PLAYER: after the load the clock "), "runs, paused false, pause text nil");
    const std::string back = LineAfter(out, "PLAYER: loaded back at ");
    char backIn[16] = {};
    ASSERT_EQ(std::sscanf(back.c_str(), "%d,%d in %15s gold %d", &x, &y, backIn, &loadedGold), 4) << out;
    EXPECT_LE(std::abs(x - savedX) + std::abs(y - savedY), 16) << back;
    EXPECT_STREQ(backIn, "SAMPLE");
    EXPECT_EQ(loadedGold, gold);
    // The later save comes after the member may have mended a point or two: what it saved it keeps.
    expectSavedHitPoints("PLAYER: saved hit points ", "PLAYER: loaded hit points ", false);

    // Every picture of the X screen shows something, each differs from the one before, and the
    // door looks open where it was closed.
    ASSERT_NO_FATAL_FAILURE(ExpectShotsInOrder({"start", "tip", "chargen", "accept", "hall", "chest", "taken",
        "closed", "loot", "looted", "box", "trap", "carving", "warden", "clerk", "outline", "highlight",
        "door", "outside", "exit", "drag", "portraits", "worldmap", "back", "keyi", "keyj", "keyo", "spark", "keyq",
        "keyl", "saveslot", "saved", "loadlist", "loadback", "record", "levelup", "customize"}));
    // The carving's words in their near-white, read in the picture where they were said to stand;
    // the picture before shows no such ink there.
    const auto inked = [&](const SScreen& shot) {
        int n = 0;
        for (int py = m_windowY + wordsTop; py < m_windowY + wordsBottom && py < shot.height; ++py)
            for (int px = m_windowX + wordsLeft; px < m_windowX + wordsRight && px < shot.width; ++px) {
                const unsigned char* p =
                    reinterpret_cast<const unsigned char*>(shot.rgb.data()) + (size_t(py) * size_t(shot.width) + size_t(px)) * 3;
                n += p[0] >= 0xF0 && p[1] >= 0xF0 && p[2] >= 0xF0;
            }
        return n;
    };
    EXPECT_GT(inked(m_shots["carving"]), 150) << "the carving's words are not drawn where they stand";
    EXPECT_LT(inked(m_shots["trap"]), 20);
    EXPECT_NE(m_shots["hall"].Around(m_windowX + sx, m_windowY + sy, 12),
              m_shots["door"].Around(m_windowX + sx, m_windowY + sy, 12))
        << "the door is drawn as before it opened";

    // The outline's edge is drawn in the signal colour itself: cyan round the hovered east door;
    // under Tab the strongbox's outline too, with its state icon (the chest's green or the lock's
    // gold of the sample's icons), neither of which shows before.
    const SScreen& outline = m_shots["outline"];
    const SScreen& highlight = m_shots["highlight"];
    const int doorX = m_windowX + ex, doorY = m_windowY + ey, boxX = m_windowX + bx, boxY = m_windowY + by;
    EXPECT_GT(outline.CountColour(doorX, doorY, 64, 0, 255, 255), 40) << "no cyan outline round the east door";
    EXPECT_EQ(m_shots["trap"].CountColour(doorX, doorY, 64, 0, 255, 255), 0);
    EXPECT_EQ(outline.CountColour(boxX, boxY, 48, 0, 255, 255), 0);
    EXPECT_GT(highlight.CountColour(boxX, boxY, 48, 0, 255, 255), 40) << "no outline round the strongbox under Tab";
    const int icon = highlight.CountColour(boxX, boxY, 48, 110, 200, 90) + highlight.CountColour(boxX, boxY, 48, 230, 190, 60);
    EXPECT_GT(icon, 40) << "no state icon on the strongbox under Tab";
    EXPECT_EQ(outline.CountColour(boxX, boxY, 48, 110, 200, 90) + outline.CountColour(boxX, boxY, 48, 230, 190, 60), 0);
    // The load list's picture shows the screenshot and the portrait where the menu put them, which
    // the save screen's picture before it does not.
    const SScreen& list = m_shots["loadlist"];
    const SScreen& savedShot = m_shots["saved"];
    EXPECT_NE(list.Around(m_windowX + shotX + shotW / 2, m_windowY + shotY + shotH / 2, shotH / 3),
              savedShot.Around(m_windowX + shotX + shotW / 2, m_windowY + shotY + shotH / 2, shotH / 3))
        << "no screenshot in the load list";
    EXPECT_NE(list.Around(m_windowX + portraitX + 27, m_windowY + portraitY + 42, 20),
              savedShot.Around(m_windowX + portraitX + 27, m_windowY + portraitY + 42, 20))
        << "no portrait in the load list";
}

}  // namespace
