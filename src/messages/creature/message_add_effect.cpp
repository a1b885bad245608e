#include "messages/creature/message_add_effect.h"

#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "world/objects/game_scripted_object.h"

CMessageAddEffect::CMessageAddEffect(CActiveEffect* effect, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId), m_effect(effect) {}

CMessageAddEffect::~CMessageAddEffect() = default;
