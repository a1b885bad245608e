#pragma once

#include <cstdint>
#include <memory>

#include "messages/engine_message.h"

class CItemInstance;

// Puts an item into one slot of a container on the container owner's machine (slot 0x7FFF or
// beyond the list appends; an item with an empty name empties the slot).
class CMessageSetContainerItem : public CEngineMessageOf<0x0C, CEngineMessage::kRouteToOwner> {
public:
    static constexpr int16_t kAppend = 0x7FFF;
    CMessageSetContainerItem();
    // The message keeps a copy of the item.
    CMessageSetContainerItem(const CItemInstance& item, int16_t slot, uint8_t compact, int32_t sourceId, int32_t targetId);
    ~CMessageSetContainerItem() override;
    // Target reference, slot, compact flag, item record (name length + 24 bytes); nothing when the
    // container is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown container fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    std::unique_ptr<CItemInstance> m_pItem;
    int16_t m_nSlot = kAppend;
    uint8_t m_bCompact = 0;
};
