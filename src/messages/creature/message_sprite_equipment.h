#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "messages/engine_message.h"

class CGameSprite;
class CItemInstance;

// A creature's item slots with its selected weapon slot and ability, for the other players: sent
// when the creature is owned here, never run on this machine. The sender's message copies the
// item pointers and only borrows them; a received one owns the items it read until its Run hands
// each to the creature or queues it for deletion.
class CMessageSpriteEquipment : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x37;

    CMessageSpriteEquipment();
    CMessageSpriteEquipment(const CGameSprite* creature, int32_t sourceId, int32_t targetId);
    ~CMessageSpriteEquipment() override;

    int16_t GetRoute() const override { return kRouteOwnerAnnouncesOthersRun; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    // Target reference, occupied-slot count, selected slot (byte) and ability, then each occupied
    // slot's number and item record in slot order; nothing while the creature is gone.
    void Marshal(std::vector<uint8_t>& payload) const override;
    // The received slots become items the message owns; a reference that does not map leaves
    // the target -1. A slot at or above the rules' slot count, a slot given twice or a name longer
    // than a resource name refuses the whole message.
    bool Unmarshal(std::span<const uint8_t> packet) override;
    // The creature's slots become the message's: equal items keep the creature's own, every
    // displaced item is queued for deletion (never deleted during the run), and the weapon
    // selection changes only where it differs.
    void Run() override;

    // Borrowed on the sending side; on the receiving side m_owned holds them, by slot.
    std::vector<CItemInstance*> m_items;
    std::vector<std::unique_ptr<CItemInstance>> m_owned;
    uint8_t m_nSelectedWeaponSlot = 0;
    int16_t m_nSelectedAbility = 0;
};
