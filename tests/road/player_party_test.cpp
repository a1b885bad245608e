// A party as a person makes it in the running sample, in a window of an X server with the X
// server's own pointer and keyboard (xdotool): the start menu's Create Party button opens the party
// screen with the campaign's four preset characters; a click on the second one's Delete closes the
// others up; a click on the empty slot's Create runs character generation through its buttons and
// brings the new character back into that slot, with a picture of the player's own portraits
// folder picked on the portrait step's own-picture menu; the next slot's Create and generation's Import
// bring a character file of the installation into it; Set Out and the difficulty start the game with every
// member at the start area's points. The harness script (party.lua) only watches and asks; each step
// is checked in a picture of the X screen too.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "road/player_session.h"

namespace {

using test::LineAfter;

class PlayerParty : public test::PlayerSession {
protected:
    void SetUp() override {
        PlayerSession::SetUp();
        SetUpRoad("party.lua");
        // The player's own portraits folder holds the sample's two pictures, one too wide to offer.
        const std::filesystem::path portraits = std::filesystem::path(m_home.path()) / "Documents/Velmora Sample/portraits";
        std::error_code ec;
        std::filesystem::create_directories(portraits, ec);
        for (const char* picture : {"SMPLCUSL.bmp", "SMPLWIDL.bmp"}) {
            std::filesystem::copy_file(std::filesystem::path(m_install.path()) / "custom-portraits" / picture,
                                       portraits / picture, ec);
            ASSERT_FALSE(ec) << picture << ": " << ec.message();
        }
    }
};

TEST_F(PlayerParty, ThePresetPartyLosesOneGainsAMadeCharacterAndSetsOutIntoTheStartArea) {
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd());
    const std::string& out = m_child.Output();

    EXPECT_EQ(LineAfter(out, "PLAYER: the party screen shows "), "Tamsin Reed,Odo Marrow,Wren Halloway,Bastian Coil,-,-");
    EXPECT_EQ(LineAfter(out, "PLAYER: slot buttons "), "Delete / Create, set out clickable true");
    EXPECT_EQ(LineAfter(out, "PLAYER: after the delete the party screen shows "),
              "Tamsin Reed,Wren Halloway,Bastian Coil,-,-,-");
    EXPECT_EQ(LineAfter(out, "PLAYER: character generation in state "), "5 at step 0");
    EXPECT_EQ(LineAfter(out, "PLAYER: the own portraits offer "), "SMPLCUSL");
    EXPECT_EQ(LineAfter(out, "PLAYER: own portrait chosen "), "SMPLCUSL, done clickable true");
    EXPECT_EQ(LineAfter(out, "PLAYER: back on the party screen with "), "Tamsin Reed,Wren Halloway,Bastian Coil,Merel,-,-");
    EXPECT_EQ(LineAfter(out, "PLAYER: the made character's portrait "), "SMPLCUSL");
    EXPECT_EQ(LineAfter(out, "PLAYER: set out clickable "), "true");
    EXPECT_NE(LineAfter(out, "PLAYER: the character files offer ").find("Idris Fenwood"), std::string::npos) << out;
    EXPECT_EQ(LineAfter(out, "PLAYER: imported at step "), "15");
    EXPECT_EQ(LineAfter(out, "PLAYER: after the import the party screen shows "),
              "Tamsin Reed,Wren Halloway,Bastian Coil,Merel,Idris Fenwood,-");
    // Idris came with the leader's portrait: the sample's replacement for it.
    EXPECT_EQ(LineAfter(out, "PLAYER: the imported character's portrait "), "SMPLDWNL");
    // Every member at its start point of the hall.
    const char* points[] = {"608,480", "640,480", "576,480", "608,504"};
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(LineAfter(out, "PLAYER: member " + std::to_string(slot) + " at "), std::string(points[slot]) + " in SAMPLE")
            << out;
    EXPECT_NE(LineAfter(out, "PLAYER: member 4 at ").find(" in SAMPLE"), std::string::npos) << out;
    EXPECT_EQ(LineAfter(out, "PLAYER: member 5 at "), "");
    // The leader selected, as after a single character's start.
    EXPECT_EQ(LineAfter(out, "PLAYER: after set out selected "), "1 slot 0");

    // The pictures show something, each differs from the one before.
    ASSERT_NO_FATAL_FAILURE(ExpectShotsInOrder({"start", "party", "chargen", "ownPortrait", "accept",
        "importList", "partyMade", "world"}));
}

}  // namespace
