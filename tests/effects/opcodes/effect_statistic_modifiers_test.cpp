// The statistic modifiers of 20-129: the edge cases of the rows through AddEffect and the state
// refresh on creatures made by the writer, every row's apply over a range of amounts checked by an
// independent table (statistic_rows.py); opcode 104 over its modes and timings (the stored field
// that counts for the creature, the bonus and derived blocks of the temporary forms, the leader's
// bonus from "XPBonus"); opcode 108's creature and party reputation.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/effect_list.h"
#include "effects/effects_fixture.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "messages/world/message_add_party_gold.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "ui/script_calls/world_script_calls.h"
#include "writers/creature_writer.h"
#include "writers/string_table_writer.h"

namespace test {
namespace {

// Runs the experience and reputation effects by calling ApplyEffect directly, without a list or a
// refresh, so the effect is still there afterwards and its flags can be read.
class ExperienceEffect : public EffectsTest {
protected:
    // The column is statistic 39 less one. A statistic of 9 falls outside the two columns and gets
    // the table's default, the 0 on the second line, and so no bonus.
    void InstallFiles() override {
        // Row 3 gives 10 % at column 0 (statistic 39 of 1) and 25 % at column 1.
        Install("override/XPBONUS.2da",
                "2DA V1.0\n0\n      A  B\nR0    0  0\nR1    0  0\nR2    0  0\nR3   10 25\n");
    }
    // The effect is not handed to a list, so the caller owns it and it is freed at the end of the
    // case.
    static std::unique_ptr<CActiveEffect> Experience(int32_t amount, int32_t mode, uint16_t timing) {
        CEffectBlock r = Record(104, timing);
        r.m_nParam1 = amount;
        r.m_nParam2 = mode;
        return std::unique_ptr<CActiveEffect>(Make(r));
    }
};

TEST_F(ExperienceEffect, ModesWriteTheStoredFieldOrTheBlocksAndTheLeaderGetsItsBonus) {
    // The last five fields are expectations. For the leader, 100 with 10 % more is 110, giving
    // 1110, and with 25 % more 125, giving 1125; the percentage of 50 turns 1000 into 500.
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
        // Statistic 39 goes into both blocks, so the expected column does not hang on which of
        // them the apply reads.
        creature->m_derivedStats->SetStat(39, c.stat39);
        creature->m_tempStats->SetStat(39, c.stat39);
        // Written in every case, so a leader from an earlier case does not stay in the slot.
        Game().m_aPartyIds[0] = c.leader ? creature->m_id : -1;
        auto effect = Experience(c.amount, c.mode, c.timing);
        effect->m_bDone = 1;
        EXPECT_EQ(effect->ApplyEffect(creature), 1);
        EXPECT_EQ(creature->m_storedStats.m_nXP, c.stored);
        EXPECT_EQ(creature->m_bonusStats->m_nExperience, c.bonus);
        // Compared just where a case expects a value: a 0 in that column means not checked, not
        // that the block must hold 0.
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
        // The words are crossed: class 1 counts in word 1 and class 4 in word 0. Asking for 0 in
        // the other two fields catches experience that is written twice or to the wrong place.
        EXPECT_EQ(creature->m_storedStats.m_derivedCopy[1], cls == 1 ? 40u : 0u);
        EXPECT_EQ(creature->m_storedStats.m_derivedCopy[0], cls == 4 ? 40u : 0u);
        EXPECT_EQ(creature->m_storedStats.m_nXP, cls == 2 ? 40u : 0u);
    }
}

// The reputation effect: modes 0-2 the creature's own stored reputation within 10..200 (what a
// party reputation change hands every member, mode 1 permanent), modes 3-5 the party's.
TEST_F(ExperienceEffect, TheReputationEffectSetsTheCreaturesOrThePartysReputation) {
    // Worked from 50 stored and 100 for the party: mode 0 of 30 gives 80, and mode 1 of 250 is
    // held at 200. The party's mode 3 counts in tens, so -3 gives 70; mode 5 takes 50 percent of
    // 100, and mode 6 touches neither.
    struct SCase {
        int32_t amount, mode;
        uint8_t stored;
        int16_t party;
    };
    for (const SCase& c : {SCase{120, 1, 120, 100}, SCase{250, 1, 200, 100}, SCase{30, 0, 80, 100},
                           SCase{250, 4, 50, 200}, SCase{-3, 3, 50, 70}, SCase{50, 5, 50, 50}, SCase{1, 6, 50, 100}}) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.amount));
        CGameSprite* creature = NewCreature();
        // The two reputations start at different values, so a write to the wrong one shows in the
        // checks.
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

