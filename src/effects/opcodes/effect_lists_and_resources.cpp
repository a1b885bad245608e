// Effects on effects of 240-383: the refused strings and visuals (267, 296), patterns in the
// derived block's effect-immunity list filed on every pass.
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_lists_and_resources.h"
#include "rules/creature_stats.h"

namespace {

// An effect of the opcode with every field 0 but the one the pattern matches by.
CActiveEffect* ImmunityPattern(uint16_t opcode, int32_t param1, const CResourceName& resource) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    record.m_nParam1 = param1;
    record.m_resource = resource;
    return CActiveEffect::Create(record, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1);
}

}  // namespace

int CEffectImmunityToString::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (CActiveEffect* pattern = ImmunityPattern(139, m_body.m_nParam1, CResourceName())) {
        pattern->m_nMatchParam1 = 1;
        target->m_derivedStats->m_effects2.Add(pattern);
    }
    return 1;
}

int CEffectImmunityToVisual::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    if (CActiveEffect* pattern = ImmunityPattern(215, 0, m_body.m_resource)) {
        pattern->m_nMatchResource = 1;
        target->m_derivedStats->m_effects2.Add(pattern);
    }
    return 1;
}
