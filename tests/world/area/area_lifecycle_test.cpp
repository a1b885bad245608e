/*
 * Checks how a map object answers group orders, clicks and hover in each game state, and what is
 * left of an area and its marker layers after unloading, removal or destruction. The
 * EntityReactions tests share one target object: each sets the game state, selection and drag
 * fields by hand, calls one reaction on the target, then reads the selected creature's action
 * queue, the action bar or the cursor. The AreaLayersTest cases put objects into layers, mostly
 * run UpdateObjectLists, and then take the area or a layer apart. Object ids are looked up in the
 * id table afterwards to tell deleted objects from surviving ones.
 */
#include <gtest/gtest.h>

#include "world/area_layers_fixture.h"
#include "ui/cursor/vel_cursor.h"
#include "screens/world/screen_world.h"
#include "world/objects/overhead_text.h"

namespace test {
namespace {

// ---- the base reactions by game state ----

class EntityReactions : public AreaLayersTest {
protected:
    // The base set-up has to run first, since the lines after it already use m_app and m_area. The
    // target is an object of kind 0 at (100, 100) on layer 0.
    void SetUp() override {
        AreaLayersTest::SetUp();
        m_app->m_pCursor = std::make_unique<CVelCursor>();
        m_target = Put(0, 100, 100, 0);
        m_area->UpdateObjectLists();
    }
    // The group holds ids, not pointers, so the creature is appended as a LayerEntry of its id.
    // Setting m_bChanged matters as much as the entry: without it an order at the same point as
    // the last one would be ignored.
    CGameSprite* Select(int x, int y) {
        auto* creature = static_cast<CGameSprite*>(Put(ObjectKind::kCreature, x, y, 0));
        Game().m_selectedGroup.m_lstMembers.AddTail(LayerEntry(creature->m_id));
        Game().m_selectedGroup.m_bChanged = 1;
        return creature;
    }
    // The first move action in the queue decides the answer and later ones are not looked at, so a
    // test that orders several moves must clear the queue between them. A queue without a move
    // gives false.
    static bool MovesTo(const CGameSprite* creature, int x, int y) {
        for (const CScriptAction& action : creature->GetActionQueue())
            if (action.m_actionID == CSelectedGroup::kActionMoveTo) return action.m_point.EqualsXY(x, y);
        return false;
    }
    void SetState(int16_t state) { Game().m_nState = state; }
    // The last order is kept as three integers, x, y and an extra value. A move to (200, 150)
    // leaves 200, 150, -1, and a forgotten order reads -1 in all three.
    bool LastOrderIs(int x, int y, int extra) const {
        const int32_t* last = m_app->GetGame()->m_pendingTarget;
        return last[0] == x && last[1] == y && last[2] == extra;
    }

