// The story's areas: the special areas that change how some spells strike, and what entering an
// area starts.
#include <initializer_list>
#include <string_view>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "resources/variable_hash.h"
#include "rules/duskmantle.h"
#include "world/area/game_area.h"

namespace {

constexpr int32_t kGroupBit = 0x8000;

bool InGroup(const CGameEntity& object, std::initializer_list<const char*> areas, std::string_view variable) {
    if (object.m_pArea == nullptr) return false;
    bool inArea = false;
    for (const char* name : areas)
        if (object.m_pArea->m_resName == CResourceName(name)) inArea = true;
    if (!inArea) return false;
    if (object.GetObjectType() != CGameEntity::kTypeCreature) return true;
    const auto& creature = static_cast<const CGameSprite&>(object);
    if (!creature.m_localVariables) return false;
    const CVariableRecord* record = creature.m_localVariables->Find(variable);
    return record != nullptr && (record->m_nValue & kGroupBit) != 0;
}

}  // namespace

bool CDuskmantle::IsInSpecialAreaA(const CGameEntity& object) {
    return InGroup(object, {"AR1000", "AR1001"}, "SPECIAL_AREA_A");
}

bool CDuskmantle::IsInSpecialAreaB(const CGameEntity& object) {
    return InGroup(object, {"AR0900", "AR0901", "AR0902", "AR0904", "AR3015", "AR3016"}, "SPECIAL_AREA_B");
}

bool CDuskmantle::IsInSpecialAreaC(const CGameEntity& object) {
    return InGroup(object, {"AR1200", "AR1201", "AR1202", "AR1203", "AR1204"}, "SPECIAL_AREA_C");
}

void CDuskmantle::PlayAreaEntryMovies(CGameArea& area) {
    // An area without its script runner has no story to start yet.
    if (FindObjectById(area.m_iAreaScript) == nullptr) return;
}
