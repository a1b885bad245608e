#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// Plays a sound at the target object. With the flag set it runs here and on the other machines,
// without it on the other machines only. It is sent also when the target is gone (as no object),
// and then plays unplaced there; the flag stays here.
class CMessagePlaySound : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x21;
    // Where the sound plays without a channel of its own, and where it plays without its target.
    static constexpr uint8_t kDefaultChannel = 15;

    CMessagePlaySound() : m_bFlag(false) {}
    CMessagePlaySound(const CResourceName& sound, bool flag, int32_t sourceId, int32_t targetId);
    ~CMessagePlaySound() override;

    int16_t GetRoute() const override { return m_bFlag ? kRouteAllRun : kRouteOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference, the name as a short text, channel, reserved byte (11 + name length).
    void Marshal(std::vector<uint8_t>& payload) const override;
    // No object gives target -1; any other reference must be known here. A name longer than a
    // resource name, a short or an overlong packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // At the target's position on the channel in its area; without the target unplaced on the
    // default channel in the visible area.
    void Run() override;

    CResourceName m_sound;
    uint8_t m_nChannel = kDefaultChannel;
    uint8_t m_nReserved = 1;
    bool m_bFlag;
};
