// The two area transitions of a session inside one process: this machine is the host or a client,
// and the test plays the other player through the messages layer, with a clock it drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "animation/animation_types.h"
#include "support/log_capture.h"
#include "core/app/engine_mode.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/game_fixture.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "screens/world/screen_world.h"
#include "world/objects/game_trigger.h"
#include "writers/area_writer.h"
#include "writers/sample_area.h"

namespace test {
namespace {


// The network is serviced by the test's hook, and every clock read moves the clock on by a quarter
// second, so that the waits' time limits pass without anyone waiting.
class PlayedMessages : public CMultiplayerMessages {
public:
    // The counter goes up with or without a hook, so a test can check that no wait was entered at
    // all. The hook runs inside the transfer call under test, which is where the other player's
    // moves and signals have to come in.
    void ServiceNetwork() override {
        ++m_nServices;
        if (m_onService) m_onService();
    }
    // The step is added before the value is returned: the first read gives 250, and reaching
    // 200000 takes 800 reads. Hooks that need the time read m_nNow instead, which leaves the clock
    // where it is.
    uint32_t GetWaitTime() override { return m_nNow += 250; }

    std::function<void()> m_onService;
    uint32_t m_nNow = 0;
    int m_nServices = 0;
};

// Each test starts outside a session, with its areas installed but not loaded; Session() brings in
// the other player. SetUp swaps the messages object for the played one, so both transfers run
// their real waits against the test's hook and clock.
class AreaTransferTest : public GameTest {
protected:
    // These are player ids, not slots: this machine is id 1 as host and as client, but sits in
    // slot 0 or slot 1. ReceivePacket takes the id, while the message handlers and m_queues take
    // the slot.
    static constexpr int32_t kOwn = 1;
    static constexpr int32_t kOther = 2;

    void SetUp() override {
        GameTest::SetUp();
        g_nEngineMode = 3;
        const SSampleArea sample = MakeSampleArea();
        Install("override/SAMPLE.tis", Text(sample.m_tileSet));
        Install("override/SAMPLE.wed", Text(sample.m_tileMap));
        Install("override/SAMPLELM.bmp", Text(sample.m_lightMap));
        Install("override/SAMPLEHT.bmp", Text(sample.m_heightMap));
        Install("override/SAMPLESR.bmp", Text(sample.m_searchMap));
        // The three areas have the same contents and differ in name only. "Gate" at (200, 240)
        // with facing 4 is their one added entrance, which the position and facing checks rely on.
        for (const char* name : {"OLDA", "OLDB", "DEST"}) {
            CAreaBuilder b("SAMPLE");
            b.AddEntrance("Gate", 200, 240, 4);
            Install(std::string("override/") + name + ".are", Text(b.Write()));
        }
        Start();
        auto played = std::make_unique<PlayedMessages>();
        // The plain pointer has to be taken before the move, which leaves played empty. The
        // application owns the object from then on.
        m_messages = played.get();
        m_app->m_pMultiplayerMessages = std::move(played);
    }

