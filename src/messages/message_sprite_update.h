#pragma once

#include <cstdint>

#include "messages/engine_message.h"

class CGameSprite;

// A creature's state for the other players: sent when the creature is owned here, never run on
// this machine, whose creature already holds that state. Its payload comes with the creature's
// state synchronisation; until then it sends nothing.
class CMessageSpriteUpdate : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 57;

    CMessageSpriteUpdate(const CGameSprite& creature, int32_t sourceId, int32_t targetId);
    ~CMessageSpriteUpdate() override;

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
};
