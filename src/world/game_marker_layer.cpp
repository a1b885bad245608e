#include "world/game_marker_layer.h"

#include "game/object_id_table.h"
#include "world/game_area.h"

CGameMarkerLayer::CGameMarkerLayer() : CGameEntity(ObjectKind::kMarkerLayer) {}

CGameMarkerLayer::~CGameMarkerLayer() { m_lCreatures.RemoveAll(); }

bool CGameMarkerLayer::AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) {
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) return false;
    return CGameEntity::AddToArea(area, point, height, layer);
}

void CGameMarkerLayer::RemoveFromArea() {
    // Both layers let go of the area's pointer, so that nothing reaches a deleted layer through it.
    if (m_pArea != nullptr) {
        if (m_pArea->m_pMarkersAbove == this) m_pArea->m_pMarkersAbove = nullptr;
        if (m_pArea->m_pMarkersBelow == this) m_pArea->m_pMarkersBelow = nullptr;
    }
    RemoveAndDelete();
}
