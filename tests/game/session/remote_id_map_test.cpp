// The remote-id map: buckets, the newest node of a pair, the refusal test, claims, remaps and the
// session steps of the object-id table that feed it.
#include <gtest/gtest.h>

#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "game/session/remote_id_map.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "rules/item_instance.h"
#include "effects/active_effect.h"

namespace {

// The slot fills the upper 16 bits and the serial the lower ones: Id(4, 9) is 0x00040009. The
// serial must stay below 0x10000 or it would spill into the slot. The shift is done unsigned, so a
// high slot cannot overflow a signed number.
int32_t Id(int slot, int serial) { return int32_t((uint32_t(slot) << 16) | uint32_t(serial)); }

// Answers -5 when the pair has no node. No test uses -5 as a local id, and it differs from the -1
// used elsewhere for no id.
int32_t Mapped(const CRemoteIdMap& map, int32_t owner, int32_t remote) {
    int32_t local = -5;
    return map.Lookup(owner, remote, local) ? local : -5;
}

TEST(RemoteIdMap, GrowingForAHighRemoteSlotKeepsEveryNode) {
    CRemoteIdMap map(100);
    for (int slot : {0, 50, 99}) EXPECT_EQ(map.Add(3, Id(slot, 1), 1000 + slot, false), 1);
    // Buckets go by the slot of the remote id, so slot 500 needs buckets 0 to 500, which makes
    // 501. The three nodes added before must still be found once the map has grown from 100.
    EXPECT_EQ(map.Add(3, Id(500, 2), 1500, false), 1);
    EXPECT_EQ(map.GetBucketCount(), 501);
    for (int slot : {0, 50, 99}) EXPECT_EQ(Mapped(map, 3, Id(slot, 1)), 1000 + slot);
    EXPECT_EQ(Mapped(map, 3, Id(500, 2)), 1500);
    // A remote id from a peer may name the last slot; its bucket count does not overflow.
    EXPECT_EQ(map.Add(3, -1, 7, false), 1);
    // All bits of -1 are set, yet the count ends at 0x8000, which makes 0x7FFF the highest slot.
    // That count is one more than a signed 16-bit number can hold.
    EXPECT_EQ(map.GetBucketCount(), 0x8000);
    EXPECT_EQ(Mapped(map, 3, -1), 7);
}

TEST(RemoteIdMap, TheNewestNodeOfAPairIsFoundFirst) {
    CRemoteIdMap map(100);
    const int32_t remote = Id(4, 9);
    map.Add(2, remote, 11, false);
    // The same pair may be added again. The second node hides the first but does not replace it,
    // which the removal below brings to light.
    map.Add(2, remote, 22, false);
    EXPECT_EQ(Mapped(map, 2, remote), 22);
    EXPECT_EQ(Mapped(map, 3, remote), -5);
    // RemoveLocal goes by the local id, so it takes out the node of 22 and leaves the one of 11,
    // which then answers for the pair again.
    EXPECT_EQ(map.RemoveLocal(22), 1);
    EXPECT_EQ(Mapped(map, 2, remote), 11);
    map.RemoveLocal(11);
    EXPECT_EQ(Mapped(map, 2, remote), -5);
}

TEST(RemoteIdMap, AddRefusesTheReversedPairNotTheSameOne) {
    CRemoteIdMap map(100);
    // The same two numbers serve once as owner and once as remote id, so that the pair can be
    // turned round.
    const int32_t a = Id(3, 0), b = Id(7, 1);
    EXPECT_EQ(map.Add(a, b, 5, false), 1);
    EXPECT_EQ(map.Add(b, a, 6, false), 0);
    EXPECT_EQ(Mapped(map, b, a), -5);
    EXPECT_EQ(map.Add(a, b, 7, false), 1);
    EXPECT_EQ(Mapped(map, a, b), 7);
}

TEST(RemoteIdMap, LookupPastTheBucketsIsFalseAndGrowsNothing) {
    CRemoteIdMap map(10);
    int32_t local = 123;
    // Slot 0x7FFF lies far past the 10 buckets. Add would grow the map for it; Lookup must answer
    // false, leave the caller's variable as it was and keep the size.
    EXPECT_FALSE(map.Lookup(1, Id(0x7FFF, 0), local));
    EXPECT_EQ(local, 123);
    EXPECT_EQ(map.GetBucketCount(), 10);
}

TEST(RemoteIdMap, ClearFreesNodesAndNoticesButKeepsTheBuckets) {
    CRemoteIdMap map(100);
    map.Add(1, Id(200, 0), 3, false);
    map.Clear();
    // Bucket 200 still exists after Clear, so this lookup fails because the bucket is empty and
    // not because the slot is out of range.
    EXPECT_EQ(Mapped(map, 1, Id(200, 0)), -5);
    EXPECT_EQ(map.GetBucketCount(), 201);
}

class RemoteIdSessionTest : public test::GameTest {
protected:
    // The game's own map, which the object-id table fills as objects come and go, unlike the maps
    // the tests above make for themselves.
    CRemoteIdMap& Map() { return Game().m_remoteIds; }
};

TEST_F(RemoteIdSessionTest, AClaimOfAnIdThatIsNotCurrentKeepsTheNode) {
    Start();
    // The 0 says that the claim found no object with that id. It does not mean that nothing was
    // added, as it does for a reversed pair: the node is there.
    EXPECT_EQ(Map().Add(4, Id(9, 9), Id(3, 0), true), 0);
    EXPECT_EQ(Mapped(Map(), 4, Id(9, 9)), Id(3, 0));
}

TEST_F(RemoteIdSessionTest, AClaimedCreatureTakesItsNewOwnerAndLosesItsPocketItems) {
    // The row's name comes first, so POCKET has SLOT 20 and LENGTH 2: slots 20 and 21 are pockets
    // and slot 5 is not. The table is put in place before Start, so that the game finds it when it
    // starts.
    Install("override/ITMSLOTS.2da", "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\nPOCKET 13 20 2 20 -1\n");
    Start();
    CGameSprite* creature = NewCreature();
    CGameSprite* protectedOne = NewCreature();
    for (CGameSprite* c : {creature, protectedOne}) {
        c->m_inventory[20] = std::make_unique<CItemInstance>();
        c->m_inventory[21] = std::make_unique<CItemInstance>();
        c->m_inventory[5] = std::make_unique<CItemInstance>();
        c->SetHoldState(1, 40);
    }
    // An effect with opcode 112 makes the claim leave the pocket items alone. The second creature
    // differs from the first only by this effect.
    auto* keepsItems = new CActiveEffect();
    keepsItems->m_body.m_nOpcode = 112;
    protectedOne->m_timedEffects.AddTail(keepsItems);
    const int before = m_app->GetMessageRouter().GetQueuedCount();
    EXPECT_EQ(Map().Add(6, Id(40, 1), creature->m_id, true), 1);
    EXPECT_EQ(Map().Add(6, Id(40, 2), protectedOne->m_id, true), 1);
    EXPECT_EQ(creature->m_ownerPlayerId, 6);
    EXPECT_EQ(creature->m_ownerObjectId, Id(40, 1));
    EXPECT_EQ(creature->GetItemInSlot(20), nullptr);
    EXPECT_EQ(creature->GetItemInSlot(21), nullptr);
    EXPECT_NE(creature->GetItemInSlot(5), nullptr);
    EXPECT_NE(protectedOne->GetItemInSlot(20), nullptr);
    // The claim undoes the SetHoldState(1, 40) from above, back to state 0 and value -1.
    EXPECT_EQ(creature->m_nHoldState, 0);
    EXPECT_EQ(creature->m_nHoldValue, -1);
    EXPECT_EQ(creature->m_transferRecord.m_bFullUpdate, 1);
    // Outside a session every claim sends the creature's state, which only the other machines run:
    // nothing waits here.
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), before);
}

