// The attack that re-resolves its description (134), the protection of an object (87) and the
// flight (29, 184, 354, 355) in a real area: whom each fights, when each gives up, and where the
// fleeing creature goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "animation/creature_animation.h"
#include "core/types/random.h"
#include "creature/actions/sprite_fixture.h"
#include "effects/active_effect.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_script_state.h"
#include "messages/creature/message_creature_state.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"

namespace retarget_flee_test {

constexpr int kSlot = 3;
constexpr int kRoundTicks = 52;
constexpr uint8_t kParty = 2;
constexpr uint8_t kHostile = 255;

// A walking, fighting body whose rounds follow the schedules.
class CFleeBody : public CCreatureAnimation {
public:
    CFleeBody() {
        m_nPersonalSpace = 3;
        m_nCurrentMoveScale = m_nMoveScale = 9;
        m_nAnimationId = 0x6000;
    }
    int32_t GetPathSmooth() override { return 0; }
    uint8_t GetCurrentMoveScale() override { return m_nCurrentMoveScale; }
    int32_t SetSequence(uint16_t sequence) override { return sequence; }
};

std::string AsText(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

CItemAbility Strike(uint8_t type, uint16_t range) {
    CItemAbility a;
    a.m_nType = type;
    a.m_nRange = range;
    a.m_nDiceThrown = 1;
    a.m_nDiceSides = 6;
    a.m_nDamageType = 3;
    return a;
}

class RetargetFleeTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        for (int n = 1; n <= 5; ++n) {
            CBitmapSource s;
            s.m_nWidth = kRoundTicks;
            s.m_nHeight = 11;
            s.m_palette = MakeRampPalette();
            s.m_pixels = MakeAttackRoundSchedule(n, kRoundTicks);
            Install("override/RNDBASE" + std::to_string(n) + ".bmp", AsText(WriteBitmap(s)));
        }
        SItemFile blade;
        blade.m_header.m_nItemType = 20;
        blade.m_abilities = {Strike(1, 1)};
        Install("override/FLEEBLAD.itm", AsText(WriteItemFile(blade)));
        SItemFile sling;
        sling.m_header.m_nItemType = 18;
        sling.m_abilities = {Strike(2, 8)};
        Install("override/FLEESLNG.itm", AsText(WriteItemFile(sling)));
        Walls({});
        // The rule book was built before the slot table was there.
        CRuleBook& rules = Game().GetRuleBook();
        rules.m_tabITMSLOTS.Load("ITMSLOTS");
        for (auto& group : rules.m_itemSlotGroups) group.Reset();
        rules.LoadItemSlotGroups();
        Game().m_lstGroupPathsA.RemoveAll();
    }
    void TearDown() override {
        Router().DeleteQueuedMessages();
        RemoveObjects();
        for (CPointerList* queue : {&Game().m_lstGroupPathsA, &Game().m_lstGroupPathsB})
            while (!queue->IsEmpty()) delete static_cast<CPathSearchRequest*>(queue->RemoveHead());
        SpriteTest::TearDown();
    }
    // The area's search map anew, of open cells and the sight-blocking ones; a map of a new name,
    // as the catalog keeps what it loaded.
    void Walls(const std::vector<std::pair<int, int>>& cells) {
        CBitmapSource bitmap;
        bitmap.m_nBits = 8;
        bitmap.m_nWidth = bitmap.m_nHeight = kCells;
        bitmap.m_palette.assign(256 * 4, 0);
        bitmap.m_pixels.assign(size_t(kCells) * kCells, uint8_t(kOpen << 4));
        for (const auto& [x, y] : cells) bitmap.m_pixels[size_t(y) * kCells + size_t(x)] = uint8_t(kWall << 4);
        const std::string name = "FLEESR" + std::to_string(++m_nMaps);
        Install("override/" + name + ".bmp", AsText(WriteBitmap(bitmap)));
        dimmInit();
        m_area->m_cSearchMap.Initialize(m_area.get(), name.c_str());
        m_area->m_bLoaded = 1;
        m_area->m_cSightMap.Initialize(m_area.get());
    }
    int m_nMaps = 0;
    // An armed creature of an allegiance standing in the centre of a cell, with a Specific value
    // of its own that descriptions name it by.
    test::CTracedSprite& Fighter(int column, int row, uint8_t ea, uint8_t specific, const char* weapon = "FLEEBLAD") {
        test::CTracedSprite& c = Traced(column * 16 + 8, row * 12 + 6);
        c.m_animation.m_pAnimation = std::make_unique<CFleeBody>();
        std::copy(std::begin(CPathGrid::kWalkTable), std::end(CPathGrid::kWalkTable), c.m_walkTerrain);
        std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c.m_sightTerrain);
        c.m_fixedPos[0] = c.m_pos.x * 1024;
        c.m_fixedPos[1] = FixedSquareY(c.m_pos.y);
        c.m_bAnimates = 1;
        c.m_bLocal = 1;
        c.m_updatePhase = 0;
        c.m_storedStats.m_nHitPoints = c.m_storedStats.m_nMaxHitPoints = 200;
        c.m_storedStats.m_nNumberOfAttacks = 1;
        c.m_storedStats.m_nTHAC0 = 1;
        c.m_storedStats.m_nArmorClass = 10;
        c.m_lastSentHitPoints = 200;
        c.m_storedSpecifier.m_EA = c.m_objectSpecifier.m_EA = ea;
        c.m_storedSpecifier.m_specific = c.m_objectSpecifier.m_specific = specific;
        if (weapon != nullptr) {
            auto item = std::make_unique<CItemInstance>();
            item->ConstructFromRecord(CResourceName(weapon), 1, 1, 1, 0, 0);
            c.m_inventory[kSlot] = std::move(item);
            c.m_inventory.m_selectedWeaponSlot = kSlot;
            c.m_inventory.m_selectedAbility = 0;
        }
        c.m_bEffectsChanged = 1;
        c.RefreshState();
        c.m_objectSpecifier.m_instanceID = c.m_id;
        c.SetSearchMapFootprint(3);
        return c;
    }
    static CObjectSpecifier Named(uint8_t specific) { return CObjectSpecifier(0, 0, 0, 0, specific, 0, 0, -1); }
    static CScriptAction Against(int16_t id, uint8_t specific, int32_t p1 = 0, int32_t p2 = 0) {
        CScriptAction action(id, Named(specific), p1, p2, 0);
        return action;
    }
    static int32_t Cells(const CGameSprite& a, const CGameSprite& b) {
        const CPosition ca = CPathGrid::CellOfPoint(a.m_pos), cb = CPathGrid::CellOfPoint(b.m_pos);
        return std::max(std::abs(ca.x - cb.x), std::abs(ca.y - cb.y));
    }
    // One tick of the world for the creatures: path searches served, their updates, the messages.
    void Tick(std::initializer_list<CGameSprite*> creatures) {
        RunPathSearchRequests();
        for (CGameSprite* c : creatures) c->AIUpdate();
        Router().ProcessMessages();
    }
    // The executor's step as the per-tick step makes it, without the walk.
    static int16_t Step(CGameSprite& c) {
        const int16_t result = c.ExecuteAction();
        ++c.m_actionTicks;
        return result;
    }
};

