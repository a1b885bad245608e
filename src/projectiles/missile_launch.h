#pragma once

#include <cstdint>

#include "core/types/rectangle.h"

class CGameEntity;
class CGameSprite;

// What the launches of the cell and the travelling projectiles share.

// The creature an object is, or nullptr for every other kind and for none.
CGameSprite* CreatureOf(CGameEntity* object);

// A vertical distance stretched by 4/3, undoing the view's foreshortening.
constexpr int64_t StretchY(int64_t y) { return y * 4 / 3; }

// The squared distance with the vertical foreshortening undone (dy stretched by 4/3).
int64_t CorrectedDistance(const CPosition& a, const CPosition& b);

// The target's frame for the launch's height: its creature animation's first frame, else a 64 x 64
// frame with its origin at (32, 50).
void GetTargetFrame(CGameEntity* target, CRectangle& frame, CPosition& frameOrigin);

// Where a launch from the source starts: its aim point toward the target, except that a creature
// whose aim point stands within about a search-map cell of the aim starts at its own position.
CPosition GetLaunchStart(CGameEntity& source, int32_t sourceId, const CPosition& aim);

// The lifetime of a launch that arrives by distance: the arc's root in single precision, rounded
// to nearest, over the speed (at least 1), plus one tick.
int16_t TicksForArc(int32_t arcTotal, int16_t speed);
