// Ground piles carried between areas: into one receiving container, each to its own place at
// (0, 0), kept by the game for an area that loads later, and never wrapped past an edge.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "rules/item_instance.h"
#include "world/objects/game_container.h"
#include "world/objects/ground_pile_record.h"
#include "writers/area_writer.h"
#include "writers/item_writer.h"

namespace test {
namespace {

// Moves piles of items between small areas and reads back where they lie and what they hold. A
// test fills piles with Pile(), orders the move with MoveGroundPilesTo, lets Messages() work off
// the router's queue, and then looks through Containers() and Names(). SetUp loads two of its
// three installed areas; the third, PILELATE, stays unloaded so that piles can wait for it. Three
// differently named items make it possible to trace which pile's contents arrived, and in what
// order.
class GroundPilesTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Areas and items are installed before Start(), as the fixture requires.
        InstallAreas({"PILEFROM", "PILETO", "PILELATE"});
        for (const char* name : {"PILEGEM", "PILEROPE", "PILEBOOT"}) {
            const std::vector<uint8_t> bytes = WriteItemFile(SItemFile{});
            Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
        }
        Start();
        m_from = Game().LoadArea(CResourceName("PILEFROM"), 0);
        m_to = Game().LoadArea(CResourceName("PILETO"), 0);
        ASSERT_NE(m_from, nullptr);
        ASSERT_NE(m_to, nullptr);
        // Containers are found under a point only for a selected party member.
        CGameSprite* leader = NewCreature();
        Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = leader->m_id;
        Game().m_nCharacterCount = 1;
        Game().m_selectedGroup.AddMember(*leader);
    }

    static std::unique_ptr<CItemInstance> Item(const char* name, uint16_t count = 1) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), count, 0, 0, 0, 0);
        return item;
    }
    // A ground pile round the point holding the items, already in the area's back layer.
    CGameContainer& Pile(CGameArea& area, CPosition at, std::initializer_list<const char*> items) {
        // Right and bottom are exclusive, so the box is 17 wide and 13 high: a pile at (300, 300)
        // covers 292 to 308 across and 294 to 306 down. The expected boxes in the tests are worked
        // out from these offsets.
        CGameContainer* pile = CGameContainer::CreatePile(&area, CRectangle{at.x - 8, at.y - 6, at.x + 9, at.y + 7});
        EXPECT_NE(pile, nullptr);
        // The current size is the next free index, so the items keep the order in which they are
        // listed.
        for (const char* name : items) pile->SetItem(int(pile->m_items.size()), Item(name));
        area.UpdateObjectLists();
        return *pile;
    }
    static std::vector<CGameContainer*> Containers(CGameArea& area) {
        // Brings the layer lists up to date first, so that piles just created are found.
        area.UpdateObjectLists();
        std::vector<CGameContainer*> found;
        // The list holds ids. GetNext moves p on, and an id without an object is skipped. Callers
        // get a separate vector, so they can remove the containers they loop over without
        // disturbing this walk.
        for (CPointerList::Position p = area.m_lLayer[1].GetHeadPosition(); p;) {
            CGameEntity* object = FindObjectById(LayerId(area.m_lLayer[1].GetNext(p)));
            if (object != nullptr && object->GetObjectType() == ObjectKind::kContainer)
                found.push_back(static_cast<CGameContainer*>(object));
        }
        return found;
    }
    static std::vector<std::string> Names(const CGameContainer& c) {
        std::vector<std::string> names;
        // Empty slots are left out, so the result counts items and not slots.
        for (const auto& item : c.m_items)
            if (item) names.emplace_back(item->GetResRef().View());
        return names;
    }
    void Messages() { m_app->GetMessageRouter().ProcessMessages(); }

    CGameArea* m_from = nullptr;
    CGameArea* m_to = nullptr;
};

