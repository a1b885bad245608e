#pragma once

#include <cstdint>

#include "messages/engine_message.h"

class CGameSprite;

// A creature's state for the other players (route 3: sent when the creature is owned here, never
// run on this machine, whose creature already holds that state).
class CMessageSpriteUpdate : public CEngineMessage {
public:
    static constexpr uint8_t kSubtype = 0x39;
    static constexpr uint8_t kRoute = 3;

    CMessageSpriteUpdate(const CGameSprite& creature, int32_t sourceId, int32_t targetId);
    ~CMessageSpriteUpdate() override;

    void Run() override {}

    int32_t m_nSourceId;
    int32_t m_nTargetId;
};