TEST_F(RemoteIdSessionTest, NewIdsAreMappedByWhoBuildsTheObject) {
    Start();
    // The owner and the mirror flag are what is expected: whom the new object must belong to, and
    // whether its id must also be mapped under player 1.
    struct Case {
        const char* what;
        bool host, creating, remoteArea;
        int32_t owner;
        bool mirrored;
    } cases[] = {
        {"game objects on the host", true, true, false, 0, true},
        {"remote area on the host", true, false, true, -2, true},
        {"own object on the host", true, false, false, 1, true},
        {"game objects on a client", false, true, false, 0, false},
        {"own object on a client", false, false, false, 1, false},
    };
    for (const Case& c : cases) {
        OpenSession(c.host);
        // All of these are set again on each turn, so that no case runs with the flags or the
        // first serial of the one before.
        Game().m_bCreatingGameObjects = c.creating;
        Game().m_bLoadingRemoteArea = c.remoteArea;
        Game().m_nRemoteAreaOwner = -2;
        // Stands for no serial recorded yet; the first object built for the remote area replaces
        // it with its own.
        Game().m_nRemoteAreaFirstSerial = 0xFFFFFFFFu;
        CGameSprite* creature = NewCreature();
        const int32_t id = creature->m_id;
        EXPECT_EQ(creature->m_ownerPlayerId, c.owner) << c.what;
        EXPECT_EQ(creature->m_ownerObjectId, id) << c.what;
        EXPECT_EQ(Mapped(Map(), c.owner, id), id) << c.what;
        // When the owner is 1 the mirror would have the same key as the node just checked, and a
        // lookup could not tell them apart.
        if (c.owner != 1) {
            EXPECT_EQ(Mapped(Map(), 1, id) == id, c.mirrored) << c.what;
        }
        if (c.remoteArea) {
            EXPECT_EQ(Game().m_nRemoteAreaFirstSerial, uint32_t(id & 0xFFFF)) << c.what;
        }
    }
    // A copy of another player's object is mapped by the message layer itself.
    Game().m_bCreatingGameObjects = Game().m_bLoadingRemoteArea = 0;
    m_app->GetMultiplayerMessages().m_bBuildingRemoteObject = true;
    CGameSprite* copy = NewCreature();
    EXPECT_EQ(Mapped(Map(), 1, copy->m_id), -5);
    EXPECT_EQ(copy->m_ownerObjectId, -1);
}