// ---- fleeing ----

TEST_F(RetargetFleeTest, AFleeingCreatureKeepsAwayFromItsAttackerUntilItsDurationAndEndsWithTheCounterAtZero) {
    test::CTracedSprite& attacker = Fighter(14, 20, kParty, 201);
    test::CTracedSprite& fleer = Fighter(17, 20, kHostile, 202);
    constexpr int32_t kDuration = 45;
    // Engine mode 3 runs 29 as 355.
    fleer.SetCurrentAction(Against(29, 201, kDuration));
    const int32_t start = Cells(fleer, attacker);
    int32_t nearest = start;
    int16_t counted = 0;
    int ticks = 0;
    for (; ticks < 300; ++ticks) {
        Tick({&fleer});
        if (fleer.GetCurrentAction().m_actionID != 355) break;
        counted = std::max(counted, fleer.m_nFleeTicks);
        nearest = std::min(nearest, Cells(fleer, attacker));
    }
    EXPECT_EQ(counted, kDuration + 1) << "every call counts until the one after the duration";
    EXPECT_EQ(fleer.m_nFleeTicks, 0) << "the end of the flight starts the count again";
    EXPECT_NE(fleer.GetCurrentAction().m_actionID, 355);
    EXPECT_EQ(fleer.m_lastActionResult, -1) << "a flight that ran its time is done, not failed";
    EXPECT_GE(nearest, start) << "it never came nearer";
    EXPECT_GE(Cells(fleer, attacker), start + 5) << "it ran away, ending at " << Cells(fleer, attacker);
    // Done: it stays where it ended.
    const CPosition end = fleer.m_pos;
    for (int t = 0; t < 20; ++t) Tick({&fleer});
    EXPECT_LE(std::abs(fleer.m_pos.x - end.x) + std::abs(fleer.m_pos.y - end.y), 16);
}

