// The world screen as the scripts reach it: its script class over the real screen and script
// state, the party's portrait functions, and the swap of two portrait places.
#include <gtest/gtest.h>
#include <SDL.h>
#include <lua.hpp>

#include <memory>
#include <string>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/display/message_dialogue.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "screens/panels/screen_character.h"
#include "screens/panels/screen_inventory.h"
#include "screens/panels/screen_store.h"
#include "screens/world_fixture.h"
#include "ui/bindings/class_bindings.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/menu_system.h"
#include "ui/menus/menu_draw_fixture.h"
#include "ui/menus/menu_input.h"
#include "ui/menus/menu_input_state.h"
#include "ui/menus/menu_parse.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/script_arguments.h"
#include "world/objects/overhead_text.h"

namespace {

// Drives the world screen, the portrait functions and the class-changing actions, mostly from Lua,
// and checks the outcome in the real game state. SetUp binds the script class and functions and
// replaces updateAttrTable with a counter; the tests then run script text with Run and read an
// expression back as text with Eval. Selection, active screen, engine mode, drag handler and
// message queue are shared state that one call leaves for the next, so the order of steps within a
// test matters. TearDown clears or restores what would outlive a test.
class ScreenWorldScriptTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the lines below would run on a half-built world.
        ASSERT_FALSE(HasFatalFailure());
        // The mode is a global that outlasts the fixture; the old value is kept here for TearDown
        // to put back.
        m_nOldMode = g_nEngineMode;
        g_nEngineMode = 3;
        // The store and the inventory have to exist as screens, because the right-click test makes
        // each of them the active one.
        m_app->m_pEngineStore = std::make_unique<CScreenStore>();
        m_app->m_pEngineInventory = std::make_unique<CScreenInventory>();
        m_area = LoadedArea(0, "AR0100");
        Game().m_nVisibleArea = 0;
        BindWorldScreenScript();
        // A second world screen under its own script name lets a case call the class on an object
        // other than worldScreen. The object is a member of the fixture, so it lives as long as
        // the test does.
        BindPushObject(L, &m_otherWorld, "CScreenWorld");
        lua_setglobal(L, "otherWorld");
        RegisterGlobalCharacterFunctions(L);
        // Stands in for the script function that rebuilds the attribute table. It only counts, so
        // the number of rebuilds can be read from the global updates.
        Run("updates = 0 function updateAttrTable() updates = updates + 1 end");
        m_app->SelectEngine(&World());
    }
    // A test that stops at a fatal assertion can leave its drag handler set, so it is cleared
    // here. Queued messages go before the base class takes the world down.
    void TearDown() override {
        g_pfnUiDrag = nullptr;
        m_app->GetMessageRouter().DeleteQueuedMessages();
        g_nEngineMode = m_nOldMode;
        WorldTest::TearDown();
    }
    // Seats a member at the given place and point with a chosen number of current hit points; 0
    // makes it dead for the portrait functions.
    CGameSprite* Hurt(int place, CPosition point, int16_t hp = 10) {
        CGameSprite* member = Member(place, m_area, point);
        member->SetStoredHitPoints(hp);
        return member;
    }
    // The lines of the sound-set messages queued since the last call, joined by spaces.
    std::string SpokenLines() {
        std::string lines;
        CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; const CEngineMessage* message = router.GetQueued(i); ++i)
            if (const auto* line = dynamic_cast<const CMessagePlaySoundSetEntry*>(message))
                lines += (lines.empty() ? "" : " ") + std::to_string(line->m_nLine) + "@" + std::to_string(line->m_targetId);
        // Emptying the queue keeps a line from being reported twice, but it also drops the
        // messages of other types.
        router.DeleteQueuedMessages();
        return lines;
    }

    CScreenWorld m_otherWorld;
    CGameArea* m_area = nullptr;
    int m_nOldMode = 3;
};