constexpr uint32_t kStateSleeping = 0x2;
constexpr int32_t kStoredMoraleStat = -1;  // no statistic: the stored morale byte
// The one string of the fixture's table; kind 58's line of the first companion maps onto it.
constexpr int32_t kLoweredLine = 1;
constexpr int32_t kKind58Line = 0xF0053E;

// Runs the statistic effects on creatures with real lists and stored fields, and also sets up the
// string table and the class table that some rows read.
class StatisticRows : public EffectsTest {
protected:
    void InstallFiles() override {
        std::vector<CStringTableSource> strings(2);
        strings[kLoweredLine] = {"Weaker now.", "", 0, 0, false};
        Install("dialog.tlk", Text(WriteStringTable(strings)));
    }
    void SetUp() override {
        EffectsTest::SetUp();
        m_nSavedMode = g_nEngineMode;
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        // The remap is indexed by the distance from the engine's string base, so it must reach as
        // far as the wanted line. Its last slot leads to string 1, the slots before it to string
        // 0.
        std::vector<int32_t> remap(size_t(kKind58Line - CStringTable::kEngineStringBase) + 1, 0);
        remap.back() = kLoweredLine;
        table.SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
        // Column 1 of class 2's row (the writer's creatures are of class 2).
        Game().GetRuleBook().m_tabCLSSPLAB.ParseText("2DA V1.0\n0\n    A  B\nR0   0  0\nR1   0  0\nR2   0  8\n");
    }
    // The portrait slot and the character count are filled by the gold test; they are cleared here
    // so that no party slot goes on naming a creature of this fixture. All of it needs m_app and
    // so comes before the base class's turn.
    void TearDown() override {
        g_nEngineMode = m_nSavedMode;
        Game().m_aPartyIds[0] = -1;
        Game().m_aPortraitIds[0] = -1;
        Game().m_nCharacterCount = 0;
        m_app->GetMessageRouter().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }
    // A creature of the writer's, class 2, strength 17 and wisdom 17, refreshed once.
    CGameSprite& Made() {
        CGameSprite& c = *NewCreature();
        SCreatureFile file;
        file.HitPoints(30, 40).Identity(128, 1, 1, 2, 0, 1, 0x11).Level(3, 20).Abilities(17, 12, 12, 12, 17, 12);
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        Recompute(c);
        return c;
    }
    // The flag is raised first so that each call is a full new pass over the lists. The tests rely
    // on this to tell an effect that counts once from one that adds again on every pass.
    static void Recompute(CGameSprite& c) {
        c.m_bEffectsChanged = 1;
        c.RefreshState();
    }
    // A statistic without a stored field fails the test here, where ValueOf would quietly give 0.
    static int32_t Stored(const CGameSprite& c, int32_t stat) {
        if (stat == kStoredMoraleStat) return c.m_storedStats.m_nMorale;
        int32_t v = 0;
        EXPECT_TRUE(c.GetStoredStat(stat, v)) << stat;
        return v;
    }
    int m_nSavedMode = 1;
};

// One row of the table test: the creature is prepared, the effect is given in one of two ways, and
// the values are read after each of two recomputes.
struct SEdgeCase {
    const char* name;
    int engineMode;
    // The creature before the effect.
    std::function<void(CGameSprite&)> setUp;
    uint16_t opcode;
    int32_t param1, param2;
    uint16_t timing;
    // Goes into the effect's body after creation. For opcode 23 it decides between a morale change
    // that stays listed and one that sets 10 and leaves.
    int32_t special;
    // Applied at once by AddEffect (and refreshed), else only listed, for the recomputes to apply.
    bool applyNow;
    // Each recompute's expected (statistic, block) values: after the first, after the second.
    struct SValue {
        int32_t stat;
        char block;  // 'c' current, 'b' bonus, 's' stored
        // The two differ where a pass is not a plain repeat. Opcode 23 with special adds 7 to the
        // stored 5 on each pass, giving 12 and then 19; 33 in mode 3 gives 12 - 2 - 2 = 8 on its
        // first pass and 12 - 2 = 10 on the second.
        int32_t first, second;
    };
    std::vector<SValue> values;
    // Asked after the second recompute. The permanent changes are mostly gone by then, but 106 on
    // a sleeper stays.
    bool staysListed;
};

