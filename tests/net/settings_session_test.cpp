// The session's settings between processes over real ENet peers on 127.0.0.1: a host and two
// clients, each a network driver with a game (--world) that lists itself the way the lobby does and
// reports its settings, chat and refusals. Nobody's player list or permissions are written by hand:
// a client is listed by the host's settings block, its requests go through the host, and the host's
// block reaches everybody. A hosted session takes the default port, so these tests hold the
// fixed-port lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace settings_session_test {

const std::string kSettingsDriver = test::BinaryDir() + "/tests/net/network_driver";

class FixedPortSettingsSession : public ::testing::Test {
protected:
    struct SPlayer {
        std::unique_ptr<test::ChildProcess> m_process;
        std::string m_commands;
        test::ChildProcess* operator->() const { return m_process.get(); }
        void Tell(const std::string& line) const { std::ofstream(m_commands, std::ios::app) << line << "\n"; }
        bool Sees(const std::string& text) const { return m_process->WaitForOutput("@ " + text, test::kWaitMs); }
        bool Logs(const std::string& text) const { return m_process->WaitForOutput(text, test::kWaitMs); }
        // The player's last report of the kind, from "@ KIND " to the line's end.
        std::string Last(const std::string& kind) const {
            const std::string out = m_process->Output();
            const size_t at = out.rfind("@ " + kind + " ");
            return at == std::string::npos ? "" : out.substr(at, out.find('\n', at) - at);
        }
        // Until the output after the offset shows the text.
        bool SeesAfter(size_t from, const std::string& text) const {
            for (int tries = 0; tries < test::kWaitMs / 10; ++tries) {
                if (m_process->Output().find("@ " + text, from) != std::string::npos) return true;
                m_process->WaitForOutput("\n@ never", 10);
            }
            return false;
        }
        // Until the last settings report shows every one of the fields.
        bool SettingsShow(std::initializer_list<std::string> fields) const {
            for (int tries = 0; tries < test::kWaitMs / 10; ++tries) {
                const std::string last = Last("SETTINGS");
                bool all = !last.empty();
                for (const std::string& field : fields) all = all && last.find(field) != std::string::npos;
                if (all) return true;
                m_process->WaitForOutput("\n@ never", 10);
            }
            return false;
        }
    };

    void TearDown() override {
        for (SPlayer* player : {&m_host, &m_wren, &m_tamsin})
            if (player->m_process) {
                player->Tell("quit");
                player->m_process->Wait(test::kWaitMs);
            }
    }
    SPlayer Start(const std::string& label, std::vector<std::string> args) {
        SPlayer player;
        player.m_commands = m_folder / (label + ".cmd");
        test::WriteFile(player.m_commands, "");
        args.push_back("--commands");
        args.push_back(player.m_commands);
        player.m_process = std::make_unique<test::ChildProcess>();
        EXPECT_TRUE(player.m_process->Start(kSettingsDriver, args, m_folder.path(), {}));
        return player;
    }
    // The host with a game on the default port, tried again while another process holds it.
    bool StartHost() {
        for (int attempt = 0; attempt < 10; ++attempt) {
            m_host = Start("host", {"host", "--world"});
            if (m_host->WaitForOutput("@ CREATE 0 1\n@ WORLD 0", test::kWaitMs)) return true;
            m_host->Wait(test::kWaitMs);
            if (m_host->Output().find("@ HOST FAILED") == std::string::npos) break;
            sleep(2);
        }
        m_host.m_process.reset();
        return false;
    }
    SPlayer StartClient(const std::string& name, std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"join", "127.0.0.1", name, "--world"};
        args.insert(args.end(), options.begin(), options.end());
        return Start(name, args);
    }

    test::TempDir m_folder;
    SPlayer m_host, m_wren, m_tamsin;
};