TEST_F(GroundPilesTest, FilledPilesGoIntoOneReceivingContainerAndLeaveOnlyWhenRemoved) {
    CGameContainer& first = Pile(*m_from, {300, 300}, {"PILEGEM", "PILEROPE"});
    CGameContainer& second = Pile(*m_from, {500, 420}, {"PILEBOOT"});
    CGameContainer& empty = Pile(*m_from, {600, 300}, {});
    // With the new mark cleared, the check at the end shows that this pile is left alone for being
    // empty and not for being new.
    empty.m_bNewPile = 0;
    // A chest is no ground pile, whatever it holds.
    CContainerRecord chestRecord;
    // SetField takes an offset, a width in bytes and a value, so the last 2 is the type. The
    // position is two such fields, with y two bytes after x.
    chestRecord.SetField(CContainerRecord::kTypeOffset, 2, 2);
    chestRecord.SetField(CContainerRecord::kPositionOffset, 2, 700);
    chestRecord.SetField(CContainerRecord::kPositionOffset + 2, 2, 300);
    CGameContainer* chest = CGameContainer::Create(m_from, chestRecord, {}, {});
    ASSERT_NE(chest, nullptr);
    chest->SetItem(0, Item("PILEGEM"));
    m_from->UpdateObjectLists();

    struct Case {
        const char* what;
        bool receiverThere;
    };
    for (const Case k : {Case{"an existing pile at the point receives them", true},
                         Case{"the first pile becomes the container there", false}}) {
        SCOPED_TRACE(k.what);
        // Clears what the previous round left in the target area. The source piles are kept and
        // serve both rounds.
        for (CGameContainer* c : Containers(*m_to)) c->RemoveAndDelete();
        m_to->UpdateObjectLists();
        int32_t receiverId = -1;
        if (k.receiverThere) receiverId = Pile(*m_to, {1000, 800}, {"PILEROPE"}).m_id;

        // The name is given in lower case on purpose: the area was loaded as PILETO, and the match
        // must not depend on case.
        m_from->MoveGroundPilesTo(CTextString("pileto"), CPosition{1000, 800});
        Messages();

        const std::vector<CGameContainer*> there = Containers(*m_to);
        ASSERT_EQ(there.size(), 1u);
        CGameContainer& receiver = *there.front();
        if (k.receiverThere) {
            EXPECT_EQ(receiver.m_id, receiverId);
            // The receiver's own item stays in front, followed by the first pile's items and then
            // the second's.
            EXPECT_EQ(Names(receiver), (std::vector<std::string>{"PILEROPE", "PILEGEM", "PILEROPE", "PILEBOOT"}));
        } else {
            EXPECT_EQ(Names(receiver), (std::vector<std::string>{"PILEGEM", "PILEROPE", "PILEBOOT"}));
            // The first pile's box came along with its position.
            EXPECT_TRUE(receiver.m_ptUse.EqualsXY(1000, 800));
            // The pile went from (300, 300) to (1000, 800), so 700 is added across and 500 down:
            // 292 becomes 992, 307 becomes 807.
            EXPECT_EQ(receiver.m_rBox.left, 992);
            EXPECT_EQ(receiver.m_rBox.top, 794);
            EXPECT_EQ(receiver.m_rBox.right, 1009);
            EXPECT_EQ(receiver.m_rBox.bottom, 807);
        }
        // Asking for a pile at the point finds the receiver. The waiting list stays empty because
        // the target area was already loaded.
        EXPECT_EQ(Game().GetOrCreateGroundPile(m_to, CPosition{1000, 800}), receiver.m_id);
        EXPECT_TRUE(Game().m_lstDropPiles.IsEmpty());
        // The source piles are copies' originals: they stay as they were.
        EXPECT_EQ(Names(first).size(), 2u);
        EXPECT_EQ(Names(second).size(), 1u);
    }

    // This only marks the piles. The object itself goes away in its next AIUpdate, which is why
    // the marks can still be read here.
    m_from->RemoveLoadedGroundPiles();
    EXPECT_EQ(first.m_bRemove, 1);
    EXPECT_EQ(second.m_bRemove, 1);
    EXPECT_EQ(empty.m_bRemove, 0) << "an empty pile is left";
    EXPECT_EQ(chest->m_bRemove, 0) << "a chest is no pile";
    // The id is copied first, because the update deletes the object and leaves the reference first
    // dangling.
    const int32_t firstId = first.m_id;
    first.AIUpdate();
    EXPECT_EQ(FindObjectById(firstId), nullptr);
}

