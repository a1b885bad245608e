// The requests that change the session's settings, each checked by the host for its size, its
// slots and the sender's right to ask, and the chat lines with their history and colours, through
// the router of a real application.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/chat_history.h"
#include "core/types/byte_writer.h"
#include "game_fixture.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "net/player_message_queue.h"
#include "screens/world/screen_world.h"
#include "support/log_capture.h"
#include "ui/script_calls/global_script_functions.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a packet from its two-letter code and payload bytes. Payload byte 0 lands at offset 3,
// and the offsets in the log lines count from the 0xFF. Numbers are given lowest byte first: {2,
// 0, 0, 0} is 2.
Bytes Packet(const char* code, std::initializer_list<uint8_t> payload) {
    Bytes packet{0xFF, uint8_t(code[0]), uint8_t(code[1])};
    packet.insert(packet.end(), payload);
    return packet;
}

// The tests run in one circle: Join sets up a three-player session, Receive hands in a packet and
// runs the router, and Sent, Codes or Block show what went out and what the settings hold now.
class SettingsPacketTest : public test::GameTest {
protected:
    // Player 1 "Ashen" hosts in slot 0, player 2 "Brisk" in slot 1 and player 3 "Corrow" in slot
    // 2, all connected and listed; this machine is the host or Brisk.
    void Join(bool host) {
        Start();
        // After the role come this machine's player id and the other one's. The session opens with
        // two players, so the third is entered by hand below.
        OpenSession(host, host ? 1 : 2, host ? 2 : 1);
        CMultiplayerNetwork& n = Network();
        n.m_playerIds[2] = 3;
        n.m_playerConnected[2] = 1;
        n.m_playerNames[0] = "Ashen";
        n.m_playerNames[1] = "Brisk";
        n.m_playerNames[2] = "Corrow";
        n.m_sOwnPlayerName = host ? "Ashen" : "Brisk";
        n.m_nOwnSlot = host ? 0 : 1;
        n.m_nPlayerCount = 3;
        Settings().Reset();
        for (int slot = 0; slot < 3; ++slot) Settings().m_playerList[slot] = slot + 1;
    }
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
    CMultiplayerMessages& Messages() { return m_app->GetMultiplayerMessages(); }
    // Runs the router at once, so effects and answers can be checked right after the call. A
    // failed ASSERT leaves this helper only; the test itself goes on.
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
    // The two-letter codes of what went out to the slot.
    std::string Codes(int slot) {
        std::string codes;
        // Sent empties the queue, so a second call shows what went out since. A chat line has no
        // envelope and starts with a length byte kept below 0xFF, so the first byte tells the two
        // kinds apart.
        for (const Bytes& b : Sent(slot)) codes += b[0] == 0xFF ? std::string{char(b[1]), char(b[2]), ' '} : "chat ";
        return codes;
    }
    // The settings as marshalled bytes, so a comparison of before and after covers the fields in
    // the block without naming them.
    Bytes Block() {
        Bytes block;
        Settings().MarshalToBuffer(block);
        return block;
    }
};

