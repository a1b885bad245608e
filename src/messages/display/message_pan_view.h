#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

class CGameArea;

// Moves every player's view: the named area becomes the visible one with the view centred on the
// view point, then the view glides to the scroll point at the scroll speed.
class CMessagePanView : public CEngineMessageOf<0x3B, CEngineMessage::kRouteOwnerAnnouncesAllRun> {
public:
    CMessagePanView() = default;
    // The area's resource name, or an empty name for none.
    CMessagePanView(const CGameArea* area, int32_t viewX, int32_t viewY, int32_t scrollX, int32_t scrollY,
                    uint8_t speed, int32_t sourceId, int32_t targetId);
    // Target reference, the area name as a short text, view point, scroll point, speed (26 + name
    // length); nothing when the target is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unmapped target, a name longer than a resource name, a short or an overlong packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The area switch and centring happen at once; the glide to the scroll point is only set up
    // here and made by the area's drawing over the following frames.
    void Run() override;

    CResourceName m_area;
    CPosition m_view{0, 0};
    CPosition m_scroll{0, 0};
    uint8_t m_nSpeed = 0;
};
