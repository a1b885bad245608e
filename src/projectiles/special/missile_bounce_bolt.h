#pragma once

#include <cstdint>

#include "projectiles/missile_bam.h"
#include "script/object_specifier.h"

// The bouncing bolts: a series of bolts, the first at the target and, each time a bolt has struck
// and a pause has passed, the next at the object nearest the one struck last, until the series is
// used up or nobody suitable is left. The controller is invisible and never delivers its own
// effects; each bolt is a projectile of the factory carrying copies of them.
class CMissileBounceBolt : public CMissileBam {
public:
    // How far a bolt leaps: 14 cells of 32 pixels.
    static constexpr int32_t kLeapRange = 14 * 32;

    CMissileBounceBolt(uint16_t childNumber, const CResourceName& visual, int16_t count, uint16_t pause,
                       int32_t keepSource, const CObjectSpecifier& filter);
    ~CMissileBounceBolt() override;

    // 3: waits for the bolt in flight, then the pause, then sends the next or ends.
    void AIUpdate() override;
    // 18: nothing to see of the controller.
    void Render(CGameArea*, CDisplayMode*) override {}
    // 26: the first bolt out.
    void Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                int32_t height, int32_t extra) override;
    // 30: the bolt in flight has struck.
    void OnChildArrived() override { m_bBoltArrived = 1; }
    // 39, 40: the objects a bolt may leap to.
    void GetTargetSpecifier(CObjectSpecifier& out) const override { out = m_filter; }
    void SetTargetSpecifier(const CObjectSpecifier& specifier) override { m_filter = specifier; }

    // ---- members, in the order of the design ----
    int16_t m_nRemaining = 0;
    uint16_t m_nPause = 0;
    int32_t m_bKeepSource = 0;
    uint16_t m_nChildNumber = 0;
    std::unique_ptr<CMissile> m_pNextBolt;
    int32_t m_bBoltArrived = 0;
    CObjectSpecifier m_filter;
    int32_t m_nBoltHeight = 0;
    int32_t m_nBoltExtra = 0;
    int32_t m_bNeedSight = 0;
    uint16_t m_nWait = 0;
    // The bolt in flight: once it has gone without striking, nothing will tell the controller.
    int32_t m_nBoltId = -1;

private:
    // The next bolt, loaded with copies of the carried effects and launched; the one after it
    // made in advance.
    void SendBolt(int32_t sourceId, int32_t targetId, int32_t x, int32_t y);
    // Whether the bolt in flight ended without striking (its id gone, no notice).
    bool BoltLost() const;
    // The series is over: the parent told, the controller gone.
    void End();
};
