/*
 * Prices the cells of an area's search map for walkers of different sizes. Initialize copies the
 * bitmap's pixels into one array, and doors, tiled objects and footprints change a second array of
 * flag bytes. The direct cost questions combine the terrain with those live flags. Between
 * BeginSearch and EndSearch, GetSearchCellCost reads a caller's copy of the flags instead, so a
 * search can take footprints off or add them without disturbing the map.
 */
#include "world/paths/path_grid.h"

#include <algorithm>
#include <cstdlib>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/resource_bitmap.h"
#include "platform/engine_log.h"
#include "world/area/game_area.h"

namespace {

bool TerrainHugging() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr && game->m_options.m_bTerrainHugging != 0;
}

// The footprint box's half-size and reach: cells of the box within |dx| + |dy| <= reach.
int FootprintHalf(uint8_t personalSpace) { return (int(personalSpace) - 1) / 2; }
// The reach trims the corners of larger boxes. Personal space 5 has half-size 2 and reach 3, so
// the four corners at distance 4 drop out and 21 of the 25 cells remain; personal space 3 keeps
// its whole 3 x 3 box.
int FootprintReach(uint8_t personalSpace) { return int(personalSpace) / 2 + 1; }
// The clearance box's half-size (-1 for personal space 0: no cells); its reach is one more.
int ClearanceHalf(uint8_t personalSpace) { return (int(personalSpace) - 2) / 2; }

// Bits 1 to 3 hold the soft count and bits 4 to 6 the hard one: 0x24 is two of each.
int SoftCount(uint8_t flags) { return (flags >> 1) & 7; }
int HardCount(uint8_t flags) { return (flags >> 4) & 7; }

}  // namespace

CPathGrid::CPathGrid() = default;
CPathGrid::~CPathGrid() = default;

void CPathGrid::Initialize(CGameArea* area, const CTextString& bitmapName) {
    m_pOwnerArea = area;
    m_bitmap.SetName(CResourceName(bitmapName.c_str()));
    m_sName = bitmapName;
    int width = 0, height = 0;
    GetSize(width, height);
    // A bitmap larger than the search's bound is cut to it, so every cell index stays in range.
    if (width > kMaxCells || height > kMaxCells)
        EngineLog("Search map %s is %d x %d cells; only %d x %d are used", bitmapName.c_str(), width, height,
                std::min(width, int(kMaxCells)), std::min(height, int(kMaxCells)));
    m_nGridWidth = std::clamp(width, 0, kMaxCells);
    m_nGridHeight = std::clamp(height, 0, kMaxCells);
    // make_unique zeroes the array, which is what clears every flag. The clamp's lower bound of 0
    // matters here, since a negative side would turn into a huge size.
    m_pDynamicFlags = std::make_unique<uint8_t[]>(size_t(m_nGridWidth) * size_t(m_nGridHeight));
    // This comes after the clamp because the terrain copy takes its size and row stride from the
    // grid's width and height.
    CacheTerrain();
}

// The terrain copy stays allocated, but with no cells PixelAt answers 0 without reading it.
void CPathGrid::ReleaseFlags() {
    m_pDynamicFlags.reset();
    // No cell may be asked for its flags once they are gone.
    m_nGridWidth = m_nGridHeight = 0;
}

void CPathGrid::CacheTerrain() {
    m_pTerrain.reset();
    m_nTerrainBits = 0;
    CResourceBitmap* bitmap = GetBitmap();
    if (bitmap == nullptr || m_nGridWidth == 0 || m_nGridHeight == 0) return;
    m_nTerrainBits = bitmap->GetBitsPerPixel();
    // Any other depth leaves no copy, so every cell reads as class 0, which the standard tables
    // make impassable.
    if (m_nTerrainBits != 4 && m_nTerrainBits != 8) return;
    m_pTerrain = std::make_unique<uint8_t[]>(size_t(m_nGridWidth) * size_t(m_nGridHeight));
    for (int32_t row = 0; row < m_nGridHeight; ++row)
        for (int32_t column = 0; column < m_nGridWidth; ++column)
            m_pTerrain[size_t(row) * size_t(m_nGridWidth) + size_t(column)] = uint8_t(bitmap->GetPixelIndex(column, row));
}

