/*
 * Ties a named tile group of the area's tile map to two sets of search-map cells, one for each
 * state. Construction lists the switch with the area and blocks the current state's cells; Create
 * then takes an id and undoes both when it gets none. SwitchTileGroup moves the blocking from one
 * set to the other and leaves the new state as a request on the switch. The area's list points at
 * a member of the object, so the entry has to go before the object does.
 */
#include "world/objects/scenery/game_tiled_object.h"

#include "game/object_id_table.h"
#include "world/area/game_area.h"
#include "world/objects/area_outline.h"

namespace {

// Copies the run, so the object keeps no view into the caller's vertex table.
std::vector<CPosition> CellRun(std::span<const CAreaVertex> table, uint32_t first, uint32_t count) {
    std::vector<CPosition> cells;
    for (const CAreaVertex& v : AreaVertexRun(table, first, count)) cells.push_back(CPosition{v.m_nX, v.m_nY});
    return cells;
}

}  // namespace

CGameTiledObject::CGameTiledObject(CGameArea* area, const CTiledObjectRecord& record,
                                   std::span<const CAreaVertex> vertices)
    : CGameScriptedObject(ObjectKind::kTiledObject) {
    using R = CTiledObjectRecord;
    // 1
    m_groupName = CResourceName(std::string(record.GetText(R::kGroupOffset, 8)).c_str());
    // Has to be read before the state below, which IsSecondState takes from bit 0.
    m_dwFlags = record.GetField(R::kFlagsOffset, 4);
    m_sName = std::string(record.GetText(R::kNameOffset, R::kNameSize));
    // 2
    const int16_t state = IsSecondState() ? CTileGroupSwitch::kStateClosed : CTileGroupSwitch::kStateOpen;
    CPointerList::Position node = area != nullptr ? area->m_lTiledObjects.AddTail(&m_tileGroup) : nullptr;
    m_tileGroup.Init(area != nullptr ? area->m_pTileMap : nullptr, m_groupName, node, state);
    // 3: a run past the vertex table is dropped.
    m_firstCells = CellRun(vertices, record.GetRunFirst(R::kFirstStateCells), record.GetRunCount(R::kFirstStateCells));
    m_secondCells = CellRun(vertices, record.GetRunFirst(R::kSecondStateCells), record.GetRunCount(R::kSecondStateCells));
    // Construction comes before AddToArea, so the area is passed in rather than read from m_pArea.
    MarkCells(area, GetCurrentCells(), true);
}

CGameTiledObject::~CGameTiledObject() {
    if (m_pArea != nullptr && m_tileGroup.m_posListNode != nullptr) {
        m_pArea->m_lTiledObjects.RemoveAt(m_tileGroup.m_posListNode);
        m_tileGroup.m_posListNode = nullptr;
    }
}

CGameTiledObject* CGameTiledObject::Create(CGameArea* area, const CTiledObjectRecord& record,
                                           std::span<const CAreaVertex> vertices) {
    auto* object = new CGameTiledObject(area, record, vertices);
    int32_t id = -1;
    // 4: without an id nothing of it stays in the area.
    if (GetObjectIdTable().Add(id, object) != CObjectIdTable::kDone) {
        object->MarkCells(area, object->GetCurrentCells(), false);
        if (area != nullptr && object->m_tileGroup.m_posListNode != nullptr)
            area->m_lTiledObjects.RemoveAt(object->m_tileGroup.m_posListNode);
        // With the node cleared, the destructor cannot remove the entry a second time.
        object->m_tileGroup.m_posListNode = nullptr;
        delete object;
        return nullptr;
    }
    // 5
    object->AddToArea(area, CPosition{0, 0}, 0, 0);
    object->m_objectSpecifier.m_name = CTextString(object->m_sName.c_str());
    if (area != nullptr && !object->m_sName.empty()) area->m_cObjectNames.SetInt(object->m_sName, id);
    return object;
}

void CGameTiledObject::MarkCells(CGameArea* area, const std::vector<CPosition>& cells, bool blocking) const {
    if (area == nullptr || cells.empty()) return;
    const bool barrier = (m_dwFlags & kFlagBarrier) != 0;
    if (blocking)
        area->m_cSearchMap.SetBlockingCells(cells, barrier, false);
    else
        area->m_cSearchMap.ClearBlockingCells(cells, barrier, false);
}

void CGameTiledObject::SwitchTileGroup() {
    CGameArea* area = m_pArea;
    // Has to come before the flip: GetCurrentCells follows the flag, so afterwards the other set
    // would be cleared. Flags 0x3 become 0x2, which changes the state and keeps the barrier kind.
    MarkCells(area, GetCurrentCells(), false);
    m_dwFlags ^= kFlagSecondState;
    m_tileGroup.m_nRequestedState = IsSecondState() ? CTileGroupSwitch::kStateClosed : CTileGroupSwitch::kStateOpen;
    MarkCells(area, GetCurrentCells(), true);
}

void CGameTiledObject::RemoveFromArea() {
    if (m_pArea != nullptr && m_tileGroup.m_posListNode != nullptr) {
        m_pArea->m_lTiledObjects.RemoveAt(m_tileGroup.m_posListNode);
        m_tileGroup.m_posListNode = nullptr;
    }
    CGameEntity::RemoveFromArea();
    // The object may be gone after this, so a caller must not touch it again.
    if (GetObjectIdTable().Remove(m_id) == CObjectIdTable::kDone) delete this;
}
