// The variable, timer and wish actions written as a script author writes them, compiled with the
// sample's lists and run by real objects: the game's runner, a door and a creature with locals in
// a loaded area with variables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "world/scripted_fixture.h"
#include "core/types/random.h"
#include "messages/world/message_set_variable.h"
#include "resources/text/text_table.h"
#include "resources/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "support/test_paths.h"
#include "world/scripting/script_runner.h"

namespace {

// Compiles one script statement per row, runs it on the game's runner, a door or a creature, and
// checks its effect in two steps: the variable tables and the queued message right after the
// action, then the tables again once the router has processed the queue. Parse and Run carry the
// statement to the actor, Sent reads the queue and Value reads the tables. Tables, queue, engine
// mode and random seed are shared by all rows, so the loop resets them before each one.
std::string Text(const CTextString& t) { return std::string(t.c_str(), size_t(t.GetLength())); }

// A set-variable message as it was queued: name, scope, value.
struct SSent {
    std::string name, scope;
    int32_t value;
    // Compares name, scope and value, so comparing two vectors of these also checks the number and
    // order of the messages.
    friend bool operator==(const SSent&, const SSent&) = default;
};
// The test library finds this by argument type and prints a mismatch as, for example, "GLOBAL
// COUNT = 7".
std::ostream& operator<<(std::ostream& out, const SSent& s) {
    return out << s.scope << " " << s.name << " = " << s.value;
}

enum class EActor { kRunner, kDoor, kCreature };
// kNone stands for no table at all. Table() answers null for it, so it must not be passed to
// Value(), which uses the result unchecked.
enum class ETable { kNone, kGame, kArea, kLocals };

// The three actors differ in what they can reach: the runner stands in no area, the door has an
// area but no locals, and the creature has both.
class VariableActionTest : public test::ScriptedTest {
protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        // The sample's identifier lists, under the names the fixture gave its own.
        for (const auto& entry : std::filesystem::directory_iterator(test::SourcePath("/sample/override"))) {
            // The comparison is case-sensitive: only upper-case extensions are taken, and the
            // copies get a lower-case one.
            if (entry.path().extension() != ".IDS") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            Install("override/" + entry.path().stem().string() + ".ids",
                    std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
        }
        dimmInit();
        m_door = &Door(300, 300, 0);
        m_creature = &Creature(100, 100, 2);
        // ClearTables and the LOCALS rows use this table without a null check, so one is made if
        // the creature came without it.
        if (m_creature->m_localVariables == nullptr) m_creature->m_localVariables = std::make_unique<CVariableHash>(16);
        CScriptRunner* runner = CScriptRunner::CScriptRunnerForGame();
        ASSERT_NE(runner, nullptr);
        m_objects.emplace_back(runner);  // taken out of the id table and deleted with the others
        m_runner = runner;
        // The base of the real-time timer rows, which add 15 per second: 10 seconds give 100 + 150
        // = 250, and 2 seconds give 130.
        Game().m_nRealTime = 100;
    }

    CGameScriptedObject& Actor(EActor actor) {
        switch (actor) {
        case EActor::kRunner: return *m_runner;
        case EActor::kDoor: return *m_door;
        default: return *m_creature;
        }
    }
    // The pointers stay owned by the game, the area and the creature. MYAREA and AR0100 rows both
    // land in the kArea table, since the creature stands in that same area.
    CVariableHash* Table(ETable table) {
        switch (table) {
        case ETable::kGame: return Game().m_globalVariables.get();
        case ETable::kArea: return &m_area->m_cVariables;
        case ETable::kLocals: return m_creature->m_localVariables.get();
        default: return nullptr;
        }
    }
    // An absent variable gives nullopt, not 0. The row that clears bits on an absent variable
    // needs the difference: absent after the action, 0 after the message.
    std::optional<int32_t> Value(ETable table, const char* name) {
        const CVariableRecord* record = Table(table)->Find(name);
        return record != nullptr ? std::optional<int32_t>(record->m_nValue) : std::nullopt;
    }
    void ClearTables() {
        for (ETable t : {ETable::kGame, ETable::kArea, ETable::kLocals}) Table(t)->ClearAll();
    }

