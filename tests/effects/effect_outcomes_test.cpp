// What happens when an effect reaches a creature: protections and saves, the feedback and damage
// lines, and what a death tells the script world; read back from the router's queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/opcodes/effect_damage.h"
#include "effects/effect_services.h"
#include "effects/effect_timer.h"
#include "effects/effects_fixture.h"
#include "game/vel_game.h"
#include "messages/display/message_display.h"
#include "messages/display/message_display_text.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_launch_projectile.h"
#include "messages/world/message_script_state.h"
#include "messages/world/message_set_variable.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/stat_lists.h"
#include "support/test_paths.h"
#include "world/area/game_area.h"
#include "messages/creature/message_add_effect.h"
#include "messages/creature/message_sprite_state.h"
#include "media/image/cell_image.h"
#include "world/objects/visuals/vef_object.h"
#include "world/objects/visuals/vef_vid_cell.h"
#include "writers/creature_writer.h"
#include "writers/image_writers.h"
#include "writers/visual_effect_writer.h"
#include "writers/item_writer.h"
#include "writers/string_table_writer.h"

namespace test {
namespace {

// String numbers of the fixture's table; engine strings are remapped onto them.
enum : int32_t {
    // Numbering starts at 1, which leaves entry 0 of the table empty. Row 12 of the EFFTEXT table
    // in SetUp names this string by the literal 1, so reordering these constants breaks the
    // feedback test.
    kHitText = 1,
    kResistedLine,
    kPlainLine,
    kAddedLine,
    kNoDamageLine,
    kFireName,
    kStringCount
};

// InstallFiles writes the string table and the visual, and SetUp opens that table only after the
// base SetUp, so the file must be installed by then. Tests build an effect, try it on m_target and
// read the router's queue instead of running it. Effects and options changed on the shared game
// are put back by the test that changed them where a later step would notice.
class EffectOutcomes : public EffectsTest {
protected:
    void InstallFiles() override {
        // Sized by kStringCount, 7 entries, so each constant is a valid index. Entry 0 keeps its
        // default, an empty text.
        std::vector<CStringTableSource> strings(kStringCount);
        strings[kHitText] = {"Hit", "", 0, 0, false};
        // The last field is true for the strings that hold tokens in angle brackets and false for
        // the two plain ones.
        strings[kResistedLine] = {"<DAMAGER> burns <DAMAGEE>: <AMOUNT> of <ORIGDMG>, <RESISTED> resisted, <TYPE>", "", 0, 0,
                                  true};
        strings[kPlainLine] = {"<DAMAGER> hits <DAMAGEE> for <AMOUNT>", "", 0, 0, true};
        strings[kAddedLine] = {"<DAMAGER> hurts <DAMAGEE> for <AMOUNT>, <RESISTED> more", "", 0, 0, true};
        strings[kNoDamageLine] = {"<DAMAGEE> shrugs it off", "", 0, 0, true};
        strings[kFireName] = {"fire", "", 0, 0, false};
        Install("dialog.tlk", Text(WriteStringTable(strings)));
        // The turning visual: one sequence of one frame for each of 16 directions.
        Install("override/VMTURN.bam",
                Text(WritePlainCellAnimation(1, std::vector<std::vector<uint16_t>>(16, std::vector<uint16_t>{0}))));
        // Sixteen sequences for sixteen directions let the reflection test read the facing from
        // the sequence number: a caster due east of the creature must give sequence 12.
        CVVCRecord turning;
        turning.m_main = CResourceName("VMTURN");
        turning.m_dwSequenceFlags = CVVCRecord::kVisible;
        turning.m_nDirectionCount = 16;
        turning.m_nFirstSequence = 1;
        Install("override/SPSTURNI.vvc", Text(WriteVVCFile(turning)));
    }
    void SetUp() override {
        EffectsTest::SetUp();
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        // 0xD1 entries make 0xD0 the last valid index. Engine strings without a line of their own
        // here fall to string 0, which is empty.
        std::vector<int32_t> remap(0xD1, 0);
        remap[0xCF] = kResistedLine;
        remap[0xCE] = kPlainLine;
        remap[0xD0] = kAddedLine;
        remap[0x81] = kNoDamageLine;
        // The remap matters where text is put together, as in the damage lines. Queued string
        // references are compared in these tests with their engine numbers, such as 0xF00082, not
        // with the remapped ones.
        table.SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
        CRuleBook& rules = Game().GetRuleBook();
        // Row 12 leads to kHitText and row 13 to -1, which means no line. The -1 on the second
        // line of the table is its default, so an opcode without a row reads -1 too.
        rules.m_tabEFFTEXT.ParseText("2DA V1.0\n-1\n    STRREF\n12  1\n13  -1\n");
        // Fire's row of the damage-type table names the string.
        rules.m_nDamageTypeValue[7] = kFireName;
        g_nEngineMode = 1;
        // 0x08 leaves bit 0x02 clear, and without that bit the detailed damage lines stay out. The
        // damage test switches to 0x0A for them.
        Game().m_options.m_nEffectTextLevel = 0x08;
        m_target = Named(NewCreature(), "Wren");
        m_source = Named(NewCreature(), "Kestrel");
    }
    // The queue is emptied before the base class takes the game down, so no message is left
    // waiting at that point.
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }
    // With a name reference of -1 the damage lines print m_name. The creature is returned so that
    // the call can wrap NewCreature directly.
    static CGameSprite* Named(CGameSprite* c, const char* name) {
        c->m_storedStats.m_nNameStrRef = uint32_t(-1);
        c->m_name = name;
        return c;
    }
    // Gives the queued messages of one kind in queue order, picked by dynamic_cast. The pointers
    // are borrowed from the router: Clear makes them invalid, so read them before calling it.
    template <class T>
    std::vector<const T*> Queued() const {
        std::vector<const T*> found;
        const CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const T*>(router.GetQueued(i))) found.push_back(m);
        return found;
    }
    // The triggers the queue carries, as (id, source, target).
    std::vector<std::tuple<int, int32_t, int32_t>> Triggers() const {
        std::vector<std::tuple<int, int32_t, int32_t>> out;
        for (const CMessageAddTrigger* m : Queued<CMessageAddTrigger>())
            out.emplace_back(m->m_trigger.m_triggerID, m->m_sourceId, m->m_targetId);
        return out;
    }
    // Looks only for the id. Tests that care who sent or receives the trigger go through the
    // tuples or the messages themselves.
    bool HasTrigger(int id) const {
        for (const auto& t : Triggers())
            if (std::get<0>(t) == id) return true;
        return false;
    }
    // Drops the queued messages without running them, so whatever they would have changed stays as
    // it was. Later steps that need such a change set it by hand.
    void Clear() { m_app->GetMessageRouter().DeleteQueuedMessages(); }
    // The caller owns the effect. Where a creature's list is to keep it, the test hands it over
    // with release().
    static std::unique_ptr<CActiveEffect> Effect(uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0) {
        CEffectBlock r = Record(opcode, 1);
        r.m_nParam1 = param1;
        r.m_nParam2 = param2;
        return std::unique_ptr<CActiveEffect>(Make(r));
    }
    // Returns 1 when the effect takes hold and 0 when it is turned away. The vector must hold six
    // rolls because the span has a fixed size of 6. Entry 4 is the roll for the spell save, and
    // roll7 is the one compared with the effect's probability.
    int Land(CActiveEffect& effect, std::vector<uint8_t> rolls = {10, 10, 10, 10, 10, 50}, uint8_t roll7 = 50) {
        return effect.CheckImmunity(m_target, std::span<uint8_t, 6>(rolls.data(), 6), roll7, 0);
    }

    // The creature the effects are tried on; its active stats hold the saves and protections that
    // the tests set.
    CGameSprite* m_target = nullptr;
    CGameSprite* m_source = nullptr;
};

