// Whole party members, the party list, the pick-party panel's end and a client's removal of its
// object between real ENet peers on 127.0.0.1: this process hosts with the application's own
// network object and game, network drivers join with a game of their own and report their party
// slots, clock and hall. The host takes the default port, so the suite holds the fixed-port lock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/process_runner.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "game/session/multiplayer_settings.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "net/network_ui_fixture.h"
#include "resources/names/variable_hash.h"
#include "resources/objects/resource_types.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "screens/world/screen_world.h"
#include "support/log_capture.h"
#include "support/tool_run.h"
#include "net/player_message_queue.h"
#include "support/test_paths.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"
#include "writers/creature_writer.h"

namespace party_transfer_session_test {

const std::string kPartyDriver = test::BinaryDir() + "/tests/net/network_driver";

class FixedPortPartyTransferSession : public test::GameTest {
protected:
    struct SPlayer {
        std::unique_ptr<test::ChildProcess> m_process;
        std::string m_commands;
    };
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(test::LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua"));
        SCreatureFile sefa;
        sefa.HitPoints(7, 7).Animation(0x6100);
        const std::vector<uint8_t> bytes = WriteCreatureFileImage(sefa);
        Install("override/NETSEFA.cre", std::string(bytes.begin(), bytes.end()));
        Start();
        m_app->GetStringTable().GetOverrides().Load();
        m_app->SelectEngine(m_app->GetEngineWorld());
        NewArea(0, "HALL");
        Game().m_bGameInProgress = 1;
        ASSERT_TRUE(test::HostOnDefaultPort(Network()));
        Game().m_multiplayerSettings.SetPlayerListed(Network().m_nOwnPlayerId, true, false);
    }
    void TearDown() override {
        for (SPlayer* p : {&m_wren, &m_tamsin})
            if (p->m_process) {
                p->m_process->Signal(SIGTERM);
                p->m_process->Wait(test::kWaitMs);
            }
        if (m_app) {
            m_app->GetMessageRouter().DeleteQueuedMessages();
            Network().CloseSession();
        }
        GameTest::TearDown();
    }
    bool Join(SPlayer& player, const std::string& name, int slot) {
        player.m_commands = m_install.path() + "/" + name + ".cmd";
        std::ofstream(player.m_commands).flush();
        player.m_process = std::make_unique<test::ChildProcess>();
        if (!player.m_process->Start(kPartyDriver, {"join", "127.0.0.1", name, "--world", "--commands", player.m_commands},
                                     m_install.path(), {}))
            return false;
        return Sees(player, "@ WORLD " + std::to_string(slot)) &&
               Until([&] { return Network().m_playerConnected[slot] != 0; });
    }
    static void Tell(const SPlayer& player, const std::string& line) {
        std::ofstream(player.m_commands, std::ios::app) << line << "\n";
    }
    void Frame() {
        // What goes to the players is kept as it leaves.
        for (const CPlayerMessageQueue& queue : Network().m_queues)
            for (const CMessageRecord& record : queue.m_outgoing) m_sent.push_back(record.m_data);
        Network().Update();
        Network().ConnectPendingPlayers();
        m_app->GetMessageRouter().ProcessMessages();
    }
    template <typename Condition>
    bool Until(Condition done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Frame();
            if (done()) return true;
            // Each driver's output is read as it waits.
            for (SPlayer* p : {&m_wren, &m_tamsin})
                if (p->m_process) p->m_process->WaitForOutput("\n@ never", 1);
        }
        return false;
    }
    bool Sees(const SPlayer& player, const std::string& text) {
        return Until([&] { return player.m_process->Output().find(text) != std::string::npos; });
    }
    // The player's last report of the kind, after "@ KIND".
    static std::string Last(const SPlayer& player, const std::string& kind) {
        const std::string out = player.m_process->Output();
        const size_t at = out.rfind("@ " + kind);
        return at == std::string::npos ? "?" : out.substr(at + 2 + kind.size(), out.find('\n', at) - at - 2 - kind.size());
    }
    bool LastIs(const SPlayer& player, const std::string& kind, const std::string& text) {
        return Until([&] { return Last(player, kind) == text; });
    }
    // The host's party slots as the drivers report theirs.
    std::string HostParty() {
        std::string party;
        for (int slot = 0; slot < CVelGame::kPortraitPlaces; ++slot) {
            const CGameSprite* member = FindCreatureById(Game().GetCharacterIdBySlot(slot));
            if (member == nullptr) {
                party += " -";
                continue;
            }
            party += " " + std::to_string(member->m_ownerPlayerId) + ":" + std::to_string(member->m_ownerObjectId) + "/";
            if (member->m_localVariables != nullptr)
                for (const char* name : {"OWNED", "TRAINED"})
                    if (const int32_t value = member->m_localVariables->GetInt(name, -1); value != -1)
                        party += std::string(name) + "=" + std::to_string(value) + ",";
            CTextString biography;
            m_app->GetStringTable().GetOverrides().Get(
                int32_t(member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry]), biography);
            party += "/" + std::string(biography.c_str());
        }
        return party;
    }
    // A member of the host's party in the hall with a variable and, when given, a biography.
    CGameSprite* HostMember(int slot, const char* variable, int32_t value, const char* biography) {
        CGameSprite* member = NewCreature();
        member->m_localVariables = std::make_unique<CVariableHash>(16);
        member->m_localVariables->SetInt(variable, value);
        if (biography != nullptr) {
            member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry] = uint32_t(0xF00200 + slot);
            m_app->GetStringTable().GetOverrides().Set(0xF00200 + slot, biography);
        }
        EXPECT_EQ(Game().AddCharacterToParty(member->m_id, -1), 1);
        Game().m_multiplayerSettings.SetCharacterStatus(slot, 11, true, false);
        return member;
    }
    CGameSprite* PlaceSefa() {
        CCreatureFileRef file;
        file.SetName(CResourceName("NETSEFA"));
        if (file.GetData() == nullptr) return nullptr;
        CGameSprite* c = CGameSprite::Create(std::span<const uint8_t>(file.GetData(), size_t(file.GetDataSize())), 0,
                                             CGameSprite::kNeverRemoved, 0, 0, 0x7FFFFFFF, 400, 300, 0, 1, "NETSEFA");
        if (c == nullptr) return nullptr;
        c->SetResRef(CResourceName("NETSEFA"));
        c->AddToArea(Game().m_apAreas[0], CPosition{400, 300}, 0, 0);
        return c;
    }

    SPlayer m_wren, m_tamsin;
    std::vector<std::vector<uint8_t>> m_sent;
};

