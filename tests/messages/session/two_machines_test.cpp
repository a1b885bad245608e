// Two machines in one process, each with its application, network object, game object and
// object-id table, made current in turn; the packets one machine's network object queues are
// carried to the other's through its entry for received packets.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "game_fixture.h"
#include "messages/route_messages.h"
#include "messages/element_vectors.h"
#include "core/types/random.h"
#include "core/app/platform_services.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "world/objects/game_door.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "messages/engine_message.h"
#include "messages/world/message_area_objects.h"
#include "messages/world/message_door.h"
#include "messages/creature/message_add_effect.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/objects/resource_factory.h"
#include "rules/rule_book.h"
#include "core/app/engine_mode.h"
#include "game/dialogue/dialogue.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/display/message_dialogue.h"
#include "messages/display/message_display.h"
#include "resources/text/string_table.h"
#include "screens/world/screen_world.h"
#include "messages/world/message_game_state.h"
#include "ui/script_calls/message_script_calls.h"
#include "ui/script_calls/world_script_calls.h"
#include "writers/string_table_writer.h"
#include "core/app/frame_rate.h"
#include "media/sound/sound_mixer.h"
#include "messages/display/message_pan_view.h"
#include "messages/world/message_play_sound.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/world/screen_world.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/wave_capture.h"
#include "messages/world/message_container.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "writers/item_writer.h"
#include "world/area/area_transfer_queue.h"
#include "world/area/game_area.h"
#include "resources/names/variable_hash.h"
#include "writers/world_map_writer.h"
#include "screens/front_end/screen_chapter.h"

namespace {

using test::CMessageLog;
using test::CRouteMessage;

// The subtype the received test messages travel under; no engine class is built for it here.
constexpr uint8_t kTestSubType = 0;
CMessageLog* g_pReceived = nullptr;

// What the receivers were handed: (receiver, slot, code).
class CRecordingMessages : public CMultiplayerMessages {
public:
    using Entry = std::tuple<std::string, int, std::string>;
    void OnChatLine(int slot, std::span<const uint8_t> packet) override {
        m_entries.emplace_back("chat", slot, std::string(packet.begin(), packet.end()));
    }
    void OnMultiplayerSettings(int slot, std::span<const uint8_t> p) override { Add("settings", slot, p); }
    void OnVersionCheck(int slot, std::span<const uint8_t> p) override { Add("version", slot, p); }
    void OnCharacterData(int slot, std::span<const uint8_t> p) override { Add("character", slot, p); }
    void OnPacket(int slot, std::span<const uint8_t> p) override { Add("packet", slot, p); }
    // Milliseconds as the test sets them, once it sets them.
    uint32_t GetWaitTime() override { return m_bClockSet ? m_nNow : CMultiplayerMessages::GetWaitTime(); }

    std::vector<Entry> m_entries;
    bool m_bClockSet = false;
    uint32_t m_nNow = 0;

private:
    void Add(const char* receiver, int slot, std::span<const uint8_t> p) {
        m_entries.emplace_back(receiver, slot, std::string{char(p[1]), char(p[2])});
    }
};

struct CAppAccess : CVastelHollin {
    static CResourceFactory* Factory(CHollin& app) { return (app.*(&CAppAccess::m_pResourceFactory)).get(); }
};

struct CMachine {
    CVastelHollin* m_pApp = nullptr;
    CObjectIdTableStore* m_pTable = nullptr;  // null: the program's own table
    CRecordingMessages* m_pMessages = nullptr;

    void MakeCurrent() const {
        g_pHollin = m_pApp;
        g_pVastelHollin = m_pApp;
        SetPlatformServices(&m_pApp->GetPlatform());
        SetResourceFactory(CAppAccess::Factory(*m_pApp));
        CObjectIdTable::MakeCurrent(m_pTable);
        SetActiveRuleBook(&m_pApp->GetGame()->GetRuleBook());
    }
    CMultiplayerNetwork& Network() const { return m_pApp->GetNetwork(); }
    CVelGame& Game() const { return *m_pApp->GetGame(); }
    CMessageRouter& Router() const { return m_pApp->GetMessageRouter(); }
};

class TwoMachinesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        m_oldMaker = RegisterEngineMessageClass(kTestSubType, [] {
            return static_cast<CEngineMessage*>(new CRouteMessage(*g_pReceived, -1, "", 0));
        });
        g_pReceived = &m_received;
        Start();
        m_host = {m_app.get(), nullptr, nullptr};
        m_pClientTable = CObjectIdTable::NewStore();
        CObjectIdTable::MakeCurrent(m_pClientTable);
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_pClientApp = std::make_unique<CVastelHollin>(1, argv);
        m_pClientApp->m_pGame = std::make_unique<CVelGame>();
        m_client = {m_pClientApp.get(), m_pClientTable, nullptr};
        for (CMachine* m : {&m_host, &m_client}) {
            auto messages = std::make_unique<CRecordingMessages>();
            m->m_pMessages = messages.get();
            m->m_pApp->m_pMultiplayerMessages = std::move(messages);
            JoinSession(*m, m == &m_host);
        }
        m_host.MakeCurrent();
    }
    void TearDown() override {
        m_client.MakeCurrent();
        m_pClientApp.reset();
        CObjectIdTable::DeleteStore(m_pClientTable);
        m_host.MakeCurrent();
        RegisterEngineMessageClass(kTestSubType, m_oldMaker);
        g_pReceived = nullptr;
        GameTest::TearDown();
    }

    // Player 1 "Ashen" hosts in slot 0, player 2 "Brisk" is in slot 1; both listed.
    static void JoinSession(const CMachine& m, bool host) {
        CMultiplayerNetwork& n = m.Network();
        n.m_bSessionActive = 1;
        n.m_bHosting = host ? 1 : 0;
        n.m_nOwnPlayerId = host ? 1 : 2;
        n.m_nOwnSlot = host ? 0 : 1;
        n.m_nHostSlot = 0;
        const char* names[] = {"Ashen", "Brisk"};
        for (int slot = 0; slot < 2; ++slot) {
            n.m_playerIds[slot] = slot + 1;
            n.m_playerNames[slot] = names[slot];
            n.m_playerConnected[slot] = 1;
            m.Game().m_multiplayerSettings.m_playerList[slot] = slot + 1;
        }
    }

    // Every queued packet to its addressee's machine; answers how many were carried.
    int Carry() {
        int carried = 0;
        for (const CMachine* from : {&m_host, &m_client})
            for (CPlayerMessageQueue& queue : from->Network().m_queues)
                while (!queue.m_outgoing.empty()) {
                    CMessageRecord record = std::move(queue.m_outgoing.front());
                    queue.m_outgoing.pop_front();
                    const CMachine& to = record.m_nAddressee == 1 ? m_host : m_client;
                    EXPECT_TRUE(to.Network().ReceivePacket(record.m_nSender, record.m_data));
                    ++carried;
                }
        return carried;
    }
    // Runs one machine's frame start.
    void Process(const CMachine& m) {
        m.MakeCurrent();
        m.Router().ProcessMessages();
    }
    // A creature owned by the host, with its copy on the client under the same reference.
    std::pair<int32_t, int32_t> SharedCreature(int32_t owner) {
        m_host.MakeCurrent();
        CGameSprite* original = NewCreature();
        original->m_ownerPlayerId = owner;
        const int32_t remote = original->m_id;
        original->m_ownerObjectId = remote;
        m_host.Game().m_remoteIds.Add(owner, remote, original->m_id, false);
        m_client.MakeCurrent();
        CGameSprite* copy = NewCreature();
        copy->m_ownerPlayerId = owner;
        copy->m_ownerObjectId = remote;
        m_client.Game().m_remoteIds.Add(owner, remote, copy->m_id, false);
        return {original->m_id, copy->m_id};
    }
    std::vector<std::string> Runs() {
        std::vector<std::string> runs = m_received.m_runs;
        m_received.m_runs.clear();
        return runs;
    }
    CRouteMessage* Message(int16_t route, const char* label, int32_t target) {
        auto* message = new CRouteMessage(m_local, route, label, target);
        message->m_nSubType = kTestSubType;
        return message;
    }

    CMessageLog m_received, m_local;
    EngineMessageMaker m_oldMaker = nullptr;
    CMachine m_host, m_client;
    CObjectIdTableStore* m_pClientTable = nullptr;
    std::unique_ptr<CVastelHollin> m_pClientApp;
};

