/*
 * Fills polygons by rows into 32-bit pixels and answers geometric questions about outlines. A fill
 * picks a span writer from its flags, works out the left and right x of a row and hands them to
 * Span, which clips them and finds the destination row before calling the writer. FillSimple pairs
 * edges from a sorted table and so copes with concave outlines; FillTextured walks two chains down
 * from the top vertex. The points must be set before a fill and outlive it, because the class
 * keeps the caller's pointer.
 */
#include "media/video/polygon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/types/rectangle.h"

// One non-horizontal side during FillSimple. A node sits in one list at a time, first the edge
// table and then the active list; its memory belongs to the fill's local array.
struct CPolygon::SEdge {
    SEdge* next;
    int x;
    int startRow;
    // Direction of x going down, +1 or -1. step already includes it; the one-pixel correction adds
    // it separately.
    int sign;
    int step;
    int error;
    int errorIncrement;
    int errorDecrement;
    // Rows left before the edge leaves the active list, counted down from the side's height.
    int remaining;
};

namespace {

// The last column inside the clip rectangle, counted from its left column.
int LastColumn(const CRectangle& clip) { return clip.right - 1 - clip.left; }

struct SSolid {
    static uint32_t Apply(uint32_t, uint32_t colour) { return colour; }
};
// Replaces the pixel without blending and sets the 0x4F bits in the top byte: 0x00112233 becomes
// 0x4F112233.
struct STranslucent {
    static uint32_t Apply(uint32_t, uint32_t colour) { return colour | 0x4F000000u; }
};
// Alpha 0x81 becomes 0x40. The mask drops the alpha bit that the shift pushes into the colour
// bits.
struct SHalveAlpha {
    static uint32_t Apply(uint32_t pixel, uint32_t) { return (pixel & 0x00FFFFFFu) | ((pixel >> 1) & 0x7F000000u); }
};

template <typename TOp>
void WriteSpan(uint32_t* row, int first, int last, uint32_t colour, const CRectangle&, const CPosition&) {
    for (int c = first; c <= last; ++c) row[c] = TOp::Apply(row[c], colour);
}

// Column c lands at the last column minus c: in a clip ten columns wide, columns 2 to 4 land at 7
// down to 5.
template <typename TOp>
void WriteSpanMirrored(uint32_t* row, int first, int last, uint32_t colour, const CRectangle& clip, const CPosition&) {
    const int width = LastColumn(clip);
    for (int c = first; c <= last; ++c) row[width - c] = TOp::Apply(row[width - c], colour);
}

// The row of the destination that stands for clip row y (known to be inside).
uint32_t* RowOf(uint8_t* destination, int pitch, const CRectangle& clip, uint32_t flags, int y) {
    // For clip rows 0 to 99, row 0 has index 99 bottom-up and index 0 otherwise.
    const int index = (flags & kFillBottomUp) ? (clip.bottom - 1 - y) : (y - clip.top);
    return reinterpret_cast<uint32_t*>(destination + ptrdiff_t(index) * pitch);
}

// Both x1 and x2 are inclusive, whereas clip.right is exclusive. With clip columns 10 to 19, x1 =
// 5 and x2 = 12 become 0 to 2. A pair with x1 greater than x2 draws nothing, so callers must order
// them.
void Span(SpanWriter writer, uint8_t* destination, int pitch, const CRectangle& clip, uint32_t flags, int y, int x1,
          int x2, uint32_t colour, const CPosition& origin) {
    if (y < clip.top || y > clip.bottom - 1) return;
    const int first = std::max(x1 - clip.left, 0);
    const int last = std::min(x2, clip.right - 1) - clip.left;
    if (last < first) return;
    writer(RowOf(destination, pitch, clip, flags, y), first, last, colour, clip, origin);
}

}  // namespace

// Solid wins when both colour flags are set. With neither, the fill ignores the colour and halves
// the alpha already in the destination.
SpanWriter ChooseSpanWriter(uint32_t flags) {
    const bool mirrored = (flags & kFillMirrored) != 0;
    if (flags & kFillSolid) return mirrored ? WriteSpanMirrored<SSolid> : WriteSpan<SSolid>;
    if (flags & kFillTranslucent) return mirrored ? WriteSpanMirrored<STranslucent> : WriteSpan<STranslucent>;
    return mirrored ? WriteSpanMirrored<SHalveAlpha> : WriteSpan<SHalveAlpha>;
}

