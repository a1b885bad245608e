// 200 creatures in one area over the sample's search map, each running a script whose condition
// asks 0x401C with an open pattern on its pass of the script schedule (one pass in sixteen ticks,
// by id), against a plain loop that makes the same visible-object search and sight test for the
// creatures due; the ratio is printed after the table, and how many answers the two agree on.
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
#include "world/paths/sight_map.h"
#include "world/scripting/status_triggers.h"
#include "sample_search_map_install.h"

namespace {

constexpr int kCreatures = 200;
constexpr int kTicks = 16;
constexpr int kAreaWidth = 20 * 64, kAreaHeight = 16 * 64;
constexpr uint8_t kParty = 2, kEnemy = 255;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

void MakeInstallation() { InstallSampleSearchMap("creature-sight-bench"); }

CScriptTrigger SeesEnemy() {
    CScriptTrigger t(0x401C, 0);
    t.m_specifier = CObjectSpecifier(kEnemy, 0, 0, 0, 0, 0, 0, -1);
    return t;
}
const CScriptTrigger kSeesEnemy = SeesEnemy();

// The seeing test and then a trigger that never holds, so that every pass asks it.
std::unique_ptr<CCompiledScript> SightScript() {
    CScriptTrigger never(CGameScriptedObject::kTriggerTrue, 0);
    never.m_flags |= CScriptTrigger::kFlagNegate;
    auto script = std::make_unique<CCompiledScript>();
    CScriptCondition condition;
    condition.AddTriggerCopy(kSeesEnemy);
    condition.AddTriggerCopy(never);
    script->AddBlock(condition, CScriptResponseSet());
    return script;
}

// The area is the last member, so it goes first and lets go of the creatures while they live.
struct SWorld {
    std::vector<std::unique_ptr<CGameSprite>> creatures;
    CGameArea area;
};

// Half the party's side, half enemies, facing every way; a third with a narrow view cone.
std::unique_ptr<SWorld> MakeWorld() {
    GetObjectIdTable().Empty();
    EngineSeed(17);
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
        creature->m_nFacing = int16_t(EngineRand() % 16);
        creature->m_visualRangeFactor = i % 3 == 0 ? 6 : 14;
        creature->m_scripts[0] = SightScript();
        creature->AddToArea(&world->area,
                            CPosition{int32_t(EngineRand() % kAreaWidth), int32_t(EngineRand() % kAreaHeight)}, 0, 0);
        world->creatures.push_back(std::move(creature));
    }
    world->area.UpdateObjectLists();
    return world;
}

bool IsDue(const CGameSprite& creature, int tick) { return ((uint32_t(creature.m_id) ^ uint32_t(tick)) & 0xF) == 0; }

// The same search and test written out: the nearest enemy in sight, seen all round within three
// cells and beyond by the view cone of the creature's sight value.
bool PlainSeesEnemy(SWorld& world, CGameSprite& from) {
    const int32_t id = world.area.GetNearestObject(from.m_id, kSeesEnemy.m_specifier, from.GetDefaultVisualRange(),
                                                   from.GetSightTerrainTable(), true, 0, 0);
    const CGameEntity* found = id != -1 ? FindObjectById(id) : nullptr;
    if (found == nullptr) return false;
    if (SquaredCellDistance(from.m_pos, found->m_pos) < 11) return true;
    const int16_t cone = int16_t(from.m_visualRangeFactor < 8 ? from.m_visualRangeFactor : 8);
    return CSightMap::CheckViewCone(from.m_pos.x, from.m_pos.y, from.m_nFacing, cone, found->m_pos.x, found->m_pos.y,
                                    true);
}

void Pass_CreatureSeeingTrigger(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures)
                if (IsDue(*creature, tick)) creature->RunScripts(false);
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

void Pass_PlainSearch(benchmark::State& state) {
    std::unique_ptr<SWorld> world = MakeWorld();
    for (auto _ : state) {
        int holds = 0;
        for (int tick = 0; tick < kTicks; ++tick)
            for (auto& creature : world->creatures)
                if (IsDue(*creature, tick)) holds += int(PlainSeesEnemy(*world, *creature));
        benchmark::DoNotOptimize(holds);
    }
    state.SetItemsProcessed(state.iterations() * kCreatures);
}

BENCHMARK(Pass_CreatureSeeingTrigger)->Unit(benchmark::kMillisecond);
BENCHMARK(Pass_PlainSearch)->Unit(benchmark::kMillisecond);

// How many of the 200 answers the trigger and the plain loop share.
void PrintAgreement() {
    std::unique_ptr<SWorld> world = MakeWorld();
    int agree = 0, holds = 0;
    for (auto& creature : world->creatures) {
        const bool sees = creature->EvaluateStatusTrigger(kSeesEnemy) != 0;
        agree += int(sees == PlainSeesEnemy(*world, *creature));
        holds += int(sees);
    }
    std::printf("answers the trigger and the plain loop share: %d of %d (%d hold)\n", agree, kCreatures, holds);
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
    reporter.PrintRatio("creature seeing trigger / plain search and sight test", "Pass_CreatureSeeingTrigger",
                        "Pass_PlainSearch");
    PrintAgreement();
    benchmark::Shutdown();
    GetObjectIdTable().Empty();
    return 0;
}