TEST_F(GroundPilesTest, AtPointZeroEachPileKeepsItsOwnPlace) {
    Pile(*m_from, {300, 300}, {"PILEGEM"});
    Pile(*m_from, {500, 420}, {"PILEBOOT"});
    // One of them lands on a pile already there.
    const int32_t waiting = Pile(*m_to, {500, 420}, {"PILEROPE"}).m_id;

    // Here (0, 0) is no destination but asks for each pile to keep its own coordinates.
    m_from->MoveGroundPilesTo(CTextString("PILETO"), CPosition{0, 0});
    Messages();

    const std::vector<CGameContainer*> there = Containers(*m_to);
    // Two and not three: the boots join the rope that already lies at (500, 420), while the gem
    // gets a pile of its own at (300, 300).
    ASSERT_EQ(there.size(), 2u);
    EXPECT_EQ(there[0]->m_id, waiting);
    EXPECT_EQ(Names(*there[0]), (std::vector<std::string>{"PILEROPE", "PILEBOOT"}));
    EXPECT_TRUE(there[1]->m_ptUse.EqualsXY(300, 300));
    EXPECT_EQ(Names(*there[1]), (std::vector<std::string>{"PILEGEM"}));
}

TEST_F(GroundPilesTest, PilesForAnAreaNotLoadedWaitAndArriveWhenItLoads) {
    Pile(*m_from, {300, 300}, {"PILEGEM", "PILEROPE"});
    Pile(*m_from, {500, 420}, {"PILEBOOT"});
    // An earlier order for another area is forgotten by the new one.
    m_from->MoveGroundPilesTo(CTextString("PILEGONE"), CPosition{10, 10});
    m_from->MoveGroundPilesTo(CTextString("pilelate"), CPosition{640, 480});

    // Two orders of two piles each were given, yet two records wait, because the second order
    // replaced the first one's.
    EXPECT_EQ(Game().m_lstDropPiles.GetCount(), 2);
    // The order gave the name in lower case; it is kept in upper case.
    EXPECT_STREQ(Game().m_sDropPileArea.c_str(), "PILELATE");
    EXPECT_EQ(Game().m_nDropPileX, 640);
    EXPECT_EQ(Game().m_nDropPileY, 480);

    // Loading the area is what delivers the waiting piles. No further call to move them is made.
    CGameArea* late = Game().LoadArea(CResourceName("PILELATE"), 0);
    ASSERT_NE(late, nullptr);
    Messages();
    const std::vector<CGameContainer*> there = Containers(*late);
    ASSERT_EQ(there.size(), 1u);
    EXPECT_TRUE(there[0]->m_ptUse.EqualsXY(640, 480));
    EXPECT_EQ(Names(*there[0]), (std::vector<std::string>{"PILEGEM", "PILEROPE", "PILEBOOT"}));
    // The order is cleared together with its piles, so nothing is left for another load to
    // deliver.
    EXPECT_TRUE(Game().m_lstDropPiles.IsEmpty());
    EXPECT_TRUE(Game().m_sDropPileArea.IsEmpty());
    EXPECT_EQ(Game().m_nDropPileX, 0);
}

