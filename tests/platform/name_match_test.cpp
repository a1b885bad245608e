#include <gtest/gtest.h>

#include <string>

#include "platform/name_match.h"

TEST(Wildcard, MatchTable) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "README", true},      // also a name without a dot
        {"*.*", ".", true},
        {"*", "anything.at.all", true},
        {"*.gam", "VASTEL.GAM", true},
        {"*.GAM", "vastel.gam", true},
        {"*.gam", "vastel.gamx", false},
        {"*.gam", "vastelgam", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", "\xC3\xA9.txt", true},         // '?' is one character, not one byte
        {"\xC3\x89*", "\xC3\xA9t\xC3\xA9", true},  // É* matches été
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},
        {"*x", "*ax", true},
        {"save*", "SAVE000", true},
        {"save", "Save", true},
        {"save", "saves", false},
        {"", "", true},
        {"", "a", false},
        {"a\x80", "a\x80", true},                 // names that are not UTF-8 match only exactly
        {"A\x80", "a\x80", false},
        {"*", "a\x80", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MatchesWildcard(c.pattern, c.name), c.matches)
            << c.pattern << " / " << testing::PrintToString(std::string(c.name));
}

TEST(Wildcard, FoldNameUsesTheEngineCaseTable) {
    std::string folded;
    EXPECT_TRUE(platform::FoldName("Vastel.gam", folded));
    EXPECT_EQ(folded, "VASTEL.GAM");
    EXPECT_TRUE(platform::FoldName("\xD0\xB4\xD0\xB0", folded));  // да
    EXPECT_EQ(folded, "\xD0\x94\xD0\x90");
    EXPECT_FALSE(platform::FoldName("ab\xC3", folded));
    EXPECT_EQ(folded, "ab\xC3");  // kept whole, not cut at the broken byte
}
