#pragma once

#include <cstdint>

struct CPosition;
struct CRectangle;

// A polygon corner as the fills take it (the engine's coordinates are non-negative).
struct SFillPoint {
    uint16_t x = 0;
    uint16_t y = 0;
};

// Fill flags: which span writer, and the row order of the destination.
constexpr uint32_t kFillSolid = 0x1;
constexpr uint32_t kFillMirrored = 0x4;
constexpr uint32_t kFillBottomUp = 0x8;
constexpr uint32_t kFillTranslucent = 0x10;

// Writes pixels first..last (inclusive, counted from the clip rectangle's left column) of one row;
// row points at the pixel of that left column. origin is the caller's, handed through.
using SpanWriter = void (*)(uint32_t* row, int first, int last, uint32_t colour, const CRectangle& clip,
                            const CPosition& origin);

// The span writer the fill flags choose.
SpanWriter ChooseSpanWriter(uint32_t flags);

// A polygon filled in software into 32-bit pixels by scanlines with integer edge stepping.
//
// The destination's first pixel is the clip rectangle's top-left corner (its bottom-left with
// kFillBottomUp), rows pitch bytes apart; the clip rectangle's right and bottom edges are
// exclusive, so the buffer must hold (right - left) x (bottom - top) pixels.
class CPolygon {
public:
    struct SEdge;

    CPolygon() { Init(); }

    void Init();
    void Set(const SFillPoint* points, int16_t count);
    void SetPoints(const SFillPoint* points, uint16_t count);

    // Even-odd fill of any polygon; false for fewer than 3 points, when the edge storage cannot be
    // had, or when every side is horizontal.
    bool FillSimple(uint8_t* destination, int pitch, const CRectangle& clip, uint32_t colour, uint32_t flags,
                    const CPosition& origin);
    // One span per row between two chains walked from the top vertex: for polygons monotone in y.
    // False for fewer than 3 points.
    bool FillTextured(uint8_t* destination, int pitch, const CRectangle& clip, uint32_t colour, uint32_t flags,
                      const CPosition& origin);

    const SFillPoint* m_pPoints = nullptr;
    int16_t m_nCount = -1;
    SEdge* m_pEdgeTable = nullptr;
    SEdge* m_pActiveEdges = nullptr;
    SpanWriter m_pfnSpanWriter = nullptr;
};

// Whether the point lies inside the polygon or on its outline.
bool PointInPolygon(const CPosition& point, const CPosition* points, int count);
// Whether the outline changes its direction in y at most twice (y-monotone), and when it does,
// whether it does so in x too.
void PolygonOrientation(const CPosition* points, int count, bool& bothMonotone, bool& yMonotone);
// Whether the direction of vector lies within angle degrees (centred) of reference's; always true
// for a zero reference.
bool VectorWithinAngle(const CPosition& vector, uint16_t angle, const CPosition& reference);
