#include "messages/message_cast_spell.h"

#include <SDL_log.h>

#include "creature/game_sprite.h"

void CMessageCastSpellAtObject::Run() {
    CGameSprite* caster = FindCreatureById(m_sourceId);
    if (caster == nullptr || FindCreatureById(m_targetId) == nullptr) return;
    // The creature's casting of a spell at an object is not part of the engine yet: the line keeps
    // the cast visible in the log until it is.
    SDL_Log("%s: the critical spell %.8s at object %d is not cast (no casting yet)", caster->m_resRef.GetText().c_str(),
            m_spell.Bytes(), int(m_targetId));
}