// The count of -1 makes both fills return false until points are set; m_pPoints itself is left as
// it was.
void CPolygon::Init() {
    m_pEdgeTable = nullptr;
    m_pActiveEdges = nullptr;
    m_nCount = -1;
    m_pfnSpanWriter = ChooseSpanWriter(kFillSolid);
}

void CPolygon::Set(const SFillPoint* points, int16_t count) {
    m_pPoints = points;
    m_nCount = count;
}

// A count above 32767 turns negative when narrowed, and the fills then refuse it.
void CPolygon::SetPoints(const SFillPoint* points, uint16_t count) {
    m_pPoints = points;
    m_nCount = int16_t(count);
}

bool CPolygon::FillSimple(uint8_t* destination, int pitch, const CRectangle& clip, uint32_t colour, uint32_t flags,
                          const CPosition& origin) {
    if (m_pPoints == nullptr || m_nCount < 3 || destination == nullptr) return false;
    m_pfnSpanWriter = ChooseSpanWriter(flags);
    const int count = m_nCount;
    // One slot per vertex is enough, as each vertex starts one side. The nothrow form turns a
    // failed allocation into a false result.
    std::unique_ptr<SEdge[]> storage(new (std::nothrow) SEdge[size_t(count)]);
    if (!storage) return false;

    // The edge table, sorted by start row, then by x; later sides go after equal ones.
    m_pEdgeTable = nullptr;
    m_pActiveEdges = nullptr;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        SFillPoint a = m_pPoints[i];
        SFillPoint b = m_pPoints[(i + 1) % count];
        // Horizontal sides add no crossing, and skipping them keeps dy above zero for the
        // divisions below.
        if (a.y == b.y) continue;
        if (b.y < a.y) std::swap(a, b);
        const int dy = b.y - a.y;
        const int dx = b.x - a.x;
        SEdge& e = storage[size_t(used++)];
        e.sign = dx < 0 ? -1 : 1;
        e.x = a.x;
        e.startRow = a.y;
        e.step = (std::abs(dx) / dy) * e.sign;
        // The side (0,0) to (3,2) has step 1, increment 1 and error -1, which gives x = 0, 2, 3 on
        // rows 0, 1, 2.
        e.error = 1 - dy;
        e.errorIncrement = std::abs(dx) % dy;
        e.errorDecrement = dy;
        e.remaining = dy;
        SEdge** link = &m_pEdgeTable;
        while (*link && ((*link)->startRow < e.startRow || ((*link)->startRow == e.startRow && (*link)->x <= e.x)))
            link = &(*link)->next;
        e.next = *link;
        *link = &e;
    }
    if (used == 0) return false;

    // Starting at the smallest start row and advancing by one means no table entry is missed, even
    // across rows without active edges.
    for (int y = m_pEdgeTable->startRow; m_pEdgeTable || m_pActiveEdges; ++y) {
        SEdge** insert = &m_pActiveEdges;
        while (m_pEdgeTable && m_pEdgeTable->startRow == y) {
            SEdge* e = m_pEdgeTable;
            m_pEdgeTable = e->next;
            while (*insert && (*insert)->x < e->x) insert = &(*insert)->next;
            e->next = *insert;
            *insert = e;
            // The table is ordered by x within a row, so the search for the next edge can resume
            // here.
            insert = &e->next;
        }
        // Even-odd rule: the first and second edges bound a span, then the third and fourth. This
        // needs the list sorted by x.
        for (SEdge* e = m_pActiveEdges; e && e->next; e = e->next->next)
            Span(m_pfnSpanWriter, destination, pitch, clip, flags, y, e->x, e->next->x, colour, origin);
        // Once nothing waits in the table, edges also draw their last row.
        const int end = m_pEdgeTable ? 0 : -1;
        for (SEdge** link = &m_pActiveEdges; *link;) {
            SEdge* e = *link;
            // A side from row 2 to row 5 starts at 3 and draws rows 2 to 4 while the table still
            // has entries; with the table empty it draws row 5 too.
            if (--e->remaining == end) {
                *link = e->next;
                // link stays put, since it already leads to the following edge.
                continue;
            }
            e->x += e->step;
            e->error += e->errorIncrement;
            if (e->error >= 0) {
                e->x += e->sign;
                e->error -= e->errorDecrement;
            }
            link = &e->next;
        }
        // Edges may have crossed while stepping. Few change places between rows, so swapping
        // neighbours until nothing moves is cheap.
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (SEdge** link = &m_pActiveEdges; *link && (*link)->next; link = &(*link)->next) {
                SEdge* a = *link;
                SEdge* b = a->next;
                if (b->x < a->x) {
                    a->next = b->next;
                    b->next = a;
                    *link = b;
                    swapped = true;
                }
            }
        }
    }
    // Both lists point into storage, which is freed on return.
    m_pEdgeTable = nullptr;
    m_pActiveEdges = nullptr;
    return true;
}

