#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "resources/names/resource_name.h"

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

    // Every field its reset value (the initialisers above): the signature slot zero, the first
    // probability 100, the four points and the slot -1, the first-apply flag 1, names empty.
    void Reset();
    // The variable name up to its first NUL, never past its 32 bytes.
    std::string_view GetVariableName() const {
        return std::string_view(m_variableName, strnlen(m_variableName, kVariableNameSize));
    }
    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

// An EFF resource (type 1016): the signature "EFF " and version "V2.0", then the body; kFileSize
// bytes. Reads the body from data whose first bytes are such a file (bytes past the body are not
// part of it); false, with the reader's error naming the data and the byte offset, for another
// signature or data too short for the body.
inline constexpr size_t kEffectFileHeaderSize = 8;
inline constexpr size_t kEffectFileSize = kEffectFileHeaderSize + CEffectBody::kSize;
bool ReadEffectFile(CByteReader& reader, CEffectBody& body);

// The in-memory layout is the stored one, so a body offset names the same field in both.
static_assert(sizeof(CEffectBody) == CEffectBody::kSize);
static_assert(offsetof(CEffectBody, m_signature) == 0x00);
static_assert(offsetof(CEffectBody, m_nOpcode) == 0x08);
static_assert(offsetof(CEffectBody, m_nTargetType) == 0x0C);
static_assert(offsetof(CEffectBody, m_nPower) == 0x10);
static_assert(offsetof(CEffectBody, m_nParam1) == 0x14);
static_assert(offsetof(CEffectBody, m_nParam2) == 0x18);
static_assert(offsetof(CEffectBody, m_nTiming) == 0x1C);
static_assert(offsetof(CEffectBody, m_nDuration) == 0x20);
static_assert(offsetof(CEffectBody, m_nProbability1) == 0x24);
static_assert(offsetof(CEffectBody, m_nProbability2) == 0x26);
static_assert(offsetof(CEffectBody, m_resource) == 0x28);
static_assert(offsetof(CEffectBody, m_nDiceCount) == 0x30);
static_assert(offsetof(CEffectBody, m_nDiceSides) == 0x34);
static_assert(offsetof(CEffectBody, m_nSaveType) == 0x38);
static_assert(offsetof(CEffectBody, m_nSaveBonus) == 0x3C);
static_assert(offsetof(CEffectBody, m_nSpecial) == 0x40);
static_assert(offsetof(CEffectBody, m_nSchool) == 0x44);
static_assert(offsetof(CEffectBody, m_nTargetRole) == 0x48);
static_assert(offsetof(CEffectBody, m_nMinLevel) == 0x4C);
static_assert(offsetof(CEffectBody, m_nMaxLevel) == 0x50);
static_assert(offsetof(CEffectBody, m_nResistanceFlags) == 0x54);
static_assert(offsetof(CEffectBody, m_nParam3) == 0x58);
static_assert(offsetof(CEffectBody, m_nParam4) == 0x5C);
static_assert(offsetof(CEffectBody, m_nParam5) == 0x60);
static_assert(offsetof(CEffectBody, m_nCreationTime) == 0x64);
static_assert(offsetof(CEffectBody, m_resource2) == 0x68);
static_assert(offsetof(CEffectBody, m_resource3) == 0x70);
static_assert(offsetof(CEffectBody, m_nSourceX) == 0x78);
static_assert(offsetof(CEffectBody, m_nSourceY) == 0x7C);
static_assert(offsetof(CEffectBody, m_nTargetX) == 0x80);
static_assert(offsetof(CEffectBody, m_nTargetY) == 0x84);
static_assert(offsetof(CEffectBody, m_nSourceType) == 0x88);
static_assert(offsetof(CEffectBody, m_sourceResource) == 0x8C);
static_assert(offsetof(CEffectBody, m_nSourceFlags) == 0x94);
static_assert(offsetof(CEffectBody, m_nProjectile) == 0x98);
static_assert(offsetof(CEffectBody, m_nSlot) == 0x9C);
static_assert(offsetof(CEffectBody, m_variableName) == 0xA0);
static_assert(offsetof(CEffectBody, m_nCasterLevel) == 0xC0);
static_assert(offsetof(CEffectBody, m_nFirstApply) == 0xC4);
static_assert(offsetof(CEffectBody, m_nSecondaryType) == 0xC8);
static_assert(offsetof(CEffectBody, m_reserved) == 0xCC);
