#pragma once

#include <cstdint>
#include <memory>

#include "messages/engine_message.h"

class CActiveEffect;

// Hands one effect to the object it is to act on, on the machine that owns that object; the
// checks and the application happen there. The wire form comes with the effect messages; until
// then it runs where it is made.
class CMessageAddEffect : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x01;

    // Takes ownership of the effect.
    CMessageAddEffect(CActiveEffect* effect, int32_t sourceId, int32_t targetId);
    ~CMessageAddEffect() override;

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // A target that is gone or runs no scripts leaves the effect to be deleted with the message.
    void Run() override;

    std::unique_ptr<CActiveEffect> m_effect;
    // Handed to the target's AddEffect as its check mode.
    uint8_t m_bAddEffectFlag = 0;
};
