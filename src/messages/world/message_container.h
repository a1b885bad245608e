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

class CGameContainer;

// The owner's whole item list of a container, for the other machines: slot count and the occupied
// slots with their items.
class CMessageContainerItems : public CEngineMessageOf<0x0D, CEngineMessage::kRouteOwnerAnnouncesOthersRun> {
public:
    CMessageContainerItems() = default;
    // Copies of the container's items (none: an empty list).
    CMessageContainerItems(CGameContainer* container, int32_t sourceId, int32_t targetId);
    ~CMessageContainerItems() override;
    // Target reference, slot count (u16), occupied count (i16), then slot index (u16) and item
    // record of each occupied slot in ascending order; nothing when the container is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown container keeps -1 (its run finds nothing); a count or record past the packet
    // fails; slots at or above the slot count are skipped.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The container's slots become the message's entries; surplus slots are emptied.
    void Run() override;

    std::vector<std::unique_ptr<CItemInstance>> m_items;
};

// The wire form the container's trap state and the region's state share: target reference, flag
// word, trap-active word, trap-detected word (16 bytes); nothing when the target is gone or not
// of the kind.
void MarshalTrapState(int32_t targetId, uint8_t kind, uint32_t flags, int16_t trapped, int16_t detected,
                      std::vector<uint8_t>& payload);
// A target unknown here keeps -1 (the run then finds nothing); a short or overlong packet fails.
bool UnmarshalTrapState(std::span<const uint8_t> packet, const char* name, int32_t& targetId, uint32_t& flags,
                        int16_t& trapped, int16_t& detected);

// A container's flag word and trap values as one machine left them, stored on every machine.
class CMessageContainerTrapState : public CEngineMessageOf<0x0E, CEngineMessage::kRouteAllRun> {
public:
    CMessageContainerTrapState() = default;
    CMessageContainerTrapState(uint32_t flags, int16_t trapped, int16_t detected, int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_dwFlags(flags), m_nTrapped(trapped), m_nTrapDetected(detected) {}
    // Target reference, flags, trapped, detected (16 bytes); nothing when the container is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown container keeps -1; only a short or an overlong packet fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    uint32_t m_dwFlags = 0;
    int16_t m_nTrapped = 0;
    int16_t m_nTrapDetected = 0;
};
