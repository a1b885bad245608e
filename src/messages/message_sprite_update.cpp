/*
 * The constructor keeps only the two ids and ignores the creature passed.
 */
#include "messages/message_sprite_update.h"

CMessageSpriteUpdate::CMessageSpriteUpdate(const CGameSprite&, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId) {}

CMessageSpriteUpdate::~CMessageSpriteUpdate() = default;
