/*
 * Compiles script source, writes the records back as text through another CScriptCompiler and
 * compares that text with the expected lines. The write methods collect their text in m_output,
 * and WriteSourceFile puts a whole script into a .baf file in a given folder. Layouts that lose
 * nothing are also compiled again from the written text, to show that the records stay equal. A
 * small game entity decides which triggers are marked TRUE in the written comments, so whole
 * scripts depend on it as well as on the id lists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "resources/catalog_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_dump.h"
#include "world/objects/game_entity.h"

namespace {

constexpr const char* kWriterActions = R"(ACTION
1 Act1(P:Point*)
2 Act2(P:Point*,I:Value*Mood)
3 Act3(O:Target*,I:Value*Mood,O:Third*)
4 Act4(O:Target*)
5 Act5()
6 Act6(I:Value*Mood)
7 Act7(O:Target*,P:Point*)
8 Act8(O:Target*,O:Third*)
9 Act9(O:Target*,I:Value*Mood)
10 Act10(O:Actor*,A:Action*)
11 Act11(S:Text*)
12 Act12(S:File*,I:Value*Mood)
13 Act13(S:Name*,S:Area*,I:Value*Mood)
14 Act14(I:First*Mood,I:Second*Mood)
15 Act15(S:File*,O:Target*)
20 Act20(S:File*,I:A*,I:B*)
21 Act21(S:File*,I:A*,I:B*,I:C*)
32 Act32(P:Point*,I:A*,I:B*)
33 Act33(S:Name*,S:Area*,I:A*Mood,I:B*Mood)
34 Act34(S:First*,S:Second*,I:A*Mood)
35 Act35(S:First*,S:Second*,I:A*Mood,I:B*Mood)
36 Act36(I:A*,I:B*,I:C*)
37 Act37(S:Name*,S:Area*,I:A*Mood,I:B*Mood,I:C*Mood)
)";

// Tr5 has the id for which COneTriggerProbe holds; changing 0x4005 here means changing it there
// too.
constexpr const char* kWriterTriggers = R"(TRIGGER
0x4004 Tr4(O:Object*)
0x4005 Tr5()
0x4006 Tr6(I:Value*Mood)
0x4009 Tr9(O:Object*,I:Value*Mood)
0x400B Tr11(S:Text*)
0x400D Tr13(S:Name*,S:Area*,I:Value*Mood)
0x4021 Tr33(S:Name*,S:Area*,I:A*Mood,I:B*)
)";

// A scripted object for which exactly one trigger id holds.
class COneTriggerProbe : public CGameEntity {
public:
    // Looks at the id alone, so a negated Tr5 gives the same answer as a plain one. The comparison
    // converts to 1 or 0.
    int32_t EvaluateStatusTrigger(const CScriptTrigger& trigger) override { return trigger.m_triggerID == 0x4005; }
};

class WriterTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Install("override/ACTION.ids", kWriterActions);
        Install("override/TRIGGER.ids", kWriterTriggers);
        Install("override/OBJECT.ids", "OBJECT\n1 Myself\n2 LastAttackerOf\n3 NearestEnemyOf\n4 Player1\n");
        Install("override/MOOD.ids", "MOOD\n7 SEVEN\n-3 Gloomy\n");
        Install("override/EA.ids", "EA\n2 PC\n255 ENEMY\n");
        Install("override/GENERAL.ids", "GENERAL\n1 HUMANOID\n");
        // Runs after the last list is installed; the compilers and writers of the tests are
        // created later.
        dimmInit();
    }

    static std::string Text(const CTextString& t) { return std::string(t.c_str(), size_t(t.GetLength())); }

    // The one action line an action text writes back as.
    std::string ActionLine(std::string_view source) {
        CScriptCompiler c;
        c.CompileActionText(source);
        // Keeps a source that did not compile to a single action apart from a line that was
        // written wrongly.
        if (!c.m_response || c.m_response->m_actions.size() != 1) return "<no single action>";
        // A fresh compiler does the writing, so m_output holds this one line and nothing from the
        // compile.
        CScriptCompiler writer;
        writer.WriteAction(*c.m_response->m_actions[0]);
        return Text(writer.m_output);
    }

    // Source compiled, written, compiled again: equal records, and the same text a second time.
    void ExpectRoundTrip(std::string_view source, const std::string& what) {
        CScriptCompiler first;
        first.CompileScriptText(source);
        // ASSERT leaves this helper but not the calling test. It stops here because records from a
        // faulty source would say little about the writer.
        ASSERT_EQ(Text(first.m_errors), "") << what;
        CScriptCompiler writer;
        writer.WriteScriptText(*first.m_script, m_probe);
        const std::string written = Text(writer.m_output);
        CScriptCompiler second;
        // The written text carries a TRUE or FALSE comment after each trigger, and the compiler
        // has to skip these for the errors to stay empty.
        second.CompileScriptText(written);
        EXPECT_EQ(Text(second.m_errors), "") << what << "\n" << written;
        // Records are compared and not the source, because the text may differ for equal records:
        // [PC] is written as [PC.0.0.0.0.0.0].
        EXPECT_EQ(test::DumpScript(*second.m_script), test::DumpScript(*first.m_script)) << what << "\n" << written;
        CScriptCompiler again;
        again.WriteScriptText(*second.m_script, m_probe);
        // Writing the second script must give the same text again, so the written form is stable
        // after one pass.
        EXPECT_EQ(Text(again.m_output), written) << what;
    }

    // Shared by all writers of a test, which is possible because the probe keeps no state of its
    // own.
    COneTriggerProbe m_probe;
};

TEST_F(WriterTest, ActionsWriteTheirParametersByLayout) {
    struct Case {
        const char* source;
        const char* written;
    };
    // A joined string is split after six characters: 'GLOBALCounter' becomes "GLOBAL" and
    // "Counter". 'ABx' is shorter, so all of it is written as the area and the name stays empty.
    // Objects with type fields are written with all seven, and names are used where EA or GENERAL
    // has an entry.
    const Case cases[] = {
        {"Act1([10.-20])", "Act1([10.-20])"},
        {"Act2([1.2],SEVEN)", "Act2([1.2],SEVEN)"},
        {"Act3(Player1,3,Myself)", "Act3(Player1,3,Myself)"},  // a bare function stays bare
        {"Act4([0])", "Act4()"},   // the any specifier is written as nothing
        {"Act4([30])", "Act4()"},  // so is a group value an all-zero object satisfies
        {"Act4([PC.HUMANOID])", "Act4([PC.HUMANOID.0.0.0.0.0])"},
        {"Act4([ENEMY.9])", "Act4([ENEMY.9.0.0.0.0.0])"},
        {"Act4(\"a b\")", "Act4(\"ab\")"},
        {"Act4(NearestEnemyOf(LastAttackerOf(\"Gate\")))", "Act4(NearestEnemyOf(LastAttackerOf(\"Gate\")))"},
        {"Act4(NearestEnemyOf(Myself))", "Act4(NearestEnemyOf(Myself))"},
        {"Act4(NearestEnemyOf([PC]))", "Act4(NearestEnemyOf([PC.0.0.0.0.0.0]))"},
        {"Act5()", "Act5()"},
        {"Act6(SEVEN)", "Act6(SEVEN)"},  // a value with an entry is written by name
        {"Act6(12)", "Act6(12)"},
        {"Act6(-3)", "Act6(Gloomy)"},
        {"Act7(Myself,[3.4])", "Act7(Myself,[3.4])"},
        {"Act8(Player1,[PC])", "Act8(Player1,[PC.0.0.0.0.0.0])"},
        {"Act9(Myself,12)", "Act9(Myself,12)"},
        {"Act10(Player1,Act9(Myself,5))", "Act9(Myself,5)"},  // the actor is lost
        {"Act11(\"Text here\")", "Act11(\"Texthere\")"},
        {"Act12(\"FILE\",7)", "Act12(\"FILE\",SEVEN)"},
        {"Act13(\"Counter\",\"GLOBAL\",2)", "Act13(\"Counter\",\"GLOBAL\",2)"},
        {"Act13(\"x\",\"AB\",2)", "Act13(\"\",\"ABx\",2)"},  // shorter than six
        {"Act14(1,SEVEN)", "Act14(1,SEVEN)"},
        {"Act15(\"FILE\",Myself)", "Act15()"},  // no written form
        {"Act20(\"FILE\",1,2)", "Act20(\"FILE\",1,2)"},
        {"Act21(\"FILE\",1,2,3)", "Act21(\"FILE\",1,2,3)"},
        {"Act32([5.6],1,2)", "Act32([5.6],1,2)"},
        {"Act33(\"Kills\",\"LOCALS\",7,-3)", "Act33(\"Kills\",\"LOCALS\",SEVEN,Gloomy)"},
        {"Act34(\"One\",\"Two\",4)", "Act34(\"One\",\"Two\",4)"},
        {"Act35(\"One\",\"Two\",4,5)", "Act35(\"One\",\"Two\",4,5)"},
        {"Act36(1,2,3)", "Act36(1,2,3)"},
        {"Act37(\"Seen\",\"MYAREA\",1,2,3)", "Act37(\"Seen\",\"MYAREA\",1,2,3)"},
    };
    // An action line is indented by two tabs, one more than its RESPONSE line, and ends with a
    // newline.
    for (const Case& c : cases) EXPECT_EQ(ActionLine(c.source), "\t\t" + std::string(c.written) + "\n") << c.source;

    CScriptCompiler writer;
    // Id 99 is not in the list, so there is neither a name nor a layout: the 5 is not written, and
    // no error is reported.
    writer.WriteAction(CScriptAction(99, 5));  // an id without entry
    EXPECT_EQ(Text(writer.m_output), "\t\t()\n");
    EXPECT_EQ(Text(writer.m_errors), "");
}

TEST_F(WriterTest, WholeScriptsWithTriggerCommentsAndResponses) {
    CScriptCompiler c;
    c.CompileScriptText(
        "IF\nTr4(Myself)\n!Tr5()\nTr6(7)\nTr9([PC],-3)\nTr13(\"Count\",\"GLOBAL\",7)\nTr33(\"x\",\"AB\",1,2)\n"
        "THEN\nRESPONSE #40\nAct5()\nAct6(1)\nRESPONSE #60\nAct4(Player1)\nEND\n"
        "IF\nTr11(\"abc\")\nTHEN\nRESPONSE #100\nEND\n");
    ASSERT_EQ(Text(c.m_errors), "");
    // Put into the record by hand, since an unknown trigger name in the source would give an error
    // and no trigger.
    c.m_script->m_blocks[1]->m_condition.m_triggers.push_back(std::make_unique<CScriptTrigger>(int16_t(0x4077), 0));

    CScriptCompiler writer;
    writer.m_lineNumber = 12;  // a report of the writer names no source line
    writer.WriteScriptText(*c.m_script, m_probe);
    // Tr5 is the one trigger marked TRUE, because the probe holds for its id. Tr33 shows the split
    // of a short string: "x" and "AB" were joined to 'ABx' and come back as an empty name and
    // "ABx".
    const std::string expected =
        "IF\n"
        "\tTr4(Myself)\t// <FALSE>\n"
        "\t!Tr5()\t// <TRUE>\n"  // the trigger as stored holds; the negation is not applied
        "\tTr6(SEVEN)\t// <FALSE>\n"
        "\tTr9([PC.0.0.0.0.0.0],Gloomy)\t// <FALSE>\n"
        "\tTr13(\"Count\",\"GLOBAL\",SEVEN)\t// <FALSE>\n"
        "\tTr33(\"\",\"ABx\",1,2)\t// <FALSE>\n"
        "THEN\n"
        "\tRESPONSE #40\n"
        "\t\tAct5()\n"
        "\t\tAct6(1)\n"
        "\tRESPONSE #60\n"
        "\t\tAct4(Player1)\n"
        "END\n"
        "\n"
        "IF\n"
        "\tTr11()\t// <FALSE>\n"
        "\t()\t// <FALSE>\n"
        "THEN\n"
        "\tRESPONSE #100\n"
        "END\n"
        "\n";
    EXPECT_EQ(Text(writer.m_output), expected);
    // Writing goes on after the report: the second block still gets its THEN, its response and its
    // END.
    EXPECT_EQ(Text(writer.m_errors), "Parser Error: Unknown statement Line Number:0\n");

    CScriptCompiler empty;
    // A script without blocks writes nothing at all, not even a newline.
    empty.WriteScriptText(CCompiledScript(), m_probe);
    EXPECT_EQ(empty.m_output.GetLength(), 0);
    EXPECT_EQ(empty.AppendOutput("x"), 1);
}

// Act10, Act15 and Tr11 are left out, because their written form drops the actor or the
// parameters. Short areas may take part: "y" and "LOC" are stored as 'LOCy', written as "" and
// "LOCy", and joined to 'LOCy' again. The quoted empty name must not count as missing, or the
// second compile would report it.
TEST_F(WriterTest, EveryFullyWrittenLayoutCompilesBackToTheSameRecords) {
    // Values with a list entry are written by name, also in fields read on past further fields.
    ExpectRoundTrip(
        "IF\nTr4([PC.HUMANOID])\n!Tr5()\nTr6(SEVEN)\nTr9(NearestEnemyOf(\"Gate\"),-3)\nTr4(Player1)\n"
        "Tr9(LastAttackerOf(NearestEnemyOf(Myself)),1)\nTr4(NearestEnemyOf([ENEMY]))\n"
        "Tr13(\"Counter\",\"GLOBAL\",7)\nTr33(\"x\",\"AB\",1,2)\nTr33(\"Seen\",\"MYAREA\",7,2)\nTHEN\n"
        "RESPONSE #30\nAct1([1.2])\nAct2([3.-4],SEVEN)\nAct3(\"Hero\",3,\"Door\")\nAct4(LastAttackerOf(\"Gate\"))\n"
        "Act6(-3)\nAct7([PC],[3.4])\nAct8([ENEMY],\"Hero\")\nAct9(\"Hero\",12)\nAct11(\"Text\")\n"
        "RESPONSE #70\nAct12(\"FILE\",7)\nAct13(\"Counter\",\"GLOBAL\",2)\nAct13(\"y\",\"LOC\",1)\n"
        "Act14(1,SEVEN)\nAct20(\"FILE\",1,2)\nAct21(\"FILE\",1,2,3)\nAct32([5.6],1,2)\n"
        "Act33(\"Kills\",\"LOCALS\",4,-3)\nAct33(\"Kills\",\"LOCALS\",7,-3)\nAct34(\"One\",\"Two\",4)\n"
        "Act35(\"One\",\"Two\",4,5)\nAct35(\"One\",\"Two\",-3,7)\nAct36(1,2,3)\n"
        "Act37(\"Seen\",\"MYAREA\",1,2,3)\nAct37(\"Seen\",\"MYAREA\",7,-3,SEVEN)\nAct9(Myself,1)\n"
        "Act8(Player1,NearestEnemyOf(LastAttackerOf(Myself)))\nEND\n",
        "generated");
}

TEST_F(WriterTest, SourceFilesAreReplacedAndOnlyPlainNamesWritten) {
    CScriptCompiler c;
    c.CompileScriptText("IF\nTr5()\nTHEN\nRESPONSE #100\nAct5()\nEND\n");
    // A copy, so that the resource name can be changed from case to case below.
    CCompiledScript script = *c.m_script;
    const std::string folder = InstallPath("out");
    std::filesystem::create_directories(folder);
    // An existing file, much longer than the new text. Unless it is replaced as a whole, a tail of
    // z characters would remain after the script.
    Install("out/VMTEST.baf", std::string(4000, 'z'));

    script.m_resourceName = CResourceName("VMTEST");
    ASSERT_TRUE(CScriptCompiler::WriteSourceFile(script, folder, m_probe));
    std::ifstream in(folder + "/VMTEST.baf", std::ios::binary);
    // The extra brackets around the first iterator keep this from being read as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "IF\n\tTr5()\t// <TRUE>\nTHEN\n\tRESPONSE #100\n\t\tAct5()\nEND\n\n");

    CCompiledScript none;
    none.m_resourceName = CResourceName("NONE");
    ASSERT_TRUE(CScriptCompiler::WriteSourceFile(none, folder, m_probe));
    // An empty script still creates its file, with a length of zero.
    EXPECT_EQ(std::filesystem::file_size(folder + "/NONE.baf"), 0u);

    // The name becomes part of a path, so separators, a colon, "..", a control character and an
    // empty name have to be refused.
    for (const char* refused : {"a/b", "..", "c:d", "a\\b", "x\x01y", ""}) {
        script.m_resourceName = CResourceName(std::string_view(refused));
        EXPECT_FALSE(CScriptCompiler::WriteSourceFile(script, folder, m_probe)) << refused;
    }
    EXPECT_FALSE(std::filesystem::exists(InstallPath("b.baf")));
    EXPECT_FALSE(std::filesystem::exists(InstallPath("..baf")));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++files;
    // VMTEST.baf and NONE.baf are the two files, so the refused names left nothing in the folder.
    EXPECT_EQ(files, 2u);

    script.m_resourceName = CResourceName("VMTEST");
    // A folder that does not exist makes the call return false.
    EXPECT_FALSE(CScriptCompiler::WriteSourceFile(script, InstallPath("missing/folder"), m_probe));
    if (::geteuid() != 0) {  // a root run writes anywhere
        const std::string locked = InstallPath("locked");
        std::filesystem::create_directories(locked);
        ::chmod(locked.c_str(), 0500);
        // Mode 0500 lets the owner list and enter the folder but not create files in it. EXPECT
        // lets the test run on after a failure, so the mode is set back to 0700 in either case.
        EXPECT_FALSE(CScriptCompiler::WriteSourceFile(script, locked, m_probe));
        ::chmod(locked.c_str(), 0700);
    }
}

}  // namespace
