/*
 * Serialises a projectile record into bytes by appending its fields in stored order.
 * WriteProjectileFile runs the header, BAM and area writers over one CByteWriter, whose current
 * size serves as the position, so the three calls must stay in ascending offset order. To fills a
 * gap by subtracting that size from the target offset; the subtraction is unsigned, so the target
 * must not lie behind what is already written.
 */
#include "writers/projectile_writer.h"

#include "core/types/byte_writer.h"
#include "resources/names/resource_name.h"

namespace {

// Pads with zeros up to the offset of the next field.
void To(CByteWriter& w, size_t offset) { w.Zeros(offset - w.Size()); }

// The order and width of these calls place each field, so a changed width shifts everything after
// it up to the next To.
void WriteHeader(CByteWriter& w, const CProjectileFile& p) {
    w.Bytes("PRO V1.0", 8);
    w.U16(p.m_nType);
    w.I16(p.m_nSpeed);
    w.U32(p.m_nFlags);
    WriteResourceName(w, p.m_travelSound);
    WriteResourceName(w, p.m_arrivalSound);
    WriteResourceName(w, p.m_launchVisual);
    w.U16(p.m_nPaletteValue);
    w.I16(p.m_nWidth);
    w.U32(p.m_nExtFlags);
    w.I32(p.m_nStringRef);
    w.U32(p.m_nGlowColor);
    w.U16(p.m_nGlowSpeed);
    w.U16(p.m_nScreenShake);
    w.U16(p.m_nIdsValue1);
    w.U16(p.m_nIdsType1);
    w.U16(p.m_nIdsValue2);
    w.U16(p.m_nIdsType2);
    WriteResourceName(w, p.m_extraResource1);
    WriteResourceName(w, p.m_extraResource2);
    w.I16(p.m_nAngleStepMin);
    w.I16(p.m_nAngleStepMax);
    w.I16(p.m_nMotionMin);
    w.I16(p.m_nMotionMax);
    w.U16(p.m_nUnused5C);
    w.U16(p.m_nUnused5E);
    w.I16(p.m_nRadiusMin);
    w.I16(p.m_nRadiusMax);
}

void WriteBamSection(CByteWriter& w, const CProjectileFile& p) {
    // With eight-byte resource names the header ends at 0x64, so this adds 156 zeros.
    To(w, 0x100);
    w.U32(p.m_nBamFlags);
    WriteResourceName(w, p.m_mainAnimation);
    WriteResourceName(w, p.m_shadowAnimation);
    w.U8(p.m_nMainSequence);
    w.U8(p.m_nShadowSequence);
    w.U16(p.m_nSpotIntensity);
    w.I16(p.m_nSpotWidth);
    w.I16(p.m_nSpotHeight);
    WriteResourceName(w, p.m_paletteBitmap);
    // sizeof takes in the whole array, so its declared length sets where the later fields of this
    // section land.
    w.Bytes(p.m_colorRanges, sizeof p.m_colorRanges);
    w.U8(p.m_nSmokePeriod);
    w.Bytes(p.m_smokeColors, sizeof p.m_smokeColors);
    w.U8(p.m_nDirectionCount);
    w.U16(p.m_nSmokeAnimation);
    WriteResourceName(w, p.m_trail1);
    WriteResourceName(w, p.m_trail2);
    WriteResourceName(w, p.m_trail3);
    w.U16(p.m_nTrailPeriod1);
    w.U16(p.m_nTrailPeriod2);
    w.U16(p.m_nTrailPeriod3);
    w.U32(p.m_nTrailFlags);
    w.I16(p.m_nParticleCount);
}

void WriteAreaSection(CByteWriter& w, const CProjectileFile& p) {
    To(w, 0x200);
    w.U16(p.m_nAreaFlags);
    w.U16(p.m_nRayCount);
    w.U16(p.m_nTriggerRadius);
    w.U16(p.m_nExplosionRadius);
    WriteResourceName(w, p.m_explosionSound);
    w.U16(p.m_nExplosionDelay);
    w.U16(p.m_nFragmentAnimation);
    w.U16(p.m_nSecondaryProjectile);
    w.U8(p.m_nTriggerCount);
    w.U8(p.m_nExplosionKind);
    w.U8(p.m_nExplosionColor);
    // The three single bytes before this end at 0x219, so one zero is added.
    To(w, 0x21A);
    w.U16(p.m_nExplosionProjectile);
    WriteResourceName(w, p.m_explosionAnimation);
    w.U16(p.m_nConeWidth);
    To(w, 0x228);
    // The second animation is stored ahead of the first.
    WriteResourceName(w, p.m_spreadAnimation2);
    WriteResourceName(w, p.m_spreadAnimation1);
    WriteResourceName(w, p.m_spreadSound);
    w.U32(p.m_nExtAreaFlags);
    w.U16(p.m_nDiceCount);
    w.U16(p.m_nDiceSides);
    w.U16(p.m_nSpreadMultiplier);
    w.U16(p.m_nSpreadDivisor);
}

}  // namespace

std::vector<uint8_t> WriteProjectileFile(const CProjectileFile& pro) {
    CByteWriter w;
    WriteHeader(w, pro);
    WriteBamSection(w, pro);
    WriteAreaSection(w, pro);
    // Fills the tail after the last field, which keeps the length at the full stored size.
    To(w, CProjectileFile::kSize);
    return w.Take();
}
