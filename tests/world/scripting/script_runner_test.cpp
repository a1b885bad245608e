/*
 * Checks that a new script runner enters the global object id table, permits saving, ignores
 * elapsed time and, for the area kind only, gives up its id on leaving the area. Each test starts
 * from an emptied table, and the teardown deletes what is still registered, so a test deletes by
 * hand only what never got in or was taken out. The second test fills the table to reach the
 * refusal, then frees one slot.
 */
#include <gtest/gtest.h>

#include <vector>

#include "resources/catalog_fixture.h"
#include "game/object_id_table.h"
#include "world/scripting/script_runner.h"

namespace {

class ScriptRunnerTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        GetObjectIdTable().Empty();
    }
    void TearDown() override {
        GetObjectIdTable().DeleteAllObjects();
        GetObjectIdTable().Empty();
        CatalogTest::TearDown();
    }
};

TEST_F(ScriptRunnerTest, RunnersAreRegisteredSavableAndUntouchedByTime) {
    CScriptRunner* area = CScriptRunner::CScriptRunnerForArea();
    CScriptRunner* game = CScriptRunner::CScriptRunnerForGame();
    ASSERT_NE(area, nullptr);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(area->GetObjectType(), ObjectKind::kAreaScriptRunner);
    EXPECT_EQ(game->GetObjectType(), ObjectKind::kGameScriptRunner);
    EXPECT_EQ(FindObjectById(area->m_id), area);
    EXPECT_EQ(FindObjectById(game->m_id), game);
    for (CScriptRunner* runner : {area, game}) {
        // Starts at 0 so that the -1 checked below can only come from the call.
        int32_t reason = 0;
        EXPECT_TRUE(runner->PermitsSaving(reason, true, true));
        EXPECT_EQ(reason, -1);
        runner->m_timers.push_back({1, 3});
        EXPECT_TRUE(runner->PassTime(150));
        EXPECT_EQ(runner->m_timers.front().m_remaining, 1) << "time passing does nothing";
    }
    // Taken out of its area the game's runner stays; the area's frees its id and goes.
    const int32_t areaId = area->m_id;
    game->RemoveFromArea();
    EXPECT_EQ(FindObjectById(game->m_id), game);
    // The runner may be gone after this call, so the lookup uses the id saved before it.
    area->RemoveFromArea();
    EXPECT_EQ(FindObjectById(areaId), nullptr);
}

TEST_F(ScriptRunnerTest, ARunnerThatCannotBeRegisteredIsRefused) {
    std::vector<CGameEntity*> fillers;
    for (;;) {
        auto* filler = new CGameEntity(ObjectKind::kPlain);
        int32_t id = -1;
        // A refused filler is not in the table, so the teardown would not reach it.
        if (GetObjectIdTable().Add(id, filler) != CObjectIdTable::kDone) {
            delete filler;
            break;
        }
        fillers.push_back(filler);
    }
    ASSERT_EQ(fillers.size(), size_t(CObjectIdTable::kCapacity));
    EXPECT_EQ(CScriptRunner::CScriptRunnerForArea(), nullptr);
    EXPECT_EQ(CScriptRunner::CScriptRunnerForGame(), nullptr);
    GetObjectIdTable().Remove(fillers.back()->m_id);
    delete fillers.back();
    EXPECT_NE(CScriptRunner::CScriptRunnerForGame(), nullptr) << "a freed slot takes it";
}

}  // namespace
