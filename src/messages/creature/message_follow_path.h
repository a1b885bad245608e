#pragma once

#include <cstdint>
#include <memory>

#include "messages/engine_message.h"
#include "resources/names/resource_name.h"

// The creature starts walking a found path on the machine that owns it, jumping to the start
// cell first in a session when it stands elsewhere.
//
// Wire form after the target reference: area name (8-bit length, bytes), start cell (32-bit),
// path length n (16-bit), path position (16-bit), destination x and y (32-bit each), n cells
// (32-bit each).
class CMessageFollowPath : public CEngineMessage {
public:
    static constexpr uint8_t kSubType = 0x31;

    // Copies the cells (none, and path position 0, for a length below 1); the area name is the
    // target creature's area's, "NO_AREA" when it is gone or in none.
    CMessageFollowPath(int32_t startCell, const uint32_t* cells, int32_t length, int32_t pathPosition,
                       int32_t destinationX, int32_t destinationY, int32_t sourceId, int32_t targetId);
    CMessageFollowPath() = default;
    ~CMessageFollowPath() override;

    int16_t GetRoute() const override { return kRouteToOwner; }
    uint8_t GetType() const override { return kTypeEngine; }
    uint8_t GetSubType() const override { return kSubType; }
    void Marshal(std::vector<uint8_t>& payload) const override;
    bool Unmarshal(std::span<const uint8_t> packet) override;
    void Run() override;

    int32_t m_nPathLength = 0;
    std::unique_ptr<uint32_t[]> m_pPath;
    int32_t m_nPathPosition = 0;
    int32_t m_destination[2] = {0, 0};
    int32_t m_nStartCell = 0;
    CResourceName m_areaName;
};
