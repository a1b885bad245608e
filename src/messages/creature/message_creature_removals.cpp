/*
 * Packs and reads the two messages that take something from a creature: a slot's item and the
 * effects due within some ticks. Both send nothing when the target reference cannot be written.
 * The slot message also checks its number against the rules on arrival, so an out-of-range slot is
 * refused at the read.
 */
#include "messages/creature/message_creature_removals.h"

#include "core/types/byte_reader.h"
#include "core/app/vastel_hollin.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "rules/rule_book.h"
#include "messages/message_elements.h"

// ---- CMessageRemoveSlotItem ----

void CMessageRemoveSlotItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I16(m_nSlot);
    payload = writer.Take();
}

bool CMessageRemoveSlotItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageRemoveSlotItem");
    if (!reader.Skip(kEnvelopeSize) || !ReadTargetReference(reader, m_targetId)) return AcceptRead(reader, false);
    // Kept so that a refused slot can be reported at its own position, not at the end of the
    // payload.
    const size_t slotAt = reader.Offset();
    if (!reader.I16(m_nSlot) || !ReadPayloadEnd(reader)) return AcceptRead(reader, false);
    // A peer names only slots that every creature of these rules has (without a slot table, the
    // fixed count a creature then has).
    const CVelGame* game = Game();
    int32_t slots = game != nullptr ? game->GetRuleBook().GetItemSlotCount(CRuleBook::kAllItemSlotGroups) : 0;
    // Reached both without a game and when the rule book gives no positive count.
    if (slots <= 0) slots = CGameSprite::kInventorySlots;
    // With 40 slots, 0 to 39 pass, while 40 and -1 fail.
    if (m_nSlot < 0 || m_nSlot >= slots) {
        reader.Seek(slotAt);
        reader.Fail("the slot is outside the creature's slots");
    }
    return AcceptRead(reader, !reader.Failed());
}

// ---- CMessageExpireEffects ----

void CMessageExpireEffects::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I32(m_nTicks);
    payload = writer.Take();
}

bool CMessageExpireEffects::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageExpireEffects");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  reader.I32(m_nTicks));
}