// Any letter but 'b' and 's' reads the active block. A failed stored read leaves the 0 it started
// from, so a wrong statistic number shows up only where the expected value is not 0.
int32_t ValueOf(const CGameSprite& c, const SEdgeCase::SValue& v) {
    switch (v.block) {
    case 'b': return c.m_bonusStats->GetStat(v.stat);
    case 's': {
        if (v.stat == kStoredMoraleStat) return c.m_storedStats.m_nMorale;
        int32_t stored = 0;
        c.GetStoredStat(v.stat, stored);
        return stored;
    }
    default: return c.GetActiveStats().GetStat(v.stat);
    }
}

TEST_F(StatisticRows, TheEdgeCasesThroughAddEffectAndTheRefresh) {
    // Builds a setup step. The values are captured by copy because the step runs long after this
    // call has returned.
    const auto storedAs = [](int32_t stat, int32_t value) {
        return [=](CGameSprite& c) {
            if (stat == kStoredMoraleStat) c.m_storedStats.m_nMorale = uint8_t(value);
            else EXPECT_TRUE(c.SetStoredStat(stat, value));
        };
    };
    // Runs the inner step first and then adds the sleeping bit to whatever state the creature
    // already has.
    const auto sleeping = [](std::function<void(CGameSprite&)> then) {
        return [=](CGameSprite& c) {
            then(c);
            c.SetStoredStateFlags(c.GetStoredStateFlags() | kStateSleeping);
        };
    };
    const auto nothing = [](CGameSprite&) {};
    using V = SEdgeCase::SValue;
    // Several rows turn on byte width. 0x1FB keeps 0xFB, which is -5 when signed; 300 gold keeps
    // 300 - 256 = 44, and 200 + 100 for opcode 95 ends at the same 44. Others turn on a bound: 100
    // + 100 stops at 127, and 86 adds 150 of its 200 to -100, giving 50, while engine mode 3 lets
    // the whole 200 through and gives 100.
    const SEdgeCase cases[] = {
        {"27: a temporary set of 200 reads the upper bound", 1, nothing, 27, 200, 1, 0, 0, true, {{17, 'c', 150, 150}}, true},
        {"27: a permanent add of 100 to 100 stops at 127", 1, storedAs(17, 100), 27, 100, 0, 1, 0, true,
         {{17, 's', 127, 127}, {17, 'c', 127, 127}}, false},
        {"22: a temporary set of -5", 1, nothing, 22, -5, 1, 0, 0, true, {{32, 'c', -5, -5}}, true},
        {"22: a set takes the amount's low byte as signed", 1, nothing, 22, 0x1FB, 1, 0, 0, true, {{32, 'c', -5, -5}}, true},
        {"23 without special while asleep: only gone", 1, sleeping(storedAs(kStoredMoraleStat, 4)), 23, 3, 0, 0, 0,
         true, {{kStoredMoraleStat, 's', 4, 4}}, false},
        {"23 without special: a set to 10 and gone", 1, storedAs(kStoredMoraleStat, 4), 23, -30, 0, 0, 0, true,
         {{kStoredMoraleStat, 's', 10, 10}}, false},
        {"23 lowered by 30 from 5 stops at 0", 1, storedAs(kStoredMoraleStat, 5), 23, -30, 0, 0, 1, true,
         {{kStoredMoraleStat, 's', 0, 0}}, true},
        {"23 with special adds on every pass up to 20", 1, storedAs(kStoredMoraleStat, 5), 23, 7, 0, 0, 1, false,
         {{kStoredMoraleStat, 's', 12, 19}}, true},
        {"33 mode 3: the first pass counts the amount twice", 1, storedAs(9, 12), 33, 2, 3, 0, 0, false,
         {{9, 'c', 8, 10}, {9, 's', 12, 12}}, true},
        {"33 permanent: the stored value lowered", 1, storedAs(9, 12), 33, 5, 0, 1, 0, true, {{9, 's', 7, 7}}, false},
        {"54 permanent within 1..25 in engine mode 3", 3, storedAs(7, 3), 54, 10, 0, 1, 0, true, {{7, 's', 1, 1}}, false},
        {"54 permanent within 0..25 otherwise", 1, storedAs(7, 3), 54, 10, 0, 1, 0, true, {{7, 's', 0, 0}}, false},
        {"44 mode 0 of -3 on 2 with statistic 202 set stops at 1", 3, storedAs(36, 2), 44, -3, 0, 1, 0, true,
         {{36, 's', 1, 1}}, false},
        {"44 mode 0 of -3 on 2 without statistic 202 stops at 0", 1, storedAs(36, 2), 44, -3, 0, 1, 0, true,
         {{36, 's', 0, 0}}, false},
        {"49 from 17 to 18: the luck band moves the stored luck", 1, storedAs(39, 17), 49, 1, 0, 1, 0, true,
         {{39, 's', 18, 18}, {32, 's', 1, 1}}, false},
        {"49 from 25 to 14: three bands down", 1, storedAs(39, 25), 49, -11, 0, 1, 0, true,
         {{39, 's', 14, 14}, {32, 's', -3, -3}}, false},
        {"59 of timing 9 adds the whole amount to 177", 1, nothing, 59, 0x12345, 0, 9, 0, true,
         {{177, 'c', 0x12345, 0x12345}, {27, 'c', 0, 0}}, true},
        {"59 of timing 0 adds to 27", 1, nothing, 59, 40, 0, 0, 0, true, {{27, 'c', 40, 40}, {177, 'c', 0, 0}}, true},
        {"86 outside engine mode 3 caps the bonus at 150", 1, storedAs(21, -100), 86, 200, 0, 0, 0, true,
         {{21, 'c', 50, 50}}, true},
        {"86 in engine mode 3 leaves it to the end of the pass", 3, storedAs(21, -100), 86, 200, 0, 0, 0, true,
         {{21, 'c', 100, 100}}, true},
        {"106 while asleep changes nothing", 1, sleeping(storedAs(46, 5)), 106, 7, 0, 1, 0, true, {{46, 's', 5, 5}}, true},
        {"106 awake: stored 0x240 within 0..20", 1, storedAs(46, 5), 106, 30, 0, 1, 0, true, {{46, 's', 20, 20}}, false},
        {"105 mode 1 of 300 on a creature outside the party", 1, storedAs(45, 7), 105, 300, 1, 1, 0, true,
         {{45, 's', 44, 44}}, false},
        {"105 mode 0 loses gold down to none, not round", 1, storedAs(45, 7), 105, -20, 0, 1, 0, true,
         {{45, 's', 0, 0}}, false},
        {"114 marks statistic 61", 1, nothing, 114, 0, 0, 0, 0, true, {{61, 'c', 1, 1}}, true},
        {"31: a negative add on 100 outside engine mode 3 leaves it", 1, nothing, 31, -20, 0, 0, 0, true,
         {{73, 'c', -20, -20}}, true},
        {"73 in engine mode 3 sets within -20..20 whatever the mode", 3, nothing, 73, 40, 0, 0, 0, true,
         {{50, 'c', 20, 20}}, true},
        {"60 mode 3 adds the low byte to 51 and marks 196", 1, nothing, 60, 0x1FF, 3, 0, 0, true,
         {{51, 'c', 100, 100}, {196, 'c', 1, 1}}, true},
        {"95 permanent keeps the low 8 bits", 1, storedAs(33, 200), 95, 100, 0, 1, 0, true, {{33, 's', 44, 44}}, false},
    };
    for (const SEdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the creature is made, so that its first refresh already runs in the mode of
        // the case.
        g_nEngineMode = c.engineMode;
        CGameSprite& creature = Made();
        c.setUp(creature);
        // Brings the prepared stored values and state into the derived block before the effect
        // meets them.
        Recompute(creature);
        CEffectBlock r = Record(c.opcode, c.timing, 600);
        r.m_nParam1 = c.param1;
        r.m_nParam2 = c.param2;
        CActiveEffect* effect = CActiveEffect::Create(r, kNone, -1, kNone, -1);
        effect->m_body.m_nSpecial = c.special;
        // With 0 the effect is just listed and the recompute below is its first pass; the rows
        // that count passes need this, or their first value would already hold an extra one. The
        // pointer is not used after this call, because an effect applied at once may have left the
        // list.
        creature.AddEffect(effect, CGameSprite::kTimedEffects, 0, c.applyNow ? 1 : 0);
        Recompute(creature);
        for (const V& v : c.values) EXPECT_EQ(ValueOf(creature, v), v.first) << v.stat << v.block << " first";
        // The same pass again without any change. A value that should count once must not move.
        Recompute(creature);
        for (const V& v : c.values) EXPECT_EQ(ValueOf(creature, v), v.second) << v.stat << v.block << " second";
        EXPECT_EQ(creature.m_timedEffects.ContainsOpcode(c.opcode), c.staysListed);
    }
}

