#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"
#include "resources/names/resource_name.h"

class CResourceTileMap;
class CVelmora;
struct STileMapDoor;

// A named tile group of the tile map (a door's or a tiled object's) in a requested state, which
// the area render applies to the tiles and wall polygons once a frame. The tile map is not owned;
// everything taken from its door records is checked against its tables before it is written.
class CTileGroupSwitch {
public:
    static constexpr int16_t kStateOpen = 1;
    static constexpr int16_t kStateClosed = 2;

    CTileGroupSwitch() = default;
    // Looks the group up (bytewise on the 8 characters, first match, -1 when none); the applied
    // state is the opposite of the requested one, so that the first ApplyState acts. A found
    // group starts with its first polygon list enabled and its second disabled.
    void Init(CResourceTileMap* tileMap, const CResourceName& name, CPointerList::Position listNode, int16_t state);
    // Nothing while the requested state is applied or the group is unknown. Cells outside the
    // tile-cell table or the base layer and polygon lists outside the data are skipped.
    void ApplyState(CVelmora& viewport);
    // The area swapped its tile map: the group looked up again, the polygons set for the
    // opposite of the requested state, so the next ApplyState re-applies it whole.
    void Rebind(CResourceTileMap* tileMap);
    // Enabling clears bit 0x02 of each polygon's flag byte, disabling sets it; a count of 0 or
    // 0xFFFF leaves the list alone.
    void SetOpenPolygonsEnabled(const STileMapDoor& record, bool on);
    void SetClosedPolygonsEnabled(const STileMapDoor& record, bool on);

    int32_t m_nGroupIndex = -1;
    CResourceTileMap* m_pTileMap = nullptr;
    int16_t m_nRequestedState = kStateClosed;
    int16_t m_nAppliedState = kStateOpen;
    // The switch's entry in the area's tiled-object list.
    CPointerList::Position m_posListNode = nullptr;
    CResourceName m_name;

private:
    void SetPolygons(uint32_t offset, uint16_t count, bool on);
    void Lookup();
};
