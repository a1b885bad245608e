// Effects reaching a creature: interception by "7EYES", the landing test with its saving throw,
// the effect applied at once, and the list that keeps it.
#include <gtest/gtest.h>

#include <memory>

#include "game/game_fixture.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"

namespace {

// Statistic 36 follows the stored m_nSTR: after a refresh with nothing acting on it, the two are
// equal.
constexpr int kStatStrength = 36;

// Adds its first parameter to the derived block's strength on every apply: a temporary change
// that must not pile up over refreshes.
class CStrengthBonus : public CActiveEffect {
public:
    CStrengthBonus(int32_t bonus, int32_t timing) {
        m_body.m_nOpcode = 113;
        m_body.m_nParam1 = bonus;
        m_body.m_nTiming = timing;
    }
    // Adds to whatever the derived block holds, so it relies on each refresh starting again from
    // the stored strength. With 10 stored and a bonus of 3 the result is 13 every time; without
    // that fresh start it would be 16 on the second apply.
    int ApplyEffect(CGameSprite* target) override {
        ++m_nApplies;
        CCreatureStats& stats = *target->m_derivedStats;
        stats.SetStat(kStatStrength, stats.GetStat(kStatStrength) + m_body.m_nParam1);
        return 1;
    }
    int m_nApplies = 0;
};

// Raises the stored strength once and is done: a permanent change.
class CPermanentStrength : public CActiveEffect {
public:
    // The counter lives outside the effect because the effect is not kept after its one apply, and
    // the test still has to read the count.
    explicit CPermanentStrength(int* applies) : m_pApplies(applies) {
        m_body.m_nOpcode = 113;
        m_body.m_nTiming = 1;
    }
    int ApplyEffect(CGameSprite* target) override {
        ++*m_pApplies;
        target->m_storedStats.m_nSTR = uint8_t(target->m_storedStats.m_nSTR + 2);
        // Tells AddEffect that nothing is left to keep, so the effect ends up in neither list.
        m_bDone = 1;
        m_bRerun = 1;
        return 1;
    }
    int* m_pApplies;
};

class AddEffectTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Runs between the base set-up and Start, so the files a derived fixture installs are in
        // place when the program starts.
        InstallFiles();
        Start();
        // With the world timer stopped, any change a test sees comes from its own calls and not
        // from passing time.
        Game().m_worldTimer.m_bActive = 0;
        m_creature = NewCreature();
        m_creature->m_storedStats.m_nSTR = 10;
        m_creature->RefreshState();
        // Zeroed so that chance plays no part. Slots 0 to 4 serve the five saving throws, slot 5
        // magic resistance and slot 6 the landing roll; a test sets the ones it needs.
        std::fill(std::begin(m_creature->m_rolls), std::end(m_creature->m_rolls), uint8_t(0));
    }
    virtual void InstallFiles() {}
    // Builds an effect with no position and no source or target id. The caller owns the result
    // until AddEffect takes it over; tests that only question an effect wrap it in a unique_ptr.
    static CActiveEffect* Make(uint16_t opcode, uint16_t timing = 1, int32_t param2 = 0) {
        CEffectBlock record;
        InitEffectRecord(record, opcode);
        record.m_nTiming = timing;
        record.m_nParam2 = param2;
        return CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
    }
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // Counts only messages still waiting in the queue, so a test that counts more than once must
    // empty it or allow for the earlier lines.
    int CountLines(int32_t text) {
        int n = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* line = dynamic_cast<const CMessageDisplayStringRef*>(Router().GetQueued(i)))
                n += line->m_nTextRef == text ? 1 : 0;
        return n;
    }
    CGameSprite* m_creature = nullptr;
};

