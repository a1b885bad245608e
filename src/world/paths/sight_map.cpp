/*
 * Lights and fogs an area's 32-pixel cells by casting ray trees from viewers. The constructor
 * builds one quadrant tree for each radius, and MarkCircle walks it four times with mirrored
 * signs, asking the area's search map, whose cells are finer, what blocks sight. A viewer's slot
 * number is its bit in the cells, so clearing one viewer leaves the others' view and the explored
 * bits alone. Initialize has to size the cells first: without them marks are dropped and cells
 * count as neither seen nor explored. The fog codes and the exported mask are computed from the
 * same cells when asked for.
 */
#include "world/paths/sight_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <limits>
#include <new>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/velmora_game.h"

CSightMap::CSightMap() : m_pTemplates(std::make_unique<Template[]>(kMaxRadius)) {
    std::fill(std::begin(m_aViewerIds), std::end(m_aViewerIds), -1);
    for (int r = 1; r <= kMaxRadius; ++r) m_pTemplates[size_t(r - 1)] = BuildTemplate(r);
}
CSightMap::~CSightMap() = default;

// The old cells and sizes go before the first early return, and the new sizes are set only once
// the array exists, so a non-zero width implies cells.
void CSightMap::Initialize(CGameArea* area) {
    m_pArea = area;
    m_pSearchMap = area != nullptr ? &area->m_cSearchMap : nullptr;
    m_pCells.reset();
    m_nWidth = m_nHeight = 0;
    std::fill(std::begin(m_aViewerIds), std::end(m_aViewerIds), -1);
    // Only the other modes read the area type's outdoor bit here.
    m_bOutdoor = g_nEngineMode != 3 && area != nullptr && (area->GetAreaTypeFlags() & 0x0001) != 0 ? 1 : 0;
    if (area == nullptr) return;
    // The extra column keeps a point on the far edge inside the map: an area 640 pixels wide gets
    // 640 / 32 + 1 = 21 columns, and x = 640 falls in column 20.
    const int64_t width = int64_t(area->m_cViewport.m_nAreaWidth) / kCellSize + 1;
    const int64_t height = int64_t(area->m_cViewport.m_nAreaHeight) / kCellSize + 1;
    // The sizes are 16-bit: a larger area gets no cells rather than a map that wraps.
    constexpr int64_t kMax = std::numeric_limits<int16_t>::max();
    if (width <= 0 || height <= 0 || width > kMax || height > kMax) return;
    m_pCells.reset(new (std::nothrow) uint16_t[size_t(width) * size_t(height)]());
    if (m_pCells == nullptr) return;
    m_nWidth = int16_t(width);
    m_nHeight = int16_t(height);
}

void CSightMap::ClearViewers() {
    m_pCells.reset();
    m_nWidth = m_nHeight = 0;
    std::fill(std::begin(m_aViewerIds), std::end(m_aViewerIds), -1);
}

int32_t CSightMap::GetCellIndex(const CPosition& point) const {
    return int32_t(m_nWidth) * (point.y / kCellSize) + point.x / kCellSize;
}

bool CSightMap::IsCellVisible(int32_t index) const {
    return m_pCells != nullptr && index >= 0 && size_t(index) < GetCellCount() && (m_pCells[size_t(index)] & kViewerBits) != 0;
}

bool CSightMap::IsCellExplored(int32_t index) const {
    return m_pCells != nullptr && index >= 0 && size_t(index) < GetCellCount() && (m_pCells[size_t(index)] & kExplored) != 0;
}

void CSightMap::ExportExplored(std::vector<uint8_t>& out) const {
    out.clear();
    const size_t cells = m_pCells != nullptr ? GetCellCount() : 0;
    if (cells == 0) return;
    // Rounded up to whole bytes: 21 cells take 3 bytes, and cell 10 is bit 2 of byte 1.
    // ImportExplored reads the same layout.
    out.assign((cells + 7) / 8, 0);
    for (size_t cell = 0; cell < cells; ++cell)
        if (m_pCells[cell] & kExplored) out[cell / 8] = uint8_t(out[cell / 8] | (1u << (cell % 8)));
}

