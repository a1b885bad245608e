// Whole party members ("PD"/"Pd"), the party list ("pA"/"pR") and the game's taking of it, the end
// of the pick-party panel ("pP") and a client's removal of its object ("Od"), through the router
// of a real application; "Pd" decoded and L, "Od", "pP" encoded by a reader written from the
// layouts alone.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/session/multiplayer_settings.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "net/player_message_queue.h"
#include "resources/names/variable_hash.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "support/log_capture.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/area/game_area.h"

namespace party_transfer_test {

using Bytes = std::vector<uint8_t>;

std::string Hex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) out += std::string{digits[b >> 4], digits[b & 15]};
    return out;
}

Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (size_t i = 0; i + 1 < hex.size() && hex[i] != '\n'; i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string Reader(const std::string& arguments) {
    return test::RunOutput("python3 " + test::Quote(test::SourceDir() + "/tests/messages/session/party_transfer_packets.py") +
                           " " + arguments);
}

Bytes Encoded(const std::string& arguments) { return FromHex(Reader(arguments)); }

class PartyTransferTest : public test::GameTest {
protected:
    // Player 1 "Ashen" hosts in slot 0, player 2 "Brisk" in slot 1, player 3 "Corrow" in slot 2,
    // all connected and listed; this machine is the host or Brisk.
    void Join(bool host) {
        Start();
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
        m_app->GetStringTable().GetOverrides().Load();
        m_app->SelectEngine(m_app->GetEngineWorld());
    }
    CMultiplayerSettings& Settings() { return Game().m_multiplayerSettings; }
    CMultiplayerMessages& Messages() { return m_app->GetMultiplayerMessages(); }
    void Receive(int32_t sender, const Bytes& packet) {
        ASSERT_TRUE(Network().ReceivePacket(sender, packet));
        m_app->GetMessageRouter().ProcessMessages();
    }
    std::vector<Bytes> Sent(int slot) {
        std::vector<Bytes> sent;
        for (const CMessageRecord& r : Network().m_queues[slot].m_outgoing) sent.push_back(r.m_data);
        Network().m_queues[slot].m_outgoing.clear();
        return sent;
    }
    std::string Codes(int slot) {
        std::string codes;
        for (const Bytes& b : Sent(slot)) codes += std::string{char(b[1]), char(b[2]), ' '};
        return codes;
    }
    // A member owned by the player under its id there, mapped here.
    CGameSprite* Member(int32_t owner, int32_t remoteId, CGameArea* area = nullptr) {
        CGameSprite* creature = NewCreature();
        creature->m_ownerPlayerId = owner;
        creature->m_ownerObjectId = remoteId;
        Game().m_remoteIds.Add(owner, remoteId, creature->m_id, false);
        if (area != nullptr) creature->AddToArea(area, CPosition{300, 200}, 0, 0);
        return creature;
    }
    static Bytes WithEnvelope(const char* code, const Bytes& payload) {
        Bytes packet{0xFF, uint8_t(code[0]), uint8_t(code[1])};
        packet.insert(packet.end(), payload.begin(), payload.end());
        return packet;
    }
};

// A member with variables and a biography, decoded field by field by the reader written from the
// layout; one without either is n + 361 bytes. The client builds it into the party slot whole.
TEST_F(PartyTransferTest, AWholeMemberDecodesByItsLayoutAndIsBuiltIntoItsSlot) {
    Join(false);
    CGameSprite* bare = NewCreature();
    const Bytes plain = WithEnvelope("Pd", CMultiplayerMessages::WriteCharacterData(0, bare));
    const std::string plainFields = Reader("character " + Hex(plain));
    EXPECT_NE(plainFields.find("offset=355\n"), std::string::npos) << plainFields;
    EXPECT_NE(plainFields.find("variables=0 \n"), std::string::npos) << plainFields;
    size_t size = 0;
    ASSERT_EQ(std::sscanf(plainFields.substr(plainFields.find("size=")).c_str(), "size=%zu", &size), 1);
    EXPECT_EQ(plain.size() - 3, size + 361);

    CGameSprite* member = NewCreature();
    member->m_localVariables = std::make_unique<CVariableHash>(16);
    member->m_localVariables->SetInt("OWNED", 5);
    member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry] = 0xF00100;
    m_app->GetStringTable().GetOverrides().Set(0xF00100, "Raised by the ferry.");
    const Bytes packet = WithEnvelope("Pd", CMultiplayerMessages::WriteCharacterData(2, member));
    const std::string fields = Reader("character " + Hex(packet));
    for (const char* field : {"slot=2\n", "present=1\n", "offset=355\n", "variables=1 OWNED\n",
                              "biography=Raised by the ferry.\n", "rest=0\n"})
        EXPECT_NE(fields.find(field), std::string::npos) << field << "\n" << fields;
    const size_t total = fields.find("total=");
    ASSERT_NE(total, std::string::npos);
    size_t got = 0, expected = 0;
    ASSERT_EQ(std::sscanf(fields.c_str() + total, "total=%zu expected=%zu", &got, &expected), 2);
    EXPECT_EQ(got, expected);

    // From the host, for a slot the host's block shows taken.
    Settings().m_characterStatus[2] = 1;
    Receive(1, packet);
    CGameSprite* built = FindCreatureById(Game().GetCharacterIdBySlot(0));
    ASSERT_NE(built, nullptr) << "the slots close up into the first";
    EXPECT_NE(built, member);
    ASSERT_NE(built->m_localVariables, nullptr);
    EXPECT_EQ(built->m_localVariables->GetInt("OWNED", -1), 5);
    EXPECT_EQ(built->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry], 0xF0000Fu);
    CTextString biography;
    m_app->GetStringTable().GetOverrides().Get(0xF0000F, biography);
    EXPECT_STREQ(biography.c_str(), "Raised by the ferry.");
    EXPECT_EQ(built->m_ownerPlayerId, 1) << "the host's, its id there still to come";
}

