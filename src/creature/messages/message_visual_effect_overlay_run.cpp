/*
 * Attaches a named visual effect to a creature or removes it again, doing nothing when the id
 * finds no creature.
 */
#include "messages/creature/message_visual_effect_overlay.h"

#include "creature/game_sprite.h"
#include "game/object_id_table.h"

void CMessageAttachVisualEffect::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->AttachVisualEffect(m_name);
}

void CMessageRemoveAttachedVisualEffect::Run() {
    if (CGameSprite* creature = FindCreatureById(m_targetId)) creature->RemoveAttachedVisualEffect(m_name, m_nKind);
}
