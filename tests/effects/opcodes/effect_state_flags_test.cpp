// The state flags of opcodes 20-129 on creatures made by the writer, through AddEffect and the
// state refresh: invisibility and its announcement, the cures and their guard, blindness's raises
// once per block, helplessness by kind, aid's hit points, sleep's helpers and confusion's line.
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
#include "messages/creature/message_sprite_state.h"
#include "messages/message_router.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "ui/script_calls/message_script_calls.h"
#include "writers/creature_writer.h"
#include "writers/string_table_writer.h"

namespace test {
namespace {

constexpr uint32_t kInvisible = 0x10;
constexpr uint32_t kImproperlyVisible = 0x400000;
constexpr uint32_t kHelpless = 0x20;
constexpr uint32_t kHasted = 0x8000;
constexpr uint32_t kSlowed = 0x10000;
constexpr uint32_t kNondetection = 0x200000;
constexpr uint32_t kConfused = 0x80000000u;
constexpr uint32_t kDead = 0x800;
constexpr int kConfusedLine = 1;

class StateFlags : public EffectsTest {
protected:
    void InstallFiles() override {
        std::vector<CStringTableSource> strings(2);
        strings[kConfusedLine] = {"is muddled", "", 0, 0, false};
        Install("dialog.tlk", Text(WriteStringTable(strings)));
    }
    void SetUp() override {
        EffectsTest::SetUp();
        CStringTable& table = m_app->GetStringTable();
        ASSERT_TRUE(table.OpenTable(0, "install:/dialog.tlk"));
        std::vector<int32_t> remap(0x53E, 0);
        remap[0x53D] = kConfusedLine;
        table.SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
        m_nSavedMode = g_nEngineMode;
        g_nEngineMode = 1;
        Game().m_worldTimer.m_bActive = 0;
        // The message box takes lines only while a game runs.
        Game().m_bGameInProgress = 1;
    }
    void TearDown() override {
        g_nEngineMode = m_nSavedMode;
        Router().DeleteQueuedMessages();
        EffectsTest::TearDown();
    }

public:
    // The cases' table reaches these through the fixture.
    using EffectsTest::Game;
    CMessageRouter& Router() { return m_app->GetMessageRouter(); }
    // A creature of the writer's, refreshed once: hit points as given, alignment as given.
    CGameSprite& Made(int16_t hp = 30, int16_t maxHp = 40, uint8_t alignment = 0x11) {
        CGameSprite& c = *NewCreature();
        SCreatureFile file;
        file.HitPoints(hp, maxHp).Identity(128, 1, 1, 2, 0, 1, alignment).Level(3, 10);
        file.m_header.m_storedStats.m_nArmorClass = 5;
        file.m_header.m_storedStats.m_nTHAC0 = 18;
        EXPECT_TRUE(c.LoadFromCreatureData(WriteCreatureFileImage(file), 0));
        Recompute(c);
        return c;
    }
    static void Recompute(CGameSprite& c) {
        c.m_bEffectsChanged = 1;
        c.RefreshState();
    }
    // Added to the timed list and applied at once; timing 0 lasts the duration in seconds.
    static void Give(CGameSprite& c, uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0, uint16_t timing = 0,
                     int32_t duration = 600) {
        CEffectBlock r = Record(opcode, timing, duration);
        r.m_nParam1 = param1;
        r.m_nParam2 = param2;
        c.AddEffect(CActiveEffect::Create(r, kNone, -1, kNone, -1), CGameSprite::kTimedEffects, 0, 1);
    }
    static int Count(const CGameSprite& c, int opcode) {
        int n = 0;
        for (const CEffectList* list : {&c.m_timedEffects, &c.m_equippedEffects})
            for (const CActiveEffect* e : list->GetEffects()) n += e->m_body.m_nOpcode == opcode;
        return n;
    }
    static uint32_t Flags(const CGameSprite& c) { return c.m_derivedStats->m_dwStateFlags; }
    // The state messages queued for the kind and value.
    int Announced(uint8_t kind, uint8_t value) {
        int n = 0;
        for (int i = 0; i < Router().GetQueuedCount(); ++i)
            if (const auto* m = dynamic_cast<const CMessageSpriteStateChange*>(Router().GetQueued(i)))
                n += m->m_nKind == kind && m->m_nValue == value;
        return n;
    }
    int m_nSavedMode = 1;
};

TEST_F(StateFlags, TheEdgeCasesOfTheFlagsThroughAddEffectAndTheRefresh) {
    struct SCase {
        const char* name;
        std::function<void(StateFlags&, CGameSprite&)> run;
    };
    const SCase cases[] = {
        {"a permanent invisibility stays in its list, and its flag outlives it",
         [](StateFlags& t, CGameSprite& c) {
             Give(c, 20, 0, 0, 1);
             Recompute(c);
             EXPECT_EQ(Count(c, 20), 1);
             EXPECT_NE(Flags(c) & kInvisible, 0u);
             EXPECT_NE(c.GetStoredStateFlags() & kInvisible, 0u);
             c.m_timedEffects.RemoveMatching(&c, 20, nullptr, -1, CResourceName());
             Recompute(c);
             EXPECT_NE(Flags(c) & kInvisible, 0u);
         }},
        {"announced while the marker is off, silent while it is on and no resend is asked",
         [](StateFlags& t, CGameSprite& c) {
             t.Router().DeleteQueuedMessages();
             Give(c, 20);
             EXPECT_GE(t.Announced(2, 1), 1);
             CGameSprite& quiet = t.Made();
             quiet.m_aStateMarkers[2] = 1;
             quiet.m_bResendMarker = 0;
             t.Router().DeleteQueuedMessages();
             Give(quiet, 20);
             EXPECT_EQ(t.Announced(2, 1), 0);
             EXPECT_NE(Flags(quiet) & kInvisible, 0u);
         }},
        {"mode 2 announces kind 9 and sets no flag",
         [](StateFlags& t, CGameSprite& c) {
             t.Router().DeleteQueuedMessages();
             Give(c, 20, 0, 2);
             EXPECT_GE(t.Announced(9, 1), 1);
             EXPECT_EQ(t.Announced(2, 1), 0);
             EXPECT_EQ(Flags(c) & (kInvisible | kImproperlyVisible), 0u);
         }},
        {"slowness on a hasted creature ends the haste and its icon effect, and slows nothing",
         [](StateFlags& t, CGameSprite& c) {
             Give(c, 142, 0, 38);
             Give(c, 16);
             Give(c, 40);
             Recompute(c);
             EXPECT_EQ(Flags(c) & (kHasted | kSlowed), 0u);
             EXPECT_EQ(Count(c, 142), 0);
             EXPECT_EQ(Count(c, 40), 1);
             CGameSprite& plain = t.Made();
             Give(plain, 40);
             EXPECT_NE(Flags(plain) & kSlowed, 0u);
         }},
        {"two blindnesses in one pass raise armour class and THAC0 by 4 once",
         [](StateFlags& t, CGameSprite& c) {
             const int32_t armour = c.m_derivedStats->GetStat(2), thac0 = c.m_derivedStats->GetStat(7);
             Give(c, 74);
             Give(c, 74);
             Recompute(c);
             EXPECT_EQ(c.m_derivedStats->GetStat(2), armour + 4);
             EXPECT_EQ(c.m_derivedStats->GetStat(7), thac0 + 4);
             // The permanent form writes the stored record once and is gone.
             CGameSprite& p = t.Made();
             Give(p, 74, 0, 0, 1);
             Give(p, 74, 0, 0, 1);
             EXPECT_EQ(p.m_storedStats.m_nTHAC0, 22);
             EXPECT_EQ(Count(p, 74), 0);
             EXPECT_EQ(p.m_derivedStats->GetStat(7), thac0 + 4);
         }},
        {"under nondetection a cure of invisibility is consumed and leaves it",
         [](StateFlags& t, CGameSprite& c) {
             Give(c, 69);
             Give(c, 20);
             Give(c, 47);
             Recompute(c);
             EXPECT_NE(Flags(c) & kInvisible, 0u);
             EXPECT_NE(Flags(c) & kNondetection, 0u);
             EXPECT_EQ(Count(c, 47), 0);
             EXPECT_EQ(Count(c, 20), 1);
             // While the party-death countdown runs the cure works.
             t.Game().m_nDeathCountdown = 5;
             Give(c, 47);
             t.Game().m_nDeathCountdown = 0;
             Recompute(c);
             EXPECT_EQ(Flags(c) & kInvisible, 0u);
             EXPECT_EQ(Count(c, 20), 0);
         }},
        {"opcode 116 clears the improved invisibility's flag in engine mode 3 only",
         [](StateFlags& t, CGameSprite&) {
             for (int mode : {1, 3}) {
                 SCOPED_TRACE(mode);
                 g_nEngineMode = mode;
                 CGameSprite& c = t.Made();
                 Give(c, 20, 0, 1, 1);
                 Recompute(c);
                 ASSERT_EQ(c.GetStoredStateFlags() & (kInvisible | kImproperlyVisible), kInvisible | kImproperlyVisible);
                 Give(c, 116);
                 Recompute(c);
                 EXPECT_EQ(Count(c, 20), 0);
                 EXPECT_EQ(c.GetStoredStateFlags() & kInvisible, 0u);
                 EXPECT_EQ(Flags(c) & kImproperlyVisible, mode == 3 ? 0u : kImproperlyVisible);
                 // And 47 the other way round.
                 CGameSprite& d = t.Made();
                 Give(d, 20, 0, 1, 1);
                 Give(d, 47);
                 Recompute(d);
                 EXPECT_EQ(Flags(d) & kImproperlyVisible, mode == 3 ? kImproperlyVisible : 0u);
             }
             g_nEngineMode = 1;
         }},
        {"helplessness by alignment kind 8, value 16: the high nibble 1",
         [](StateFlags& t, CGameSprite&) {
             for (uint8_t alignment : {uint8_t(0x11), uint8_t(0x13), uint8_t(0x21), uint8_t(0x31)}) {
                 SCOPED_TRACE(int(alignment));
                 CGameSprite& c = t.Made(30, 40, alignment);
                 Give(c, 109, 16, 8);
                 Recompute(c);
                 const bool match = (alignment & 0xF0) == 0x10;
                 EXPECT_EQ(c.m_derivedStats->GetStat(58), match ? 1 : 0);
                 EXPECT_EQ((Flags(c) & kHelpless) != 0, match);
                 EXPECT_EQ(Count(c, 109), 1);
             }
         }},
        {"aid of 3 at 10 of 20 hit points: 34 and 44, then 44 and no more healing",
         [](StateFlags& t, CGameSprite&) {
             CGameSprite& c = t.Made(10, 20);
             const int32_t damage = c.m_derivedStats->GetStat(50), thac0 = c.m_derivedStats->GetStat(7);
             Give(c, 129, 3);
             Give(c, 129, 3);
             Recompute(c);
             EXPECT_EQ(c.GetStoredHitPoints(), 34);
             EXPECT_EQ(c.m_derivedStats->GetStat(1), 44);
             Recompute(c);
             Recompute(c);
             EXPECT_EQ(c.GetStoredHitPoints(), 34);
             EXPECT_EQ(c.m_derivedStats->GetStat(1), 44);
             EXPECT_EQ(c.m_derivedStats->GetStat(50), damage + 3);
             EXPECT_EQ(c.m_derivedStats->GetStat(7), thac0 - 3);
             // A first parameter whose eightfold passes 32 bits wraps in its field, and nothing
             // overflows.
             CGameSprite& huge = t.Made(10, 20);
             Give(huge, 129, 0x7FFFFFFF);
             EXPECT_EQ(huge.m_timedEffects.FindByOpcode(129)->m_body.m_nParam2, int32_t(0xFFFFFFF8u));
         }},
        {"sleep on the dead does nothing and waits, its helpers unmade",
         [](StateFlags& t, CGameSprite& c) {
             c.SetStoredStateFlags(c.GetStoredStateFlags() | kDead);
             CEffectBlock r = Record(39, 0, 20);
             c.m_timedEffects.AddTail(CActiveEffect::Create(r, kNone, -1, kNone, -1));
             Recompute(c);
             EXPECT_EQ(Flags(c) & kHelpless, 0u);
             EXPECT_EQ(c.m_derivedStats->GetStat(58), 0);
             ASSERT_EQ(Count(c, 39), 1);
             EXPECT_EQ(c.m_timedEffects.FindByOpcode(39)->m_body.m_nFirstApply, 1);
             EXPECT_EQ(Count(c, 162) + Count(c, 8), 0);
         }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(*this, Made());
    }
}

// A sleep makes its three helpers once, empties the sleeper's queue, disrupts its spell, lets go
// of its hold and stands it ready; the glow and the wake last the sleep's seconds, the visual
// shows its line until its own apply lands.
TEST_F(StateFlags, SleepMakesItsHelpersOnceAndWakesAtItsEnd) {
    for (int mode : {1, 3}) {
        SCOPED_TRACE(mode);
        g_nEngineMode = mode;
        SetTime(1000);
        CGameSprite& c = Made();
        c.AddAction(CScriptAction(3, CObjectSpecifier(), 0, 0, 0));
        c.AddAction(CScriptAction(3, CObjectSpecifier(), 0, 0, 0));
        c.m_nHoldCountdown = 40;
        c.m_nHoldObjectId = 77;
        c.SetSequence(10);
        UISetScriptText("worldMessageBoxText", "");
        Give(c, 39, 0, 0, 0, 20);
        Recompute(c);
        Recompute(c);
        EXPECT_EQ(Count(c, 39), 1);
        EXPECT_NE(Flags(c) & kHelpless, 0u);
        EXPECT_EQ(c.m_derivedStats->GetStat(58), 1);
        const CActiveEffect* wake = c.m_timedEffects.FindByOpcode(162);
        const CActiveEffect* glow = c.m_timedEffects.FindByOpcode(8);
        ASSERT_NE(wake, nullptr);
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(Count(c, 162), 1);
        EXPECT_EQ(Count(c, 8), 1);
        EXPECT_EQ(wake->m_body.m_nTiming, 7);
        EXPECT_EQ(wake->m_body.m_nDuration, 1000 + 300);
        EXPECT_EQ(glow->m_body.m_nParam1, 0x32003200);
        EXPECT_EQ(glow->m_body.m_nParam2, 3);
        EXPECT_EQ(glow->m_body.m_nDuration, 1000 + 300);
        EXPECT_TRUE(c.GetActionQueue().empty());
        EXPECT_EQ(c.m_bSpellDisrupted, 1);
        EXPECT_EQ(c.m_nHoldCountdown, 0);
        EXPECT_EQ(c.m_nHoldObjectId, 0);
        EXPECT_EQ(c.m_sequence, 7);
        Router().ProcessMessages();
        std::string shown;
        UIGetScriptText("worldMessageBoxText", shown);
        const std::string line = "Effect: 373 unimplemented";
        EXPECT_NE(shown.find(line), std::string::npos) << shown;
        EXPECT_EQ(shown.find(line), shown.rfind(line)) << shown;

        // At the sleep's end the glow and the sleep go, the wake starts and ends the hold.
        SetTime(1000 + 300);
        Recompute(c);
        Recompute(c);
        EXPECT_EQ(Count(c, 39) + Count(c, 8) + Count(c, 162), 0);
        EXPECT_EQ(c.m_derivedStats->GetStat(58), 0);
        EXPECT_EQ(Flags(c) & kHelpless, 0u);
    }
}

TEST_F(StateFlags, ConfusionShowsItsLineAndGlowsOnceAndHoldsWhilePermanent) {
    g_nEngineMode = 3;
    SetTime(100);
    CGameSprite& c = Made();
    UISetScriptText("worldMessageBoxText", "");
    Give(c, 128, 0, 0, 0, 12);
    for (int i = 0; i < 3; ++i) Recompute(c);
    EXPECT_NE(Flags(c) & kConfused, 0u);
    EXPECT_EQ(c.GetStoredStateFlags() & kConfused, 0u);
    ASSERT_EQ(Count(c, 9), 1);
    const CActiveEffect* glow = c.m_timedEffects.FindByOpcode(9);
    EXPECT_EQ(glow->m_body.m_nParam1, 0xFFFF00);
    EXPECT_EQ(glow->m_body.m_nParam2, 0x180018);
    EXPECT_EQ(glow->m_body.m_nDuration, 100 + 12 * 15);
    std::string shown;
    UIGetScriptText("worldMessageBoxText", shown);
    EXPECT_NE(shown.find("is muddled"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("is muddled"), shown.rfind("is muddled")) << shown;

    // Outside engine mode 3 the line comes without the glow; the permanent form is stored, empties
    // the queue and is gone.
    g_nEngineMode = 1;
    CGameSprite& p = Made();
    p.AddAction(CScriptAction(3, CObjectSpecifier(), 0, 0, 0));
    Give(p, 128, 0, 0, 1);
    EXPECT_EQ(Count(p, 9), 0);
    EXPECT_EQ(Count(p, 128), 0);
    EXPECT_NE(p.GetStoredStateFlags() & kConfused, 0u);
    EXPECT_TRUE(p.GetActionQueue().empty());
}

// The other rows: what each sets, where, and what its cure takes away.
TEST_F(StateFlags, TheSetAndClearPatternsOfTheRows) {
    struct SCase {
        uint16_t setter, cure;
        uint32_t bit;
    };
    for (const SCase& row : {SCase{38, 48, 0x1000}, SCase{63, 64, 0x20000}, SCase{69, 70, 0x200000},
                             SCase{74, 75, 0x40000}, SCase{76, 77, 0x100000}, SCase{45, 46, 0x8}}) {
        SCOPED_TRACE(row.setter);
        CGameSprite& c = Made();
        Give(c, row.setter);
        Give(c, row.setter, 0, 0, 1);
        Recompute(c);
        EXPECT_NE(Flags(c) & row.bit, 0u);
        // The stun keeps its permanent form in the list; the others are written and gone.
        EXPECT_EQ(Count(c, row.setter), row.setter == 45 ? 2 : 1);
        Give(c, row.cure);
        Recompute(c);
        EXPECT_EQ(Flags(c) & row.bit, 0u);
        EXPECT_EQ(c.GetStoredStateFlags() & row.bit, 0u);
        EXPECT_EQ(Count(c, row.setter) + Count(c, row.cure), 0);
    }
    // Panic: stored only when permanent, with a rerun that shows it.
    CGameSprite& c = Made();
    Give(c, 24, 0, 0, 1);
    EXPECT_NE(c.GetStoredStateFlags() & 0x4, 0u);
    EXPECT_EQ(Flags(c) & 0x4, 0u);
    Recompute(c);
    EXPECT_NE(Flags(c) & 0x4, 0u);
    // Outside engine mode 3 a berserker does not panic.
    CGameSprite& b = Made();
    Give(b, 3);
    Give(b, 24);
    Recompute(b);
    EXPECT_EQ(Flags(b) & 0x4, 0u);
    // Feeblemindedness sets intelligence 3, the stored one when permanent.
    CGameSprite& f = Made();
    Give(f, 76, 0, 0, 1);
    EXPECT_EQ(f.m_storedStats.m_nINT, 3);
    EXPECT_EQ(f.m_derivedStats->GetStat(38), 3);
    // Opcode 80 keeps one of its kind, 81 takes it away.
    CGameSprite& e = Made();
    const int32_t s51 = e.m_derivedStats->GetStat(51);
    Give(e, 80);
    Give(e, 80);
    Recompute(e);
    EXPECT_EQ(Count(e, 80), 1);
    EXPECT_EQ(e.m_derivedStats->GetStat(51), s51 + 50);
    EXPECT_TRUE(e.m_derivedStats->TestStateBit(38));
    Give(e, 81);
    Recompute(e);
    EXPECT_EQ(Count(e, 80) + Count(e, 81), 0);
    EXPECT_EQ(e.m_derivedStats->GetStat(51), s51);
    // The blur announces after setting its flag; on the dead outside engine mode 3 nothing.
    CGameSprite& u = Made();
    Router().DeleteQueuedMessages();
    Give(u, 65);
    EXPECT_NE(Flags(u) & 0x20000000, 0u);
    EXPECT_GE(Announced(0, 1), 1);
}

// The cures these states lean on: 136 ends only the plain invisibility, 161 the panic with its
// icon effect of 36, 162 the helplessness by kind with the icon effect of 13; each spares what the
// other cures take.
TEST_F(StateFlags, TheCuresTakeTheirOwnCausesAndSpareTheOthers) {
    struct SCase {
        uint16_t cure;
        std::vector<std::pair<uint16_t, int32_t>> removed, kept;  // opcode, second parameter
    };
    const SCase cases[] = {
        {136, {{20, 0}}, {{20, 1}}},
        {161, {{24, 0}, {142, 36}}, {{142, 13}}},
        {162, {{109, 0}, {175, 4}, {142, 13}}, {{185, 4}, {142, 36}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.cure);
        CGameSprite& creature = Made();
        // Put in the list as they stand: some of them have no apply of their own yet.
        const auto put = [&](uint16_t opcode, int32_t param2) {
            CEffectBlock r = Record(opcode, 0, 600);
            r.m_nParam2 = param2;
            creature.m_timedEffects.AddTail(Make(r));
        };
        for (const auto& [opcode, param2] : c.removed) put(opcode, param2);
        for (const auto& [opcode, param2] : c.kept) put(opcode, param2);
        creature.SetStoredStateFlags(creature.GetStoredStateFlags() | 0x4 | kInvisible);
        creature.m_derivedStats->SetStat(58, 1);
        std::unique_ptr<CActiveEffect> cure(Make(Record(c.cure, 1)));
        EXPECT_EQ(cure->ApplyEffect(&creature), 1);
        EXPECT_TRUE(cure->m_bDone);
        const auto holds = [&](uint16_t opcode, int32_t param2) {
            return creature.m_timedEffects.FindByOpcode(opcode, param2) != nullptr;
        };
        for (const auto& [opcode, param2] : c.removed) EXPECT_FALSE(holds(opcode, param2)) << opcode << " " << param2;
        for (const auto& [opcode, param2] : c.kept) EXPECT_TRUE(holds(opcode, param2)) << opcode << " " << param2;
        if (c.cure == 136) EXPECT_EQ(creature.GetStoredStateFlags() & kInvisible, 0u);
        if (c.cure == 161) EXPECT_EQ(creature.GetStoredStateFlags() & 0x4, 0u);
        if (c.cure == 162) EXPECT_EQ(creature.m_derivedStats->GetStat(58), 0);
    }
}

}  // namespace
}  // namespace test
