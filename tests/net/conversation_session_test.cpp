// Conversations started by action in a session between real ENet peers on 127.0.0.1, the other
// machine a network driver in a process of its own. On a client a conversation that pauses the
// game asks the host ("DR") and waits until the host's "Dr" answers: a refusal ends the action
// with the host's refusal in the message box, a grant opens it. On the host a conversation that
// does not pause, with a creature the other machine owns, goes there as the start-dialog message
// and waits for its reply.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/process_runner.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/session/multiplayer_settings.h"
#include "game/object_id_table.h"
#include "game/session/remote_id_map.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "net/network_ui_fixture.h"
#include "resources/text/string_table.h"
#include "rules/item_instance.h"
#include "screens/world/screen_world.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "ui/script_calls/session_script_calls.h"
#include "world/objects/game_container.h"
#include "writers/dialogue_writer.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"

extern "C" {
#include <lua.h>
}

namespace conversation_session_test {

const std::string kConversationDriver = test::BinaryDir() + "/tests/net/network_driver";

std::string Hex(uint32_t value) {
    char text[9];
    for (int i = 0; i < 4; ++i) std::snprintf(text + 2 * i, 3, "%02x", unsigned((value >> (8 * i)) & 0xFF));
    return text;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The other machine is a driver; this one plays its own frames. The host takes the default port,
// so the suite holds the fixed-port lock.
class FixedPortConversationSession : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Install("override/TRIGGER.IDS", "IDS V1.0\n0x4023 True()\n");
        CDialogueBuilder talk;
        talk.StateTrigger("True()");
        talk.State(1, 0).Transition(0x1 | 0x8, 1);
        Install("override/TKTALK.dlg", AsText(talk.Write()));
        Install("override/TKQUIET.dlg", AsText(CDialogueBuilder(talk).Flags(1).Write()));
        SItemFile droppable;
        droppable.m_header.m_dwFlags = 0x4;
        Install("override/GEMD.itm", AsText(WriteItemFile(droppable)));
        // Entry 2 is the host's refusal (engine string 0xF00468).
        std::vector<CStringTableSource> sources(3);
        sources[1].m_text = "Hello.";
        sources[2].m_text = "The host says not now.";
        Install("lang/en_US/dialog.tlk", AsText(WriteStringTable(sources)));
        ASSERT_TRUE(test::LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua"));
        Start();
        CStringTable& strings = m_app->GetStringTable();
        ASSERT_TRUE(strings.OpenTable(0, "install:/dialog.tlk"));
        std::vector<int32_t> remap(0x469, 0);
        remap[0x468] = 2;
        strings.SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 1;
        m_area = NewArea(0, "TALKS");
        Game().m_bGameInProgress = 1;
        lua_pushstring(L, "");
        lua_setglobal(L, "worldMessageBoxText");
    }
    void TearDown() override {
        if (m_driver) {
            m_driver->Signal(SIGTERM);
            m_driver->Wait(test::kWaitMs);
        }
        if (m_app) {
            m_app->GetMessageRouter().DeleteQueuedMessages();
            Network().CloseSession();
        }
        g_nEngineMode = m_nOldMode;
        GameTest::TearDown();
    }
    bool StartDriver(const std::vector<std::string>& args) {
        m_driver = std::make_unique<test::ChildProcess>();
        std::vector<std::string> all = args;
        all.push_back("--commands");
        all.push_back(m_commandsDir.path() + "/commands");
        std::ofstream(m_commandsDir.path() + "/commands").flush();
        return m_driver->Start(kConversationDriver, all, m_install.path(), {});
    }
    void Command(const std::string& line) {
        std::ofstream(m_commandsDir.path() + "/commands", std::ios::app) << line << "\n";
    }
    // This machine's frames (the network, the messages) until the condition holds or the driver
    // shows the text, as long as the other session tests wait for a driver.
    template <typename Condition>
    bool FramesUntil(Condition done, const std::string& text = "\n@ never") {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Network().Update();
            if (Network().IsSessionActive()) Network().ConnectPendingPlayers();
            m_app->GetMessageRouter().ProcessMessages();
            if (done()) return true;
            if (m_driver->WaitForOutput(text, 2)) return true;
        }
        return false;
    }
    bool DriverSays(const std::string& text) {
        return FramesUntil([] { return false; }, text);
    }
    CGameSprite& Creature(const char* dialogue) {
        CGameSprite* c = NewCreature();
        c->AddToArea(m_area, CPosition{600, 400}, 0, 0);
        c->m_ownerPlayerId = Network().m_nOwnPlayerId;
        c->m_ownerObjectId = c->m_id;
        c->m_objectSpecifier.m_instanceID = c->m_id;
        c->m_objectSpecifier.m_EA = 128;
        c->m_dialog = CResourceName(dialogue);
        m_area->UpdateObjectLists();
        return *c;
    }
    CScreenWorld& World() { return *m_app->GetEngineWorld(); }
    static CScriptAction TalkTo(int16_t id, const CGameSprite& target) {
        CScriptAction action(id, CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, -1), 0, 0, 0);
        action.m_targetSpecifier.m_instanceID = target.m_id;
        return action;
    }
    std::string MessageBox() {
        lua_getglobal(L, "worldMessageBoxText");
        const char* text = lua_tostring(L, -1);
        std::string out = text != nullptr ? text : "";
        lua_pop(L, 1);
        return out;
    }

    std::unique_ptr<test::ChildProcess> m_driver;
    test::TempDir m_commandsDir;
    CGameArea* m_area = nullptr;
    int m_nOldMode = 3;
};

