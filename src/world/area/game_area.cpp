#include "world/area/game_area.h"
#include "world/objects/tile_group_switch.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "creature/movement/direction.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "ui/cursor/vel_cursor.h"
#include "media/sound/sound_mixer.h"
#include "rules/creature_stats.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "script/script_action.h"
#include "world/objects/game_entity.h"
#include "world/objects/game_marker_layer.h"
#include "world/objects/overhead_text.h"
#include "world/area_file/spawn_ini.h"
#include "world/velmora_game.h"

namespace {

// The order in which unloading empties the layers.
constexpr int kUnloadOrder[CGameArea::kLayers] = {2, 0, 1, 3};
constexpr uint8_t kCellMark = 0x10;
constexpr int16_t kFormationSingle = 12;

bool IsLivingCreature(const CGameEntity& object) {
    return object.GetObjectType() == ObjectKind::kCreature &&
           (static_cast<const CGameSprite&>(object).GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) == 0;
}

bool IsDeadCreature(const CGameEntity& object) {
    return object.GetObjectType() == ObjectKind::kCreature && !IsLivingCreature(object);
}

// Walks backward from the node before the last, passing over the objects `passes` accepts; the
// new node goes after the first node not passed, or to the head when every node was passed.
template <typename TPasses>
CPointerList::Position InsertBehindPassed(CPointerList& list, void* entry, TPasses passes) {
    CPointerList::Position p = list.GetTailPosition();
    list.GetPrev(p);
    while (p != nullptr) {
        CPointerList::Position at = p;
        CGameEntity* object = FindObjectById(LayerId(list.GetPrev(p)));
        if (object == nullptr || !passes(*object)) return list.InsertAfter(at, entry);
    }
    return list.AddHead(entry);
}

// Just before the last node; appended to an empty list.
CPointerList::Position InsertBeforeLast(CPointerList& list, void* entry) {
    return list.IsEmpty() ? list.AddTail(entry) : list.InsertBefore(list.GetTailPosition(), entry);
}

void RemoveQueuedNodes(CPointerList& layer, CPointerList& queued) {
    while (!queued.IsEmpty()) layer.RemoveAt(static_cast<CPointerList::Position>(queued.RemoveHead()));
}

}  // namespace

CGameArea::CGameArea(uint8_t areaSlot)
    : m_nAreaSlot(areaSlot), m_pGame(Game()), m_bDormant(g_nEngineMode == 3 ? 1 : 0) {
    std::memcpy(m_terrainWalk, CPathGrid::kWalkTable, sizeof m_terrainWalk);
    std::memcpy(m_terrainSecond, CPathGrid::kSightTable, sizeof m_terrainSecond);
    m_cViewport.m_pArea = this;
}

CGameArea::~CGameArea() {
    m_pSpawnIni.reset();
    m_pBackground.reset();
    CVelGame* game = m_pGame;
    if (game != nullptr && game->GetVisibleArea() == this && !game->m_bTearingDown) {
        m_bHoverFound = 0;
        m_iHoverObject = -1;
        m_nHoverTicks = 0;
        ResetInputState();
        for (int32_t id : game->m_aPortraitIds) {
            const CGameEntity* member = FindObjectById(id);
            if (member == nullptr || member->m_pArea == nullptr || member->m_pArea == this) continue;
            if (game->GetAreaSlotOf(member->m_pArea) >= 0) {
                member->m_pArea->OnActivate();
                break;
            }
        }
    }
    if (m_bLoaded) Unload();
    if (game != nullptr) {
        // The game must not keep naming an area that is gone, also when no other area could
        // take over the view.
        for (CGameArea*& slot : game->m_apAreas)
            if (slot == this) slot = nullptr;
        if (game->m_pActiveArea == this) game->m_pActiveArea = nullptr;
    }
    FreeTimedViewers();
    ReleaseTileGroups();
    // Objects that unloading did not take out (an area built without a tile map) let go of it.
    for (int layer = 0; layer < kLayers; ++layer)
        for (CPointerList* list : {&m_lLayer[layer], &m_lPendingAdd[layer]})
            for (CPointerList::Position p = list->GetHeadPosition(); p;)
                if (CGameEntity* object = FindObjectById(LayerId(list->GetNext(p))); object && object->m_pArea == this) {
                    object->m_pArea = nullptr;
                    object->m_posLayerNode = nullptr;
                    object->m_pos = CPosition{-1, -1};
                    object->m_posZ = 0;
                }
    m_lOverheadTexts.DeleteAllObjects();
    m_lEntrances.DeleteAllObjects();
}

