// The area's polygon search over 2,000 main-layer creatures (the layer walked through the id
// table, each object tested by kind, box, polygon and the creature filter) against a plain loop
// that tests every creature's position against the box and polygon; the ratio is printed after
// the table.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "media/video/polygon.h"
#include "script/object_specifier.h"
#include "time_reporter.h"
#include "world/area/game_area.h"

namespace {

constexpr int kCreatures = 2000;
constexpr int kAreaWidth = 4000, kAreaHeight = 3000;

// The area is the last member, so it goes first and lets go of the objects while they live.
struct SWorld {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    CGameArea area;
};

// A beam-like quadrilateral across the middle of the area and its box.
const std::vector<CPosition> kPolygon{{600, 1200}, {3400, 1500}, {3300, 1900}, {500, 1600}};
const CRectangle kBounds{500, 1200, 3401, 1901};

std::unique_ptr<SWorld> MakeWorld() {
    GetObjectIdTable().Empty();
    EngineSeed(11);
    auto world = std::make_unique<SWorld>();
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        int32_t id = -1;
        GetObjectIdTable().Add(id, creature.get());
        creature->AddToArea(&world->area,
                            CPosition{int32_t(EngineRand() % kAreaWidth), int32_t(EngineRand() % kAreaHeight)}, 0, 0);
        world->creatures.push_back(std::move(creature));
    }
    world->area.UpdateObjectLists();
    return world;
}

void Search_ObjectsInPolygon(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    std::vector<int32_t> ids;
    const CObjectSpecifier any;
    for (auto _ : state) {
        ids.clear();
        world->area.GetObjectsInPolygon(kBounds, kPolygon, any, ids);
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["found"] = double(ids.size());
}

void Search_EveryObjectAgainstThePolygon(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    std::vector<int32_t> ids;
    for (auto _ : state) {
        ids.clear();
        for (const auto& creature : world->creatures)
            if (kBounds.PtInRect(creature->m_pos.x, creature->m_pos.y) &&
                PointInPolygon(creature->m_pos, kPolygon.data(), int(kPolygon.size())))
                ids.push_back(creature->m_id);
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["found"] = double(ids.size());
}

BENCHMARK(Search_ObjectsInPolygon);
BENCHMARK(Search_EveryObjectAgainstThePolygon);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("polygon search / every object against the polygon", "Search_ObjectsInPolygon",
                        "Search_EveryObjectAgainstThePolygon");
    benchmark::Shutdown();
    return 0;
}
