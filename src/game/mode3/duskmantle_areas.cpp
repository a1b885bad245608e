// The story's areas: the special areas that change how some spells strike, and the hazard areas
// a creature escapes only with the group's protective item.
#include <span>
#include <string_view>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "world/area/game_area.h"

namespace {

constexpr int32_t kGroupBit = 0x8000;

// The story's three groups of areas.
constexpr const char* kStoryGroupA[] = {"AR1000", "AR1001"};
constexpr const char* kStoryGroupB[] = {"AR0900", "AR0901", "AR0902", "AR0904", "AR3015", "AR3016"};
constexpr const char* kStoryGroupC[] = {"AR1200", "AR1201", "AR1202", "AR1203", "AR1204"};

bool InAreas(const CGameEntity& object, std::span<const char* const> areas) {
    if (object.m_pArea == nullptr) return false;
    for (const char* name : areas)
        if (object.m_pArea->m_resName == CResourceName(name)) return true;
    return false;
}

bool InGroup(const CGameEntity& object, std::span<const char* const> areas, std::string_view variable) {
    if (!InAreas(object, areas)) return false;
    if (object.GetObjectType() != CGameEntity::kTypeCreature) return true;
    const auto& creature = static_cast<const CGameSprite&>(object);
    if (!creature.m_localVariables) return false;
    const CVariableRecord* record = creature.m_localVariables->Find(variable);
    return record != nullptr && (record->m_nValue & kGroupBit) != 0;
}

// The object stands in one of the areas and is no creature, or a creature that carries no item
// of the protective name.
bool UnprotectedIn(const CGameEntity& object, std::span<const char* const> areas, const char* item) {
    if (!InAreas(object, areas)) return false;
    if (object.GetObjectType() != CGameEntity::kTypeCreature) return true;
    return static_cast<const CGameSprite&>(object).FindItemSlotByResRef(CResourceName(item), 0, false, false) < 0;
}

}  // namespace

bool CDuskmantle::IsInSpecialAreaA(const CGameEntity& object) {
    return InGroup(object, kStoryGroupA, "SPECIAL_AREA_A");
}

bool CDuskmantle::IsInSpecialAreaB(const CGameEntity& object) {
    return InGroup(object, kStoryGroupB, "SPECIAL_AREA_B");
}

bool CDuskmantle::IsInSpecialAreaC(const CGameEntity& object) {
    return InGroup(object, kStoryGroupC, "SPECIAL_AREA_C");
}

bool CDuskmantle::IsUnprotectedInHazardAreaA(const CGameEntity& object) {
    return UnprotectedIn(object, kStoryGroupA, kStoryNames.m_apszHazardItems[0]);
}

bool CDuskmantle::IsUnprotectedInHazardAreaB(const CGameEntity& object) {
    return UnprotectedIn(object, kStoryGroupB, kStoryNames.m_apszHazardItems[1]);
}

bool CDuskmantle::IsUnprotectedInHazardAreaC(const CGameEntity& object) {
    return UnprotectedIn(object, kStoryGroupC, kStoryNames.m_apszHazardItems[2]);
}
