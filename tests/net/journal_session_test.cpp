// The journal kept equal between real ENet peers on 127.0.0.1: this process hosts with its game;
// the other machine is a network driver with a game of its own (--world), which reports its
// journal whenever it changes. The host takes the default port, so the suite holds the fixed-port
// lock.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/process_runner.h"
#include "game/game_fixture.h"
#include "game/progress/quest_log.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "net/network_ui_fixture.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace journal_session_test {

const std::string kJournalDriver = test::BinaryDir() + "/tests/net/network_driver";

class FixedPortJournalSession : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ASSERT_TRUE(test::LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua"));
        Start();
        Game().m_bGameInProgress = 1;
        m_app->GetStringTable().GetOverrides().Load();
        ASSERT_TRUE(test::HostOnDefaultPort(Network()));
        // The host lists its own player as the lobby does; Wren asks to be listed itself.
        Game().m_multiplayerSettings.SetPlayerListed(Network().m_nOwnPlayerId, true, false);
    }
    void TearDown() override {
        if (m_other) {
            m_other->Signal(SIGTERM);
            m_other->Wait(test::kWaitMs);
        }
        if (m_app) {
            m_app->GetMessageRouter().DeleteQueuedMessages();
            Network().CloseSession();
        }
        GameTest::TearDown();
    }
    bool JoinWren() {
        m_commands = m_folder.path() + "/wren.cmd";
        std::ofstream(m_commands).flush();
        m_other = std::make_unique<test::ChildProcess>();
        if (!m_other->Start(kJournalDriver, {"join", "127.0.0.1", "Wren", "--world", "--commands", m_commands},
                            m_folder.path(), {}))
            return false;
        return Sees("@ JOURNAL\n") && Sees("@ WORLD 1") && Until([this] { return Network().m_playerConnected[1] != 0; });
    }
    void Tell(const std::string& line) { std::ofstream(m_commands, std::ios::app) << line << "\n"; }
    template <typename Condition>
    bool Until(Condition done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            Network().Update();
            Network().ConnectPendingPlayers();
            m_app->GetMessageRouter().ProcessMessages();
            if (done()) return true;
            m_other->WaitForOutput("\n@ never", 2);
        }
        return false;
    }
    bool Sees(const std::string& text) {
        return Until([&] { return m_other->Output().find(text) != std::string::npos; });
    }
    // Wren's last journal report.
    std::string WrenJournal() {
        const std::string out = m_other->Output();
        const size_t at = out.rfind("@ JOURNAL");
        return at == std::string::npos ? "" : out.substr(at + 2, out.find('\n', at) - at - 2);
    }
    // The host's journal as the driver reports its own.
    std::string HostJournal() {
        std::string journal = "JOURNAL";
        for (int c = 0; c < CQuestLog::kChapters; ++c)
            for (CPointerList::Position p = Game().m_questLog.GetChapter(c).GetHeadPosition(); p != nullptr;) {
                const auto* e = static_cast<const CQuestEntry*>(Game().m_questLog.GetChapter(c).GetNext(p));
                journal += " " + std::to_string(c) + ":" + std::to_string(int32_t(e->m_nText)) + "/" +
                           std::to_string(e->m_nKind);
            }
        return journal;
    }
    size_t Reports(const std::string& journal) {
        size_t count = 0;
        const std::string out = m_other->Output(), line = "@ " + journal + "\n";
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++count;
        return count;
    }

    test::TempDir m_folder;
    std::string m_commands;
    std::unique_ptr<test::ChildProcess> m_other;
};

// A client's note reaches the host, which names it and announces it back; the client's done-mark
// is its own at once and the host's after the request; a note of the host's reaches the client.
// Each change shows once on each machine: nothing comes back as an echo. A client's biography
// change is the host's first and the client's only once the host's announcement comes back.
TEST_F(FixedPortJournalSession, NotesDoneMarksAndBiographiesReachEveryMachineOnceWithoutAnEcho) {
    ASSERT_TRUE(JoinWren()) << m_other->Output();

    Tell("note 1 Ask the clerk about the ledger.");
    ASSERT_TRUE(Until([this] { return Game().m_questLog.CountEntries() == 1; })) << m_other->Output();
    const auto* task = static_cast<const CQuestEntry*>(Game().m_questLog.GetChapter(0).GetHead());
    const int32_t reference = int32_t(task->m_nText);
    EXPECT_GE(reference, CStringOverrides::kFirstAddedReference);
    CTextString text;
    ASSERT_TRUE(m_app->GetStringTable().GetOverrides().Get(reference, text));
    EXPECT_STREQ(text.c_str(), "Ask the clerk about the ledger.");
    ASSERT_TRUE(Sees("@ " + HostJournal() + "\n")) << m_other->Output();

    Tell("done " + std::to_string(reference));
    ASSERT_TRUE(Until([&] { return task->m_nKind == 2; })) << m_other->Output();
    ASSERT_TRUE(Sees("@ " + HostJournal() + "\n")) << m_other->Output();

    ASSERT_TRUE(Game().m_questLog.AddUserEntry(CTextString("The host's own note."), -1, 0));
    const std::string both = HostJournal();
    ASSERT_TRUE(Sees("@ " + both + "\n")) << both << "\n" << m_other->Output();

    // A marker after everything: by then any echo would have arrived.
    Tell("note 4 Marker.");
    ASSERT_TRUE(Until([this] { return Game().m_questLog.CountEntries() == 3; })) << m_other->Output();
    ASSERT_TRUE(Sees("@ " + HostJournal() + "\n")) << m_other->Output();
    EXPECT_EQ(Reports(both), 1u) << m_other->Output();
    EXPECT_EQ(WrenJournal(), HostJournal());

    CGameSprite* member = NewCreature();
    Game().m_aPartyIds[2] = member->m_id;
    uint32_t& biographyReference = member->m_storedStats.m_soundSet[CCreatureBaseStats::kBiographyEntry];
    const std::string before = "@ BIO 2:" + std::to_string(int32_t(biographyReference)) + ":-\n";
    Tell("bio 2 Came in from the ford road.");
    ASSERT_TRUE(Until([&] { return biographyReference == CVelGame::kImportedBiography + 2; })) << m_other->Output();
    CTextString biography;
    ASSERT_TRUE(m_app->GetStringTable().GetOverrides().Get(int32_t(biographyReference), biography));
    EXPECT_STREQ(biography.c_str(), "Came in from the ford road.");
    const std::string after = "@ BIO 2:" + std::to_string(0xF0000F) + ":Came in from the ford road.\n";
    ASSERT_TRUE(Sees(after)) << m_other->Output();
    const std::string out = m_other->Output();
    ASSERT_NE(out.find(before), std::string::npos) << "unchanged until the host's announcement\n" << out;
    EXPECT_LT(out.find(before), out.find(after));
}

}  // namespace journal_session_test