    CGameEntity* m_target = nullptr;
};

TEST_F(EntityReactions, AGroupOrderInTheNormalStateMovesTheSelectionOnceAtTheSamePoint) {
    CGameSprite* one = Select(10, 10);
    // A current action with a nonzero id is needed here; otherwise the later check for 0 would
    // pass even if nothing had been cancelled.
    one->m_currentAction = CScriptAction(3);
    m_target->OnGroupOrder(CPosition{200, 150});
    EXPECT_TRUE(MovesTo(one, 200, 150));
    EXPECT_EQ(one->GetCurrentAction().m_actionID, 0);  // order mode 0 cancels the action first
    EXPECT_TRUE(LastOrderIs(200, 150, -1));
    EXPECT_EQ(Game().m_selectedGroup.m_bChanged, 0);

    // The repeated order at the same point is ignored until the selection changes.
    m_target->OnGroupOrder(CPosition{200, 150});
    // One entry after two orders shows that the second was dropped, not queued again.
    EXPECT_EQ(one->GetActionQueue().size(), 1u);
    // Raising the flag by hand stands for a changed selection and lets the same point through a
    // third time. The queue then grows from 1 to 2, so order mode 1 adds to what is there.
    Game().m_selectedGroup.m_bChanged = 1;
    m_app->GetEngineWorld()->m_nOrderMode = 1;
    one->m_currentAction = CScriptAction(3);
    m_target->OnGroupOrder(CPosition{200, 150});
    EXPECT_EQ(one->GetActionQueue().size(), 2u);
    EXPECT_EQ(one->GetCurrentAction().m_actionID, 3);  // order mode 1 keeps it
}

// Both passes order a move to (300, 200). Without a drag the first selected creature goes there;
// with one it goes to the drag start (50, 60) and the ordered point is not used.
TEST_F(EntityReactions, SeveralSelectedMoveToTheDragStartWhileAFormationIsDragged) {
    struct Case {
        bool drag;
        int x, y;
    };
    for (const Case& c : {Case{false, 300, 200}, Case{true, 50, 60}}) {
        SCOPED_TRACE(c.drag);
        // The creatures of the previous pass must leave the group, or the new one would not be
        // first in it and so not the leader.
        Game().m_selectedGroup.m_lstMembers.RemoveAll();
        CGameSprite* a = Select(10, 10);
        CGameSprite* b = Select(20, 10);
        m_area->m_bFormationDrag = c.drag;
        m_area->m_ptDragStart = CPosition{50, 60};
        m_target->OnGroupOrder(CPosition{300, 200});
        // The leader walks to the point, the other to its place in the formation.
        EXPECT_TRUE(MovesTo(a, c.x, c.y));
        // The second creature's exact place is left open; it must only differ from the leader's
        // point.
        EXPECT_FALSE(MovesTo(b, c.x, c.y));
        EXPECT_EQ(b->m_bOrdered, 1);
    }
}

TEST_F(EntityReactions, GroupOrdersOutsideTheNormalState) {
    CGameSprite* one = Select(10, 10);
    // 7 is a filler that no order here produces, so a change to -1 can be told from a target left
    // alone.
    Game().m_pendingTarget[0] = Game().m_pendingTarget[1] = Game().m_pendingTarget[2] = 7;
    struct Case {
        int16_t state;
        bool forgets, moves, endsState;
    };
    // States 1 and 4 change nothing. State 2 only forgets the last target. State 3 forgets it too,
    // sends the creature to the drag start (70, 80) instead of the ordered (300, 200), ends the
    // drag, returns to state 0 and resets the action bar with a redraw.
    const Case cases[] = {{1, false, false, false}, {2, true, false, false}, {3, true, true, true}, {4, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        SetState(c.state);
        Game().m_actionBar.m_nCurrentState = 5;
        Game().m_actionBar.m_bRedraw = 0;
        m_area->m_bFormationDrag = 1;
        m_area->m_ptDragStart = CPosition{70, 80};
        // MovesTo would otherwise still find the move left by an earlier state.
        one->m_actionQueue.clear();
        m_target->OnGroupOrder(CPosition{300, 200});
        EXPECT_EQ(LastOrderIs(-1, -1, -1), c.forgets);
        EXPECT_EQ(MovesTo(one, 70, 80), c.moves);
        EXPECT_EQ(m_area->m_bFormationDrag, c.endsState ? 0 : 1);
        EXPECT_EQ(Game().m_nState, c.endsState ? 0 : c.state);
        EXPECT_EQ(Game().m_actionBar.m_nCurrentState, c.endsState ? CVelButtonArray::kDefaultState : 5);
        EXPECT_EQ(Game().m_actionBar.m_bRedraw, c.endsState ? 1 : 0);
        // The filler goes back in because states 2 and 3 overwrite it with -1, which would make
        // the next state seem to forget the target as well.
        Game().m_pendingTarget[0] = Game().m_pendingTarget[1] = Game().m_pendingTarget[2] = 7;
    }
}

TEST_F(EntityReactions, AClickLeavesTheTargetingStatesAndHandsADraggedFormationToTheGround) {
    CGameSprite* one = Select(10, 10);
    struct Case {
        int16_t state;
        bool drag;
        int16_t stateAfter;
        bool bar, moves;
    };
    // In state 0 a click moves the creature only during a drag. States 1 and 2 fall back to 0 and
    // reset the bar, and the drag in the state 2 row causes no move. State 3 stays as it is, even
    // with a drag.
    const Case cases[] = {{0, false, 0, false, false}, {0, true, 0, false, true}, {1, false, 0, true, false},
                          {2, true, 0, true, false},   {3, true, 3, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << c.drag);
        SetState(c.state);
        // Keeps an order from being ignored as a repeat of the previous one.
        Game().m_selectedGroup.m_bChanged = 1;
        Game().m_actionBar.m_nCurrentState = 5;
        m_area->m_bFormationDrag = c.drag;
        m_area->m_ptDragStart = CPosition{100, 110};
        one->m_actionQueue.clear();
        m_target->OnClick(CPosition{120, 130});
        EXPECT_EQ(Game().m_nState, c.stateAfter);
        EXPECT_EQ(Game().m_actionBar.m_nCurrentState, c.bar ? CVelButtonArray::kDefaultState : 5);
        EXPECT_EQ(MovesTo(one, 100, 110), c.moves);  // to the drag start, one creature as a group
    }
}

TEST_F(EntityReactions, TheHoverCursorFollowsTheGameState) {
    CVelCursor& cursor = *m_app->GetCursor();
    struct Case {
        int16_t state;
        bool selected;
        uint8_t pendingKind;
        int expected;
    };
    // In state 0 the cursor depends on whether anything is selected: 0 without, 4 with. In states
    // 1 and 2 an icon index of 0xFF gives the state's own cursor, 20 or 102, while another index
    // is used as the cursor itself, such as 8 or 12.
    const Case cases[] = {{0, false, 0xFF, 0}, {0, true, 0xFF, 4},  {1, false, 0xFF, 20}, {1, false, 8, 8},
                          {2, false, 0xFF, 102}, {2, false, 12, 12}, {3, false, 0xFF, 16}, {5, false, 0xFF, 44}};
    CGameSprite* member = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << c.selected << int(c.pendingKind));
        // The member is created once and taken out again when a row wants no selection, so the
        // group never holds more than one.
        if (c.selected && !member) member = Select(1, 1);
        if (!c.selected && member) {
            Game().m_selectedGroup.m_lstMembers.RemoveAll();
            member = nullptr;
        }
        SetState(c.state);
        Game().m_nIconIndex = c.pendingKind;
        // Starting from 44 makes the state 5 row meaningful: its expected 44 means that hovering
        // left the cursor alone.
        cursor.SetCursor(44);
        m_target->SetHoverCursor(CPosition{1, 1});
        EXPECT_EQ(cursor.GetCursor(), c.expected);
    }
}

// ---- unloading and destruction ----

TEST_F(AreaLayersTest, UnloadingTakesEveryObjectOutInLayerOrderAndDeletesTheMarkerLayers) {
    CGameMarkerLayer* below = Marker(1);
    CGameMarkerLayer* above = Marker(2);
    CGameEntity* main = Put(ObjectKind::kCreature, 5, 5, 0);
    CGameEntity* back = Put(ObjectKind::kContainer, 5, 5, 1);
    CGameEntity* front = Put(0, 5, 5, 2);
    CGameEntity* layer3 = Put(0, 5, 5, 3);
    m_area->UpdateObjectLists();
    m_area->AddCreatureMarker(main->m_id);
    // Nothing in the test deletes the text or the entrance; once added, they are left to the
    // area's lists.
    m_area->m_lOverheadTexts.AddTail(new COverheadText(CTextString("hello"), 1, 1, main->m_id, 0, 0, 0));
    m_area->m_lEntrances.AddTail(new CAreaEntrance());
    // The ids are copied now because unloading deletes both marker layers, and reading them
    // through the pointers afterwards would touch freed memory.
    const int32_t belowId = below->m_id, aboveId = above->m_id;

    m_area->Unload();
    // Unlike the marker layers, these objects outlive the unloading, so their pointers can still
    // be read. They must have left the area and given up their list node.
    for (CGameEntity* object : {main, back, front, layer3}) {
        EXPECT_FALSE(object->IsInArea());
        EXPECT_EQ(object->GetListNode(), nullptr);
    }
    CGameEntity* found = nullptr;
    EXPECT_EQ(GetObjectIdTable().Lookup(belowId, found), CObjectIdTable::kStale);
    EXPECT_EQ(GetObjectIdTable().Lookup(aboveId, found), CObjectIdTable::kStale);
    EXPECT_EQ(m_area->m_pMarkersAbove, nullptr);
    EXPECT_EQ(m_area->m_pMarkersBelow, nullptr);
    for (int layer = 0; layer < CGameArea::kLayers; ++layer) {
        EXPECT_TRUE(m_area->m_lLayer[layer].IsEmpty());
        EXPECT_TRUE(m_area->m_lPendingRemove[layer].IsEmpty());
    }
    EXPECT_TRUE(m_area->m_lOverheadTexts.IsEmpty());
    EXPECT_TRUE(m_area->m_lEntrances.IsEmpty());
    EXPECT_EQ(m_area->m_nCharactersPresent, 0);
    EXPECT_EQ(m_area->m_pTileMap, nullptr);
    EXPECT_EQ(m_area->m_bLoaded, 0);
    // The creature's later departure reads no freed marker layer.
    m_area->RemoveCreatureMarker(main->m_id);
}

// Without a tile map, unloading leaves the layer lists and the character count alone: the object
// stays listed on layer 0 and the count stays 3, whereas a full unload brings it to 0.
TEST_F(AreaLayersTest, UnloadingAnAreaWithoutATileMapOnlyFreesItsMapsMarksAndEntrances) {
    m_area->m_pTileMap = nullptr;
    CGameEntity* object = Put(0, 5, 5, 0);
    m_area->UpdateObjectLists();
    m_area->m_cSearchMap.m_nGridWidth = m_area->m_cSearchMap.m_nGridHeight = 2;
    ASSERT_TRUE(m_area->CreateCellFlags());
    m_area->m_pbmNightLightMap = std::make_unique<CBitmapImage>();
    m_area->m_lEntrances.AddTail(new CAreaEntrance());
    m_area->m_nCharactersPresent = 3;
    m_area->Unload();
    EXPECT_EQ(m_area->m_pCellFlags, nullptr);
    EXPECT_EQ(m_area->m_pbmNightLightMap, nullptr);
    EXPECT_TRUE(m_area->m_lEntrances.IsEmpty());
    EXPECT_EQ(m_area->m_bLoaded, 0);
    EXPECT_EQ(m_area->m_nCharactersPresent, 3);
    EXPECT_EQ(Ids(0), IdsOf({object}));
    EXPECT_TRUE(object->IsInArea());
    // Destroyed with the object still listed, the area lets go of it.
    delete m_area;
    EXPECT_EQ(Game().m_apAreas[0], nullptr);
    EXPECT_FALSE(object->IsInArea());
    // The id is released before the object is deleted, so that the table keeps no pointer to freed
    // memory.
    GetObjectIdTable().Remove(object->m_id);
    delete object;  // reaches no area on its way out
}

// In the first pass the party member stands in area 5, which becomes the visible one. In the
// second the member stands in the doomed area itself, so no area takes over: the visible number
// stays 3, but its slot is empty and GetVisibleArea gives null.
TEST_F(AreaLayersTest, DestroyingTheVisibleAreaHandsTheViewToAnAreaWhereAPartyMemberStands) {
    for (bool memberElsewhere : {true, false}) {
        SCOPED_TRACE(memberElsewhere);
        CGameArea* doomed = MakeArea(3, "AR0300");
        CGameArea* other = MakeArea(5, "AR0500");
        CGameEntity* member = Put(ObjectKind::kCreature, 5, 5, 0, memberElsewhere ? other : doomed);
        // A portrait slot holding the creature's id is what makes it a party member here.
        Game().m_aPortraitIds[2] = member->m_id;
        Game().SetVisibleArea(3);
        doomed->m_iHoverObject = member->m_id;
        doomed->m_bFormationDrag = 1;
        delete doomed;
        EXPECT_EQ(Game().m_apAreas[3], nullptr);
        EXPECT_EQ(Game().m_nVisibleArea, memberElsewhere ? 5 : 3);
        EXPECT_EQ(Game().GetVisibleArea(), memberElsewhere ? other : nullptr);
        EXPECT_EQ(m_app->GetGame()->m_pActiveArea, nullptr);
        Game().m_aPortraitIds[2] = -1;
    }
}

TEST_F(AreaLayersTest, ResettingTheInputStateLeavesTheModesAndHonoursTheCursorHold) {
    m_app->m_pCursor = std::make_unique<CVelCursor>();
    for (bool hold : {false, true}) {
        SCOPED_TRACE(hold);
        Game().m_bCursorHold = hold;
        // 16 differs from the 4 that a reset sets, so the pass with the hold can show that the
        // cursor was kept.
        m_app->GetCursor()->SetCursor(16);
        m_area->m_rSelection = CRectangle{1, 2, 3, 4};
        m_area->m_bFormationDrag = 1;
        m_area->m_ptDragStart = CPosition{4, 4};
        m_area->m_nSettleTicks = 8;
        m_area->ResetInputState();
        EXPECT_EQ(m_area->m_rSelection.left, -1);
        EXPECT_EQ(m_area->m_rSelection.bottom, -1);
        EXPECT_EQ(m_area->m_bFormationDrag, 0);
        EXPECT_EQ(m_area->m_nSettleTicks, 0);
        EXPECT_EQ(m_app->GetCursor()->GetCursor(), hold ? 16 : 4);
    }
}

// ---- marker layers ----

TEST_F(AreaLayersTest, MarkerLayersListCreaturesAndLoseOnlyTheFirstEqualEntry) {
    CGameMarkerLayer* below = Marker(1);
    CGameMarkerLayer* above = Marker(2);
    m_area->AddCreatureMarker(7);
    m_area->AddCreatureMarker(9);
    m_area->AddCreatureMarker(7);
    m_area->RemoveCreatureMarker(7);
    for (CGameMarkerLayer* layer : {below, above}) {
        ASSERT_EQ(layer->m_lCreatures.GetCount(), 2);
        EXPECT_EQ(LayerId(layer->m_lCreatures.GetHead()), 9);
        EXPECT_EQ(LayerId(layer->m_lCreatures.GetTail()), 7);
    }
    m_area->RemoveCreatureMarker(42);  // not listed: nothing changes
    EXPECT_EQ(below->m_lCreatures.GetCount(), 2);
}

TEST_F(AreaLayersTest, ALeavingMarkerLayerClearsTheAreasPointerToItAboveAndBelow) {
    for (uint8_t layer : {1, 2}) {
        SCOPED_TRACE(int(layer));
        CGameMarkerLayer* marker = Marker(layer);
        m_area->UpdateObjectLists();
        // Leaving the area deletes the marker layer, so its id has to be saved beforehand for the
        // lookup.
        const int32_t id = marker->m_id;
        marker->RemoveFromArea();
        EXPECT_EQ(layer == 1 ? m_area->m_pMarkersBelow : m_area->m_pMarkersAbove, nullptr);
        CGameEntity* found = nullptr;
        EXPECT_EQ(GetObjectIdTable().Lookup(id, found), CObjectIdTable::kStale);
        m_area->RemoveCreatureMarker(5);  // reads no deleted layer
        // With the area's pointer cleared, adding a creature must also work without that layer and
        // put nothing into its list.
        m_area->AddCreatureMarker(5);
        m_area->UpdateObjectLists();
        EXPECT_TRUE(Ids(layer).empty());
    }
}

TEST_F(AreaLayersTest, AMarkerLayerThatGetsNoIdStaysOutsideTheArea) {
    // Fill the table: every slot taken.
    std::vector<int32_t> ids;
    // Add returns the new id through its first argument, which is why the loop has no step of its
    // own. It ends at the first result other than kDone, when no slot is free.
    for (int32_t id = 0; GetObjectIdTable().Add(id, nullptr) == CObjectIdTable::kDone;) ids.push_back(id);
    auto* marker = new CGameMarkerLayer();
    EXPECT_FALSE(marker->AddToArea(m_area, CPosition{-1, -1}, 0, 1));
    EXPECT_EQ(marker->m_pArea, nullptr);
    EXPECT_TRUE(m_area->m_lPendingAdd[1].IsEmpty());
    // The refused layer never came to belong to the area, so the test still owns it and deletes
    // it.
    delete marker;
    // Every slot taken above is given back, so the table is not left full for whatever uses it
    // next.
    for (int32_t id : ids) GetObjectIdTable().Remove(id);
}

}  // namespace
}  // namespace test
