/*
 * Sets up and clears the maze record, whose unused positions are marked -1 because 0 is a real
 * column or row.
 */
#include "world/maze_layout.h"

#include <cstring>

#include "game/object_id_table.h"
#include "resources/catalog/resource_catalog.h"

CMazeLayout::CMazeLayout() {
    std::memcpy(m_record.m_signature, "MAZE", 4);
    std::memcpy(m_record.m_version, "V1.0", 4);
    // Not Reset: building a layout must not make the save set forget stored rooms.
    ClearFields();
}

CMazeLayout::~CMazeLayout() { Reset(); }

void CMazeLayout::Reset() {
    if (CObjectIdTable::GetAttachedGame() != nullptr) dimmForgetMazeAreas();
    ClearFields();
}

void CMazeLayout::ClearFields() {
    std::memset(m_record.m_cells, 0, sizeof m_record.m_cells);
    m_record.m_nColumns = 0;
    m_record.m_nRows = 0;
    for (int32_t& p : m_record.m_positions) p = -1;
    m_record.m_nTraps = 0;
    m_record.m_bActive = 0;
    m_record.m_bHubNorthSealed = 0;
    m_record.m_bHubSouthSealed = 0;
}
