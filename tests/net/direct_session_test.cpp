// Sessions between processes over real ENet peers on 127.0.0.1: a host and its clients each run the
// packet layer in a driver process with its own script state; the C peer speaks the wire format
// itself and its capture is read by the independent decoder.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "net/free_port.h"
#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "support/test_paths.h"

namespace {

// Runs a host and its clients as separate driver processes on the loopback address and judges them
// by the lines they print. The fixture starts the children, remembers the port the host took and
// hands back their output; the tests wait for one line before starting the next process, because
// ids follow the order of joining. Where raw packets matter, a probe takes the place of a client
// or the host and writes a capture, which a Python decoder turns into text lines to search. A host
// has to be up before the client address is built, since that address uses the remembered port.
const std::string kSessionDriver = test::BinaryDir() + "/tests/net/session_driver";
const std::string kProbe = test::BinaryDir() + "/tests/net/session_probe";
const std::string kDecoder = test::SourceDir() + "/tests/net/decode_session_capture.py";

class DirectSessionTest : public ::testing::Test {
protected:
    // A failed start is recorded without ending the test, and the child is still returned, so the
    // caller's next wait for output is what stops it.
    std::unique_ptr<test::ChildProcess> Start(const std::string& program, const std::vector<std::string>& args) {
        auto child = std::make_unique<test::ChildProcess>();
        EXPECT_TRUE(child->Start(program, args, m_folder.path(), {}));
        return child;
    }
    // A host on a port, or on a free one when port is 0 (tried again when another process took it).
    std::unique_ptr<test::ChildProcess> StartHost(int port, std::vector<std::string> options = {}) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Picked anew on each attempt, since another process can take a free port between the
            // query and the host's bind. The member keeps the last choice for the client address
            // and the probe's arguments.
            m_nPort = port ? port : test::FreeUdpPort();
            std::vector<std::string> args = {"host", std::to_string(m_nPort)};
            args.insert(args.end(), options.begin(), options.end());
            auto host = Start(kSessionDriver, args);
            // Returning only after this line means a client started next finds a host that is
            // already listening.
            if (host->WaitForOutput("@ HOSTING", test::kWaitMs)) return host;
            // With a given port a further attempt would ask for the same one, so the first failure
            // is final. The null result is why callers assert on the host before using it.
            if (port) {
                ADD_FAILURE() << "the host could not start on port " << port << ":\n" << host->Output();
                return nullptr;
            }
        }
        ADD_FAILURE() << "no port could be hosted";
        return nullptr;
    }
    std::unique_ptr<test::ChildProcess> StartClient(const std::string& address, const std::string& name,
                                                    std::vector<std::string> options = {}) {
        std::vector<std::string> args = {"join", address, name};
        args.insert(args.end(), options.begin(), options.end());
        return Start(kSessionDriver, args);
    }
    std::string Loopback() const { return "127.0.0.1:" + std::to_string(m_nPort); }
    // Ends a driver the orderly way and answers its whole output.
    static std::string Stop(test::ChildProcess& child) {
        // The output is read after the exit, so callers can also check that a text was never
        // printed. An exit code other than 0 fails the test but still yields the output.
        child.Signal(SIGTERM);
        EXPECT_EQ(child.Wait(test::kWaitMs), 0) << child.Output();
        return child.Output();
    }
    // The decoder's lines for a capture; empty when it found a fault (its output is then shown).
    std::string Decode(const std::string& capture, const std::vector<std::string>& args) {
        // Arguments are quoted because passwords such as "amber gate" contain a space and would
        // otherwise split in two.
        std::string command = "python3 " + test::Quote(kDecoder) + " " + test::Quote(capture);
        for (const std::string& a : args) command += " " + test::Quote(a);
        std::string output;
        // Error output is merged in so that a failed decode shows its reason in the test's
        // message.
        const int status = test::RunCommand(command + " 2>&1", output);
        EXPECT_EQ(status, 0) << output;
        return output;
    }

    test::TempDir m_folder;
    int m_nPort = 0;
};

