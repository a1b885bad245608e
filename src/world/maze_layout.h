#pragma once

#include <cstdint>

// The maze: a grid of up to 8 x 8 rooms whose exits the game draws at random, kept as one
// 1,856-byte record stored byte for byte in the save set.
class CMazeLayout {
public:
    struct SCell {
        int32_t m_bInUse;
        int32_t m_bReached;
        int32_t m_nComponent;
        int32_t m_bTrap;
        int32_t m_nTrapKind;
        uint8_t m_nExits;
        uint8_t m_padding[3];
        int32_t m_bSetUp;
    };
    struct SRecord {
        char m_signature[4];
        char m_version[4];
        SCell m_cells[64];
        int32_t m_nColumns;
        int32_t m_nRows;
        // Start, side, exit and inner room: column and row each, -1 when not placed.
        int32_t m_positions[8];
        int32_t m_nTraps;
        int32_t m_bActive;
        int32_t m_bHubNorthSealed;
        int32_t m_bHubSouthSealed;
    };
    static_assert(sizeof(SCell) == 28 && sizeof(SRecord) == 1856);

    CMazeLayout();
    ~CMazeLayout();
    CMazeLayout(const CMazeLayout&) = delete;
    CMazeLayout& operator=(const CMazeLayout&) = delete;

    // Forgets the layout: with a game, the save set forgets the maze's stored rooms; every field
    // is cleared, the room positions -1. Signature and version stay.
    void Reset();
    bool IsActive() const { return m_record.m_bActive != 0; }

    SRecord m_record;

private:
    void ClearFields();
};