TEST_F(RemoteIdSessionTest, TheHostQueuesRemovalsOfItsOwnObjectsOnly) {
    Start();
    OpenSession(true);
    // Without a host name nothing is announced.
    Network().m_playerNames[0] = "Ashen";
    // The first creature meets every condition for a notice. Each of the others breaks one:
    // another owner, a teardown in progress, or a removal made for another player. A count of 1 at
    // the end therefore checks all three.
    CGameSprite* own = NewCreature();
    CGameSprite* others = NewCreature();
    CGameSprite* duringTeardown = NewCreature();
    CGameSprite* onBehalf = NewCreature();
    others->m_ownerPlayerId = 2;
    const int32_t ownId = own->m_id;
    EXPECT_EQ(GetObjectIdTable().Remove(ownId), CObjectIdTable::kDone);
    EXPECT_EQ(Mapped(Map(), 1, ownId), -5);  // its nodes go with it
    GetObjectIdTable().Remove(others->m_id);
    Game().m_bTearingDown = 1;
    GetObjectIdTable().Remove(duringTeardown->m_id);
    Game().m_bTearingDown = 0;
    m_app->GetMultiplayerMessages().m_bRemovingRemoteObject = true;
    GetObjectIdTable().Remove(onBehalf->m_id);
    ASSERT_EQ(Map().GetRemovalCount(), 1);
    EXPECT_EQ(Map().GetRemovalNotices()->m_nOwner, 1);
    EXPECT_EQ(Map().GetRemovalNotices()->m_nRemoteId, ownId);
    // Remove takes a creature out of the table but does not destroy it, so the test has to delete
    // all four.
    for (CGameSprite* c : {own, others, duringTeardown, onBehalf}) delete c;
}

