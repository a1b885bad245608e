#pragma once

#include <cstdint>
#include <memory>

#include "animation/animation_monster_layered_base.h"
#include "core/types/text_string.h"

class CIniReader;

// The layered spell casters of ids 0x2000 to 0x2FFF: a layered monster that casts from G2, may
// go without colour ranges, may be invulnerable, and with its dual attack strikes from group 0 or
// 2 at random and never shoots.
class CAnimationMonsterLayeredSpell : public CAnimationMonsterLayeredBase {
public:
    CAnimationMonsterLayeredSpell(uint16_t animationId, const uint8_t* colors, uint16_t facing);
    ~CAnimationMonsterLayeredSpell() override;

    // ---- overrides of the base, in its slot order ----
    void GetWalkSound(CResourceName& name, int32_t terrain) override;
    int32_t HasFalseColor() override { return m_bFalseColor; }
    int32_t IsInvulnerable() override { return m_bInvulnerable; }
    int32_t SetSequence(uint16_t sequence) override;
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override;
    bool ReadIniDescription(const char* name) override;
    // The description's [general] and [monster_layered_spell] sections from text already read;
    // false without either.
    bool ReadDescription(CIniReader& ini);
    void ReadTypeKey(uint32_t code, const CTextString& key, const CTextString& value) override;

    // ---- fields, in order, after the shared ones ----
    int32_t m_bFalseColor = 1;
    CTextString m_weapon1Code;
    CTextString m_weapon2Code;
    uint8_t m_bInvulnerable = 0;
    int32_t m_bDualAttack = 0;
    uint8_t m_nLastUnmirroredFacing = 9;

protected:
    uint8_t LastUnmirroredFacing() const override { return m_nLastUnmirroredFacing; }
    bool UsesColorRanges() const override { return m_bFalseColor != 0; }
    const CTextString& WeaponCode(int index) const override { return index == 0 ? m_weapon1Code : m_weapon2Code; }
    void SetWeaponIndex(int) override {}

private:
    void ApplyIdRow();
};
