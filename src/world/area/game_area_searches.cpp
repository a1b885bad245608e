#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "animation/animation_holder.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/polygon.h"
#include "rules/creature_stats.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"

namespace {

// A creature in this state is found only by searchers whose search flag allows it.
constexpr uint32_t kStateSearchHidden = 0x10;
constexpr size_t kMaxRecordedDoors = 128;

// The range searches scale each y on its own by 4/3, truncating toward zero. 64-bit, so that no
// position from data can overflow the squares.
int64_t ScaledY(int32_t y) { return int64_t(y) * 4 / 3; }

int64_t RangeDistance(const CPosition& a, const CPosition& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = ScaledY(b.y) - ScaledY(a.y);
    return dx * dx + dy * dy;
}

CGameSprite* AsCreature(CGameEntity& object) {
    return object.GetObjectType() == CGameEntity::kTypeCreature ? static_cast<CGameSprite*>(&object) : nullptr;
}

// Creatures count only while scheduled, active and emerged (an animation can take its creature out
// of reach); other kinds always pass.
bool PassesCreatureFilter(CGameEntity& object) {
    CGameSprite* creature = AsCreature(object);
    if (!creature) return true;
    if (!creature->m_bActiveBySchedule || !creature->m_bActive || !creature->m_bActiveInArea || !creature->m_bActive3)
        return false;
    CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get();
    return !animation || animation->IsEmerged();
}

uint32_t CreatureState(CGameEntity& object) {
    const CGameSprite* creature = AsCreature(object);
    return creature ? creature->GetActiveStats().m_dwStateFlags : 0;
}

bool FitsSpecifier(CGameEntity& object, const CObjectSpecifier& specifier, bool matchFlag) {
    return object.GetObjectSpecifier().MatchesObjectType(specifier, matchFlag, !matchFlag);
}

// The tests every nearest and farthest search makes of a candidate before its distance counts.
bool IsSearchCandidate(CGameEntity& object, const CObjectSpecifier& specifier, int searchFlag) {
    if (!PassesCreatureFilter(object)) return false;
    if ((CreatureState(object) & kStateSearchHidden) && !searchFlag) return false;
    return FitsSpecifier(object, specifier, false);
}

// Visits the objects of a layer list in order, passing over ids that no longer resolve, until
// visit answers false.
template <typename TVisit>
void ForEachObject(CPointerList& layer, TVisit visit) {
    for (CPointerList::Position p = layer.GetHeadPosition(); p;) {
        const int32_t id = LayerId(layer.GetNext(p));
        if (CGameEntity* object = FindObjectById(id); object && !visit(*object, id)) return;
    }
}

// The n + 1 best candidates, best first. Ties go after the stored ones unless newBeforeEqual.
class CRankedIds {
public:
    CRankedIds(int n, bool farthest, bool newBeforeEqual)
        : m_nCapacity(size_t(std::max(n, 0)) + 1), m_bFarthest(farthest), m_bBeforeEqual(newBeforeEqual) {}

    bool WouldEnter(int64_t distance) const {
        return m_ranked.size() < m_nCapacity || Better(distance, m_ranked.back().first);
    }
    void Insert(int64_t distance, int32_t id) {
        auto at = std::find_if(m_ranked.begin(), m_ranked.end(),
                               [&](const std::pair<int64_t, int32_t>& r) { return Better(distance, r.first); });
        m_ranked.insert(at, {distance, id});
        if (m_ranked.size() > m_nCapacity) m_ranked.pop_back();
    }
    // An empty rank is none: id 0 is an object's id like any other.
    int32_t At(int n) const { return n >= 0 && size_t(n) < m_ranked.size() ? m_ranked[size_t(n)].second : -1; }

private:
    bool Better(int64_t distance, int64_t stored) const {
        if (m_bFarthest) return distance > stored;
        return m_bBeforeEqual ? distance <= stored : distance < stored;
    }

