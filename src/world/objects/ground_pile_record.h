#pragma once

#include <vector>

#include "core/types/object_base.h"
#include "core/types/rectangle.h"
#include "rules/stored_item_record.h"
#include "world/area_file/area_record.h"
#include "world/area_file/container_record.h"

class CGameContainer;

// A ground pile written out to be built again in another area, now or when that area loads: its
// record, outline and items. The record's runs index the two arrays from 0.
class CGroundPileRecord : public CObjectBase {
public:
    CGroundPileRecord() = default;
    explicit CGroundPileRecord(const CGameContainer& pile);

    CPosition Position() const;
    // Moves the position, the box and every vertex by (point - position), so that the position
    // becomes the point. The moved values are computed in 32 bits and clamped into an area of
    // width by height pixels before the 16-bit fields take them: a pile moved past an edge stays
    // at that edge instead of wrapping half a map away. A size of 0 (no tile map) clamps to the
    // fields' own range.
    void MoveTo(const CPosition& point, int32_t width, int32_t height);

    CContainerRecord m_record;
    std::vector<CAreaVertex> m_vertices;
    std::vector<CStoredItemRecord> m_items;
};
