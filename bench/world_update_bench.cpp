// 1,000 frames of the world update with twelve loaded areas holding objects, against the twelve
// area updates made directly, in one run; the ratio (the world screen's own share of a frame) is
// printed after the table.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/media_resource_types.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource_factory.h"
#include "screens/world/screen_world.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"

extern "C" {
#include <lua.h>
}

namespace {

constexpr int kFrames = 1000;
constexpr int kObjectsPerArea = 100;

// The application with its game and world screen, twelve areas of objects and a party member.
class CWorldFixture {
public:
    CWorldFixture() {
        // Pictures load as the application's start-up registers them.
        RegisterMediaResourceTypes(ResourceFactory());
        dimmInit();
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        CreateScriptState();
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        CVelGame& game = *m_app->GetGame();
        game.m_bGameInProgress = 1;
        game.m_worldTimer.m_bActive = 1;
        for (int slot = 0; slot < CVelGame::kAreaSlots; ++slot) {
            auto* area = new CGameArea(uint8_t(slot));
            area->m_bLoaded = 1;
            // Each area counts a party member, so none is left.
            area->m_nCharactersPresent = 1;
            game.m_apAreas[slot] = area;
            for (int i = 0; i < kObjectsPerArea; ++i) {
                auto* object = new CGameEntity(0x10);
                int32_t id = -1;
                GetObjectIdTable().Add(id, object);
                object->AddToArea(area, CPosition{i * 10, i * 7}, 0, 0);
            }
            area->UpdateObjectLists();
        }
        auto* leader = new CGameSprite();
        int32_t id = -1;
        GetObjectIdTable().Add(id, leader);
        leader->AddToArea(game.m_apAreas[0], CPosition{5, 5}, 0, 0);
        game.m_apAreas[0]->UpdateObjectLists();
        game.m_aPortraitIds[0] = game.m_aPartyIds[0] = id;
        game.m_nCharacterCount = 1;
    }
    ~CWorldFixture() {
        m_app.reset();
        GetObjectIdTable().Empty();
        if (g_pScriptState != nullptr) lua_close(g_pScriptState);
        g_pScriptState = nullptr;
    }
    void NextFrame() { ++m_app->m_nFrameCounter; }

    std::unique_ptr<CVastelHollin> m_app;
};

void World_UpdateGameWorld(benchmark::State& state) {
    CWorldFixture fixture;
    CScreenWorld& world = *fixture.m_app->GetEngineWorld();
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame) {
            fixture.NextFrame();
            world.UpdateGameWorld(true);
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void World_AreaUpdatesOnly(benchmark::State& state) {
    CWorldFixture fixture;
    CVelGame& game = *fixture.m_app->GetGame();
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame) {
            fixture.NextFrame();
            for (CGameArea* area : game.m_apAreas) area->AIUpdate();
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(World_UpdateGameWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(World_AreaUpdatesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("world update time / area updates time", "World_UpdateGameWorld", "World_AreaUpdatesOnly");
    benchmark::Shutdown();
    return 0;
}
