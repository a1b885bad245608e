// The variable, timer and wish actions, compiled from source and run by the game's runner, a door
// and a creature with locals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "world/objects/scripted/script_action_fixture.h"
#include "core/types/random.h"
#include "resources/text/text_table.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"

namespace {

using test::EActor;
using test::ETable;
using test::SSent;

// Adds nothing to the base fixture but gives these tests their own suite name and the wish fixture
// below a common parent.
class VariableActionTest : public test::ScriptActionTest {};

// 4 + (-2000000000 + r) x 15 in 32 bits, r drawn by seed 1 over a span past 32 bits.
constexpr int32_t kWideRandomTimer = int32_t(4u + uint32_t(-2000000000 + int32_t((41LL * 4000000001LL) >> 15)) * 15u);

// Follows one write through its two steps. Right after the action the runner's own table is read,
// then the queued message is compared, then the message is run and the table read again. The set
// actions store at once and send the same value. The bit actions leave the table alone until their
// message runs.
TEST_F(VariableActionTest, WritesStoreTheValueHereThenSendItOnceAndNothingWithoutATable) {
    // A variable put in place before the statement runs, given by table, name and value.
    struct SBefore {
        ETable table;
        const char* name;
        int32_t value;
    };
    struct Case {
        const char* what;
        EActor actor;
        int mode;
        const char* statement;
        std::vector<SBefore> before;
        ETable table;       // where the variable lands; kNone: nowhere, nothing sent
        const char* scope;  // as the message names it
        const char* name;
        // Differs from value for the bit actions: setting 5 on a stored 2 still reads 2 here and
        // becomes 7 with the message. It is nullopt where the variable doesn't exist yet.
        std::optional<int32_t> local;  // right after the action, before any message ran
        int32_t value;                 // what the message carries and every machine then holds
        int16_t result = -1;
    };
    // Timers count 15 ticks to a second: ten seconds give 100 + 150 = 250 on the real-time counter
    // and 4 + 150 = 154 on the game clock, and -1 gives 4 - 15 = -11. The random timers start from
    // the game clock even in mode 3. A point packs x into the high half and y into the low: [3.5]
    // is 3 x 65536 + 5 = 196613. Bits are 2 | 5 = 7 set and 7 & ~5 = 2 cleared.
    const Case cases[] = {
        {"a game variable", EActor::kRunner, 3, R"(SetVariable("COUNT","GLOBAL",7,0,0))", {}, ETable::kGame,
         "GLOBAL", "COUNT", 7, 7},
        {"name and scope upper-cased", EActor::kRunner, 3, R"(SetVariable("count","global",7,0,0))",
         {{ETable::kGame, "COUNT", 2}}, ETable::kGame, "GLOBAL", "COUNT", 7, 7},
        {"locals of a door", EActor::kDoor, 3, R"(SetVariable("SEEN","LOCALS",1,0,0))", {}, ETable::kNone, "",
         "SEEN", {}, 0},
        {"locals of a creature", EActor::kCreature, 3, R"(SetVariable("SEEN","LOCALS",1,0,0))", {}, ETable::kLocals,
         "LOCALS", "SEEN", 1, 1},
        {"the actor's area", EActor::kCreature, 3, R"(SetVariable("VISITS","MYAREA",3,0,0))", {}, ETable::kArea,
         "MYAREA", "VISITS", 3, 3},
        {"the game's runner stands in no area", EActor::kRunner, 3, R"(SetVariable("VISITS","MYAREA",3,0,0))", {},
         ETable::kNone, "", "VISITS", {}, 0},
        {"a loaded area by name", EActor::kDoor, 3, R"(SetVariable("VISITS","AR0100",4,0,0))", {}, ETable::kArea,
         "AR0100", "VISITS", 4, 4},
        {"an area not loaded", EActor::kDoor, 3, R"(SetVariable("VISITS","AR9999",4,0,0))", {}, ETable::kNone, "",
         "VISITS", {}, 0},
        {"add to an absent variable", EActor::kRunner, 3, R"(AddToVariable("COUNT","GLOBAL",3))", {}, ETable::kGame,
         "GLOBAL", "COUNT", 3, 3},
        {"add to a variable", EActor::kRunner, 3, R"(AddToVariable("COUNT","GLOBAL",3))",
         {{ETable::kGame, "COUNT", 5}}, ETable::kGame, "GLOBAL", "COUNT", 8, 8},
        {"a game variable by its whole name", EActor::kDoor, 3, R"(SetGlobalVariable("glade_stirs",1,0,0))", {},
         ETable::kGame, "GLOBAL", "GLADE_STIRS", 1, 1},
        {"no rolls, the bonus alone", EActor::kRunner, 3, R"(SetVariableRolled("ROLL","GLOBAL",0,6,4))", {},
         ETable::kGame, "GLOBAL", "ROLL", 4, 4},
        {"fewer than no rolls", EActor::kRunner, 3, R"(SetVariableRolled("ROLL","GLOBAL",-2,6,4))", {},
         ETable::kGame, "GLOBAL", "ROLL", 4, 4},
        // Seed 1 draws 41 and 18467: both leave 5 over six, rolls of 6.
        {"two rolls of six sides", EActor::kRunner, 3, R"(SetVariableRolled("ROLL","GLOBAL",2,6,1))", {},
         ETable::kGame, "GLOBAL", "ROLL", 13, 13},
        {"rolls without sides are ones", EActor::kRunner, 3, R"(SetVariableRolled("ROLL","GLOBAL",3,0,0))", {},
         ETable::kGame, "GLOBAL", "ROLL", 3, 3},
        // The game clock reads 4, the real-time counter 100.
        {"a timer on the real-time counter in mode 3", EActor::kRunner, 3,
         R"(SetTimerVariable("COOL","GLOBAL",10,0))", {}, ETable::kGame, "GLOBAL", "COOL", 250, 250},
        {"a timer on the game clock in mode 2", EActor::kRunner, 2, R"(SetTimerVariable("COOL","GLOBAL",10,0))", {},
         ETable::kGame, "GLOBAL", "COOL", 154, 154},
        {"a timer in the past wraps", EActor::kRunner, 1, R"(SetTimerVariable("COOL","GLOBAL",-1,0))", {},
         ETable::kGame, "GLOBAL", "COOL", -11, -11},
        {"a real-time timer in any mode", EActor::kRunner, 2, R"(SetRealTimerVariable("COOL","GLOBAL",2,0))", {},
         ETable::kGame, "GLOBAL", "COOL", 130, 130},
        {"a random timer of one second's span", EActor::kRunner, 3, R"(SetRandomTimerVariable("COOL","GLOBAL",5,5))",
         {}, ETable::kGame, "GLOBAL", "COOL", 79, 79},
        {"a random timer of no span adds nothing", EActor::kRunner, 3,
         R"(SetRandomTimerVariable("COOL","GLOBAL",5,4))", {}, ETable::kGame, "GLOBAL", "COOL", 79, 79},
        // 41 x 100000 >> 15 is 125.
        {"a random timer", EActor::kRunner, 3, R"(SetRandomTimerVariable("COOL","GLOBAL",0,99999))", {},
         ETable::kGame, "GLOBAL", "COOL", 4 + 125 * 15, 4 + 125 * 15},
        {"a random timer's span past 32 bits", EActor::kRunner, 3,
         R"(SetRandomTimerVariable("COOL","GLOBAL",-2000000000,2000000000))", {}, ETable::kGame, "GLOBAL", "COOL",
         kWideRandomTimer, kWideRandomTimer},
        {"a point", EActor::kRunner, 3, R"(StorePointInVariable("GLOBAL","SPOT",[3.5]))", {}, ETable::kGame,
         "GLOBAL", "SPOT", 196613, 196613},
        {"a point in lower case", EActor::kCreature, 3, R"(StorePointInVariable("locals","spot",[3.5]))", {},
         ETable::kLocals, "LOCALS", "SPOT", 196613, 196613},
        {"the target's position", EActor::kCreature, 3, R"(StoreTargetPositionInVariable("LOCALS","SPOT",Myself))",
         {}, ETable::kLocals, "LOCALS", "SPOT", 100 * 65536 + 100, 100 * 65536 + 100},
        {"no target", EActor::kCreature, 3, R"(StoreTargetPositionInVariable("LOCALS","SPOT","NOBODY"))", {},
         ETable::kNone, "", "SPOT", {}, 0, -2},
        {"bits set: only sent", EActor::kRunner, 3, R"(SetVariableBits("FLAGS","GLOBAL",5))",
         {{ETable::kGame, "FLAGS", 2}}, ETable::kGame, "GLOBAL", "FLAGS", 2, 7},
        {"bits set on an absent variable", EActor::kRunner, 3, R"(SetVariableBits("FLAGS","GLOBAL",5))", {},
         ETable::kGame, "GLOBAL", "FLAGS", {}, 5},
        {"bits cleared", EActor::kCreature, 3, R"(ClearVariableBits("flags","myarea",5))",
         {{ETable::kArea, "FLAGS", 7}}, ETable::kArea, "MYAREA", "FLAGS", 7, 2},
        {"bits cleared on an absent variable send 0", EActor::kRunner, 3, R"(ClearVariableBits("FLAGS","GLOBAL",5))",
         {}, ETable::kGame, "GLOBAL", "FLAGS", {}, 0},
        {"bits of a door's locals", EActor::kDoor, 3, R"(SetVariableBits("FLAGS","LOCALS",5))", {}, ETable::kNone,
         "", "FLAGS", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases reuse names such as COUNT and COOL. A COUNT of 7 left by an earlier case would
        // turn the addition to an absent variable from 3 into 10.
        ClearTables();
        Router().DeleteQueuedMessages();
        // Mode 3 puts SetTimerVariable on the real-time counter, modes 1 and 2 on the game clock.
        // The real-time timer takes its counter in mode 2 as well.
        g_nEngineMode = c.mode;
        // Seeding again for each case makes its first draw 41, whatever the earlier cases drew.
        // The rolled and random expectations are worked out from that number.
        EngineSeed(1);
        for (const SBefore& b : c.before) Table(b.table)->SetInt(b.name, b.value);
        CGameScriptedObject& actor = Actor(c.actor);

        EXPECT_EQ(Run(actor, c.statement), c.result);
        // With no table to write to, the name is sought in all three tables, so a value that
        // landed in the wrong one is found too. The action still ends with -1, except where the
        // target is missing.
        if (c.table == ETable::kNone) {
            EXPECT_EQ(Router().GetQueuedCount(), 0) << "nothing written, nothing sent";
            for (ETable t : {ETable::kGame, ETable::kArea, ETable::kLocals}) EXPECT_EQ(Value(t, c.name), std::nullopt);
            continue;
        }
        EXPECT_EQ(Value(c.table, c.name), c.local);
        // The whole list is compared, so a second message fails as surely as a wrong one. The
        // scope is the upper-cased word of the statement, MYAREA and not the area's own name.
        EXPECT_EQ(Sent(actor), (std::vector<SSent>{{c.name, c.scope, c.value}}));
        // The message's run here writes what every other machine writes.
        Router().ProcessMessages();
        // For most cases this repeats the value already stored. For the bit actions it is the
        // first time the new value appears, such as 0 for bits cleared on an absent variable.
        EXPECT_EQ(Value(c.table, c.name), c.value);
    }
}

// MoveVariable takes the flag's name and scope, the counter's name and scope, and the amount.
// While the flag reads 0 it adds the amount to the counter and sets the flag to 1, so a later run
// changes nothing.
TEST_F(VariableActionTest, TheGuardedCounterCountsOnceWhileItsFlagReadsZeroAndSendsNothing) {
    struct SBefore {
        ETable table;
        const char* name;
        int32_t value;
    };
    struct Case {
        const char* what;
        EActor actor;
        const char* statement;
        std::vector<SBefore> before;
        int runs;
        // Afterwards: the flag and the counter where they are looked up, and what the game's
        // table holds of both names (absent: nullopt).
        ETable flagTable, counterTable;
        // gameFlag and gameCounter are read from the game's table even when the statement names
        // another scope. That shows where a missing variable was made: for the area's counter the
        // game's table holds 0 while the area's still holds nothing.
        std::optional<int32_t> flag, counter, gameFlag, gameCounter;
    };
    // In the first case run one makes both variables, counts to 2 and sets the flag, and run two
    // finds the flag at 1 and leaves the 2. In the second the area's counter goes from 4 to 4 + 3
    // = 7. With a missing area counter the flag stays 0, so the count remains open.
    const Case cases[] = {
        {"both made, counted once in two runs", EActor::kRunner, R"(MoveVariable("SEEN","GLOBAL","VISITS","GLOBAL",2))",
         {}, 2, ETable::kGame, ETable::kGame, 1, 2, 1, 2},
        {"a flag of 0 lets the counter count", EActor::kCreature,
         R"(MoveVariable("SEEN","LOCALS","VISITS","MYAREA",3))",
         {{ETable::kLocals, "SEEN", 0}, {ETable::kArea, "VISITS", 4}}, 1, ETable::kLocals, ETable::kArea, 1, 7,
         std::nullopt, std::nullopt},
        {"a flag already set", EActor::kRunner, R"(MoveVariable("SEEN","GLOBAL","VISITS","GLOBAL",2))",
         {{ETable::kGame, "SEEN", 1}, {ETable::kGame, "VISITS", 5}}, 1, ETable::kGame, ETable::kGame, 1, 5, 1, 5},
        // A missing flag is made in the game's table whatever its scope; looked up again in its
        // own scope it is still missing, and nothing more happens.
        {"a missing local flag of a door", EActor::kDoor, R"(MoveVariable("SEEN","LOCALS","VISITS","GLOBAL",2))", {},
         1, ETable::kLocals, ETable::kGame, std::nullopt, std::nullopt, 0, std::nullopt},
        {"a missing counter of the area", EActor::kCreature,
         R"(MoveVariable("SEEN","GLOBAL","VISITS","MYAREA",2))", {}, 1, ETable::kGame, ETable::kArea, 0,
         std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTables();
        for (const SBefore& b : c.before) Table(b.table)->SetInt(b.name, b.value);
        CGameScriptedObject& actor = Actor(c.actor);
        // The tables aren't cleared between runs, since the second run has to meet the flag set by
        // the first.
        for (int run = 0; run < c.runs; ++run) EXPECT_EQ(Run(actor, c.statement), -1);
        // The queue isn't emptied in this loop, so the zero also depends on the earlier cases
        // having sent nothing.
        EXPECT_EQ(Router().GetQueuedCount(), 0);
        EXPECT_EQ(Value(c.flagTable, "SEEN"), c.flag);
        EXPECT_EQ(Value(c.counterTable, "VISITS"), c.counter);
        EXPECT_EQ(Value(ETable::kGame, "SEEN"), c.gameFlag);
        EXPECT_EQ(Value(ETable::kGame, "VISITS"), c.gameCounter);
    }
}

// The seconds are the lower bound plus the draw times the span, shifted right by 15. For bounds 10
// and 4 the span is 7 and 41 x 7 >> 15 is 0, which leaves 4. Bounds of plus and minus 2000000000
// need 64 bits for the product and give -1994995118.
TEST_F(VariableActionTest, ARandomTimerDrawsItsSecondsBetweenItsBoundsAndGoesOnAsTheTimerAction) {
    struct Case {
        const char* what;
        const char* statement;
        // A timer is written here with its remaining seconds first and its id second, the reverse
        // of the pairs in after: {9, 1} is timer 1 with nine seconds left.
        std::vector<CScriptTimer> before;
        std::vector<std::pair<int, int>> after;  // id, seconds
    };
    // Seed 1 draws 41 first.
    const Case cases[] = {
        {"one second's span", "SetObjectTimerRandom(3,6,6)", {}, {{3, 6}}},
        {"bounds either way round", "SetObjectTimerRandom(3,10,4)", {}, {{3, 4 + (41 * 7 >> 15)}}},
        {"restarted in place", "SetObjectTimerRandom(3,2,2)", {{9, 1}, {5, 3}}, {{1, 9}, {3, 2}}},
        {"bounds past 32 bits apart", "SetObjectTimerRandom(1,-2000000000,2000000000)", {},
         {{1, int(-2000000000 + (41LL * 4000000001LL >> 15))}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the door's whole timer list, so no timer of the previous case is left to be
        // restarted or compared.
        m_door->m_timers.assign(c.before.begin(), c.before.end());
        EngineSeed(1);
        EXPECT_EQ(Run(*m_door, c.statement), -1);
        std::vector<std::pair<int, int>> after;
        // The order of the list is kept and compared too, so a restarted timer must hold its old
        // place and not merely its new time.
        for (const CScriptTimer& t : m_door->m_timers) after.emplace_back(t.m_id, t.m_remaining);
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(m_door->GetCurrentAction().m_actionID, 61) << "it went on as the timer action";
        // The drawn seconds are also found in the second parameter of the rewritten action.
        // Reading them from after.back() works because the timer just set stands last in each
        // case; a new case must keep to that.
        EXPECT_EQ(m_door->GetCurrentAction().m_parameter2, c.after.back().second);
    }
}

// ---- wish choices ----

// Three columns: five usable cells, eight, and three with a row that reads no number.
constexpr const char* kWishTable = R"(2DA V1.0
*
     FIRST SECOND THIRD
0    1     11     21
1    2     12     *
2    3     13     22
3    4     14     *
4    5     15     none
5    *     16     23
6    *     17     *
7    *     18     *
)";

// Adds the small wish table and two views of a run: which powers the game's table holds
// afterwards, and which messages the creature sent to clear or set them.
class WishActionTest : public VariableActionTest {
protected:
    void SetUp() override {
        VariableActionTest::SetUp();
        Game().GetRuleBook().m_tabWish.ParseText(kWishTable);
    }
    // The wish powers the game's table holds as non-zero.
    std::set<int> Chosen() {
        // An absent power and one stored as 0 both count as not chosen. Two digits cover 0 to 99,
        // and the eleven characters of a name with its terminator fit the sixteen bytes.
        std::set<int> chosen;
        for (int n = 0; n < 100; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "WISHPOWER%02d", n);
            if (Value(ETable::kGame, name).value_or(0) != 0) chosen.insert(n);
        }
        return chosen;
    }
    // Splits the creature's messages by what they carry: 0 clears a power, 1 sets one. The order
    // of sending is kept within each part.
    std::vector<SSent> SentByValue(int32_t value) {
        std::vector<SSent> sent;
        for (const SSent& s : Sent(*m_creature))
            if (s.value == value) sent.push_back(s);
        return sent;
    }
};

// Columns count from 1, so column 1 is FIRST with the powers 1 to 5. The statistic form takes its
// column from statistic 39 of the target. Each case checks the powers set, the clearing of the old
// one and the messages for both.
TEST_F(WishActionTest, FiveDistinctPowersOfTheColumnAreSetAfterTheOldOnesAreCleared) {
    struct Case {
        const char* what;
        const char* statement;
        int wisdom;
        std::set<int> chosen;
        int16_t result = -1;
    };
    // The chosen set of the statistic 2 case is left empty because the test checks that case by
    // size and range instead. Column 3 has just three cells that read as numbers, so fewer than
    // five are set and the action still ends with -1.
    const Case cases[] = {
        {"a column of exactly five", R"(ChooseWishPowers(Myself,1))", 0, {1, 2, 3, 4, 5}},
        {"the column by the target's statistic", R"(ChooseWishPowersByStat(Myself))", 2, {}},
        {"a column of three ends after its bound of draws", R"(ChooseWishPowers(Myself,3))", 0, {21, 22, 23}},
        {"a column past the table ends with nothing chosen", R"(ChooseWishPowers(Myself,9))", 0, {}},
        {"column 0 is before the table", R"(ChooseWishPowers(Myself,0))", 0, {}},
        {"the statistic's column past the table", R"(ChooseWishPowersByStat(Myself))", 7, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearTables();
        Router().DeleteQueuedMessages();
        // Power 7 stands in no column of kWishTable, so it can't be drawn again and must end
        // cleared in each case, even where the column lies outside the table.
        Game().m_globalVariables->SetInt("WISHPOWER07", 1);
        Game().m_globalVariables->SetInt("WISHPOWER40", 0);
        m_creature->GetActiveStats().SetStat(39, c.wisdom);
        // The expectations don't depend on which numbers this seed draws: a column of five or
        // fewer is used up, and the column of eight is checked by count and range.
        EngineSeed(7);

        EXPECT_EQ(Run(*m_creature, c.statement), c.result);
        const std::set<int> chosen = Chosen();
        // Statistic 2 leads to column SECOND, the one column with more than five powers, so the
        // exact choice is left open.
        if (c.wisdom == 2) {
            // Five of the second column's eight, each once.
            EXPECT_EQ(chosen.size(), 5u);
            for (int n : chosen) EXPECT_TRUE(n >= 11 && n <= 18) << n;
        } else {
            EXPECT_EQ(chosen, c.chosen);
        }
        // The old power is cleared and said so; an old one at 0 is left alone.
        EXPECT_EQ(SentByValue(0), (std::vector<SSent>{{"WISHPOWER07", "GLOBAL", 0}}));
        std::set<int> sentOn;
        for (const SSent& s : SentByValue(1)) {
            EXPECT_EQ(s.scope, "GLOBAL");
            // Skips the nine letters of WISHPOWER and reads the rest as decimal, so WISHPOWER03
            // gives 3.
            sentOn.insert(std::atoi(s.name.c_str() + 9));
        }
        EXPECT_EQ(sentOn, chosen) << "one message for each power set";
        // The set above would hide a power sent twice, so the number of messages is compared as
        // well.
        EXPECT_EQ(SentByValue(1).size(), chosen.size());
    }
}

// The first half shows the clearing coming before the choice, the second that the target is looked
// up before anything is cleared.
TEST_F(WishActionTest, OldPowersAreClearedFirstAndWithoutATargetNothingIsCleared) {
    // A power set before is cleared, then free to be chosen again: cleared and set, in that order.
    ClearTables();
    // Power 3 belongs to column 1, whose five powers are all chosen, so it is certain to be set
    // again after it was cleared.
    Game().m_globalVariables->SetInt("WISHPOWER03", 1);
    EngineSeed(3);
    EXPECT_EQ(Run(*m_creature, R"(ChooseWishPowers(Myself,1))"), -1);
    EXPECT_EQ(Chosen(), (std::set<int>{1, 2, 3, 4, 5}));
    const std::vector<SSent> sent = Sent(*m_creature);
    // One message clears the old power and five set the new ones. A power 3 left standing, without
    // a clear, would give fewer.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent.front(), (SSent{"WISHPOWER03", "GLOBAL", 0}));

    ClearTables();
    // The six messages of the first half would otherwise break the final check that nothing was
    // queued.
    Router().DeleteQueuedMessages();
    Game().m_globalVariables->SetInt("WISHPOWER03", 1);
    EXPECT_EQ(Run(*m_door, R"(ChooseWishPowersByStat(Myself))"), -2) << "a door is no creature";
    // The old power is still set: the missing target ended the action before the clearing began.
    EXPECT_EQ(Chosen(), (std::set<int>{3}));
    EXPECT_EQ(Router().GetQueuedCount(), 0);
}

}  // namespace
