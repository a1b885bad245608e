#include "messages/creature/message_creature_fields.h"

#include "creature/game_sprite.h"

void CMessageSetPortraitName::Run() {
    CGameSprite* creature = FindCreatureById(m_targetId);
    if (creature == nullptr) return;
    CCreatureBaseStats& stored = creature->m_storedStats;
    (GetSubType() == CMessageSetSmallPortrait::kSubType ? stored.m_resSmallPortrait : stored.m_resLargePortrait) = m_name;
}