    std::vector<std::pair<int64_t, int32_t>> m_ranked;
    size_t m_nCapacity;
    bool m_bFarthest;
    bool m_bBeforeEqual;
};

// Visits the main-layer objects on both sides of a node, nearest rows first: backward from the
// node before it, then forward from the node after it. A direction ends where the scaled vertical
// distance alone leaves the range; the node's own object is not visited.
template <typename TVisit>
void WalkOutFromNode(CPointerList& layer, CPointerList::Position node, const CPosition& centre, int64_t range,
                     TVisit visit) {
    const int64_t limit = range * range + 1;
    for (int direction = 0; direction < 2; ++direction) {
        CPointerList::Position p = node;
        direction == 0 ? layer.GetPrev(p) : layer.GetNext(p);
        while (p) {
            const int32_t id = LayerId(direction == 0 ? layer.GetPrev(p) : layer.GetNext(p));
            CGameEntity* object = FindObjectById(id);
            if (!object || !object->m_posLayerNode) continue;
            const int64_t dy = ScaledY(object->m_pos.y) - ScaledY(centre.y);
            if (dy * dy >= limit) break;
            if (RangeDistance(centre, object->m_pos) > range * range) continue;
            visit(*object, id);
        }
    }
}

}  // namespace

bool CGameArea::HasLineOfSight(const CPosition& from, const CPosition& to, const uint8_t* terrain,
                               bool checkVisibility, int16_t givenRange) {
    int32_t range = givenRange;
    if (range == 0) range = 32 * int32_t(m_cSightMap.m_nDefaultSightRadius);
    if (g_nEngineMode == 3 && m_cSightMap.m_bRangeOverride) range = m_cSightMap.m_nOverrideRange;
    if (from.x == to.x && from.y == to.y) return true;
    const int64_t dx = int64_t(to.x) - from.x, dy = int64_t(to.y) - from.y;
    if (dx * dx + 16 * dy * dy / 9 > int64_t(range) * range) return false;

    const CPosition fromCell{from.x / CPathGrid::kCellWidth, from.y / CPathGrid::kCellHeight};
    const CPosition toCell{to.x / CPathGrid::kCellWidth, to.y / CPathGrid::kCellHeight};
    if (!m_cSearchMap.ContainsCell(fromCell) || !m_cSearchMap.ContainsCell(toCell)) return false;
    if (fromCell.x == toCell.x && fromCell.y == toCell.y) return true;
    if (checkVisibility && (!m_cSightMap.IsCellExplored(m_cSightMap.GetCellIndex(from)) ||
                            !m_cSightMap.IsCellVisible(m_cSightMap.GetCellIndex(to))))
        return false;

    // 1/1024-cell fixed point from the first cell's centre: one whole cell a step on the longer
    // axis. Both cells lie in the map, so every cell between them does.
    const int32_t cx = toCell.x - fromCell.x, cy = toCell.y - fromCell.y;
    const int32_t steps = std::max(std::abs(cx), std::abs(cy));
    const int32_t stepX = cx * 1024 / steps, stepY = cy * 1024 / steps;
    int32_t x = fromCell.x * 1024 + 512, y = fromCell.y * 1024 + 512;
    CPosition cell = fromCell;
    for (int32_t i = 0; i <= steps; ++i) {
        if (cell.x == toCell.x && cell.y == toCell.y) return true;
        int16_t usedClass = 0;
        if (m_cSearchMap.GetCellCost(cell, terrain, usedClass, false) == CPathGrid::kImpassable) return false;
        if (checkVisibility && !m_cSightMap.IsCellExplored(m_cSightMap.GetCellIndex(
                                   CPosition{cell.x * CPathGrid::kCellWidth, cell.y * CPathGrid::kCellHeight})))
            return false;
        x += stepX;
        y += stepY;
        cell = CPosition{x >> 10, y >> 10};
    }
    return cell.x == toCell.x && cell.y == toCell.y;
}

