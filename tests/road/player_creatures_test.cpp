// A creature as a person meets it in the running sample, in a window of an X server with the X
// server's own pointer (xdotool): the pointer on the lamplighter in the hall shows the talk cursor
// and a click on her gives the talk order (she waits for the member, who walks up to her and opens
// her conversation); the action bar shows the gold and the clock and its AI toggle flips the
// party's AI off; walked out to the meadow, the space bar pauses the world as the hostile gnawer
// comes, the pointer on it shows the attack cursor and a click on it orders the attack, and the
// member fights it until it falls (clicked again should it run off); the action bar's bolt
// clicked at the fen witch flies to her and its damage reaches the message box, and its searing
// beam stands from the member's hands to her, burning her; the options
// panel's music slider sets the mixer's music volume; the action bar's map button opens the area
// map with the hall's stored note, and New Note, a click and typed text pin another; the journal
// keeps a typed note of the player's own and the book memorises a known spell at a click. The
// harness script (creatures.lua) only watches and asks; each step is checked in a picture of the X
// screen too.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "road/player_session.h"

namespace {

class PlayerCreatures : public test::PlayerSession {
protected:
    void SetUp() override {
        PlayerSession::SetUp();
        SetUpRoad("creatures.lua");
    }
};

TEST_F(PlayerCreatures, ThePointerShowsTalkOnTheLamplighterAndAttackOnTheGnawerAndAClickGivesEachOrder) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
    const std::string& out = m_child.Output();

