#include "messages/world/message_store.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

namespace {

void WriteStoreNamePayload(const CResourceName& store, std::vector<uint8_t>& payload) {
    CByteWriter writer;
    WriteResourceNameField(writer, store);
    payload = writer.Take();
}

bool ReadStoreNamePayload(std::span<const uint8_t> packet, const char* what, CResourceName& store) {
    CByteReader reader(packet, what);
    return AcceptRead(reader, reader.Skip(CEngineMessage::kEnvelopeSize) && ReadResourceNameField(reader, store));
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
