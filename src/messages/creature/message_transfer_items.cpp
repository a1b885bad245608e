/*
 * Carries a transfer between two objects: the target, which gives, goes first, then the source,
 * which receives, then the kind.
 */
#include "messages/creature/message_transfer_items.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

void CMessageTransferItems::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    payload.clear();
    // Both references must be written; if either fails, the payload stays empty.
    if (!WriteTargetReference(writer, m_targetId) || !WriteTargetReference(writer, m_sourceId)) return;
    writer.I32(m_nKind);
    payload = writer.Take();
}

namespace {

// A reference that does not map fails the reader where it starts, so that the log names the place.
bool ReadKnownReference(CByteReader& reader, int32_t& localId, const char* what) {
    // Saved before the read moves on, so a bad second reference is reported at its own start.
    const size_t at = reader.Offset();
    if (ReadTargetReference(reader, localId)) return true;
    // A reader that has already failed, as on a short packet, keeps its own error.
    if (!reader.Failed()) {
        reader.Seek(at);
        reader.Fail(what);
    }
    return false;
}

}  // namespace

bool CMessageTransferItems::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageTransferItems");
    return AcceptRead(reader, reader.Skip(kEnvelopeSize) &&
                                  ReadKnownReference(reader, m_targetId, "the giver names no object here") &&
                                  ReadKnownReference(reader, m_sourceId, "the receiver names no object here") &&
                                  reader.I32(m_nKind) && ReadPayloadEnd(reader));
}
