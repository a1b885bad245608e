#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "messages/engine_message.h"
#include "resources/resource_name.h"

// The creature goes to the point of the named area on the machine that owns it. Wire form: the
// target reference (a reference that does not map drops the message), the area name as an
// 8-byte field, x and y (32 bits each).
class CMessageMoveToArea : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x48;

    CMessageMoveToArea() = default;
    CMessageMoveToArea(const CResourceName& area, const CPosition& point, int32_t sourceId, int32_t targetId)
        : CEngineMessage(sourceId, targetId), m_area(area), m_point(point) {}

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_area;
    CPosition m_point{};
};