TEST_F(RetargetFleeTest, TheFlightCountsItsCallsAcrossFlightsAndFailsWithoutSomeoneToFleeFrom) {
    test::CTracedSprite& threat = Fighter(10, 20, kParty, 201);
    test::CTracedSprite& fleer = Fighter(12, 20, kHostile, 202);
    // Each call answers; the walk itself is not served here.
    struct Case {
        int16_t id;
        int32_t duration;
        int16_t countBefore;  // left over from an earlier flight
        std::vector<int16_t> results;
    };
    const Case cases[] = {
        {29, 0, 0, {1, -1}},          // duration 0 ends on its second call
        {355, 2, 0, {1, 1, 1, -1}},   // fleeing answers 1 for 29 and 355 ...
        {184, 1, 0, {0, 0, -1}},      // ... and 0 for 184 (mode 3's 354)
        {354, 5, 3, {0, 0, 0, -1}},   // an interrupted flight's count runs on in the next
        {29, 5, 6, {-1}},             // already past the new duration
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.id) + " for " + std::to_string(k.duration));
        fleer.ClearAllActions();
        fleer.CancelPathSearch();
        fleer.ClearPath();
        fleer.m_nFleeTicks = k.countBefore;
        fleer.SetCurrentAction(Against(k.id, 201, k.duration));
        std::vector<int16_t> results;
        for (size_t i = 0; i < k.results.size(); ++i) results.push_back(Step(fleer));
        EXPECT_EQ(results, k.results);
        EXPECT_EQ(fleer.m_nFleeTicks, 0);
        Router().DeleteQueuedMessages();
    }

    // The end stops the creature and stands it, unless it stands already.
    for (const int16_t sequence : {int16_t(10), int16_t(7)}) {
        fleer.m_sequence = sequence;
        fleer.m_nFleeTicks = 1;
        fleer.SetCurrentAction(Against(355, 201, 0));
        ASSERT_EQ(Step(fleer), -1);
        int stops = 0, stands = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) {
            stops += dynamic_cast<const CMessageStopAction*>(Router().GetQueued(i)) != nullptr;
            if (const auto* m = dynamic_cast<const CMessageSetSequence*>(Router().GetQueued(i)))
                stands += m->m_nSequence == 7;
        }
        EXPECT_EQ(stops, sequence == 7 ? 0 : 1) << sequence;
        EXPECT_EQ(stands, sequence == 7 ? 0 : 1) << sequence;
        Router().DeleteQueuedMessages();
    }

    // No one to flee from: absent, gone from the area, or no longer present.
    fleer.m_nFleeTicks = 4;
    fleer.SetCurrentAction(Against(29, 99, 100));
    EXPECT_EQ(Step(fleer), -2);
    threat.m_bActive3 = 0;
    fleer.SetCurrentAction(Against(29, 201, 100));
    EXPECT_EQ(Step(fleer), -2);
    EXPECT_EQ(fleer.m_nFleeTicks, 4) << "a flight that cannot start counts nothing";
}