// The dice of 22 come only from a body: rolled once into the amount, each die 1..4.
TEST_F(StatisticRows, TheLuckDiceOfABodyAreRolledOnce) {
    // Seeded once, outside the loop, so the 20 runs draw different numbers and still repeat from
    // one execution to the next.
    EngineSeed(7);
    for (int run = 0; run < 20; ++run) {
        CGameSprite& creature = Made();
        // Built as a body because a record of 22 carries no dice. One plus two dice of four gives
        // 3 to 9.
        CEffectBody body;
        body.m_nOpcode = 22;
        body.m_nParam1 = 1;
        body.m_nTiming = 0;
        body.m_nDuration = 600;
        body.m_nDiceCount = 2;
        body.m_nDiceSides = 4;
        creature.AddEffect(CActiveEffect::CreateFromBody(body), CGameSprite::kTimedEffects, 0, 1);
        const CActiveEffect* effect = creature.m_timedEffects.FindByOpcode(22);
        ASSERT_NE(effect, nullptr);
        // The roll is added into the effect's own amount, so later passes read a fixed number. The
        // pointer is kept over both recomputes, which holds because an effect of timing 0 stays
        // listed here.
        const int32_t grown = effect->m_body.m_nParam1;
        EXPECT_GE(grown, 3);
        EXPECT_LE(grown, 9);
        EXPECT_EQ(creature.GetActiveStats().GetStat(32), grown);
        Recompute(creature);
        Recompute(creature);
        EXPECT_EQ(effect->m_body.m_nParam1, grown) << "rolled again";
        EXPECT_EQ(creature.GetActiveStats().GetStat(32), grown);
    }
    // A record of 22 reads its 0x1C/0x20 as a level range: no dice.
    CEffectBlock r = Record(22, 0, 600);
    r.m_nParam1 = 1;
    r.m_nDiceCount = 2;
    r.m_nDiceSides = 4;
    std::unique_ptr<CActiveEffect> fromRecord(Make(r));
    EXPECT_EQ(fromRecord->m_body.m_nDiceCount, 0);
    EXPECT_EQ(fromRecord->m_body.m_nDiceSides, 0);
}