void CSightMap::ImportExplored(std::span<const uint8_t> mask) {
    if (m_pCells == nullptr) return;
    const size_t cells = std::min(GetCellCount(), mask.size() * 8);
    for (size_t cell = 0; cell < cells; ++cell)
        if (mask[cell / 8] >> (cell % 8) & 1) m_pCells[cell] = uint16_t(m_pCells[cell] | kExplored);
}

// ---- sight-circle templates ----

std::vector<CPosition> CSightMap::ComputePerimeter(int r) {
    // Two search-map columns make one visibility cell, hence twice the radius. The end on the
    // column axis is d - 1 because a template has columns 0 to d - 1 but rows 0 to d.
    const int32_t d = 2 * r;
    std::vector<CPosition> points{CPosition{0, d}, CPosition{d - 1, 0}};
    // The caps are the counts that whole passes give: the two ends, then 1, 2, 4 and so on new
    // angles. For r = 2 the passes at 45 and 22.5 degrees add (2, 2), (3, 1) and (1, 3) to (0, 4)
    // and (3, 0), which makes 5.
    const size_t cap = r <= 1 ? 2 : r == 2 ? 5 : r <= 6 ? 9 : r <= 10 ? 17 : r <= 21 ? 33 : 65;
    constexpr double kQuarter = 0.785398163375, kHalfPi = 1.57079632675;
    for (double step = kQuarter; points.size() < cap && step > 0.0005; step /= 2) {
        for (double a = step; a < kHalfPi; a += step) {
            const CPosition p{std::min(int32_t(d * std::cos(a)), d - 1), int32_t(d * std::sin(a))};
            if (std::none_of(points.begin(), points.end(), [&](const CPosition& q) { return q.EqualsXY(p.x, p.y); }))
                points.push_back(p);
        }
    }
    return points;
}

CSightMap::Template CSightMap::BuildTemplate(int r) {
    const int32_t d = 2 * r;
    // Node index by offset while building: columns 0..d-1, rows 0..d; 0 = not in the tree.
    std::vector<uint16_t> at(size_t(d) * size_t(d + 1), 0);
    auto slot = [&](int32_t x, int32_t y) -> uint16_t& { return at[size_t(y) * size_t(d) + size_t(x)]; };
    Template result;
    std::vector<SNode>& tree = result.nodes;
    tree.resize(1);  // the centre
    auto add = [&](int32_t x, int32_t y) {
        slot(x, y) = uint16_t(tree.size());
        SNode node;
        node.x = x;
        node.y = y;
        node.ring = uint16_t(std::sqrt(double((x >> 1) * (x >> 1) + (y >> 1) * (y >> 1))));
        tree.push_back(node);
    };
    auto link = [&](uint16_t parent, uint16_t child) {
        tree[child].parent = parent;
        for (uint16_t& c : tree[parent].children)
            if (c == 0) {
                c = child;
                return;
            }
    };
    for (const CPosition& p : ComputePerimeter(r)) {
        if (p.x == 0 && p.y == 0) break;
        const bool xMajor = p.x >= p.y;
        int32_t major = xMajor ? p.x : p.y, minor = xMajor ? p.y : p.x;
        const int32_t dMajor = major, dMinor = minor;
        // Bresenham from the perimeter inward: (3, 1) starts with error 2 - 3 = -1 and gives (3,
        // 1), (2, 1), (1, 0), stopping before the centre.
        int32_t error = 2 * dMinor - dMajor;
        uint16_t previous = 0;
        while (major != 0 || minor != 0) {
            const int32_t x = xMajor ? major : minor, y = xMajor ? minor : major;
            const bool known = slot(x, y) != 0;
            if (!known) add(x, y);
            const uint16_t index = slot(x, y);
            if (previous != 0) link(index, previous);
            // The rest of the way to the centre is already in the tree, so the ray ends by joining
            // it; a cell thus keeps the one parent it was first given.
            if (known) break;
            previous = index;
            --major;
            if (error > 0) {
                --minor;
                error -= 2 * dMajor;
            }
            error += 2 * dMinor;
        }
    }
    // The rays stop before the centre: its neighbours hang from it.
    for (const CPosition& p : {CPosition{1, 0}, CPosition{0, 1}, CPosition{1, 1}})
        if (p.x < d && slot(p.x, p.y) != 0) link(0, slot(p.x, p.y));

    // A few dozen rays leave cells of the circle between them that no ray reaches, which would
    // stay dark around every viewer. Each such cell hangs from the first step of its own ray
    // toward the centre; taking them by distance along the longer axis, that step is already in
    // the tree. A node's children are cells one step farther out, so three slots hold them all.
    result.m_nFirstFill = tree.size();
    for (int32_t reach = 1; reach <= d; ++reach)
        for (int32_t other = 0; other <= reach; ++other)
            for (const auto& [x, y] : {std::pair{reach, other}, std::pair{other, reach}}) {
                if (x >= d || x * x + y * y > d * d || slot(x, y) != 0) continue;
                const bool xMajor = x >= y;
                const int32_t major = xMajor ? x : y, minor = xMajor ? y : x;
                // The same choice as a ray's first step: from (3, 2), 4 - 3 > 0 moves both axes,
                // to (2, 1); from (4, 1), 2 - 4 < 0 moves x alone, to (3, 1).
                const bool stepMinor = 2 * minor - major > 0;
                const int32_t px = xMajor ? x - 1 : x - (stepMinor ? 1 : 0);
                const int32_t py = xMajor ? y - (stepMinor ? 1 : 0) : y - 1;
                // A cell next to the centre steps to (0, 0), whose slot still holds 0, and 0 is
                // the index of the centre node.
                const uint16_t parent = slot(px, py);
                add(x, y);
                link(parent, uint16_t(tree.size() - 1));
            }
    return result;
}

