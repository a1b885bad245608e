// Clicks, orders, the hover cursor and selection on creatures, over a real game object, area and
// selected group: what each click gives the group's queues, which targeting states end, and the
// cursor and tooltip the pointer shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "world/scripted_fixture.h"
#include "creature/game_sprite.h"
#include "game/party/selected_group.h"
#include "ui/cursor/vel_cursor.h"
#include "ui/menu_system.h"

namespace test {
namespace {

constexpr int16_t kAttack = CSelectedGroup::kActionAttack;
constexpr int16_t kConverse = 139;
constexpr uint32_t kGreyTint = 0xB4B4B4;
constexpr uint32_t kNoTint = 0xFFFFFF;

class OrdersTest : public ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        m_area->m_pGame = &Game();
        m_app->m_pCursor = std::make_unique<CVelCursor>();
        // The bar a targeting leaves behind: any state but 0 is the bar with a selection.
        Game().m_actionBar.m_nCurrentState = CVelButtonArray::kDefaultState;
        UISetCharacterTooltip(CTextString(), 0);
    }
    void TearDown() override {
        UISetCharacterTooltip(CTextString(), 0);
        // The area outlives the game.
        m_area->m_pGame = nullptr;
        ScriptedTest::TearDown();
    }
    void Flush() { Router().ProcessMessages(); }

    CGameSprite& Alive(int x, int y, uint8_t ea) {
        CGameSprite& c = Creature(x, y, ea);
        c.m_storedStats.m_nHitPoints = 10;
        c.GetActiveStats().m_nMaxHitPoints = 10;
        return c;
    }
    CGameSprite& Member(int slot, int x, int y) {
        CGameSprite& c = Alive(x, y, 2);
        Game().m_aPartyIds[slot] = c.m_id;
        Game().m_aPortraitIds[slot] = c.m_id;
        Game().m_nCharacterCount = int16_t(std::max<int>(Game().m_nCharacterCount, slot + 1));
        return c;
    }
    void SelectOnly(std::initializer_list<CGameSprite*> members) {
        Game().UnselectAll();
        for (CGameSprite* m : members) m->Select();
    }
    static int Count(const CGameSprite& c, int16_t id) {
        const std::vector<int> q = Queue(c);
        return int(std::count(q.begin(), q.end(), id));
    }
    CVelCursor& Cursor() { return *m_app->m_pCursor; }
    uint32_t CursorTint() { return Cursor().m_normalCell.GetTintColor(); }
    void Hover(CGameSprite& c, int count = 0) { c.SetHoverCursor(CPosition{count, 0}); }
};

// A dead creature clicked in state 0 with the state value 0 is a click on the ground: the group
// moves to the point. The same creature alive and hostile is attacked instead.
TEST_F(OrdersTest, ADeadCreatureClickedIsAGroundOrderAndALiveHostileIsAttacked) {
    CGameSprite& member = Member(0, 100, 100);
    CGameSprite& hostile = Alive(300, 200, 255);
    struct Case {
        int16_t hitPoints;
        bool moves, attacks;
    };
    for (const Case& c : {Case{0, true, false}, Case{5, false, true}}) {
        SelectOnly({&member});
        member.ClearActionQueue();
        Game().ForgetLastOrderPoint();
        hostile.m_storedStats.m_nHitPoints = c.hitPoints;
        hostile.OnGroupOrder(CPosition{290, 210});
        Flush();
        EXPECT_EQ(Game().m_pendingTarget[0] == 290 && Game().m_pendingTarget[1] == 210, c.moves) << c.hitPoints;
        EXPECT_EQ(!member.GetActionQueue().empty() && Count(member, kAttack) == 0, c.moves) << c.hitPoints;
        EXPECT_EQ(Count(member, kAttack), c.attacks ? 1 : 0) << c.hitPoints;
        EXPECT_EQ(Game().m_pendingTarget[2], c.attacks ? hostile.m_id : -1) << c.hitPoints;
    }
}