TEST_F(TwoMachinesTest, ARequestGoesToTheOwnerOrTheHostOrNowhere) {
    const auto [onHost, onClient] = SharedCreature(1);
    m_client.MakeCurrent();
    EXPECT_EQ(m_client.Router().SendMessage(Message(1, "to owner", onClient), false), 0);
    EXPECT_EQ(Carry(), 1);
    Process(m_client);
    EXPECT_TRUE(m_local.m_runs.empty());
    Process(m_host);
    EXPECT_EQ(Runs(), std::vector<std::string>{"to owner"});

    // The owner, player 3, has left: its objects' requests go to the host.
    const auto [leftOnHost, leftOnClient] = SharedCreature(3);
    m_client.MakeCurrent();
    EXPECT_EQ(m_client.Router().SendMessage(Message(1, "owner left", leftOnClient), false), 0);
    EXPECT_EQ(Carry(), 1);
    Process(m_host);
    EXPECT_EQ(Runs(), std::vector<std::string>{"owner left"});

    // Without a host, and for the objects of an area's owner id, the request is dropped.
    m_client.MakeCurrent();
    m_client.Network().m_nHostSlot = -1;
    EXPECT_EQ(m_client.Router().SendMessage(Message(1, "no host", leftOnClient), false), -1);
    m_client.Network().m_nHostSlot = 0;
    auto* area = new CGameArea();
    area->m_nOwnerPlayerId = -4;
    delete m_client.Game().m_apAreas[3];
    m_client.Game().m_apAreas[3] = area;
    const auto [areaOnHost, areaOnClient] = SharedCreature(-4);
    m_client.MakeCurrent();
    EXPECT_EQ(m_client.Router().SendMessage(Message(1, "area object", areaOnClient), false), -1);
    EXPECT_EQ(Carry(), 0);
    EXPECT_EQ(m_local.m_nDeleted, 4);

    // The host's own request about a departed player's object: the host is itself, the send is
    // refused, and the request runs here.
    m_host.MakeCurrent();
    EXPECT_EQ(m_host.Router().SendMessage(Message(1, "host keeps", leftOnHost), false), 0);
    EXPECT_EQ(Carry(), 0);
    Process(m_host);
    EXPECT_EQ(m_local.m_runs, std::vector<std::string>{"host keeps"});
}

TEST_F(TwoMachinesTest, AHandedOverActionReachesACreatureTheOtherMachineOwns) {
    // The test messages travel under subtype 0; the hand-over needs the engine's class there.
    RegisterEngineMessageClass(kTestSubType, m_oldMaker);
    const auto [onHost, onClient] = SharedCreature(1);
    m_client.MakeCurrent();
    auto* area = new CGameArea();
    area->m_resName = CResourceName("AR0100");
    area->m_cObjectNames.SetInt("WARDEN", onClient);
    delete m_client.Game().m_apAreas[0];
    m_client.Game().m_apAreas[0] = area;
    auto* giver = new CGameScriptedObject(ObjectKind::kScripted);
    int32_t giverId = -1;
    ASSERT_EQ(GetObjectIdTable().Add(giverId, giver), CObjectIdTable::kDone);
    giver->m_pArea = area;
    CScriptAction order(5);
    order.m_actorSpecifier.m_name = "WARDEN";
    giver->AddAction(order);
    CScriptAction next;
    giver->TakeNextAction(next);
    EXPECT_EQ(next.m_actionID, 0);
    giver->m_pArea = nullptr;
    EXPECT_EQ(Carry(), 1) << "to the owner's machine";
    Process(m_client);
    EXPECT_TRUE(static_cast<CGameSprite*>(FindObjectById(onClient))->GetActionQueue().empty());
    Process(m_host);
    const auto& queue = static_cast<CGameSprite*>(FindObjectById(onHost))->GetActionQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.front().m_actionID, 5);
    EXPECT_EQ(queue.front().m_internalFlags, 0) << "the keep flag stays behind";
}

TEST_F(TwoMachinesTest, OnlyTheOwnerAnnounces) {
    const auto [onHost, onClient] = SharedCreature(1);
    // The client does not own it: route 2 runs there only, route 3 nowhere.
    m_client.MakeCurrent();
    m_client.Router().SendMessage(Message(2, "client 2", onClient), false);
    m_client.Router().SendMessage(Message(3, "client 3", onClient), false);
    EXPECT_EQ(Carry(), 0);
    Process(m_client);
    EXPECT_EQ(m_local.m_runs, std::vector<std::string>{"client 2"});
    // The owner announces both; route 3 runs on the others only.
    m_local = {};
    m_host.MakeCurrent();
    m_host.Router().SendMessage(Message(2, "host 2", onHost), false);
    m_host.Router().SendMessage(Message(3, "host 3", onHost), false);
    EXPECT_EQ(Carry(), 2);
    Process(m_host);
    EXPECT_EQ(m_local.m_runs, std::vector<std::string>{"host 2"});
    Process(m_client);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"host 2", "host 3"}));

    // The immediate flag keeps a request about the host's object on the client.
    m_local = {};
    m_client.MakeCurrent();
    m_client.Router().m_dwFlags = CMessageRouter::kRunImmediately;
    EXPECT_EQ(m_client.Router().SendMessage(Message(1, "now", onClient), false), -1);
    m_client.Router().m_dwFlags = 0;
    EXPECT_EQ(m_local.m_runs, std::vector<std::string>{"now"});
    EXPECT_EQ(Carry(), 0);
}

TEST_F(TwoMachinesTest, UnbuildableAndUnmappedMessagesAreDroppedUnrun) {
    SharedCreature(1);
    m_host.MakeCurrent();
    // A subtype above 144, one without a class here, an unknown reference, a short packet.
    const std::vector<uint8_t> packets[] = {
        {0xFF, 'C', 200, 1, 0, 0, 0, 1, 0, 0, 0, 0},
        {0xFF, 'C', 3, 1, 0, 0, 0, 1, 0, 0, 0, 0},
        {0xFF, 'C', kTestSubType, 9, 0, 0, 0, 9, 0, 0, 0, 0},
        {0xFF, 'C', kTestSubType, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0},
        {0xFF, 'C', kTestSubType, 1, 0, 0},
        {0xFF, 'C'},
    };
    for (const auto& packet : packets) EXPECT_TRUE(m_host.Network().ReceivePacket(2, packet));
    Process(m_host);
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(m_received.m_nDeleted, 3);
    EXPECT_FALSE(m_host.Network().HasAnyMessage());
    // A received message is never sent on.
    EXPECT_EQ(Carry(), 0);
}