CPointerList::Position CGameArea::AddObjectToLayer(int32_t id, uint8_t layer) {
    if (layer >= kLayers) return nullptr;
    return m_lPendingAdd[layer].AddTail(LayerEntry(id));
}

void CGameArea::RemoveObjectFromLayer(CPointerList::Position node, uint8_t layer, int32_t id) {
    if (layer >= kLayers) return;
    if (velmora::SessionActive())
        if (CPointerList::Position queued = m_lPendingAdd[layer].Find(LayerEntry(id))) {
            m_lPendingAdd[layer].RemoveAt(queued);
            return;
        }
    if (node != nullptr) m_lPendingRemove[layer].AddTail(node);
}

void CGameArea::UpdateObjectLists() {
    CPointerList& main = m_lLayer[0];
    int nAdded = m_lPendingAdd[0].GetCount();
    const bool visible = m_pGame != nullptr && m_pGame->GetVisibleArea() == this;
    const uint32_t now = m_pGame != nullptr ? m_pGame->m_worldTimer.m_gameTime : 0;
    const bool resort = nAdded > 0 || (m_nSettleTicks == 0 && now % 5 == 0 && visible);

    // Room for every object the main layer holds now and every queued one, so that ids counted
    // back in below can never overrun it.
    std::unique_ptr<CGameEntity*[]> sorted;
    const size_t capacity = size_t(main.GetCount()) + size_t(nAdded);
    if (resort) {
        sorted.reset(new (std::nothrow) CGameEntity*[capacity]);
        if (sorted == nullptr) return;

        // New objects by y; one with the y of an earlier one goes before it.
        CPointerList incoming;
        while (!m_lPendingAdd[0].IsEmpty()) {
            const int32_t id = LayerId(m_lPendingAdd[0].RemoveHead());
            CGameEntity* object = FindObjectById(id);
            if (object == nullptr) {
                --nAdded;
                continue;
            }
            CPointerList::Position p = incoming.GetHeadPosition();
            while (p != nullptr && static_cast<CGameEntity*>(incoming.GetAt(p))->m_pos.y < object->m_pos.y)
                incoming.GetNext(p);
            p != nullptr ? incoming.InsertBefore(p, object) : incoming.AddTail(object);
        }
        int i = 0;
        for (CPointerList::Position p = incoming.GetHeadPosition(); p;) sorted[i++] = static_cast<CGameEntity*>(incoming.GetNext(p));
    }

    // The back layer by kind: other kinds at the head, then dead creatures, containers and living
    // creatures, the below-marker layer at the tail.
    RemoveQueuedNodes(m_lLayer[1], m_lPendingRemove[1]);
    while (!m_lPendingAdd[1].IsEmpty()) {
        const int32_t id = LayerId(m_lPendingAdd[1].RemoveHead());
        CGameEntity* object = FindObjectById(id);
        if (object == nullptr) continue;
        CPointerList& back = m_lLayer[1];
        void* entry = LayerEntry(id);
        CPointerList::Position node;
        if (back.IsEmpty())
            node = back.AddTail(entry);
        else if (object->GetObjectType() == ObjectKind::kContainer)
            node = InsertBehindPassed(back, entry, [](const CGameEntity& o) { return IsLivingCreature(o); });
        else if (IsDeadCreature(*object))
            node = InsertBehindPassed(back, entry, [](const CGameEntity& o) {
                return o.GetObjectType() == ObjectKind::kContainer || IsLivingCreature(o);
            });
        else if (IsLivingCreature(*object))
            node = back.InsertBefore(back.GetTailPosition(), entry);
        else
            node = back.AddHead(entry);
        object->SetListNode(node);
    }

    for (int layer = 2; layer <= 3; ++layer) {
        RemoveQueuedNodes(m_lLayer[layer], m_lPendingRemove[layer]);
        while (!m_lPendingAdd[layer].IsEmpty()) {
            const int32_t id = LayerId(m_lPendingAdd[layer].RemoveHead());
            if (CGameEntity* object = FindObjectById(id)) object->SetListNode(InsertBeforeLast(m_lLayer[layer], LayerEntry(id)));
        }
    }

    // Main-layer removals. In a session a node may have gone already and is passed over.
    if (!velmora::SessionActive()) {
        RemoveQueuedNodes(main, m_lPendingRemove[0]);
    } else {
        while (!m_lPendingRemove[0].IsEmpty()) {
            auto node = static_cast<CPointerList::Position>(m_lPendingRemove[0].RemoveHead());
            CPointerList::Position p = main.GetHeadPosition();
            while (p != nullptr && p != node) main.GetNext(p);
            if (p != nullptr) main.RemoveAt(node);
        }
    }
    if (!resort) return;

    // The kept order put right by y, stably (equal y keep their order, as adjacent swaps of an
    // early-exit bubble sort would leave them), then merged with the new objects, which go first
    // on equal y. Each y is read once: a crowd that moved in one row would otherwise cost passes
    // over every object of the row, each reading every object again.
    CGameEntity** kept = sorted.get() + nAdded;
    std::vector<std::pair<int32_t, CGameEntity*>> byY;
    byY.reserve(size_t(main.GetCount()));
    for (CPointerList::Position p = main.GetHeadPosition(); p && size_t(nAdded) + byY.size() < capacity;) {
        if (CGameEntity* object = FindObjectById(LayerId(main.GetNext(p)))) byY.emplace_back(object->m_pos.y, object);
    }
    const int nKept = int(byY.size());
    main.RemoveAll();
    std::stable_sort(byY.begin(), byY.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 0; i < nKept; ++i) kept[i] = byY[size_t(i)].second;
    int a = 0, k = 0;
    while (a < nAdded || k < nKept) {
        CGameEntity* next = k >= nKept || (a < nAdded && sorted[a]->m_pos.y <= kept[k]->m_pos.y) ? sorted[a++] : kept[k++];
        next->SetListNode(main.AddTail(LayerEntry(next->m_id)));
    }
}

