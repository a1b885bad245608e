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
#include "resources/resource.h"
#include "time_reporter.h"
#include "world/game_area.h"
#include "world/sight_map.h"
#include "world/velmora.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\nleak:libEGL_mesa.so\nleak:libGLX_mesa.so\n";
}

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCreatures = 300;
constexpr int kFrameW = 40, kFrameH = 64;

SDL_Window* g_window = nullptr;
CCellAnimation g_animation;
CCellImage g_cell;
CDisplayMode g_display;
std::unique_ptr<CGameArea> g_area;
std::vector<std::unique_ptr<CGameSprite>> g_creatures;

// The standing figure every creature shows: one cell drawn as the animation types draw.
class CStandingBody : public CCreatureAnimation {
public:
    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) override {
        return GetFrameExtentOf(g_cell, rect, centre);
    }
    void GetBoundingRect(CRectangle& rect, const CPosition& p, const CPosition& c, int32_t h, int32_t w,
                         int32_t hh) override {
        rect = CRectangle{p.x - c.x, p.y - c.y - h, p.x - c.x + w, p.y - c.y - h + hh};
    }
    void Render(CGameArea*, CVelmora* view, const CRectangle& frame, const CPosition& point, const CPosition& centre,
                uint32_t flags, uint32_t tint, const CRectangle&, int32_t, int32_t, int32_t height,
                int32_t translucency) override {
        const uint32_t f = flags | (translucency != 0 ? 0x82u : 0x1u);
        if (!view->BeginCellDraw(frame, f, point, centre) || !view->SetDrawClip(frame, f)) return;
        g_cell.SetTintColor(tint);
        view->DrawCell(g_cell, centre.x, centre.y, f, translucency);
        view->EndCellDraw(f, nullptr, CPosition{});
        view->DrawImageMirrored(frame, point.x, point.y - height, centre.x, centre.y, f, frame);
    }
};

bool RegisterShaders() {
    for (const char* name : {"vpDraw", "vpYUV", "fpDraw", "fpTone", "fpYUV", "fpYUVGRY", "fpSprite", "fpFONT",
                             "fpSELECT", "fpSEAM"}) {
        std::ifstream in(std::string(BENCH_SOURCE_DIR "/sample/override/") + name + ".glsl", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string bytes = text.str();
        if (bytes.empty()) return false;
        CResource* r = dimmFindResource(CResourceName(name), 1029, true);
        dimmSetResourceData(r, const_cast<char*>(bytes.data()), int(bytes.size()), true, false);
    }
    return true;
}

// A figure: a body ellipse and a head over a transparent background.
std::vector<uint8_t> MakeAnimation() {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    CCellFrameSource f;
    f.m_nWidth = kFrameW;
    f.m_nHeight = kFrameH;
    f.m_nCenterX = kFrameW / 2;
    f.m_nCenterY = kFrameH - 4;
    f.m_pixels.assign(size_t(kFrameW) * kFrameH, 0);
    FillCircle(f.m_pixels, kFrameW, kFrameH, kFrameW / 2, kFrameH - 24, 16, 120);
    FillCircle(f.m_pixels, kFrameW, kFrameH, kFrameW / 2, 12, 9, 200);
    s.m_frames.push_back(f);
    s.m_cycles.push_back({0});
    return WriteCellAnimation(s);
}

CPosition PointOf(int i) { return CPosition{30 + (i % 25) * 40, 70 + (i / 25) * 58}; }

bool Setup() {
    for (const char* path : {MESA_LIB_DIR "/dri/swrast_dri.so", MESA_LIB_DIR "/libEGL_mesa.so.0"})
        dlopen(path, RTLD_NOW | RTLD_NODELETE);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    g_window = SDL_CreateWindow("creature bench", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!g_window || !SDL_GL_CreateContext(g_window)) return false;
    if (!RegisterShaders() || !RenderInit(g_window)) return false;
    RenderResize(kWidth, kHeight, false);
    RenderSetViewportRect(0, 0, kWidth, kHeight);
    RenderSetOrtho(0, kWidth, kHeight, 0, 0);
    if (RenderGetBgra()) {
        g_imageDisplay.m_nRedShift = 16;
        g_imageDisplay.m_nBlueShift = 0;
    }
    const std::vector<uint8_t> bytes = MakeAnimation();
    void* copy = std::malloc(bytes.size());
    std::memcpy(copy, bytes.data(), bytes.size());
    dimmSetResourceData(&g_animation, copy, int(bytes.size()), false, false);
    if (!g_animation.Demand()) return false;
    g_cell.m_animation.Attach(&g_animation);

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
        c->m_pArea = g_area.get();
        c->m_pos = PointOf(i);
        c->m_nKindTimer = 20;
        c->m_objectSpecifier.m_EA = 2;
        c->m_animation.m_pAnimation = std::make_unique<CStandingBody>();
        g_creatures.push_back(std::move(c));
    }
    return true;
}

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
    CStandingBody body;
    body.GetFrameExtent(frame, centre, 0);
    for (auto _ : state) {
        RenderClear();
        for (int i = 0; i < kCreatures; ++i) {
            const CPosition point = PointOf(i);
            const uint32_t flags = 0x20001;
            if (!view.BeginCellDraw(frame, flags, point, centre) || !view.SetDrawClip(frame, flags)) continue;
            g_cell.SetTintColor(0xFFFFFF);
            view.DrawCell(g_cell, centre.x, centre.y, flags, 0);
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
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kRender + n).c_str(), BM_CreatureRender)->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark((kDirect + n).c_str(), BM_DirectCells)->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double render = reporter.m_best[kRender], direct = reporter.m_best[kDirect];
    if (render > 0 && direct > 0)
        std::printf("creature render / direct cell draw, best times for 300 creatures: %.3f ms / %.3f ms = %.2fx\n",
                    render, direct, render / direct);
    g_creatures.clear();
    g_area.reset();
    g_cell.m_animation.Release();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
