/*
 * Finds a route over a cell map with a budgeted A* search and thins the result to its corner
 * points. A request carries the budgets, whose defaults come from the option read by the first
 * search object. Search reserves nodes, clears the table left by the previous run, then expands
 * cells from the open heap until it pops a target or has to stop. BuildPath turns the parent links
 * into an array and StraightenRun marks positions to drop, which TakePath squeezes out as it hands
 * the array over. The node pool is shared by all search objects, so a search's nodes hold only
 * until the pool is used again.
 */
#include "world/paths/path_search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/app/vastel_hollin.h"
#include "core/settings/options_store.h"
#include "game/vel_game.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search_request.h"

int32_t g_nPathSearchNodes = 32000;
bool CPathSearch::s_bNodeOptionRead = false;
CPathSearchRequest::SBudgets CPathSearchRequest::s_defaults;

namespace {

// Shared by every path-search object; freed with the last.
struct SNodePool {
    std::unique_ptr<CPathSearchNode[]> m_pNodes;
    int32_t m_nCapacity = 0;
    int m_nObjects = 0;
};
SNodePool g_pool;

template <typename T>
bool CopyArray(std::unique_ptr<T[]>& to, uint8_t& count, const T* from, int n) {
    // The old array is freed before anything is read, so from must not point into it. On a failed
    // allocation the list is left empty with a count of 0.
    to.reset();
    count = 0;
    n = std::clamp(n, 0, CPathSearchRequest::kMaxEntries);
    if (n == 0 || from == nullptr) return true;
    to.reset(new (std::nothrow) T[size_t(n)]);
    if (!to) return false;
    std::copy(from, from + n, to.get());
    // The count is one byte, so kMaxEntries has to stay within 255.
    count = uint8_t(n);
    return true;
}

// Without an application object or a game the answer is true, which lets a search run on to its
// extended budget.
bool LastRequestFlag() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game == nullptr || game->m_bPathSearchEnabled != 0;
}

