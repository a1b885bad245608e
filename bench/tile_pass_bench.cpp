// An area's tile pass at 1,920 x 1,080 (CVelmora::Render over a generated 60 x 40 tile area, every
// tile of the view in the texture cache) against drawing the same textured quads straight through
// the render interface, in one run on the offscreen driver. The two alternate, five times each,
// so that a change in the machine's load meets both; the ratio of their best frame times is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "time_reporter.h"
#include "media/video/display_mode.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_name.h"
#include "resources/objects/resource_types.h"
#include "world/view/tile_set.h"
#include "world/view/tile_texture_cache.h"
#include "world/view/velmora.h"
#include "writers/image_writers.h"
#include "writers/tile_map_writer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kColumns = 60;
constexpr int kRows = 40;
constexpr int kTiles = 100;

SDL_Window* g_window = nullptr;
CDisplayMode g_display;
CTileTextureCache g_cache;
CResourceTileMap g_map;
CVelmora* g_view = nullptr;

bool Setup() {
    g_window = OpenBenchWindow("tile pass bench", kWidth, kHeight);
    if (g_window == nullptr) return false;
    g_nLogicalWidth = kWidth;
    g_nLogicalHeight = kHeight;
    if (!RegisterNoiseTileMap("BENCHTIS", kColumns, kRows, kTiles, g_map) || !g_cache.Create()) return false;
    g_view = new CVelmora;
    if (!g_view->LoadTileSet(&g_map, 0, 1) || !g_view->SetTileTextureCache(&g_cache) ||
        !g_view->SetInitialScreenRect(CRectangle{0, 0, kWidth, kHeight}))
        return false;
    // Half a tile into the area, so that the view's edges cut tiles as a scrolled view does.
    g_view->m_ptViewPosition = CPosition{96, 96};
    return g_view->Render(&g_display) == 1;
}

void BM_TilePass(benchmark::State& state) {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    for (auto _ : state) {
        RenderClear();
        g_view->Render(&g_display);
        RenderPresent();
        gl.glFinish();
    }
}

// The same cells' quads from the same cached textures, in row order, with nothing decided per cell.
void BM_DirectQuads(benchmark::State& state) {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    const CVelmora& v = *g_view;
    const CTileSet& set = *v.m_apTileSets[0];
    const int left = v.m_rView.left + (v.m_ptFirstTileOffset.x != 0 ? v.m_ptFirstTileOffset.x - 64 : 0);
    const int top = v.m_rView.top + (v.m_ptFirstTileOffset.y != 0 ? v.m_ptFirstTileOffset.y - 64 : 0);
    struct SQuad {
        int x, y, texture;
    };
    std::vector<SQuad> quads;
    for (int row = v.m_rVisibleTiles.top; row <= v.m_rVisibleTiles.bottom; ++row)
        for (int column = v.m_rVisibleTiles.left; column <= v.m_rVisibleTiles.right; ++column) {
            const int tile = (((row * kColumns + column) * 7) % kTiles);
            quads.push_back({left + (column - v.m_ptOriginTile.x) * 64, top + (row - v.m_ptOriginTile.y) * 64,
                             g_cache.GetTexture(set.m_entries[size_t(tile)].m_nSlot)});
        }
    constexpr int kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    for (auto _ : state) {
        RenderClear();
        RenderEnable(kRenderTexture2D);
        RenderEnable(kRenderBlend);
        RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
        RenderSetColor(0xFFFFFFFFu);
        for (const SQuad& q : quads) {
            RenderBindTexture(q.texture);
            RenderBegin(kRenderTriangles);
            for (const auto& c : kCorners) {
                RenderSetTexCoord(c[0] * 64, c[1] * 64);
                RenderVertex(q.x + c[0] * 64, q.y + c[1] * 64);
            }
            RenderEnd();
        }
        RenderPresent();
        gl.glFinish();
    }
}

constexpr int kPairs = 5;
const char kPass[] = "TilePass/1920x1080";
const char kDirect[] = "DirectQuads/1920x1080";

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "tile pass bench: no OpenGL window or no area (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kPass + n).c_str(), BM_TilePass)->Unit(benchmark::kMillisecond)->Iterations(10);
        benchmark::RegisterBenchmark((kDirect + n).c_str(), BM_DirectQuads)->Unit(benchmark::kMillisecond)->Iterations(10);
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double pass = reporter.m_best[kPass];
    const double direct = reporter.m_best[kDirect];
    if (pass > 0 && direct > 0)
        std::printf("tile pass / direct quads, best frame times: %.2f ms / %.2f ms = %.2fx\n", pass, direct,
                    pass / direct);
    delete g_view;
    g_cache.Destroy();
    RenderReleaseDeviceTextures();
    SDL_DestroyWindow(g_window);
    SDL_Quit();
    return 0;
}
