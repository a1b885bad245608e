// A screenful of nine-part monsters (the multi-part type of the ids 0x12xx), each drawn by its own
// render through an area's view, against drawing the same nine cells at the same points as plain
// cell draws (one composition a part), in one run on the offscreen driver. The two alternate, five
// times each; the ratio of their best times is printed.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "animation/animation_monster_multi.h"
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

// MakePart cuts one body into nine cells, and Setup attaches those same cells to every monster.
// BM_MultiPartRender leaves the assembly to the monster's Render, while BM_PlainCells places each
// part itself from the part's own size and centre. Because the centres are all measured to the
// common foot point, one point per monster is enough to fit the squares together on both sides.
// main runs the two in turn and compares best times.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kColumns = 12, kRows = 8;
// 12 * 8 = 96 monsters, so a frame of the plain loop goes through 96 * 9 = 864 parts.
constexpr int kMonsters = kColumns * kRows;
constexpr int kParts = 9;
// Each part is one square of a 3 x 3 cut of a 72 x 72 body whose foot is its bottom middle.
constexpr int kPiece = 24;

SDL_Window* g_window = nullptr;
CDisplayMode g_display;
CVelmora g_view;
CCellAnimation g_cells[kParts];
std::vector<std::unique_ptr<CAnimationMonsterMulti>> g_monsters;

// The foot point of monster i. The last one, 95, stands at 50 + 11 * 82 = 952 and 90 + 7 * 86 =
// 692; its 72 x 72 body reaches from 916, 620 to 988, 692, inside the window.
CPosition PointOf(int i) { return CPosition{50 + (i % kColumns) * 82, 90 + (i / kColumns) * 86}; }

bool MakePart(CCellAnimation& animation, int part) {
    const int column = part % 3, row = part / 3;
    CCellAnimationSource s;
    s.m_palette = MakeRampPalette();
    // The nine cycles of group 0, one a source facing.
    for (int c = 0; c < 9; ++c) {
        CCellFrameSource f;
        f.m_nWidth = kPiece;
        f.m_nHeight = kPiece;
        // The centre is the foot seen from this square's top left corner, so it may lie outside
        // the square. Part 5 has column 2 and row 1, which gives 36 - 48 = -12 and 72 - 24 = 48:
        // the square begins 12 pixels right of the foot and 48 above it.
        f.m_nCenterX = int16_t(3 * kPiece / 2 - column * kPiece);
        f.m_nCenterY = int16_t(3 * kPiece - row * kPiece);
        // The disc's middle is 36 above the foot and moves from -4 to +4 with the facing. Given
        // relative to each square it is often outside, as for part 5 with c = 4 at -12, 12, so
        // only the piece that crosses the square is wanted. The colour index runs from 60 to 188
        // and fits a byte.
        f.m_pixels.assign(size_t(kPiece) * kPiece, 0);
        // The body's disc, cut to this square.
        FillCircle(f.m_pixels, kPiece, kPiece, f.m_nCenterX + c - 4, f.m_nCenterY - 36, 34, uint8_t(60 + part * 16));
        s.m_cycles.push_back({uint16_t(s.m_frames.size())});
        s.m_frames.push_back(f);
    }
    const std::vector<uint8_t> bytes = WriteCellAnimation(s);
    void* copy = std::malloc(bytes.size());
    if (copy == nullptr) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
    // The resource goes on using this copy after bytes is destroyed, so it is not freed here.
    dimmSetResourceData(&animation, copy, int(bytes.size()), false, false);
    return animation.Demand() != nullptr;
}