TEST_F(AddEffectTest, ATemporaryEffectChangesTheStatisticsAtOnceWhileTimeStandsAndNeverPilesUp) {
    auto* bonus = new CStrengthBonus(3, 9);
    m_creature->AddEffect(bonus, CGameSprite::kTimedEffects, 0, 1);
    EXPECT_EQ(m_creature->GetActiveStats().GetStat(kStatStrength), 13);
    ASSERT_EQ(m_creature->m_timedEffects.GetCount(), 1u);
    for (int i = 0; i < 3; ++i) {
        // Set again in each round because a refresh clears it, as the last check of the test
        // shows.
        m_creature->m_bEffectsChanged = 1;
        m_creature->RefreshState();
    }
    EXPECT_EQ(m_creature->GetActiveStats().GetStat(kStatStrength), 13);
    EXPECT_EQ(m_creature->m_storedStats.m_nSTR, 10);
    EXPECT_FALSE(m_creature->m_bEffectsChanged);
}

TEST_F(AddEffectTest, APermanentEffectIsAppliedOnceAndNeverStored) {
    int applies = 0;
    m_creature->AddEffect(new CPermanentStrength(&applies), CGameSprite::kTimedEffects, 0, 1);
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(m_creature->m_timedEffects.GetCount() + m_creature->m_equippedEffects.GetCount(), 0u);
    // 10 stored and 2 added. Two more refreshes leave it at 12, since there is no effect left to
    // run again.
    EXPECT_EQ(m_creature->m_storedStats.m_nSTR, 12);
    m_creature->RefreshState();
    m_creature->RefreshState();
    EXPECT_EQ(m_creature->GetActiveStats().GetStat(kStatStrength), 12);
    EXPECT_EQ(applies, 1);
}

TEST_F(AddEffectTest, ListsByKindTimingAndADeadStoredState) {
    struct Case {
        uint16_t opcode;
        uint16_t timing;
        int list;
        bool dead;
        size_t timed, equipped;
    };
    // Timing 2 goes to the equipped list even when the timed list was asked for, and asking for
    // the equipped list wins over timing 1. A creature stored as dead drops the timed opcode 113,
    // but still keeps opcode 187 and anything bound for the equipped list.
    const Case cases[] = {
        {113, 1, CGameSprite::kTimedEffects, false, 1, 0}, {113, 2, CGameSprite::kTimedEffects, false, 0, 1},
        {113, 1, CGameSprite::kEquippedEffects, false, 0, 1}, {113, 1, CGameSprite::kTimedEffects, true, 0, 0},
        {187, 1, CGameSprite::kTimedEffects, true, 1, 0},  {113, 2, CGameSprite::kTimedEffects, true, 0, 1},
    };
    for (const Case& c : cases) {
        // The cases share one creature, so both lists are emptied before each.
        m_creature->m_timedEffects.DeleteAll();
        m_creature->m_equippedEffects.DeleteAll();
        m_creature->SetStoredStateFlags(c.dead ? CGameSprite::kStateDead : 0);
        m_creature->AddEffect(Make(c.opcode, c.timing), c.list, 0, 0);
        EXPECT_EQ(m_creature->m_timedEffects.GetCount(), c.timed) << c.opcode << " " << c.timing << " " << c.dead;
        EXPECT_EQ(m_creature->m_equippedEffects.GetCount(), c.equipped) << c.opcode << " " << c.timing;
        EXPECT_TRUE(m_creature->m_bEffectsChanged);
    }
}

