#pragma once

#include <cstdint>
#include <memory>

#include "messages/engine_message.h"

class CItemInstance;

// A copy of an item for the target creature's backpack, given on the creature owner's machine.
class CMessageGiveItem final : public CEngineMessageOf<0x02, CEngineMessage::kRouteToOwner> {
public:
    CMessageGiveItem();
    // The message holds its own copy of the item (resource, usage counts, expiry, flags).
    CMessageGiveItem(const CItemInstance& item, int32_t sourceId, int32_t targetId);
    ~CMessageGiveItem() override;
    // Target reference, item record; nothing when the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The first backpack slot that is empty, or holds a stack of the same item with room for it,
    // takes it; a full backpack drops it at the creature.
    void Run() override;

    std::unique_ptr<CItemInstance> m_item;
};