TEST_F(TwoMachinesTest, PacketsReachTheirReceiversWithTheSendersSlot) {
    m_host.MakeCurrent();
    CMultiplayerNetwork& network = m_host.Network();
    // A chat line, even from the system queue.
    const std::vector<uint8_t> chat{'h', 'i'};
    network.m_systemQueue.AddIncoming(CMultiplayerNetwork::kSystemSender, 1, chat);
    network.ReceivePacket(2, chat);
    // Every letter pair: exactly the known codes are handed on.
    for (int major = 'A'; major <= 'z'; ++major)
        for (int minor = '0'; minor <= 'z'; ++minor)
            if (major != 'C') network.ReceivePacket(2, std::vector<uint8_t>{0xFF, uint8_t(major), uint8_t(minor), 0});
    Process(m_host);
    const auto& entries = m_host.m_pMessages->m_entries;
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries[0], std::make_tuple(std::string("chat"), -1, std::string("hi")));
    EXPECT_EQ(entries[1], std::make_tuple(std::string("chat"), 1, std::string("hi")));
    std::set<std::string> handed;
    for (size_t i = 2; i < entries.size(); ++i) {
        const auto& [receiver, slot, code] = entries[i];
        EXPECT_EQ(slot, 1) << code;
        const char* expected = code == "MS" ? "settings" : code == "Vs" ? "version" : code == "Pd" ? "character" : "packet";
        EXPECT_EQ(receiver, expected) << code;
        handed.insert(code);
    }
    EXPECT_EQ(handed.size(), entries.size() - 2);
    const std::set<std::string> known{
        "A1", "A2", "Aa", "An", "BS", "DC", "DK", "DR", "Dr", "IR", "Ja", "Jr", "KH", "KR", "KS", "M6", "M9",
        "MD", "ML", "MN", "MS", "Ma", "Mc", "Mi", "Mj", "Ml", "Mn", "Mp", "Mr", "Ms", "My", "NA", "NE", "NR",
        "OA", "OC", "OD", "OP", "Oc", "Od", "Os", "PD", "PU", "Pd", "Pu", "QA", "QR", "RA", "RC", "RD", "RR", "RS", "Rr",
        "SR", "SS", "Tc", "Tt", "Vs", "Ww", "XA", "XP", "XR", "Xr", "bC", "bc", "jA", "jC", "jD", "jE", "jR",
        "jU", "jc", "jd", "jr", "ju", "kd", "kr", "ks", "mQ", "mR", "ma", "mc", "mr", "ms", "pA", "pP", "pR",
        "qr", "qs", "rR", "sP", "sR", "ta", "tc", "tr", "xA", "xR", "xr"};
    EXPECT_EQ(handed, known);
}

TEST_F(TwoMachinesTest, BeforeThePlayerIsListedOnlyTheSetUpExchangeGetsThrough) {
    const auto [onHost, onClient] = SharedCreature(1);
    m_client.MakeCurrent();
    m_client.Game().m_multiplayerSettings.m_playerList[1] = 0;
    m_host.MakeCurrent();
    m_host.Router().SendMessage(Message(4, "too early", onHost), false);
    Process(m_host);
    EXPECT_EQ(Carry(), 1);
    for (const char* code : {"MS", "Ml", "Vs", "Pd", "PD"})
        m_client.Network().ReceivePacket(1, std::vector<uint8_t>{0xFF, uint8_t(code[0]), uint8_t(code[1])});
    Process(m_client);
    EXPECT_TRUE(Runs().empty());
    using E = CRecordingMessages::Entry;
    EXPECT_EQ(m_client.m_pMessages->m_entries,
              (std::vector<E>{E{"settings", 0, "MS"}, E{"version", 0, "Vs"}, E{"character", 0, "Pd"}}));
}

// Seeded mutations of the element vectors, as packets of every buildable subtype, through the
// whole intake: nothing may read outside its packet, and nothing received is sent on. What the
// runs send of their own (a stop after an interruption, the reaction base of processed events,
// the owner announcing a script it was handed, the equipment of a creature handed an item, the
// action id a creature reports once a forced morale failure takes its orders, and the notices, as
// texts and lines, that the game gives every player of gold, items and the like) is all that leaves.
TEST_F(TwoMachinesTest, MutatedPacketsThroughTheIntakeStayInsideTheirBytes) {
    const auto vectors = test::LoadElementVectors();
    ASSERT_FALSE(vectors.empty());
    const auto [onHost, onClient] = SharedCreature(1);
    std::vector<uint8_t> subTypes{kTestSubType};
    for (int s = 0; s <= kHighestMessageSubType; ++s)
        if (IsMessageClassRegistered(uint8_t(s)) && s != kTestSubType) subTypes.push_back(uint8_t(s));
    m_host.MakeCurrent();
    EngineSeed(37);
    int packets = 0;
    for (int round = 0; round < 40; ++round)
        for (const auto& [name, bytes] : vectors)
            for (uint8_t subType : subTypes) {
                std::vector<uint8_t> packet{0xFF, 'C', subType};
                // A reference that maps here leads half of the packets.
                if (round % 2 == 0) packet.insert(packet.end(), {1, 0, 0, 0});
                if (round % 2 == 0)
                    for (int k = 0; k < 4; ++k) packet.push_back(uint8_t(uint32_t(onHost) >> (8 * k)));
                packet.insert(packet.end(), bytes.begin(), bytes.end());
                for (int flips = EngineRand() % 4; flips > 0 && packet.size() > 3; --flips)
                    packet[3 + size_t(EngineRand()) % (packet.size() - 3)] = uint8_t(EngineRand());
                const int cut = EngineRand() % 3;
                if (cut == 1) packet.resize(3 + size_t(EngineRand()) % (packet.size() - 2));
                if (cut == 2) packet.insert(packet.end(), size_t(EngineRand() % 8), uint8_t(EngineRand()));
                m_host.Network().ReceivePacket(2, packet);
                ++packets;
            }
    Process(m_host);
    EXPECT_GT(packets, 1000);
    EXPECT_FALSE(m_host.Network().HasAnyMessage());
    // 65: the sound-set line of a queued action whose mutated id became action 132.
    const std::set<uint8_t> followUps = {16, 17, 20, 55, 64, 65, 70, 71, 122};
    for (CPlayerMessageQueue& queue : m_host.Network().m_queues)
        for (const CMessageRecord& record : queue.m_outgoing) {
            ASSERT_GE(record.m_data.size(), 3u);
            EXPECT_EQ(followUps.count(record.m_data[2]), 1u) << int(record.m_data[2]);
        }
    for (CPlayerMessageQueue& queue : m_host.Network().m_queues) queue.m_outgoing.clear();
    m_host.Router().DeleteQueuedMessages();
}

}  // namespace

// A client's order opens the door its host owns: the request goes to the host, which opens the
// door and tells every machine the state it applies.
TEST_F(TwoMachinesTest, AClientOpensTheDoorItsHostOwnsAndBothApplyTheState) {
    const auto [openerOnHost, openerOnClient] = SharedCreature(2);
    CGameDoor hostDoor, clientDoor;
    int32_t hostId = -1, clientId = -1;
    m_host.MakeCurrent();
    GetObjectIdTable().Add(hostId, &hostDoor);
    hostDoor.m_ownerPlayerId = 1;
    hostDoor.m_ownerObjectId = hostId;
    m_host.Game().m_remoteIds.Add(1, hostId, hostId, false);
    m_client.MakeCurrent();
    GetObjectIdTable().Add(clientId, &clientDoor);
    clientDoor.m_ownerPlayerId = 1;
    clientDoor.m_ownerObjectId = hostId;
    m_client.Game().m_remoteIds.Add(1, hostId, clientId, false);

    EXPECT_FALSE(clientDoor.IsOwnedLocally());
    m_client.Router().SendMessage(new CMessageOpenDoor(1, openerOnClient, clientId), false);
    EXPECT_EQ(Carry(), 1);
    Process(m_client);
    EXPECT_FALSE(clientDoor.IsOpen());  // only the owner opens it
    Process(m_host);
    EXPECT_TRUE(hostDoor.IsOpen());
    EXPECT_GE(Carry(), 1);  // the state, with the door's sound
    Process(m_client);
    EXPECT_TRUE(clientDoor.IsOpen());
    EXPECT_EQ(clientDoor.m_dwFlags, hostDoor.m_dwFlags);

    m_host.MakeCurrent();
    GetObjectIdTable().Remove(hostId);
    m_client.MakeCurrent();
    GetObjectIdTable().Remove(clientId);
    m_host.MakeCurrent();
}

