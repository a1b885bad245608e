#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/resource_name.h"

class CByteReader;
class CByteWriter;

// The 264-byte effect body: the bytes an EFF resource holds after its 8-byte header and the form
// in which creature files store lasting effects. Fields in stored order.
struct CEffectBody {
    static constexpr size_t kSize = 264;
    static constexpr size_t kVariableNameSize = 32;
    static constexpr size_t kReservedSize = 60;

    char m_signature[8] = {};  // a second "EFF V2.0" slot; not tested
    int32_t m_nOpcode = 0;
    int32_t m_nTargetType = 0;
    int32_t m_nPower = 0;
    int32_t m_nParam1 = 0;
    int32_t m_nParam2 = 0;
    int32_t m_nTiming = 0;
    int32_t m_nDuration = 0;
    uint16_t m_nProbability1 = 100;
    uint16_t m_nProbability2 = 0;
    CResourceName m_resource;
    int32_t m_nDiceCount = 0;
    int32_t m_nDiceSides = 0;
    int32_t m_nSaveType = 0;
    int32_t m_nSaveBonus = 0;
    int32_t m_nSpecial = 0;
    int32_t m_nSchool = 0;
    int32_t m_nTargetRole = 0;
    int32_t m_nMinLevel = 0;
    int32_t m_nMaxLevel = 0;
    int32_t m_nResistanceFlags = 0;
    int32_t m_nParam3 = 0;
    int32_t m_nParam4 = 0;
    int32_t m_nParam5 = 0;
    int32_t m_nCreationTime = 0;
    CResourceName m_resource2;
    CResourceName m_resource3;
    int32_t m_nSourceX = -1;
    int32_t m_nSourceY = -1;
    int32_t m_nTargetX = -1;
    int32_t m_nTargetY = -1;
    int32_t m_nSourceType = 0;
    CResourceName m_sourceResource;
    int32_t m_nSourceFlags = 0;
    int32_t m_nProjectile = 0;
    int32_t m_nSlot = -1;
    char m_variableName[kVariableNameSize] = {};
    int32_t m_nCasterLevel = 0;
    int32_t m_nFirstApply = 1;
    int32_t m_nSecondaryType = 0;
    uint8_t m_reserved[kReservedSize] = {};

    // Signature "EFF V2.0", every field its reset value (the initialisers above).
    void Reset();
    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};
