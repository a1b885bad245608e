/*
 * Hand-written id lists are turned into tables and searched by id and by symbol, and single lines
 * are scanned on their own. ParseText skips the first line, scans each later one into a number and
 * a symbol, and builds an index on request. The same list answers differently with and without
 * that index when an id repeats or is 0, so code that loads a list must know which way it did so.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/id_table.h"

TEST(IdTable, ReadsNumbersAndWordsAfterTheHeader) {
    CIdTable t;
    t.ParseText("0 FIRST_LINE_IS_THE_HEADER\n"
                "0x4023 Alignment(O:Object*,I:Alignment*Align)\r\n"
                "  -0x10   Negative\n"
                "010 Octal\n"
                "7\n"
                "\n"
                "nonsense\n"
                "+12 plus",
                false);
    // Eight lines less the header make seven entries; the last counts although no line feed ends
    // it.
    ASSERT_EQ(t.GetCount(), 7u);
    EXPECT_EQ(t.GetEntry(0).m_id, 0x4023);
    EXPECT_STREQ(t.GetEntry(0).m_symbol, "Alignment(O:Object*,I:Alignment*Align)");
    EXPECT_STREQ(t.GetEntry(0).m_name, "Alignment");
    EXPECT_EQ(t.GetEntry(1).m_id, -16);
    EXPECT_EQ(t.GetEntry(2).m_id, 8);
    // A number alone makes an empty symbol; an empty line and one without a number repeat the
    // previous number.
    EXPECT_EQ(t.GetEntry(3).m_id, 7);
    EXPECT_STREQ(t.GetEntry(3).m_symbol, "");
    EXPECT_STREQ(t.GetEntry(3).m_name, "");
    for (size_t i : {4u, 5u}) {
        EXPECT_EQ(t.GetEntry(i).m_id, 7);
        EXPECT_STREQ(t.GetEntry(i).m_symbol, "");
    }
    EXPECT_EQ(t.GetEntry(6).m_id, 12);
    EXPECT_FALSE(t.IsIndexed());  // a negative id: never indexed
    EXPECT_EQ(t.FindById(-16), &t.GetEntry(1));
}

TEST(IdTable, ScanFollowsTheCLibraryNumberRules) {
    struct Case {
        const char* line;
        int32_t id;
        const char* word;
    };
    // The prefix sets the base, and the number ends at the first character that doesn't fit, which
    // then begins the word. Only the low 32 bits are kept, so 4294967296 becomes 0.
    const Case cases[] = {
        {"0xFFFFFFFF ALL", -1, "ALL"},
        {"99999999999999999999999 BIG", -1, "BIG"},  // saturates at the 64-bit maximum, then cut
        {"-99999999999999999999999 SMALL", 0, "SMALL"},
        {"4294967296 WRAP", 0, "WRAP"},
        {"0x1g", 1, "g"},
        {"09 NINE", 0, "9"},  // 9 is no octal digit: the number ends at 0
        {"0x", 0, "x"},
        {"12abc", 12, "abc"},
    };
    for (const Case& c : cases) {
        // A value that none of the lines holds shows whether the scan wrote an id.
        int32_t id = 555;
        CTextString word;
        ScanIdLine(c.line, id, word);
        EXPECT_EQ(id, c.id) << c.line;
        EXPECT_STREQ(word, c.word) << c.line;
    }
    int32_t id = 555;
    CTextString word = "keep";
    // A sign followed by a blank is no number, and both outputs stay untouched. That is how a line
    // without a number comes to repeat the previous id in a table.
    ScanIdLine("- 5 x", id, word);
    EXPECT_EQ(id, 555);
    EXPECT_STREQ(word, "keep");
    ScanIdLine("5 " + std::string(300, 'w'), id, word);
    EXPECT_EQ(word.GetLength(), 255);
    // Read as a C string: a NUL ends the line, inside the word as before the number.
    word = "";
    // The length is given because a plain literal would already end at the zero byte.
    ScanIdLine(std::string_view("6 ab\0cd", 7), id, word);
    EXPECT_EQ(id, 6);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(word.GetLength(), 2);
    ScanIdLine(std::string_view("\0 9 nine", 8), id, word);
    EXPECT_EQ(id, 6);
}

TEST(IdTable, IndexedLookUpTakesTheLaterLineAndNeverAnswersZero) {
    const char* text = "IDS\n0 ZERO\n3 THREE\n3 AGAIN\n5 FIVE\n";
    CIdTable indexed, plain;
    indexed.ParseText(text, true);
    plain.ParseText(text, false);
    ASSERT_TRUE(indexed.IsIndexed());
    // The index runs from 0 to the highest id, 5, which makes six places.
    EXPECT_EQ(indexed.GetIndexSize(), 6u);
    EXPECT_STREQ(indexed.FindById(3)->m_symbol, "AGAIN");
    EXPECT_STREQ(plain.FindById(3)->m_symbol, "THREE");
    // In the index 0 counts as no entry, while the plain search finds the line.
    EXPECT_EQ(indexed.FindById(0), nullptr);
    EXPECT_STREQ(plain.FindById(0)->m_symbol, "ZERO");
    EXPECT_EQ(indexed.FindById(4), nullptr);
    EXPECT_EQ(indexed.FindById(6), nullptr);
    EXPECT_EQ(indexed.FindById(-1), nullptr);
}

TEST(IdTable, AHugeIdIsIndexedWithoutAHugeArray) {
    CIdTable t;
    t.ParseText("IDS\n2147483647 TOP\n1 ONE\n1 UNO\n", true);
    ASSERT_TRUE(t.IsIndexed());
    // The size is the highest id plus one, 2^31, which no longer fits an int32_t; it is a range
    // and not the number of stored places.
    EXPECT_EQ(t.GetIndexSize(), 2147483648u);
    EXPECT_STREQ(t.FindById(2147483647)->m_symbol, "TOP");
    EXPECT_STREQ(t.FindById(1)->m_symbol, "UNO");
    EXPECT_EQ(t.FindById(2), nullptr);
}

TEST(IdTable, SymbolLookUpTrimsAndFoldsCaseUnlessAsked) {
    CIdTable t;
    t.ParseText("IDS\n1 Attack(O:Target*)\n2 attack\n", false);
    // Both lines match once case is ignored, and the earlier one wins.
    EXPECT_EQ(t.FindBySymbol("  ATTACK ", false)->m_id, 1);
    EXPECT_EQ(t.FindBySymbol("  ATTACK ", true), nullptr);
    EXPECT_EQ(t.FindBySymbol("attack", true)->m_id, 2);
    EXPECT_EQ(t.FindBySymbol("Attack(O:Target*)", false), nullptr);  // names stop at the bracket
}

TEST(IdTable, ListsWithoutAnEntryLineAreEmpty) {
    // The first line is dropped whatever it holds, so "1 FIRST" gives no entry.
    for (const char* text : {"", "HEADER ONLY", "1 FIRST\n"}) {
        CIdTable t;
        t.ParseText(text, true);
        EXPECT_EQ(t.GetCount(), 0u) << text;
        EXPECT_EQ(t.FindById(1), nullptr);
        EXPECT_EQ(t.FindBySymbol("FIRST", false), nullptr);
    }
}