TEST_F(ScreenWorldScriptTest, TheClassCarriesEveryMethodAndTheEdgeCasesAnswerAsTheyShould) {
    Hurt(0, {500, 500});
    Hurt(1, {600, 500});
    Game().m_selectedGroup.AddMember(*FindCreatureById(Game().m_aPortraitIds[0]));
    EXPECT_EQ(WorldScreenFunctions().size(), 48u);
    // The row is turned into an item index at two items a row, so row 3 has to answer 6 below.
    World().m_nTopGroupRow = 3;
    // The list is filled by hand with two ids: index 1 answers 8, and index 2 is the first past
    // the end.
    World().m_nPickPartyCount = 2;
    World().m_aPickPartyIds[0] = 7;
    World().m_aPickPartyIds[1] = 8;
    struct SCase {
        const char* script;  // run first, may be empty
        const char* expression;
        const char* expected;
    };
    // The cases run from top to bottom on one state, so their order counts. The same lock call
    // gives true and then false because it toggles, and the done click stands last because it ends
    // the list that earlier cases read.
    const SCase cases[] = {
        {"", "worldScreen:ContainerScrollEnabled(0)", "false"},
        {"", "worldScreen:ContainerScrollEnabled(-1)", "false"},
        {"", "worldScreen:GroupScrollEnabled(0)", "false"},
        {"", "worldScreen:GroupScrollEnabled(1)", "false"},
        {"", "worldScreen:GetTopGroupItem()", "6"},
        {"", "worldScreen:GetPickPartyCharacterId(-1)", "-1"},
        {"", "worldScreen:GetPickPartyCharacterId(1)", "8"},
        {"", "worldScreen:GetPickPartyCharacterId(2)", "-1"},
        {"", "worldScreen:GetPickPartyPortrait(2)", ""},
        {"", "worldScreen:IsPickPartySpriteDead(-1)", "false"},
        {"", "worldScreen:GetScrollLocked()", "false"},
        {"worldScreen:LockScrollSelected()", "worldScreen:GetScrollLocked()", "true"},
        {"worldScreen:LockScrollSelected()", "worldScreen:GetScrollLocked()", "false"},
        {"worldScreen:ExitStartMenu()", "worldScreen:CheckIfPaused()", "false"},
        {"worldScreen:SetHighlightEnabled(true)", "worldScreen:HighlightEnabled() and highlightButtonToggle", "1"},
        {"worldScreen:SetHighlightEnabled(false)", "worldScreen:HighlightEnabled()", "false"},
        {"", "worldScreen:IsAutoZooming()", "false"},
        {"", "worldScreen:GetPickPartyRemoveCharacterId()", "-1"},
        {"", "worldScreen:SelectedReadyToLevelUp()", "false"},
        {"worldScreen:StartGroundItems()", "quickLootToggle", "1"},
        {"otherWorld:StopGroundItems()", "quickLootToggle", "0"},
        {"", "select(2, pcall(worldScreen.ExitStartMenu, nil))", "invalid 'self' in function 'ExitStartMenu'"},
        {"worldScreen:OnPickPartyDoneButtonClick()", "worldScreen:GetPickPartyCharacterId(0)", "-1"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " / " + c.expression);
        if (c.script[0] != '\0') Run(c.script);
        // The value arrives as text whatever its Lua type, so false, 6 and an empty portrait name
        // are all compared as strings.
        const std::string value = Eval(c.expression);
        // An error's text carries the place it came from before it.
        if (std::string(c.expected).starts_with("invalid")) EXPECT_NE(value.find(c.expected), std::string::npos) << value;
        else EXPECT_EQ(value, c.expected);
    }
    // The ground items were started on worldScreen and stopped on otherWorld, and the loot menu
    // still has to be gone from the stack.
    EXPECT_EQ(Stack().find("WORLD_QUICKLOOT"), std::string::npos);

    // Only both -1 take the middle of the view: (-1, 5) is a point like any other.
    Run("worldScreen:GenerateLocationMessage(-1, 5)");
    // Fatal on purpose: the head of the list is read next and needs an entry to be there.
    ASSERT_EQ(m_area->m_lOverheadTexts.GetCount(), 1);
    const auto* text = static_cast<const COverheadText*>(m_area->m_lOverheadTexts.GetHead());
    EXPECT_STREQ(text->m_text.c_str(), "AR0100: x=-1, y=5");
    // The pause through the arbiter as a player's own request.
    Run("worldScreen:TogglePauseGame(true)");
    EXPECT_EQ(Eval("worldScreen:CheckIfPaused()"), "true");
}

