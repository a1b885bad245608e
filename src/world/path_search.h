#pragma once

// The game's one path-search engine, an A* search over an area's search map. It works in a table
// of node pointers that the game owns.
class CPathSearch {
public:
    explicit CPathSearch(void** nodeTable) : m_pNodeTable(nodeTable) {}
    CPathSearch(const CPathSearch&) = delete;
    CPathSearch& operator=(const CPathSearch&) = delete;

    void** m_pNodeTable;
};
