#pragma once

#include <cstdint>

#include "core/types/rectangle.h"
#include "messages/engine_message.h"

// A string-table text floating at a point of the target's area on every machine. Its
// usual target is an area's script runner, whose text has no owner; any other object in an area
// owns its text, which then follows it.
class CMessageDisplayFloatingString final : public CEngineMessageOf<0x87, CEngineMessage::kRouteAllRun> {
public:
    // The ticks a text without sound floats; a text with a sound floats for the sound's length.
    static constexpr int32_t kDuration = 20;
    static constexpr int32_t kSoundExtraTicks = 15;

    CMessageDisplayFloatingString() = default;
    CMessageDisplayFloatingString(int32_t stringRef, uint32_t colour, const CPosition& point, int32_t sourceId,
                                  int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nStringRef(stringRef), m_nColour(colour), m_point(point) {}
    // Target reference (no object when it is gone: still sent), string reference, colour, point:
    // 24 bytes.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown target keeps -1; a short or overlong payload fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nStringRef = -1;
    // Travels but is not drawn with: the text takes the floating texts' own colour.
    uint32_t m_nColour = 0;
    CPosition m_point{0, 0};
};