// 44's mode 3: a class of 8 in CLSSPLAB rolls RandomBelow(8) + 1 = 4 on 17; the score stops at 18
// and the three beyond go ten times into stored 0x239. A score above 18 removes the effect untouched.
TEST_F(StatisticRows, TheStrengthRollOfMode3SpillsPast18IntoItsExceptionalPart) {
    // Looks for a seed whose first draw below 8 is 3, so that the roll is 3 + 1 = 4. This depends
    // on the roll being the first number drawn after seeding.
    uint32_t seed = 1;
    for (;; ++seed) {
        EngineSeed(seed);
        if (RandomBelow(8) == 3) break;
    }
    CGameSprite& creature = Made();
    ASSERT_EQ(Stored(creature, 36), 17);
    CEffectBlock r = Record(44, 1);
    r.m_nParam2 = 3;
    // Seeded again directly before the effect, as the search has used up the draw and nothing else
    // may take a number in between. Then 17 + 4 = 21: 18 stays as the score, and 3 * 10 = 30 goes
    // to the exceptional part.
    EngineSeed(seed);
    creature.AddEffect(Make(r), CGameSprite::kTimedEffects, 0, 1);
    Recompute(creature);
    EXPECT_EQ(Stored(creature, 36), 18);
    EXPECT_EQ(Stored(creature, 37), 30);
    EXPECT_FALSE(creature.m_timedEffects.ContainsOpcode(44));

    CGameSprite& strong = Made();
    // 19 is already past 18, so neither the score nor the exceptional part may change, whatever
    // would have been rolled.
    ASSERT_TRUE(strong.SetStoredStat(36, 19));
    strong.AddEffect(Make(r), CGameSprite::kTimedEffects, 0, 1);
    Recompute(strong);
    EXPECT_EQ(Stored(strong, 36), 19);
    EXPECT_EQ(Stored(strong, 37), 0);
}

