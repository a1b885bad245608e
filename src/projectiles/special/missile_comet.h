#pragma once

#include <cstdint>

#include "projectiles/missile_bam.h"
#include "script/object_specifier.h"

// The falling comet: its animation dropped from the top of the view straight onto the target,
// following the target while it falls; landed, it arrives like any BAM projectile. It holds a
// landing burst too (copies of its effects to everybody around the point of impact, and two
// visual effects there), which nothing switches on: m_bBurst starts 0.
class CMissileComet : public CMissileBam {
public:
    explicit CMissileComet(const CResourceName& animation);
    ~CMissileComet() override;

    // 3: one speed step down a tick onto the target's current position, then the landing.
    void AIUpdate() override;
    // 26: placed the view's height above the impact point.
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;

    // ---- members, in the order of the design ----
    int32_t m_bSlanted = 0;
    int32_t m_nSlantStep = 0;
    int32_t m_bBurst = 0;
    uint16_t m_nBurstRadius = 0;
    CObjectSpecifier m_burstSpec;

private:
    // Copies of the carried effects to every scripted object within the burst's radius, each on a
    // plain projectile of its own, then the burst's two visual effects.
    void Burst();
};
