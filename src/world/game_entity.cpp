/*
 * Holds the base answers for placed and scripted objects. Detaching here clears only the object's
 * own area link and position; the area's lists are left untouched.
 */
#include "world/game_entity.h"

#include "effects/active_effect.h"
#include "world/game_area.h"
#include "world/game_scripted_object.h"

namespace {

constexpr uint8_t kSightTerrain[CGameScriptedObject::kTerrainClasses] = {
    255, 5, 5, 5, 5, 5, 5, 5, 5, 5, 255, 5, 5, 255, 5, 5};

}  // namespace

CGameEntity::~CGameEntity() = default;

void CGameEntity::RemoveFromArea() {
    if (m_pArea == nullptr) return;
    m_pArea = nullptr;
    m_pos = CPosition{-1, -1};
}

CGameScriptedObject::CGameScriptedObject(uint8_t objectType) : CGameEntity(objectType) {
    for (CObjectSpecifier& remembered : m_rememberedObjects) remembered = g_nothingSpecifier;
}
CGameScriptedObject::~CGameScriptedObject() = default;

int32_t CGameScriptedObject::GetDefaultVisualRange() const {
    // The radius is read as signed 16-bit before scaling: 14 gives 448, while a stored 0xFFFF
    // counts as -1 and gives -32.
    return m_pArea ? int32_t(int16_t(m_pArea->m_cSightMap.m_nDefaultSightRadius)) * 32 : 0;
}

const uint8_t* CGameScriptedObject::GetSightTerrainTable() const { return kSightTerrain; }

void CGameScriptedObject::AddEffect(CActiveEffect* effect, int, int, int) { delete effect; }
