#pragma once

struct CRectangle;

// Whether the two rectangles share an inner point; edges that only touch do not overlap.
bool RectanglesOverlap(const CRectangle& a, const CRectangle& b);