// Every cut and each crafted field is refused with the code, the sender's slot and the byte
// offset, and nothing is built; so is a member from a player who does not control it.
TEST_F(PartyTransferTest, CutAndCraftedCharactersAreRefusedAndBuildNothing) {
    Join(false);
    CGameSprite* member = NewCreature();
    member->m_localVariables = std::make_unique<CVariableHash>(16);
    member->m_localVariables->SetInt("OWNED", 5);
    member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry] = 0xF00100;
    m_app->GetStringTable().GetOverrides().Set(0xF00100, "Tall.");
    const Bytes packet = WithEnvelope("Pd", CMultiplayerMessages::WriteCharacterData(1, member));
    Settings().m_characterStatus[1] = 1;
    const auto nothingBuilt = [&] { return Game().GetCharacterIdBySlot(0) == -1 && Game().GetCharacterIdBySlot(1) == -1; };
    {
        test::LogCapture log;
        for (size_t size = 3; size < packet.size(); ++size) {
            Receive(1, Bytes(packet.begin(), packet.begin() + std::ptrdiff_t(size)));
            ASSERT_TRUE(nothingBuilt()) << size;
        }
        EXPECT_TRUE(log.Contains("Pd from slot 0: \"Pd\": ")) << log.Lines().back();
    }
    const size_t record = 6, image = 3 + 355;
    uint32_t imageSize = 0;
    for (int i = 0; i < 4; ++i) imageSize |= uint32_t(packet[record + 8 + size_t(i)]) << (8 * i);
    const size_t variables = image + imageSize, biography = variables + 2 + 84;
    struct SCrafted {
        const char* m_szWhat;
        size_t m_nAt;
        Bytes m_bytes;
        const char* m_szLog;
    };
    const SCrafted crafted[] = {
        {"slot 6", 3, {6, 0}, "party slot outside 0-5 at byte offset 3"},
        {"a negative slot", 3, {0xFF, 0xFF}, "party slot outside 0-5 at byte offset 3"},
        {"offset 356", record + 4, {0x64, 1}, "creature offset is not 355 at byte offset 10"},
        {"offset 0", record + 4, {0, 0}, "creature offset is not 355 at byte offset 10"},
        {"a size past the packet", record + 8, {0xFF, 0xFF, 0xFF, 0x7F}, "creature size runs past the packet at byte offset 14"},
        {"a variable count past the packet", variables, {0xFF, 0x7F}, "variable records"},
        {"a biography past the packet", biography, {6}, "biography length is not the rest of the packet"},
        {"a negative biography", biography, {0xFF, 0xFF, 0xFF, 0xFF}, "biography length is not the rest of the packet"},
        {"a zero byte in the biography", packet.size() - 1, {0}, "biography holds a zero byte"},
        {"an image that does not build", image, {'X', 'X', 'X', 'X'}, "does not build"},
    };
    for (const SCrafted& c : crafted) {
        SCOPED_TRACE(c.m_szWhat);
        Bytes bad = packet;
        std::copy(c.m_bytes.begin(), c.m_bytes.end(), bad.begin() + std::ptrdiff_t(c.m_nAt));
        test::LogCapture log;
        Receive(1, bad);
        EXPECT_TRUE(log.Contains(c.m_szLog)) << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_TRUE(nothingBuilt());
    }
    // Corrow does not control party slot 1.
    test::LogCapture log;
    Receive(3, packet);
    EXPECT_TRUE(log.Contains("Pd from slot 2: party slot 1 is not the sender's; ignored"));
    EXPECT_TRUE(nothingBuilt());
    // Once it does, its copy is taken.
    Settings().m_characterOwners[1] = 3;
    Receive(3, packet);
    EXPECT_FALSE(nothingBuilt());
}