// The pointer leads into the live array, so it must not be kept across ReleaseFlags or Initialize.
uint8_t* CPathGrid::GetFlags(const CPosition& cell) {
    if (!ContainsCell(cell) || !m_pDynamicFlags) return nullptr;
    return &m_pDynamicFlags[size_t(cell.y) * size_t(m_nGridWidth) + size_t(cell.x)];
}

int CPathGrid::GetTerrainClass(const CPosition& cell) const { return ClassAt(cell.x, cell.y); }

int CPathGrid::GetSightBlockerKind(int16_t terrainClass) {
    switch (terrainClass) {
    case 0: return 1;
    case 10: return 2;
    case 13: return 3;
    default: return 0;
    }
}

uint8_t CPathGrid::GetCellCost(const CPosition& cell, const uint8_t* table, int16_t& usedClass, bool solidAsBarrier) {
    const int terrain = GetTerrainClass(cell);
    usedClass = int16_t(terrain);
    const uint8_t cost = table[terrain];
    // Impassable terrain answers before the flags are looked at, so a door on it cannot make it
    // passable through the table's class 8.
    if (cost == kImpassable) return cost;
    const uint8_t* flags = GetFlags(cell);
    const bool solid = flags && (*flags & kSolid), barrier = flags && (*flags & kBarrier);
    if (barrier && !solid) {
        usedClass = 8;
        return table[8];
    }
    if (solid) {
        // With solidAsBarrier a byte of 0x80 is charged as class 8, but 0x81 has the barrier bit
        // as well and stays class 0.
        usedClass = solidAsBarrier && !barrier ? 8 : 0;
        return table[usedClass];
    }
    return cost;
}

uint8_t CPathGrid::WeightedTerrainCost(int32_t column, int32_t row, const uint8_t* table, bool hugging,
                                       int16_t& usedClass) const {
    const uint8_t pixel = PixelAt(column, row);
    usedClass = int16_t(m_nTerrainBits == 8 ? pixel >> 4 : pixel & 0x0F);
    int cost = table[usedClass];
    // Pixel 0x34 is class 3 with weight 4: at a table cost of 5 it becomes (4 + 2) x 5 / 2 = 15,
    // while weight 0 leaves the 5 as it is. The cap of 254 keeps a heavy weight from reading as
    // impassable.
    if (m_nTerrainBits == 8 && cost != kImpassable && hugging)
        cost = std::min(((pixel & 0x0F) + 2) * cost / 2, 254);
    return uint8_t(cost);
}

uint8_t CPathGrid::GetWeightedCellCost(const CPosition& cell, const uint8_t* table, uint8_t personalSpace, bool soft,
                                       int16_t& usedClass) {
    const uint8_t cost = WeightedTerrainCost(cell.x, cell.y, table, TerrainHugging(), usedClass);
    if (cost == kImpassable) return kImpassable;
    const int r = ClearanceHalf(personalSpace);
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
            // Cells off the map are skipped. They would read as class 0, and the standard tables
            // would then block a walker merely for standing near the edge.
            if (std::abs(dx) + std::abs(dy) > r + 1 || !ContainsCell(cell.x + dx, cell.y + dy)) continue;
            if (table[ClassAt(cell.x + dx, cell.y + dy)] == kImpassable) return kImpassable;
        }
    // A blocker's cost replaces the centre's cost and is not added to it. Under kWalkTable classes
    // 0 and 8 are both 255, so any blocker closes the cell; under kSightTable a barrier costs 5.
    const uint8_t blocked = IsFootprintBlocked(cell, table, personalSpace, soft);
    return blocked != 0 ? blocked : cost;
}

