#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/resource_name.h"

// Plays a sound at the target object. With the flag set it runs here and on the other machines
// (route 4), without it on the other machines only (route 5).
class CMessagePlaySound : public CEngineMessage {
public:
    static constexpr uint8_t kSubtype = 0x21;
    // Beyond the mixer's channels: the last channel.
    static constexpr uint16_t kDefaultChannel = 271;

    CMessagePlaySound(const CResourceName& sound, bool flag, int32_t sourceId, int32_t targetId);
    ~CMessagePlaySound() override;

    void Run() override;

    CResourceName m_sound;
    uint16_t m_nChannel = kDefaultChannel;
    bool m_bFlag;
    int32_t m_nSourceId;
    int32_t m_nTargetId;
};