namespace {

// One side of the outline walked from the top vertex, one row at a time.
struct SChain {
    int direction;  // +1 forwards, -1 backwards
    int target;     // index of the vertex walked towards
    int x = 0;
    int sign = 1;
    int step = 0;
    int remainder = 0;
    int error = 0;
    int dy = 0;

    void Aim(const SFillPoint* points, int row) {
        const SFillPoint& t = points[target];
        const int dx = t.x - x;
        sign = dx < 0 ? -1 : 1;
        dy = t.y - row;
        // A target on this row gives no slope; zero steps avoid dividing by zero until Advance
        // moves on.
        if (dy > 0) {
            step = std::abs(dx) / dy;
            remainder = std::abs(dx) % dy;
            error = remainder - dy;
        } else {
            step = remainder = error = 0;
        }
    }
    // Takes the target's x and moves on past the vertices on the target's row.
    void Advance(const SFillPoint* points, int count) {
        const int row = points[target].y;
        x = points[target].x;
        // The bound ends the walk when the whole outline lies on one row.
        for (int guard = 0; guard < count; ++guard) {
            const int next = (target + direction + count) % count;
            if (points[next].y != row) {
                target = next;
                return;
            }
            target = next;
            x = points[target].x;
        }
    }
    // From (0,0) to (3,2) x runs 0, 1, 3: the strict comparison takes the extra pixel a row later
    // than FillSimple does.
    void Step() {
        x += sign * step;
        error += remainder;
        if (error > 0) {
            x += sign;
            error -= dy;
        }
    }
};

}  // namespace

bool CPolygon::FillTextured(uint8_t* destination, int pitch, const CRectangle& clip, uint32_t colour, uint32_t flags,
                            const CPosition& origin) {
    if (m_pPoints == nullptr || m_nCount < 3 || destination == nullptr) return false;
    m_pfnSpanWriter = ChooseSpanWriter(flags);
    const int count = m_nCount;
    const SFillPoint* p = m_pPoints;
    int top = 0, bottomRow = p[0].y;
    for (int i = 1; i < count; ++i) {
        if (p[i].y < p[top].y) top = i;
        bottomRow = std::max<int>(bottomRow, p[i].y);
    }
    // The chains leave the top vertex in opposite directions around the outline.
    SChain a{+1, (top + 1) % count}, b{-1, (top - 1 + count) % count};
    a.x = b.x = p[top].x;
    a.Aim(p, p[top].y);
    b.Aim(p, p[top].y);
    for (int y = p[top].y; y <= bottomRow; ++y) {
        if (y == p[a.target].y) {
            a.Advance(p, count);
            a.Aim(p, y);
        }
        if (y >= p[b.target].y) {
            b.Advance(p, count);
            b.Aim(p, y);
        }
        // On a flat bottom side each chain runs on to the far corner, so left and right can change
        // places; min and max restore the order.
        Span(m_pfnSpanWriter, destination, pitch, clip, flags, y, std::min(a.x, b.x), std::max(a.x, b.x), colour,
             origin);
        a.Step();
        b.Step();
    }
    return true;
}

