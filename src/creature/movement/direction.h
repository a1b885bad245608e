#pragma once

#include <cstdint>

struct CPosition;

// The facing 0-15 from one point toward another (0 south, 4 west, 8 north, 12 east, clockwise on
// screen), chosen among 16 sectors by slope thresholds; 0 when the points are equal. The points
// are taken as given: callers that want the perspective of the ground scale y by 4/3 first.
int16_t GetDirection(const CPosition& from, const CPosition& to);
