// The first road as a person plays it: the real executable in a window of an X server, played with
// the X server's own pointer and keyboard through xdotool. The harness script beside this file
// (player.lua) only watches: it says where the next thing to press is and what came of the last
// press; nothing in it clicks, orders or types for the player. The start menu with the new game
// button's tooltip under the resting pointer, character
// generation through its buttons, the hall's chest opened with a click, two of its items taken with
// clicks on their buttons and the panel closed, the strongbox opened with the pile's key, the
// gate warden's conversation through the panel's buttons, the arrows of the hall's pile taken through the
// quick-loot panel that the action bar's button opens and closes, a quick click on the hall's south door (the door opens), a click
// beyond it (the member walks out of the hall), the view scrolled with the keyboard until the exit
// strip shows and a click on it (the member reaches it), and a right-drag (the member walks to
// where the drag began and faces along it). Each step is checked through the harness's lines and
// a picture of the X screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "road/player_session.h"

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
    const int status = Play();
    const std::string& out = m_child.Output();
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    ASSERT_EQ(out.find("PLAYER: gave up"), std::string::npos) << out;
    ASSERT_NE(out.find("PLAYER: done"), std::string::npos) << out;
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
    // The chest: the click on it opened the panel with the items' names on its buttons; the clicks
    // on the tonic's and the cloak's buttons moved them into the backpack; Close gave the bar back.
    EXPECT_EQ(LineAfter(out, "PLAYER: chest opened showing "),
              "Wayfarer's Cloak, Draught of Mending, Copper Marks, Fletched Arrows; pack - - - -");
    EXPECT_EQ(LineAfter(out, "PLAYER: chest took the tonic, pack "), "TONIC01 - - -");
    EXPECT_EQ(LineAfter(out, "PLAYER: chest took the cloak, pack "),
              "TONIC01 MANTLE01 - -; showing Copper Marks, Fletched Arrows, Draught of Mending, -");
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
    // journal entry, the button that goes on hands over to the ledger clerk, his reply ends it.
    EXPECT_EQ(LineAfter(out, "PLAYER: warden "),
              "VMWARD1 says \"Hessa the Gate Warden - Halt, seasoned traveller. The road to Ashcrest is closed after "
              "dark. What brings you here?\", replies \"1. I seek shelter for the night.\" \"2. Nothing. Farewell.\"");
    EXPECT_EQ(LineAfter(out, "PLAYER: shelter asked, "),
              "journal 0 to 1, entry 510, says \"Hessa the Gate Warden - Then speak with the clerk; she keeps the "
              "ledger.\", replies \"\" \"\"");
    EXPECT_EQ(LineAfter(out, "PLAYER: clerk "),
              "VMWARD2 says \"Brannoc the Ledger Clerk - Your name goes in the ledger. Rest well.\", replies "
              "\"1. Thank you.\" \"\"");
    EXPECT_EQ(LineAfter(out, "PLAYER: conversation over, "), "bar true, ledger 1");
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
    EXPECT_FALSE(LineAfter(out, "PLAYER: exit reached").empty()) << out;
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

    // Every picture of the X screen shows something, each differs from the one before, and the
    // door looks open where it was closed.
    const char* order[] = {"start", "tip", "chargen", "accept", "hall",    "chest", "taken", "closed",
                           "loot",  "looted",  "box",    "trap",    "warden", "clerk", "door",  "outside", "exit", "drag"};
    const SScreen* previous = nullptr;
    for (const char* name : order) {
        ASSERT_EQ(m_shots.count(name), 1u) << name;
        const SScreen& shot = m_shots[name];
        EXPECT_GT(shot.Colours(), 4u) << name << " is blank";
        if (previous != nullptr) EXPECT_NE(shot.rgb, previous->rgb) << name << " shows the step before it";
        previous = &shot;
    }
    EXPECT_NE(m_shots["hall"].Around(m_windowX + sx, m_windowY + sy, 12),
              m_shots["door"].Around(m_windowX + sx, m_windowY + sy, 12))
        << "the door is drawn as before it opened";
}

}  // namespace
