#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/names/resource_name.h"

class CByteReader;
class CByteWriter;

// The item file (ITM "V1  ") as the engine reads it: the fixed header, 56-byte abilities and the
// 48-byte effect blocks (CEffectBlock) that both point into. The typed resource (CResourceItem)
// checks the tables against the data when it parses; these records read fields on demand.
struct CItemFileHeader {
    static constexpr size_t kSize = 0x72;

    char m_signature[4] = {'I', 'T', 'M', ' '};
    char m_version[4] = {'V', '1', ' ', ' '};
    int32_t m_nUnidentifiedName = -1;
    int32_t m_nIdentifiedName = -1;
    CResourceName m_replacement;
    uint32_t m_dwFlags = 0;
    uint16_t m_nItemType = 0;
    uint32_t m_dwUsability = 0;
    char m_animation[2] = {};
    uint16_t m_nMinLevel = 0;
    uint16_t m_nMinStrength = 0;
    uint8_t m_nMinStrengthBonus = 0;
    uint8_t m_nKitUsability1 = 0;
    uint8_t m_nMinIntelligence = 0;
    uint8_t m_nKitUsability2 = 0;
    uint8_t m_nMinDexterity = 0;
    uint8_t m_nKitUsability3 = 0;
    uint8_t m_nMinWisdom = 0;
    uint8_t m_nKitUsability4 = 0;
    uint8_t m_nMinConstitution = 0;
    uint8_t m_nProficiency = 0;
    uint16_t m_nMinCharisma = 0;
    uint32_t m_nPrice = 0;
    uint16_t m_nMaxStack = 0;
    CResourceName m_icon;
    uint16_t m_nLoreToIdentify = 0;
    CResourceName m_groundIcon;
    uint32_t m_nWeight = 0;
    int32_t m_nUnidentifiedDescription = -1;
    int32_t m_nIdentifiedDescription = -1;
    CResourceName m_descriptionIcon;
    uint32_t m_nEnchantment = 0;
    uint32_t m_nAbilityOffset = 0;
    uint16_t m_nAbilityCount = 0;
    uint32_t m_nEffectOffset = 0;
    uint16_t m_nFirstHeaderEffect = 0;  // not read: header effects always start at block 0
    uint16_t m_nHeaderEffectCount = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct CItemAbility {
    static constexpr size_t kSize = 56;

    uint8_t m_nType = 0;  // 0: no ability
    uint8_t m_nIdentifyRequirement = 0;
    uint8_t m_nLocation = 0;
    uint8_t m_nAltDiceSides = 0;
    CResourceName m_useIcon;
    uint8_t m_nTargetType = 0;
    uint8_t m_nTargetCount = 0;
    uint16_t m_nRange = 0;
    uint8_t m_nLauncherRequired = 0;
    uint8_t m_nAltDiceThrown = 0;
    uint8_t m_nSpeedFactor = 0;
    uint8_t m_nAltDamageBonus = 0;
    int16_t m_nToHitBonus = 0;
    uint8_t m_nDiceSides = 0;
    uint8_t m_nSchool = 0;
    uint8_t m_nDiceThrown = 0;
    uint8_t m_nSecondaryType = 0;
    int16_t m_nDamageBonus = 0;
    uint16_t m_nDamageType = 0;
    uint16_t m_nEffectCount = 0;
    uint16_t m_nFirstEffect = 0;
    uint16_t m_nCharges = 0;
    uint16_t m_nChargeDepletion = 0;
    uint32_t m_dwFlags = 0;  // copied into the source flags of its effects; 0x800 recharges
    uint16_t m_nProjectile = 0;
    uint16_t m_nMeleeAnimation[3] = {};
    uint16_t m_nAmmunition[3] = {};

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
    // From kSize bytes that the parsed resource has located.
    static CItemAbility FromBytes(const uint8_t* bytes);
};
