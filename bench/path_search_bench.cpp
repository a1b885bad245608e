// 100 path searches across a generated 256 x 256 search map with walls served by
// RunPathSearchRequests, against a plain textbook A* over the same cell costs written with
// std::priority_queue and std::vector. Printed after the table: the time ratio, the nodes each
// expands a second and their ratio, and the node pool's size after the first search and at the end
// (it must not grow after the first search).
#include <SDL_log.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/media_resource_types.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "screens/world/screen_world.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"
#include "writers/image_writers.h"

extern "C" {
#include <lua.h>
}

namespace {

constexpr int kSize = 256;
constexpr int kSearches = 100;

// Start and target of one search, in cells and not in pixels.
struct SPair {
    int sx, sy, tx, ty;
};

// The temporary directory that serves as home, working directory and installation; main removes it
// at the end.
std::string g_root;
std::vector<uint8_t> g_classes;  // kSize x kSize terrain classes
std::vector<SPair> g_pairs;

// Takes the place of SDL's log output, which would otherwise mix with the printed table.
void NoLog(void*, int, SDL_LogPriority, const char*) {}

// Open ground with walled blocks of 2..13 cells, each with a gap, and the search pairs on open
// cells.
void MakeMap() {
    // The seed fixes both the walls and the pairs, so runs can be compared with one another.
    EngineSeed(2024);
    g_classes.assign(size_t(kSize) * kSize, 1);
    for (int i = 0; i < 270; ++i) {
        const int w = 2 + EngineRand() % 12, h = 2 + EngineRand() % 12;
        // A block ends at kSize - 2 at the furthest, so the last row and column stay open.
        const int x0 = EngineRand() % (kSize - w), y0 = EngineRand() % (kSize - h);
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (x == x0 || y == y0 || x == x0 + w - 1 || y == y0 + h - 1) g_classes[size_t(y) * kSize + size_t(x)] = 0;
        // Opens the middle of the top wall, for a width of 8 at x0 + 4. A block drawn later may
        // cross this one and close the gap again.
        g_classes[size_t(y0) * kSize + size_t(x0 + w / 2)] = 1;
    }
    auto open = [](int x, int y) { return g_classes[size_t(y) * kSize + size_t(x)] != 0; };
    // Draws pairs until there are a hundred, dropping those with an end in a wall or with both
    // ends equal. No route is checked for, so a search may have to report that there is none. The
    // braces evaluate the four draws from left to right, which keeps the sequence fixed.
    while (g_pairs.size() < kSearches) {
        SPair p{EngineRand() % kSize, EngineRand() % kSize, EngineRand() % kSize, EngineRand() % kSize};
        if (open(p.sx, p.sy) && open(p.tx, p.ty) && (p.sx != p.tx || p.sy != p.ty)) g_pairs.push_back(p);
    }
}

// Writes the map as a bitmap into an override directory under a fresh temporary one and moves the
// process there. It needs the classes from MakeMap and has to run before a fixture loads the
// picture by name.
void MakeInstallation() {
    // An array and not a literal pointer, because mkdtemp writes the chosen name over the X's.
    char pattern[] = "/tmp/path-search-bench-XXXXXX";
    g_root = mkdtemp(pattern);
    setenv("HOME", g_root.c_str(), 1);
    std::filesystem::create_directories(g_root + "/override");
    CBitmapSource b;
    b.m_nBits = 8;
    b.m_nWidth = b.m_nHeight = kSize;
    b.m_palette.assign(256 * 4, 0);
    // The terrain class goes into the upper four bits of the pixel: class 1 is stored as 16, a
    // wall as 0.
    for (uint8_t c : g_classes) b.m_pixels.push_back(uint8_t(c << 4));
    const std::vector<uint8_t> bytes = WriteBitmap(b);
    std::ofstream(g_root + "/override/BENCHSR.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (chdir(g_root.c_str()) != 0) std::abort();
}

// The application with its game, an area on the generated map and one searcher.
class CSearchFixture {
public:
    CSearchFixture() {
        // Pictures load as the application's start-up registers them.
        RegisterMediaResourceTypes(ResourceFactory());
        dimmInit();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        CreateScriptState();
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_area = new CGameArea(0);
        // The game reaches the area through this slot; m_area stays as a plain pointer for the
        // fixture's own use.
        m_app->GetGame()->m_apAreas[0] = m_area;
        m_area->m_cSearchMap.Initialize(m_area, "BENCHSR");
        auto* searcher = new CGameSprite();
        GetObjectIdTable().Add(m_searcher, searcher);
        // Fixes the searcher's personal space at 1, to compare with the plain search, which tests
        // just the single cell it enters.
        searcher->m_animation.m_nFlags |= CAnimationHolder::kPersonalSpaceOverridden;
        searcher->m_animation.m_nPersonalSpace = 1;
        searcher->m_objectSpecifier.m_EA = 128;
        // The middle of cell (0, 0), as a cell is 16 x 12 pixels. The requests bring their own
        // start cells, so one searcher serves for all of them.
        searcher->AddToArea(m_area, CPosition{8, 6}, 0, 0);
    }
    ~CSearchFixture() {
        // The application goes first, while the id table and the script state are still there; the
        // table is emptied next and the Lua state closed last.
        m_app.reset();
        GetObjectIdTable().Empty();
        if (g_pScriptState != nullptr) lua_close(g_pScriptState);
        g_pScriptState = nullptr;
    }
    // The hundred searches as secondary requests, each from its own start cell.
    void ServeAll() {
        // Owns the requests until the function ends, because the game's queue is given bare
        // pointers.
        std::vector<std::unique_ptr<CPathSearchRequest>> requests;
        for (const SPair& p : g_pairs) {
            auto r = std::make_unique<CPathSearchRequest>();
            r->m_idSearcher = m_searcher;
            r->m_pSearchMap = &m_area->m_cSearchMap;
            r->m_nAllegiance = 128;
            r->m_bSecondary = 1;
            r->m_startCell = CPosition{p.sx, p.sy};
            // The same walking costs as the plain search takes from this table, so both weigh the
            // ground alike.
            std::memcpy(r->m_terrainTable, CPathGrid::kWalkTable, 16);
            // Both limits are raised to the search's maximum, so that a lower one does not cut
            // short a search that the plain A* would finish.
            r->m_nNodeLimitSecondary = r->m_nNodeLimitSecondaryExtended = CPathSearch::kMaxNodes;
            // From a cell to the pixel at its middle: cell (10, 20) becomes (168, 246).
            const CPosition point{p.tx * 16 + 8, p.ty * 12 + 6};
            r->SetTargetPoints(std::span<const CPosition>(&point, 1));
            requests.push_back(std::move(r));
        }
        // One at a time, so that each search's node count can be read.
        for (const auto& r : requests) {
            m_app->GetGame()->QueuePathSearchRequest(r.get());
            RunPathSearchRequests();
            // Has to be read before the next request is served, since it is the count of a single
            // search.
            m_nNodes += m_app->GetGame()->m_pPathSearch->m_nNodesCounted;
            m_nLength += r->m_nPathLength;
        }
    }

    std::unique_ptr<CVastelHollin> m_app;
    CGameArea* m_area = nullptr;
    int32_t m_searcher = -1;
    int64_t m_nLength = 0;
    // Adds up over all the serves of this fixture; the benchmark divides it by the iterations.
    int64_t m_nNodes = 0;
};

// Octile A* with the same integer costs (5 straight, 7 diagonal, times the entered cell's cost).
// Nodes counts each node given a better cost, as the engine's search counts them.
int64_t PlainSearch(const std::vector<uint8_t>& cost, const SPair& p, std::vector<int32_t>& g, std::vector<uint8_t>& closed,
                    int64_t& nodes) {
    // The caller lends both arrays, so they are refilled for each search but not allocated anew.
    // INT32_MAX marks a cell not reached yet.
    std::fill(g.begin(), g.end(), INT32_MAX);
    std::fill(closed.begin(), closed.end(), 0);
    auto h = [&](int x, int y) {
        const int dx = std::abs(x - p.tx), dy = std::abs(y - p.ty);
        // The diagonal part costs 7 a step and the rest 5: for dx 10 and dy 4 that is 5 * (7 * 4 +
        // 5 * 6) = 290. The outer 5 takes the place of a cell's cost, so the estimate is a lower
        // bound as long as no cell that can be entered costs less than 5.
        return 5 * (7 * std::min(dx, dy) + 5 * (std::max(dx, dy) - std::min(dx, dy)));
    };
    using Entry = std::pair<int32_t, int32_t>;  // (f, cell)
    // std::greater puts the smallest f on top; between equal ones the lower cell number comes
    // first, so the order is the same on every run.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    const int32_t start = p.sy * kSize + p.sx, target = p.ty * kSize + p.tx;
    g[size_t(start)] = 0;
    open.emplace(h(p.sx, p.sy), start);
    while (!open.empty()) {
        const int32_t cell = open.top().second;
        open.pop();
        // The queue cannot lower an entry's cost, so a cell that improves is pushed again. Its
        // best copy comes out first and the older ones are dropped here.
        if (closed[size_t(cell)]) continue;
        // Tested when the target is taken out and not when it is first reached, as a cheaper way
        // may still be waiting in the queue.
        if (cell == target) return g[size_t(cell)];
        closed[size_t(cell)] = 1;
        const int x = cell % kSize, y = cell / kSize;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int nx = x + dx, ny = y + dy;
                // The border test must come before the cell number is worked out: x = -1 would
                // otherwise land at the end of the row above.
                if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= kSize || ny >= kSize) continue;
                const int32_t next = ny * kSize + nx;
                const uint8_t c = cost[size_t(next)];
                if (c == 255 || closed[size_t(next)]) continue;
                // Entering a cell of cost 5 adds 25 straight or 35 diagonally.
                const int32_t ng = g[size_t(cell)] + c * (dx != 0 && dy != 0 ? 7 : 5);
                // An equal cost is no improvement, so it is neither pushed nor counted. A cell
                // that improves twice counts as two nodes.
                if (ng >= g[size_t(next)]) continue;
                g[size_t(next)] = ng;
                ++nodes;
                open.emplace(ng + h(nx, ny), next);
            }
    }
    // The queue ran empty: no way leads to the target.
    return -1;
}

