#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/types/rectangle.h"

class CPathGrid;

// What a walker asks of the path search: who searches, from where, toward which points and
// objects, under which terrain table and node budgets; and, once served, the result and the path
// (cell indices, start first). The owner creates it, queues it on the game (CVelGame::
// QueuePathSearchRequest), polls its state and deletes it when done; an owner that loses interest
// sets state 4 and leaves it to the service, which frees it.
class CPathSearchRequest {
public:
    static constexpr uint8_t kStateNew = 0;
    static constexpr uint8_t kStateRunning = 1;
    static constexpr uint8_t kStateNoTarget = 2;
    static constexpr uint8_t kStateSearched = 3;
    static constexpr uint8_t kStateAbandoned = 4;
    static constexpr uint8_t kStateFailed = 5;
    static constexpr int kMaxEntries = 255;

    // The node budgets every new request starts with; the first path-search object sets them from
    // "Path Search Nodes" (N / 2, N, N / 10, N / 2).
    struct SBudgets {
        int32_t m_nNormal = 500;
        int32_t m_nExtended = 2000;
        int32_t m_nSecondary = 200;
        int32_t m_nSecondaryExtended = 1000;
    };
    static SBudgets s_defaults;

    CPathSearchRequest();
    ~CPathSearchRequest();
    CPathSearchRequest(const CPathSearchRequest&) = delete;
    CPathSearchRequest& operator=(const CPathSearchRequest&) = delete;

    // A fresh request like the source: not queued, no re-path, main queue, no start cell, no
    // result; the arrays copied (one that cannot be had is left empty). Null when no request can
    // be had.
    static std::unique_ptr<CPathSearchRequest> CopyFrom(const CPathSearchRequest& source);

    // The arrays, at most 255 entries each; false (and the array empty) when it cannot be had.
    bool SetCompanionIds(std::span<const int32_t> ids);
    bool SetTargetIds(std::span<const int32_t> ids);
    bool SetTargetPoints(std::span<const CPosition> points);

    uint8_t m_nState = kStateNew;
    uint8_t m_nDelay = 0;
    int32_t m_bRepath = 0;
    uint8_t m_nAllegiance = 2;
    uint8_t m_nCompanionCount = 0;
    uint8_t m_nTargetIdCount = 0;
    uint8_t m_nTargetPointCount = 0;
    int32_t m_bHasFootprint = 1;
    uint8_t m_bSecondary = 0;
    CPathGrid* m_pSearchMap = nullptr;
    uint8_t m_terrainTable[16];
    int32_t m_bSmooth = 0;
    int32_t m_bFirstPointOnly = 0;
    int32_t m_idSearcher = -1;
    CPosition m_startCell{-1, -1};
    std::unique_ptr<int32_t[]> m_pCompanionIds;
    std::unique_ptr<int32_t[]> m_pTargetIds;
    // Area pixels.
    std::unique_ptr<CPosition[]> m_pTargetPoints;
    int32_t m_nNodeLimit;
    int32_t m_nNodeLimitExtended;
    int32_t m_nNodeLimitSecondary;
    int32_t m_nNodeLimitSecondaryExtended;
    int32_t m_bPriceFriendlyFootprints = 1;
    // 1 a target was reached, 0 the path ends nearest to one, -1 out of memory.
    int16_t m_nResult = 0;
    // 32-bit: a search may create and walk more than 65,535 nodes.
    int32_t m_nPathLength = 0;
    std::unique_ptr<uint32_t[]> m_pPath;
};
