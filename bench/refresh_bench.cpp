// 300 creatures refreshed every tick over 1,500 ticks: the staggered refresh (the heavy part once
// in fifteen ticks per creature, spread by id) against the same creatures running the heavy part
// on every tick, in one run. Prints the ratio and the time of one staggered tick. Then the
// recompute of 200 creatures that each carry one effect of every protection-list opcode (the
// entries filed, the pools, the protection rows, the refused strings and visuals) against the same
// creatures without them.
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

constexpr int kProtectedCreatures = 200;
constexpr int kRecomputes = 50;
// The list entries; the removals (220, 221, 229, 230) act once and are gone, so they are left out.
constexpr uint16_t kProtectionOpcodes[] = {169, 178, 179, 180, 181, 197, 198, 199, 200, 201, 202, 203, 204, 205,
                                           206, 207, 219, 223, 226, 227, 228, 259, 267, 296, 318, 324};

std::vector<std::unique_ptr<CGameSprite>> MakeProtectedCreatures(bool protectedOnes) {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    for (int i = 0; i < kProtectedCreatures; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        creature->m_id = int32_t((i + 1) << 16 | i);
        creature->m_storedStats.m_nSTR = 12;
        if (protectedOnes)
            for (uint16_t opcode : kProtectionOpcodes) {
                CEffectBlock record;
                InitEffectRecord(record, opcode);
                record.m_nParam1 = 2;
                record.m_nParam2 = 1;
                record.m_nTiming = 9;
                record.m_resource = CResourceName("VMCONE");
                creature->m_timedEffects.AddTail(
                    CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
            }
        creature->RefreshState();
        creatures.push_back(std::move(creature));
    }
    return creatures;
}

void Recompute(benchmark::State& state, bool protectedOnes) {
    auto creatures = MakeProtectedCreatures(protectedOnes);
    for (auto _ : state)
        for (int pass = 0; pass < kRecomputes; ++pass)
            for (auto& creature : creatures) {
                creature->m_bEffectsChanged = 1;
                creature->RefreshState();
            }
    state.SetItemsProcessed(state.iterations() * kRecomputes * kProtectedCreatures);
}
void Refresh_ProtectionLists(benchmark::State& state) { Recompute(state, true); }
void Refresh_Unprotected(benchmark::State& state) { Recompute(state, false); }

BENCHMARK(Refresh_Staggered)->Unit(benchmark::kMillisecond);
BENCHMARK(Refresh_EveryTick)->Unit(benchmark::kMillisecond);
BENCHMARK(Refresh_ProtectionLists)->Unit(benchmark::kMillisecond);
BENCHMARK(Refresh_Unprotected)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("staggered refresh time / every-tick heavy refresh time", "Refresh_Staggered",
                        "Refresh_EveryTick");
    reporter.PrintRatio("recompute with one effect of every protection-list opcode / without them",
                        "Refresh_ProtectionLists", "Refresh_Unprotected");
    const double perTick = reporter.m_times["Refresh_Staggered"] / 1000.0 / kTicks;
    if (perTick > 0) std::printf("staggered tick of %d creatures: %.1f us\n", kCreatures, perTick * 1e6);
    benchmark::Shutdown();
    return 0;
}
