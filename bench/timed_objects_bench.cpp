// 500 creatures, each with two per-second timers (repeating damage and healing, stepping without
// acting) and a colour pulse, updated one tick at a time for 1,500 ticks: the creatures' timer
// update against a plain loop doing the same counter arithmetic over flat records, in one run.
// Prints the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "creature/game_sprite.h"
#include "effects/effect_timer.h"
#include "time_reporter.h"

namespace {

constexpr int kCreatures = 500;
constexpr int kTicks = 1500;
// Periods longer than the run: the timers step and count, and never act or end.
constexpr int16_t kLongPeriod = 30000;
constexpr int32_t kLongTime = 1 << 30;

template <class TTimer>
CEffectTimer* Stepping() {
    auto* t = new TTimer();
    t->m_nType = 3;
    t->m_nPeriod = kLongPeriod;
    t->m_nAmount = 1;
    t->m_nRemainingTicks = kLongTime;
    return t;
}

std::vector<std::unique_ptr<CGameSprite>> MakeCreatures() {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        creature->m_id = int32_t((i + 1) << 16 | i);
        creature->SetStoredHitPoints(10);
        creature->m_timers.AddTimer(Stepping<CEffectTimerRepeatingDamage>());
        creature->m_timers.AddTimer(Stepping<CEffectTimerRepeatingHealing>());
        auto* pulse = new CEffectTimerColorPulse();
        pulse->m_nPeriod = kLongPeriod;
        pulse->m_nColorKind = 1;
        pulse->m_start[0] = 200;
        creature->m_timers.AddTimer(pulse);
        creatures.push_back(std::move(creature));
    }
    return creatures;
}

void TimedObjects_Creatures(benchmark::State& state) {
    auto creatures = MakeCreatures();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : creatures) creature->UpdateTimedObjects(1);
    state.SetItemsProcessed(state.iterations() * kTicks * kCreatures);
}

// The same steps over plain records: the two per-second counters and the pulse's channels.
struct SPlain {
    int32_t step[2] = {0, 0};
    int32_t remaining[2] = {kLongTime, kLongTime};
    int16_t second[2] = {0, 0};
    int32_t pulseStep = 0;
    uint8_t current[3] = {0, 0, 0};
    uint8_t change[3] = {0, 0, 0};
};

void TimedObjects_PlainLoop(benchmark::State& state) {
    std::vector<SPlain> records(kCreatures);
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (SPlain& r : records) {
                for (int t = 0; t < 2; ++t) {
                    r.step[t] += t == 0 ? 2 : 1;
                    r.remaining[t] -= 1;
                    int seconds = r.remaining[t] > 0 ? 1 / 15 : 0;
                    if (r.step[t] % 15 == 0) {
                        r.step[t] = 0;
                        ++seconds;
                    }
                    for (int s = 0; s < std::min(seconds, 1000); ++s)
                        if (++r.second[t] >= kLongPeriod) r.second[t] = 0;
                }
                const int32_t n = ++r.pulseStep;
                if (n == 1)
                    for (int c = 0; c < 3; ++c) r.change[c] = uint8_t(200 / kLongPeriod);
                for (int c = 0; c < 3; ++c) r.current[c] = uint8_t(r.current[c] + r.change[c]);
                benchmark::DoNotOptimize(r);
            }
    state.SetItemsProcessed(state.iterations() * kTicks * kCreatures);
}

BENCHMARK(TimedObjects_Creatures)->Unit(benchmark::kMillisecond);
BENCHMARK(TimedObjects_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("creatures' timer update time / plain loop time", "TimedObjects_Creatures",
                        "TimedObjects_PlainLoop");
    benchmark::Shutdown();
    return 0;
}