// The line of a permanent ability change has no name; in engine mode 3 only the companions of the
// table have words for it.
TEST_F(StatisticRows, ALoweredScoreShowsItsLineForACompanionInEngineMode3) {
    g_nEngineMode = 3;
    Game().m_bGameInProgress = 1;
    for (const bool companion : {true, false}) {
        SCOPED_TRACE(companion);
        CGameSprite& creature = Made();
        // The script name alone decides whether there are words for the line. The long name is set
        // to a text that can be searched for, to prove it is left out.
        creature.m_scriptName = companion ? CDuskmantle::GetCompanionScriptName(0) : "NOBODY";
        creature.m_name = "LONGNAME";
        // A start of 2 lowered by 3 stops at 1, which is checked at the end for both creatures:
        // the change itself does not depend on the name.
        ASSERT_TRUE(creature.SetStoredStat(36, 2));
        // Cleared for each creature, or the companion's line would still stand in the box when the
        // second one is checked.
        UISetScriptText("worldMessageBoxText", "");
        CEffectBlock r = Record(44, 1);
        r.m_nParam1 = -3;
        creature.AddEffect(Make(r), CGameSprite::kTimedEffects, 0, 1);
        // The line travels as a message, so the box shows nothing of it until the queue has run.
        m_app->GetMessageRouter().ProcessMessages();
        std::string shown;
        UIGetScriptText("worldMessageBoxText", shown);
        EXPECT_EQ(shown.find("Weaker now.") != std::string::npos, companion) << shown;
        EXPECT_EQ(shown.find("LONGNAME"), std::string::npos) << shown;
        EXPECT_EQ(Stored(creature, 36), 1);
    }
}