// Both ends of the window count: with 0 and 50 the rolls 0 to 50 land, 51 of the 100.
TEST_F(AddEffectTest, TheLandingRollMustFallInsideBothProbabilities) {
    for (int roll = 0; roll < 100; ++roll) {
        CActiveEffect* effect = Make(113);
        effect->m_body.m_nProbability1 = 50;
        effect->m_body.m_nProbability2 = 0;
        m_creature->m_rolls[6] = uint8_t(roll);
        // Effects that landed in earlier rounds stay in the list, so each round compares with the
        // size just before it.
        const size_t before = m_creature->m_timedEffects.GetCount();
        m_creature->AddEffect(effect, CGameSprite::kTimedEffects, 0, 0);
        EXPECT_EQ(m_creature->m_timedEffects.GetCount() - before, roll <= 50 ? 1u : 0u) << roll;
    }
    // A window from 50 up refuses the rolls below it.
    std::unique_ptr<CActiveEffect> low(Make(113));
    low->m_body.m_nProbability2 = 50;
    // The landing roll is handed over by itself here; the span holds only the six rolls for saves
    // and resistance.
    EXPECT_EQ(low->CheckImmunity(m_creature, std::span<uint8_t, 6>(m_creature->m_rolls, 6), 49, 1), 0);
    EXPECT_EQ(low->CheckImmunity(m_creature, std::span<uint8_t, 6>(m_creature->m_rolls, 6), 50, 1), 1);
}

TEST_F(AddEffectTest, AnEffectThatDoesNotLandIsKeptOnlyUnderACheckMode) {
    // An absent creature does not let opcode 113 land. The third argument of AddEffect decides
    // what happens then: 0 drops the effect and 1 keeps it.
    m_creature->m_bPresent = 0;
    m_creature->AddEffect(Make(113), CGameSprite::kTimedEffects, 0, 0);
    EXPECT_EQ(m_creature->m_timedEffects.GetCount(), 0u);
    m_creature->AddEffect(Make(113), CGameSprite::kTimedEffects, 1, 0);
    EXPECT_EQ(m_creature->m_timedEffects.GetCount(), 1u);
    // Opcode 212 is accepted even though the creature is still marked absent.
    EXPECT_TRUE(m_creature->AcceptsEffect(*std::unique_ptr<CActiveEffect>(Make(212))));

    m_creature->m_bPresent = 1;
    std::unique_ptr<CActiveEffect> kill(Make(13));
    EXPECT_TRUE(m_creature->AcceptsEffect(*kill));
    // The same effect was accepted one step earlier, so statistic 83 alone makes the creature
    // refuse opcode 13.
    m_creature->m_derivedStats->SetStat(83, 1);
    EXPECT_FALSE(m_creature->AcceptsEffect(*kill));
}

TEST_F(AddEffectTest, TheLevelRangeOfALevelEffectAndANoneMinimum) {
    m_creature->m_objectSpecifier.m_class = 2;
    m_creature->m_derivedStats->m_nLevel1 = 5;
    struct Case {
        int32_t minimum, maximum;
        int lands;
    };
    // The creature is of level 5. A maximum of 4 shuts it out and 5 lets it in, so the upper end
    // counts; a minimum of 6 shuts it out. Zero means no limit on either side.
    for (const Case& c : {Case{0, 0, 1}, Case{0, 4, 0}, Case{0, 5, 1}, Case{6, 0, 0}, Case{-1, 0, 1}}) {
        std::unique_ptr<CActiveEffect> effect(Make(113));
        ASSERT_FALSE(effect->UsesDice());
        effect->m_body.m_nMinLevel = c.minimum;
        effect->m_body.m_nMaxLevel = c.maximum;
        EXPECT_EQ(effect->CheckImmunity(m_creature, std::span<uint8_t, 6>(m_creature->m_rolls, 6), 0, 1), c.lands)
            << c.minimum << ".." << c.maximum;
        if (c.minimum == -1) EXPECT_EQ(effect->m_body.m_nMinLevel, 0) << "stored as no minimum";
    }
}

