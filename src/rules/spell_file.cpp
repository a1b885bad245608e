/*
 * Converts spell headers and ability records between packed file bytes and structs, one field at a
 * time in file order. Each Read has a Write that must keep the same fields, widths and order, or
 * everything after the mismatch shifts. The carried arrays and bytes pass through unchanged, so a
 * record that is read and written back keeps them.
 */
#include "rules/spell_file.h"

#include <cstring>
#include <span>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

// The && chain stops at the first read that fails, leaving earlier fields already overwritten, so
// a header is usable only after true.
bool CSpellFileHeader::Read(CByteReader& r) {
    return r.Bytes(m_signature, 4) && r.Bytes(m_version, 4) && r.I32(m_nName) && r.Bytes(m_carried0C, 4) &&
           ReadResourceName(r, m_completionSound) && r.U32(m_dwFlags) && r.U16(m_nSpellType) && r.U32(m_dwExclusion) &&
           r.U16(m_nCastingGraphics) && r.U8(m_carried24) && r.U8(m_nSchool) && r.U8(m_carried26) &&
           r.U8(m_nSecondaryType) && r.Bytes(m_carried28, sizeof m_carried28) && r.U32(m_nLevel) &&
           r.Bytes(m_carried38, sizeof m_carried38) && ReadResourceName(r, m_icon) &&
           r.Bytes(m_carried42, sizeof m_carried42) && r.I32(m_nDescription) &&
           r.Bytes(m_carried54, sizeof m_carried54) && r.U32(m_nAbilityOffset) && r.U16(m_nAbilityCount) &&
           r.U32(m_nEffectOffset) && r.U16(m_nFirstCastingEffect) && r.U16(m_nCastingEffectCount);
}

// Offsets and counts go out exactly as stored; nothing is recomputed here, so they must already
// fit the layout being written.
void CSpellFileHeader::Write(CByteWriter& w) const {
    w.Bytes(m_signature, 4);
    w.Bytes(m_version, 4);
    w.I32(m_nName);
    w.Bytes(m_carried0C, 4);
    WriteResourceName(w, m_completionSound);
    w.U32(m_dwFlags);
    w.U16(m_nSpellType);
    w.U32(m_dwExclusion);
    w.U16(m_nCastingGraphics);
    for (uint8_t b : {m_carried24, m_nSchool, m_carried26, m_nSecondaryType}) w.U8(b);
    w.Bytes(m_carried28, sizeof m_carried28);
    w.U32(m_nLevel);
    w.Bytes(m_carried38, sizeof m_carried38);
    WriteResourceName(w, m_icon);
    w.Bytes(m_carried42, sizeof m_carried42);
    w.I32(m_nDescription);
    w.Bytes(m_carried54, sizeof m_carried54);
    w.U32(m_nAbilityOffset);
    w.U16(m_nAbilityCount);
    w.U32(m_nEffectOffset);
    w.U16(m_nFirstCastingEffect);
    w.U16(m_nCastingEffectCount);
}

// The effect count comes before the first effect index here, the reverse of the header, where the
// first index leads.
bool CSpellAbility::Read(CByteReader& r) {
    return r.U8(m_nType) && r.U8(m_carried01) && r.U16(m_nLocation) && ReadResourceName(r, m_icon) &&
           r.U8(m_nTargetType) && r.U8(m_nTargetCount) && r.U16(m_nRange) && r.U16(m_nMinLevel) &&
           r.U16(m_nCastingTime) && r.Bytes(m_carried14, sizeof m_carried14) && r.U16(m_nEffectCount) &&
           r.U16(m_nFirstEffect) && r.U16(m_nCharges) && r.U16(m_nChargeDepletion) && r.U16(m_nProjectile);
}

void CSpellAbility::Write(CByteWriter& w) const {
    w.U8(m_nType);
    w.U8(m_carried01);
    w.U16(m_nLocation);
    WriteResourceName(w, m_icon);
    w.U8(m_nTargetType);
    w.U8(m_nTargetCount);
    for (uint16_t v : {m_nRange, m_nMinLevel, m_nCastingTime}) w.U16(v);
    w.Bytes(m_carried14, sizeof m_carried14);
    for (uint16_t v : {m_nEffectCount, m_nFirstEffect, m_nCharges, m_nChargeDepletion, m_nProjectile}) w.U16(v);
}

