/*
 * Hands a creature's items to a container or another creature. The giver comes from m_targetId and
 * the receiver from m_sourceId; the object kind is tested before the cast, and other kinds of
 * receiver get nothing.
 */
#include "messages/creature/message_transfer_items.h"

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "world/objects/game_container.h"
#include "world/objects/game_entity.h"

void CMessageTransferItems::Run() {
    CGameSprite* giver = FindCreatureById(m_targetId);
    if (giver == nullptr) return;
    CGameEntity* receiver = FindObjectById(m_sourceId);
    if (receiver == nullptr) return;
    if (receiver->GetObjectType() == ObjectKind::kContainer)
        static_cast<CGameContainer*>(receiver)->TakeCreatureItems(*giver, uint32_t(m_nKind));
    else if (receiver->GetObjectType() == ObjectKind::kCreature)
        static_cast<CGameSprite*>(receiver)->TakeItemsFrom(*giver, m_nKind);
}
