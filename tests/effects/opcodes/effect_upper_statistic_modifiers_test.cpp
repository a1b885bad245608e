// The statistic effects of 130-383 against an independent table: every apply over its modes,
// timings, specials, amounts and starting values, dumped as what it changed and checked by
// upper_statistic_rows.py; then what the saving throw and the damage effect make of the save
// bonus by school (346) and the damage percentage (332) a recompute leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/effect_list.h"
#include "effects/effects_fixture.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "writers/creature_writer.h"

namespace test {
namespace upper_statistic_modifiers {
namespace {

// The sweep builds one start state per combination of opcode, mode, timing, special, amount and
// starting value, takes a snapshot on each side of ApplyEffect, and writes out the values that
// differ. A Python script judges those rows and answers with one line that must name the same row
// count. The other two tests go the long way round: Carry puts an effect on a creature, Recompute
// folds it into the active statistics, and a saving throw or a damage effect then shows the
// result. The tests share the global engine mode, which the fixture saves before a test and
// restores after it.
class UpperStatisticRows : public EffectsTest {
protected:
    // The mode is a global that outlives the fixture, so its old value is kept before 1 is
    // written. TearDown puts it back even when the sweep stops at a failed assertion while the
    // mode is 3.
    void SetUp() override {
        EffectsTest::SetUp();
        m_nSavedMode = g_nEngineMode;
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
    }
    void TearDown() override {
        g_nEngineMode = m_nSavedMode;
        // Messages a test left in the queue are dropped before the base fixture takes the game
        // apart.
        m_app->GetMessageRouter().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }
    // A creature of the writer's: class 2 at level 3, allegiance 128, every save 15, refreshed once.
    CGameSprite& Made() {
        CGameSprite& c = *NewCreature();
        SCreatureFile file;
        file.HitPoints(30, 40).Identity(128, 1, 1, 2, 0, 1, 0x11).Level(3, 20).Abilities(17, 12, 12, 12, 17, 12);
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        // The five saves are written after the load, which would otherwise supply them, and before
        // the recompute, so the derived block starts from 15. The rolls of 15, 12 and 13 expected
        // further down all count from this value.
        for (int32_t save = 9; save <= 13; ++save) EXPECT_TRUE(c.SetStoredStat(save, 15));
        Recompute(c);
        return c;
    }
    // The flag is raised by hand before the refresh, so a change made directly to the creature or
    // its effect list is taken up at once.
    static void Recompute(CGameSprite& c) {
        c.m_bEffectsChanged = 1;
        c.RefreshState();
    }
    // A lasting effect added to the creature's timed list and recomputed.
    static void Carry(CGameSprite& c, uint16_t opcode, int32_t param1, int32_t param2, int32_t special) {
        // The record is filled in before Make builds the effect from it. The new effect then goes
        // to the creature's list, and nothing here deletes it.
        CEffectBlock r = Record(opcode, 0, 600);
        r.m_nParam1 = param1;
        r.m_nParam2 = param2;
        r.m_nSpecial = special;
        c.AddEffect(Make(r), CGameSprite::kTimedEffects, 0, 0);
        Recompute(c);
    }
    int m_nSavedMode = 1;
};

// The stored fields the rows write; the record is read whole on each look, so only these are.
constexpr int32_t kStoredWatched[] = {9, 10, 11, 12, 13, 135, 136, 137};

// What the table of upper_statistic_rows.py reads: every value of the blocks an apply could
// change, and the stored fields the rows write, named once.
const std::vector<std::string>& SnapshotKeys() {
    // Built once on the first call and shared afterwards. Apart from the statistic pairs it names
    // 8 stored fields, 8 single values, 8 bit words, 16 kept values, 46 counters and 24 school
    // bonuses, 110 in all.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int32_t id = 1; id <= CCreatureStats::kMaxStatId; ++id) {
            // Snapshot skips the same id. If only one of the two did, each later value would be
            // dumped under the wrong name.
            if (id == 146) continue;
            // The prefix d stands for the derived block and b for the bonus block, in the order in
            // which Snapshot pushes each pair.
            for (const char* block : {"d", "b"}) k.push_back(block + std::to_string(id));
        }
        for (const int32_t id : kStoredWatched) k.push_back("s" + std::to_string(id));
        k.insert(k.end(), {"morale", "dflags", "cm", "r", "done", "rerun", "first", "timing"});
        for (int w = 0; w < 8; ++w) k.push_back("dbits" + std::to_string(w));
        for (int n = 0; n < 16; ++n) k.push_back("kept" + std::to_string(n));
        for (int n = 0; n < 23; ++n) k.insert(k.end(), {"dbc" + std::to_string(n), "bbc" + std::to_string(n)});
        for (int n = 0; n < 12; ++n) k.insert(k.end(), {"dss" + std::to_string(n), "bss" + std::to_string(n)});
        return k;
    }();
    return keys;
}

// In the order of SnapshotKeys.
void Snapshot(const CGameSprite& c, const CActiveEffect& effect, int answer, std::vector<int64_t>& out) {
    // The caller passes the same two vectors for each row, so the old values must go first.
    out.clear();
    const CCreatureStats& derived = *c.m_derivedStats;
    const CCreatureStats& bonus = *c.m_bonusStats;
    for (int32_t id = 1; id <= CCreatureStats::kMaxStatId; ++id) {
        if (id == 146) continue;
        out.insert(out.end(), {derived.GetStat(id), bonus.GetStat(id)});
    }
    for (const int32_t id : kStoredWatched) {
        // Starts at 0, so a read that leaves it untouched still yields a fixed value.
        int32_t stored = 0;
        c.GetStoredStat(id, stored);
        out.push_back(stored);
    }
    // The answer of the apply is passed in because it is not part of the creature. The eight
    // values here match the names from "morale" to "timing" one for one.
    out.insert(out.end(), {c.m_storedStats.m_nMorale, derived.m_dwStateFlags, derived.m_nCastingTimeMode, answer,
                           effect.m_bDone, effect.m_bRerun, effect.m_body.m_nFirstApply, effect.m_body.m_nTiming});
    for (const uint32_t word : derived.m_dwStateBits) out.push_back(word);
    for (const int32_t flag : derived.m_nKeptValues) out.push_back(flag);
    for (int n = 0; n < 23; ++n) out.insert(out.end(), {derived.m_nBonusCounters[n], bonus.m_nBonusCounters[n]});
    for (int n = 0; n < 12; ++n) out.insert(out.end(), {derived.m_nSchoolSaveBonus[n], bonus.m_nSchoolSaveBonus[n]});
}

TEST_F(UpperStatisticRows, EveryApplyAgreesWithTheIndependentTable) {
    if (!HavePython()) GTEST_SKIP() << "no python3";
    // As upper_statistic_rows.py seeds them.
    const int32_t seeded[] = {9,   10,  11,  12,  13,  18,  32,  36,  40,  41,  50,  55,  56,  72,  74,  77,  135,
                              136, 137, 145, 147, 151, 154, 166, 167, 168, 170, 171, 172, 173, 84,  85};
    // The same ids as kStoredWatched, so each stored field that is seeded is also compared.
    const int32_t storedSeeded[] = {9, 10, 11, 12, 13, 135, 136, 137};
    const std::vector<uint16_t> opcodes = {130, 131, 132, 133, 137, 144, 165, 166, 167, 173, 184, 188, 189,
                                           190, 191, 193, 194, 208, 250, 262, 263, 275, 276, 277, 278, 280,
                                           281, 282, 284, 285, 286, 288, 289, 290, 305, 306, 323, 325, 332, 346, 379};
    // The modes go into the second parameter. Several lists step over the end of a range: 332 has
    // kinds up to 10, so 10 and 11 are both tried, and -1 probes below the start.
    const auto modesOf = [](uint16_t op) -> std::vector<int32_t> {
        switch (op) {
        case 130: case 131: case 132: case 133: case 137: case 165: case 173: case 190: case 208: case 250: case 379:
            return {0};
        case 184: case 188: case 193: case 194: case 280: return {0, 7, -1};
        case 191: case 290: return {0, 1, 2, -1};
        case 144: return {0, 7, 15, 16, -1};
        case 282: return {0, 16, 31, 32, 44, 45, -1};
        case 332: return {0, 5, 10, 11, -1};
        default: return {0, 1, 2, 3, 7, -1};
        }
    };
    const auto timingsOf = [](uint16_t op) -> std::vector<uint16_t> {
        if (op == 263 || (op >= 275 && op <= 277) || op == 325) return {0, 1, 9};
        return {0};
    };
    // For 346 the special is the school. The bonus array has 12 entries, so 11 is the last valid
    // index, 12 the first one past it and -1 the one before it.
    const auto specialsOf = [](uint16_t op) -> std::vector<int32_t> {
        if (op == 323) return {0, 1};
        if (op == 346) return {0, 5, 11, 12, -1};
        return {0};
    };
    // 0xFF fills a byte and 0x12345 needs more than 16 bits, so a result cut to a narrower width
    // differs from the full sum.
    const int32_t amounts[] = {INT32_MIN, -300, -7, -1, 0, 3, 50, 0xFF, 0x12345};
    const int32_t befores[] = {0, 15, 100, 250};

    CGameSprite& c = Made();
    c.m_bUseDerivedStats = 0;
    // A copy of the derived block as the recompute left it. Each row starts from this copy, so
    // what one apply wrote cannot leak into the next.
    CCreatureStats pristine;
    pristine.Assign(*c.m_derivedStats);
    TempDir dir;
    std::ofstream dump(dir / "rows.txt");
    size_t lines = 0;
    const std::vector<std::string>& keys = SnapshotKeys();
    std::vector<int64_t> was, is;
    // Only 130 also runs in engine mode 3, where its first-apply flag is 0. Opcodes 323 and 325
    // run with the flag at both 0 and 1. As an example of the size, 323 gives 6 modes x 2 specials
    // x 2 flags x 9 amounts x 4 starting values = 864 rows.
    for (const uint16_t op : opcodes)
        for (const int engineMode : op == 130 ? std::vector<int>{1, 3} : std::vector<int>{1})
            for (const int32_t mode : modesOf(op))
                for (const uint16_t timing : timingsOf(op))
                    for (const int32_t special : specialsOf(op))
                        for (const int32_t first : op == 323 || op == 325 ? std::vector<int32_t>{0, 1}
                                                   : std::vector<int32_t>{engineMode == 3 ? 0 : 1})
                            for (const int32_t amount : amounts)
                                for (const int32_t before : befores) {
                                    g_nEngineMode = engineMode;
                                    c.m_derivedStats->Assign(pristine);
                                    c.m_tempStats->Assign(pristine);
                                    c.m_bonusStats->Clear();
                                    // Both blocks get the same values, so a row does not depend on
                                    // which of them the apply reads.
                                    for (CCreatureStats* block : {c.m_derivedStats.get(), c.m_tempStats.get()}) {
                                        block->m_dwStateFlags = 0;
                                        for (const int32_t stat : seeded) block->SetStat(stat, before);
                                    }
                                    for (const int32_t stat : storedSeeded) c.SetStoredStat(stat, before & 0xFF);
                                    c.m_storedStats.m_nMorale = uint8_t(before);
                                    CEffectBlock r = Record(op, timing, 600);
                                    r.m_nParam1 = amount;
                                    r.m_nParam2 = mode;
                                    // This effect is applied directly and joins no list, so the
                                    // pointer frees it at the end of the row.
                                    std::unique_ptr<CActiveEffect> effect(Make(r));
                                    effect->m_body.m_nSpecial = special;
                                    effect->m_body.m_nFirstApply = first;
                                    // Done starts at 1 and rerun at 0, so an apply that clears the
                                    // one or raises the other shows up as a change.
                                    effect->m_bDone = 1;
                                    effect->m_bRerun = 0;
                                    // The first snapshot takes 1 as its answer, so "r" appears in
                                    // a row only when ApplyEffect returned something else.
                                    Snapshot(c, *effect, 1, was);
                                    const int answer = effect->ApplyEffect(&c);
                                    Snapshot(c, *effect, answer, is);
                                    // The loop below indexes both snapshots by key, so their
                                    // lengths must agree. This catches a missing value but not two
                                    // swapped ones.
                                    ASSERT_EQ(was.size(), keys.size());
                                    // The inputs come first and the changes follow the bar. An
                                    // apply of 130 with amount 3 on a starting value of 15 that
                                    // changed nothing would read "130 0 0 0 3 1 15 1 |".
                                    dump << op << ' ' << mode << ' ' << timing << ' ' << special << ' ' << amount << ' '
                                         << engineMode << ' ' << before << ' ' << first << " |";
                                    for (size_t i = 0; i < keys.size(); ++i)
                                        if (is[i] != was[i]) dump << ' ' << keys[i] << '=' << is[i];
                                    dump << '\n';
                                    ++lines;
                                }
    // Closing flushes the last rows to disk before the script opens the file.
    dump.close();
    g_nEngineMode = 1;
    // With "|| true" the command succeeds even if the script reports a failure, so its output
    // reaches the comparison below and is printed there.
    const std::string out = RunOutput("python3 " + Quote(SourceDir() + "/tests/effects/upper_statistic_rows.py") + " " +
                                      Quote(dir / "rows.txt") + " || true");
    // The count is part of the expected text, so a script that read only some of the rows fails as
    // well.
    EXPECT_EQ(out, "agree " + std::to_string(lines) + "\n");
}

// The save bonus of school 5 that a recompute adds in from the bonus block: a save against an
// effect of that school succeeds on a roll 3 lower; one of another school does not.
TEST_F(UpperStatisticRows, TheSchoolSaveBonusLowersTheRollASaveNeeds) {
    // Tries the rolls from 1 upwards and returns the first one for which CheckSavingThrow answers
    // 0, which counts here as saved. 21 means that no roll of a d20 was enough.
    const auto lowestSavingRoll = [](CGameSprite& c, int32_t school) {
        CActiveEffect effect;
        effect.m_body.m_nSaveType = 0x1F;
        effect.m_body.m_nSchool = school;
        for (int roll = 1; roll <= 20; ++roll) {
            std::vector<uint8_t> rolls(5, uint8_t(roll));
            // The five save dice all show the same roll, so it does not matter which save is used.
            // The sixth value is held at 99 and fills the span of exactly six.
            rolls.push_back(99);
            if (effect.CheckSavingThrow(&c, std::span<uint8_t, 6>(rolls.data(), 6)) == 0) return roll;
        }
        return 21;
    };
    CGameSprite& plain = Made();
    CGameSprite& warded = Made();
    Carry(warded, 346, 3, 0, 5);
    EXPECT_EQ(warded.GetActiveStats().m_nSchoolSaveBonus[5], 3);
    EXPECT_EQ(warded.m_bonusStats->m_nSchoolSaveBonus[5], 3);
    EXPECT_EQ(lowestSavingRoll(plain, 5), 15);
    // 15 - 3 = 12 for the school of the bonus, while school 4 on the next line still needs 15.
    EXPECT_EQ(lowestSavingRoll(warded, 5), 12);
    EXPECT_EQ(lowestSavingRoll(warded, 4), 15);
    // Mode 1 sets the derived entry; no bonus is left over for the next pass.
    CGameSprite& set = Made();
    Carry(set, 346, 2, 1, 5);
    // A second recompute would show a bonus that piles up: the entry must stay 2 and not become 4,
    // so the roll needed is 15 - 2 = 13.
    Recompute(set);
    EXPECT_EQ(set.GetActiveStats().m_nSchoolSaveBonus[5], 2);
    EXPECT_EQ(lowestSavingRoll(set, 5), 13);
}

// The damage percentage of the attacker's bonus block, added in by the recompute, which the
// damage effect reads from its source.
TEST_F(UpperStatisticRows, TheAttackersDamagePercentageRaisesTheDamageDealt) {
    // Each call makes a fresh target, so an earlier hit cannot affect the loss measured. The
    // attacker is known to the effect only by the id given as its source.
    const auto lossFrom = [&](CGameSprite& attacker) {
        CGameSprite& target = Made();
        const int before = target.GetStoredHitPoints();
        CEffectBlock r = Record(12);
        r.m_nParam1 = 10;
        // The last argument is 1 where Carry passes 0, and the loss is read right after the call
        // without a recompute in between.
        target.AddEffect(CActiveEffect::Create(r, attacker.m_pos, attacker.m_id, target.m_pos, -1),
                         CGameSprite::kTimedEffects, 0, 1);
        return before - target.GetStoredHitPoints();
    };
    CGameSprite& plain = Made();
    CGameSprite& banded = Made();
    Carry(banded, 332, 50, 0, 0);
    EXPECT_EQ(banded.GetActiveStats().m_nBonusCounters[0], 50);
    EXPECT_EQ(lossFrom(plain), 10);
    // 10 points and 50 percent of them make 15.
    EXPECT_EQ(lossFrom(banded), 15);
    // A kind past 10 is no entry.
    CGameSprite& beyond = Made();
    Carry(beyond, 332, 50, 11, 0);
    EXPECT_EQ(lossFrom(beyond), 10);
}

}  // namespace
}  // namespace upper_statistic_modifiers
}  // namespace test
