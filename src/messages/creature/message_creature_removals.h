#pragma once

#include <cstdint>

#include "messages/engine_message.h"

// What the creature's owner takes from it: an item of a slot, the effects about to run out.

// The item in one slot of the target creature comes off and is deleted.
class CMessageRemoveSlotItem final : public CEngineMessageOf<0x22, CEngineMessage::kRouteToOwner> {
public:
    CMessageRemoveSlotItem() = default;
    CMessageRemoveSlotItem(int16_t slot, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nSlot(slot) {}
    // Target reference, slot (10 bytes); nothing when the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // An empty slot, or one the creature does not have, changes nothing.
    void Run() override;

    int16_t m_nSlot = 0;
};

// The target creature's delayed and absolute-time effects that start within the ticks from now
// are removed from both its lists, and its morale settles at 10.
class CMessageExpireEffects final : public CEngineMessageOf<0x71, CEngineMessage::kRouteToOwner> {
public:
    static constexpr uint8_t kSettledMorale = 10;
    CMessageExpireEffects() = default;
    CMessageExpireEffects(int32_t ticks, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nTicks(ticks) {}
    // Target reference, ticks (12 bytes); nothing when the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nTicks = 0;
};
