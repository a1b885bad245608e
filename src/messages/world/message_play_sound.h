#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/resource_name.h"

// Plays a sound at the target object. With the flag set it runs here and on the other machines,
// without it on the other machines only. It is sent also when the target is gone (as no object),
// and then plays unplaced there; the flag stays here.
class CMessagePlaySound : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x21;
    // Beyond the mixer's channels: the last channel. Only its low byte travels.
    static constexpr uint16_t kDefaultChannel = 271;

    CMessagePlaySound() : m_bFlag(false) {}
    CMessagePlaySound(const CResourceName& sound, bool flag, int32_t sourceId, int32_t targetId);
    ~CMessagePlaySound() override;

    int16_t GetRoute() const override { return m_bFlag ? kRouteAllRun : kRouteOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference, the name as a short text, channel, reserved byte.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // No object gives target -1; any other reference must be known here.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_sound;
    uint16_t m_nChannel = kDefaultChannel;
    uint8_t m_nReserved = 1;
    bool m_bFlag;
};
