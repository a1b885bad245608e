// One creature ordered to attack another, through nothing but the creatures' per-tick updates and
// the message router: it walks up, swings in the rhythm of its round, and every damage effect it
// sends takes its rolled hit points off the target until the target dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "animation/creature_animation.h"
#include "effects/active_effect.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/item_instance.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/paths/path_search.h"
#include "world/paths/path_search_request.h"
#include "writers/generated_pictures.h"
#include "writers/image_writers.h"
#include "writers/item_writer.h"

namespace {

constexpr int kWeaponSlot = 3;
constexpr int kScheduleTicks = 52;
constexpr int16_t kAttack = 3;

// A walking, fighting body: the base animation reads the round schedules.
class CFighterAnimation : public CCreatureAnimation {
public:
    CFighterAnimation() {
        m_nPersonalSpace = 3;
        m_nCurrentMoveScale = m_nMoveScale = 9;
        m_nAnimationId = 0x6000;
    }
    int32_t GetPathSmooth() override { return 0; }
    uint8_t GetCurrentMoveScale() override { return m_nCurrentMoveScale; }
    int32_t SetSequence(uint16_t sequence) override { return sequence; }
};

std::string Bytes(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

class AttackToDeathTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        Install("override/ITMSLOTS.2da",
                "2DA V1.0\n-1\n GROUP SLOT LENGTH ALTINDEX KEY\n"
                "HEAD 0 0 1 0 0\nBELT 2 1 1 1 1\nOTHER 8 2 1 2 2\nWEAPONS 14 3 4 3 3\nQUIVER 10 7 2 7 7\n"
                "QUICK 11 9 2 9 9\nPACK 12 11 3 11 11\nOVERRIDE 13 14 1 14 14\nFISTS 9 15 2 15 -1\n");
        for (int n = 1; n <= 5; ++n) {
            CBitmapSource s;
            s.m_nWidth = kScheduleTicks;
            s.m_nHeight = 11;
            s.m_palette = MakeRampPalette();
            s.m_pixels = MakeAttackRoundSchedule(n, kScheduleTicks);
            Install("override/RNDBASE" + std::to_string(n) + ".bmp", Bytes(WriteBitmap(s)));
        }
        // 1d8 slashing.
        SItemFile blade;
        blade.m_header.m_nItemType = 20;
        CItemAbility swing;
        swing.m_nType = 1;
        swing.m_nRange = 1;
        swing.m_nDiceThrown = 1;
        swing.m_nDiceSides = 8;
        swing.m_nDamageType = 3;
        blade.m_abilities.push_back(swing);
        Install("override/BLADE.itm", Bytes(WriteItemFile(blade)));
        dimmInit();
        m_area->m_bLoaded = 1;
        m_area->m_cSightMap.Initialize(m_area.get());
        Game().m_lstGroupPathsA.RemoveAll();
    }
    void TearDown() override {
        Router().DeleteQueuedMessages();
        RemoveObjects();
        for (CPointerList* queue : {&Game().m_lstGroupPathsA, &Game().m_lstGroupPathsB})
            while (!queue->IsEmpty()) delete static_cast<CPathSearchRequest*>(queue->RemoveHead());
        SpriteTest::TearDown();
    }
    // An armed fighter of one attack a round in cell (column, row); its statistics come from its
    // stored record through the state refresh.
    test::CTracedSprite& Fighter(int column, int row, int16_t hitPoints) {
        test::CTracedSprite& c = Traced(column * 16 + 8, row * 12 + 6);
        c.m_animation.m_pAnimation = std::make_unique<CFighterAnimation>();
        std::copy(std::begin(CPathGrid::kWalkTable), std::end(CPathGrid::kWalkTable), c.m_walkTerrain);
        std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c.m_sightTerrain);
        c.m_fixedPos[0] = c.m_pos.x * 1024;
        c.m_fixedPos[1] = FixedSquareY(c.m_pos.y);
        c.m_bAnimates = 1;
        c.m_bLocal = 1;
        c.m_updatePhase = 0;
        c.m_storedStats.m_nHitPoints = c.m_storedStats.m_nMaxHitPoints = hitPoints;
        c.m_storedStats.m_nNumberOfAttacks = 1;
        c.m_storedStats.m_nTHAC0 = 1;
        c.m_storedStats.m_nArmorClass = 10;
        c.m_lastSentHitPoints = hitPoints;
        auto blade = std::make_unique<CItemInstance>();
        blade->ConstructFromRecord(CResourceName("BLADE"), 1, 1, 1, 0, 0);
        c.m_inventory[kWeaponSlot] = std::move(blade);
        c.m_inventory.m_selectedWeaponSlot = kWeaponSlot;
        c.m_inventory.m_selectedAbility = 0;
        c.m_bEffectsChanged = 1;
        c.RefreshState();
        c.SetSearchMapFootprint(3);
        return c;
    }
    // The damage the router holds for the creature, in the order it was sent.
    std::vector<int32_t> DamageQueuedFor(const CGameSprite& c) {
        std::vector<int32_t> amounts;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(i));
                m != nullptr && m->m_targetId == c.m_id && m->m_effect->m_body.m_nOpcode == 12)
                amounts.push_back(m->m_effect->m_body.m_nParam1);
        return amounts;
    }
};

