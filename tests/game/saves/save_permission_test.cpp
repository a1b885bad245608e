// Whether the game may be saved now: the first rule that applies gives the refusal's text.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "game/game_fixture.h"
#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "screens/panels/screen_store.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

// Arranges one obstacle, or none, in a freshly started game and checks both what CanSaveGame
// returns and the text number it hands back. Each row of the case table pairs an arranging
// function with the two flags passed on and the expected reason; the function gets the fixture by
// reference, which is why the inherited members are made public. The whole fixture is rebuilt
// between rows, so a session, area or effect of one row cannot decide the next.
class SavePermissionTest : public test::GameTest {
public:
    // The cases arrange the game through a reference to the fixture.
    using GameTest::Game;
    using GameTest::m_app;
    using GameTest::NewArea;
    using GameTest::OpenSession;
    // Start() comes before the lines that use m_app. The world screen is selected last, so a row
    // that does not select the store itself asks from the world screen.
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_app->m_pEngineStore = std::make_unique<CScreenStore>();
        m_app->SelectEngine(m_app->GetEngineWorld());
    }
    // A party member in portrait place 0 with an effect of opcode 338.
    void Forbid(int32_t text, int32_t what, bool equipped) {
        // The rows show how the two numbers act: 1 or 2 in what forbids saving while 0 does not,
        // and a text of -1 gives the general refusal 0xF00378 instead of a text of its own.
        CGameSprite* member = NewCreature();
        Game().m_aPortraitIds[0] = member->m_id;
        Game().m_nCharacterCount = 1;
        auto* effect = new CActiveEffect();
        effect->m_body.m_nOpcode = 338;
        effect->m_body.m_nParam1 = text;
        effect->m_body.m_nParam2 = what;
        (equipped ? member->m_equippedEffects : member->m_timedEffects).AddTail(effect);
    }
    CScreenWorld& World() { return *m_app->GetEngineWorld(); }
};

TEST_F(SavePermissionTest, TheFirstRuleThatAppliesDecides) {
    struct Case {
        const char* what;
        std::function<void(SavePermissionTest&)> arrange;
        uint8_t restMode, ignoreDelay;
        int32_t reason;  // -1: allowed
    } cases[] = {
        {"nothing in the way", [](SavePermissionTest&) {}, 0, 0, -1},
        {"a client saving", [](SavePermissionTest& t) { t.OpenSession(false, 2, 1); }, 0, 0, 0xF00390},
        {"a client resting", [](SavePermissionTest& t) { t.OpenSession(false, 2, 1); }, 1, 0, -1},
        {"a conversation", [](SavePermissionTest& t) { t.Game().m_nInterfaceState = 1282; }, 0, 0, 0xF00380},
        {"just after a conversation", [](SavePermissionTest& t) { t.World().m_nDialogCooldown = 3; }, 0, 0, 0xF00380},
        {"the delay ignored", [](SavePermissionTest& t) { t.World().m_nDialogCooldown = 3; }, 0, 1, -1},
        {"a granted session request", [](SavePermissionTest& t) { t.Game().m_multiplayerSettings.m_bSessionRequest = 1; },
         0, 0, 0xF0037C},
        {"a chapter screen taking over", [](SavePermissionTest& t) { t.World().m_bScreenSwitch = 1; }, 0, 0, 0xF0037A},
        {"a hidden interface", [](SavePermissionTest& t) { t.Game().m_nInterfaceState = 0x3016E; }, 0, 0, 0xF0037A},
        {"a cutscene", [](SavePermissionTest& t) { t.Game().m_nCutsceneState = 2; }, 0, 0, 0xF0037A},
        {"the store", [](SavePermissionTest& t) { t.m_app->SelectEngine(t.m_app->GetEngineStore()); }, 0, 0, 0xF0037B},
        {"resting at the store", [](SavePermissionTest& t) { t.m_app->SelectEngine(t.m_app->GetEngineStore()); }, 1, 0,
         -1},
        {"an area not yet counted that forbids it",
         [](SavePermissionTest& t) {
             // The flag alone does not refuse: the next row sets the same flag but leaves the
             // presence count as NewArea made it, and saving is allowed. Here the count is still
             // open, and the area's rule applies.
             CGameArea* area = t.NewArea(3, "AR0300");
             area->m_nCharactersPresent = CGameArea::kNotCounted;
             area->m_nAreaFlags = 1;
         },
         0, 0, 0xF00000 + 888},
        {"an area without the party that forbids it",
         [](SavePermissionTest& t) { t.NewArea(3, "AR0300")->m_nAreaFlags = 1; }, 0, 0, -1},
        {"battle music in the party's area",
         [](SavePermissionTest& t) {
             g_nEngineMode = 2;
             CGameArea* area = t.NewArea(0, "AR0100");
             area->m_nCharactersPresent = 2;
             area->m_nBattleTimer = 10;
         },
         0, 0, 0xF00000 + 889},
        {"a forbid-saving effect", [](SavePermissionTest& t) { t.Forbid(1234, 1, false); }, 0, 0, 1234},
        {"an equipped one without a text", [](SavePermissionTest& t) { t.Forbid(-1, 2, true); }, 0, 0, 0xF00378},
        {"a forbid-rest effect", [](SavePermissionTest& t) { t.Forbid(1234, 0, false); }, 0, 0, -1},
        {"resting with a forbid-saving effect", [](SavePermissionTest& t) { t.Forbid(1234, 1, false); }, 1, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already run SetUp() for the test, so each row first takes that game
        // down and then builds its own. The framework's own TearDown() ends the last one.
        TearDown();
        SetUp();
        c.arrange(*this);
        // 7 is a reason no row expects, so an allowed save passes only if CanSaveGame itself
        // writes -1 here.
        int32_t reason = 7;
        EXPECT_EQ(Game().CanSaveGame(reason, c.restMode, c.ignoreDelay, 1), c.reason == -1);
        EXPECT_EQ(reason, c.reason);
    }
}

}  // namespace