uint8_t CPathGrid::IsFootprintBlocked(const CPosition& cell, const uint8_t* table, uint8_t personalSpace, bool soft) {
    if (!m_pDynamicFlags) return 0;
    const int r = ClearanceHalf(personalSpace);
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
            if (std::abs(dx) + std::abs(dy) > r + 1) continue;
            const uint8_t* flags = GetFlags(CPosition{cell.x + dx, cell.y + dy});
            if (flags == nullptr) continue;
            // The solid bit is tested first, so a cell with both bits answers as class 0, in line
            // with GetCellCost. The scan stops at the first blocker and does not look for a dearer
            // one.
            if (*flags & kSolid) return table[0];
            if ((*flags & kBarrier) || HardCount(*flags) != 0) return table[8];
            if (soft && SoftCount(*flags) != 0) return table[8];
        }
    return 0;
}

void CPathGrid::GetNearestOpenCell(CPosition& out, const CPosition& start, const uint8_t* table,
                                   uint8_t personalSpace, int16_t direction) {
    const bool sided = direction >= 0 && direction <= 14 && direction % 2 == 0;
    for (int pass = sided ? 0 : 1; pass < 2; ++pass) {
        const int code = pass == 0 ? direction : -1;
        // Ring 0 is the start itself, so a start that fits is returned unchanged. An empty map
        // runs no ring and also ends with the start.
        for (int k = 0; k < m_nGridWidth && k < m_nGridHeight; ++k) {
            // The box of offsets on the preferred side (columns, then rows).
            int left = -k, right = k, top = -k, bottom = k;
            // Each code cuts the box at the start's row, column or both: code 2 at k = 3 leaves
            // columns -3 to 0 and rows 0 to 3.
            switch (code) {
            case 0: top = 0; break;
            case 2: right = 0; top = 0; break;
            case 4: right = 0; break;
            case 6: right = 0; bottom = 0; break;
            case 8: bottom = 0; break;
            case 10: left = 0; bottom = 0; break;
            case 12: left = 0; break;
            case 14: left = 0; top = 0; break;
            default: break;
            }
            for (int dy = top; dy <= bottom; ++dy) {
                const int row = start.y + dy;
                if (row < 0 || row >= m_nGridHeight) continue;
                const bool edge = dy == top || dy == bottom;
                // Top and bottom rows visit every column, while the rows between jump from left
                // straight to right, so a whole ring leaves out the inside that smaller rings have
                // already rejected. At k = 2 a middle row tests only -2 and 2.
                for (int dx = left; dx <= right; dx = edge || dx == right ? dx + 1 : right) {
                    const CPosition cell{start.x + dx, row};
                    if (!ContainsCell(cell)) continue;
                    int16_t usedClass = 0;
                    // Only a cost of 255 rejects a cell, so footprints and barriers reject it
                    // under kWalkTable but not under kSightTable, where class 8 costs 5.
                    if (GetWeightedCellCost(cell, table, personalSpace, true, usedClass) != kImpassable) {
                        out = cell;
                        return;
                    }
                }
            }
        }
    }
    // The result alone does not tell a caller whether the start fits or nothing does.
    out = start;
}

void CPathGrid::StepFootprint(uint8_t* flags, const CPosition& centre, uint8_t personalSpace, bool soft, int delta) {
    if (flags == nullptr || centre.x < 0 || centre.y < 0 || centre.x >= kMaxCells || centre.y >= kMaxCells) return;
    const int h = FootprintHalf(personalSpace), reach = FootprintReach(personalSpace);
    // A centre past the map's edge but below 320 still marks the part of its box that lies on the
    // map. On an empty map right is -1 and the loops do not run.
    const int left = std::max(centre.x - h, 0), right = std::min(centre.x + h, m_nGridWidth - 1);
    const int top = std::max(centre.y - h, 0), bottom = std::min(centre.y + h, m_nGridHeight - 1);
    const int shift = soft ? 1 : 4;
    const uint8_t mask = soft ? kSoftCounter : kHardCounter;
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column) {
            if (std::abs(column - centre.x) + std::abs(row - centre.y) > reach) continue;
            uint8_t& cell = flags[size_t(row) * size_t(m_nGridWidth) + size_t(column)];
            // The & 7 keeps the step from spilling into the neighbouring bits: 7 plus 1 wraps to
            // 0, and 0 minus 1 wraps to 7. An unmatched removal therefore leaves a cell that looks
            // full.
            const int count = (((cell & mask) >> shift) + delta) & 7;
            cell = uint8_t((cell & ~mask) | (count << shift));
        }
}