// Covers two gates in turn: the probability roll, then the saving throw. A final part checks that
// saves are reported once for a burst and not once for each effect.
TEST_F(EffectOutcomes, ProbabilityAndSavesDecideByTheTicksRolls) {
    // Probability 2 = 50 refuses the rolls below it.
    auto marked = Effect(0);
    marked->m_body.m_nProbability2 = 50;
    // The limit itself passes: roll 49 gives 0 and roll 50 gives 1. The roll is streamed so that a
    // failure names it.
    for (int roll = 0; roll < 100; ++roll) EXPECT_EQ(Land(*marked, {10, 10, 10, 10, 10, 50}, uint8_t(roll)), roll >= 50) << roll;

    // death and spell go into save entries 0 and 4, roll1 and roll5 into the rolls at the same
    // places. expected is 1 when the effect takes hold and 0 when the save succeeds.
    struct Case {
        const char* name;
        int32_t saveType;
        int16_t death, spell;
        uint8_t roll1, roll5;
        int expected;
    };
    // The first two cases set the bits of two categories, and the spell save decides alone. With a
    // spell save of 8 a roll of 8 saves and a roll of 7 does not, although roll 1 of 20 would have
    // reached the death save of 12. In the last case a roll of 20 equals the save of 20 and still
    // fails.
    const Case cases[] = {
        {"the spell category decides by roll 5 reaching 8", 0x04 | 0x01, 12, 8, 20, 8, 0},
        {"roll 5 one short takes hold, whatever roll 1", 0x04 | 0x01, 12, 8, 20, 7, 1},
        {"saves of 20 never save", 0x1F, 20, 20, 20, 20, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCreatureStats& stats = m_target->GetActiveStats();
        // A save of 20 cannot be made, so only the entries that the case then overwrites can turn
        // the effect away.
        for (int i = 0; i < 5; ++i) stats.m_nStats9[i] = 20;
        stats.m_nStats9[0] = c.death;
        stats.m_nStats9[4] = c.spell;
        auto effect = Effect(0);
        effect->m_body.m_nSaveType = c.saveType;
        std::vector<uint8_t> rolls = {c.roll1, 10, 10, 10, c.roll5, 50};
        EXPECT_EQ(effect->CheckSavingThrow(m_target, std::span<uint8_t, 6>(rolls.data(), 6)), c.expected);
    }

    // Two effects of one burst in one tick: one save line.
    Clear();
    // The last case left this save at 20. With 8 the roll of 15 below succeeds, so both effects
    // are saved against.
    m_target->GetActiveStats().m_nStats9[4] = 8;
    std::vector<uint8_t> rolls = {10, 10, 10, 10, 15, 50};
    // Both effects return 0, yet the second adds no message. The queue was cleared first so that
    // the count of one belongs to this pair alone.
    for (int i = 0; i < 2; ++i) {
        auto effect = Effect(0);
        effect->m_body.m_nSaveType = 0x01;
        EXPECT_EQ(effect->CheckImmunity(m_target, std::span<uint8_t, 6>(rolls.data(), 6), 50, 0), 0);
    }
    EXPECT_EQ(Queued<CMessageDisplayStringRef>().size(), 1u);
}

// The spell save is 15 and the roll is 10, so an effect takes hold unless a bonus supplies the
// missing 5. Each source of bonuses is tried alone.
TEST_F(EffectOutcomes, SaveBonusesCountFromEverySource) {
    CCreatureStats& stats = m_target->GetActiveStats();
    for (int i = 0; i < 5; ++i) stats.m_nStats9[i] = 20;
    stats.m_nStats9[4] = 15;
    // ea is the target's own side, not the source's. As above, an expected 0 means that the save
    // succeeded.
    struct Case {
        const char* name;
        bool legacy;
        uint8_t ea;
        int16_t schoolBonus;
        int32_t objectBonus;
        int expected;
    };
    // The two bonuses of 5 reach the save exactly, since 10 + 5 = 15. The legacy mode gives no
    // number here: it is only shown to cover the gap for a creature of EA 255 and not for one of
    // EA 2.
    const Case cases[] = {
        {"no bonus: 10 misses 15", false, 255, 0, 0, 1},
        {"legacy mode against EA 30 or more", true, 255, 0, 0, 0},
        {"legacy mode spares the party's side", true, 2, 0, 0, 1},
        {"the school's save bonus", false, 255, 5, 0, 0},
        {"the bonus against the source", false, 255, 0, 5, 0},
    };
    // Each pass writes the option, the side, the school bonus and the list afresh, so a bonus from
    // one case cannot help the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Game().m_options.m_bNightmareMode = c.legacy;
        m_target->m_objectSpecifier.m_EA = c.ea;
        stats.m_nSchoolSaveBonus[3] = c.schoolBonus;
        stats.m_toHitProtections.DeleteAll();
        if (c.objectBonus != 0) {
            // The record keeps its default specifier and still counts against the source. It is
            // left with the list, which the DeleteAll of the next pass empties.
            auto* entry = new CSpecifierValueRecord;
            entry->m_nValue = c.objectBonus;
            stats.m_toHitProtections.Add(entry);
        }
        auto effect = Effect(0);
        effect->m_body.m_nSaveType = 0x01;
        // The school must be the index used for m_nSchoolSaveBonus, or the fourth case would find
        // no bonus.
        effect->m_body.m_nSchool = 3;
        // The bonus against the source needs a creature to compare with, so the effect has to
        // carry a valid source id.
        effect->m_nSourceId = m_source->m_id;
        std::vector<uint8_t> rolls = {10, 10, 10, 10, 10, 50};
        EXPECT_EQ(effect->CheckSavingThrow(m_target, std::span<uint8_t, 6>(rolls.data(), 6)), c.expected);
    }
    // The option belongs to the shared game and not to the creature, so it is switched back off
    // here.
    Game().m_options.m_bNightmareMode = 0;
}

