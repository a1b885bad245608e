// Object-id look-ups over a million ids (found, stale and invalid mixed) against a plain
// bounds-tested array read of the same ids, in one run; the ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types/random.h"
#include "time_reporter.h"
#include "game/object_id_table.h"
#include "world/objects/game_entity.h"

namespace {

constexpr int kObjects = 30000;
constexpr int kIds = 1000000;

// Owns the objects that both the id table and the plain array point to, so it has to outlive the
// look-ups. The array is indexed by an id's upper 16 bits, its slot.
struct SFixture {
    std::vector<std::unique_ptr<CGameEntity>> objects;
    std::vector<int32_t> ids;
    std::vector<CGameEntity*> plain;

    // Adds the objects one by one and takes every third out again at once, which leaves 20,000
    // live ids and 10,000 stale ones. The plain array is not told of the removals.
    SFixture() : plain(CObjectIdTable::kCapacity, nullptr) {
        std::vector<int32_t> found, stale;
        GetObjectIdTable().Empty();
        for (int i = 0; i < kObjects; ++i) {
            objects.push_back(std::make_unique<CGameEntity>(0x10));
            int32_t id = -1;
            GetObjectIdTable().Add(id, objects.back().get());
            plain[size_t(uint32_t(id) >> 16)] = objects.back().get();
            if (i % 3 == 0) {
                GetObjectIdTable().Remove(id);
                stale.push_back(id);
            } else {
                found.push_back(id);
            }
        }
        // A fixed seed gives the same million ids in the same order on each run.
        EngineSeed(7);
        for (int i = 0; i < kIds; ++i) {
            // Picks 0 to 5 take a live id, 6 to 8 a stale one and 9 an invalid one: about 60, 30
            // and 10 per cent. The invalid ones are split between -1 and ids with slot 0x7FFE.
            const int pick = EngineRand() % 10;
            if (pick < 6) ids.push_back(found[size_t(EngineRand()) % found.size()]);
            else if (pick < 9) ids.push_back(stale[size_t(EngineRand()) % stale.size()]);
            else ids.push_back(EngineRand() & 1 ? -1 : int32_t(0x7FFE0000 | (EngineRand() & 0x7FFF)));
        }
    }
};

// Built on the first call and shared by both benchmarks, which fetch it before their timed loops.
SFixture& Fixture() {
    static SFixture fixture;
    return fixture;
}

void Lookup_ObjectIdTable(benchmark::State& state) {
    const SFixture& f = Fixture();
    const CObjectIdTable& table = GetObjectIdTable();
    for (auto _ : state) {
        int found = 0;
        for (int32_t id : f.ids) {
            CGameEntity* object = nullptr;
            // The comparison adds 1 for a live id and 0 for other results.
            found += table.Lookup(id, object) == CObjectIdTable::kFound;
            benchmark::DoNotOptimize(object);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kIds);
}

void Lookup_PlainArray(benchmark::State& state) {
    const SFixture& f = Fixture();
    for (auto _ : state) {
        int found = 0;
        for (int32_t id : f.ids) {
            // The shift is unsigned, so -1 becomes slot 65535 and a single upper bound is enough.
            // The lower 16 bits are not looked at, so this read cannot tell a stale id from a live
            // one.
            const uint32_t slot = uint32_t(id) >> 16;
            CGameEntity* object = slot < f.plain.size() ? f.plain[slot] : nullptr;
            found += object != nullptr;
            benchmark::DoNotOptimize(object);
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kIds);
}

BENCHMARK(Lookup_ObjectIdTable);
BENCHMARK(Lookup_PlainArray);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    // The two names have to match the registered functions, as the times are looked up by them.
    reporter.PrintRatio("object-id look-up time / plain array read time", "Lookup_ObjectIdTable", "Lookup_PlainArray");
    benchmark::Shutdown();
    return 0;
}
