// Proficiencies live in statistics 89-134 and change only through opcode-233 effects; the kit
// lookups read "KitList".
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game_fixture.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/opcodes/effect_bonuses_and_locks.h"
#include "effects/effect_list.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"

namespace {

class CPlainAnimation : public CCreatureAnimation {};

class ProficiencyTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        m_nOldEngineMode = g_nEngineMode;
        Install("override/KitList.2da",
                "2DA V1.0\n0x4005\n ROWNAME LOWER MIXED HELP A B UNUSABLE CLASS KITID\n"
                "0 NONE 0 0 0 0 0 0x0 0 0x4000\n"
                "1 ONE 0 0 0 0 0 0x11 2 0x4001\n"
                "2 TWO 0 0 0 0 0 0x200000 2 0x4002\n");
        Start();
        Game().m_worldTimer.m_bActive = 0;
        m_creature = NewCreature();
        m_creature->m_animation.m_pAnimation = std::make_unique<CPlainAnimation>();
        m_creature->RefreshState();
        Router().DeleteQueuedMessages();
    }
    void TearDown() override {
        Router().DeleteQueuedMessages();
        g_nEngineMode = m_nOldEngineMode;
        GameTest::TearDown();
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // A permanent opcode-233 effect on the timed list; refresh rebuilds with it at once.
    CEffectProficiency* Permanent(int32_t id, int32_t value, bool refresh = true) {
        auto* effect = new CEffectProficiency();
        effect->m_body.m_nParam1 = value;
        effect->m_body.m_nParam2 = id;
        effect->m_body.m_nTiming = 9;
        m_creature->m_timedEffects.AddTail(effect);
        if (refresh) {
            m_creature->m_bEffectsChanged = 1;
            m_creature->RefreshState();
        }
        return effect;
    }
    int Count(int32_t id) const {
        int n = 0;
        for (const CActiveEffect* e : m_creature->m_timedEffects.GetEffects())
            n += e->m_body.m_nOpcode == 233 && e->m_body.m_nParam2 == id;
        return n;
    }
    int32_t Stat(int32_t id) const { return m_creature->GetActiveStats().GetStat(id); }
    CGameSprite* m_creature = nullptr;
};

TEST_F(ProficiencyTest, ReadingTheStatisticsAndTheOlderBytes) {
    Permanent(100, 0x1E8 | 3);
    EXPECT_EQ(m_creature->GetProficiency(100), 3);
    EXPECT_EQ(m_creature->GetProficiencySecondary(100), 5);
    m_creature->m_storedStats.m_kept6E[2] = 4;
    EXPECT_EQ(m_creature->GetProficiency(2), 4);
    for (int32_t id : {-1, 8, 88, 135}) {
        EXPECT_EQ(m_creature->GetProficiency(id), -1) << id;
        EXPECT_EQ(m_creature->GetProficiencySecondary(id), -1) << id;
    }
    // The boost flag lets a larger opcode-233 value of the timed list through: its proficiency
    // bits, not the whole packed statistic (which reads 0x1EB here).
    Permanent(100, 6, false);
    EXPECT_EQ(m_creature->GetProficiency(100), 3);
    m_creature->m_bProficiencyBoost = 1;
    EXPECT_EQ(m_creature->GetProficiency(100), 6);
}

TEST_F(ProficiencyTest, SettingGoesThroughPermanentEffectsAndKeepsTheOtherBits) {
    // An existing effect takes the new value; bits 3-5 and above stay.
    Permanent(100, 0x1E8 | 3);
    m_creature->SetProficiency(100, 6, 1);
    EXPECT_EQ(Stat(100), 0x1E8 | 6) << "shown before the call returns";
    EXPECT_EQ(Count(100), 1);
    m_creature->SetProficiencySecondary(100, 2, 1);
    EXPECT_EQ(Stat(100), 0x1C0 | (2 << 3) | 6);

    // Without one, 0 makes nothing at all.
    m_creature->SetProficiency(101, 0, 1);
    m_creature->SetProficiency(102, 0, 0);
    EXPECT_EQ(Count(101) + Count(102), 0);
    EXPECT_EQ(Router().GetQueuedCount(), 0);
    // Ids outside 89-134 change nothing either.
    m_creature->SetProficiency(7, 3, 1);
    m_creature->SetProficiency(135, 3, 1);
    EXPECT_EQ(Count(7) + Count(135), 0);

    // A new permanent effect: at once with apply-now, else through the message to itself.
    m_creature->SetProficiency(101, 4, 1);
    EXPECT_EQ(m_creature->GetProficiency(101), 4);
    ASSERT_EQ(Count(101), 1);
    EXPECT_EQ(m_creature->m_timedEffects.FindByOpcode(233, 101)->m_body.m_nTiming, 9);
    m_creature->SetProficiency(102, 3, 0);
    EXPECT_EQ(m_creature->GetProficiency(102), 0);
    ASSERT_EQ(Router().GetQueuedCount(), 1);
    const auto* message = dynamic_cast<const CMessageAddEffect*>(Router().GetQueued(0));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->m_targetId, m_creature->m_id);
    Router().ProcessMessages();
    m_creature->RefreshState();
    EXPECT_EQ(m_creature->GetProficiency(102), 3);
}

