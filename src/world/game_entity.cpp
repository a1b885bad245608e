#include "world/game_entity.h"

#include "effects/active_effect.h"
#include "world/game_scripted_object.h"

CGameEntity::~CGameEntity() = default;

void CGameEntity::RemoveFromArea() {
    if (m_pArea == nullptr) return;
    m_pArea = nullptr;
    m_pos = CPosition{-1, -1};
}
CGameScriptedObject::~CGameScriptedObject() = default;

void CGameScriptedObject::AddEffect(CActiveEffect* effect, int, int, int) { delete effect; }