TEST_F(DirectSessionTest, SessionFormsAndRelaysData) {
    auto host = StartHost(0);
    ASSERT_TRUE(host);
    auto wren = StartClient(Loopback(), "Wren");
    // Wren must hold id 2 before Tamsin starts, or the two could join in either order and the ids
    // expected below would swap.
    ASSERT_TRUE(wren->WaitForOutput("@ PLAYER 2", test::kWaitMs)) << wren->Output();
    auto tamsin = StartClient(Loopback(), "Tamsin", {"--send-when", "3", "2", "hello-wren"});
    ASSERT_TRUE(tamsin->WaitForOutput("@ PLAYER 3", test::kWaitMs)) << tamsin->Output();
    EXPECT_TRUE(host->WaitForOutput("@ TABLE 1:Host 2:Wren 3:Tamsin", test::kWaitMs)) << host->Output();
    EXPECT_TRUE(wren->WaitForOutput("@ TABLE 1:Host 2:Wren 3:Tamsin", test::kWaitMs)) << wren->Output();
    EXPECT_TRUE(wren->WaitForOutput("@ DATA 3 2 hello-wren", test::kWaitMs)) << wren->Output();

    // The leaver's destroy packets go through the host to the one who stays.
    const std::string left = Stop(*wren);
    // Matched letter for letter against the driver's output, spelling included.
    EXPECT_NE(left.find("Send player destory packet"), std::string::npos);
    EXPECT_TRUE(host->WaitForOutput("@ TABLE 1:Host 3:Tamsin\n", test::kWaitMs)) << host->Output();
    EXPECT_TRUE(tamsin->WaitForOutput("@ TABLE 1:Host 3:Tamsin\n", test::kWaitMs)) << tamsin->Output();
    // The host's close ends the session for the client.
    Stop(*host);
    EXPECT_TRUE(tamsin->WaitForOutput("@ LOST", test::kWaitMs)) << tamsin->Output();
    // No signal is sent here: the client has to end by itself once the session is lost.
    EXPECT_EQ(tamsin->Wait(test::kWaitMs), 0);
}

TEST_F(DirectSessionTest, ClosedJoiningRefusesANewcomerAndKeepsTheOthers) {
    auto host = StartHost(0, {"--close-joining-at", "2"});
    ASSERT_TRUE(host);
    auto wren = StartClient(Loopback(), "Wren");
    ASSERT_TRUE(wren->WaitForOutput("@ PLAYER 2", test::kWaitMs)) << wren->Output();
    // The newcomer may start only after this line; earlier it could still be let in.
    ASSERT_TRUE(host->WaitForOutput("@ JOINING CLOSED", test::kWaitMs)) << host->Output();
    auto late = StartClient(Loopback(), "Tamsin");
    EXPECT_TRUE(late->WaitForOutput("@ RESULT -4", test::kWaitMs)) << late->Output();
    EXPECT_EQ(late->Wait(test::kWaitMs), 0);
    // Wren is still in the session: its leave reaches the host.
    Stop(*wren);
    // The line break matters: without it the text would also match the earlier table "1:Host
    // 2:Wren".
    EXPECT_TRUE(host->WaitForOutput("@ TABLE 1:Host\n", test::kWaitMs)) << host->Output();
    EXPECT_EQ(host->Output().find("Tamsin"), std::string::npos);
}

TEST_F(DirectSessionTest, WrongPasswordIsRefused) {
    auto host = StartHost(0, {"--password", "amber gate"});
    ASSERT_TRUE(host);
    auto wrong = StartClient(Loopback(), "Wren", {"--password", "slate gate"});
    EXPECT_TRUE(wrong->WaitForOutput("@ RESULT -7", test::kWaitMs)) << wrong->Output();
    auto right = StartClient(Loopback(), "Tamsin", {"--password", "amber gate"});
    // Id 2 also shows that the refused client used up no id.
    EXPECT_TRUE(right->WaitForOutput("@ PLAYER 2", test::kWaitMs)) << right->Output();
    EXPECT_TRUE(host->WaitForOutput("@ TABLE 1:Host 2:Tamsin", test::kWaitMs)) << host->Output();
}