// A waiting pile whose record counts more vertices and items than it holds reads none of them
// past its tables; the other piles of the pass arrive whole.
TEST_F(GroundPilesTest, AWaitingPileCountingMoreThanItHoldsReadsNothingPastIt) {
    Pile(*m_from, {300, 300}, {"PILEGEM"});
    Pile(*m_from, {500, 420}, {"PILEROPE", "PILEBOOT"});
    // At (0, 0) the piles stay apart, so the altered record can't mix its contents with the other
    // pile's.
    m_from->MoveGroundPilesTo(CTextString("PILELATE"), CPosition{0, 0});
    ASSERT_EQ(Game().m_lstDropPiles.GetCount(), 2);
    auto* crafted = static_cast<CGroundPileRecord*>(static_cast<CObjectBase*>(Game().m_lstDropPiles.GetHead()));
    // The first record comes from the gem's pile, which holds one item. It now claims nine items
    // and 500 outline points.
    crafted->m_record.SetRunCount(CContainerRecord::kItems, 9);
    crafted->m_record.SetRunCount(CContainerRecord::kOutline, 500);
    CGameArea* late = Game().LoadArea(CResourceName("PILELATE"), 0);
    ASSERT_NE(late, nullptr);
    Messages();
    std::vector<std::string> names;
    for (CGameContainer* c : Containers(*late)) {
        // No pile in this test was given more than two items, so a larger count would mean that
        // the claimed nine had been believed.
        EXPECT_LE(c->m_items.size(), 2u);
        for (const std::string& n : Names(*c)) names.push_back(n);
    }
    // The gem is missing because its altered record yields no item, while the second pile arrives
    // with both of its own. Both records leave the waiting list.
    EXPECT_EQ(names, (std::vector<std::string>{"PILEROPE", "PILEBOOT"}));
    EXPECT_TRUE(Game().m_lstDropPiles.IsEmpty());
}

TEST_F(GroundPilesTest, APileMovedPastAnEdgeStaysInsideTheArea) {
    const int32_t width = m_to->m_cViewport.m_nAreaWidth, height = m_to->m_cViewport.m_nAreaHeight;
    // With more than 100 each way, a box cut at one edge can't reach the opposite one.
    ASSERT_GT(width, 100);
    ASSERT_GT(height, 100);
    struct Case {
        const char* what;
        CPosition point;
        CRectangle box;  // right and bottom exclusive, as the container keeps it
    };
    // Boxes are cut at the edge, not pushed back inside. At (3, 4) the plain box would be -5, -2,
    // 12, 11, and the negatives become 0. Far outside, at least one point remains: the left edge
    // stops at width - 1 and the bottom at 1, so the box still has a size of one by one.
    for (const Case k : {Case{"near the top left", {3, 4}, {0, 0, 12, 11}},
                         Case{"near the bottom right", {width - 2, height - 3}, {width - 10, height - 9, width, height}},
                         Case{"a point outside", {width + 500, -40}, {width - 1, 0, width, 1}}}) {
        SCOPED_TRACE(k.what);
        for (CGameContainer* c : Containers(*m_from)) c->RemoveAndDelete();
        for (CGameContainer* c : Containers(*m_to)) c->RemoveAndDelete();
        CGameContainer& pile = Pile(*m_from, {300, 300}, {"PILEGEM"});
        // An outline with a point on the box's exclusive right edge, 309. Near the bottom right it
        // would land at width + 7 if it weren't held inside.
        pile.m_outline = {{292, 294}, {309, 294}, {300, 306}};

        // The record is first moved on its own, so its vertices can be checked directly. The same
        // pile then takes the whole way through the area below.
        CGroundPileRecord record(pile);
        record.MoveTo(k.point, width, height);
        for (const CAreaVertex& v : record.m_vertices) {
            EXPECT_LT(v.m_nX, width);
            EXPECT_LT(v.m_nY, height);
        }
        m_from->MoveGroundPilesTo(CTextString("PILETO"), k.point);
        // Position and outline are read without running the message queue; this test doesn't look
        // at the contents.
        const std::vector<CGameContainer*> there = Containers(*m_to);
        ASSERT_EQ(there.size(), 1u);
        EXPECT_EQ(there[0]->m_rBox.left, k.box.left);
        EXPECT_EQ(there[0]->m_rBox.top, k.box.top);
        EXPECT_EQ(there[0]->m_rBox.right, k.box.right);
        EXPECT_EQ(there[0]->m_rBox.bottom, k.box.bottom);
        for (const CPosition& v : there[0]->m_outline) {
            EXPECT_GE(v.x, 0);
            EXPECT_LT(v.x, width);
            EXPECT_LT(v.y, height);
        }
    }
}