// A request that is cut, names a slot it cannot, or comes from a player who may not ask changes
// nothing and is logged with its code, the sender's slot and where it went wrong.
TEST_F(SettingsPacketTest, TheHostDropsRequestsOfTheWrongSizeSlotOrSender) {
    struct SCase {
        Bytes m_packet;
        bool m_bLead;
        const char* m_szLog;
    };
    // The packets come from Brisk in slot 1. A wrong size is logged at the smaller of the two
    // sizes: 12 bytes for 13 at offset 12, and 13 for 12 also at 12. Mr and Ms for character 0 are
    // refused even with permission 6, because the character is not the sender's. The last KR
    // claims a nine-byte name, though 10 bytes less the envelope and the length byte leave 6.
    const SCase cases[] = {
        {Packet("Mc", {2, 0, 0, 0, 2, 0, 0, 0, 1}), true, "Mc from slot 1: 12 bytes, not 13; dropped at byte offset 12"},
        {Packet("Mc", {6, 0, 0, 0, 2, 0, 0, 0, 1, 0}), true, "Mc from slot 1: a character slot outside 0-5 at byte offset 3; dropped"},
        {Packet("Mc", {2, 0, 0, 0, 2, 0, 0, 0, 1, 0}), false, "Mc from slot 1: no permission 6; ignored"},
        {Packet("Mp", {2, 0, 0, 0, 4, 0, 0, 0, 1}), false, "Mp from slot 1: no permission 6; ignored"},
        {Packet("Mp", {2, 0, 0, 0, 8, 0, 0, 0, 1}), true, "Mp from slot 1: a permission outside 0-7 at byte offset 7; dropped"},
        {Packet("Mp", {9, 0, 0, 0, 4, 0, 0, 0, 1}), true, "Mp from slot 1: a player in no slot at byte offset 3; dropped"},
        {Packet("Mp", {2, 0, 0, 0, 4, 0, 0, 0, 1, 0}), true, "Mp from slot 1: 13 bytes, not 12; dropped at byte offset 12"},
        {Packet("Mr", {0, 0, 0, 0, 1}), true, "Mr from slot 1: the character is not the sender's; ignored"},
        {Packet("Mr", {0xFF, 0xFF, 0xFF, 0xFF, 1}), true, "Mr from slot 1: a character slot outside 0-5 at byte offset 3; dropped"},
        {Packet("Ms", {1, 0, 8, 0}), true, "Ms from slot 1: 7 bytes, not 6; dropped at byte offset 6"},
        {Packet("Ms", {0, 0, 8}), true, "Ms from slot 1: the character is not the sender's; ignored"},
        {Packet("My", {3, 0, 0, 0, 0}), false, "My from slot 1: another player's listing without permission 6; ignored"},
        {Packet("My", {2, 0, 0}), false, "My from slot 1: 6 bytes, not 8; dropped at byte offset 6"},
        {Packet("M9", {1}), false, "M9 from slot 1: no permission 6; ignored"},
        {Packet("Mi", {3, 3}), true, "Mi from slot 1: 5 bytes, not 4; dropped at byte offset 4"},
        {Packet("Mj", {}), true, "Mj from slot 1: 3 bytes, not 4; dropped at byte offset 3"},
        {Packet("M6", {1, 0, 0, 0}), false, "M6 from slot 1: 7 bytes, not 11; dropped at byte offset 7"},
        {Packet("KR", {6, 'C', 'o', 'r', 'r', 'o', 'w'}), false, "KR from slot 1: no permission 6; ignored"},
        {Packet("KR", {9, 'C', 'o', 'r', 'r', 'o', 'w'}), true,
         "KR from slot 1: the name's length does not fit the 10 bytes; dropped at byte offset 3"},
    };
    for (const SCase& c : cases) {
        Join(true);
        // Character 1 is Brisk's, 0 the host's.
        Settings().m_characterOwners[1] = 2;
        Settings().m_characterStatus[1] = 1;
        if (c.m_bLead) Settings().SetPermission(1, 6, true);
        // Taken after owner, status and permission are set, so that these do not show as changes.
        // The queue is not emptied here, so the setup has to send Brisk nothing either.
        const Bytes before = Block();
        test::LogCapture log;
        Receive(2, c.m_packet);
        EXPECT_TRUE(log.Contains(c.m_szLog)) << c.m_szLog;
        EXPECT_EQ(Block(), before) << c.m_szLog;
        EXPECT_EQ(Codes(1), "") << c.m_szLog;
        EXPECT_EQ(Network().GetSlotOfPlayer(3, true), 2) << c.m_szLog;
        // Drops the application so that Join starts the next row from a new one.
        m_app.reset();
    }
}