// The client's join request as a host of our own captures it: the proof answers the nonce, and the
// password is nowhere in it.
TEST_F(DirectSessionTest, JoinRequestCarriesAProofNotThePassword) {
    // 64 hex digits, so 32 bytes. The same value goes to the probe and to the decoder, which needs
    // it along with the password to judge the proof.
    const std::string nonce = "00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0";
    const std::string capture = m_folder / "join.cap";
    std::unique_ptr<test::ChildProcess> probe;
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_nPort = test::FreeUdpPort();
        probe = Start(kProbe, {"capture-host", std::to_string(m_nPort), capture, nonce});
        if (probe->WaitForOutput("@ LISTENING", test::kWaitMs)) break;
    }
    auto client = StartClient(Loopback(), "Wren", {"--password", "amber gate"});
    ASSERT_TRUE(probe->WaitForOutput("@ STATUS 0", test::kWaitMs)) << probe->Output();
    // Even with a password given, the client ends with -7, the result a wrong password gives, as
    // the probe seats nobody.
    EXPECT_TRUE(client->WaitForOutput("@ RESULT -7", test::kWaitMs)) << client->Output();
    const std::string decoded = Decode(capture, {"--from", "client", "--password", "amber gate", "--nonce", nonce});
    EXPECT_NE(decoded.find("JOIN_REQUEST 1 127.0.0.1:" + std::to_string(m_nPort) + " proof-ok"), std::string::npos) << decoded;
}

TEST_F(DirectSessionTest, CraftedPacketsBeforeJoiningChangeNothing) {
    auto host = StartHost(0, {"--password", "amber gate"});
    ASSERT_TRUE(host);
    const std::string capture = m_folder / "password.cap";
    auto probe = Start(kProbe, {"password", std::to_string(m_nPort), capture});
    ASSERT_TRUE(probe->WaitForOutput("@ STATUS", test::kWaitMs)) << probe->Output();
    EXPECT_EQ(probe->Wait(test::kWaitMs), 0) << probe->Output();
    EXPECT_NE(probe->Output().find("@ REFUSED 3\n@ DISCONNECTED"), std::string::npos) << probe->Output();
    const std::string decoded = Decode(capture, {"--from", "host", "--password", "amber gate"});
    EXPECT_NE(decoded.find("METADATA 1 "), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("PLAYER 1 Host  1"), std::string::npos) << decoded;
    // The leading line break ties the match to the start of a line; a bare "DATA " would also be
    // found inside "METADATA ".
    EXPECT_EQ(decoded.find("\nDATA "), std::string::npos) << decoded;
    // A genuine joiner afterwards gets id 2: nothing the probe sent took a record.
    auto wren = StartClient(Loopback(), "Wren", {"--password", "amber gate"});
    EXPECT_TRUE(wren->WaitForOutput("@ PLAYER 2", test::kWaitMs)) << wren->Output();
    const std::string out = Stop(*host);
    EXPECT_EQ(out.find("Usurper"), std::string::npos);
    EXPECT_EQ(out.find("@ DATA"), std::string::npos);
}

