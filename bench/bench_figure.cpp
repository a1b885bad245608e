/*
 * Draws one synthetic figure, two filled circles in a palette image, for use as a creature's look.
 * LoadBenchFigure encodes the picture as a cell animation and attaches it to a shared cell, which
 * the figure class measures and draws, so loading must come before any extent or render call. The
 * same picture can also be had as plain 32-bit pixels, without the cell.
 */
#include "bench_figure.h"

#include <cstdlib>
#include <cstring>

#include "resources/catalog/resource_catalog.h"
#include "world/view/velmora.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace {

CCellAnimation g_animation;
CCellImage g_cell;

std::vector<uint8_t> FigurePixels() {
    // Index 0 marks the pixels neither circle covers; BenchFigurePixels leaves those at zero
    // alpha.
    std::vector<uint8_t> pixels(size_t(kFigureWidth) * kFigureHeight, 0);
    FillCircle(pixels, kFigureWidth, kFigureHeight, kFigureWidth / 2, kFigureHeight - 24, 16, 120);
    FillCircle(pixels, kFigureWidth, kFigureHeight, kFigureWidth / 2, 12, 9, 200);
    return pixels;
}

}  // namespace

bool LoadBenchFigure() {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    CCellFrameSource f;
    f.m_nWidth = kFigureWidth;
    f.m_nHeight = kFigureHeight;
    f.m_nCenterX = kFigureWidth / 2;
    f.m_nCenterY = kFigureHeight - 4;
    f.m_pixels = FigurePixels();
    s.m_frames.push_back(f);
    s.m_cycles.push_back({0});
    const std::vector<uint8_t> bytes = WriteCellAnimation(s);
    // The encoded bytes live in a local vector that dies on return, so the resource is given a
    // heap copy.
    void* copy = std::malloc(bytes.size());
    if (copy == nullptr) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    dimmSetResourceData(&g_animation, copy, int(bytes.size()), false, false);
    // The cell is attached only after Demand succeeds, so a failed load leaves it untouched.
    if (!g_animation.Demand()) return false;
    g_cell.m_animation.Attach(&g_animation);
    return true;
}

CCellImage& BenchFigureCell() { return g_cell; }

std::vector<uint32_t> BenchFigurePixels() {
    const std::vector<uint8_t> palette = MakeRampPalette();
    const std::vector<uint8_t> indexes = FigurePixels();
    std::vector<uint32_t> out(indexes.size(), 0);
    for (size_t i = 0; i < indexes.size(); ++i) {
        const uint8_t index = indexes[i];
        if (index == 0) continue;
        // The palette runs blue, green, red, unused; the texture wants red first, opaque.
        const uint8_t* c = &palette[size_t(index) * 4];
        // A palette entry of 10, 20, 30 becomes 0xFF0A141E.
        out[i] = uint32_t(c[2]) | uint32_t(c[1]) << 8 | uint32_t(c[0]) << 16 | 0xFF000000u;
    }
    return out;
}

void ReleaseBenchFigure() { g_cell.m_animation.Release(); }

CBenchFigure::CBenchFigure(uint8_t moveScale) {
    m_nCurrentMoveScale = m_nMoveScale = moveScale;
    m_nPersonalSpace = 1;
}

int32_t CBenchFigure::GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) {
    return GetFrameExtentOf(g_cell, rect, centre);
}

void CBenchFigure::GetBoundingRect(CRectangle& rect, const CPosition& p, const CPosition& c, int32_t h, int32_t w,
                                   int32_t hh) {
    // With p (100, 200), c (10, 40), h 5, w 20 and hh 44 the rectangle is 90, 155, 110, 199.
    rect = CRectangle{p.x - c.x, p.y - c.y - h, p.x - c.x + w, p.y - c.y - h + hh};
}

void CBenchFigure::Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point,
                          const CPosition& centre, uint32_t flags, uint32_t tint, const CRectangle&, int32_t, int32_t,
                          int32_t height, int32_t translucency) {
    // The same combined flags must reach every call of the draw below.
    const uint32_t f = flags | (translucency != 0 ? 0x82u : 0x1u);
    if (!view->BeginCellDraw(frame, f, point, centre) || !view->SetDrawClip(frame, f)) return;
    g_cell.SetTintColor(tint);
    view->DrawCell(g_cell, centre.x, centre.y, f, translucency);
    view->EndCellDraw(f, nullptr, CPosition{});
    view->DrawImageMirrored(frame, point.x, point.y - height, centre.x, centre.y, f, frame);
}
