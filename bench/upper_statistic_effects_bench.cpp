// A creature carrying 40 lasting effects of the statistic and flag rows of opcodes 130-383 (the
// once-per-pass bonuses, the button locks, the casting-time pair, the plain add, set and
// percentage rows, the saves at once, the damage and school percentages) recomputed, against a
// plain loop that writes the values those effects leave into a statistic block, in one run.
// Prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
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
    int32_t param2;
    int32_t stat;  // the statistic read back (0: none)
};
// Two of each once-per-pass opcode, so that the markers turn the second away.
constexpr SKind kKinds[] = {{131, 0, 32},  {131, 0, 32},  {133, 0, 32},  {137, 0, 32},  {132, 0, 36},
                            {130, 0, 50},  {130, 0, 50},  {379, 0, 151}, {379, 0, 151}, {144, 0, 0},
                            {144, 7, 0},   {165, 0, 70},  {166, 0, 18},  {167, 1, 72},  {173, 0, 74},
                            {184, 3, 75},  {189, 0, 77},  {189, 1, 77},  {190, 0, 78},  {191, 1, 80},
                            {208, 0, 83},  {250, 0, 145}, {262, 0, 147}, {263, 0, 56},  {275, 0, 135},
                            {276, 1, 136}, {278, 0, 151}, {280, 4, 153}, {281, 1, 154}, {282, 32, 189},
                            {284, 0, 166}, {285, 2, 167}, {290, 1, 173}, {305, 0, 85},  {306, 1, 84},
                            {323, 0, 55},  {325, 0, 9},   {332, 0, 0},   {346, 0, 0},   {325, 1, 13}};
constexpr int kEffects = 40;
static_assert(std::size(kKinds) == kEffects);

std::unique_ptr<CGameSprite> MakeCreature() {
    auto creature = std::make_unique<CGameSprite>();
    creature->m_id = 1 << 16;
    for (int i = 0; i < kEffects; ++i) {
        const SKind& kind = kKinds[i];
        CEffectBlock record;
        InitEffectRecord(record, kind.opcode);
        record.m_nTiming = 2;  // while equipped: lasting, no expiry to check
        record.m_nParam1 = 1 + i % 4;
        record.m_nParam2 = kind.param2;
        creature->m_equippedEffects.AddTail(CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
    }
    creature->m_bEffectsChanged = 1;
    creature->RefreshState();
    return creature;
}

void UpperStatisticEffects_Recompute(benchmark::State& state) {
    auto creature = MakeCreature();
    for (auto _ : state) {
        creature->m_bEffectsChanged = 1;
        creature->RefreshState();
        benchmark::DoNotOptimize(creature->GetActiveStats().GetStat(32));
    }
}

// The values the recompute leaves, written into a block one by one.
void UpperStatisticEffects_PlainWrites(benchmark::State& state) {
    auto creature = MakeCreature();
    std::vector<std::pair<int32_t, int32_t>> values;
    for (const SKind& kind : kKinds)
        values.emplace_back(kind.stat, kind.stat != 0 ? creature->GetActiveStats().GetStat(kind.stat) : 0);
    CCreatureStats block;
    for (auto _ : state) {
        for (const auto& [stat, value] : values) block.SetStat(stat, value);
        benchmark::DoNotOptimize(block.GetStat(32));
    }
}

BENCHMARK(UpperStatisticEffects_Recompute);
BENCHMARK(UpperStatisticEffects_PlainWrites);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("recompute of 40 statistic and flag effects of 130-383 / plain block writes",
                        "UpperStatisticEffects_Recompute", "UpperStatisticEffects_PlainWrites");
    benchmark::Shutdown();
    return 0;
}