const CSightMap::Template* CSightMap::GetTemplate(int r) const {
    return m_pTemplates != nullptr && r >= 1 && r <= kMaxRadius ? &m_pTemplates[size_t(r - 1)] : nullptr;
}

// Initialize does not build them again: afterwards GetTemplate returns null and MarkCircle marks
// just the viewer's own cell.
void CSightMap::FreeTemplates() { m_pTemplates.reset(); }

// ---- viewers ----

int CSightMap::FindSlot(int32_t id) const {
    // Asked for -1, this returns the first free slot, which MarkCircle uses; that is why IsViewer
    // turns -1 away before searching.
    for (int n = 0; n < kViewerSlots; ++n)
        if (m_aViewerIds[n] == id) return n;
    return -1;
}

bool CSightMap::IsViewer(int32_t id) const { return id != -1 && FindSlot(id) >= 0; }

int32_t CSightMap::GetViewerId(int n) const { return n >= 0 && n < kViewerSlots ? m_aViewerIds[n] : -1; }

int CSightMap::AddViewer(const CPosition& point, int32_t id, const uint8_t* sightTable, int32_t radius) {
    // An id already in a slot keeps the cells it marked earlier; MoveViewer is the call that
    // clears them first. The return is 1 even with the slots full.
    MarkCircle(point, id, sightTable, radius);
    return 1;
}

void CSightMap::MoveViewer(const CPosition& from, const CPosition& to, int32_t id, const uint8_t* sightTable,
                           int32_t radius, bool force) {
    if (from.EqualsXY(to.x, to.y) && !force) return;
    if (!IsViewer(id)) return;
    // Clearing comes first because the two circles may overlap and share one bit; the other way
    // round the overlap would go dark.
    ClearCircle(from, id, radius);
    MarkCircle(to, id, sightTable, radius);
}

void CSightMap::RemoveViewer(const CPosition& point, int32_t id, int32_t radius, bool freeSlot) {
    const int n = id != -1 ? FindSlot(id) : -1;
    if (n < 0) return;
    ClearCircle(point, id, radius);
    if (freeSlot) m_aViewerIds[n] = -1;
}

void CSightMap::Mark(int32_t column, int32_t row, uint16_t bits) {
    if (m_pCells == nullptr || column < 0 || row < 0 || column >= m_nWidth || row >= m_nHeight) return;
    uint16_t& cell = m_pCells[size_t(row) * size_t(m_nWidth) + size_t(column)];
    cell = uint16_t(cell | bits);
}

