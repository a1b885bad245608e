#include "messages/message_sprite_update.h"

CMessageSpriteUpdate::CMessageSpriteUpdate(const CGameSprite&, int32_t sourceId, int32_t targetId)
    : m_nSourceId(sourceId), m_nTargetId(targetId) {
    m_nRoute = kRoute;
    m_nSubtype = kSubtype;
}

CMessageSpriteUpdate::~CMessageSpriteUpdate() = default;
