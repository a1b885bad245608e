/*
 * Translates item headers and abilities between raw file bytes and structs, one field at a time in
 * file order. Both Read methods chain their reads with && and so stop at the first one that fails,
 * while the Write methods send the same sequence to a writer. No offsets appear in the code: a
 * field's place follows from the widths of the fields before it, so adding, dropping or moving one
 * must be done in Read and Write alike.
 */
#include "rules/item_file.h"

#include <cstring>
#include <span>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"

bool CItemFileHeader::Read(CByteReader& r) {
    // A false result leaves the header half filled: fields before the failing read hold file data,
    // later ones keep what they had. The widths add up to kSize, 0x72 or 114 bytes, counting 8 for
    // a resource name. Signature and version are taken as found, without a comparison here.
    return r.Bytes(m_signature, 4) && r.Bytes(m_version, 4) && r.I32(m_nUnidentifiedName) &&
           r.I32(m_nIdentifiedName) && ReadResourceName(r, m_replacement) && r.U32(m_dwFlags) && r.U16(m_nItemType) &&
           r.U32(m_dwUsability) && r.Bytes(m_animation, 2) && r.U16(m_nMinLevel) && r.U16(m_nMinStrength) &&
           r.U8(m_nMinStrengthBonus) && r.U8(m_nKitUsability1) && r.U8(m_nMinIntelligence) &&
           r.U8(m_nKitUsability2) && r.U8(m_nMinDexterity) && r.U8(m_nKitUsability3) && r.U8(m_nMinWisdom) &&
           r.U8(m_nKitUsability4) && r.U8(m_nMinConstitution) && r.U8(m_nProficiency) && r.U16(m_nMinCharisma) &&
           r.U32(m_nPrice) && r.U16(m_nMaxStack) && ReadResourceName(r, m_icon) && r.U16(m_nLoreToIdentify) &&
           ReadResourceName(r, m_groundIcon) && r.U32(m_nWeight) && r.I32(m_nUnidentifiedDescription) &&
           r.I32(m_nIdentifiedDescription) && ReadResourceName(r, m_descriptionIcon) && r.U32(m_nEnchantment) &&
           r.U32(m_nAbilityOffset) && r.U16(m_nAbilityCount) && r.U32(m_nEffectOffset) &&
           r.U16(m_nFirstHeaderEffect) && r.U16(m_nHeaderEffectCount);
}

void CItemFileHeader::Write(CByteWriter& w) const {
    w.Bytes(m_signature, 4);
    w.Bytes(m_version, 4);
    w.I32(m_nUnidentifiedName);
    w.I32(m_nIdentifiedName);
    WriteResourceName(w, m_replacement);
    w.U32(m_dwFlags);
    w.U16(m_nItemType);
    w.U32(m_dwUsability);
    w.Bytes(m_animation, 2);
    w.U16(m_nMinLevel);
    w.U16(m_nMinStrength);
    // Ten single bytes lie between two 16-bit fields, with the kit bytes interleaved among the
    // minimums, so the order of this list is the file layout.
    for (uint8_t b : {m_nMinStrengthBonus, m_nKitUsability1, m_nMinIntelligence, m_nKitUsability2, m_nMinDexterity,
                      m_nKitUsability3, m_nMinWisdom, m_nKitUsability4, m_nMinConstitution, m_nProficiency})
        w.U8(b);
    w.U16(m_nMinCharisma);
    w.U32(m_nPrice);
    w.U16(m_nMaxStack);
    WriteResourceName(w, m_icon);
    w.U16(m_nLoreToIdentify);
    WriteResourceName(w, m_groundIcon);
    w.U32(m_nWeight);
    w.I32(m_nUnidentifiedDescription);
    w.I32(m_nIdentifiedDescription);
    WriteResourceName(w, m_descriptionIcon);
    w.U32(m_nEnchantment);
    w.U32(m_nAbilityOffset);
    w.U16(m_nAbilityCount);
    w.U32(m_nEffectOffset);
    w.U16(m_nFirstHeaderEffect);
    w.U16(m_nHeaderEffectCount);
}

bool CItemAbility::Read(CByteReader& r) {
    return r.U8(m_nType) && r.U8(m_nIdentifyRequirement) && r.U8(m_nLocation) && r.U8(m_nAltDiceSides) &&
           ReadResourceName(r, m_useIcon) && r.U8(m_nTargetType) && r.U8(m_nTargetCount) && r.U16(m_nRange) &&
           r.U8(m_nLauncherRequired) && r.U8(m_nAltDiceThrown) && r.U8(m_nSpeedFactor) && r.U8(m_nAltDamageBonus) &&
           r.I16(m_nToHitBonus) && r.U8(m_nDiceSides) && r.U8(m_nSchool) && r.U8(m_nDiceThrown) &&
           r.U8(m_nSecondaryType) && r.I16(m_nDamageBonus) && r.U16(m_nDamageType) && r.U16(m_nEffectCount) &&
           r.U16(m_nFirstEffect) && r.U16(m_nCharges) && r.U16(m_nChargeDepletion) && r.U32(m_dwFlags) &&
           r.U16(m_nProjectile) && r.U16(m_nMeleeAnimation[0]) && r.U16(m_nMeleeAnimation[1]) &&
           r.U16(m_nMeleeAnimation[2]) && r.U16(m_nAmmunition[0]) && r.U16(m_nAmmunition[1]) &&
           r.U16(m_nAmmunition[2]);
}

void CItemAbility::Write(CByteWriter& w) const {
    for (uint8_t b : {m_nType, m_nIdentifyRequirement, m_nLocation, m_nAltDiceSides}) w.U8(b);
    WriteResourceName(w, m_useIcon);
    w.U8(m_nTargetType);
    w.U8(m_nTargetCount);
    w.U16(m_nRange);
    for (uint8_t b : {m_nLauncherRequired, m_nAltDiceThrown, m_nSpeedFactor, m_nAltDamageBonus}) w.U8(b);
    w.I16(m_nToHitBonus);
    for (uint8_t b : {m_nDiceSides, m_nSchool, m_nDiceThrown, m_nSecondaryType}) w.U8(b);
    w.I16(m_nDamageBonus);
    for (uint16_t v : {m_nDamageType, m_nEffectCount, m_nFirstEffect, m_nCharges, m_nChargeDepletion}) w.U16(v);
    w.U32(m_dwFlags);
    w.U16(m_nProjectile);
    // The two arrays close the record, each in the element order that Read names one by one.
    for (uint16_t v : m_nMeleeAnimation) w.U16(v);
    for (uint16_t v : m_nAmmunition) w.U16(v);
}

CItemAbility CItemAbility::FromBytes(const uint8_t* bytes) {
    CItemAbility ability;
    // The span covers exactly kSize bytes and the fields of an ability add up to those 56, so the
    // result of Read is not looked at. The caller must pass a pointer to that many readable bytes,
    // as neither null nor length is checked.
    CByteReader reader(std::span<const uint8_t>(bytes, kSize));
    ability.Read(reader);
    return ability;
}
