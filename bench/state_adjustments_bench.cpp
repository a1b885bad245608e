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
#include "resources/resource_factory.h"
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

// The area is the last member, so it goes first and lets go of the creatures while they live.
struct SWorld {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    CGameArea area;
};

std::unique_ptr<SWorld> MakeWorld() {
    GetObjectIdTable().Empty();
    EngineSeed(23);
    auto world = std::make_unique<SWorld>();
    world->area.m_cViewport.m_nAreaWidth = kAreaWidth;
    world->area.m_cViewport.m_nAreaHeight = kAreaHeight;
    world->area.m_cSearchMap.Initialize(&world->area, "SAMPLESR");
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        int32_t id = -1;
        GetObjectIdTable().Add(id, creature.get());
        creature->m_objectSpecifier.m_EA = i % 2 == 0 ? kParty : kEnemy;
        creature->m_objectSpecifier.m_instanceID = id;
        creature->m_visualRangeFactor = i % 3 == 0 ? 6 : 14;
        creature->AddToArea(&world->area,
                            CPosition{int32_t(EngineRand() % kAreaWidth), int32_t(EngineRand() % kAreaHeight)}, 0, 0);
        world->creatures.push_back(std::move(creature));
    }
    world->area.UpdateObjectLists();
    return world;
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
