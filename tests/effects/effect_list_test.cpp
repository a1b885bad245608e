/*
 * Exercises the list that holds a creature's effects: the walk that applies them, the removals,
 * searches and changes of them, and their reading and writing as bytes. Most tests fill the list
 * with probe effects that log each application and removal, so the order of events can be compared
 * with an expected log. Some probes change the list from inside the walk, which then relies on the
 * list's current and next positions. A second fixture adds effect files and checks how effects
 * that point to them are loaded and matched.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_classes.h"
#include "effects/opcodes/effect_damage.h"
#include "effects/opcodes/effect_states.h"
#include "effects/opcodes/effect_transformation.h"
#include "effects/effect_file_ref.h"
#include "effects/effect_list.h"
#include "effects/effects_fixture.h"
#include "support/log_capture.h"
#include "support/tool_run.h"
#include "writers/effect_writer.h"
#include "support/test_paths.h"

namespace test {
namespace {

// An effect that records what happens to it and may act on its list while it applies.
class CProbeEffect : public CActiveEffect {
public:
    CProbeEffect(std::vector<std::string>* log, const char* name, int opcode) : m_log(log), m_name(name) {
        // Timing 1 is one for which the duration does not count, so a probe does not run out
        // unless a test changes its timing.
        m_body.m_nOpcode = opcode;
        m_body.m_nTiming = 1;
    }
    int ApplyEffect(CGameSprite*) override {
        m_log->push_back(m_name + " apply");
        // The action may delete this effect: nothing of it is touched afterwards.
        const int answer = m_nAnswer;
        // The function is copied to the stack as well, because deleting the effect destroys its
        // member, which would otherwise be the very function being run.
        const std::function<void(CProbeEffect&)> onApply = m_onApply;
        if (onApply) onApply(*this);
        return answer;
    }
    // Logs only removals that the list announces through this hook; a plain deletion leaves no
    // entry.
    void OnRemove(CGameSprite*) override { m_log->push_back(m_name + " removed"); }

    std::vector<std::string>* m_log;
    std::string m_name;
    std::function<void(CProbeEffect&)> m_onApply;
    // A nonzero answer lets the walk go on, and 0 stops it.
    int m_nAnswer = 1;
};

class EffectList : public EffectsTest {
protected:
    // The list takes the effect over, so the pointer returned is good only until the list removes
    // it.
    CProbeEffect* Add(const char* name, int opcode = 0) {
        auto* e = new CProbeEffect(&m_log, name, opcode);
        m_list.AddTail(e);
        return e;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        // The cast holds only while the list contains nothing but probes; tests that read effects
        // from bytes must not call this.
        for (CActiveEffect* e : m_list.GetEffects()) out.push_back(static_cast<CProbeEffect*>(e)->m_name);
        return out;
    }
    using Strings = std::vector<std::string>;

    CGameSprite m_creature;
    CEffectList m_list;
    std::vector<std::string> m_log;
};

// The dispel spares the position it is given, which is that of the running effect. The others all
// go, a before it and b and c after it, so the walk has no next node. The flag set on the running
// effect must still reach the list.
TEST_F(EffectList, ADispelInsideTheWalkRemovesLaterEffectsAndEndsTheWalkKeepingTheRerunFlag) {
    Add("a");
    CProbeEffect* dispel = Add("dispel");
    dispel->m_onApply = [this](CProbeEffect& self) {
        self.m_bRerun = 1;
        // With both switches off, neither the magical flag nor a roll limits what is removed, so
        // the zeros for roll and level play no part.
        m_list.DispelMagic(&m_creature, m_list.m_posCurrent, false, false, 0, 0);
    };
    Add("b");
    Add("c");
    EXPECT_TRUE(m_list.ProcessEffects(&m_creature));
    EXPECT_EQ(m_log, (Strings{"a apply", "dispel apply", "a removed", "b removed", "c removed"}));
    EXPECT_EQ(Names(), Strings{"dispel"});
    EXPECT_TRUE(m_list.m_bRerun);
    // Both positions must be null after the walk, since a removal outside it would otherwise work
    // with a node that may be gone.
    EXPECT_EQ(m_list.m_posNext, nullptr);
    EXPECT_EQ(m_list.m_posCurrent, nullptr);
}

// The node the walk meant to visit next is itself removed, so the list has to move its next
// position on to "after". If it did not, the walk would step onto a deleted node.
TEST_F(EffectList, ARemovalThatSparesTheRunningEffectLetsTheWalkGoOnAtTheRightNode) {
    CProbeEffect* remover = Add("remover");
    remover->m_onApply = [this](CProbeEffect& self) {
        m_list.RemoveMatching(&m_creature, 7, m_list.m_posCurrent, -1, CResourceName());
        // After the removal the list holds remover, after, last, so entry 1 is where the walk must
        // go on. The reference is used only to print an address on failure.
        EXPECT_EQ(m_list.GetAt(m_list.m_posNext), m_list.GetEffects()[1]) << &self;
    };
    Add("seven", 7);
    Add("after");
    Add("seven again", 7);
    Add("last");
    EXPECT_TRUE(m_list.ProcessEffects(&m_creature));
    EXPECT_EQ(m_log, (Strings{"remover apply", "seven removed", "seven again removed", "after apply", "last apply"}));
    EXPECT_FALSE(m_list.m_bRerun);
}

TEST_F(EffectList, AnEffectTakenOutWhileItRunsIsLeftAloneByTheWalk) {
    // It goes with the others of its opcode, spared by nobody.
    CProbeEffect* self = Add("self", 7);
    // With null as the position to spare, the running effect is removed along with the other one
    // of opcode 7.
    self->m_onApply = [this](CProbeEffect&) { m_list.RemoveMatching(&m_creature, 7, nullptr, -1, CResourceName()); };
    // Set on an effect that is gone before its call returns. The walk may not read the flag from
    // it any more, so the list's own flag stays off.
    self->m_bRerun = 1;
    Add("seven", 7);
    Add("after");
    EXPECT_TRUE(m_list.ProcessEffects(&m_creature));
    EXPECT_EQ(m_log, (Strings{"self apply", "self removed", "seven removed", "after apply"}));
    EXPECT_EQ(Names(), Strings{"after"});
    // Its rerun flag went with it.
    EXPECT_FALSE(m_list.m_bRerun);

    // The whole list emptied from inside the walk ends it.
    m_log.clear();
    // DeleteAll drops the effects without calling their removal hook, so the expected log has no
    // "removed" line, and "last" is never applied.
    Add("emptier")->m_onApply = [this](CProbeEffect&) { m_list.DeleteAll(); };
    Add("last");
    EXPECT_TRUE(m_list.ProcessEffects(&m_creature));
    EXPECT_EQ(m_log, (Strings{"after apply", "emptier apply"}));
    EXPECT_EQ(m_list.GetCount(), 0u);
}

// After the 0 no further effect is applied, yet the walk still clears out those marked done. So
// "done" is removed without having been applied, and "later" stays untouched.
TEST_F(EffectList, AFalseAnswerStopsProcessingButDoneEffectsStillGo) {
    Add("first")->m_nAnswer = 0;
    Add("done")->m_bDone = 1;
    Add("later");
    EXPECT_FALSE(m_list.ProcessEffects(&m_creature));
    EXPECT_EQ(m_log, (Strings{"first apply", "done removed"}));
    EXPECT_EQ(Names(), (Strings{"first", "later"}));
}

// Of the five opcodes only 212, 213 and 233 are applied; 0 and 17 are passed over while the
// creature is not active in its area.
TEST_F(EffectList, ACreatureOutsideAnAreaRunsOnlyItsMazeAndTimeEffects) {
    m_creature.m_bActiveInArea = 0;
    for (int opcode : {0, 212, 213, 233, 17}) Add(std::to_string(opcode).c_str(), opcode);
    m_list.ProcessEffects(&m_creature);
    EXPECT_EQ(m_log, (Strings{"212 apply", "213 apply", "233 apply"}));
}

// A roll must lie above the threshold to remove the effect. At threshold 25 a roll of 25 leaves it
// and 26 removes it. For the import form, (10 - 5 + 10) x 5 = 75, so 75 leaves it and 76 removes
// it. A roll of 100 removes even at threshold 100.
TEST_F(EffectList, DispelThresholdsByCasterAndDispelLevel) {
    struct SCase {
        const char* what;
        bool import;
        int caster, dispel, roll;
        int32_t timing;
        bool removed;
    };
    const SCase cases[] = {
        {"10 against 5: threshold 100", false, 10, 5, 99, 1, false},
        {"a roll of 100 always", false, 10, 5, 100, 1, true},
        {"5 against 10: threshold 25", false, 5, 10, 25, 1, false},
        {"above 25", false, 5, 10, 26, 9, true},
        {"a roll of 0 never", false, 1, 20, 0, 1, false},
        {"import: (L - D + 10) x 5 = 75", true, 10, 5, 76, 1, true},
        {"import: not above", true, 10, 5, 75, 1, false},
        {"import spares timing 9", true, 5, 10, 100, 9, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        m_list.DeleteAll();
        CProbeEffect* e = Add("e");
        e->m_body.m_nCasterLevel = c.caster;
        e->m_body.m_nTiming = c.timing;
        // The import rows go through Dispel and the others through DispelMagic. Timing 9 shows the
        // difference: DispelMagic removes it with a roll of 26, Dispel keeps it even at 100.
        if (c.import)
            m_list.Dispel(&m_creature, nullptr, false, true, c.roll, c.dispel);
        else
            m_list.DispelMagic(&m_creature, nullptr, false, true, c.roll, c.dispel);
        EXPECT_EQ(m_list.GetCount(), c.removed ? 0u : 1u);
    }
    // The magical-only flag looks at bit 0 of the dispel flags alone.
    m_list.DeleteAll();
    Add("plain");
    Add("magical")->m_body.m_nResistanceFlags = 1;
    // The level check is off here, so only the magical flag decides and the roll of 0 does not
    // save the effect.
    m_list.DispelMagic(&m_creature, nullptr, true, false, 0, 0);
    EXPECT_EQ(Names(), Strings{"plain"});
}

// The limit is 6, so the spell of power 7 is left out and power 5 is the strongest that remains.
// Both effects from SPSTRONG go, even the one with timing 9, because they share their source.
TEST_F(EffectList, TheStrongestSpellOfASchoolGoesWithAllItsEffects) {
    auto spell = [this](const char* name, int power, const char* resource, int32_t timing, int opcode = 0) {
        CProbeEffect* e = Add(name, opcode);
        e->m_body.m_nSchool = 4;
        e->m_body.m_nPower = power;
        e->m_body.m_nSourceType = 1;
        e->m_body.m_sourceResource = CResourceName(resource);
        e->m_body.m_nTiming = timing;
        return e;
    };
    spell("weak 1", 3, "SPWEAK", 1);
    spell("strong 1", 5, "SPSTRONG", 1, 112);
    spell("weak 2", 3, "SPWEAK", 1);
    spell("strong 2", 5, "SPSTRONG", 9);
    spell("too strong", 7, "SPHIGH", 1);
    Add("other school")->m_body.m_nPower = 5;
    bool removed = false;
    EXPECT_TRUE(m_list.RemoveStrongestBySchool(&m_creature, 4, nullptr, 6, removed));
    EXPECT_TRUE(removed);
    EXPECT_EQ(Names(), (Strings{"weak 1", "weak 2", "too strong", "other school"}));

    // By school without the strongest rule: timing 9 stays.
    spell("kept", 2, "SPKEEP", 9);
    removed = false;
    // The answer and the removed flag say different things: this call takes out both weak effects
    // and sets the flag, but returns false.
    EXPECT_FALSE(m_list.RemoveBySchool(&m_creature, 4, nullptr, 6, removed));
    EXPECT_TRUE(removed);
    EXPECT_EQ(Names(), (Strings{"too strong", "other school", "kept"}));
    removed = false;
    EXPECT_FALSE(m_list.RemoveStrongestBySecondaryType(&m_creature, 3, nullptr, 9, removed));
    EXPECT_FALSE(removed);
}

// Starts with what must not match, because a match deletes the entry. Duration 11 against 10
// fails, then the strict form fails on the source id, and only the loose form removes it.
TEST_F(EffectList, RemoveEquivalentComparesTheFieldsAndWithStrictTheSource) {
    CProbeEffect* a = Add("a", 5);
    a->m_body.m_nTiming = 0;
    a->m_body.m_nDuration = 10;
    a->m_nSourceId = 0x10001;
    CProbeEffect probe(&m_log, "probe", 5);
    probe.m_body.m_nTiming = 0;
    probe.m_body.m_nDuration = 11;
    EXPECT_FALSE(m_list.RemoveEquivalent(probe, &m_creature, false));
    probe.m_body.m_nDuration = 10;
    EXPECT_FALSE(m_list.RemoveEquivalent(probe, &m_creature, true));
    EXPECT_TRUE(m_list.RemoveEquivalent(probe, &m_creature, false));
    EXPECT_EQ(m_list.GetCount(), 0u);
    // A lasting timing ignores the duration.
    Add("b", 5)->m_body.m_nDuration = 3;
    probe.m_body.m_nTiming = 1;
    EXPECT_TRUE(m_list.RemoveEquivalent(probe, &m_creature, false));
}

// The first setter call gives 5 to both effects. The second reaches only b, whose parameter 2 is
// 2, and adds to what is there: 5 + 2 = 7.
TEST_F(EffectList, FindersAndSettersOfOpcodes) {
    Add("a", 30)->m_body.m_nParam2 = 1;
    CProbeEffect* b = Add("b", 30);
    b->m_body.m_nParam2 = 2;
    b->m_body.m_nTiming = 9;
    EXPECT_EQ(m_list.FindByOpcode(30, 2), b);
    EXPECT_TRUE(m_list.ContainsOpcode(30));
    EXPECT_FALSE(m_list.ContainsOpcode(30, 3));
    EXPECT_TRUE(m_list.SetParameterOfOpcode(30, 5, false, 0, false, false));
    EXPECT_TRUE(m_list.SetParameterOfOpcode(30, 2, true, 2, true, true));
    EXPECT_FALSE(m_list.SetParameterOfOpcode(31, 2, true, 0, false, false));
    EXPECT_EQ(m_list.GetEffects()[0]->m_body.m_nParam1, 5);
    EXPECT_EQ(b->m_body.m_nParam1, 7);
    // The position passed is the one to spare, so the head keeps 0 and only b gets 44.
    m_list.SetSpecialOfOpcode(30, m_list.GetHeadPosition(), 44);
    EXPECT_EQ(m_list.GetEffects()[0]->m_body.m_nSpecial, 0);
    EXPECT_EQ(b->m_body.m_nSpecial, 44);
}

// At time 1000, timing 0 counts in seconds of 15 ticks, so 10 becomes 1000 + 10 x 15 = 1150.
// Timing 10 counts in ticks, so 30 becomes 1030. Both then carry timing 4096, which marks an
// absolute time.
TEST_F(EffectList, DurationsBecomeAbsoluteUntilOneHasExpired) {
    SetTime(1000);
    Add("seconds")->m_body.m_nTiming = 0;
    m_list.GetEffects()[0]->m_body.m_nDuration = 10;
    CProbeEffect* ticks = Add("ticks");
    ticks->m_body.m_nTiming = 10;
    ticks->m_body.m_nDuration = 30;
    EXPECT_FALSE(m_list.MakeDurationsAbsolute());
    for (CActiveEffect* e : m_list.GetEffects()) EXPECT_EQ(e->m_body.m_nTiming, 4096);
    EXPECT_EQ(m_list.GetEffects()[0]->m_body.m_nDuration, 1150);
    EXPECT_EQ(ticks->m_body.m_nDuration, 1030);

    // An expired waiting effect ends the walk before the later ones are converted.
    m_list.DeleteAll();
    CProbeEffect* waiting = Add("waiting");
    waiting->m_body.m_nTiming = 7;
    // The expiry equals the present time, and that already counts as expired.
    waiting->m_body.m_nDuration = 1000;
    Add("later")->m_body.m_nTiming = 0;
    EXPECT_TRUE(m_list.MakeDurationsAbsolute());
    EXPECT_EQ(m_list.GetEffects()[1]->m_body.m_nTiming, 0);

    // Skipping time removes what would expire meanwhile.
    m_list.DeleteAll();
    for (int32_t expiry : {1000, 1100, 1101}) {
        CProbeEffect* e = Add(std::to_string(expiry).c_str());
        e->m_body.m_nTiming = 4096;
        e->m_body.m_nDuration = expiry;
    }
    // The limit is 1000 + 100 = 1100 and is itself included, so the effect ending at 1100 goes and
    // the one ending at 1101 stays.
    m_list.RemoveExpiring(&m_creature, 100);
    EXPECT_EQ(Names(), Strings{"1101"});
}

// The opcode is 40 plus the timing, so each body read back tells which effect it came from: 42, 49
// and 40 in list order. When only timing 9 is asked for, the second switch makes no difference.
TEST_F(EffectList, WriteBodiesFiltersByTiming) {
    EXPECT_TRUE(m_list.WriteBodies(false, false).empty());
    for (int32_t timing : {2, 9, 0}) Add("e", 40 + timing)->m_body.m_nTiming = timing;
    struct SCase {
        bool timing9Only, skipTiming2;
        std::vector<int32_t> opcodes;
    };
    for (const SCase& c : {SCase{false, false, {42, 49, 40}}, SCase{false, true, {49, 40}},
                           SCase{true, false, {49}}, SCase{true, true, {49}}}) {
        const std::vector<uint8_t> bytes = m_list.WriteBodies(c.timing9Only, c.skipTiming2);
        ASSERT_EQ(bytes.size(), c.opcodes.size() * CEffectBody::kSize);
        CByteReader reader(bytes);
        for (int32_t opcode : c.opcodes) {
            CEffectBody body;
            ASSERT_TRUE(body.Read(reader));
            EXPECT_EQ(body.m_nOpcode, opcode);
        }
    }
    m_list.DeleteAll();
    Add("lasting")->m_body.m_nTiming = 2;
    EXPECT_TRUE(m_list.WriteBodies(false, true).empty());
}

// The last argument chooses the layout, full bodies or the shorter records. Whole entries before a
// cut are kept, but the call still returns false.
TEST_F(EffectList, BodiesAndRecordsAreReadBackWholeAndATrailingPartIsRefused) {
    CEffectBody bodies[2];
    bodies[0].Reset();
    bodies[0].m_nOpcode = 12;
    bodies[0].m_nParam1 = 6;
    bodies[1].Reset();
    bodies[1].m_nOpcode = 500;
    std::vector<uint8_t> bytes = WriteEffectBodies(bodies);
    EXPECT_TRUE(m_list.UnmarshalBodies(bytes, nullptr, true));
    ASSERT_EQ(m_list.GetCount(), 2u);
    EXPECT_EQ(ClassOf(*m_list.GetEffects()[0]), typeid(CEffectDamage));
    EXPECT_EQ(m_list.GetEffects()[0]->m_body.m_nParam1, 6);
    EXPECT_EQ(ClassOf(*m_list.GetEffects()[1]), typeid(CEffectUnimplemented));
    // An opcode without a class of its own must also be written back byte for byte, so nothing is
    // lost by loading and saving it.
    EXPECT_EQ(m_list.WriteBodies(false, false), bytes);

    CEffectBlock records[2];
    InitEffectRecord(records[0], 196);
    InitEffectRecord(records[1], 17);
    // Bit 8 of the timing word is the lowest dispel flag, so the effect read from this record has
    // flags 1.
    records[1].m_nTiming = 0x100;
    CEffectList fromRecords;
    EXPECT_TRUE(fromRecords.UnmarshalBodies(WriteEffectRecords(records), &m_creature, false));
    ASSERT_EQ(fromRecords.GetCount(), 2u);
    EXPECT_EQ(ClassOf(*fromRecords.GetEffects()[0]), typeid(CEffectFamiliarLink));
    EXPECT_EQ(fromRecords.GetEffects()[1]->m_body.m_nResistanceFlags, 1);

    struct SCase {
        bool bodies;
        std::vector<uint8_t> bytes;
        size_t kept;
        const char* offset;
    };
    std::vector<uint8_t> cut = bytes;
    // Leaves one whole body and 100 bytes of a second. The offset logged is where the incomplete
    // entry begins: 264, the size of one body. For the records it is 48, with one byte missing
    // from the second.
    cut.resize(CEffectBody::kSize + 100);
    std::vector<uint8_t> cutRecords = WriteEffectRecords(records);
    cutRecords.resize(CEffectBlock::kSize * 2 - 1);
    for (const SCase& c : {SCase{true, cut, 1, "byte offset 264"}, SCase{false, cutRecords, 1, "byte offset 48"},
                           SCase{true, std::vector<uint8_t>(10), 0, "byte offset 0"}}) {
        SCOPED_TRACE(c.offset);
        LogCapture log;
        CEffectList list;
        EXPECT_FALSE(list.UnmarshalBodies(c.bytes, nullptr, c.bodies));
        EXPECT_EQ(list.GetCount(), c.kept);
        EXPECT_TRUE(log.Contains(c.offset));
    }
}

// The bytes come from a separate script, so a mistake shared by this program's own reader and
// writer cannot hide. Bytes 72 to 75 and those from 204 on come back as 0, names come back in
// upper case, and the rest must be equal.
TEST_F(EffectList, ABodyLaidOutIndependentlyComesBackInItsCopiedFieldsOnly) {
    const std::string path = m_install.path() + "/body.bin";
    ASSERT_TRUE(test::Run("python3 " + Quote(test::SourceDir() + "/tests/effects/make_effect_body.py") + " " +
                    Quote(path)));
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(written.size(), CEffectBody::kSize);
    EXPECT_TRUE(m_list.UnmarshalBodies(written, nullptr, true));
    const std::vector<uint8_t> back = m_list.WriteBodies(false, false);
    ASSERT_EQ(back.size(), written.size());
    // Changes only the letters a to z, 32 above their capitals in ASCII, so other bytes in a name
    // field are compared as they are.
    auto upper = [](uint8_t c) { return uint8_t(c >= 'a' && c <= 'z' ? c - 32 : c); };
    for (size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(i);
        const bool notCopied = (i >= 72 && i < 76) || i >= 204;
        const bool name = (i >= 40 && i < 48) || (i >= 104 && i < 120) || (i >= 140 && i < 148);
        EXPECT_EQ(back[i], notCopied ? 0 : name ? upper(written[i]) : written[i]);
    }
    EXPECT_EQ(m_list.GetEffects()[0]->m_parentResource, CResourceName("SPWI101"));
}

class EffectFiles : public EffectList {
protected:
    void InstallFiles() override {
        CEffectBody haste;
        haste.Reset();
        haste.m_nOpcode = 16;
        haste.m_nParam2 = 1;
        haste.m_resource = CResourceName("inner");
        // Stored as 0 so that the loading test can tell that the flag was set on loading and not
        // read from the file.
        haste.m_nFirstApply = 0;
        InstallEffectFile("HASTEFX", haste);
        CEffectBody self;
        self.Reset();
        // Opcode 177 applies the effect held in the file it names. This one names its own file,
        // which would go round without end if it were followed each time.
        self.m_nOpcode = 177;
        self.m_resource = CResourceName("SELFFX");
        InstallEffectFile("selffx", self);
    }
};

// The file is asked for in lower case and the name inside it was written in lower case, so both go
// through the change to upper case. A file that does not exist gives null.
TEST_F(EffectFiles, AnEffectFileLoadsWithUpperCaseNamesAndTheFirstApplyFlagSet) {
    std::unique_ptr<CActiveEffect> e(CEffectFileRef(CResourceName("hastefx")).CreateEffect());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(ClassOf(*e), typeid(CEffectHaste));
    EXPECT_STREQ(e->m_body.m_resource.GetText().c_str(), "INNER");
    EXPECT_EQ(e->m_body.m_nFirstApply, 1);
    EXPECT_EQ(CEffectFileRef(CResourceName("NOSUCH")).CreateEffect(), nullptr);
}

// A 177 effect is matched by what its file holds, here opcode 16 with parameter 2 of 1 and
// resource INNER. So removing 16 takes "file" as well as "haste", and spares "other".
TEST_F(EffectFiles, AnEffectFileHoldingTheOpcodeIsRemovedWithIt) {
    auto fileEffect = [this](const char* name) {
        CProbeEffect* e = Add(name, 177);
        e->m_body.m_resource = CResourceName("HASTEFX");
    };
    fileEffect("file");
    Add("haste", 16)->m_body.m_nParam2 = 1;
    Add("other", 17);
    m_list.RemoveMatching(&m_creature, 16, nullptr, -1, CResourceName());
    EXPECT_EQ(Names(), Strings{"other"});
    fileEffect("file 2");
    fileEffect("file 3");
    // Parameter 2 of 2 fits nothing in the file, so nothing goes. The next call matches both
    // remaining file effects but removes only the first, which leaves "file 3".
    EXPECT_FALSE(m_list.RemoveMatchingEffect(&m_creature, 16, nullptr, 2, CResourceName()));
    EXPECT_TRUE(m_list.RemoveMatchingEffect(&m_creature, 16, nullptr, 1, CResourceName("INNER")));
    EXPECT_EQ(Names(), (Strings{"other", "file 3"}));
}

TEST_F(EffectFiles, AFileThatNamesItselfIsFollowedOneLevelOnly) {
    CEffectBlock r = Record(177);
    r.m_resource = CResourceName("SELFFX");
    std::unique_ptr<CActiveEffect> outer(Make(r));
    LogCapture log;
    // The effect from the file is again a 177, and there the chain stops with a log line naming
    // the file instead of loading it once more.
    outer->OnRemove(&m_creature);
    EXPECT_TRUE(log.Contains("SELFFX"));
    EXPECT_TRUE(log.Contains("not followed"));
}

}  // namespace
}  // namespace test
