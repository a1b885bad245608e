/*
 * Tests that effect records, bodies and files turn into the right effect objects, that those
 * objects act correctly on a creature, and that they come back as the same bytes. Most tests build
 * a record, pass it through Make to get an object whose class depends on the opcode, and then
 * check its body, apply it directly or run it through an effect list. The modifier tests repeat
 * the recompute pass around that list, because a permanent change goes to the stored statistics
 * and a temporary one to the derived or bonus block. The tool tests compare the engine's layout
 * with a Python script, so that a mistake shared by the engine's reader and writer still shows.
 * Engine mode and game time are shared state, so tests that depend on them set them before
 * processing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "core/app/engine_mode.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "effects/effect_classes.h"
#include "effects/opcodes/effect_ability_modifiers.h"
#include "effects/opcodes/effect_life_transfer.h"
#include "effects/effect_list.h"
#include "effects/effect_rules.h"
#include "effects/effects_fixture.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "support/tool_run.h"
#include "ui/script_calls/message_script_calls.h"
#include "ui/script_calls/world_script_calls.h"
#include "writers/effect_writer.h"
#include "support/test_paths.h"

namespace test {
namespace {

using Ptr = std::unique_ptr<CActiveEffect>;

class EffectObject : public EffectsTest {};

TEST_F(EffectObject, AResetBodyHoldsTheResetValuesAtTheirOffsets) {
    CEffectBody body;
    // The fill pattern makes a field that Reset misses show up as 0x5A bytes instead of passing by
    // luck as zero.
    std::memset(&body, 0x5A, sizeof body);
    body.Reset();
    CByteWriter writer;
    body.Write(writer);
    const std::vector<uint8_t>& bytes = writer.Data();
    ASSERT_EQ(bytes.size(), CEffectBody::kSize);
    // Puts the value together byte by byte in little-endian order, so the check does not depend on
    // the alignment or byte order of the host.
    auto i32 = [&](size_t at) {
        return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                       uint32_t(bytes[at + 3]) << 24);
    };
    for (size_t at : {0x78u, 0x7Cu, 0x80u, 0x84u, 0x9Cu}) EXPECT_EQ(i32(at), -1) << at;
    EXPECT_EQ(bytes[0x24] | bytes[0x25] << 8, 100);
    EXPECT_EQ(i32(0xC4), 1);
    // Everything else, the signature slot included, is zero.
    for (size_t at = 0; at < bytes.size(); ++at) {
        // The two ranges cover the -1 fields checked above: four adjacent 32-bit values from 0x78
        // and one at 0x9C. For the 100 and the 1 only the low byte is skipped, so their upper
        // bytes must still be zero.
        const bool minusOne = (at >= 0x78 && at < 0x88) || (at >= 0x9C && at < 0xA0);
        if (minusOne || at == 0x24 || at == 0xC4) continue;
        EXPECT_EQ(bytes[at], 0) << at;
    }
}

TEST_F(EffectObject, TheValuesConstructorNarrowsAsARecordWould) {
    // Most arguments are deliberately too wide. Opcode 0x1000C keeps its low 16 bits and becomes
    // 12, target type 0x102 becomes 2 and power 0x1FF becomes 0xFF. The timing word 0x0301 splits
    // into timing 1 and resistance flags 3.
    const CActiveEffect e(0x1000C, 7, 8, 0x0301, 40, CPosition{3, 4}, 99, 0x102, 300, 5, 0x1FF,
                          CResourceName("SPWI1"), 2, 6, 1, -2, 9);
    const CEffectBody& b = e.m_body;
    EXPECT_EQ(b.m_nOpcode, 12);
    EXPECT_EQ(b.m_nTiming, 1);
    EXPECT_EQ(b.m_nResistanceFlags, 3);
    EXPECT_EQ(b.m_nTargetType, 2);
    EXPECT_EQ(b.m_nPower, 0xFF);
    // Probabilities keep their 16 bits.
    EXPECT_EQ(b.m_nProbability1, 300);
    EXPECT_EQ(b.m_nProbability2, 5);
    EXPECT_EQ(b.m_nDiceCount, 2);
    EXPECT_EQ(b.m_nDiceSides, 6);
    EXPECT_EQ(b.m_nSourceX, 3);
    EXPECT_EQ(e.m_nSourceId, 99);
    EXPECT_EQ(e.m_nInitialDuration, 40);
    EXPECT_EQ(e.m_nOriginTargetId, -1);
    EXPECT_EQ(b.m_nFirstApply, 1);
    // Only the bits 0x0300 of the timing word are resistance flags. 0x0402 has neither of them
    // set, so the word stays whole as the timing and the flags are 0.
    const CActiveEffect kept(3, 0, 0, 0x0402, 0, CPosition{0, 0}, -1, 0, 100, 0, 0, CResourceName(), 0, 0, 0, 0, 0);
    EXPECT_EQ(kept.m_body.m_nTiming, 0x0402);
    EXPECT_EQ(kept.m_body.m_nResistanceFlags, 0);
}

TEST_F(EffectObject, OpcodesSharingAClassBuildOneClassAndTheIndexNamesEveryOne) {
    const std::vector<std::vector<int>> shared = {{5, 241}, {16, 317}, {113, 118, 121, 313, 338, 360},
                                                  {122, 255}, {125, 142, 149, 150, 319}, {126, 176},
                                                  {127, 331}, {175, 185}, {318, 324}, {322, 364},
                                                  {370, 371, 372, 373}};
    // The first opcode of a group is the reference: the others must give the same dynamic type and
    // the same name from the index, so the factory and the name table cannot drift apart.
    for (const auto& group : shared) {
        Ptr first(Make(Record(uint16_t(group[0]))));
        for (int opcode : group) {
            Ptr e(Make(Record(uint16_t(opcode))));
            EXPECT_EQ(ClassOf(*e), ClassOf(*first)) << opcode;
            EXPECT_STREQ(EffectOpcodeClassName(opcode), EffectOpcodeClassName(group[0]));
        }
    }
    EXPECT_STREQ(EffectOpcodeClassName(0), "CEffectArmorClass");
    EXPECT_STREQ(EffectOpcodeClassName(359), "CEffectUnimplemented");
    EXPECT_STREQ(EffectOpcodeClassName(400), "CEffectUnimplemented");
    EXPECT_STREQ(EffectOpcodeClassName(383), "CEffectLifeTransfer");
    Ptr a(Make(Record(0)));
    Ptr b(Make(Record(1)));
    EXPECT_NE(ClassOf(*a), ClassOf(*b));
}

TEST_F(EffectObject, HaltListAnswersZeroAndNoChangeOneWithoutChangingTheCreature) {
    CGameSprite* creature = NewCreature();
    // The return value steers the list: 0 asks it to halt, 1 lets it go on. Neither group marks
    // the effect done, even with the permanent timing 1 used here.
    for (int opcode : {322, 364}) {
        Ptr e(Make(Record(uint16_t(opcode), 1)));
        EXPECT_EQ(e->ApplyEffect(creature), 0) << opcode;
        EXPECT_EQ(e->m_bDone, 0);
    }
    for (int opcode : {113, 118, 121, 313, 338, 360}) {
        Ptr e(Make(Record(uint16_t(opcode), 1)));
        EXPECT_EQ(e->ApplyEffect(creature), 1) << opcode;
        EXPECT_EQ(e->m_bDone, 0);
    }
}

bool In(std::initializer_list<int> list, int opcode) { return std::find(list.begin(), list.end(), opcode) != list.end(); }

TEST_F(EffectObject, EveryOpcodeReadsAndWritesDiceOrLevelsByItsClass) {
    // Written from the class table apart from the engine's own traits.
    const auto readsDice = {12, 17, 18, 331, 333, 348, 349, 350, 351, 370, 371, 372, 373, 383};
    // These opcodes answer true to UsesDice although their records are read as a level range, so
    // reading and UsesDice have to be checked apart.
    const auto writesDiceOnly = {22, 269, 353, 354, 357, 369, 374, 375};
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        g_nEngineMode = mode;
        // Starts empty for each mode, so the class count below holds for one mode at a time.
        std::set<std::type_index> classes;
        for (int opcode = 0; opcode < CActiveEffect::kOpcodeCount; ++opcode) {
            SCOPED_TRACE(opcode);
            CEffectBlock r = Record(uint16_t(opcode));
            r.m_nDiceCount = 3;
            r.m_nDiceSides = 6;
            Ptr e(Make(r));
            classes.insert(ClassOf(*e));
            // Opcode 6 is the one opcode here whose reading depends on the engine mode: its record
            // holds dice in mode 3 and levels in mode 1.
            const bool dice = In(readsDice, opcode) || (opcode == 6 && mode == 3);
            EXPECT_EQ(e->m_body.m_nDiceCount, dice ? 3 : 0);
            EXPECT_EQ(e->m_body.m_nDiceSides, dice ? 6 : 0);
            // The same two record fields land in one pair or the other, and the unused pair stays
            // 0. With 3 and 6 in the record, a dice class gets count 3 and sides 6, another class
            // gets maximum level 3 and minimum level 6.
            EXPECT_EQ(e->m_body.m_nMaxLevel, dice ? 0 : 3);
            EXPECT_EQ(e->m_body.m_nMinLevel, dice ? 0 : 6);
            EXPECT_EQ(e->UsesDice(), dice || In(writesDiceOnly, opcode));
        }
        // 352 classes of one opcode each, 11 shared ones and the unimplemented class.
        EXPECT_EQ(classes.size(), 364u);
    }
}

TEST_F(EffectObject, SameParametersComparesTheDuplicateFieldsOnly) {
    CEffectBlock r = Record(21, 1, 5);
    r.m_nParam1 = 2;
    r.m_nParam2 = 1;
    const Ptr base(CActiveEffect::Create(r, CPosition{10, 20}, 7, kNone, -1));
    // Each case changes one field of a fresh copy and says whether the two effects still count as
    // duplicates. The lambdas capture nothing, which is what lets them convert to plain function
    // pointers.
    struct SCase {
        const char* what;
        void (*change)(CActiveEffect&);
        bool same;
    };
    const SCase cases[] = {
        {"school", [](CActiveEffect& e) { e.m_body.m_nSchool = 4; }, true},
        {"resource", [](CActiveEffect& e) { e.m_body.m_resource = CResourceName("OTHER"); }, true},
        {"special", [](CActiveEffect& e) { e.m_body.m_nSpecial = 9; }, true},
        {"source id", [](CActiveEffect& e) { e.m_nSourceId = 8; }, false},
        {"source y", [](CActiveEffect& e) { e.m_body.m_nSourceY = 21; }, false},
        {"first parameter", [](CActiveEffect& e) { e.m_body.m_nParam1 = 3; }, false},
        {"duration", [](CActiveEffect& e) { e.m_body.m_nDuration = 6; }, false},
        {"second probability", [](CActiveEffect& e) { e.m_body.m_nProbability2 = 1; }, false},
        {"power", [](CActiveEffect& e) { e.m_body.m_nPower = 1; }, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new copy per case keeps one change from leaking into the next. The check before the
        // change proves that the copy starts out equal, so a later difference comes from that
        // field alone.
        Ptr other(base->Copy());
        ASSERT_TRUE(other->SameParameters(*base));
        c.change(*other);
        EXPECT_EQ(other->SameParameters(*base), c.same);
        // Asked the other way round as well, since the comparison must be symmetric.
        EXPECT_EQ(base->SameParameters(*other), c.same);
    }
}

TEST_F(EffectObject, AnOpcodeWithoutItsWorkShowsOneLineThenIsGoneAndKeepsItsBodyUntilThen) {
    g_nEngineMode = 1;
    Game().m_bGameInProgress = 1;
    CGameSprite* creature = NewCreature();
    CMessageRouter& router = m_app->GetMessageRouter();
    struct SCase {
        int opcode;
        bool fromBody;
    };
    // 55's class has not got its work yet; 359 and 400 have no class at all.
    // A body's opcode past 16 bits is no opcode of the table, whatever its low bits.
    for (const SCase c : {SCase{359, false}, SCase{400, false}, SCase{55, true}, SCase{400, true}, SCase{0x10005, true},
                          SCase{-5, true}}) {
        SCOPED_TRACE(c.opcode);
        CEffectBody body;
        body.m_nOpcode = c.opcode;
        body.m_nTiming = 1;
        body.m_nParam1 = c.fromBody ? 5 : 0;
        body.m_nParam2 = 6;
        body.m_nSchool = 3;
        body.m_sourceResource = CResourceName("LONGNAME");
        CActiveEffect* e = nullptr;
        if (c.fromBody) {
            e = CActiveEffect::CreateFromBody(body);
            // An effect made from a body must hold exactly that body's bytes, even when its opcode
            // has no class. The lambda is called on the spot to serialize the expected side.
            EXPECT_EQ(BodyBytes(*e), [&] {
                CByteWriter w;
                body.Write(w);
                return w.Take();
            }());
        } else {
            CEffectBlock r = Record(uint16_t(c.opcode), 1);
            r.m_nParam2 = 6;
            e = Make(r);
            e->m_body.m_sourceResource = body.m_sourceResource;
            // On the record path the first parameter ends up holding the opcode, whereas the body
            // path above leaves its 5 alone.
            EXPECT_EQ(e->m_body.m_nParam1, c.opcode);
        }
        EXPECT_EQ(ClassOf(*e) == typeid(CEffectUnimplemented), c.opcode != 55);
        CEffectList list;
        list.AddTail(e);
        // Clears the text of the previous case, so that the search below sees only what this
        // effect shows.
        UISetScriptText("worldMessageBoxText", "");
        EXPECT_TRUE(list.ProcessEffects(creature));
        EXPECT_EQ(list.GetCount(), 0u);
        // The text is read only after the router has handled its messages, since the line is shown
        // through a message.
        router.ProcessMessages();
        std::string shown;
        UIGetScriptText("worldMessageBoxText", shown);
        const std::string line = "Effect: " + std::to_string(c.opcode) + " unimplemented in LONGNAME";
        EXPECT_NE(shown.find(line), std::string::npos) << shown;
        // The first and the last match being the same position proves that the line was shown
        // exactly once.
        EXPECT_EQ(shown.find(line), shown.rfind(line)) << shown;
    }
}

TEST_F(EffectObject, ExpiryArithmeticWrapsForDurationsFromOutside) {
    CGameSprite* creature = NewCreature();
    SetTime(1000);
    for (uint16_t timing : {uint16_t(10), uint16_t(0), uint16_t(3), uint16_t(4), uint16_t(5)}) {
        // The duration lies just below the signed 32-bit limit, so adding the clock's 1000 no
        // longer fits. The sum has to be formed on unsigned values, because signed overflow is
        // undefined behaviour in C++.
        Ptr e(Make(Record(113, timing, 0x7FFFFFF0)));
        e->m_body.m_nSpecial = 0x7FFFFFF0;
        EXPECT_EQ(e->Process(creature), 1) << timing;
    }
    // An expiry past 2^31 lies ahead on the unsigned clock: the effect stays.
    CEffectList list;
    for (uint16_t timing : {uint16_t(10), uint16_t(0)}) list.AddTail(Make(Record(113, timing, 0x7FFFFFF0)));
    list.ProcessEffects(creature);
    const auto effects = list.GetEffects();
    // Timing 10 counts in clock ticks, so the expiry is 1000 + 0x7FFFFFF0 = 0x800003D8. That is
    // negative as a signed number, hence the unsigned comparison.
    EXPECT_EQ(uint32_t(effects[0]->m_body.m_nDuration), 1000u + 0x7FFFFFF0u);
    // Timing 0 counts in units of 15 ticks. 0x8888888 is the largest count whose product with 15
    // still fits a signed 32-bit value (0x7FFFFFF8), and a longer duration is held to it before
    // multiplying.
    EXPECT_EQ(uint32_t(effects[1]->m_body.m_nDuration), 1000u + 0x8888888u * 15u);
    // One tick later both must still be there. A signed comparison would take the large expiries
    // for times long past and drop the effects.
    SetTime(1001);
    list.ProcessEffects(creature);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_FALSE(list.MakeDurationsAbsolute());
}

// Statistic 41 is held to 0..25: a writer of it by the common rule.
class CStatistic41Writer : public CActiveEffect {
public:
    // Exposes only the four values the modifier rule depends on. Timing comes before duration
    // here, and both are plain integers, so the compiler will not notice if they are swapped.
    CStatistic41Writer(int32_t amount, int32_t mode, int32_t timing, int32_t duration)
        : CActiveEffect(10, amount, mode, timing, duration, CPosition{-1, -1}, -1, 0, 100, 0, 0, CResourceName(),
                        0, 0, 0, 0, 0) {}
    int ApplyEffect(CGameSprite* target) override { return EffectApplyModifier(*this, *target, 41, 0, 25); }
};

// Owns a creature and a list and runs the recompute pass over them. Each test starts with
// statistic 41 stored as 24, one below its upper limit, so that adding 2 shows the clamp.
class ModifierRule : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        m_creature = NewCreature();
        ASSERT_TRUE(m_creature->SetStoredStat(41, 24));
        Recompute();
    }
    // The recompute pass: rebuild, clear the bonus block, run the list, add the bonuses, again
    // while an effect asks for it.
    void Recompute() {
        // The body must run at least once, as the rerun flag is only known after the list has been
        // processed. A permanent effect writes the stored record after the derived block was
        // loaded from it, so a second pass is needed to show the new value. Without the clear,
        // each pass would add to the bonuses left by the one before.
        do {
            m_creature->LoadDerivedStats(false);
            m_creature->m_bonusStats->Clear();
            m_list.ProcessEffects(m_creature);
            m_creature->m_derivedStats->AddBonuses(*m_creature->m_bonusStats);
        } while (m_list.m_bRerun);
    }
    int32_t Stored() const {
        int32_t v = 0;
        EXPECT_TRUE(m_creature->GetStoredStat(41, v));
        return v;
    }

    CGameSprite* m_creature = nullptr;
    CEffectList m_list;
};

TEST_F(ModifierRule, APermanentAddIsStoredClampedAndTheRerunPassShowsIt) {
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(41), 24);
    // Applied without a list, so the test owns the effect and can read its flags before deleting
    // it. In the second half the list removes the finished effect itself.
    auto* e = new CStatistic41Writer(2, 0, 1, 0);
    e->ApplyEffect(m_creature);
    EXPECT_EQ(Stored(), 25);
    EXPECT_EQ(e->m_bRerun, 1);
    EXPECT_EQ(e->m_bDone, 1);
    delete e;
    // Back to 24, because the direct call has already raised the stored value to 25 and would hide
    // whether the list did its work.
    m_creature->SetStoredStat(41, 24);
    m_list.AddTail(new CStatistic41Writer(2, 0, 1, 0));
    Recompute();
    EXPECT_EQ(m_list.GetCount(), 0u);
    EXPECT_EQ(Stored(), 25);
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(41), 25);
}

TEST_F(ModifierRule, ATemporaryAddGoesIntoTheBonusBlockUntilItExpires) {
    SetTime(1000);
    // Three units of 15 ticks make 45, so an effect started at 1000 expires at 1045: it is still
    // listed at 1044 and gone at 1045.
    m_list.AddTail(new CStatistic41Writer(2, 0, 0, 3));
    Recompute();
    EXPECT_EQ(Stored(), 24);
    EXPECT_EQ(m_creature->m_bonusStats->GetStat(41), 2);
    // The bonus block keeps the full 2. The limit applies when the bonuses are added: 24 + 2 = 26
    // is held to 25.
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(41), 25);
    SetTime(1044);
    Recompute();
    EXPECT_EQ(m_list.GetCount(), 1u);
    SetTime(1045);
    Recompute();
    EXPECT_EQ(m_list.GetCount(), 0u);
    EXPECT_EQ(m_creature->m_derivedStats->GetStat(41), 24);
}

TEST_F(ModifierRule, ModesByTiming) {
    struct Case {
        int32_t amount, mode, timing, stored, derived, bonus;
        bool done;
    };
    // Mode 1 sets the value and mode 2 takes a percentage of the stored one, so 50 gives 12 from
    // 24. Mode 0 adds, and with a temporary timing goes through the bonus block: 24 - 23 = 1.
    const Case cases[] = {
        {30, 1, 1, 25, 25, 0, true},   // permanent set, clamped
        {-5, 1, 1, 0, 0, 0, true},
        {50, 2, 1, 12, 12, 0, true},   // permanent half of 24
        {10, 1, 0, 24, 10, 0, false},  // temporary set into the derived block
        {50, 2, 0, 24, 12, 0, false},  // temporary percentage of the stored value
        {-23, 0, 0, 24, 1, -23, false},  // the bonus is not clamped
        {5, 3, 1, 24, 24, 0, false},   // other modes change nothing
        {5, 3, 0, 24, 24, 0, false},
    };
    for (const Case& c : cases) {
        // Each case resets all three places by hand, as these effects are applied without the list
        // and its recompute loop.
        m_creature->SetStoredStat(41, 24);
        m_creature->LoadDerivedStats(false);
        m_creature->m_bonusStats->Clear();
        CStatistic41Writer e(c.amount, c.mode, c.timing, 10);
        EXPECT_EQ(e.ApplyEffect(m_creature), 1);
        EXPECT_EQ(Stored(), c.stored) << c.amount << " " << c.mode;
        EXPECT_EQ(m_creature->m_bonusStats->GetStat(41), c.bonus) << c.amount << " " << c.mode;
        m_creature->m_derivedStats->AddBonuses(*m_creature->m_bonusStats);
        // A permanent effect changed the stored record after the derived block was loaded, so the
        // block is loaded again, standing in for the rerun pass.
        if (c.timing == 1) m_creature->LoadDerivedStats(false);
        EXPECT_EQ(m_creature->m_derivedStats->GetStat(41), c.derived) << c.amount << " " << c.mode;
        EXPECT_EQ(e.m_bDone != 0, c.done);
        // In these cases rerun goes with done: only a permanent change that was really made asks
        // for another pass. Mode 3 changes nothing and sets neither flag, even with timing 1.
        EXPECT_EQ(e.m_bRerun != 0, c.done);
    }
}

TEST_F(ModifierRule, StatisticsByIdOutsideTheTableAreRefused) {
    CCreatureStats& s = *m_creature->m_derivedStats;
    // Ids outside the table must give false and must not write, since an id selects a place in the
    // statistics block. The calls below also show that SetStat and SetStoredStat apply no 0 to 25
    // limit; that belongs to the modifier rule.
    EXPECT_FALSE(s.SetStat(0, 1));
    EXPECT_FALSE(s.SetStat(203, 1));
    EXPECT_FALSE(s.AddStat(146, 1));
    int32_t v = 0;
    EXPECT_FALSE(m_creature->GetStoredStat(0, v));
    // 16-bit fields wrap.
    ASSERT_TRUE(s.SetStat(41, 0x7FFF));
    ASSERT_TRUE(s.AddStat(41, 1));
    EXPECT_EQ(s.GetStat(41), -0x8000);
    // The stored record holds statistic 41 in a byte.
    ASSERT_TRUE(m_creature->SetStoredStat(41, 0x1FF));
    EXPECT_EQ(Stored(), 0xFF);
}

TEST_F(EffectObject, FirstApplyDiceAndStateFlagHelpers) {
    CGameSprite* creature = NewCreature();
    Ptr e(Make(Record(12)));
    // The first call answers true and uses up the first application, so a second call on the same
    // effect answers false.
    EXPECT_TRUE(EffectTakeFirstApply(*e));
    EXPECT_FALSE(EffectTakeFirstApply(*e));
    e->m_body.m_nDiceCount = 3;
    // One-sided dice make the roll predictable: three of them give 3. Zero sides must give 0
    // without a division by zero.
    e->m_body.m_nDiceSides = 1;
    EXPECT_EQ(EffectRollDice(*e), 3);
    e->m_body.m_nDiceSides = 0;
    EXPECT_EQ(EffectRollDice(*e), 0);
    e->m_body.m_nDiceCount = 4;
    e->m_body.m_nDiceSides = 6;
    // The rolls are random, so only the bounds are checked: four six-sided dice lie between 4 and
    // 24.
    for (int i = 0; i < 50; ++i) {
        const int32_t roll = EffectRollDice(*e);
        EXPECT_GE(roll, 4);
        EXPECT_LE(roll, 24);
    }
    Ptr temporary(Make(Record(113, 0)));
    // With timing 0 only the derived flags change and the effect stays active. With timing 1 the
    // stored flags change and the effect is done.
    EffectChangeStateFlags(*temporary, *creature, 0x20, true);
    EXPECT_EQ(creature->m_derivedStats->m_dwStateFlags & 0x20, 0x20u);
    EXPECT_EQ(creature->GetStoredStateFlags() & 0x20, 0u);
    EXPECT_EQ(temporary->m_bDone, 0);
    Ptr permanent(Make(Record(113, 1)));
    EffectChangeStateFlags(*permanent, *creature, 0x20, true);
    EXPECT_EQ(creature->GetStoredStateFlags() & 0x20, 0x20u);
    EXPECT_EQ(permanent->m_bDone, 1);
    EffectChangeStateFlags(*permanent, *creature, 0x20, false);
    EXPECT_EQ(creature->GetStoredStateFlags() & 0x20, 0u);
    // The temporary effect set this derived flag earlier, so finding it clear proves that a
    // permanent change reaches the derived block as well as the stored one.
    EXPECT_EQ(creature->m_derivedStats->m_dwStateFlags & 0x20, 0u);
}

// Records and files laid out by an independent script.
class EffectTool : public EffectsTest {
protected:
    // Builds a shell command line. The arguments are inserted as they stand, so callers have to
    // quote the paths in them.
    std::string Tool(const std::string& args) {
        return "python3 " + Quote(test::SourceDir() + "/tests/effects/effect_tool.py") + " " + args;
    }
    // Reads the file to its end in binary mode. A file that cannot be opened gives an empty
    // vector, not an error, so callers notice it through the size or a failed read.
    std::vector<uint8_t> ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The stream is closed when the function returns, so the bytes are on file before an outside
    // command compares them.
    void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    CEffectBlock ToolRecord(int opcode, int timing, int dice, int sides) {
        const std::string path = m_install.path() + "/record.bin";
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns a record. After a failure the function carries on and returns
        // whatever was read.
        EXPECT_TRUE(test::Run(Tool("record " + Quote(path) + " " + std::to_string(opcode) + " " +
                                   std::to_string(timing) + " " + std::to_string(dice) + " " + std::to_string(sides))));
        const std::vector<uint8_t> bytes = ReadFile(path);
        CByteReader reader(bytes, "record.bin");
        CEffectBlock record;
        EXPECT_TRUE(record.Read(reader));
        return record;
    }
};

TEST_F(EffectTool, RecordsGiveTheTimingWordResistanceFlagsAndDiceOrLevels) {
    struct Case {
        int opcode, timing;
        int32_t wantTiming, wantResistance, dice, sides, maxLevel, minLevel;
    };
    const Case cases[] = {
        {12, 0x0301, 1, 3, 3, 6, 0, 0},
        {12, 0x0402, 0x0402, 0, 3, 6, 0, 0},
        {13, 0x0000, 0, 0, 0, 0, 3, 6},
        {22, 0x0200, 0, 2, 0, 0, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        Ptr e(Make(ToolRecord(c.opcode, c.timing, 3, 6)));
        const CEffectBody& b = e->m_body;
        EXPECT_EQ(b.m_nTiming, c.wantTiming);
        EXPECT_EQ(b.m_nResistanceFlags, c.wantResistance);
        EXPECT_EQ(b.m_nDiceCount, c.dice);
        EXPECT_EQ(b.m_nDiceSides, c.sides);
        EXPECT_EQ(b.m_nMaxLevel, c.maxLevel);
        EXPECT_EQ(b.m_nMinLevel, c.minLevel);
        // The four bytes all differ, so a duration read in the wrong byte order or from a shifted
        // offset cannot match.
        EXPECT_EQ(b.m_nDuration, 0x01020304);
        EXPECT_EQ(e->m_nInitialDuration, 0x01020304);
        EXPECT_EQ(b.m_nProbability1, 90);
        EXPECT_EQ(b.m_nProbability2, 10);
        EXPECT_EQ(b.m_nTargetType, 2);
        EXPECT_EQ(b.m_nPower, 3);
        EXPECT_EQ(b.m_resource, CResourceName("RECRES"));
        EXPECT_EQ(b.m_nSpecial, 7);
        // Written back, the timing word comes out whole.
        EXPECT_EQ(e->MakeEffectRecord().m_nTiming, c.timing);
    }
}

TEST_F(EffectTool, RecordsComeBackByteIdenticalFromTheirEffects) {
    struct Case {
        int opcode, timing;
    };
    // Dice, and a level range, each with the resistance bits and a high timing bit.
    for (const Case& c : {Case{12, 0x0301}, Case{13, 0x0402}, Case{17, 0x0200}, Case{21, 0x0109}}) {
        SCOPED_TRACE(c.opcode);
        const std::string in = m_install.path() + "/in.bin";
        const std::string out = m_install.path() + "/out.bin";
        ASSERT_TRUE(test::Run(Tool("record " + Quote(in) + " " + std::to_string(c.opcode) + " " +
                                   std::to_string(c.timing) + " 3 6")));
        const std::vector<uint8_t> bytes = ReadFile(in);
        CByteReader reader(bytes, "in.bin");
        CEffectBlock record;
        ASSERT_TRUE(record.Read(reader));
        Ptr e(Make(record));
        CByteWriter writer;
        // The record is rebuilt from the effect object, not copied from the input, so a field lost
        // on the way into the object shows as a differing byte.
        e->MakeEffectRecord().Write(writer);
        WriteFile(out, writer.Data());
        EXPECT_TRUE(test::Run("cmp " + Quote(in) + " " + Quote(out)));
    }
}

TEST_F(EffectTool, EffectFilesComeBackByteIdenticalAndDecodeFieldByField) {
    const std::string path = m_install.path() + "/tool.eff";
    ASSERT_TRUE(test::Run(Tool("eff " + Quote(path))));
    const std::vector<uint8_t> written = ReadFile(path);
    ASSERT_EQ(written.size(), kEffectFileSize);
    CByteReader reader(written, "tool.eff");
    CEffectBody body;
    ASSERT_TRUE(ReadEffectFile(reader, body));
    const std::string back = m_install.path() + "/back.eff";
    WriteFile(back, WriteEffectFile(body));
    EXPECT_TRUE(test::Run("cmp " + Quote(path) + " " + Quote(back)));
    // The script fills the whole variable field: its name ends with the field.
    EXPECT_EQ(body.GetVariableName().size(), CEffectBody::kVariableNameSize);

    // What the engine builds, decoded by the script.
    CEffectBlock r = Record(12, 0x0101, 5);
    r.m_resource = CResourceName("DMGRES");
    r.m_nDiceCount = 2;
    r.m_nDiceSides = 8;
    Ptr e(Make(r));
    e->m_body.m_sourceResource = CResourceName("SPWI9");
    // strncpy fills the rest of the field with zeros, so no old bytes follow the name into the
    // file.
    std::strncpy(e->m_body.m_variableName, "A_NAME", sizeof e->m_body.m_variableName);
    EXPECT_EQ(e->m_body.GetVariableName(), "A_NAME");
    const std::string out = m_install.path() + "/engine.eff";
    WriteFile(out, WriteEffectFile(e->m_body));
    const std::string decoded = test::RunOutput(Tool("decode " + Quote(out)));
    // Each expected text ends with its line break, so that timing=1 does not also match a longer
    // number such as 10. The position values of -1 are the defaults left by an effect made without
    // coordinates.
    for (const char* line : {"signature=\n", "opcode=12\n", "timing=1\n", "duration=5\n", "resistance=1\n",
                             "probability1=100\n", "resource=DMGRES\n", "dice_count=2\n", "dice_sides=8\n",
                             "source_x=-1\n", "target_y=-1\n", "slot=-1\n", "source_resource=SPWI9\n",
                             "variable=A_NAME\n", "first_apply=1\n", "min_level=0\n"})
        EXPECT_NE(decoded.find(line), std::string::npos) << line << decoded;
}

TEST_F(EffectObject, AnEffectFileOfAnotherSignatureOrCutShortIsRefusedWithItsOffset) {
    CEffectBody body;
    body.m_nOpcode = 12;
    const std::vector<uint8_t> whole = WriteEffectFile(body);
    struct SCase {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    std::vector<uint8_t> signature = whole;
    // Byte 4 lies inside the eight-byte header in front of the body. The whole header is compared,
    // so the error names its start, offset 0, and not the changed byte.
    signature[4] = 'X';
    std::vector<uint8_t> longer = whole;
    longer.push_back(7);
    // The offset tells where the failing read began: a header with nothing after it fails at 8,
    // and four bytes cannot hold the header, so that fails at 0. A null error marks the case that
    // must succeed: bytes after a complete body are ignored.
    const SCase cases[] = {
        {"the body cut short", std::vector<uint8_t>(whole.begin(), whole.end() - 1), "byte offset 212"},
        {"the header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 8), "byte offset 8"},
        {"four bytes", std::vector<uint8_t>(whole.begin(), whole.begin() + 4), "byte offset 0"},
        {"another version", signature, "byte offset 0"},
        {"a byte more", longer, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CByteReader reader(c.bytes, "cut.eff");
        CEffectBody read;
        EXPECT_EQ(ReadEffectFile(reader, read), c.error == nullptr);
        if (c.error == nullptr) {
            EXPECT_EQ(read.m_nOpcode, 12);
            continue;
        }
        // The message has to carry the name given to the reader as well as the offset, so that a
        // user can tell which file was refused.
        EXPECT_NE(reader.Error().find("cut.eff"), std::string::npos) << reader.Error();
        EXPECT_NE(reader.Error().find(c.error), std::string::npos) << reader.Error();
    }
}

}  // namespace
}  // namespace test
