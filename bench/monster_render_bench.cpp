// A screenful of new-style monsters, each with a glow and a weapon layer, drawn by their own render
// through an area's view, against drawing the same three cells at the same points as plain cell
// draws (one composition each), in one run on the offscreen driver. The two alternate, five times
// each; the ratio of their best times is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_monster.h"
#include "bench_gl.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "time_reporter.h"
#include "world/view/velmora.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace {

// All monsters share the three cells in g_cells, which MakeCells builds in memory, so the two
// benchmarks differ in drawing code and not in pictures. Setup attaches the cells and gives the
// monsters all 16 directions in turn. BM_MonsterRender goes through the monster's own Render,
// while BM_PlainCells takes the same current images and drives the view directly. main registers
// the two in alternation and compares the best time of each.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kColumns = 20, kRows = 13;
constexpr int kMonsters = kColumns * kRows;
constexpr int kCell = 44;

SDL_Window* g_window = nullptr;
CDisplayMode g_display;
CVelmora g_view;
// Body, glow and weapon: two groups of nine cycles, one frame each.
CCellAnimation g_cells[3];
std::vector<std::unique_ptr<CAnimationMonster>> g_monsters;

// The point is where the cell's centre goes. Monster 259 stands at 30 + 19 * 50 = 980 and 60 + 12
// * 56 = 732, still inside the window; the steps exceed the 44-pixel cell, so unmirrored
// neighbours stay apart.
CPosition PointOf(int i) { return CPosition{30 + (i % kColumns) * 50, 60 + (i / kColumns) * 56}; }

bool MakeCells(CCellAnimation& animation, int radius, uint8_t index, int cy) {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    for (int c = 0; c < 18; ++c) {
        CCellFrameSource f;
        f.m_nWidth = kCell;
        f.m_nHeight = kCell;
        f.m_nCenterX = kCell / 2;
        f.m_nCenterY = kCell - 4;
        f.m_pixels.assign(size_t(kCell) * kCell, 0);
        // The disc moves with the facing, from x = 18 for c = 0 to x = 26 for c = 8, and starts
        // over at c = 9 for the second group.
        FillCircle(f.m_pixels, kCell, kCell, kCell / 2 + (c % 9) - 4, cy, radius, index);
        // The frame's index is taken before the frame is pushed, so cycle c holds just frame c;
        // swapping the two pushes would be off by one.
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    const std::vector<uint8_t> bytes = WriteCellAnimation(s);
    // The resource needs its data after bytes is gone, so it gets a heap copy, which this function
    // does not free once handed over.
    void* copy = std::malloc(bytes.size());
    if (copy == nullptr) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    dimmSetResourceData(&animation, copy, int(bytes.size()), false, false);
    return animation.Demand() != nullptr;
}

bool Setup() {
    g_window = OpenBenchWindow("monster bench", kWidth, kHeight);
    if (g_window == nullptr) return false;
    if (!MakeCells(g_cells[0], 16, 120, 24) || !MakeCells(g_cells[1], 12, 200, 22) || !MakeCells(g_cells[2], 6, 60, 14))
        return false;
    g_view.m_pSurface = &g_display;
    g_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    for (int i = 0; i < kMonsters; ++i) {
        auto m = std::make_unique<CAnimationMonster>(uint16_t(0x7F50), nullptr, uint16_t(i % 16));
        m->m_bodyImageG1.m_animation.Attach(&g_cells[0]);
        m->m_bGlow = 1;
        m->m_glowImageG1.m_animation.Attach(&g_cells[1]);
        // These pointers lead into the monster itself, so it must not change its address. Holding
        // each one by unique_ptr ensures that: when the vector grows, only the owning pointers
        // move.
        m->m_pCurrentGlowImage = m->m_pSequenceGlowImage = &m->m_glowImageG1;
        m->m_weaponImageG1.m_animation.Attach(&g_cells[2]);
        m->m_pCurrentWeaponImage = m->m_pSequenceWeaponImage = &m->m_weaponImageG1;
        // The constructor got the same direction before the cells were attached; this call comes
        // after them.
        m->SetDirection(int16_t(i % 16));
        g_monsters.push_back(std::move(m));
    }
    return true;
}

void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_MonsterRender(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        for (int i = 0; i < kMonsters; ++i) {
            CAnimationMonster& m = *g_monsters[size_t(i)];
            CRectangle frame, bounds;
            CPosition centre;
            // GetFrameExtent fills frame and centre, which the next two calls take as input, so it
            // has to come first.
            m.GetFrameExtent(frame, centre, 0);
            m.GetBoundingRect(bounds, PointOf(i), centre, 0, frame.right, frame.bottom);
            m.Render(nullptr, &g_view, frame, PointOf(i), centre, 0, 0xFFFFFF, bounds, 0, 0, 0, 0);
        }
        Finish();
    }
}

void BM_PlainCells(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        for (int i = 0; i < kMonsters; ++i) {
            CAnimationMonster& m = *g_monsters[size_t(i)];
            CRectangle frame;
            CPosition centre;
            m.GetFrameExtent(frame, centre, 0);
            const CPosition point = PointOf(i);
            const uint32_t flags = 0x84 | (m.IsMirroredDirection() ? 0x10 : 0);
            // SetDrawClip is tried only after BeginCellDraw has succeeded, and a monster for which
            // either fails is left out of the frame.
            if (!g_view.BeginCellDraw(frame, flags, point, centre) || !g_view.SetDrawClip(frame, flags)) continue;
            // Body, glow and weapon go into one composition in this order, which is ended before
            // the result is drawn at the monster's point.
            for (CCellImage* image : {m.m_pCurrentBodyImage, m.m_pCurrentGlowImage, m.m_pCurrentWeaponImage})
                g_view.DrawCell(*image, centre.x, centre.y, flags, 0);
            g_view.EndCellDraw(flags, nullptr, CPosition{});
            g_view.DrawImageMirrored(frame, point.x, point.y, centre.x, centre.y, flags, frame);
        }
        Finish();
    }
}

constexpr int kPairs = 5;
const std::string kRender = "MonsterRender/" + std::to_string(kMonsters);
const std::string kPlain = "PlainCells/" + std::to_string(kMonsters);

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "monster render bench: no OpenGL window or no cells (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Alternating spreads slow drifts of the machine over both sides, and taking the best time
    // drops runs that were disturbed. The names come out as "MonsterRender/260/1" and so on, at 20
    // frames a run.
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kRender + n).c_str(), BM_MonsterRender)->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark((kPlain + n).c_str(), BM_PlainCells)->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double render = reporter.m_best[kRender], plain = reporter.m_best[kPlain];
    // A benchmark that did not run has no time above 0, so no ratio is printed and nothing is
    // divided by 0.
    if (render > 0 && plain > 0)
        std::printf("monster render / plain cell draws, best times for %d monsters with glow and weapon: "
                    "%.3f ms / %.3f ms = %.2fx\n",
                    kMonsters, render, plain, render / plain);
    // Emptied while the cells the monsters are attached to still exist.
    g_monsters.clear();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