TEST_F(ProficiencyTest, SwappingExchangesBothHalvesOfEveryProficiency) {
    Permanent(104, 0x100 | (5 << 3) | 2);
    Permanent(120, 7);
    m_creature->SwapProficiencyValues();
    EXPECT_EQ(Stat(104), 0x100 | (2 << 3) | 5);
    EXPECT_EQ(Stat(120), 7 << 3);
    EXPECT_EQ(Count(104), 1);
    EXPECT_EQ(Count(89), 0) << "an empty proficiency stays without an effect";
}

TEST_F(ProficiencyTest, TheEffectSetsOrAddsToTheBonusBlock) {
    CEffectProficiency set;
    set.m_body.m_nParam1 = 0x2B;
    set.m_body.m_nParam2 = 95;
    EXPECT_EQ(set.ApplyEffect(m_creature), 1);
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(95), 0x2B);
    // Out of range: the set mode answers 1, the bonus mode 0, neither changes anything.
    for (const auto& [param2, answer] : {std::pair{135, 1}, std::pair{0x10000 | 88, 0}}) {
        CEffectProficiency odd;
        odd.m_body.m_nParam1 = 5;
        odd.m_body.m_nParam2 = param2;
        EXPECT_EQ(odd.ApplyEffect(m_creature), answer) << param2;
    }
    // Bonus mode with special: the amount less the previous statistic 90, stored once.
    m_creature->m_tempStats->SetStat(90, 2);
    m_creature->m_bonusStats->SetStat(89, 0);
    CEffectProficiency bonus;
    bonus.m_body.m_nParam1 = 5;
    bonus.m_body.m_nParam2 = 0x00010059;
    bonus.m_body.m_nSpecial = 1;
    EXPECT_EQ(bonus.ApplyEffect(m_creature), 1);
    EXPECT_EQ(bonus.m_body.m_nParam3, 3);
    EXPECT_EQ(m_creature->m_bonusStats->GetStat(89), 3);
    m_creature->m_tempStats->SetStat(90, 4);
    m_creature->m_bonusStats->SetStat(89, 0);
    bonus.ApplyEffect(m_creature);
    EXPECT_EQ(m_creature->m_bonusStats->GetStat(89), 3) << "the stored amount again";
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(89), 0);
}

TEST_F(ProficiencyTest, KitLookups) {
    struct Case {
        uint32_t kit;
        uint32_t mask;
        uint32_t table;
    };
    // Row 2 by its kit value, the plain value without a row, the table's default for a row it lacks.
    const Case cases[] = {{0x4002, 0x200000, 0x2}, {0x4000, 0x4000, 0x4000}, {0x10, 0x10, 0x10}, {0x4009, 0x4005, 0x5}};
    for (const Case& c : cases) {
        m_creature->SetKit(c.kit);
        g_nEngineMode = 3;
        EXPECT_EQ(m_creature->GetKitUsabilityMask(), 0u) << std::hex << c.kit;
        EXPECT_EQ(m_creature->GetKitTableValue(), c.table) << std::hex << c.kit;
        g_nEngineMode = 1;
        EXPECT_EQ(m_creature->GetKitUsabilityMask(), c.mask) << std::hex << c.kit;
        EXPECT_EQ(m_creature->GetKitTableValue(), c.table) << std::hex << c.kit;
    }
}

}  // namespace