// Listed only by the host's block, and only then taking engine messages; requests checked by the
// host against the sender's permissions and control; chat private by name, public otherwise, in
// the sender's slot colour on every receiver.
TEST_F(FixedPortSettingsSession, PlayersAreListedByTheHostAndChangeSettingsOnlyThroughIt) {
    ASSERT_TRUE(StartHost());
    m_wren = StartClient("Wren", {"--no-list"});
    ASSERT_TRUE(m_wren.Sees("CREATE 0 2")) << m_wren->Output();
    ASSERT_TRUE(m_host.Sees("SLOTS 1:Host*+ 2:Wren\n")) << m_host->Output();
    // Sent before Wren is listed: dropped there. The reliable channel keeps the order, so it
    // arrives before the block that lists Wren.
    m_host.Tell("setglobal QF_SIGNAL 5");
    ASSERT_TRUE(m_host.Sees("SENT setglobal QF_SIGNAL 5")) << m_host->Output();
    m_wren.Tell("list");
    ASSERT_TRUE(m_wren.Sees("WORLD 1")) << m_wren->Output();
    EXPECT_TRUE(m_host.SettingsShow({"list 1,2,0,0,0,0 "})) << m_host->Output();
    m_wren.Tell("global QF_SIGNAL");
    ASSERT_TRUE(m_wren.Sees("GLOBAL QF_SIGNAL -")) << m_wren->Output();
    m_host.Tell("setglobal QF_SIGNAL 6");
    ASSERT_TRUE(m_host.Sees("SENT setglobal QF_SIGNAL 6")) << m_host->Output();
    bool arrived = false;
    for (int tries = 0; tries < 50 && !arrived; ++tries) {
        const size_t from = m_wren->Output().size();
        m_wren.Tell("global QF_SIGNAL");
        ASSERT_TRUE(m_wren.SeesAfter(from, "GLOBAL QF_SIGNAL")) << m_wren->Output();
        arrived = m_wren->Output().find("@ GLOBAL QF_SIGNAL 6", from) != std::string::npos;
    }
    EXPECT_TRUE(arrived) << m_wren->Output();

    m_tamsin = StartClient("Tamsin");
    ASSERT_TRUE(m_tamsin.Sees("WORLD 2")) << m_tamsin->Output();
    for (const SPlayer* p : {&m_host, &m_wren, &m_tamsin})
        EXPECT_TRUE(p->SettingsShow({"list 1,2,3,0,0,0 perm 11111111/00000001/00000001/"})) << (*p)->Output();

    // Tamsin may not change Wren's permissions: refused by the host, changed nowhere. Then the
    // host itself makes Wren a leader, and every machine shows it.
    m_tamsin.Tell("permit Wren 4 1");
    ASSERT_TRUE(m_host.Logs("Mp from slot 2: no permission 6; ignored")) << m_host->Output();
    m_host.Tell("permit Wren 6 1");
    for (const SPlayer* p : {&m_host, &m_wren, &m_tamsin})
        EXPECT_TRUE(p->SettingsShow({"perm 11111111/11111111/00000001/"})) << (*p)->Output();
    for (const SPlayer* p : {&m_host, &m_wren, &m_tamsin})
        EXPECT_EQ((*p)->Output().find("/00001001/00000001/00000001/00000001/00000001/00000001 "), std::string::npos)
            << "Wren's permission 4 alone, anywhere\n" << (*p)->Output();
    // Wren, a leader now, gives Tamsin permission 4 through the host.
    m_wren.Tell("permit Tamsin 4 1");
    for (const SPlayer* p : {&m_host, &m_wren, &m_tamsin})
        EXPECT_TRUE(p->SettingsShow({"perm 11111111/11111111/00001001/"})) << (*p)->Output();

    // The host gives character slot 1 to Wren: Tamsin's ready flag for it is ignored there, Wren's
    // reaches everybody.
    m_host.Tell("owner 1 Wren");
    for (const SPlayer* p : {&m_host, &m_wren, &m_tamsin})
        EXPECT_TRUE(p->SettingsShow({" owners 0,2,0,0,0,0 "})) << (*p)->Output();
    m_tamsin.Tell("ready 1 1");
    ASSERT_TRUE(m_host.Logs("Mr from slot 2: the character is not the sender's; ignored")) << m_host->Output();
    EXPECT_TRUE(m_host.SettingsShow({" ready 000000 "})) << m_host->Output();
    EXPECT_TRUE(m_wren.SettingsShow({" ready 000000 "})) << m_wren->Output();
    m_wren.Tell("ready 1 1");
    for (const SPlayer* p : {&m_host, &m_wren, &m_tamsin})
        EXPECT_TRUE(p->SettingsShow({" ready 010000 "})) << (*p)->Output();

    // A private line reaches the host alone; a public one everybody, in Tamsin's slot colour.
    m_wren.Tell("chat Host: the ford is up");
    ASSERT_TRUE(m_host.Sees("CHAT ^0xFFFFFFFF^0xFFFFFFFF[Wren->Host]^-:^-  the ford is up")) << m_host->Output();
    EXPECT_TRUE(m_wren.Sees("CHAT ^0xFFFFFFFF^0xFFFFFFFF[Wren->Host]^-:^-  the ford is up")) << m_wren->Output();
    m_tamsin.Tell("chat rope: bring it");
    const std::string line = "^0xFF7aFFa3Tamsin:^- rope: bring it";
    for (const SPlayer* p : {&m_host, &m_wren, &m_tamsin}) EXPECT_TRUE(p->Logs(line)) << (*p)->Output();
    EXPECT_EQ(m_tamsin->Output().find("[Wren->Host]"), std::string::npos) << m_tamsin->Output();

    // Tamsin may not remove a player; Wren may, through the host.
    m_tamsin.Tell("kick Wren");
    ASSERT_TRUE(m_host.Logs("KR from slot 2: no permission 6; ignored")) << m_host->Output();
    m_wren.Tell("kick Tamsin");
    ASSERT_TRUE(m_tamsin.Sees("ACTIVE 0")) << m_tamsin->Output();
    EXPECT_TRUE(m_host.Sees("SLOTS 1:Host*+ 2:Wren\n")) << m_host->Output();
    EXPECT_TRUE(m_host.SettingsShow({"list 1,2,0,0,0,0 "})) << m_host->Output();
}

