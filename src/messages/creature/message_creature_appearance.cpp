/*
 * Packs and unpacks the messages that carry a creature's look: animation, facing, colours and
 * colour lists. The two messages with a single 16-bit value share a pair of helpers. The seven
 * colour bytes have a fixed size, while each of the two colour lists is preceded by its byte
 * length, so the reader can tell where the first ends and the second begins.
 */
#include "messages/creature/message_creature_appearance.h"

#include <cstdio>
#include <cstring>

#include "animation/creature_animation.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/message_elements.h"
#include "rules/creature_stats.h"

void CMessageSetAnimation::Marshal(std::vector<uint8_t>& payload) const {
    MarshalTargetAndValue16(m_targetId, m_nAnimationId, payload);
}

bool CMessageSetAnimation::Unmarshal(std::span<const uint8_t> packet) {
    return UnmarshalTargetAndValue16(packet, "set-animation message", m_targetId, m_nAnimationId);
}

void CMessageSetFacing::Marshal(std::vector<uint8_t>& payload) const {
    // The signed facing crosses as its 16-bit pattern, and Unmarshal casts it back, so the value
    // keeps its sign.
    MarshalTargetAndValue16(m_targetId, uint16_t(m_nFacing), payload);
}

bool CMessageSetFacing::Unmarshal(std::span<const uint8_t> packet) {
    uint16_t facing = 0;
    const bool read = UnmarshalTargetAndValue16(packet, "set-facing message", m_targetId, facing);
    // This assignment also runs after a failed read, so m_nFacing is meaningful only when the
    // result is true.
    m_nFacing = int16_t(facing);
    return read;
}

// The refresh names only its creature.
void CMessageRefreshColors::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (WriteTargetReference(writer, m_targetId)) payload = writer.Take();
}

bool CMessageRefreshColors::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "refresh-colors message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) && ReadPayloadEnd(reader);
}

CMessageSetColors::CMessageSetColors(const uint8_t* colors, bool apply, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_bApply(apply ? 1 : 0) {
    // A non-null pointer must give at least kColorCount readable bytes, as the copy has no other
    // bound.
    if (colors != nullptr) std::memcpy(m_colors, colors, kColorCount);
}

void CMessageSetColors::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    // No count is written, so kColorCount is part of the wire form and must be the same on both
    // sides.
    writer.Bytes(m_colors, kColorCount);
    writer.U8(m_bApply);
    payload = writer.Take();
}

bool CMessageSetColors::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "set-colors message");
    return reader.Skip(kEnvelopeSize) && ReadTargetReference(reader, m_targetId) &&
           reader.Bytes(m_colors, kColorCount) && reader.U8(m_bApply);
}

CMessageColorOverrides::CMessageColorOverrides(CGameSprite* creature, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId) {
    // Without a creature both lists stay empty.
    if (creature == nullptr) return;
    // The block the effects rebuild, also while a refresh reads the previous one.
    m_overrides.CopyFrom(creature->m_derivedStats->m_colorOverrides);
    m_effects.CopyFrom(creature->m_derivedStats->m_colorEffects);
}

void CMessageColorOverrides::Marshal(std::vector<uint8_t>& payload) const {
    payload.clear();
    CByteWriter writer;
    if (!WriteTargetReference(writer, m_targetId)) return;
    std::vector<uint8_t> bytes;
    ColorListToBytes(m_overrides, bytes);
    // The length counts bytes, not records; the reader divides by the record size to get the
    // count.
    writer.I32(int32_t(bytes.size()));
    writer.Bytes(bytes.data(), bytes.size());
    ColorListToBytes(m_effects, bytes);
    writer.I32(int32_t(bytes.size()));
    writer.Bytes(bytes.data(), bytes.size());
    payload = writer.Take();
}

namespace {

// One list's byte length and its length / record-size records, the bytes beyond the last whole
// record skipped; the reader fails at the length when it is negative or runs past the packet.
template <typename TRecord>
bool ReadColorList(CByteReader& reader, CStatRecordList<TRecord>& list) {
    // Kept so that a refused length can be reported at its own offset, not at the bytes after it.
    const size_t at = reader.Offset();
    int32_t length = 0;
    std::span<const uint8_t> bytes;
    if (!reader.I32(length)) return false;
    if (length < 0 || size_t(length) > reader.Remaining()) {
        reader.Seek(at);
        char what[80];
        std::snprintf(what, sizeof what, "list length %d is negative or runs past the packet", int(length));
        return reader.Fail(what);
    }
    // View consumes the full stated length, so the next list starts at the right place even when a
    // partial record is left over. If a record took 12 bytes, a length of 30 would give 30 / 12 =
    // 2 records from the first 24 bytes, and the other 6 would be passed over.
    return reader.View(size_t(length), bytes) &&
           ColorListFromBytes(list, bytes.first(bytes.size() / TRecord::kSize * TRecord::kSize));
}

}  // namespace

bool CMessageColorOverrides::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "CMessageColorOverrides (subtype 11)");
    // Emptied before anything is read, so a message that fails to read holds no records from
    // earlier use.
    m_overrides.DeleteAll();
    m_effects.DeleteAll();
    if (!reader.Skip(kEnvelopeSize) || !ReadTargetReference(reader, m_targetId)) return AcceptRead(reader, false);
    // Both lists are read into locals first; if the second fails, the first is discarded with it,
    // and the members never hold one list without the other.
    CStatRecordList<CColorOverride> overrides;
    CStatRecordList<CColorEffectRecord> effects;
    if (!ReadColorList(reader, overrides) || !ReadColorList(reader, effects)) return AcceptRead(reader, false);
    m_overrides.CopyFrom(overrides);
    m_effects.CopyFrom(effects);
    return true;
}
