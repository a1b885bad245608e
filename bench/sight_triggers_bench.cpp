// 500 creatures in one area over the sample's search map, each running a script of a seeing test
// (0x401C with an open pattern) and a range test (0x4018) on its pass of the script schedule (one
// pass in sixteen ticks, by id), against a plain loop that gives the same answers by scanning every
// object of the area with the same line test; the ratio is printed after the table, and how many
// answers the two agree on.
#include <SDL_log.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "media/media_resource_types.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "script/compiled_script.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/scripting/status_triggers.h"
#include "sample_search_map_install.h"

namespace {

constexpr int kCreatures = 500;
constexpr int kTicks = 16;
constexpr int kAreaWidth = 20 * 64, kAreaHeight = 16 * 64;
constexpr uint8_t kParty = 2, kEnemy = 255;
constexpr int32_t kNearCells = 4;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

void MakeInstallation() { InstallSampleSearchMap("sight-triggers-bench"); }

CScriptTrigger Open(int16_t id, int32_t p1, uint8_t ea) {
    CScriptTrigger t(id, p1);
    t.m_specifier = CObjectSpecifier(ea, 0, 0, 0, 0, 0, 0, -1);
    return t;
}
const CScriptTrigger kSeesEnemy = Open(0x401C, 0, kEnemy);
const CScriptTrigger kNearParty = Open(0x4018, kNearCells, kParty);

// Two blocks, each its test and then a trigger that never holds, so that every pass asks both.
std::unique_ptr<CCompiledScript> SightScript() {
    CScriptTrigger never(CGameScriptedObject::kTriggerTrue, 0);
    never.m_flags |= CScriptTrigger::kFlagNegate;
    auto script = std::make_unique<CCompiledScript>();
    for (const CScriptTrigger& test : {kSeesEnemy, kNearParty}) {
        CScriptCondition condition;
        condition.AddTriggerCopy(test);
        condition.AddTriggerCopy(never);
        script->AddBlock(condition, CScriptResponseSet());
    }
    return script;
}

// The area is the last member, so it goes first and lets go of the creatures while they live.
struct SWorld {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    CGameArea area;
};

std::unique_ptr<SWorld> MakeWorld() {
    GetObjectIdTable().Empty();
    EngineSeed(11);
    auto world = std::make_unique<SWorld>();
    world->area.m_cViewport.m_nAreaWidth = kAreaWidth;
    world->area.m_cViewport.m_nAreaHeight = kAreaHeight;
    world->area.m_cSearchMap.Initialize(&world->area, "SAMPLESR");
    for (int i = 0; i < kCreatures; ++i) {
        auto creature = std::make_unique<CGameSprite>();
        int32_t id = -1;
        GetObjectIdTable().Add(id, creature.get());
        creature->m_objectSpecifier.m_EA = i % 2 == 0 ? kParty : kEnemy;
        creature->m_objectSpecifier.m_instanceID = id;
        creature->m_scripts[0] = SightScript();
        creature->AddToArea(&world->area,
                            CPosition{int32_t(EngineRand() % kAreaWidth), int32_t(EngineRand() % kAreaHeight)}, 0, 0);
        world->creatures.push_back(std::move(creature));
    }
    world->area.UpdateObjectLists();
    return world;
}

bool IsDue(const CGameSprite& creature, int tick) { return ((uint32_t(creature.m_id) ^ uint32_t(tick)) & 0xF) == 0; }

// The distance of the area searches: y counts 4/3.
int64_t ScaledDistance(const CPosition& a, const CPosition& b) {
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) * 4 / 3 - int64_t(a.y) * 4 / 3;
    return dx * dx + dy * dy;
}

// The nearest other creature of the allegiance in range and in sight, by a scan of every object.
const CGameSprite* PlainNearest(SWorld& world, CGameSprite& from, uint8_t ea) {
    const int32_t range = from.GetDefaultVisualRange();
    const CGameSprite* best = nullptr;
    int64_t bestDistance = int64_t(range) * range + 1;
    for (const auto& other : world.creatures) {
        if (other.get() == &from || other->m_objectSpecifier.m_EA != ea) continue;
        const int64_t distance = ScaledDistance(from.m_pos, other->m_pos);
        if (distance >= bestDistance) continue;
        if (!world.area.HasLineOfSight(from.m_pos, other->m_pos, from.GetSightTerrainTable(), range)) continue;
        best = other.get();
        bestDistance = distance;
    }
    return best;
}

bool PlainSeesEnemy(SWorld& world, CGameSprite& from) { return PlainNearest(world, from, kEnemy) != nullptr; }

bool PlainNearParty(SWorld& world, CGameSprite& from) {
    const CGameSprite* near = PlainNearest(world, from, kParty);
    return near != nullptr && WithinCells(near->m_pos, from.m_pos, kNearCells + 1);
}

void Pass_ScriptedTriggers(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures)
                if (IsDue(*creature, tick)) creature->RunScripts(false);
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

void Pass_PlainScan(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state) {
        int holds = 0;
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures)
                if (IsDue(*creature, tick)) holds += int(PlainSeesEnemy(*world, *creature)) + int(PlainNearParty(*world, *creature));
        benchmark::DoNotOptimize(holds);
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

BENCHMARK(Pass_ScriptedTriggers)->Unit(benchmark::kMillisecond);
BENCHMARK(Pass_PlainScan)->Unit(benchmark::kMillisecond);

// How many of the 2 x 500 answers the triggers and the plain scan share.
void PrintAgreement() {
    std::unique_ptr<SWorld> world = MakeWorld();
    int agree = 0, holds = 0;
    for (auto& creature : world->creatures) {
        const bool sees = creature->EvaluateStatusTrigger(kSeesEnemy), near = creature->EvaluateStatusTrigger(kNearParty);
        agree += int(sees == PlainSeesEnemy(*world, *creature)) + int(near == PlainNearParty(*world, *creature));
        holds += int(sees) + int(near);
    }
    std::printf("answers the triggers and the plain scan share: %d of %d (%d hold)\n", agree, 2 * kCreatures, holds);
}

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    MakeInstallation();
    // The search map's picture loads as the application's start-up registers it.
    RegisterMediaResourceTypes(ResourceFactory());
    dimmInit();
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("sight and range triggers / plain scan of every object", "Pass_ScriptedTriggers",
                        "Pass_PlainScan");
    PrintAgreement();
    benchmark::Shutdown();
    GetObjectIdTable().Empty();
    return 0;
}
