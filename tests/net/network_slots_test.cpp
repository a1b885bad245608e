// The network object's slots and queues without a transport: who a message goes to, what a
// departing player's queue hands to the host, the system notices, the player limit, and what
// closing a session leaves behind.
#include <SDL_hints.h>

#include <limits>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "net/network_fixture.h"
#include "net/network_ui_fixture.h"
#include "ui/script_calls/session_script_calls.h"

namespace {

using test::EngineBytes;
using test::HandOverBytes;

using Bytes = std::vector<uint8_t>;

// Copies the payloads still waiting in m_outgoing, in queue order. A record that sending has moved
// to m_current is not part of the answer.
std::vector<Bytes> Outgoing(const CPlayerMessageQueue& queue) {
    std::vector<Bytes> out;
    for (const CMessageRecord& record : queue.m_outgoing) out.push_back(record.m_data);
    return out;
}

class NetworkSlotsTest : public test::NetworkTest {};

TEST_F(NetworkSlotsTest, MessagesGoToOthersOnlyAndToUnconnectedSlotsOnlyWhenAsked) {
    CMultiplayerNetwork& n = Network();
    Seat(n, {{1, "Host"}, {2, "Wren"}}, 1);
    // The last two arguments are host and connected: Tamsin has a seat but no connection.
    n.AddPlayer(3, "Tamsin", false, false);
    const Bytes data = EngineBytes('T', 'x', "hi");

    EXPECT_FALSE(n.SendData("Host", 0, data)) << "never to oneself";
    EXPECT_FALSE(n.SendData("Nobody", 0, data));
    EXPECT_FALSE(n.SendData("Tamsin", 0, data)) << "not connected yet";
    EXPECT_TRUE(n.SendData("Tamsin", CMultiplayerNetwork::kSendToUnconnected, data));
    EXPECT_TRUE(n.SendData("Wren", 0, data));
    // Sender and addressee hold player ids, not slot indexes: the queue of slot 1 carries
    // addressee 2.
    EXPECT_EQ(n.m_queues[1].m_outgoing.size(), 1u);
    EXPECT_EQ(n.m_queues[1].m_outgoing.front().m_nSender, 1);
    EXPECT_EQ(n.m_queues[1].m_outgoing.front().m_nAddressee, 2);

    for (CPlayerMessageQueue& queue : n.m_queues) queue.m_outgoing.clear();
    // An empty name with kSendToAll makes a broadcast. SendEngineMessage adds kSendReliable by
    // itself, which the flags check below expects.
    EXPECT_TRUE(n.SendEngineMessage("", CMultiplayerNetwork::kSendToAll, 'T', 'x', {}));
    EXPECT_TRUE(n.m_queues[0].m_outgoing.empty()) << "the own slot";
    ASSERT_EQ(n.m_queues[1].m_outgoing.size(), 1u);
    EXPECT_EQ(n.m_queues[1].m_outgoing.front().m_nFlags, CMultiplayerNetwork::kSendToAll | CMultiplayerNetwork::kSendReliable);
    EXPECT_TRUE(n.m_queues[2].m_outgoing.empty()) << "not connected";
    // The wider broadcast gives Wren her second record (1 + 1 = 2) and Tamsin her first.
    EXPECT_TRUE(n.SendEngineMessage("", CMultiplayerNetwork::kSendToAll | CMultiplayerNetwork::kSendToUnconnected, 'T', 'x', {}));
    EXPECT_TRUE(n.m_queues[0].m_outgoing.empty());
    EXPECT_EQ(n.m_queues[1].m_outgoing.size(), 2u);
    EXPECT_EQ(n.m_queues[2].m_outgoing.size(), 1u);
}

TEST_F(NetworkSlotsTest, SlotsSeatSixPlayersAndASeventhChangesNothing) {
    CMultiplayerNetwork& n = Network();
    n.m_bSessionActive = 1;
    n.m_bHosting = 1;
    n.m_nOwnPlayerId = 1;
    const char* names[] = {"Host", "Wren", "Tamsin", "Orrin", "Bexley", "Idris"};
    // Ids start at 1 and the array at 0, hence id - 1. Players 3 to 6 stay pending for the queries
    // and for ConnectPendingPlayers below.
    for (int32_t id = 1; id <= 6; ++id) EXPECT_TRUE(n.AddPlayer(id, names[id - 1], id == 1, id <= 2));
    EXPECT_EQ(n.m_nOwnSlot, 0);
    EXPECT_EQ(n.m_nHostSlot, 0);
    EXPECT_EQ(n.GetPlayerCount(), 6);
    EXPECT_EQ(m_app->Take().size(), 6u);
    // A seated id is only marked seen.
    n.m_playerSeen[3] = 0;
    // The connected flag passed here has no effect: ConnectPendingPlayers still reports player 4
    // as newly connected at the end.
    EXPECT_FALSE(n.AddPlayer(4, "Orrin", false, true));
    EXPECT_EQ(n.m_playerSeen[3], 1);

    // This message in the last slot would vanish if the refused seventh player reset that slot's
    // queue.
    n.m_queues[5].AddIncoming(6, 1, EngineBytes('T', 'x', "kept"));
    EXPECT_FALSE(n.AddPlayer(7, "Seventh", false, true));
    EXPECT_EQ(n.GetPlayerCount(), 6);
    EXPECT_EQ(n.FindSlotByName("Seventh"), -1);
    EXPECT_EQ(n.m_queues[5].m_incoming.size(), 1u);
    EXPECT_TRUE(m_app->Take().empty());

    // Queries by state: slot 2 onwards is seated but not connected.
    EXPECT_EQ(n.GetPlayerIdOfSlot(2), 0);
    // The queries come in pairs: for a pending player GetPlayerIdOfSlot and GetPlayerName answer 0
    // and an empty text, while GetSlotPlayerId and CopyPlayerName give the stored id and name.
    EXPECT_EQ(n.GetSlotPlayerId(2), 3);
    EXPECT_EQ(n.GetPlayerName(2), "");
    EXPECT_EQ(n.CopyPlayerName(2), "Tamsin");
    EXPECT_EQ(n.GetSlotOfPlayer(3, false), -1);
    EXPECT_EQ(n.GetSlotOfPlayer(3, true), 2);
    EXPECT_EQ(n.FindPlayerByName("Tamsin", false), 0);
    EXPECT_EQ(n.FindPlayerByName("Tamsin", true), 3);
    EXPECT_EQ(n.GetSlotOfPlayerName("", true), -1);

    // True means that somebody was connected. The notices come in slot order, and the second call
    // finds nobody pending and answers false.
    EXPECT_TRUE(n.ConnectPendingPlayers());
    EXPECT_EQ(m_app->Take(), (std::vector<std::string>{"connected 3", "connected 4", "connected 5", "connected 6"}));
    EXPECT_FALSE(n.ConnectPendingPlayers());
}

TEST_F(NetworkSlotsTest, ADepartingPlayersAcceptedMessagesGoToTheHostAndOnTheHostArriveLocally) {
    CMultiplayerNetwork& n = Network();
    Seat(n, {{1, "Host"}, {2, "Wren"}}, 1);
    // The last one sent stays as the current record: the player may never have seen it.
    ASSERT_TRUE(n.SendData("Wren", 0, HandOverBytes("sent")));
    n.SendAllPending();
    ASSERT_TRUE(n.m_queues[1].m_outgoing.empty());
    ASSERT_TRUE(n.m_queues[1].m_current.has_value());
    ASSERT_TRUE(n.SendData("Wren", 0, HandOverBytes("waiting")));
    // Queued like the others, but these two must be missing from the host's queue later: the
    // handover picks by message content.
    ASSERT_TRUE(n.SendData("Wren", 0, EngineBytes('C', 2, "not for the host")));
    ASSERT_TRUE(n.SendData("Wren", 0, EngineBytes('M', 'S', "settings")));
    m_app->Take();

    EXPECT_TRUE(n.RemovePlayer(2, false));
    EXPECT_EQ(m_app->Take(), (std::vector<std::string>{"removed 2 Wren"}));
    EXPECT_EQ(n.GetPlayerCount(), 1);
    EXPECT_EQ(n.m_playerIds[1], 0);
    EXPECT_FALSE(n.m_queues[1].m_current.has_value());
    EXPECT_TRUE(n.m_queues[1].m_outgoing.empty());
    // The current record was sent before the other was queued, so it comes first and the order of
    // sending is kept.
    EXPECT_EQ(Outgoing(n.m_queues[0]), (std::vector<Bytes>{HandOverBytes("sent"), HandOverBytes("waiting")}));
    // The records are addressed anew, from the own player to the host. Both are 1 because this
    // side is the host.
    EXPECT_EQ(n.m_queues[0].m_outgoing.front().m_nSender, 1);
    EXPECT_EQ(n.m_queues[0].m_outgoing.front().m_nAddressee, 1);

    // The host's own slot delivers to itself.
    n.SendAllPending();
    // -2 is neither a slot nor the -1 used for system notices, so a value that TakeAnyMessage left
    // unwritten would show.
    int slot = -2, ownSlot = -2;
    int32_t sender = 0;
    Bytes packet;
    ASSERT_TRUE(n.TakeAnyMessage(slot, ownSlot, sender, packet));
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(ownSlot, 0);
    EXPECT_EQ(sender, 1);
    EXPECT_EQ(packet, HandOverBytes("sent"));
    ASSERT_TRUE(n.TakeAnyMessage(slot, ownSlot, sender, packet));
    EXPECT_EQ(packet, HandOverBytes("waiting"));
    EXPECT_FALSE(n.HasAnyMessage());
}

TEST_F(NetworkSlotsTest, AClientsHandOverGoesToTheHostSlotAndWithoutAHostIsFreed) {
    CMultiplayerNetwork& n = Network();
    Seat(n, {{1, "Host"}, {2, "Wren"}, {3, "Tamsin"}}, 3);
    ASSERT_TRUE(n.SendData("Wren", 0, HandOverBytes("for the owner")));
    EXPECT_TRUE(n.RemovePlayer(2, true));
    ASSERT_EQ(Outgoing(n.m_queues[0]), (std::vector<Bytes>{HandOverBytes("for the owner")}));
    // The sender becomes the own player 3, not the departing player 2.
    EXPECT_EQ(n.m_queues[0].m_outgoing.front().m_nSender, 3);
    EXPECT_EQ(n.m_queues[0].m_outgoing.front().m_nAddressee, 1);

    CPlayerMessageQueue orphan;
    orphan.Initialize(4, 0);
    orphan.AddOutgoing(3, 5, 0, HandOverBytes("nobody takes it"));
    // The null pointer means there is no host queue, and the predicate accepts every message. The
    // record is thus dropped for want of a receiver, not by the filter.
    orphan.HandOverToHost(nullptr, 3, 0, [](std::span<const uint8_t>) { return true; }, 0);
    EXPECT_TRUE(orphan.m_outgoing.empty());
}

TEST_F(NetworkSlotsTest, RemovingTheHostsSlotClosesTheSession) {
    struct SCase {
        bool m_bForced;
        std::vector<std::string> m_notices;
    };
    // A forced removal gives no "leave" notice. Both cases use the fixture's one network object,
    // so Seat has to build the session again after the first closing.
    for (const SCase& c : {SCase{false, {"leave", "closed"}}, SCase{true, {"closed"}}}) {
        CMultiplayerNetwork& n = Network();
        Seat(n, {{1, "Host"}, {2, "Wren"}}, 2);
        m_app->Take();
        // Takes what earlier steps recorded, so that the non-empty answer after the removal comes
        // from this closing.
        test::TakeClearedSlots(L);
        EXPECT_TRUE(n.RemovePlayer(1, c.m_bForced));
        EXPECT_EQ(m_app->Take(), c.m_notices) << c.m_bForced;
        EXPECT_FALSE(n.IsSessionActive());
        EXPECT_EQ(n.GetPlayerCount(), 0);
        EXPECT_EQ(n.m_nHostSlot, -1);
        // Slot 1 held Wren, who was not the one removed: closing empties the remaining seats too.
        EXPECT_EQ(n.m_playerIds[1], 0);
        EXPECT_FALSE(test::TakeClearedSlots(L).empty());
    }
    EXPECT_FALSE(Network().RemovePlayer(9, false));
}

TEST_F(NetworkSlotsTest, KickNoticesComeBeforeAnyPlayersMessages) {
    CMultiplayerNetwork& n = Network();
    // Set before ClearSlots, which loads the notice texts; a later change would not reach the
    // notice.
    m_app->m_sKickText = "was sent away";
    n.ClearSlots();
    Seat(n, {{1, "Host"}, {2, "Wren"}, {3, "Tamsin"}}, 1);
    // Queued before the kick but taken second, because system notices are looked at ahead of the
    // slots.
    ASSERT_TRUE(n.ReceivePacket(2, EngineBytes('T', 'x', "first")));
    EXPECT_TRUE(n.KickPlayer(3, true));
    EXPECT_EQ(n.FindSlotByName("Tamsin"), -1);
    EXPECT_FALSE(n.KickPlayer(3, true));

    int slot = -2, ownSlot = -2;
    int32_t sender = 0;
    Bytes packet;
    ASSERT_TRUE(n.TakeAnyMessage(slot, ownSlot, sender, packet));
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(sender, CMultiplayerNetwork::kSystemSender);
    // Name and text each follow their length: 6 for "Tamsin", 13 (0x0d) for "was sent away". A hex
    // escape runs on over hexadecimal digits, so a name starting with a digit or a to f would need
    // its literal split.
    const std::string text = "\x06Tamsin\x0dwas sent away";
    EXPECT_EQ(packet, Bytes(text.begin(), text.end()));
    ASSERT_TRUE(n.TakeAnyMessage(slot, ownSlot, sender, packet));
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(sender, 2);
}

// Each text follows one length byte: longer ones are cut to 255 bytes instead of wrapping the byte.
TEST_F(NetworkSlotsTest, KickNoticeTextsLongerThanTheirLengthByteAreCut) {
    CMultiplayerNetwork& n = Network();
    m_app->m_sKickText = std::string(300, 'k');
    const std::string longName(260, 'w');
    n.ClearSlots();
    Seat(n, {{1, "Host"}, {2, longName.c_str()}}, 1);
    ASSERT_TRUE(n.KickPlayer(2, true));
    int slot = 0, ownSlot = 0;
    int32_t sender = 0;
    Bytes packet;
    ASSERT_TRUE(n.TakeAnyMessage(slot, ownSlot, sender, packet));
    // Two length bytes and two cut texts make 512 bytes: byte 0 is the name's length, 1 to 255 the
    // name, 256 the second length and 257 onwards the kick text.
    ASSERT_EQ(packet.size(), 2u + 255u + 255u);
    EXPECT_EQ(packet[0], 255);
    EXPECT_EQ(packet[256], 255);
    EXPECT_EQ(packet[1], 'w');
    EXPECT_EQ(packet[257], 'k');
}

// The limit follows the players present, one above them, never above the application's count or 6.
TEST_F(NetworkSlotsTest, ThePlayerLimitFollowsThePlayersPresent) {
    // m_nMaxListed is the max_players of the session's list entry, m_nMaxCount the application's
    // count and m_nLimit the expected result. m_bSettled marks cases whose list entry must keep
    // its flags.
    struct SCase {
        int32_t m_nPlayers;
        int32_t m_nMaxListed;
        int32_t m_nMaxCount;
        int32_t m_nLimit;
        bool m_bSettled;
    };
    // With 2 players the limit becomes 2 + 1 = 3; with 6 players 7 is cut to the application's 6.
    // A pair is settled when the list already shows that value, as 3 for 2 players. In the last
    // case the count 8 lets 7 through, which is above six, so 4 stays.
    const SCase cases[] = {
        {1, 6, 6, 2, false}, {2, 6, 6, 3, false}, {5, 0, 6, 6, false}, {6, 0, 6, 6, false},
        // Settled pairs change nothing.
        {2, 3, 6, 4, true}, {5, 6, 6, 4, true}, {6, 6, 6, 4, true},
        // Above six the limit stays.
        {6, 0, 8, 4, false},
    };
    const char* names[] = {"Host", "Wren", "Tamsin", "Orrin", "Bexley", "Idris"};
    for (const SCase& c : cases) {
        CMultiplayerNetwork& n = Network();
        // Closing also resets the limit, the flags and the selected session, so these are assigned
        // after it.
        n.CloseSession();
        UINewSessionEntry(1);
        UISetSessionNumber(1, "players", c.m_nPlayers);
        UISetSessionNumber(1, "max_players", c.m_nMaxListed);
        UISetSessionNumber(1, "flags", 1);
        m_app->m_launch.m_nMaxPlayers = c.m_nMaxCount;
        n.m_nSelectedSession = 1;
        n.m_nSessionFlags = 1;
        n.m_bListenToJoin = 0;
        // No case that changes the limit expects 4, so a limit still at 4 was left alone.
        n.m_nPlayerLimit = 4;
        std::vector<std::pair<int32_t, const char*>> players;
        for (int32_t id = 1; id <= c.m_nPlayers; ++id) players.push_back({id, names[id - 1]});
        Seat(n, players, 1);
        n.RefreshSessionInfo(true);
        EXPECT_EQ(n.m_nPlayerLimit, c.m_nLimit) << c.m_nPlayers << " of " << c.m_nMaxListed;
        EXPECT_TRUE(n.IsSessionActive());
        // The host re-sends its room's flags, joining closed while it does not listen.
        EXPECT_NE(test::DescribeSession(L, 1).find(c.m_bSettled ? "flags=1 " : "flags=97 "), std::string::npos)
            << test::DescribeSession(L, 1);
    }
}

TEST_F(NetworkSlotsTest, TheSendSequenceWrapsAndTheDeadlinesClamp) {
    CMultiplayerNetwork& n = Network();
    CPlayerMessageQueue& queue = n.m_queues[1];
    queue.Initialize(1, 1000);
    // The activity deadline lies 25000 after the given time (1000 + 25000) and the earliest resend
    // 200 after it (1000 + 200).
    EXPECT_EQ(queue.m_nActivityDeadline, 26000u);
    EXPECT_EQ(queue.m_nEarliestResend, 1200u);
    // The counter is 16 bits wide: the first record goes out as 65535, the second as 0, and 1 is
    // left as the next number.
    queue.m_nSendSequence = 65535;
    queue.AddOutgoing(1, 2, 0, EngineBytes('T', 'x', ""));
    queue.AddOutgoing(1, 2, 0, EngineBytes('T', 'y', ""));
    constexpr uint32_t kLast = std::numeric_limits<uint32_t>::max();
    // kLast - 150 + 200 would pass the 32-bit range and wrap to a small, long expired time; it is
    // held at kLast instead.
    queue.SendPending(n.m_packetLayer, false, 1, 2, kLast - 150);
    EXPECT_EQ(queue.m_nSendSequence, 1);
    EXPECT_EQ(queue.m_nCurrentSequence, 0);
    EXPECT_EQ(queue.m_nEarliestResend, kLast);
    // 25000 added to this time is one more than kLast, the smallest overflow the activity deadline
    // can have.
    queue.AddIncoming(2, 1, EngineBytes('T', 'x', ""), kLast - 24999);
    EXPECT_EQ(queue.m_nActivityDeadline, kLast);
    EXPECT_EQ(queue.m_bReceivedActivity, 1);
    queue.Initialize(1, kLast - 199);
    EXPECT_EQ(queue.m_nSendSequence, 0);
    EXPECT_EQ(queue.m_nEarliestResend, kLast);
    EXPECT_EQ(queue.m_nActivityDeadline, kLast);
    // The exact edges of the resend sum: -200 + 200 lands on kLast without clamping, and -201 +
    // 200 gives kLast - 1, so the clamp does not set in early.
    queue.Initialize(1, kLast - 200);
    EXPECT_EQ(queue.m_nEarliestResend, kLast);
    queue.Initialize(1, kLast - 201);
    EXPECT_EQ(queue.m_nEarliestResend, kLast - 1);
}

TEST_F(NetworkSlotsTest, MessagesAreTakenByNameFromConnectedPlayersOnly) {
    CMultiplayerNetwork& n = Network();
    Seat(n, {{1, "Host"}, {2, "Wren"}}, 1);
    n.AddPlayer(3, "Tamsin", false, false);
    ASSERT_TRUE(n.ReceivePacket(2, EngineBytes('M', 'S', "one")));
    ASSERT_TRUE(n.ReceivePacket(2, EngineBytes('T', 'x', "two")));
    // A pending player's packet is accepted and queued, yet HasMessage does not show it while the
    // player is unconnected.
    ASSERT_TRUE(n.ReceivePacket(3, EngineBytes('T', 'x', "pending")));
    EXPECT_FALSE(n.ReceivePacket(CMultiplayerNetwork::kSystemSender, EngineBytes('T', 'x', "")));
    EXPECT_FALSE(n.ReceivePacket(9, EngineBytes('T', 'x', "")));

    EXPECT_FALSE(n.HasMessage("Tamsin", 'T', 'x'));
    EXPECT_FALSE(n.HasMessage("Wren", 'T', 'y'));
    ASSERT_TRUE(n.HasMessage("Wren", 'T', 'x'));
    int32_t sender = 0;
    Bytes packet;
    // The message is taken from behind the 'M', 'S' one that arrived earlier, which stays queued.
    ASSERT_TRUE(n.TakeMessage("Wren", 'T', 'x', sender, packet));
    EXPECT_EQ(sender, 2);
    EXPECT_EQ(packet, EngineBytes('T', 'x', "two"));
    EXPECT_FALSE(n.TakeMessage("Wren", 'T', 'x', sender, packet));
    EXPECT_TRUE(n.HasMessage("Wren", 'M', 'S'));

    // The 'M', 'S' message is still in Wren's queue, so the false answer comes from the session
    // flag alone.
    n.m_bSessionActive = 0;
    EXPECT_FALSE(n.HasAnyMessage()) << "outside a session";
}

TEST_F(NetworkSlotsTest, ClosingASessionClearsEverySlotInTheScriptsAndResetsTheSession) {
    CMultiplayerNetwork& n = Network();
    // Starts at "1" so that the "0" below proves CloseSession writes the hint even without a
    // session.
    SDL_SetHint("SDL_IOS_IDLE_TIMER_DISABLED", "1");
    n.CloseSession();
    EXPECT_EQ(test::TakeClearedSlots(L), "") << "no session, nothing to clear";
    EXPECT_STREQ(SDL_GetHint("SDL_IOS_IDLE_TIMER_DISABLED"), "0");

    // An opened session without any seated player is enough for closing to clear all six slots in
    // the scripts and give its notice.
    n.m_bSessionOpened = 1;
    n.m_nPlayerLimit = 3;
    n.m_nSessionFlags = 3;
    n.m_nSelectedSession = 2;
    n.SetSessionName("Ashcrest Hall");
    n.m_systemQueue.AddIncoming(CMultiplayerNetwork::kSystemSender, 0, EngineBytes('T', 'x', ""));
    n.CloseSession();
    const std::string expected =
        "character 1 false,player 1 false,character 2 false,player 2 false,character 3 false,player 3 false,"
        "character 4 false,player 4 false,character 5 false,player 5 false,character 6 false,player 6 false";
    EXPECT_EQ(test::TakeClearedSlots(L), expected);
    EXPECT_EQ(m_app->Take(), (std::vector<std::string>{"closed"}));
    EXPECT_EQ(n.m_bSessionOpened, 0);
    EXPECT_EQ(n.m_nPlayerLimit, 6);
    EXPECT_EQ(n.m_nSessionFlags, 0);
    EXPECT_EQ(n.m_nSelectedSession, -1);
    EXPECT_EQ(n.m_bSessionNameSet, 0);
    EXPECT_EQ(n.m_sSessionName, "");
    EXPECT_FALSE(n.m_systemQueue.HasIncoming());

    Seat(n, {{1, "Host"}, {2, "Wren"}}, 1);
    n.ClearSlots();
    EXPECT_STREQ(SDL_GetHint("SDL_IOS_IDLE_TIMER_DISABLED"), "1");
    EXPECT_EQ(n.m_noticeTexts[1], "was removed");
    Seat(n, {{1, "Host"}, {2, "Wren"}}, 1);
    n.CloseSession();
    // The list appears exactly once, so neither Seat nor the ClearSlots call above recorded any
    // clearing; that is left to CloseSession.
    EXPECT_EQ(test::TakeClearedSlots(L), expected);
    EXPECT_EQ(n.GetPlayerCount(), 0);
    EXPECT_EQ(n.m_nOwnPlayerId, 0);
    EXPECT_EQ(n.FindSlotByName("Wren"), -1);
    EXPECT_STREQ(SDL_GetHint("SDL_IOS_IDLE_TIMER_DISABLED"), "0");
}

TEST_F(NetworkSlotsTest, ProvidersAreListedAndChosen) {
    CMultiplayerNetwork& n = Network();
    int code = -1;
    EXPECT_FALSE(n.SelectBackend(0)) << "not enumerated";
    EXPECT_FALSE(n.GetProviderType(0, code));
    n.EnumerateProviders();
    ASSERT_EQ(n.m_nProviderCount, 2);
    EXPECT_EQ(n.m_providers[0].m_sName, "TCP/IP");
    EXPECT_EQ(n.m_providers[1].m_sName, "QUILLFEN");
    struct SCase {
        int32_t m_nType;
        bool m_bKnown;
        int m_nCode;
    };
    // Known types 1, 2 and 3 map to codes 8, 1 and 2. An unknown type answers false and writes 0,
    // which shows because the code still holds 2 from the case before.
    for (const SCase& c : {SCase{1, true, 8}, SCase{2, true, 1}, SCase{3, true, 2}, SCase{0, false, 0}, SCase{9, false, 0}}) {
        n.m_providers[0].m_nType = c.m_nType;
        EXPECT_EQ(n.GetProviderType(0, code), c.m_bKnown) << c.m_nType;
        EXPECT_EQ(code, c.m_nCode) << c.m_nType;
    }
    EXPECT_FALSE(n.GetProviderType(2, code));
    EXPECT_FALSE(n.GetProviderType(-1, code));
    // Builds the provider list afresh, since the loop left type 9 in the first entry.
    n.EnumerateProviders();

    EXPECT_FALSE(n.SelectBackend(2));
    ASSERT_TRUE(n.SelectBackend(0));
    lua_getglobal(L, "mp_backend_type");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    EXPECT_EQ(n.m_packetLayer.GetTransportKind(), DPWrapper::kTransportDirect);
    EXPECT_TRUE(n.IsLoggedIn());
    // The lobby's transport comes with the lobby: none is made for it yet.
    ASSERT_TRUE(n.SelectBackend(1));
    EXPECT_FALSE(n.IsLoggedIn());
    n.ReleaseSessions();
    EXPECT_EQ(n.m_nSelectedProvider, -1);
}

TEST_F(NetworkSlotsTest, SessionSelectionReadsTheSessionList) {
    CMultiplayerNetwork& n = Network();
    UINewSessionEntry(1);
    UISetSessionText(1, "name", "127.0.0.1");
    UINewSessionEntry(2);
    UISetSessionText(2, "name", "127.0.0.2");
    UISetSessionText(2, "password", "amber gate");
    UISetSessionNumber(2, "flags", 3);
    // The refused call must not select the entry either.
    EXPECT_FALSE(n.SelectSessionPassword(1)) << "no password field";
    EXPECT_EQ(n.m_bSessionSelected, 0);
    n.SelectSession(2);
    EXPECT_EQ(n.m_nSelectedSession, 2);
    EXPECT_EQ(n.m_bSessionSelected, 1);
    EXPECT_TRUE(n.IsPasswordRequired());
    // The entry changes after it was selected and the answer follows, so IsPasswordRequired reads
    // the list at each call and keeps no copy.
    UISetSessionNumber(2, "flags", 1);
    EXPECT_FALSE(n.IsPasswordRequired());
    n.ForgetSession();
    EXPECT_EQ(n.m_nSelectedSession, -1);
    EXPECT_EQ(n.m_bSessionSelected, 0);
    int code = 0;
    EXPECT_FALSE(n.JoinSelectedSession(code));
    EXPECT_EQ(code, CMultiplayerNetwork::kJoinFailed);
}

TEST_F(NetworkSlotsTest, SettersKeepTheirBounds) {
    CMultiplayerNetwork& n = Network();
    n.SetMaxPlayers(4);
    EXPECT_EQ(n.m_nPlayerLimit, 4);
    // A limit above six is ignored and the old one stays. An unsupported session flag behaves
    // differently: 5 replaces the stored 1 with 0 and still counts as set.
    n.SetMaxPlayers(7);
    EXPECT_EQ(n.m_nPlayerLimit, 4);
    n.SetSessionFlag(1);
    EXPECT_EQ(n.m_nSessionFlags, 1);
    n.SetSessionFlag(5);
    EXPECT_EQ(n.m_nSessionFlags, 0);
    EXPECT_EQ(n.m_bSessionFlagsSet, 1);
    EXPECT_FALSE(n.UpdateLobbyRoom()) << "not hosting";
    // An arbitrary value that shows CreatePlayer leaves the code untouched when it fails here.
    int code = 77;
    EXPECT_FALSE(n.CreatePlayer(code));
    EXPECT_EQ(code, 77);
    EXPECT_FALSE(n.HostSession()) << "not opened";
}

}  // namespace
