/*
 * Checks the text handling beneath the script compiler on literal inputs, with no script files. A
 * signature is split into numbered parameters, a parameter into its letter and list name, and the
 * whole signature is mapped to a layout number and a parameter count. The remaining tests cover
 * cleaning a source line, reading a point and cutting text at a character or token. Only the point
 * test needs a compiler object, because malformed points are reported through its m_errors.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "script/script_compiler.h"
#include "script/script_text.h"

TEST(ScriptSignature, SplitsParametersLettersAndListNames) {
    constexpr std::string_view sig = " Give( O:Whom* , I:Kind*Race,S:Label*, I:Count*) ";
    // Parameters are numbered from 1 and come back without the blanks around them, so the first
    // field, written with a blank on both sides, is returned as O:Whom*.
    EXPECT_EQ(CScriptCompiler::GetSignatureParameter(sig, 1), "O:Whom*");
    EXPECT_EQ(CScriptCompiler::GetSignatureParameter(sig, 2), "I:Kind*Race");
    EXPECT_EQ(CScriptCompiler::GetSignatureParameter(sig, 4), "I:Count*");
    // Numbers outside the list, here 5 of four parameters and 0, give an empty view and not an
    // error, as does a signature without parentheses.
    EXPECT_EQ(CScriptCompiler::GetSignatureParameter(sig, 5), "");
    EXPECT_EQ(CScriptCompiler::GetSignatureParameter(sig, 0), "");
    EXPECT_EQ(CScriptCompiler::GetSignatureParameter("NoList", 1), "");
    EXPECT_EQ(CScriptCompiler::GetSignatureParameter("Empty()", 1), "");

    EXPECT_EQ(CScriptCompiler::ParameterType(" I :Kind*Race"), "I");
    EXPECT_EQ(CScriptCompiler::ParameterType("I"), "I");  // no colon: the whole text
    EXPECT_EQ(CScriptCompiler::ParameterListName("I:Kind*Race"), "Race");
    // The list name is what follows the asterisk, so it is empty both when nothing follows and
    // when there is no asterisk.
    EXPECT_EQ(CScriptCompiler::ParameterListName("I:Count*"), "");
    EXPECT_EQ(CScriptCompiler::ParameterListName("I:Count"), "");
    // The first asterisk ends the name, so a list name keeps any later one.
    EXPECT_EQ(CScriptCompiler::ParameterListName("I:a*b*c"), "b*c");
}

// Both of the first two parameters must match, in this order. Parameters after them are not
// considered: the first row has a third one, the second row has none, and both are accepted.
TEST(ScriptSignature, NameAndAreaAreTheFirstTwoNamesLetterCaseAside) {
    struct Case {
        std::string_view signature;
        bool nameArea;
    };
    const Case cases[] = {
        {"Set(S:Name*,S:Area*,I:Value*)", true},
        {"Set(S:NAME*,S:area*)", true},
        {"Set(S:Name*Lst,S:Area*)", false},  // the list name is part of the name
        {"Set(S:Area*,S:Name*)", false},
        {"Set(S:Name*)", false},
        {"Set(S:Name* ,S: Area*)", false},  // a blank inside the name counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(CScriptCompiler::IsNameAreaSignature(c.signature), c.nameArea) << c.signature;
}

TEST(ScriptSignature, ClassifiesEveryLayout) {
    // A signature that fits no layout gives -1 for both numbers. A count of -1 alone does not mean
    // that, since layout 10 is a match with a count of -1.
    struct Case {
        std::string_view signature;
        int layout;
        int count;
    };
    const Case cases[] = {
        {"A()", 5, 0},
        {"A", 5, 0},
        {"A( )", 5, 0},
        {"A(,O:X*)", 5, 0},  // only the first parameter decides layout 5
        {"A(P:Where*)", 1, 1},
        {"A(P:Where*,I:Face*)", 2, 2},
        {"A(P:Where*,I:Face*,I:Speed*,S:Extra*)", 32, 3},
        {"A(O:Who*)", 4, 1},
        {"A(O:Who*,O:Whom*,I:Ignored*)", 8, 2},
        {"A(O:Who*,P:Where*,S:Ignored*)", 7, 2},
        {"A(O:Who*,A:Action*,I:Ignored*)", 10, -1},
        {"A(O:Who*,I:Amount*Stat)", 9, 2},
        {"A(O:Who*,I:Amount*,O:Whom*,P:Ignored*)", 3, 3},
        {"A(O:Who*,I:A*,I:B*)", 19, 3},
        {"A(O:Who*,I:A*,I:B*,I:C*,S:Ignored*)", 31, 4},
        {"A(O:Who*,S:Text*,I:Ignored*)", 39, 2},
        {"A(I:Value*)", 6, 1},
        {"A(I:A*,I:B*)", 14, 2},
        {"A(I:A*,I:B*,I:C*)", 36, 3},
        {"A(S:Res*)", 11, 1},
        {"A(S:Res*,I:A*)", 12, 2},
        {"A(S:Res*,I:A*,I:B*)", 20, 3},
        {"A(S:Res*,I:A*,I:B*,I:C*,O:Ignored*)", 21, 4},
        {"A(S:Res*,P:Where*)", 16, 2},
        {"A(S:Res*,P:Where*,I:Face*,O:Ignored*)", 17, 3},
        {"A(S:Res*,O:Who*)", 15, 2},
        {"A(S:Res*,O:Who*,I:A*)", 22, 3},
        {"A(S:Res*,O:Who*,I:A*,I:B*)", 23, 4},
        {"A(S:Res*,O:Who*,I:A*,I:B*,I:C*,S:Ignored*)", 24, 5},
        {"A(S:Res*,O:Who*,P:Where*,I:Ignored*)", 27, 3},
        {"A(S:A*,S:B*)", 18, 2},
        {"A(S:A*,S:B*,O:Who*,I:Ignored*)", 28, 3},
        {"A(S:A*,S:B*,P:Where*)", 26, 3},
        {"A(S:A*,S:B*,P:Where*,I:Face*,I:Ignored*)", 25, 4},
        {"A(S:A*,S:B*,S:C*)", 30, 3},
        {"A(S:A*,S:B*,S:C*,O:Who*,I:Ignored*)", 29, 4},
        {"A(S:A*,S:B*,S:C*,S:D*,I:Ignored*)", 41, 5},
        {"A(S:Name*,S:Area*,I:Value*)", 13, 3},
        {"A(S:Text*,S:Area*,I:Value*)", 34, 3},
        {"A(S:name*,S:AREA*,I:A*,I:B*)", 33, 4},
        {"A(S:A*,S:B*,I:A*,I:B*)", 35, 4},
        {"A(S:Name*,S:Area*,I:A*,I:B*,I:C*,O:Ignored*)", 37, 5},
        {"A(S:A*,S:B*,I:A*,I:B*,I:C*,O:Ignored*)", 40, 5},
        // Blanks around letters and fields do not matter; the letter is compared exactly.
        {" A ( O : Who* ,  I : Amount*Stat ) ", 9, 2},
        {"A(o:Who*)", -1, -1},
        {"A(OO:Who*)", -1, -1},
        {"A(:Who*)", -1, -1},
        {"A(X:Who*)", -1, -1},
        // A row that needs no further parameter does not take one, and no other row does.
        {"A(P:Where*,I:Face*,)", 2, 2},  // an empty trailing field is no parameter
        {"A(P:Where*,O:Who*)", -1, -1},
        {"A(O:Who*,I:A*,I:B*,O:Whom*)", -1, -1},
        {"A(S:A*,S:B*,I:A*,S:C*)", -1, -1},
        {"A(I:A*,I:B*,I:C*,I:D*)", -1, -1},
        {"A(A:Action*)", -1, -1},  // an action only as the second parameter
        {"A(S:Name*,S:Area*,I:A*,I:B*,O:Who*)", -1, -1},
    };
    for (const Case& c : cases) {
        const CSignatureLayout got = CScriptCompiler::ClassifySignature(c.signature);
        EXPECT_EQ(got.m_layout, c.layout) << c.signature;
        EXPECT_EQ(got.m_count, c.count) << c.signature;
    }
}

TEST(ScriptLine, NormalizingKeepsLettersDigitsAndTheSyntaxMarks) {
    struct Case {
        std::string_view line;
        std::string_view normalized;
    };
    // Blanks are dropped inside quotes too, so "a b" becomes "ab". The comment has to be cut
    // before the blanks go: otherwise "a/b / /c" would close up to "a/b//c" and lose its end. The
    // row with a zero byte gives its length explicitly, because a view made from the bare literal
    // would stop at that byte.
    const Case cases[] = {
        {"  IF\r", "IF"},
        {"\tSetGlobal(\"a b\", \"Area\" ,1)  ", "SetGlobal(\"ab\",\"Area\",1)"},
        {"RESPONSE #50", "RESPONSE#50"},
        {"!See([2.3],-1)*_", "!See([2.3],-1)*_"},
        {"Wait(1):+'=;{}<>?%&$@~`^|\\", "Wait(1)"},
        {"END // done", "END"},
        {"// a whole comment", ""},
        {"Say(\"http://x\")", "Say(\"http"},  // the comment starts inside the quotes too
        {"a/b / /c", "a/b//c"},                 // slashes apart in the source are no comment
        {"x///y", "x"},
        {"/", "/"},
        {"", ""},
        {"   ", ""},
        // Bytes from 0x80 up count as letters, so UTF-8 names stay whole.
        {"Name(\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\")", "Name(\"\xC3\xA9t\xC3\xA9\xE2\x82\xAC\")"},
        {std::string_view("a\0b", 3), "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeScriptLine(c.line), c.normalized) << c.line;
}

TEST(ScriptPoint, ReadsBracketedPointsAndReportsMalformedOnes) {
    struct Case {
        std::string_view text;
        int32_t x, y;
        bool reported;
    };
    // Coordinates wrap to 16 signed bits without a report: 70000 becomes 4464, 40000 becomes
    // -25536 and -70000 becomes -4464. A report needs a missing dot or an empty side, and then
    // both coordinates are 0, even in "[5.]" where x could be read.
    const Case cases[] = {
        {"[10.20]", 10, 20, false},
        {"[-5.3]", -5, 3, false},
        {"[70000.1]", 70000 - 65536, 1, false},  // the low 16 bits, sign-extended
        {"[40000.-70000]", 40000 - 65536, -70000 + 65536, false},
        {"(1.2)", 1, 2, false},   // the brackets themselves are never examined
        {"[a.7]", 0, 7, false},   // a coordinate without digits reads as 0
        {"[1]", 0, 0, true},      // no "."
        {"[]", 0, 0, true},
        {"[", 0, 0, true},
        {"", 0, 0, true},
        {"[.5]", 0, 0, true},     // empty x
        {"[5.]", 0, 0, true},     // empty y
    };
    for (const Case& c : cases) {
        // A new compiler for each row keeps the message of one row out of the m_errors checked for
        // the next. The line number is set by hand because the message quotes it.
        CScriptCompiler compiler;
        compiler.m_lineNumber = 12;
        const CPosition p = compiler.ParsePoint(c.text);
        EXPECT_EQ(p.x, c.x) << c.text;
        EXPECT_EQ(p.y, c.y) << c.text;
        EXPECT_STREQ(compiler.m_errors, c.reported ? "Illegal Point.  Proper format: [X.Y] Line Number:12\n" : "")
            << c.text;
    }
}

TEST(ScriptText, CutsAtCharactersAndTokens) {
    // The cut is at the first occurrence. When the character is absent, the text before it is the
    // whole input and the text after it is empty.
    EXPECT_EQ(TextBeforeCharacter("See(x)", '('), "See");
    EXPECT_EQ(TextBeforeCharacter("See", '('), "See");
    EXPECT_EQ(TextAfterCharacter("See(x(y)", '('), "x(y)");
    EXPECT_EQ(TextAfterCharacter("See", '('), "");

    std::string_view text = "a OB b OB c";
    EXPECT_EQ(TextBeforeToken(text, "OB", false), "a ");
    EXPECT_EQ(text, "a OB b OB c");
    // With true the call also moves text past the token it found, so the checks from here on
    // depend on their order: the next call starts from " b OB c".
    EXPECT_EQ(TextBeforeToken(text, "OB", true), "a ");
    EXPECT_EQ(text, " b OB c");
    EXPECT_EQ(TextBeforeToken(text, "XX", true), " b OB c");  // no token: all of it, nothing cut
    EXPECT_EQ(text, " b OB c");
}
