/*
 * Turns inventory changes for a creature owned elsewhere into payloads and back. The substitute
 * message sends a whole item record plus the name of the item to replace. The replace message
 * sends two names, the new one inside a fixed 20-byte block. The slot message yields an empty
 * payload and a log line. Nothing in a payload labels its fields, so each Unmarshal must read them
 * in exactly the order its Marshal wrote them.
 */
#include "messages/creature/message_inventory_items.h"

#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "messages/message_elements.h"
#include "platform/engine_log.h"
#include "rules/item_instance.h"

// ---- CMessageSubstituteItem ----

CMessageSubstituteItem::CMessageSubstituteItem() = default;

CMessageSubstituteItem::CMessageSubstituteItem(const CItemInstance& item, const CResourceName& replace,
                                               int32_t sourceId, int32_t targetId)
    : CEngineMessageOf(sourceId, targetId), m_item(std::make_unique<CItemInstance>()), m_replace(replace) {
    m_item->ConstructCopy(item);
}

CMessageSubstituteItem::~CMessageSubstituteItem() = default;

void CMessageSubstituteItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (m_item == nullptr || !WriteTargetReference(writer, m_targetId)) return;
    WriteItemRecord(writer, *m_item);
    WriteResourceNameField(writer, m_replace);
    payload = writer.Take();
}

bool CMessageSubstituteItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSubstituteItem");
    // The chain stops at the first failed read, so later members keep their earlier values. The
    // end check has to come last, once both fields are consumed.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
                                  ReadItemRecord(reader, m_item) && ReadResourceNameField(reader, m_replace) &&
                                  ReadPayloadEnd(reader));
}

// ---- CMessageReplaceItem ----

CMessageReplaceItem::CMessageReplaceItem(const CItemInstance& item, const CResourceName& replace, int32_t sourceId,
                                         int32_t targetId)
    : CEngineMessageOf(sourceId, targetId), m_newItem(item.GetResRef()), m_replace(replace) {}

void CMessageReplaceItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    if (!WriteTargetReference(writer, m_targetId)) return;
    // Unmarshal steps over this byte with Skip(1); leaving it out on one side would shift the
    // block and the name by one.
    writer.U8(0);
    // Zero-filled so that the 12 bytes around the name (0-7 and 16-19) go out as zeros and not as
    // leftover stack contents.
    uint8_t block[kItemBlockSize] = {};
    std::memcpy(block + kItemBlockNameAt, m_newItem.Bytes(), CResourceName::kLength);
    writer.Bytes(block, sizeof(block));
    WriteResourceNameField(writer, m_replace);
    payload = writer.Take();
}

bool CMessageReplaceItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageReplaceItem");
    if (!reader.Skip(kEnvelopeSize)) return AcceptRead(reader, false);
    // Unknown here: the target stays -1 and the Run finds nothing.
    if (!ReadTargetReference(reader, m_targetId) && reader.Failed()) return AcceptRead(reader, false);
    uint8_t block[kItemBlockSize] = {};
    if (!reader.Skip(1) || !reader.Bytes(block, sizeof(block))) return AcceptRead(reader, false);
    // The length is given explicitly because a name that fills all 8 bytes has no terminator
    // inside the block.
    m_newItem = CResourceName(std::string_view(reinterpret_cast<const char*>(block + kItemBlockNameAt),
                                               size_t(CResourceName::kLength)));
    return AcceptRead(reader, ReadResourceNameField(reader, m_replace) && ReadPayloadEnd(reader));
}

// ---- CMessageSetInventorySlot ----

void CMessageSetInventorySlot::Marshal(std::vector<uint8_t>& payload) const {
    // Cleared before the lookup, so the payload is empty whether or not the creature is found; the
    // lookup only serves the log line.
    payload.clear();
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    EngineLog("CMessageSetInventorySlot: %s (id %d) is owned on another machine; slot %d is left unchanged",
              creature->GetName().c_str(), m_targetId, m_nSlot);
}