// "PD" answered with the slot's member, or empty; an empty "Pd" empties the slot, a client whose
// slot is taken asks the host again, the host marks it free.
TEST_F(PartyTransferTest, RequestsAreAnsweredAndAnEmptySlotIsAskedForAgain) {
    Join(true);
    CGameSprite* member = NewCreature();
    Game().m_aPartyIds[0] = member->m_id;
    Receive(2, {0xFF, 'P', 'D', 0, 0});
    std::vector<Bytes> sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Reader("character " + Hex(sent[0])).substr(0, 20), "slot=0\npresent=1\noff");
    Receive(2, {0xFF, 'P', 'D', 3, 0});
    sent = Sent(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (Bytes{0xFF, 'P', 'd', 3, 0, 0}));
    test::LogCapture log;
    Receive(2, {0xFF, 'P', 'D', 9, 0});
    Receive(2, {0xFF, 'P', 'D', 0});
    EXPECT_TRUE(log.Contains("PD from slot 1: 4 bytes or a party slot outside 0-5 at byte offset 3; dropped"));
    EXPECT_TRUE(Sent(1).empty());
    // Brisk's own slot emptied on the host: free there.
    Settings().m_characterOwners[1] = 2;
    Settings().m_characterStatus[1] = 1;
    Receive(2, {0xFF, 'P', 'd', 1, 0, 0});
    EXPECT_EQ(Settings().GetCharacterStatus(1), 0);
    // A host asking and waiting for itself does nothing.
    EXPECT_FALSE(Messages().RequestPacketPD(0, true, 0));
}

TEST_F(PartyTransferTest, AClientWhoseSlotIsTakenAsksTheHostAgainForAnEmptyAnswer) {
    Join(false);
    CGameSprite* member = NewCreature();
    Game().m_aPartyIds[2] = member->m_id;
    Settings().m_characterStatus[2] = 1;
    Receive(1, {0xFF, 'P', 'd', 2, 0, 0});
    EXPECT_EQ(Game().GetCharacterIdBySlot(2), -1);
    EXPECT_EQ(Sent(0), (std::vector<Bytes>{{0xFF, 'P', 'D', 2, 0}}));
    Settings().m_characterStatus[2] = 0;
    Receive(1, {0xFF, 'P', 'd', 2, 0, 0});
    EXPECT_TRUE(Sent(0).empty());
}