TEST_F(RetargetFleeTest, AWalledInCreatureFightsBackWithACloseCombatWeaponUnlessForbidden) {
    // A pocket of two cells, (20, 20) and (21, 20), in a block of sight-blocking cells.
    std::vector<std::pair<int, int>> walls;
    for (int x = 16; x <= 25; ++x)
        for (int y = 16; y <= 24; ++y)
            if (y != 20 || (x != 20 && x != 21)) walls.emplace_back(x, y);
    Walls(walls);
    struct Case {
        const char* weapon;
        int32_t forbid;
        bool fights;
    };
    for (const Case k : {Case{"FLEEBLAD", 0, true}, Case{"FLEEBLAD", 1, false}, Case{"FLEESLNG", 0, false}}) {
        SCOPED_TRACE(std::string(k.weapon) + (k.forbid ? " forbidden" : ""));
        test::CTracedSprite& attacker = Fighter(21, 20, kParty, 201);
        test::CTracedSprite& fleer = Fighter(20, 20, kHostile, 202, k.weapon);
        // Cornered only when none of a tick's flight points is in sight, and striking only when that
        // falls on a strike tick of its round: a long flight, so that no draw of the generator
        // decides it.
        fleer.SetCurrentAction(Against(29, 201, 1500, k.forbid));
        int blows = 0;
        for (int t = 0; t < 1490 && (t == 0 || fleer.GetCurrentAction().m_actionID == 355); ++t) {
            RunPathSearchRequests();
            fleer.AIUpdate();
            for (int i = 0; i < Router().GetQueuedCount(); ++i)
                if (const auto* m = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(i));
                    m != nullptr && m->m_targetId == attacker.m_id && m->m_effect->m_body.m_nOpcode == 12)
                    ++blows;
            Router().DeleteQueuedMessages();
            const CPosition cell = CPathGrid::CellOfPoint(fleer.m_pos);
            ASSERT_TRUE(cell.y == 20 && (cell.x == 20 || cell.x == 21)) << "left the pocket at tick " << t;
        }
        EXPECT_EQ(fleer.GetCurrentAction().m_actionID, 355) << "still fleeing";
        if (k.fights) EXPECT_GE(blows, 1) << "a cornered creature strikes the one beside it";
        else EXPECT_EQ(blows, 0);
        RemoveObjects();
    }
}

// ---- protecting ----

