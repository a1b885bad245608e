/*
 * Converts the 48-byte effect record to and from its stored bytes and prepares fresh records in
 * memory. Read and Write must keep the same field order and widths, because nothing else describes
 * the layout to them.
 */
#include "effects/effect_block.h"

#include <cstring>
#include <span>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool CEffectBlock::Read(CByteReader& r) {
    char name[CResourceName::kLength];
    // The chain stops at the first read that fails; fields before it are already changed, while
    // the name is assigned only after full success.
    const bool ok = r.U16(m_nOpcode) && r.U8(m_nTargetType) && r.U8(m_nPower) && r.I32(m_nParam1) &&
                    r.I32(m_nParam2) && r.U16(m_nTiming) && r.I32(m_nDuration) &&
                    r.U8(m_nProbability1) && r.U8(m_nProbability2) && r.Bytes(name, sizeof name) &&
                    r.I32(m_nDiceCount) && r.I32(m_nDiceSides) && r.I32(m_nSaveType) && r.I32(m_nSaveBonus) &&
                    r.I32(m_nSpecial);
    // A name filling its whole field has no NUL, so the length is bounded by the array.
    if (ok) m_resource.AssignView(std::string_view(name, strnlen(name, sizeof name)));
    return ok;
}

void CEffectBlock::Write(CByteWriter& w) const {
    w.U16(m_nOpcode);
    w.U8(m_nTargetType);
    w.U8(m_nPower);
    w.I32(m_nParam1);
    w.I32(m_nParam2);
    w.U16(m_nTiming);
    w.I32(m_nDuration);
    w.U8(m_nProbability1);
    w.U8(m_nProbability2);
    w.Bytes(m_resource.Bytes(), CResourceName::kLength);
    w.I32(m_nDiceCount);
    w.I32(m_nDiceSides);
    w.I32(m_nSaveType);
    w.I32(m_nSaveBonus);
    w.I32(m_nSpecial);
}

CEffectBlock CEffectBlock::FromBytes(const uint8_t* bytes) {
    CEffectBlock block;
    // The caller must supply kSize readable bytes, as the reader is told that length without a
    // check.
    CByteReader reader(std::span<const uint8_t>(bytes, kSize));
    block.Read(reader);
    return block;
}

void InitEffectRecord(CEffectBlock& record, uint16_t opcode) {
    record = CEffectBlock();
    record.m_nOpcode = opcode;
    record.m_nProbability1 = 100;
    record.m_nProbability2 = 0;
}
