// Spells of 240-383 cast once a protection row allows it, again and again, or once the creature
// walks.
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/effect_services.h"
#include "effects/opcodes/effect_spell_drains_and_triggers.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"

int CEffectSpellIfProtectionRow::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    const CVelGame* game = Game();
    if (target == nullptr || game == nullptr) return 1;
    const CGameSprite* caster = FindCreatureById(m_nSourceId);
    if (game->GetRuleBook().CheckSpellProtection(m_body.m_nParam2, target, caster, m_body.m_nParam1))
        CastSpellFromEffect(m_body.m_resource, target, 0, m_body.m_nCasterLevel, m_nSourceId);
    return 1;
}

int CEffectRepeatingSpell::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    CEffectBody& b = m_body;
    if (target == nullptr || b.m_nParam1 == 0 || target->IsDead()) return 1;
    const int32_t level = b.m_nParam2 != 0 ? b.m_nParam2 : 1;
    const int32_t damage =
        b.m_nParam2 != 0 ? 0
                         : EffectRollSum(b.m_nDiceCount, b.m_nDiceSides,
                                         -target->m_tempStats->GetStat(CCreatureStats::kStatLuck));
    if (!b.m_resource.IsSet()) {
        std::string name(b.m_sourceResource.View());
        name = name.substr(0, 7) + "B";
        b.m_resource = CResourceName(name.c_str());
    }
    CastSpellFromEffect(b.m_resource, target, damage, level, b.m_nSpecial != 0 ? target->m_id : m_nSourceId);
    CActiveEffect* again = Copy();
    if (again == nullptr) return 1;
    again->m_body.m_nParam1 = b.m_nParam1 - 1;
    again->m_nSourceId = m_nSourceId;
    again->m_nOriginTargetId = m_nOriginTargetId;
    if (again->m_body.m_nParam1 == 0) {
        delete again;
        return 1;
    }
    // The next cast comes after special ticks.
    again->m_body.m_nTiming = 4;
    again->m_body.m_nDuration = b.m_nSpecial != 0 ? b.m_nSpecial : 6;
    EffectSendMessage(new CMessageAddEffect(again, m_nSourceId, m_nOriginTargetId));
    return 1;
}

int CEffectSpellWhenWalking::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // The walk watch: the creature's next update recomputes its effects as soon as it walks, and
    // this pass finds the path then.
    target->m_bNewPath = 1;
    if (!target->HasPath()) return 1;
    m_bDone = 1;
    CastSpellFromEffect(m_body.m_resource, target, 0, m_body.m_nCasterLevel, m_nSourceId);
    return 1;
}
