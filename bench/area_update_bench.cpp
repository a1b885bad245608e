// One area update of 500 creatures and 500 other objects, against a plain loop that asks the same
// objects IsUpdateDue and calls AIUpdate through a vector of pointers; the ratio (the area's own
// share: its queues, hover, lists, texts and music) is printed after the table.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "core/types/random.h"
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

constexpr int kCreatures = 500;
constexpr int kOthers = 500;
// Frames in one iteration, the same for both benchmarks, so their times compare directly.
constexpr int kFrames = 100;

// Each benchmark builds its own copy of this world, with the same objects at the same places. The
// application is the one member that owns anything; the area and object pointers are for access.
class CAreaFixture {
public:
    CAreaFixture() {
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
        game.m_worldTimer.m_gameTime = 40000;
        m_area = new CGameArea(0);
        m_area->m_bLoaded = 1;
        m_area->m_bDormant = 0;
        m_area->m_cViewport.m_nAreaWidth = 4000;
        m_area->m_cViewport.m_nAreaHeight = 3000;
        game.m_apAreas[0] = m_area;
        EngineSeed(1);
        // The remainders spread the objects without random numbers and keep them 100 pixels inside
        // the far edges: creature 106 has 106 x 37 = 3922 and so stands at x = 22.
        for (int i = 0; i < kCreatures; ++i) Place(new CGameSprite(), (i * 37) % 3900, (i * 53) % 2900);
        for (int i = 0; i < kOthers; ++i) Place(new CGameEntity(0x10), (i * 41) % 3900, (i * 29) % 2900);
        m_area->UpdateObjectLists();
    }
    ~CAreaFixture() {
        // The application goes first, while the id table and the script state are still there for
        // its teardown.
        m_app.reset();
        GetObjectIdTable().Empty();
        if (g_pScriptState != nullptr) lua_close(g_pScriptState);
        g_pScriptState = nullptr;
    }
    // The object needs its id before it enters the area. The extra list is what the plain loop
    // walks, in order of placement.
    void Place(CGameEntity* object, int x, int y) {
        int32_t id = -1;
        GetObjectIdTable().Add(id, object);
        object->AddToArea(m_area, CPosition{x, y}, 0, 0);
        m_objects.push_back(object);
    }
    // The game time moves on every second frame, so 100 frames advance it by 50.
    void NextFrame() {
        ++m_app->m_nFrameCounter;
        if ((m_app->m_nFrameCounter & 1) == 0) ++m_app->GetGame()->m_worldTimer.m_gameTime;
    }

    std::unique_ptr<CVastelHollin> m_app;
    CGameArea* m_area = nullptr;
    std::vector<CGameEntity*> m_objects;
};

void Area_Update(benchmark::State& state) {
    CAreaFixture fixture;
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame) {
            // The plain loop makes the same call inside its timing, so this cost weighs on both
            // sides.
            fixture.NextFrame();
            fixture.m_area->AIUpdate();
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void Area_PlainLoop(benchmark::State& state) {
    CAreaFixture fixture;
    const bool running = true;
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame) {
            fixture.NextFrame();
            // Read again in each frame, since IsUpdateDue is given the counter to decide whose
            // turn it is.
            const uint32_t counter = uint32_t(fixture.m_app->m_nFrameCounter);
            for (CGameEntity* object : fixture.m_objects)
                if (object->IsUpdateDue(running, counter)) object->AIUpdate();
        }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(Area_Update)->Unit(benchmark::kMillisecond);
BENCHMARK(Area_PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    // Times of 12 ms and 10 ms would print 1.2: the area's own work then adds a fifth to the
    // updates themselves.
    reporter.PrintRatio("area update time / plain update loop time", "Area_Update", "Area_PlainLoop");
    benchmark::Shutdown();
    return 0;
}
