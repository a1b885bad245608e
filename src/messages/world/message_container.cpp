/*
 * Carries container contents and trap values between machines. One message holds a single item for
 * one slot, another a snapshot of the whole list, and the third the flag word and trap words,
 * whose wire code is shared with other kinds of object. Items are held as copies owned by the
 * message, so sending does not depend on the source items still existing. The readers check slot
 * numbers and counts against the container or the packet before those values are used as indexes
 * or sizes.
 */
#include "messages/world/message_container.h"

#include <algorithm>
#include <cstdint>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "world/objects/game_entity.h"

// Marshal dereferences m_pItem without a null test, so even a default-built message has to own an
// item.
CMessageSetContainerItem::CMessageSetContainerItem() : m_pItem(std::make_unique<CItemInstance>()) {}

CMessageSetContainerItem::CMessageSetContainerItem(const CItemInstance& item, int16_t slot, uint8_t compact,
                                                   int32_t sourceId, int32_t targetId)
    : CEngineMessageOf(sourceId, targetId), m_pItem(std::make_unique<CItemInstance>()), m_nSlot(slot), m_bCompact(compact) {
    m_pItem->ConstructCopy(item);
}

CMessageSetContainerItem::~CMessageSetContainerItem() = default;

void CMessageSetContainerItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    writer.I16(m_nSlot);
    writer.U8(m_bCompact);
    WriteItemRecord(writer, *m_pItem);
    payload = writer.Take();
}

bool CMessageSetContainerItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetContainerItem");
    if (!reader.Skip(kEnvelopeSize) || !ReadTargetReference(reader, m_targetId)) return AcceptRead(reader, false);
    // Remembered so that a slot found bad after the whole record was read can still be reported at
    // its own position.
    const size_t slotAt = reader.Offset();
    if (!reader.I16(m_nSlot) || !reader.U8(m_bCompact) || !ReadItemRecord(reader, m_pItem) || !ReadPayloadEnd(reader))
        return AcceptRead(reader, false);
    // A peer names a slot the container has, or appends.
    const CGameEntity* object = FindObjectById(m_targetId);
    // The kind is tested before the static_cast. An object that is missing or no container counts
    // as having 0 slots, which leaves kAppend as the one slot accepted.
    const size_t slots = object != nullptr && object->GetObjectType() == ObjectKind::kContainer
                             ? static_cast<const CGameContainer*>(object)->m_items.size()
                             : 0;
    // With 5 slots, 0 to 4 pass while -1 and 5 fail; 0x7FFF passes whatever the size.
    if (m_nSlot != kAppend && (m_nSlot < 0 || size_t(m_nSlot) >= slots)) {
        reader.Seek(slotAt);
        reader.Fail("the slot is outside the container's slots");
    }
    return AcceptRead(reader, !reader.Failed());
}

// ---- CMessageContainerItems ----

CMessageContainerItems::CMessageContainerItems(CGameContainer* container, int32_t sourceId, int32_t targetId)
    : CEngineMessageOf(sourceId, targetId) {
    if (container == nullptr) return;
    // Copies, so that the message outlives a change of the list before the router sends it.
    for (size_t i = 0; i < container->m_items.size();) {
        // GetItem can shorten the list, so the size is taken before the call. With 3 items and the
        // one at 1 expiring, the size drops to 2, i stays 1, and the next pass reads what had been
        // at 2.
        const size_t before = container->m_items.size();
        const CItemInstance* item = container->GetItem(int(i));
        // An expired item left the list: the next one moved into its slot.
        if (container->m_items.size() < before) continue;
        // An entry is added even when the item is null, which keeps indexes in m_items equal to
        // the container's slot numbers.
        std::unique_ptr<CItemInstance>& copy = m_items.emplace_back();
        if (item != nullptr) {
            copy = std::make_unique<CItemInstance>();
            copy->ConstructCopy(*item);
        }
        ++i;
    }
}

CMessageContainerItems::~CMessageContainerItems() = default;