bool Setup() {
    g_window = OpenBenchWindow("multi-part bench", kWidth, kHeight);
    if (g_window == nullptr) return false;
    for (int part = 0; part < kParts; ++part)
        if (!MakePart(g_cells[part], part)) return false;
    g_view.m_pSurface = &g_display;
    g_view.m_rView = CRectangle{0, 0, kWidth, kHeight};
    for (int i = 0; i < kMonsters; ++i) {
        // Made facing its way, so that no later turn renames the split files the cells stand in for.
        auto m = std::make_unique<CAnimationMonsterMulti>(uint16_t(0x1200), nullptr, uint16_t(i % 16));
        // The loops below and in BM_PlainCells index the part images up to kParts, so a monster
        // with another number of parts must not get through.
        if (m->Block().Parts() != kParts) return false;
        for (int part = 0; part < kParts; ++part) m->m_pCurrentPartImages[part].m_animation.Attach(&g_cells[part]);
        g_monsters.push_back(std::move(m));
    }
    return true;
}

void Finish() {
    RenderPresent();
    GetGLBackend().EntryPoints().glFinish();
}

void BM_MultiPartRender(benchmark::State& state) {
    for (auto _ : state) {
        RenderClear();
        for (int i = 0; i < kMonsters; ++i) {
            CAnimationMonsterMulti& m = *g_monsters[size_t(i)];
            CRectangle frame, bounds;
            CPosition centre;
            // Gives one frame and centre for the whole monster, which GetBoundingRect and Render
            // then work from.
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
            CAnimationMonsterMulti& m = *g_monsters[size_t(i)];
            const CPosition point = PointOf(i);
            // The direction belongs to the monster, so one answer holds for its nine parts.
            const bool mirrored = m.IsMirroredDirection() != 0;
            const uint32_t flags = 0x84 | (mirrored ? 0x10 : 0);
            for (int part = 0; part < kParts; ++part) {
                CCellImage& image = m.m_pCurrentPartImages[part];
                int w = 0, h = 0, cx = 0, cy = 0;
                image.GetFrameSize(w, h);
                image.GetFrameCenter(cx, cy);
                const CRectangle frame{0, 0, w, h};
                const CPosition centre{cx, cy};
                // Each part is a composition of its own here, so a failure skips that part and not
                // the monster.
                if (!g_view.BeginCellDraw(frame, flags, point, centre) || !g_view.SetDrawClip(frame, flags)) continue;
                g_view.DrawCell(image, cx, cy, flags, 0);
                g_view.EndCellDraw(flags, nullptr, CPosition{});
                // Mirroring flips a part about the foot, so its left edge becomes point.x - w +
                // cx. Part 5, with w = 24 and cx = -12, covers +12 to +36 from the foot when
                // unmirrored and -36 to -12 when mirrored.
                g_view.DrawImage(mirrored ? point.x - w + cx : point.x - cx, point.y - cy, w, h, flags);
            }
        }
        Finish();
    }
}

constexpr int kPairs = 5;
const std::string kRender = "MultiPartRender/" + std::to_string(kMonsters);
const std::string kPlain = "PlainCells/" + std::to_string(kMonsters);

}  // namespace

int main(int argc, char** argv) {
    if (!Setup()) {
        std::fprintf(stderr, "multi-part render bench: no OpenGL window or no cells (%s)\n", SDL_GetError());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    // Five runs of 20 frames for each side, interleaved so that a change in machine load does not
    // fall on one side alone.
    for (int pair = 1; pair <= kPairs; ++pair) {
        const std::string n = "/" + std::to_string(pair);
        benchmark::RegisterBenchmark((kRender + n).c_str(), BM_MultiPartRender)->Unit(benchmark::kMillisecond)->Iterations(20);
        benchmark::RegisterBenchmark((kPlain + n).c_str(), BM_PlainCells)->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    CBestTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Read by the names without the pair number, which the registered names carry as a suffix.
    const double render = reporter.m_best[kRender], plain = reporter.m_best[kPlain];
    if (render > 0 && plain > 0)
        std::printf("multi-part render / plain cell draws, best times for %d monsters of %d parts: "
                    "%.3f ms / %.3f ms = %.2fx\n",
                    kMonsters, kParts, render, plain, render / plain);
    // The monsters refer to g_cells, so they are released first, and the textures go while the
    // window is still open.
    g_monsters.clear();
    RenderReleaseDeviceTextures();
    benchmark::Shutdown();
    return 0;
}
