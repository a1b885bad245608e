// 500 scripted objects with three-block scripts over 1,600 ticks: the staggered schedule (one pass
// in sixteen ticks per object, spread by id) against the same objects evaluating their scripts on
// every tick, in one run. Prints the ratio, the time of one scheduled tick and its share of a 25 ms
// frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/types/random.h"
#include "script/compiled_script.h"
#include "time_reporter.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr int kObjects = 500;
constexpr int kTicks = 1600;
constexpr double kFrameSeconds = 0.025;

// Three blocks, each a status trigger that does not hold, then a response of two actions.
std::unique_ptr<CCompiledScript> ThreeBlocks() {
    auto script = std::make_unique<CCompiledScript>();
    for (int16_t block = 0; block < 3; ++block) {
        CScriptCondition condition;
        condition.AddTriggerCopy(CScriptTrigger(int16_t(0x4010 + block), 0));
        CScriptResponse response;
        response.m_weight = 100;
        response.AddActionCopy(CScriptAction(5));
        response.AddActionCopy(CScriptAction(6));
        CScriptResponseSet set;
        set.AddResponseCopy(response);
        script->AddBlock(condition, set);
    }
    return script;
}

std::vector<std::unique_ptr<CGameScriptedObject>> MakeObjects() {
    EngineSeed(5);
    std::vector<std::unique_ptr<CGameScriptedObject>> objects;
    for (int i = 0; i < kObjects; ++i) {
        auto object = std::make_unique<CGameScriptedObject>(ObjectKind::kScripted);
        object->m_id = int32_t((i + 1) << 16 | (i & 0xFFFF));
        object->m_scripts[0] = ThreeBlocks();
        objects.push_back(std::move(object));
    }
    return objects;
}

void Ticks_Scheduled(benchmark::State& state) {
    auto objects = MakeObjects();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& object : objects) object->ProcessScripts();
    state.SetItemsProcessed(state.iterations() * kTicks);
}

void Ticks_EveryTick(benchmark::State& state) {
    auto objects = MakeObjects();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& object : objects) object->RunScripts(false);
    state.SetItemsProcessed(state.iterations() * kTicks);
}

BENCHMARK(Ticks_Scheduled)->Unit(benchmark::kMillisecond);
BENCHMARK(Ticks_EveryTick)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("scheduled script time / every-tick evaluation time", "Ticks_Scheduled", "Ticks_EveryTick");
    // Adjusted CPU times come in the benchmark's unit (milliseconds) per 1,600 ticks.
    const double perTick = reporter.m_times["Ticks_Scheduled"] / 1000.0 / kTicks;
    if (perTick > 0)
        std::printf("scheduled tick of %d objects: %.1f us, %.2f %% of a 25 ms frame\n", kObjects, perTick * 1e6,
                    100.0 * perTick / kFrameSeconds);
    benchmark::Shutdown();
    return 0;
}