TEST_F(GroundPilesTest, GatheredWithinTheirOwnAreaThePilesLoseNoItem) {
    Pile(*m_from, {1000, 800}, {"PILEGEM"});
    Pile(*m_from, {300, 300}, {"PILEBOOT"});

    // The script's order: copy to the point, then take the old piles away.
    m_from->MoveGroundPilesTo(CTextString("PILEFROM"), CPosition{1000, 800});
    m_from->RemoveLoadedGroundPiles();
    // The removal marks are set before the queue runs, so the items arrive after their old piles
    // were given up.
    Messages();
    // Carries out the marked removals. The loop runs over a collected vector, so piles deleted on
    // the way don't upset it.
    for (CGameContainer* c : Containers(*m_from)) c->AIUpdate();

    const std::vector<CGameContainer*> there = Containers(*m_from);
    ASSERT_EQ(there.size(), 1u);
    EXPECT_TRUE(there[0]->m_ptUse.EqualsXY(1000, 800));
    EXPECT_EQ(Names(*there[0]), (std::vector<std::string>{"PILEGEM", "PILEBOOT"}));
}

// Whoever asks for a creature's ground pile gets the one that lies there, whatever the pointer's
// selection: two asks in one frame, with nothing selected, or over a pile emptied earlier, make no
// second pile at the place.
TEST_F(GroundPilesTest, OnePileServesEveryAskAtOnePlace) {
    // The party leader made in SetUp, who is in no area until the next lines place them.
    CGameSprite* member = FindCreatureById(Game().m_aPartyIds[0]);
    ASSERT_NE(member, nullptr);
    ASSERT_TRUE(member->AddToArea(m_from, CPosition{437, 330}, 0, 0));
    struct Case {
        const char* what;
        bool selected, emptied;
    };
    for (const Case k : {Case{"the member selected", true, false}, Case{"nothing selected", false, false},
                         Case{"an emptied pile, the member selected", true, true},
                         Case{"an emptied pile, nothing selected", false, true}}) {
        SCOPED_TRACE(k.what);
        for (CGameContainer* c : Containers(*m_from)) c->RemoveAndDelete();
        m_from->UpdateObjectLists();
        // Taken out first, because SetUp and earlier rounds may have left the member selected.
        Game().m_selectedGroup.RemoveMember(*member);
        if (k.selected) Game().m_selectedGroup.AddMember(*member);
        const int32_t first = Game().GetOrCreateGroundPile(member->m_id);
        ASSERT_NE(first, -1);
        if (k.emptied) {
            // A frame on: the pile is no longer new and holds nothing.
            m_from->UpdateObjectLists();
            static_cast<CGameContainer*>(FindObjectById(first))->AIUpdate();
        }
        // The same id means that the pile was found again and not replaced, even after it was
        // emptied. The count below rules out a second pile beside it.
        EXPECT_EQ(Game().GetOrCreateGroundPile(member->m_id), first);
        EXPECT_EQ(Game().GetOrCreateGroundPile(m_from, CPosition{430, 333}), first) << "a point of the same cell";
        EXPECT_EQ(Containers(*m_from).size(), 1u);
    }
    // A point of the next cell is another place.
    EXPECT_NE(Game().GetOrCreateGroundPile(m_from, CPosition{437 + 16 * 3, 330}), Game().GetOrCreateGroundPile(member->m_id));
}

}  // namespace
}  // namespace test