// The host's script unlocks a door the client owns: the lock word travels to the owner, which
// stores it and announces the door's state, which both machines apply; a flash countdown the
// client sends is applied on the host without going back.
TEST_F(TwoMachinesTest, AnUnlockOnTheHostChangesTheClientsDoorAndItsStateComesBack) {
    CGameDoor hostDoor, clientDoor;
    int32_t hostId = -1, clientId = -1;
    m_client.MakeCurrent();
    GetObjectIdTable().Add(clientId, &clientDoor);
    clientDoor.m_ownerPlayerId = 2;
    clientDoor.m_ownerObjectId = clientId;
    clientDoor.m_dwFlags = CGameDoor::kFlagLocked;
    m_client.Game().m_remoteIds.Add(2, clientId, clientId, false);
    m_host.MakeCurrent();
    GetObjectIdTable().Add(hostId, &hostDoor);
    hostDoor.m_ownerPlayerId = 2;
    hostDoor.m_ownerObjectId = clientId;
    hostDoor.m_dwFlags = CGameDoor::kFlagLocked;
    m_host.Game().m_remoteIds.Add(2, clientId, hostId, false);
    auto* actor = new CGameScriptedObject(ObjectKind::kScripted);
    int32_t actorId = -1;
    ASSERT_EQ(GetObjectIdTable().Add(actorId, actor), CObjectIdTable::kDone);
    CScriptAction unlock(CGameScriptedObject::kActionUnlockTarget);
    unlock.m_targetSpecifier.m_instanceID = hostId;
    actor->SetCurrentAction(unlock);
    EXPECT_EQ(actor->ExecuteAction(), -1);
    EXPECT_EQ(hostDoor.m_dwFlags, CGameDoor::kFlagLocked) << "only the owner changes the door";
    // The forced pass, the trigger and the lock word, all to the owner.
    EXPECT_EQ(Carry(), 3);
    Process(m_client);
    EXPECT_EQ(clientDoor.m_dwFlags, 0u);
    EXPECT_EQ(Carry(), 1);  // the door's state
    Process(m_host);
    EXPECT_EQ(hostDoor.m_dwFlags, 0u);

    m_client.MakeCurrent();
    clientDoor.SetFlashTimer(5);
    EXPECT_EQ(Carry(), 1);
    Process(m_host);
    EXPECT_EQ(hostDoor.m_nFlashCountdown, 5);
    EXPECT_EQ(Carry(), 0) << "a received countdown is not sent back";

    m_host.MakeCurrent();
    GetObjectIdTable().Remove(actorId);
    delete actor;
    GetObjectIdTable().Remove(hostId);
    m_client.MakeCurrent();
    GetObjectIdTable().Remove(clientId);
    m_host.MakeCurrent();
}

// The host's area-state bits: the host hands the change to the other players directly, then
// changes its own word; a client changes only its own.
TEST_F(TwoMachinesTest, TheHostsAreaStateBitsReachTheClientsArea) {
    const auto [onHost, onClient] = SharedCreature(1);
    m_host.MakeCurrent();
    CGameArea* hostArea = NewArea(0, "AR0100");
    CGameSprite* hostActor = FindCreatureById(onHost);
    hostActor->m_pArea = hostArea;
    m_client.MakeCurrent();
    auto* clientArea = new CGameArea();
    clientArea->m_resName = CResourceName("AR0100");
    delete m_client.Game().m_apAreas[0];
    m_client.Game().m_apAreas[0] = clientArea;
    CGameSprite* clientActor = FindCreatureById(onClient);
    clientActor->m_pArea = clientArea;

    m_host.MakeCurrent();
    hostActor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionSetAreaStateBits, 0x30));
    EXPECT_EQ(hostActor->ExecuteAction(), -1);
    EXPECT_EQ(hostArea->m_nAreaFlags, 0x30u);
    EXPECT_EQ(Carry(), 1);
    Process(m_client);
    EXPECT_EQ(clientArea->m_nAreaFlags, 0x30u);

    m_client.MakeCurrent();
    clientActor->SetCurrentAction(CScriptAction(CGameScriptedObject::kActionClearAreaStateBits, 0x10));
    EXPECT_EQ(clientActor->ExecuteAction(), -1);
    EXPECT_EQ(clientArea->m_nAreaFlags, 0x20u);
    EXPECT_EQ(Carry(), 0) << "a client sends nothing";
    hostActor->m_pArea = nullptr;
    clientActor->m_pArea = nullptr;
    m_host.MakeCurrent();
}

// A knock cast from the client at the door its host owns: the effect travels to the owner, which
// unlocks the door (engine mode 3: a flash, the door stays shut; other modes: it opens) and tells
// every machine the state.
TEST_F(TwoMachinesTest, AKnockFromTheClientUnlocksTheHostsDoorOnBothMachines) {
    const auto [casterOnHost, casterOnClient] = SharedCreature(2);
    const int oldMode = g_nEngineMode;
    for (const int mode : {3, 1}) {
        SCOPED_TRACE(mode);
        g_nEngineMode = mode;
        CGameDoor hostDoor, clientDoor;
        int32_t hostId = -1, clientId = -1;
        m_host.MakeCurrent();
        GetObjectIdTable().Add(hostId, &hostDoor);
        hostDoor.m_ownerPlayerId = 1;
        hostDoor.m_ownerObjectId = hostId;
        m_host.Game().m_remoteIds.Add(1, hostId, hostId, false);
        m_client.MakeCurrent();
        GetObjectIdTable().Add(clientId, &clientDoor);
        clientDoor.m_ownerPlayerId = 1;
        clientDoor.m_ownerObjectId = hostId;
        m_client.Game().m_remoteIds.Add(1, hostId, clientId, false);
        for (CGameDoor* door : {&hostDoor, &clientDoor}) {
            door->m_dwFlags = CGameDoor::kFlagLocked;
            door->m_nLockDifficulty = 40;
        }

        // As the client's projectile hands its effect over.
        CEffectBlock knock;
        InitEffectRecord(knock, 125);
        knock.m_nTargetType = 2;
        knock.m_nTiming = 1;
        CActiveEffect* effect = CActiveEffect::Create(knock, CPosition{10, 20}, casterOnClient, CPosition{30, 40}, -1);
        ASSERT_NE(effect, nullptr);
        m_client.Router().SendMessage(new CMessageAddEffect(effect, casterOnClient, clientId), false);
        EXPECT_EQ(Carry(), 1) << "the effect goes to the door's owner";
        Process(m_client);
        EXPECT_NE(clientDoor.m_dwFlags & CGameDoor::kFlagLocked, 0u) << "only the owner unlocks it";
        Process(m_host);
        Process(m_host);  // mode 1: the door's own open order
        EXPECT_EQ(hostDoor.m_dwFlags & CGameDoor::kFlagLocked, 0u);
        EXPECT_EQ(hostDoor.IsOpen(), mode != 3);
        if (mode == 3) EXPECT_EQ(hostDoor.m_nFlashCountdown, 100);
        EXPECT_GE(Carry(), 1);
        Process(m_client);
        EXPECT_EQ(clientDoor.m_dwFlags & CGameDoor::kFlagLocked, 0u);
        EXPECT_EQ(clientDoor.IsOpen(), mode != 3);
        EXPECT_EQ(clientDoor.m_dwFlags, hostDoor.m_dwFlags);

        m_host.MakeCurrent();
        m_host.Router().DeleteQueuedMessages();
        GetObjectIdTable().Remove(hostId);
        m_client.MakeCurrent();
        m_client.Router().DeleteQueuedMessages();
        GetObjectIdTable().Remove(clientId);
        m_host.MakeCurrent();
    }
    g_nEngineMode = oldMode;
}

// The conversation's and the message area's messages between the two world screens.
class TwoWorldScreensTest : public TwoMachinesTest {
protected:
    void SetUp() override {
        TwoMachinesTest::SetUp();
        g_nEngineMode = 0;
        m_client.MakeCurrent();
        m_pClientApp->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_host.MakeCurrent();
        const std::vector<CStringTableSource> sources = {
            {"", "", 0, 0, false}, {"Maren", "", 0, 0, false}, {"The ford is watched.", "", 0, 0, false}};
        const std::vector<uint8_t> table = WriteStringTable(sources);
        Install("dialog.tlk", std::string(table.begin(), table.end()));
        for (const CMachine* m : {&m_host, &m_client}) {
            m->MakeCurrent();
            ASSERT_TRUE(m->m_pApp->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
            m->Game().m_bGameInProgress = 1;
            m->Game().m_worldTimer.StartTime();
        }
        m_host.MakeCurrent();
        UISetScriptText("worldMessageBoxText", "");
    }
    static CScreenWorld& World(const CMachine& m) { return *m.m_pApp->GetEngineWorld(); }
    // The message area's text since the last call (one script state serves both machines).
    static std::string TakeMessageArea() {
        std::string text;
        UIGetScriptText("worldMessageBoxText", text);
        UISetScriptText("worldMessageBoxText", "");
        return text;
    }
    // The subtypes of the engine messages a machine has queued for the other.
    static std::vector<int> Outgoing(const CMachine& m) {
        std::vector<int> subTypes;
        for (const CPlayerMessageQueue& queue : m.Network().m_queues)
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2 && record.m_data[1] == 'C') subTypes.push_back(record.m_data[2]);
        return subTypes;
    }
};

