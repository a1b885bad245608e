#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/hollin.h"
#include "net/multiplayer_network.h"

struct lua_State;

namespace test {

// An application base that records the network object's notices and hands over what the
// message router would (0xFF 'C' with one of the owner's subtypes).
class CRecordingApp : public CHollin {
public:
    CRecordingApp();

    void OnPlayerSlotsCleared(CTextString& first, CTextString& second, CTextString& third) override;
    void OnLeaveRequested() override { m_notices.push_back("leave"); }
    void OnSessionClosed() override { m_notices.push_back("closed"); }
    void OnPlayerAdded(int32_t playerId, const CTextString& name) override;
    void OnPlayerConnected(int32_t playerId) override;
    void OnPlayerRemoved(int32_t playerId, const CTextString& name) override;
    bool IsHandOverMessage(std::span<const uint8_t> packet) override;

    // The notices since the last take.
    std::vector<std::string> Take();

    std::vector<std::string> m_notices;
    // What OnPlayerSlotsCleared hands the network as its second (kick) text.
    std::string m_sKickText = "was removed";
};

// One script state with the network UI fixture and the recording application, whose network
// object is the one under test.
class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CMultiplayerNetwork& Network() { return m_app->GetNetwork(); }
    // Seats players as the packet layer would, in slot order; the first is the host.
    void Seat(CMultiplayerNetwork& network, const std::vector<std::pair<int32_t, const char*>>& players,
              int32_t ownId, bool connected = true);

    lua_State* L = nullptr;
    std::unique_ptr<CRecordingApp> m_app;
};

// What a network driver with --draw needs in the folder it runs in: the sample's shader sources
// and the ground it lays its hall on (the sample hall's tile set and tile map, "SAMPLE").
bool InstallDrawingFiles(const std::string& folder);
// 0xFF, major, minor and a text.
std::vector<uint8_t> EngineBytes(uint8_t major, uint8_t minor, const std::string& text);
// The engine message of a route-1 request, which a departed owner's queue hands to the host.
std::vector<uint8_t> HandOverBytes(const std::string& text);

}  // namespace test
