// Opcode 233: the proficiency statistics 89-134.
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "effects/effect_classes.h"
#include "effects/opcodes/hit_point_services.h"
#include "rules/creature_stats.h"

namespace {

constexpr int32_t kFirstProficiency = 89;
constexpr int32_t kLastProficiency = 134;
// The bonus mode's amount is taken relative to the previous block's value of this one.
constexpr int32_t kRelativeProficiency = 90;

}  // namespace

CEffectProficiency::CEffectProficiency()
    : CEffectOpcode(EffectDefaultRecord(233), CPosition{-1, -1}, -1, -1, -1, false) {}

int CEffectProficiency::ApplyEffect(CGameSprite* target) {
    // The low 16 bits name the statistic and anything above them selects the bonus mode: 89 sets
    // statistic 89, while 0x10059 adds to it.
    const int32_t id = int32_t(uint32_t(m_body.m_nParam2) & 0xFFFF);
    const bool bonus = (uint32_t(m_body.m_nParam2) >> 16) != 0;
    if (id < kFirstProficiency || id > kLastProficiency) return bonus ? 0 : 1;
    if (target == nullptr) return 1;
    if (!bonus) {
        target->m_derivedStats->SetStat(id, m_body.m_nParam1);
        return 1;
    }
    // The amount is fixed in the third parameter on the first pass and reused on later ones, so a
    // relative bonus does not shift as statistic 90 changes.
    if (m_body.m_nFirstApply) {
        m_body.m_nFirstApply = 0;
        m_body.m_nParam3 = m_body.m_nParam1;
        // With 5 in the first parameter and 2 in statistic 90, the stored amount is 3.
        if (m_body.m_nSpecial != 0) m_body.m_nParam3 -= target->m_tempStats->GetStat(kRelativeProficiency);
    }
    target->m_bonusStats->AddStat(id, m_body.m_nParam3);
    return 1;
}