// The saving throw: categories in their order, marks that silence later effects of the tick.
class SavingThrowTest : public AddEffectTest {
protected:
    // Statistics 9 to 13 hold the five saves in the order of the parameters.
    void Saves(int death, int wands, int poly, int breath, int spell) {
        const int values[] = {death, wands, poly, breath, spell};
        for (int i = 0; i < 5; ++i) m_creature->m_derivedStats->SetStat(9 + i, values[i]);
    }
    // Answers 1 when the effect goes through and 0 when the creature saves or resists.
    int Throw(int32_t saveType, int32_t bonus = 0) {
        std::unique_ptr<CActiveEffect> effect(Make(113));
        effect->m_body.m_nSaveType = saveType;
        effect->m_body.m_nSaveBonus = bonus;
        return effect->CheckSavingThrow(m_creature, std::span<uint8_t, 6>(m_creature->m_rolls, 6));
    }
    // Fills the five saving slots and leaves resistance in slot 5 alone. Fresh values also wipe
    // the marks a check has left in the rolls, so this stands for a new tick.
    void Rolls(int value) { std::fill(m_creature->m_rolls, m_creature->m_rolls + 5, uint8_t(value)); }
};

TEST_F(SavingThrowTest, SavesOfTwentyOrMoreNeverSaveAndNoTypeMeansNoSave) {
    Saves(20, 20, 25, 20, 30);
    Rolls(20);
    // All five categories are asked for and the roll reaches 20 + 10 = 30, yet nothing saves,
    // because a value of 20 or more rules its category out.
    EXPECT_EQ(Throw(0x1F, 10), 1);
    Saves(1, 1, 1, 1, 1);
    EXPECT_EQ(Throw(0), 1);
}

TEST_F(SavingThrowTest, TheLaterLowerCategoryDecides) {
    // Death (statistic 9 = 12) is tried first, then spell (statistic 13 = 8) with roll 5.
    Saves(12, 20, 20, 20, 8);
    struct Case {
        int roll1, roll5, bonus, answer;
    };
    // Spell is tried after death and its 8 is lower than 12, so its roll decides alone. A death
    // roll of 15 would save, but 7 against 8 does not. A 6 with a bonus of 2 reaches 8 and saves;
    // a 5 with the same bonus stops at 7, even beside a death roll of 19.
    for (const Case& c : {Case{15, 7, 0, 1}, Case{3, 8, 0, 0}, Case{3, 6, 2, 0}, Case{19, 5, 2, 1}}) {
        Rolls(0);
        m_creature->m_rolls[0] = uint8_t(c.roll1);
        m_creature->m_rolls[4] = uint8_t(c.roll5);
        EXPECT_EQ(Throw(0x04 | 0x01, c.bonus), c.answer) << c.roll1 << " " << c.roll5 << " +" << c.bonus;
    }
}

TEST_F(SavingThrowTest, TwoEffectsInOneTickShowTheSaveMessageOnce) {
    Game().m_options.m_nEffectTextLevel = 0x8;
    Saves(10, 20, 20, 20, 20);
    Rolls(15);
    // 15 against 10 saves both times; only the line is held back on the second throw.
    EXPECT_EQ(Throw(0x04), 0);
    EXPECT_EQ(Throw(0x04), 0);
    EXPECT_EQ(CountLines(0xF00517), 1);
    // The next tick's rolls speak again.
    Rolls(15);
    EXPECT_EQ(Throw(0x04), 0);
    EXPECT_EQ(CountLines(0xF00517), 2);
    // A dead creature saves in silence.
    Rolls(15);
    m_creature->m_derivedStats->m_dwStateFlags = CGameSprite::kStateDead;
    EXPECT_EQ(Throw(0x04), 0);
    EXPECT_EQ(CountLines(0xF00517), 2);
    Router().DeleteQueuedMessages();
}

