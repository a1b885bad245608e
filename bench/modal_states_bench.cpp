// 300 creatures of one area over the sample's search map, half searching and half in stealth, each
// given the modal update every tick of a round (it works on the creature's own tick of the round),
// against a plain loop that makes the same two range queries for every creature on every tick; the
// ratio is printed after the table.
#include <SDL_log.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "media/media_resource_types.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "creature_world.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "sample_search_map_install.h"

namespace {

constexpr int kCreatures = 300;
constexpr int kTicks = 100;
constexpr int kAreaWidth = 20 * 64, kAreaHeight = 16 * 64;
constexpr uint8_t kParty = 2, kEnemy = 255;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

using SWorld = SCreatureWorld;

std::unique_ptr<SWorld> MakeWorld() {
    return MakeCreatureWorld(kCreatures, 31, kAreaWidth, kAreaHeight, [](CGameSprite& creature, int i) {
        creature.m_objectSpecifier.m_EA = i % 2 == 0 ? kParty : kEnemy;
        creature.m_savedFields.m_nModalState = i % 2 == 0 ? 2 : 3;
        creature.m_bHidden = 1;
    });
}

// What a search and a stealth round ask of the area, for every creature on every tick.
int PlainQueries(SWorld& world, const CGameSprite& c) {
    std::vector<int32_t> around;
    const int32_t sight = c.GetDefaultVisualRange();
    world.area.GetObjectsInRange(c.m_pos, CObjectSpecifier(), sight / 2, c.GetTerrainTable(), around, true, true);
    world.area.GetBackObjectsInRange(c.m_pos, CObjectSpecifier(), sight / 2, c.GetTerrainTable(), around, true, true);
    const int32_t enemy = world.area.GetNearestObject(c.m_id, c.m_objectSpecifier.GetEnemySpecifier(), sight,
                                                      c.GetTerrainTable(), true, 0, 0);
    return int(around.size()) + (enemy != -1);
}

void Pass_UpdateModalState(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures) {
                creature->UpdateModalState();
                ++creature->m_scriptTick;
            }
    state.SetItemsProcessed(state.iterations() * kCreatures * kTicks);
}

void Pass_PlainQueriesEveryTick(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state) {
        int found = 0;
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures) found += PlainQueries(*world, *creature);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kCreatures * kTicks);
}

BENCHMARK(Pass_UpdateModalState)->Unit(benchmark::kMillisecond);
BENCHMARK(Pass_PlainQueriesEveryTick)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    InstallSampleSearchMap("modal-states-bench");
    RegisterMediaResourceTypes(ResourceFactory());
    dimmInit();
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("modal update once a round / plain range queries every tick", "Pass_UpdateModalState",
                        "Pass_PlainQueriesEveryTick");
    benchmark::Shutdown();
    GetObjectIdTable().Empty();
    return 0;
}
