/*
 * Draws a random maze, answers questions about its rooms and moves it to and from the save set as
 * one flat record. Generate or Load fills m_record, and the room look-ups then go through Cell,
 * which turns away any room outside the current counts. Callers that hold only an area name pass
 * through RoomNumber first. ClearFields gives the empty state that the constructor, Reset and
 * Generate rely on, and Save goes by the active flag to write the record or drop it.
 */
#include "world/area_file/maze_layout.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "core/types/random.h"
#include "game/object_id_table.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_name.h"

CMazeLayout::CMazeLayout() {
    std::memcpy(m_record.m_signature, "MAZE", 4);
    std::memcpy(m_record.m_version, "V1.0", 4);
    ClearFields();
}

CMazeLayout::~CMazeLayout() { Reset(); }

void CMazeLayout::Reset() {
    if (CObjectIdTable::GetAttachedGame() != nullptr) dimmForgetMazeAreas();
    ClearFields();
}

void CMazeLayout::Generate(int32_t difficulty) {
    ClearFields();
    const int32_t size = 4 + 2 * std::clamp<int32_t>(difficulty, 0, 2);
    m_record.m_nColumns = m_record.m_nRows = size;
    // Cells are stored column by column. A random depth-first walk joins every room once: each step opens the wall to an unreached
    // neighbour, or backs up when none is left.
    struct SStep { int32_t dx, dy; uint8_t exit, back; };
    // Each entry holds the move, the bit for the room being left and the bit for the room entered.
    // Going from (0, 0) to (0, 1) sets bit 1 in the first and bit 2 in the second, so both sides
    // of an opening agree.
    constexpr SStep kSteps[4] = {{0, 1, 1, 2}, {0, -1, 2, 1}, {1, 0, 4, 8}, {-1, 0, 8, 4}};
    std::vector<std::pair<int32_t, int32_t>> path{{0, 0}};
    m_record.m_cells[0].m_bReached = 1;
    while (!path.empty()) {
        // The pair is copied, not referenced, because emplace_back below can move the vector's
        // storage.
        const auto [column, row] = path.back();
        int choices[4];
        int count = 0;
        for (int i = 0; i < 4; ++i) {
            const int32_t c = column + kSteps[i].dx, r = row + kSteps[i].dy;
            // The stride stays 8 for smaller mazes too: in a 4 x 4 layout room (1, 0) is cell 8,
            // not cell 4.
            if (c >= 0 && r >= 0 && c < size && r < size && m_record.m_cells[c * 8 + r].m_bReached == 0) choices[count++] = i;
        }
        if (count == 0) {
            path.pop_back();
            continue;
        }
        const SStep& step = kSteps[choices[RandomBelow(count)]];
        const int32_t c = column + step.dx, r = row + step.dy;
        m_record.m_cells[column * 8 + row].m_nExits |= step.exit;
        m_record.m_cells[c * 8 + r].m_nExits |= step.back;
        m_record.m_cells[c * 8 + r].m_bReached = 1;
        path.emplace_back(c, r);
    }
    for (int32_t r = 0; r < size; ++r)
        for (int32_t c = 0; c < size; ++c) {
            m_record.m_cells[c * 8 + r].m_bInUse = 1;
            m_record.m_cells[c * 8 + r].m_bReached = 0;
        }
    m_record.m_positions[0] = m_record.m_positions[1] = 0;
    m_record.m_positions[4] = m_record.m_positions[5] = size - 1;
    m_record.m_bActive = 1;
}

void CMazeLayout::Load() {
    CResource* resource = dimmFindResource(CResourceName(kMazeName), kMazeType, true);
    const uint8_t* data = resource != nullptr ? dimmLoadRaw(resource) : nullptr;
    if (data == nullptr || resource->m_nSize <= 0) return;
    // Every field is a plain integer, whatever the bytes; the room look-ups hold the counts to the
    // grid.
    std::memcpy(&m_record, data, std::min(size_t(resource->m_nSize), sizeof m_record));
}

