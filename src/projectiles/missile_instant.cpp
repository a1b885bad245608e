#include "projectiles/missile_instant.h"

void CMissileInstant::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                             int32_t, int32_t) {
    m_pArea = area;
    m_nSourceId = sourceId;
    m_nTargetId = targetId;
    SetPosition(targetX, targetY);
    m_nParentId = -1;
    // The arrival leaves the area and gives up an id it never had; the delete is this launch's.
    Arrive();
    delete this;
}