TEST_F(RemoteIdSessionTest, RemapOnTheHostHandsTheObjectOverAndKeepsANotice) {
    Start();
    OpenSession(true);
    CGameSprite* creature = NewCreature();
    const int32_t id = creature->m_id;
    const int32_t remote = Id(77, 3);
    // A second node for the creature, under player 3, next to the one its creation made under
    // player 1.
    Map().Add(3, remote, id, false);
    // Slot 78 has no node, so Remap answers 0 and must leave no notice of a change that did not
    // happen.
    EXPECT_EQ(Map().Remap(3, Id(78, 0), 5, 9, 0), 0);  // not mapped
    EXPECT_EQ(Map().GetRemapCount(), 0);
    EXPECT_EQ(Map().Remap(3, remote, 5, Id(12, 4), 0), 1);
    EXPECT_EQ(Mapped(Map(), 5, Id(12, 4)), id);
    EXPECT_EQ(creature->m_ownerPlayerId, 5);
    EXPECT_EQ(creature->m_ownerObjectId, Id(12, 4));
    ASSERT_EQ(Map().GetRemapCount(), 1);
    const CRemoteIdMap::SRemapNotice& n = *Map().GetRemapNotices();
    EXPECT_EQ(n.m_nOldOwner, 3);
    EXPECT_EQ(n.m_nOldRemoteId, remote);
    EXPECT_EQ(n.m_nNewOwner, 5);
    EXPECT_EQ(n.m_nNewRemoteId, Id(12, 4));
    // Flag 1 maps it under this player's own id.
    EXPECT_EQ(Map().Remap(5, Id(12, 4), 8, 8, 1), 1);
    EXPECT_EQ(Mapped(Map(), 1, id), id);
    EXPECT_EQ(creature->m_ownerPlayerId, 1);
    EXPECT_EQ(Map().GetRemapCount(), 2);
    Map().ClearRemapNotices();
    EXPECT_EQ(Map().GetRemapCount(), 0);
    // Clearing the notices drops only the record of the changes; the mapping they describe stays.
    EXPECT_EQ(Mapped(Map(), 1, id), id);
}

// A departed player's objects go to the host, except one whose object names another owner by now.
TEST_F(RemoteIdSessionTest, ReassigningAPlayersObjectsTakesOnlyThoseThatStillNameThePlayer) {
    Start();
    OpenSession(true, 1, 3);
    CGameSprite* kept = NewCreature();
    CGameSprite* moved = NewCreature();
    Map().Add(3, Id(70, 1), kept->m_id, false);
    Map().Add(3, Id(70, 2), moved->m_id, false);
    kept->m_ownerPlayerId = 3;
    kept->m_ownerObjectId = Id(70, 1);
    // The map still has this one under player 3 while the object names player 4. The object's own
    // field decides, so it is passed over.
    moved->m_ownerPlayerId = 4;
    // The answer counts the objects handed over, here one of the two mapped for player 3, and each
    // handover leaves one remap notice.
    EXPECT_EQ(Map().ReassignObjectsOfPlayer(3), 1);
    EXPECT_EQ(Mapped(Map(), 1, kept->m_id), kept->m_id);
    EXPECT_EQ(kept->m_ownerPlayerId, 1);
    EXPECT_EQ(moved->m_ownerPlayerId, 4);
    EXPECT_EQ(Mapped(Map(), 3, Id(70, 2)), moved->m_id) << "left as it was";
    EXPECT_EQ(Map().GetRemapCount(), 1);
    Map().ClearRemapNotices();
}