TEST_F(DirectSessionTest, CraftedPacketsOfAMemberChangeNoRecordAndAreNotRelayed) {
    auto host = StartHost(0);
    ASSERT_TRUE(host);
    auto wren = StartClient(Loopback(), "Wren");
    ASSERT_TRUE(wren->WaitForOutput("@ PLAYER 2", test::kWaitMs)) << wren->Output();
    const std::string capture = m_folder / "member.cap";
    auto probe = Start(kProbe, {"member", std::to_string(m_nPort), capture});
    ASSERT_TRUE(probe->WaitForOutput("@ STATUS", test::kWaitMs)) << probe->Output();
    EXPECT_NE(probe->Output().find("@ DONE 3"), std::string::npos) << probe->Output();
    EXPECT_TRUE(wren->WaitForOutput("@ DATA 3 2 probe-to-wren", test::kWaitMs)) << wren->Output();
    EXPECT_TRUE(host->WaitForOutput("@ DATA 3 1 probe-to-host", test::kWaitMs)) << host->Output();
    // The list the last update brought is the host's table: Wren kept, the probe not the host.
    const std::string decoded = Decode(capture, {"--from", "host"});
    // Earlier updates list older tables, so only the text from the last acknowledgement onward
    // counts.
    const size_t last = decoded.rfind("UPDATE_ACK 3");
    ASSERT_NE(last, std::string::npos) << decoded;
    const std::string after = decoded.substr(last);
    // Searched as one unbroken run, so an added, missing or reordered player fails it. The closing
    // 1 or 0 tells the host from the others.
    EXPECT_NE(after.find("PLAYER 1 Host  1\nPLAYER 2 Wren  0\nPLAYER 3 Probe  0\nMETADATA 3 "), std::string::npos) << decoded;
    const std::string hostOut = Stop(*host);
    const std::string wrenOut = Stop(*wren);
    // Both outputs are searched: the host's shows what it took in, Wren's what was passed on.
    for (const std::string* out : {&hostOut, &wrenOut}) {
        EXPECT_EQ(out->find("spoof"), std::string::npos) << *out;
        EXPECT_EQ(out->find("Usurper"), std::string::npos) << *out;
    }
    EXPECT_NE(hostOut.find("@ TABLE 1:Host 2:Wren 3:Probe"), std::string::npos) << hostOut;
}

TEST_F(DirectSessionTest, SeventhJoinIsRefused) {
    auto host = StartHost(0);
    ASSERT_TRUE(host);
    const std::string capture = m_folder / "crowd.cap";
    auto probe = Start(kProbe, {"crowd", std::to_string(m_nPort), capture});
    ASSERT_TRUE(probe->WaitForOutput("@ STATUS", test::kWaitMs)) << probe->Output();
    // The host is player 1 and five accepted peers take ids 2 to 6, which makes six; the sixth
    // peer would be the seventh player.
    EXPECT_NE(probe->Output().find("@ ACCEPTED 5\n@ REFUSED 6\n@ STATUS 0"), std::string::npos) << probe->Output();
    // The peers appear with empty names after their ids, and the line break rules out a seventh
    // entry.
    EXPECT_TRUE(host->WaitForOutput("@ TABLE 1:Host 2: 3: 4: 5: 6:\n", test::kWaitMs)) << host->Output();
    const std::string decoded = Decode(capture, {"--from", "host"});
    EXPECT_EQ(decoded.find("ACCEPTED 0"), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("REFUSED"), std::string::npos) << decoded;
}

// On the fixed ports these take one resource lock, so parallel runs do not collide.
class FixedPortTest : public DirectSessionTest {};

TEST_F(FixedPortTest, AddressWithoutPortReachesTheDefaultPort) {
    auto host = StartHost(47630);
    ASSERT_TRUE(host);
    // The address is written out because Loopback would append the port, and the client must
    // supply 47630 itself.
    auto wren = StartClient("127.0.0.1", "Wren");
    EXPECT_TRUE(wren->WaitForOutput("@ PLAYER 2", test::kWaitMs)) << wren->Output();
}

// 5000 differs from the default 47630, so joining here proves that the port in the address was
// used.
TEST_F(FixedPortTest, AddressWithPortReachesThatPort) {
    auto host = StartHost(5000);
    ASSERT_TRUE(host);
    auto wren = StartClient("127.0.0.1:5000", "Wren");
    EXPECT_TRUE(wren->WaitForOutput("@ PLAYER 2", test::kWaitMs)) << wren->Output();
}

}  // namespace