// A protection refuses the effect and, with one exception, leaves a record in m_deflectedEffects.
// The record's fields say which opcode turned it away, what is shown, whether a count is drained
// and whether the effect is sent back.
TEST_F(EffectOutcomes, ProtectionsTurnEffectsAwayInTheirOrder) {
    CCreatureStats& stats = m_target->GetActiveStats();
    // Both halves are needed: left-over stats would let an earlier protection answer first, and
    // left-over records would spoil the count that only() relies on.
    auto reset = [&] {
        stats.Clear();
        m_target->m_deflectedEffects.DeleteAll();
    };
    // Null unless there is exactly one record, so the ASSERT_NE on it catches a missing record as
    // well as a second one.
    auto only = [&]() -> CDeflectedEffectList::SRecord* {
        if (m_target->m_deflectedEffects.GetCount() != 1) return nullptr;
        return m_target->m_deflectedEffects.Record(m_target->m_deflectedEffects.GetHeadPosition());
    };
    // A level 1 damage effect whose keys match the protections below: secondary type 2 for the
    // pair lists and projectile 6 for the list of reflected projectiles.
    auto bolt = [&](int32_t source) {
        auto effect = Effect(12, 5);
        effect->m_body.m_nPower = 1;
        effect->m_body.m_nSecondaryType = 2;
        effect->m_body.m_nProjectile = 6;
        effect->m_nSourceId = source;
        return effect;
    };

    // A reflected projectile from another creature: back to the caster, nothing drained.
    reset();
    AddValue(stats.m_list9, 6);
    EXPECT_EQ(Land(*bolt(m_source->m_id)), 0);
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(only()->m_nProtectionOpcode, 0);
    // Reflections leave m_bKeep at 0. The immunities and the trap in this test leave it at 1.
    EXPECT_EQ(only()->m_bKeep, 0);
    EXPECT_EQ(only()->m_nCasterId, m_source->m_id);

    // Self-cast passes the reflections but not a counted secondary-type immunity.
    reset();
    AddValue(stats.m_list9, 6);
    // The source is the target itself, so the listed projectile 6 does not stop the effect, and no
    // record is made. That lets only() find a single one after the next attempt.
    EXPECT_EQ(Land(*bolt(m_target->m_id)), 1);
    // The pair is the secondary type and its count: type 2, three left. The reflection stays
    // listed, so the refusal that follows must come from this pair.
    stats.m_pairLists[1].Add(new CStatPair{2, 3});
    EXPECT_EQ(Land(*bolt(m_target->m_id)), 0);
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(only()->m_nProtectionOpcode, 226);
    EXPECT_EQ(only()->m_nText, 0xF00082);
    EXPECT_EQ(only()->m_bKeep, 1);

    // The numbers after the opcode are the fields expected in the record. A text of -1 means that
    // no message goes with the refusal, as for the reflections and the trap.
    struct Case {
        const char* name;
        // A plain function pointer takes only lambdas that capture nothing, which is why the stats
        // come in as a parameter.
        void (*protect)(CCreatureStats&);
        int32_t opcode, keep, text, noDrain, trap;
    };
    // The counted level tables hold two numbers for each level, a flag and then a count, so level
    // 2 has its flag at 2 * 2 = 4. The uncounted table has one entry for each level, so it uses
    // index 2. The two uncounted protections report opcode 201 with noDrain set. In the last case
    // both a reflection and an immunity match, and 200 shows that the reflection is asked first.
    const Case cases[] = {
        {"counted level reflection", [](CCreatureStats& s) { s.m_nRecord20a[4] = 1; }, 200, 0, -1, 0, 0},
        {"counted school reflection drains its own 227", [](CCreatureStats& s) { s.m_pairLists[2].Add(new CStatPair{4, 1}); }, 227, 0, -1, 0, 0},
        {"counted secondary-type reflection drains its own 228", [](CCreatureStats& s) { s.m_pairLists[3].Add(new CStatPair{2, 1}); }, 228, 0, -1, 0, 0},
        {"counted level trap", [](CCreatureStats& s) { s.m_nRecord20c[4] = 1; }, 259, 1, -1, 0, 1},
        {"counted level immunity", [](CCreatureStats& s) { s.m_nRecord20b[4] = 1; }, 201, 1, 0xF00082, 0, 0},
        {"protected school, message only", [](CCreatureStats& s) { AddValue(s.m_lists13[2], 4); }, 201, 1, 0xF00082, 1, 0},
        {"counted school immunity", [](CCreatureStats& s) { s.m_pairLists[0].Add(new CStatPair{4, 1}); }, 223, 1, 0xF00082, 0, 0},
        {"spell-level immunity", [](CCreatureStats& s) { s.m_nRecord10a[2] = 1; }, 201, 1, 0xF00082, 1, 0},
        {"the first counted test wins over the later ones",
         [](CCreatureStats& s) { s.m_nRecord20a[4] = 1; s.m_nRecord20b[4] = 1; }, 200, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.protect(stats);
        auto effect = bolt(m_source->m_id);
        // Power 2 replaces the level 1 of the bolt so that it meets index 4 in the counted tables
        // and index 2 in the plain one.
        effect->m_body.m_nPower = 2;
        effect->m_body.m_nSchool = 4;
        EXPECT_EQ(Land(*effect), 0);
        ASSERT_NE(only(), nullptr);
        EXPECT_EQ(only()->m_nProtectionOpcode, c.opcode);
        EXPECT_EQ(only()->m_bKeep, c.keep);
        EXPECT_EQ(only()->m_nText, c.text);
        EXPECT_EQ(only()->m_bNoDrain, c.noDrain);
        EXPECT_EQ(only()->m_bTrap, c.trap);
    }

    // Bit 2 of the resistance flags skips the level tests.
    reset();
    // Index 2 is the flag of level 1, the power of the bolt, so the effect would be refused if the
    // level tests ran.
    stats.m_nRecord20b[2] = 1;
    auto unlevelled = bolt(m_source->m_id);
    unlevelled->m_body.m_nResistanceFlags = 0x4;
    EXPECT_EQ(Land(*unlevelled), 1);
    // A level above 9 is in no table.
    reset();
    // Levels 0 to 9 are all protected, yet power 10 passes. The level has to be checked against
    // the range before it is used as an index into these ten entries.
    for (int32_t& v : stats.m_nRecord10a) v = 1;
    auto high = bolt(m_source->m_id);
    high->m_body.m_nPower = 10;
    EXPECT_EQ(Land(*high), 1);

    // The effect-immunity list refuses without a record.
    reset();
    // The pattern has the bolt's opcode but an amount of 0 against the bolt's 5, and still
    // matches.
    auto pattern = Effect(12);
    pattern->m_nMatchOpcode = 1;
    // release() leaves the pattern with the list, so the unique_ptr must not be used after this
    // line.
    stats.m_effects2.Add(pattern.release());
    EXPECT_EQ(Land(*bolt(m_source->m_id)), 0);
    EXPECT_EQ(m_target->m_deflectedEffects.GetCount(), 0);

    // A protected spell blocks by name with its own message.
    reset();
    // The protection is found by the resource the effect came from. Its second field, 1234, comes
    // back as the text of the record in place of the usual engine string.
    stats.m_resourceLists[0].Add(new CResourceValueRecord{CResourceName("VMBOLT"), 1234, 0});
    auto spell = bolt(m_source->m_id);
    spell->m_body.m_sourceResource = CResourceName("VMBOLT");
    spell->m_body.m_nSourceType = 1;
    EXPECT_EQ(Land(*spell), 0);
    ASSERT_NE(only(), nullptr);
    EXPECT_EQ(only()->m_nText, 1234);
    reset();

    // Opcode 102 files its level; a level outside 0-9 files nothing.
    m_target->m_derivedStats->Clear();
    // The flag is written to the derived stats, which is why those are cleared and read here
    // instead of the active stats used above.
    EXPECT_EQ(Effect(102, 1)->ApplyEffect(m_target), 1);
    // The return value is 1 even though nothing is filed, so it cannot be used to tell whether the
    // level was accepted.
    EXPECT_EQ(Effect(102, 10)->ApplyEffect(m_target), 1);
    EXPECT_EQ(m_target->m_derivedStats->m_nRecord10a[1], 1);
    EXPECT_TRUE(LevelFlagsAllClear(std::span<const int32_t, 10>(m_target->m_derivedStats->m_nRecord10a)) == false);
    // With the flag of level 1 removed all ten must be clear, which shows that level 10 did not
    // end up in another entry.
    m_target->m_derivedStats->m_nRecord10a[1] = 0;
    EXPECT_TRUE(LevelFlagsAllClear(m_target->m_derivedStats->m_nRecord10a));
}

// The refusal only files a record; Process then empties the list and queues the projectile.
// Between the two steps the effects belong to nobody but the list.
TEST_F(EffectOutcomes, TheDeflectedListSendsAReflectionBackToItsCaster) {
    CGameArea* area = NewArea(0, "VMAREA");
    for (CGameSprite* c : {m_target, m_source}) {
        c->m_pArea = area;
        // Placing by hand takes both steps: the creature points to its area, and the area's layer
        // holds the creature's id.
        area->m_lLayer[0].AddTail(LayerEntry(c->m_id));
    }
    m_target->m_pos = {100, 100};
    m_source->m_pos = {300, 100};
    // The effects below name no projectile, and the entry 0 in the list of reflected projectiles
    // is enough to turn them back.
    AddValue(m_target->GetActiveStats().m_list9, 0);
    for (int i = 0; i < 2; ++i) {
        auto effect = Effect(12, 5);
        effect->m_nSourceId = m_source->m_id;
        EXPECT_EQ(Land(*effect), 0);
    }
    // Both ride one projectile.
    ASSERT_EQ(m_target->m_deflectedEffects.GetCount(), 1);
    Clear();
    // The queue was cleared just before, so the launch counted below can only come from this call.
    m_target->m_deflectedEffects.Process(*m_target);
    EXPECT_TRUE(m_target->m_deflectedEffects.IsEmpty());
    const auto launches = Queued<CMessageLaunchProjectile>();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0]->m_nProjectileTargetId, m_source->m_id);
    // 300 is the caster's x, so the projectile is aimed at where the caster stands and not at the
    // creature that reflected it.
    EXPECT_EQ(launches[0]->m_nTargetX, 300);
    // The turning visual stands at the creature, turned east toward the caster.
    const CVEFVidCell* turning = nullptr;
    // The lists store object ids in their pointer slots. The value is a number to look up and must
    // not be dereferenced.
    auto idOf = [](void* item) { return int32_t(reinterpret_cast<intptr_t>(item)); };
    // Other objects may wait in these lists too. An id that is not a visual gives null from the
    // cast and is skipped.
    for (CPointerList& layer : area->m_lPendingAdd)  // placed this tick: joins its layer on the next
        for (CPointerList::Position p = layer.GetHeadPosition(); p;)
            if (const auto* object = dynamic_cast<const CVEFObject*>(FindObjectById(idOf(layer.GetNext(p)))))
                for (CPointerList::Position c = object->m_lActiveCells.GetHeadPosition(); c;)
                    if (const CVEFVidCell* cell = CVEFObject::FindCell(idOf(object->m_lActiveCells.GetNext(c))))
                        if (cell->m_record.m_main == CResourceName("VMTURN")) {
                            EXPECT_EQ(object->m_nTargetId, m_target->m_id);
                            turning = cell;
                        }
    ASSERT_NE(turning, nullptr);
    EXPECT_EQ(turning->m_pos.x, 100);
    ASSERT_NE(turning->m_pMain, nullptr);
    // The caster is 200 to the right at the same height, and due east is sequence 12 of the 16.
    EXPECT_EQ(turning->m_pMain->GetSequence(), 12);
    Clear();
    // The pointers are cut so that neither creature still refers to the area when the fixture is
    // taken down.
    for (CGameSprite* c : {m_target, m_source}) c->m_pArea = nullptr;
}