void CSightMap::MarkCircle(const CPosition& point, int32_t id, const uint8_t* sightTable, int32_t radius) {
    radius = std::clamp(radius, int32_t(0), int32_t(kMaxRadius));
    int n = FindSlot(id);
    if (n < 0) {
        n = FindSlot(-1);
        if (n >= 0) m_aViewerIds[n] = id;
    }
    // Without a slot the viewer still explores.
    const uint16_t bits = uint16_t(kExplored | (n >= 0 ? 1u << n : 0u));
    if (point.x >= 0 && point.y >= 0) Mark(point.x / kCellSize, point.y / kCellSize, bits);
    if (const Template* tree = GetTemplate(radius); tree != nullptr && m_pSearchMap != nullptr && sightTable != nullptr) {
        const CPosition centre{point.x / CPathGrid::kCellWidth, point.y / CPathGrid::kCellHeight};
        for (const auto& [sx, sy] : {std::pair{1, 1}, std::pair{-1, 1}, std::pair{-1, -1}, std::pair{1, -1}})
            CastQuadrant(*tree, centre, sx, sy, bits, sightTable);
    }
    // The listener waits for a view that moves: make the visible area's viewport place it.
    CSoundMixer* mixer = g_pVastelHollin != nullptr ? g_pVastelHollin->GetSoundMixer() : nullptr;
    CVelGame* game = Game();
    if (mixer != nullptr && game != nullptr && m_pArea != nullptr && game->GetVisibleArea() == m_pArea) {
        int lx = 0, ly = 0, lz = 0;
        mixer->GetListenerPosition(lx, ly, lz);
        if (lx == -1 && ly == -1) m_pArea->m_cViewport.m_bViewMoved = 1;
    }
}

void CSightMap::CastQuadrant(const Template& tree, const CPosition& centre, int sx, int sy, uint16_t bits,
                             const uint8_t* sightTable) {
    // Eight search-map rows cover three visibility rows: row 13 is in the second group at index 5,
    // so it falls in row 3 * 1 + 2 = 5.
    static constexpr int32_t kRowInCell[8] = {0, 0, 1, 1, 1, 2, 2, 2};
    const std::vector<SNode>& nodes = tree.nodes;
    const size_t firstFill = tree.m_nFirstFill;
    // The rays' cells remember the last cell marked in the whole walk, which the rays' order
    // decides; a fill cell takes its parent's cell as the last one marked and leaves the walk's
    // as it was, so the rays mark what they would without the fill.
    int32_t lastMarked = -1;
    m_castStack.clear();
    auto push = [&](uint16_t n, const SCastFrame& from) {
        // Pushed last to first, so that child 0 comes off the stack first and the walk goes down
        // the tree in the order the children were linked.
        for (int c = 2; c >= 0; --c)
            if (const uint16_t child = nodes[n].children[c]; child != 0)
                m_castStack.push_back(SCastFrame{child, from.blocked, from.kind, from.cell});
    };
    // The walk begins with the centre's children: the search-map cell the viewer stands in is
    // never tested as a blocker, and MarkCircle marks the viewer's own cell itself.
    push(0, SCastFrame{0, 0, 0, -1});
    while (!m_castStack.empty()) {
        // The path's first blocker and highest blocker kind come down with the frame, so leaving
        // the blocker's subtree forgets them.
        SCastFrame frame = m_castStack.back();
        m_castStack.pop_back();
        const SNode& node = nodes[frame.node];
        const int32_t column = centre.x + sx * node.x, row = centre.y + sy * node.y;
        if (column < 0 || row < 0) continue;
        const int32_t vx = column / 2, vy = 3 * (row >> 3) + kRowInCell[row & 7];
        if (vx >= m_nWidth || vy >= m_nHeight) continue;
        const int32_t cell = vy * int32_t(m_nWidth) + vx;
        int32_t fillLast = frame.cell;
        int32_t& last = frame.node < firstFill ? lastMarked : fillLast;
        int16_t usedClass = 0;
        const uint8_t cost = m_pSearchMap->GetCellCost(CPosition{column, row}, sightTable, usedClass, m_bOutdoor != 0);
        if (cost == CPathGrid::kImpassable) {
            const int kind = CPathGrid::GetSightBlockerKind(usedClass);
            // A blocker lower than one already passed is hidden, together with what lies past it;
            // one as high or higher still shows.
            if (kind < frame.kind) continue;
            frame.blocked = 1;
            frame.kind = uint8_t(kind);
            if (cell != last) {
                // A blocker is marked upward by its kind: kind 2 in row 5 marks rows 5 and 4. Mark
                // ignores rows above the map.
                for (int up = 0; up < kind; ++up) Mark(vx, vy - up, bits);
                last = cell;
            }
        } else {
            // Open ground past a blocker ends the path, so a second blocker on it is seen only
            // when no open cell lies between the two.
            if (frame.blocked != 0) continue;
            if (cell != last) {
                Mark(vx, vy, bits);
                last = cell;
            }
        }
        frame.cell = cell;
        push(frame.node, frame);
    }
}

