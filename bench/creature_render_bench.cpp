// 300 standing creatures of one generated animation drawn by their own render through an area's
// view, against drawing the same cells at the same points directly through the view's cell
// drawing, in one run on the offscreen driver. The two alternate, five times each; the ratio of
// their best times is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "media/image/cell_image.h"
#include "media/image/image_base.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/image/cell_animation.h"
#include "resources/objects/resource.h"
#include "bench_figure.h"
#include "bench_gl.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCreatures = 300;

SDL_Window* g_window = nullptr;
CDisplayMode g_display;
std::unique_ptr<CGameArea> g_area;
std::vector<std::unique_ptr<CGameSprite>> g_creatures;

// Lays the creatures out in rows of 25, 40 pixels apart across and 58 down. Creature 299 lands in
// column 24 of row 11, at (990, 708), so all 300 points stay inside the 1024 x 768 view. Both
// benchmarks take their points from here, which keeps the two pictures comparable.
CPosition PointOf(int i) { return CPosition{30 + (i % 25) * 40, 70 + (i / 25) * 58}; }

bool Setup() {
    g_window = OpenBenchWindow("creature bench", kWidth, kHeight);
    if (g_window == nullptr) return false;
    if (!LoadBenchFigure()) return false;

    g_area = std::make_unique<CGameArea>();
    CVelmora& view = g_area->m_cViewport;
    view.m_pSurface = &g_display;
    view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    view.m_nAreaWidth = 2048;
    view.m_nAreaHeight = 2048;
    g_area->m_iHoverObject = -2;
    g_area->m_cSightMap.Initialize(g_area.get());
    g_area->m_cSightMap.ExploreAll();
    for (int i = 0; i < kCreatures; ++i) {
        auto c = std::make_unique<CGameSprite>();
        // The area pointer and the position are written straight into the creature, and no entry
        // into the area's lists is made here. The pointer is a plain one, so the area has to
        // outlive the creatures.
        c->m_pArea = g_area.get();
        c->m_pos = PointOf(i);
        c->m_nKindTimer = 20;
        c->m_objectSpecifier.m_EA = 2;
        c->m_animation.m_pAnimation = std::make_unique<CBenchFigure>();
        g_creatures.push_back(std::move(c));
    }
    return true;
}

// glFinish blocks until the driver has carried out the frame's commands. Without it an iteration
// could end with drawing still queued, and the time would leave that work out.
void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_CreatureRender(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        for (auto& c : g_creatures) c->Render(g_area.get(), &g_display);
        Finish();
    }
}

void BM_DirectCells(benchmark::State& state) {
    CVelmora& view = g_area->m_cViewport;
    CRectangle frame;
    CPosition centre;
    CBenchFigure body;
    // The frame's extent and centre are asked for once, ahead of the timed loop, so the direct
    // figure holds the drawing calls and not this lookup.
    body.GetFrameExtent(frame, centre, 0);
    for (auto _ : state) {
        RenderClear();
        for (int i = 0; i < kCreatures; ++i) {
            const CPosition point = PointOf(i);
            const uint32_t flags = 0x20001;
            if (!view.BeginCellDraw(frame, flags, point, centre) || !view.SetDrawClip(frame, flags)) continue;
            BenchFigureCell().SetTintColor(0xFFFFFF);
            view.DrawCell(BenchFigureCell(), centre.x, centre.y, flags, 0);
            view.EndCellDraw(flags, nullptr, CPosition{});
            view.DrawImageMirrored(frame, point.x, point.y, centre.x, centre.y, flags, frame);
        }
        Finish();
    }
}

constexpr int kPairs = 5;
const char kRender[] = "CreatureRender/300";
const char kDirect[] = "DirectCells/300";

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "creature render bench: no OpenGL window or no animation (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Benchmarks run in the order they are registered, so the two kinds take turns:
    // CreatureRender/300/1, DirectCells/300/1, CreatureRender/300/2 and so on. A slow spell of the
    // machine then tends to touch both sides, and the fixed 20 iterations give each run the same
    // number of frames.
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kRender + n).c_str(), BM_CreatureRender)->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark((kDirect + n).c_str(), BM_DirectCells)->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double render = reporter.m_best[kRender], direct = reporter.m_best[kDirect];
    // Both times have to be above zero, which keeps a side without a time out of the division.
    if (render > 0 && direct > 0)
        std::printf("creature render / direct cell draw, best times for 300 creatures: %.3f ms / %.3f ms = %.2fx\n",
                    render, direct, render / direct);
    // The creatures go before the area they point to, and the device textures are released while
    // main still runs, not left to the destruction of globals.
    g_creatures.clear();
    g_area.reset();
    ReleaseBenchFigure();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
