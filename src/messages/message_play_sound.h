#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/resource_name.h"

// Plays a sound at the target object. With the flag set it runs here and on the other machines,
// without it on the other machines only. The wire form comes with the sound messages.
class CMessagePlaySound : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x21;
    // Beyond the mixer's channels: the last channel.
    static constexpr uint16_t kDefaultChannel = 271;

    CMessagePlaySound(const CResourceName& sound, bool flag, int32_t sourceId, int32_t targetId);
    ~CMessagePlaySound() override;

    int16_t GetRoute() const override { return m_bFlag ? kRouteAllRun : kRouteOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Run() override;

    CResourceName m_sound;
    uint16_t m_nChannel = kDefaultChannel;
    bool m_bFlag;
};