TEST_F(SavingThrowTest, MagicResistanceAboveTheRollResistsOnceAloud) {
    Game().m_options.m_nEffectTextLevel = 0x8;
    m_creature->m_derivedStats->SetStat(18, 40);
    // Resistance has to be greater than the roll: 40 resists 39, but not the 40 set further down.
    m_creature->m_rolls[5] = 39;
    std::unique_ptr<CActiveEffect> effect(Make(113));
    effect->m_body.m_nResistanceFlags = 1;
    const std::span<uint8_t, 6> rolls(m_creature->m_rolls, 6);
    EXPECT_EQ(effect->CheckSavingThrow(m_creature, rolls), 0);
    EXPECT_EQ(effect->CheckSavingThrow(m_creature, rolls), 0);
    EXPECT_EQ(CountLines(0xF00519), 1);
    effect->m_body.m_nResistanceFlags = 1 | 2;  // bit 1 ignores resistance
    EXPECT_EQ(effect->CheckSavingThrow(m_creature, rolls), 1);
    m_creature->m_rolls[5] = 40;
    effect->m_body.m_nResistanceFlags = 1;
    EXPECT_EQ(effect->CheckSavingThrow(m_creature, rolls), 1);
    Router().DeleteQueuedMessages();
}

// "7EYES": row 0 guards state bit 20 against opcode 12, opcode 13 with second parameter 2 and the
// spell SPWI999.
class InterceptTest : public AddEffectTest {
protected:
    void InstallFiles() override {
        // Any one of the four entries is enough for a match. An entry with a star inside, such as
        // 13*2, asks for the opcode and its second parameter together.
        Install("override/7EYES.2da",
                "2DA V1.0\n*\n      STATE STRREF P1 P2   P3      P4\n"
                "ROW0  20    15728896 12 13*2 SPWI999 *\n");
    }
};

TEST_F(InterceptTest, AGuardedStateTurnsAFittingEffectIntoOpcode206AndEndsItsSetUp) {
    struct Case {
        uint16_t opcode;
        int32_t param2;
        const char* source;
        bool bit;
        bool intercepted;
    };
    // The third case has the right opcode with the wrong second parameter, the fourth matches by
    // its source spell alone, and the last would match but the state bit is off.
    const Case cases[] = {
        {12, 0, "SPWI100", true, true},  {13, 2, "", true, true},     {13, 1, "", true, false},
        {50, 0, "SPWI999", true, true},  {12, 0, "SPWI100", false, false},
    };
    for (const Case& c : cases) {
        m_creature->m_timedEffects.DeleteAll();
        // The second parameter of opcode 335 names the table row it belongs to, so this one goes
        // with ROW0 and the next with another row.
        CActiveEffect* setUp = Make(335, 1, 0);
        m_creature->m_timedEffects.AddTail(setUp);
        CActiveEffect* otherRow = Make(335, 1, 1);
        m_creature->m_timedEffects.AddTail(otherRow);
        if (c.bit) m_creature->m_derivedStats->SetStateBit(20);
        else m_creature->m_derivedStats->ClearStateBit(20);
        CActiveEffect* effect = Make(c.opcode, 1, c.param2);
        effect->m_body.m_sourceResource = CResourceName(c.source);
        // Check mode 1 keeps the effect even if it does not land, so the newest entry in the list
        // is always the one under test.
        m_creature->AddEffect(effect, CGameSprite::kTimedEffects, 1, 0);
        const auto effects = m_creature->m_timedEffects.GetEffects();
        ASSERT_FALSE(effects.empty());
        const CActiveEffect& kept = *effects.back();
        EXPECT_EQ(kept.m_body.m_nOpcode, c.intercepted ? 206 : c.opcode) << c.opcode << " " << c.source;
        EXPECT_EQ(m_creature->m_timedEffects.ContainsOpcode(335, 0), !c.intercepted);
        EXPECT_TRUE(m_creature->m_timedEffects.ContainsOpcode(335, 1)) << "another row's set-up stays";
        EXPECT_EQ(CountLines(15728896), c.intercepted ? 1 : 0);
        if (c.intercepted) {
            // The replacement carries the source spell as its own resource and names the creature
            // itself as its source.
            EXPECT_EQ(kept.m_body.m_resource, CResourceName(c.source));
            EXPECT_EQ(kept.m_nSourceId, m_creature->m_id);
        }
        // Emptied so that the next case counts its lines from zero.
        Router().DeleteQueuedMessages();
    }
}

}  // namespace
