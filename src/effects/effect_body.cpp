/*
 * Reads and writes the effect body field by field, and reads it from a complete effect file.
 * ReadEffectFile checks the 8-byte header and then hands the same reader to Read, which continues
 * right behind it. Read and Write must list the fields in one order; a change to either needs the
 * same change in the other.
 */
#include "effects/effect_body.h"

#include <cstring>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

// Assigning a fresh body brings back the defaults that are not zero, such as -1 for the slot and
// 100 for the first probability, which clearing the bytes would lose.
void CEffectBody::Reset() { *this = CEffectBody(); }

bool CEffectBody::Read(CByteReader& reader) {
    // The && chain reads strictly left to right and stops at the first failure, leaving the fields
    // already read changed. The probabilities take 16 bits each here, against 8 in CEffectBlock.
    return reader.Bytes(m_signature, sizeof m_signature) && reader.I32(m_nOpcode) &&
           reader.I32(m_nTargetType) && reader.I32(m_nPower) && reader.I32(m_nParam1) &&
           reader.I32(m_nParam2) && reader.I32(m_nTiming) && reader.I32(m_nDuration) &&
           reader.U16(m_nProbability1) && reader.U16(m_nProbability2) &&
           ReadResourceName(reader, m_resource) && reader.I32(m_nDiceCount) && reader.I32(m_nDiceSides) &&
           reader.I32(m_nSaveType) && reader.I32(m_nSaveBonus) && reader.I32(m_nSpecial) &&
           reader.I32(m_nSchool) && reader.I32(m_nTargetRole) && reader.I32(m_nMinLevel) &&
           reader.I32(m_nMaxLevel) && reader.I32(m_nResistanceFlags) && reader.I32(m_nParam3) &&
           reader.I32(m_nParam4) && reader.I32(m_nParam5) && reader.I32(m_nCreationTime) &&
           ReadResourceName(reader, m_resource2) && ReadResourceName(reader, m_resource3) &&
           reader.I32(m_nSourceX) && reader.I32(m_nSourceY) && reader.I32(m_nTargetX) &&
           reader.I32(m_nTargetY) && reader.I32(m_nSourceType) &&
           ReadResourceName(reader, m_sourceResource) && reader.I32(m_nSourceFlags) &&
           reader.I32(m_nProjectile) && reader.I32(m_nSlot) &&
           reader.Bytes(m_variableName, sizeof m_variableName) && reader.I32(m_nCasterLevel) &&
           reader.I32(m_nFirstApply) && reader.I32(m_nSecondaryType) &&
           reader.Bytes(m_reserved, sizeof m_reserved);
}

void CEffectBody::Write(CByteWriter& writer) const {
    writer.Bytes(m_signature, sizeof m_signature);
    // The order inside the braces is the stored order. A list ends where a field is not a 32-bit
    // integer: 8 signature bytes plus seven values of 4 bytes make 36, the offset 0x24 of the
    // first probability.
    for (int32_t v : {m_nOpcode, m_nTargetType, m_nPower, m_nParam1, m_nParam2, m_nTiming, m_nDuration})
        writer.I32(v);
    writer.U16(m_nProbability1);
    writer.U16(m_nProbability2);
    WriteResourceName(writer, m_resource);
    for (int32_t v : {m_nDiceCount, m_nDiceSides, m_nSaveType, m_nSaveBonus, m_nSpecial, m_nSchool,
                      m_nTargetRole, m_nMinLevel, m_nMaxLevel, m_nResistanceFlags, m_nParam3,
                      m_nParam4, m_nParam5, m_nCreationTime})
        writer.I32(v);
    WriteResourceName(writer, m_resource2);
    WriteResourceName(writer, m_resource3);
    for (int32_t v : {m_nSourceX, m_nSourceY, m_nTargetX, m_nTargetY, m_nSourceType}) writer.I32(v);
    WriteResourceName(writer, m_sourceResource);
    for (int32_t v : {m_nSourceFlags, m_nProjectile, m_nSlot}) writer.I32(v);
    // All 32 bytes go out, including those after the name's NUL, so a body that was read is
    // written back unchanged.
    writer.Bytes(m_variableName, sizeof m_variableName);
    for (int32_t v : {m_nCasterLevel, m_nFirstApply, m_nSecondaryType}) writer.I32(v);
    writer.Bytes(m_reserved, sizeof m_reserved);
}

bool ReadEffectFile(CByteReader& reader, CEffectBody& body) {
    char header[kEffectFileHeaderSize];
    if (!reader.Bytes(header, sizeof header)) return false;
    // The header array has no terminating NUL, so exactly its 8 bytes are compared and the
    // literal's own NUL is left out.
    if (std::memcmp(header, "EFF V2.0", sizeof header) != 0) {
        // Moves back so that the error reports the offset of the signature, 0, instead of 8.
        reader.Seek(0);
        return reader.Fail("not an effect file: the first 8 bytes are not \"EFF V2.0\"");
    }
    return body.Read(reader);
}