bool ValidCell(const CPosition& cell) {
    return cell.x >= 0 && cell.y >= 0 && cell.x < CPathGrid::kMaxCells && cell.y < CPathGrid::kMaxCells;
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

// ---- the request ----

CPathSearchRequest::CPathSearchRequest()
    : m_nNodeLimit(s_defaults.m_nNormal),
      m_nNodeLimitExtended(s_defaults.m_nExtended),
      m_nNodeLimitSecondary(s_defaults.m_nSecondary),
      m_nNodeLimitSecondaryExtended(s_defaults.m_nSecondaryExtended) {
    std::memset(m_terrainTable, 0xFF, sizeof m_terrainTable);
}

CPathSearchRequest::~CPathSearchRequest() = default;

// Returns null when the request itself cannot be allocated. m_nState is not copied, so the copy
// keeps the state its construction gave it.
std::unique_ptr<CPathSearchRequest> CPathSearchRequest::CopyFrom(const CPathSearchRequest& source) {
    std::unique_ptr<CPathSearchRequest> copy(new (std::nothrow) CPathSearchRequest());
    if (!copy) return nullptr;
    CPathSearchRequest& r = *copy;
    r.m_nAllegiance = source.m_nAllegiance;
    r.m_bHasFootprint = source.m_bHasFootprint;
    r.m_pSearchMap = source.m_pSearchMap;
    std::memcpy(r.m_terrainTable, source.m_terrainTable, sizeof r.m_terrainTable);
    r.m_bSmooth = source.m_bSmooth;
    r.m_bFirstPointOnly = source.m_bFirstPointOnly;
    r.m_idSearcher = source.m_idSearcher;
    r.m_nNodeLimit = source.m_nNodeLimit;
    r.m_nNodeLimitExtended = source.m_nNodeLimitExtended;
    r.m_nNodeLimitSecondary = source.m_nNodeLimitSecondary;
    r.m_nNodeLimitSecondaryExtended = source.m_nNodeLimitSecondaryExtended;
    r.m_bPriceFriendlyFootprints = source.m_bPriceFriendlyFootprints;
    CopyArray(r.m_pCompanionIds, r.m_nCompanionCount, source.m_pCompanionIds.get(), source.m_nCompanionCount);
    CopyArray(r.m_pTargetIds, r.m_nTargetIdCount, source.m_pTargetIds.get(), source.m_nTargetIdCount);
    CopyArray(r.m_pTargetPoints, r.m_nTargetPointCount, source.m_pTargetPoints.get(), source.m_nTargetPointCount);
    return copy;
}

bool CPathSearchRequest::SetCompanionIds(std::span<const int32_t> ids) {
    // The size is cut down before the conversion to int, so a huge span cannot wrap to a negative
    // count.
    return CopyArray(m_pCompanionIds, m_nCompanionCount, ids.data(), int(std::min<size_t>(ids.size(), kMaxEntries)));
}

bool CPathSearchRequest::SetTargetIds(std::span<const int32_t> ids) {
    return CopyArray(m_pTargetIds, m_nTargetIdCount, ids.data(), int(std::min<size_t>(ids.size(), kMaxEntries)));
}

bool CPathSearchRequest::SetTargetPoints(std::span<const CPosition> points) {
    return CopyArray(m_pTargetPoints, m_nTargetPointCount, points.data(),
                     int(std::min<size_t>(points.size(), kMaxEntries)));
}

// ---- the search ----

CPathSearch::CPathSearch(void** nodeTable) : m_pNodeTable(nodeTable) {
    if (!s_bNodeOptionRead) {
        s_bNodeOptionRead = true;
        int32_t n = GetOptionInt("Program Options", "Path Search Nodes", 32000);
        // A value out of range is replaced by the default, not moved to the nearest limit: 1999
        // becomes 32000, not 2000.
        if (n < 2000 || n > 400000) n = 32000;
        g_nPathSearchNodes = n;
        // With n at 32000 the budgets are 16000, 32000, 3200 and 16000. A request copies these
        // defaults when constructed, so one made earlier keeps the older values.
        CPathSearchRequest::s_defaults = CPathSearchRequest::SBudgets{n / 2, n, n / 10, n / 2};
    }
    if (g_pool.m_nObjects++ == 0) {
        // The pool starts at half the option, capped at one node per cell: 32000 gives 16000,
        // 400000 gives 102400. ReservePool enlarges it when a budget asks for more.
        const int32_t nodes = std::min(g_nPathSearchNodes / 2, kMaxNodes);
        g_pool.m_pNodes.reset(new (std::nothrow) CPathSearchNode[size_t(nodes)]);
        g_pool.m_nCapacity = g_pool.m_pNodes ? nodes : 0;
    }
}

CPathSearch::~CPathSearch() {
    if (--g_pool.m_nObjects == 0) {
        g_pool.m_pNodes.reset();
        g_pool.m_nCapacity = 0;
    }
}

int32_t CPathSearch::GetPoolCapacity() { return g_pool.m_nCapacity; }

void CPathSearch::ClearNodeTable() {
    if (!m_bTableCleared) {
        std::memset(m_pNodeTable, 0, sizeof(void*) * size_t(kMaxNodes));
        m_bTableCleared = true;
    } else {
        // This works only if each table entry a search sets is also recorded in m_setCells; an
        // unrecorded one would leave a stale node pointer for the next search.
        for (const int32_t cell : m_setCells) m_pNodeTable[cell] = nullptr;
    }
    m_setCells.clear();
}

bool CPathSearch::ReservePool(int32_t nodes) {
    if (g_pool.m_nCapacity < nodes) {
        std::unique_ptr<CPathSearchNode[]> larger(new (std::nothrow) CPathSearchNode[size_t(nodes)]);
        if (!larger) return false;
        // The old nodes are not carried over, so pointers into the pool end here. Search therefore
        // reserves before it takes its first node.
        g_pool.m_pNodes = std::move(larger);
        g_pool.m_nCapacity = nodes;
    }
    // A node is in the heap at most once.
    if (m_nHeapCapacity < g_pool.m_nCapacity) {
        // The extra slot is for index 0, which the heap leaves unused. The heap is checked apart
        // from the pool because another object may have grown the pool.
        m_pHeap.reset(new (std::nothrow) CPathSearchNode*[size_t(g_pool.m_nCapacity) + 1]);
        m_nHeapCapacity = m_pHeap ? g_pool.m_nCapacity : 0;
        if (!m_pHeap) return false;
    }
    return true;
}

int32_t CPathSearch::EstimateCost(int32_t cell, const int32_t* targets, int32_t count) {
    int32_t best = -1;
    const int32_t column = CPathGrid::CellColumn(cell), row = CPathGrid::CellRow(cell);
    for (int32_t i = 0; i < count; ++i) {
        if (targets[i] == -1) continue;
        const int32_t dx = std::abs(CPathGrid::CellColumn(targets[i]) - column);
        const int32_t dy = std::abs(CPathGrid::CellRow(targets[i]) - row);
        // For 3 columns and 1 row this is 7 * 1 + 5 * 2 = 17, returned as 85. Since a step costs 5
        // or 7 times the cell's cost, the estimate does not exceed the real cost as long as no
        // cell costs less than 5.
        const int32_t d = 7 * std::min(dx, dy) + 5 * (std::max(dx, dy) - std::min(dx, dy));
        if (best < 0 || d < best) best = d;
    }
    return best < 0 ? kNoTarget : 5 * best;
}

void CPathSearch::SwapHeapNodes(int32_t a, int32_t b) {
    // Both stored indices must follow the swap, or m_nHeapIndex would name another node's slot.
    std::swap(m_pHeap[a], m_pHeap[b]);
    m_pHeap[a]->m_nHeapIndex = a;
    m_pHeap[b]->m_nHeapIndex = b;
}

void CPathSearch::PushOpen(CPathSearchNode* node) {
    int32_t at = ++m_nHeapCount;
    m_pHeap[at] = node;
    node->m_nHeapIndex = at;
    node->m_bOpen = 1;
    // Ties go to the deeper node: equal f with the parent's g not greater moves it up.
    while (at > 1) {
        const CPathSearchNode* parent = m_pHeap[at / 2];
        if (!(parent->m_f > node->m_f || (parent->m_f == node->m_f && parent->m_g <= node->m_g))) break;
        SwapHeapNodes(at, at / 2);
        at /= 2;
    }
}

// The heap must not be empty. The popped node keeps m_bOpen set; Search clears it once the node
// has been expanded.
CPathSearchNode* CPathSearch::PopOpen() {
    CPathSearchNode* root = m_pHeap[1];
    m_pHeap[1] = m_pHeap[m_nHeapCount--];
    m_pHeap[1]->m_nHeapIndex = 1;
    int32_t at = 1;
    for (;;) {
        const int32_t first = 2 * at, second = first + 1;
        if (first > m_nHeapCount) break;
        // The first child when both are equal.
        const int32_t child =
            second <= m_nHeapCount && m_pHeap[second]->m_f < m_pHeap[first]->m_f ? second : first;
        if (!(m_pHeap[child]->m_f < m_pHeap[at]->m_f)) break;
        SwapHeapNodes(at, child);
        at = child;
    }
    return root;
}

int16_t CPathSearch::Search(const CPosition& start, const CPosition* targets, int32_t count, int32_t normalBudget,
                            int32_t extendedBudget, CPathGrid* map, const CPathSearchRequest* request, bool pricing,
                            const CRectangle* bounds) {
    // The previous result goes first, so after an early failure TakePath yields null and length 0.
    m_pPath.reset();
    m_nPathLength = 0;
    m_nNodesCounted = 0;
    if (map == nullptr) return -1;
    count = std::max(count, 0);
    std::unique_ptr<int32_t[]> indices(new (std::nothrow) int32_t[size_t(std::max(count, 1))]);
    if (!indices) return -1;
    bool anyTarget = false;
    for (int32_t i = 0; i < count; ++i) {
        // A cell beyond the indices' range names no cell.
        indices[i] = ValidCell(targets[i]) ? CPathGrid::CellIndex(targets[i].x, targets[i].y) : -1;
        anyTarget = anyTarget || indices[i] != -1;
    }
    const int32_t limit = std::min(normalBudget, kMaxNodes);
    const int32_t extended = std::min(extendedBudget, kMaxNodes);
    // Nodes are numbered up to the larger budget, the start node at least.
    if (!ReservePool(std::max({limit, extended, 1}))) return -1;

    m_nHeapCount = 0;
    ClearNodeTable();
    CRectangle box = bounds != nullptr ? *bounds : CRectangle{0, 0, CPathGrid::kMaxCells - 1, CPathGrid::kMaxCells - 1};
    // The clamp keeps neighbour coordinates within the range the node table is indexed by,
    // whatever bounds the caller gave.
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, CPathGrid::kMaxCells - 1);
    box.bottom = std::min(box.bottom, CPathGrid::kMaxCells - 1);
    // Each coordinate is corrected on its own: a start of (-4, 12) becomes (0, 12).
    const CPosition from{start.x >= 0 && start.x < CPathGrid::kMaxCells ? start.x : 0,
                         start.y >= 0 && start.y < CPathGrid::kMaxCells ? start.y : 0};

    CPathSearchNode* pool = g_pool.m_pNodes.get();
    // Slot 0 belongs to the start; the counter is raised before use, so the next new node takes
    // slot 1 or later.
    CPathSearchNode* first = &pool[0];
    *first = CPathSearchNode{};
    first->m_nCell = CPathGrid::CellIndex(from.x, from.y);
    // Without a target every estimate is the same: nothing is nearer than the start.
    if (!anyTarget) return BuildPath(first, map, pricing) == 1 ? 0 : -1;
    first->m_f = EstimateCost(first->m_nCell, indices.get(), count);
    m_pNodeTable[first->m_nCell] = first;
    m_setCells.push_back(first->m_nCell);
    PushOpen(first);
    CPathSearchNode* best = first;
    int32_t counter = 0;
    const bool lastRequest = LastRequestFlag();
    // With budgets of 16000 and 32000 the search stops at 16000 when the flag is clear and at
    // 32000 when it is set. An extended budget below the normal one does not shorten the search.
    auto spent = [&] { return counter >= limit && (!lastRequest || counter >= extended); };

    // An abandoned request, an empty heap and a spent budget all leave the loop the same way, and
    // the path to the best node so far is still built.
    while (!(request != nullptr && request->m_nState == CPathSearchRequest::kStateAbandoned) && m_nHeapCount > 0 &&
           !spent()) {
        CPathSearchNode* n = PopOpen();
        // Equal f and g mean an estimate of 0, so this cell is a target. Testing on the pop rather
        // than on discovery lets a cheaper way in replace the first one found.
        if (n->m_f == n->m_g) {
            m_nNodesCounted = counter;
            return BuildPath(n, map, pricing);
        }
        const int32_t column = CPathGrid::CellColumn(n->m_nCell), row = CPathGrid::CellRow(n->m_nCell);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int32_t x = column + dx, y = row + dy;
                if ((dx == 0 && dy == 0) || x < box.left || x > box.right || y < box.top || y > box.bottom) continue;
                const uint8_t cost = map->GetSearchCellCost(x, y, pricing);
                if (cost == CPathGrid::kImpassable) continue;
                // The entered cell sets the price: at cost 5 a straight step adds 25 and a
                // diagonal one 35.
                const int32_t g = n->m_g + int32_t(cost) * (dx != 0 && dy != 0 ? 7 : 5);
                const int32_t cell = CPathGrid::CellIndex(x, y);
                auto* node = static_cast<CPathSearchNode*>(m_pNodeTable[cell]);
                if (node != nullptr && node->m_g <= g) continue;
                // Improvements of known nodes count too, not just new cells. The budget test must
                // follow at once, because it keeps the counter below the reserved pool size before
                // it is used as a slot.
                ++counter;
                if (spent()) continue;
                if (node == nullptr) {
                    // An improved node keeps its entry: the counter's entry stays unused.
                    node = &pool[counter];
                    *node = CPathSearchNode{};
                    node->m_nCell = cell;
                    m_pNodeTable[cell] = node;
                    m_setCells.push_back(cell);
                }
                // A node already expanded can get a lower cost here as well; its m_bOpen is 0, so
                // it goes back into the heap and is expanded again.
                node->m_g = g;
                node->m_f = g + EstimateCost(cell, indices.get(), count);
                node->m_pParent = n;
                // An open node whose costs drop stays where it is in the heap.
                if (!node->m_bOpen) PushOpen(node);
            }
        n->m_bOpen = 0;
        // f less g is the remaining estimate. Only expanded nodes compete, and on a tie the
        // earlier one stays.
        if (n->m_f - n->m_g < best->m_f - best->m_g) best = n;
    }
    m_nNodesCounted = counter;
    return BuildPath(best, map, pricing) == 1 ? 0 : -1;
}

