/*
 * Runs the script compiler and writer over the sample scripts in /sample/ai and over the lists of
 * actions, triggers and objects a compiler holds. Source is compiled to records, which are
 * compared as dumped text with the built script, or written out as source and compiled again.
 * Other tests walk the lists themselves and build statements from their signatures. A compiler
 * object leaves its results in m_errors, m_script and m_output, which the tests read after the
 * call.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "resources/catalog_fixture.h"
#include "resources/names/resource_name.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_dump.h"
#include "world/objects/game_entity.h"
#include "support/test_paths.h"

namespace {

class SampleScripts : public test::SampleInstallationTest {};

std::string_view View(const CTextString& t) { return std::string_view(t.c_str(), size_t(t.GetLength())); }

// Source compiled, written, compiled again: equal records, and the same text a second time.
void ExpectRoundTrip(const std::string& source, const std::string& what) {
    CGameEntity object;
    CScriptCompiler first;
    first.CompileScriptText(source);
    // A failed ASSERT returns from this helper only, so a test that calls it in a loop still goes
    // on to its next script.
    ASSERT_EQ(test::Text(first.m_errors), "") << what;
    // Two empty scripts have equal dumps, so without this check a source that compiles to nothing
    // would pass the comparison below.
    ASSERT_FALSE(first.m_script->m_blocks.empty()) << what;
    CScriptCompiler writer;
    writer.WriteScriptText(*first.m_script, object);
    EXPECT_EQ(test::Text(writer.m_errors), "") << what;
    const std::string written = test::Text(writer.m_output);
    CScriptCompiler second;
    second.CompileScriptText(written);
    EXPECT_EQ(test::Text(second.m_errors), "") << what << "\n" << written;
    // The records are compared, not the source texts: the written text may differ from the
    // original in blanks and comments and still mean the same.
    EXPECT_EQ(test::DumpScript(*second.m_script), test::DumpScript(*first.m_script)) << what << "\n" << written;
    CScriptCompiler again;
    again.WriteScriptText(*second.m_script, object);
    EXPECT_EQ(test::Text(again.m_output), written) << what;
}

// One statement for a list entry, its parameters made up by letter: objects of every kind the
// writer forms, values by name where the parameter has a list, variable texts long and short.
std::string MakeStatement(const CIdTableEntry& entry, int count, int serial) {
    // The entry is picked by (serial + k) % 7, so successive parameters and statements get
    // different forms; serial 5 with k 2 gives index 0, Myself.
    static const char* const kObjects[] = {"Myself", "NearestEnemyOf(Player1)", "\"Gate\"", "[HOSTILES.PERSON]",
                                           "NearestEnemyOf(\"Gate\")", "Player1", "NearestEnemyOf([PARTY])"};
    const std::string_view signature = View(entry.m_symbol);
    const bool nameArea = CScriptCompiler::IsNameAreaSignature(signature);
    std::string s = std::string(View(entry.m_name)) + "(";
    for (int k = 1; k <= count; ++k) {
        const std::string_view parameter = CScriptCompiler::GetSignatureParameter(signature, k);
        const std::string_view letter = CScriptCompiler::ParameterType(parameter);
        if (k > 1) s += ",";
        if (letter == "P") {
            // y is negative because k starts at 1, so signs are covered as well: serial 5 and k 2
            // give [11.-2].
            s += "[" + std::to_string(3 * k + serial) + ".-" + std::to_string(k) + "]";
        } else if (letter == "O") {
            s += kObjects[(serial + k) % std::size(kObjects)];
        } else if (letter == "S") {
            // The second string of a name and area pair is an area, so it gets a short area text:
            // GLOBAL for odd serials, AB for even ones.
            if (nameArea && k == 2)
                s += serial % 2 ? "\"GLOBAL\"" : "\"AB\"";
            else
                s += "\"Text" + std::to_string(serial) + "x" + std::to_string(k) + "\"";
        } else {
            // The list name is cut to eight characters before loading. With no list name nothing
            // is loaded, and the empty table sends the parameter to the plain number below.
            const std::string list(CScriptCompiler::ParameterListName(parameter).substr(0, 8));
            CIdTable values;
            if (!list.empty()) values.Load(list.c_str(), false);
            // The count check also keeps the remainder from dividing by zero. The fallback number
            // can be negative: k 1 with serial 0 gives -13, k 2 gives 24.
            if (values.GetCount() > 0)
                s += View(values.GetEntry(size_t(serial) % values.GetCount()).m_name);
            else
                s += std::to_string(37 * k - 50 + serial);
        }
    }
    return s + ")";
}

TEST_F(SampleScripts, EverySourceCompilesCleanAndReadsBackFromTheInstallation) {
    const std::filesystem::path sources = test::SourcePath("/sample/ai");
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sources)) {
        if (entry.path().extension() != ".baf") continue;
        ++count;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CScriptCompiler compiler;
        compiler.CompileScriptText(source);
        EXPECT_STREQ(compiler.m_errors, "") << entry.path();
        EXPECT_FALSE(compiler.m_script->m_blocks.empty()) << entry.path();
        const std::string name = entry.path().stem().string();
        const auto built = CCompiledScript::CCompiledScriptFromResource(CResourceName(name.c_str()));
        EXPECT_EQ(test::DumpScript(*built), test::DumpScript(*compiler.m_script)) << name;
    }
    // A directory without sources would run no checks at all and pass; the lower bound rules that
    // out.
    EXPECT_GE(count, 3);
}

TEST_F(SampleScripts, SourcesWrittenBackCompileToTheSameRecords) {
    const std::filesystem::path sources = test::SourcePath("/sample/ai");
    for (const char* name : {"ACHIEVEM", "VMWARDEN"}) {
        std::ifstream in(sources / (std::string(name) + ".baf"), std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Opening a missing file raises no error here and just leaves source empty, so this ASSERT
        // is what catches it.
        ASSERT_FALSE(source.empty()) << name;
        ExpectRoundTrip(source, name);
    }
}

// Lines whose layout the writer has no form for are written with empty parentheses: a trigger's
// is reported once each, an action's silently; every other line comes back as it was compiled.
TEST_F(SampleScripts, LinesWithoutAWrittenFormAreTheOnlyOnesLost) {
    struct Case {
        const char* name;
        size_t reports;
        std::vector<std::string> lines;
    };
    // Some pieces carry the tabs or newline around them, so the match also fixes the indentation
    // and what follows the closing parenthesis; the others match anywhere in the output.
    const Case cases[] = {
        {"VMGLADE", 2,
         {"\tNearPoint()\t", "Created()", "TimerFinished(1)", "SetGlobalVariable(\"HALL_REACHED\",1,0,0)",
          "FloatTextAtPoint([608.420],700)", "OverheadTextAtPoint([608.420],704)", "PartOfDayIs(2)"}},
        {"VMKEEPER", 2,
         {"\tRealTimerExpired()\t", "\t!NearPoint()\t", "\t\tMoveVariable()\n", "Sees(Player1)",
          "SetTimerVariable(\"KEEPER_COOLDOWN\",\"GLOBAL\",20,0)", "OverheadTextOnObject(Myself,702)",
          "ShowTextOverObject(Myself,701)", "ShowTextAndWaitForSound(Myself,705)"}},
    };
    for (const Case& c : cases) {
        std::ifstream in(test::SourcePath("/sample/ai") + "/" + c.name + ".baf", std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CScriptCompiler compiler;
        compiler.CompileScriptText(source);
        ASSERT_EQ(test::Text(compiler.m_errors), "") << c.name;
        CGameEntity object;
        CScriptCompiler writer;
        writer.WriteScriptText(*compiler.m_script, object);
        const std::string errors = test::Text(writer.m_errors), written = test::Text(writer.m_output);
        size_t reports = 0;
        for (size_t at = errors.find("Parser Error: Unknown statement"); at != std::string::npos;
             at = errors.find("Parser Error: Unknown statement", at + 1))
            ++reports;
        EXPECT_EQ(reports, c.reports) << c.name << "\n" << errors;
        for (const std::string& line : c.lines) EXPECT_NE(written.find(line), std::string::npos) << c.name << ": " << line << "\n" << written;
    }
}

// Builds one block out of the lists, with triggers as its conditions and actions in its responses.
// Entries whose layout is not in the two sets are left out, since their parameters would not
// survive the writing.
TEST_F(SampleScripts, EveryEntryOfAWrittenLayoutRoundTrips) {
    const std::set<int> triggerForms = {4, 5, 6, 9, 13, 33};
    const std::set<int> actionForms = {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 20, 21, 32, 33, 34, 35, 36, 37};
    CScriptCompiler lists;
    std::string source = "IF\n";
    std::set<int> triggerLayouts, actionLayouts;
    int serial = 0;
    for (size_t i = 0; i < lists.m_triggerIds.GetCount(); ++i) {
        const CIdTableEntry& entry = lists.m_triggerIds.GetEntry(i);
        const CSignatureLayout layout = CScriptCompiler::ClassifySignature(View(entry.m_symbol));
        if (!triggerForms.count(layout.m_layout)) continue;
        triggerLayouts.insert(layout.m_layout);
        // Serials divisible by 3 get the negation mark, so negated and plain triggers are both
        // covered.
        source += (serial % 3 ? "" : "!") + MakeStatement(entry, layout.m_count, serial) + "\n";
        ++serial;
    }
    source += "THEN\nRESPONSE #7\n";
    for (size_t i = 0; i < lists.m_actionIds.GetCount(); ++i) {
        const CIdTableEntry& entry = lists.m_actionIds.GetEntry(i);
        CSignatureLayout layout = CScriptCompiler::ClassifySignature(View(entry.m_symbol));
        // These two ids have a signature of layout 18 but are counted as 38, which is not in
        // actionForms, so the next line skips them.
        if (layout.m_layout == 18 && (entry.m_id == 297 || entry.m_id == 403)) layout.m_layout = 38;
        if (!actionForms.count(layout.m_layout)) continue;
        actionLayouts.insert(layout.m_layout);
        source += MakeStatement(entry, layout.m_count, serial) + "\n";
        // A new response starts whenever serial reaches a multiple of 25 and takes that number as
        // its weight: at 50 the line is RESPONSE #50.
        if (++serial % 25 == 0) source += "RESPONSE #" + std::to_string(serial) + "\n";
    }
    source += "END\n";
    EXPECT_EQ(triggerLayouts, triggerForms);
    std::set<int> unused;
    std::set_difference(actionForms.begin(), actionForms.end(), actionLayouts.begin(), actionLayouts.end(),
                        std::inserter(unused, unused.end()));
    EXPECT_EQ(unused, (std::set<int>{3, 7}));  // no action of the installation's list takes these
    ExpectRoundTrip(source, "generated from the installation's lists");
}

TEST_F(SampleScripts, TheListsNameEachThingOnceAndTogetherUseTheLayouts) {
    CScriptCompiler compiler;
    ASSERT_GT(compiler.m_actionIds.GetCount(), 280u);
    ASSERT_GT(compiler.m_objectIds.GetCount(), 100u);
    std::set<int> actionLayouts, triggerLayouts;
    for (const CIdTable* list : {&compiler.m_actionIds, &compiler.m_triggerIds, &compiler.m_objectIds}) {
        // The set is new for each list: a name may occur in two lists, but not twice in one.
        std::set<std::string> names;
        for (size_t i = 0; i < list->GetCount(); ++i) {
            const CIdTableEntry& entry = list->GetEntry(i);
            std::string name(entry.m_name.c_str());
            // Upper case makes names that differ only in letter case count as duplicates. toupper
            // is undefined for most negative values, hence the cast to unsigned char.
            for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_TRUE(names.insert(name).second) << "named twice: " << name;
            if (list == &compiler.m_objectIds) continue;
            int layout = CScriptCompiler::ClassifySignature(entry.m_symbol.c_str()).m_layout;
            EXPECT_NE(layout, -1) << entry.m_symbol.c_str();
            if (list == &compiler.m_actionIds) {
                // The same renumbering as in the round trip test, needed here so that 38 can be
                // found among the layouts in use.
                if (layout == 18 && (entry.m_id == 297 || entry.m_id == 403)) layout = 38;
                actionLayouts.insert(layout);
            } else {
                triggerLayouts.insert(layout);
            }
        }
    }
    // Every layout a trigger can be written in occurs among the triggers.
    EXPECT_EQ(triggerLayouts, (std::set<int>{4, 5, 6, 9, 11, 12, 13, 14, 15, 18, 19, 22, 31, 33, 34, 35, 36}));
    // No action of the engine's own table takes the parameters of layouts 3, 7 and 29.
    std::set<int> missing;
    for (int layout = 1; layout <= 41; ++layout)
        if (!actionLayouts.count(layout)) missing.insert(layout);
    EXPECT_EQ(missing, (std::set<int>{3, 7, 29}));
}

// The keeper hands over her glade token inside the first greeting's own response: a block of its
// own, firing while the greeting's queue is held, would interrupt the greeting.
TEST_F(SampleScripts, TheKeeperGivesHerTokenWithinTheGreeting) {
    std::ifstream in(test::SourcePath("/sample/ai") + "/VMKEEPER.baf", std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CScriptCompiler compiler;
    compiler.CompileScriptText(source);
    ASSERT_EQ(test::Text(compiler.m_errors), "");
    int gives = 0;
    for (const auto& block : compiler.m_script->m_blocks)
        for (const auto& response : block->m_responseSet.m_responses) {
            // The flags start anew for each response, because the greeting and the give have to
            // fall in the same one.
            bool greets = false, gave = false;
            for (const auto& action : response->m_actions) {
                if (action->m_actionID == 307 && std::string(action->m_text1.c_str()) == "KEEPER_GREETED") greets = true;
                if (action->m_actionID != 140) continue;
                ++gives;
                gave = true;
                EXPECT_STREQ(action->m_text1.c_str(), "VMTOKEN");
            }
            // Checked after the loop over the actions, so the order of the two actions within the
            // response does not matter.
            if (gave) EXPECT_TRUE(greets) << "the give is part of the greeting";
        }
    // Exactly one: with no give at all the check inside the loops would not run, and a second one
    // would also go unnoticed there.
    EXPECT_EQ(gives, 1);
}

}  // namespace
