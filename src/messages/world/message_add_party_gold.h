#pragma once

#include <cstddef>
#include <cstdint>

#include "messages/engine_message.h"

// The party's gold on every machine: mode 1 changes it by the amount (a loss never below 0), any
// other mode sets it. It names no object.
class CMessageAddPartyGold : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x1F;
    static constexpr size_t kPayloadSize = 6;

    CMessageAddPartyGold() = default;
    CMessageAddPartyGold(int32_t amount, uint8_t mode, uint8_t feedback, int32_t sourceId = -1, int32_t targetId = -1);
    ~CMessageAddPartyGold() override;

    // Read at each send: in arena mode the change stays on the machine that makes it.
    int16_t GetRoute() const override;
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // With the feedback flag the gold notice shows outside a session and on its host.
    void Run() override;

    int32_t m_nAmount = 0;
    uint8_t m_nMode = 1;
    uint8_t m_bFeedback = 0;
};

// A reputation change for the other machines, which add it without sending it back.
class CMessageChangeReputation : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x24;

    CMessageChangeReputation() = default;
    CMessageChangeReputation(int16_t change, int32_t sourceId, int32_t targetId);
    ~CMessageChangeReputation() override;

    int16_t GetRoute() const override { return kRouteOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference (the party leader), then the change.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    // Set while a received change is applied, so that the change is not sent back.
    static bool IsApplying() { return s_bApplying; }

    int16_t m_nChange = 0;

private:
    static bool s_bApplying;
};

// A creature leaves the party on its owner's machine. Nothing here builds it; peers may send it.
class CMessageLeaveParty : public CEngineMessageOf<29, CEngineMessage::kRouteToOwner> {
public:
    CMessageLeaveParty() = default;
    CMessageLeaveParty(int32_t sourceId, int32_t targetId) : CEngineMessageOf(sourceId, targetId) {}
    // The target reference, (0, -1) for a gone target.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A reference that does not map arrives as target -1.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;
};