// Clears a square, not the rays that were cast, so it needs the point and at least the radius of
// the marking. Centre row 20 with radius 14 clears rows 5 to 34, and the mask for slot 3 takes out
// bit 0x0008 alone.
void CSightMap::ClearCircle(const CPosition& point, int32_t id, int32_t radius) {
    const int n = FindSlot(id);
    if (n < 0 || m_pCells == nullptr) return;
    radius = std::clamp(radius, int32_t(0), int32_t(kMaxRadius));
    const int32_t cx = point.x / kCellSize, cy = point.y / kCellSize;
    const uint16_t keep = uint16_t(~(1u << n));
    for (int32_t row = std::max(cy - radius - 1, 0); row <= std::min(cy + radius, int32_t(m_nHeight) - 1); ++row)
        for (int32_t column = std::max(cx - radius - 1, 0); column <= std::min(cx + radius, int32_t(m_nWidth) - 1);
             ++column)
            m_pCells[size_t(row) * size_t(m_nWidth) + size_t(column)] &= keep;
}

// ---- exploring ----

void CSightMap::ExploreAll() {
    for (size_t i = 0; m_pCells != nullptr && i < GetCellCount(); ++i) m_pCells[i] = uint16_t(m_pCells[i] | kExplored);
}

void CSightMap::ForgetExplored() {
    for (size_t i = 0; m_pCells != nullptr && i < GetCellCount(); ++i) m_pCells[i] = uint16_t(m_pCells[i] & kViewerBits);
}

int CSightMap::ExploreCircle(int32_t x, int32_t y, int32_t radius, bool clear) {
    if (m_pArea == nullptr || m_pCells == nullptr) return 0;
    const int64_t left = std::max<int64_t>(int64_t(x) - radius, 0), top = std::max<int64_t>(int64_t(y) - radius, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + radius, int64_t(m_pArea->m_cViewport.m_nAreaWidth) - 1);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + radius, int64_t(m_pArea->m_cViewport.m_nAreaHeight) - 1);
    if (left > right || top > bottom) return 0;
    // With radius 96 the limit is 9: offset (3, 2) gives 6 and is taken, (3, 3) gives 9 and is
    // not, which cuts the square's corners. A radius from 0 to 31 gives a limit of 0 and changes
    // no cell, though 1 is returned.
    const int64_t reach = int64_t(radius / kCellSize) * (radius / kCellSize);
    const int64_t cx = x / kCellSize, cy = y / kCellSize;
    for (int64_t row = top / kCellSize; row <= bottom / kCellSize && row < m_nHeight; ++row)
        for (int64_t column = left / kCellSize; column <= right / kCellSize && column < m_nWidth; ++column) {
            if (std::llabs((column - cx) * (row - cy)) >= reach) continue;
            uint16_t& cell = m_pCells[size_t(row) * size_t(m_nWidth) + size_t(column)];
            cell = clear ? uint16_t(cell & kViewerBits) : uint16_t(cell | kExplored);
        }
    return 1;
}

// ---- view cones ----

