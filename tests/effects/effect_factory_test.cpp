/*
 * Checks how effects are built from records, copied, and written back to records. Most tests pass
 * a record through the factory and read the body of the effect that comes out; the copy tests then
 * change that effect and see which changes its copy keeps. Two offsets of a record serve either as
 * dice or as a level range, and much of what is checked here is which reading applies when. The
 * clock and the engine mode are shared state, so a test that depends on one sets it before it
 * builds its effect.
 */
#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "core/app/engine_mode.h"
#include "effects/effect_classes.h"
#include "effects/opcodes/effect_ability_modifiers.h"
#include "effects/opcodes/effect_damage.h"
#include "effects/opcodes/effect_death.h"
#include "effects/opcodes/effect_hit_points.h"
#include "effects/opcodes/effect_life_transfer.h"
#include "effects/opcodes/effect_state_flags.h"
#include "effects/opcodes/effect_state_overlays.h"
#include "effects/opcodes/effect_statistic_modifiers.h"
#include "effects/opcodes/effect_summons.h"
#include "effects/opcodes/effect_travelling_visuals.h"
#include "effects/opcodes/effect_upper_statistic_modifiers.h"
#include "effects/effects_fixture.h"
#include "rules/stat_lists.h"

namespace test {
namespace {

using Factory = EffectsTest;
using Ptr = std::unique_ptr<CActiveEffect>;

// Offsets 28 and 32 hold 3 and 6, so that dice and level ranges show which way they were read.
CEffectBlock DiceRecord(uint16_t opcode, int32_t param2 = 0) {
    CEffectBlock r = EffectsTest::Record(opcode);
    r.m_nDiceCount = 3;
    r.m_nDiceSides = 6;
    r.m_nParam2 = param2;
    return r;
}

// One record answers for both readings: as dice it gives count 3 and sides 6, as levels it gives
// maximum 3 and minimum 6. The pair that was not read must stay 0, so a class that filled both
// would fail as well.
TEST_F(Factory, OpcodesBuildTheirClassesAndReadDiceOrLevelsByClass) {
    struct SCase {
        const char* what;
        uint16_t opcode;
        int mode;
        int32_t param2;
        // A reference can be kept here because type_info objects last for the whole program.
        const std::type_info& type;
        bool dice;
        int32_t special;
    };
    // The rows for 6 differ only in engine mode and those for 218 only in parameter 2, which shows
    // that the reading can depend on more than the class. 331 and 127 share a class and are told
    // apart by the special field, 1 against 0.
    const SCase cases[] = {
        {"331 is the class of 127 with dice", 331, 3, 0, typeid(CEffectSummonFromTable), true, 1},
        {"127 reads a level range", 127, 3, 0, typeid(CEffectSummonFromTable), false, 0},
        {"128 has its own class", 128, 3, 0, typeid(CEffectSetFlag80000000), false, 0},
        {"332 has its own class", 332, 3, 0, typeid(CEffectDamagePercentByKind), false, 0},
        {"370", 370, 3, 0, typeid(CEffectTravelVisualEx), true, 0},
        {"373 shares the class of 370", 373, 3, 0, typeid(CEffectTravelVisualEx), true, 0},
        {"6 in engine mode 3", 6, 3, 0, typeid(CEffectStatistic42), true, 0},
        {"6 in engine mode 1", 6, 1, 0, typeid(CEffectStatistic42), false, 0},
        {"218 with parameter 2", 218, 3, 1, typeid(CEffectStoneSkin), true, 0},
        {"218 without", 218, 3, 0, typeid(CEffectStoneSkin), false, 0},
        {"12 always dice", 12, 3, 0, typeid(CEffectDamage), true, 0},
        {"13 never", 13, 3, 0, typeid(CEffectDeath), false, 0},
        {"22 reads levels though it writes dice", 22, 3, 0, typeid(CEffectStatistic32), false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The mode has to be set before the effect is made, since the factory picks the reading at
        // that moment. For opcode 6, mode 3 gives dice and mode 1 gives levels.
        g_nEngineMode = c.mode;
        Ptr e(Make(DiceRecord(c.opcode, c.param2)));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(ClassOf(*e), c.type);
        // The opcode must survive even where two opcodes share a class, because the class alone
        // could not give it back.
        EXPECT_EQ(e->m_body.m_nOpcode, c.opcode);
        EXPECT_EQ(e->m_body.m_nDiceCount, c.dice ? 3 : 0);
        EXPECT_EQ(e->m_body.m_nDiceSides, c.dice ? 6 : 0);
        EXPECT_EQ(e->m_body.m_nMaxLevel, c.dice ? 0 : 3);
        EXPECT_EQ(e->m_body.m_nMinLevel, c.dice ? 0 : 6);
        EXPECT_EQ(e->m_body.m_nSpecial, c.special);
    }
    // If these two were one type, the rows for 128 and 332 would pass without telling their
    // classes apart.
    EXPECT_NE(typeid(CEffectSetFlag80000000), typeid(CEffectDamagePercentByKind));
}

// The 77 put into parameter 1 must be overwritten by the opcode. 65535 is the largest value a
// 16-bit opcode can hold and has to come back as itself, not as -1.
TEST_F(Factory, OpcodesWithoutAClassBuildTheUnimplementedOneHoldingTheOpcode) {
    for (uint16_t opcode : {359, 384, 400, 65535}) {
        SCOPED_TRACE(opcode);
        CEffectBlock r = Record(opcode);
        r.m_nParam1 = 77;
        Ptr e(Make(r));
        EXPECT_EQ(ClassOf(*e), typeid(CEffectUnimplemented));
        EXPECT_EQ(e->m_body.m_nParam1, opcode);
        EXPECT_EQ(e->m_body.m_nOpcode, opcode);
        // It shows its line once and is gone on its first processing.
        EXPECT_EQ(e->Process(nullptr), 1);
        EXPECT_EQ(e->m_bDone, 1);
    }
}

// The factory writes to the record it is given, so a caller that keeps its record sees the change.
// Only -1 is replaced: the same record with 8 gives an effect with 8.
TEST_F(Factory, TheMinusOneAtOffset32BecomesZeroInTheCallersRecord) {
    CEffectBlock r = Record(12);
    r.m_nDiceSides = -1;
    Ptr first(CActiveEffect::Create(r, kNone, -1, kNone, -1));
    EXPECT_EQ(r.m_nDiceSides, 0);
    EXPECT_EQ(first->m_body.m_nDiceSides, 0);
    r.m_nDiceSides = 8;
    Ptr second(CActiveEffect::Create(r, kNone, -1, kNone, -1));
    EXPECT_EQ(second->m_body.m_nDiceSides, 8);
}

// 0x0301 splits into flags 3 (bits 8 and 9) and timing 1. In 0x0402 the high bit is bit 10, which
// is not taken out, so the timing stays 0x402 and the flags are 0. 0x0209 gives flags 2 and timing
// 9.
TEST_F(Factory, TheTimingWordGivesItsBits8And9ToTheDispelFlagsAndKeepsTheRest) {
    struct SCase {
        uint16_t word;
        int32_t timing, flags;
    };
    for (const SCase& c : {SCase{0x0301, 1, 3}, SCase{0x0402, 0x402, 0}, SCase{0x0100, 0, 1}, SCase{0x0209, 9, 2}}) {
        SCOPED_TRACE(c.word);
        Ptr e(Make(Record(17, c.word, 5)));
        EXPECT_EQ(e->m_body.m_nTiming, c.timing);
        EXPECT_EQ(e->m_body.m_nResistanceFlags, c.flags);
        // Writing the record puts the flags back into bits 8 and 9, so the whole word must return
        // unchanged.
        EXPECT_EQ(e->MakeEffectRecord().m_nTiming, c.word);
    }
}

// Every coordinate and id is different, so a swapped source and target, or x and y, would show.
TEST_F(Factory, PointsIdsOriginatorAndTheTimeAppliedComeFromTheArgumentsAndTheClock) {
    // The creation time is read from the clock when the effect is made, so the clock is set first.
    SetTime(777);
    CEffectBlock r = Record(0, 0, 12);
    Ptr e(CActiveEffect::Create(r, CPosition{10, 20}, 0x10002, CPosition{30, 40}, 0x30004));
    EXPECT_EQ(e->m_body.m_nSourceX, 10);
    EXPECT_EQ(e->m_body.m_nSourceY, 20);
    EXPECT_EQ(e->m_body.m_nTargetX, 30);
    EXPECT_EQ(e->m_body.m_nTargetY, 40);
    EXPECT_EQ(e->m_nSourceId, 0x10002);
    EXPECT_EQ(e->m_nOriginTargetId, 0x30004);
    EXPECT_EQ(e->m_body.m_nCreationTime, 777);
    EXPECT_EQ(e->m_nInitialDuration, 12);
    EXPECT_EQ(e->m_body.m_nFirstApply, 1);
}

// Runs over the whole opcode range, so a class whose copy falls back to another class is caught by
// its number. 377 answers a copy with null, and the loop must go on there before anything reads
// through the pointer.
TEST_F(Factory, EveryOpcodeCopiesToItsOwnClassButTheOneThatCannot) {
    for (int opcode = 0; opcode < CActiveEffect::kOpcodeCount; ++opcode) {
        SCOPED_TRACE(opcode);
        Ptr e(Make(DiceRecord(uint16_t(opcode), 1)));
        Ptr copy(e->Copy());
        if (opcode == 377) {
            EXPECT_EQ(copy, nullptr);
            continue;
        }
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(ClassOf(*copy), ClassOf(*e));
        EXPECT_EQ(copy->m_body.m_nOpcode, opcode);
    }
}

// Goes through classes whose copies differ from a plain duplicate. The values are changed after
// the effect is built, so that a copy made from defaults can be told from one made from the
// original's present state.
TEST_F(Factory, CopiesFollowTheirClassesExceptions) {
    SetTime(500);
    // 375 keeps only what its record carries: its dice, which it never filled.
    Ptr visual(Make(DiceRecord(375)));
    // The original read the two offsets as levels, so its maximum is 3. Its copy goes through a
    // record that carries the dice, which are 0, and so ends with both levels at 0.
    EXPECT_EQ(visual->m_body.m_nMaxLevel, 3);
    visual->m_body.m_nSchool = 4;
    Ptr visualCopy(visual->Copy());
    EXPECT_EQ(visualCopy->m_body.m_nCreationTime, 0);
    EXPECT_EQ(visualCopy->m_nOriginTargetId, -1);
    EXPECT_EQ(visualCopy->m_body.m_nMaxLevel, 0);
    EXPECT_EQ(visualCopy->m_body.m_nMinLevel, 0);
    EXPECT_EQ(visualCopy->m_body.m_nSchool, 0);

    // 12 equals its original in every body field, and keeps the run-time members.
    CEffectBlock r = DiceRecord(12);
    Ptr damage(CActiveEffect::Create(r, CPosition{1, 2}, 0x50001, CPosition{3, 4}, 0x60002));
    damage->m_body.m_nSchool = 9;
    damage->m_body.m_nCasterLevel = 11;
    damage->m_body.m_sourceResource = CResourceName("SPWI301");
    // The flag is 1 on a new effect. Setting it to 0 lets the byte comparison below catch a copy
    // that starts it afresh.
    damage->m_body.m_nFirstApply = 0;
    damage->m_nMatchParam2 = 1;
    damage->m_nMatchResource = 1;
    Ptr damageCopy(damage->Copy());
    // Comparing all bytes of the body covers fields that no line here names, so a new body field
    // is checked without a change to the test.
    EXPECT_EQ(BodyBytes(*damageCopy), BodyBytes(*damage));
    EXPECT_EQ(damageCopy->m_nSourceId, 0x50001);
    EXPECT_EQ(damageCopy->m_nOriginTargetId, 0x60002);
    EXPECT_EQ(damageCopy->m_nMatchParam2, 1);
    EXPECT_EQ(damageCopy->m_nMatchResource, 1);
    EXPECT_EQ(damageCopy->m_parentResource, CResourceName("SPWI301"));

    // The extra members of 18 and 380.
    auto* bonus = static_cast<CEffectMaxHitPoints*>(Make(Record(18)));
    Ptr bonusOwner(bonus);
    // The copy is expected to hold 1 although the original was set to 0: the member is not taken
    // over from the original.
    bonus->m_nExtraFlags = 0;
    Ptr bonusCopy(bonus->Copy());
    EXPECT_EQ(static_cast<CEffectMaxHitPoints&>(*bonusCopy).m_nExtraFlags, 1);
    auto* boost = static_cast<CEffectHitPointBoost*>(Make(Record(380)));
    Ptr boostOwner(boost);
    EXPECT_EQ(boost->m_nExtraFlags, 0);
    // 0x7 comes back as 3: the two low bits are carried over and bit 2 is dropped.
    boost->m_nExtraFlags = 0x7;
    Ptr boostCopy(boost->Copy());
    EXPECT_EQ(static_cast<CEffectHitPointBoost&>(*boostCopy).m_nExtraFlags, 3);

    // The dice of a copy come from the copied effect: its special field for the class of 127.
    Ptr summon(Make(DiceRecord(331)));
    // The copy has to read dice as its original did. Read as levels, as 127 does with the same
    // class, both dice fields would be 0.
    Ptr summonCopy(summon->Copy());
    EXPECT_EQ(summonCopy->m_body.m_nDiceCount, 3);
    EXPECT_EQ(summonCopy->m_body.m_nDiceSides, 6);

    // 369 copies without its body, with the first-apply flag set again; 358 takes the original's.
    for (uint16_t opcode : {358, 369}) {
        SCOPED_TRACE(opcode);
        Ptr e(Make(Record(opcode)));
        EXPECT_EQ(e->m_body.m_nFirstApply, 1);
        // Cleared on the original, the flag shows where the copy got its value: 0 means it was
        // taken over, 1 means it was set anew.
        e->m_body.m_nFirstApply = 0;
        Ptr copy(e->Copy());
        EXPECT_EQ(copy->m_body.m_nFirstApply, opcode == 358 ? 0 : 1);
    }
}

// Copying 377 gives null. The list has to drop that answer, because code that walks a list reads
// through each entry without expecting null.
TEST_F(Factory, AListCopyLeavesOutTheEffectThatCannotBeCopied) {
    CStatObjectList<CActiveEffect> list;
    list.Add(Make(Record(377)));
    list.Add(Make(Record(12)));
    CStatObjectList<CActiveEffect> copy;
    copy.CopyFrom(list);
    // The count must hold before the head is read below, so a wrong count ends the test here.
    ASSERT_EQ(copy.GetCount(), 1);
    EXPECT_EQ(copy.At(copy.GetHeadPosition())->m_body.m_nOpcode, 12);
    // What looks through the copy meets no empty entry.
    Ptr probe(Make(Record(21)));
    EXPECT_FALSE(EffectListContains(copy, *probe));
}

// Reading and writing choose between dice and levels separately. 12 reads and writes dice, 13 and
// 127 read and write levels, so all three return 3 and 6. 22 reads levels but writes dice, so its
// record comes back with 0 and 0.
TEST_F(Factory, RecordsCarryDiceOrLevelsByUsesDice) {
    struct SCase {
        uint16_t opcode;
        bool dice;
    };
    for (const SCase& c : {SCase{12, true}, SCase{13, false}, SCase{22, true}, SCase{127, false}}) {
        SCOPED_TRACE(c.opcode);
        Ptr e(Make(DiceRecord(c.opcode)));
        // Flags 3 must land in bits 8 and 9 of the timing word, which makes 0x300.
        e->m_body.m_nResistanceFlags = 3;
        const CEffectBlock back = e->MakeEffectRecord();
        EXPECT_EQ(back.m_nTiming & 0x300, 0x300);
        // 22 read a level range but writes its (empty) dice.
        const bool readDice = c.opcode == 12;
        // The two values survive when the pair that was read is also the pair that is written. For
        // 13 both sides are false, they agree, and 3 is expected; for 22 they differ, and 0 is
        // expected.
        EXPECT_EQ(back.m_nDiceCount, c.dice == readDice ? 3 : 0);
        EXPECT_EQ(back.m_nDiceSides, c.dice == readDice ? 6 : 0);
    }
}

}  // namespace
}  // namespace test