// The host takes the characters of a client that leaves and tells the other client, whose copy
// then names the host as their owner.
TEST_F(FixedPortSettingsSession, ALeavingClientsCharactersPassToTheHostOnEveryMachine) {
    ASSERT_TRUE(StartHost());
    m_wren = StartClient("Wren");
    ASSERT_TRUE(m_wren.Sees("WORLD 1")) << m_wren->Output();
    m_tamsin = StartClient("Tamsin");
    ASSERT_TRUE(m_tamsin.Sees("WORLD 2")) << m_tamsin->Output();
    m_host.Tell("owner 2 Wren");
    m_host.Tell("owner 4 Wren");
    m_host.Tell("owner 5 Tamsin");
    ASSERT_TRUE(m_tamsin.SettingsShow({" owners 0,0,2,0,2,3 "})) << m_tamsin->Output();
    m_wren.Tell("leave");
    ASSERT_TRUE(m_host.Sees("SLOTS 1:Host*+ 3:Tamsin\n")) << m_host->Output();
    EXPECT_TRUE(m_host.SettingsShow({"list 1,0,3,0,0,0 ", " owners 0,0,1,0,1,3 "})) << m_host->Output();
    EXPECT_TRUE(m_tamsin.SettingsShow({"list 1,0,3,0,0,0 ", " owners 0,0,1,0,1,3 "})) << m_tamsin->Output();
}

// A joining client of another frame rate or version leaves the session with both values as its
// reason; one alike stays.
TEST_F(FixedPortSettingsSession, AClientOfAnotherFrameRateOrVersionIsRefusedWithBothValues) {
    ASSERT_TRUE(StartHost());
    m_wren = StartClient("Wren", {"--frame-rate", "60"});
    ASSERT_TRUE(m_wren.Sees("REFUSED 3 60 30")) << m_wren->Output();
    EXPECT_TRUE(m_wren.Sees("ACTIVE 0")) << m_wren->Output();
    EXPECT_EQ(m_wren->Output().find("@ WORLD"), std::string::npos) << m_wren->Output();

    // The host's own check passes Tamsin; a check of another version, as a host of another build
    // sends it (3, "v9.9.4", no special game, 30 frames, no game flag), does not.
    m_tamsin = StartClient("Tamsin");
    ASSERT_TRUE(m_tamsin.Sees("WORLD")) << m_tamsin->Output();
    m_host.Tell("packet Tamsin Vs 030676392e392e34001e00000000");
    ASSERT_TRUE(m_tamsin.Sees("REFUSED 1 v3.1.3 v9.9.4")) << m_tamsin->Output();
    EXPECT_TRUE(m_tamsin.Sees("ACTIVE 0")) << m_tamsin->Output();
}

}  // namespace settings_session_test
