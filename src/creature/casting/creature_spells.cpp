/*
 * Reads and writes a creature's spell records field by field; each Write emits the fields in the
 * order its Read takes them, so the two must change together.
 */
#include "creature/casting/creature_spells.h"

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

namespace {

bool ReadName(CByteReader& reader, CResourceName& name) {
    char bytes[CResourceName::kLength];
    if (!reader.Bytes(bytes, sizeof bytes)) return false;
    // The buffer has no terminator of its own, so the view gets its length explicitly.
    name = CResourceName(std::string_view(bytes, sizeof bytes));
    return true;
}

}  // namespace

bool CCreatureSpell::Read(CByteReader& reader) {
    return ReadName(reader, m_resRef) && reader.U16(m_level) && reader.U16(m_kind);
}

void CCreatureSpell::Write(CByteWriter& writer) const {
    writer.Bytes(m_resRef.Bytes(), CResourceName::kLength);
    writer.U16(m_level);
    writer.U16(m_kind);
}

bool CCreatureSpellSlots::Read(CByteReader& reader) {
    // The chain stops at the first failed read, leaving earlier fields already overwritten.
    return reader.U16(m_level) && reader.U16(m_maxSlots) && reader.U16(m_slots) && reader.U16(m_kind) &&
           reader.U32(m_firstMemorized) && reader.U32(m_memorizedCount);
}

void CCreatureSpellSlots::Write(CByteWriter& writer) const {
    // List order is record order: four 16-bit fields, then two 32-bit ones, 8 + 8 = 16 bytes,
    // matching kSize.
    for (uint16_t v : {m_level, m_maxSlots, m_slots, m_kind}) writer.U16(v);
    writer.U32(m_firstMemorized);
    writer.U32(m_memorizedCount);
}

bool CCreatureMemorizedSpell::Read(CByteReader& reader) { return ReadName(reader, m_resRef) && reader.U32(m_flags); }

void CCreatureMemorizedSpell::Write(CByteWriter& writer) const {
    writer.Bytes(m_resRef.Bytes(), CResourceName::kLength);
    writer.U32(m_flags);
}