int32_t CGameArea::GetNearestObjects(const CPosition& point, const CObjectSpecifier& specifier, int32_t range,
                                     const uint8_t* terrain, bool lineOfSight, int searchFlag, int n) {
    CRankedIds ranked(n, false, true);
    const int64_t centreY = ScaledY(point.y), r = range;
    ForEachObject(m_lLayer[0], [&](CGameEntity& object, int32_t id) {
        const int64_t objectY = ScaledY(object.m_pos.y);
        if (objectY - centreY > r) return false;  // the layer is sorted by y
        const int64_t distance = RangeDistance(point, object.m_pos);
        // The rank first: it is a comparison, and a candidate that would not enter changes nothing.
        if (centreY - objectY > r || distance > r * r || !ranked.WouldEnter(distance)) return true;
        if (!IsSearchCandidate(object, specifier, searchFlag)) return true;
        if (lineOfSight && !HasLineOfSight(point, object.m_pos, terrain, range)) return true;
        ranked.Insert(distance, id);
        return true;
    });
    return ranked.At(n);
}

int32_t CGameArea::GetNearestObject(int32_t sourceId, const CObjectSpecifier& specifier, int32_t range,
                                    const uint8_t* terrain, bool lineOfSight, int searchFlag, int n) {
    CGameEntity* source = FindObjectById(sourceId);
    if (!source) return -1;
    if (source->m_pArea != this || source->m_nDrawLayer != 0 || !source->m_posLayerNode)
        return GetNearestObjects(source->m_pos, specifier, range, terrain, lineOfSight, searchFlag, n);
    const CPosition centre = source->m_pos;
    CRankedIds ranked(n, false, false);
    WalkOutFromNode(m_lLayer[0], source->m_posLayerNode, centre, range, [&](CGameEntity& object, int32_t id) {
        const int64_t distance = RangeDistance(centre, object.m_pos);
        if (!ranked.WouldEnter(distance) || !IsSearchCandidate(object, specifier, searchFlag)) return;
        if (lineOfSight && !HasLineOfSight(centre, object.m_pos, terrain, range)) return;
        ranked.Insert(distance, id);
    });
    return ranked.At(n);
}

int32_t CGameArea::GetNthFarthestFromObject(int32_t sourceId, const CObjectSpecifier& specifier, int32_t range,
                                            const uint8_t* terrain, bool lineOfSight, int searchFlag, int n) {
    CGameEntity* source = FindObjectById(sourceId);
    // The walk starts at the source's node; a source outside the main list has none to start from.
    if (!source || source->m_pArea != this || source->m_nDrawLayer != 0 || !source->m_posLayerNode) return -1;
    const CPosition centre = source->m_pos;
    CRankedIds ranked(n, true, false);
    WalkOutFromNode(m_lLayer[0], source->m_posLayerNode, centre, range, [&](CGameEntity& object, int32_t id) {
        const int64_t distance = RangeDistance(centre, object.m_pos);
        if (distance <= 1 || !ranked.WouldEnter(distance) || !IsSearchCandidate(object, specifier, searchFlag)) return;
        if (lineOfSight && !HasLineOfSight(centre, object.m_pos, terrain, range)) return;
        ranked.Insert(distance, id);
    });
    return ranked.At(n);
}

