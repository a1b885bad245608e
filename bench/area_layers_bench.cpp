// The main layer's re-sort in an area update over 2,000 objects of which 5% moved since the last
// update, against std::stable_sort of the same kind of objects by y, in one run; the ratio is
// printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/random.h"
#include "time_reporter.h"
#include "game/object_id_table.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

namespace {

constexpr int kObjects = 2000;
constexpr int kMoved = kObjects / 20;

std::vector<std::unique_ptr<CGameEntity>> MakeObjects() {
    std::vector<std::unique_ptr<CGameEntity>> objects;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<CGameEntity>(0x10));
        int32_t id = -1;
        GetObjectIdTable().Add(id, objects.back().get());
        objects.back()->m_pos = CPosition{int32_t(EngineRand() % 4000), int32_t(EngineRand() % 3000)};
    }
    return objects;
}

// A few steps up or down the screen, as walking creatures move between two updates.
void MoveSome(std::vector<std::unique_ptr<CGameEntity>>& objects) {
    for (int i = 0; i < kMoved; ++i) {
        CGameEntity& object = *objects[size_t(EngineRand()) % objects.size()];
        object.m_pos.y = std::max(0, object.m_pos.y + int32_t(EngineRand() % 25) - 12);
    }
}

void Resort_UpdateObjectLists(benchmark::State& state) {
    GetObjectIdTable().Empty();
    EngineSeed(3);
    CGameArea area;
    std::vector<std::unique_ptr<CGameEntity>> objects = MakeObjects();
    for (auto& object : objects) object->AddToArea(&area, object->m_pos, 0, 0);
    area.UpdateObjectLists();
    // One object comes and goes each update, so that every update re-sorts the main layer.
    CGameEntity visitor(0x10);
    int32_t id = -1;
    GetObjectIdTable().Add(id, &visitor);
    for (auto _ : state) {
        MoveSome(objects);
        visitor.AddToArea(&area, CPosition{1, 1500}, 0, 0);
        area.UpdateObjectLists();
        visitor.RemoveFromArea();
        benchmark::DoNotOptimize(area.m_lLayer[0].GetHeadPosition());
    }
    for (auto& object : objects) object->RemoveFromArea();
    area.UpdateObjectLists();
    GetObjectIdTable().Empty();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void Resort_StableSort(benchmark::State& state) {
    GetObjectIdTable().Empty();
    EngineSeed(3);
    std::vector<std::unique_ptr<CGameEntity>> objects = MakeObjects();
    std::vector<CGameEntity*> order;
    for (auto& object : objects) order.push_back(object.get());
    auto byY = [](const CGameEntity* a, const CGameEntity* b) { return a->m_pos.y < b->m_pos.y; };
    std::stable_sort(order.begin(), order.end(), byY);
    for (auto _ : state) {
        MoveSome(objects);
        std::stable_sort(order.begin(), order.end(), byY);
        benchmark::DoNotOptimize(order.data());
    }
    GetObjectIdTable().Empty();
    state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(Resort_UpdateObjectLists);
BENCHMARK(Resort_StableSort);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("main-layer re-sort time / std::stable_sort time", "Resort_UpdateObjectLists", "Resort_StableSort");
    benchmark::Shutdown();
    return 0;
}