// Every row's apply over modes, timings, amounts and starting values in engine modes 1 and 3, on a
// creature as a recompute sees it (the previous block current), dumped one case a line and checked
// by the Python table written from the rows: the statistic's stored field, derived and bonus
// values, the remove and rerun flags and the further values a row writes.
TEST_F(StatisticRows, EveryRowAgreesWithTheIndependentTable) {
    // The comparison needs the script, so without an interpreter the test is skipped and not
    // failed.
    if (!HavePython()) GTEST_SKIP() << "no python3";
    // A row names the opcode, the statistic it is judged by, and the further statistics it may
    // write, which are dumped as well.
    struct SReported {
        uint16_t opcode;
        int32_t stat;                 // kStoredMoraleStat: the morale byte only
        std::vector<int32_t> extras;  // statistics reported beside: derived and bonus
    };
    const SReported rows[] = {
        {21, 25, {}},  {22, 32, {}},  {23, kStoredMoraleStat, {}}, {27, 17, {}}, {28, 15, {}}, {29, 16, {}},
        {30, 14, {}},  {31, 73, {}},  {33, 9, {}},   {34, 10, {}},  {35, 11, {}},  {36, 12, {}},  {37, 13, {}},
        {44, 36, {}},  {49, 39, {}},  {54, 7, {}},   {59, 27, {177}}, {60, 51, {52, 194, 196}}, {73, 50, {}},
        {84, 19, {}},  {85, 20, {}},  {86, 21, {}},  {87, 22, {}},  {88, 23, {}},  {89, 24, {}},  {90, 26, {176}},
        {91, 28, {178}}, {92, 29, {179}}, {93, 30, {}}, {94, 31, {}}, {95, 33, {}}, {97, 37, {}}, {99, 53, {54}},
        {105, 45, {}}, {106, 46, {}}, {114, 61, {}},
    };
    // The amounts take in the lowest 32-bit value, both signs, zero, and numbers too wide for a
    // signed byte or for 16 bits, so narrowing and bounds come into play.
    const int32_t amounts[] = {INT32_MIN, -300, -30, -3, 0, 17, 200, 0x12345};
    const int32_t befores[] = {0, 17, 100};
    // One creature serves the whole run, so each case has to put back every field that an earlier
    // one may have written. The flag below makes the previous block the current one, which is why
    // both blocks are filled.
    CGameSprite& c = Made();
    c.m_bUseDerivedStats = 0;
    TempDir dir;
    std::ofstream dump(dir / "rows.txt");
    size_t lines = 0;
    for (const int engineMode : {1, 3}) {
        g_nEngineMode = engineMode;
        for (const SReported& row : rows) {
            // Found by trying the read once. A statistic without a stored field gets a dash in the
            // dump, so the columns keep their places.
            const bool hasStored = row.stat == kStoredMoraleStat || [&] {
                int32_t v = 0;
                return c.GetStoredStat(row.stat, v);
            }();
            // An ordinary row gives 5 modes * 2 timings * 8 amounts * 3 starting values = 240
            // lines in each engine mode. Opcode 23 gives twice that for its two special values,
            // and the rows with a form for timing 9 give 360.
            for (const int32_t mode : {0, 1, 2, 3, 7})
                for (const uint16_t timing : {uint16_t(0), uint16_t(1), uint16_t(9)})
                    for (const int32_t special : {0, 1}) {
                        // Timing 9 is its own form only where the row gives it a statistic.
                        if (timing == 9 && !(row.opcode == 59 || (row.opcode >= 90 && row.opcode <= 92))) continue;
                        // Special changes the course of opcode 23 among these rows, so for the
                        // others it would just repeat lines.
                        if (special != 0 && row.opcode != 23) continue;
                        for (const int32_t amount : amounts)
                            for (const int32_t before : befores) {
                                // 44's roll of mode 3 draws random numbers: only a score above 18 is dumped.
                                if (row.opcode == 44 && mode == 3 && before <= 18) continue;
                                CCreatureStats& derived = *c.m_derivedStats;
                                CCreatureStats& previous = *c.m_tempStats;
                                CCreatureStats& bonus = *c.m_bonusStats;
                                previous.m_dwStateFlags = 0;
                                // No refresh runs between the cases, so statistic 202 has to
                                // follow the engine mode by hand; it decides whether strength
                                // stops at 1 or at 0.
                                previous.SetStat(202, engineMode == 3 ? 1 : 0);
                                c.m_storedStats.m_nMorale = uint8_t(before);
                                // Opcode 49 moves the stored luck as well, so it goes back to 0.
                                // This must come before the loop below, which gives 32 its
                                // starting value for the row of opcode 22.
                                c.SetStoredStat(32, 0);
                                std::vector<int32_t> touched = row.extras;
                                touched.push_back(row.stat);
                                for (const int32_t stat : touched) {
                                    if (stat == kStoredMoraleStat) continue;
                                    c.SetStoredStat(stat, before);
                                    // Statistic 196 and 176 to 179 start from none, so what stands
                                    // in them afterwards came from this apply. The others start
                                    // from the case's value.
                                    const int32_t start = stat == 196 || (stat >= 176 && stat <= 179) ? 0 : before;
                                    derived.SetStat(stat, start);
                                    previous.SetStat(stat, start);
                                    bonus.SetStat(stat, 0);
                                }
                                derived.m_nValue16 = int16_t(before);
                                CEffectBlock r = Record(row.opcode, timing, 600);
                                r.m_nParam1 = amount;
                                r.m_nParam2 = mode;
                                std::unique_ptr<CActiveEffect> effect(Make(r));
                                effect->m_body.m_nSpecial = special;
                                // Known starting flags: the dump then shows whether the apply
                                // cleared the one or raised the other.
                                effect->m_bDone = 1;
                                effect->m_bRerun = 0;
                                EXPECT_EQ(effect->ApplyEffect(&c), 1);
                                // First the inputs, then after the bar the stored, derived and
                                // bonus values with the two flags, then the extras. For opcode 27,
                                // mode 1, timing 0, amount 200, engine mode 1 and a start of 17
                                // the line begins "27 1 0 0 200 1 17 |". The script reads this
                                // layout, so a change here needs one there.
                                dump << row.opcode << ' ' << mode << ' ' << timing << ' ' << special << ' ' << amount << ' '
                                     << engineMode << ' ' << before << " | ";
                                if (!hasStored)
                                    dump << '-';
                                else
                                    dump << Stored(c, row.stat);
                                // Morale has no statistic number to ask the blocks for, so two
                                // dashes hold the places of derived and bonus.
                                if (row.stat == kStoredMoraleStat)
                                    dump << " - -";
                                else
                                    dump << ' ' << derived.GetStat(row.stat) << ' ' << bonus.GetStat(row.stat);
                                dump << ' ' << int(effect->m_bDone) << ' ' << int(effect->m_bRerun) << " |";
                                for (const int32_t extra : row.extras)
                                    dump << " d" << extra << '=' << derived.GetStat(extra) << " b" << extra << '='
                                         << bonus.GetStat(extra);
                                if (row.opcode == 49) dump << " s32=" << Stored(c, 32);
                                if (row.opcode == 99) dump << " w206=" << derived.m_nValue16;
                                dump << '\n';
                                ++lines;
                            }
                    }
        }
    }
    // Closed before the script starts, so that the last buffered lines are in the file when it is
    // read.
    dump.close();
    // The "|| true" keeps a failing exit status from hiding the script's output, which the
    // comparison below then prints. The number of lines is part of the expected text, so a dump
    // that was read only in part does not pass.
    const std::string out = RunOutput("python3 " + Quote(SourceDir() + "/tests/effects/statistic_rows.py") + " " +
                                      Quote(dir / "rows.txt") + " || true");
    EXPECT_EQ(out, "agree " + std::to_string(lines) + "\n");
}