TEST_F(ScreenWorldScriptTest, PortraitClicksSelectAddReselectAndCentreButNotDuringADrag) {
    CGameSprite* first = Hurt(0, {500, 500});
    // Far away from the first member, so that centring on this one gives a view position that can
    // be told apart.
    CGameSprite* second = Hurt(1, {1400, 1100});
    const CSelectedGroup& group = Game().m_selectedGroup;
    Run("Velmora_OnPortraitLClick(0)");
    EXPECT_EQ(group.GetCount(), 1);
    EXPECT_TRUE(group.Contains(first->m_id));
    // Besides selecting, the click leaves the member's id in the global id and rebuilds the
    // attribute table once.
    EXPECT_EQ(Eval("id"), std::to_string(first->m_id));
    EXPECT_EQ(Eval("updates"), "1");
    // Ctrl held adds; a second plain click clears and reselects.
    World().OnCtrl(1);
    Run("Velmora_OnPortraitLClick(1)");
    EXPECT_EQ(group.GetCount(), 2);
    World().OnCtrl(0);
    Run("Velmora_OnPortraitLClick(1)");
    EXPECT_EQ(group.GetCount(), 1);
    EXPECT_TRUE(group.Contains(second->m_id));
    // A dead member's portrait selects nobody; slots outside the party do nothing.
    second->SetStoredHitPoints(0);
    Run("Velmora_OnPortraitLClick(1) Velmora_OnPortraitLClick(-1) Velmora_OnPortraitLClick(6)");
    // The second member was selected before it died, and the click on its dead portrait does not
    // clear that selection.
    EXPECT_TRUE(group.Contains(second->m_id));
    second->SetStoredHitPoints(10);
    // During an item drag nothing happens, not even the double click.
    g_pfnUiDrag = [](CUIMenu*, const UIRect&, const SDL_Event&) { return false; };
    // The double click on place 1 would move the view to (1400, 1100), so an unchanged position
    // shows that the drag held it back.
    const CPosition before = m_area->m_cViewport.GetViewPosition();
    Run("Velmora_OnPortraitLClick(0) Velmora_OnPortraitDblClick(1) Velmora_OnPortraitRClick(0)");
    EXPECT_TRUE(group.Contains(second->m_id));
    EXPECT_FALSE(group.Contains(first->m_id));
    EXPECT_TRUE(m_area->m_cViewport.GetViewPosition().EqualsXY(before.x, before.y));
    EXPECT_EQ(m_app->GetActiveEngine(), &World());
    g_pfnUiDrag = nullptr;
    // The double click centres the view on the member.
    Run("Velmora_OnPortraitDblClick(1)");
    const CVelmora& view = m_area->m_cViewport;
    // The view position is the top left corner; half the view's size is added to get the centre.
    EXPECT_EQ(view.GetViewPosition().x + view.GetViewWidth() / 2, 1400);
    EXPECT_EQ(view.GetViewPosition().y + view.GetViewHeight() / 2, 1100);
    // The tooltip names the member and its hit points; an empty slot has none.
    first->GetActiveStats().m_nMaxHitPoints = 25;
    // The 10 is what Hurt stored as current hit points and the 25 is the maximum set just above.
    EXPECT_NE(Eval("Velmora_GetPortraitTooltip(0)").find("\n10/25"), std::string::npos);
    // select('#') counts the returned values: 0 means that nothing came back, whereas a returned
    // nil would count as 1.
    EXPECT_EQ(Eval("select('#', Velmora_GetPortraitTooltip(4))"), "0");
    EXPECT_EQ(Eval("Velmora_GetNumCharacters()"), "2");
}

