#pragma once

#include <cstdint>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// Clears the area of that name of the projectiles, animations and spreading spells whose kinds the
// named text table lists (an empty name: the rule book's own table), on every machine.
class CMessageRemoveAreaEffects : public CEngineMessageOf<0x77, CEngineMessage::kRouteAllRun> {
public:
    CMessageRemoveAreaEffects() = default;
    CMessageRemoveAreaEffects(const CResourceName& area, const CResourceName& table, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_area(area), m_table(table) {}
    // The area name and the table name as their 8 stored bytes each.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A short packet, or bytes beyond, fail.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // An area not loaded here is left alone.
    void Run() override;

    CResourceName m_area;
    CResourceName m_table;
};
