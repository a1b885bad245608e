// 500 creatures in one area over the sample's search map, each given the per-tick adjustments and
// the enemy-in-sight check a tick of its step makes, against a plain loop that makes the same
// nearest-enemy search for every creature on every tick; the ratio is printed after the table, and
// how many creatures the two find an enemy for.
#include <SDL_log.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/types/random.h"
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

constexpr int kCreatures = 500;
// A round of the default length: each creature searches once in it.
constexpr int kTicks = 51;
constexpr int kAreaWidth = 20 * 64, kAreaHeight = 16 * 64;
constexpr uint8_t kParty = 2, kEnemy = 255;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

using SWorld = SCreatureWorld;

std::unique_ptr<SWorld> MakeWorld() {
    return MakeCreatureWorld(kCreatures, 23, kAreaWidth, kAreaHeight, [](CGameSprite& creature, int i) {
        creature.m_objectSpecifier.m_EA = i % 2 == 0 ? kParty : kEnemy;
        creature.m_visualRangeFactor = i % 3 == 0 ? 6 : 14;
    });
}

void Tick(CGameSprite& c) {
    c.UpdateAllegianceAndGrants();
    c.UpdateDreamScript();
    c.CheckModeRemoval();
    c.UpdateSeparateSides();
    c.UpdateLinkedCreature();
    c.UpdateMoveScaleForMode();
    c.ApplySpeedFighting();
    c.UpdateContingencies();
    c.UpdateEnemyInSight();
    ++c.m_scriptTick;
}

bool PlainSeesEnemy(SWorld& world, const CGameSprite& from) {
    return world.area.GetNearestObject(from.m_id, from.m_objectSpecifier.GetEnemySpecifier(),
                                       from.GetDefaultVisualRange(), from.GetSightTerrainTable(), true, 0, 0) != -1;
}

void Pass_AdjustmentsAndEnemyInSight(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures) Tick(*creature);
    state.SetItemsProcessed(state.iterations() * kCreatures * kTicks);
}

void Pass_PlainSearchEveryTick(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state) {
        int seen = 0;
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures) seen += int(PlainSeesEnemy(*world, *creature));
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * kCreatures * kTicks);
}

BENCHMARK(Pass_AdjustmentsAndEnemyInSight)->Unit(benchmark::kMillisecond);
BENCHMARK(Pass_PlainSearchEveryTick)->Unit(benchmark::kMillisecond);

// After one round every creature has searched once: how many see an enemy by each.
void PrintAgreement() {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (int tick = 0; tick < kTicks; ++tick)
        for (auto& creature : world->creatures) Tick(*creature);
    int flagged = 0, plain = 0;
    for (auto& creature : world->creatures) {
        flagged += creature->m_bEnemyInSight != 0;
        plain += int(PlainSeesEnemy(*world, *creature));
    }
    std::printf("creatures seeing an enemy after a round: %d by the check, %d by the plain search\n", flagged, plain);
}

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    InstallSampleSearchMap("state-adjustments-bench");
    RegisterMediaResourceTypes(ResourceFactory());
    dimmInit();
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("per-tick adjustments and enemy-in-sight / plain search every tick",
                        "Pass_AdjustmentsAndEnemyInSight", "Pass_PlainSearchEveryTick");
    PrintAgreement();
    benchmark::Shutdown();
    GetObjectIdTable().Empty();
    return 0;
}
