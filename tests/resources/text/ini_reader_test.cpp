/*
 * Feeds small texts to the INI reader and looks up what it kept. Sections and keys match without
 * regard to letter case, a repeated section continues the earlier one, and a repeated key replaces
 * its value. The cached lookup must give the right section even when the section changes between
 * calls.
 */
#include <gtest/gtest.h>

#include "resources/text/ini_reader.h"

TEST(IniReader, ReadsSectionsAndPairsByTheLineRules) {
    CIniReader ini;
    // Dropped are pairs before any section, comments, lines without "=", and pairs with an empty
    // key or value. A lone carriage return also ends a line. The replacing pair is counted too, so
    // 4 is returned although 3 pairs remain.
    const int count = ini.ParseText(
        "key=value before any section\r\n"
        "[general]\r\n\r\n\n"
        "  a=b  \n"
        "key=\n"
        "; comment=1\n"
        "// comment=2\n"
        "xy\n"
        "name   =   long value  \r"
        "[ Other ]\n"
        "k=1\n"
        "[GENERAL]\n"
        "a=c\n"
        "=x=\n");
    EXPECT_EQ(count, 4);  // a=b, name, k=1 and a=c (which replaces b)
    ASSERT_EQ(ini.GetSectionCount(), 2u);
    CIniPair* a = ini.FindValue("General", "A");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->m_value, "c");
    CIniPair* name = ini.FindValue("general", "NAME");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name->m_key, "name");
    EXPECT_STREQ(name->m_value, "long value");
    EXPECT_EQ(ini.FindValue("general", "key"), nullptr);
    EXPECT_EQ(ini.FindValue("general", "comment"), nullptr);
    ASSERT_NE(ini.FindSection("other"), nullptr);
    EXPECT_STREQ(ini.FindValueCached("OTHER", "k")->m_value, "1");
    EXPECT_EQ(ini.FindSection("missing"), nullptr);
}

TEST(IniReader, CacheStartsOnTheFirstSectionAndFollowsFinds) {
    CIniReader ini;
    ini.ParseText("[one]\nx=1\n[two]\nx=2\n");
    EXPECT_STREQ(ini.FindValueCached("one", "x")->m_value, "1");
    EXPECT_STREQ(ini.FindValueCached("two", "x")->m_value, "2");
    EXPECT_STREQ(ini.FindValueCached("TWO", "X")->m_value, "2");
    ini.Clear();
    // Clear must also forget the cached section.
    EXPECT_EQ(ini.FindValueCached("two", "x"), nullptr);
    EXPECT_EQ(ini.ParseText(""), 0);
    EXPECT_EQ(ini.ParseText("[]\n[\n"), 0);
}

TEST(IniSection, SetValueReplacesTheFirstPairOrAppends) {
    CIniSection section("s");
    section.SetValue("Key", "1");
    CIniPair* first = section.FindKey("key");
    section.SetValue("other", "2");
    section.SetValue("KEY", "3");
    EXPECT_EQ(section.FindKey("key"), first);  // pairs stay put as more are appended
    EXPECT_STREQ(first->m_value, "3");
    EXPECT_EQ(section.GetPairs().size(), 2u);
}
