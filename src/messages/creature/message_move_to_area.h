#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// The creature goes to the point of the named area on the machine that owns it. Wire form: the
// target reference (a reference that does not map drops the message), the area name as a short
// text (a peer's name longer than 8 or naming a path is refused), x and y (32 bits each).
class CMessageMoveToArea : public CEngineMessageOf<0x48, CEngineMessage::kRouteToOwner> {
public:
    CMessageMoveToArea() = default;
    CMessageMoveToArea(const CResourceName& area, const CPosition& point, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_area(area), m_point(point) {}

    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_area;
    CPosition m_point{};
};
