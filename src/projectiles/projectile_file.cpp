/*
 * Turns the stored bytes of a projectile resource into a CProjectileFile. Read copies the input
 * into a zeroed buffer of the full record size, then VisitFields hands each member with its offset
 * to SFieldReader, which seeks there and reads as many bytes as the member's type needs. The
 * result is built in a local record and assigned only at the end, so rejected input leaves the
 * caller's record untouched. A new field needs a member and one line in the table, with its offset
 * and width inside kSize.
 */
#include "projectiles/projectile_file.h"

#include <algorithm>
#include <cstring>

#include "core/types/byte_reader.h"

namespace {

// Every field with its offset, in file order.
template <typename TRecord, typename TVisit>
void VisitFields(TRecord& r, TVisit&& v) {
    v(0x08, r.m_nType);
    v(0x0A, r.m_nSpeed);
    v(0x0C, r.m_nFlags);
    v(0x10, r.m_travelSound);
    v(0x18, r.m_arrivalSound);
    v(0x20, r.m_launchVisual);
    v(0x28, r.m_nPaletteValue);
    v(0x2A, r.m_nWidth);
    v(0x2C, r.m_nExtFlags);
    v(0x30, r.m_nStringRef);
    v(0x34, r.m_nGlowColor);
    v(0x38, r.m_nGlowSpeed);
    v(0x3A, r.m_nScreenShake);
    v(0x3C, r.m_nIdsValue1);
    v(0x3E, r.m_nIdsType1);
    v(0x40, r.m_nIdsValue2);
    v(0x42, r.m_nIdsType2);
    v(0x44, r.m_extraResource1);
    v(0x4C, r.m_extraResource2);
    v(0x54, r.m_nAngleStepMin);
    v(0x56, r.m_nAngleStepMax);
    v(0x58, r.m_nMotionMin);
    v(0x5A, r.m_nMotionMax);
    v(0x5C, r.m_nUnused5C);
    v(0x5E, r.m_nUnused5E);
    v(0x60, r.m_nRadiusMin);
    v(0x62, r.m_nRadiusMax);

    // The header fields end at 0x64. The gap up to here is not read, which is why each field
    // carries an absolute offset.
    v(0x100, r.m_nBamFlags);
    v(0x104, r.m_mainAnimation);
    v(0x10C, r.m_shadowAnimation);
    v(0x114, r.m_nMainSequence);
    v(0x115, r.m_nShadowSequence);
    v(0x116, r.m_nSpotIntensity);
    v(0x118, r.m_nSpotWidth);
    v(0x11A, r.m_nSpotHeight);
    v(0x11C, r.m_paletteBitmap);
    v(0x124, r.m_colorRanges);
    v(0x12B, r.m_nSmokePeriod);
    v(0x12C, r.m_smokeColors);
    v(0x133, r.m_nDirectionCount);
    v(0x134, r.m_nSmokeAnimation);
    v(0x136, r.m_trail1);
    v(0x13E, r.m_trail2);
    v(0x146, r.m_trail3);
    v(0x14E, r.m_nTrailPeriod1);
    v(0x150, r.m_nTrailPeriod2);
    v(0x152, r.m_nTrailPeriod3);
    v(0x154, r.m_nTrailFlags);
    v(0x158, r.m_nParticleCount);

    v(0x200, r.m_nAreaFlags);
    v(0x202, r.m_nRayCount);
    v(0x204, r.m_nTriggerRadius);
    v(0x206, r.m_nExplosionRadius);
    v(0x208, r.m_explosionSound);
    v(0x210, r.m_nExplosionDelay);
    v(0x212, r.m_nFragmentAnimation);
    v(0x214, r.m_nSecondaryProjectile);
    v(0x216, r.m_nTriggerCount);
    v(0x217, r.m_nExplosionKind);
    v(0x218, r.m_nExplosionColor);
    v(0x21A, r.m_nExplosionProjectile);
    v(0x21C, r.m_explosionAnimation);
    v(0x224, r.m_nConeWidth);
    v(0x228, r.m_spreadAnimation2);
    v(0x230, r.m_spreadAnimation1);
    v(0x238, r.m_spreadSound);
    v(0x240, r.m_nExtAreaFlags);
    v(0x244, r.m_nDiceCount);
    v(0x246, r.m_nDiceSides);
    v(0x248, r.m_nSpreadMultiplier);
    // The last field ends at 0x24A + 2 = 0x24C, exactly kSize.
    v(0x24A, r.m_nSpreadDivisor);
}

// Overload resolution on the member's type picks the read, so changing a type in the header also
// changes how many bytes are taken from the file.
struct SFieldReader {
    CByteReader& r;
    void operator()(size_t offset, uint8_t& f) { r.Seek(offset) && r.U8(f); }
    void operator()(size_t offset, uint16_t& f) { r.Seek(offset) && r.U16(f); }
    void operator()(size_t offset, int16_t& f) { r.Seek(offset) && r.I16(f); }
    void operator()(size_t offset, uint32_t& f) { r.Seek(offset) && r.U32(f); }
    void operator()(size_t offset, int32_t& f) { r.Seek(offset) && r.I32(f); }
    void operator()(size_t offset, CResourceName& f) { r.Seek(offset) && ReadResourceName(r, f); }
    void operator()(size_t offset, uint8_t (&f)[7]) { r.Seek(offset) && r.Bytes(f, sizeof f); }
};

}  // namespace

bool CProjectileFile::Read(std::span<const uint8_t> data) {
    if (data.size() <= kMissingSize) return false;
    uint8_t whole[kSize] = {};
    // A resource of 256 bytes fills only the header, and everything from 0x100 on reads as zero.
    std::memcpy(whole, data.data(), std::min(data.size(), kSize));
    CByteReader reader(std::span<const uint8_t>(whole, kSize));
    CProjectileFile read;
    VisitFields(read, SFieldReader{reader});
    // Every field lies inside the zero-filled record, so no read can fail.
    if (reader.Failed()) return false;
    *this = read;
    return true;
}
