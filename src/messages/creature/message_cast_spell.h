#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// The caster (the message's target) casts the named spell at the spell target, on the machine
// that owns the caster. Wire form: the caster's reference (kept as -1 when unknown), the spell's
// name (16-bit length), the spell target's reference ((0, -1) for none; another unknown one drops
// the message).
class CMessageCastSpellAtObject : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x66;

    CMessageCastSpellAtObject() = default;
    CMessageCastSpellAtObject(const CResourceName& spell, int32_t spellTargetId, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_spell(spell), m_nSpellTargetId(spellTargetId) {}

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // A caster or spell target that is gone or runs no scripts: nothing is cast.
    void Run() override;

    CResourceName m_spell;
    int32_t m_nSpellTargetId = -1;
};
