#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/objects/resource.h"

class CActiveEffect;
class CByteReader;
class CByteWriter;
class CGameEntity;
class CResourceSpell;

// The spell file (SPL "V1  ") as the engine reads it: the fixed header, 40-byte abilities and the
// 48-byte effect blocks. Fields the engine does not read are carried as bytes.
struct CSpellFileHeader {
    static constexpr size_t kSize = 0x72;

    char m_signature[4] = {'S', 'P', 'L', ' '};
    char m_version[4] = {'V', '1', ' ', ' '};
    int32_t m_nName = -1;
    uint8_t m_carried0C[4] = {};
    CResourceName m_completionSound;
    uint32_t m_dwFlags = 0;
    uint16_t m_nSpellType = 0;
    uint32_t m_dwExclusion = 0;
    uint16_t m_nCastingGraphics = 0;
    uint8_t m_carried24 = 0;
    uint8_t m_nSchool = 0;
    uint8_t m_carried26 = 0;
    uint8_t m_nSecondaryType = 0;
    uint8_t m_carried28[12] = {};
    uint32_t m_nLevel = 0;  // the low half is read
    uint8_t m_carried38[2] = {};
    CResourceName m_icon;
    uint8_t m_carried42[14] = {};
    int32_t m_nDescription = -1;
    uint8_t m_carried54[16] = {};
    uint32_t m_nAbilityOffset = 0;
    uint16_t m_nAbilityCount = 0;
    uint32_t m_nEffectOffset = 0;
    uint16_t m_nFirstCastingEffect = 0;
    uint16_t m_nCastingEffectCount = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
};

struct CSpellAbility {
    static constexpr size_t kSize = 40;

    uint8_t m_nType = 0;
    uint8_t m_carried01 = 0;
    uint16_t m_nLocation = 0;
    CResourceName m_icon;
    uint8_t m_nTargetType = 0;
    uint8_t m_nTargetCount = 0;
    uint16_t m_nRange = 0;
    uint16_t m_nMinLevel = 0;
    uint16_t m_nCastingTime = 0;
    uint8_t m_carried14[10] = {};
    uint16_t m_nEffectCount = 0;
    uint16_t m_nFirstEffect = 0;
    uint16_t m_nCharges = 0;
    uint16_t m_nChargeDepletion = 0;
    uint16_t m_nProjectile = 0;

    bool Read(CByteReader& reader);
    void Write(CByteWriter& writer) const;
    // The record's first 16-bit word, which the reader keeps as the type and a carried byte.
    uint16_t GetFlagWord() const { return uint16_t(m_nType | m_carried01 << 8); }
};

// The holder of one spell and the one way the engine reads spell data. Every accessor answers its
// empty value for an empty name, a name that is not registered or data that does not parse.
class CSpellFileRef : public CResourceHolder<1006> {
public:
    CSpellFileRef() = default;
    explicit CSpellFileRef(const CResourceName& name) : CResourceHolder<1006>(name) {}

    bool IsValid() const;
    // The 40-byte record; no demand: the resource must already be parsed.
    const uint8_t* GetAbility(int n) const;
    // Ability n read into its record; false when there is none.
    bool GetAbilityRecord(int n, CSpellAbility& out) const;
    int GetAbilityCount() const;
    int GetHeaderEffectCount() const;
    uint16_t GetSpellType() const;
    uint16_t GetCastingGraphics() const;
    CResourceName GetCompletionSound() const;
    int32_t GetDescriptionStrref() const;
    int32_t GetNameStrref() const;
    bool GetIconResRef(CResourceName& out) const;
    uint32_t GetFlags() const;
    uint16_t GetSpellLevel() const;
    uint32_t GetExclusionFlags() const;
    uint8_t GetSchool() const;
    // Effect index of ability a with the spell's school, type, name and flags; the caster (may be
    // null) sets the caster level and, when specialised in the school, a worse saving throw.
    CActiveEffect* CreateAbilityEffect(int ability, int index, const CGameEntity* caster) const;
    CActiveEffect* CreateHeaderEffect(int index) const;

private:
    const CResourceSpell* Spell(bool demand) const;
    bool Header(CSpellFileHeader& header) const;
};