TEST_F(RetargetFleeTest, AProtectorStruckWhileItsChargeIsStruckFightsByItsAlignment) {
    test::CTracedSprite& protector = Fighter(10, 20, kParty, 201);
    test::CTracedSprite& charge = Fighter(11, 20, kParty, 202);
    test::CTracedSprite& chargeAttacker = Fighter(16, 20, kHostile, 203);
    test::CTracedSprite& ownAttacker = Fighter(10, 26, kHostile, 204);
    // What the swing tells every creature it strikes.
    const auto strike = [&](CGameSprite& by, CGameSprite& at) {
        SendToRouter(new CMessageSetRememberedObject(by.GetObjectSpecifier(), by.m_id, at.m_id));
        Router().ProcessMessages();
    };
    const auto seedRandomBit = [](bool set) {
        for (uint32_t seed = 1;; ++seed) {
            EngineSeed(seed);
            if (((EngineRand() & 0x4000) != 0) == set) return EngineSeed(seed);
        }
    };
    enum { kCharge, kOwn };
    struct Case {
        uint8_t alignment;
        bool chargeStruck, protectorStruck;
        int randomBit;  // -1: not drawn
        int fights;     // whose attacker the protector goes for
    };
    const Case cases[] = {
        {0x13, true, true, -1, kOwn},    {0x23, true, true, -1, kOwn},  {0x33, true, true, -1, kOwn},
        {0x11, true, true, -1, kCharge}, {0x21, true, true, -1, kCharge}, {0x00, true, true, -1, kCharge},
        {0x22, true, true, 0, kOwn},     {0x32, true, true, 1, kCharge}, {0x12, true, true, 0, kOwn},
        {0x13, true, false, -1, kCharge}, {0x11, false, true, -1, kOwn},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.alignment) + (k.chargeStruck ? " charge" : "") + (k.protectorStruck ? " own" : ""));
        protector.m_objectSpecifier.m_alignment = k.alignment;
        charge.m_rememberedObjects[0] = protector.m_rememberedObjects[0] = CObjectSpecifier();
        if (k.chargeStruck) strike(chargeAttacker, charge);
        if (k.protectorStruck) strike(ownAttacker, protector);
        protector.ClearAllActions();
        protector.CancelPathSearch();
        protector.SetCurrentAction(Against(87, 202));
        // The walk asks for a path at once (its throttle starts at random).
        protector.m_nPathThrottle = 0;
        if (k.randomBit >= 0) seedRandomBit(k.randomBit == 1);
        EXPECT_EQ(protector.ExecuteAction(), 1) << "too far to strike: it goes for its enemy";
        const CGameSprite& enemy = k.fights == kOwn ? ownAttacker : chargeAttacker;
        EXPECT_TRUE(protector.m_lastPathTarget.EqualsXY(enemy.m_pos.x, enemy.m_pos.y))
            << protector.m_lastPathTarget.x << "," << protector.m_lastPathTarget.y;
        Router().DeleteQueuedMessages();
    }
}

TEST_F(RetargetFleeTest, AProtectorWithoutAnEnemyKeepsNearItsChargeAndStrikesAnEnemyInReach) {
    test::CTracedSprite& protector = Fighter(10, 20, kParty, 201);
    test::CTracedSprite& charge = Fighter(18, 20, kParty, 202);
    const auto start = [&](int32_t value) {
        protector.ClearAllActions();
        protector.CancelPathSearch();
        protector.m_nAttackRoundTick = -2;
        protector.SetCurrentAction(Against(87, 202, value));
        protector.m_nPathThrottle = 0;
        return protector.ExecuteAction();
    };
    // It keeps within the radius, at most 6 cells; a radius under one cell is no radius.
    struct Case {
        int cells;  // from the charge
        int32_t value;
        bool follows;
    };
    for (const Case k : {Case{8, 0, true}, Case{8, 7 * 16, true}, Case{8, 200 * 16, true}, Case{5, 0, false},
                         Case{5, 200 * 16, false}, Case{5, 4 * 16, true}, Case{5, 15, false}, Case{6, 6 * 16, false}}) {
        SCOPED_TRACE(std::to_string(k.cells) + " cells, " + std::to_string(k.value));
        protector.m_pos = CPosition{(18 - k.cells) * 16 + 8, 20 * 12 + 6};
        EXPECT_EQ(start(k.value), 1);
        if (k.follows) EXPECT_TRUE(protector.m_lastPathTarget.EqualsXY(charge.m_pos.x, charge.m_pos.y));
        else EXPECT_EQ(protector.m_lastPathTarget.x, -1);
    }
    protector.m_pos = CPosition{10 * 16 + 8, 20 * 12 + 6};

    // An enemy beside it is struck; one beyond the radius is left alone; a party member's attack
    // on another party member makes no enemy.
    test::CTracedSprite& enemy = Fighter(11, 20, kHostile, 203);
    SendToRouter(new CMessageSetRememberedObject(enemy.GetObjectSpecifier(), enemy.m_id, protector.m_id));
    Router().ProcessMessages();
    start(0);
    EXPECT_NE(protector.m_nAttackRoundTick, -2) << "a round runs";
    enemy.m_pos = CPosition{34 * 16 + 8, 20 * 12 + 6};
    EXPECT_EQ(start(16), 1);
    EXPECT_EQ(protector.m_nAttackRoundTick, -2);
    EXPECT_EQ(protector.m_lastPathTarget.x, -1) << "24 cells is beyond the reach and the radius of 1";
    Game().m_aPartyIds[0] = protector.m_id;
    Game().m_aPartyIds[1] = enemy.m_id;
    EXPECT_EQ(start(0), 1);
    EXPECT_TRUE(protector.m_lastPathTarget.EqualsXY(charge.m_pos.x, charge.m_pos.y)) << "back to the charge";
    Game().m_aPartyIds[0] = Game().m_aPartyIds[1] = -1;

    // Unarmed it holds; a missing charge fails.
    protector.m_inventory[kSlot].reset();
    EXPECT_EQ(start(0), 1);
    protector.SetCurrentAction(Against(87, 99));
    EXPECT_EQ(protector.ExecuteAction(), -2);
    Router().DeleteQueuedMessages();
}

