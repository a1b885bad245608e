#pragma once

#include <cstdint>
#include <string_view>

// The maze: a grid of up to 8 x 8 rooms whose exits the game draws at random, kept as one
// 1,856-byte record stored byte for byte in the save set.
class CMazeLayout {
public:
    static constexpr const char* kMazeName = "lanthor";
    static constexpr int kMazeType = 2052;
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
    // The save set's maze record (resource "lanthor", type 2052, made without data when absent)
    // copied over the record, at most the record's size; the record stays when it holds no data.
    void Load();
    // An active layout's record into that resource, stamped for the save set; an inactive one
    // takes any stored record out of the save set.
    void Save() const;
    // A new layout for the difficulty (0, 1 and 2 give 4 x 4, 6 x 6 and 8 x 8 rooms; others are held
    // to that range): every room in use and joined to the others by exits drawn at random, the
    // start room in the north-west corner and the exit room in the south-east; the maze is active.
    void Generate(int32_t difficulty);

    // ---- what area loading asks ----
    // The special rooms, column and row each: A the side room, B the start room, C the inner
    // room, D the exit room; -1 when not placed.
    void GetSideRoom(int32_t& column, int32_t& row) const { Position(2, column, row); }
    void GetStartRoom(int32_t& column, int32_t& row) const { Position(0, column, row); }
    void GetInnerRoom(int32_t& column, int32_t& row) const { Position(6, column, row); }
    void GetExitRoom(int32_t& column, int32_t& row) const { Position(4, column, row); }
    int32_t GetRowCount() const { return m_record.m_nRows; }
    // The cell's exit bits (1 south, 2 north, 4 east, 8 west), trap field and trap kind; 0 for a
    // cell outside the layout.
    uint8_t GetExits(int32_t column, int32_t row) const;
    int32_t HasTrap(int32_t column, int32_t row) const;
    int32_t GetTrapKind(int32_t column, int32_t row) const;
    // The room number (1 to 64) of a numbered room's area name: its last two characters as
    // digits; 0 when they are not two digits or the number lies outside 1 to 64.
    static int RoomNumber(std::string_view areaName);
    // The room-skip test: false for the named areas and for names that give no room; for a
    // numbered room, whether its set-up mark is 1.
    bool IsRoomSkipped(std::string_view areaName) const;
    uint8_t GetRoomExits(std::string_view areaName) const;
    // The numbered room's set-up mark becomes 1; nothing for any other name.
    void MarkRoomSetUp(std::string_view areaName);

    SRecord m_record;

private:
    void ClearFields();
    void Position(int field, int32_t& column, int32_t& row) const {
        column = m_record.m_positions[field];
        row = m_record.m_positions[field + 1];
    }
    // The cell of column and row, null outside the layout's counts and the 8 x 8 grid.
    const SCell* Cell(int32_t column, int32_t row) const;
};