TEST_F(AttackToDeathTest, AnOrderedAttackWalksUpAndStrikesUntilTheTargetDies) {
    test::CTracedSprite& attacker = Fighter(5, 15, 40);
    test::CTracedSprite& target = Fighter(12, 15, 30);
    // The order names the target by a Specific value of its own, which its refreshes keep.
    target.m_objectSpecifier.m_specific = target.m_storedSpecifier.m_specific = 201;
    CScriptAction order(kAttack, 0);
    order.m_targetSpecifier = CObjectSpecifier(0, 0, 0, 0, 201, 0, 0, -1);
    attacker.SetCurrentAction(order);

    std::vector<int32_t> sent, lost;
    int firstStrikeTick = -1, ticks = 0;
    int16_t hitPoints = target.GetStoredHitPoints();
    for (; ticks < 3000 && (target.GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) == 0; ++ticks) {
        RunPathSearchRequests();
        attacker.AIUpdate();
        ASSERT_EQ(attacker.GetCurrentAction().m_actionID, kAttack) << "the order ended early, tick " << ticks;
        target.AIUpdate();
        const std::vector<int32_t> now = DamageQueuedFor(target);
        if (!now.empty() && firstStrikeTick == -1) firstStrikeTick = ticks;
        sent.insert(sent.end(), now.begin(), now.end());
        Router().ProcessMessages();
        // The damage lands at the target's next refresh, which its own update runs.
        target.AIUpdate();
        Router().ProcessMessages();
        if (target.GetStoredHitPoints() != hitPoints) {
            lost.push_back(hitPoints - target.GetStoredHitPoints());
            hitPoints = target.GetStoredHitPoints();
        }
    }
    ASSERT_NE(target.GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead, 0u)
        << "alive after " << ticks << " ticks";
    ASSERT_GT(firstStrikeTick, 0) << "it walked before its first strike";
    const CPosition from = CPathGrid::CellOfPoint(attacker.m_pos);
    EXPECT_LT(from.x, 12);
    EXPECT_GE(from.x, 8) << "in reach of the target";
    ASSERT_GE(sent.size(), 4u) << "1d8 a blow against 30 hit points";
    ASSERT_EQ(lost.size(), sent.size());
    // Every blow takes its rolled damage; the last one what was left.
    for (size_t i = 0; i + 1 < sent.size(); ++i) {
        EXPECT_GE(sent[i], 1);
        EXPECT_LE(sent[i], 8);
        EXPECT_EQ(lost[i], sent[i]) << "blow " << i;
    }
    EXPECT_LE(lost.back(), sent.back());
    const int32_t total = std::accumulate(sent.begin(), sent.end(), 0);
    EXPECT_GE(total, 30);
    EXPECT_LT(total - sent.back(), 30) << "it died at the last blow";
    EXPECT_LE(hitPoints, 0);
    // The dead target ends the order as done.
    for (int t = 0; t < 5; ++t) {
        attacker.AIUpdate();
        Router().ProcessMessages();
    }
    EXPECT_NE(attacker.GetCurrentAction().m_actionID, kAttack);
}

}  // namespace
