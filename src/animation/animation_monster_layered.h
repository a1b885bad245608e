#pragma once

#include <cstdint>
#include <memory>

#include "animation/animation_monster_layered_base.h"
#include "core/types/text_string.h"

class CIniReader;

// The layered monsters of ids 0x8000 to 0x8FFF: a body with the weapon its first or second weapon
// code names. A weapon of the second code attacks from group 2 of G2 whatever the attack.
class CAnimationMonsterLayered : public CAnimationMonsterLayeredBase {
public:
    CAnimationMonsterLayered(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationMonsterLayered() override;

    // ---- overrides of the base, in its slot order ----
    CColorPalette* GetPartPalette(int32_t part) override;
    void GetPartResRef(CTextString& name, int32_t part) override;
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t SetSequence(uint16_t sequence) override;
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override;
    // Body and weapon names; empty for no weapon.
    bool GetCurrentResRefs(CTextString& first, CTextString& second, CTextString& third, CTextString& fourth) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    bool ReadIniDescription(const char* name) override;
    // The description's [general] and [monster_layered] sections from text already read; false
    // without either.
    bool ReadDescription(CIniReader& ini);
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // ---- fields, in order, after the shared ones ----
    uint8_t m_nWeaponIndex = 0;
    uint8_t m_nLastUnmirroredFacing = 9;
    CTextString m_weapon1Code;
    CTextString m_weapon2Code;

protected:
    uint8_t LastUnmirroredFacing() const override { return m_nLastUnmirroredFacing; }
    bool UsesColorRanges() const override { return true; }
    const CTextString& WeaponCode(int index) const override { return index == 0 ? m_weapon1Code : m_weapon2Code; }
    void SetWeaponIndex(int index) override { m_nWeaponIndex = uint8_t(index == 1 ? 1 : 0); }

private:
    void ApplyIdRow();
};
