/*
 * Takes a snapshot of a creature's equipment for the other players and rebuilds it on their side.
 * The constructor borrows the creature's item pointers, so those items must stay alive until
 * Marshal has run. Marshal writes just the occupied slots, each led by its number. Unmarshal fills
 * two tables of equal size indexed by slot: m_owned holds the items and m_items points at the same
 * objects.
 */
#include "messages/creature/message_sprite_equipment.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"

CMessageSpriteEquipment::CMessageSpriteEquipment(const CGameSprite* creature, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId) {
    // Without a creature the slot table stays empty and both selections stay 0.
    if (creature == nullptr) return;
    const CCreatureInventory& inventory = creature->m_inventory;
    m_items.resize(size_t(inventory.GetSlotCount()), nullptr);
    for (int slot = 0; slot < inventory.GetSlotCount(); ++slot) m_items[size_t(slot)] = inventory[slot].get();
    m_nSelectedWeaponSlot = uint8_t(inventory.m_selectedWeaponSlot);
    m_nSelectedAbility = inventory.m_selectedAbility;
}

CMessageSpriteEquipment::CMessageSpriteEquipment() = default;
CMessageSpriteEquipment::~CMessageSpriteEquipment() = default;

void CMessageSpriteEquipment::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    if (FindCreatureById(m_targetId) == nullptr) return;
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    // Counted ahead because the reader needs the number before the records. The null test must
    // match the writing loop's: items in slots 1, 4 and 9 give a count of 3 and three records.
    uint16_t count = 0;
    for (const CItemInstance* item : m_items)
        if (item != nullptr) ++count;
    writer.U16(count);
    writer.U8(m_nSelectedWeaponSlot);
    writer.I16(m_nSelectedAbility);
    for (size_t slot = 0; slot < m_items.size(); ++slot) {
        if (m_items[slot] == nullptr) continue;
        writer.U16(uint16_t(slot));
        WriteItemRecord(writer, *m_items[slot]);
    }
    payload = writer.Take();
}

bool CMessageSpriteEquipment::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSpriteEquipment");
    // A reference that does not map still reads the rest; a short one fails.
    CByteReader reference(packet, "CMessageSpriteEquipment");
    if (!reference.Skip(kEnvelopeSize) || !ReadTargetReference(reference, m_targetId)) m_targetId = -1;
    m_items.clear();
    m_owned.clear();
    // The reference takes 8 bytes, so skipping by size brings this reader to the count whether or
    // not the reference mapped.
    if (!reader.Skip(kEnvelopeSize + 8)) return AcceptRead(reader, false);
    // Only slots every creature of these rules has.
    const CVelGame* game = Game();
    int32_t slots = game != nullptr ? game->GetRuleBook().GetItemSlotCount(CRuleBook::kAllItemSlotGroups) : 0;
    // With no game or no slot count from the rules, the fixed number still gives the range check
    // below a bound.
    if (slots <= 0) slots = CGameSprite::kInventorySlots;
    m_items.resize(size_t(slots), nullptr);
    m_owned.resize(size_t(slots));
    uint16_t count = 0;
    if (!reader.U16(count) || !reader.U8(m_nSelectedWeaponSlot) || !reader.I16(m_nSelectedAbility))
        return AcceptRead(reader, false);
    for (uint16_t i = 0; i < count && !reader.Failed(); ++i) {
        const size_t slotAt = reader.Offset();
        uint16_t slot = 0;
        std::unique_ptr<CItemInstance> item;
        if (!reader.U16(slot)) break;
        // The range test must come first, as it guards the index into m_owned. With 40 slots, 39
        // is accepted and 40 refused.
        if (slot >= size_t(slots) || m_owned[slot] != nullptr) {
            // Moves back to the slot number so that the failure is reported there and not after
            // it.
            reader.Seek(slotAt);
            reader.Fail(slot >= size_t(slots) ? "the slot is outside the creature's slots" : "a slot given twice");
            break;
        }
        if (!ReadItemRecord(reader, item)) break;
        // The raw pointer has to be taken before the move below, which leaves item null.
        m_items[slot] = item.get();
        m_owned[slot] = std::move(item);
    }
    // Slots read before the failure are discarded too, and the borrowed pointers go with the items
    // they point at.
    if (reader.Failed()) {
        m_items.clear();
        m_owned.clear();
        return AcceptRead(reader, false);
    }
    return true;
}