void CPathGrid::AddFootprint(const CPosition& centre, uint8_t personalSpace, bool soft) {
    StepFootprint(m_pDynamicFlags.get(), centre, personalSpace, soft, 1);
}

// A removal must repeat the centre, personal space and soft flag of its add, or it steps different
// cells or the other counter.
void CPathGrid::RemoveFootprint(const CPosition& centre, uint8_t personalSpace, bool soft) {
    StepFootprint(m_pDynamicFlags.get(), centre, personalSpace, soft, -1);
}

void CPathGrid::SetBlockingCells(std::span<const CPosition> cells, bool barrier, bool both) {
    const uint8_t bits = both ? uint8_t(kSolid | kBarrier) : barrier ? kBarrier : kSolid;
    for (const CPosition& cell : cells)
        if (uint8_t* flags = GetFlags(cell)) *flags |= bits;
}

void CPathGrid::ClearBlockingCells(std::span<const CPosition> cells, bool barrier, bool both) {
    const uint8_t bits = both ? uint8_t(kSolid | kBarrier) : barrier ? kBarrier : kSolid;
    // These bits keep no count, unlike footprints: a cell that was set twice is open after one
    // clear.
    for (const CPosition& cell : cells)
        if (uint8_t* flags = GetFlags(cell)) *flags &= uint8_t(~bits);
    if (barrier) return;
    // An opened door may reveal new cells.
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    for (int32_t id : game->m_aPartyIds) {
        CGameEntity* member = nullptr;
        // Slots of -1 and ids that do not resolve are passed over, so member is used only after a
        // successful lookup.
        if (id == -1 || GetObjectIdTable().Lookup(id, member) != CObjectIdTable::kDone) continue;
        if (member->GetObjectType() == CGameEntity::kTypeCreature) static_cast<CGameSprite*>(member)->m_bRefreshSight = 1;
    }
}

// Only the two footprint counters matter here: a cell with just the solid or barrier bit counts as
// free, and so does one off the map.
bool CPathGrid::AreCellsFree(std::span<const CPosition> cells) {
    for (const CPosition& cell : cells)
        if (const uint8_t* flags = GetFlags(cell); flags && (*flags & kFootprints) != 0) return false;
    return true;
}

// ---- the path search's view of the map ----

void CPathGrid::BeginSearch(uint8_t* flagsCopy, const uint8_t* table, uint8_t allegiance, uint8_t personalSpace) {
    // Only the pointers are stored, so the caller must keep the flags copy and the table alive
    // until EndSearch.
    m_pSearchFlags = flagsCopy;
    m_pSearchTable = table;
    m_nSearchAllegiance = allegiance;
    m_nSearchPersonalSpace = personalSpace;
    // Read once, so all cells of one search are priced by the same rule even if the option changes
    // meanwhile.
    m_bSearchTerrainHugging = TerrainHugging();
}

void CPathGrid::EndSearch() {
    m_pSearchFlags = nullptr;
    // Without a table GetSearchCellCost answers impassable for every cell until the next
    // BeginSearch.
    m_pSearchTable = nullptr;
    m_nSearchAllegiance = 0;
    m_nSearchPersonalSpace = 0;
}