void CGameArea::ReleaseTileGroups() {
    // The doors and tiled objects outlive the list when they wait in the pending lists or the id
    // table: they must not remove their entries from it later.
    for (CPointerList::Position p = m_lTiledObjects.GetHeadPosition(); p != nullptr;)
        static_cast<CTileGroupSwitch*>(m_lTiledObjects.GetNext(p))->m_posListNode = nullptr;
    m_lTiledObjects.RemoveAll();
}

void CGameArea::Unload() {
    ReleaseTileGroups();
    if (m_pTileMap != nullptr) {
        m_nCharactersPresent = kNotCounted;
        for (int layer : kUnloadOrder) {
            CPointerList& list = m_lLayer[layer];
            while (!list.IsEmpty()) {
                CGameEntity* object = FindObjectById(LayerId(list.RemoveHead()));
                if (object == nullptr || object->m_pArea != this) continue;
                // Its node has gone with the head: the removal it queues is dropped below.
                object->m_posLayerNode = nullptr;
                object->RemoveFromArea();
            }
        }
        m_lOverheadTexts.DeleteAllObjects();
        for (int layer : kUnloadOrder) m_lPendingRemove[layer].RemoveAll();
        m_nCharactersPresent = 0;
        m_cViewport.UnloadTiles();
        m_pTileMap = nullptr;
    }
    m_sndDayAmbient.Stop();
    m_sndNightAmbient.Stop();
    FreeTimedViewers();
    m_cSightMap.ClearViewers();
    m_cSearchMap.ReleaseFlags();
    m_pbmNightLightMap.reset();
    m_pCellFlags.reset();
    m_nCellFlagsSize = 0;
    m_lEntrances.DeleteAllObjects();
    m_bLoaded = 0;
}