// -1 means not measured. If the engine benchmark is filtered out, both stay at -1 and main finds
// them equal.
int32_t g_poolAfterFirst = -1;
int32_t g_poolAtEnd = -1;
double g_engineNodesPerServe = 0;
double g_plainNodesPerServe = 0;

// Builds the fixture outside the timed loop. The library may call this several times while it
// looks for an iteration count, each time with a new fixture, but the pool's capacity is noted
// just once, after the very first serve.
void PathSearch_RunPathSearchRequests(benchmark::State& state) {
    CSearchFixture fixture;
    for (auto _ : state) {
        fixture.ServeAll();
        if (g_poolAfterFirst < 0) g_poolAfterFirst = CPathSearch::GetPoolCapacity();
    }
    // Overwritten by each call, so the last one counts and growth in a later call still shows.
    g_poolAtEnd = CPathSearch::GetPoolCapacity();
    if (state.iterations() > 0) g_engineNodesPerServe = double(fixture.m_nNodes) / double(state.iterations());
    benchmark::DoNotOptimize(fixture.m_nLength);
    state.SetItemsProcessed(state.iterations() * kSearches);
}

// Turns the terrain classes into costs once, before timing, and lends the same buffers to all
// searches. The summed results, -1 for a missing route included, are kept so that the work cannot
// be optimised away.
void PathSearch_PlainAStar(benchmark::State& state) {
    std::vector<uint8_t> cost(g_classes.size());
    for (size_t i = 0; i < cost.size(); ++i) cost[i] = CPathGrid::kWalkTable[g_classes[i]];
    std::vector<int32_t> g(cost.size());
    std::vector<uint8_t> closed(cost.size());
    int64_t total = 0, nodes = 0;
    for (auto _ : state)
        for (const SPair& p : g_pairs) total += PlainSearch(cost, p, g, closed, nodes);
    if (state.iterations() > 0) g_plainNodesPerServe = double(nodes) / double(state.iterations());
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kSearches);
}