uint8_t CPathGrid::GetSearchCellCost(int32_t column, int32_t row, bool pricing) {
    const uint8_t* table = m_pSearchTable;
    if (table == nullptr) return kImpassable;
    if (m_nSearchAllegiance <= 15) {
        const CSightMap* sight = m_pOwnerArea != nullptr ? &m_pOwnerArea->m_cSightMap : nullptr;
        // The cell's top-left pixel picks the sight cell: column 10 and row 10 stand for pixel
        // (160, 120).
        const int32_t sightColumn = column * kCellWidth / CSightMap::kCellSize;
        const int32_t sightRow = row * kCellHeight / CSightMap::kCellSize;
        // Column and row are tested for being negative themselves, because integer division can
        // round a small negative value to sight cell 0. The bounds must pass before the index is
        // built for IsCellExplored.
        if (sight == nullptr || column < 0 || row < 0 || sightColumn >= sight->m_nWidth || sightRow >= sight->m_nHeight ||
            !sight->IsCellExplored(sightRow * sight->m_nWidth + sightColumn))
            return kImpassable;
    }
    int16_t usedClass = 0;
    const int cost = WeightedTerrainCost(column, row, table, m_bSearchTerrainHugging, usedClass);
    if (cost == kImpassable) return kImpassable;
    // Without a copy the live flags are priced instead.
    const uint8_t* flags = m_pSearchFlags != nullptr ? m_pSearchFlags : m_pDynamicFlags.get();
    int total = cost;
    const int r = ClearanceHalf(m_nSearchPersonalSpace);
    // Terrain and flags are tested together cell by cell, so the first blocker in scan order
    // decides the answer, unlike GetWeightedCellCost, which checks all clearance terrain before
    // any flag.
    for (int dx = -r; dx <= r; ++dx)
        for (int dy = -r; dy <= r; ++dy) {
            const int32_t x = column + dx, y = row + dy;
            if (std::abs(dx) + std::abs(dy) > r + 1 || !ContainsCell(x, y)) continue;
            if (table[ClassAt(x, y)] == kImpassable) return kImpassable;
            if (flags == nullptr) continue;
            const uint8_t cell = flags[size_t(y) * size_t(m_nGridWidth) + size_t(x)];
            if (cell & kSolid) return table[0];
            if ((cell & kBarrier) || HardCount(cell) != 0) return table[8];
            if (const int soft = SoftCount(cell); soft != 0) {
                if (!pricing) return table[8];
                // Every soft count is multiplied by the centre's cost, not the running total, so
                // scan order does not change the sum. At cost 5, cells with counts 2 and 1 add 100
                // and 50, giving 155.
                total += soft * cost * 10;
            }
        }
    // The cap keeps a crowd passable: cost 5 with five soft footprints comes to 255, which would
    // otherwise mean impassable.
    return uint8_t(std::min(total, 254));
}

void CPathGrid::RemoveSearchFootprint(int32_t column, int32_t row, uint8_t personalSpace, bool soft) {
    // The half-size of personal space 0 rounds to 0, so without this return the centre cell would
    // still lose a footprint.
    if (personalSpace == 0) return;
    StepFootprint(m_pSearchFlags, CPosition{column, row}, personalSpace, soft, -1);
}

void CPathGrid::MarkSearchCorners(int32_t column, int32_t row, uint8_t personalSpace, bool soft) {
    if (m_pSearchFlags == nullptr) return;
    const int h = FootprintHalf(personalSpace);
    const int shift = soft ? 1 : 4;
    const uint8_t mask = soft ? kSoftCounter : kHardCounter;
    // The corners ignore the reach: for personal space 5 they lie at distance 4, outside the
    // footprint shape, so RemoveSearchFootprint does not take them off again. At half-size 0 all
    // four are the same cell, which must be counted once.
    const CPosition corners[4] = {{column - h, row - h}, {column + h, row - h}, {column - h, row + h}, {column + h, row + h}};
    // A box of one cell has one corner.
    for (int i = 0; i < (h == 0 ? 1 : 4); ++i) {
        if (!ContainsCell(corners[i])) continue;
        uint8_t& cell = m_pSearchFlags[size_t(corners[i].y) * size_t(m_nGridWidth) + size_t(corners[i].x)];
        cell = uint8_t((cell & ~mask) | ((((cell & mask) >> shift) + 1) & 7) << shift);
    }
}
