// One frame of a flame column's drawing (its four sequences of 48 x 48 frames stacked from the
// ground line, each under the sight and view tests) against one BAM projectile drawing the same
// frame at the same point, on the offscreen driver. The two alternate, five times each, 200 of
// each a frame; the ratio of their best times is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench_gl.h"
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "projectiles/missile_bam.h"
#include "projectiles/special/missile_in_place_visuals.h"
#include "resources/catalog/resource_catalog.h"
#include "screens/world/screen_world.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/paths/sight_map.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kColumns = 200;
constexpr int kSequences = 4;

SDL_Window* g_window = nullptr;
CDisplayMode g_display;
std::unique_ptr<CVastelHollin> g_app;
std::unique_ptr<CGameArea> g_area;
std::vector<std::unique_ptr<CMissileFlameStrike>> g_columns;
std::vector<std::unique_ptr<CMissileBam>> g_bams;
// Holds the written animation for the whole run, because the resource is given a pointer to these
// bytes and not the vector itself.
std::vector<uint8_t> g_bytes;

// Four sequences of one 48 x 48 frame each, the centre at the bottom middle.
bool RegisterColumnCells(const char* name) {
    CCellAnimationSource s;
    s.m_palette.assign(1024, 0);
    // Each palette entry takes four bytes. Entries 2 to 255 get a value in bytes 1 and 2, so entry
    // 255 holds 85 and 255 there, while entries 0 and 1 stay all zero and are not used by the
    // pixels below.
    for (int i = 2; i < 256; ++i) s.m_palette[size_t(i) * 4 + 2] = uint8_t(i), s.m_palette[size_t(i) * 4 + 1] = uint8_t(i / 3);
    for (int sequence = 0; sequence < kSequences; ++sequence) {
        CCellFrameSource f;
        f.m_nWidth = f.m_nHeight = 48;
        f.m_nCenterX = 24;
        f.m_nCenterY = 47;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) f.m_pixels.push_back(uint8_t(2 + (x * 5 + y * 3 + sequence * 40) % 250));
        // The frame's index is taken before the frame is added, so it is the index the frame is
        // about to get: sequence 2 lists frame 2.
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    g_bytes = WriteCellAnimation(s);
    CResource* r = dimmFindResource(CResourceName(name), 1000, true);
    if (r == nullptr) return false;
    dimmSetResourceData(r, g_bytes.data(), int(g_bytes.size()), true, false);
    return true;
}

bool Setup() {
    g_window = OpenBenchWindow("flame column bench", kWidth, kHeight);
    // The window comes first, and the test stops there when it fails, so the cells are registered
    // only once a window is open.
    if (g_window == nullptr || !RegisterColumnCells("BENCHCOL")) return false;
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
    // Every cell explored and seen: the BAM projectile draws only where the area is seen now.
    CSightMap& sight = g_area->m_cSightMap;
    sight.Initialize(g_area.get());
    for (size_t i = 0; i < sight.GetCellCount(); ++i) sight.m_pCells[i] = CSightMap::kExplored | 1;
    for (int i = 0; i < kColumns; ++i) {
        // Rows of 20 points, 48 apart across and 54 down, from (40, 220) to (952, 706) for index
        // 199. Four 48-pixel frames set end to end take 192 pixels, which still fits above the top
        // row. The column and the BAM projectile of one index share the point, so both cover the
        // same part of the view.
        const CPosition at{40 + (i % 20) * 48, 220 + (i / 20) * 54};
        auto column = std::make_unique<CMissileFlameStrike>(CResourceName("BENCHCOL"), CResourceName(), 255, 1, 30);
        // The pointer is set by hand and the projectile is not added to the area here, so main has
        // to clear it again before the projectiles are destroyed.
        column->m_pArea = g_area.get();
        column->SetPosition(at.x, at.y);
        g_columns.push_back(std::move(column));
        auto bam = std::make_unique<CMissileBam>(CResourceName("BENCHCOL"));
        bam->m_pArea = g_area.get();
        bam->m_nDrawLayer = 2;
        bam->SetPosition(at.x, at.y);
        g_bams.push_back(std::move(bam));
    }
    return true;
}

// Waits for the driver to complete the frame, so that each iteration pays for its own drawing and
// leaves nothing queued for the next one.
void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_ColumnRender(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        for (auto& column : g_columns) column->Render(g_area.get(), &g_display);
        Finish();
    }
}

void BM_BamRender(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        for (auto& bam : g_bams) bam->Render(g_area.get(), &g_display);
        Finish();
    }
}

const char kColumnRun[] = "ColumnRender/200";
const char kBamRun[] = "BamRender/200";

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "flame column bench: no OpenGL window (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // A column draws four frames where a BAM projectile draws one, so a ratio of 4 would mean the
    // same cost for each frame drawn.
    RunBestTimePairs(kColumnRun, BM_ColumnRender, kBamRun, BM_BamRender,
                     "flame column render / one BAM drawing of the frame, best times for 200 (4 sequences a column):");
    // With the area pointers cleared, the destructors below have no area to reach. The order then
    // runs from the projectiles to the area, to the application, and last to the device textures.
    for (auto& column : g_columns) column->m_pArea = nullptr;
    for (auto& bam : g_bams) bam->m_pArea = nullptr;
    g_columns.clear();
    g_bams.clear();
    g_area.reset();
    g_app.reset();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