// A client asking for slots 0 to 5 gets every member whole; an empty answer for a slot it holds
// taken empties it and it asks again; Sefa's join and leave on the host reach it by the party
// list, after which its party order is the host's; the host's pick-party panel closed with the
// clock running starts the client's clock.
TEST_F(FixedPortPartyTransferSession, AClientGetsTheHostsMembersWholeAndFollowsThePartyList) {
    CGameSprite* first = HostMember(0, "OWNED", 7, "Raised by the ferry.");
    HostMember(1, "TRAINED", 3, nullptr);
    ASSERT_TRUE(Join(m_wren, "Wren", 1));
    Tell(m_wren, "askslots");
    ASSERT_TRUE(Sees(m_wren, "@ ASKED 111111")) << m_wren.m_process->Output();
    // The first member as it went out, decoded by the reader written from the layout.
    std::string hex;
    for (const std::vector<uint8_t>& packet : m_sent)
        if (packet.size() > 5 && packet[0] == 0xFF && packet[1] == 'P' && packet[2] == 'd' && packet[3] == 0 && hex.empty())
            hex = test::HexBytes(packet);
    ASSERT_FALSE(hex.empty());
    const std::string fields = test::RunOutput(
        "python3 " + test::Quote(test::SourceDir() + "/tests/messages/session/party_transfer_packets.py") + " character " + hex);
    for (const char* field : {"slot=0\n", "present=1\n", "offset=355\n", "variables=1 OWNED\n",
                              "biography=Raised by the ferry.\n", "rest=0\n"})
        EXPECT_NE(fields.find(field), std::string::npos) << field << fields;
    EXPECT_TRUE(LastIs(m_wren, "PARTY", " 1:-1/OWNED=7,/Raised by the ferry. 1:-1/TRAINED=3,/ - - - -"))
        << m_wren.m_process->Output();

    // An empty answer for slot 1, which Wren's settings show taken: emptied, asked again, filled.
    const size_t before = m_wren.m_process->Output().size();
    ASSERT_TRUE(m_app->GetMultiplayerMessages().SendCharacterData("Wren", 1, false));
    ASSERT_TRUE(Until([&] {
        return m_wren.m_process->Output().find("@ PARTY 1:-1/OWNED=7,/Raised by the ferry. - - - - -\n", before) !=
               std::string::npos;
    })) << m_wren.m_process->Output();
    EXPECT_TRUE(LastIs(m_wren, "PARTY", " 1:-1/OWNED=7,/Raised by the ferry. 1:-1/TRAINED=3,/ - - - -"))
        << m_wren.m_process->Output();

    // Sefa joins on the host: the list reaches Wren, whose copies take their ids from it.
    CGameSprite* sefa = PlaceSefa();
    ASSERT_NE(sefa, nullptr);
    ASSERT_TRUE(Sees(m_wren, "NETSEFA@")) << m_wren.m_process->Output();
    ASSERT_EQ(sefa->JoinParty(0), -1);
    ASSERT_EQ(Game().GetCharacterIdBySlot(2), sefa->m_id);
    EXPECT_TRUE(LastIs(m_wren, "PARTY", HostParty())) << HostParty() << "\n" << m_wren.m_process->Output();
    EXPECT_NE(HostParty().find(" 1:" + std::to_string(first->m_id) + "/OWNED=7"), std::string::npos) << HostParty();
    EXPECT_EQ(sefa->LeaveParty(), -1);
    EXPECT_EQ(Game().GetCharacterIdBySlot(2), -1);
    EXPECT_TRUE(LastIs(m_wren, "PARTY", HostParty())) << HostParty() << "\n" << m_wren.m_process->Output();

    // The pick-party panel, opened for everybody, closes on Wren with its clock running again.
    CScreenWorld& world = *m_app->GetEngineWorld();
    Game().m_bPaused = 0;
    Game().m_worldTimer.StartTime();
    world.StartPickPartySynchronised();
    ASSERT_TRUE(LastIs(m_wren, "PICKPARTY", " 1")) << m_wren.m_process->Output();
    ASSERT_TRUE(LastIs(m_wren, "TIMER", " 0 1")) << m_wren.m_process->Output();
    world.StopPickParty();
    EXPECT_TRUE(LastIs(m_wren, "PICKPARTY", " 0")) << m_wren.m_process->Output();
    EXPECT_TRUE(LastIs(m_wren, "TIMER", " 1 0")) << m_wren.m_process->Output();
}