TEST_F(ScreenWorldScriptTest, ARightClickOpensTheInventoryFromTheWorldAndNothingOnTheStore) {
    Hurt(0, {500, 500});
    Hurt(1, {600, 500});
    // With the store active, the right click on a valid place must leave the store where it is.
    m_app->SelectEngine(m_app->GetEngineStore());
    Run("Velmora_OnPortraitRClick(1)");
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineStore());
    m_app->SelectEngine(&World());
    // Place 7 lies outside the party's six places, so the world stays active.
    Run("Velmora_OnPortraitRClick(7)");
    EXPECT_EQ(m_app->GetActiveEngine(), &World());
    Run("Velmora_OnPortraitRClick(1)");
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineInventory());
    // The inventory opens on the clicked member, not on the leader.
    EXPECT_EQ(m_app->GetEngineInventory()->GetSelectedCharacter(), 1);
    // Elsewhere the member is selected and the world shown again.
    Run("Velmora_OnPortraitRClick(0)");
    // The inventory was the active screen at this click, which is why it leads back to the world
    // instead of opening the inventory again.
    EXPECT_EQ(m_app->GetActiveEngine(), &World());
    EXPECT_TRUE(Game().m_selectedGroup.Contains(Game().m_aPortraitIds[0]));
}

TEST_F(ScreenWorldScriptTest, ASwapWithTheFirstPlaceMakesTheNewLeaderSpeakAndTheRestKeepsSilent) {
    Hurt(0, {500, 500});
    Hurt(1, {520, 500});
    CGameSprite* third = Hurt(2, {540, 500});
    Hurt(3, {560, 500});
    Hurt(4, {580, 500});
    // A swap changes the portrait order only. This copy of the party order is compared at the end
    // to show that it stayed as it was.
    int32_t partyOrder[6];
    std::copy(std::begin(Game().m_aPartyIds), std::end(Game().m_aPartyIds), partyOrder);
    // Seating the members may have queued messages, which would otherwise be mixed into the lines
    // counted below.
    m_app->GetMessageRouter().DeleteQueuedMessages();
    g_nEngineMode = 0;  // mode 3 refuses a swap with the leader's place
    Run("worldScreen:SwapPortraits(0, 2)");
    EXPECT_EQ(Game().m_aPortraitIds[0], third->m_id);
    EXPECT_EQ(SpokenLines(), "7@" + std::to_string(third->m_id));
    // The first swap leaves the leader's place alone, and 9 and -1 are outside the places. The
    // last call does name place 0, but its bad partner stops it, so no new leader speaks.
    Run("worldScreen:SwapPortraits(2, 4) worldScreen:SwapPortraits(2, 9) worldScreen:SwapPortraits(-1, 0)");
    EXPECT_EQ(SpokenLines(), "");
    EXPECT_TRUE(std::equal(std::begin(partyOrder), std::end(partyOrder), std::begin(Game().m_aPartyIds)));
}

