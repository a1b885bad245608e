// Using an item's ability through the executor: the wait it shares with spells, the refusals, the
// approach and the effects delivered by their target kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "creature/actions/sprite_fixture.h"
#include "effects/active_effect.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/paths/path_grid.h"
#include "writers/item_writer.h"

namespace item_use_test {

constexpr int16_t kUseItem = 34;
constexpr int16_t kUseItemAtPoint = 97;
constexpr int kSlot = 18;

class ItemUseTest : public test::SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        Game().m_options.m_nRoundLength = 100;
    }
    // An item of one ability of the range and charges whose effects have the given target kinds.
    void Item(const char* name, uint32_t headerFlags, std::vector<uint8_t> kinds, uint16_t range = 30,
              uint16_t charges = 0, uint16_t depletion = 0) {
        SItemFile item;
        item.m_header.m_nItemType = 35;
        item.m_header.m_dwFlags = headerFlags;
        CItemAbility use;
        use.m_nType = 3;
        use.m_nTargetType = 1;
        use.m_nRange = range;
        use.m_nCharges = charges;
        use.m_nChargeDepletion = depletion;
        use.m_nEffectCount = uint16_t(kinds.size());
        item.m_abilities = {use};
        std::vector<CEffectBlock> blocks;
        for (uint8_t kind : kinds) {
            CEffectBlock b;
            InitEffectRecord(b, 93);
            b.m_nTargetType = kind;
            b.m_nTiming = 1;
            b.m_nParam1 = kind;  // tells the deliveries apart
            blocks.push_back(b);
        }
        item.m_abilityEffects = {blocks};
        const std::vector<uint8_t> bytes = WriteItemFile(item);
        Install(std::string("override/") + name + ".itm", std::string(bytes.begin(), bytes.end()));
    }
    test::CTracedSprite& Creature(int x, int y, uint8_t specific = 0) {
        test::CTracedSprite& c = Traced(x, y);
        c.m_bUseDerivedStats = 1;
        std::copy(std::begin(CPathGrid::kSightTable), std::end(CPathGrid::kSightTable), c.m_sightTerrain);
        c.m_objectSpecifier.m_specific = specific;
        return c;
    }
    static void Carry(CGameSprite& c, const char* name, uint16_t usage = 1) {
        auto item = std::make_unique<CItemInstance>();
        item->ConstructFromRecord(CResourceName(name), usage, 0, 0, 0, 0);
        c.m_inventory[kSlot] = std::move(item);
    }
    static CScriptAction Use(const char* item, int16_t id = kUseItem, const CPosition& point = {-1, -1}) {
        CScriptAction action(id, point, 0, 0);
        action.m_text1 = item;
        return action;
    }
    void Order(CGameSprite& user, CScriptAction action, CGameEntity* target) {
        if (target != nullptr)
            action.m_targetSpecifier = CObjectSpecifier(0, 0, 0, 0, 0, 0, 0, target->m_id);
        user.SetCurrentAction(action);
    }
    int16_t Tick(CGameSprite& user) {
        ++g_pHollin->m_nFrameCounter;
        const int16_t result = user.StepAction(false);
        Router().ProcessMessages();
        return result;
    }
    // Ticks until the action ends: its result and the ticks it took (0 when it did not end).
    std::pair<int, int> RunToEnd(CGameSprite& user, int16_t id, int limit) {
        for (int i = 0; i < limit; ++i) {
            const int16_t result = Tick(user);
            if (user.GetCurrentAction().m_actionID != id) return {result, i + 1};
        }
        return {0, 0};
    }
};

TEST_F(ItemUseTest, AUseWaitsTwoTenthsOfARoundUnlessItsItemSaysNotAndWaitsOutARecentCast) {
    Item("VMPOT1", 0, {1});
    Item("VMPOT2", 0x4000, {1});
    dimmInit();
    struct Case {
        const char* what;
        const char* item;
        int16_t castingTick;  // where the shared counter stands when the use is ordered
        int minTicks, maxTicks;
    };
    const Case cases[] = {
        {"20 action ticks of a round of 100", "VMPOT1", -1, 21, 21},
        {"no wait for header flag 0x4000", "VMPOT2", -1, 1, 1},
        // A cast 40 ticks ago: the counter lapses at 100, sixty ticks on.
        {"a cast began 40 ticks ago", "VMPOT2", 40, 60, 62},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        test::CTracedSprite& user = Creature(100, 100);
        Carry(user, k.item);
        user.m_nCastingTick = k.castingTick;
        Order(user, Use(k.item), &user);
        const auto [result, ticks] = RunToEnd(user, kUseItem, 200);
        EXPECT_EQ(result, -1);
        EXPECT_GE(ticks, k.minTicks);
        EXPECT_LE(ticks, k.maxTicks);
        // The use took the counter for itself: a spell now waits for it in turn.
        EXPECT_GE(user.m_nCastingTick, 0);
        EXPECT_EQ(user.m_inventory[kSlot]->GetUsageCount(0), 0) << "one use spent";
    }
}