// What a player may ask, the host applies, and everybody gets the block.
TEST_F(SettingsPacketTest, TheHostAppliesPermittedRequestsAndSendsTheBlockToAll) {
    struct SCase {
        const char* m_szWhat;
        Bytes m_packet;
        bool m_bLead;
        // Run after the packet is processed. It goes through Settings(), Game() or Network() at
        // that moment, because the application is replaced for each row and a reference kept from
        // an earlier one would dangle.
        std::function<bool()> m_applied;
        const char* m_szToBrisk;
    };
    // Mp names a player by id while GetPermission takes a slot, so player 3 is checked at slot 2;
    // id 0 stands for the defaults, read at slot -1. Status 8 is read back as 2. A new owner sends
    // the block twice, and listing oneself when already listed is still answered. The kick sends
    // KS before the block.
    const SCase cases[] = {
        {"an owner", Packet("Mc", {2, 0, 0, 0, 3, 0, 0, 0, 1, 0}), true,
         [this] { return Settings().m_characterOwners[2] == 3; }, "MS MS "},
        {"a permission", Packet("Mp", {3, 0, 0, 0, 4, 0, 0, 0, 1}), true,
         [this] { return Settings().GetPermission(2, 4) && !Settings().GetPermission(2, 3); }, "MS "},
        {"the defaults", Packet("Mp", {0, 0, 0, 0, 0, 0, 0, 0, 1}), true,
         [this] { return Settings().GetPermission(-1, 0) && Settings().GetPermission(-1, 2); }, "MS "},
        {"ready by its controller", Packet("Mr", {1, 0, 0, 0, 1}), false,
         [this] { return Settings().IsCharacterReady(1); }, "MS "},
        {"a status by its controller", Packet("Ms", {1, 0, 8}), false,
         [this] { return Settings().GetCharacterStatus(1) == 2; }, "MS "},
        {"listing oneself off", Packet("My", {2, 0, 0, 0, 0}), false,
         [this] { return !Settings().IsPlayerListed(2); }, "MS "},
        {"listing oneself again answers the asker", Packet("My", {2, 0, 0, 0, 1}), false,
         [this] { return Settings().IsPlayerListed(2); }, "MS "},
        {"the shared option", Packet("M9", {1}), true, [this] { return Settings().m_nSharedOption == 1; }, "MS "},
        {"the import mask", Packet("Mi", {3}), true, [this] { return Settings().m_nImportSetting == 3; }, "MS "},
        {"listen to join", Packet("Mj", {0}), true,
         [this] { return Settings().m_bListenToJoin == 0 && Network().m_bListenToJoin == 0; }, "MS "},
        // The first compared without sign: -1 is the largest.
        {"the smaller option values", Packet("M6", {5, 0, 0, 0, 9, 0, 0, 0}), false,
         [this] { return Game().m_options.m_nFirstOptionLimit == 5 && Game().m_options.m_nSecondOptionLimit == 9; },
         "MS "},
        {"the block asked for", Packet("MD", {}), false, [] { return true; }, "MS "},
        {"a kick", Packet("KR", {6, 'C', 'o', 'r', 'r', 'o', 'w'}), true,
         [this] { return Network().GetSlotOfPlayer(3, true) == -1; }, "KS MS "},
    };
    for (const SCase& c : cases) {
        Join(true);
        Settings().m_characterOwners[1] = 2;
        Settings().m_characterStatus[1] = 1;
        Game().m_options.m_nFirstOptionLimit = -1;
        Game().m_options.m_nSecondOptionLimit = 10;
        if (c.m_bLead) Settings().SetPermission(1, 6, true);
        // Throws away what the setup sent, so the codes below belong to the packet alone.
        Sent(1);
        Sent(2);
        Receive(2, c.m_packet);
        EXPECT_TRUE(c.m_applied()) << c.m_szWhat;
        EXPECT_EQ(Codes(1), c.m_szToBrisk) << c.m_szWhat;
        m_app.reset();
    }
}

