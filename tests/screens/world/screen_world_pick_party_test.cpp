// The portrait commands and the pick-party panel under a seeded generator.
#include <gtest/gtest.h>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/records/creature_file_header.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "ui/menus/ui_menu.h"
#include "world/area/game_area.h"
#include "screens/world_fixture.h"

namespace test {

namespace {

// Checks the world screen's pick-party panel from opening to done, then the swap of portraits and
// the selection mode. The fixture finishes the panel's menu, loads an area and seats three
// members, and Waiting adds further candidates. StartPickParty gathers them into a list; the tests
// read it by index, choose an entry for removal through a portrait click, and then remove it or
// press done. The waiting count and the engine mode are set directly in shared state, so a test
// has to set them before the call that depends on them.
constexpr const char* kPickMenus[] = {"WORLD_PICKPARTY"};

}  // namespace

class PickPartyTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        for (const char* name : kPickMenus) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        m_area = LoadedArea(0, "AR0100");
        for (int place = 0; place < 3; ++place) m_members[place] = Member(place, m_area)->m_id;
        // The clock starts out running, so the 0 seen while the panel is open and the 1 after done
        // are both changes the panel made.
        Game().m_worldTimer.m_bActive = 1;
    }
    // Puts a new creature among those waiting to join; a null area leaves it outside the map. The
    // list and the count beside it are raised together by hand.
    int32_t Waiting(CGameArea* area) {
        CGameSprite* creature = NewCreature();
        if (area != nullptr) creature->AddToArea(area, {300, 300}, 0, 0);
        // The list slot holds the id itself, widened to pointer size, and not an address, so it
        // must not be dereferenced.
        Game().m_lstWaitingToJoin.AddTail(reinterpret_cast<void*>(static_cast<intptr_t>(creature->m_id)));
        ++Game().m_nOverflowCount;
        return creature->m_id;
    }

    CGameArea* m_area = nullptr;
    int32_t m_members[3] = {};
};

TEST_F(PickPartyTest, TheListLeavesTheLeaderOutAndPutsTheWaitingAfterTheMembers) {
    const int32_t waiting = Waiting(m_area);
    World().StartPickParty();
    // Three members less the leader, plus one waiting: 2 + 1 = 3.
    EXPECT_EQ(World().m_nPickPartyCount, 3);
    EXPECT_EQ(World().GetPickPartyCharacterId(0), m_members[1]);
    EXPECT_EQ(World().GetPickPartyCharacterId(1), m_members[2]);
    EXPECT_EQ(World().GetPickPartyCharacterId(2), waiting);
    // With three entries the valid indexes are 0 to 2: -1 lies below them, 3 is the first past the
    // end and 10 the first past a full list of ten.
    for (int index : {-1, 3, 10, 1000}) {
        EXPECT_EQ(World().GetPickPartyCharacterId(index), -1);
        EXPECT_STREQ(World().GetPickPartyPortrait(index).c_str(), "");
        EXPECT_FALSE(World().IsPickPartySpriteDead(index));
        World().OnPickPartyPortraitButtonClick(index);
        EXPECT_EQ(World().GetPickPartyRemoveCharacterId(), -1);
    }
    // Portraits by engine mode, and death by hit points.
    CGameSprite* second = FindCreatureById(m_members[2]);
    second->m_storedStats.m_resSmallPortrait = CResourceName("SMALL1");
    second->m_storedStats.m_resLargePortrait = CResourceName("LARGE1");
    g_nEngineMode = 3;
    // Entry 1 is the member of place 2, as the leader takes no entry.
    EXPECT_STREQ(World().GetPickPartyPortrait(1).c_str(), "SMALL1");
    g_nEngineMode = 1;
    EXPECT_STREQ(World().GetPickPartyPortrait(1).c_str(), "LARGE1");
    second->SetStoredHitPoints(0);
    EXPECT_TRUE(World().IsPickPartySpriteDead(1));
    second->SetStoredHitPoints(5);
    EXPECT_FALSE(World().IsPickPartySpriteDead(1));
    // A second build keeps the list.
    World().RemovePickCandidate(m_members[1]);
    World().BuildPickPartyList();
    EXPECT_EQ(World().m_nPickPartyCount, 2);
}

TEST_F(PickPartyTest, MoreThanTenCandidatesStopAtTen) {
    // Twelve waiting and the two members after the leader make 14 candidates, so four find no
    // room.
    for (int i = 0; i < 12; ++i) Waiting(nullptr);
    World().BuildPickPartyList();
    EXPECT_EQ(World().m_nPickPartyCount, 10);
    EXPECT_NE(World().GetPickPartyCharacterId(9), -1);
    EXPECT_EQ(World().GetPickPartyCharacterId(10), -1);
}

TEST_F(PickPartyTest, TheRemovalChoiceTogglesAndAClientChangesNothing) {
    Waiting(m_area);
    World().StartPickParty();
    EXPECT_FALSE(World().IsPickPartyRemoveButtonClickable());
    World().OnPickPartyPortraitButtonClick(1);
    EXPECT_EQ(World().GetPickPartyRemoveCharacterId(), m_members[2]);
    EXPECT_TRUE(World().IsPickPartyRemoveButtonClickable());
    // A click on the entry already chosen takes the choice back.
    World().OnPickPartyPortraitButtonClick(1);
    EXPECT_EQ(World().GetPickPartyRemoveCharacterId(), -1);
    World().OnPickPartyPortraitButtonClick(0);
    OpenSession(false);
    // Entry 0 was chosen before the session opened; as a client, a click on entry 1 neither moves
    // nor clears that choice.
    World().OnPickPartyPortraitButtonClick(1);
    EXPECT_EQ(World().GetPickPartyRemoveCharacterId(), m_members[1]);
    EXPECT_FALSE(World().IsPickPartyRemoveButtonClickable());
    // A count of 0 is enough for done outside a session, but a client still cannot press it.
    Game().m_nOverflowCount = 0;
    EXPECT_FALSE(World().IsPickPartyDoneButtonClickable());
}

