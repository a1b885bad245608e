#pragma once

#include <cstdint>

// An integer point.
struct CPosition {
    int32_t x = 0;
    int32_t y = 0;

    bool EqualsXY(int32_t px, int32_t py) const { return x == px && y == py; }
    bool DiffersXY(int32_t px, int32_t py) const { return x != px || y != py; }
};

// An integer rectangle; right and bottom are exclusive for point tests.
struct CRectangle {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    void Shrink(int32_t dLeft, int32_t dTop, int32_t dRight, int32_t dBottom);
    void Grow(int32_t dLeft, int32_t dTop, int32_t dRight, int32_t dBottom);
    // Swaps the edges of each axis that is inside out.
    void Normalize();
    bool IsEmpty() const { return !(left < right && top < bottom); }
    bool PtInRect(int32_t x, int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
    // The overlap of a and b, or all zeros and false. a's right and bottom edges meet b when they
    // equal b's left and top, so a rectangle touching b from the left or above meets it with an
    // empty overlap, while b touching a from there does not: the answer depends on the order.
    bool IntersectRect(const CRectangle& a, const CRectangle& b);
};

int32_t MinInt(const int32_t& a, const int32_t& b);
int32_t MaxInt(const int32_t& a, const int32_t& b);
// The larger of the two axis distances.
int32_t ChebyshevDistance(const CPosition& p, const CPosition& q);
CRectangle RectFromPositionAndSize(int32_t x, int32_t y, int32_t width, int32_t height);
