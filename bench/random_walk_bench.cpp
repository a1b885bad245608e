// 500 idle creatures of one area over the sample's search map, each taking the random-walk step
// (action 85: a pause or a walk to a random open point, in front of a copy of itself) on every
// tick, against a plain loop that draws the same candidates and asks the same cell costs; the ratio
// is printed after the table.
#include <SDL_log.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "media/media_resource_types.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "script/script_action.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "sample_search_map_install.h"

namespace {

constexpr int kCreatures = 500;
constexpr int kTicks = 30;
constexpr int kAreaWidth = 20 * 64, kAreaHeight = 16 * 64;
constexpr int16_t kRandomWalk = 85;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

// The area is the last member, so it goes first and lets go of the creatures while they live.
struct SWorld {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    CGameArea area;
};

std::unique_ptr<SWorld> MakeWorld() {
    GetObjectIdTable().Empty();
    EngineSeed(31);
    auto world = std::make_unique<SWorld>();
    world->area.m_cViewport.m_nAreaWidth = kAreaWidth;
    world->area.m_cViewport.m_nAreaHeight = kAreaHeight;
    world->area.m_cViewport.m_rView = CRectangle{0, 0, 800, 600};
    world->area.m_cSearchMap.Initialize(&world->area, "SAMPLESR");
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        int32_t id = -1;
        GetObjectIdTable().Add(id, creature.get());
        creature->m_objectSpecifier.m_instanceID = id;
        // Half of them keep to a post.
        creature->m_moveRestrictDistance = i % 2 == 0 ? 64 : 0;
        creature->AddToArea(&world->area,
                            CPosition{int32_t(EngineRand() % kAreaWidth), int32_t(EngineRand() % kAreaHeight)}, 0, 0);
        creature->m_lastWalkEnd = creature->m_pos;
        world->creatures.push_back(std::move(creature));
    }
    world->area.UpdateObjectLists();
    return world;
}

void Step(CGameSprite& c) {
    c.ClearActionQueue();
    c.SetCurrentAction(CScriptAction(kRandomWalk));
    benchmark::DoNotOptimize(c.RandomWalkAction(nullptr));
}

// The same draws: the pause coin, then up to a hundred candidates in the step's extent until one
// stands on open ground.
int PlainStep(SWorld& world, const CGameSprite& c) {
    if (RandomBelow(2) == 1) return RandomBelow(16) + RandomBelow(10);
    const int32_t r = c.m_moveRestrictDistance;
    const int32_t ex = r > 0 && 2 * r < 800 ? r : 800, ey = r > 0 && 2 * r < 600 ? r : 600;
    const uint8_t space = uint8_t(CCreatureAnimation::GetAnimationSizeValue(c.m_animation));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int32_t dx = int32_t((int64_t(EngineRand() & 0x7FFF) * ex) >> 15) - ex / 2;
        const int32_t dy = int32_t((int64_t(EngineRand() & 0x7FFF) * ey) >> 15) - ey / 2;
        const CPosition p{std::clamp(c.m_pos.x + dx, 0, kAreaWidth - 1), std::clamp(c.m_pos.y + dy, 0, kAreaHeight - 1)};
        int16_t used = 0;
        if (world.area.m_cSearchMap.GetWeightedCellCost(CPathGrid::CellOfPoint(p), c.m_walkTerrain, space, false, used) !=
            CPathGrid::kImpassable)
            return p.x + p.y;
    }
    return -1;
}

void Pass_RandomWalkStep(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures) Step(*creature);
    state.SetItemsProcessed(state.iterations() * kCreatures * kTicks);
}

void Pass_PlainCandidateLoop(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state) {
        int sum = 0;
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures) sum += PlainStep(*world, *creature);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCreatures * kTicks);
}

BENCHMARK(Pass_RandomWalkStep)->Unit(benchmark::kMillisecond);
BENCHMARK(Pass_PlainCandidateLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    InstallSampleSearchMap("random-walk-bench");
    RegisterMediaResourceTypes(ResourceFactory());
    dimmInit();
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("random-walk step / plain candidate loop", "Pass_RandomWalkStep", "Pass_PlainCandidateLoop");
    benchmark::Shutdown();
    GetObjectIdTable().Empty();
    return 0;
}
