/*
 * Runs a visual effect as a single area object that steps toward a point or a target object until
 * it ends. PlayVisualEffect checks that the resource exists, creates the object, places it and
 * sets its speed; from then on AIUpdate drives it, refreshing the target, calling Move and testing
 * the reasons to end. Positions are kept twice, in whole pixels and in 10-bit fixed point with y
 * stretched by 4/3, and Place and Move keep the two in step.
 */
#include "world/objects/vef_object.h"

#include <cmath>
#include <cstdlib>

#include "core/app/vastel_hollin.h"
#include "core/types/text_string.h"
#include "creature/movement/direction.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "world/area/game_area.h"

namespace {

constexpr int kVefType = 1020;
constexpr int kVvcType = 1019;
constexpr int kAnimationType = 1000;

// 1000 x the cosine and sine of d x 22.5 degrees, rounded.
constexpr int kCos[16] = {1000, 924, 707, 383, 0, -383, -707, -924, -1000, -924, -707, -383, 0, 383, 707, 924};
constexpr int kSin[16] = {0, 383, 707, 924, 1000, 924, 707, 383, 0, -383, -707, -924, -1000, -924, -707, -383};

// A y of 30 becomes 40; widening to 64 bits first keeps the multiplication from overflowing.
int64_t Stretch(int32_t y) { return int64_t(y) * 4 / 3; }

// The direction between two points on the stretched ground, the current one when they are equal.
int16_t DirectionBetween(const CPosition& from, const CPosition& to, int16_t current) {
    if (from.x == to.x && from.y == to.y) return current;
    return GetDirection(CPosition{from.x, int32_t(Stretch(from.y))}, CPosition{to.x, int32_t(Stretch(to.y))});
}

// Moves the value toward 0 without crossing it: 10 with a decay of 3 goes 7, 4, 1, 0.
int32_t Decay(int32_t value, int32_t decay) {
    if (std::abs(value) <= decay) return 0;
    return value > 0 ? value - decay : value + decay;
}

}  // namespace

CVEFObject::CVEFObject() : CGameEntity(ObjectKind::kPlain) { m_updateMask = 0; }

CVEFObject::~CVEFObject() { CGameEntity::RemoveFromArea(); }

bool CVEFObject::Place(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) {
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return false;
    }
    if (!AddToArea(area, point, height, layer)) {
        // The object holds an id by now, so it goes through RemoveAndDelete and not a plain delete
        // as above.
        RemoveAndDelete();
        return false;
    }
    m_nFixedX = int32_t(int64_t(point.x) << 10);
    m_nFixedY = int32_t(Stretch(point.y) << 10);
    m_ptPrevious = point;
    return true;
}

void CVEFObject::Move(const CPosition& target) {
    m_nDirection = DirectionBetween(m_pos, target, m_nDirection);
    const int64_t dx = int64_t(target.x) - m_pos.x, dy = Stretch(target.y) - Stretch(m_pos.y);
    // Speed 5 gives a reach of 6, so a target 6 pixels to the side causes no step. Speed -1 gives
    // 0, so the jump below is left out only when the object is already there.
    const int64_t reach = int64_t(m_nSpeed) + 1;
    if (dx * dx + dy * dy * 16 / 9 <= reach * reach) return;
    const int d = m_nDirection & 15;
    // Turns the drift by the direction: at direction 4 the cosine is 0 and the sine 1000, so drift
    // (x, y) becomes (-y, x).
    const int64_t rx = (int64_t(kCos[d]) * m_nDriftX - int64_t(kSin[d]) * m_nDriftY) / 1000;
    const int64_t ry = (int64_t(kSin[d]) * m_nDriftX + int64_t(kCos[d]) * m_nDriftY) / 1000;
    if (m_nSpeed == -1) {
        m_pos = target;
        m_nFixedX = int32_t(int64_t(target.x) << 10);
        m_nFixedY = int32_t(Stretch(target.y) << 10);
        m_nVelocityX = m_nVelocityY = 0;
        return;
    }
    const int64_t length = std::llround(std::sqrt(double(dx * dx + dy * dy)));
    if (length == 0) {
        m_nVelocityX = m_nVelocityY = 1;
    } else {
        // With dx 30, stretched dy 40 and speed 10 the length is 50, which gives 6144 and 8192, or
        // 6 and 8 pixels in fixed point, before the drift is added.
        m_nVelocityX = int32_t((dx << 10) * m_nSpeed / length + rx);
        m_nVelocityY = int32_t((dy << 10) * m_nSpeed / length + ry);
    }
    m_nFixedX += m_nVelocityX;
    m_nFixedY += m_nVelocityY;
    m_nDriftX = Decay(m_nDriftX, m_nDriftDecay);
    m_nDriftY = Decay(m_nDriftY, m_nDriftDecay);
    // Takes the stretch out again: a fixed y of 40960 is 40 stretched pixels and 30 on the map.
    m_pos = CPosition{m_nFixedX >> 10, int32_t((int64_t(m_nFixedY) * 3 / 4) >> 10)};
}

void CVEFObject::AIUpdate() {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game != nullptr && game->m_nTimeStopTicks != 0 && game->m_nTimeStopActorId != m_id) return;
    CPosition target = m_ptTarget;
    CGameEntity* object = m_nTargetId != -1 ? FindObjectById(m_nTargetId) : nullptr;
    // The position is stored as well, so an effect that outlives its target heads for the last
    // place it was seen.
    if (object != nullptr && m_bFollow) target = m_ptTarget = object->m_pos;
    if ((m_dwFlags & kEndsWithTarget) && object == nullptr) {
        RemoveAndDelete();
        return;
    }
    Move(target);
    ++m_nTicks;
    m_ptPrevious = m_pos;
    // A duration of 0 or less sets no limit; with 10 the object ends on its 11th tick.
    if (m_nDuration > 0 && m_nTicks > m_nDuration) {
        RemoveAndDelete();
        return;
    }
    if (m_lActiveCells.IsEmpty() && m_lPending.IsEmpty() && !(m_dwFlags & kPersistent)) RemoveAndDelete();
}

bool CVEFObject::PermitsSaving(int32_t& refusalText, bool, bool) {
    refusalText = kSavingRefusedText;
    return true;
}

bool CVEFObject::PassTime(int32_t) {
    if (m_dwFlags & kPersistent) return true;
    RemoveAndDelete();
    return false;
}

int32_t PlayVisualEffect(const CTextString& name, CGameArea* area, const CPosition& point, int32_t targetId,
                         const CPosition& targetPoint, int32_t height, bool attach, int32_t speed) {
    CTextString upper = name;
    upper.MakeUpper();
    const char* text = upper.c_str();
    if (upper.IsEmpty() || !(dimmResourceExists(text, kVefType) || dimmResourceExists(text, kVvcType) ||
                             dimmResourceExists(text, kAnimationType)))
        return -1;
    auto* effect = new CVEFObject();
    effect->m_nTargetId = targetId;
    effect->m_ptTarget = targetPoint.x == -1 && targetPoint.y == -1 ? point : targetPoint;
    // A failed Place has already disposed of the object, so it must not be touched here.
    if (!effect->Place(area, point, height, 0)) return -1;
    // Without a target id the flag would make the first tick end the effect, so attach is ignored
    // then.
    if (attach && targetId != -1) {
        effect->m_dwFlags |= CVEFObject::kEndsWithTarget;
        effect->m_bFollow = 1;
    }
    effect->m_nSpeed = speed;
    return effect->m_id;
}
