// Sessions of the network object between processes over real ENet peers on 127.0.0.1: a host and
// two clients, each the network object of an application with its own script state, driven by
// tests/net/network_driver through the steps the connection and lobby screens take. A hosted
// session always takes the default port, so these tests hold the fixed-port lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

const std::string kNetworkDriver = test::BinaryDir() + "/tests/net/network_driver";

std::string Cleared() {
    std::string text = "CLEARED ";
    for (int n = 1; n <= 6; ++n)
        text += "character " + std::to_string(n) + " false,player " + std::to_string(n) + " false" + (n < 6 ? "," : "\n");
    return text;
}

class FixedPortNetworkTest : public ::testing::Test {
protected:
    struct SPlayer {
        std::unique_ptr<test::ChildProcess> m_process;
        std::string m_commands;
        test::ChildProcess* operator->() const { return m_process.get(); }
        // Appends a command line to the driver's command file.
        void Tell(const std::string& line) const {
            std::ofstream(m_commands, std::ios::app) << line << "\n";
        }
        bool Sees(const std::string& text) const { return m_process->WaitForOutput("@ " + text, test::kWaitMs); }
    };

    SPlayer Start(const std::string& label, std::vector<std::string> args) {
        SPlayer player;
        player.m_commands = m_folder / (label + ".cmd");
        test::WriteFile(player.m_commands, "");
        args.push_back("--commands");
        args.push_back(player.m_commands);
        player.m_process = std::make_unique<test::ChildProcess>();
        EXPECT_TRUE(player.m_process->Start(kNetworkDriver, args, m_folder.path(), {}));
        return player;
    }
    // The host on the default port, tried again while another process of this machine holds it.
    SPlayer StartHost(std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"host"};
        args.insert(args.end(), options.begin(), options.end());
        for (int attempt = 0; attempt < 10; ++attempt) {
            SPlayer host = Start("host", args);
            if (host->WaitForOutput("@ CREATE 0 1", test::kWaitMs)) return host;
            EXPECT_EQ(host->Wait(test::kWaitMs), 3 << 8) << host->Output();
            if (host->Output().find("@ HOST FAILED") == std::string::npos) break;
            sleep(2);
        }
        ADD_FAILURE() << "the default port could not be hosted";
        return {};
    }
    SPlayer StartClient(const std::string& label, const std::string& names, std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"join", "127.0.0.1", names};
        args.insert(args.end(), options.begin(), options.end());
        return Start(label, args);
    }
    // Ends a driver the orderly way and answers its whole output.
    static std::string Quit(const SPlayer& player) {
        player.Tell("quit");
        EXPECT_EQ(player->Wait(test::kWaitMs), 0) << player->Output();
        return player->Output();
    }

    test::TempDir m_folder;
};

