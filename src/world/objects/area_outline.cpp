/*
 * Prepares the outline polygons of area objects: picks an object's run out of the shared vertex
 * table, drops vertices that lie on a straight line, and converts between the record's 16-bit
 * entries and CPosition points. Empty input gives an empty result in each step.
 */
#include "world/objects/area_outline.h"

std::span<const CAreaVertex> AreaVertexRun(std::span<const CAreaVertex> table, uint32_t first, uint32_t count) {
    if (count == 0 || uint64_t(first) + count > table.size()) return {};
    return table.subspan(first, count);
}

std::vector<CPosition> SimplifyOutline(std::span<const CAreaVertex> vertices) {
    std::vector<CPosition> kept;
    kept.reserve(vertices.size());
    for (const CAreaVertex& v : vertices) {
        const CPosition p{v.m_nX, v.m_nY};
        if (kept.size() >= 2) {
            const CPosition a = kept[kept.size() - 2];
            const CPosition b = kept.back();
            const bool sameX = a.x == b.x && b.x == p.x;
            const bool sameY = a.y == b.y && b.y == p.y;
            // Non-zero x steps keep both divisions valid. A(0,0), B(10,5), P(20,10) give -5000 /
            // -10 = 500 on both sides, so P replaces B; truncation also merges slopes that differ
            // only below a thousandth.
            const bool sameSlope = a.x != b.x && b.x != p.x &&
                                   int64_t(b.y - p.y) * 1000 / (b.x - p.x) == int64_t(a.y - b.y) * 1000 / (a.x - b.x);
            if (sameX || sameY || sameSlope) {
                kept.back() = p;
                continue;
            }
        }
        kept.push_back(p);
    }
    return kept;
}

std::vector<CAreaVertex> ToAreaVertices(const std::vector<CPosition>& points) {
    std::vector<CAreaVertex> out;
    out.reserve(points.size());
    for (const CPosition& p : points) out.push_back(CAreaVertex{uint16_t(p.x), uint16_t(p.y)});
    return out;
}

std::vector<CPosition> ToPositions(std::span<const CAreaVertex> vertices) {
    std::vector<CPosition> out;
    out.reserve(vertices.size());
    for (const CAreaVertex& v : vertices) out.push_back(CPosition{v.m_nX, v.m_nY});
    return out;
}