// The game takes another machine's list in its five steps.
TEST_F(PartyTransferTest, APartyListIsTakenStepByStep) {
    Join(true);
    CGameArea* hall = NewArea(0, "HALL");
    CGameSprite* first = Member(1, 101, hall);
    CGameSprite* second = Member(2, 202, hall);
    CGameSprite* waiting = Member(1, 303, hall);
    ASSERT_EQ(Game().AddCharacterToParty(first->m_id, -1), 1);
    ASSERT_EQ(Game().AddCharacterToParty(second->m_id, -1), 1);
    Game().AddToOverflow(waiting->m_id);
    Settings().m_characterStatus[0] = Settings().m_characterStatus[1] = 1;
    m_app->GetMessageRouter().DeleteQueuedMessages();
    Sent(1);
    const int32_t a = first->m_id, b = second->m_id, c = waiting->m_id;

    // The party as it stands: nothing changes and no trigger or sight message goes anywhere, the
    // settings and the list still go out.
    const int32_t same[6] = {a, b, -1, -1, -1, -1};
    const int32_t list[1] = {c};
    EXPECT_TRUE(Game().ApplyMultiplayerPartyList(same, list));
    EXPECT_EQ(Codes(1), "MS pA MS ");
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 0);
    EXPECT_EQ(Game().m_nCharacterCount, 2);

    // A third member joins from the overflow list's place: neutral leaver, "MULTIG" joiner (no
    // table row), the slot's settings taken and ready.
    CGameSprite* joiner = Member(1, 404, hall);
    Sent(1);
    // The overflow list's leaver is dead: what it carries goes to the ground.
    waiting->m_storedStats.m_nStateFlags |= CGameSprite::kStateDead;
    waiting->m_storedStats.m_nGold = 40;
    second->m_storedStats.m_nGold = 25;
    const int32_t grown[6] = {a, b, joiner->m_id, -1, -1, -1};
    EXPECT_TRUE(Game().ApplyMultiplayerPartyList(grown, {}));
    EXPECT_EQ(waiting->m_objectSpecifier.m_EA, 128);
    EXPECT_EQ(waiting->m_storedSpecifier.m_EA, 128);
    EXPECT_EQ(waiting->m_storedStats.m_nGold, 0u) << "a dead leaver drops what it carries";
    EXPECT_EQ(Game().m_nOverflowCount, 0);
    EXPECT_EQ(joiner->m_objectSpecifier.m_EA, 2);
    EXPECT_EQ(joiner->m_dialog, CResourceName("MULTIG"));
    EXPECT_EQ(Game().GetCharacterIdBySlot(2), joiner->m_id);
    EXPECT_EQ(Game().m_nCharacterCount, 3);
    EXPECT_EQ(Settings().GetCharacterStatus(2), 1);
    EXPECT_TRUE(Settings().IsCharacterReady(2));
    EXPECT_GT(m_app->GetMessageRouter().GetQueuedCount(), 0) << "triggers and sight for the host's own";
    m_app->GetMessageRouter().DeleteQueuedMessages();
    Sent(1);

    // A slot whose id does not resolve stops after the slots before it; the array stays.
    const int32_t stale = int32_t(0x7FF00001);
    const int32_t broken[6] = {a, -1, joiner->m_id, stale, -1, -1};
    EXPECT_FALSE(Game().ApplyMultiplayerPartyList(broken, {}));
    EXPECT_EQ(second->m_objectSpecifier.m_EA, 128) << "slot 1 left before slot 3 stopped it";
    EXPECT_EQ(second->m_storedStats.m_nGold, 25u) << "a living leaver keeps its gold";
    EXPECT_EQ(Game().GetCharacterIdBySlot(2), joiner->m_id);
    EXPECT_EQ(Game().GetCharacterIdBySlot(3), -1);
    EXPECT_EQ(Game().GetCharacterIdBySlot(0), a);
    EXPECT_TRUE(Codes(1).find("pA") == std::string::npos);
}