TEST_F(RemoteIdSessionTest, AreaClaimsFollowTheSerialsRoundAndStopAtSix) {
    Start();
    // Bring the serial counter close to its wrap.
    CGameEntity passing(0x10);
    // Each turn uses up one serial, and the removal gives the entry back, so the counter advances
    // without filling the table.
    while (GetObjectIdTable().GetNextSerial() != 0x7FFD) {
        int32_t id = -1;
        GetObjectIdTable().Add(id, &passing);
        GetObjectIdTable().Remove(id);
    }
    OpenSession(true);
    CGameArea* area = NewArea(0, "AR0700");
    area->m_nOwnerPlayerId = -3;
    Game().m_bLoadingRemoteArea = 1;
    Game().m_nRemoteAreaOwner = -3;
    Game().m_nRemoteAreaFirstSerial = 0xFFFFFFFFu;
    std::vector<CGameSprite*> built;
    // The five serials are 0x7FFD, 0x7FFE, 0x7FFF, 0 and 1. A claim that simply looked for serials
    // at or above the first one would miss the last two.
    for (int i = 0; i < 5; ++i) built.push_back(NewCreature());  // serials 0x7FFD .. 0x0001
    Game().m_bLoadingRemoteArea = 0;
    built[2]->m_ownerPlayerId = 4;  // changed hands since: not the area's
    area->m_nFirstObjectSerial = int16_t(Game().m_nRemoteAreaFirstSerial);
    ASSERT_EQ(area->m_nFirstObjectSerial, 0x7FFD);
    ASSERT_EQ(built[4]->m_id & 0xFFFF, 1);

    EXPECT_TRUE(Map().ClaimAreaObjects(*area));
    for (int i = 0; i < 5; ++i) {
        const CGameSprite& c = *built[size_t(i)];
        EXPECT_EQ(c.m_bClaimed, i != 2) << i;
        EXPECT_EQ(c.m_ownerPlayerId, i != 2 ? 1 : 4) << i;
        EXPECT_EQ(Mapped(Map(), 1, c.m_id), c.m_id) << i;  // own objects: the host mirror
    }
    // Five objects were built and one has changed hands, so four are claimed with a notice each,
    // while the area itself counts as one claim.
    EXPECT_EQ(Map().GetRemapCount(), 4);
    EXPECT_EQ(Map().GetAreaClaimCount(), 1);
    // Name, owner and first serial of a claim are kept in three arrays under the same index.
    EXPECT_TRUE(Map().m_aAreaClaimNames[0] == CResourceName("AR0700"));
    EXPECT_EQ(Map().m_aAreaClaimOwners[0], -3);
    EXPECT_EQ(Map().m_aAreaClaimFirstSerials[0], 0x7FFD);

    // The first claim took entry 0, so these five fill entries 1 to 5. Giving the same area a new
    // name is enough to make it a new claim.
    for (int k = 1; k < CRemoteIdMap::kAreaClaims; ++k) {
        area->m_resName = CResourceName(("AR070" + std::to_string(k)).c_str());
        EXPECT_TRUE(Map().ClaimAreaObjects(*area)) << k;
    }
    area->m_resName = CResourceName("AR0799");
    EXPECT_FALSE(Map().ClaimAreaObjects(*area));
    EXPECT_EQ(Map().GetAreaClaimCount(), CRemoteIdMap::kAreaClaims);
    // The refused seventh claim must not overwrite the last entry, which still names AR0705.
    EXPECT_TRUE(Map().m_aAreaClaimNames[5] == CResourceName("AR0705"));

    Network().m_bHosting = 0;
    Map().ClearRemapNotices();
    EXPECT_FALSE(Map().ClaimAreaObjects(*area));
}

TEST_F(RemoteIdSessionTest, AfterALoadTheHostGivesEveryCharacterToItsPlayer) {
    Start();
    OpenSession(true, 1, 2);
    // Objects created under this flag belong to owner 0, as after a load, so the owners checked
    // below must come from ClaimAfterLoad.
    Game().m_bCreatingGameObjects = 1;
    CGameSprite* mine = NewCreature();
    CGameSprite* theirs = NewCreature();
    CGameSprite* marker = NewCreature();
    Game().m_bCreatingGameObjects = 0;
    // The marker is in no portrait slot, so no player owns it as a character and it must fall to
    // the host.
    marker->m_nDrawLayer = 2;
    Game().m_aPortraitIds[0] = mine->m_id;
    Game().m_aPortraitIds[1] = theirs->m_id;
    Game().m_nCharacterCount = 2;
    // Owners are matched to portraits by index: portrait 0 goes to player 1 and portrait 1 to
    // player 2.
    Game().m_multiplayerSettings.m_characterOwners[0] = 1;
    Game().m_multiplayerSettings.m_characterOwners[1] = 2;

    EXPECT_TRUE(Map().ClaimAfterLoad());
    EXPECT_TRUE(mine->m_bClaimed);
    EXPECT_EQ(mine->m_ownerPlayerId, 1);
    // The host passes this one on without claiming it: the object names player 2 and is mapped
    // under that player with its local id.
    EXPECT_FALSE(theirs->m_bClaimed);
    EXPECT_EQ(theirs->m_ownerPlayerId, 2);
    EXPECT_EQ(Mapped(Map(), 2, theirs->m_id), theirs->m_id);
    EXPECT_TRUE(marker->m_bClaimed);
    EXPECT_EQ(marker->m_ownerPlayerId, 1);
    EXPECT_EQ(Mapped(Map(), 1, marker->m_id), marker->m_id);

    Network().m_bHosting = 0;
    EXPECT_FALSE(Map().ClaimAfterLoad());
}

}  // namespace
