/*
 * Gives the network tests an application that logs callbacks as text, plus helpers that build
 * players, packets and drawing files. Network callbacks append strings to one list in call order,
 * and a test drains that list to compare it with what it expects. Setup creates the script state
 * before the application, and teardown goes the other way round.
 */
#include "net/network_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "messages/message_router.h"
#include "net/network_ui_fixture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "writers/sample_area.h"

namespace test {

namespace {

char g_name[] = "velmora";
char* g_argv[] = {g_name, nullptr};

}  // namespace

CRecordingApp::CRecordingApp() : CHollin(1, g_argv) {}

// The three references are outputs: the caller's texts are overwritten here.
void CRecordingApp::OnPlayerSlotsCleared(CTextString& first, CTextString& second, CTextString& third) {
    m_notices.push_back("slots cleared");
    first = "first";
    second = m_sKickText.c_str();
    third = "third";
}

void CRecordingApp::OnPlayerAdded(int32_t playerId, const CTextString& name) {
    m_notices.push_back("added " + std::to_string(playerId) + " " + name.c_str());
}

void CRecordingApp::OnPlayerConnected(int32_t playerId) { m_notices.push_back("connected " + std::to_string(playerId)); }

void CRecordingApp::OnPlayerRemoved(int32_t playerId, const CTextString& name) {
    m_notices.push_back("removed " + std::to_string(playerId) + " " + name.c_str());
}

bool CRecordingApp::IsHandOverMessage(std::span<const uint8_t> packet) { return CMessageRouter::IsHandOverMessage(packet); }

// Swapping with an empty list clears the log, so a second call at once returns nothing.
std::vector<std::string> CRecordingApp::Take() {
    std::vector<std::string> notices;
    notices.swap(m_notices);
    return notices;
}

void NetworkTest::SetUp() {
    L = CreateScriptState();
    ASSERT_TRUE(LoadNetworkUiFixture(L, test::SourceDir() + "/tests/net/network_ui_fixture.lua"));
    m_app = std::make_unique<CRecordingApp>();
}

// This also runs when the assertion in SetUp fails; m_app is then still null and reset does
// nothing.
void NetworkTest::TearDown() {
    m_app.reset();
    lua_close(L);
    g_pScriptState = nullptr;
}

void NetworkTest::Seat(CMultiplayerNetwork& network, const std::vector<std::pair<int32_t, const char*>>& players,
                       int32_t ownId, bool connected) {
    network.m_bSessionActive = 1;
    network.m_nOwnPlayerId = ownId;
    // With players 1 and 2, ownId 1 gives 1 and ownId 2 gives 0; an empty list gives 0.
    network.m_bHosting = !players.empty() && players.front().first == ownId ? 1 : 0;
    bool first = true;
    for (const auto& [id, name] : players) {
        network.AddPlayer(id, name, first, connected);
        first = false;
    }
}

std::vector<uint8_t> EngineBytes(uint8_t major, uint8_t minor, const std::string& text) {
    std::vector<uint8_t> bytes{0xFF, major, minor};
    // Copies by length with no terminator, so zero bytes inside the text survive: a three-byte
    // text makes six bytes.
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

std::vector<uint8_t> HandOverBytes(const std::string& text) { return EngineBytes('C', 57, text); }

bool InstallDrawingFiles(const std::string& folder) {
    const std::string override = folder + "/override/";
    std::error_code error;
    std::filesystem::create_directories(override, error);
    // If the source folder can't be opened, error is set and the loop runs zero times; the return
    // below then yields false before writing the sample files.
    for (const auto& entry : std::filesystem::directory_iterator(SourcePath("/sample/override"), error))
        if (entry.path().extension() == ".glsl") {
            std::ifstream shader(entry.path(), std::ios::binary);
            if (!WriteFile(override + entry.path().filename().string(),
                           std::string(std::istreambuf_iterator<char>(shader), {})))
                return false;
        }
    const SSampleArea sample = MakeSampleArea();
    return !error && WriteFile(override + "SAMPLE.tis", std::string(sample.m_tileSet.begin(), sample.m_tileSet.end())) &&
           WriteFile(override + "SAMPLE.wed", std::string(sample.m_tileMap.begin(), sample.m_tileMap.end()));
}

}  // namespace test
