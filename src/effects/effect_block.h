#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;

// The 48-byte effect record: an effect as item and spell files store it and as code builds one on the
// fly, before it becomes an effect object.
struct CEffectBlock {
    static constexpr size_t kSize = 48;
    static constexpr uint16_t kUsabilityOpcode = 319;

    uint16_t m_nOpcode = 0;
    uint8_t m_nTargetType = 0;
    uint8_t m_nPower = 0;
    int32_t m_nParam1 = 0;
    int32_t m_nParam2 = 0;
    // The whole 16-bit word: bits 8 and 9 are the dispel and resistance bits, the rest the timing.
    uint16_t m_nTiming = 0;
    int32_t m_nDuration = 0;
    uint8_t m_nProbability1 = 100;
    uint8_t m_nProbability2 = 0;
    CResourceName m_resource;
    int32_t m_nDiceCount = 0;
    int32_t m_nDiceSides = 0;
    int32_t m_nSaveType = 0;
    int32_t m_nSaveBonus = 0;
    int32_t m_nSpecial = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
    // From kSize bytes that a parsed resource has already located.
    static CEffectBlock FromBytes(const uint8_t* bytes);
};

// Every byte 0 but the opcode and the first probability (100).
void InitEffectRecord(CEffectBlock& record, uint16_t opcode);
