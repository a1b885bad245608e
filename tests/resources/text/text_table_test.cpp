#include <gtest/gtest.h>

#include "resources/text/text_table.h"

namespace {

const char kTable[] =
    "2DA V1.0\r\n"
    "  DEF  \r\n"
    "\tA  B\tC\r\n"
    "X 1 2 3 4\r\n"
    "y\tone two\r\n"
    " indented 9 9\r\n"
    "\r\n"
    "Z -7\n";

}  // namespace

TEST(TextTable, ReadsLabelsRowsCellsAndTheUnlabelledLastColumn) {
    CTextTable t;
    t.ParseText(kTable);
    EXPECT_STREQ(t.GetDefault(), "DEF");
    ASSERT_EQ(t.GetColumnCount(), 4);  // A B C plus the unlabelled column
    EXPECT_STREQ(t.GetColumnLabel(3), "");
    ASSERT_EQ(t.GetRowCount(), 3);  // the indented line and the empty one are no rows
    EXPECT_STREQ(t.GetRowLabel(1), "Y");
    EXPECT_STREQ(t.GetAtIndex(3, 0), "4");
    EXPECT_STREQ(t.GetAtIndex(1, 1), "two");
    EXPECT_STREQ(t.GetAtIndex(2, 1), "");  // missing cells stay empty
    EXPECT_STREQ(t.GetAtIndex(0, 2), "-7");
}

TEST(TextTable, LookUpsThatMissGiveTheDefault) {
    CTextTable t;
    t.ParseText(kTable);
    EXPECT_STREQ(t.GetAt("b", "x"), "2");  // labels are upper-cased before the search
    EXPECT_STREQ(t.GetAt("B", "NOROW"), "DEF");
    EXPECT_STREQ(t.GetAt("NOCOL", "X"), "DEF");
    EXPECT_STREQ(t.GetAtIndex(-1, 0), "DEF");
    EXPECT_STREQ(t.GetAtIndex(0, 3), "DEF");
    EXPECT_EQ(t.GetIntAt(0, 2), -7);

    CTextTable numbers;
    numbers.ParseText("2DA\n12\nA B C\nX 1 2 3\n");
    EXPECT_EQ(numbers.GetIntAt(10, 0), 12);  // out of range: the default's number

    CTextTable empty;  // no table at all
    EXPECT_STREQ(empty.GetAt("A", "X"), "");
    EXPECT_EQ(empty.GetIntAt(0, 0), 0);
}

TEST(TextTable, FindCellSearchesByColumnAndOptionallyTheLabels) {
    CTextTable t;
    t.ParseText("2DA\n0\nA B\nR1 X Q\nR2 Q X\nB z z\n");
    int column = 9, row = 9;
    ASSERT_TRUE(t.FindCell("x", column, row, false));  // the text is upper-cased
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    ASSERT_TRUE(t.FindCell("Q", column, row, false));
    EXPECT_EQ(column, 0);  // column 0 is searched whole before column 1
    EXPECT_EQ(row, 1);
    EXPECT_FALSE(t.FindCell("z", column, row, false));  // cells keep their case

    // With labels: the row label R2 is met in the first column before the cell below it.
    ASSERT_TRUE(t.FindCell("R2", column, row, true));
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, 1);
    // B is both a column label and a row label; the first column's rows come first.
    ASSERT_TRUE(t.FindCell("B", column, row, true));
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, 2);
    ASSERT_TRUE(t.FindCell("A", column, row, true));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, -1);

    CTextString columnLabel, rowLabel;
    ASSERT_TRUE(t.FindLabels("X", columnLabel, rowLabel, false));
    EXPECT_STREQ(columnLabel, "A");
    EXPECT_STREQ(rowLabel, "R1");
    ASSERT_TRUE(t.FindLabels("R2", columnLabel, rowLabel, true));
    EXPECT_STREQ(columnLabel, "");
    EXPECT_STREQ(rowLabel, "R2");
}

TEST(TextTable, VariantKeepsTheRestOfTheLineInColumnZero) {
    CTextTable t;
    t.ParseTextVariant("INI\nnone\nWHOLE SECOND THIRD\nkey  alpha beta  gamma \n\nsolo\n");
    ASSERT_EQ(t.GetColumnCount(), 3);  // no extra column
    ASSERT_EQ(t.GetRowCount(), 3);     // the empty piece is a row
    EXPECT_STREQ(t.GetRowLabel(0), "KEY");
    EXPECT_STREQ(t.GetAtIndex(0, 0), "alpha beta  gamma");
    EXPECT_STREQ(t.GetAtIndex(1, 0), "beta");
    EXPECT_STREQ(t.GetAtIndex(2, 0), "gamma");
    EXPECT_STREQ(t.GetRowLabel(1), "");
    EXPECT_STREQ(t.GetRowLabel(2), "SOLO");
    EXPECT_STREQ(t.GetAtIndex(0, 2), "");
    EXPECT_STREQ(t.GetAt("second", "key"), "beta");
}

TEST(TextTable, MalformedTextsGiveSmallTablesNotFaults) {
    const char* cases[] = {"", "2DA", "2DA\n", "2DA\nD", "\n\n\n\n", "2DA\n\n\nrow"};
    for (const char* text : cases) {
        CTextTable t;
        t.ParseText(text);
        EXPECT_GE(t.GetColumnCount(), 1) << text;
        EXPECT_STREQ(t.GetAt("A", "ROW"), t.GetDefault()) << text;
        CTextTable v;
        v.ParseTextVariant(text);
        EXPECT_STREQ(v.GetAtIndex(0, 0), v.GetRowCount() ? "" : v.GetDefault().c_str()) << text;
    }
    // Labels only on the row "row": one column, unlabelled, and an empty cell.
    CTextTable t;
    t.ParseText("2DA\n\n\nrow");
    EXPECT_EQ(t.GetRowCount(), 1);
    EXPECT_STREQ(t.GetAt("", "row"), "");
}
