// The session's settings block, its permissions and a player's departure, inside a real application
// and game object: the block as a reader written from its table alone (tests/net/
// decode_session_capture.py) sees it, that reader's own encoding read back through the router, the
// blocks the receiver refuses or cuts, the permission rules and the departure rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/session/multiplayer_settings.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/player_message_queue.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "screens/world/screen_world_map.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two lowercase digits for each byte and nothing between them, so byte n stands at characters 2n
// and 2n+1. FromHex reads the same form back.
std::string Hex(std::span<const uint8_t> bytes) {
    std::string text;
    // Two digits and the terminating null that snprintf writes; a smaller array would lose the
    // second digit.
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        text += digits;
    }
    return text;
}

// Takes the text in pairs: "ff4d" gives 0xFF and 0x4D, an empty text gives no bytes, and a lone
// last digit is dropped by the i + 1 test. A pair that does not start with a hex digit makes
// std::stoi throw, so an error text from the script ends the test there instead of turning into a
// block.
Bytes FromHex(const std::string& hex) {
    Bytes bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// The reader's answer to its arguments, without the last line feed.
std::string Reader(const std::string& arguments) {
    // The script's error output is joined to its normal output, so a script that fails shows its
    // message in the comparison that goes wrong.
    std::string output;
    test::RunCommand("python3 " + test::Quote(test::SourceDir() + "/tests/net/decode_session_capture.py") + " " +
                         arguments + " 2>&1",
                     output);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

// The "MS" packet of the block the reader writes for the line.
Bytes EncodedBlock(const std::string& line) {
    // The three header bytes come before the block. Offsets in the receiver's log lines count
    // them, offsets into a marshalled block do not: the saved game's name has its length byte at
    // 203 in the log and at 200 in the block.
    Bytes packet{0xFF, 'M', 'S'};
    const Bytes block = FromHex(Reader("--encode-settings " + test::Quote(line)));
    packet.insert(packet.end(), block.begin(), block.end());
    return packet;
}

// One character for each permission, number 0 first. A stored byte other than 0 or 1 gives a
// character other than '0' and '1', so it cannot pass for a plain grant.
std::string Digits(const CPlayerPermissions& p) {
    std::string text;
    for (uint8_t b : p.m_permissions) text += char('0' + b);
    return text;
}

// Reads kPermissionCount characters without looking for the end of the text, so the text must hold
// at least that many.
void SetDigits(CPlayerPermissions& p, const char* digits) {
    for (int n = 0; n < CPlayerPermissions::kPermissionCount; ++n) p.m_permissions[n] = uint8_t(digits[n] - '0');
}

class SettingsTest : public test::GameTest {
protected:
    // Player 1 "Ashen" hosts in slot 0, player 2 "Brisk" sits in slot 1, player 3 "Corrow" in
    // slot 2, all connected; this machine is the host or Brisk. The settings start as Reset leaves
    // them in that session.
    void Session(bool host) {
        Start();
        // This machine's player id comes first and the other one second: 1 and 2 as the host, 2
        // and 1 as Brisk.
        OpenSession(host, host ? 1 : 2, host ? 2 : 1);
        CMultiplayerNetwork& n = Network();
        // OpenSession is given two players only, so the third seat, the names, the own slot and
        // the count are filled in by hand.
        n.m_playerIds[2] = 3;
        n.m_playerConnected[2] = 1;
        n.m_playerNames[0] = "Ashen";
        n.m_playerNames[1] = "Brisk";
        n.m_playerNames[2] = "Corrow";
        n.m_nOwnSlot = host ? 0 : 1;
        n.m_nPlayerCount = 3;
        // Comes last, so that Reset runs with the seats and the host already in place.
        Settings().Reset();
    }
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
    // Delivers the packet as if the sender had sent it and runs the router, so its effects can be
    // checked on return. ReceivePacket must accept even a block that the settings then refuse,
    // because that refusal belongs to the handling. A failed ASSERT_TRUE leaves only this helper;
    // the test itself goes on.
    void Receive(int32_t sender, const Bytes& packet) {
        ASSERT_TRUE(Network().ReceivePacket(sender, packet));
        m_app->GetMessageRouter().ProcessMessages();
    }
    // What went out to the player of the slot, oldest first; emptied.
    std::vector<Bytes> Sent(int slot) {
        std::vector<Bytes> sent;
        for (const CMessageRecord& r : Network().m_queues[slot].m_outgoing) sent.push_back(r.m_data);
        Network().m_queues[slot].m_outgoing.clear();
        return sent;
    }
};

TEST_F(SettingsTest, TheBlockIsTheTablesFieldByField) {
    Session(true);
    // Corrow is seated but not connected yet: its slot's id goes out as 0.
    Network().m_playerConnected[2] = 0;
    CMultiplayerSettings& s = Settings();
    // The values set from here on differ from each other or from what Reset leaves where they can,
    // so that a field that is skipped or swapped shows in the reader's line.
    s.m_bFromInGame = 1;
    s.m_bLobbyFlag = 0;
    SetDigits(s.m_defaultPermissions, "10100001");
    SetDigits(s.m_slotPermissions[1], "01100011");
    SetDigits(s.m_slotPermissions[2], "00011101");
    // The list has its own order, apart from the slots. Player 3 sits in slot 2 but stands at
    // index 3 of the list, so the reader shows it as the third figure of the fourth entry, next to
    // that slot's id of 0.
    const int32_t list[6] = {1, 2, 0, 3, 0, 0};
    std::copy(std::begin(list), std::end(list), s.m_playerList);
    const uint8_t ready[6] = {0, 1, 0, 1, 1, 0}, status[6] = {1, 2, 0, 1, 0, 2};
    const int32_t owners[6] = {1, 2, 1, 3, 0, 2};
    std::copy(std::begin(ready), std::end(ready), s.m_characterReady);
    std::copy(std::begin(status), std::end(status), s.m_characterStatus);
    std::copy(std::begin(owners), std::end(owners), s.m_characterOwners);
    s.m_nImportSetting = 5;
    s.m_nSharedOption = 1;
    s.m_bListenToJoin = 0;
    s.m_bAllowReformParty = 0;
    // Twelve characters of area name: a resource name keeps eight.
    s.SetSessionInfo(CResourceName("FORDCROSSING"), 1234, -56);
    Game().m_options.m_nDifficultyLevel = 4;
    Game().m_options.m_nFirstOptionLimit = 77;
    Game().m_options.m_nSecondOptionLimit = -88;
    const std::string forty = "Before the ford, where the reeds grow tall";
    // Makes sure the text is longer than its field of 30 bytes, so that the substr(0, 30) expected
    // below is a real cut.
    ASSERT_EQ(forty.size(), 42u);
    s.m_sGameName = forty.c_str();
    s.m_sThirdText = "twelve chars";
    // A request for one block only: MarshalToBuffer writes it out and sets the field back to 0.
    // That is why the reader still sees clear=1 while the field already reads 0.
    s.m_bClearCharacters = 1;

    Bytes block;
    s.MarshalToBuffer(block);
    ASSERT_EQ(block.size(), CMultiplayerSettings::GetMarshalSize());
    EXPECT_EQ(s.m_bClearCharacters, 0) << "the request goes out once";
    EXPECT_EQ(Reader("--settings " + Hex(block)),
              "SETTINGS from_in_game=1 lobby=0 defaults=10100001 players=1:11111111:1:0,2:01100011:2:0,"
              "0:00011101:0:0,0:00000001:3:0,0:00000001:0:0,0:00000001:0:0 clear=1 ready=010110 status=120102 "
              "owners=1,2,1,3,0,2 import=5 shared=1 listen=0 reform=0 place=1234,-56 kind=5 options=77,-88 "
              "area='FORDCROS' name='" + forty.substr(0, 30) + "' third='twelve cha'");

    // A text is cut at a whole character; the kind follows the two modes.
    s.m_sGameName = (std::string(29, 'a') + "\xC3\xA9").c_str();
    struct SKind {
        int32_t m_nLevel, m_bStory, m_bLegacy, m_nKind;
    };
    // With both modes off the kind is the level plus one: 1, 3 and 5 give 2, 4 and 6, and level 4
    // gave 5 above. Story mode turns level 3 into kind 1, the other mode turns it into 7, where
    // the level alone would give 4.
    for (const SKind& k : {SKind{3, 1, 0, 1}, SKind{1, 0, 0, 2}, SKind{3, 0, 0, 4}, SKind{5, 0, 0, 6}, SKind{3, 0, 1, 7}}) {
        Game().m_options.m_nDifficultyLevel = k.m_nLevel;
        Game().m_options.m_bStoryMode = k.m_bStory;
        Game().m_options.m_bNightmareMode = k.m_bLegacy;
        // The buffer still holds the block before it, so the call has to write from the start
        // again. If it appended, byte 179 would stay at the 5 of the first block.
        s.MarshalToBuffer(block);
        EXPECT_EQ(block[179], k.m_nKind) << k.m_nLevel << " " << k.m_bStory << " " << k.m_bLegacy;
    }
    EXPECT_EQ(block[200], 29) << "the two-byte character does not fit the 30th byte";
    // The first block used up the clear request, so the later ones carry 0 in its place.
    EXPECT_EQ(block[130], 0);
}

TEST_F(SettingsTest, TheReadersOwnEncodingReadsBackIntoTheObject) {
    Session(false);
    // Player 9 is in no slot here: its entry is skipped.
    Receive(1, EncodedBlock("from_in_game=1 lobby=0 defaults=10100001 players=1:11111111:1:0,9:00110011:9:0,"
                            "2:01100011:2:0,3:00011101:3:0 ready=010110 status=120102 owners=1,2,1,3,0,2 import=5 "
                            "shared=1 listen=0 reform=0 place=1234,-56 kind=5 options=77,-88 area='FORD' "
                            "name='Before the ford' third='x'"));
    CMultiplayerSettings& s = Settings();
    EXPECT_EQ(s.m_bFromInGame, 1);
    EXPECT_EQ(s.m_bLobbyFlag, 0);
    EXPECT_EQ(Digits(s.m_defaultPermissions), "10100001");
    // Records find their slot by player id, not by position: the third entry names player 2 and
    // lands in slot 1, the fourth names player 3 and lands in slot 2. Slots 3 to 5 are named by no
    // entry and take the block's defaults, 10100001.
    const char* const records[6] = {"11111111", "01100011", "00011101", "10100001", "10100001", "10100001"};
    for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(Digits(s.m_slotPermissions[slot]), records[slot]) << slot;
    EXPECT_EQ(Digits(Game().m_defaultPermissions), "01100011") << "this player's own record";
    // The list, unlike the records, is taken over position by position, so player 9 stays in it
    // although no slot is its own.
    EXPECT_EQ(std::vector<int32_t>(std::begin(s.m_playerList), std::end(s.m_playerList)),
              (std::vector<int32_t>{1, 9, 2, 3, 0, 0}));
    EXPECT_TRUE(s.IsPlayerListed(Network().m_nOwnPlayerId));
    EXPECT_EQ(Bytes(std::begin(s.m_characterReady), std::end(s.m_characterReady)), (Bytes{0, 1, 0, 1, 1, 0}));
    EXPECT_EQ(Bytes(std::begin(s.m_characterStatus), std::end(s.m_characterStatus)), (Bytes{1, 2, 0, 1, 0, 2}));
    EXPECT_EQ(std::vector<int32_t>(std::begin(s.m_characterOwners), std::end(s.m_characterOwners)),
              (std::vector<int32_t>{1, 2, 1, 3, 0, 2}));
    EXPECT_EQ(s.m_nImportSetting, 5);
    EXPECT_EQ(s.m_nSharedOption, 1);
    EXPECT_EQ(s.m_bListenToJoin, 0);
    EXPECT_EQ(s.m_bAllowReformParty, 0);
    EXPECT_EQ(s.m_nRejoinX, 1234);
    EXPECT_EQ(s.m_nRejoinY, -56);
    EXPECT_EQ(Game().m_options.GetDifficultyLevel(1), 4) << "kind 5 is the hard level";
    EXPECT_EQ(Game().m_options.m_nFirstOptionLimit, 77);
    // The block says -88 and the receiver ends with 0. The sending side does not change the value:
    // the test above has MarshalToBuffer pass the same -88 on.
    EXPECT_EQ(Game().m_options.m_nSecondOptionLimit, 0);
    EXPECT_EQ(s.m_rejoinArea, CResourceName("FORD"));
    EXPECT_EQ(s.m_sGameName, "Before the ford");
    EXPECT_EQ(s.m_sThirdText, "x");
    // The two characters newly taken are asked of the host, and the host learns the values this
    // machine had before its larger first one.
    std::vector<Bytes> sent;
    // Packets with a 'C' after the leading byte are of no interest here and are left out, so that
    // the rest can be compared exactly and in order.
    for (const Bytes& packet : Sent(0))
        if (packet[1] != 'C') sent.push_back(packet);
    // Status 120102 has a 1 at characters 0 and 3, hence the two PD packets with those numbers; a
    // status of 2 asks for nothing. The eight zero bytes after M6 are the two old values, 0 and 0,
    // sent because 77 is larger than the first.
    EXPECT_EQ(sent, (std::vector<Bytes>{{0xFF, 'P', 'D', 0, 0}, {0xFF, 'P', 'D', 3, 0}, {0xFF, 'M', '6', 0, 0, 0, 0, 0, 0, 0, 0}}));

    // Newly arrived outside the game, a character newly taken waits for the lobby's own request;
    // one that is no longer taken leaves the party.
    CGameSprite* member = NewCreature();
    Game().m_aPartyIds[0] = member->m_id;
    s.m_bNewArrival = 1;
    // Measured against the last status, 120102, characters 1 and 2 are newly taken here and would
    // bring PD packets as they did above. Character 0 stays at 1, so its place in the party is
    // kept.
    Receive(1, EncodedBlock("defaults=00000001 players=1:11111111:1:0,2:00000001:2:0 status=111100 "
                            "owners=1,2,1,3,0,2 kind=4 options=77,0"));
    for (const Bytes& packet : Sent(0)) EXPECT_FALSE(packet[1] == 'P' && packet[2] == 'D');
    EXPECT_EQ(Game().m_aPartyIds[0], member->m_id) << "still taken";
    // Only character 0 changes, from 1 to 0, so the emptied party slot can come from nothing else.
    Receive(1, EncodedBlock("defaults=00000001 players=1:11111111:1:0,2:00000001:2:0 status=011100 "
                            "owners=1,2,1,3,0,2 kind=4 options=77,0"));
    EXPECT_EQ(Game().m_aPartyIds[0], -1);
}

TEST_F(SettingsTest, ABlockShortOfItsSizeOrFromAnotherSlotIsRefusedAndItsTextsAreCut) {
    Session(false);
    test::LogCapture log;
    CMultiplayerSettings& s = Settings();
    const Bytes whole = EncodedBlock("lobby=0 defaults=11111111 players=1:11111111:1:0,2:11111111:2:0 kind=4");
    Receive(3, whole);
    // Reset left the flag at 1 and the block says 0, so a flag still at 1 means the block was not
    // taken. The sender, player 3, sits in slot 2 while the host sits in slot 0.
    EXPECT_EQ(s.m_bLobbyFlag, 1);
    EXPECT_TRUE(log.Contains("MS from slot 2: not from the host's slot; ignored"));
    // A whole packet is 245 bytes, 3 of header and 242 of block. One byte less is the longest
    // packet that must still be refused.
    Bytes shortBlock = whole;
    shortBlock.pop_back();
    Receive(1, shortBlock);
    EXPECT_EQ(s.m_bLobbyFlag, 1);
    EXPECT_TRUE(log.Contains("MS from slot 0: 244 bytes, fewer than 245; dropped at byte offset 244"));
    // The block lists player 2, and the list comes well before the missing last byte. Its absence
    // shows that the length is tested before a field is stored, so no half-read block remains.
    EXPECT_FALSE(s.IsPlayerListed(2));

    // Length bytes of 255 are cut to their fields; an area name that names a path is none.
    Receive(1, EncodedBlock("players=2:11111111:2:0 kind=4 area='HALLHALL' area_length=255 name='" +
                            std::string(30, 'n') + "' name_length=255 third='tttttttttt' third_length=255"));
    // A length that is too large costs only the excess; the block as a whole is still taken.
    EXPECT_TRUE(s.IsPlayerListed(2));
    // Each text is a length byte followed by a fixed field, and the offsets follow from that: 194
    // + 1 + 8 = 203, 203 + 1 + 30 = 234, and 234 + 1 + 10 = 245, the end of the packet.
    EXPECT_TRUE(log.Contains("MS: the area name's length 255 at byte offset 194 is past its field of 8; cut"));
    EXPECT_TRUE(log.Contains("MS: the saved game's name's length 255 at byte offset 203 is past its field of 30; cut"));
    EXPECT_TRUE(log.Contains("MS: the third text's length 255 at byte offset 234 is past its field of 10; cut"));
    EXPECT_EQ(s.m_rejoinArea, CResourceName("HALLHALL"));
    EXPECT_EQ(s.m_sGameName, std::string(30, 'n').c_str());
    EXPECT_EQ(s.m_sThirdText, "tttttttttt");
    // Seven characters fit the field, so it is the content that is refused and not the length. The
    // log names offset 195, the text itself, one past its length byte.
    Receive(1, EncodedBlock("players=2:11111111:2:0 kind=4 area='../HALL'"));
    EXPECT_TRUE(log.Contains("MS: the area name at byte offset 195 is no plain resource name; taken as none"));
    // The refused name replaces HALLHALL with an empty one; the earlier area does not stay behind.
    EXPECT_EQ(s.m_rejoinArea, CResourceName());

    // The host names a player to remove: removed here at once.
    Receive(1, EncodedBlock("players=1:11111111:1:3,2:11111111:2:0 kind=4"));
    EXPECT_EQ(Network().GetSlotOfPlayer(3, true), -1);
}

// The permission rules, each from a fresh session.
TEST_F(SettingsTest, PermissionRules) {
    // The change is kept as a function because it must run after Session has built the game it
    // acts on. A slot of -1 stands for the defaults.
    struct SCase {
        const char* m_szWhat;
        bool m_bHost;
        std::function<void()> m_change;
        int m_nSlot;
        const char* m_szExpected;
    };
    // The expected text reads from permission 0 on the left to 7 on the right. A player starts at
    // 00000001, so the effect of a case is whatever differs from that: granting 0 brings 2 along
    // and gives 10100001, granting 3 to the defaults gives 00010001.
    const SCase cases[] = {
        {"a fresh host", true, [] {}, 0, "11111111"},
        {"a fresh other player", true, [] {}, 1, "00000001"},
        {"6 grants all", true, [this] { Settings().SetPermission(1, 6, true); }, 1, "11111111"},
        {"0 grants 2", true, [this] { Settings().SetPermission(1, 0, true); }, 1, "10100001"},
        {"a refusal takes one", true,
         [this] {
             // Everything is granted first, so that the refusal of 2 shows as the single 0 in
             // 11011111.
             Settings().SetPermission(1, 6, true);
             Settings().SetPermission(1, 2, false);
         },
         1, "11011111"},
        {"the host keeps its own", true, [this] { Settings().SetPermission(0, 4, false); }, 0, "11111111"},
        {"the defaults", true, [this] { Settings().SetPermission(-1, 3, true); }, -1, "00010001"},
        {"arena refuses 3 even to the host", true, [this] { Game().m_bArenaMode = 1; }, 0, "11101111"},
        {"arena grants the rest", true, [this] { Game().m_bArenaMode = 1; }, 1, "11101111"},
        {"outside a session", true, [this] { Network().m_bSessionActive = 0; }, 1, "11111111"},
        {"an unconnected slot answers the defaults", true,
         [this] {
             // The defaults and the slot's own record are made to differ, 00001001 against all
             // granted, so the answer tells which of the two was read once the slot is no longer
             // connected.
             Settings().SetPermission(-1, 4, true);
             Settings().SetPermission(1, 6, true);
             Network().m_playerConnected[1] = 0;
         },
         1, "00001001"},
        {"the defaults copied", true,
         [this] {
             // The slot is filled first, so that the copy has to take permissions away as well as
             // give them: 11111111 becomes the defaults' 00000101.
             Settings().SetPermission(1, 6, true);
             Settings().SetPermission(-1, 5, true);
             Settings().ResetPlayerPermissions(1, false);
         },
         1, "00000101"},
        {"a client only asks", false, [this] { Settings().SetPermission(1, 6, true); }, 1, "00000001"},
    };
    for (const SCase& c : cases) {
        Session(c.m_bHost);
        c.m_change();
        std::string granted;
        for (int n = 0; n < 8; ++n) granted += Settings().GetPermission(c.m_nSlot, n) ? '1' : '0';
        EXPECT_EQ(granted, c.m_szExpected) << c.m_szWhat;
        // Number 8 is one past the last permission and is refused in each case, even to the host
        // and outside a session, where 0 to 7 are all granted.
        EXPECT_FALSE(Settings().GetPermission(c.m_nSlot, 8)) << c.m_szWhat;
        if (!c.m_bHost) {
            const std::vector<Bytes> asked = Sent(0);
            // The request names the player by its id 2, not by its slot 1, then permission 6, both
            // as four bytes with the lowest first, then 1 for a grant. It must be the only packet
            // waiting, so asking GetPermission sends nothing.
            EXPECT_EQ(asked, (std::vector<Bytes>{{0xFF, 'M', 'p', 2, 0, 0, 0, 6, 0, 0, 0, 1}})) << c.m_szWhat;
        }
        // Drops the application, so that arena mode or a closed session set by one case does not
        // reach the next.
        m_app.reset();
    }
}

TEST_F(SettingsTest, ADepartingPlayersCharactersConversationAndStoreVisitPassToTheHost) {
    Session(true);
    m_app->m_pEngineStore = std::make_unique<CScreenStore>();
    CMultiplayerSettings& s = Settings();
    // Player 2 owns characters 0, 1, 3 and 5. Character 0 is being made, 1 is taken and gets its
    // party slot below, 3 is taken with no party slot. Character 2 is the host's and also has no
    // party slot, yet it stays taken, so only the departing player's characters are looked over.
    // Character 4 belongs to player 3 and must not move yet.
    const int32_t owners[6] = {2, 2, 1, 2, 3, 2};
    const uint8_t status[6] = {2, 1, 1, 1, 0, 0};
    std::copy(std::begin(owners), std::end(owners), s.m_characterOwners);
    std::copy(std::begin(status), std::end(status), s.m_characterStatus);
    Game().m_aPartyIds[1] = NewCreature()->m_id;
    s.m_playerList[0] = 1;
    s.m_playerList[1] = 2;
    s.m_bDialogLock = 1;
    s.m_nDialogLockHolder = 2;
    s.m_nDialogLockFrames = 12;
    // Any value but -1 would do: the -1 expected at the end must then come from the departure.
    Game().m_nInterfaceState = 0x182;
    s.m_bStoreVisit = 1;
    s.m_nStoreVisitPlayerId = 2;
    m_app->SelectEngine(m_app->GetEngineStore());
    ASSERT_EQ(m_app->GetActiveEngine(), m_app->GetEngineStore());

    ASSERT_TRUE(Network().RemovePlayer(2, false));
    EXPECT_EQ(std::vector<int32_t>(std::begin(s.m_characterOwners), std::end(s.m_characterOwners)),
              (std::vector<int32_t>{1, 1, 1, 1, 3, 1}));
    // Being made falls back to free; taken stays taken only while its party slot holds it.
    EXPECT_EQ(Bytes(std::begin(s.m_characterStatus), std::end(s.m_characterStatus)), (Bytes{0, 1, 1, 0, 0, 0}));
    EXPECT_FALSE(s.IsPlayerListed(2));
    // The lock is handed on rather than dropped, and its frame count starts again from 0 for the
    // new holder. The host is this machine, so the world screen's own flag goes up with it.
    EXPECT_EQ(s.m_nDialogLockHolder, 1);
    EXPECT_EQ(s.m_nDialogLockFrames, 0);
    EXPECT_EQ(m_app->GetEngineWorld()->m_bInControlOfDialog, 1);
    EXPECT_EQ(s.m_nStoreVisitPlayerId, 1);
    EXPECT_EQ(m_app->GetEngineWorld()->m_bStoreVisitOwn, 1);
    EXPECT_EQ(Game().m_nInterfaceState, -1);
    // The others hear of it.
    const std::vector<Bytes> told = Sent(2);
    ASSERT_FALSE(told.empty());
    // Only the last packet is looked at, since others may come before it. It is a whole settings
    // block, sent to the player still seated in slot 2.
    EXPECT_EQ(told.back().size(), 3 + CMultiplayerSettings::kMarshalSize);
    EXPECT_EQ(Bytes(told.back().begin(), told.back().begin() + 3), (Bytes{0xFF, 'M', 'S'}));

    // The world map's journey of a player who leaves is the host's to choose.
    m_app->m_pEngineWorldMap = std::make_unique<CScreenWorldMap>();
    // Player 3 is still seated after the first departure and is the traveller here, so this
    // machine may not choose the journey until that player goes too.
    m_app->GetEngineWorld()->OpenWorldMapForPlayer(3, 0);
    ASSERT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorldMap());
    EXPECT_EQ(m_app->GetEngineWorldMap()->m_bTravelAllowed, 0);
    ASSERT_TRUE(Network().RemovePlayer(3, false));
    EXPECT_EQ(m_app->GetEngineWorldMap()->m_nTraveller, 1);
    EXPECT_EQ(m_app->GetEngineWorldMap()->m_bTravelAllowed, 1);
    EXPECT_EQ(s.m_characterOwners[4], 1);
}

TEST_F(SettingsTest, OnAClientADepartureOnlyMovesTheListAndTheCharacters) {
    Session(false);
    CMultiplayerSettings& s = Settings();
    // Character 2 is put into the state of being made, so the fall back to 0 can be seen on a
    // client as well.
    s.m_characterOwners[2] = 3;
    s.m_characterStatus[2] = 2;
    s.m_playerList[2] = 3;
    // The same lock passes to player 1 when the host handles a departure. A client must leave the
    // holder alone, so it still names player 3 afterwards.
    s.m_bDialogLock = 1;
    s.m_nDialogLockHolder = 3;
    ASSERT_TRUE(Network().RemovePlayer(3, false));
    EXPECT_EQ(s.m_characterOwners[2], 1) << "the host's";
    EXPECT_EQ(s.m_characterStatus[2], 0);
    EXPECT_EQ(s.m_playerList[2], 0);
    EXPECT_EQ(s.m_nDialogLockHolder, 3) << "the host's to pass on";
}

}  // namespace

namespace {

using SampleSessionTextsTest = test::SampleGameTest;

// The sample's own texts for the version check's game flag and the session's player notices,
// through its ENGINEST rows.
TEST_F(SampleSessionTextsTest, TheVersionCheckAndTheNoticesHaveTheSamplesTexts) {
    const std::pair<int32_t, const char*> texts[] = {{0xF004C6, "Extra game rules on"},
                                                      {0xF003DC, "Extra game rules off"},
                                                      {0xF00414, "has joined the game."},
                                                      {0xF003C5, "was removed from the game."},
                                                      {0xF00444, "has left the game."}};
    // References are printed in hex, so a failing one can be found in the table above as it is
    // written there.
    for (const auto& [reference, text] : texts) EXPECT_EQ(FetchString(reference), text) << std::hex << reference;
}

}  // namespace
