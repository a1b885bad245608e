#pragma once

#include <cstdint>
#include <vector>

#include "animation/creature_animation.h"
#include "media/image/cell_image.h"
#include "resources/image/cell_animation.h"

// The standing figure the creature benchmarks draw: one generated cell (a body ellipse and a head
// over a transparent background), drawn as the animation types draw their cells.
constexpr int kFigureWidth = 40, kFigureHeight = 64;

// The figure's cell animation resource, made once; false when it cannot be decoded.
bool LoadBenchFigure();
CCellImage& BenchFigureCell();
// The figure's pixels as 32-bit colours, row by row (transparent where the cell is).
std::vector<uint32_t> BenchFigurePixels();
void ReleaseBenchFigure();

class CBenchFigure : public CCreatureAnimation {
public:
    explicit CBenchFigure(uint8_t moveScale = 0);
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) override;
    void GetBoundingRect(CRectangle& rect, const CPosition& p, const CPosition& c, int32_t h, int32_t w,
                         int32_t hh) override;
    void Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point, const CPosition& centre,
                uint32_t flags, uint32_t tint, const CRectangle&, int32_t, int32_t, int32_t height,
                int32_t translucency) override;
    uint8_t GetCurrentMoveScale() override { return m_nCurrentMoveScale; }
};
