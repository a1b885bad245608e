// Clearing the air of an area: the lingering clouds and visuals a table names go away at once.
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/drawing/game_animation_actor.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "projectiles/missile.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/text_table.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

namespace {

// The 16-bit kind number of an object the table can name; false for every other object.
bool ClearAirKindNumber(CGameEntity& object, int32_t& number) {
    switch (object.GetObjectType()) {
    case ObjectKind::kAreaMissile:
        if (auto* missile = dynamic_cast<CMissile*>(&object)) {
            number = missile->m_nProjectileId;
            return true;
        }
        return false;
    case ObjectKind::kAnimationActor: number = static_cast<CGameAnimationActor&>(object).m_value; return true;
    // Areas keep no spreading spells yet; when they do, their kind joins here.
    default: return false;
    }
}

}  // namespace

constexpr int kClearAirTableType = 1012;

int CGameArea::ClearAir(const CResourceName& tableName) {
    CTextTable named;
    const CTextTable* table = &named;
    // A name that no installed table answers falls back on the rule book's own, as an empty one.
    if (tableName.IsSet() && dimmResourceExists(tableName.GetText().c_str(), kClearAirTableType)) {
        named.Load(tableName.GetText().c_str());
    } else if (CVelGame* game = Game()) {
        table = &game->GetRuleBook().m_tabClearAir;
    }
    // The ids first: removing an object changes the layer it is walked from.
    std::vector<int32_t> doomed;
    for (int layer : {0, 1}) {
        const CPointerList& list = m_lLayer[layer];
        for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
            const int32_t id = LayerId(list.GetNext(p));
            CGameEntity* object = FindObjectById(id);
            int32_t number = 0;
            if (object == nullptr || !ClearAirKindNumber(*object, number)) continue;
            int column = -1, row = -1;
            if (table->FindCell(CTextString(std::to_string(int16_t(number)).c_str()), column, row, false))
                doomed.push_back(id);
        }
    }
    int removed = 0;
    for (int32_t id : doomed)
        if (CGameEntity* object = FindObjectById(id)) {
            // A projectile leaves its area and its id; the others delete themselves on leaving.
            if (auto* missile = dynamic_cast<CMissile*>(object))
                missile->Finish();
            else
                object->RemoveFromArea();
            ++removed;
        }
    return removed;
}