// A party member's gold is the party's: engine mode 3 gives it, the others take it, never below
// none; mode 1 makes it the amount.
TEST_F(StatisticRows, GoldOfAPartyMemberChangesThePartysGold) {
    // From 30 gold: engine mode 3 adds 50 and gives 80, engine mode 1 takes 50 and stops at 0, or
    // takes 20 and leaves 10. Mode 2 keeps 50 percent, which is 15.
    struct SCase {
        const char* name;
        int engineMode;
        int32_t amount, mode, goldBefore, goldAfter;
    };
    const SCase cases[] = {
        {"mode 0 in engine mode 3 gives", 3, 50, 0, 30, 80},
        {"mode 0 in engine mode 1 takes, down to none", 1, 50, 0, 30, 0},
        {"mode 0 in engine mode 1 takes", 1, 20, 0, 30, 10},
        {"mode 1 sets", 1, 75, 1, 30, 75},
        {"mode 2 is a percentage", 1, 50, 2, 30, 15},
        {"another mode changes nothing", 1, 50, 4, 30, 30},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_nEngineMode = c.engineMode;
        CGameSprite& member = Made();
        // A portrait slot holding the id and a count of 1 make the creature a party member;
        // without them the effect would change the creature's own gold, as in the edge cases
        // above.
        Game().m_aPortraitIds[0] = member.m_id;
        Game().m_nCharacterCount = 1;
        Game().m_nPartyGold = c.goldBefore;
        CEffectBlock r = Record(105, 1);
        r.m_nParam1 = c.amount;
        r.m_nParam2 = c.mode;
        member.AddEffect(Make(r), CGameSprite::kTimedEffects, 0, 1);
        // The party's gold is changed by a message, so the queue has to run before the amount is
        // read.
        m_app->GetMessageRouter().ProcessMessages();
        EXPECT_EQ(Game().m_nPartyGold, c.goldAfter);
        EXPECT_FALSE(member.m_timedEffects.ContainsOpcode(105)) << "gone in every mode";
        // The creature's own purse must stay empty, or the same gold would count twice.
        EXPECT_EQ(member.m_storedStats.m_nGold, 0u);
    }
}

}  // namespace
}  // namespace test
