#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// A familiar drawn from the game's familiar pools: the other players take the same name out of
// their pool [alignment index][level index]. Sent to all others, never run here.
class CMessageRemoveFamiliarChoice : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 81;
    // Name (8 bytes), alignment index, level index.
    static constexpr size_t kPayloadSize = 10;

    CMessageRemoveFamiliarChoice() = default;
    CMessageRemoveFamiliarChoice(const CResourceName& name, uint8_t alignmentIndex, uint8_t levelIndex,
                                 int32_t sourceId = -1, int32_t targetId = -1);
    ~CMessageRemoveFamiliarChoice() override;

    int16_t GetRoute() const override { return kRouteOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // Indexes beyond the pools (a peer's bytes) are ignored.
    void Run() override;

    CResourceName m_name;
    uint8_t m_nAlignmentIndex = 0;
    uint8_t m_nLevelIndex = 0;
};
