// The router's routes in and out of a session, its immediate flag and queue, and the end-of-frame
// state check.
#include <gtest/gtest.h>

#include <memory>

#include "game_fixture.h"
#include "messages/route_messages.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "net/player_message_queue.h"
#include "screens/front_end/screen_connection.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_load.h"
#include "screens/front_end/screen_multi_player.h"
#include "screens/world/screen_world.h"

namespace {

using test::CMessageLog;
using test::CRouteMessage;

class RouterTest : public test::GameTest {
protected:
    // Kept apart from SetUp so that each test decides when the game starts; StateCheckTest calls
    // it from its own SetUp. The screens are created here because the state check switches to them
    // or compares against them.
    void StartGame() {
        Start();
        m_app->m_pEngineMultiPlayer = std::make_unique<CScreenMultiPlayer>();
        m_app->m_pEngineConnection = std::make_unique<CScreenConnection>();
        m_app->m_pEngineLoad = std::make_unique<CScreenLoad>();
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        Network().m_playerNames[0] = "Ashen";
        Network().m_playerNames[1] = "Brisk";
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // Adds up the packets waiting in all player queues. In these two-player sessions one message
    // to the other player therefore counts as 1.
    size_t Sent() const {
        size_t n = 0;
        for (const CPlayerMessageQueue& q : m_app->GetNetwork().m_queues) n += q.m_outgoing.size();
        return n;
    }
    // A creature owned by the player, optionally marked local-only.
    int32_t Creature(int32_t owner, uint8_t localOnly = 0) {
        CGameSprite* creature = NewCreature();
        creature->m_ownerPlayerId = owner;
        creature->m_ownerObjectId = creature->m_id;
        // A 1 here keeps messages about the creature off the network: in the table, routes 2 and 3
        // send one packet for kHere but none for kLocalOnly.
        creature->m_kindByte = localOnly;
        return creature->m_id;
    }

    // The test messages keep a reference to this log and count their own deletion in it, so it has
    // to outlive them.
    CMessageLog m_log;
};

TEST_F(RouterTest, EveryRouteWithAndWithoutTheNetworkInAndOutOfASession) {
    StartGame();
    // kHere is a creature of player 1, kElsewhere one of player 2, and kGone the id -1, which
    // names no object.
    enum Target { kHere, kElsewhere, kGone, kLocalOnly };
    // The first four fields are the input and the last three the expected outcome: SendMessage's
    // return value, whether the message runs here, and how many packets go out. In the rows below,
    // skip gives 1 and sends nothing, yet routes 3 and 5 still do not run.
    struct Case {
        bool session;
        int16_t route;
        bool skip;
        Target target;
        int result;
        bool runs;
        size_t sent;
    } cases[] = {
        // Single player: nothing is sent; the routes that run elsewhere only are dropped.
        {false, 1, false, kHere, 0, true, 0},
        {false, 1, false, kGone, -1, false, 0},
        {false, 1, true, kGone, 1, true, 0},
        {false, 2, false, kHere, 0, true, 0},
        {false, 3, false, kHere, 0, false, 0},
        {false, 4, false, kGone, 0, true, 0},
        {false, 5, false, kHere, 0, false, 0},
        {false, 6, false, kHere, 1, true, 0},
        {false, 2, true, kHere, 1, true, 0},
        {false, 3, true, kHere, 1, false, 0},
        {false, 5, true, kHere, 1, false, 0},
        {false, 6, true, kHere, 1, true, 0},
        // In a session, this machine being player 1.
        {true, 1, false, kHere, 0, true, 0},
        {true, 1, false, kElsewhere, 0, false, 1},
        {true, 1, false, kGone, -1, false, 0},
        {true, 1, true, kElsewhere, 1, true, 0},
        {true, 2, false, kHere, 0, true, 1},
        {true, 2, false, kElsewhere, 0, true, 0},
        {true, 2, false, kLocalOnly, 0, true, 0},
        {true, 2, false, kGone, 0, true, 0},
        {true, 3, false, kHere, 0, false, 1},
        {true, 3, false, kElsewhere, 0, false, 0},
        {true, 3, false, kLocalOnly, 0, false, 0},
        {true, 3, true, kHere, 1, false, 0},
        {true, 4, false, kElsewhere, 0, true, 1},
        // No target: the payload is empty and nothing goes out, but it still runs here.
        {true, 4, false, kGone, 0, true, 0},
        {true, 4, true, kHere, 1, true, 0},
        {true, 5, false, kElsewhere, 0, false, 1},
        {true, 5, true, kElsewhere, 1, false, 0},
        {true, 6, false, kElsewhere, 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "session " << c.session << " route " << c.route << " skip " << c.skip
                                        << " target " << int(c.target));
        // Gives each case a session of its own. Sent() counts whatever is still queued, so a
        // packet left from an earlier case would spoil the number.
        Network().CloseSession();
        if (c.session) OpenSession(true, 1, 2);
        Network().m_playerNames[0] = "Ashen";
        Network().m_playerNames[1] = "Brisk";
        const int32_t target = c.target == kGone        ? -1
                               : c.target == kElsewhere ? Creature(2)
                               : c.target == kLocalOnly ? Creature(1, 1)
                                                        : Creature(1);
        // Runs and deletions are then counted from zero for this case alone.
        m_log = {};
        // The router takes over the new message, whether it goes on to run, send or drop it, so
        // the test never deletes it.
        EXPECT_EQ(Router().SendMessage(new CRouteMessage(m_log, c.route, "m", target), c.skip), c.result);
        // Never inside the call.
        EXPECT_TRUE(m_log.m_runs.empty());
        // Checked before the drain because packets are queued inside SendMessage, while the local
        // run waits for ProcessMessages.
        EXPECT_EQ(Sent(), c.sent);
        Router().ProcessMessages();
        EXPECT_EQ(m_log.m_runs.size(), c.runs ? 1u : 0u);
        // One deletion in every case, also where the message was sent without running or was
        // refused with -1.
        EXPECT_EQ(m_log.m_nDeleted, 1);
        EXPECT_EQ(Router().GetQueuedCount(), 0);
    }
}

TEST_F(RouterTest, AnUnknownRouteStaysTheCallersAndTheImmediateFlagRunsAtOnce) {
    StartGame();
    OpenSession(true, 1, 2);
    // The values lie outside the routes 1 to 6 that the table above covers.
    for (int16_t route : {0, 7, -1}) {
        // A local object, so the router may neither queue nor delete it. Its destructor runs at
        // the end of each pass, which makes the three deletions counted below.
        CRouteMessage message(m_log, route, "odd", Creature(1));
        EXPECT_EQ(Router().SendMessage(&message, false), -1);
        EXPECT_EQ(Router().GetQueuedCount(), 0);
    }
    EXPECT_EQ(m_log.m_nDeleted, 3);  // by this test, not by the router

    // A route-1 message about a remote object runs here at once and reaches nobody.
    m_log = {};
    Router().m_dwFlags = CMessageRouter::kRunImmediately;
    // Without the flag, the same message would send one packet and not run here. The return value
    // is -1, as for an unknown route, but this message has been run and deleted, so -1 alone does
    // not tell the caller who owns it.
    EXPECT_EQ(Router().SendMessage(new CRouteMessage(m_log, 1, "now", Creature(2)), false), -1);
    // The flag stays set until it is cleared, and later messages would also run inside
    // SendMessage.
    Router().m_dwFlags = 0;
    EXPECT_EQ(m_log.m_runs, std::vector<std::string>{"now"});
    EXPECT_EQ(m_log.m_nDeleted, 1);
    EXPECT_EQ(Sent(), 0u);
    EXPECT_EQ(Router().GetQueuedCount(), 0);
}

TEST_F(RouterTest, OneDrainRunsWhatItsRunsQueueAfterTheEarlierOnes) {
    StartGame();
    auto* first = new CRouteMessage(m_log, 6, "first", -1);
    // Run() sends this one while the router is draining. The queue holds "first" and "second" by
    // then, so the follow-up lands behind both and is still handled by the same ProcessMessages
    // call.
    first->m_pFollowUp = new CRouteMessage(m_log, 4, "follow-up", -1);
    Router().SendMessage(first, false);
    Router().SendMessage(new CRouteMessage(m_log, 6, "second", -1), false);
    Router().ProcessMessages();
    EXPECT_EQ(m_log.m_runs, (std::vector<std::string>{"first", "second", "follow-up"}));
    EXPECT_EQ(m_log.m_nDeleted, 3);
}

TEST_F(RouterTest, QueuedMessagesAreDeletedUnrunByTheRouterAndOnRequest) {
    StartGame();
    Router().SendMessage(new CRouteMessage(m_log, 6, "a", -1), false);
    Router().DeleteQueuedMessages();
    EXPECT_EQ(m_log.m_nDeleted, 1);
    {
        // A router of its own, so that leaving the block destroys it with two messages still
        // queued. Their deletion takes the count from 1 to 3, and neither of them runs.
        CMessageRouter router;
        router.SendMessage(new CRouteMessage(m_log, 6, "b", -1), false);
        router.SendMessage(new CRouteMessage(m_log, 2, "c", -1), false);
    }
    EXPECT_EQ(m_log.m_nDeleted, 3);
    EXPECT_TRUE(m_log.m_runs.empty());
}

class StateCheckTest : public RouterTest {
protected:
    // The order matters: the screens must exist before one is selected. Each test then begins on
    // the world screen, hosting as player 1 with player 2 in slot 1 and a game in progress.
    void SetUp() override {
        RouterTest::SetUp();
        StartGame();
        OpenSession(true, 1, 2);
        Game().m_bGameInProgress = 1;
        m_app->SelectEngine(m_app->GetEngineWorld());
    }
    CScreenMultiPlayer& Lobby() { return *m_app->GetEngineMultiPlayer(); }
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
};

TEST_F(StateCheckTest, AJoiningPlayerCallsThePartyBackOnlyOnceSavingIsAllowed) {
    Game().m_bPlayerArrived = 1;
    Game().m_nInterfaceState = 386;  // a conversation: no saving
    // A value other than the 4 expected later, so that the change of cursor can be seen.
    Game().m_nTempCursor = 9;
    Router().CheckMultiplayerState();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    // The arrival stays marked while saving is not allowed, so a later check can still act on it.
    EXPECT_EQ(Game().m_bPlayerArrived, 1);
    EXPECT_EQ(Settings().m_bFromInGame, 0);

    // Looks for a settings packet ('M', 'S') waiting for player 2. The size test comes first so
    // that the two letters can be read, and it also demands something after the envelope. The
    // queue is emptied, so each call reports only what was sent since the last one.
    const auto settingsSent = [this] {
        bool sent = false;
        for (const CMessageRecord& r : Network().m_queues[1].m_outgoing)
            sent = sent || (r.m_data.size() > 3 && r.m_data[1] == 'M' && r.m_data[2] == 'S');
        Network().m_queues[1].m_outgoing.clear();
        return sent;
    };
    EXPECT_FALSE(settingsSent());
    Game().m_nInterfaceState = -1;
    Router().CheckMultiplayerState();
    EXPECT_TRUE(settingsSent()) << "everybody gets the settings";
    EXPECT_EQ(m_app->GetActiveEngine(), &Lobby());
    EXPECT_EQ(Lobby().m_bEnteredFromGame, 1);
    EXPECT_EQ(Lobby().m_nChatViewed, 1);
    EXPECT_EQ(Game().m_nTempCursor, 4);
    EXPECT_EQ(Settings().m_bFromInGame, 1);
    EXPECT_EQ(Game().m_bPlayerArrived, 0);
    // The router remembers the flag it last saw, which lets it tell a change from a flag that
    // simply stays set.
    EXPECT_EQ(Router().m_bWasFromInGame, 1);
}

TEST_F(StateCheckTest, TheFromInGameSwitchActsOnceAndSparesTheScreensItMustNotLeave) {
    // Written straight into the field, so it is the check that has to notice the switch.
    Settings().m_bFromInGame = 1;
    Router().CheckMultiplayerState();
    EXPECT_EQ(m_app->GetActiveEngine(), &Lobby());
    // Marked as entered from the game, the lobby is not entered again.
    Lobby().m_nChatViewed = 0;
    Router().CheckMultiplayerState();
    // Entering the lobby sets this to 1, as in the test above, so the 0 shows there was no second
    // entry.
    EXPECT_EQ(Lobby().m_nChatViewed, 0);

    for (CWarp* screen : std::initializer_list<CWarp*>{m_app->GetEngineLoad(), m_app->GetEngineCreateChar(),
                                                       m_app->GetEngineConnection()}) {
        m_app->SelectEngine(screen);
        // Cleared first, so that a 1 after the check would show that the lobby had been entered
        // after all.
        Lobby().m_bEnteredFromGame = 0;
        Router().CheckMultiplayerState();
        EXPECT_EQ(m_app->GetActiveEngine(), screen);
        EXPECT_EQ(Lobby().m_bEnteredFromGame, 0);
    }
    // A client never calls the party back.
    Network().m_bHosting = 0;
    m_app->SelectEngine(m_app->GetEngineWorld());
    Router().CheckMultiplayerState();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    Settings().m_bFromInGame = 0;
    Router().CheckMultiplayerState();
    // The remembered flag follows the setting back to 0, on a client as well.
    EXPECT_EQ(Router().m_bWasFromInGame, 0);
}

TEST_F(StateCheckTest, ADisconnectRequestEndsTheSessionAndItsGame) {
    m_app->m_bLeaveRequested = 1;
    // A packet still waiting for player 2, so that the empty queue below shows that ending the
    // session drops what was not sent.
    Network().m_queues[1].AddOutgoing(1, 2, 0x200, std::vector<uint8_t>{0xFF, 'M', 'S'});
    Router().CheckMultiplayerState();
    // The request is used up by the check, so the next frame does not act on it again.
    EXPECT_EQ(m_app->m_bLeaveRequested, 0);
    EXPECT_FALSE(Network().IsSessionActive());
    EXPECT_TRUE(Network().m_queues[1].m_outgoing.empty());
    // The closed session takes the connection-closed road in the same check.
    EXPECT_FALSE(m_app->GetMultiplayerMessages().m_bConnectionClosed);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineConnection());
    EXPECT_EQ(Game().m_bGameInProgress, 0);
}

TEST_F(StateCheckTest, AHostStillInItsSessionSavesTheGameBeforeItGoes) {
    // Without the lobby, whose log-out would end the session first.
    m_app->SelectEngine(m_app->GetEngineWorld());
    m_app->m_pEngineMultiPlayer.reset();
    const CTextString name("000000009-By the ford");
    Game().m_sSaveName = name;
    // If the save were there already, the last expectation would pass without anything having been
    // written.
    ASSERT_FALSE(Game().SavedGameExists(name, 0));
    m_app->GetMultiplayerMessages().m_bConnectionClosed = true;
    Router().CheckMultiplayerState();
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    EXPECT_FALSE(Network().IsSessionActive());
    // In the session's own folder of saves.
    OpenSession(true, 1, 2);
    // The check closed the session, so the lookup is repeated in a newly opened one, and this time
    // it must find the save.
    EXPECT_TRUE(Game().SavedGameExists(name, 0));
}

TEST_F(StateCheckTest, AClosedConnectionLeavesTheLobbyForTheConnectionScreen) {
    // Both marks are set by hand so that their return to 0 can be seen.
    Lobby().m_bEnteredFromGame = 1;
    Lobby().m_nChatViewed = 1;
    m_app->GetMultiplayerMessages().m_bConnectionClosed = true;
    Router().CheckMultiplayerState();
    EXPECT_FALSE(Network().IsSessionActive());
    EXPECT_EQ(Lobby().m_bEnteredFromGame, 0);
    EXPECT_EQ(Lobby().m_nChatViewed, 0);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineConnection());
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    EXPECT_FALSE(m_app->GetMultiplayerMessages().m_bConnectionClosed);

    // Without a game in progress only the session ends.
    OpenSession(false, 2, 1);
    // The first half left m_bGameInProgress at 0. With no game to end, the world screen stays
    // active, although the session is closed and the flag cleared as before.
    m_app->SelectEngine(m_app->GetEngineWorld());
    m_app->GetMultiplayerMessages().m_bConnectionClosed = true;
    Router().CheckMultiplayerState();
    EXPECT_FALSE(Network().IsSessionActive());
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineWorld());
    EXPECT_FALSE(m_app->GetMultiplayerMessages().m_bConnectionClosed);
}

}  // namespace