TEST_F(ItemUseTest, AnEmptyChargeOfBehaviourThreeIsRefusedWithFeedbackAndSpendsNothing) {
    Item("VMWAND3", 0x4000, {1}, 30, 3, 3);
    dimmInit();
    test::CTracedSprite& user = Creature(100, 100);
    Carry(user, "VMWAND3", 0);
    Order(user, Use("VMWAND3"), &user);
    user.StepAction(false);
    bool trigger = false;
    for (int i = 0; i < Router().GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageAddTrigger*>(Router().GetQueued(i)))
            trigger |= m->m_trigger.m_triggerID == 9 && std::string(m->m_trigger.m_text1.c_str()) == "VMWAND3";
    EXPECT_TRUE(trigger);
    Router().ProcessMessages();
    EXPECT_NE(user.GetCurrentAction().m_actionID, kUseItem) << "refused";
    EXPECT_EQ(user.m_nLastFeedback, 65);
    ASSERT_NE(user.m_inventory[kSlot], nullptr);
    EXPECT_EQ(user.m_inventory[kSlot]->GetUsageCount(0), 0);
    // Neither a missing item nor a missing ability is used.
    Order(user, Use("NOSUCH"), &user);
    EXPECT_EQ(user.ExecuteAction(), -2);
    CScriptAction badAbility = Use("VMWAND3");
    badAbility.m_parameter2 = 2;
    Order(user, badAbility, &user);
    EXPECT_EQ(user.ExecuteAction(), -2);
}

TEST_F(ItemUseTest, ATargetOutOfReachIsWalkedToAndOnceThereOneMoreCellIsAllowed) {
    Item("VMWAND1", 0x4000, {1}, 5);
    dimmInit();
    // Without animations both sizes count -1: the reach is 3 cells, 4 once the user was in place.
    test::CTracedSprite& user = Creature(100, 100);
    test::CTracedSprite& target = Creature(100 + 4 * 16, 100);
    Carry(user, "VMWAND1");
    Order(user, Use("VMWAND1"), &target);
    EXPECT_EQ(user.ExecuteAction(), 1) << "walking";
    EXPECT_EQ(user.m_bUseInRange, 0);
    Order(user, Use("VMWAND1"), &target);
    user.m_bUseInRange = 1;
    EXPECT_EQ(user.ExecuteAction(), -1) << "in reach by the extra cell";
    // A point use walks to its point the same way.
    Carry(user, "VMWAND1");
    Order(user, Use("VMWAND1", kUseItemAtPoint, {100 + 9 * 16, 100}), nullptr);
    EXPECT_EQ(user.ExecuteAction(), 1);
    Router().DeleteQueuedMessages();
}

TEST_F(ItemUseTest, EachTargetKindReachesItsCreatures) {
    Item("VMALL", 0x4000, {1, 3, 4, 5, 6, 7});
    dimmInit();
    // The party: the user and a member; two others in the area, one of the user's Specific value.
    test::CTracedSprite& user = Creature(100, 100, 40);
    test::CTracedSprite& member = Creature(140, 100, 41);
    test::CTracedSprite& kin = Creature(180, 100, 40);
    test::CTracedSprite& target = Creature(220, 100, 42);
    Game().m_aPortraitIds[0] = user.m_id;
    Game().m_aPortraitIds[1] = member.m_id;
    Game().m_aPartyIds[0] = user.m_id;
    Game().m_aPartyIds[1] = member.m_id;
    Game().m_nCharacterCount = 2;
    Carry(user, "VMALL");
    Order(user, Use("VMALL"), &target);
    user.StepAction(false);
    // Each effect's receivers by its target kind.
    std::map<int, std::set<int32_t>> receivers;
    for (int i = 0; i < Router().GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(i));
            m != nullptr && m->m_effect->m_body.m_nOpcode == 93)
            receivers[m->m_effect->m_body.m_nParam1].insert(m->m_targetId);
    const std::vector<std::set<int32_t>> expected = {
        {user.m_id},                                           // 1: the user
        {user.m_id, member.m_id},                              // 3: the party
        {user.m_id, member.m_id, kin.m_id, target.m_id},       // 4: every creature
        {kin.m_id, target.m_id},                               // 5: the party spared
        {user.m_id, member.m_id},                              // 6: a party member's: the party
        {target.m_id},                                         // 7: the target's Specific value
    };
    ASSERT_EQ(receivers.size(), expected.size());
    const int kinds[] = {1, 3, 4, 5, 6, 7};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(receivers[kinds[i]], expected[i]) << kinds[i];
    Router().DeleteQueuedMessages();
    Game().m_aPortraitIds[0] = Game().m_aPortraitIds[1] = -1;
    Game().m_aPartyIds[0] = Game().m_aPartyIds[1] = -1;
    Game().m_nCharacterCount = 0;
}

}  // namespace item_use_test