BENCHMARK(PathSearch_RunPathSearchRequests)->Unit(benchmark::kMillisecond);
BENCHMARK(PathSearch_PlainAStar)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    // The map comes first, as the installation writes it to disk, and both come before the
    // benchmarks that use them.
    MakeMap();
    MakeInstallation();
    CTimeReporter reporter;
    const bool ran = RunWithTimes(argc, argv, reporter);
    if (ran) {
        reporter.PrintRatio("path search time / plain A* time", "PathSearch_RunPathSearchRequests", "PathSearch_PlainAStar");
        // Adjusted CPU times are in milliseconds per serve of the hundred searches.
        const double engineMs = reporter.m_times["PathSearch_RunPathSearchRequests"];
        const double plainMs = reporter.m_times["PathSearch_PlainAStar"];
        // Each of these values is a divisor below, so a benchmark that did not run leaves the line
        // out.
        if (engineMs > 0 && plainMs > 0 && g_plainNodesPerServe > 0) {
            // Nodes per serve over milliseconds per serve, times 1000: 500,000 nodes in 20 ms make
            // 25,000,000 a second.
            const double engineRate = g_engineNodesPerServe / engineMs * 1000.0;
            const double plainRate = g_plainNodesPerServe / plainMs * 1000.0;
            std::printf("nodes a second on %d x %d: path search %.0f, plain A* %.0f; path search / plain A*: %.2f\n",
                        kSize, kSize, engineRate, plainRate, engineRate / plainRate);
        }
        if (g_poolAfterFirst >= 0)
            std::printf("node pool: %d nodes after the first serve, %d at the end (%s)\n", g_poolAfterFirst, g_poolAtEnd,
                        g_poolAtEnd == g_poolAfterFirst ? "no growth" : "GREW");
    }
    benchmark::Shutdown();
    std::error_code ignored;
    // The error code overload does not throw for a file that cannot be removed, so a failed
    // clean-up leaves the result as it is.
    std::filesystem::remove_all(g_root, ignored);
    // A pool that grew after the first serve makes the exit status 1, so a script can detect it
    // without reading the output.
    return ran && g_poolAtEnd == g_poolAfterFirst ? 0 : 1;
}
