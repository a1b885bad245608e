// One viewer of sight radius 14 walked across the sample area's visibility map cell by cell (its
// circle cast through the templates over the sample's walls at every step), against a plain loop
// that clears and marks the same ellipse of cells at every step without walls or templates; the
// ratio is printed after the table.
#include <SDL_log.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/media_resource_types.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "screens/world/screen_world.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/sight_map.h"
#include "sample_search_map_install.h"

extern "C" {
#include <lua.h>
}

namespace {

constexpr int32_t kRadius = 14;
constexpr int32_t kViewerId = 0x10001;
std::string g_root;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

void MakeInstallation() { g_root = InstallSampleSearchMap("sight-map-bench"); }

// The application with its game and an area over the sample's search map, 20 x 16 tiles.
class CSightFixture {
public:
    CSightFixture() {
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
        m_app->GetGame()->m_apAreas[0] = m_area;
        m_area->m_cViewport.m_nAreaWidth = 20 * 64;
        m_area->m_cViewport.m_nAreaHeight = 16 * 64;
        m_area->m_cSearchMap.Initialize(m_area, "SAMPLESR");
        m_area->m_cSightMap.Initialize(m_area);
        // Every cell centre of the map, row by row and back again.
        const CSightMap& map = m_area->m_cSightMap;
        for (int row = 0; row < map.m_nHeight; ++row)
            for (int i = 0; i < map.m_nWidth; ++i) {
                const int column = row % 2 == 0 ? i : map.m_nWidth - 1 - i;
                m_walk.push_back(CPosition{column * 32 + 16, row * 32 + 16});
            }
    }
    ~CSightFixture() {
        m_app.reset();
        GetObjectIdTable().Empty();
        if (g_pScriptState != nullptr) lua_close(g_pScriptState);
        g_pScriptState = nullptr;
    }

    std::unique_ptr<CVastelHollin> m_app;
    CGameArea* m_area = nullptr;
    std::vector<CPosition> m_walk;
};

void SightMap_MoveViewer(benchmark::State& state) {
    CSightFixture fixture;
    CSightMap& map = fixture.m_area->m_cSightMap;
    map.AddViewer(fixture.m_walk.front(), kViewerId, CPathGrid::kSightTable, kRadius);
    for (auto _ : state) {
        for (size_t i = 1; i < fixture.m_walk.size(); ++i)
            map.MoveViewer(fixture.m_walk[i - 1], fixture.m_walk[i], kViewerId, CPathGrid::kSightTable, kRadius, false);
        map.MoveViewer(fixture.m_walk.back(), fixture.m_walk.front(), kViewerId, CPathGrid::kSightTable, kRadius, false);
    }
    benchmark::DoNotOptimize(map.m_pCells[0]);
    state.SetItemsProcessed(state.iterations() * int64_t(fixture.m_walk.size()));
}

// The circle is 2r search cells (16 x 12 pixels) across: r visibility cells wide, 3r / 4 high.
void MarkEllipse(uint16_t* cells, int width, int height, const CPosition& at, uint16_t bits, bool set) {
    const int cx = at.x / 32, cy = at.y / 32;
    const int ry = kRadius * 3 / 4;
    for (int dy = -ry; dy <= ry; ++dy)
        for (int dx = -kRadius; dx <= kRadius; ++dx) {
            const int x = cx + dx, y = cy + dy;
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            if (dx * dx * ry * ry + dy * dy * kRadius * kRadius > kRadius * kRadius * ry * ry) continue;
            uint16_t& cell = cells[size_t(y) * size_t(width) + size_t(x)];
            cell = set ? uint16_t(cell | bits | CSightMap::kExplored) : uint16_t(cell & ~bits);
        }
}

void SightMap_PlainEllipse(benchmark::State& state) {
    CSightFixture fixture;
    const CSightMap& sight = fixture.m_area->m_cSightMap;
    std::vector<uint16_t> cells(sight.GetCellCount(), 0);
    const int w = sight.m_nWidth, h = sight.m_nHeight;
    MarkEllipse(cells.data(), w, h, fixture.m_walk.front(), 1, true);
    for (auto _ : state) {
        for (size_t i = 1; i < fixture.m_walk.size(); ++i) {
            MarkEllipse(cells.data(), w, h, fixture.m_walk[i - 1], 1, false);
            MarkEllipse(cells.data(), w, h, fixture.m_walk[i], 1, true);
        }
        MarkEllipse(cells.data(), w, h, fixture.m_walk.back(), 1, false);
        MarkEllipse(cells.data(), w, h, fixture.m_walk.front(), 1, true);
    }
    benchmark::DoNotOptimize(cells.data());
    state.SetItemsProcessed(state.iterations() * int64_t(fixture.m_walk.size()));
}

BENCHMARK(SightMap_MoveViewer)->Unit(benchmark::kMillisecond);
BENCHMARK(SightMap_PlainEllipse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    MakeInstallation();
    CTimeReporter reporter;
    const bool ran = RunWithTimes(argc, argv, reporter);
    if (ran) reporter.PrintRatio("viewer move time / plain ellipse time", "SightMap_MoveViewer", "SightMap_PlainEllipse");
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
    return ran ? 0 : 1;
}