void CMessageContainerItems::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    const CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr || object->GetObjectType() != ObjectKind::kContainer ||
        !WriteTargetReference(writer, m_targetId))
        return;
    // The slot count must fit 16 unsigned bits, so entries past 65535 are not sent.
    const size_t slots = std::min<size_t>(m_items.size(), UINT16_MAX);
    // Counted in a pass of its own because the count precedes the entries on the wire. Stopping at
    // INT16_MAX keeps the increment from overflowing.
    int16_t occupied = 0;
    for (size_t i = 0; i < slots && occupied < INT16_MAX; ++i)
        if (m_items[i]) ++occupied;
    writer.U16(uint16_t(slots));
    writer.I16(occupied);
    int16_t written = 0;
    // Ends once the announced number is written, so count and entries agree even when the cap was
    // reached. Slots holding A, nothing and C give slot count 3, occupied 2, then entries 0 with A
    // and 2 with C.
    for (size_t i = 0; i < slots && written < occupied; ++i) {
        if (!m_items[i]) continue;
        writer.U16(uint16_t(i));
        WriteItemRecord(writer, *m_items[i]);
        ++written;
    }
    payload = writer.Take();
}

bool CMessageContainerItems::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageContainerItems");
    // Emptied first, so a packet refused early leaves no items from a previous read.
    m_items.clear();
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    // An unknown container keeps -1: the run finds nothing.
    ReadTargetReference(reader, m_targetId);
    uint16_t slots = 0;
    int16_t occupied = 0;
    if (!reader.U16(slots) || !reader.I16(occupied)) return AcceptRead(reader, false);
    // Refused before the cast to size_t below, which would turn a negative count into a huge one.
    if (occupied < 0) return AcceptRead(reader, reader.Fail("negative occupied-slot count"));
    // Each entry takes at least 15 bytes: a count past the packet is refused before anything is made.
    if (size_t(occupied) * 15 > reader.Remaining())
        return AcceptRead(reader, reader.Fail("occupied-slot count past the packet"));
    // New entries are null, so slots the packet does not mention stay empty.
    m_items.resize(slots);
    for (int16_t n = 0; n < occupied; ++n) {
        uint16_t slot = 0;
        std::unique_ptr<CItemInstance> item;
        const size_t slotAt = reader.Offset();
        // The range test comes before the index, so a slot at or above the count is not looked up.
        if (reader.U16(slot) && slot < slots && m_items[slot] != nullptr) {
            // A second entry for a slot: the first would be lost, so the whole list is refused.
            reader.Seek(slotAt);
            reader.Fail("a second entry for the same slot");
        }
        // Failed covers both a slot number cut short and the duplicate flagged above; in either
        // case the partial list is dropped.
        if (reader.Failed() || !ReadItemRecord(reader, item)) {
            m_items.clear();
            return AcceptRead(reader, false);
        }
        // The record of an out-of-range slot was still read, to bring the reader to the next
        // entry; its item is discarded here.
        if (slot < slots) m_items[slot] = std::move(item);
    }
    return true;
}

// ---- CMessageContainerTrapState ----

void MarshalTrapState(int32_t targetId, uint8_t kind, uint32_t flags, int16_t trapped, int16_t detected,
                      std::vector<uint8_t>& payload) {
    CByteWriter writer;
    payload.clear();
    const CGameEntity* object = FindObjectById(targetId);
    // Tests the object's kind as well as its presence, so an id that belongs to another kind of
    // object produces an empty payload.
    if (object == nullptr || object->GetObjectType() != kind || !WriteTargetReference(writer, targetId)) return;
    writer.U32(flags);
    writer.I16(trapped);
    writer.I16(detected);
    payload = writer.Take();
}

bool UnmarshalTrapState(std::span<const uint8_t> packet, const char* name, int32_t& targetId, uint32_t& flags,
                        int16_t& trapped, int16_t& detected) {
    CByteReader reader(packet, name);
    // The fields after the reference take 4 + 2 + 2 bytes and must be read even when the target is
    // unknown, or the end check would fail.
    return AcceptRead(reader, reader.Skip(CEngineMessage::kEnvelopeSize) && ReadKeptTargetReference(reader, targetId) &&
                                  reader.U32(flags) && reader.I16(trapped) && reader.I16(detected) &&
                                  ReadPayloadEnd(reader));
}

void CMessageContainerTrapState::Marshal(std::vector<uint8_t>& payload) const {
    MarshalTrapState(m_targetId, ObjectKind::kContainer, m_dwFlags, m_nTrapped, m_nTrapDetected, payload);
}

bool CMessageContainerTrapState::Unmarshal(std::span<const uint8_t> packet) {
    // Both trap words are int16_t references, so swapping the arguments would compile and silently
    // exchange the values.
    return UnmarshalTrapState(packet, "CMessageContainerTrapState", m_targetId, m_dwFlags, m_nTrapped, m_nTrapDetected);
}