TEST_F(TwoWorldScreensTest, AHostsLineWithASpeakerReachesTheClientsMessageArea) {
    const auto [onHost, onClient] = SharedCreature(1);
    m_host.MakeCurrent();
    // The host's creature runs action 151 on itself (Myself): its name string, its name colour
    // (colour index 1), text 2, float mode 0.
    CGameSprite& actor = *FindCreatureById(onHost);
    actor.m_storedStats.m_nNameStrRef = 1;
    actor.m_colors[2] = 1;  // the main cloth colour
    CScriptAction action(151, 2);
    action.m_targetSpecifier.m_functions[0] = 1;
    actor.SetCurrentAction(action);
    EXPECT_EQ(actor.ExecuteAction(), -1);
    EXPECT_EQ(Carry(), 1);
    Process(m_host);
    const std::string onHostArea = TakeMessageArea();
    EXPECT_NE(onHostArea.find("Maren"), std::string::npos);
    Process(m_client);
    const std::string shown = TakeMessageArea();
    EXPECT_EQ(shown, onHostArea);
    EXPECT_EQ(shown, CScreenWorld::ColourText(0x4F7DA2, CTextString("Maren")).c_str() + std::string(": ") +
                         CScreenWorld::ColourText(0xD7C8A0, CTextString("The ford is watched.")).c_str());
}

TEST_F(TwoWorldScreensTest, ConversationModeBreaksOffTheClientsOwnConversationAndItsEndEndsItThere) {
    const auto [speakerOnHost, speakerOnClient] = SharedCreature(1);
    const auto [firstOnHost, firstOnClient] = SharedCreature(2);
    const auto [secondOnHost, secondOnClient] = SharedCreature(2);
    // The client talks with its own two creatures.
    m_client.MakeCurrent();
    CScreenWorld& world = World(m_client);
    world.m_pConversation->m_nInitiatorId = firstOnClient;
    world.m_pConversation->m_nSpeakerId = secondOnClient;
    world.m_bInControlOfDialog = 1;
    m_client.Game().m_nInterfaceState = CScreenWorld::kStateDialogB;

    m_host.MakeCurrent();
    m_host.Router().SendMessage(new CMessageEnterDialogMode(speakerOnHost, speakerOnHost), false);
    Process(m_host);
    EXPECT_EQ(Carry(), 1);
    Process(m_client);
    // The host's creature is spoken with: the client watches.
    EXPECT_EQ(m_client.Game().m_nInterfaceState, CScreenWorld::kStateDialog);
    EXPECT_EQ(world.m_bInControlOfDialog, 0);
    EXPECT_FALSE(m_client.Game().IsGameTimeRunning());
    EXPECT_TRUE(m_client.Game().IsPaused());
    // Both of its participants break the old conversation off, here and on the host.
    std::vector<int32_t> brokenOff;
    for (int i = 0; i < m_client.Router().GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageInterruptDialog*>(m_client.Router().GetQueued(i)))
            brokenOff.push_back(m->m_targetId);
    EXPECT_EQ(brokenOff, (std::vector<int32_t>{firstOnClient, secondOnClient}));
    EXPECT_EQ(Outgoing(m_client), (std::vector<int>{CMessageInterruptDialog::kSubType, CMessageInterruptDialog::kSubType}));
    Carry();
    Process(m_client);
    Process(m_host);

    // The end reaches the client and is not sent back.
    m_host.MakeCurrent();
    m_host.Router().SendMessage(new CMessageEndDialog(0), false);
    EXPECT_EQ(Carry(), 1);
    Process(m_client);
    EXPECT_EQ(m_client.Game().m_nInterfaceState, CScreenWorld::kStateFree);
    EXPECT_TRUE(m_client.Game().IsGameTimeRunning());
    EXPECT_FALSE(m_client.Game().IsPaused());
    for (const int subType : Outgoing(m_client)) EXPECT_NE(subType, CMessageEndDialog::kSubType);
    Carry();

    // About a creature the client owns the client takes the private state, and an end it is
    // told of is still not sent back.
    m_host.MakeCurrent();
    m_host.Router().SendMessage(new CMessageEnterDialogMode(firstOnHost, firstOnHost), false);
    EXPECT_EQ(Carry(), 1);
    Process(m_client);
    EXPECT_EQ(m_client.Game().m_nInterfaceState, CScreenWorld::kStateDialogB);
    EXPECT_EQ(world.m_bInControlOfDialog, 1);
    m_host.MakeCurrent();
    m_host.Router().SendMessage(new CMessageEndDialog(0), false);
    EXPECT_EQ(Carry(), 1);
    Process(m_client);
    EXPECT_EQ(m_client.Game().m_nInterfaceState, CScreenWorld::kStateFree);
    for (const int subType : Outgoing(m_client)) EXPECT_NE(subType, CMessageEndDialog::kSubType);
}

TEST_F(TwoWorldScreensTest, AClientsConversationModeGivesTheHostsDialogueLockToItsOwner) {
    const auto [onHost, onClient] = SharedCreature(2);
    m_client.MakeCurrent();
    m_client.Router().SendMessage(new CMessageEnterDialogMode(onClient, onClient), false);
    EXPECT_EQ(Carry(), 1);
    Process(m_host);
    const CMultiplayerSettings& settings = m_host.Game().m_multiplayerSettings;
    EXPECT_EQ(settings.m_bDialogLock, 1);
    EXPECT_EQ(settings.m_nDialogLockHolder, 2);
    EXPECT_EQ(settings.m_nDialogLockFrames, 0);
    EXPECT_EQ(m_host.Game().m_nInterfaceState, CScreenWorld::kStateDialog);
}

namespace {

// An area in a machine's slot as the loading leaves it: 2,000 x 1,500, its view on a 1,024 x 768
// screen.
CGameArea* ShownArea(CVelGame& game, int slot, const char* name) {
    auto* area = new CGameArea(uint8_t(slot));
    area->m_resName = CResourceName(name);
    area->m_bLoaded = 1;
    area->m_cViewport.m_nAreaWidth = 2000;
    area->m_cViewport.m_nAreaHeight = 1500;
    area->m_cViewport.m_bTileMapLoaded = 1;
    area->m_cViewport.SetScreenRect(CRectangle{0, 0, 1024, 768});
    delete game.m_apAreas[slot];
    game.m_apAreas[slot] = area;
    return area;
}

// The frames that follow a pan: each area drawing moves the view toward its destination at the
// area's speed for the time since the last step, here 25 ms a frame.
int GlideFrames(CGameArea& area, uint32_t start) {
    CVelmora& view = area.m_cViewport;
    int frames = 0;
    for (uint32_t now = start; view.m_ptScrollDestination.DiffersXY(-1, -1) && frames < 1000; ++frames) {
        now += 25;
        view.ScrollTowards(view.m_ptScrollDestination.x, view.m_ptScrollDestination.y,
                           int16_t(area.m_nScrollDuration), now);
    }
    return frames;
}

}  // namespace

