// Scripts and character creation changing the stored statistics, the flags of a carried item and
// the order of the colour choices.
#include <cstdint>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/state/color_choices.h"
#include "game/vel_game.h"
#include "rules/item_instance.h"

namespace {

// A stored field at its own width: 16-bit and 8-bit fields wrap, 32-bit ones take the value whole.
template <typename TField>
void ChangeField(TField& field, int32_t value, int32_t mode) {
    field = TField(mode == 1 ? uint32_t(field) + uint32_t(value) : uint32_t(value));
}

bool ChangeStoredStat(CCreatureBaseStats& s, int32_t id, int32_t value, int32_t mode) {
    const auto change = [&](auto& field) {
        ChangeField(field, value, mode);
        return true;
    };
    switch (id) {
    case 1: return change(s.m_nMaxHitPoints);
    case 2: return change(s.m_nNaturalArmorClass);
    case 3: return change(s.m_nACCrushingMod);
    case 4: return change(s.m_nACMissileMod);
    case 5: return change(s.m_nACPiercingMod);
    case 6: return change(s.m_nACSlashingMod);
    case 7: return change(s.m_nTHAC0);
    case 8: return change(s.m_nNumberOfAttacks);
    case 9: return change(s.m_nSaveVsDeath);
    case 10: return change(s.m_nSaveVsWands);
    case 11: return change(s.m_nSaveVsPolymorph);
    case 12: return change(s.m_nSaveVsBreath);
    case 13: return change(s.m_nSaveVsSpell);
    case 14: return change(s.m_nResistFire);
    case 15: return change(s.m_nResistCold);
    case 16: return change(s.m_nResistElectricity);
    case 17: return change(s.m_nResistAcid);
    case 18: return change(s.m_nResistMagic);
    case 19: return change(s.m_nResistMagicFire);
    case 20: return change(s.m_nResistMagicCold);
    case 21: return change(s.m_nResistSlashing);
    case 22: return change(s.m_nResistCrushing);
    case 23: return change(s.m_nResistPiercing);
    case 24: return change(s.m_nResistMissile);
    case 25: return change(s.m_nLore);
    case 26: return change(s.m_nLockPicking);
    case 27: return change(s.m_nMoveSilently);
    case 28: return change(s.m_nFindTraps);
    case 29: return change(s.m_nPickPockets);
    case 30: return change(s.m_nFatigue);
    case 31: return change(s.m_nIntoxication);
    case 32: return change(s.m_nLuck);
    case 33: return change(s.m_nTracking);
    case 34: return change(s.m_nLevel1);
    case 35: return change(s.m_nSex);
    case 36: return change(s.m_nSTR);
    case 37: return change(s.m_nSTRExtra);
    case 38: return change(s.m_nINT);
    case 39: return change(s.m_nWIS);
    case 40: return change(s.m_nDEX);
    case 41: return change(s.m_nCON);
    case 42: return change(s.m_nCHR);
    case 43: return change(s.m_nXPValue);
    case 44: return change(s.m_nXP);
    case 45: return change(s.m_nGold);
    case 46: return change(s.m_nMoraleBreak);
    case 47: return change(s.m_nMoraleRecoveryTime);
    case 48: return change(s.m_nReputation);
    case 49: return change(s.m_nHatedRace);
    case 55: return change(s.m_nTurnUndeadLevel);
    case 60: return change(s.m_nTranslucency);
    case 68: return change(s.m_nLevel2);
    case 69: return change(s.m_nLevel3);
    default: return false;
    }
}

uint32_t GradientColor(int32_t index, const void* context) {
    return static_cast<const CVelGame*>(context)->GetGradientRepresentativeColor(index);
}

}  // namespace

int16_t CGameSprite::ChangeBaseStat(int32_t statId, int32_t value, int32_t mode) {
    if (!ChangeStoredStat(m_storedStats, statId, value, mode)) return -2;
    m_bStateChanged = 1;
    RefreshState();
    return -1;
}

void CGameSprite::SetStoredSkill(uint8_t kind, uint8_t value) {
    CCreatureBaseStats& s = m_storedStats;
    uint8_t* mode3[] = {&s.m_nMoveSilently, &s.m_nFindTraps, &s.m_nPickPockets, &s.m_nLockPicking};
    uint8_t* others[] = {&s.m_nPickPockets,  &s.m_nLockPicking,    &s.m_nFindTraps, &s.m_nMoveSilently,
                         &s.m_nHideInShadows, &s.m_nDetectIllusion, &s.m_nSetTraps};
    if (g_nEngineMode == 3) {
        if (kind < std::size(mode3)) *mode3[kind] = value;
    } else if (kind < std::size(others)) {
        *others[kind] = value;
    }
}

int16_t CGameSprite::ChangeItemFlags(CGameEntity*) {
    const int slot = FindItemSlotByResRef(CResourceName(m_currentAction.m_text1), 0, false, false);
    CItemInstance* item = slot >= 0 ? m_inventory[slot].get() : nullptr;
    if (item == nullptr) return -2;
    const uint32_t bits = uint32_t(m_currentAction.m_parameter1);
    if (m_currentAction.m_parameter2 != 0) item->m_dwFlags |= bits;
    else item->m_dwFlags &= ~bits;
    return -1;
}

void CGameSprite::SortColorChoiceLists() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    for (const int kind : {1, 3, 6}) SortColorChoicesByHue(GetColorChoiceList(kind), GradientColor, game);
}