// The portraits as the menus route a pointer to them: a press and release over the button is its
// action, a second press of a double click its double-click action, a right click its other one.
TEST_F(ScreenWorldScriptTest, ThePointerReachesThePortraitsThroughTheMenus) {
    CGameSprite* first = Hurt(0, {500, 500});
    CGameSprite* second = Hurt(1, {1400, 1100});
    UIMenuTextStore store;
    // The first button covers heights 0 to 50 and the second 100 to 150, so a pointer at 20 hits
    // the first and one at 120 the second.
    test::LoadMenuText(store, "menu { name 'PORTRAITS' align left top size 100 200"
                              " button { name 'p0' area 0 0 50 50 action 'Velmora_OnPortraitLClick(0)'"
                              "  actiondbl 'Velmora_OnPortraitDblClick(0)' actionalt 'Velmora_OnPortraitRClick(0)' }"
                              " button { name 'p1' area 0 100 50 50 action 'Velmora_OnPortraitLClick(1)'"
                              "  actiondbl 'Velmora_OnPortraitDblClick(1)' actionalt 'Velmora_OnPortraitRClick(1)' } }");
    ASSERT_TRUE(UIPushMenu("PORTRAITS"));
    const CRectangle screen = UIGetSafeZone();
    // Builds one mouse event with a state that agrees with its type. The position is counted from
    // the corner of the safe zone, so the buttons are hit wherever that zone begins.
    const auto button = [&](Uint32 type, int y, Uint8 which, Uint8 clicks) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = screen.left + 20;
        e.button.y = screen.top + y;
        UIHandleMouseEvent(e, screen);
    };
    // A whole click is a press and its release at the same point; clicks is SDL's count, 2 for the
    // second press of a double click.
    const auto click = [&](int y, Uint8 which = SDL_BUTTON_LEFT, Uint8 clicks = 1) {
        button(SDL_MOUSEBUTTONDOWN, y, which, clicks);
        button(SDL_MOUSEBUTTONUP, y, which, clicks);
    };
    const CSelectedGroup& group = Game().m_selectedGroup;
    click(20);
    EXPECT_TRUE(group.Contains(first->m_id));
    World().OnCtrl(1);
    click(120);
    EXPECT_EQ(group.GetCount(), 2) << "Ctrl adds";
    World().OnCtrl(0);
    click(120);
    EXPECT_EQ(group.GetCount(), 1) << "a plain click selects anew";
    EXPECT_TRUE(group.Contains(second->m_id));
    // Only the second half of the double click is sent here, as the plain click before it already
    // served as the first.
    click(120, SDL_BUTTON_LEFT, 2);
    const CVelmora& view = m_area->m_cViewport;
    EXPECT_EQ(view.GetViewPosition().x + view.GetViewWidth() / 2, 1400) << "the double click centres";
    click(20, SDL_BUTTON_RIGHT);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineInventory());
    // The menus are cleared while the local store still exists.
    UIClearMenus();
}

// A script's new class for a party member (156) or the leader (419) shows that member on the
// character record, whose attributes are built again; other specifier bytes leave the record alone.
TEST_F(ScreenWorldScriptTest, AMembersNewClassIsShownOnTheRecordAndOtherBytesLeaveItAlone) {
    // SetUp makes no character record, so the test adds the one whose selected member it reads.
    m_app->m_pEngineCharacter = std::make_unique<CScreenCharacter>();
    CScreenCharacter& record = *m_app->GetEngineCharacter();
    CGameSprite* first = Member(0, m_area, {400, 400});
    CGameSprite* second = Member(1, m_area, {450, 400});
    // The first member always carries the action out, even when another is its target. The id goes
    // in as the target's instance, with -1 for no target, and the action is made current first
    // because ExecuteAction works on the current one.
    const auto run = [&](int16_t id, const CGameSprite* target, int32_t value) {
        CScriptAction action(id, CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, -1), value, 0, 0);
        action.m_targetSpecifier.m_instanceID = target != nullptr ? target->m_id : -1;
        first->SetCurrentAction(action);
        return first->ExecuteAction();
    };
    // The second member is the target and the first only acts, so the record has to move to place
    // 1 and not to the one acting.
    EXPECT_EQ(run(156, second, 5), -1);
    EXPECT_EQ(second->GetObjectSpecifier().m_class, 5);
    EXPECT_EQ(record.GetSelectedCharacter(), 1);
    EXPECT_EQ(Eval("currentID"), std::to_string(second->m_id));
    EXPECT_EQ(Eval("updates"), "1");
    // No target is given, and the new class still lands on the first member, because 419 finds the
    // leader by itself.
    EXPECT_EQ(run(419, nullptr, 7), -1);
    EXPECT_EQ(first->GetObjectSpecifier().m_class, 7);
    EXPECT_EQ(record.GetSelectedCharacter(), 0);
    EXPECT_EQ(Eval("currentID"), std::to_string(first->m_id));
    EXPECT_EQ(Eval("updates"), "2");
    // Action 153 writes m_EA, not the class. The counter therefore stays at 2 and the record stays
    // on place 0, although the target is the second member.
    EXPECT_EQ(run(153, second, 255), -1);
    EXPECT_EQ(second->GetObjectSpecifier().m_EA, 255);
    EXPECT_EQ(Eval("updates"), "2");
    EXPECT_EQ(record.GetSelectedCharacter(), 0);
}

}  // namespace