    // The talk cursor (18), not greyed; the click's order.
    EXPECT_NE(out.find("PLAYER: over the lamplighter cursor 18 grey false\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the lamplighter waits to talk with the member\n"), std::string::npos) << out;
    const size_t conversation = out.find("PLAYER: conversation SMPLLAMP of Lamplighter with the member true, ");
    ASSERT_NE(conversation, std::string::npos) << out;
    int cells = -1;
    ASSERT_EQ(std::sscanf(out.c_str() + conversation, "PLAYER: conversation SMPLLAMP of Lamplighter with the member true, %d",
                          &cells), 1) << out;
    EXPECT_LE(cells, 4) << "the member walked up to her\n" << out;
    // Her replies are buttons on the conversation panel: a click on the third ends it.
    EXPECT_NE(out.find("PLAYER: her third reply 3. Nothing, thank you.\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the conversation with the lamplighter ended\n"), std::string::npos) << out;
    // On the meadow: the space bar pauses the world while the gnawer is still coming; the attack
    // cursor (12) over it, and the click's attack once the world runs again.
    EXPECT_NE(out.find("PLAYER: the space bar paused the world with the gnawer in sight, "), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: over the gnawer cursor 12 grey false\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the click ordered the attack on the gnawer\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: attacking before the click false\n"), std::string::npos) << out;
    // The bar's bolt waits for its target with the spell cursor (20); the click on the witch casts.
    EXPECT_NE(out.find("PLAYER: over the witch cursor 20 grey false\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the click on the witch cast the bolt\n"), std::string::npos) << out;
    // Its projectile flies to her and its damage lands, the message box telling of it.
    const std::string bolt = test::LineAfter(out, "PLAYER: the bolt flew (VMBOLTB at ");
    int witchFrom = 0, witchTo = 0;
    ASSERT_EQ(std::sscanf(bolt.c_str(), "%*d,%*d), the witch %d to %d hit points", &witchFrom, &witchTo), 2) << out;
    EXPECT_LT(witchTo, witchFrom) << bolt;
    // The line tells the damage; a hit point she regains before the road reads hers again may
    // make her loss smaller, never larger.
    const size_t told = bolt.find("message box \"Fen Witch: Merel hits Fen Witch for ");
    ASSERT_NE(told, std::string::npos) << bolt;
    int damage = 0;
    ASSERT_EQ(std::sscanf(bolt.c_str() + told, "message box \"Fen Witch: Merel hits Fen Witch for %d ", &damage), 1) << bolt;
    EXPECT_GE(damage, witchFrom - witchTo) << bolt;
    EXPECT_LE(damage - (witchFrom - witchTo), 1) << bolt;
    // The bar's beam clicked at her stands from the member's hands to her, shot mid-beam in its own
    // violet, and its first hit burns her.
    const std::string beam = test::LineAfter(out, "PLAYER: the beam stood (VMBEAMB at ");
    int beamX = 0, beamY = 0, beamFrom = 0, beamTo = 0;
    ASSERT_EQ(std::sscanf(beam.c_str(), "%*d,%*d from the member at %*d,%*d to the witch at %*d,%*d, shot at window %d,%d), "
                                        "the witch %d to %d hit points",
                          &beamX, &beamY, &beamFrom, &beamTo),
              4)
        << out;
    EXPECT_LT(beamTo, beamFrom) << beam;
    const std::string around = m_shots["beam"].Around(m_windowX + beamX, m_windowY + beamY, 24);
    int violet = 0;
    for (size_t i = 0; i + 2 < around.size(); i += 3) {
        const int r = uint8_t(around[i]), g = uint8_t(around[i + 1]), b = uint8_t(around[i + 2]);
        if (b > 180 && b > g + 40 && b > r + 20) ++violet;
    }
    EXPECT_GT(violet, 8) << "no beam drawn between the member and the witch\n" << beam;
    // The fight is the player's clicks alone: the member's rolls to hit and its blows' damage come
    // into the message box until the gnawer falls, the member still standing.
    const std::string fell = test::LineAfter(out, "PLAYER: the gnawer fell after ");
    int clicks = 0, frames = 0, ms = 0, memberHitPoints = 0;
    ASSERT_EQ(std::sscanf(fell.c_str(), "%d clicks and %d frames, %d ms, the member at %d hit points", &clicks, &frames, &ms,
                          &memberHitPoints),
              4)
        << out;
    EXPECT_GT(memberHitPoints, 0) << fell;
    const std::string fight = test::LineAfter(out, "PLAYER: the fight in the message box: ");
    EXPECT_NE(fight.find("Merel: Main hand: "), std::string::npos) << fight;
    EXPECT_NE(fight.find(" : hit"), std::string::npos) << fight;
    EXPECT_NE(fight.find("Marsh Gnawer: Merel hits Marsh Gnawer for "), std::string::npos) << fight;
    // It lies dead, its tonic in the pile where it fell.
    EXPECT_NE(out.find("PLAYER: the gnawer fell, dead true, its pile "), std::string::npos) << out;
    EXPECT_NE(test::LineAfter(out, "PLAYER: the gnawer fell, dead true, its pile ").find("TONIC01"), std::string::npos)
        << out;
    // The quick keys save and load the game: it is still dead beside its pile, and the door the
    // member walked out through is still open.
    EXPECT_NE(out.find("PLAYER: quick saved and loaded, the gnawer still dead beside its pile, the south door open true to true\n"),
              std::string::npos)
        << out;

    // The member's body in the shot after the load has the colours it had before the save: the
    // mean of a small square on its body, not a pale smear (the outline pass drew only a glow).
    int savedX = 0, savedY = 0, loadedX = 0, loadedY = 0;
    ASSERT_EQ(std::sscanf(test::LineAfter(out, "PLAYER: the member saved at window ").c_str(), "%d,%d", &savedX, &savedY), 2)
        << out;
    ASSERT_EQ(std::sscanf(test::LineAfter(out, "PLAYER: the member loaded at window ").c_str(), "%d,%d", &loadedX, &loadedY), 2)
        << out;
    const auto body = [&](const char* shot, int x, int y) {
        // The body stands above the feet point, about half the character's height up.
        const std::string rgb = m_shots[shot].Around(m_windowX + x, m_windowY + y - 22, 4);
        std::array<double, 3> mean{};
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            for (size_t c = 0; c < 3; ++c) mean[c] += uint8_t(rgb[i + c]) / double(rgb.size() / 3);
        return mean;
    };
    const std::array<double, 3> saved = body("saved", savedX, savedY), loaded = body("loaded", loadedX, loadedY);
    for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(loaded[c], saved[c], 40.0) << "channel " << c;

    // The action bar's gold and clock; the AI toggle and the options panel's music slider worked
    // by the pointer, the slider's step 30 of 39 playing music at 30 x 100 / 39 percent.
    EXPECT_NE(out.find("PLAYER: the bar shows Gold: "), std::string::npos) << out;
    EXPECT_EQ(out.find("and the clock <NO TEXT>"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the AI toggle tip AI On : Members act on their own\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: the AI toggle flipped from 1 to 0, party AI false\n"), std::string::npos) << out;
    EXPECT_NE(out.find(" to 30, the mixer plays music at 76 "), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: back in the world, the settings keep music 76\n"), std::string::npos) << out;
    // The panel's difficulty button takes the core rules (level 3, read as 2) to hard, its journal
    // button turns the pop-ups off.
    EXPECT_NE(out.find("PLAYER: the difficulty button moved it from 2 to 3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the journal button moved it from 1 to 0\n"), std::string::npos) << out;

    // The area map from the action bar: the hall's stored note pinned with its text as the pin's
    // tip; New Note, a click on the map and the typed text pin a second one.
    EXPECT_NE(out.find("PLAYER: the map shows the stored note: The well by the gate is dry. Try the cellar stair "
                       "instead.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("PLAYER: the pin tip The well by the gate is dry."), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the new note Cellarstair pinned\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: back in the world from the area map\n"), std::string::npos) << out;
    // The journal's field and Add button keep the player's note on the page; a click on the known
    // dart in the book memorises a copy.
    EXPECT_NE(out.find("PLAYER: the journal field holds Ledgers\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the journal keeps the note Ledgers in chapter "), std::string::npos) << out;
    EXPECT_NE(out.find(", on the page true\n"), std::string::npos) << out;
    EXPECT_NE(out.find("PLAYER: the book memorised the dart, copies 0 to 1\n"), std::string::npos) << out;

    // The pictures of the X screen show something, each differs from the one before.
    ASSERT_NO_FATAL_FAILURE(ExpectShotsInOrder({"hall", "talk", "conversation", "bar", "attack", "bolt", "beam",
        "options", "areamap", "note", "journal", "memorised", "saved", "loaded"}));
}

}  // namespace