// The same hostile clicked twice gives one attack order until the group changes; a creature of
// allegiance 28 is ordered again on every click.
TEST_F(OrdersTest, ARepeatedClickOnTheSameHostileIsIgnoredButNotOnAllegiance28) {
    CGameSprite& member = Member(0, 100, 100);
    for (const uint8_t ea : {uint8_t(255), uint8_t(200), uint8_t(28)}) {
        CGameSprite& target = Alive(300, 200, ea);
        SelectOnly({&member});
        int orders = 0;
        for (int click = 0; click < 3; ++click) {
            member.ClearActionQueue();
            target.OnGroupOrder(target.m_pos);
            Flush();
            orders += Count(member, kAttack);
        }
        EXPECT_EQ(orders, ea == 28 ? 3 : 1) << int(ea);
        // A new selection sets the force-order flag: the next click orders again.
        SelectOnly({&member});
        member.ClearActionQueue();
        target.OnGroupOrder(target.m_pos);
        Flush();
        EXPECT_EQ(Count(member, kAttack), 1) << int(ea);
    }
}

// With nothing selected a click on a creature outside the party makes it say its selection line
// and selects nothing.
TEST_F(OrdersTest, WithNothingSelectedAClickOnAStrangerMakesItSayItsLineAndSelectsNothing) {
    g_nEngineMode = 1;
    Member(0, 100, 100);
    for (const uint8_t ea : {uint8_t(128), uint8_t(255)}) {
        CGameSprite& stranger = Alive(300, 200, ea);
        Game().UnselectAll();
        stranger.OnGroupOrder(stranger.m_pos);
        Flush();
        EXPECT_EQ(stranger.m_nLastSoundSetLine, 20) << int(ea);
        EXPECT_EQ(Game().m_selectedGroup.GetCount(), 0) << int(ea);
        EXPECT_EQ(stranger.m_bSelected, 0) << int(ea);
        EXPECT_TRUE(stranger.GetActionQueue().empty()) << int(ea);
    }
}

// Attack targeting: the only selected creature clicking itself keeps the state, and the cursor over
// it is the grey attack cursor; with a second member selected the attack is ordered and the state
// ends. The cursor over any other creature is the plain attack cursor.
TEST_F(OrdersTest, TheOnlySelectedCreatureIsNoAttackTargetOfItself) {
    CGameSprite& a = Member(0, 100, 100);
    CGameSprite& b = Member(1, 140, 100);
    struct Case {
        std::vector<CGameSprite*> selected;
        int16_t stateAfter;
        uint32_t tint;
    };
    const Case cases[] = {{{&a}, 2, kGreyTint}, {{&a, &b}, 0, kNoTint}};
    for (const Case& c : cases) {
        SelectOnly({});
        for (CGameSprite* m : c.selected) m->Select();
        a.ClearActionQueue();
        b.ClearActionQueue();
        Game().SetState(2, 0);
        Game().m_nIconIndex = 12;
        Hover(a);
        EXPECT_EQ(Cursor().GetCursor(), 12);
        EXPECT_EQ(CursorTint(), c.tint) << c.selected.size();
        Hover(b);
        EXPECT_EQ(CursorTint(), kNoTint);
        a.OnGroupOrder(a.m_pos);
        Flush();
        EXPECT_EQ(Game().m_nState, c.stateAfter) << c.selected.size();
        EXPECT_EQ(Count(b, kAttack), c.selected.size() == 2 ? 1 : 0);
    }
    Game().SetState(0, 0);
}

// Talk targeting: the party's leader is no talk target (the state stays and nothing is ordered,
// though the cursor over it shows no refusal); another creature gets the talk order: it waits for
// the first selected, and the leader is given the conversation.
TEST_F(OrdersTest, TheLeaderIsNoTalkTargetAndAnotherCreatureIsTalkedTo) {
    CGameSprite& leader = Member(0, 100, 100);
    CGameSprite& second = Member(1, 140, 100);
    CGameSprite& townsperson = Alive(300, 200, 128);
    SelectOnly({&second});
    ASSERT_EQ(Game().GetLeaderId(), leader.m_id);
    for (CGameSprite* target : {&leader, &townsperson}) {
        Game().SetState(2, 0);
        Game().m_nIconIndex = 18;
        Hover(*target);
        EXPECT_EQ(Cursor().GetCursor(), 18);
        EXPECT_EQ(CursorTint(), kNoTint);
        target->OnGroupOrder(target->m_pos);
        Flush();
        const bool talks = target == &townsperson;
        EXPECT_EQ(Game().m_nState, talks ? 0 : 2);
        EXPECT_EQ(Count(leader, kConverse), talks ? 1 : 0);
        EXPECT_EQ(target->m_nHoldCountdown, talks ? 150 : 0);
        EXPECT_EQ(target->m_nHoldObjectId, talks ? second.m_id : -1);
    }
    // A first selected creature outside the party greys the talk cursor.
    CGameSprite& hired = Alive(180, 100, 2);
    Game().UnselectAll();
    hired.m_bSelected = 1;
    Game().m_selectedGroup.AddMember(hired);
    Game().SetState(2, 0);
    Game().m_nIconIndex = 18;
    Hover(townsperson);
    EXPECT_EQ(CursorTint(), kGreyTint);
    Game().SetState(0, 0);
}

