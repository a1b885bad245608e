// The quick-loot table the world update builds every frame: a creature among 200 ground piles of
// six items each (60 of them within its sight) against a plain loop over the same piles that only
// collects their records, in one run; the ratio is printed after the table.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <lua.hpp>

#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "rules/item_instance.h"
#include "screens/world/screen_world.h"
#include "time_reporter.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"

namespace {

constexpr int kPiles = 200, kItemsPerPile = 6;

struct SLootFixture {
    SLootFixture() {
        char name[] = "velmora";
        char* argv[] = {name, nullptr};
        // The script state is created before the application and closed after it in the
        // destructor, so it is there for the application's whole life.
        CreateScriptState();
        m_app = std::make_unique<CVastelHollin>(1, argv);
        m_app->m_pEngineWorld = std::make_unique<CScreenWorld>();
        m_app->m_pGame = std::make_unique<CVelGame>();
        m_area = new CGameArea(0);
        m_area->m_bLoaded = 1;
        m_area->m_cViewport.m_nAreaWidth = 4000;
        m_area->m_cViewport.m_nAreaHeight = 3000;
        m_app->GetGame()->m_apAreas[0] = m_area;
        m_looter = new CGameSprite();
        Place(m_looter, 500, 500);
        for (int i = 0; i < kPiles; ++i) {
            // Every third pile lies around the looter, the rest far off.
            const int x = i % 3 == 0 ? 300 + (i * 7) % 400 : 1500 + (i * 37) % 2400;
            const int y = i % 3 == 0 ? 300 + (i * 11) % 400 : 1200 + (i * 53) % 1700;
            auto* pile = new CGameContainer(CRectangle{x - 8, y - 8, x + 8, y + 8});
            for (int k = 0; k < kItemsPerPile; ++k) {
                auto item = std::make_unique<CItemInstance>();
                // Odd slots get LOOTA with a last argument of 1, even slots LOOTB with 0, three of
                // each in a pile.
                item->ConstructFromRecord(CResourceName(k % 2 ? "LOOTA" : "LOOTB"), 1, 0, 0, 0, uint32_t(k & 1));
                pile->SetItem(k, std::move(item));
            }
            Place(pile, x, y);
            m_piles.push_back(pile);
        }
        m_area->UpdateObjectLists();
    }
    ~SLootFixture() {
        m_app.reset();
        GetObjectIdTable().Empty();
        if (g_pScriptState != nullptr) lua_close(g_pScriptState);
        g_pScriptState = nullptr;
    }
    // The object goes into the id table first, so it already has its entry there when AddToArea
    // runs.
    void Place(CGameEntity* object, int x, int y) {
        int32_t id = -1;
        GetObjectIdTable().Add(id, object);
        object->AddToArea(m_area, CPosition{x, y}, 0, 0);
    }
    std::unique_ptr<CVastelHollin> m_app;
    CGameArea* m_area = nullptr;
    CGameSprite* m_looter = nullptr;
    std::vector<CGameContainer*> m_piles;
};

// Built on the first call and kept until the program exits. Both benchmarks, and the repeated
// calls the library makes to settle an iteration count, therefore work on the same piles without
// paying for the set-up in the timed loop.
SLootFixture& Fixture() {
    static SLootFixture fixture;
    return fixture;
}

void Loot_BuildLootTable(benchmark::State& state) {
    SLootFixture& f = Fixture();
    for (auto _ : state) {
        f.m_looter->BuildLootTable();
        benchmark::DoNotOptimize(f.m_looter->m_lootList.size());
    }
}

// The records alone: every pile within the sight radius, every item in it, flagged ones first.
void Loot_PlainLoop(benchmark::State& state) {
    SLootFixture& f = Fixture();
    const CPosition at = f.m_looter->m_pos;
    const int64_t radius = int64_t(f.m_looter->GetDefaultVisualRange());
    // Kept outside the timed loop: clear leaves the capacity in place, so later iterations do not
    // pay for growing the vector again.
    std::vector<CGameSprite::SGroundLoot> records;
    for (auto _ : state) {
        records.clear();
        for (CGameContainer* pile : f.m_piles) {
            const int64_t dx = pile->m_pos.x - at.x, dy = pile->m_pos.y - at.y;
            // Compares squares to avoid a root, and a pile exactly on the radius counts as seen.
            // Pile 3 is offset by (-179, -167) from the looter, which gives 59930, so it is kept
            // from a radius of 245 up.
            if (dx * dx + dy * dy > radius * radius) continue;
            for (size_t slot = 0; slot < pile->m_items.size(); ++slot) {
                const CItemInstance* item = pile->m_items[slot].get();
                if (item == nullptr) continue;
                CGameSprite::SGroundLoot record{pile->m_id, int32_t(slot), item->GetResRef(), item->GetIconResRef(),
                                                item->m_dwFlags, 0};
                // Inserting at the front moves the records already there and turns the flagged
                // ones round: with slots 1, 3 and 5 flagged, one pile yields 5, 3, 1, 0, 2, 4.
                if ((item->m_dwFlags & 1) != 0) records.insert(records.begin(), record);
                else records.push_back(record);
            }
        }
        benchmark::DoNotOptimize(records.size());
    }
}

BENCHMARK(Loot_BuildLootTable);
BENCHMARK(Loot_PlainLoop);

}  // namespace

int main(int argc, char** argv) {
    CTimeReporter reporter;
    if (!RunWithTimes(argc, argv, reporter)) return 1;
    reporter.PrintRatio("loot table build / plain loop over the piles", "Loot_BuildLootTable", "Loot_PlainLoop");
    benchmark::Shutdown();
    return 0;
}
