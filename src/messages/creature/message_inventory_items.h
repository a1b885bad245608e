#pragma once

#include <cstdint>
#include <memory>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

class CItemInstance;

// What the creature's owner changes in its inventory for another object: each Run ends by telling
// the other players the creature's new equipment.

// A carried item takes the place of the item of a name (slot, else bag), or goes where it fits.
class CMessageSubstituteItem final : public CEngineMessageOf<0x63, CEngineMessage::kRouteToOwner> {
public:
    CMessageSubstituteItem();
    // The message keeps its own copy of the item (resource, usage counts, expiry, flags).
    CMessageSubstituteItem(const CItemInstance& item, const CResourceName& replace, int32_t sourceId,
                           int32_t targetId);
    ~CMessageSubstituteItem() override;
    // Target reference, item record, name to replace (8): name length + 29 bytes; nothing when
    // the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // An unknown creature fails, and so does anything past the name.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    std::unique_ptr<CItemInstance> m_item;
    CResourceName m_replace;
};

// The item of a name (creature slot, bag or container) becomes an item of another name with the
// old counts and flags and no expiry.
class CMessageReplaceItem final : public CEngineMessageOf<0x82, CEngineMessage::kRouteToOwner> {
public:
    static constexpr size_t kItemBlockSize = 20, kItemBlockNameAt = 8;

    CMessageReplaceItem() = default;
    // Only the item's resource name travels.
    CMessageReplaceItem(const CItemInstance& item, const CResourceName& replace, int32_t sourceId, int32_t targetId);
    // Target reference, one unused byte, a 20-byte item block with the new name at its bytes
    // 8-15, the name to replace: 37 bytes. Both sides use this one form; nothing when the target
    // is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // A reference that does not map leaves the target -1; a short or longer payload fails.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    CResourceName m_newItem;
    CResourceName m_replace;
};

// A new item built from a name and three counts in one slot of a creature. It has no wire form of
// its own (its subtype is the replacement's, which a receiver builds), so it runs only where the
// creature is owned: for a creature owned elsewhere it is dropped with a line naming the creature.
class CMessageSetInventorySlot final : public CEngineMessageOf<0x82, CEngineMessage::kRouteToOwner> {
public:
    CMessageSetInventorySlot() = default;
    CMessageSetInventorySlot(int32_t slot, const CResourceName& item, int32_t usage0, int32_t usage1, int32_t usage2,
                             int32_t sourceId, int32_t targetId)
        : CEngineMessageOf(sourceId, targetId), m_nSlot(slot), m_item(item), m_nUsage{usage0, usage1, usage2} {}
    // Writes nothing (the router then sends nothing) and logs the creature it could not reach.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // Never built from a packet.
    bool Unmarshal(std::span<const uint8_t>) override { return false; }
    void Run() override;

    int32_t m_nSlot = 0;
    CResourceName m_item;
    int32_t m_nUsage[3] = {};
};