// The host pans its view: the client, which shows another area, switches to the host's, centres on
// the host's old centre and glides to the new one over the frames that follow; nothing moves at
// once.
TEST_F(TwoMachinesTest, APanOnTheHostReachesTheClientsView) {
    const unsigned oldRate = g_nFrameRate;
    g_nFrameRate = 30;
    const auto [onHost, onClient] = SharedCreature(1);
    m_host.MakeCurrent();
    CGameArea* hostArea = ShownArea(m_host.Game(), 0, "VMGLADE");
    m_host.Game().SetVisibleArea(0);
    m_client.MakeCurrent();
    m_pClientApp->m_pEngineWorld = std::make_unique<CScreenWorld>();
    CGameArea* clientGlade = ShownArea(m_client.Game(), 0, "VMGLADE");
    ShownArea(m_client.Game(), 1, "VMHALL");
    m_client.Game().SetVisibleArea(1);

    // What the pan actions send: the visible area, the view's centre and the point to centre on.
    m_host.MakeCurrent();
    CVelmora& hostView = hostArea->m_cViewport;
    hostView.SetViewPosition(88, 116, true);
    const CPosition centre{88 + hostView.GetViewWidth() / 2, 116 + hostView.GetViewHeight() / 2};
    m_host.Router().SendMessage(new CMessagePanView(hostArea, centre.x, centre.y, 1200, 900, 12, onHost, onHost), false);
    EXPECT_EQ(Carry(), 1);
    Process(m_client);
    EXPECT_EQ(m_client.Game().GetVisibleArea(), clientGlade);
    CVelmora& view = clientGlade->m_cViewport;
    EXPECT_EQ(view.GetViewPosition().x, 88) << "centred on the host's old centre";
    EXPECT_EQ(view.GetViewPosition().y, 116);
    const CPosition destination{1200 - view.GetViewWidth() / 2, 900 - view.GetViewHeight() / 2};
    EXPECT_EQ(view.m_ptScrollDestination.x, destination.x);
    EXPECT_EQ(view.m_ptScrollDestination.y, destination.y);
    EXPECT_EQ(clientGlade->m_nScrollDuration, 12 * 30 / 24) << "the speed at this frame rate";
    EXPECT_GT(GlideFrames(*clientGlade, view.m_nLastScrollTime), 5) << "a glide, not a jump";
    EXPECT_EQ(view.GetViewPosition().x, destination.x);
    EXPECT_EQ(view.GetViewPosition().y, destination.y);

    // The host, which already shows the area, only glides as well.
    Process(m_host);
    EXPECT_EQ(hostView.GetViewPosition().x, 88);
    EXPECT_EQ(hostView.m_ptScrollDestination.x, destination.x);
    EXPECT_GT(GlideFrames(*hostArea, hostView.m_nLastScrollTime), 5);
    EXPECT_EQ(hostView.GetViewPosition().y, destination.y);
    g_nFrameRate = oldRate;
}

// Two machines whose client hears through OpenAL Soft's wave driver, with a sound of its own.
class TwoMachinesSoundTest : public TwoMachinesTest {
protected:
    void SetUp() override {
        m_wave = std::make_unique<test::WaveCapture>(m_output);
        TwoMachinesTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        Install("override/CHIME.wav", "");
        test::RunOutput("sox -n -r 22050 -c 1 -b 16 " + test::Quote(InstallPath("override/CHIME.wav")) +
                        " synth 2 sine 660 vol 0.5 2>&1");
        dimmScanFolders("*", "*");
        m_client.MakeCurrent();
        CSoundMixer& mixer = *m_pClientApp->GetSoundMixer();
        ASSERT_EQ(CSoundMixer::Get(), &mixer) << "the sounds the runs make go to the client's mixer";
        mixer.Init(12, 21);
        ASSERT_TRUE(mixer.IsEnabled()) << "the wave device did not open";
        for (int channel = 0; channel <= 20; ++channel) {
            mixer.SetChannelBaseVolume(channel, 100);
            mixer.SetChannelVolume(channel, 100);
        }
        m_pClientArea = ShownArea(m_client.Game(), 0, "VMGLADE");
        m_client.Game().SetVisibleArea(0);
        mixer.SetActiveOwner(m_pClientArea);
        mixer.SetListenerPosition(512, 384, 0);
        m_host.MakeCurrent();
    }

    test::TempDir m_output;
    std::unique_ptr<test::WaveCapture> m_wave;
    CGameArea* m_pClientArea = nullptr;
};

// A sound sent about an object that has gone since still plays on the other machine: unplaced, on
// channel 15. One about an object there plays at it on its own channel.
TEST_F(TwoMachinesSoundTest, APlaySoundForAGoneTargetPlaysUnplacedOnChannel15There) {
    const auto [onHost, onClient] = SharedCreature(1);
    CGameSprite* copy = static_cast<CGameSprite*>(FindObjectById(onClient));
    m_client.MakeCurrent();
    copy->AddToArea(m_pClientArea, CPosition{520, 390}, 0, 0);
    CSoundMixer& mixer = *m_pClientApp->GetSoundMixer();

    m_host.MakeCurrent();
    CGameSprite* gone = NewCreature();
    const int32_t goneId = gone->m_id;
    GetObjectIdTable().Remove(goneId);
    delete gone;
    auto* unplaced = new CMessagePlaySound(CResourceName("CHIME"), false, onHost, goneId);
    unplaced->m_nChannel = 3;  // the channel it would have had at its target
    m_host.Router().SendMessage(unplaced, false);
    EXPECT_EQ(Carry(), 1) << "still sent";
    // Both machines' runs reach the one mixer here: the sender's must not play it.
    Process(m_host);
    EXPECT_FALSE(mixer.ChannelBusy(15)) << "the flag 0 keeps it off the sending machine";
    Process(m_client);
    EXPECT_TRUE(mixer.ChannelBusy(15));
    for (int channel = 0; channel <= 20; ++channel)
        if (channel != 15) EXPECT_FALSE(mixer.ChannelBusy(channel)) << channel;
    mixer.StopChannel(15);

    m_host.MakeCurrent();
    auto* placed = new CMessagePlaySound(CResourceName("CHIME"), false, onHost, onHost);
    placed->m_nChannel = 3;
    m_host.Router().SendMessage(placed, false);
    EXPECT_GE(Carry(), 1) << "with the host's remote-id announcement";
    Process(m_client);
    EXPECT_TRUE(mixer.ChannelBusy(3));
    EXPECT_FALSE(mixer.ChannelBusy(15));
    mixer.StopChannel(3);
    m_host.MakeCurrent();
}

// A client's item goes to the host that owns the chest as the set-item message; the host's whole
// list then comes back, and both hold the same items. The trap's state travels the same way.
TEST_F(TwoMachinesTest, AClientsItemReachesTheChestsOwnerAndBothHoldTheSameListAndTrap) {
    const std::vector<uint8_t> itemFile = WriteItemFile(SItemFile{});
    for (const char* name : {"GEMA", "GEMB"})
        Install(std::string("override/") + name + ".itm", std::string(itemFile.begin(), itemFile.end()));
    dimmInit();
    CGameContainer hostChest, clientChest;
    int32_t hostId = -1, clientId = -1;
    m_host.MakeCurrent();
    GetObjectIdTable().Add(hostId, &hostChest);
    hostChest.m_ownerPlayerId = 1;
    hostChest.m_ownerObjectId = hostId;
    hostChest.m_nTrapped = 1;
    m_host.Game().m_remoteIds.Add(1, hostId, hostId, false);
    auto held = std::make_unique<CItemInstance>();
    held->ConstructFromRecord(CResourceName("GEMA"), 2, 0, 0, 0, 0);
    hostChest.m_items.push_back(std::move(held));
    m_client.MakeCurrent();
    GetObjectIdTable().Add(clientId, &clientChest);
    clientChest.m_ownerPlayerId = 1;
    clientChest.m_ownerObjectId = hostId;
    clientChest.m_nTrapped = 1;
    m_client.Game().m_remoteIds.Add(1, hostId, clientId, false);

    auto given = std::make_unique<CItemInstance>();
    given->ConstructFromRecord(CResourceName("GEMB"), 5, 0, 0, 0, 0);
    clientChest.AddItem(std::move(given), 0, CMessageSetContainerItem::kAppend, true);
    Process(m_client);
    EXPECT_TRUE(clientChest.m_items.empty()) << "only the owner changes the list";
    EXPECT_EQ(Carry(), 1);
    Process(m_host);
    ASSERT_EQ(hostChest.m_items.size(), 2u);
    EXPECT_GE(Carry(), 1);
    Process(m_client);
    ASSERT_EQ(clientChest.m_items.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(clientChest.m_items[i], nullptr);
        EXPECT_EQ(clientChest.m_items[i]->GetResRef(), hostChest.m_items[i]->GetResRef());
        EXPECT_EQ(clientChest.m_items[i]->GetRawUsage(0), hostChest.m_items[i]->GetRawUsage(0));
    }

    // The host's opener springs the trap: the disarmed state reaches the client.
    m_host.MakeCurrent();
    hostChest.SpringTrapOnOpen(CObjectSpecifier());
    Process(m_host);
    EXPECT_EQ(hostChest.m_nTrapped, 0);
    EXPECT_GE(Carry(), 1);
    Process(m_client);
    EXPECT_EQ(clientChest.m_nTrapped, 0);

    m_host.MakeCurrent();
    GetObjectIdTable().Remove(hostId);
    m_client.MakeCurrent();
    GetObjectIdTable().Remove(clientId);
    m_host.MakeCurrent();
}

