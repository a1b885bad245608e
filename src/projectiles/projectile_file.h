#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "resources/objects/resource.h"
#include "resources/names/resource_name.h"

// A projectile resource (type 1021) as the projectiles read it: the header every type has, the
// section of the drawn types (2 and 3) and the section of the area projectile (3), in one record of
// the whole stored size. The first 8 bytes (signature and version) are never looked at.
struct CProjectileFile {
    static constexpr int kResourceType = 1021;
    static constexpr size_t kSize = 0x24C;
    // A resource of this many bytes or fewer counts as missing.
    static constexpr size_t kMissingSize = 8;
    static constexpr uint16_t kTypePlain = 1;
    static constexpr uint16_t kTypeBam = 2;
    static constexpr uint16_t kTypeArea = 3;

    // ---- header (0x08) ----
    uint16_t m_nType = 0;
    int16_t m_nSpeed = 0;
    uint32_t m_nFlags = 0;
    CResourceName m_travelSound;
    CResourceName m_arrivalSound;
    CResourceName m_launchVisual;
    uint16_t m_nPaletteValue = 0;
    int16_t m_nWidth = 0;
    uint32_t m_nExtFlags = 0;
    int32_t m_nStringRef = 0;
    uint32_t m_nGlowColor = 0;
    uint16_t m_nGlowSpeed = 0;
    uint16_t m_nScreenShake = 0;
    uint16_t m_nIdsValue1 = 0;
    uint16_t m_nIdsType1 = 0;
    uint16_t m_nIdsValue2 = 0;
    uint16_t m_nIdsType2 = 0;
    CResourceName m_extraResource1;
    CResourceName m_extraResource2;
    int16_t m_nAngleStepMin = 0;
    int16_t m_nAngleStepMax = 0;
    int16_t m_nMotionMin = 0;
    int16_t m_nMotionMax = 0;
    uint16_t m_nUnused5C = 0;
    uint16_t m_nUnused5E = 0;
    int16_t m_nRadiusMin = 0;
    int16_t m_nRadiusMax = 0;

    // ---- BAM section (0x100) ----
    uint32_t m_nBamFlags = 0;
    CResourceName m_mainAnimation;
    CResourceName m_shadowAnimation;
    uint8_t m_nMainSequence = 0;
    uint8_t m_nShadowSequence = 0;
    uint16_t m_nSpotIntensity = 0;
    int16_t m_nSpotWidth = 0;
    int16_t m_nSpotHeight = 0;
    CResourceName m_paletteBitmap;
    uint8_t m_colorRanges[7] = {};
    uint8_t m_nSmokePeriod = 0;
    uint8_t m_smokeColors[7] = {};
    uint8_t m_nDirectionCount = 0;
    uint16_t m_nSmokeAnimation = 0;
    CResourceName m_trail1;
    CResourceName m_trail2;
    CResourceName m_trail3;
    uint16_t m_nTrailPeriod1 = 0;
    uint16_t m_nTrailPeriod2 = 0;
    uint16_t m_nTrailPeriod3 = 0;
    uint32_t m_nTrailFlags = 0;
    int16_t m_nParticleCount = 0;

    // ---- area section (0x200) ----
    uint16_t m_nAreaFlags = 0;
    uint16_t m_nRayCount = 0;
    uint16_t m_nTriggerRadius = 0;
    uint16_t m_nExplosionRadius = 0;
    CResourceName m_explosionSound;
    uint16_t m_nExplosionDelay = 0;
    uint16_t m_nFragmentAnimation = 0;
    uint16_t m_nSecondaryProjectile = 0;
    uint8_t m_nTriggerCount = 0;
    uint8_t m_nExplosionKind = 0;
    uint8_t m_nExplosionColor = 0;
    uint16_t m_nExplosionProjectile = 0;
    CResourceName m_explosionAnimation;
    uint16_t m_nConeWidth = 0;
    CResourceName m_spreadAnimation2;
    CResourceName m_spreadAnimation1;
    CResourceName m_spreadSound;
    uint32_t m_nExtAreaFlags = 0;
    uint16_t m_nDiceCount = 0;
    uint16_t m_nDiceSides = 0;
    uint16_t m_nSpreadMultiplier = 0;
    uint16_t m_nSpreadDivisor = 0;

    // Reads the bytes as the start of a record of kSize bytes whose missing tail is zero, so a
    // short resource reads zeros past its end and a longer one is cut. False (and the record left
    // as it was) for kMissingSize bytes or fewer.
    bool Read(std::span<const uint8_t> data);
};

// Holds the projectile resource of one name; keeps the name only when the catalog knows it.
using CProjectileFileRef = CResourceHolder<CProjectileFile::kResourceType>;

// The record of the named projectile resource, the resource released again: false when it is
// missing (or 8 bytes or fewer), the record then left as it was.
bool ReadProjectileResource(const CResourceName& name, CProjectileFile& out);