    // This machine and one other player; the host sits in slot 0.
    void Session(bool host) {
        OpenSession(host, kOwn, kOther);
        CMultiplayerNetwork& n = Network();
        n.m_playerNames[0] = "Host";
        n.m_playerNames[1] = "Wren";
        n.m_nOwnSlot = host ? 0 : 1;
        m_nOtherSlot = host ? 1 : 0;
        // Both switches start at 1, so that a 0 seen during a transfer and a 1 after it show that
        // the old value was put back.
        n.m_bListenToJoin = 1;
        Game().m_multiplayerSettings.m_bListenToJoin = 1;
    }
    // On a client this load would ask the host, so a client test that needs a starting area calls
    // it before Session(false).
    CGameArea* Area(const char* name) { return Game().LoadArea(CResourceName(name), 0); }
    CGameSprite* Member(int slot, CGameArea* area, CPosition at, int32_t owner = kOwn, bool dead = false) {
        CGameSprite* c = NewCreature();
        c->m_ownerPlayerId = owner;
        c->m_animation.m_pAnimation = std::make_unique<PlainAnimation>();
        // No transfer in these tests asks for facing 9, so a member still at 9 afterwards was not
        // turned.
        c->m_nFacing = 9;
        // Set before AddToArea, so the member is already dead when it enters the area.
        if (dead) c->m_storedStats.m_nStateFlags |= CGameSprite::kStateDead;
        EXPECT_TRUE(c->AddToArea(area, at, 0, 0));
        Game().m_aPartyIds[slot] = Game().m_aPortraitIds[slot] = c->m_id;
        // Taking the larger value lets slots be filled in any order: filling slot 2 first gives a
        // count of 3, and filling slot 0 later leaves it at 3.
        Game().m_nCharacterCount = int16_t(std::max(int(Game().m_nCharacterCount), slot + 1));
        Game().m_multiplayerSettings.StoreCharacterOwner(slot, owner);
        return c;
    }
    // The region is entered in the object id table but not placed in an area, as the transfers are
    // given its id. The destination is not checked here, so a test can name an area or an entrance
    // that does not exist.
    int32_t Region(const char* area, const char* entrance) {
        auto* trigger = new CGameTrigger();
        int32_t id = -1;
        // Add writes the new id into id. EXPECT is needed here, because gtest's ASSERT macros
        // return without a value and cannot be used in a function that returns one.
        EXPECT_EQ(GetObjectIdTable().Add(id, trigger), CObjectIdTable::kDone);
        trigger->m_destinationArea = CResourceName(area);
        trigger->m_sDestinationEntrance = entrance;
        return id;
    }
    // What this machine sent to the other player, as two-letter codes with the sync signals'
    // bytes ("SS:C4").
    std::vector<std::string> Sent() {
        std::vector<std::string> codes;
        // The queue is read without being emptied, so a hook can ask again on each service. Codes
        // therefore pile up until a test clears m_outgoing.
        for (const CMessageRecord& record : Network().m_queues[m_nOtherSlot].m_outgoing) {
            const std::vector<uint8_t>& d = record.m_data;
            if (d.size() < 3 || d[0] != 0xFF) continue;
            std::string code{char(d[1]), char(d[2])};
            // The bytes FF 'S' 'S' 'C' '4' become "SS:C4"; an "SS" packet of another length keeps
            // the bare code.
            if (code == "SS" && d.size() == 5) code += std::string(":") + char(d[3]) + char(d[4]);
            codes.push_back(code);
        }
        return codes;
    }
    // The whole code must match, so "SS" does not find "SS:C4".
    static bool Has(const std::vector<std::string>& codes, const std::string& code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    }
    // The other player's sync signal, arriving.
    void OtherSignals(char kind, char value) {
        // The value travels as a character: '3' is sent as the byte 0x33, not as 3.
        const uint8_t packet[] = {0xFF, 'S', 'S', uint8_t(kind), uint8_t(value)};
        Network().ReceivePacket(kOther, packet);
    }