// ---- re-targeting ----

TEST_F(RetargetFleeTest, TheReevaluatedAttackAsksItsDescriptionEveryFewFailuresAndGivesUpWhenItNamesNoOne) {
    struct Case {
        int32_t p;
        int failuresToGiveUp;  // after the description stopped naming anyone
    };
    // Asked every max(p, 5) failures; given up at the first asking past 4 x p failures.
    for (const Case k : {Case{0, 5}, Case{2, 10}, Case{3, 15}, Case{7, 35}, Case{10, 50}}) {
        SCOPED_TRACE(k.p);
        test::CTracedSprite& attacker = Fighter(5, 20, kParty, 201);
        test::CTracedSprite& target = Fighter(20, 20, kHostile, 77);
        attacker.SetCurrentAction(Against(134, 77, k.p));
        const int every = std::max(k.p, 5);
        for (int t = 1; t < every; ++t) ASSERT_EQ(Step(attacker), 1) << "approaching, tick " << t;
        EXPECT_EQ(attacker.m_nApproachFailures, every - 1);
        // The asking that finds it again starts the count over and binds the target.
        ASSERT_EQ(Step(attacker), 1);
        EXPECT_EQ(attacker.m_nApproachFailures, 0);
        EXPECT_EQ(attacker.GetCurrentAction().m_thirdSpecifier.m_instanceID, target.m_id);
        // The description names no one now; the bound target is still chased.
        target.m_objectSpecifier.m_specific = target.m_storedSpecifier.m_specific = 78;
        int failures = 0;
        int16_t result = 1;
        while (result == 1 && failures < 200) {
            result = Step(attacker);
            ++failures;
        }
        EXPECT_EQ(result, -2);
        EXPECT_EQ(failures, k.failuresToGiveUp);
        Router().DeleteQueuedMessages();
        RemoveObjects();
    }
}

TEST_F(RetargetFleeTest, TheReevaluatedAttackTakesTheNearestMatchWhenItsTargetIsLost) {
    test::CTracedSprite& attacker = Fighter(5, 20, kParty, 201);
    test::CTracedSprite& first = Fighter(13, 20, kHostile, 77);
    test::CTracedSprite& second = Fighter(5, 30, kHostile, 77);
    attacker.SetCurrentAction(Against(134, 77, 0));
    for (int t = 0; t < 5; ++t) ASSERT_EQ(Step(attacker), 1);
    ASSERT_EQ(attacker.GetCurrentAction().m_thirdSpecifier.m_instanceID, first.m_id) << "the nearest, bound";
    first.m_bActive = 0;
    EXPECT_EQ(Step(attacker), 1);
    EXPECT_EQ(attacker.GetCurrentAction().m_thirdSpecifier.m_instanceID, second.m_id);
    EXPECT_EQ(Step(attacker), 1) << "after it now";
    EXPECT_EQ(attacker.m_targetId, second.m_id);
    second.m_bActive = 0;
    EXPECT_EQ(Step(attacker), -1) << "no one left to fight";
    Router().DeleteQueuedMessages();
}

}  // namespace retarget_flee_test