// Counts where the outline crosses the vertical line through the point at a smaller y; an odd
// count means inside. For the square (0,0) to (4,4) and the point (2,1), the side at y = 0 counts
// and the one at y = 4 does not, giving 1.
bool PointInPolygon(const CPosition& point, const CPosition* points, int count) {
    if (points == nullptr || count <= 0) return false;
    const int64_t px = point.x, py = point.y;
    // Needs a.x different from b.x, which strictlyBetween ensures. The 64-bit operands keep the
    // product from wrapping at 32 bits.
    auto crossingBetween = [&](const CPosition& a, const CPosition& b) {
        return a.y + (px - a.x) * (int64_t(b.y) - a.y) / (int64_t(b.x) - a.x);
    };
    auto strictlyBetween = [&](int64_t v, int64_t e1, int64_t e2) { return (e1 < v && v < e2) || (e2 < v && v < e1); };
    if (count == 1) return points[0].x == px && points[0].y == py;
    if (count == 2) {
        const CPosition& a = points[0];
        const CPosition& b = points[1];
        if (a.x == px && a.y == py) return true;
        return strictlyBetween(px, a.x, b.x) && crossingBetween(a, b) == py;
    }
    int below = 0;
    for (int i = 0; i < count; ++i) {
        const CPosition& a = points[i];
        const CPosition& b = points[(i + 1) % count];
        const CPosition& prev = points[(i - 1 + count) % count];
        int64_t crossing;
        if (a.x == px) {
            // Where the outline only touches the line at this vertex, it does not cross it; the
            // vertex itself still lies on the outline.
            const bool bothLeft = b.x < px && prev.x < px;
            const bool bothRight = b.x > px && prev.x > px;
            if (bothLeft || bothRight) {
                if (a.y == py) return true;
                continue;
            }
            crossing = a.y;
        } else if (strictlyBetween(px, a.x, b.x)) {
            crossing = crossingBetween(a, b);
        } else {
            continue;
        }
        if (crossing == py) return true;
        if (crossing < py) ++below;
    }
    return (below & 1) != 0;
}

namespace {

// How often the sign of the steps changes along the closed outline, from the closing side on;
// zero steps do not count.
int DirectionChanges(const CPosition* points, int count, bool alongY) {
    // The last step is not compared with the first again, so an outline that goes down once and up
    // once gives 1 or 2, depending on its starting vertex. Hence the limit of 2 in
    // PolygonOrientation.
    int changes = 0, last = 0;
    for (int k = 0; k < count; ++k) {
        const int i = (k + count - 1) % count;  // the closing side last -> first comes first
        const CPosition& a = points[i];
        const CPosition& b = points[(i + 1) % count];
        const int64_t d = alongY ? int64_t(a.y) - b.y : int64_t(a.x) - b.x;
        const int sign = d > 0 ? 1 : (d < 0 ? -1 : 0);
        if (sign == 0) continue;
        if (last != 0 && sign != last) ++changes;
        last = sign;
    }
    return changes;
}

}  // namespace

void PolygonOrientation(const CPosition* points, int count, bool& bothMonotone, bool& yMonotone) {
    bothMonotone = yMonotone = true;
    // A triangle cannot turn more than twice along either axis.
    if (points == nullptr || count < 4) return;
    if (DirectionChanges(points, count, true) > 2) {
        bothMonotone = yMonotone = false;
        return;
    }
    bothMonotone = DirectionChanges(points, count, false) <= 2;
}

namespace {

double Degrees(int64_t x, int64_t y) { return std::atan2(double(y), double(x)) * (180.0 / 3.14159265358979323846); }

}  // namespace

bool VectorWithinAngle(const CPosition& vector, uint16_t angle, const CPosition& reference) {
    if (reference.x == 0 && reference.y == 0) return true;
    // Directions of 175 and -175 degrees differ by 350, which the loops bring to -10. The fraction
    // is cut off, so 45.9 still passes for an angle of 90.
    int d = int(Degrees(vector.x, vector.y) - Degrees(reference.x, reference.y));
    while (d < -180) d += 360;
    while (d >= 180) d -= 360;
    return std::abs(d) <= angle / 2;
}