// ---- a client asks the host ----

class FixedPortConversationClient : public FixedPortConversationSession {
protected:
    // Joins the driver's session as "Wren", as the connection screen does for a typed address.
    bool Join() {
        CMultiplayerNetwork& n = Network();
        n.EnumerateProviders();
        if (!n.SelectBackend(0)) return false;
        UINewSessionEntry(0);
        UISetSessionText(0, "name", "127.0.0.1");
        UISetSessionNumber(0, "port", CMultiplayerNetwork::kDirectPort);
        UISetSessionText(0, "password", "");
        n.SelectSession(0);
        n.OpenSession(false);
        int code = CMultiplayerNetwork::kJoinPending;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        bool joined = false;
        while (std::chrono::steady_clock::now() < until) {
            if (n.JoinSelectedSession(code)) {
                joined = true;
                break;
            }
            if (code != CMultiplayerNetwork::kJoinPending) return false;
            n.Update();
            m_driver->WaitForOutput("\n@ never", 2);
        }
        if (!joined) return false;
        // Seated once every named player is in the table.
        if (!FramesUntil([&n] {
                int32_t players = 0;
                UIGetSessionNumber(n.m_nSelectedSession, "players", players);
                return players > 0 && n.GetPlayerCount() >= players - 1;
            }))
            return false;
        n.SetPlayerName("Wren");
        int created = -1;
        n.CreatePlayer(created);
        if (created != CMultiplayerNetwork::kCreateOk) return false;
        // Seated on the host, and the host known here.
        if (!DriverSays("@ SLOTS 1:Host*+ 2:Wren") || !FramesUntil([&n] { return !n.GetHostName().IsEmpty(); }))
            return false;
        // The host's settings block lists this player, or its packets would wait for the set-up: the
        // driver, which keeps no settings, answers the request with the block the independent
        // encoder writes.
        CMultiplayerSettings& settings = Game().m_multiplayerSettings;
        if (!settings.SetPlayerListed(n.m_nOwnPlayerId, true, true) || !DriverSays("M121 ")) return false;
        std::string block;
        test::RunCommand("python3 " + test::Quote(test::SourceDir() + "/tests/net/decode_session_capture.py") +
                             " --encode-settings 'players=1:11111111:1:0,2:00000001:2:0 kind=4'",
                         block);
        Command("packet Wren MS " + block.substr(0, block.find('\n')));
        return FramesUntil([&] { return settings.IsPlayerListed(n.m_nOwnPlayerId); });
    }
};