TEST_F(TwoMachinesTest, ScriptSavesRunOnTheHostAloneAndTheJournalStaysOnTheMachineThatWritesIt) {
    const auto [onHost, onClient] = SharedCreature(1);
    const auto run = [](int32_t id, int16_t action, int32_t first, int32_t second) {
        CScriptAction a(action);
        a.m_parameter1 = first;
        a.m_parameter2 = second;
        CGameScriptedObject* actor = FindScriptedObjectById(id);
        actor->SetCurrentAction(a);
        return actor->ExecuteAction();
    };
    // 190 on the host: the save message runs there and reaches the client, which saves nothing.
    m_host.MakeCurrent();
    m_host.Router().DeleteQueuedMessages();
    EXPECT_EQ(run(onHost, CGameScriptedObject::kActionSaveGameFromTable, 0, 0), -1);
    ASSERT_EQ(m_host.Router().GetQueuedCount(), 1);
    EXPECT_EQ(m_host.Router().GetQueued(0)->GetSubType(), CMessageSaveGame::kSubType);
    m_host.Router().DeleteQueuedMessages();
    EXPECT_EQ(Carry(), 1);
    m_client.MakeCurrent();
    m_client.Game().m_sSaveName = "";
    Process(m_client);
    EXPECT_TRUE(m_client.Game().m_sSaveName.IsEmpty()) << "a client takes no save name and saves nothing";
    // 190 on a client: nothing is sent and nothing runs.
    EXPECT_EQ(run(onClient, CGameScriptedObject::kActionSaveGameFromTable, 0, 0), -1);
    EXPECT_EQ(m_client.Router().GetQueuedCount(), 0);
    EXPECT_EQ(Carry(), 0);

    // 173 on the host files the entry there; the client's journal follows only with the journal's
    // own packets, which this machine pair does not carry yet.
    m_host.MakeCurrent();
    EXPECT_EQ(run(onHost, CGameScriptedObject::kActionAddQuestLogEntry, 2470, 1), -1);
    EXPECT_EQ(m_host.Game().m_questLog.CountEntries(), 1);
    Carry();
    Process(m_client);
    EXPECT_EQ(m_client.Game().m_questLog.CountEntries(), 0);
    m_host.MakeCurrent();
    m_host.Router().DeleteQueuedMessages();
}

namespace {

TEST_F(TwoMachinesTest, AStoringHostTellsItsProgressAtMostOnceASecondAndAClientStoresNothing) {
    m_host.MakeCurrent();
    CGameArea* hall = NewArea(0, "HALLA");
    CRecordingMessages& clock = *m_host.m_pMessages;
    clock.m_bClockSet = true;
    // The reset reports at once; then a report once 1,000 ms have passed since the last.
    const struct {
        uint32_t ms;
        bool reset;
    } calls[] = {{0, true}, {400, false}, {999, false}, {1000, false}, {1500, false}, {2100, false}, {2200, false}};
    m_app->m_waitState.m_nProgressDone = 0;
    for (const auto& call : calls) {
        clock.m_nNow = 50000 + call.ms;
        hall->ReportProgress(1000, call.reset);
    }
    EXPECT_EQ(m_app->m_waitState.m_nProgressDone, 7000);
    Carry();
    Process(m_client);
    int seen = 0;
    for (const auto& [receiver, slot, code] : m_client.m_pMessages->m_entries) seen += receiver == "packet" && code == "BS";
    EXPECT_EQ(seen, 3);

    // The client builds no image: the stored area stays as it was, the whole store counted at once.
    m_client.MakeCurrent();
    CResource* stored = dimmFindResource(CResourceName("HALLB"), 1010, true);
    char kept[] = "kept bytes";
    dimmSetResourceData(stored, kept, int(sizeof kept), true, true);
    CGameArea away;
    away.m_resName = CResourceName("HALLB");
    away.m_pGame = &m_client.Game();
    away.m_bLoaded = 1;
    // As its master area it gives the waiting creatures no moves either: no image carries them.
    m_client.Game().m_masterArea = away.m_resName;
    CGameSprite* waiting = NewCreature();
    auto* entry = new CAreaTransferEntry;
    entry->m_nCreatureId = waiting->m_id;
    entry->m_area = CResourceName("HALLA");
    m_client.Game().m_transferWaiting.Add(entry);
    m_pClientApp->m_waitState.m_nProgressDone = 0;
    EXPECT_EQ(away.StoreAsResource(), 0);
    EXPECT_EQ(m_pClientApp->m_waitState.m_nProgressDone, CGameArea::kStoreProgressTotal);
    EXPECT_EQ(waiting->m_timedEffects.GetCount(), 0u);
    EXPECT_EQ(away.m_lTransferLeaving.GetCount(), 0);
    ASSERT_EQ(stored->m_nSize, int(sizeof kept));
    EXPECT_EQ(std::string(stored->m_pData, stored->m_pData + stored->m_nSize - 1), "kept bytes");
    m_host.MakeCurrent();
}

}  // namespace