// Wren's pile is gone on the host and on Tamsin once Wren deletes it; Tamsin's request to remove
// it, which is not Tamsin's to make, changes nothing.
TEST_F(FixedPortPartyTransferSession, AContainerAClientDeletesIsGoneEverywhere) {
    ASSERT_TRUE(Join(m_wren, "Wren", 1));
    ASSERT_TRUE(Join(m_tamsin, "Tamsin", 2)) << m_tamsin.m_process->Output();
    // Each client has the other connected, or what it sends to all would not reach the other.
    ASSERT_TRUE(LastIs(m_wren, "SLOTS", " 1:Host* 2:Wren+ 3:Tamsin")) << m_wren.m_process->Output();
    ASSERT_TRUE(LastIs(m_tamsin, "SLOTS", " 1:Host* 2:Wren 3:Tamsin+")) << m_tamsin.m_process->Output();
    Tell(m_wren, "pile 500 300");
    ASSERT_TRUE(Sees(m_wren, "@ PILE ")) << m_wren.m_process->Output();
    const std::string out = m_wren.m_process->Output();
    const size_t at = out.find("@ PILE ") + 7;
    const std::string id = out.substr(at, out.find('\n', at) - at);
    const std::string pair = " 2:" + id;
    int32_t local = -1;
    ASSERT_TRUE(Until([&] { return Game().m_remoteIds.Lookup(2, std::stoi(id), local); }));
    ASSERT_TRUE(LastIs(m_tamsin, "PILES", pair)) << m_tamsin.m_process->Output();
    CGameEntity* hostCopy = FindObjectById(local);
    ASSERT_NE(hostCopy, nullptr);
    ASSERT_NE(hostCopy->m_pArea, nullptr);

    char hex[17];
    std::snprintf(hex, sizeof hex, "02000000%02x%02x%02x%02x", unsigned(std::stoi(id) & 0xFF), unsigned((std::stoi(id) >> 8) & 0xFF),
                  unsigned((std::stoi(id) >> 16) & 0xFF), unsigned((std::stoi(id) >> 24) & 0xFF));
    {
        test::LogCapture log;
        Tell(m_tamsin, std::string("packet Host Od ") + hex);
        ASSERT_TRUE(Until([&] { return log.Contains("Od from slot 2: object " + std::to_string(local) + " is not the sender's; ignored"); }));
    }
    EXPECT_NE(hostCopy->m_pArea, nullptr);
    EXPECT_EQ(Last(m_tamsin, "PILES"), pair);

    Tell(m_wren, "unpile " + id);
    ASSERT_TRUE(Sees(m_wren, "@ UNPILED " + id)) << m_wren.m_process->Output();
    // A pile leaves the world whole as it leaves its area.
    EXPECT_TRUE(Until([&] {
        const CGameEntity* copy = FindObjectById(local);
        return copy == nullptr || copy->m_pArea == nullptr;
    }));
    EXPECT_TRUE(LastIs(m_tamsin, "PILES", "")) << m_tamsin.m_process->Output();
    EXPECT_TRUE(LastIs(m_wren, "PILES", "")) << m_wren.m_process->Output();
}

}  // namespace party_transfer_session_test
