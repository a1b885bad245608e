// A 64-frame run-length cell animation decoded and drawn through CCellImage::Render, against
// copying the same decoded pixels with memcpy into the scratch texture and drawing the same quads,
// in one run on the offscreen driver. The two alternate, five times each; the ratios of their best
// wall-clock and main-thread CPU times are printed.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench_gl.h"
#include "time_reporter.h"
#include "core/types/rectangle.h"
#include "media/image/cell_image.h"
#include "media/image/draw_flags.h"
#include "media/video/gl_backend.h"
#include "media/video/gl_entry_points.h"
#include "media/image/image_base.h"
#include "media/video/render.h"
#include "resources/image/cell_animation.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_name.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 64;
constexpr int kFrameSize = 96;
constexpr int kBlock = kFrameSize + 2;  // with the one-pixel border the cell draw adds
constexpr uint32_t kFlags = kDrawNearest;

SDL_Window* g_window = nullptr;
CCellAnimation g_animation;
CCellImage g_cell;
std::vector<std::vector<uint32_t>> g_decoded;  // each frame's block as the cell draw decodes it

// Circles that grow over the animation with the frame number written over them: long runs of the
// transparent index around opaque shapes, as creature cells have.
std::vector<uint8_t> MakeAnimation() {
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    std::vector<uint16_t> cycle;
    for (int i = 0; i < kFrames; ++i) {
        CCellFrameSource f;
        f.m_nWidth = f.m_nHeight = kFrameSize;
        f.m_nCenterX = f.m_nCenterY = kFrameSize / 2;
        f.m_pixels.assign(size_t(kFrameSize) * kFrameSize, 0);
        FillCircle(f.m_pixels, kFrameSize, kFrameSize, kFrameSize / 2, kFrameSize / 2, 16 + i / 3, uint8_t(20 + i));
        FillCircle(f.m_pixels, kFrameSize, kFrameSize, kFrameSize / 3, kFrameSize / 3, 8, uint8_t(200 - i));
        DrawNumber(f.m_pixels, kFrameSize, kFrameSize, 30, 36, i, 250, 4);
        s.m_frames.push_back(f);
        cycle.push_back(uint16_t(i));
    }
    s.m_cycles.push_back(cycle);
    return WriteCellAnimation(s);
}

bool Setup() {
    g_window = OpenBenchWindow("cell bench", kWidth, kHeight);
    if (g_window == nullptr) return false;

    const std::vector<uint8_t> bytes = MakeAnimation();
    void* copy = std::malloc(bytes.size());
    std::memcpy(copy, bytes.data(), bytes.size());
    dimmSetResourceData(&g_animation, copy, int(bytes.size()), false, false);
    if (!g_animation.Demand()) return false;
    g_cell.m_animation.Attach(&g_animation);

    // The blocks the cell draw makes, decoded once here (through the same path) for the copy.
    for (int i = 0; i < kFrames; ++i) {
        g_cell.SetFrame(i);
        std::vector<uint32_t> block(size_t(kBlock) * kBlock, 0);
        g_cell.ApplyPalette(kFlags | kDrawTransparentKey | kDrawBorder);
        if (!g_cell.BlitFrame(reinterpret_cast<uint8_t*>(block.data()), kBlock * 4, CPosition{0, 0},
                              CRectangle{0, 0, kFrameSize, kFrameSize}, kFlags | kDrawTransparentKey | kDrawBorder |
                              kDrawClearTransparent, CPosition{0, 0}, false))
            return false;
        g_decoded.push_back(std::move(block));
    }
    return true;
}

int FrameX(int i) { return 60 + (i % 10) * 100; }
int FrameY(int i) { return 60 + (i / 10) * 100; }

void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_DecodeAndDraw(benchmark::State& state) {
    const CRectangle screen{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        RenderClear();
        for (int i = 0; i < kFrames; ++i) {
            g_cell.SetFrame(i);
            g_cell.Render(FrameX(i), FrameY(i), screen, nullptr, 0, kFlags, -1);
        }
        Finish();
    }
}

void BM_MemcpyAndDraw(benchmark::State& state) {
    const CRectangle screen{0, 0, kWidth, kHeight};
    const int pitch = RenderGetScratchPitch();
    for (auto _ : state) {
        RenderClear();
        for (int i = 0; i < kFrames; ++i) {
            uint8_t* area = RenderAllocScratch(kBlock, kBlock, kRenderNearest);
            for (int y = 0; y < kBlock; ++y)
                std::memcpy(area + size_t(y) * size_t(pitch), g_decoded[size_t(i)].data() + size_t(y) * kBlock, kBlock * 4);
            RenderSetColor(0xFFFFFFFFu);
            const int x = FrameX(i) - kFrameSize / 2, y = FrameY(i) - kFrameSize / 2;
            DrawScreenTextureQuad(x, y, CRectangle{0, 0, kFrameSize, kFrameSize}, kFrameSize, kFrameSize, screen, screen,
                                  kFlags | kDrawBorder);
        }
        Finish();
    }
}

constexpr int kPairs = 5;
const char kDecode[] = "DecodeAndDraw/64frames";
const char kCopy[] = "MemcpyAndDraw/64frames";

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "cell bench: no OpenGL window or no animation (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kDecode + n).c_str(), BM_DecodeAndDraw)->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark((kCopy + n).c_str(), BM_MemcpyAndDraw)->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double decode = reporter.m_best[kDecode];
    const double copy = reporter.m_best[kCopy];
    // The main thread's share: the driver rasterises on threads of its own.
    const double decodeCpu = reporter.m_bestCpu[kDecode];
    const double copyCpu = reporter.m_bestCpu[kCopy];
    if (decode > 0 && copy > 0)
        std::printf("cell decode and draw / memcpy and draw, best times for 64 frames: %.3f ms / %.3f ms = %.2fx"
                    " (main-thread CPU %.3f ms / %.3f ms = %.2fx)\n",
                    decode, copy, decode / copy, decodeCpu, copyCpu, decodeCpu / copyCpu);
    g_cell.m_animation.Release();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
