// The story's areas: the special areas that change how some spells strike, and the hazard areas
// a creature escapes only with the group's protective item.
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

namespace {

// The object stands in one of the areas and is no creature, or a creature that carries no item
// of the protective name.
bool UnprotectedIn(const CGameEntity& object, std::initializer_list<const char*> areas, const char* item) {
    if (object.m_pArea == nullptr) return false;
    bool inArea = false;
    for (const char* name : areas)
        if (object.m_pArea->m_resName == CResourceName(name)) inArea = true;
    if (!inArea) return false;
    if (object.GetObjectType() != CGameEntity::kTypeCreature) return true;
    return static_cast<const CGameSprite&>(object).FindItemSlotByResRef(CResourceName(item), 0, false, false) < 0;
}

}  // namespace

bool CDuskmantle::IsUnprotectedInHazardAreaA(const CGameEntity& object) {
    return UnprotectedIn(object, {"AR1000", "AR1001"}, kStoryNames.m_apszHazardItems[0]);
}

bool CDuskmantle::IsUnprotectedInHazardAreaB(const CGameEntity& object) {
    return UnprotectedIn(object, {"AR0900", "AR0901", "AR0902", "AR0904", "AR3015", "AR3016"},
                         kStoryNames.m_apszHazardItems[1]);
}

bool CDuskmantle::IsUnprotectedInHazardAreaC(const CGameEntity& object) {
    return UnprotectedIn(object, {"AR1200", "AR1201", "AR1202", "AR1203", "AR1204"}, kStoryNames.m_apszHazardItems[2]);
}