TEST_F(FixedPortConversationClient, APausingDialogueWaitsForTheHostARefusalEndsItWithTheHostsText) {
    ASSERT_TRUE(StartDriver({"host"}));
    ASSERT_TRUE(m_driver->WaitForOutput("@ CREATE 0 1", test::kWaitMs)) << m_driver->Output();
    ASSERT_TRUE(Join()) << m_driver->Output();
    ASSERT_FALSE(Network().IsHost());

    CGameSprite& member = Creature("");
    CGameSprite& listener = Creature("TKTALK");
    member.SetCurrentAction(TalkTo(139, listener));
    // Asked once, then waiting however long the host takes.
    EXPECT_EQ(member.ExecuteAction(), 0);
    ASSERT_TRUE(DriverSays("D82 hex01\n")) << "the request with its permission check\n" << m_driver->Output();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(member.ExecuteAction(), 0);
        m_app->GetMessageRouter().ProcessMessages();
    }
    EXPECT_FALSE(World().m_bConversationShown);

    Command("packet Wren Dr 03");
    int16_t result = 0;
    ASSERT_TRUE(FramesUntil([&] { return (result = member.ExecuteAction()) != 0; })) << m_driver->Output();
    EXPECT_EQ(result, -2);
    EXPECT_FALSE(World().m_bConversationShown);
    EXPECT_NE(MessageBox().find("The host says not now."), std::string::npos) << MessageBox();

    // Asked again and granted: the conversation opens.
    member.SetCurrentAction(TalkTo(139, listener));
    EXPECT_EQ(member.ExecuteAction(), 0);
    Command("packet Wren Dr 01");
    ASSERT_TRUE(FramesUntil([&] { return (result = member.ExecuteAction()) != 0; })) << m_driver->Output();
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(World().m_bConversationShown);
    EXPECT_EQ(World().m_pConversation->m_nSpeakerId, listener.m_id);

    // A drop into a chest the host owns goes to the host as "IR" and waits for its "Ir": a refusal
    // leaves the cursor's item with the host's text; a grant puts the host's answer in the cursor.
    const auto chest = std::make_unique<CGameContainer>();
    int32_t chestId = -1;
    ASSERT_EQ(GetObjectIdTable().Add(chestId, chest.get()), CObjectIdTable::kDone);
    chest->m_ownerPlayerId = Network().GetHostPlayerId();
    chest->m_ownerObjectId = 77;
    const auto bytes = [](const std::vector<uint8_t>& data) {
        std::string text;
        for (uint8_t b : data) text += Hex(b).substr(0, 2);
        return text;
    };
    auto* given = new CItemInstance;
    given->ConstructFromRecord(CResourceName("GEMA"), 2, 0, 0, 0, 0);
    CByteWriter asked;
    asked.U8('G');
    asked.U32(uint32_t(chest->m_ownerPlayerId));
    asked.I32(77);
    asked.I16(0);
    asked.I16(-1);
    asked.U8(1);
    WriteItemRecord(asked, *given);
    CItemInstance* held = given;
    int32_t error = 0;
    Command("packet Wren Ir " + bytes(CMultiplayerMessages::WriteItemReply(0, nullptr, 922)));
    EXPECT_EQ(Game().SwapItemWithContainerSlot(chestId, 0, held, error, 0xFFFF, 0), 0);
    EXPECT_EQ(held, given) << "refused: the cursor keeps its item";
    EXPECT_EQ(error, 922);
    EXPECT_TRUE(DriverSays("I82 hex" + bytes(asked.Data()) + "\n")) << m_driver->Output();
    EXPECT_TRUE(chest->m_items.empty());

    Command("packet Wren Ir " + bytes(CMultiplayerMessages::WriteItemReply(1, nullptr, -1)));
    EXPECT_EQ(Game().SwapItemWithContainerSlot(chestId, 0, held, error, 0xFFFF, 0), 1);
    EXPECT_EQ(held, nullptr) << "placed by the host: the cursor holds what it answered";
    EXPECT_EQ(error, -1);
    delete held;
    GetObjectIdTable().Remove(chestId);

    // A script's transfer to a creature of the host's from one of this client's: only the host
    // hands items over, so this machine takes the item out of its giver and sends nothing of it.
    CGameSprite& taker = Creature("");
    taker.m_ownerPlayerId = Network().GetHostPlayerId();
    taker.m_ownerObjectId = 88;
    Game().m_remoteIds.Add(taker.m_ownerPlayerId, 88, taker.m_id, false);
    member.m_inventory[20] = std::make_unique<CItemInstance>();
    member.m_inventory[20]->ConstructFromRecord(CResourceName("GEMD"), 1, 0, 0, 0, 0);
    taker.TakeItemsFrom(member, 0);
    EXPECT_TRUE(FramesUntil([&] { return member.m_inventory[20] == nullptr; })) << "the giver's removal runs here";
    // Time enough for a message sent with it to arrive.
    for (int i = 0; i < 50; ++i) {
        Network().Update();
        m_app->GetMessageRouter().ProcessMessages();
        if (m_driver->WaitForOutput("C2 hex", 2)) break;
    }
    EXPECT_EQ(m_driver->Output().find("C2 hex"), std::string::npos) << m_driver->Output();
}