int16_t CPathSearch::BuildPath(CPathSearchNode* end, CPathGrid* map, bool pricing) {
    int32_t n = 0;
    for (const CPathSearchNode* node = end; node != nullptr; node = node->m_pParent) ++n;
    m_pPath.reset(new (std::nothrow) uint32_t[size_t(n)]);
    m_nPathLength = 0;
    if (!m_pPath) return -1;
    int32_t p = n - 1;
    // Parent links lead from the end to the start, so filling from the back puts the start at
    // index 0.
    for (const CPathSearchNode* node = end; node != nullptr; node = node->m_pParent) m_pPath[p--] = uint32_t(node->m_nCell);
    m_nPathLength = n;
    if (n == 1 || !m_bSmooth) return 1;
    m_pScratch.reset(new (std::nothrow) uint32_t[size_t(n - 1)]);
    if (!m_pScratch) {
        m_pPath.reset();
        m_nPathLength = 0;
        return -1;
    }
    // The cells are all in place, so the smoothing walks them from the end as they were filled.
    auto cost = [&](int32_t position) {
        const int32_t cell = int32_t(m_pPath[position]);
        return map->GetSearchCellCost(CPathGrid::CellColumn(cell), CPathGrid::CellRow(cell), pricing);
    };
    uint8_t costClass = cost(n - 1);
    // Positions run down from the end: a is the anchor of a possible line, b the latest corner. An
    // a of -1 means there is no anchor yet, and StraightenRun then does nothing.
    int32_t a = -1, b = n - 1;
    int32_t step = int32_t(m_pPath[n - 2]) - int32_t(m_pPath[n - 1]);
    for (p = n - 2; p >= 0; --p) {
        const int32_t here = int32_t(m_pPath[p]) - int32_t(m_pPath[p + 1]);
        if (here != step) {
            StraightenRun(a, b, p + 2, costClass, map, pricing);
            // StraightenRun sets b to a when it succeeds, so the anchor survives here and the next
            // turn tries a longer line from it. Otherwise the anchor moves up to the last corner.
            a = b;
            b = p;
            step = here;
        }
        if (const uint8_t c = cost(p); c != costClass) {
            StraightenRun(a, b, p + 1, costClass, map, pricing);
            b = p;
            // A line may not span two cell costs, so a change of cost drops the anchor and starts
            // afresh.
            a = -1;
            costClass = c;
        }
    }
    StraightenRun(a, b, 0, costClass, map, pricing);
    m_pScratch.reset();
    return 1;
}

