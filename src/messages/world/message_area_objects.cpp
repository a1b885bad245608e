/*
 * Gives the messages about an area's objects one common wire layout: a target reference followed
 * by the message's own fields. Two templates hold the shared steps, and each message passes them a
 * lambda that writes or reads just its fields. The lambda pairs must agree in field order and
 * width, because the end check rejects a packet whose length differs from what was read. The
 * lambdas run before the templates return, so their by-reference captures stay valid.
 */
#include "messages/world/message_area_objects.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "messages/message_elements.h"

namespace {

// The target reference, then what the message writes after it; nothing when the target is gone.
template <typename WriteFields>
void MarshalForTarget(int32_t targetId, std::vector<uint8_t>& payload, WriteFields write) {
    CByteWriter writer;
    payload.clear();
    // Returns with the payload already cleared, and the write callback is not called, so fields
    // never go out without their target.
    if (!WriteTargetReference(writer, targetId)) return;
    write(writer);
    payload = writer.Take();
}

// The envelope, a target that maps here, the fields and nothing after them.
template <typename ReadFields>
bool UnmarshalForTarget(std::span<const uint8_t> packet, const char* name, int32_t& targetId, ReadFields read) {
    CByteReader reader(packet, name);
    // The order matters: the envelope precedes the reference, and read runs only once the target
    // has been resolved. The end check comes last, after the callback has consumed its fields.
    // targetId refers to the message's own member, so it can change even if a later step fails.
    return AcceptRead(reader, reader.Skip(CEngineMessage::kEnvelopeSize) && ReadTargetReference(reader, targetId) &&
                                  read(reader) && ReadPayloadEnd(reader));
}

}  // namespace

void CMessageSetObjectActive::Marshal(std::vector<uint8_t>& payload) const {
    // The full 32-bit value travels, though a static animation uses its low 16 bits.
    MarshalForTarget(m_targetId, payload, [&](CByteWriter& w) { w.I32(m_nValue); });
}

bool CMessageSetObjectActive::Unmarshal(std::span<const uint8_t> packet) {
    return UnmarshalForTarget(packet, "CMessageSetObjectActive", m_targetId,
                              [&](CByteReader& r) { return r.I32(m_nValue); });
}

void CMessageSetSpawnPointEnabled::Marshal(std::vector<uint8_t>& payload) const {
    // One byte is sent as it stands, without reducing it to 0 or 1; the reader must take one byte
    // too.
    MarshalForTarget(m_targetId, payload, [&](CByteWriter& w) { w.U8(m_bEnabled); });
}

bool CMessageSetSpawnPointEnabled::Unmarshal(std::span<const uint8_t> packet) {
    return UnmarshalForTarget(packet, "CMessageSetSpawnPointEnabled", m_targetId,
                              [&](CByteReader& r) { return r.U8(m_bEnabled); });
}

void CMessageSpawnPointSpawn::Marshal(std::vector<uint8_t>& payload) const {
    MarshalForTarget(m_targetId, payload, [&](CByteWriter& w) {
        // x goes before y, and the reader takes them in that order; both are 32-bit, so a swap
        // would pass the length check unnoticed.
        w.I32(m_nX);
        w.I32(m_nY);
    });
}

bool CMessageSpawnPointSpawn::Unmarshal(std::span<const uint8_t> packet) {
    return UnmarshalForTarget(packet, "CMessageSpawnPointSpawn", m_targetId,
                              [&](CByteReader& r) { return r.I32(m_nX) && r.I32(m_nY); });
}

void CMessageSetStaticAnimationPlaying::Marshal(std::vector<uint8_t>& payload) const {
    MarshalForTarget(m_targetId, payload, [&](CByteWriter& w) { w.U8(m_bPlaying); });
}

bool CMessageSetStaticAnimationPlaying::Unmarshal(std::span<const uint8_t> packet) {
    return UnmarshalForTarget(packet, "CMessageSetStaticAnimationPlaying", m_targetId,
                              [&](CByteReader& r) { return r.U8(m_bPlaying); });
}

void CMessageSetStaticAnimationSequence::Marshal(std::vector<uint8_t>& payload) const {
    // Two bytes after the 8-byte reference make 10; reading another width here would fail the end
    // check or run short.
    MarshalForTarget(m_targetId, payload, [&](CByteWriter& w) { w.U16(m_nSequence); });
}

bool CMessageSetStaticAnimationSequence::Unmarshal(std::span<const uint8_t> packet) {
    return UnmarshalForTarget(packet, "CMessageSetStaticAnimationSequence", m_targetId,
                              [&](CByteReader& r) { return r.U16(m_nSequence); });
}

void CMessageSetStaticAnimationPalette::Marshal(std::vector<uint8_t>& payload) const {
    MarshalForTarget(m_targetId, payload, [&](CByteWriter& w) { WriteResourceNameField(w, m_palette); });
}

bool CMessageSetStaticAnimationPalette::Unmarshal(std::span<const uint8_t> packet) {
    // Returns the helper's own result, so a name cut short fails the whole packet.
    return UnmarshalForTarget(packet, "CMessageSetStaticAnimationPalette", m_targetId,
                              [&](CByteReader& r) { return ReadResourceNameField(r, m_palette); });
}

void CMessageSetAreaFlags::Marshal(std::vector<uint8_t>& payload) const {
    MarshalForTarget(m_targetId, payload, [&](CByteWriter& w) {
        // The mask goes ahead of the set byte: 8 + 4 + 1 = 13 bytes.
        w.U32(m_dwMask);
        w.U8(m_bSet);
    });
}

bool CMessageSetAreaFlags::Unmarshal(std::span<const uint8_t> packet) {
    return UnmarshalForTarget(packet, "CMessageSetAreaFlags", m_targetId,
                              [&](CByteReader& r) { return r.U32(m_dwMask) && r.U8(m_bSet); });
}
