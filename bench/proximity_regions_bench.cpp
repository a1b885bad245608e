// One tick of 100 proximity regions among 500 creatures: each region's own walk of the y-sorted
// main layer outward from its entry (IsUpdateDue), against a plain loop that tests every creature
// against every region's box and polygon, in one run; the ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "media/video/polygon.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/objects/game_trigger.h"

namespace {

constexpr int kRegions = 100;
constexpr int kCreatures = 500;
constexpr int kAreaWidth = 4000, kAreaHeight = 3000;

// The area is the last member, so it goes first and lets go of the objects while they live.
struct SWorld {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    std::vector<std::unique_ptr<CGameTrigger>> regions;
    CGameArea area;
};

std::unique_ptr<SWorld> MakeWorld() {
    GetObjectIdTable().Empty();
    EngineSeed(7);
    auto world = std::make_unique<SWorld>();
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        int32_t id = -1;
        GetObjectIdTable().Add(id, creature.get());
        creature->AddToArea(&world->area, CPosition{int32_t(EngineRand() % kAreaWidth), int32_t(EngineRand() % kAreaHeight)},
                            0, 0);
        world->creatures.push_back(std::move(creature));
    }
    for (int i = 0; i < kRegions; ++i) {
        const uint16_t x = uint16_t(EngineRand() % (kAreaWidth - 200)), y = uint16_t(EngineRand() % (kAreaHeight - 150));
        CRegionRecord r;
        r.SetField(CRegionRecord::kKindOffset, 2, CRegionRecord::kKindProximity);
        r.SetField(CRegionRecord::kBoxOffset, 2, x);
        r.SetField(CRegionRecord::kBoxOffset + 2, 2, y);
        r.SetField(CRegionRecord::kBoxOffset + 4, 2, x + 200u);
        r.SetField(CRegionRecord::kBoxOffset + 6, 2, y + 150u);
        r.SetField(CRegionRecord::kFlagsOffset, 4, CGameTrigger::kFlagAnyCreature);
        r.SetRunCount(CRegionRecord::kOutline, 4);
        const std::vector<CAreaVertex> outline{{x, y}, {uint16_t(x + 200), y}, {uint16_t(x + 200), uint16_t(y + 150)},
                                               {x, uint16_t(y + 150)}};
        auto region = std::make_unique<CGameTrigger>(&world->area, r, outline);
        int32_t id = -1;
        GetObjectIdTable().Add(id, region.get());
        region->AddToArea(&world->area, CPosition{x + 100, y + 75}, 0, 0);
        world->regions.push_back(std::move(region));
    }
    world->area.UpdateObjectLists();
    return world;
}

void Tick_RegionWalks(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    // A creature in two overlapping regions is recorded as entering each of them every tick; the
    // game's script pass takes those events each tick, so the walk's tick takes them too rather
    // than measuring a list that grows without end.
    for (auto _ : state)
        for (auto& region : world->regions) {
            benchmark::DoNotOptimize(region->IsUpdateDue(true, 0));
            region->ClearTriggers();
        }
    state.SetItemsProcessed(state.iterations() * kRegions);
}

void Tick_EveryCreatureEveryRegion(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state) {
        int inside = 0;
        for (auto& region : world->regions) {
            const CRectangle& box = region->m_rBox;
            for (auto& creature : world->creatures) {
                const CPosition& p = creature->m_pos;
                if (p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom &&
                    PointInPolygon(p, region->m_outline.data(), int(region->m_outline.size())))
                    ++inside;
            }
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kRegions);
}

BENCHMARK(Tick_RegionWalks);
BENCHMARK(Tick_EveryCreatureEveryRegion);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("proximity region tick / every creature against every region", "Tick_RegionWalks",
                        "Tick_EveryCreatureEveryRegion");
    benchmark::Shutdown();
    return 0;
}
