#pragma once

#include <cstdint>
#include <string_view>

#include "core/types/text_string.h"
#include "messages/engine_message.h"

class CGameSprite;

// A creature's state for the other players: sent when the creature is owned here, never run on
// this machine, whose creature already holds that state. So far it carries the position, the
// facing and the area; the other groups of its wire form are read when they come and applied
// with the creature's state synchronisation.
class CMessageSpriteUpdate : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 57;
    // The groups of the wire form.
    static constexpr uint16_t kGroupPath = 0x0001;
    static constexpr uint16_t kGroupPosition = 0x0002;
    static constexpr uint16_t kGroupStateFlags = 0x0004;
    static constexpr uint16_t kGroupHitPoints = 0x0008;
    static constexpr uint16_t kGroupStats = 0x0010;
    static constexpr uint16_t kGroupIcons = 0x0020;
    static constexpr uint16_t kGroupIdentity = 0x0040;
    static constexpr uint16_t kGroupValues = 0x0080;
    static constexpr uint16_t kGroupSequence = 0x0100;
    static constexpr uint16_t kGroupFacing = 0x0200;
    static constexpr uint16_t kGroupArea = 0x0400;
    static constexpr const char* kNoArea = "NO_AREA";

    CMessageSpriteUpdate() = default;
    CMessageSpriteUpdate(const CGameSprite& creature, int32_t sourceId, int32_t targetId);
    ~CMessageSpriteUpdate() override;

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference, group flags, then the position, facing and area groups; nothing while the
    // creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // Every group the flags name, in wire order; an area name longer than a resource name fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // A copy of another player's creature follows it: out of its area for "NO_AREA", into a loaded
    // area it is not in yet at the nearest open cell, and to the reported point when it stands two
    // cells or more away; then the facing.
    void Run() override;

    // The message's area is "NO_AREA" or the given one (letter case ignored).
    bool AreaNameMatchesOrNoArea(std::string_view area) const;

    uint16_t m_nGroups = 0;
    CTextString m_sArea;
    int32_t m_nX = -1;
    int32_t m_nY = -1;
    uint16_t m_nFacing = 0;
};