void CGameArea::ResetInputState() {
    m_rSelection = CRectangle{-1, -1, -1, -1};
    m_bFormationDrag = 0;
    m_ptDragStart = CPosition{-1, -1};
    if (g_pVastelHollin != nullptr) {
        if ((m_pGame == nullptr || !m_pGame->m_bCursorHold) && g_pVastelHollin->GetCursor() != nullptr)
            g_pVastelHollin->GetCursor()->SetCursor(4);
        if (CSoundMixer* mixer = g_pVastelHollin->GetSoundMixer()) mixer->SetActiveOwner(nullptr);
    }
    m_nSettleTicks = 0;
}

bool CGameArea::CreateCellFlags() {
    const size_t size = size_t(std::max(m_cSearchMap.m_nGridWidth, 0)) * size_t(std::max(m_cSearchMap.m_nGridHeight, 0));
    m_pCellFlags.reset(new (std::nothrow) uint8_t[size]());
    m_nCellFlagsSize = m_pCellFlags != nullptr ? size : 0;
    return m_pCellFlags != nullptr;
}

uint8_t* CGameArea::GetCellFlags(const CPosition& point) {
    if (m_pCellFlags == nullptr || point.x < 0 || point.y < 0) return nullptr;
    const CPosition cell{point.x / CPathGrid::kCellWidth, point.y / CPathGrid::kCellHeight};
    if (!m_cSearchMap.ContainsCell(cell)) return nullptr;
    const size_t index = (size_t(cell.y) * size_t(m_cSearchMap.m_nGridWidth) + size_t(cell.x)) / 2;
    return index < m_nCellFlagsSize ? &m_pCellFlags[index] : nullptr;
}

void CGameArea::MarkCellOccupied(const CPosition& point) {
    if (uint8_t* flags = GetCellFlags(point); flags && (*flags & 0xF0) == 0) *flags = uint8_t(*flags + kCellMark);
}

void CGameArea::ClearCellOccupied(const CPosition& point) {
    if (uint8_t* flags = GetCellFlags(point); flags && (*flags & 0xF0) != 0) *flags = uint8_t(*flags - kCellMark);
}

void CGameArea::AddCreatureMarker(int32_t id) {
    for (CGameMarkerLayer* layer : {m_pMarkersBelow, m_pMarkersAbove})
        if (layer != nullptr) layer->m_lCreatures.AddTail(LayerEntry(id));
}

void CGameArea::RemoveCreatureMarker(int32_t id) {
    for (CGameMarkerLayer* layer : {m_pMarkersBelow, m_pMarkersAbove})
        if (layer != nullptr)
            if (CPointerList::Position p = layer->m_lCreatures.Find(LayerEntry(id))) layer->m_lCreatures.RemoveAt(p);
}

void CGameArea::OrderGroupToPoint(const CPosition& point) {
    CVelGame* game = m_pGame;
    if (game == nullptr) return;
    CSelectedGroup& group = game->m_selectedGroup;
    if (!group.m_bChanged && point.EqualsXY(game->m_pendingTarget[0], game->m_pendingTarget[1])) return;
    group.m_bChanged = 0;
    game->m_pendingTarget[0] = point.x;
    game->m_pendingTarget[1] = point.y;
    game->m_pendingTarget[2] = -1;
    if (group.GetCount() == 0) return;
    const CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    if (world == nullptr || world->m_nOrderMode == 0) group.CancelCurrentAction();
    const CPosition none{-1, -1};
    if (m_bFormationDrag) {
        const CPosition facing{2 * m_ptDragStart.x - point.x, 2 * m_ptDragStart.y - point.y};
        if (group.GetCount() == 1) {
            MoveAloneToDragStart(facing);
        } else {
            group.SetFormationDestinations(m_ptDragStart, game->m_nFormation, facing);
            group.MoveTo(m_ptDragStart, game->m_nFormation, facing);
        }
    } else if (group.GetCount() == 1) {
        group.MoveTo(point, kFormationSingle, none);
    } else {
        group.MoveTo(point, game->m_nFormation, none);
    }
}

