/*
 * Geometry and timing helpers that turn a launch's source, target and aim point into a start, a
 * frame, a squared distance and a lifetime. CorrectedDistance yields the squared length whose root
 * TicksForArc divides by the speed. They keep no state of their own, and a target that is missing
 * or no creature gets the fixed default frame.
 */
#include "projectiles/missile_launch.h"

#include <algorithm>
#include <cmath>

#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "projectiles/missile.h"
#include "world/paths/path_grid.h"

namespace {

// Launches from a creature that would start this near the aim point (squared search-map cells)
// start at the creature's own position instead.
constexpr int64_t kCloseStartCells = 2;
// The frame of a target without a creature's animation.
constexpr CRectangle kDefaultFrame{0, 0, 64, 64};
constexpr CPosition kDefaultFrameOrigin{32, 50};

}  // namespace

CGameSprite* CreatureOf(CGameEntity* object) {
    return object != nullptr && object->GetObjectType() == ObjectKind::kCreature ? static_cast<CGameSprite*>(object)
                                                                                 : nullptr;
}

int64_t CorrectedDistance(const CPosition& a, const CPosition& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    // Stretching dy by 4/3 puts 16/9 on its square: dx 3 and dy 3 give 9 + 16 = 25, a distance of
    // 5.
    return dx * dx + 16 * dy * dy / 9;
}

void GetTargetFrame(CGameEntity* target, CRectangle& frame, CPosition& frameOrigin) {
    frame = kDefaultFrame;
    frameOrigin = kDefaultFrameOrigin;
    if (CGameSprite* creature = CreatureOf(target); creature && creature->m_animation.m_pAnimation)
        creature->m_animation.m_pAnimation->GetFrameExtent(frame, frameOrigin, 0);
}

CPosition GetLaunchStart(CGameEntity& source, int32_t sourceId, const CPosition& aim) {
    CPosition start = source.m_pos;
    GetObjectPositionById(sourceId, start, true);
    if (CreatureOf(&source) != nullptr) {
        const CPosition a = CPathGrid::CellOfPoint(start), b = CPathGrid::CellOfPoint(aim);
        const int64_t cx = int64_t(a.x) - b.x, cy = int64_t(a.y) - b.y;
        // A limit of 2 covers the same cell and its eight neighbours; two cells straight away
        // already gives 4.
        if (cx * cx + cy * cy <= kCloseStartCells) start = source.m_pos;
    }
    return start;
}

int16_t TicksForArc(int32_t arcTotal, int16_t speed) {
    const int32_t distance = int32_t(std::sqrt(float(arcTotal)) + 0.5f);
    // An arc of 10000 at speed 15 gives 100 / 15 = 6, plus 1, so 7 ticks.
    return int16_t(distance / std::max<int32_t>(speed, 1) + 1);
}
