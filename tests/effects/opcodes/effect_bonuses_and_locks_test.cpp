// The statistic and flag effects of 130-239 and 240-383: one table of both ranges' edge cases
// through AddEffect and two recomputes on creatures made by the writer (once-per-pass markers,
// the morale shift and its glow, the button locks, the casting-time pair, the capped and
// percentage rows, the saves at once, the halt of the list by school); the glow's own record; the
// link to a party member by the source or by the party order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "effects/effect_list.h"
#include "effects/effects_fixture.h"
#include "game/vel_game.h"
#include "messages/message_router.h"
#include "rules/creature_stats.h"
#include "writers/creature_writer.h"

namespace test {
namespace bonuses_and_locks {
namespace {

// Builds a creature from a written file image, gives it effects and reads single values back after
// each recompute. The main test is driven by a table: every row has its own creature, two
// preparation hooks, the effects to carry and a list of reader functions with the numbers expected
// after the first and the second pass. The hooks run at different moments, because a recompute
// rebuilds the derived block and would wipe out anything put there earlier. Two further tests look
// closely at the glow made by 130 and at the link made by 237, and both use the same creature
// maker.
constexpr uint32_t kStoreSaves = 12;

class BonusesAndLocks : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // The engine mode is global and the rows change it, so the value found is kept here for
        // TearDown to put back.
        m_nSavedMode = g_nEngineMode;
        g_nEngineMode = 1;
        // Time stands: an effect added with a refresh is recomputed at once.
        Game().m_worldTimer.m_bActive = 0;
    }
    void TearDown() override {
        g_nEngineMode = m_nSavedMode;
        // The link test enters creatures in the game's party tables, so these are emptied again
        // and no later test finds ids of creatures that are gone.
        for (int32_t& id : Game().m_aPartyIds) id = -1;
        for (int32_t& id : Game().m_aPortraitIds) id = -1;
        Game().m_nCharacterCount = 0;
        m_app->GetMessageRouter().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }
    // A creature of the writer's, class 2 at level 3, every save 12, refreshed once.
    CGameSprite& Made() {
        CGameSprite& c = *NewCreature();
        SCreatureFile file;
        file.HitPoints(30, 40).Identity(128, 1, 1, 2, 0, 1, 0x11).Level(3, 20).Abilities(17, 12, 12, 12, 17, 12);
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        // Written after the load, which brings saves of its own, and before the recompute, so that
        // the derived block starts from 12 too. Expected values such as 10 or 14 are this 12 moved
        // by 2.
        for (int32_t save = 9; save <= 13; ++save) EXPECT_TRUE(c.SetStoredStat(save, kStoreSaves));
        Recompute(c);
        return c;
    }
    static void Recompute(CGameSprite& c) {
        // Marks the effects as changed so that the refresh goes through them again even though the
        // lists are the same as before.
        c.m_bEffectsChanged = 1;
        c.RefreshState();
    }
    int m_nSavedMode = 1;
};

using Reader = std::function<int32_t(const CGameSprite&)>;
Reader Stat(int32_t stat) {
    // The number is captured by copy, since the reader is kept in the table and called long after
    // this function has returned.
    return [=](const CGameSprite& c) { return c.GetActiveStats().GetStat(stat); };
}
Reader BonusStat(int32_t stat) {
    // Reads the separate bonus block, which lets a row tell an amount added there from one added
    // straight to the derived block, as the rows for 284 and 262 do.
    return [=](const CGameSprite& c) { return c.m_bonusStats->GetStat(stat); };
}
Reader Stored(int32_t stat) {
    return [=](const CGameSprite& c) {
        // Starts at 0 because GetStoredStat answers through its argument, and its return value is
        // not looked at here.
        int32_t v = 0;
        c.GetStoredStat(stat, v);
        return v;
    };
}
Reader Morale() {
    return [](const CGameSprite& c) { return int32_t(c.m_storedStats.m_nMorale); };
}
Reader CastingMode() {
    return [](const CGameSprite& c) { return int32_t(c.GetActiveStats().m_nCastingTimeMode); };
}
Reader ButtonFlag(int n) {
    return [=](const CGameSprite& c) { return c.GetActiveStats().m_nKeptValues[n]; };
}
// How many effects of the opcode the creature's lists hold.
Reader Held(int opcode) {
    return [=](const CGameSprite& c) {
        int32_t n = 0;
        // Both lists are searched, so 0 means the effect is carried nowhere, and not merely that
        // it moved from one list to the other.
        for (const CEffectList* list : {&c.m_timedEffects, &c.m_equippedEffects})
            for (const CActiveEffect* e : list->GetEffects()) n += e->m_body.m_nOpcode == opcode;
        return n;
    };
}
Reader TimingOf(int opcode) {
    return [=](const CGameSprite& c) {
        const CActiveEffect* e = c.m_timedEffects.FindByOpcode(opcode);
        // An absent effect reads as -1, which keeps it apart from an effect of timing 0.
        return e != nullptr ? int32_t(e->m_body.m_nTiming) : -1;
    };
}
Reader Param3Of(int opcode) {
    return [=](const CGameSprite& c) {
        const CActiveEffect* e = c.m_timedEffects.FindByOpcode(opcode);
        return e != nullptr ? e->m_body.m_nParam3 : -1;
    };
}

// An effect the creature carries in its timed list.
struct SCarried {
    uint16_t opcode;
    int32_t param1, param2;
    // Rows are written in field order, so one that gives three numbers has timing 0 and special 0;
    // a fifth number is needed to reach special, as in the row for 346.
    uint16_t timing = 0;
    int32_t special = 0;
};

struct SEdgeCase {
    const char* name;
    int engineMode;
    // The stored record before the first recompute, and the derived block as the pass before the
    // effects left it.
    std::function<void(CGameSprite&)> stored, previous;
    std::vector<SCarried> effects;
    struct SValue {
        const char* what;
        Reader read;
        // The two numbers agree when an effect is worked out afresh in each pass, and differ when
        // it builds on stored data. A morale of 10 raised by 2 in engine mode 1 reads 12 and then
        // 14.
        int32_t first, second;
    };
    std::vector<SValue> values;
};

TEST_F(BonusesAndLocks, TheEdgeCasesOfBothRangesThroughAddEffectAndTwoRecomputes) {
    const auto nothing = [](CGameSprite&) {};
    // A function that returns a function: the outer call takes the row's number, the inner one
    // runs later on that row's creature.
    const auto moraleAt = [](int value) { return [=](CGameSprite& c) { c.m_storedStats.m_nMorale = uint8_t(value); }; };
    const auto savesAt = [](int value) {
        return [=](CGameSprite& c) {
            for (int32_t save = 9; save <= 13; ++save) c.SetStoredStat(save, value);
        };
    };
    const auto derivedAt = [](int32_t stat, int32_t value) {
        return [=](CGameSprite& c) { c.m_derivedStats->SetStat(stat, value); };
    };
    const auto eaOf = [](uint8_t ea) {
        return [=](CGameSprite& c) {
            c.m_storedSpecifier.m_EA = ea;
            // The morale is set as well as the allegiance byte, so the rows have a known 10 to
            // compare with.
            c.m_storedStats.m_nMorale = 10;
        };
    };
    // Some numbers come from cutting values down. For 132 only the low byte of 0x102 counts, so
    // strength goes from 17 to 19. For 191 the byte 0xFE is signed and means -2. For 275 with
    // timing 0, 0x12345 keeps its low 16 bits, 0x2345. For 233 the low word of 0x10059 is 89, the
    // proficiency, and 10 less the previous 3 gives the 7 that is kept.
    const SEdgeCase cases[] = {
        {"two 131s of +2 count once", 1, nothing, nothing, {{131, 2, 0}, {131, 2, 0}}, {{"luck", Stat(32), 2, 2}}},
        {"a 131 and a 133 of +2 count twice", 1, nothing, nothing, {{131, 2, 0}, {133, 2, 0}}, {{"luck", Stat(32), 4, 4}}},
        {"137 lowers luck once", 1, nothing, nothing, {{137, 3, 0}, {137, 3, 0}}, {{"luck", Stat(32), -3, -3}}},
        {"132 raises 36, 41 and 40 by the unsigned byte once", 1, nothing, nothing, {{132, 0x102, 0}, {132, 5, 0}},
         {{"strength", Stat(36), 19, 19}, {"constitution", Stat(41), 14, 14}, {"dexterity", Stat(40), 14, 14}}},
        {"130 in engine mode 3 beside EA 2: morale kept, saves lowered", 3, eaOf(2), nothing, {{130, 2, 0, 0}},
         {{"morale", Morale(), 10, 10}, {"save 9", Stat(9), 10, 10}, {"save 13", Stat(13), 10, 10},
          {"damage", Stat(50), 2, 2}, {"to hit", Stat(151), 2, 2}}},
        {"130 in engine mode 1: morale raised every pass, saves kept", 1, eaOf(2), nothing, {{130, 2, 0, 0}},
         {{"morale", Morale(), 12, 14}, {"save 9", Stat(9), 12, 12}, {"glows", Held(9), 0, 0}}},
        {"130 of 0xFF lowers 50 and 151 by one", 1, nothing, nothing, {{130, 0xFF, 0}},
         {{"damage", Stat(50), -1, -1}, {"to hit", Stat(151), -1, -1}}},
        {"130 in engine mode 3 makes its glow once", 3, nothing, nothing, {{130, 1, 0, 0}, {130, 1, 0, 0}},
         {{"glows", Held(9), 1, 1}, {"save 9", Stat(9), 11, 11}}},
        {"130 lowering a morale of 0 leaves 0", 1, moraleAt(0), nothing, {{130, -1, 0}}, {{"morale", Morale(), 0, 0}}},
        {"130 raising a morale of 255 leaves 255", 1, moraleAt(255), nothing, {{130, 5, 0}}, {{"morale", Morale(), 255, 255}}},
        {"144 kind 15 sets the last flag", 1, nothing, nothing, {{144, 0, 15}},
         {{"flag 15", ButtonFlag(15), 1, 1}, {"flag 0", ButtonFlag(0), 0, 0}}},
        {"144 kind 16 sets nothing", 1, nothing, nothing, {{144, 0, 16}, {144, 0, -1}},
         {{"flag 15", ButtonFlag(15), 0, 0}, {"flag 0", ButtonFlag(0), 0, 0}}},
        {"167 mode 2 of 50 on a previous -7", 1, nothing, derivedAt(72, -7), {{167, 50, 2}},
         {{"statistic 72", Stat(72), -3, -1}}},
        {"173 at 95 raised by 10 stops at 100", 1, nothing, nothing, {{173, 95, 0}, {173, 10, 0}},
         {{"statistic 74", Stat(74), 100, 100}}},
        {"173 at 95 lowered by 200 has no floor", 1, nothing, nothing, {{173, 95, 0}, {173, -200, 0}},
         {{"statistic 74", Stat(74), -105, -105}}},
        {"189: a cap before a replacement keeps the cap", 1, nothing, nothing, {{189, 5, 2}, {189, 3, 1}},
         {{"casting time", Stat(77), 5, 5}, {"mode word", CastingMode(), 2, 2}}},
        {"189: an add after a replacement adds nothing", 1, nothing, nothing, {{189, 3, 1}, {189, 4, 0}},
         {{"casting time", Stat(77), 3, 3}, {"mode word", CastingMode(), 1, 1}}},
        {"189: adds count while no replacement came", 1, nothing, nothing, {{189, 1, 0}, {189, 2, 7}},
         {{"casting time", Stat(77), 3, 3}, {"mode word", CastingMode(), 0, 0}}},
        {"233 keeps its amount relative to the previous statistic 90", 1, nothing, derivedAt(90, 3),
         {{233, 10, 0x10059, 0, 1}}, {{"proficiency 89", Stat(89), 7, 7}, {"kept amount", Param3Of(233), 7, 7}}},
        {"263 of timing 1 turns into timing 9 and stays", 1, nothing, nothing, {{263, 4, 0, 1}},
         {{"timing", TimingOf(263), 9, 9}, {"statistic 56 bonus", BonusStat(56), 4, 4}}},
        {"275 of timing 9 adds the whole amount to 180", 1, nothing, nothing, {{275, 0x12345, 0, 9}},
         {{"statistic 180", Stat(180), 0x12345, 0x12345}, {"statistic 135 bonus", BonusStat(135), 0, 0}}},
        {"275 of timing 0 adds the low 16 bits to 135", 1, nothing, nothing, {{275, 0x12345, 0, 0}},
         {{"statistic 135 bonus", BonusStat(135), 0x2345, 0x2345}, {"statistic 180", Stat(180), 0, 0}}},
        {"284 mode 0 adds to the derived block", 1, nothing, nothing, {{284, 5, 0}},
         {{"statistic 166", Stat(166), 5, 5}, {"statistic 166 bonus", BonusStat(166), 0, 0}}},
        {"262 mode 0 adds to the bonus block", 1, nothing, nothing, {{262, 5, 0}},
         {{"statistic 147", Stat(147), 19, 19}, {"statistic 147 bonus", BonusStat(147), 5, 5}}},
        {"282 index 32 sets 189", 1, nothing, nothing, {{282, 77, 32}},
         {{"statistic 189", Stat(189), 77, 77}, {"statistic 188", Stat(188), 0, 0}, {"listed", Held(282), 1, 1}}},
        {"282 index 45 sets nothing", 1, nothing, nothing, {{282, 77, 45}},
         {{"statistic 201", Stat(201), 0, 0}, {"statistic 189", Stat(189), 0, 0}, {"listed", Held(282), 1, 1}}},
        {"325 mode 0 of 3 on a stored 2 stores 0 and is spent", 1, savesAt(2), nothing, {{325, 3, 0, 1}},
         {{"stored save 9", Stored(9), 0, 0}, {"stored save 13", Stored(13), 0, 0}, {"listed", Held(325), 0, 0}}},
        {"325 mode 1 of 25 stores 20", 1, nothing, nothing, {{325, 25, 1, 1}},
         {{"stored save 9", Stored(9), 20, 20}, {"stored save 12", Stored(12), 20, 20}}},
        {"325 mode 2 of 50 on a stored 15 stores 7", 1, savesAt(15), nothing, {{325, 50, 2, 1}},
         {{"stored save 10", Stored(10), 7, 7}, {"stored save 11", Stored(11), 7, 7}}},
        {"325 mode 3 lowers the derived saves on its first pass only", 1, nothing, nothing, {{325, 2, 3, 0}},
         {{"save 9", Stat(9), 8, 10}, {"save 13", Stat(13), 8, 10}, {"stored save 9", Stored(9), 12, 12}}},
        {"346 special 12 stops the rest of its list", 1, nothing, nothing, {{346, 3, 0, 0, 12}, {131, 2, 0}},
         {{"luck", Stat(32), 0, 0}, {"listed", Held(346), 1, 1}}},
        {"two 379s: only the first shifts", 1, nothing, nothing, {{379, 2, 0}, {379, 5, 0}},
         {{"damage", Stat(50), -2, -2}, {"to hit", Stat(151), -2, -2}, {"save 9", Stat(9), 14, 14},
          {"save 13", Stat(13), 14, 14}}},
        {"165 holds statistic 70", 1, nothing, nothing, {{165, 0, 0}}, {{"statistic 70", Stat(70), 1, 1}}},
        {"191 which 1 sets 80 by the signed byte", 1, nothing, nothing, {{191, 0xFE, 1}},
         {{"statistic 80", Stat(80), -2, -2}, {"statistic 79", Stat(79), 0, 0}}},
        {"208 keeps hit points", 1, nothing, nothing, {{208, 5, 0}}, {{"statistic 83", Stat(83), 5, 5}}},
    };
    for (const SEdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the creature is made, because Made already runs a recompute and that should
        // happen in the row's own mode.
        g_nEngineMode = c.engineMode;
        CGameSprite& creature = Made();
        c.stored(creature);
        // Carries what the hook stored into the derived block, so the effects start from the row's
        // values and not from those of Made.
        Recompute(creature);
        // Has to come after the recompute, which would overwrite it. The row for 167 depends on
        // it: half of the previous -7 is -3, cut toward zero, and the second pass takes half of
        // that -3, which is -1.
        c.previous(creature);
        for (const SCarried& carried : c.effects) {
            CEffectBlock r = Record(carried.opcode, carried.timing, 600);
            r.m_nParam1 = carried.param1;
            r.m_nParam2 = carried.param2;
            r.m_nSpecial = carried.special;
            // Effects go in by the order of the row, and some rows depend on it: for 189 a cap
            // followed by a replacement stays at 5, and for 346 the effect that stops the list
            // must come before the 131 it holds back.
            creature.AddEffect(Make(r), CGameSprite::kTimedEffects, 0, 0);
        }
        Recompute(creature);
        // Every first value is read before the second recompute, which would replace the state
        // they describe.
        for (const SEdgeCase::SValue& v : c.values) EXPECT_EQ(v.read(creature), v.first) << v.what << " after one";
        Recompute(creature);
        for (const SEdgeCase::SValue& v : c.values) EXPECT_EQ(v.read(creature), v.second) << v.what << " after two";
    }
}

// The glow of 130 in engine mode 3: an opcode-9 effect made without source or points, of timing
// 0 with resistance bit 1, lasting two seconds past the effect that made it.
TEST_F(BonusesAndLocks, TheGlowOfTheShiftUpOutlastsItByTwoSeconds) {
    g_nEngineMode = 3;
    // A fixed clock, so that the glow's end can be given as an exact number of ticks.
    SetTime(3000);
    CGameSprite& creature = Made();
    CEffectBlock r = Record(130, 0, 60);
    r.m_nParam1 = 1;
    creature.AddEffect(Make(r), CGameSprite::kTimedEffects, 0, 0);
    // The glow does not come from the record above; it is made while the 130 effect is being
    // applied, so it is looked up only after this pass.
    Recompute(creature);
    const CActiveEffect* glow = creature.m_timedEffects.FindByOpcode(9);
    ASSERT_NE(glow, nullptr);
    // Compared as unsigned because the top bit is set and the signed field would read as a
    // negative number.
    EXPECT_EQ(uint32_t(glow->m_body.m_nParam1), 0xC8C8C800u);
    EXPECT_EQ(glow->m_body.m_nParam2, 0x300018);
    EXPECT_EQ(glow->m_body.m_nResistanceFlags & 2, 2);
    EXPECT_EQ(glow->m_nSourceId, -1);
    EXPECT_EQ(glow->m_body.m_nSourceX, -1);
    // Made absolute when it was added: 60 seconds and two more from now.
    EXPECT_EQ(glow->m_body.m_nTiming, CActiveEffect::kTimingAbsolute);
    // At 15 ticks a second, 62 seconds are 930 ticks, so the glow ends at 3930.
    EXPECT_EQ(uint32_t(glow->m_body.m_nDuration), 3000u + 62u * 15u);
    // The first application is used up, which is what keeps a later pass from making another glow.
    EXPECT_EQ(creature.m_timedEffects.FindByOpcode(130)->m_body.m_nFirstApply, 0);
}

// 237: with -1 the source is the partner and the first parameter becomes its portrait slot; a
// number picks the party order's place, and only 0-5 do.
TEST_F(BonusesAndLocks, TheLinkNamesItsPartnerAndThePartnerTheLinked) {
    CGameSprite& member = Made();
    CGameSprite& other = Made();
    // One creature is entered only among the portraits and the other only in the party order, in
    // different slots, so a lookup in the wrong table would give a visibly wrong partner.
    Game().m_aPortraitIds[1] = member.m_id;
    Game().m_aPartyIds[2] = other.m_id;
    Game().m_nCharacterCount = 2;
    struct SCase {
        const char* name;
        int32_t param1;
        int32_t sourceId;
        int32_t partner;
        int32_t param1After;
    };
    // Only -1 falls back on the source and has its parameter rewritten; the other rows keep what
    // they were given. 0x10002 is cut to 2 and finds the third place, while 0xFFFE is -2 as a
    // signed 16-bit number, so it is neither -1 nor a place from 0 to 5.
    const SCase cases[] = {
        {"-1: the source, and its portrait slot kept", -1, member.m_id, member.m_id, 1},
        {"-1 from no member: the source, slot -1", -1, other.m_id, other.m_id, -1},
        {"place 2 of the party order", 2, member.m_id, other.m_id, 2},
        {"only the low 16 bits count", 0x10002, member.m_id, other.m_id, 0x10002},
        {"place 6 is past the order", 6, member.m_id, -1, 6},
        {"a negative place links nobody", 0xFFFE, member.m_id, -1, 0xFFFE},
        {"an empty place links nobody", 4, member.m_id, -1, 4},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite& linked = Made();
        // The two possible partners are shared by all the rows, so the link back written by the
        // previous one must be cleared first.
        for (CGameSprite* partner : {&member, &other}) partner->m_derivedStats->SetStat(141, -1);
        CEffectBlock r = Record(237, 0, 600);
        r.m_nParam1 = c.param1;
        r.m_nParam2 = 2;
        linked.AddEffect(CActiveEffect::Create(r, kNone, c.sourceId, kNone, -1), CGameSprite::kTimedEffects, 0, 0);
        // Only the linked creature is recomputed. The value of statistic 141 read from the
        // partners below was therefore written by this pass, not by one of their own.
        Recompute(linked);
        EXPECT_EQ(linked.GetActiveStats().GetStat(138), c.partner);
        EXPECT_EQ(linked.GetActiveStats().GetStat(139), 2);
        EXPECT_EQ(linked.m_timedEffects.FindByOpcode(237)->m_body.m_nParam1, c.param1After);
        // Both are checked, so a link written on the wrong creature, or on one that should have
        // none, is caught as well.
        for (CGameSprite* partner : {&member, &other})
            EXPECT_EQ(partner->GetActiveStats().GetStat(141), partner->m_id == c.partner ? linked.m_id : -1);
    }
}

}  // namespace
}  // namespace bonuses_and_locks
}  // namespace test