    // A compile error is reported with its statement, but the action is still returned and run,
    // because a fatal assertion cannot be used in a function that returns a value.
    static CScriptAction Parse(const char* statement) {
        CScriptCompiler compiler;
        CScriptAction action = compiler.ParseAction(statement);
        EXPECT_EQ(Text(compiler.m_errors), "") << statement;
        return action;
    }
    // Runs the action alone and leaves its messages in the queue, so the caller can look at both
    // before processing. The rows expect -1, or -2 when the target is not found.
    int16_t Run(CGameScriptedObject& actor, const char* statement) {
        actor.SetCurrentAction(Parse(statement));
        return actor.ExecuteAction();
    }
    // The set-variable messages queued so far, each from the actor to the actor with add flag 0.
    std::vector<SSent> Sent(const CGameScriptedObject& actor) {
        std::vector<SSent> sent;
        for (int i = 0; i < Router().GetQueuedCount(); ++i) {
            // Messages of other types are passed over. Reading does not remove anything, so the
            // same messages can still be processed afterwards.
            const auto* m = dynamic_cast<const CMessageSetVariable*>(Router().GetQueued(i));
            if (m == nullptr) continue;
            EXPECT_EQ(m->m_sourceId, actor.m_id);
            EXPECT_EQ(m->m_targetId, actor.m_id);
            // Without the add flag the message carries the final value, not a step: adding 3 to 5
            // sends 8.
            EXPECT_EQ(m->m_bAdd, 0);
            sent.push_back({Text(m->m_sName), Text(m->m_sScope), m->m_nValue});
        }
        return sent;
    }

    CGameDoor* m_door = nullptr;
    CGameSprite* m_creature = nullptr;
    CGameScriptedObject* m_runner = nullptr;
};

// 4 + (-2000000000 + r) x 15 in 32 bits, r drawn by seed 1 over a span past 32 bits.
constexpr int32_t kWideRandomTimer = int32_t(4u + uint32_t(-2000000000 + int32_t((41LL * 4000000001LL) >> 15)) * 15u);

// The widest random timer row traces as follows: 41 * 4000000001 >> 15 is 5004882, which makes
// -1994995118 seconds. Times 15, plus the clock's 4, that is -29924926766, and it wraps in 32 bits
// to 139844306. The product needs 64 bits before the shift, while the final sum is meant to wrap.
TEST_F(VariableActionTest, WritesStoreTheValueHereThenSendItOnceAndNothingWithoutATable) {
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
        // In upper case, as stored and sent, even where the statement writes it in lower case.
        const char* name;
        // Equal to value for plain writes. The bit actions leave the table alone until the message
        // runs: setting 5 on 2 still reads 2 here and sends 2 | 5 = 7, and clearing 5 from 7 still
        // reads 7 and sends 2.
        std::optional<int32_t> local;  // right after the action, before any message ran
        int32_t value;                 // what the message carries and every machine then holds
        int16_t result = -1;
    };
    // SetTimerVariable counts from 100 in mode 3 but from the game clock's 4 in modes 1 and 2: 4 +
    // 10 * 15 = 154, and -1 second gives 4 - 15 = -11. The random timers start from 4 even in mode
    // 3, so 5 seconds give 79. Points pack the first coordinate into the high half: [3.5] is 3 *
    // 65536 + 5 = 196613.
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
        ClearTables();
        Router().DeleteQueuedMessages();
        g_nEngineMode = c.mode;
        // Seeded again for each row, so the first draw is 41 whatever the rows before it used up.
        EngineSeed(1);
        // Starting values go straight into the table after the clearing, so they add no message to
        // the ones expected below.
        for (const SBefore& b : c.before) Table(b.table)->SetInt(b.name, b.value);
        CGameScriptedObject& actor = Actor(c.actor);

        EXPECT_EQ(Run(actor, c.statement), c.result);
        if (c.table == ETable::kNone) {
            EXPECT_EQ(Router().GetQueuedCount(), 0) << "nothing written, nothing sent";
            // All three tables are searched, so a value written to the wrong scope is caught too.
            // The row ends here because there is no table for the later checks to read.
            for (ETable t : {ETable::kGame, ETable::kArea, ETable::kLocals}) EXPECT_EQ(Value(t, c.name), std::nullopt);
            continue;
        }
        // Has to be read before the queue is processed, or the message's own write would hide what
        // the action did.
        EXPECT_EQ(Value(c.table, c.name), c.local);
        // The whole list is compared, so a second set-variable message fails the row as surely as
        // a wrong value.
        EXPECT_EQ(Sent(actor), (std::vector<SSent>{{c.name, c.scope, c.value}}));
        // The message's run here writes what every other machine writes.
        Router().ProcessMessages();
        // For plain writes this shows that the message repeats the same value and does not add it
        // twice; for the bit actions it is the first time the table changes.
        EXPECT_EQ(Value(c.table, c.name), c.value);
    }
}

}  // namespace