int32_t CSightMap::AngleOf(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Degrees run counter-clockwise from the positive x axis, with y growing downward: from (0, 0)
    // to (10, -10) t is -45 and the result 45. Straight right gives 360, not 0, and the small dx
    // keeps a vertical line from dividing by zero.
    const double dx = x2 == x1 ? 0.0001 : double(x2) - double(x1), dy = double(y2) - double(y1);
    const double t = std::atan(dy / dx) * 180.0 / 3.14159265358979323846;
    const double a = dx < 0 ? 180 - t : dy < 0 ? -t : 360 - t;
    return int32_t(a);
}

bool CSightMap::IsInViewCone(int32_t x1, int32_t y1, int16_t facing, int16_t cone, int32_t x2, int32_t y2,
                             bool isometric) {
    static constexpr int32_t kFacing[16] = {270, 248, 225, 203, 180, 158, 135, 113, 90, 68, 45, 23, 0, 338, 315, 293};
    static constexpr int32_t kWidth[8] = {22, 45, 90, 135, 180, 225, 270, 315};
    if (cone == 8) return true;
    if (cone < 0 || cone > 8) return false;
    if (isometric) {
        y1 = int32_t(int64_t(y1) * 4 / 3);
        y2 = int32_t(int64_t(y2) * 4 / 3);
    }
    const int32_t a = AngleOf(x1, y1, x2, y2);
    // Folded to 0-359 measured from the facing, so the cone lies at both ends of the range. Facing
    // 8 is 90 and cone 2 has half-width 45: a target straight above has angle 89, rel 359, which
    // is at least 315 and inside.
    const int32_t rel = ((a + 360 - kFacing[facing & 15]) % 360 + 360) % 360;
    const int32_t half = kWidth[cone] / 2;
    return rel <= half % 360 || rel >= (360 - half) % 360;
}

// ---- fog codes ----

uint8_t CSightMap::GetCellFogCode(int32_t index) const {
    const int64_t width = m_nWidth, cells = int64_t(GetCellCount());
    // A corner outside the map (or a map without cells) is neither seen nor explored.
    auto corner = [&](int64_t at, int bit) -> uint8_t {
        if (m_pCells == nullptr || at < 0 || at >= cells) return uint8_t(0x11u << bit);
        const uint16_t cell = m_pCells[size_t(at)];
        return uint8_t(((cell & kViewerBits) == 0 ? 0x10u << bit : 0u) | ((cell & kExplored) == 0 ? 1u << bit : 0u));
    };
    // Also covers a map without cells, before the divisions by width below.
    if (index < 0 || index >= cells) return 0xFF;
    const uint8_t own = corner(index, 0);
    const bool lastRow = index / width >= m_nHeight - 1, lastColumn = index % width == width - 1;
    // Shifting moves the seen and the explored bit together: an explored cell that nobody sees is
    // 0x10, and standing in for corner 3 it is 0x80.
    auto as = [&](int bit) { return uint8_t(own << bit); };
    const uint8_t below = lastRow ? as(1) : corner(index + width, 1);
    const uint8_t right = lastColumn ? as(3) : corner(index + 1, 3);
    const uint8_t belowRight = lastRow || lastColumn ? as(2) : corner(index + width + 1, 2);
    return uint8_t(own | below | belowRight | right);
}

void CSightMap::GetTileFogCodes(int32_t tileIndex, int32_t tileMapWidth, uint8_t (&codes)[4]) const {
    if (tileMapWidth <= 0 || tileIndex < 0 || m_nWidth == 0) return;
    const int64_t width = m_nWidth, cells = int64_t(GetCellCount());
    const int64_t column = tileIndex % tileMapWidth, row = tileIndex / tileMapWidth;
    // A tile spans two cells each way. With a tile map 10 wide and a sight map 21 wide, tile 13 is
    // column 3, row 1, so its cells are 48 and 49, then 69 and 70.
    const int64_t first = 2 * column + 2 * row * width;
    codes[0] = GetCellFogCode(int32_t(first));
    // In the last column the next index would be the start of the following row.
    const bool hasRight = (first + 1) % width != 0;
    if (hasRight) codes[1] = GetCellFogCode(int32_t(first + 1));
    if (first + width < cells) {
        codes[2] = GetCellFogCode(int32_t(first + width));
        if (hasRight) codes[3] = GetCellFogCode(int32_t(first + width + 1));
    }
}
