// One frame of 300 static animations stepped (AIUpdate) and drawn by their own render, against a
// plain loop drawing the same 300 frames through the view's cell composition (CVelmora::DrawCell),
// in one run on the offscreen driver. The two alternate, five times each; the ratio of their best
// times is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "screens/world/screen_world.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/objects/scenery/game_static_animation.h"
#include "world/paths/sight_map.h"
#include "world/area_file/static_animation_record.h"
#include "world/view/velmora.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCells = 300;
constexpr uint32_t kComposeFlags = 0x80 | 0x40;

// The animations, the area and the application are built once by Setup and shared by both loops,
// so each measures the same 300 objects. The cells keep a raw pointer to the area and must not
// outlive it.
SDL_Window* g_window = nullptr;
CDisplayMode g_display;
std::unique_ptr<CVastelHollin> g_app;
std::unique_ptr<CGameArea> g_area;
std::vector<std::unique_ptr<CGameStaticAnimation>> g_cells;
std::vector<uint8_t> g_bytes;

// Returns false before any game object is built when the window or the cell resource can't be had;
// main then ends with status 1.
bool Setup() {
    g_window = OpenBenchWindow("static animations bench", kWidth, kHeight);
    if (g_window == nullptr || !RegisterGlowCells("BENCHSA", g_bytes)) return false;
    char name[] = "velmora";
    char* argv[] = {name, nullptr};
    g_app = std::make_unique<CVastelHollin>(1, argv);
    g_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
    g_app->m_pGame = std::make_unique<CVelGame>();
    g_area = std::make_unique<CGameArea>();
    CVelmora& view = g_area->m_cViewport;
    view.m_pSurface = &g_display;
    view.m_rView = view.m_rScreen = CRectangle{0, 0, kWidth, kHeight};
    view.m_nAreaWidth = 2048;
    view.m_nAreaHeight = 2048;
    g_area->m_cSightMap.Initialize(g_area.get());
    g_area->m_cSightMap.ExploreAll();
    for (int i = 0; i < kCells; ++i) {
        CStaticAnimationRecord r;
        // A grid of 20 columns and 15 rows, 48 pixels apart. The last cell, i = 299, falls in
        // column 19 and row 14, at 40 + 912 = 952 and 40 + 672 = 712, so every position lies
        // within the 1024 x 768 view.
        r.SetField(CGameStaticAnimation::kXOffset, 2, uint32_t(40 + (i % 20) * 48));
        r.SetField(CGameStaticAnimation::kYOffset, 2, uint32_t(40 + (i / 20) * 48));
        r.SetField(CGameStaticAnimation::kScheduleOffset, 4, 0xFFFFFF);
        r.SetText(CGameStaticAnimation::kResourceOffset, 8, "BENCHSA");
        r.SetField(CGameStaticAnimation::kFlagsOffset, 4, CGameStaticAnimation::kFlagEnabled | CGameStaticAnimation::kFlagNoClippedDraw);
        auto cell = std::make_unique<CGameStaticAnimation>(g_area.get(), r);
        // This loop never adds the cell to the area; g_cells owns it, and area, position, id and
        // playing state are set by hand.
        cell->m_pArea = g_area.get();
        cell->m_pos = CPosition{int32_t(r.GetField(CGameStaticAnimation::kXOffset, 2)), int32_t(r.GetField(CGameStaticAnimation::kYOffset, 2))};
        cell->m_id = i;
        cell->m_bPlaying = 1;
        g_cells.push_back(std::move(cell));
    }
    return true;
}

// glFinish blocks until the driver has completed the queued drawing. Without it a loop could be
// timed for issuing its commands only, and leave the rest to the next frame or the other loop.
void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_StaticAnimationUpdateRender(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        for (auto& cell : g_cells) {
            cell->AIUpdate();
            cell->Render(g_area.get(), &g_display);
        }
        Finish();
    }
}

// Steps nothing: each cell is drawn at whatever frame the last AIUpdate of the other loop left it.
void BM_PlainDrawCell(benchmark::State& state) {
    CVelmora& view = g_area->m_cViewport;
    for (auto _ : state) {
        RenderClear();
        for (auto& cell : g_cells) DrawGlowCellPlain(view, *cell->GetCell(), cell->m_pos, kComposeFlags);
        Finish();
    }
}

// The 300 in both names is plain text and has to be changed along with kCells.
const char kCellsRun[] = "StaticAnimationUpdateRender/300";
const char kPlain[] = "PlainDrawCell/300";

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "static animations bench: no OpenGL window (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    RunBestTimePairs(kCellsRun, BM_StaticAnimationUpdateRender, kPlain, BM_PlainDrawCell,
                     "static animation update and render / plain cell draws, best times for 300:");
    // Cells go before the area they point to, and all game objects go before the device textures
    // are released, instead of waiting for static destruction after main.
    g_cells.clear();
    g_area.reset();
    g_app.reset();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
