// One burst of the area projectile over 60 creatures (the gathering through the area's searches,
// a child projectile built and launched at each) against a plain loop over the same creatures'
// positions that only tests each distance; the ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "projectiles/missile_area.h"
#include "time_reporter.h"
#include "world/area/game_area.h"

namespace {

constexpr int kCreatures = 60;
constexpr int kRadius = 300;
constexpr int kCentreX = 800, kCentreY = 600;

// The area is the last member, so it goes first and lets go of the objects while they live.
struct SWorld {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    CMissileArea* burst = nullptr;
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
        creature->m_bActive = creature->m_bActiveInArea = 1;
        creature->AddToArea(&world->area,
                            CPosition{kCentreX - 250 + EngineRand() % 500, kCentreY - 180 + EngineRand() % 360}, 0, 0);
        world->creatures.push_back(std::move(creature));
    }
    // Child number 1: the instant projectile, which lands inside its launch.
    world->burst = new CMissileArea(CResourceName());
    world->burst->m_nChildProjectile = 0;
    world->burst->m_nExplosionRadius = kRadius;
    int32_t id = -1;
    GetObjectIdTable().Add(id, world->burst);
    world->burst->AddToArea(&world->area, CPosition{kCentreX, kCentreY}, 0, 1);
    world->burst->SetPosition(kCentreX, kCentreY);
    world->burst->m_bInPlace = 1;
    world->area.UpdateObjectLists();
    return world;
}

void Burst_Explode(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state) benchmark::DoNotOptimize(world->burst->Explode(false));
}

void Burst_PlainDistanceLoop(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    std::vector<int32_t> ids;
    for (auto _ : state) {
        ids.clear();
        for (const auto& creature : world->creatures) {
            const int64_t dx = creature->m_pos.x - kCentreX, dy = int64_t(creature->m_pos.y - kCentreY) * 4 / 3;
            if (dx * dx + dy * dy <= int64_t(kRadius) * kRadius) ids.push_back(creature->m_id);
        }
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["found"] = double(ids.size());
}

BENCHMARK(Burst_Explode);
BENCHMARK(Burst_PlainDistanceLoop);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("area burst / plain distance loop", "Burst_Explode", "Burst_PlainDistanceLoop");
    benchmark::Shutdown();
    return 0;
}
