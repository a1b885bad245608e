#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/types/rectangle.h"
#include "resources/names/resource_name.h"
#include "world/area_file/area_record.h"
#include "world/area_file/tiled_object_record.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/tile_group_switch.h"

// A named tile group of the tile map with the search-map cells that block in each of its two
// states, switched by scripts. It exists only to hold the switch and the cells.
class CGameTiledObject : public CGameScriptedObject {
public:
    // Set: the second (closed) state.
    static constexpr uint32_t kFlagSecondState = 0x1;
    // Its cells block as barrier rather than solid.
    static constexpr uint32_t kFlagBarrier = 0x2;

    // Construction steps 1 to 3: the switch listed, the current state's cells blocking. Create
    // takes the id and places it.
    CGameTiledObject(CGameArea* area, const CTiledObjectRecord& record, std::span<const CAreaVertex> vertices);
    ~CGameTiledObject() override;
    // Null when no id could be had (the object is gone and its cells no longer block).
    static CGameTiledObject* Create(CGameArea* area, const CTiledObjectRecord& record,
                                    std::span<const CAreaVertex> vertices);

    // The switch's entry leaves the area's list, then the entity leaves the area and the id is
    // freed; the object deletes itself only when it freed the id.
    void RemoveFromArea() override;
    bool PassTime(int32_t) override { return true; }
    // Placed scenery never stands in the way of a save.
    bool PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) override {
        return PermitsSavingAlways(refusalText, checkSituation, checkBattle);
    }
    // Toggles the state; the tiles and walls follow at the next frame.
    void SwitchTileGroup();
    // The scripts' name for the toggle.
    void ToggleState() { SwitchTileGroup(); }

    bool IsSecondState() const { return (m_dwFlags & kFlagSecondState) != 0; }
    const std::vector<CPosition>& GetCurrentCells() const { return IsSecondState() ? m_secondCells : m_firstCells; }

    CResourceName m_groupName;
    uint32_t m_dwFlags = 0;
    std::vector<CPosition> m_firstCells;
    std::vector<CPosition> m_secondCells;
    CTileGroupSwitch m_tileGroup;
    std::string m_sName;

private:
    void MarkCells(CGameArea* area, const std::vector<CPosition>& cells, bool blocking) const;
};
