#pragma once

#include <cstdint>
#include <vector>

#include "world/objects/game_entity.h"

// One point particle in 22.10 fixed point: x and y on the ground (y stretched by 4/3), z the height.
struct CParticle {
    // What Update reports.
    static constexpr int kMoving = 0;
    static constexpr int kLanded = 1;
    static constexpr int kEnded = 2;

    CParticle() = default;
    CParticle(int32_t px, int32_t py, int32_t pz, int32_t pvx, int32_t pvy, int32_t pvz, uint32_t pcolour, uint16_t ptrail,
              int32_t pgravity, uint16_t pkind)
        : trail(ptrail), colour(pcolour), kind(pkind), x(px), y(py), z(pz), vx(pvx), vy(pvy), vz(pvz), gravity(pgravity) {}

    // One move: sinking at a constant rate (kind bit 0) or falling under gravity; a particle on the
    // ground lies there for its trail's ticks.
    int Update();
    // Into the clip rectangle, the screen point being (x >> 10, ((3y >> 2) - z) >> 10) - origin:
    // mode 0 one line from the last position to this one, modes 1 and 2 this point and the trail's
    // earlier ones; other modes draw nothing.
    void Render(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, int mode) const;

    uint16_t age = 0;
    uint16_t trail = 0;
    uint16_t delay = 0;
    uint32_t colour = 0;
    uint16_t kind = 0;
    int32_t lifetime = 0x7FFFFFFF;
    uint8_t noSplash = 0;
    int32_t x = 0, y = 0, z = 0;
    int32_t vx = 0, vy = 0, vz = 0;
    int32_t gravity = 1024;
};

// A sparkle cloud: particles of the colours of a "SPRKLCLR" row falling from a height, optionally
// renewed in bursts (flag 0x2) or sprayed toward a target point (flag 0x4). It ends when its last
// particle reaches the ground.
class CGameParticles : public CGameEntity {
public:
    static constexpr uint16_t kFlagBursts = 0x2;
    static constexpr uint16_t kFlagToward = 0x4;
    static constexpr int kColours = 5;

    CGameParticles(int colourKind, uint16_t flags, uint16_t burstLimit, int perBurst, uint16_t speed, uint16_t width,
                   uint16_t height);
    ~CGameParticles() override;

    // 2: takes an id and joins the area, then makes the first particles; when the id table refuses
    // it the object deletes itself and answers false.
    bool AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) override;
    // 3
    void AIUpdate() override;
    // 17: the cloud ends when it leaves its area.
    void RemoveFromArea() override { RemoveAndDelete(); }
    // The directional spray of flag 0x4: three fans toward the target point.
    void EmitToward();

    std::vector<CParticle> m_particles;
    uint32_t m_colours[kColours] = {};
    // 99, 85, 75 and 55 percent of the placement height, in pixels.
    uint8_t m_bands[4] = {};
    CRectangle m_bounds;
    uint16_t m_flags;
    uint16_t m_nBursts = 0;
    uint16_t m_nBurstLimit;
    CPosition m_target;
    int m_nPerBurst;
    int32_t m_nStartGravity = 50;
    uint16_t m_nSpeed;
    uint16_t m_nWidth;
    uint16_t m_nHeight;

private:
    // A particle of a burst or of the first fall: falling (kind 1) from the object's height.
    void AddFallingParticle(int32_t x, int32_t y, int32_t vx, uint32_t colour, int32_t gravity);
};
