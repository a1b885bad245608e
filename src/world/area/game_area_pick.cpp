// The pick of the object under a press: up to five candidates near the point, weighted by kind
// and by nearness.
#include <algorithm>
#include <array>
#include <cmath>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_entity.h"
#include "world/objects/game_trigger.h"

namespace {

// Finds the id of the object that a press near a point most likely means. The three object layers
// are walked from tail to head, and objects passing the checks on reach, state and hit shape are
// held with a distance and a kind weight. Once the walk ends, the weights are scaled by nearness,
// a stable insertion sort puts the best first, and its id is returned, or -1 when nothing was
// held.
constexpr int kCandidates = 5;
constexpr uint8_t kImpassable = 0xFF;
constexpr uint8_t kPickedAllegiance = 255;
constexpr uint32_t kDoorOpen = 0x0001;

struct SCandidate {
    int32_t id = -1;
    double distance = 0.0;
    double weight = 0.0;
};

// A weight of 0 does not drop a region: it still takes a slot and is returned when nothing else is
// held.
double Weight(CGameEntity& object) {
    switch (object.GetObjectType()) {
    case ObjectKind::kCreature:
        return object.GetObjectSpecifier().m_EA == kPickedAllegiance ? 10.0 : 2.0;
    case ObjectKind::kDoor:
        return (static_cast<CGameDoor&>(object).m_dwFlags & kDoorOpen) == 0 ? 5.0 : 2.0;
    case ObjectKind::kTrigger: {
        const auto& region = static_cast<CGameTrigger&>(object);
        if (region.m_nKind == CGameTrigger::kKindTravel) return 5.0;
        return region.IsActive() ? 3.0 : 0.0;
    }
    default:
        return 2.0;
    }
}

// Containers, regions and doors are measured by their bounding rectangle (a door's of its current
// state); false for every other kind.
bool BoundingBox(CGameEntity& object, CRectangle& box) {
    switch (object.GetObjectType()) {
    case ObjectKind::kContainer: box = static_cast<CGameContainer&>(object).m_rBox; return true;
    case ObjectKind::kTrigger: box = static_cast<CGameTrigger&>(object).m_rBox; return true;
    case ObjectKind::kDoor: {
        const auto& door = static_cast<CGameDoor&>(object);
        box = door.IsOpen() ? door.m_rOpenBox : door.m_rClosedBox;
        return true;
    }
    default: return false;
    }
}

}  // namespace

int32_t CGameArea::PickObjectNear(const CPosition& point, int32_t radius) {
    // A radius of 0 ends here, which also keeps the later division by d away from zero.
    if (radius == 0) return -1;
    std::array<SCandidate, kCandidates> held{};
    int count = 0;
    for (int layer : {0, 1, 2}) {
        const CPointerList& list = m_lLayer[layer];
        for (CPointerList::Position p = list.GetTailPosition(); p != nullptr;) {
            // GetPrev moves p on before the object is examined, so a continue below cannot repeat
            // an entry.
            const int32_t id = LayerId(list.GetPrev(p));
            CGameEntity* object = FindObjectById(id);
            if (object == nullptr) continue;
            if (object->GetObjectType() == ObjectKind::kPlain || object->m_pArea != this) break;
            double distance = 0.0;
            CRectangle box;
            // Touching edges do not count as meeting. Since only the box has to meet the square,
            // the distance to its centre can exceed the radius.
            if (BoundingBox(*object, box)) {
                // The box must meet the square around the point; the distance runs between centres.
                if (box.right <= point.x - radius || box.left >= point.x + radius || box.bottom <= point.y - radius ||
                    box.top >= point.y + radius)
                    continue;
                const double dx = double(point.x) - (double(box.left) + double(box.right)) / 2.0;
                const double dy = double(point.y) - (double(box.top) + double(box.bottom)) / 2.0;
                distance = std::sqrt(dx * dx + dy * dy);
            } else {
                const double dx = double(point.x - object->m_pos.x), dy = double(point.y - object->m_pos.y);
                distance = std::sqrt(dx * dx + dy * dy);
                if (distance >= double(radius)) continue;
            }
            if (object->GetObjectType() == ObjectKind::kCreature && static_cast<CGameSprite*>(object)->IsDead()) break;
            int16_t used = 0;
            if (m_cSearchMap.GetCellCost(CPathGrid::CellOfPoint(object->m_pos), m_terrainWalk, used, false) == kImpassable)
                break;
            if (object->GetObjectType() == ObjectKind::kContainer &&
                (static_cast<CGameContainer*>(object)->m_dwFlags & CGameContainer::kFlagDisabled) != 0)
                break;
            if (!object->IsOver(point)) break;
            // The first five in walk order are kept, not the nearest five; later ones are passed
            // over.
            if (count == kCandidates) continue;
            held[size_t(count++)] = SCandidate{id, distance, Weight(*object)};
        }
    }
    if (count == 0) return -1;
    double d = double(radius);
    // Raising d to the largest distance keeps every factor below positive, even for a large box
    // with a far centre.
    for (int i = 0; i < count; ++i) d = std::max(d, held[size_t(i)].distance);
    // With d = 10, a weight of 10 at distance 4 becomes 10 * 7 / 10 = 7, and a weight of 5 at
    // distance 0 becomes 5.5. The gap of 1.5 puts the first ahead, wherever the walk met it.
    for (int i = 0; i < count; ++i) held[size_t(i)].weight *= (d - held[size_t(i)].distance + 1.0) / d;
    // Larger weighted nearness first; differences below 1 count as equal and keep the walk's order.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && int64_t(held[size_t(j)].weight - held[size_t(j - 1)].weight) >= 1; --j)
            std::swap(held[size_t(j)], held[size_t(j - 1)]);
    return held[0].id;
}