TEST_F(EffectOutcomes, DamageLinesNameWhoHitWhomForHowMuch) {
    // Parameter 2 is the value that makes the type in the line read "fire". The cast to
    // CEffectDamage is unchecked and holds because opcode 12 makes that class; PushDamageResult is
    // called through it.
    auto damage = [&](int32_t dealt, int32_t source) {
        auto effect = Effect(12, dealt, 0x00400000);
        effect->m_nSourceId = source;
        return std::unique_ptr<CEffectDamage>(static_cast<CEffectDamage*>(effect.release()));
    };
    // dealt is what remains after resistance, and resisted is the difference: positive when damage
    // was taken off, negative when it was added.
    struct Case {
        const char* name;
        uint32_t level;
        int32_t dealt, resisted;
        bool fromSource;
        const char* speaker;
        const char* text;  // null: no line
    };
    // The sign of resisted picks the line. 10 dealt and 5 resisted give an original of 15; -3 is
    // printed as "3 more"; 0 gives the plain line. When no damage is done, the line is spoken by
    // the source although its text names the target, and without a source there is none.
    const Case cases[] = {
        {"resisted damage from a creature", 0x0A, 10, 5, true, "Wren", "Kestrel burns Wren: 10 of 15, 5 resisted, fire"},
        {"nothing resisted", 0x0A, 10, 0, true, "Wren", "Kestrel hits Wren for 10"},
        {"damage added", 0x0A, 10, -3, true, "Wren", "Kestrel hurts Wren for 10, 3 more"},
        {"no source: the opcode's text, short", 0x0A, 10, 0, false, "Wren", "Hit (10)"},
        {"detailed lines off", 0x08, 10, 5, true, "Wren", nullptr},
        {"no damage from a named creature, even with the lines off", 0x08, 0, 0, true, "Kestrel", "Wren shrugs it off"},
        {"no damage and no source", 0x0A, 0, 0, false, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        Game().m_options.m_nEffectTextLevel = c.level;
        // An id of -1 stands for no source, the case where the line falls back on the opcode's own
        // text with the amount in brackets.
        damage(c.dealt, c.fromSource ? m_source->m_id : -1)->PushDamageResult(m_target, c.resisted);
        const auto lines = Queued<CMessageDisplayText>();
        if (c.text == nullptr) {
            EXPECT_TRUE(lines.empty());
            // There is no message to look at, so the checks on lines[0] have to be skipped.
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_STREQ(lines[0]->m_text.c_str(), c.text);
        EXPECT_STREQ(lines[0]->m_name.c_str(), c.speaker);
        EXPECT_EQ(lines[0]->m_nTextColour, 0x00D7FFu);
        EXPECT_EQ(lines[0]->m_bOverObject, 0);
    }
    // An EFFTEXT of -1 silences the opcode's feedback.
    Clear();
    // The last case left the level at 0x0A, so it is set back to the fixture's value.
    Game().m_options.m_nEffectTextLevel = 0x08;
    Effect(13)->ShowFeedback(m_target);
    Effect(12, 5)->ShowFeedback(m_target);
    const auto lines = Queued<CMessageDisplayStringRef>();
    // Both effects were asked for feedback and one line came out. Its number is the one of opcode
    // 12, so opcode 13 was the silent one.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->m_nTextRef, kHitText);
}

TEST_F(EffectOutcomes, FeedbackOfTheCharmAndTheMatchTests) {
    struct Case {
        const char* name;
        uint16_t opcode;
        int32_t param1, param2;
        uint8_t alignment;
        int32_t text;  // -1: none
    };
    // An alignment has one digit for law and one for good. A parameter with one digit set compares
    // that digit alone: 0x10 fits 0x11, 0x12 and 0x13 but not 0x21, and 1 fits 0x31. With both
    // digits set, as in 0x22, the whole value must agree. For the charms the kind picks the text;
    // 1003 gives none although kind 3 does.
    const Case cases[] = {
        {"charm with parameter 2 of 1000 and more", 5, 0, 1003, 0x11, -1},
        {"charm kind 3", 5, 0, 3, 0x11, 0xF00020},
        {"charm kind 0", 241, 0, 0, 0x11, 0xF0001F},
        {"charm kind 4", 5, 0, 4, 0x11, 0xF00025},
        {"charm kind 6", 5, 0, 6, 0x11, -1},
        {"lawful good by the high nibble", 175, 0x10, 8, 0x11, 0xF00023},
        {"lawful neutral by the high nibble", 175, 0x10, 8, 0x12, 0xF00023},
        {"lawful evil by the high nibble", 185, 0x10, 8, 0x13, 0xF00023},
        {"neutral good is not lawful", 175, 0x10, 8, 0x21, -1},
        {"good by the low nibble", 175, 1, 8, 0x31, 0xF00023},
        {"the exact alignment", 175, 0x22, 8, 0x22, 0xF00023},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear();
        // Clearing the list as well as the queue keeps one case's effects from influencing the
        // feedback of the next.
        m_target->m_timedEffects.DeleteAll();
        m_target->m_objectSpecifier.m_alignment = c.alignment;
        Effect(c.opcode, c.param1, c.param2)->ShowFeedback(m_target);
        const auto lines = Queued<CMessageDisplayStringRef>();
        if (c.text == -1) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->m_nTextRef, c.text);
    }
    m_target->m_timedEffects.DeleteAll();
}

// Parameter 2 names what of the creature parameter 1 is compared with, the power the sense; 12 is
// the creature-file byte at 0x8F (the faction), not the byte at 0x7B beside the luck.
TEST_F(EffectOutcomes, TheIdentityMatchComparesTheFieldParameterTwoNames) {
    m_target->m_objectSpecifier.m_EA = 128;
    m_target->m_objectSpecifier.m_race = 4;
    // The two bytes get different values, 7 and 3, so reading the wrong one changes the result of
    // the test.
    m_target->m_storedStats.m_nFaction = 7;
    m_target->m_storedStats.m_nStoredStatByte = 3;
    // A power of 1 asks for a match. The powers 0 and 2 tried here turn the answer round, so an
    // unknown field, which never matches, then comes out true.
    struct {
        const char* what;
        int32_t param1, param2, power;
        // For 0x107 the low byte alone would equal the faction of 7. The expected false shows that
        // the parameter is not cut to a byte before the comparison.
        bool matches;
    } const cases[] = {
        {"the faction byte", 7, 12, 1, true},
        {"not the byte at 0x7B", 3, 12, 1, false},
        {"the faction byte, sense turned", 7, 12, 0, false},
        {"the byte at 0x7B, sense turned", 3, 12, 0, true},
        {"the whole parameter against the byte", 0x107, 12, 1, false},
        {"EA", 128, 2, 1, true},
        {"race", 5, 4, 1, false},
        {"an unknown field is a mismatch", 7, 13, 1, false},
        {"an unknown field, sense turned", 7, 13, 2, true},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<CActiveEffect> test = Effect(319, c.param1, c.param2);
        test->m_body.m_nPower = c.power;
        EXPECT_EQ(test->TargetMatchesIdsValue(*m_target), c.matches) << c.what;
    }
}

// RecordCreatureDeath takes the creature, the killer's id or -1, and whether this is a return to
// life. Its triggers are read from the queue, and the counters from both the queue and the
// variables.
TEST_F(EffectOutcomes, ADeathTellsTheKillerTheWitnessesAndTheCounters) {
    CVariableHash& globals = *Game().m_globalVariables;
    // Finds the first queued change of the named variable, or null. The cast on the null is needed
    // because both returns of the lambda must have the same type.
    auto counted = [&](const char* name) {
        for (const CMessageSetVariable* m : Queued<CMessageSetVariable>())
            if (m->m_sName == CTextString(name)) return m;
        return static_cast<const CMessageSetVariable*>(nullptr);
    };
    // No killer: 37 from itself, no 75, and a missing global is made with the byte.
    m_target->m_storedStats.m_nGoodIncrement = 3;
    RecordCreatureDeath(*m_target, -1, false);
    EXPECT_TRUE(HasTrigger(37));
    EXPECT_FALSE(HasTrigger(75));
    for (const auto& t : Triggers())
        if (std::get<0>(t) == 37) EXPECT_EQ(std::get<1>(t), m_target->m_id);
    ASSERT_NE(counted("GOOD"), nullptr);
    EXPECT_EQ(counted("GOOD")->m_nValue, 3);
    // m_bAdd of 0 means that the message carries the finished value and not a difference.
    EXPECT_EQ(counted("GOOD")->m_bAdd, 0);
    EXPECT_STREQ(counted("GOOD")->m_sScope.c_str(), "GLOBAL");
    // The messages have not been run at this point, so the missing global was made directly during
    // the call.
    ASSERT_NE(globals.Find("GOOD"), nullptr);
    EXPECT_EQ(globals.Find("GOOD")->m_nValue, 3);

    // Revived with GOOD 2: the global less 2, the area counter of Gender 8 up by one, no trigger.
    Clear();
    // 7 less the creature's 2 gives the 5 expected below, again sent as a finished value.
    globals.SetInt("GOOD", 7);
    CGameArea* area = NewArea(0, "VMAREA");
    // The area counter must exist beforehand, because a missing one is left alone. Its value of 4
    // does not appear in the message, which only says to add 1.
    area->m_cVariables.SetInt("EXTRACOUNT", 4);
    m_target->m_pArea = area;
    m_target->m_objectSpecifier.m_gender = 8;
    m_target->m_storedStats.m_nGoodIncrement = 2;
    RecordCreatureDeath(*m_target, m_source->m_id, true);
    EXPECT_TRUE(Triggers().empty());
    ASSERT_NE(counted("GOOD"), nullptr);
    EXPECT_EQ(counted("GOOD")->m_nValue, 5);
    ASSERT_NE(counted("EXTRACOUNT"), nullptr);
    EXPECT_EQ(counted("EXTRACOUNT")->m_nValue, 1);
    EXPECT_EQ(counted("EXTRACOUNT")->m_bAdd, 1);
    EXPECT_STREQ(counted("EXTRACOUNT")->m_sScope.c_str(), "VMAREA");
    // A counter the area lacks is not made.
    Clear();
    // Gender 10 leads to another counter than gender 8, one this area has not been given.
    m_target->m_objectSpecifier.m_gender = 10;
    RecordCreatureDeath(*m_target, m_source->m_id, false);
    EXPECT_EQ(counted("EXTRACOUNT2"), nullptr);
    EXPECT_EQ(area->m_cVariables.Find("EXTRACOUNT2"), nullptr);

    // A killer hears 75 with the experience and remembers the dead.
    Clear();
    // The experience value travels as the first parameter of trigger 75.
    m_target->m_storedStats.m_nXPValue = 120;
    RecordCreatureDeath(*m_target, m_source->m_id, false);
    bool told = false;
    for (const CMessageAddTrigger* m : Queued<CMessageAddTrigger>())
        if (m->m_trigger.m_triggerID == 75) {
            told = true;
            EXPECT_EQ(m->m_targetId, m_source->m_id);
            EXPECT_EQ(m->m_trigger.m_parameter1, 120);
        }
    EXPECT_TRUE(told);
    EXPECT_EQ(Queued<CMessageSetTriggerObject>().size(), 1u);

    // Already stone (0x40), a party member with a witness: 37, 74 and 136, no 75 and no count.
    Clear();
    m_source->m_pArea = area;
    area->m_lLayer[0].AddTail(LayerEntry(m_target->m_id));
    area->m_lLayer[0].AddTail(LayerEntry(m_source->m_id));
    // Standing on the same spot and in the same area makes the source a witness.
    m_source->m_pos = m_target->m_pos;
    // The party is kept in two id arrays and a count. They are set together here and put back
    // together at the end of the test.
    Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = m_target->m_id;
    Game().m_nCharacterCount = 1;
    // This flag makes the creature one that is already out of play, so the killer is not told
    // again and no counter moves.
    m_target->m_storedStats.m_nStateFlags = 0x40;
    RecordCreatureDeath(*m_target, m_source->m_id, false);
    EXPECT_TRUE(HasTrigger(37));
    EXPECT_TRUE(HasTrigger(74));
    EXPECT_TRUE(HasTrigger(136));
    EXPECT_FALSE(HasTrigger(75));
    EXPECT_TRUE(Queued<CMessageSetVariable>().empty());
    Clear();
    Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = -1;
    Game().m_nCharacterCount = 0;
    m_target->m_pArea = m_source->m_pArea = nullptr;
}

// Stone, its end, the prison and the release take the creature out of play or bring it back, and
// each tells the script world of it as a death or a return.
TEST_F(EffectOutcomes, StoneAndPrisonCountAsDeathsAndReturns) {
    CGameArea* area = NewArea(0, "VMAREA");
    m_target->m_pArea = area;
    area->m_lLayer[0].AddTail(LayerEntry(m_target->m_id));
    // The counter moves by 2 at a death and back by 2 at a return, which the expected 12 and 10
    // below follow.
    m_target->m_storedStats.m_nGoodIncrement = 2;
    m_target->m_secondSpecifier.m_general = 1;
    // The General starts as 1 in all the specifiers, so the 6 after the stone and the 1 after its
    // end must come from the opcodes.
    m_target->m_objectSpecifier.m_general = m_target->m_storedSpecifier.m_general = 1;
    m_target->SetStoredHitPoints(12);
    // Gives the value of the first queued change of GOOD. -999 stands for no message and cannot be
    // mistaken for the 10 and 12 expected here.
    auto goodChange = [&] {
        for (const CMessageSetVariable* m : Queued<CMessageSetVariable>())
            if (m->m_sName == CTextString("GOOD")) return m->m_nValue;
        return -999;
    };
    Game().m_globalVariables->SetInt("GOOD", 10);
    auto from = [&](uint16_t opcode) {
        auto effect = Effect(opcode);
        effect->m_nSourceId = m_source->m_id;
        return effect;
    };

    // 134: a death from its source before the stone keeps it from counting; the rest of the list waits.
    Clear();
    auto stone = from(134);
    // The return of 0 differs from the 1 of the other opcodes in this test, and it is what holds
    // back the effects after this one.
    EXPECT_EQ(stone->ApplyEffect(m_target), 0);
    EXPECT_TRUE(stone->m_bDone);
    EXPECT_TRUE(HasTrigger(37));
    EXPECT_TRUE(HasTrigger(75));
    EXPECT_EQ(goodChange(), 12);
    // The flag has to be in the stored and in the derived state at once. Code that reads the
    // derived copy would otherwise not see the stone in the same tick.
    EXPECT_NE(m_target->GetStoredStateFlags() & 0x80u, 0u);
    EXPECT_NE(m_target->m_derivedStats->m_dwStateFlags & 0x80u, 0u);
    EXPECT_EQ(m_target->GetStoredHitPoints(), 0);
    EXPECT_EQ(m_target->m_objectSpecifier.m_general, 6);
    EXPECT_EQ(m_target->m_storedSpecifier.m_general, 6);
    EXPECT_EQ(m_target->m_bActiveMarker, 0) << "a statue does not act";
    EXPECT_EQ(m_target->m_bActive, 1) << "but stays on the map";

    // 43: the stone ends, one hit point, the General back, the counts given back without a trigger.
    Clear();
    // The message with the 12 was cleared without being run, so the global gets by hand the value
    // it would have had after the death.
    Game().m_globalVariables->SetInt("GOOD", 12);
    auto unstone = from(43);
    EXPECT_EQ(unstone->ApplyEffect(m_target), 1);
    EXPECT_TRUE(unstone->m_bDone);
    EXPECT_EQ(m_target->GetStoredStateFlags() & 0x80u, 0u);
    EXPECT_EQ(m_target->m_derivedStats->m_dwStateFlags & 0x80u, 0u);
    // The creature does not get its former 12 hit points back.
    EXPECT_EQ(m_target->GetStoredHitPoints(), 1);
    EXPECT_EQ(m_target->m_objectSpecifier.m_general, 1);
    EXPECT_TRUE(Triggers().empty());
    EXPECT_EQ(goodChange(), 10);
    // Without stone it changes nothing.
    Clear();
    from(43)->ApplyEffect(m_target);
    EXPECT_TRUE(m_app->GetMessageRouter().GetQueuedCount() == 0);

    // 211: a death, the creature off the map, the effect kept in the list.
    Clear();
    m_target->m_bActive = 1;
    // The list keeps the effect after release(). The plain pointer stays usable as long as the
    // effect remains in the list.
    CActiveEffect* prison = from(211).release();
    m_target->m_timedEffects.AddTail(prison);
    EXPECT_EQ(prison->ApplyEffect(m_target), 1);
    EXPECT_FALSE(prison->m_bDone);
    EXPECT_TRUE(HasTrigger(37));
    EXPECT_EQ(Queued<CMessageSetActiveOnMap>().size(), 1u);
    // The opcode only queues the change. The creature leaves the map when the message is run, so
    // m_bActive is read after this line.
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(m_target->m_bActive, 0);

    // 212: the return counted, the prison gone from the list, the creature back on the map.
    Clear();
    Game().m_globalVariables->SetInt("GOOD", 12);
    auto release = from(212);
    // This removes the effect of opcode 211 from the list, so the pointer named prison must not be
    // used from here on.
    EXPECT_EQ(release->ApplyEffect(m_target), 1);
    EXPECT_TRUE(release->m_bDone);
    EXPECT_FALSE(m_target->m_timedEffects.ContainsOpcode(211));
    EXPECT_TRUE(Triggers().empty());
    EXPECT_EQ(goodChange(), 10);
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(m_target->m_bActive, 1);
    // A release of a creature that is not imprisoned counts nothing.
    Clear();
    from(212)->ApplyEffect(m_target);
    EXPECT_EQ(goodChange(), -999);

    // A member who is not the leader is kicked out and leaves the party.
    Clear();
    // The leader takes slot 0 so that the target in slot 1 is an ordinary member when the stone
    // lands.
    CGameSprite* leader = Named(NewCreature(), "Leader");
    Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = leader->m_id;
    Game().m_aPartyIds[1] = Game().m_aPortraitIds[1] = m_target->m_id;
    Game().m_nCharacterCount = 2;
    // Both copies of the state are cleared, so the creature is not counted as stone already and
    // its death is handled in full.
    m_target->SetStoredStateFlags(0);
    m_target->m_derivedStats->m_dwStateFlags = 0;
    from(134)->ApplyEffect(m_target);
    bool kicked = false;
    for (const CMessageSetVariable* m : Queued<CMessageSetVariable>())
        kicked = kicked || (m->m_sName == CTextString("KickedOut") && m->m_nValue == 1);
    EXPECT_TRUE(kicked);
    // The slot is gone at once, without the queue being run, and the leader keeps slot 0.
    EXPECT_EQ(Game().GetPortraitSlotOfId(m_target->m_id), -1);
    EXPECT_EQ(Game().GetPortraitSlotOfId(leader->m_id), 0);
    // Slots, count and state flags are put back, so the last part below starts with an empty party
    // and a creature that is not stone.
    for (int slot = 0; slot < 2; ++slot) Game().m_aPartyIds[slot] = Game().m_aPortraitIds[slot] = -1;
    Game().m_nCharacterCount = 0;
    m_target->SetStoredStateFlags(0);
    m_target->m_derivedStats->m_dwStateFlags = 0;

    // A lost party that does not end the game: 211 hands on a death of kind 4 instead.
    Clear();
    Game().m_bDeathSuppressed = 1;
    auto suppressed = from(211);
    suppressed->ApplyEffect(m_target);
    // In the ordinary case above 211 stayed in the list with m_bDone clear. Here it is finished,
    // and the death it handed on has marked the creature as dying.
    EXPECT_TRUE(suppressed->m_bDone);
    EXPECT_EQ(m_target->m_bDying, 1);
    Game().m_bDeathSuppressed = 0;
    Clear();
    m_target->m_timedEffects.DeleteAll();
    m_target->m_pArea = nullptr;
}

TEST_F(EffectOutcomes, SmallSharedOperations) {
    auto heal = Effect(17, 3, 0);
    heal->m_body.m_nDiceCount = 2;
    heal->m_body.m_nDiceSides = 8;
    // 13 is the 3 of parameter 1 plus 10 for the two eight-sided dice.
    EXPECT_EQ(heal->EstimateAmount(50), 13);
    heal->m_body.m_nParam2 = 2;
    EXPECT_EQ(heal->EstimateAmount(50), 6);
    // The low half of 0x10000 is 0, which would give 13 as before. The result of 0 shows that the
    // high half is not ignored; kind 5 gives 0 as well.
    heal->m_body.m_nParam2 = 0x10000;
    EXPECT_EQ(heal->EstimateAmount(50), 0);
    heal->m_body.m_nParam2 = 5;
    EXPECT_EQ(heal->EstimateAmount(50), 0);

    // The scale runs from 0 to 100. A full lowest byte alone gives 29 and not a third of 100, so
    // the three colour parts do not weigh the same.
    EXPECT_EQ(ColourLuminance(0xFFFFFF), 100);
    EXPECT_EQ(ColourLuminance(0x0000FF), 29);
    EXPECT_EQ(ColourLuminance(0), 0);

    // Each digit d from 1 to 3 becomes 4 - d, so 0x12 turns into 0x32 and 0x22 stays. 0 is left as
    // 0 and does not become 0x44.
    const uint8_t table[][2] = {{0, 0},       {0x11, 0x33}, {0x12, 0x32}, {0x13, 0x31}, {0x21, 0x23},
                                {0x22, 0x22}, {0x23, 0x21}, {0x31, 0x13}, {0x32, 0x12}, {0x33, 0x11}};
    for (const auto& row : table) EXPECT_EQ(CActiveEffect::InvertAlignment(row[0]), row[1]) << int(row[0]);

    int32_t flags[10] = {};
    EXPECT_TRUE(LevelFlagsAllClear(flags));
    // The last of the ten entries is used to show that the test reads the table to its end.
    flags[9] = 1;
    EXPECT_FALSE(LevelFlagsAllClear(flags));
    // Flags and counts alternate, so level 9 has its flag at 18 and its count at 19. A count
    // without its flag does not protect, and the table still counts as clear.
    int32_t counted[20] = {};
    counted[19] = 5;  // a count alone
    EXPECT_TRUE(CountedLevelFlagsAllClear(counted));
    counted[18] = 1;
    EXPECT_FALSE(CountedLevelFlagsAllClear(counted));

    // Opcode 235 never moves the giants outside the party.
    auto push = Effect(235);
    std::vector<uint8_t> rolls = {10, 10, 10, 10, 10, 50};
    // The same effect and the same rolls are used for both checks, and only the animation differs.
    // With 0x1204 the creature is spared, with 0x6000 it is not.
    m_target->SetStoredAnimationId(0x1204);
    EXPECT_EQ(push->CheckSavingThrow(m_target, std::span<uint8_t, 6>(rolls.data(), 6)), 0);
    m_target->SetStoredAnimationId(0x6000);
    EXPECT_EQ(push->CheckSavingThrow(m_target, std::span<uint8_t, 6>(rolls.data(), 6)), 1);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// Each test gets one summoner standing in an area, and files small enough to follow by hand: a
// creature, two summoning tables and a spell with two abilities. Made creatures and queued
// messages are looked up in the area's pending lists and in the router.
class EffectSummoning : public EffectsTest {
protected:
    void InstallFiles() override {
        SCreatureFile cheap;
        cheap.HitPoints(10, 10);
        cheap.m_header.m_storedStats.m_nXP = 2;  // the summoning cost
        Install("override/VMSUMA.cre", Text(WriteCreatureFileImage(cheap)));
        Install("override/CHARBASE.cre", Text(WriteCreatureFileImage(cheap)));
        Install("override/VMSUMT.2da", "2DA V1.0\n*\n   CREATURE VISUAL OTHER\n0  VMSUMA SPSUMGTE *\n");
        // The row names a creature that is not installed, which is how the failing case is made.
        Install("override/VMSUMX.2da", "2DA V1.0\n*\n   CREATURE\n0  VMNONE\n");
        SSpellFile spell;
        spell.m_abilities.resize(2);
        // The two abilities start at levels 3 and 5. A caster of level 1 is below both and gets
        // the first; level 5 gets the second.
        spell.m_abilities[0].m_nMinLevel = 3;
        spell.m_abilities[1].m_nMinLevel = 5;
        // The three effects share opcode 0, so the tests tell them apart by parameter 1: 1 for the
        // direct one, 2 for the party's and 5 for the one of the second ability.
        CEffectBlock direct, party, later;
        InitEffectRecord(direct, 0);
        direct.m_nTargetType = 1;
        direct.m_nParam1 = 1;
        direct.m_nDuration = 100;
        InitEffectRecord(party, 0);
        party.m_nTargetType = 3;
        party.m_nParam1 = 2;
        party.m_nDuration = 100;
        InitEffectRecord(later, 0);
        later.m_nTargetType = 1;
        later.m_nParam1 = 5;
        later.m_nDuration = 100;
        // These counts must agree with the lists in m_abilityEffects below, two effects for the
        // first ability and one for the second.
        spell.m_abilities[0].m_nEffectCount = 2;
        spell.m_abilities[1].m_nEffectCount = 1;
        spell.m_abilityEffects = {{direct, party}, {later}};
        Install("override/VMSPELL.spl", Text(WriteSpellFile(spell)));
    }
    void SetUp() override {
        EffectsTest::SetUp();
        g_nEngineMode = 1;
        m_area = NewArea(0, "VMAREA");
        m_summoner = NewCreature();
        Place(*m_summoner, {200, 240});
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }
    // Sets the area pointer, the position and the layer entry together. A creature that has not
    // been through here is in no area, which the launch test makes use of.
    void Place(CGameSprite& c, CPosition at) {
        c.m_pArea = m_area;
        c.m_pos = at;
        m_area->m_lLayer[0].AddTail(LayerEntry(c.m_id));
    }
    // The effect is aimed at the point where the summoner stands and has the summoner as its
    // source. A null table leaves the record's resource as Record made it.
    std::unique_ptr<CActiveEffect> Summoning(int32_t count, int32_t kind, const char* table) {
        CEffectBlock r = Record(127, 1);
        r.m_nParam1 = count;
        r.m_nParam2 = kind;
        if (table != nullptr) r.m_resource = CResourceName(table);
        auto effect = std::unique_ptr<CActiveEffect>(Make(r));
        effect->m_body.m_nTargetX = 200;
        effect->m_body.m_nTargetY = 240;
        effect->m_nSourceId = m_summoner->m_id;
        return effect;
    }
    // The creatures of the area made from the resource.
    std::vector<CGameSprite*> Summoned(const char* resource) {
        std::vector<CGameSprite*> out;
        // Placed objects wait in the pending lists until the area's next update.
        for (const CPointerList& layer : m_area->m_lPendingAdd)
            for (CPointerList::Position p = layer.GetHeadPosition(); p;) {
                // The id is read from the pointer slot, and GetNext also moves p on, so it must be
                // called once in each pass.
                const int32_t id = int32_t(reinterpret_cast<intptr_t>(layer.GetNext(p)));
                if (CGameSprite* c = FindCreatureById(id); c != nullptr && c->m_resRef == CResourceName(resource))
                    out.push_back(c);
            }
        return out;
    }
    template <class T>
    int CountQueued() const {
        const CMessageRouter& router = m_app->GetMessageRouter();
        int n = 0;
        for (int i = 0; i < router.GetQueuedCount(); ++i) n += dynamic_cast<const T*>(router.GetQueued(i)) != nullptr;
        return n;
    }

    CGameArea* m_area = nullptr;
    CGameSprite* m_summoner = nullptr;
};

// Parameter 1 is spent like a budget by the cost of the creatures, and the side of the summoner
// decides the side of what is made.
TEST_F(EffectSummoning, SummoningFillsTheCountWithTheTablesCreatures) {
    struct Case {
        const char* name;
        int32_t count, kind;
        uint8_t summonerEA;
        size_t made;
        uint8_t madeEA;
    };
    // With 3 to spend at a cost of 2, the first creature leaves 1 and that still pays for a
    // second, so two are made. In the same way a count of 1 gives one creature. Allies get EA 4
    // and enemies 255.
    const Case cases[] = {
        {"count 3 at cost 2 makes two, allies of the party's side", 3, 0, 2, 2, 4},
        {"kind 7 turns the sides: an enemy summoner makes allies", 1, 7, 255, 1, 4},
        {"an enemy summoner makes enemies", 1, 0, 255, 1, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_summoner->m_objectSpecifier.m_EA = c.summonerEA;
        auto effect = Summoning(c.count, c.kind, "VMSUMT");
        // Creatures made by the earlier cases are still in the pending lists, so only the
        // difference counts. The newest one is the last in the list.
        const size_t before = Summoned("VMSUMA").size();
        EXPECT_EQ(effect->SummonAtObject(*m_summoner), 1);
        EXPECT_TRUE(effect->m_bDone);
        const auto made = Summoned("VMSUMA");
        ASSERT_EQ(made.size() - before, c.made);
        EXPECT_EQ(made.back()->GetObjectSpecifier().m_EA, c.madeEA);
        // The table's second column names the visual.
        EXPECT_STREQ(effect->m_body.m_resource2.GetText().c_str(), "SPSUMGTE");
    }
    // A row naming a creature that does not exist ends the loop.
    auto missing = Summoning(3, 0, "VMSUMX");
    EXPECT_EQ(missing->SummonAtObject(*m_summoner), 1);
    // The count is still 3: a creature that could not be made costs nothing, and the effect
    // reports 1 all the same.
    EXPECT_EQ(missing->m_body.m_nParam1, 3);
    EXPECT_TRUE(Summoned("VMNONE").empty());
}

TEST_F(EffectSummoning, AnEmptyVisualLaunchesTheArrivalProjectile) {
    int32_t hidden = 0, flash = 0;
    SummoningArrivalTimes(CResourceName("SPSUMGTE"), hidden, flash);
    EXPECT_EQ(hidden, 90);
    EXPECT_EQ(flash, 85);
    // The name is given in lower case and is found nevertheless, so the comparison does not depend
    // on case.
    SummoningArrivalTimes(CResourceName("spsumpln"), hidden, flash);
    EXPECT_EQ(hidden, 10);
    EXPECT_EQ(flash, 7);
    // The variables still hold 10 and 7 from the call before, so the zeros below show that an
    // unknown visual writes both of them.
    SummoningArrivalTimes(CResourceName("VMOTHER"), hidden, flash);
    EXPECT_EQ(hidden, 0);
    EXPECT_EQ(flash, 0);

    CGameSprite* arrival = NewCreature();
    Place(*arrival, {100, 120});
    // The empty name is the point of this call. It should send projectile 144 and put no effect of
    // opcode 271 on the creature.
    PlaySummoningVisual(CResourceName(), CPosition{6, 10}, arrival, m_area);
    const CMessageRouter& router = m_app->GetMessageRouter();
    bool launched = false;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageLaunchProjectile*>(router.GetQueued(i)))
            launched = launched || m->m_nProjectile == 144;
    EXPECT_TRUE(launched);
    EXPECT_EQ(arrival->m_timedEffects.FindByOpcode(271), nullptr);
}

TEST_F(EffectSummoning, TheLaunchEffectSendsTheGlowOfItsKindOrTheProjectileItNamesFromItsCreature) {
    // Applies one effect to the creature and returns the projectile ids it sent together with its
    // done flag. The queue is cleared first, so each call reports its own projectiles only.
    const auto launch = [&](CGameSprite& creature, int32_t param1, int32_t param2) {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        CEffectBlock r = Record(140, 1);
        r.m_nParam1 = param1;
        r.m_nParam2 = param2;
        auto effect = std::unique_ptr<CActiveEffect>(Make(r));
        effect->ApplyEffect(&creature);
        std::vector<int> sent;
        const CMessageRouter& router = m_app->GetMessageRouter();
        for (int i = 0; i < router.GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageLaunchProjectile*>(router.GetQueued(i))) {
                EXPECT_EQ(m->m_nProjectileTargetId, creature.m_id);
                sent.push_back(m->m_nProjectile - 1);  // the wire carries the number one above the id
            }
        return std::pair{sent, effect->m_bDone != 0};
    };
    // Kind 12 is glow 113 whatever the first parameter; kind 17 the first parameter's low half.
    EXPECT_EQ(launch(*m_summoner, 0x70005, 12), std::pair(std::vector<int>{113}, true));
    // Only the 5 in the low half of 0x70005 is used; the 7 in the high half has no influence.
    EXPECT_EQ(launch(*m_summoner, 0x70005, 17), std::pair(std::vector<int>{5}, true));
    // The glows tried here are the kind plus 101: 9 gives 110, 12 gives 113 and 16 gives 117. Kind
    // 17 leaves this pattern and takes its projectile from parameter 1.
    EXPECT_EQ(launch(*m_summoner, 0, 9), std::pair(std::vector<int>{110}, true));
    EXPECT_EQ(launch(*m_summoner, 0, 16), std::pair(std::vector<int>{117}, true));
    // A creature in no area: nothing, and the effect stays.
    CGameSprite* away = NewCreature();
    // This creature was not placed, so it has no area. The effect does not finish, and nothing is
    // sent.
    EXPECT_EQ(launch(*away, 5, 17), std::pair(std::vector<int>{}, false));
}

// Three casting opcodes use the same spell: 146 casts at once, 333 repeats and 366 waits for
// movement. Which effect arrives tells which ability was chosen.
TEST_F(EffectSummoning, ACastSpellUsesTheAbilityOfTheLevelAndSendsEachEffectByItsTargetType) {
    CGameSprite* target = NewCreature();
    Place(*target, {300, 240});
    // The member is a different creature from the target, so an effect meant for the party can be
    // told from a direct one by whom it reaches.
    CGameSprite* member = NewCreature();
    Place(*member, {320, 240});
    Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = member->m_id;
    Game().m_nCharacterCount = 1;

    CEffectBlock r = Record(146, 1);
    r.m_nParam1 = 1;  // caster level 1: below both abilities, so the first
    r.m_nParam2 = 2;
    r.m_resource = CResourceName("VMSPELL");
    auto cast = std::unique_ptr<CActiveEffect>(Make(r));
    cast->m_nSourceId = m_summoner->m_id;
    EXPECT_EQ(cast->ApplyEffect(target), 1);
    EXPECT_TRUE(cast->m_bDone);

    // The direct effect of the first ability is on the target; the party's is not.
    bool direct = false, party = false, later = false;
    for (CPointerList::Position p = target->m_timedEffects.GetHeadPosition(); p;) {
        const auto* e = static_cast<const CActiveEffect*>(target->m_timedEffects.GetNext(p));
        // The target may carry effects of other opcodes. Only opcode 0, the one used by the spell,
        // is of interest.
        if (e->m_body.m_nOpcode != 0) continue;
        direct = direct || e->m_body.m_nParam1 == 1;
        party = party || e->m_body.m_nParam1 == 2;
        later = later || e->m_body.m_nParam1 == 5;
    }
    EXPECT_TRUE(direct);
    EXPECT_FALSE(party);
    EXPECT_FALSE(later);
    const CMessageRouter& router = m_app->GetMessageRouter();
    // The party's effect travels as a message, unlike the direct one, which is already in the
    // target's list. It must reach the member exactly once.
    int toMember = 0;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageAddEffect*>(router.GetQueued(i)))
            toMember += m->m_targetId == member->m_id && m->m_effect->m_body.m_nParam1 == 2;
    EXPECT_EQ(toMember, 1);

    // A repeating spell casts at its level and sends itself again with one repetition less.
    m_app->GetMessageRouter().DeleteQueuedMessages();
    // The effect of the first cast is removed, because FindByOpcode(0) would otherwise find it and
    // hide what the next cast does.
    target->m_timedEffects.DeleteAll();
    CEffectBlock repeat = Record(333, 1);
    // Parameter 1 is the number of repetitions and parameter 2 the level. Level 5 reaches the
    // second ability, so the effect that arrives carries a 5.
    repeat.m_nParam1 = 3;
    repeat.m_nParam2 = 5;
    repeat.m_resource = CResourceName("VMSPELL");
    auto repeating = std::unique_ptr<CActiveEffect>(Make(repeat));
    repeating->m_nSourceId = m_summoner->m_id;
    repeating->m_nOriginTargetId = target->m_id;
    EXPECT_EQ(repeating->ApplyEffect(target), 1);
    EXPECT_TRUE(repeating->m_bDone);
    ASSERT_NE(target->m_timedEffects.FindByOpcode(0), nullptr);
    EXPECT_EQ(target->m_timedEffects.FindByOpcode(0)->m_body.m_nParam1, 5);
    // The effect found here is owned by its message, so it can be read only while the queue is
    // left alone.
    const CActiveEffect* next = nullptr;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageAddEffect*>(router.GetQueued(i)))
            if (m->m_effect->m_body.m_nOpcode == 333) next = m->m_effect.get();
    ASSERT_NE(next, nullptr);
    // 3 repetitions less the one just cast leave 2. The copy comes with a timing and a duration of
    // its own.
    EXPECT_EQ(next->m_body.m_nParam1, 2);
    EXPECT_EQ(next->m_body.m_nTiming, 4);
    EXPECT_EQ(next->m_body.m_nDuration, 6);

    // 366 waits with the walk watch set until its creature walks, then casts once.
    target->m_timedEffects.DeleteAll();
    CEffectBlock walking = Record(366, 1);
    walking.m_resource = CResourceName("VMSPELL");
    auto watch = std::unique_ptr<CActiveEffect>(Make(walking));
    // Level 1 selects the first ability, as in the first part of this test.
    watch->m_body.m_nCasterLevel = 1;
    watch->m_nSourceId = m_summoner->m_id;
    // Starting from 0 makes sure that the 1 seen below was set by the effect itself.
    target->m_bNewPath = 0;
    EXPECT_EQ(watch->ApplyEffect(target), 1);
    EXPECT_FALSE(watch->m_bDone);
    EXPECT_EQ(target->m_bNewPath, 1);
    EXPECT_EQ(target->m_timedEffects.FindByOpcode(0), nullptr);
    // The straight walk gives the creature a path, and that is what the second application finds.
    // The first one found none and therefore only set the watch.
    target->StartStraightWalk({360, 240});
    ASSERT_TRUE(target->HasPath());
    EXPECT_EQ(watch->ApplyEffect(target), 1);
    EXPECT_TRUE(watch->m_bDone);
    ASSERT_NE(target->m_timedEffects.FindByOpcode(0), nullptr);
    // The path and the party are removed again, so the creature is not left walking when the
    // fixture is taken down.
    target->ClearPath();
    Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = -1;
    Game().m_nCharacterCount = 0;
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// Opcode 355: a hostile double of its bearer hops out beside it, strikes it when near enough, and
// merges back when its time is up; a creature of the double's own look only fizzles.
TEST_F(EffectSummoning, ADecoyDoubleHopsOutStrikesItsBearerAndMergesBack) {
    CGameSprite* bearer = NewCreature();
    Place(*bearer, {400, 300});
    bearer->SetStoredMaxHitPoints(30);
    bearer->SetStoredHitPoints(30);
    bearer->m_nFacing = 2;
    // Makes and applies a new effect on each call. The effect is finished in both outcomes, so
    // success has to be read from the timer and not from m_bDone.
    auto clone = [&] {
        auto effect = std::unique_ptr<CActiveEffect>(Make(Record(355, 1)));
        EXPECT_EQ(effect->ApplyEffect(bearer), 1);
        EXPECT_TRUE(effect->m_bDone);
    };
    // The list stores untyped pointers, so the item is first cast to the timer base class it was
    // stored as and then checked for the kind wanted. Null means that no double is out.
    auto timer = [&]() -> CEffectTimerClone* {
        for (CPointerList::Position p = bearer->m_timers.GetHeadPosition(); p;)
            if (auto* t = dynamic_cast<CEffectTimerClone*>(static_cast<CEffectTimer*>(bearer->m_timers.GetNext(p))))
                return t;
        return nullptr;
    };
    bearer->SetStoredAnimationId(0xF041);
    clone();
    EXPECT_EQ(timer(), nullptr) << "the double's own look fizzles";

    bearer->SetStoredAnimationId(0x6000);
    clone();
    CEffectTimerClone* t = timer();
    ASSERT_NE(t, nullptr);
    // This timer gives no copy of itself, so code that copies a creature's timers must be ready
    // for null.
    EXPECT_EQ(t->Copy(), nullptr);
    // No source was set on the effect, so no caster level counts and only the base of 45 remains.
    EXPECT_EQ(t->m_nCountdown, 45) << "45 ticks and 75 for each level of a caster that is gone";
    CGameSprite* twin = FindCreatureById(t->m_nCloneId);
    ASSERT_NE(twin, nullptr);
    // The double stands against the bearer's side but takes over its 30 hit points and its
    // animation.
    EXPECT_EQ(twin->GetObjectSpecifier().m_EA, 255);
    EXPECT_EQ(twin->GetStoredHitPoints(), 30);
    EXPECT_EQ(twin->GetStoredAnimationId(), 0x6000u);
    EXPECT_NE(bearer->m_timedEffects.FindByOpcode(8), nullptr) << "the bearer's glow";

    // Hopping out: 45 steps along the arc, the first 2 left and 4 up.
    bearer->UpdateTimedObjects(1);
    EXPECT_EQ(twin->m_pos.x, 398);
    EXPECT_EQ(twin->m_pos.y, 296);
    // One step was made above, so these 44 complete the 45 of the hop.
    for (int i = 1; i < 45; ++i) bearer->UpdateTimedObjects(1);
    EXPECT_NE(t->m_nPhase, CEffectTimerClone::kPhaseMoving) << "fighting, the phase the reach";
    EXPECT_EQ(t->m_nType, 75);

    // Near the bearer when its step counter runs out: the strike goes to the bearer.
    t->m_nCountdown = 1000;
    // Putting the double on the bearer's own spot makes sure that it is within reach when the
    // strike is due.
    twin->JumpToPosition(bearer->m_pos);
    // The step counter stood at 75 above, so 76 updates carry it past its end.
    for (int i = 0; i < 76; ++i) bearer->UpdateTimedObjects(1);
    EXPECT_NE(bearer->m_timedEffects.FindByOpcode(12), nullptr);
    EXPECT_EQ(twin->m_currentAction.m_actionID, CEffectTimerClone::kActionStrike);

    // Its time up, it merges back and the timer ends; the double leaves the game.
    t->m_nCountdown = 1;
    // timer() is asked again in each pass because the timer may end during an update, after which
    // t must not be used. The limit of 200 keeps a timer that fails to end from hanging the test.
    for (int i = 0; i < 200 && timer() != nullptr; ++i) bearer->UpdateTimedObjects(1);
    EXPECT_EQ(timer(), nullptr);
    // The double is only marked for removal at this point, so its pointer can still be read here.
    EXPECT_EQ(twin->m_bRemoveRequest, 1);
}

}  // namespace
}  // namespace test