// ---- the host hands a conversation to the other machine ----

TEST_F(FixedPortConversationSession, ANonPausingDialogueWithTheOtherMachinesCreatureGoesThereAndWaitsForItsReply) {
    CMultiplayerNetwork& n = Network();
    n.EnumerateProviders();
    ASSERT_TRUE(n.SelectBackend(0) && n.OpenSession(true));
    n.SetSessionName("Ashcrest Hall");
    n.SetMaxPlayers(6);
    n.SetSessionFlag(1);
    n.SetPlayerName("Host");
    bool hosted = false;
    for (int attempt = 0; attempt < 10 && !hosted; ++attempt) {
        hosted = n.HostSession();
        if (!hosted) sleep(2);
    }
    ASSERT_TRUE(hosted);
    int code = -1;
    n.CreatePlayer(code);
    ASSERT_EQ(code, 0);
    ASSERT_TRUE(StartDriver({"join", "127.0.0.1", "Wren"}));
    ASSERT_TRUE(DriverSays("@ SLOTS 1:Host* 2:Wren+")) << m_driver->Output();
    ASSERT_TRUE(FramesUntil([&n] { return n.m_playerIds[1] == 2 && n.m_playerConnected[1] != 0; }));
    // Listed, or the host's packets would wait for the set-up.
    Game().m_multiplayerSettings.SetPlayerListed(n.m_nOwnPlayerId, true, false);

    CGameSprite& keeper = Creature("TKQUIET");
    CGameSprite& visitor = Creature("");
    // The visitor is Wren's, known here under Wren's id 77.
    visitor.m_ownerPlayerId = 2;
    visitor.m_ownerObjectId = 77;
    Game().m_remoteIds.Add(2, 77, visitor.m_id, false);
    Game().m_remoteIds.AddWithHostMirror(n.m_nOwnPlayerId, keeper.m_id, keeper.m_id);
    keeper.SetCurrentAction(TalkTo(8, visitor));
    EXPECT_EQ(keeper.ExecuteAction(), 0);
    EXPECT_EQ(keeper.m_nDialogueState, CGameSprite::kDialogueWaiting);
    EXPECT_FALSE(World().m_bConversationShown) << "it opens on the other machine";
    // There: the visitor's reference as Wren knows it, the dialogue's name, the keeper's reference.
    const std::string expected = "C93 hex" + Hex(2) + Hex(77) + "0700" + "544b5155494554" +
                                 Hex(uint32_t(n.m_nOwnPlayerId)) + Hex(uint32_t(keeper.m_id)) + "\n";
    ASSERT_TRUE(DriverSays(expected)) << expected << "\n" << m_driver->Output();
    // Waiting for the answer.
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(keeper.ExecuteAction(), 0);
    EXPECT_EQ(keeper.m_talkCount, 0);

    // Wren's machine started it: the reply to the keeper as Wren knows it.
    Command("packet Host C94 " + Hex(uint32_t(n.m_nOwnPlayerId)) + Hex(uint32_t(keeper.m_id)) + "01");
    ASSERT_TRUE(FramesUntil([&] { return keeper.m_nDialogueState == CGameSprite::kDialogueAccepted; }))
        << m_driver->Output();
    EXPECT_EQ(keeper.ExecuteAction(), -1);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(keeper.m_talkCount, 1) << "the hand-over follows the reply";
}

}  // namespace conversation_session_test
