#pragma once

#include <array>
#include <span>
#include <cstddef>
#include <cstdint>

#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;

// A creature's stored statistics: byte for byte the 616 bytes after a creature file's signature
// and version. The derived statistics are recomputed from it; the runs the engine does not
// interpret are kept so that a written file carries them back unchanged.
struct CCreatureBaseStats {
    static constexpr size_t kSize = 616;
    static constexpr int kColorCount = 7;
    static constexpr int kSoundSetSize = 100;
    // The sound set's entry that holds the biography's string reference.
    static constexpr int kBiographyEntry = 74;

    uint32_t m_nNameStrRef = 0;
    uint32_t m_nTooltipStrRef = 0;
    uint32_t m_nFlags = 0;
    uint32_t m_nXPValue = 0;
    uint32_t m_nXP = 0;
    uint32_t m_nGold = 0;
    uint32_t m_nStateFlags = 0;
    int16_t m_nHitPoints = 0;
    int16_t m_nMaxHitPoints = 0;
    uint32_t m_nAnimationId = 0;
    // Metal, minor, major, skin, leather, armour, hair.
    uint8_t m_colors[kColorCount] = {};
    uint8_t m_nEffectVersion = 0;
    CResourceName m_resSmallPortrait;
    CResourceName m_resLargePortrait;
    uint8_t m_nReputation = 0;
    uint8_t m_nHideInShadows = 0;
    int16_t m_nNaturalArmorClass = 0;
    int16_t m_nArmorClass = 0;
    int16_t m_nACCrushingMod = 0;
    int16_t m_nACMissileMod = 0;
    int16_t m_nACPiercingMod = 0;
    int16_t m_nACSlashingMod = 0;
    int8_t m_nTHAC0 = 0;
    uint8_t m_nNumberOfAttacks = 0;
    uint8_t m_nSaveVsDeath = 0;
    uint8_t m_nSaveVsWands = 0;
    uint8_t m_nSaveVsPolymorph = 0;
    uint8_t m_nSaveVsBreath = 0;
    uint8_t m_nSaveVsSpell = 0;
    int8_t m_nResistFire = 0;
    int8_t m_nResistCold = 0;
    int8_t m_nResistElectricity = 0;
    int8_t m_nResistAcid = 0;
    int8_t m_nResistMagic = 0;
    int8_t m_nResistMagicFire = 0;
    int8_t m_nResistMagicCold = 0;
    int8_t m_nResistSlashing = 0;
    int8_t m_nResistCrushing = 0;
    int8_t m_nResistPiercing = 0;
    int8_t m_nResistMissile = 0;
    uint8_t m_nDetectIllusion = 0;
    uint8_t m_nSetTraps = 0;
    uint8_t m_nLore = 0;
    uint8_t m_nLockPicking = 0;
    uint8_t m_nMoveSilently = 0;
    uint8_t m_nFindTraps = 0;
    uint8_t m_nPickPockets = 0;
    uint8_t m_nFatigue = 0;
    uint8_t m_nIntoxication = 0;
    int8_t m_nLuck = 0;
    std::array<uint8_t, 13> m_kept6E = {};
    uint8_t m_nStoredStatByte = 0;
    uint8_t m_nItemSlotCount = 0;
    uint8_t m_bDifficultyApplied = 0;
    uint8_t m_nTranslucency = 0;
    int8_t m_nMurderIncrement = 0;
    uint8_t m_nJoinReputation = 0;
    uint8_t m_nLeaveReputation = 0;
    uint8_t m_nTurnUndeadLevel = 0;
    uint8_t m_nTracking = 0;
    uint32_t m_derivedCopy[2] = {};
    int8_t m_nGoodIncrement = 0;
    int8_t m_nLawIncrement = 0;
    int8_t m_nLadyIncrement = 0;
    uint8_t m_nFaction = 0;
    uint8_t m_nTeam = 0;
    std::array<uint8_t, 3> m_kept91 = {};
    uint8_t m_nAuraFlags = 0;
    uint8_t m_nFacingTestValue = 0;
    uint32_t m_nExtraFlags = 0;
    std::array<uint8_t, 10> m_kept9A = {};
    uint32_t m_soundSet[kSoundSetSize] = {};
    uint8_t m_nLevel1 = 0;
    uint8_t m_nLevel2 = 0;
    uint8_t m_nLevel3 = 0;
    uint8_t m_nSex = 0;
    uint8_t m_nSTR = 0;
    uint8_t m_nSTRExtra = 0;
    uint8_t m_nINT = 0;
    uint8_t m_nWIS = 0;
    uint8_t m_nDEX = 0;
    uint8_t m_nCON = 0;
    uint8_t m_nCHR = 0;
    uint8_t m_nMorale = 0;
    uint8_t m_nMoraleBreak = 0;
    uint8_t m_nHatedRace = 0;
    uint16_t m_nMoraleRecoveryTime = 0;
    uint32_t m_nKit = 0;
    CResourceName m_resOverrideScript;
    CResourceName m_resClassScript;
    CResourceName m_resRaceScript;
    CResourceName m_resGeneralScript;
    CResourceName m_resDefaultScript;

    // Exactly kSize bytes; a reader with fewer fails, naming the offset.
    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
    // The one field that starts at the record offset and is width bytes wide, as its unsigned
    // value, or written with value's low bits; false when no such field starts there (an array's
    // elements and the names are fields of their own; a name is never read or written so).
    bool ReadFieldAt(size_t offset, size_t width, uint32_t& value) const;
    bool WriteFieldAt(size_t offset, size_t width, uint32_t value);
    // The record as its bytes, for the statistic block's loader and for comparisons.
    std::array<uint8_t, kSize> ToBytes() const;
    bool FromBytes(const uint8_t (&bytes)[kSize]);
    // The bytes the record holds at offset, as many as out has room for (those past the record's
    // end are 0), without laying out the rest: a single statistic read by its record offset.
    void RecordBytesAt(size_t offset, std::span<uint8_t> out) const;
    // Names are kept as their eight bytes: a name the engine does not interpret (lower case, bytes
    // after a NUL) must come back unchanged.
    friend bool operator==(const CCreatureBaseStats& a, const CCreatureBaseStats& b) {
        return a.ToBytes() == b.ToBytes();
    }
};
