// One sweep of a beam's band over 60 creatures (the area's rectangle and polygon searches, each
// object met hit and recorded) against a plain loop over the same creatures' positions that only
// tests each against the band's four sides; the ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "projectiles/projectile_file.h"
#include "projectiles/special/missile_beams.h"
#include "time_reporter.h"
#include "world/area/game_area.h"

namespace {

constexpr int kCreatures = 60;
constexpr int kFromX = 200, kToX = 1400, kY = 600;

// The area is the last member, so it goes first and lets go of the objects while they live.
struct SWorld {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    std::unique_ptr<CMissileBeam> beam;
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
        creature->AddToArea(&world->area, CPosition{kFromX + EngineRand() % (kToX - kFromX), kY - 40 + EngineRand() % 80},
                            0, 0);
        world->creatures.push_back(std::move(creature));
    }
    CProjectileFile pro;
    pro.m_nType = CProjectileFile::kTypeBam;
    pro.m_nExtFlags = 0x4000;
    world->beam = std::make_unique<CMissileBeam>(pro);
    int32_t id = -1;
    GetObjectIdTable().Add(id, world->beam.get());
    world->beam->m_pArea = &world->area;
    world->beam->SetPosition(kFromX, kY);
    world->beam->m_nTargetX = kToX;
    world->beam->m_nTargetY = kY;
    world->beam->m_nDirection = 12;
    world->area.UpdateObjectLists();
    return world;
}

void Beam_Sweep(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state) {
        world->beam->m_nHitCount = 0;
        world->beam->Sweep();
        benchmark::DoNotOptimize(world->beam->m_nHitCount);
    }
    state.counters["hit"] = double(world->beam->m_nHitCount);
    world->beam->m_pArea = nullptr;
}

void Beam_PlainBandLoop(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    const CPosition o = CMissileBeam::BandOffset(12);
    const std::array<CPosition, 4> band = {{{kFromX + o.x, kY + o.y}, {kFromX - o.x, kY - o.y},
                                            {kToX - o.x, kY - o.y}, {kToX + o.x, kY + o.y}}};
    std::vector<int32_t> ids;
    for (auto _ : state) {
        ids.clear();
        for (const auto& creature : world->creatures) {
            // Inside when on the same side of all four edges.
            int sign = 0;
            bool inside = true;
            for (size_t i = 0; i < band.size() && inside; ++i) {
                const CPosition& a = band[i];
                const CPosition& b = band[(i + 1) % band.size()];
                const int64_t cross = int64_t(b.x - a.x) * (creature->m_pos.y - a.y) -
                                      int64_t(b.y - a.y) * (creature->m_pos.x - a.x);
                const int s = cross > 0 ? 1 : cross < 0 ? -1 : 0;
                if (s != 0 && sign != 0 && s != sign) inside = false;
                if (s != 0) sign = s;
            }
            if (inside) ids.push_back(creature->m_id);
        }
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["hit"] = double(ids.size());
    world->beam->m_pArea = nullptr;
}

BENCHMARK(Beam_Sweep);
BENCHMARK(Beam_PlainBandLoop);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("beam sweep over 60 creatures / plain band loop", "Beam_Sweep", "Beam_PlainBandLoop");
    benchmark::Shutdown();
    return 0;
}