// In state 0 with a member selected: a hostile creature shows the attack cursor, a friendly one
// the talk cursor and takes the talk order (none while the talk button is off), a party member
// the plain cursor; state 3 shows the arrange cursor.
TEST_F(OrdersTest, TheCursorOverACreatureTellsTheOrderAClickGives) {
    CGameSprite& leader = Member(0, 100, 100);
    CGameSprite& other = Member(1, 140, 100);
    CGameSprite& hostile = Alive(300, 200, 255);
    CGameSprite& neutral = Alive(300, 260, 28);
    CGameSprite& friendly = Alive(360, 200, 128);
    SelectOnly({&leader});
    struct Case {
        CGameSprite* over;
        int16_t state;
        int cursor;
    };
    const Case cases[] = {{&hostile, 0, 12}, {&neutral, 0, 12}, {&friendly, 0, 18}, {&other, 0, 0}, {&friendly, 3, 16}};
    for (const Case& c : cases) {
        Game().m_nState = c.state;
        Hover(*c.over);
        EXPECT_EQ(Cursor().GetCursor(), c.cursor) << c.over->m_objectSpecifier.m_EA << " state " << c.state;
    }
    Game().m_nState = 0;
    friendly.OnGroupOrder(friendly.m_pos);
    Flush();
    EXPECT_EQ(Count(leader, kConverse), 1);
    EXPECT_EQ(friendly.m_nHoldCountdown, 150);

    leader.ClearActionQueue();
    friendly.m_nHoldCountdown = 0;
    Game().m_actionBar.m_buttons[5].m_bDisabled = 1;
    Hover(friendly);
    EXPECT_EQ(Cursor().GetCursor(), 0);
    friendly.OnGroupOrder(friendly.m_pos);
    Flush();
    EXPECT_EQ(Count(leader, kConverse), 0);
    EXPECT_EQ(friendly.m_nHoldCountdown, 0);
}

// Holding Ctrl or Shift while clicking a party member adds it to the selection; without them the
// click replaces the selection. The same on the bar with nothing selected.
TEST_F(OrdersTest, CtrlOrShiftAddsAMemberToTheSelection) {
    CGameSprite& a = Member(0, 100, 100);
    CGameSprite& b = Member(1, 140, 100);
    CScreenWorld& world = *m_app->m_pEngineWorld;
    struct Case {
        uint8_t ctrl;
        int shift;
        int count;
    };
    for (const int32_t bar : {CVelButtonArray::kDefaultState, 0}) {
        for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 2}, Case{0, 1, 2}}) {
            Game().m_actionBar.m_nCurrentState = bar;
            SelectOnly({&a});
            world.m_nCtrlState = c.ctrl;
            world.m_nShiftState = c.shift;
            b.OnGroupOrder(b.m_pos);
            EXPECT_EQ(Game().m_selectedGroup.GetCount(), c.count) << "bar " << bar << " ctrl " << int(c.ctrl);
            EXPECT_TRUE(Game().m_selectedGroup.Contains(b.m_id));
            EXPECT_EQ(b.m_bSelected, 1);
            EXPECT_EQ(a.m_bSelected, c.count == 2 ? 1 : 0);
        }
    }
    world.m_nCtrlState = 0;
    world.m_nShiftState = 0;
}

