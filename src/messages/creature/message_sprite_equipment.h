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
// item pointers and only borrows them. A received one is read whole; applying it to the creature
// (its Run) comes with the inventory's messages, until then it changes nothing.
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
    // the target -1.
    bool Unmarshal(std::span<const uint8_t> packet) override;

    // Borrowed on the sending side, owned (m_owned) on the receiving side.
    std::vector<CItemInstance*> m_items;
    std::vector<std::unique_ptr<CItemInstance>> m_owned;
    uint8_t m_nSelectedWeaponSlot = 0;
    int16_t m_nSelectedAbility = 0;
};
