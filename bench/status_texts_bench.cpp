// The status texts over an area of 200 creatures, once a tick over 64 ticks: the game's pass
// (the sight-map, family, hit-point, flag and invisibility filters, the tooltip text and the
// floating text made once and then updated) against a plain loop over the same objects that only
// tests the viewport rectangle. Prints the ratio after the table and how many texts stand.
#include <SDL_log.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/media_resource_types.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "sample_search_map_install.h"

namespace {

constexpr int kCreatures = 200;
constexpr int kTicks = 64;
constexpr int kAreaWidth = 20 * 64, kAreaHeight = 16 * 64;

void NoLog(void*, int, SDL_LogPriority, const char*) {}

// The game owns the area; the creatures stand in it for the program's life.
struct SWorld {
    std::unique_ptr<CVelGame> game;
    CGameArea* area = nullptr;
    std::vector<CGameSprite*> creatures;
};

SWorld& World() {
    static SWorld world;
    if (world.game != nullptr) return world;
    EngineSeed(23);
    world.game = std::make_unique<CVelGame>();
    world.area = new CGameArea(0);
    world.game->m_apAreas[0] = world.area;
    world.game->m_nVisibleArea = 0;
    CGameArea& area = *world.area;
    area.m_cViewport.m_nAreaWidth = kAreaWidth;
    area.m_cViewport.m_nAreaHeight = kAreaHeight;
    area.m_cViewport.m_rView = CRectangle{0, 0, 800, 600};
    area.m_cSearchMap.Initialize(&area, "SAMPLESR");
    area.m_cSightMap.Initialize(&area);
    for (int i = 0; i < kCreatures; ++i) {
        auto* creature = new CGameSprite();
        int32_t id = -1;
        GetObjectIdTable().Add(id, creature);
        creature->m_objectSpecifier.m_instanceID = id;
        creature->m_objectSpecifier.m_EA = i % 2 == 0 ? 2 : 255;
        creature->SetStoredMaxHitPoints(20);
        creature->SetStoredHitPoints(int16_t(i % 10 == 0 ? 0 : 12));
        creature->m_storedStats.m_nNameStrRef = creature->m_storedStats.m_nTooltipStrRef = 0xFFFFFFFF;
        creature->m_name = i % 2 == 0 ? "Lamplit guard" : "Reed hound";
        creature->AddToArea(&area, CPosition{int32_t(EngineRand() % kAreaWidth), int32_t(EngineRand() % kAreaHeight)}, 0, 0);
        // A quarter of them look around, so that part of the area is in sight.
        if (i % 4 == 0) area.m_cSightMap.AddViewer(creature->m_pos, id, creature->GetSightTerrainTable(), 10);
        world.creatures.push_back(creature);
    }
    area.UpdateObjectLists();
    return world;
}

void Texts_ShowCreatureStatusTexts(benchmark::State& state) {
    SWorld& world = World();
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick) world.game->ShowCreatureStatusTexts(30);
    state.SetItemsProcessed(state.iterations() * kTicks * kCreatures);
}

void Texts_PlainViewportLoop(benchmark::State& state) {
    SWorld& world = World();
    CGameArea& area = *world.area;
    for (auto _ : state)
        for (int tick = 0; tick < kTicks; ++tick) {
            const CPosition at = area.m_cViewport.GetViewPosition();
            const int32_t right = at.x + area.m_cViewport.GetViewWidth(), bottom = at.y + area.m_cViewport.GetViewHeight();
            int inside = 0;
            for (CPointerList& layer : area.m_lLayer)
                for (CPointerList::Position p = layer.GetHeadPosition(); p != nullptr;) {
                    const CGameEntity* object = FindObjectById(LayerId(layer.GetNext(p)));
                    if (object == nullptr) continue;
                    inside += int(object->m_pos.x >= at.x && object->m_pos.x < right && object->m_pos.y >= at.y &&
                                  object->m_pos.y < bottom);
                }
            benchmark::DoNotOptimize(inside);
        }
    state.SetItemsProcessed(state.iterations() * kTicks * kCreatures);
}

BENCHMARK(Texts_ShowCreatureStatusTexts)->Unit(benchmark::kMillisecond);
BENCHMARK(Texts_PlainViewportLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SDL_LogSetOutputFunction(NoLog, nullptr);
    InstallSampleSearchMap("status-texts-bench");
    RegisterMediaResourceTypes(ResourceFactory());
    dimmInit();
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("status texts / plain viewport loop", "Texts_ShowCreatureStatusTexts", "Texts_PlainViewportLoop");
    std::printf("status texts standing: %zu of %d creatures\n", World().game->m_statusTextIds.size(), kCreatures);
    benchmark::Shutdown();
    return 0;
}
