/*
 * Builds the stop message and, when given a creature, stops it at once from within the
 * constructor.
 */
#include "messages/creature/message_creature_stop.h"

#include "creature/game_sprite.h"
#include "game/object_id_table.h"

CMessageClearActions::CMessageClearActions(int32_t sourceId, int32_t targetId, CGameSprite* creature)
    : CEngineMessage(sourceId, targetId) {
    if (creature != nullptr) Stop(creature);
}

CMessageClearActions::~CMessageClearActions() = default;