    PlayedMessages* m_messages = nullptr;
    int m_nOtherSlot = 1;
};

TEST_F(AreaTransferTest, OutsideASessionNeitherTransferDoesAnything) {
    CGameArea* old = Area("OLDA");
    CGameSprite* a = Member(0, old, CPosition{100, 100});
    Game().TransferCreatureToArea(a->m_id, 300, 300, 2, CResourceName("DEST"), CTextString());
    // The region and its entrance are valid, so the missing session is what stops the travel.
    Game().TransferPartyThroughRegion(a->m_id, Region("DEST", "Gate"), CTextString());
    EXPECT_EQ(a->m_pArea, old);
    EXPECT_EQ(Game().GetAreaByResRef("DEST"), nullptr);
    EXPECT_EQ(m_messages->m_nServices, 0);
}

// A client's party travel through a region waits (2) for the host's answer byte, which it then
// gives once; a cut answer is refused and the wait goes on.
TEST_F(AreaTransferTest, AClientsRegionTravelWaitsForTheHostsAnswer) {
    Session(false);
    // No area here: a client's load asks the host, which this test does not play.
    CGameSprite* a = NewCreature();
    a->m_ownerPlayerId = kOwn;
    a->m_ownerObjectId = a->m_id;
    const int32_t region = Region("DEST", "Gate");
    CMultiplayerMessages& messages = *m_messages;
    EXPECT_EQ(messages.RequestRegionTravel(a->m_id, region, CResourceName("DEST")), 2);
    EXPECT_TRUE(Has(Sent(), "xr"));
    EXPECT_EQ(messages.RequestRegionTravel(a->m_id, region, CResourceName("DEST")), 2) << "no answer yet";
    {
        test::LogCapture log;
        // The three header bytes without the answer byte after them.
        const uint8_t cut[] = {0xFF, 'x', 'R'};
        Network().ReceivePacket(kOther, cut);
        EXPECT_EQ(messages.RequestRegionTravel(a->m_id, region, CResourceName("DEST")), 2);
        EXPECT_TRUE(log.Contains("region travel answer from the host: 3 bytes, not 4"));
    }
    const uint8_t answer[] = {0xFF, 'x', 'R', 1};
    Network().ReceivePacket(kOther, answer);
    EXPECT_EQ(messages.RequestRegionTravel(a->m_id, region, CResourceName("DEST")), 1);
    // A travel to an area not loaded asks the host too; outside the arbitration it goes on.
    EXPECT_EQ(messages.RequestAreaTransfer(a->m_id, 10, 10, 0, CTextString("DEST"), CTextString()), 3);
    EXPECT_EQ(a->m_pArea, nullptr);
}

// The host refuses a request for a region that does not lead where it says, and logs a cut one.
TEST_F(AreaTransferTest, TheHostAnswersARegionTravelRequestAndRefusesACutOne) {
    Session(true);
    CGameArea* old = Area("OLDA");
    CGameSprite* theirs = Member(1, old, CPosition{100, 100}, kOther);
    theirs->m_ownerObjectId = theirs->m_id;
    // The request names each object by a player id and that player's object id. Both objects are
    // entered here under the ids they already have, so the host can look the pairs up.
    Game().m_remoteIds.Add(kOther, theirs->m_id, theirs->m_id, false);
    const int32_t region = Region("DEST", "Gate");
    Game().m_remoteIds.Add(kOwn, region, region, false);
    CByteWriter w;
    w.U8(0xFF), w.U8('x'), w.U8('r');
    // The packet is 3 header bytes, four ids of 4 bytes, a length byte and 4 letters, 24 in all.
    // Cutting 2 leaves "FA" where the length byte still promises 4 letters.
    w.U32(uint32_t(kOther)), w.I32(theirs->m_id), w.U32(uint32_t(kOwn)), w.I32(region);
    w.U8(4), w.U8('F'), w.U8('A'), w.U8('R'), w.U8('X');
    const std::vector<uint8_t> request = w.Take();
    {
        test::LogCapture log;
        EXPECT_FALSE(m_messages->OnRegionTravelRequest(m_nOtherSlot, std::vector<uint8_t>(request.begin(), request.end() - 2)));
        EXPECT_TRUE(log.Contains("region travel request:"));
    }
    // True means that the request was read and answered, not that it was granted: the answer byte
    // checked below is 0.
    EXPECT_TRUE(m_messages->OnRegionTravelRequest(m_nOtherSlot, request));
    const auto& out = Network().m_queues[m_nOtherSlot].m_outgoing;
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().m_data, (std::vector<uint8_t>{0xFF, 'x', 'R', 0})) << "FARX is not where the region leads";
    EXPECT_EQ(theirs->m_pArea, old);
}

TEST_F(AreaTransferTest, TheHostMovesItsPartyAndMeetsTheClientAtTheEnd) {
    Session(true);
    CGameArea* oldA = Area("OLDA");
    CGameArea* oldB = Area("OLDB");
    oldA->OnActivate();
    CGameSprite* walker = Member(0, oldA, CPosition{100, 100});
    // This member starts in another area than the walker, so the transfer has to gather the party
    // from more than one area.
    CGameSprite* dead = Member(1, oldB, CPosition{150, 100}, kOwn, true);
    CGameSprite* theirs = Member(2, oldA, CPosition{120, 100}, kOther);
    // The client reports once the order is out and its member has arrived.
    m_messages->m_onService = [&] {
        // The last condition makes this happen once: after the move the member's area is DEST, and
        // later services skip the block.
        if (Has(Sent(), "xA") && Game().GetAreaByResRef("DEST") != nullptr && theirs->m_pArea != Game().GetAreaByResRef("DEST")) {
            theirs->RemoveFromArea();
            theirs->AddToArea(Game().GetAreaByResRef("DEST"), CPosition{210, 250}, 0, 0);
            OtherSignals('S', '3');
        }
    };
    // Just the walker's id is passed, yet the host's other member must travel too.
    Game().TransferPartyThroughRegion(walker->m_id, Region("DEST", "Gate"), CTextString("text"));

    CGameArea* dest = Game().GetAreaByResRef("DEST");
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(walker->m_pArea, dest);
    EXPECT_EQ(walker->m_nFacing, 4) << "the entrance's facing";
    // The party cannot all stand on one point, so the walker may be up to four cells of 16 by 12
    // away from the entrance: less than 64 across and 48 down.
    EXPECT_LT(std::abs(walker->m_pos.x - 200), 16 * 4);
    EXPECT_LT(std::abs(walker->m_pos.y - 240), 12 * 4);
    EXPECT_EQ(dead->m_pArea, dest);
    EXPECT_EQ(dead->m_nDrawLayer, 1) << "dead and able to lie down: the ground layer";
    EXPECT_EQ(dead->m_nFacing, 9) << "no facing for the dead";
    EXPECT_EQ(Game().GetVisibleArea(), dest);

    const std::vector<std::string> sent = Sent();
    ASSERT_TRUE(Has(sent, "xA"));
    EXPECT_TRUE(Has(sent, "SS:C4"));
    EXPECT_EQ(Network().m_playerIds[1], kOther) << "an answering client stays";
    EXPECT_EQ(Game().m_multiplayerSettings.m_bListenToJoin, 1) << "restored";
    EXPECT_EQ(m_app->m_waitState.m_nProgressDone, m_app->m_waitState.m_nProgressTotal);
    EXPECT_EQ(m_app->m_waitState.m_nProgressTotal, 11000000);
    EXPECT_EQ(m_app->GetEngineWorld()->m_weather.m_bSoundsStopped, 0);
}

TEST_F(AreaTransferTest, APlayerWhoseCharacterHasNotArrivedIsRemovedWithTenSecondsLeft) {
    Session(true);
    CGameArea* old = Area("OLDA");
    old->OnActivate();
    CGameSprite* walker = Member(0, old, CPosition{100, 100});
    CGameSprite* theirs = Member(1, old, CPosition{120, 100}, kOther);
    // Zero stands for "not seen yet", so each time is recorded once, at the first service that
    // shows the change.
    uint32_t waitFrom = 0, removedAt = 0;
    m_messages->m_onService = [&] {
        if (waitFrom == 0 && m_app->m_waitState.m_bClosingWait) waitFrom = m_messages->m_nNow;
        if (removedAt == 0 && Network().m_playerIds[1] == 0) removedAt = m_messages->m_nNow;
    };
    Game().TransferPartyThroughRegion(walker->m_id, Region("DEST", "Gate"), CTextString());
    EXPECT_EQ(Network().m_playerIds[1], 0);
    // 200 seconds of time-out, 10 left: removed after about 190 seconds, not at the end.
    ASSERT_NE(waitFrom, 0u);
    EXPECT_GE(removedAt - waitFrom, 190000u);
    // The upper limit leaves 1.5 seconds, or six clock reads, between the expected moment and the
    // service that notices it.
    EXPECT_LT(removedAt - waitFrom, 191500u);
    // Its character then belongs to the host, which moves it itself.
    EXPECT_EQ(theirs->m_pArea, Game().GetAreaByResRef("DEST"));
}

TEST_F(AreaTransferTest, ASilentClientIsRemindedAfterTheTimeOut) {
    Session(true);
    CGameArea* old = Area("OLDA");
    old->OnActivate();
    CGameSprite* walker = Member(0, old, CPosition{100, 100});
    // The other player has no character in this party, so there is no late arrival to remove it
    // for, and it stays until the full time-out.
    Game().TransferCreatureToArea(walker->m_id, 400, 300, 6, CResourceName("DEST"), CTextString());
    CGameArea* dest = Game().GetAreaByResRef("DEST");
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(walker->m_pArea, dest);
    EXPECT_EQ(walker->m_nFacing, 6);
    // The comparison is by cell, 400 / 16 = 25 and 300 / 12 = 25, so a shift within the cell is
    // accepted.
    EXPECT_EQ(walker->m_pos.x / 16, 400 / 16);
    EXPECT_EQ(walker->m_pos.y / 12, 300 / 12);
    EXPECT_EQ(Network().m_playerIds[1], 0) << "removed once the time-out passed";
    EXPECT_GE(m_messages->m_nNow, 200000u);
    EXPECT_EQ(Game().m_multiplayerSettings.m_bListenToJoin, 1);
}

TEST_F(AreaTransferTest, AGoneRegionStillEndsInTheSynchronisationWithTheSwitchesRestored) {
    Session(true);
    CGameArea* old = Area("OLDA");
    old->OnActivate();
    CGameSprite* walker = Member(0, old, CPosition{100, 100});
    m_messages->m_onService = [&] {
        // The hook answers on each service until the host's closing signal is in the queue.
        if (Has(Sent(), "xA") && !Has(Sent(), "SS:C4")) {
            EXPECT_EQ(Game().m_multiplayerSettings.m_bListenToJoin, 0) << "off while the transfer runs";
            OtherSignals('S', '3');
        }
    };
    for (const char* entrance : {"Gate", "Nowhere"}) {
        SCOPED_TRACE(entrance);
        // A closing signal left from the round before would keep the hook silent and would also
        // satisfy the check below.
        Network().m_queues[m_nOtherSlot].m_outgoing.clear();
        // The first round has a destination area that was never installed; the second has a real
        // area without the named entrance.
        const int32_t region = Region(std::string(entrance) == "Gate" ? "NOAREA" : "DEST", entrance);
        Game().TransferPartyThroughRegion(walker->m_id, region, CTextString());
        EXPECT_EQ(walker->m_pArea, old);
        EXPECT_TRUE(Has(Sent(), "SS:C4")) << "the clients are not left waiting";
        EXPECT_EQ(Game().m_multiplayerSettings.m_bListenToJoin, 1);
        EXPECT_EQ(m_app->GetEngineWorld()->m_weather.m_bSoundsStopped, 0);
        EXPECT_EQ(Network().m_playerIds[1], kOther);
    }
    Network().m_queues[m_nOtherSlot].m_outgoing.clear();
    Game().TransferPartyThroughRegion(walker->m_id, 0x7FFF0001, CTextString());
    EXPECT_TRUE(Has(Sent(), "SS:C4")) << "a region that is gone";
}

TEST_F(AreaTransferTest, AClientWhoseHostNeverEndsLeavesTheSessionAfterTheTimeOut) {
    CGameArea* old = Area("OLDA");
    old->OnActivate();
    Session(false);
    // The host's data for the destination is already here: the client's request is answered.
    CByteWriter answer;
    answer.U8(0xFF);
    answer.U8('R');
    answer.U8('R');
    // The host's copy is built with the same calls as in SetUp, since the packet carries the
    // area's bytes themselves.
    const std::vector<uint8_t> area = [] {
        CAreaBuilder b("SAMPLE");
        b.AddEntrance("Gate", 200, 240, 4);
        return b.Write();
    }();
    answer.U8(4);
    answer.Bytes("DEST", 4);
    answer.I32(1010);
    answer.I32(int32_t(area.size()));
    answer.Bytes(area.data(), area.size());
    Network().ReceivePacket(kOther, answer.Data());
    CGameSprite* walker = Member(0, old, CPosition{100, 100});
    bool signalled = false;
    // The signal is noted while the transfer runs, because the session is already over when the
    // call returns.
    m_messages->m_onService = [&] { signalled = signalled || Has(Sent(), "SS:S3"); };
    LogCapture log;
    Game().TransferCreatureToArea(walker->m_id, 300, 300, 2, CResourceName("DEST"), CTextString());
    EXPECT_NE(Game().GetAreaByResRef("DEST"), nullptr);
    EXPECT_EQ(walker->m_pArea, Game().GetAreaByResRef("DEST"));
    EXPECT_TRUE(signalled) << "the client's own part ends with its signal";
    EXPECT_FALSE(Network().IsSessionActive());
    EXPECT_TRUE(log.Contains("leaving the session"));
}

TEST_F(AreaTransferTest, ClientsTakeTransferOrdersOnlyFromTheHost) {
    CGameArea* old = Area("OLDA");
    Session(false);
    CGameSprite* walker = Member(0, old, CPosition{100, 100});
    // The host's object 4242 stands for the local walker, so the orders below name a known
    // creature and are not refused for that.
    ASSERT_EQ(Game().m_remoteIds.Add(kOther, 4242, walker->m_id, false), 1);
    CByteWriter order;
    order.U8(0xFF);
    order.U8('X');
    order.U8('A');
    order.U32(uint32_t(kOther));
    order.I32(4242);
    order.I32(300);
    order.I32(300);
    order.U16(2);
    order.U8(0);
    order.U8(4);
    order.Bytes("DEST", 4);
    std::vector<uint8_t> packet = order.Data();
    // From a player other than the host: ignored.
    Network().m_nHostSlot = 0;
    EXPECT_FALSE(m_messages->OnAreaTransition(1, packet));
    // A name with path pieces: refused.
    std::vector<uint8_t> unsafe = packet;
    // The new name also has 4 letters, so the length byte before it stays right and only the name
    // differs. The order then comes from slot 0, the host, so its sender is not the reason for the
    // refusal.
    std::copy_n("../x", 4, unsafe.end() - 4);
    EXPECT_FALSE(m_messages->OnAreaTransition(0, unsafe));
    EXPECT_EQ(Game().GetAreaByResRef("DEST"), nullptr);
}


// Where the party is going reaches the host: a client sends "XP", the host shows it at once, and
// alone nothing happens.
TEST_F(AreaTransferTest, TheTravelPromptGoesToTheHost) {
    CScreenWorld::STransitionPrompt& prompt = m_app->GetEngineWorld()->m_transitionPrompt;
    EXPECT_FALSE(m_messages->SendPacketXP(300, 240, 8, "DEST", ""));
    EXPECT_EQ(prompt.m_bShown, 0);

    Session(false);
    EXPECT_TRUE(m_messages->SendPacketXP(300, 240, 8, "DEST", ""));
    EXPECT_EQ(prompt.m_bShown, 0) << "a client only tells the host";
    const auto& sent = Network().m_queues[m_nOtherSlot].m_outgoing;
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t> packet = sent[0].m_data;
    // Numbers go low byte first: 300 is 44 + 1 * 256. The 8 takes two bytes, each text has a
    // length byte in front, and the last 0 is the empty second text.
    const std::vector<uint8_t> expected = {0xFF, 'X', 'P', 44, 1, 0, 0, 240, 0, 0, 0, 8, 0, 4, 'D', 'E', 'S', 'T', 0};
    EXPECT_EQ(packet, expected);

    // The same machine now becomes the host, so the packet it wrote as a client can be fed to the
    // host's handler.
    Network().m_bHosting = 1;
    Game().m_worldTimer.m_gameTime = 1000;
    // The byte dropped is the length of the empty second text, so even a missing empty text makes
    // the packet too short.
    EXPECT_FALSE(m_messages->OnTransitionPrompt(1, std::span(packet).first(packet.size() - 1))) << "cut short";
    EXPECT_FALSE(m_messages->OnTransitionPrompt(-1, packet)) << "the system's own queue";
    EXPECT_EQ(prompt.m_bShown, 0);
    EXPECT_TRUE(m_messages->OnTransitionPrompt(1, packet));
    EXPECT_EQ(prompt.m_bShown, 1);
    EXPECT_EQ(prompt.m_nX, 300);
    EXPECT_EQ(prompt.m_nY, 240);
    EXPECT_EQ(prompt.m_nKind, 8);
    EXPECT_EQ(prompt.m_sFirst, "DEST");
    // The prompt lasts 180 units of game time: 1000 + 180.
    EXPECT_EQ(prompt.m_nExpiry, 1180u);

    // The host's own announcement is shown without a packet.
    prompt = {};
    EXPECT_TRUE(m_messages->SendPacketXP(10, 20, 8, "OLDA", ""));
    EXPECT_EQ(prompt.m_sFirst, "OLDA");
    // sent refers to the live queue, so it still holds the one packet from the client part and
    // would show a new one.
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace test