// The drag previewed the creature's place at the drag start: it walks there, as a group would,
// and turns the way the pointer was dragged, seen on the ground as a creature sees a point it
// faces (no turn for a drag too short to have a facing, by the group's rule).
void CGameArea::MoveAloneToDragStart(CPosition facing) {
    CSelectedGroup& group = m_pGame->m_selectedGroup;
    CSelectedGroup::ApplyDragRule(m_ptDragStart, facing);
    if (!facing.EqualsXY(-1, -1))
        if (CGameSprite* member = FindCreatureById(group.GetFirstId())) {
            const auto ground = [](const CPosition& p) { return CPosition{p.x, int32_t(int64_t(p.y) * 4 / 3)}; };
            // Inserted first, so that it runs after the walk the move puts before it.
            member->InsertAction(
                CScriptAction(CSelectedGroup::kActionFace, GetDirection(ground(facing), ground(m_ptDragStart))));
        }
    group.MoveTo(m_ptDragStart, kFormationSingle, CPosition{-1, -1});
}

void CGameArea::CollectObjectIds(std::vector<int32_t>& ids) const {
    for (int layer = 0; layer <= 2; ++layer)
        for (CPointerList::Position p = m_lLayer[layer].GetHeadPosition(); p;)
            ids.push_back(LayerId(m_lLayer[layer].GetNext(p)));
}

int32_t CGameArea::GetHeightOffset(const CPosition& point, int layer) const {
    constexpr int32_t kLimit = 7;
    if (layer == 2) return 0;
    if (point.x < 0 || point.y < 0 || point.x > m_cViewport.m_nAreaWidth || point.y > m_cViewport.m_nAreaHeight) return 0;
    // Reading the height map demands its bitmap: no map, no offset.
    CGameArea& self = const_cast<CGameArea&>(*this);
    int h = 0;
    if (!self.m_bmHeightMap.ReadPixelIndex(h, point.x / CPathGrid::kCellWidth, point.y / CPathGrid::kCellHeight)) return 0;
    int32_t offset = std::clamp(8 - int32_t(h), -kLimit, kLimit);
    // A body mark on the main layer lowers what stands there.
    if (layer == 0)
        if (const uint8_t* mark = self.GetCellFlags(point); mark && (*mark & 0xF0) != 0)
            offset = std::max(offset - kLimit, -kLimit);
    return offset;
}

bool CGameArea::PermitsSaving(int32_t& refusalText, bool situation, bool battle) {
    constexpr uint32_t kNoSaving = 0x1;
    constexpr int32_t kRefusedHere = 0xF00000 + 888;
    constexpr int32_t kRefusedInBattle = 0xF00000 + 889;
    if ((m_nAreaFlags & kNoSaving) != 0) {
        refusalText = kRefusedHere;
        return false;
    }
    // Engine mode 3's area restrictions hold for the situation of the visible area, except in a
    // store.
    const CWarp* store = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStore() : nullptr;
    const bool inStore = store != nullptr && g_pVastelHollin->GetActiveEngine() == store;
    if (g_nEngineMode == 3 && situation && m_pGame != nullptr && m_pGame->GetVisibleArea() == this && !inStore &&
        !CheckSaveRestrictions(refusalText))
        return false;
    if (g_nEngineMode != 3 && battle && (m_nBattleTimer > 0 || m_nBattleHold > 0)) {
        refusalText = kRefusedInBattle;
        return false;
    }
    if (FindSavingRefuser(refusalText, situation, battle) != nullptr) return false;
    refusalText = -1;
    return true;
}

CGameEntity* CGameArea::FindSavingRefuser(int32_t& refusalText, bool situation, bool battle) {
    for (int layer : {2, 0, 1})
        for (CPointerList::Position p = m_lLayer[layer].GetTailPosition(); p;)
            if (CGameEntity* object = FindObjectById(LayerId(m_lLayer[layer].GetPrev(p))))
                if (!object->PermitsSaving(refusalText, situation, battle)) return object;
    return nullptr;
}
