/*
 * Checks how an area keeps its objects in layer lists, and how single objects join and leave them.
 * Adding or removing an object queues its id in the layer's pending lists, and UpdateObjectLists
 * later resolves those ids and edits the layer, so most tests queue something, run the update and
 * compare the ids in list order. Between the two steps an object can be placed without a node, or
 * unplaced while its id still waits. Later tests cover update timing, deletion, saving, session
 * ownership and the marks kept for map cells. The area, id table, game and network state come from
 * the fixture, so loops undo their changes before the next case.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "world/area_layers_fixture.h"
#include "net/multiplayer_network.h"

namespace test {
namespace {

using AreaLayers = AreaLayersTest;

TEST_F(AreaLayers, TheMainLayerMergesNewObjectsByYAndPutsANewcomerBeforeAnEqualY) {
    CGameEntity* a = Put(0, 5, 10, 0);
    CGameEntity* b = Put(0, 5, 30, 0);
    CGameEntity* c = Put(0, 5, 20, 0);
    EXPECT_TRUE(a->IsInArea());
    EXPECT_EQ(a->GetListNode(), nullptr);  // placed, but not inserted before the update
    m_area->UpdateObjectLists();
    EXPECT_EQ(Ids(0), IdsOf({a, c, b}));

    // Ties show which side a newcomer takes: d has the same y of 20 as c, which is already listed,
    // and must land in front of it.
    CGameEntity* d = Put(0, 5, 20, 0);
    m_area->UpdateObjectLists();
    EXPECT_EQ(Ids(0), IdsOf({a, d, c, b}));
    ExpectNodesMatch();
    EXPECT_TRUE(m_area->m_lPendingAdd[0].IsEmpty());
    EXPECT_TRUE(m_area->m_lPendingRemove[0].IsEmpty());
}

// The object's removal and its new addition wait in the same update, so handling only one of them
// would lose the object or list it twice. Ids are counted rather than compared in order, because
// the layers sort differently and the object returns with y 45 instead of 40.
TEST_F(AreaLayers, AnObjectRemovedAndAddedAgainWithinOneUpdateIsListedOnce) {
    for (uint8_t layer = 0; layer < CGameArea::kLayers; ++layer) {
        SCOPED_TRACE(int(layer));
        CGameEntity* other = Put(0, 5, 50, layer);
        CGameEntity* object = Put(0, 5, 40, layer);
        m_area->UpdateObjectLists();
        object->RemoveFromArea();
        ASSERT_TRUE(object->AddToArea(m_area, CPosition{7, 45}, 0, layer));
        m_area->UpdateObjectLists();
        const std::vector<int32_t> ids = Ids(layer);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), object->m_id), 1);
        EXPECT_EQ(std::count(ids.begin(), ids.end(), other->m_id), 1);
        EXPECT_EQ(ids.size(), 2u);
        ExpectNodesMatch();
    }
}

// The object has no list node until an update runs, so its removal finds nothing to unlink and
// leaves the queued id alone. The next update goes by whether that id still resolves: the kept
// object gets listed, the deleted one does not.
TEST_F(AreaLayers, AnObjectRemovedBeforeItWasInsertedKeepsItsQueuedIdUntilItResolvesOrNot) {
    struct Case {
        bool deleted;
        size_t listed;
    };
    for (const Case& c : {Case{false, 1}, Case{true, 0}}) {
        SCOPED_TRACE(c.deleted);
        CGameEntity* object = Put(0, 5, 40, 2);
        const int32_t id = object->m_id;
        object->RemoveFromArea();
        EXPECT_FALSE(object->IsInArea());
        EXPECT_EQ(m_area->m_lPendingAdd[2].GetCount(), 1);  // the removal queued nothing
        EXPECT_TRUE(m_area->m_lPendingRemove[2].IsEmpty());
        if (c.deleted) {
            // The id leaves the table before the object is freed, so the coming update cannot
            // resolve it to a dead pointer.
            GetObjectIdTable().Remove(id);
            delete object;
        }
        m_area->UpdateObjectLists();
        EXPECT_EQ(Ids(2).size(), c.listed);
        if (!c.deleted) {
            // Listed again, although it no longer names the area: the area's next walks look
            // it up and find it elsewhere.
            EXPECT_EQ(object->GetListNode(), m_area->m_lLayer[2].GetHeadPosition());
            // The object is no longer in an area, so its node and the layer are cleared by hand;
            // otherwise the second case would start with a leftover entry and its expected size of
            // 0 would fail.
            object->m_posLayerNode = nullptr;
            m_area->m_lLayer[2].RemoveAll();
        }
    }
}

TEST_F(AreaLayers, TheBackLayerKeepsOtherKindsDeadCreaturesContainersAndLivingCreaturesBeforeTheMarkers) {
    CGameMarkerLayer* marker = Marker(1);
    m_area->UpdateObjectLists();
    std::vector<const CGameEntity*> expected = {marker};
    struct Step {
        const char* what;
        int at;  // index of the new object in the layer afterwards
    };
    // Traced with O other, D dead, C container, L living and M marker, the layer grows from M to C
    // M, C L M, D C L M, O D C L M, O D C C L M, O D D C C L M and finally O D D C C L L M. A
    // newcomer goes behind those of its own kind, which is why the second container lands at 3 and
    // the second living creature at 6.
    const Step steps[] = {{"container", 0}, {"living", 1}, {"dead", 0}, {"other", 0},
                          {"container", 3}, {"dead", 2},   {"living", 6}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string what = step.what;
        CGameEntity* object = what == "container" ? Put(ObjectKind::kContainer, 5, 5, 1)
                              : what == "living"  ? Put(ObjectKind::kCreature, 5, 5, 1)
                              : what == "dead"    ? DeadCreature(5, 5)
                                                  : Put(ObjectKind::kAmbientSound, 5, 5, 1);
        // Updating after each object means its index comes from the insertion rule alone, not from
        // the order of several queued ids.
        m_area->UpdateObjectLists();
        expected.insert(expected.begin() + step.at, object);
        std::vector<int32_t> ids;
        for (const CGameEntity* e : expected) ids.push_back(e->m_id);
        EXPECT_EQ(Ids(1), ids);
    }
    ExpectNodesMatch();
}

// The first object enters an empty list. The second goes before it, and the third again goes
// before the last node, which gives second, third, first: the oldest object stays at the end.
TEST_F(AreaLayers, LayersTwoAndThreeInsertBeforeTheirLastNode) {
    for (uint8_t layer : {2, 3}) {
        SCOPED_TRACE(int(layer));
        CGameEntity* first = Put(0, 1, 1, layer);
        m_area->UpdateObjectLists();
        CGameEntity* second = Put(0, 1, 1, layer);
        CGameEntity* third = Put(0, 1, 1, layer);
        m_area->UpdateObjectLists();
        EXPECT_EQ(Ids(layer), IdsOf({second, third, first}));
    }
    ExpectNodesMatch();
}

TEST_F(AreaLayers, MovedObjectsAreReSortedOnlyOnEveryFifthTickOfTheSettledVisibleArea) {
    struct Case {
        const char* what;
        uint8_t settle;
        uint32_t time;
        bool visible;
        bool sorted;
    };
    // The first row meets all the conditions and each later row breaks exactly one: a settle count
    // above 0, a time that is not a multiple of five, or another area being visible.
    const Case cases[] = {{"settled, tick 10, visible", 0, 10, true, true},
                          {"settling", 1, 10, true, false},
                          {"tick 11", 0, 11, true, false},
                          {"not the visible area", 0, 10, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CGameArea* area = MakeArea(1, "AR0200");
        CGameEntity* low = Put(0, 1, 10, 0, area);
        CGameEntity* high = Put(0, 1, 20, 0, area);
        area->UpdateObjectLists();
        // Writing the position directly queues nothing, so only a re-sort can change the order.
        // With y now 30 against 20, low belongs behind high.
        low->m_pos.y = 30;
        area->m_nSettleTicks = c.settle;
        Game().m_worldTimer.m_gameTime = c.time;
        Game().SetVisibleArea(c.visible ? 1 : 0);
        area->UpdateObjectLists();
        EXPECT_EQ(Ids(0, area), c.sorted ? IdsOf({high, low}) : IdsOf({low, high}));
        ExpectNodesMatch(area);
        Game().SetVisibleArea(0);
    }
}

TEST_F(AreaLayers, InASessionTakingAnObjectOffItsLayerTakesBackItsQueuedAddition) {
    for (bool session : {false, true}) {
        SCOPED_TRACE(session);
        Network().m_bSessionActive = session ? 1 : 0;
        CGameEntity* object = Put(0, 1, 1, 3);
        m_area->UpdateObjectLists();
        CPointerList::Position node = object->GetListNode();
        // The object is already listed, so this queues its id a second time. In a session the
        // removal cancels that addition and queues nothing itself, leaving both lists empty;
        // outside one, the addition and the removal both stay queued.
        m_area->AddObjectToLayer(object->m_id, 3);
        m_area->RemoveObjectFromLayer(node, 3, object->m_id);
        EXPECT_EQ(m_area->m_lPendingAdd[3].GetCount(), session ? 0 : 1);
        EXPECT_EQ(m_area->m_lPendingRemove[3].GetCount(), session ? 0 : 1);
        // The entries queued by hand are dropped first, so that the update below handles only the
        // object's own removal and the next case starts with a clean layer.
        m_area->m_lPendingAdd[3].RemoveAll();
        m_area->m_lPendingRemove[3].RemoveAll();
        object->RemoveFromArea();
        m_area->UpdateObjectLists();
    }
    Network().m_bSessionActive = 0;
}

// A layer number beyond the queues is refused before anything changes: the object keeps no area
// and no pending list receives its id.
TEST_F(AreaLayers, OnlyLayersZeroToThreeQueue) {
    CGameEntity* object = New(0);
    EXPECT_FALSE(object->AddToArea(m_area, CPosition{1, 1}, 0, 4));
    EXPECT_FALSE(object->IsInArea());
    EXPECT_EQ(object->m_pArea, nullptr);
    EXPECT_EQ(m_area->AddObjectToLayer(object->m_id, 7), nullptr);
    for (const CPointerList& list : m_area->m_lPendingAdd) EXPECT_TRUE(list.IsEmpty());
}

// ---- the object base ----

TEST_F(AreaLayers, ObjectsUpdateWhenFrameAndIdAgreeUnderTheMaskAndNeverWhileTheClockStands) {
    CGameEntity* even = New(0);
    CGameEntity* odd = New(0);
    // The cases need one id of each parity, whichever of the two was handed out first.
    if (even->m_id & 1) std::swap(even, odd);
    ASSERT_EQ(odd->m_id & 1, 1);
    struct Case {
        uint8_t mask;
        bool running;
        uint32_t frame;
        bool evenDue, oddDue;
    };
    // The expected values follow from (frame & mask) == (id & mask) while the clock runs. With
    // mask 1, frame 4 suits the even id and frame 7 the odd one; with mask 0 both sides are 0, so
    // every frame is due.
    const Case cases[] = {
        {1, true, 4, true, false}, {1, true, 7, false, true}, {1, false, 4, false, false},
        {1, false, 7, false, false}, {0, true, 7, true, true}, {0, false, 7, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mask) << c.running << c.frame);
        even->m_updateMask = odd->m_updateMask = c.mask;
        EXPECT_EQ(even->IsUpdateDue(c.running, c.frame), c.evenDue);
        EXPECT_EQ(odd->IsUpdateDue(c.running, c.frame), c.oddDue);
    }
    // Mask 3: one frame in four.
    even->m_updateMask = 3;
    int due = 0;
    // Among eight consecutive frames exactly two share the id's low two bits, 0 and 4 or 2 and 6
    // for an even id, so the sum does not depend on which id was given.
    for (uint32_t frame = 0; frame < 8; ++frame) due += even->IsUpdateDue(true, frame);
    EXPECT_EQ(due, 2);
}

TEST_F(AreaLayers, ASecondAddFailsEvenForAnotherAreaAndRemovalLeavesTheObjectUnplaced) {
    CGameArea* other = MakeArea(1, "AR0200");
    CGameEntity* object = Put(0, 40, 50, 0);
    object->m_posZ = 0;
    EXPECT_FALSE(object->AddToArea(other, CPosition{1, 1}, 3, 1));
    EXPECT_FALSE(object->AddToArea(m_area, CPosition{1, 1}, 3, 1));
    EXPECT_EQ(object->m_pArea, m_area);
    EXPECT_TRUE(object->m_pos.EqualsXY(40, 50));
    EXPECT_TRUE(other->m_lPendingAdd[1].IsEmpty());

    m_area->UpdateObjectLists();
    // A height other than 0 makes the reset by the removal visible.
    object->m_posZ = 12;
    object->RemoveFromArea();
    EXPECT_FALSE(object->IsInArea());
    EXPECT_TRUE(object->m_pos.EqualsXY(-1, -1));
    EXPECT_EQ(object->m_posZ, 0);
    EXPECT_EQ(object->GetListNode(), nullptr);
    // The object forgets its node at once, but the layer's entry goes only with the next update.
    // The queued removal is what links the two.
    EXPECT_EQ(m_area->m_lPendingRemove[0].GetCount(), 1);
    object->RemoveFromArea();  // unplaced: nothing
    EXPECT_EQ(m_area->m_lPendingRemove[0].GetCount(), 1);
    m_area->UpdateObjectLists();
    EXPECT_TRUE(Ids(0).empty());
}

// Tells whether it was deleted.
class CWatchedEntity : public CGameEntity {
public:
    // The flag belongs to the caller and must outlive the object, since the destructor writes
    // through the pointer.
    explicit CWatchedEntity(bool* deleted) : m_pDeleted(deleted) {}
    ~CWatchedEntity() override { *m_pDeleted = true; }
    // The object may be gone when this returns, so callers have to read the flag before touching
    // it again.
    void RemoveFromArea() override { RemoveAndDelete(); }
    bool* m_pDeleted;
};

TEST_F(AreaLayers, RemoveAndDeleteEndsTheObjectOnlyWhenItsIdIsRemoved) {
    struct Case {
        const char* what;
        int idState;  // 0 current, 2 stale, 3 invalid
        bool deleted;
    };
    for (const Case& c : {Case{"current id", 0, true}, Case{"stale id", 2, false}, Case{"no id", 3, false}}) {
        SCOPED_TRACE(c.what);
        bool deleted = false;
        auto* object = new CWatchedEntity(&deleted);
        int32_t id = -1;
        // Without an entry in the table the id stays -1, which looks up as invalid. The stale case
        // is entered and then removed, so its id was valid once.
        if (c.idState != 3) GetObjectIdTable().Add(id, object);
        if (c.idState == 2) GetObjectIdTable().Remove(id);
        ASSERT_TRUE(object->AddToArea(m_area, CPosition{3, 3}, 0, 2));
        m_area->UpdateObjectLists();
        object->RemoveFromArea();
        EXPECT_EQ(deleted, c.deleted);
        CGameEntity* found = nullptr;
        // A successful deletion turns the current id stale, while the other two ids look up just
        // as they did before.
        EXPECT_EQ(GetObjectIdTable().Lookup(id, found), c.idState == 0 ? CObjectIdTable::kStale : c.idState);
        // When the id could not be removed the object survives, already out of its area, and the
        // test has to free it.
        if (!deleted) {
            EXPECT_FALSE(object->IsInArea());
            delete object;
        }
        m_area->UpdateObjectLists();
        EXPECT_TRUE(Ids(2).empty());
    }
}

TEST_F(AreaLayers, TheBaseRefusesSavingAndLeavesOnTimePassingWhileMarkerLayersStay) {
    CGameEntity* object = Put(0, 1, 1, 3);
    int32_t text = 0;
    EXPECT_FALSE(object->PermitsSaving(text, false, false));
    EXPECT_EQ(text, 0xF00378);
    EXPECT_TRUE(CGameEntity::PermitsSavingAlways(text, true, true));
    EXPECT_EQ(text, -1);
    EXPECT_FALSE(object->PassTime(15));
    EXPECT_FALSE(object->IsInArea());

    CGameMarkerLayer* marker = Marker(1);
    // Resetting the text proves that the -1 below is written by this call and not left over from
    // the one above.
    text = 0;
    EXPECT_TRUE(marker->PermitsSaving(text, true, true));
    EXPECT_EQ(text, -1);
    EXPECT_TRUE(marker->PassTime(15));
    EXPECT_EQ(marker->m_pArea, m_area);
    EXPECT_EQ(marker->GetObjectType(), ObjectKind::kMarkerLayer);
}

TEST_F(AreaLayers, AnObjectIsOwnedLocallyOutsideASessionOrWhenItsOwnerIsThisPlayer) {
    CGameEntity* object = New(0);
    object->m_ownerPlayerId = 2;
    // Outside a session the owner number is not considered, so owner 2 still counts as local. Once
    // the session is open this player is 1, and only the matching owner passes.
    EXPECT_TRUE(object->IsOwnedLocally());
    OpenSession(true, 1, 2);
    EXPECT_FALSE(object->IsOwnedLocally());
    object->m_ownerPlayerId = 1;
    EXPECT_TRUE(object->IsOwnedLocally());
    Network().m_bSessionActive = 0;
}

// ---- body marks ----

TEST_F(AreaLayers, BodyMarksSitInTheHighNibbleOfOneByteForEachPairOfCells) {
    // 5 x 4 cells at two to a byte make the 10 bytes walked at the end of the test. A cell spans
    // 16 x 12 points, so the point (50, 23) falls in cell (3, 1).
    m_area->m_cSearchMap.m_nGridWidth = 5;
    m_area->m_cSearchMap.m_nGridHeight = 4;
    ASSERT_TRUE(m_area->CreateCellFlags());
    // Cell (3, 1) is index 8 / 2 = 4, shared with cell (4, 1); cell (0, 2) is index 10 / 2 = 5.
    const CPosition cell31{3 * 16 + 2, 1 * 12 + 11}, cell41{4 * 16, 12}, cell02{0, 24};
    // The low nibble is filled beforehand to show that setting and clearing a mark leaves it
    // alone.
    m_area->m_pCellFlags[4] = 0x03;
    m_area->MarkCellOccupied(cell31);
    EXPECT_EQ(m_area->m_pCellFlags[4], 0x13);
    m_area->MarkCellOccupied(cell41);  // the neighbour shares the mark: it stays 1
    EXPECT_EQ(m_area->m_pCellFlags[4], 0x13);
    m_area->MarkCellOccupied(cell02);
    EXPECT_EQ(m_area->m_pCellFlags[5], 0x10);
    // The mark is a flag, not a count: clearing through cell (4, 1) also drops what cell (3, 1)
    // set, although both had marked it.
    m_area->ClearCellOccupied(cell41);
    EXPECT_EQ(m_area->m_pCellFlags[4], 0x03);
    m_area->ClearCellOccupied(cell31);  // no mark: nothing to take
    EXPECT_EQ(m_area->m_pCellFlags[4], 0x03);
    // Points off the map touch nothing.
    for (const CPosition& off : {CPosition{-1, 0}, CPosition{80, 0}, CPosition{0, 48}, CPosition{-16, -12}}) {
        // x 80 and y 48 are the first points past the 5 columns and 4 rows. Integer division would
        // turn -1 / 16 into column 0, so negative points must be rejected by sign and not by their
        // cell number.
        m_area->MarkCellOccupied(off);
        EXPECT_EQ(m_area->GetCellFlags(off), nullptr);
    }
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m_area->m_pCellFlags[i], i == 4 ? 0x03 : i == 5 ? 0x10 : 0) << i;
}

}  // namespace
}  // namespace test