void CPathSearch::StraightenRun(int32_t a, int32_t& b, int32_t c, uint8_t costClass, CPathGrid* map, bool pricing) {
    // Two legs of at most three steps each are left as they are.
    if (a < 0 || (b - c <= 3 && a - b <= 3)) return;
    const int32_t xa = CPathGrid::CellColumn(int32_t(m_pPath[a])), ya = CPathGrid::CellRow(int32_t(m_pPath[a]));
    const int32_t xc = CPathGrid::CellColumn(int32_t(m_pPath[c])), yc = CPathGrid::CellRow(int32_t(m_pPath[c]));
    const int32_t dx = xc - xa, dy = yc - ya;
    // The ends already share a row, column or diagonal: no position is dropped, only the anchor is
    // kept for a longer run.
    if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) {
        b = a;
        return;
    }
    const int32_t m = a - c;
    int32_t length = 0;
    // m is the number of steps between the ends. Covering as many columns means each step moved
    // one column the same way, so the line has one cell per step.
    if (std::abs(dx) == m) {
        for (int32_t k = 1; k < m; ++k) {
            const int32_t column = xa + k * Sign(dx);
            // The line starts from the middle of the row and rounds down. With ya 10, dx 8 and dy
            // 2, the row becomes 11 at k = 2 (88 / 8) and 12 at k = 6 (96 / 8).
            const int32_t row = (((2 * ya + 1) * std::abs(dx)) / 2 + k * dy) / std::abs(dx);
            m_pScratch[length++] = uint32_t(CPathGrid::CellIndex(column, row));
        }
    } else if (std::abs(dy) == m) {
        for (int32_t k = 1; k < m; ++k) {
            const int32_t row = ya + k * Sign(dy);
            const int32_t column = (((2 * xa + 1) * std::abs(dy)) / 2 + k * dx) / std::abs(dy);
            m_pScratch[length++] = uint32_t(CPathGrid::CellIndex(column, row));
        }
    } else {
        return;
    }
    for (int32_t i = 0; i < length; ++i) {
        const int32_t cell = int32_t(m_pScratch[i]);
        // One cell of another cost rejects the line before any position has been changed.
        if (map->GetSearchCellCost(CPathGrid::CellColumn(cell), CPathGrid::CellRow(cell), pricing) != costClass) return;
    }
    // The line's cells were only tested, not stored; what remains of the run is its two ends.
    // Dropping starts above c, so the positions BuildPath has yet to read are intact.
    for (int32_t p = c + 1; p < a; ++p) m_pPath[p] = kDropped;
    b = a;
}

// The array is compacted in place and keeps its allocated size, so only length tells how many
// entries count. A second call without a new search returns null and 0.
std::unique_ptr<uint32_t[]> CPathSearch::TakePath(int32_t& length) {
    int32_t kept = 0;
    for (int32_t i = 0; i < m_nPathLength; ++i)
        if (m_pPath[i] != kDropped) m_pPath[kept++] = m_pPath[i];
    length = kept;
    m_nPathLength = 0;
    return std::move(m_pPath);
}
