#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "messages/engine_message.h"

// The other machines learn whether the conversation that starts pauses the game: while the flag is
// set the conversation's own messages stay on the machine that runs it.
class CMessageSetPrivateDialog : public CEngineMessageOf<103, CEngineMessage::kRouteOthersRun> {
public:
    CMessageSetPrivateDialog() = default;
    CMessageSetPrivateDialog(uint8_t isPrivate, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_bPrivate(isPrivate) {}
    // Target reference, then the flag.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint8_t m_bPrivate = 0;
};

// A player's interface state in the game's table of the players' states (the conversation states
// among them), so that every machine knows who is busy talking.
class CMessageSetPlayerInterfaceFlags : public CEngineMessageOf<95, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessageSetPlayerInterfaceFlags() = default;
    CMessageSetPlayerInterfaceFlags(int32_t playerId, int32_t state, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nPlayerId(playerId), m_nState(state) {}
    // Target reference, the player id and the state.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nPlayerId = 0;
    int32_t m_nState = -1;
};