void CMazeLayout::Save() const {
    if (IsActive()) {
        CResource* resource = dimmFindResource(CResourceName(kMazeName), kMazeType, true);
        if (resource == nullptr) return;
        // The record is kept as its bytes, as Load reads it back.
        SRecord copy = m_record;
        dimmSetResourceData(resource, &copy, int(sizeof copy), true, true);
        return;
    }
    // An inactive maze leaves no record in the save set.
    CResource* resource = dimmFindResource(CResourceName(kMazeName), kMazeType, false);
    if (resource == nullptr) return;
    dimmReleaseData(resource);
    resource->m_nLocator = -1;
    resource->m_nFolder = -1;
}

void CMazeLayout::ClearFields() {
    std::memset(m_record.m_cells, 0, sizeof m_record.m_cells);
    m_record.m_nColumns = 0;
    m_record.m_nRows = 0;
    // Zero would not do as "not placed", since column 0, row 0 is a real room, the one Generate
    // makes the start.
    for (int32_t& p : m_record.m_positions) p = -1;
    m_record.m_nTraps = 0;
    m_record.m_bActive = 0;
    m_record.m_bHubNorthSealed = 0;
    m_record.m_bHubSouthSealed = 0;
}

const CMazeLayout::SCell* CMazeLayout::Cell(int32_t column, int32_t row) const {
    // The counts may come from loaded bytes, so the fixed limit of 8 is tested as well. It holds
    // the index to 7 * 8 + 7 = 63, the last cell.
    if (column < 0 || row < 0 || column >= m_record.m_nColumns || row >= m_record.m_nRows || column >= 8 || row >= 8)
        return nullptr;
    // The record stores its cells column by column.
    return &m_record.m_cells[column * 8 + row];
}

uint8_t CMazeLayout::GetExits(int32_t column, int32_t row) const {
    const SCell* cell = Cell(column, row);
    return cell != nullptr ? cell->m_nExits : 0;
}

int32_t CMazeLayout::HasTrap(int32_t column, int32_t row) const {
    const SCell* cell = Cell(column, row);
    return cell != nullptr ? cell->m_bTrap : 0;
}

int32_t CMazeLayout::GetTrapKind(int32_t column, int32_t row) const {
    const SCell* cell = Cell(column, row);
    return cell != nullptr ? cell->m_nTrapKind : 0;
}

int CMazeLayout::RoomNumber(std::string_view areaName) {
    if (areaName.size() < 2) return 0;
    const char tens = areaName[areaName.size() - 2], ones = areaName[areaName.size() - 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return 0;
    const int n = (tens - '0') * 10 + (ones - '0');
    return n >= 1 && n <= 64 ? n : 0;
}

bool CMazeLayout::IsRoomSkipped(std::string_view areaName) const {
    const int n = RoomNumber(areaName);
    if (n == 0) return false;
    // Room numbers run row by row while cells are stored by column: number 12 is column 3, row 1,
    // which is cell 25. Number 5 is column 4, outside a 4 x 4 layout, so it is not skipped.
    const SCell* cell = Cell((n - 1) % 8, (n - 1) / 8);
    return cell != nullptr && cell->m_bSetUp == 1;
}

uint8_t CMazeLayout::GetRoomExits(std::string_view areaName) const {
    const int n = RoomNumber(areaName);
    return n == 0 ? 0 : GetExits((n - 1) % 8, (n - 1) / 8);
}

void CMazeLayout::MarkRoomSetUp(std::string_view areaName) {
    const int n = RoomNumber(areaName);
    if (n == 0 || Cell((n - 1) % 8, (n - 1) / 8) == nullptr) return;
    // Cell hands out a const pointer, so the write repeats its index formula; the two must stay
    // the same.
    m_record.m_cells[((n - 1) % 8) * 8 + (n - 1) / 8].m_bSetUp = 1;
}