namespace {

// The two-letter packets the machine queued with that code, taken out of its queues.
std::vector<std::vector<uint8_t>> TakeQueued(const CMultiplayerNetwork& network, const char* code) {
    std::vector<std::vector<uint8_t>> taken;
    for (CPlayerMessageQueue& queue : const_cast<CMultiplayerNetwork&>(network).m_queues)
        for (auto it = queue.m_outgoing.begin(); it != queue.m_outgoing.end();) {
            if (it->m_data.size() >= 3 && it->m_data[1] == uint8_t(code[0]) && it->m_data[2] == uint8_t(code[1])) {
                taken.push_back(it->m_data);
                it = queue.m_outgoing.erase(it);
            } else {
                ++it;
            }
        }
    return taken;
}

// The packet one byte short, and with "../" over the start of the name at the offset.
std::vector<std::vector<uint8_t>> CutAndClimbing(const std::vector<uint8_t>& packet, size_t name) {
    std::vector<uint8_t> cut(packet.begin(), packet.end() - 1);
    std::vector<uint8_t> climbing = packet;
    climbing[name] = '.';
    climbing[name + 1] = '.';
    climbing[name + 2] = '/';
    return {cut, climbing};
}

TEST_F(TwoMachinesTest, AScriptsWorldMapRevealAndChapterReachEveryMachineThroughTheHost) {
    const auto [onHost, onClient] = SharedCreature(1);
    SWorldMapSketch sketch;
    sketch.m_areas.push_back({.m_name = "SMPLHILL"});
    const std::vector<uint8_t> image = WriteWorldMap({sketch});
    for (CMachine* m : {&m_host, &m_client}) {
        m->MakeCurrent();
        std::string error;
        ASSERT_TRUE(m->Game().m_worldMap.ReadImage(image, "TEST.WMP", error)) << error;
        if (m->Game().m_globalVariables == nullptr) m->Game().m_globalVariables = std::make_unique<CVariableHash>(16);
        m->Game().m_globalVariables->SetInt("CHAPTER", 1);
    }
    const auto flags = [](const CMachine& m) { return m.Game().m_worldMap.GetAreaEntry(0, 0)->Flags(); };
    const auto run = [](int32_t id, int16_t action, const char* text) {
        CScriptAction a(action);
        a.m_text1 = CTextString(text);
        CGameScriptedObject* actor = FindScriptedObjectById(id);
        actor->SetCurrentAction(a);
        return actor->ExecuteAction();
    };

    // 170 on the host reveals the area there and sends "mR" (short name, flag 1); the client's
    // receiver reveals it too, and 251's "mR" with 0 hides it again.
    m_host.MakeCurrent();
    EXPECT_EQ(run(onHost, CGameScriptedObject::kActionRevealWorldMapArea, "smplhill"), -1);
    EXPECT_NE(flags(m_host) & CTravelMap::kAreaVisible, 0u);
    auto revealed = TakeQueued(m_host.Network(), "mR");
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], (std::vector<uint8_t>{0xFF, 'm', 'R', 8, 'S', 'M', 'P', 'L', 'H', 'I', 'L', 'L', 1}));
    m_client.MakeCurrent();
    EXPECT_EQ(flags(m_client) & CTravelMap::kAreaVisible, 0u);
    m_client.m_pMessages->CMultiplayerMessages::OnPacket(0, revealed[0]);
    EXPECT_NE(flags(m_client) & CTravelMap::kAreaVisible, 0u);
    EXPECT_EQ(run(onClient, CGameScriptedObject::kActionHideWorldMapArea, "SMPLHILL"), -1);
    auto hidden = TakeQueued(m_client.Network(), "mR");
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(hidden[0].back(), 0);
    m_host.MakeCurrent();
    m_host.m_pMessages->CMultiplayerMessages::OnPacket(1, hidden[0]);
    EXPECT_EQ(flags(m_host) & CTravelMap::kAreaVisible, 0u);
    // A cut packet or a name with a path piece changes nothing.
    for (const auto& bad : CutAndClimbing(revealed[0], 4)) {
        EXPECT_FALSE(m_host.m_pMessages->OnAreaRevealed(1, bad));
        EXPECT_EQ(flags(m_host) & CTravelMap::kAreaVisible, 0u);
    }

    // 161 on the client leaves its counters alone and asks the host for chapter 2 with its text.
    m_client.MakeCurrent();
    EXPECT_EQ(run(onClient, CGameScriptedObject::kActionAdvanceChapter, "CHPTWO"), -1);
    EXPECT_EQ(m_client.Game().m_globalVariables->Find("CHAPTER")->m_nValue, 1);
    auto asked = TakeQueued(m_client.Network(), "Jr");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::vector<uint8_t>{0xFF, 'J', 'r', 2, 6, 'C', 'H', 'P', 'T', 'W', 'O'}));
    // The host keeps a later chapter while its world is held and ignores one not past its own.
    m_host.MakeCurrent();
    CScreenWorld* world = m_host.m_pApp->GetEngineWorld();
    ASSERT_NE(world, nullptr);
    world->m_bHardPaused = 1;
    std::vector<uint8_t> same = asked[0];
    same[3] = 1;
    EXPECT_FALSE(m_host.m_pMessages->OnChapterRequest(1, same));
    for (const auto& bad : CutAndClimbing(asked[0], 5)) EXPECT_FALSE(m_host.m_pMessages->OnChapterRequest(1, bad));
    EXPECT_EQ(world->m_bPendingChapter, 0);
    EXPECT_TRUE(m_host.m_pMessages->OnChapterRequest(1, asked[0]));
    EXPECT_EQ(world->m_bPendingChapter, 1);
    EXPECT_EQ(world->m_nPendingChapter, 2);
    EXPECT_STREQ(world->m_sPendingChapterText.c_str(), "CHPTWO");
    world->m_bHardPaused = 0;
    // 161 on the host raises its own chapter and starts it for everybody ("Ja": chapter, text).
    if (m_host.m_pApp->GetEngineChapter() == nullptr) m_host.m_pApp->m_pEngineChapter = std::make_unique<CScreenChapter>();
    TakeQueued(m_host.Network(), "Ja");
    EXPECT_EQ(run(onHost, CGameScriptedObject::kActionAdvanceChapter, "CHPTWO"), -1);
    EXPECT_EQ(m_host.Game().m_globalVariables->Find("CHAPTER")->m_nValue, 2);
    auto started = TakeQueued(m_host.Network(), "Ja");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], (std::vector<uint8_t>{0xFF, 'J', 'a', 2, 6, 'C', 'H', 'P', 'T', 'W', 'O'}));
    m_host.Router().DeleteQueuedMessages();
    m_client.MakeCurrent();
    m_client.Router().DeleteQueuedMessages();
    m_host.MakeCurrent();
}

// An experience effect the host sends to a creature the client owns lands there once: the host's
// copy keeps its experience, and nothing comes back.
TEST_F(TwoMachinesTest, AnEffectForTheOtherMachinesCreatureLandsThereOnce) {
    const auto [onHost, onClient] = SharedCreature(2);
    m_host.MakeCurrent();
    const uint32_t hostBefore = static_cast<CGameSprite*>(FindObjectById(onHost))->GetStoredExperienceField();
    CEffectBlock record;
    InitEffectRecord(record, 104);
    record.m_nParam1 = 40;
    record.m_nParam2 = 1;
    record.m_nTiming = 1;
    CActiveEffect* effect = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
    ASSERT_NE(effect, nullptr);
    m_host.Router().SendMessage(new CMessageAddEffect(effect, onHost, onHost), false);
    EXPECT_EQ(Carry(), 1) << "the effect goes to the creature's owner";
    Process(m_host);
    m_client.MakeCurrent();
    const uint32_t clientBefore = static_cast<CGameSprite*>(FindObjectById(onClient))->GetStoredExperienceField();
    Process(m_client);
    EXPECT_EQ(static_cast<CGameSprite*>(FindObjectById(onClient))->GetStoredExperienceField(), clientBefore + 40);
    Process(m_client);
    EXPECT_EQ(static_cast<CGameSprite*>(FindObjectById(onClient))->GetStoredExperienceField(), clientBefore + 40);
    m_host.MakeCurrent();
    EXPECT_EQ(static_cast<CGameSprite*>(FindObjectById(onHost))->GetStoredExperienceField(), hostBefore);
    EXPECT_EQ(Carry(), 0);
    m_client.MakeCurrent();
    m_client.Router().DeleteQueuedMessages();
    m_host.MakeCurrent();
    m_host.Router().DeleteQueuedMessages();
}

// 467's message sets the search-visible flag on the machine that sends it; the other machine reads
// the same bytes as the object-active message and takes the creature out of its area's world.
TEST_F(TwoMachinesTest, TheSearchVisibleMessageRunsElsewhereAsTheObjectActiveOne) {
    const auto [onHost, onClient] = SharedCreature(1);
    m_host.MakeCurrent();
    m_host.Router().SendMessage(new CMessageSetSearchVisible(0, onHost, onHost), false);
    Process(m_host);
    const auto* hostCopy = static_cast<CGameSprite*>(FindObjectById(onHost));
    EXPECT_EQ(hostCopy->m_bActive3, 0);
    EXPECT_EQ(hostCopy->m_bActiveInArea, 1);
    EXPECT_EQ(Carry(), 1);
    m_client.MakeCurrent();
    Process(m_client);
    const auto* clientCopy = static_cast<CGameSprite*>(FindObjectById(onClient));
    EXPECT_EQ(clientCopy->m_bActive3, 1);
    EXPECT_EQ(clientCopy->m_bActiveInArea, 0);
    m_client.Router().DeleteQueuedMessages();
    m_host.MakeCurrent();
    m_host.Router().DeleteQueuedMessages();
}

}  // namespace
