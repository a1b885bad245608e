/*
 * Draws health bars or selection markers for the creatures whose ids the list holds; m_bAbove
 * picks which. Storing ids instead of pointers lets a creature vanish between draws, since Render
 * looks each one up again. AddToArea must come before drawing, and RemoveFromArea ends the layer's
 * life.
 */
#include "world/objects/game_marker_layer.h"

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "world/area/game_area.h"

CGameMarkerLayer::CGameMarkerLayer() : CGameEntity(ObjectKind::kMarkerLayer) {}

CGameMarkerLayer::~CGameMarkerLayer() { m_lCreatures.RemoveAll(); }

bool CGameMarkerLayer::AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) {
    int32_t id = -1;
    // The id comes first, so a refused layer never joins the area.
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) return false;
    return CGameEntity::AddToArea(area, point, height, layer);
}

void CGameMarkerLayer::RemoveFromArea() {
    // Both layers let go of the area's pointer, so that nothing reaches a deleted layer through it.
    if (m_pArea != nullptr) {
        if (m_pArea->m_pMarkersAbove == this) m_pArea->m_pMarkersAbove = nullptr;
        if (m_pArea->m_pMarkersBelow == this) m_pArea->m_pMarkersBelow = nullptr;
    }
    // Must stay last, since the layer may no longer exist afterwards.
    RemoveAndDelete();
}

void CGameMarkerLayer::Render(CGameArea* area, CDisplayMode* surface) {
    if (area == nullptr || area->m_bHideMarkers == 1) return;
    for (CPointerList::Position p = m_lCreatures.GetHeadPosition(); p != nullptr;) {
        // GetNext has already moved p on, so the skips below cannot stall the loop.
        CGameEntity* object = FindObjectById(LayerId(m_lCreatures.GetNext(p)));
        if (object == nullptr || object->GetObjectType() != ObjectKind::kCreature) continue;
        auto* creature = static_cast<CGameSprite*>(object);
        if (!creature->m_bActiveBySchedule || !creature->m_bActive || !creature->m_bActive3 ||
            !creature->m_bActiveInArea || creature->m_nKindTimer <= 0 || creature->m_pArea != area)
            continue;
        if (m_bAbove != 0)
            creature->RenderHealthBar(surface);
        else
            creature->RenderSelectionMarkers(surface);
    }
}
