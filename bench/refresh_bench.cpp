// 300 creatures refreshed every tick over 1,500 ticks: the staggered refresh (the heavy part once
// in fifteen ticks per creature, spread by id) against the same creatures running the heavy part
// on every tick, in one run. Prints the ratio and the time of one staggered tick.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "time_reporter.h"

namespace {

constexpr int kCreatures = 300;
constexpr int kTicks = 1500;

// Each creature carries a few lasting effects of a class that keeps them, so that a rebuild has
// its lists to walk.
std::vector<std::unique_ptr<CGameSprite>> MakeCreatures() {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        creature->m_id = int32_t((i + 1) << 16 | i);
        creature->m_storedStats.m_nSTR = 12;
        for (uint16_t opcode : {113, 118, 121, 313}) {
            CEffectBlock record;
            InitEffectRecord(record, opcode);
            record.m_nTiming = 1;
            creature->m_timedEffects.AddTail(CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
        }
        creature->RefreshState();
        creatures.push_back(std::move(creature));
    }
    return creatures;
}

void Refresh_Staggered(benchmark::State& state) {
    auto creatures = MakeCreatures();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : creatures) {
                ++creature->m_scriptTick;
                creature->RefreshState();
            }
    state.SetItemsProcessed(state.iterations() * kTicks);
}

void Refresh_EveryTick(benchmark::State& state) {
    auto creatures = MakeCreatures();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : creatures) {
                ++creature->m_scriptTick;
                creature->m_bEffectsChanged = 1;
                creature->RefreshState();
            }
    state.SetItemsProcessed(state.iterations() * kTicks);
}

BENCHMARK(Refresh_Staggered)->Unit(benchmark::kMillisecond);
BENCHMARK(Refresh_EveryTick)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("staggered refresh time / every-tick heavy refresh time", "Refresh_Staggered",
                        "Refresh_EveryTick");
    const double perTick = reporter.m_times["Refresh_Staggered"] / 1000.0 / kTicks;
    if (perTick > 0) std::printf("staggered tick of %d creatures: %.1f us\n", kCreatures, perTick * 1e6);
    benchmark::Shutdown();
    return 0;
}
