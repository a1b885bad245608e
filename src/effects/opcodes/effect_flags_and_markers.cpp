// Flags, markers and settings of 240-383.
#include "creature/game_sprite.h"
#include "effects/opcodes/effect_flags_and_markers.h"
#include "rules/creature_stats.h"

// Opcode 271 (the called creature's arrival marks): the flag statistics 150 and 70 of the derived
// block, and 188 as well when the second parameter is 1.
int CEffectStatistic150Flag::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || target->m_derivedStats == nullptr) return 1;
    target->m_derivedStats->SetStat(150, 1);
    target->m_derivedStats->SetStat(70, 1);
    if (m_body.m_nParam2 == 1) target->m_derivedStats->SetStat(188, 1);
    return 1;
}
