#pragma once

#include "projectiles/missile.h"

// The projectile that never flies: its launch delivers the carried effects to the target at once
// and deletes it. Number 1 is this projectile, and so is every number without a projectile
// resource, so that an ability whose projectile is not listed still reaches what it is aimed at.
class CMissileInstant : public CMissile {
public:
    // 26: never placed in the area nor given an id; the object is gone when it returns.
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;
};
