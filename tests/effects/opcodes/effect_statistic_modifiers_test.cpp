// Opcode 104 over its modes and timings: the stored field that counts for the creature, the bonus
// and derived blocks of the temporary forms, and the leader's bonus from "XPBonus"; opcode 108's
// creature and party reputation.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "creature/game_sprite.h"
#include "effects/effects_fixture.h"
#include "rules/creature_stats.h"

namespace test {
namespace {

class ExperienceEffect : public EffectsTest {
protected:
    void InstallFiles() override {
        // Row 3 gives 10 % at column 0 (statistic 39 of 1) and 25 % at column 1.
        Install("override/XPBONUS.2da",
                "2DA V1.0\n0\n      A  B\nR0    0  0\nR1    0  0\nR2    0  0\nR3   10 25\n");
    }
    static std::unique_ptr<CActiveEffect> Experience(int32_t amount, int32_t mode, uint16_t timing) {
        CEffectBlock r = Record(104, timing);
        r.m_nParam1 = amount;
        r.m_nParam2 = mode;
        return std::unique_ptr<CActiveEffect>(Make(r));
    }
};

TEST_F(ExperienceEffect, ModesWriteTheStoredFieldOrTheBlocksAndTheLeaderGetsItsBonus) {
    struct SCase {
        const char* name;
        int32_t amount, mode;
        uint16_t timing;
        bool leader;
        int16_t stat39;
        uint32_t stored, bonus, derived;
        bool done, rerun;
    };
    // Every creature starts with 1000 stored experience.
    const SCase cases[] = {
        // The remove flag is set before the apply: a temporary form clears it, a permanent one keeps it.
        {"permanent add", 65, 0, 1, false, 1, 1065, 0, 0, true, true},
        {"permanent set", 300, 1, 1, false, 1, 300, 0, 0, true, true},
        {"permanent percentage", 50, 2, 1, false, 1, 500, 0, 0, true, true},
        {"temporary add into the bonus block", 65, 0, 0, false, 1, 1000, 65, 0, false, false},
        {"temporary set into the derived block", 300, 1, 0, false, 1, 1000, 0, 300, false, false},
        {"the leader's add at column 0", 100, 0, 1, true, 1, 1110, 0, 0, true, true},
        {"the leader's add at column 1", 100, 0, 1, true, 2, 1125, 0, 0, true, true},
        {"the leader outside the table gets its default", 100, 0, 1, true, 9, 1100, 0, 0, true, true},
        {"another mode changes nothing", 100, 3, 1, false, 1, 1000, 0, 0, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite* creature = NewCreature();
        creature->m_storedStats.m_nXP = 1000;
        creature->m_derivedStats->SetStat(39, c.stat39);
        creature->m_tempStats->SetStat(39, c.stat39);
        Game().m_aPartyIds[0] = c.leader ? creature->m_id : -1;
        auto effect = Experience(c.amount, c.mode, c.timing);
        effect->m_bDone = 1;
        EXPECT_EQ(effect->ApplyEffect(creature), 1);
        EXPECT_EQ(creature->m_storedStats.m_nXP, c.stored);
        EXPECT_EQ(creature->m_bonusStats->m_nExperience, c.bonus);
        if (c.derived != 0) EXPECT_EQ(creature->m_derivedStats->m_nExperience, c.derived);
        EXPECT_EQ(effect->m_bDone != 0, c.done);
        EXPECT_EQ(effect->m_bRerun != 0, c.rerun);
    }
}

// A protagonist counts class 1 and class 4 experience in the record's own words; the others in
// its experience.
TEST_F(ExperienceEffect, AProtagonistsClassChoosesTheStoredField) {
    for (uint8_t cls : {1, 4, 2}) {
        SCOPED_TRACE(int(cls));
        CGameSprite* creature = NewCreature();
        creature->m_storedStats.m_nFlags = CGameSprite::kProtagonistFlags;
        creature->m_objectSpecifier.m_class = cls;
        Experience(40, 0, 1)->ApplyEffect(creature);
        EXPECT_EQ(creature->m_storedStats.m_derivedCopy[1], cls == 1 ? 40u : 0u);
        EXPECT_EQ(creature->m_storedStats.m_derivedCopy[0], cls == 4 ? 40u : 0u);
        EXPECT_EQ(creature->m_storedStats.m_nXP, cls == 2 ? 40u : 0u);
    }
}

// The reputation effect: modes 0-2 the creature's own stored reputation within 10..200 (what a
// party reputation change hands every member, mode 1 permanent), modes 3-5 the party's.
TEST_F(ExperienceEffect, TheReputationEffectSetsTheCreaturesOrThePartysReputation) {
    struct SCase {
        int32_t amount, mode;
        uint8_t stored;
        int16_t party;
    };
    for (const SCase& c : {SCase{120, 1, 120, 100}, SCase{250, 1, 200, 100}, SCase{30, 0, 80, 100},
                           SCase{250, 4, 50, 200}, SCase{-3, 3, 50, 70}, SCase{50, 5, 50, 50}, SCase{1, 6, 50, 100}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.amount));
        CGameSprite* creature = NewCreature();
        creature->m_storedStats.m_nReputation = 50;
        Game().m_nReputation = 100;
        CEffectBlock r = Record(108, 1);
        r.m_nParam1 = c.amount;
        r.m_nParam2 = c.mode;
        std::unique_ptr<CActiveEffect> effect(Make(r));
        EXPECT_EQ(effect->ApplyEffect(creature), 1);
        EXPECT_EQ(creature->m_storedStats.m_nReputation, c.stored);
        EXPECT_EQ(Game().m_nReputation, c.party);
    }
}

}  // namespace
}  // namespace test