// The leave action goes first in the queue; the waiting count stops at 0; in engine mode 3 the
// farewell's two draws are taken.
TEST_F(PickPartyTest, RemovingPutsTheLeaveActionFirstAndTheWaitingCountStaysAtLeastZero) {
    Waiting(m_area);
    World().StartPickParty();
    CGameSprite* leaving = FindCreatureById(m_members[1]);
    // An action already in the queue makes the order visible: 21 has to stand in front of this 3.
    leaving->AddAction(CScriptAction(3));
    World().OnPickPartyPortraitButtonClick(0);
    g_nEngineMode = 1;
    EngineSeed(1);
    World().RemoveCharacterFromParty();
    // The test delivers the messages by hand, and reads the leaving member's action queue only
    // afterwards.
    m_app->GetMessageRouter().ProcessMessages();
    ASSERT_FALSE(leaving->GetActionQueue().empty());
    EXPECT_EQ(leaving->GetActionQueue().front().m_actionID, 21);
    // One was waiting, and the removal takes the count from 1 to 0.
    EXPECT_EQ(Game().m_nOverflowCount, 0);
    EXPECT_EQ(World().m_nPickPartyCount, 2);
    EXPECT_EQ(World().GetPickPartyCharacterId(0), m_members[2]);
    EXPECT_EQ(World().GetPickPartyRemoveCharacterId(), -1);
    // 41 is the first value of seed 1, so the removal in engine mode 1 drew nothing.
    EXPECT_EQ(EngineRand(), 41);

    // Entry 0 is now the member of place 2, moved up by the first removal. The count is already 0
    // and must not reach -1.
    World().OnPickPartyPortraitButtonClick(0);
    g_nEngineMode = 3;
    FindCreatureById(m_members[2])->m_scriptName = "NOBODY";
    EngineSeed(1);
    World().RemoveCharacterFromParty();
    EXPECT_EQ(Game().m_nOverflowCount, 0);
    // Both draws went: the third value of seed 1 comes next.
    EXPECT_EQ(EngineRand(), 6334);
}

TEST_F(PickPartyTest, DoneIsNotClickableWhileCharactersWaitAndTheMenusSwapBothWays) {
    Waiting(m_area);
    UIPushMenu("WORLD_ACTIONBAR");
    World().m_bSavedPause = 0;
    World().StartPickParty();
    // The panel replaces the action bar on the stack instead of lying over it.
    EXPECT_EQ(Stack(), "WORLD_PICKPARTY");
    EXPECT_EQ(Game().m_nInterfaceState, 2050);
    EXPECT_EQ(Game().m_bPaused, 1);
    EXPECT_EQ(Game().m_worldTimer.m_bActive, 0);
    EXPECT_EQ(World().m_bPickPartyOpen, 1);
    EXPECT_FALSE(World().IsPickPartyDoneButtonClickable());
    // Outside a session, done while characters wait keeps the list and the pause.
    World().OnPickPartyDoneButtonClick();
    EXPECT_EQ(World().m_nPickPartyCount, 3);
    EXPECT_EQ(Game().m_bPaused, 1);
    EXPECT_EQ(Stack(), "WORLD_ACTIONBAR");

    // Opened again while the game is still paused from the first round; the done below
    // nevertheless lets it run.
    World().StartPickParty();
    Game().m_nOverflowCount = 0;
    EXPECT_TRUE(World().IsPickPartyDoneButtonClickable());
    World().OnPickPartyDoneButtonClick();
    // -1, not 0, is the count once the pick is over.
    EXPECT_EQ(World().m_nPickPartyCount, -1);
    EXPECT_EQ(Game().m_bPaused, 0);
    EXPECT_EQ(Game().m_worldTimer.m_bActive, 1);
    EXPECT_EQ(Game().m_nInterfaceState, -1);
    EXPECT_EQ(World().m_bPickPartyOpen, 0);
    EXPECT_EQ(Stack(), "WORLD_ACTIONBAR");
}

TEST_F(PickPartyTest, SwappingPortraitsKeepsTheLeaderInEngineModeThree) {
    Game().SelectPortraitCharacter(2);
    g_nEngineMode = 3;
    World().SwapPortraits(0, 2);
    EXPECT_EQ(Game().m_aPortraitIds[0], m_members[0]);
    // Neither place is the leader's, so mode 3 allows this swap and the order becomes members 0,
    // 2, 1.
    World().SwapPortraits(1, 2);
    EXPECT_EQ(Game().m_aPortraitIds[1], m_members[2]);
    EXPECT_EQ(Game().m_aPortraitIds[2], m_members[1]);
    g_nEngineMode = 1;
    // Mode 1 lets the leader's place change. Place 1 holds member 2 since the swap above, so
    // member 2 comes first.
    World().SwapPortraits(0, 1);
    EXPECT_EQ(Game().m_aPortraitIds[0], m_members[2]);
    World().OnSelectionButtonClick();
    EXPECT_TRUE(World().SelectionModeEnabled());
    World().OnSelectionButtonClick();
    EXPECT_FALSE(World().SelectionModeEnabled());
}

}  // namespace test
