// Status triggers written as a script author writes them: compiled from source with the sample's
// lists, asked of a real scripted object, and written back with the comments their answers give.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "world/scripting/status_trigger_fixture.h"
#include "script/script_compiler.h"
#include "support/test_paths.h"

namespace {

// Copies by length rather than up to a terminator, and gives assertions a std::string that they
// can compare and print on failure.
std::string Text(const CTextString& t) { return std::string(t.c_str(), size_t(t.GetLength())); }

class StatusTriggerSourceTest : public test::StatusTriggerTest {
protected:
    // The base set-up has to run first, since the lines after it change s and oneCell, which come
    // from the fixture. The 10 hit points put HitPointsBelow(Myself,11) and
    // HitPointsAbove(Myself,10) on either side of the boundary; 3 of 12 is 25 percent, below the
    // 50 asked.
    void SetUp() override {
        StatusTriggerTest::SetUp();
        InstallSampleIdentifierLists();
        dimmInit();
        s->SetStoredHitPoints(10);
        oneCell->SetStoredHitPoints(3);
        oneCell->GetActiveStats().m_nMaxHitPoints = 12;
    }
};

// Each statement, compiled alone, holds for the asking creature as its hand-made record does.
struct SStatement {
    const char* source;
    CScriptTrigger record;
    bool holds;  // before any negation in the source
};

TEST_F(StatusTriggerSourceTest, CompiledConditionsAgreeWithTheirRecordsAndAreWrittenWithTheirAnswers) {
    // The final -1 leaves the instance id open, so the pattern is matched to an object only when
    // the trigger is asked.
    const CObjectSpecifier companions(3, 0, 0, 0, 0, 0, 0, -1), hostile(255, 0, 0, 0, 0, 0, 0, -1);
    CObjectSpecifier myself;
    myself.m_functions[0] = 1;  // Myself
    // NearPoint reaches its last number plus one cell: x 116 is cell 7, next to the creature's
    // cell 6, while x 148 is cell 9, three away and beyond 1 + 1.
    const SStatement statements[] = {
        {"NearerThan([COMPANION],0)", test::Trigger(0x4018, 0, companions), true},
        {"NearerThan([HOSTILE],10)", test::Trigger(0x4018, 10, hostile), false},
        {"!NearerThan([HOSTILE],10)", test::Trigger(0x4018, 10, hostile), false},
        {"SeenWithin([COMPANION],0)", test::Trigger(0x4013, 0, companions), true},
        {"HitPointsBelow(Myself,11)", test::Trigger(0x4012, 11, myself), true},
        {"HitPointsAbove(Myself,10)", test::Trigger(0x4011, 10, myself), false},
        {"HitPointPercentBelow([COMPANION],50)", test::Trigger(0x402D, 50, companions), true},
        {"NearPoint(Myself,116,100,0)", test::Trigger(0x40E3, 116, myself, 100, 0), true},
        {"NearPoint(Myself,148,100,1)", test::Trigger(0x40E3, 148, myself, 100, 1), false},
        {"False()", CScriptTrigger(0x4020, 0), false},
    };
    std::string source = "IF\n";
    for (const SStatement& statement : statements) {
        CScriptCompiler compiler;
        compiler.CompileScriptText(std::string("IF\n") + statement.source + "\nTHEN\nRESPONSE #100\nEmptyAction()\nEND\n");
        // These assertions stop the test before an absent block or trigger is dereferenced below.
        ASSERT_EQ(Text(compiler.m_errors), "") << statement.source;
        ASSERT_EQ(compiler.m_script->m_blocks.size(), 1u) << statement.source;
        CScriptCondition& condition = compiler.m_script->m_blocks[0]->m_condition;
        ASSERT_EQ(condition.m_triggers.size(), 1u) << statement.source;
        const CScriptTrigger& compiled = *condition.m_triggers.front();
        const bool negated = statement.source[0] == '!';
        EXPECT_EQ(compiled.m_triggerID, statement.record.m_triggerID) << statement.source;
        EXPECT_EQ(s->EvaluateStatusTrigger(compiled), statement.holds) << statement.source;
        EXPECT_EQ(s->EvaluateStatusTrigger(statement.record), statement.holds) << statement.source;
        // The condition applies the negation, the object does not. For !NearerThan([HOSTILE],10)
        // the object answers false, and false != true expects the condition to hold.
        EXPECT_EQ(condition.Evaluate(CScriptTriggerList(), *s) != 0, statement.holds != negated) << statement.source;
        source += std::string(statement.source) + "\n";
    }
    source += "THEN\nRESPONSE #100\nEmptyAction()\nEND\n";

    // Written back for the same creature, each line's comment is its stored trigger's answer.
    CScriptCompiler compiler;
    compiler.CompileScriptText(source);
    ASSERT_EQ(Text(compiler.m_errors), "");
    CScriptCompiler writer;
    writer.WriteScriptText(*compiler.m_script, *s);
    std::istringstream written(Text(writer.m_output));
    std::string line;
    size_t next = 0;
    while (std::getline(written, line) && next < std::size(statements)) {
        // The bound on next ends the loop after the last statement, so a later line with one tab
        // cannot index past the table.
        if (line.rfind("\t", 0) != 0 || line.rfind("\t\t", 0) == 0) continue;  // trigger lines only
        const SStatement& statement = statements[next++];
        const std::string text(statement.source);
        const size_t from = text[0] == '!' ? 1 : 0;
        const std::string name = text.substr(from, text.find('(') - from);
        EXPECT_NE(line.find(name), std::string::npos) << line;
        // The negated statement is also expected to show FALSE, because the comment gives the
        // answer before negation.
        EXPECT_NE(line.find(statement.holds ? "// <TRUE>" : "// <FALSE>"), std::string::npos) << line;
    }
    // Too few trigger lines would end the loop without a failure, so the count is checked here.
    EXPECT_EQ(next, std::size(statements)) << Text(writer.m_output);
}

}  // namespace
