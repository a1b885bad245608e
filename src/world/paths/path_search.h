#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/rectangle.h"

class CPathGrid;
class CPathSearchRequest;

// One cell reached by a search.
struct CPathSearchNode {
    CPathSearchNode* m_pParent = nullptr;
    int32_t m_nCell = 0;
    int32_t m_g = 0;
    int32_t m_f = 0;
    // Its place in the open heap while it is open.
    int32_t m_nHeapIndex = 0;
    uint8_t m_bOpen = 0;
};

// "Program Options"/"Path Search Nodes" as the first path-search object read it (2,000 to 400,000,
// else 32,000); written back with the options.
extern int32_t g_nPathSearchNodes;

// Serves every queued path-search request of the game, the main queue first; once a frame.
void RunPathSearchRequests();

// The game's one path-search engine: an A* search over an area's search map with integer costs
// (5 a straight step, 7 a diagonal one, times the cell's cost), bounded by node budgets. It finds
// nodes through a table of one pointer per cell index that the game owns, and takes them from a
// node pool shared by all path-search objects, reused and only ever grown.
class CPathSearch {
public:
    static constexpr int32_t kMaxNodes = 320 * 320;
    static constexpr int32_t kNoTarget = 2147483645;
    static constexpr uint32_t kDropped = 0xFFFFFFFFu;

    // The first object reads the node option and sets the requests' default budgets; the first
    // living one allocates the pool.
    explicit CPathSearch(void** nodeTable);
    ~CPathSearch();
    CPathSearch(const CPathSearch&) = delete;
    CPathSearch& operator=(const CPathSearch&) = delete;

    // From the start cell toward the nearest of the target cells ((-1, -1): none) over the map the
    // caller has prepared for the search (CPathGrid::BeginSearch), within the bounds (cells,
    // inclusive; null: 0, 0, 319, 319). The normal budget ends the search unless the game's
    // last-request flag lets it run to the extended one. 1 a target was reached, 0 the path ends
    // at the node nearest to a target, -1 out of memory (or no map). The path stays in the object.
    int16_t Search(const CPosition& start, const CPosition* targets, int32_t count, int32_t normalBudget,
                   int32_t extendedBudget, CPathGrid* map, const CPathSearchRequest* request, bool pricing,
                   const CRectangle* bounds);
    // The path without its dropped positions, start first; the object forgets it.
    std::unique_ptr<uint32_t[]> TakePath(int32_t& length);
    // 5 x the smallest 7 x diagonal + 5 x straight distance to a target index (not -1); kNoTarget
    // without one.
    static int32_t EstimateCost(int32_t cell, const int32_t* targets, int32_t count);
    // The pool's size in nodes.
    static int32_t GetPoolCapacity();
    // Makes the pool (and this object's heap) hold at least that many nodes; false when they
    // cannot be had.
    bool ReservePool(int32_t nodes);
    // The open heap, a binary min-heap on f: a push moves up past parents of greater f, or of
    // equal f and no greater g (ties go to the deeper node); a pop moves the last node down to the
    // child of smaller f (the first of equals) while that is smaller than its own.
    void PushOpen(CPathSearchNode* node);
    CPathSearchNode* PopOpen();
    int32_t GetOpenCount() const { return m_nHeapCount; }

    // Smooth the next path (the service sets it per request).
    int32_t m_bSmooth = 1;
    void** m_pNodeTable;
    // The last search's creation counter.
    int32_t m_nNodesCounted = 0;
    // True once the first object has read the node option.
    static bool s_bNodeOptionRead;

private:
    void SwapHeapNodes(int32_t a, int32_t b);
    // Empties the node table for a search: wholly the first time, afterwards only the entries the
    // previous search set (a search touches a few thousand of the 102,400 cells, and clearing them
    // all cost each search a pass over 800 KB).
    void ClearNodeTable();
    int16_t BuildPath(CPathSearchNode* end, CPathGrid* map, bool pricing);
    void StraightenRun(int32_t a, int32_t& b, int32_t c, uint8_t costClass, CPathGrid* map, bool pricing);

    // The open heap, a binary min-heap on f kept in an array from index 1.
    std::unique_ptr<CPathSearchNode*[]> m_pHeap;
    int32_t m_nHeapCapacity = 0;
    int32_t m_nHeapCount = 0;
    // The path being built and the smoothing's line cells.
    std::unique_ptr<uint32_t[]> m_pPath;
    int32_t m_nPathLength = 0;
    std::unique_ptr<uint32_t[]> m_pScratch;
    // The cells whose table entries the last search set; meaningful once the table was cleared whole.
    std::vector<int32_t> m_setCells;
    bool m_bTableCleared = false;
};
