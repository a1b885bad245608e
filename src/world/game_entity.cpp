#include "world/game_entity.h"

#include "effects/active_effect.h"
#include "world/game_scripted_object.h"

CGameEntity::~CGameEntity() = default;
CGameScriptedObject::~CGameScriptedObject() = default;

void CGameScriptedObject::AddEffect(CActiveEffect* effect, int, int, int) { delete effect; }
