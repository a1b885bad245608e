#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"
#include "world/objects/game_entity.h"

// One of an area's two selection-marker layers: the ids of the creatures whose markers are drawn
// at its depth. The below layer stands at the end of draw layer 1, the above layer at the end of
// draw layer 2.
class CGameMarkerLayer : public CGameEntity {
public:
    CGameMarkerLayer();
    ~CGameMarkerLayer() override;

    // Takes an id first; stays outside the area when none can be had.
    bool AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) override;
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override {
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    }
    // The layer always stays.
    bool PassTime(int32_t) override { return true; }
    // Clears the area's pointer to this layer, then leaves and deletes itself as the kinds do.
    void RemoveFromArea() override;
    // The below layer draws its creatures' selection markers, the above layer their health bars.
    void Render(CGameArea* area, CDisplayMode* surface) override;

    // Creature ids, as pointer-sized values.
    CPointerList m_lCreatures;
    uint8_t m_bAbove = 0;
};
