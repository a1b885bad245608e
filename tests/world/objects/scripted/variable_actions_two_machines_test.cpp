// Variable actions in a session of two machines in one process, each with its application,
// network object, game object and object-id table, made current in turn: the packets one
// machine's network queues are carried to the other's entry for received packets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/game_fixture.h"
#include "core/app/platform_services.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/objects/resource_factory.h"
#include "resources/names/variable_hash.h"
#include "rules/rule_book.h"
#include "script/script_compiler.h"
#include "support/test_paths.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// Simulates a two-player session inside one process to check which variable writes travel between
// machines. The host runs a compiled statement, its queued packets are moved by hand to the
// client, and then each side processes its messages before the stores are compared. Because the
// engine reaches its application, id table and rules through process-wide pointers, a machine has
// to be made current before code runs on its behalf. RunOnHost, Carry and ProcessBoth are called
// in that order, and a value is looked for on the client only after all three.
struct CSessionAppAccess : CVastelHollin {
    // Naming the member through the derived class gives a pointer to member that can be applied to
    // a plain CHollin, so this works even where the member is protected.
    static CResourceFactory* Factory(CHollin& app) { return (app.*(&CSessionAppAccess::m_pResourceFactory)).get(); }
};

struct SSessionMachine {
    CVastelHollin* m_pApp = nullptr;
    CObjectIdTableStore* m_pTable = nullptr;  // null: the program's own table

    // All the process-wide pointers change together; one left behind would let a machine work with
    // the other's ids, resources or rules. The application must already have its game, since the
    // rule book is taken from it.
    void MakeCurrent() const {
        g_pHollin = m_pApp;
        g_pVastelHollin = m_pApp;
        SetPlatformServices(&m_pApp->GetPlatform());
        SetResourceFactory(CSessionAppAccess::Factory(*m_pApp));
        CObjectIdTable::MakeCurrent(m_pTable);
        SetActiveRuleBook(&m_pApp->GetGame()->GetRuleBook());
    }
    CMultiplayerNetwork& Network() const { return m_pApp->GetNetwork(); }
    CVelGame& Game() const { return *m_pApp->GetGame(); }
    // An empty optional means the variable does not exist, which the tests keep apart from one
    // that exists with value 0.
    std::optional<int32_t> Global(const char* name) const {
        const CVariableRecord* record = Game().m_globalVariables->Find(name);
        return record != nullptr ? std::optional<int32_t>(record->m_nValue) : std::nullopt;
    }
};

class VariableActionsTwoMachinesTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        InstallSampleIdentifierLists();
        Start();
        m_host = {m_app.get(), nullptr};
        m_pClientTable = CObjectIdTable::NewStore();
        // The client's table becomes current before its application and game are built, so any ids
        // handed out during construction come from it and not from the host's.
        CObjectIdTable::MakeCurrent(m_pClientTable);
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        m_pClientApp = std::make_unique<CVastelHollin>(1, argv);
        m_pClientApp->m_pGame = std::make_unique<CVelGame>();
        m_client = {m_pClientApp.get(), m_pClientTable};
        for (const SSessionMachine* m : {&m_host, &m_client}) JoinSession(*m, m == &m_host);
        m_host.MakeCurrent();
    }
    void TearDown() override {
        // The client's messages and application go while its own table is still current, and the
        // table is deleted only after them. The host is then made current again, because the base
        // teardown works on the host's application.
        m_client.MakeCurrent();
        m_pClientApp->GetMessageRouter().DeleteQueuedMessages();
        m_pClientApp.reset();
        CObjectIdTable::DeleteStore(m_pClientTable);
        m_host.MakeCurrent();
        m_app->GetMessageRouter().DeleteQueuedMessages();
        GameTest::TearDown();
    }

    // Player 1 hosts in slot 0, player 2 is in slot 1.
    static void JoinSession(const SSessionMachine& m, bool host) {
        CMultiplayerNetwork& n = m.Network();
        n.m_bSessionActive = 1;
        n.m_bHosting = host ? 1 : 0;
        n.m_nOwnPlayerId = host ? 1 : 2;
        n.m_nOwnSlot = host ? 0 : 1;
        n.m_nHostSlot = 0;
        // Both machines hold the same slot table: slot 0 is player 1 and slot 1 is player 2, in
        // the network object and in the game's settings alike.
        for (int slot = 0; slot < 2; ++slot) {
            n.m_playerIds[slot] = slot + 1;
            n.m_playerConnected[slot] = 1;
            m.Game().m_multiplayerSettings.m_playerList[slot] = slot + 1;
        }
    }
    // Every queued packet to its addressee's machine; answers how many were carried.
    int Carry() {
        int carried = 0;
        for (const SSessionMachine* from : {&m_host, &m_client})
            for (CPlayerMessageQueue& queue : from->Network().m_queues)
                while (!queue.m_outgoing.empty()) {
                    // The record is moved out and popped before delivery, so the queue is already
                    // consistent when the receiver runs.
                    CMessageRecord record = std::move(queue.m_outgoing.front());
                    queue.m_outgoing.pop_front();
                    // Addressee 1 is the host; every other value goes to the client.
                    const SSessionMachine& to = record.m_nAddressee == 1 ? m_host : m_client;
                    EXPECT_TRUE(to.Network().ReceivePacket(record.m_nSender, record.m_data));
                    ++carried;
                }
        return carried;
    }
    // Each machine's frame start, the host's first.
    void ProcessBoth() {
        for (const SSessionMachine* m : {&m_host, &m_client}) {
            // Carry does not switch machines, so the switch happens here, before each router
            // handles what it received.
            m->MakeCurrent();
            m->m_pApp->GetMessageRouter().ProcessMessages();
        }
        m_host.MakeCurrent();
    }
    // A creature owned by the host, with its copy on the client under the same reference; both
    // keep locals.
    std::pair<CGameSprite*, CGameSprite*> SharedCreature() {
        m_host.MakeCurrent();
        CGameSprite* original = NewCreature();
        original->m_ownerPlayerId = 1;
        original->m_ownerObjectId = original->m_id;
        // Owner 1 plus the original's id is the shared reference. The host maps it to the original
        // itself, the client to the copy, whose local id may differ.
        m_host.Game().m_remoteIds.Add(1, original->m_id, original->m_id, false);
        m_client.MakeCurrent();
        CGameSprite* copy = NewCreature();
        copy->m_ownerPlayerId = 1;
        copy->m_ownerObjectId = original->m_id;
        m_client.Game().m_remoteIds.Add(1, original->m_id, copy->m_id, false);
        for (CGameSprite* c : {original, copy})
            if (c->m_localVariables == nullptr) c->m_localVariables = std::make_unique<CVariableHash>(16);
        m_host.MakeCurrent();
        return {original, copy};
    }
    // Compiles the statement with the sample's lists and runs it on the host's object.
    int16_t RunOnHost(CGameScriptedObject& actor, const char* statement) {
        m_host.MakeCurrent();
        CScriptCompiler compiler;
        actor.SetCurrentAction(compiler.ParseAction(statement));
        // A compile error is reported but does not stop the run, so a bad statement can also show
        // up as a wrong result code.
        EXPECT_EQ(std::string(compiler.m_errors.c_str()), "") << statement;
        return actor.ExecuteAction();
    }

    SSessionMachine m_host, m_client;
    CObjectIdTableStore* m_pClientTable = nullptr;
    // Reset by hand in TearDown; left to the member's destructor, the application would outlive
    // its id table.
    std::unique_ptr<CVastelHollin> m_pClientApp;
};

