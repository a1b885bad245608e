// The state rebuild of 100 creatures with its table-driven step and the weapon fold against the
// same rebuild with that step suppressed, in one run, over a rule book whose tables all answer
// their defaults. Prints the ratio and the time of one full rebuild of the 100.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "rules/rule_book.h"
#include "time_reporter.h"

namespace {

constexpr int kCreatures = 100;
// Rebuilds of the whole group in one timed iteration, so an iteration makes 100 x 100 = 10000
// RefreshState calls.
constexpr int kRebuilds = 100;

std::vector<std::unique_ptr<CGameSprite>> MakeCreatures(bool suppressed) {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        // The upper half holds i + 1 and the lower half i, so the ids are distinct and not zero:
        // 0x10000 for the first creature, 0x640063 for the last.
        creature->m_id = int32_t((i + 1) << 16 | i);
        CCreatureBaseStats& s = creature->m_storedStats;
        s.m_nSTR = s.m_nDEX = s.m_nCON = s.m_nINT = s.m_nWIS = s.m_nCHR = 12;
        s.m_nHitPoints = s.m_nMaxHitPoints = 30;
        s.m_nLevel1 = 3;
        s.m_nNumberOfAttacks = 1;
        creature->m_storedSpecifier.m_class = 2;
        for (uint16_t opcode : {113, 118, 121}) {
            CEffectBlock record;
            InitEffectRecord(record, opcode);
            record.m_nTiming = 1;
            creature->m_timedEffects.AddTail(CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1));
        }
        // Set before the first RefreshState, so the untimed build already takes the same path as
        // the timed ones.
        creature->m_bRefreshSuppressed = suppressed ? 1 : 0;
        creature->RefreshState();
        creatures.push_back(std::move(creature));
    }
    return creatures;
}

void Rebuild(benchmark::State& state, bool suppressed) {
    // The active rule book is a local of this function. It has to outlive the creatures' rebuilds,
    // and the active pointer is reset at the end so that it does not dangle after the return.
    CRuleBook rules;
    SetActiveRuleBook(&rules);
    auto creatures = MakeCreatures(suppressed);
    for (auto _ : state)
        for (int n = 0; n < kRebuilds; ++n)
            for (auto& creature : creatures) {
                // Raised again before each call, so a rebuild does not depend on what the call
                // before left in the flag.
                creature->m_bEffectsChanged = 1;
                creature->RefreshState();
            }
    state.SetItemsProcessed(state.iterations() * kRebuilds * kCreatures);
    creatures.clear();
    SetActiveRuleBook(nullptr);
}

void Rebuild_WithDerivedValues(benchmark::State& state) { Rebuild(state, false); }
void Rebuild_StepSuppressed(benchmark::State& state) { Rebuild(state, true); }

BENCHMARK(Rebuild_WithDerivedValues)->Unit(benchmark::kMillisecond);
BENCHMARK(Rebuild_StepSuppressed)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("rebuild with the derived values and the weapon fold / rebuild without them",
                        "Rebuild_WithDerivedValues", "Rebuild_StepSuppressed");
    // Takes milliseconds per iteration to seconds per rebuild of the group: 250 becomes 0.25, then
    // 0.0025, and prints as 2500.0 us for the 100 creatures together.
    const double perRebuild = reporter.m_times["Rebuild_WithDerivedValues"] / 1000.0 / kRebuilds;
    if (perRebuild > 0) std::printf("one rebuild of %d creatures: %.1f us\n", kCreatures, perRebuild * 1e6);
    benchmark::Shutdown();
    return 0;
}