// The tooltip over a creature waits for the hover count to reach the delay; a delay of 99 turns it
// off. On the bar with nothing selected the cursor stays while the tooltip shows.
TEST_F(OrdersTest, TheTooltipWaitsForTheDelayAndNinetyNineDisablesIt) {
    CGameSprite& member = Member(0, 100, 100);
    CGameSprite& hostile = Alive(300, 200, 255);
    // Named by the creature itself: no string references.
    hostile.m_storedStats.m_nNameStrRef = 0xFFFFFFFFu;
    hostile.m_storedStats.m_nTooltipStrRef = 0xFFFFFFFFu;
    hostile.m_name = "Marsh gnawer";
    struct Case {
        int32_t delay;
        int count;
        bool shown;
    };
    const Case cases[] = {{5, 0, false}, {5, 4, false}, {5, 5, true}, {5, 60, true}, {99, 99, false}, {99, 500, false}};
    struct Bar {
        int32_t state;
        bool selected;
    };
    constexpr int32_t kActive = CVelButtonArray::kDefaultState;
    for (const Bar bar : {Bar{0, false}, Bar{kActive, false}, Bar{kActive, true}}) {
        const bool selected = bar.selected;
        Game().m_actionBar.m_nCurrentState = bar.state;
        SelectOnly({});
        if (selected) member.Select();
        for (const Case& c : cases) {
            Game().m_options.m_toolTips = c.delay;
            UISetCharacterTooltip(CTextString(), 0);
            Cursor().SetCursor(4);
            Hover(hostile, c.count);
            EXPECT_EQ(g_nUiCharacterTooltipOwner, c.shown ? hostile.m_id : 0)
                << "delay " << c.delay << " count " << c.count << " bar " << bar.state << " selected " << selected;
            EXPECT_EQ(std::string(g_sUiCharacterTooltip.c_str()), c.shown ? "Marsh gnawer" : "");
            // On the bar with nothing selected the tooltip takes the cursor's place; else the
            // cursor follows the selection.
            const int cursor = bar.state == 0 ? (c.shown ? 4 : 0) : (selected ? 12 : 0);
            EXPECT_EQ(Cursor().GetCursor(), cursor) << "bar " << bar.state;
        }
        // The pointer leaves (the area's count of 0): the shown tooltip goes, whatever the bar;
        // another creature's tooltip is not this one's to clear.
        Game().m_options.m_toolTips = 5;
        Hover(hostile, 5);
        ASSERT_EQ(g_nUiCharacterTooltipOwner, hostile.m_id);
        Hover(hostile, 0);
        EXPECT_EQ(g_nUiCharacterTooltipOwner, 0) << "bar " << bar.state << " selected " << selected;
        EXPECT_EQ(std::string(g_sUiCharacterTooltip.c_str()), "");
        UISetCharacterTooltip(CTextString("Tamsin Reed"), member.m_id);
        Hover(hostile, 0);
        EXPECT_EQ(g_nUiCharacterTooltipOwner, member.m_id) << "bar " << bar.state << " selected " << selected;
    }
}

// Select and Unselect count a hide and a show on the linked creature's selection circle; a link
// that no longer resolves is left alone.
TEST_F(OrdersTest, SelectionCountsOnTheLinkedCreaturesCircle) {
    CGameSprite& member = Member(0, 100, 100);
    CGameSprite& familiar = Alive(140, 100, 2);
    member.m_linkedObjectId = familiar.m_id;
    member.Select();
    EXPECT_EQ(member.m_bCommandSoundPending, 1);
    EXPECT_EQ(member.m_bSelectionSoundPending, 1);
    EXPECT_TRUE(Game().m_selectedGroup.Contains(member.m_id));
    EXPECT_EQ(familiar.m_selectionMarker.m_nStyleCount, 1);
    member.Unselect();
    EXPECT_FALSE(Game().m_selectedGroup.Contains(member.m_id));
    EXPECT_EQ(familiar.m_selectionMarker.m_nStyleCount, 0);
    member.m_linkedObjectId = 0x7FFF0001;
    member.Select();
    member.Unselect();
    EXPECT_EQ(member.m_bSelected, 0);
}

// Placed means standing (layer 0) or asleep; a creature lying dead on the ground layer is not.
TEST_F(OrdersTest, ACreatureIsInItsAreaStandingOrAsleep) {
    CGameSprite& c = Alive(100, 100, 128);
    EXPECT_TRUE(c.IsInArea());
    c.m_nDrawLayer = 1;
    EXPECT_FALSE(c.IsInArea());
    c.GetActiveStats().m_dwStateFlags = 1;
    EXPECT_TRUE(c.IsInArea());
    c.m_pos.x = -1;
    EXPECT_FALSE(c.IsInArea());
}

// In engine mode 3 a living party member clicked says its selection line; a stranger's click is
// the ground's.
TEST_F(OrdersTest, AClickOnALivingPartyMemberInEngineMode3SaysItsLine) {
    CGameSprite& member = Member(0, 100, 100);
    CGameSprite& stranger = Alive(300, 200, 128);
    member.OnClick(member.m_pos);
    stranger.OnClick(stranger.m_pos);
    EXPECT_EQ(member.m_nLastSoundSetLine, 20);
    EXPECT_EQ(stranger.m_nLastSoundSetLine, -1);
}

}  // namespace
}  // namespace test