TEST_F(VariableActionsTwoMachinesTest, AVariableAnActionWritesOnOneMachineHoldsTheSameValueOnTheOther) {
    auto [onHost, onClient] = SharedCreature();
    // The client's own value differs: the message carries the value, not the change.
    m_client.Game().m_globalVariables->SetInt("COUNT", 100);
    m_host.Game().m_globalVariables->SetInt("COUNT", 5);
    struct Case {
        const char* statement;
        const char* name;
        int32_t value;
    };
    // The order matters, as each row builds on the one before: COUNT becomes 7 and then 7 + 3 =
    // 10, FLAGS is made as 0 and then gets bits 6. The point [3.5] is packed with 3 in the high
    // half and 5 in the low: 3 * 65536 + 5 = 196613.
    const Case cases[] = {
        {R"(SetVariable("COUNT","GLOBAL",7,0,0))", "COUNT", 7},
        {R"(AddToVariable("COUNT","GLOBAL",3))", "COUNT", 10},
        {R"(ClearVariableBits("FLAGS","GLOBAL",1))", "FLAGS", 0},  // absent: made with 0 everywhere
        {R"(SetVariableBits("FLAGS","GLOBAL",6))", "FLAGS", 6},
        {R"(StorePointInVariable("GLOBAL","SPOT",[3.5]))", "SPOT", 196613},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(RunOnHost(*onHost, c.statement), -1);
        EXPECT_GE(Carry(), 1);
        ProcessBoth();
        EXPECT_EQ(m_host.Global(c.name), c.value);
        EXPECT_EQ(m_client.Global(c.name), c.value);
    }

    // The creature's own variable reaches its copy through the shared reference.
    EXPECT_EQ(RunOnHost(*onHost, R"(SetVariable("SEEN","LOCALS",4,0,0))"), -1);
    Carry();
    ProcessBoth();
    // Fatal on purpose, because the next line dereferences the record.
    ASSERT_NE(onClient->m_localVariables->Find("SEEN"), nullptr);
    EXPECT_EQ(onClient->m_localVariables->Find("SEEN")->m_nValue, 4);
    EXPECT_EQ(onHost->m_localVariables->Find("SEEN")->m_nValue, 4);
}

TEST_F(VariableActionsTwoMachinesTest, TheGuardedCounterStaysOnTheMachineThatRanIt) {
    CGameSprite* onHost = SharedCreature().first;
    EXPECT_EQ(RunOnHost(*onHost, R"(MoveVariable("SEEN","GLOBAL","VISITS","GLOBAL",2))"), -1);
    EXPECT_EQ(m_host.Global("VISITS"), 2);
    EXPECT_EQ(m_host.Global("SEEN"), 1);
    // Nothing may be queued for the client. Both machines still process afterwards, so a message
    // waiting in a router would show up in the checks below.
    EXPECT_EQ(Carry(), 0);
    ProcessBoth();
    EXPECT_EQ(m_client.Global("VISITS"), std::nullopt);
    EXPECT_EQ(m_client.Global("SEEN"), std::nullopt);
}

}  // namespace
