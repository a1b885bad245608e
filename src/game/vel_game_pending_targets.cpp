// The targets a pending multi-target order collects from the world view.
#include "core/types/object_base.h"
#include "core/types/rectangle.h"
#include "game/vel_game.h"

namespace {

struct CPendingTargetPoint : CObjectBase {
    explicit CPendingTargetPoint(const CPosition& point) : m_point(point) {}
    CPosition m_point;
};

}  // namespace

bool CVelGame::AddPendingActionPoint(int32_t x, int32_t y) {
    m_lstPendingTargetPoints.AddTail(new CPendingTargetPoint(CPosition{x, y}));
    if (m_nPendingTargetsWanted > 0) --m_nPendingTargetsWanted;
    return m_nPendingTargetsWanted <= 0;
}

bool CVelGame::AddPendingActionTarget(int32_t id) {
    m_lstPendingTargets.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    if (m_nPendingTargetsWanted > 0) --m_nPendingTargetsWanted;
    return m_nPendingTargetsWanted <= 0;
}
