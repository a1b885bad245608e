// 20,000 textured quads a frame through the render interface, against a minimal hand-written
// OpenGL batch of the same quads (one client-side array, one draw, a one-sample program), in one
// run on the offscreen driver. The two alternate, five times each, so that a change in the
// machine's load meets both; the ratio of their best frame times is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dlfcn.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "time_reporter.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/video/render.h"
#include "media/video/render_backend.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"

namespace {

// Both benchmarks take their sizes from here. Positions are drawn below the window size less
// kQuadSize, and texture coordinates below kAtlas less kQuadSize, so a quad never leaves the
// window or the atlas.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kQuads = 20000;
constexpr int kQuadSize = 16;
constexpr int kAtlas = 256;

// Position in window pixels and the matching corner in atlas texels; the size is kQuadSize for
// every quad.
struct SQuad {
    int x, y, u, v;
    uint32_t color;
};

// Filled once by Setup and then only read, so both benchmarks draw identical quads in the same
// order.
std::vector<SQuad> g_quads;
SDL_Window* g_window = nullptr;
int g_slot = 0;

bool Setup() {
    g_window = OpenBenchWindow("render bench", kWidth, kHeight);
    if (g_window == nullptr) return false;

    std::vector<uint8_t> atlas(size_t(kAtlas) * kAtlas * 4);
    // Keeps bits 24 to 31 of the product, a repeatable noise pattern: byte 1 becomes 0x9E, byte 2
    // becomes 0x3C.
    for (size_t i = 0; i < atlas.size(); ++i) atlas[i] = uint8_t(i * 2654435761u >> 24);
    g_slot = RenderCreateTexture(kRenderNearest, false, kRenderClamp, false);
    RenderBindTexture(g_slot);
    RenderTextureImage(kAtlas, kAtlas, atlas.data(), false);

    uint32_t seed = 12345;
    // Scales fifteen bits of the seed to 0..n-1. The first call, next(1008), takes 7584 from the
    // seed and gives 7584 * 1008 >> 15 = 233. The product needs 64 bits, since the colour's range
    // of 0x1000000 would overflow an int.
    auto next = [&seed](int n) {
        seed = seed * 214013u + 2531011u;
        return int(int64_t((seed >> 16) & 0x7FFF) * n >> 15);
    };
    for (int i = 0; i < kQuads; ++i)
        g_quads.push_back({next(kWidth - kQuadSize), next(kHeight - kQuadSize), next(kAtlas - kQuadSize),
                           next(kAtlas - kQuadSize), 0xC0000000u | uint32_t(next(0x1000000))});
    return true;
}

// Two triangles sharing the diagonal from (0,0) to (1,1), as offsets in units of kQuadSize.
constexpr int kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};

// One iteration is one frame. Colour, begin and end are issued separately for each quad, so the
// time includes the interface's cost per call.
void BM_RenderInterface(benchmark::State& state) {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    for (auto _ : state) {
        RenderClear();
        RenderSetDrawMode(0);
        RenderBindTexture(g_slot);
        RenderEnable(kRenderBlend);
        RenderBlendFunc(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);
        for (const SQuad& q : g_quads) {
            RenderSetColor(q.color);
            RenderBegin(kRenderTriangles);
            for (const auto& c : kCorners) {
                RenderSetTexCoord(q.u + c[0] * kQuadSize, q.v + c[1] * kQuadSize);
                RenderVertex(q.x + c[0] * kQuadSize, q.y + c[1] * kQuadSize);
            }
            RenderEnd();
        }
        RenderPresent();
        // Waits for the queued drawing to complete, so that the frame's time covers it and nothing
        // spills into the next frame.
        gl.glFinish();
    }
}

// The same quads as one client array through a minimal program, one draw a frame.
CRawQuadBatch g_raw;
std::vector<SRenderVertex> g_vertices;

void BM_HandWrittenGL(benchmark::State& state) {
    const SGLEntryPoints& gl = GetGLBackend().EntryPoints();
    // Reserved outside the timed loop; clear() keeps the capacity, so frames refill the array
    // without allocating.
    g_vertices.reserve(size_t(kQuads) * 6);
    g_raw.Begin();
    for (auto _ : state) {
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g_vertices.clear();
        for (const SQuad& q : g_quads)
            CRawQuadBatch::PushQuad(g_vertices, q.x, q.y, kQuadSize, kQuadSize, q.u, q.v, q.color);
        g_raw.Draw(g_slot, kAtlas, kAtlas, g_vertices.data(), int(g_vertices.size()));
        SDL_GL_SwapWindow(g_window);
        gl.glFinish();
    }
    g_raw.End();
}

constexpr int kPairs = 5;
// These bare names are also the keys for reading the best times in main, while the registered
// names add the pair number.
const char kInterface[] = "RenderInterface/20000quads";
const char kHandWritten[] = "HandWrittenGL/20000quads";

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "render bench: no OpenGL window (%s)\n", SDL_GetError());
        return 1;
    }
    // Needs the window that Setup opened.
    if (!g_raw.Create(kWidth, kHeight)) {
        std::fprintf(stderr, "render bench: the hand-written batch cannot be set up\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kInterface + n).c_str(), BM_RenderInterface)->Unit(benchmark::kMillisecond)->Iterations(10);
        // A fixed ten frames per run gives both sides the same amount of work.
        benchmark::RegisterBenchmark((kHandWritten + n).c_str(), BM_HandWrittenGL)->Unit(benchmark::kMillisecond)->Iterations(10);
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.m_best[kInterface];
    const double raw = reporter.m_best[kHandWritten];
    // A side that did not run, for example because of a benchmark filter, has no time above zero,
    // and the ratio is left out.
    if (ours > 0 && raw > 0)
        std::printf("render interface / hand-written OpenGL, best frame times: %.2f ms / %.2f ms = %.2fx\n", ours, raw,
                    ours / raw);
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
