/*
 * Packs the store messages into payloads and reads them back. Stores are addressed by name, so no
 * target reference is written and no object has to exist for a message to arrive. The Unmarshal
 * methods skip the envelope, read the fields in Marshal's order and pass the outcome through
 * AcceptRead. Names that become stock, in the add and replace messages, must also pass
 * IsPlainResourceName. Members are filled while reading, so a refused message may already hold the
 * refused name and must be dropped.
 */
#include "messages/world/message_store.h"

#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

namespace {

// Shared by the demand and release messages, whose payloads are alike; what the receiver does with
// the name depends on the message's subtype alone.
void WriteStoreNamePayload(const CResourceName& store, std::vector<uint8_t>& payload) {
    CByteWriter writer;
    WriteResourceNameField(writer, store);
    payload = writer.Take();
}

bool ReadStoreNamePayload(std::span<const uint8_t> packet, const char* what, CResourceName& store) {
    CByteReader reader(packet, what);
    return AcceptRead(reader, reader.Skip(CEngineMessage::kEnvelopeSize) && ReadResourceNameField(reader, store));
}

// Letters, digits and the few marks resource names use: a name from a peer never reaches a path
// with a separator, a dot or a control byte in it.
bool IsPlainResourceName(const CResourceName& name) {
    // Viewed as unsigned, a byte such as 0xE9 counts as 233, above 'z' at 122, and is refused
    // whether or not char is signed.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(name.Bytes());
    // Ends at the first zero byte or after eight, since a name of full length has no terminator.
    // "A/B" fails at its second byte, and an empty name passes because the loop makes no round.
    for (size_t i = 0; i < size_t(CResourceName::kLength) && bytes[i] != 0; ++i) {
        const uint8_t c = bytes[i];
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           c == '_' || c == '-' || c == '#' || c == '!' || c == '$';
        if (!plain) return false;
    }
    return true;
}

}  // namespace

void CMessageDemandStore::Marshal(std::vector<uint8_t>& payload) const { WriteStoreNamePayload(m_store, payload); }

bool CMessageDemandStore::Unmarshal(std::span<const uint8_t> packet) {
    return ReadStoreNamePayload(packet, "demand-store message", m_store);
}

void CMessageReleaseStore::Marshal(std::vector<uint8_t>& payload) const { WriteStoreNamePayload(m_store, payload); }

bool CMessageReleaseStore::Unmarshal(std::span<const uint8_t> packet) {
    return ReadStoreNamePayload(packet, "release-store message", m_store);
}

void CMessageStoreRemoveItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameField(writer, m_store);
    WriteResourceNameField(writer, m_item);
    writer.U32(m_nRemoveFlag);
    payload = writer.Take();
}

bool CMessageStoreRemoveItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "store-remove-item message");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && ReadResourceNameField(reader, m_store) &&
                                  ReadResourceNameField(reader, m_item) && reader.U32(m_nRemoveFlag));
}

void CMessageStoreAddItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameField(writer, m_store);
    m_record.Write(writer);
    writer.U32(m_nAddOptions);
    payload = writer.Take();
}

bool CMessageStoreAddItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "store-add-item message");
    if (!reader.Skip(kEnvelopeSize) || !ReadResourceNameField(reader, m_store)) return AcceptRead(reader, false);
    // Kept for the failure below: Read moves on past the 20-byte record before its name can be
    // checked.
    const size_t recordAt = reader.Offset();
    if (!m_record.Read(reader)) return AcceptRead(reader, false);
    if (!IsPlainResourceName(m_record.m_name)) {
        // Back to the record's start before Fail, so the reader stands at the offending record and
        // not behind it.
        reader.Seek(recordAt);
        reader.Fail("the item record's name is no plain resource name");
        return AcceptRead(reader, false);
    }
    // The options must be the last thing in the packet; trailing bytes fail the message.
    return AcceptRead(reader, reader.U32(m_nAddOptions) && ReadPayloadEnd(reader));
}

void CMessageStoreReplaceItem::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteResourceNameField(writer, m_store);
    // Old name before new. Both are 8-byte fields, so a swap on one side would read without error
    // and rename the wrong way round.
    WriteResourceNameField(writer, m_oldItem);
    WriteResourceNameField(writer, m_newItem);
    payload = writer.Take();
}

bool CMessageStoreReplaceItem::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "store-replace-item message");
    if (!reader.Skip(kEnvelopeSize) || !ReadResourceNameField(reader, m_store) ||
        !ReadResourceNameField(reader, m_oldItem))
        return AcceptRead(reader, false);
    // The new name's offset, 16 bytes behind the envelope after the two names before it.
    const size_t newAt = reader.Offset();
    if (!ReadResourceNameField(reader, m_newItem)) return AcceptRead(reader, false);
    // The new name becomes an item the store hands out, so it must name a resource and no path.
    if (!IsPlainResourceName(m_newItem)) {
        reader.Seek(newAt);
        reader.Fail("the new item's name is no plain resource name");
        return AcceptRead(reader, false);
    }
    return AcceptRead(reader, ReadPayloadEnd(reader));
}

CMessageSetStoreMarkups::CMessageSetStoreMarkups(const CResourceName& store, int32_t sellMarkup, int32_t buyMarkup,
                                                 int32_t sourceId, int32_t targetId)
    : CEngineMessageOf(sourceId, targetId), m_nSellMarkup(sellMarkup), m_nBuyMarkup(buyMarkup) {
    // Copies all eight bytes and adds no terminator, so m_storeName must be handled by its length
    // and not as a C string.
    std::memcpy(m_storeName, store.Bytes(), sizeof(m_storeName));
}

void CMessageSetStoreMarkups::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    // Raw bytes rather than a name field, matching the raw read in Unmarshal, so the receiver gets
    // exactly the sender's spelling.
    writer.Bytes(m_storeName, sizeof(m_storeName));
    writer.I32(m_nSellMarkup);
    writer.I32(m_nBuyMarkup);
    payload = writer.Take();
}

bool CMessageSetStoreMarkups::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageSetStoreMarkups");
    // Sell markup comes before buy markup. Both are plain 32-bit values, so only the order tells
    // them apart.
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) && reader.Bytes(m_storeName, sizeof(m_storeName)) &&
                                  reader.I32(m_nSellMarkup) && reader.I32(m_nBuyMarkup) && ReadPayloadEnd(reader));
}
