#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/types/rectangle.h"

class CGameArea;
class CPathGrid;

// An area's visibility map: cells of 32 x 32 pixels, each a 16-bit value whose bit 15 marks the
// cell explored and whose bits 0-14 are the viewer slots that see it now. So far its cells, the
// explored bits as the area file stores them and what the area's line test reads.
class CSightMap {
public:
    static constexpr int kCellSize = 32;
    static constexpr uint16_t kExplored = 0x8000;
    static constexpr uint16_t kViewerBits = 0x7FFF;
    static constexpr int kViewerSlots = 15;

    CSightMap();
    ~CSightMap();
    CSightMap(const CSightMap&) = delete;
    CSightMap& operator=(const CSightMap&) = delete;

    // Sizes the map for the area's viewport (area size / 32 + 1 each way), every cell zero, every
    // viewer slot free; the outdoor flag is 0 in engine mode 3.
    void Initialize(CGameArea* area);
    // The cells and the viewer slots go (area clean-up).
    void ClearViewers();

    // width x (y / 32) + x / 32. A point outside the map may give an index outside it, which the
    // queries answer as neither visible nor explored.
    int32_t GetCellIndex(const CPosition& point) const;
    bool IsCellVisible(int32_t index) const;
    bool IsCellExplored(int32_t index) const;
    size_t GetCellCount() const { return size_t(m_nWidth) * size_t(m_nHeight); }

    // The explored bits, one bit a cell in row order, the first of each eight in the lowest bit:
    // (cells + 7) / 8 bytes; empty when the array cannot be had.
    void ExportExplored(std::vector<uint8_t>& out) const;
    // Every set bit explores its cell; bits beyond the map are ignored and a short mask explores
    // only the cells it covers. Explored cells stay explored.
    void ImportExplored(std::span<const uint8_t> mask);

    // Radius of a viewer's sight circle in 32-pixel cells; it also sets the default reach of lines
    // of sight and of the scripted objects' searches.
    int16_t m_nDefaultSightRadius = 14;
    // Engine mode 3: while set, the override range replaces every range a line test is given.
    uint8_t m_bRangeOverride = 0;
    int32_t m_nOverrideRange = 14;

    static constexpr int kMaxRadius = 23;

    // One node of a sight-circle template: a search-map cell of one quadrant, offsets from the
    // centre, and its place in the tree of rays (children farther out, 0 = none).
    struct SNode {
        int32_t x = 0;
        int32_t y = 0;
        uint16_t ring = 0;
        uint16_t children[3] = {0, 0, 0};
        uint16_t parent = 0;
    };
    // A template: node 0 is the centre, then the rays' nodes in the order the rays reached them,
    // then from m_nFirstFill on the cells of the quarter circle no ray reached, nearest first.
    // A fill node hangs, after the rays' children, from the cell a ray from it toward the centre
    // would step to first; it sees what that step sees and blocks what lies past it.
    struct Template {
        std::vector<SNode> nodes;
        size_t m_nFirstFill = 0;
    };

    // The perimeter points of one quadrant of the circle of radius 2r in search-map cells.
    static std::vector<CPosition> ComputePerimeter(int r);
    // Builds template r from its perimeter: Bresenham rays toward the centre, merged into a tree;
    // then the cells the rays missed (x < 2r, x^2 + y^2 <= (2r)^2) hang from their first step.
    static Template BuildTemplate(int r);
    const Template* GetTemplate(int r) const;
    void FreeTemplates();

    // Registers the id (or finds its slot) and marks what it sees; 1.
    int AddViewer(const CPosition& point, int32_t id, const uint8_t* sightTable, int32_t radius);
    void MoveViewer(const CPosition& from, const CPosition& to, int32_t id, const uint8_t* sightTable, int32_t radius,
                    bool force);
    void RemoveViewer(const CPosition& point, int32_t id, int32_t radius, bool freeSlot);
    bool IsViewer(int32_t id) const;
    // The id of slot n, -1 for a free slot or any n outside 0-14.
    int32_t GetViewerId(int n) const;

    void ExploreAll();
    void ForgetExplored();
    // Explores (or forgets) the cells of the square around the point whose offsets from the
    // centre cell multiply to less than (radius / 32)^2; 0 when the square misses the area.
    int ExploreCircle(int32_t x, int32_t y, int32_t radius, bool clear);

    // The fog code of a cell: corner bits 0 (the cell), 1 (below), 2 (below right), 3 (right),
    // the high nibble for corners no viewer sees, the low nibble for corners not explored. The last
    // row and column take their missing corners from the cell itself.
    uint8_t GetCellFogCode(int32_t index) const;
    // The codes of the four cells of a 64-pixel tile of the tile map (tile index = tile-map width
    // x row + column): top left, top right, bottom left, bottom right; codes outside the map are
    // left as the caller set them.
    void GetTileFogCodes(int32_t tileIndex, int32_t tileMapWidth, uint8_t (&codes)[4]) const;

    static bool IsInViewCone(int32_t x1, int32_t y1, int16_t facing, int16_t cone, int32_t x2, int32_t y2,
                             bool isometric);
    static int32_t AngleOf(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    static bool CheckViewCone(int32_t x1, int32_t y1, int16_t facing, int16_t cone, int32_t x2, int32_t y2,
                              bool isometric) {
        return IsInViewCone(x1, y1, facing, cone, x2, y2, isometric);
    }

    int32_t m_aViewerIds[kViewerSlots];

    std::unique_ptr<uint16_t[]> m_pCells;
    int16_t m_nWidth = 0;
    int16_t m_nHeight = 0;
    uint8_t m_bOutdoor = 0;
    CGameArea* m_pArea = nullptr;
    CPathGrid* m_pSearchMap = nullptr;

private:
    void MarkCircle(const CPosition& point, int32_t id, const uint8_t* sightTable, int32_t radius);
    void ClearCircle(const CPosition& point, int32_t id, int32_t radius);
    void CastQuadrant(const Template& tree, const CPosition& centre, int sx, int sy, uint16_t bits,
                      const uint8_t* sightTable);
    void Mark(int32_t column, int32_t row, uint16_t bits);
    int FindSlot(int32_t id) const;

    std::unique_ptr<Template[]> m_pTemplates;  // index r - 1

    // A node still to be walked, with what its path met before it.
    struct SCastFrame {
        uint16_t node;
        uint8_t blocked;  // a sight-blocking cell came first on the path
        uint8_t kind;     // the highest blocker kind on it
        int32_t cell;     // the parent's visibility cell (-1 for the centre)
    };
    std::vector<SCastFrame> m_castStack;
};
