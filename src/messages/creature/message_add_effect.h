#pragma once

#include <cstdint>
#include <memory>

#include "messages/engine_message.h"

class CActiveEffect;

// Hands one effect to the object it is to act on, on the machine that owns that object; the
// checks and the application happen there. On the wire the effect travels as its record form with
// the body fields the record leaves out, its points and its source.
class CMessageAddEffect : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x01;

    // For a receiver to fill.
    CMessageAddEffect();
    // Takes ownership of the effect.
    CMessageAddEffect(CActiveEffect* effect, int32_t sourceId, int32_t targetId);
    ~CMessageAddEffect() override;

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // The target's reference, then the effect (102 bytes and its resource name's length); nothing
    // when the target or the effect is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // Fails for a target or a source reference that names no object here (a source of no object
    // reads as -1), for a short packet and for a name longer than 8 characters.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // A target that is gone or runs no scripts leaves the effect to be deleted with the message.
    void Run() override;

    std::unique_ptr<CActiveEffect> m_effect;
    // Handed to the target's AddEffect as its check mode.
    uint8_t m_bAddEffectFlag = 0;
};