int32_t CGameArea::GetNthNearestDoor(int32_t sourceId, int32_t radius, uint32_t excludedFlags, int n) {
    CGameEntity* source = FindObjectById(sourceId);
    if (!source || source->m_pArea != this || source->m_nDrawLayer != 0 || !source->m_posLayerNode) return -1;
    std::vector<std::pair<int64_t, int32_t>> recorded;
    int32_t nearest = -1;
    int64_t best = int64_t(radius) * radius + 1;
    ForEachObject(m_lLayer[0], [&](CGameEntity& object, int32_t id) {
        if (object.GetObjectType() != CGameEntity::kTypeDoor || !object.m_posLayerNode) return true;
        if (static_cast<CGameDoor&>(object).m_dwFlags & excludedFlags) return true;
        const int64_t distance = RangeDistance(source->m_pos, object.m_pos);
        if (recorded.size() < kMaxRecordedDoors) recorded.emplace_back(distance, id);
        if (distance < best) {
            best = distance;
            nearest = id;
        }
        return true;
    });
    if (n < 0 || recorded.size() <= size_t(n)) return nearest;
    std::stable_sort(recorded.begin(), recorded.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return recorded[size_t(n)].second;
}

void CGameArea::GetObjectsInRange(const CPosition& point, const CObjectSpecifier& specifier, int32_t radius,
                                  const uint8_t* terrain, std::vector<int32_t>& out, bool lineOfSight, bool matchFlag) {
    const int64_t centreY = ScaledY(point.y), r = radius;
    ForEachObject(m_lLayer[0], [&](CGameEntity& object, int32_t id) {
        const int64_t objectY = ScaledY(object.m_pos.y);
        if (centreY - objectY > r) return true;
        if (objectY - centreY > r) return false;  // the layer is sorted by y
        if (RangeDistance(point, object.m_pos) > r * r) return true;
        if (!FitsSpecifier(object, specifier, matchFlag)) return true;
        if (lineOfSight && !HasLineOfSight(point, object.m_pos, terrain, radius)) return true;
        if (!PassesCreatureFilter(object)) return true;
        out.push_back(id);
        return true;
    });
}

void CGameArea::GetObjectsInRangeSorted(CPointerList::Position entry, const CPosition& point,
                                        const CObjectSpecifier& specifier, int32_t radius, const uint8_t* terrain,
                                        std::vector<int32_t>& out, bool lineOfSight, bool matchFlag) {
    if (entry == nullptr) return;
    const int64_t centreY = ScaledY(point.y), r = radius;
    // False once the walk in this direction has left the radius.
    const auto visit = [&](CPointerList::Position node) {
        const int32_t id = LayerId(m_lLayer[0].GetAt(node));
        CGameEntity* object = FindObjectById(id);
        if (object == nullptr) return true;
        const int64_t dy = ScaledY(object->m_pos.y) - centreY;
        if (dy * dy >= r * r + 1) return false;
        // The distance first: most objects of the band lie outside the circle, and it needs no
        // virtual call.
        if (RangeDistance(point, object->m_pos) > r * r || object->GetListNode() == nullptr) return true;
        if (!FitsSpecifier(*object, specifier, matchFlag)) return true;
        if (lineOfSight && !HasLineOfSight(point, object->m_pos, terrain, radius)) return true;
        if (!PassesCreatureFilter(*object)) return true;
        out.push_back(id);
        return true;
    };
    // The entry's own object is not visited: first those before it, then those after.
    CPointerList::Position p = entry;
    m_lLayer[0].GetPrev(p);
    while (p != nullptr) {
        const CPointerList::Position node = p;
        m_lLayer[0].GetPrev(p);
        if (!visit(node)) break;
    }
    p = entry;
    m_lLayer[0].GetNext(p);
    while (p != nullptr) {
        const CPointerList::Position node = p;
        m_lLayer[0].GetNext(p);
        if (!visit(node)) break;
    }
}

void CGameArea::GetBackObjectsInRange(const CPosition& point, const CObjectSpecifier& specifier, int32_t radius,
                                      const uint8_t* terrain, std::vector<int32_t>& out, bool lineOfSight,
                                      bool matchFlag, bool includeDead) {
    const int64_t centreY = ScaledY(point.y), r = radius;
    ForEachObject(m_lLayer[1], [&](CGameEntity& object, int32_t id) {
        const int64_t objectY = ScaledY(object.m_pos.y);
        // The back layer is not sorted by y: no early stop.
        if (centreY - objectY > r || objectY - centreY > r || RangeDistance(point, object.m_pos) > r * r) return true;
        if (!FitsSpecifier(object, specifier, matchFlag) || !PassesCreatureFilter(object)) return true;
        if (!includeDead && (CreatureState(object) & CGameSprite::kStateDead)) return true;
        if (lineOfSight && !HasLineOfSight(point, object.m_pos, terrain, radius)) return true;
        out.push_back(id);
        return true;
    });
}

void CGameArea::GetAllObjectsMatching(const CObjectSpecifier& specifier, std::vector<int32_t>& out, bool matchFlag) {
    for (CPointerList* layer : {&m_lLayer[0], &m_lLayer[1]})
        ForEachObject(*layer, [&](CGameEntity& object, int32_t id) {
            if (FitsSpecifier(object, specifier, matchFlag)) out.push_back(id);
            return true;
        });
}

namespace {

// The nearest creature of the layer (other than the source) whose dialogue is the name, within
// range (negative: unlimited).
int32_t NearestByDialogue(CPointerList& layer, const CGameEntity& source, const CResourceName& name, int32_t range,
                          int64_t& best) {
    int32_t found = -1;
    const int64_t limit = range < 0 ? -1 : int64_t(range) * range;
    ForEachObject(layer, [&](CGameEntity& object, int32_t id) {
        CGameSprite* creature = AsCreature(object);
        if (creature == nullptr || &object == &source || !(creature->m_dialog == name) || !PassesCreatureFilter(object))
            return true;
        const int64_t distance = RangeDistance(source.m_pos, object.m_pos);
        if ((limit >= 0 && distance > limit) || (best >= 0 && distance >= best)) return true;
        best = distance;
        found = id;
        return true;
    });
    return found;
}

}  // namespace

int32_t CGameArea::GetContainerAt(const CPosition& point) {
    for (CPointerList* list : {&m_lLayer[1], &m_lPendingAdd[1]})
        for (CPointerList::Position p = list->GetTailPosition(); p;) {
            const int32_t id = LayerId(list->GetPrev(p));
            CGameEntity* object = FindObjectById(id);
            if (object != nullptr && object->GetObjectType() == ObjectKind::kContainer && object->IsOver(point))
                return id;
        }
    // One area may let a click near a container take it; which one is the content's to say.
    char fallbackArea[CResourceName::kLength + 1] = {};
    GetOptionText("Game Options", kContainerFallbackKey, "", fallbackArea, sizeof fallbackArea);
    const CResourceName fallback(fallbackArea);
    if (fallback.IsSet() && fallback == m_resName)
        return GetNearestContainer(point, kContainerFallbackRange, m_terrainWalk, true, 0, 0);
    return -1;
}

int32_t CGameArea::GetNearestObjectByResourceName(const CGameEntity& object, const CResourceName& name, int32_t range) {
    if (!name.IsSet()) return -1;
    int64_t best = -1;
    const int32_t found =
        NearestByDialogue(m_lLayer[object.m_nDrawLayer < kLayers ? object.m_nDrawLayer : 0], object, name, range, best);
    // Doors, containers and regions speak too; they stand on the back layer.
    return found != -1 ? found : FindBackObjectByResourceName(object.m_id, name, range);
}

int32_t CGameArea::FindObjectByResourceName(int32_t objectId, const CResourceName& name, int32_t range) {
    const CGameEntity* source = FindObjectById(objectId);
    if (source == nullptr || !name.IsSet()) return -1;
    int64_t best = -1;
    int32_t found = -1;
    for (CPointerList& layer : m_lLayer)
        if (const int32_t id = NearestByDialogue(layer, *source, name, range, best); id != -1) found = id;
    return found;
}

namespace {

constexpr uint32_t kRegionFlagPartyOnly = 0x200;

bool HasPortraitSlot(int32_t id) {
    const CVelGame* game = Game();
    return game != nullptr && game->GetPortraitSlotOfId(id) != -1;
}

// The source of a search that walks from the main layer: resolved, placed here and inserted.
CGameEntity* MainLayerSource(CGameArea& area, int32_t id) {
    CGameEntity* source = FindObjectById(id);
    if (!source || source->m_pArea != &area || source->m_nDrawLayer != 0 || !source->m_posLayerNode) return nullptr;
    return source;
}

// What a sighted search asks of the searcher's own ground: a party member must see it now, any
// other creature needs it explored.
bool StandsInSight(CGameArea& area, const CGameEntity& source, bool partyMember) {
    const int32_t cell = area.m_cSightMap.GetCellIndex(source.m_pos);
    return partyMember ? area.m_cSightMap.IsCellVisible(cell) : area.m_cSightMap.IsCellExplored(cell);
}

bool InsidePolygon(const CGameEntity& object, const CRectangle& bounds, std::span<const CPosition> polygon) {
    return bounds.PtInRect(object.m_pos.x, object.m_pos.y) &&
           PointInPolygon(object.m_pos, polygon.data(), int(polygon.size()));
}

bool IsPolygonKind(const CGameEntity& object) {
    const uint8_t kind = const_cast<CGameEntity&>(object).GetObjectType();
    return kind != ObjectKind::kPlain && kind != ObjectKind::kMarkerLayer;
}

// The name an object speaks with: a door's or region's dialogue, a container's script. Other
// kinds have none.
const CResourceName* DialogueNameOf(CGameEntity& object) {
    switch (object.GetObjectType()) {
        case ObjectKind::kDoor: return &static_cast<CGameDoor&>(object).m_dialogue;
        case ObjectKind::kTrigger: return &static_cast<CGameTrigger&>(object).m_dialogue;
        case ObjectKind::kContainer: return &static_cast<CGameContainer&>(object).m_scriptName;
        default: return nullptr;
    }
}

}  // namespace

void CGameArea::GetObjectsInPolygon(const CRectangle& bounds, std::span<const CPosition> polygon,
                                    const CObjectSpecifier& specifier, std::vector<int32_t>& out) {
    GetObjectsInShape(bounds, polygon, specifier, g_nEngineMode == 3, out);
}

void CGameArea::GetObjectsInRect(const CRectangle& bounds, std::span<const CPosition> polygon,
                                 const CObjectSpecifier& specifier, std::vector<int32_t>& out) {
    GetObjectsInShape(bounds, polygon, specifier, true, out);
}

void CGameArea::GetObjectsInShape(const CRectangle& bounds, std::span<const CPosition> polygon,
                                  const CObjectSpecifier& specifier, bool bySpecifier, std::vector<int32_t>& out) {
    if (polygon.empty()) return;
    ForEachObject(m_lLayer[0], [&](CGameEntity& object, int32_t id) {
        // The box first: it reads only the position, and most objects lie outside it.
        if (!InsidePolygon(object, bounds, polygon) || !IsPolygonKind(object) || !PassesCreatureFilter(object))
            return true;
        if (bySpecifier && !FitsSpecifier(object, specifier, false)) return true;
        out.push_back(id);
        return true;
    });
}

void CGameArea::GetBackObjectsInPolygon(const CRectangle& bounds, std::span<const CPosition> polygon,
                                        std::vector<int32_t>& out) {
    if (polygon.empty()) return;
    ForEachObject(m_lLayer[1], [&](CGameEntity& object, int32_t id) {
        // The box first: it reads only the position, and most objects lie outside it.
        if (!InsidePolygon(object, bounds, polygon) || !IsPolygonKind(object) || !PassesCreatureFilter(object))
            return true;
        if (CreatureState(object) & CGameSprite::kStateDead) return true;
        out.push_back(id);
        return true;
    });
}

int32_t CGameArea::GetNearestRegion(int32_t sourceId, int32_t radius, const uint8_t* terrain, bool sight,
                                    bool exclude) {
    CGameEntity* source = MainLayerSource(*this, sourceId);
    if (!source) return -1;
    const bool partyMember = HasPortraitSlot(sourceId);
    if (sight && !StandsInSight(*this, *source, partyMember)) return -1;
    int64_t best = int64_t(radius) * radius + 1;
    int32_t found = -1;
    ForEachObject(m_lLayer[1], [&](CGameEntity& object, int32_t id) {
        if (object.GetObjectType() != ObjectKind::kTrigger || !object.m_posLayerNode) return true;
        const auto& region = static_cast<CGameTrigger&>(object);
        if (region.m_nKind != CGameTrigger::kKindTravel) return true;
        if ((region.m_dwFlags & kRegionFlagPartyOnly) && (exclude || !partyMember)) return true;
        const int64_t distance = RangeDistance(source->m_pos, object.m_pos);
        if (distance >= best) return true;
        if (sight && !HasLineOfSight(source->m_pos, object.m_pos, terrain, 0)) return true;
        best = distance;
        found = id;
        return true;
    });
    return found;
}

int32_t CGameArea::FindBackObjectByResourceName(int32_t sourceId, const CResourceName& name, int32_t limit) {
    const CGameEntity* source = FindObjectById(sourceId);
    if (!source || !name.IsSet()) return -1;
    // Once one match is had, any later match in list order replaces it, wherever it stands.
    bool bounded = limit >= 0;
    const int64_t reach = int64_t(limit) * limit + 1;
    int32_t found = -1;
    ForEachObject(m_lLayer[1], [&](CGameEntity& object, int32_t id) {
        const CResourceName* dialogue = DialogueNameOf(object);
        if (!dialogue || !object.m_posLayerNode || !(*dialogue == name)) return true;
        if (bounded && RangeDistance(source->m_pos, object.m_pos) >= reach) return true;
        found = id;
        bounded = false;
        return true;
    });
    return found;
}

int32_t CGameArea::FindNearestConversationItemHolder(int32_t sourceId, const CResourceName& dialogue,
                                                     int32_t radius, int32_t& slot) {
    slot = -1;
    const CGameEntity* source = FindObjectById(sourceId);
    if (!source || !dialogue.IsSet()) return -1;
    CPointerList& layer = m_lLayer[0];
    // The backward walk starts at back, the forward one at forward.
    CPointerList::Position back = nullptr, forward = nullptr;
    if (source->m_pArea == this && source->m_nDrawLayer == 0 && source->m_posLayerNode) {
        back = forward = source->m_posLayerNode;
        layer.GetNext(forward);
    } else {
        for (CPointerList::Position p = layer.GetHeadPosition(); p && !forward;) {
            const CPointerList::Position at = p;
            const CGameEntity* object = FindObjectById(LayerId(layer.GetNext(p)));
            if (object && object->m_pos.y > source->m_pos.y) forward = at;
        }
        if (forward) {
            back = forward;
            layer.GetPrev(back);
        } else {
            back = layer.GetTailPosition();
        }
    }
    int64_t limit = radius < 0 ? std::numeric_limits<int64_t>::max() : int64_t(radius) * radius + 1;
    int32_t found = -1;
    // False once the direction has left the limit, which shrinks to each holder found.
    const auto visit = [&](CPointerList::Position& p, bool backward) {
        const int32_t id = LayerId(backward ? layer.GetPrev(p) : layer.GetNext(p));
        CGameEntity* object = FindObjectById(id);
        if (!object) return true;
        const int64_t dy = ScaledY(object->m_pos.y) - ScaledY(source->m_pos.y);
        if (dy * dy >= limit) return false;
        CGameSprite* creature = AsCreature(*object);
        if (!creature || !object->m_posLayerNode || !creature->m_bActiveBySchedule || !creature->m_bActive ||
            !creature->m_bActive3)
            return true;
        const int64_t distance = RangeDistance(source->m_pos, object->m_pos);
        if (distance >= limit || creature->FindConversableItemSlot(dialogue) < 0) return true;
        found = id;
        limit = distance;
        return true;
    };
    while (back || forward) {
        if (back && !visit(back, true)) back = nullptr;
        if (forward && !visit(forward, false)) forward = nullptr;
    }
    return found;
}

int32_t CGameArea::GetNearestContainer(const CPosition& point, int32_t radius, const uint8_t* terrain, bool sight,
                                       int32_t /*unused*/, int n) {
    CRankedIds ranked(n, false, true);
    const int64_t centreY = ScaledY(point.y), r = radius;
    // Containers stand on the back layer, which is kept by kind rather than by y: those out of
    // the band are passed over, and nothing ends the walk early.
    ForEachObject(m_lLayer[1], [&](CGameEntity& object, int32_t id) {
        const int64_t objectY = ScaledY(object.m_pos.y);
        if (centreY - objectY > r || objectY - centreY > r) return true;
        if (object.GetObjectType() != ObjectKind::kContainer) return true;
        const int64_t distance = RangeDistance(point, object.m_pos);
        if (distance > r * r + 1 || !ranked.WouldEnter(distance)) return true;
        if (sight && !HasLineOfSight(point, object.m_pos, terrain, 0)) return true;
        ranked.Insert(distance, id);
        return true;
    });
    for (int rank = std::max(n, 0); rank >= 0; --rank)
        if (const int32_t id = ranked.At(rank); id != -1) return id;
    return -1;
}

int32_t CGameArea::GetNearestRegionToArea(int32_t sourceId, std::string_view areaName, int32_t radius) {
    const CGameEntity* source = FindObjectById(sourceId);
    if (!source) return -1;
    const CResourceName destination(areaName);
    if (!destination.IsSet()) return -1;
    const bool partyMember = HasPortraitSlot(sourceId);
    int64_t limit = int64_t(radius) * radius + 1;
    int32_t found = -1;
    // The back layer is not kept by y, so a region far above or below ends nothing: it is passed
    // over like any other out of reach.
    ForEachObject(m_lLayer[1], [&](CGameEntity& object, int32_t id) {
        if (object.GetObjectType() != ObjectKind::kTrigger || !object.m_posLayerNode) return true;
        const auto& region = static_cast<CGameTrigger&>(object);
        if (!(region.m_destinationArea == destination)) return true;
        if ((region.m_dwFlags & kRegionFlagPartyOnly) && !partyMember) return true;
        const int64_t distance = RangeDistance(source->m_pos, object.m_pos);
        if (distance >= limit) return true;
        limit = distance;
        found = id;
        return true;
    });
    return found;
}

CGameContainer* CGameArea::FindContainerByScriptName(std::string_view name) {
    constexpr size_t kNameLength = 32;
    const std::string_view wanted = name.substr(0, std::min(name.size(), kNameLength));
    const auto same = [&](std::string_view have) {
        have = have.substr(0, std::min(have.size(), kNameLength));
        return have.size() == wanted.size() &&
               std::equal(have.begin(), have.end(), wanted.begin(), [](char a, char b) {
                   return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
               });
    };
    for (CPointerList::Position p = m_lLayer[1].GetTailPosition(); p;) {
        CGameEntity* object = FindObjectById(LayerId(m_lLayer[1].GetPrev(p)));
        if (object && object->GetObjectType() == ObjectKind::kContainer) {
            auto* container = static_cast<CGameContainer*>(object);
            if (same(container->m_sName)) return container;
        }
    }
    return nullptr;
}

int32_t CGameArea::Distance(int32_t dx, int32_t dy) {
    const uint64_t square = uint64_t(int64_t(dx) * dx) + uint64_t(int64_t(dy) * dy);
    uint64_t root = uint64_t(std::sqrt(double(square)));
    while (root * root > square) --root;
    while ((root + 1) * (root + 1) <= square) ++root;
    // sqrt(square) >= root + 1/2 exactly when square > root^2 + root (square is an integer).
    const uint64_t nearest = square - root * root > root ? root + 1 : root;
    // Only differences of nearly the whole 32-bit range reach past it.
    return int32_t(std::min<uint64_t>(nearest, uint64_t(std::numeric_limits<int32_t>::max())));
}
