// A creature carrying 60 lasting effects of the statistic rows of opcodes 20-129 (adds, sets and
// percentages of saves, resistances, skills, luck and the rest) recomputed, against a plain loop
// that writes the values those effects leave into a statistic block, in one run. Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "rules/creature_stats.h"
#include "time_reporter.h"

namespace {

struct SKind {
    uint16_t opcode;
    int32_t stat;
};
// Opcodes of the common rule and of the exceptions, each with the statistic it writes.
constexpr SKind kKinds[] = {{21, 25}, {22, 32}, {27, 17}, {28, 15}, {29, 16}, {30, 14}, {33, 9},  {34, 10},
                            {44, 36}, {49, 39}, {54, 7},  {59, 27}, {84, 19}, {85, 20}, {86, 21}, {90, 26},
                            {93, 30}, {95, 33}, {97, 37}, {73, 50}};
constexpr int kEffects = 60;

std::unique_ptr<CGameSprite> MakeCreature() {
    auto creature = std::make_unique<CGameSprite>();
    creature->m_id = 1 << 16;
    creature->m_storedStats.m_nSTR = 12;
    for (int i = 0; i < kEffects; ++i) {
        const SKind& kind = kKinds[size_t(i) % std::size(kKinds)];
        CEffectBlock record;
        InitEffectRecord(record, kind.opcode);
        record.m_nTiming = 2;  // while equipped: lasting, no expiry to check
        record.m_nParam1 = 1 + i % 5;
        record.m_nParam2 = i / int(std::size(kKinds));  // add, set, percentage
        creature->m_equippedEffects.AddTail(CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
    }
    creature->m_bEffectsChanged = 1;
    creature->RefreshState();
    return creature;
}

void StatisticEffects_Recompute(benchmark::State& state) {
    auto creature = MakeCreature();
    for (auto _ : state) {
        creature->m_bEffectsChanged = 1;
        creature->RefreshState();
        benchmark::DoNotOptimize(creature->GetActiveStats().GetStat(25));
    }
}

// The values the recompute leaves, written into a block one by one.
void StatisticEffects_PlainWrites(benchmark::State& state) {
    auto creature = MakeCreature();
    std::vector<std::pair<int32_t, int32_t>> values;
    for (const SKind& kind : kKinds) values.emplace_back(kind.stat, creature->GetActiveStats().GetStat(kind.stat));
    CCreatureStats block;
    for (auto _ : state) {
        for (int i = 0; i < kEffects; ++i) {
            const auto& [stat, value] = values[size_t(i) % values.size()];
            block.SetStat(stat, value);
        }
        benchmark::DoNotOptimize(block.GetStat(25));
    }
}

BENCHMARK(StatisticEffects_Recompute);
BENCHMARK(StatisticEffects_PlainWrites);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("recompute of 60 statistic effects / plain block writes", "StatisticEffects_Recompute",
                        "StatisticEffects_PlainWrites");
    benchmark::Shutdown();
    return 0;
}