TEST_F(FixedPortNetworkTest, PlayersFillEverySidesSlotsTalkAndLeave) {
    SPlayer host = StartHost();
    ASSERT_TRUE(host.m_process);
    EXPECT_NE(host->Output().find("@ HOSTED name=Ashcrest Hall password=empty description=Evening at the hall flags=1 "
                                  "max_players=6 port=47630"),
              std::string::npos)
        << host->Output();
    SPlayer wren = StartClient("wren", "Wren");
    ASSERT_TRUE(wren.Sees("CREATE 0 2")) << wren->Output();
    EXPECT_NE(wren->Output().find("@ JOIN 5\n"), std::string::npos) << "pending first";
    // The name Wren is in use by then: the second client takes its next name.
    SPlayer tamsin = StartClient("tamsin", "Wren,Tamsin");
    ASSERT_TRUE(tamsin.Sees("CREATE 1\n@ CREATE 0 3")) << tamsin->Output();

    EXPECT_TRUE(host.Sees("SLOTS 1:Host*+ 2:Wren 3:Tamsin\n")) << host->Output();
    EXPECT_TRUE(wren.Sees("SLOTS 1:Host* 2:Wren+ 3:Tamsin\n")) << wren->Output();
    EXPECT_TRUE(tamsin.Sees("SLOTS 1:Host* 2:Wren 3:Tamsin+\n")) << tamsin->Output();
    EXPECT_TRUE(host.Sees("LIMIT 4")) << host->Output();

    // By name and to everybody, client to client through the host.
    tamsin.Tell("send Wren hello-wren");
    tamsin.Tell("broadcast hello-all");
    EXPECT_TRUE(wren.Sees("MESSAGE 2 3 T120 hello-wren\n@ MESSAGE 2 3 T120 hello-all")) << wren->Output();
    EXPECT_TRUE(host.Sees("MESSAGE 2 3 T120 hello-all")) << host->Output();
    EXPECT_EQ(host->Output().find("hello-wren"), std::string::npos);

    // What went to Wren last goes to the host once Wren has left: the host's own to itself,
    // Tamsin's from Tamsin.
    host.Tell("handover Wren from-host");
    tamsin.Tell("handover Wren from-tamsin");
    ASSERT_TRUE(wren.Sees("MESSAGE 0 1 C57 from-host")) << wren->Output();
    ASSERT_TRUE(wren.Sees("MESSAGE 2 3 C57 from-tamsin")) << wren->Output();
    wren.Tell("leave");
    EXPECT_TRUE(wren.Sees("LEAVE REQUESTED\n@ " + Cleared())) << wren->Output();
    EXPECT_TRUE(host.Sees("SLOTS 1:Host*+ 3:Tamsin\n")) << host->Output();
    EXPECT_TRUE(host.Sees("DEPARTED 2\n")) << host->Output();
    EXPECT_TRUE(host.Sees("MESSAGE 0 1 C57 from-host")) << host->Output();
    EXPECT_TRUE(host.Sees("MESSAGE 2 3 C57 from-tamsin")) << host->Output();
    EXPECT_TRUE(tamsin.Sees("SLOTS 1:Host* 3:Tamsin+\n")) << tamsin->Output();
    Quit(wren);

    // The host leaves: the client closes the session on its next frame.
    host.Tell("close");
    EXPECT_TRUE(host.Sees("ACTIVE 0\n@ " + Cleared())) << host->Output();
    EXPECT_TRUE(tamsin.Sees("ACTIVE 0\n@ LEAVE REQUESTED\n@ " + Cleared())) << tamsin->Output();
    Quit(host);
    Quit(tamsin);
}

TEST_F(FixedPortNetworkTest, APasswordSessionRefusesAWrongPasswordAndTakesTheRightOne) {
    SPlayer none = StartClient("none", "Wren", {"--no-select"});
    EXPECT_TRUE(none.Sees("JOIN 3\n")) << none->Output();
    SPlayer host = StartHost({"--password", "amber gate"});
    ASSERT_TRUE(host.m_process);
    EXPECT_NE(host->Output().find("password=set description=Evening at the hall flags=3 "), std::string::npos)
        << host->Output();
    // Frames of the host have followed the session list by now: its password mark stays.
    SPlayer wrong = StartClient("wrong", "Wren", {"--password", "slate gate"});
    EXPECT_TRUE(wrong.Sees("JOIN 5\n@ JOIN 4\n")) << wrong->Output();
    SPlayer right = StartClient("right", "Tamsin", {"--password", "amber gate"});
    EXPECT_TRUE(right.Sees("CREATE 0 2")) << right->Output();
    EXPECT_TRUE(host.Sees("SLOTS 1:Host*+ 2:Tamsin\n")) << host->Output();
    host.Tell("describe");
    EXPECT_TRUE(host.Sees("SESSION name=Ashcrest Hall password=set description=Evening at the hall flags=3 "
                          "max_players=6 port=47630 players=2"))
        << host->Output();
    const std::string wrongOut = Quit(wrong);
    EXPECT_EQ(wrongOut.find("CREATE"), std::string::npos) << wrongOut;
    Quit(none);
    Quit(right);
    Quit(host);
}

}  // namespace
