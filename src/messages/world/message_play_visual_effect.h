#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// Shows a visual effect that one machine played on the others too: the same effect in the same
// area at the same point. The area travels by name, so any machine that has it loaded plays it.
class CMessagePlayVisualEffect : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x56;

    CMessagePlayVisualEffect() = default;
    CMessagePlayVisualEffect(const CTextString& effect, const CResourceName& area, const CPosition& point,
                             const CPosition& secondPoint, int16_t options, int32_t sourceId, int32_t targetId);

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // The target reference ((0, -1) for a target that is gone), the effect and area names as short
    // texts, the point, the second point and the options: 28 + both name lengths.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A target that names nothing here stays -1; a name longer than a resource name is refused.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // Plays the effect in the loaded area of the name; nothing when no such area is loaded.
    void Run() override;

    CTextString m_sEffect;
    CResourceName m_areaName;
    CPosition m_point;
    // Where the effect is aimed; (-1, -1) none.
    CPosition m_secondPoint{-1, -1};
    // Handed to the effect as its height.
    int16_t m_nOptions = 0;
};
