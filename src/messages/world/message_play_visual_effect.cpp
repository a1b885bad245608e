#include "messages/world/message_play_visual_effect.h"

#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "world/area/game_area.h"
#include "world/objects/vef_object.h"

CMessagePlayVisualEffect::CMessagePlayVisualEffect(const CTextString& effect, const CResourceName& area,
                                                   const CPosition& point, const CPosition& secondPoint,
                                                   int16_t options, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId),
      m_sEffect(effect),
      m_areaName(area),
      m_point(point),
      m_secondPoint(secondPoint),
      m_nOptions(options) {}
