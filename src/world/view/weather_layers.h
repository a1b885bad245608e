#pragma once

#include <cstdint>
#include <vector>

#include "core/types/rectangle.h"
#include "world/objects/visuals/game_particles.h"

class CDisplayMode;

// The weather's falling particles over the view, in world coordinates (y stretched by 4/3, fixed
// point). Both sets keep 250 of them and draw the first "density" ones.
class CRainSet {
public:
    static constexpr int kDrops = 250;

    // The drops spread over the view at origin with its size, each 0-99 pixels high.
    void Create(const CPosition& origin, const CRectangle& view);
    // One frame: the drops follow a moved view (those that fall out of it come in on the other
    // side); with moving they fall, and a drop that has ended starts again high over the view.
    void Update(const CRectangle& view, bool moving);
    // The first density drops as lines of the colour.
    void Draw(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, uint32_t colour) const;
    void Free() { m_drops.clear(); }

    std::vector<CParticle> m_drops;
    int32_t m_nDensity = 0;
    CRectangle m_rLastView;
    int32_t m_nDropCount = kDrops;
};

class CSnowSet {
public:
    static constexpr int kFlakes = 250;
    // Flakes sink by this much a tick.
    static constexpr int32_t kSinkRate = 500;
    static constexpr int kGroundFrames = 30;

    struct SFlake {
        CParticle particle;
        // The sideways speed a sway swings back to.
        int32_t drift = 0;
        int period = 5;
        int counter = 0;
        int ground = kGroundFrames;
    };

    void Create(const CPosition& origin, const CRectangle& view);
    // One frame: the view wrap of the rain; a flake on the ground lies there 30 frames, then
    // starts again over the view; every sway period its sideways speed swings to 0 and back.
    void Update(const CRectangle& view, bool moving);
    // The first density flakes as points, the colour scaled by 230 / 256.
    void Draw(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, uint32_t colour) const;
    void Free() { m_flakes.clear(); }

    std::vector<SFlake> m_flakes;
    int32_t m_nDensity = 0;
    CRectangle m_rLastView;
};
