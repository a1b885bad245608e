#pragma once

#include <cstdint>

#include "projectiles/missile_bam.h"

struct CProjectileFile;

// Beams drawn from the caster's hands to the target instead of flying: the frame repeated along
// the line, the caster turned to face the target, both followed while the beam lasts.

// The class a BAM projectile resource with extended flag 0x4000 builds: for 110 ticks, every third
// tick it hits the target and every object in a band along the beam, each at most once in 60 ticks;
// the effects reach the objects only as copies, through these hits.
class CMissileBeam : public CMissileBam {
public:
    static constexpr int kMaxHits = 64;
    static constexpr int16_t kLifetime = 110;

    explicit CMissileBeam(const CProjectileFile& record);

    // 3
    void AIUpdate() override;
    // 18: the frame's copies along the line.
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // 26: the BAM launch; the target becomes the main target.
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;
    // 29: the effects reach objects only through the hits.
    void DeliverEffects() override {}
    // 48: every object in the band from the beam to its destination that is not hit yet, nor the
    // caster, is hit and recorded.
    virtual void Sweep();
    // 49: copies of the carried effects to the scripted object of the id while the caster is
    // there; effects aimed at the caster only to the main target (or with extended flag
    // 0x80000000).
    virtual void HitObject(int32_t id, bool main);

    // The band's half-width offset (ox, oy) across a beam of the direction; the band runs from
    // -offset to +offset.
    static CPosition BandOffset(int direction);

    // ---- members, in the order of the design ----
    uint8_t m_nSegments = 0;
    int32_t m_nHeightDelta = 0;
    int32_t m_aHitIds[kMaxHits] = {};
    int32_t m_nHitCount = 0;
    int32_t m_nTick = 0;
    int32_t m_nHitInterval = 3;
    int32_t m_nHitListReset = 60;
    int32_t m_nMainTargetId = -1;

private:
    bool IsHit(int32_t id) const;
};

// The ray: a beam drawn with the brightening blend for 30 ticks; the target has the effects the
// moment it starts.
class CMissileRay : public CMissileBam {
public:
    static constexpr uint8_t kLifetime = 30;

    explicit CMissileRay(const CResourceName& animation);
    ~CMissileRay() override;

    // 3
    void AIUpdate() override;
    // 18
    void Render(CGameArea* area, CDisplayMode* surface) override;
    // 26: the BAM launch, then the delivery.
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;

    // ---- members, in the order of the design ----
    uint8_t m_nTicksToLive = kLifetime;
    uint8_t m_nSegments = 0;
    int32_t m_nHeightDelta = 0;
    uint8_t m_bBrighten = 1;
};