// L from the host's slot only on a client, to the host from a connected player only; its count is
// held against its length before a pair is read; the pairs map through the remote-id map.
TEST_F(PartyTransferTest, PartyListsComeFromTheRightSideWhole) {
    Join(false);
    CGameArea* hall = NewArea(0, "HALL");
    CGameSprite* member = Member(1, 500, hall);
    const Bytes list = Encoded("list pA 1:500 0:-1 0:-1 0:-1 0:-1 0:-1");
    ASSERT_EQ(list.size(), 3u + 48 + 1);
    {
        test::LogCapture log;
        Receive(3, list);
        EXPECT_TRUE(log.Contains("pA from slot 2: not from the host's slot; ignored"));
        EXPECT_EQ(Game().GetCharacterIdBySlot(0), -1);
        Bytes lying = list;
        lying[51] = 1;
        Receive(1, lying);
        EXPECT_TRUE(log.Contains("pA from slot 0: 52 bytes do not hold the six pairs, the count and its pairs; dropped at "
                                 "byte offset 51"));
        Receive(1, Bytes(list.begin(), list.end() - 2));
        EXPECT_TRUE(log.Contains("pA from slot 0: 50 bytes do not hold the six pairs, the count and its pairs; dropped at byte offset 50"));
        EXPECT_EQ(Game().GetCharacterIdBySlot(0), -1);
    }
    Receive(1, list);
    EXPECT_EQ(Game().GetCharacterIdBySlot(0), member->m_id);
    // The writer gives the bytes the encoder gives.
    EXPECT_EQ(CMultiplayerMessages::WritePartyList(Game()), Bytes(list.begin() + 3, list.end()));
    // "pR" is the host's alone.
    Receive(1, Encoded("list pR 0:-1 0:-1 0:-1 0:-1 0:-1 0:-1"));
    EXPECT_EQ(Game().GetCharacterIdBySlot(0), member->m_id);
    // The host's list empties the slot.
    Receive(1, Encoded("list pA 0:-1 0:-1 0:-1 0:-1 0:-1 0:-1"));
    EXPECT_EQ(Game().GetCharacterIdBySlot(0), -1);
    EXPECT_EQ(member->m_objectSpecifier.m_EA, 128);
}

// A member received whole has no id on its sender's machine yet; the first list that names its
// player for its slot gives it, so the list keeps it.
TEST_F(PartyTransferTest, AMemberReceivedWholeTakesItsIdFromTheList) {
    Join(false);
    Settings().m_characterStatus[0] = 1;
    Receive(1, WithEnvelope("Pd", CMultiplayerMessages::WriteCharacterData(0, NewCreature())));
    const int32_t received = Game().GetCharacterIdBySlot(0);
    ASSERT_NE(received, -1);
    Receive(1, Encoded("list pA 1:77 0:-1 0:-1 0:-1 0:-1 0:-1"));
    EXPECT_EQ(Game().GetCharacterIdBySlot(0), received);
    int32_t mapped = -1;
    EXPECT_TRUE(Game().m_remoteIds.Lookup(1, 77, mapped));
    EXPECT_EQ(mapped, received);
}

