// Effects that cast a spell: at once through the effect, or by asking the caster to cast it.
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/effect_classes.h"
#include "effects/effect_services.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_cast_spell.h"
#include "rules/spell_file.h"
#include "script/script_action.h"

namespace {

constexpr int16_t kActionCastSpell = 113;
constexpr int16_t kActionCastSpellSpecial = 466;

}  // namespace

int CEffectCastSpell::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    CEffectBody& b = m_body;
    if (m_nSourceId == -1) m_nSourceId = target->m_id;
    if (b.m_nParam2 == 2) {
        CastSpellFromEffect(b.m_resource, target, 0, b.m_nParam1, 0);
    } else if (b.m_nParam2 == 0) {
        int16_t id = kActionCastSpell;
        if (g_nEngineMode == 3) {
            CSpellFileRef spell(b.m_resource);
            if (const uint8_t* first = spell.IsValid() ? spell.GetAbility(0) : nullptr) {
                const int32_t level = first[0x10] | first[0x11] << 8;
                if (level >= b.m_nParam1) b.m_nParam1 = level;
            }
            if (b.m_nSpecial != 0) id = kActionCastSpellSpecial;
        }
        CScriptAction action(id, b.m_nParam1);
        action.m_targetSpecifier = target->GetObjectSpecifier();
        action.m_text1 = CTextString(b.m_resource.GetText());
        EffectSendMessage(new CMessageQueueAction(action, target->m_id, m_nSourceId));
    } else {
        EffectSendMessage(new CMessageCastSpellAtObject(b.m_resource, target->m_id, m_nSourceId, m_nSourceId));
    }
    return 1;
}
