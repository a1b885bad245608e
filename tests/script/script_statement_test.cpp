/*
 * Compiles short script texts with CScriptCompiler and compares the resulting records and the
 * exact error text with expected strings. The fixture installs small id lists and initialises the
 * catalog, its helpers run one compile and turn the records into dump strings, and the tests walk
 * through tables of cases. A compile leaves its results in members of the compiler (m_response,
 * m_condition, m_script, m_errors), so the compile has to come first and the errors are read
 * straight after it. Several tables share one compiler across their cases, which also shows that
 * nothing carries over from the case before.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "resources/catalog_fixture.h"
#include "resources/catalog/resource_catalog.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_dump.h"

namespace {

// One action and one trigger per layout, named after it; every integer parameter that names a list
// names "MOOD".
constexpr const char* kActions = R"(ACTION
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
16 Act16(S:File*,P:Point*)
17 Act17(S:File*,P:Point*,I:Value*)
18 Act18(S:Name*,S:Area*)
19 Act19(O:Target*,I:A*Mood,I:B*Mood)
20 Act20(S:File*,I:A*,I:B*)
21 Act21(S:File*,I:A*,I:B*,I:C*)
22 Act22(S:File*,O:Target*,I:A*Mood)
23 Act23(S:File*,O:Target*,I:A*Mood,I:B*Mood)
24 Act24(S:File*,O:Target*,I:A*,I:B*,I:C*)
25 Act25(S:First*,S:Second*,P:Point*,I:A*)
26 Act26(S:First*,S:Second*,P:Point*)
27 Act27(S:File*,O:Target*,P:Point*)
28 Act28(S:First*,S:Second*,O:Target*)
29 Act29(S:First*,S:Second*,S:Third*,O:Target*)
30 Act30(S:First*,S:Second*,S:Third*)
31 Act31(O:Target*,I:A*,I:B*,I:C*)
32 Act32(P:Point*,I:A*,I:B*)
33 Act33(S:Name*,S:Area*,I:A*Mood,I:B*Mood)
34 Act34(S:First*,S:Second*,I:A*Mood)
35 Act35(S:First*,S:Second*,I:A*Mood,I:B*Mood)
36 Act36(I:A*,I:B*,I:C*)
37 Act37(S:Name*,S:Area*,I:A*Mood,I:B*Mood,I:C*Mood)
297 Act38(S:Name*,S:Area*)
39 Act39(O:Target*,S:Text*)
40 Act40(S:First*,S:Second*,I:A*,I:B*,I:C*)
41 Act41(S:Name*,S:Area*,S:Name*,S:Area*,I:A*)
50 Odd(X:Strange*)
)";

// Ids are hexadecimal here but decimal in the dumps: 0x4004 appears as T16388 in the expected
// strings. Apart from Odd, the low byte equals the number in the name, so 0x400D is Tr13 and takes
// the same parameters as Act13.
constexpr const char* kTriggers = R"(TRIGGER
0x4001 Tr1(P:Point*)
0x4004 Tr4(O:Object*)
0x4005 Tr5()
0x4006 Tr6(I:Value*Mood)
0x4009 Tr9(O:Object*,I:Value*Mood)
0x400B Tr11(S:Text*)
0x400C Tr12(S:Name*,I:Value*)
0x400D Tr13(S:Name*,S:Area*,I:Value*Mood)
0x400E Tr14(I:A*,I:B*)
0x400F Tr15(S:Text*,O:Object*)
0x4012 Tr18(S:A*,S:B*)
0x4013 Tr19(O:Object*,I:A*,I:B*)
0x4016 Tr22(S:Text*,O:Object*,I:Value*Mood)
0x401F Tr31(O:Object*,I:A*Mood,I:B*Mood,I:C*)
0x4021 Tr33(S:Name*,S:Area*,I:A*Mood,I:B*)
0x4022 Tr34(S:First*,S:Second*,I:Value*)
0x4023 Tr35(S:First*,S:Second*,I:A*,I:B*)
0x4024 Tr36(I:A*,I:B*,I:C*)
0x4030 Odd(X:Strange*)
)";

// A dumped object shows seven type fields, a slash, five function slots and the quoted name.
// Myself is entry 1 of OBJECT.ids and Player1 is entry 4; a bare name is the innermost function,
// so its number sits in the first slot.
constexpr const char* kMyself = "O(0.0.0.0.0.0.0/1.0.0.0.0''#-1)";
constexpr const char* kPlayer = "O(0.0.0.0.0.0.0/4.0.0.0.0''#-1)";


// The tables below rely on the exact entries installed here, so renaming an entry or changing a
// value alters the expected strings.
class CompilerTest : public test::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        Install("override/ACTION.ids", kActions);
        Install("override/TRIGGER.ids", kTriggers);
        // These values land in the function slots: NearestEnemyOf(LastAttackerOf(Myself)) becomes
        // 1.2.3.
        Install("override/OBJECT.ids", "OBJECT\n0 Nothing\n1 Myself\n2 LastAttackerOf\n3 NearestEnemyOf\n4 Player1\n");
        Install("override/MOOD.ids", "MOOD\n7 SEVEN\n-3 Gloomy\n");
        // SEVEN is 8 here and 7 in MOOD, so the value tells which list answered. The nine letter
        // name "moodlists" has to find this one.
        Install("override/MOODLIST.ids", "MOODLIST\n8 SEVEN\n");  // a list name counts to eight
        // EA gives names to the first type field and GENERAL to the second, so [ENEMY.humanoid]
        // becomes 255.1.
        Install("override/EA.ids", "EA\n2 PC\n255 ENEMY\n");
        Install("override/GENERAL.ids", "GENERAL\n1 HUMANOID\n");
        // All lists are in place before this call and the compilers are constructed after it. Keep
        // that order when adding a list.
        dimmInit();
    }

    // The only action an action text gives.
    std::string Action(CScriptCompiler& c, std::string_view source) {
        c.CompileActionText(source);
        // A missing response and a wrong number of actions both become a marker that matches no
        // expected dump, so such a case fails with a readable text and no null pointer is
        // followed.
        if (!c.m_response || c.m_response->m_actions.size() != 1) return "<no single action>";
        return test::DumpAction(*c.m_response->m_actions[0]);
    }
    // The triggers a condition text gives.
    std::string Triggers(CScriptCompiler& c, std::string_view source) {
        // The loop below relies on m_condition being set after a condition text, even when no
        // trigger was accepted; the result is then an empty string.
        c.CompileConditionText(source);
        std::string s;
        for (const auto& t : c.m_condition->m_triggers) s += (s.empty() ? "" : " ") + test::DumpTrigger(*t);
        return s;
    }
    // Built from pointer and length, so a zero byte inside the text would show up in the
    // comparison instead of cutting it short.
    static std::string Errors(const CScriptCompiler& c) { return std::string(c.m_errors.c_str(), size_t(c.m_errors.GetLength())); }
};

std::string L1(std::string_view message) { return std::string(message) + " Line Number:1\n"; }

// A dump lists id, actor, object, third object, first integer, point x and y, second integer,
// third integer and two strings, with * for an absent object. Act2([1.2],SEVEN) therefore reads
// A2,*,*,*,7,1,2,0,0,'','': SEVEN is 7 in MOOD and stands before the point, although it follows
// the point in the source.
TEST_F(CompilerTest, ActionsFillTheirFieldsByLayout) {
    struct Case {
        const char* source;
        std::string expected;
        // Missing parameters end in three ways. After "Too few Parameters" the id stays but the
        // fields are cleared, so Act15("F") loses its text as well. After "Missing First
        // Parameter" the record has id -1, and -1 in the point and the second integer. After "Must
        // specify ..." the remaining fields are still filled, so Act12(,3) keeps its 3.
        std::string errors;
    };
    const std::string my = kMyself, pl = kPlayer;
    // Layouts with a name and an area join them in one string, area first: "Name" and "AREA" give
    // 'AREAName'. Act29 and Act30 also bring the area to six characters, so "ab" is padded to 'ab
    // Rest' and "abcdefgh" is cut to 'abcdefR'. Act34 and Act35 keep the two strings apart. The
    // comma check covers the whole text, so a comma inside quotes raises the warning too, even
    // where Act11 keeps 'a,b' intact.
    const Case cases[] = {
        {"Act1([10.20])", "A1,*,*,*,0,10,20,0,0,'',''", ""},
        {"Act2([1.2],SEVEN)", "A2,*,*,*,7,1,2,0,0,'',''", ""},
        {"Act2(,5)", "A2,*,*,*,0,0,0,0,0,'',''", L1("Too few Parameters")},
        {"Act3(Player1,3,Myself)", "A3,*," + pl + "," + my + ",3,0,0,0,0,'',''", ""},
        {"Act4()", "A4,*," + my + ",*,0,0,0,0,0,'',''", ""},  // an empty object is Myself
        {"Act4(\"a b\")", "A4,*,O(0.0.0.0.0.0.0/0.0.0.0.0'ab'#-1),*,0,0,0,0,0,'',''", ""},
        {"Act5()", "A5,*,*,*,0,0,0,0,0,'',''", ""},
        {"Act5(,)", "A5,*,*,*,0,0,0,0,0,'',''", L1("Warning: Too many parameters:Act5(,)")},
        {"Act6(SEVEN)", "A6,*,*,*,7,0,0,0,0,'',''", ""},
        {"Act6(0x10)", "A6,*,*,*,0,0,0,0,0,'',''", ""},
        {"Act7(Myself,[3.4])", "A7,*," + my + ",*,0,3,4,0,0,'',''", ""},
        {"Act8(Player1,Myself)", "A8,*," + pl + "," + my + ",0,0,0,0,0,'',''", ""},
        {"Act9(Myself,12)", "A9,*," + my + ",*,12,0,0,0,0,'',''", ""},
        {"Act10(Player1,Act9(Myself,5))", "A9," + pl + "," + my + ",*,5,0,0,0,0,'',''", ""},
        // Nested twice: the outermost actor wins; the inner statements get their own comma check.
        {"Act10(Player1,Act10(Myself,Act6(2,3)))", "A6," + pl + ",*,*,2,0,0,0,0,'',''",
         L1("Warning: Too many parameters:Act6(2,3)")},
        {"Act11(\"Hello\")", "A11,*,*,*,0,0,0,0,0,'Hello',''", ""},
        {"Act11(\"a,b\")", "A11,*,*,*,0,0,0,0,0,'a,b',''", L1("Warning: Too many parameters:Act11(\"a,b\")")},
        {"Act12(\"File\",3)", "A12,*,*,*,3,0,0,0,0,'File',''", ""},
        // Quotes protect no comma: the text is cut there and the rest read as the number.
        {"Act12(\"a,b\",3)", "A12,*,*,*,0,0,0,0,0,'a',''", L1("Warning: Too many parameters:Act12(\"a,b\",3)")},
        {"Act12(,3)", "A12,*,*,*,3,0,0,0,0,'',''", L1("Must specify file name")},
        {"Act13(\"Name\",\"AREA\",SEVEN)", "A13,*,*,*,7,0,0,0,0,'AREAName',''", ""},
        {"Act13(,,1)", "A13,*,*,*,1,0,0,0,0,'',''", L1("Must specify first name") + L1("Must specify second name")},
        {"Act34(\"Name\",\"AREA\",1)", "A34,*,*,*,1,0,0,0,0,'Name','AREA'", ""},
        {"Act14(SEVEN,2)", "A14,*,*,*,7,0,0,2,0,'',''", ""},
        {"Act15(\"F\",Player1)", "A15,*," + pl + ",*,0,0,0,0,0,'F',''", ""},
        {"Act15(\"F\")", "A15,*,*,*,0,0,0,0,0,'',''",
         L1("Warning: Too few parameters:Act15(\"F\")") + L1("Too few Parameters")},
        {"Act16(\"F\",[5.6])", "A16,*,*,*,0,5,6,0,0,'F',''", ""},
        {"Act17(\"F\",[5.6],9)", "A17,*,*,*,9,5,6,0,0,'F',''", ""},
        {"Act18(\"a\",\"b\")", "A18,*,*,*,0,0,0,0,0,'a','b'", ""},
        {"Act38(\"Name\",\"AREA\")", "A297,*,*,*,0,0,0,0,0,'AREAName',''", ""},
        {"Act19(Myself,1,2)", "A19,*," + my + ",*,1,0,0,2,0,'',''", ""},
        {"Act20(\"F\",1,2)", "A20,*,*,*,1,0,0,2,0,'F',''", ""},
        {"Act21(\"F\",1,2,3)", "A21,*,*,*,1,0,0,2,3,'F',''", ""},
        {"Act22(\"F\",Myself,SEVEN)", "A22,*," + my + ",*,7,0,0,0,0,'F',''", ""},
        {"Act22(\"F\",,1)", "A22,*,*,*,0,0,0,0,0,'',''", L1("Too few Parameters")},
        {"Act23(\"F\",Myself,SEVEN,8)", "A23,*," + my + ",*,7,0,0,8,0,'F',''", ""},
        {"Act24(\"F\",Myself,1,2,3)", "A24,*," + my + ",*,1,0,0,2,3,'F',''", ""},
        {"Act25(\"a\",\"b\",[1.2],4)", "A25,*,*,*,4,1,2,0,0,'a','b'", ""},
        {"Act26(\"a\",\"b\",[1.2])", "A26,*,*,*,0,1,2,0,0,'a','b'", ""},
        {"Act27(\"F\",Myself,[1.2])", "A27,*," + my + ",*,0,1,2,0,0,'F',''", ""},
        {"Act28(\"a\",\"b\",Player1)", "A28,*," + pl + ",*,0,0,0,0,0,'a','b'", ""},
        {"Act28(\"a\",\"b\")", "A-1,*,*,*,0,-1,-1,-1,0,'',''",
         L1("Warning: Too few parameters:Act28(\"a\",\"b\")") + L1("Missing First Parameter")},
        {"Act29(\"Rest\",\"ab\",\"c\",Myself)", "A29,*," + my + ",*,0,0,0,0,0,'ab    Rest','c'", ""},
        {"Act29(\"R\",\"abcdefgh\",\"c\",Myself)", "A29,*," + my + ",*,0,0,0,0,0,'abcdefR','c'", ""},
        {"Act30(\"R\",\"ab\",\"c\")", "A30,*,*,*,0,0,0,0,0,'ab    R','c'", ""},
        {"Act31(Myself,1,2,3)", "A31,*," + my + ",*,1,0,0,2,3,'',''", ""},
        {"Act32([1.2],3,4)", "A32,*,*,*,3,1,2,4,0,'',''", ""},
        {"Act33(\"N\",\"A\",5,6)", "A33,*,*,*,5,0,0,6,0,'AN',''", ""},
        // A named value in a field that runs on past further fields is found by its name.
        {"Act33(\"N\",\"A\",SEVEN,6)", "A33,*,*,*,7,0,0,6,0,'AN',''", ""},
        {"Act33(\"N\",\"A\",5)", "A33,*,*,*,0,0,0,0,0,'',''",
         L1("Warning: Too few parameters:Act33(\"N\",\"A\",5)") + L1("Too few Parameters")},
        {"Act35(\"N\",\"A\",5,6)", "A35,*,*,*,5,0,0,6,0,'N','A'", ""},
        {"Act35(\"N\",\"A\",SEVEN,Gloomy)", "A35,*,*,*,7,0,0,-3,0,'N','A'", ""},
        {"Act36(1,2,3)", "A36,*,*,*,1,0,0,2,3,'',''", ""},
        {"Act37(\"N\",\"A\",1,2,3)", "A37,*,*,*,1,0,0,2,3,'AN',''", ""},
        {"Act37(\"N\",\"A\",SEVEN,2,3)", "A37,*,*,*,7,0,0,2,3,'AN',''", ""},
        {"Act39(Player1,\"txt\")", "A39,*," + pl + ",*,0,0,0,0,0,'txt',''", ""},
        {"Act39(,\"txt\")", "A-1,*,*,*,0,-1,-1,-1,0,'',''", L1("Missing First Param")},
        {"Act40(\"N\",\"A\",1,2,3)", "A40,*,*,*,1,0,0,2,3,'N','A'", ""},
        {"Act41(\"n1\",\"a1\",\"n2\",\"a2\",4)", "A41,*,*,*,4,0,0,0,0,'a1n1','a2n2'", ""},
        {"Act41(,,,,4)", "A41,*,*,*,4,0,0,0,0,'',''",
         L1("Must specify first name") + L1("Must specify first area") + L1("Must specify second name") +
             L1("Must specify second area")},
        // A signature without layout, and the statement's own faults.
        {"Odd(1)", "A50,*,*,*,0,0,0,0,0,'',''", L1("Unknown Action:Odd")},
        {"Act4", "A4,*,*,*,0,0,0,0,0,'',''", L1("Invalid action: Nothing after opening bracket '('")},
        {"Act4(", "A4,*,*,*,0,0,0,0,0,'',''", L1("Invalid action: Nothing after opening bracket '('")},
        {"(Act4)", "A0,*,*,*,0,0,0,0,0,'',''", L1("Invalid action: No Opening bracket '('")},
        {"Nope(1)", "A0,*,*,*,0,0,0,0,0,'',''", L1("Action:Nope Not found.  Check for proper brackets.")},
        {"act6(1)", "A6,*,*,*,1,0,0,0,0,'',''", ""},  // names are looked up without regard to case
    };
    // With one compiler for the whole table, a valid case that follows a faulty one fails if
    // errors or a half filled record are left over.
    CScriptCompiler c;
    for (const Case& k : cases) {
        // Action has to run before Errors, which reads what this compile left behind.
        EXPECT_EQ(Action(c, k.source), k.expected) << k.source;
        EXPECT_EQ(Errors(c), k.errors) << k.source;
    }
}

// A dump lists id, first integer, negation, second and third integer, two strings and the object.
// !Tr9(Myself,SEVEN) starts with T16393,7,1,0,0: 7 comes from MOOD and the 1 from the exclamation
// mark.
TEST_F(CompilerTest, TriggersFillTheirFieldsByLayout) {
    struct Case {
        const char* source;
        std::string expected;
        // A missing object is handled differently from an action: Tr4() yields no trigger at all,
        // while Act4() falls back to Myself. A missing name is reported but the trigger stays, as
        // in Tr12(,3).
        std::string errors;
    };
    const std::string my = kMyself, pl = kPlayer;
    // A symbol is looked up in the list named by its own parameter. The second integer of Tr31
    // names Mood, so SEVEN gives 7 there, while the second integer of Tr36 names no list.
    const Case cases[] = {
        {"Tr4(Player1)", "T16388,0,0,0,0,'','',O(0.0.0.0.0.0.0/4.0.0.0.0''#-1)", ""},
        {"Tr4()", "", L1("Missing First Parameter")},
        {"Tr5()", "T16389,0,0,0,0,'','',*", ""},
        {"Tr6(SEVEN)", "T16390,7,0,0,0,'','',*", ""},
        {"!Tr9(Myself,SEVEN)", "T16393,7,1,0,0,'',''," + my, ""},
        {"Tr9(Myself)", "", L1("Warning: Too few parameters:Tr9(Myself)") + L1("Missing Second Parameter")},
        {"Tr9(,1)", "", L1("Missing First Parameter")},
        {"Tr11(\"Hi\")", "T16395,0,0,0,0,'Hi','',*", ""},
        {"Tr12(\"N\",3)", "T16396,3,0,0,0,'N','',*", ""},
        {"Tr12(,3)", "T16396,3,0,0,0,'','',*", L1("Must specify first name")},
        {"Tr13(\"Name\",\"AREA\",SEVEN)", "T16397,7,0,0,0,'AREAName','',*", ""},
        {"Tr34(\"Name\",\"AREA\",1)", "T16418,1,0,0,0,'Name','AREA',*", ""},
        {"Tr14(1,2)", "T16398,1,0,2,0,'','',*", ""},
        {"Tr15(\"T\",Player1)", "T16399,0,0,0,0,'T',''," + pl, ""},
        {"Tr15(\"T\")", "", L1("Warning: Too few parameters:Tr15(\"T\")") + L1("Missing First Parameter")},
        {"Tr18(\"a\",\"b\")", "T16402,0,0,0,0,'a','b',*", ""},
        {"Tr19(Myself,1,2)", "T16403,1,0,2,0,'',''," + my, ""},
        {"Tr22(\"T\",Myself,SEVEN)", "T16406,7,0,0,0,'T',''," + my, ""},
        {"Tr22(\"T\",,1)", "", L1("Missing First Parameter")},
        {"Tr31(Myself,1,2,3)", "T16415,1,0,2,3,'',''," + my, ""},
        {"Tr31(Myself,1,SEVEN,3)", "T16415,1,0,7,3,'',''," + my, ""},
        {"Tr33(\"N\",\"A\",5,4)", "T16417,5,0,4,0,'AN','',*", ""},
        {"Tr33(\"N\",\"A\",SEVEN,4)", "T16417,7,0,4,0,'AN','',*", ""},
        {"Tr35(\"N\",\"A\",5,4)", "T16419,5,0,4,0,'N','A',*", ""},
        {"Tr36(1,2,3)", "T16420,1,0,2,3,'','',*", ""},
        {"Tr36(1,SEVEN,3)", "T16420,1,0,0,3,'','',*", ""},  // no list: a name reads as 0
        // No trigger form: appended all the same, with the id and the negation only.
        {"!Tr1([1.2])", "T16385,0,1,0,0,'','',*", L1("Parser Error: Unknown statement")},
        {"Odd(1)", "T16432,0,0,0,0,'','',*", L1("Parser Error: Unknown statement")},
        {"!Nope(1)", "", L1("Trigger:Nope Not found.  Check for proper brackets.")},
        {"Tr4", "", L1("Invalid trigger: Nothing after opening bracket '('")},
        {"!(x)", "", L1("Invalid trigger: No Opening bracket '('")},
    };
    CScriptCompiler c;
    for (const Case& k : cases) {
        // A refused trigger contributes nothing to the dump, so an empty expected string checks
        // that none was appended.
        EXPECT_EQ(Triggers(c, k.source), k.expected) << k.source;
        EXPECT_EQ(Errors(c), k.errors) << k.source;
    }
}

// Condition, response and finished blocks after a compile, with the error text.
std::string State(const CScriptCompiler& c) {
    // "none" stands for a null pointer, while nothing after the colon means an object without
    // entries. An action text has no condition at all; a condition text without valid triggers has
    // an empty one.
    std::string s = "C:";
    if (c.m_condition)
        for (const auto& t : c.m_condition->m_triggers) s += " T" + std::to_string(t->m_triggerID);
    else
        s += " none";
    s += " R:";
    if (c.m_response) {
        s += " " + std::to_string(c.m_response->m_weight);
        // An action is shortened to its id and first integer, which tells the Act6 lines apart.
        // A0/0 is an action whose name was not found: it is still added to the response, whereas
        // an unknown trigger is dropped.
        for (const auto& a : c.m_response->m_actions) s += " A" + std::to_string(a->m_actionID) + "/" + std::to_string(a->m_parameter1);
    } else {
        s += " none";
    }
    // A block is dumped as B, its triggers, |S with the sum of the weights, and an R with weight
    // and actions for each response. An empty script adds nothing, which leaves two blanks before
    // the M.
    s += " S: " + test::DumpScript(*c.m_script);
    // The modes seen in the table are 1 while triggers are read, 2 after an accepted THEN, 0 after
    // END and -1 after a misplaced THEN. A condition text starts in 1 and an action text in 2.
    return s + " M" + std::to_string(c.m_mode);
}

TEST_F(CompilerTest, KeywordsInEveryModeGiveTheirExactErrors) {
    struct Case {
        bool actionText;
        const char* source;
        const char* state;
        const char* errors;
    };
    const Case cases[] = {
        {false, "Tr5()\nIF", "C: T16389 R: none S:  M1", "Can not nest IF statements. Check for missing END. Line Number:2\n"},
        {false, "RESPONSE #5\nEND", "C: R: none S:  M1", "Misplaced RESPONSE. Line Number:1\nMisplaced END. Line Number:2\n"},
        {false, "Tr5()\nTHEN\nRESPONSE #50\nAct6(1)\nEND", "C: T16389 R: none S: B T16389,0,0,0,0,'','',* |S50 R50 A6,*,*,*,1,0,0,0,0,'','' M0", ""},
        // After "THEN" of a condition text there is no response until a "RESPONSE" line.
        {false, "THEN\nAct6(1)\nRESPONSE\nAct6(2)", "C: R: 0 A6/2 S:  M2", "Action before any RESPONSE: ignored. Line Number:2\n"},
        {false, "THEN\nRESPONSE #1\nEND\nTr5()\nIF\nTHEN\nTHEN", "C: R: none S: B |S1 R1 M-1",
         "Statement out side of IF END. Line Number:4\nMisplaced THEN. Line Number:7\n"},
        {false, "THEN\nRESPONSE #1\nEND\nRESPONSE\nEND\nIF\nTr5()", "C: T16389 R: none S: B |S1 R1 M1",
         "Misplaced RESPONSE. Line Number:4\nMisplaced END. Line Number:5\n"},
        // 'if' is no keyword: a trigger name that is not found.
        {false, "if\nTHEN\nTHEN\nTr5()\nIF\nRESPONSE\nEND\nTHEN", "C: R: none S:  M-1",
         "Trigger:if Not found.  Check for proper brackets. Line Number:1\nMisplaced THEN. Line Number:3\n"
         "Unknown Mode Line Number:4\nCan not nest IF statements. Check for missing END. Line Number:5\n"
         "Misplaced RESPONSE. Line Number:6\nMisplaced END. Line Number:7\nMisplaced THEN. Line Number:8\n"},
        {true, "", "C: none R: 100 S:  M2", ""},
        {true, "IF\nAct6(1)", "C: none R: 100 A6/1 S:  M2", "Can not nest IF statements. Check for missing END. Line Number:1\n"},
        {true, "Act6(1)\nTHEN\nAct6(2)", "C: none R: 100 A6/1 S:  M-1", "Misplaced THEN. Line Number:2\nUnknown Mode Line Number:3\n"},
        // A "RESPONSE" line drops what came before it: there is no set to receive it.
        {true, "Act6(1)\nRESPONSE #50\nAct6(2)", "C: none R: 50 A6/2 S:  M2", ""},
        {true, "RESPONSE", "C: none R: 0 S:  M2", ""},
        {true, "RESPONSE #abc", "C: none R: 0 S:  M2", ""},
        {true, "Act6(1)\nEND // done\nAct6(2)", "C: none R: 100 A6/1 S:  M0", "Statement out side of IF END. Line Number:3\n"},
        {true, "// only a comment\n   \t\n\tAct6(4) // trailing\r\n\nNope()", "C: none R: 100 A6/4 A0/0 S:  M2",
         "Action:Nope Not found.  Check for proper brackets. Line Number:5\n"},
        // The action text's own response is still pending when the block's set opens, and joins it.
        {true, "END\nIF\nTr5()\nTHEN\nRESPONSE #40\nAct6(1)\nRESPONSE #60\nAct6(2)\nEND",
         "C: T16389 R: none S: B T16389,0,0,0,0,'','',* |S200 R100 R40 A6,*,*,*,1,0,0,0,0,'','' R60 A6,*,*,*,2,0,0,0,0,'','' M0", ""},
    };
    CScriptCompiler c;
    for (const Case& k : cases) {
        // The flag picks the entry point and with it the starting state: an action text begins
        // with a response of weight 100, a condition text with an empty condition and no response.
        if (k.actionText)
            c.CompileActionText(k.source);
        else
            c.CompileConditionText(k.source);
        EXPECT_EQ(State(c), k.state) << k.source;
        EXPECT_EQ(Errors(c), k.errors) << k.source;
    }
}

TEST_F(CompilerTest, AWholeScriptCollectsItsBlocksAndReportsOneLeftOpen) {
    CScriptCompiler c;
    c.CompileScriptText("IF\n!Tr5()\nTHEN\nRESPONSE #70\nAct6(1)\nEND\n\nIF\nTr4(Myself)\nTHEN\nRESPONSE #1\nAct6(2)");
    EXPECT_EQ(test::DumpScript(*c.m_script), "B T16389,0,1,0,0,'','',* |S70 R70 A6,*,*,*,1,0,0,0,0,'',''");
    EXPECT_EQ(Errors(c), "Missing END at the end of the script. Line Number:12\n");
    // The same compiler is used again: one block and no errors show that the earlier script and
    // its report were dropped. The newline after END opens nothing that would need closing.
    c.CompileScriptText("IF\nTr5()\nTHEN\nRESPONSE #1\nEND\n");
    EXPECT_EQ(c.m_script->m_blocks.size(), 1u);
    EXPECT_EQ(Errors(c), "");
}

TEST_F(CompilerTest, ObjectsNameTypesAndNestFunctionsInnermostFirst) {
    struct Case {
        const char* text;
        const char* expected;
        std::string errors;
    };
    // An unknown function is stored as 255. A type field keeps 8 bits, so 300 becomes 300 - 256 =
    // 44 and -1 becomes 255. The last case has six functions for five slots: Myself,
    // NearestEnemyOf and three LastAttackerOf fill them as 1.3.2.2.2, and the outermost one is
    // reported and dropped.
    const Case cases[] = {
        {"", "O(0.0.0.0.0.0.0/1.0.0.0.0''#-1)", ""},
        {"[2]", "O(2.0.0.0.0.0.0/0.0.0.0.0''#-1)", ""},
        {"[2.0.0.0.0.0.0]", "O(2.0.0.0.0.0.0/0.0.0.0.0''#-1)", ""},
        {"[2.3]", "O(2.3.0.0.0.0.0/0.0.0.0.0''#-1)", ""},
        {"[ENEMY.humanoid]", "O(255.1.0.0.0.0.0/0.0.0.0.0''#-1)", ""},
        {"[300.-1]", "O(44.255.0.0.0.0.0/0.0.0.0.0''#-1)", ""},  // low 8 bits
        {"[0.0.0.0.0.0.0]", "*", ""},
        {"[1.2.3.4.5.6.7.8.9]", "O(1.2.3.4.5.6.7/0.0.0.0.0''#-1)", L1("Too many object type fields: only seven are kept.")},
        {"\"ab\"", "O(0.0.0.0.0.0.0/0.0.0.0.0'ab'#-1)", ""},
        {"\"ab", "O(0.0.0.0.0.0.0/0.0.0.0.0'ab'#-1)", ""},
        {"Player1", "O(0.0.0.0.0.0.0/4.0.0.0.0''#-1)", ""},
        {"NearestEnemyOf(LastAttackerOf(Myself))", "O(0.0.0.0.0.0.0/1.2.3.0.0''#-1)", ""},
        {"LastAttackerOf([PC])", "O(2.0.0.0.0.0.0/2.0.0.0.0''#-1)", ""},
        {"LastAttackerOf()", "O(0.0.0.0.0.0.0/1.2.0.0.0''#-1)", ""},
        {"Who(Myself)", "O(0.0.0.0.0.0.0/1.255.0.0.0''#-1)", L1("Special Case:Who Not found.  Check for proper brackets.")},
        {"LastAttackerOf(LastAttackerOf(LastAttackerOf(LastAttackerOf(NearestEnemyOf(Myself)))))",
         "O(0.0.0.0.0.0.0/1.3.2.2.2''#-1)", L1("Too many nested functions.")},
    };
    CScriptCompiler c;
    for (const Case& k : cases) {
        // ParseObject is called directly, with no compile around it to clear the errors of the
        // case before.
        c.Reset();
        // Set by hand after Reset, so that reports end with the number that L1 expects.
        c.m_lineNumber = 1;
        EXPECT_EQ(test::DumpObject(c.ParseObject(k.text)), k.expected) << k.text;
        EXPECT_EQ(Errors(c), k.errors) << k.text;
    }
    // Quoted names lose their blanks with the rest of the line.
    EXPECT_EQ(test::DumpObject(c.ParseObject(NormalizeScriptLine("\"a b\""))), "O(0.0.0.0.0.0.0/0.0.0.0.0'ab'#-1)");
}

TEST_F(CompilerTest, NestingStopsAtTheLimitKeepingTheOuterLevels) {
    // Counts how often a text occurs. The search resumes one character after the last hit, so it
    // moves forward and ends.
    const auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    const std::string tooDeep = "Nested too deeply: the rest of the statement is ignored.";
    CScriptCompiler c;
    std::string object = "Myself";
    // The text grows from the inside out: after 40 rounds Myself sits below 40 functions, deeper
    // than the parser goes.
    for (int i = 0; i < 40; ++i) object = "NearestEnemyOf(" + object + ")";
    c.m_lineNumber = 1;
    // Parsing stops before Myself is reached, so no 1 appears and all five slots hold
    // NearestEnemyOf.
    EXPECT_EQ(test::DumpObject(c.ParseObject(object)), "O(0.0.0.0.0.0.0/3.3.3.3.3''#-1)");
    EXPECT_EQ(count(Errors(c), tooDeep), 1u);
    // Of the kMaxNesting functions that are parsed, five fill the slots and the others are
    // reported one by one. A change of the limit needs no change here as long as it stays between
    // 5 and the 40 levels built above.
    EXPECT_EQ(count(Errors(c), "Too many nested functions."), size_t(CScriptCompiler::kMaxNesting - 5));

    std::string action = "Act6(9)";
    for (int i = 0; i < 40; ++i) action = "Act10(Player1," + action + ")";
    // The statement at the limit is given up, which leaves id 0 and empty fields, but the actor of
    // the outermost Act10 is kept.
    EXPECT_EQ(Action(c, action), "A0," + std::string(kPlayer) + ",*,*,0,0,0,0,0,'',''");
    // The whole error text is compared, so the abandoned levels must not add warnings of their
    // own.
    EXPECT_EQ(Errors(c), L1(tooDeep));
    // A shallow statement compiles right after the deep one, so the depth has to start afresh with
    // each compile.
    EXPECT_EQ(Action(c, "Act10(Player1,Act10(Myself,Act6(9)))"), "A6," + std::string(kPlayer) + ",*,*,9,0,0,0,0,'',''");

    // One crafted line far beyond the limit parses in bounded depth.
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "Act10(Player1,";
    // The returned dump is ignored. What counts is that the call comes back without exhausting the
    // stack, which one recursion per level could do at this depth, and that a single report
    // follows.
    Action(c, deep + "Act6(1)" + std::string(100000, ')'));
    EXPECT_EQ(count(Errors(c), tooDeep), 1u);
    std::string deepObject = "Act4(";
    // The same load goes through the object parser, this time entered from an action statement.
    for (int i = 0; i < 100000; ++i) deepObject += "Player1(";
    // One closing bracket more than there are functions, because Act4( needs its own.
    Action(c, deepObject + "Myself" + std::string(100001, ')'));
    EXPECT_EQ(count(Errors(c), tooDeep), 1u);
}

TEST_F(CompilerTest, IntegersAreSymbolsOfTheirListElseLeadingDecimals) {
    struct Case {
        const char* text;
        const char* list;
        int32_t value;
    };
    // The text without outer blanks is compared as a whole, so "SEVEN,3" is no symbol, and with no
    // leading digits it gives 0. Other text is read as a decimal number up to the first character
    // that does not fit, so "0x10" gives 0 and "-12abc" gives -12. 4294967297 is 2^32 + 1 and
    // wraps to 1 in 32 bits.
    const Case cases[] = {
        {"SEVEN", "Mood", 7},     {" seven ", "MOOD", 7}, {"gloomy", "mood", -3},  {"SEVEN", "", 0},
        {"SEVEN", "NOLIST", 0},   {"0x10", "Mood", 0},    {"-12abc", "Mood", -12}, {"+5", "", 5},
        {"", "Mood", 0},          {"SEVEN,3", "Mood", 0}, {"4294967297", "", 1},    {"SEVEN", "moodlists", 8},
    };
    for (const Case& k : cases) EXPECT_EQ(CScriptCompiler::ResolveInteger(k.text, k.list), k.value) << k.text << " " << k.list;
    CScriptCompiler c;
    EXPECT_EQ(c.LookupAction("ACT6"), 6);
    EXPECT_EQ(c.LookupTrigger("tr4"), 0x4004);
    EXPECT_EQ(c.LookupObjectFunction("player1"), 4);
    // The name is found without regard to case, and the signature comes back as the list spells
    // it.
    EXPECT_STREQ(CScriptCompiler::GetSignature(c.m_actionIds, "act38"), "Act38(S:Name*,S:Area*)");
    // "Act" begins many entries but is the whole name of none, so a prefix must not match. The
    // result is an empty string and not null, which EXPECT_STREQ tells apart.
    EXPECT_STREQ(CScriptCompiler::GetSignature(c.m_actionIds, "Act"), "");
    // The lookups themselves add no errors.
    EXPECT_STREQ(c.m_errors, "");
}

// Uses the base fixture as it is, so none of the lists of CompilerTest are installed.
class CompilerWithoutLists : public test::CatalogTest {};

TEST_F(CompilerWithoutLists, EveryNameFailsAndNumbersStillConvert) {
    dimmInit();
    CScriptCompiler c;
    c.CompileActionText("Act6(1)");
    // ASSERT ends the test here on failure, because the next line indexes the first action.
    ASSERT_EQ(c.m_response->m_actions.size(), 1u);
    // The action stays in the response with id 0, while the trigger further down is not added at
    // all.
    EXPECT_EQ(c.m_response->m_actions[0]->m_actionID, 0);
    EXPECT_STREQ(c.m_errors, "Action:Act6 Not found.  Check for proper brackets. Line Number:1\n");
    c.CompileConditionText("Tr5()");
    EXPECT_TRUE(c.m_condition->m_triggers.empty());
    c.Reset();
    // 255 marks a function without an entry, the same value that Who gets when the list exists.
    EXPECT_EQ(c.ParseObject("Myself").m_functions[0], 255);
    // A number needs no list, so the missing EA does not matter.
    EXPECT_EQ(CScriptCompiler::ResolveInteger("12", "EA"), 12);
}

}  // namespace
