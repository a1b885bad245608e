#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/resource_name.h"

// The source casts the named spell at the target on the machine that owns the source.
class CMessageCastSpellAtObject : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x66;

    CMessageCastSpellAtObject(const CResourceName& spell, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_spell(spell) {}

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // The caster casts through its own casting; a caster that is gone casts nothing.
    void Run() override;

    CResourceName m_spell;
};