// The host's panel closes on every machine: a client with it open closes it, and with 0 the clock
// runs again; from anyone else nothing happens.
TEST_F(PartyTransferTest, TheHostsPickPartyPanelClosesOnAClient) {
    Join(false);
    CScreenWorld& world = *m_app->GetEngineWorld();
    world.StartPickParty();
    ASSERT_EQ(world.m_bPickPartyOpen, 1);
    ASSERT_EQ(Game().m_bPaused, 1);
    test::LogCapture log;
    Receive(3, Encoded("closed 0"));
    EXPECT_TRUE(log.Contains("pP from slot 2: not from the host's slot; ignored"));
    Receive(1, {0xFF, 'p', 'P'});
    EXPECT_EQ(world.m_bPickPartyOpen, 1);
    Receive(1, Encoded("closed 0"));
    EXPECT_EQ(world.m_bPickPartyOpen, 0);
    EXPECT_EQ(Game().m_bPaused, 0);
    EXPECT_TRUE(Game().m_worldTimer.m_bActive != 0);
    EXPECT_TRUE(Sent(0).empty()) << "a client's closing tells nobody";
}

TEST_F(PartyTransferTest, TheHostClosingItsPanelTellsEverybodyWithItsPause) {
    Join(true);
    CScreenWorld& world = *m_app->GetEngineWorld();
    world.StartPickParty();
    world.m_bSavedPause = 0;
    world.StopPickParty();
    EXPECT_EQ(Sent(1), (std::vector<Bytes>{Encoded("closed 0")}));
    world.StartPickParty();
    world.m_bSavedPause = 1;
    world.StopPickParty();
    EXPECT_EQ(Sent(1), (std::vector<Bytes>{Encoded("closed 1")}));
}

// A client's removal of its own object reaches the host as "Od"; the host removes it only for its
// owner and tells everybody with the next "OD".
TEST_F(PartyTransferTest, AClientsRemovalReachesTheHostOnlyForItsOwnObjects) {
    Join(true);
    CGameArea* hall = NewArea(0, "HALL");
    CGameSprite* brisks = Member(2, 900, hall);
    test::LogCapture log;
    Receive(3, Encoded("destroy 2 900"));
    EXPECT_TRUE(log.Contains("Od from slot 2: object"));
    EXPECT_EQ(brisks->m_pArea, hall);
    Receive(2, {0xFF, 'O', 'd', 2, 0, 0, 0});
    EXPECT_TRUE(log.Contains("Od from slot 1: 4 bytes after the envelope, not 8; dropped at byte offset 7"));
    Receive(2, Encoded("destroy 2 12345"));
    EXPECT_EQ(brisks->m_pArea, hall);
    Sent(1);
    Sent(2);
    Receive(2, Encoded("destroy 2 900"));
    EXPECT_EQ(brisks->m_pArea, nullptr);
    // The frame's end told everybody.
    EXPECT_EQ(Sent(2), (std::vector<Bytes>{{0xFF, 'O', 'D', 1, 0, 2, 0, 0, 0, 0x84, 3, 0, 0}}));
}

TEST_F(PartyTransferTest, AClientAsksTheHostToRemoveOnlyWhatItOwns) {
    Join(false);
    CGameArea* hall = NewArea(0, "HALL");
    CGameSprite* hosts = Member(1, 55, hall);
    hosts->RemoveAndDelete();
    EXPECT_TRUE(Sent(0).empty()) << "another player's object is its owner's to announce";
    CGameSprite* own = NewCreature();
    ASSERT_EQ(own->m_ownerPlayerId, 2);
    const int32_t id = own->m_id;
    own->RemoveAndDelete();
    EXPECT_EQ(Sent(0), (std::vector<Bytes>{Encoded("destroy 2 " + std::to_string(id))}));
    EXPECT_EQ(FindObjectById(id), nullptr);
    // The host's "OD" naming it finds nothing here.
    Receive(1, {0xFF, 'O', 'D', 1, 0, 2, 0, 0, 0, uint8_t(id), uint8_t(id >> 8), uint8_t(id >> 16), uint8_t(id >> 24)});
    EXPECT_TRUE(Sent(0).empty());
}

}  // namespace party_transfer_test