TEST_F(SettingsPacketTest, AnOwnerOrOptionValueThatStaysSendsNothing) {
    Join(true);
    Game().m_options.m_nFirstOptionLimit = 5;
    Game().m_options.m_nSecondOptionLimit = 9;
    // An M6 value has to be smaller than the one held to be taken: 6 is above 5 and 9 equals 9, so
    // neither changes and no block goes out.
    Receive(2, Packet("M6", {6, 0, 0, 0, 9, 0, 0, 0}));
    EXPECT_EQ(Codes(1), "");
    // Nobody takes a character being made, nor goes to a player in no slot.
    Settings().SetPermission(1, 6, true);
    Settings().m_characterStatus[2] = 2;
    // Both requests are refused although permission 6 is held: character 2 has status 2, and
    // player 9 sits in no slot. The owners stay 1, the host's id.
    Receive(2, Packet("Mc", {2, 0, 0, 0, 3, 0, 0, 0, 1, 0}));
    Receive(2, Packet("Mc", {3, 0, 0, 0, 9, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Settings().m_characterOwners[2], 1);
    EXPECT_EQ(Settings().m_characterOwners[3], 1);
}

// A client takes what the host's slot sends of these into its copy, and asks nothing back; a
// client's own change of allow-reform is the host's to make and goes nowhere.
TEST_F(SettingsPacketTest, AClientTakesTheHostsChangesFromTheHostOnly) {
    Join(false);
    // Cleared so that the Mp packet for player 2, this machine's own, visibly sets permission 5
    // here as well as in slot 1's record.
    Game().m_defaultPermissions.m_permissions[5] = 0;
    // Corrow's turn comes before the host's: the same packets must leave the starting values
    // alone, which could not be seen once the host's had set them.
    for (int32_t sender : {3, 1}) {
        Receive(sender, Packet("Mc", {4, 0, 0, 0, 3, 0, 0, 0, 1, 0}));
        Receive(sender, Packet("Mr", {4, 0, 0, 0, 1}));
        Receive(sender, Packet("Mp", {2, 0, 0, 0, 5, 0, 0, 0, 1}));
        Receive(sender, Packet("M9", {1}));
        Receive(sender, Packet("Mi", {1}));
        Receive(sender, Packet("Mj", {0}));
        const bool fromHost = sender == 1;
        // For sender 3 the expected values are those Join left, among them owner 0, import mask 7
        // and listening 1.
        EXPECT_EQ(Settings().m_characterOwners[4], fromHost ? 3 : 0) << sender;
        EXPECT_EQ(Settings().IsCharacterReady(4), fromHost) << sender;
        EXPECT_EQ(Settings().m_slotPermissions[1].m_permissions[5], fromHost ? 1 : 0) << sender;
        EXPECT_EQ(Game().m_defaultPermissions.m_permissions[5], fromHost ? 1 : 0) << "this player's own record";
        EXPECT_EQ(Settings().m_nSharedOption, fromHost ? 1 : 0) << sender;
        EXPECT_EQ(Settings().m_nImportSetting, fromHost ? 1 : 7) << sender;
        EXPECT_EQ(Settings().m_bListenToJoin, fromHost ? 0 : 1) << sender;
    }
    EXPECT_EQ(Codes(0), "");

    test::LogCapture log;
    Settings().SetAllowReformParty(0, true);
    EXPECT_EQ(Settings().m_bAllowReformParty, 1);
    EXPECT_TRUE(log.Contains("allow reform party: the host's choice; a client's change is not sent"));
    EXPECT_EQ(Codes(0), "");
    // The client's requests, each in its own form.
    Settings().SetCharacterStatus(1, 12, false, true);
    // The second argument is a slot and goes out as the player's id: slot 2 becomes 3 in the Mc
    // packet. SetPlayerListed takes the player id itself.
    Settings().SetCharacterOwner(1, 2, true, false);
    Settings().SetPlayerListed(2, false, true);
    Settings().SetListenToJoin(1);
    EXPECT_TRUE(Settings().SetImportSetting(5));
    EXPECT_TRUE(Settings().SetSharedOption(0));
    const std::vector<Bytes> asked = Sent(0);
    EXPECT_EQ(asked, (std::vector<Bytes>{Packet("Mc", {1, 0, 0, 0, 3, 0, 0, 0, 1, 0}), Packet("My", {2, 0, 0, 0, 0}),
                                          Packet("Mj", {1}), Packet("Mi", {5}), Packet("M9", {0})}))
        << "no status asked for a character another player owns";
    // With the character owned by this player the same call does send its request, as Ms with a
    // two-byte slot and a one-byte status.
    Settings().m_characterOwners[1] = 2;
    Settings().SetCharacterStatus(1, 12, false, true);
    EXPECT_EQ(Sent(0), (std::vector<Bytes>{Packet("Ms", {1, 0, 12})}));
}

TEST_F(SettingsPacketTest, ChatLinesArePrivateByANameAndColonElsePublic) {
    Start();
    CChatHistory& history = m_app->GetChatHistory();
    const auto last = [&history] {
        return std::string(history.m_senders.GetTail().c_str()) + "|" + history.m_messages.GetTail().c_str();
    };
    // Without a session the call returns false, but the history still gets a line with no sender.
    EXPECT_FALSE(Messages().SendChatLine("anyone there?", false));
    EXPECT_EQ(last(), "|You talking to me?");

    // From here on history and last refer to an application that is gone, so the rest takes a new
    // reference and lambda after Join.
    m_app.reset();
    Join(false);
    CChatHistory& chat = m_app->GetChatHistory();
    const auto tail = [&chat] {
        return std::string(chat.m_senders.GetTail().c_str()) + "|" + chat.m_messages.GetTail().c_str();
    };
    EXPECT_TRUE(Messages().SendChatLine("Ashen: the ford is up", false));
    EXPECT_EQ(tail(), "^0xFFFFFFFF[Brisk->Ashen]^-| the ford is up");
    const std::string privateLabel = "^0xFFFFFFFF[Brisk->Ashen]^-";
    // A chat packet is two counted strings with no envelope: 27, the label's bytes, 15, the words.
    // The space after the colon stays in the text, and the label is the one the sender's own
    // history shows.
    Bytes expected{uint8_t(privateLabel.size())};
    expected.insert(expected.end(), privateLabel.begin(), privateLabel.end());
    const std::string words = " the ford is up";
    expected.push_back(uint8_t(words.size()));
    expected.insert(expected.end(), words.begin(), words.end());
    EXPECT_EQ(Sent(0), (std::vector<Bytes>{expected}));
    EXPECT_EQ(Codes(2), "") << "to Ashen alone";

    // Text before a colon that names nobody, and a line without a label.
    EXPECT_TRUE(Messages().SendChatLine("note: bring rope", false));
    EXPECT_EQ(tail(), "Brisk|note: bring rope");
    EXPECT_EQ(Codes(0), "chat ");
    EXPECT_EQ(Codes(2), "chat ");
    // As the chat box's script sends it, the flag a number.
    RegisterGlobalScriptFunctions();
    // With the flag set the line carries no sender, so its packet starts with a zero length.
    UIRunScriptText("Velmora_SendChatMessage('quiet', 1)");
    EXPECT_EQ(tail(), "|quiet");
    EXPECT_EQ(Sent(2), (std::vector<Bytes>{{0, 5, 'q', 'u', 'i', 'e', 't'}}));
    Sent(0);

    // Too long for its length byte: cut at a whole character, so that no packet starts with 0xFF.
    std::string longName;
    // 200 two-byte characters make 400 bytes. A length byte could hold 255, but that would split a
    // character, so 127 whole ones, 254 bytes, go out.
    for (int i = 0; i < 200; ++i) longName += "\xC3\xA9";
    Network().m_sOwnPlayerName = longName.c_str();
    EXPECT_TRUE(Messages().SendChatLine(longName + "!", false));
    const std::vector<Bytes> sent = Sent(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 254);
    // The second length byte follows the 254 label bytes. The text, 401 bytes with the exclamation
    // mark, is cut the same way, giving 2 + 254 + 254 = 510 bytes.
    EXPECT_EQ(sent[0][1 + 254], 254);
    EXPECT_EQ(sent[0].size(), 2u + 254 + 254);
    EXPECT_EQ(std::string(chat.m_senders.GetTail().c_str()), longName.substr(0, 254));
    EXPECT_FALSE(Messages().SendChatLine(std::string("a\0b", 3), false)) << "a zero byte";
    EXPECT_TRUE(Sent(0).empty());
}

TEST_F(SettingsPacketTest, AReceivedChatLineJoinsTheHistoryOnlyWhole) {
    Join(false);
    CChatHistory& chat = m_app->GetChatHistory();
    test::LogCapture log;
    // A length is reported at its own offset: in the first row byte 6 claims 9 bytes where 2 are
    // left. The zero byte is reported at the start of its text, offset 3, not at 4 where it
    // stands. In the last row the line ends before offset 4 and one byte is left over.
    const struct {
        Bytes m_packet;
        const char* m_szLog;
    } refused[] = {
        {{5, 'A', 's', 'h', 'e', 'n', 9, 'h', 'i'}, "chat: the length at byte offset 6 runs past the 9 bytes; dropped"},
        {{9, 'A', 's'}, "chat: the length at byte offset 0 runs past the 3 bytes; dropped"},
        {{1, 'A', 2, 'h', 0}, "chat: a zero byte in the text at byte offset 3; dropped"},
        {{1, 'A', 1, 'h', 7}, "chat: 1 bytes after the line at byte offset 4; dropped"},
    };
    for (const auto& r : refused) {
        Receive(1, r.m_packet);
        EXPECT_TRUE(log.Contains(r.m_szLog)) << r.m_szLog;
    }
    EXPECT_EQ(chat.GetCount(), 0);
    Receive(1, {5, 'A', 's', 'h', 'e', 'n', 2, 'h', 'i'});
    ASSERT_EQ(chat.GetCount(), 1);
    EXPECT_EQ(chat.m_senders.GetTail(), "Ashen");
    EXPECT_EQ(chat.m_messages.GetTail(), "hi");
}

// The world screen shows each new line once, in the colour of its sender's slot.
TEST_F(SettingsPacketTest, NewChatLinesShowOnceInTheirSendersSlotColour) {
    Join(false);
    // Service writes its result to script globals, so the test starts them empty and mpChatLength
    // counts from 0.
    UIRunScriptText("mpChatText = '' mpChatLength = 0 worldMessageBoxText = '' worldMessageBoxLength = 0");
    CChatHistory& chat = m_app->GetChatHistory();
    chat.AddLine("Ashen", "first");
    chat.AddLine("Corrow", "second");
    chat.AddLine("", "  a notice");
    chat.AddLine("Stranger", "fourth");
    Messages().Service();
    lua_getglobal(L, "mpChatText");
    // Lines are joined by a newline with none at the end. A line without a sender has no label and
    // loses its leading spaces, and a name in no slot is shown in white.
    EXPECT_STREQ(lua_tostring(L, -1), "^0xFF7a7aFFAshen:^- first\n^0xFF7aFFa3Corrow:^- second\na notice\n"
                                      "^0xFFFFFFFFStranger:^- fourth");
    lua_pop(L, 1);
    chat.AddLine("Brisk", "fifth");
    Messages().Service();
    Messages().Service();
    lua_getglobal(L, "mpChatLength");
    EXPECT_EQ(lua_tointeger(L, -1), 5);
    lua_pop(L, 1);
    lua_getglobal(L, "mpChatText");
    // Copied before the pop, because the pointer belongs to the Lua string and may not outlive its
    // place on the stack.
    const std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "^0xFFFFAF7ABrisk:^- fifth");
    // Forty lines at once: the thirty the history keeps are shown, then nothing again.
    for (int i = 0; i < 40; ++i) chat.AddLine("Ashen", ("line " + std::to_string(i)).c_str());
    Messages().Service();
    Messages().Service();
    lua_getglobal(L, "mpChatLength");
    // The five lines before and the thirty kept give 35: the ten oldest of the forty had left the
    // history before Service ran, and its second call adds none.
    EXPECT_EQ(lua_tointeger(L, -1), 35);
    lua_pop(L, 1);
}

}  // namespace
