#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "core/types/text_string.h"
#include "messages/engine_message.h"
#include "resources/resource_name.h"

// Shows a visual effect that one machine played on the others too: the same effect in the same
// area at the same point. Its wire form comes with the visual-effect messages; until then it is
// built by the players of effects and only run where it arrives.
class CMessagePlayVisualEffect : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x56;

    CMessagePlayVisualEffect(const CTextString& effect, const CResourceName& area, const CPosition& point,
                             const CPosition& secondPoint, int16_t options, int32_t sourceId, int32_t targetId);

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Plays the effect in the loaded area of the name; nothing when no such area is loaded.
    void Run() override;

    CTextString m_sEffect;
    CResourceName m_areaName;
    CPosition m_point;
    // Where the effect is aimed; (-1, -1) none.
    CPosition m_secondPoint;
    // Handed to the effect as its height.
    int16_t m_nOptions;
};
