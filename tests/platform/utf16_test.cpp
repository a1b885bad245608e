/*
 * Checks the conversion between UTF-8 and UTF-16 in its two forms. The string form is strict and
 * leaves the output empty for malformed input. The buffer form takes a length, or -1 for
 * terminated text, and returns a count of units, or 0 on failure.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/utf16.h"

TEST(Utf16Conversion, StrictBothWays) {
    struct Case {
        std::string utf8;
        std::u16string wide;
        bool valid;
    };
    const Case cases[] = {
        {"", u"", true},
        {"Ashcrest", u"Ashcrest", true},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9", true},
        {"\xE2\x82\xAC", u"\u20AC", true},
        {"\xF0\x9F\x98\x80", u"\U0001F600", true},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
        {"a\x80", u"", false},              // stray continuation byte
        {"a\xC3", u"", false},              // cut short
        {"\xC0\xAF", u"", false},           // overlong
        {"\xE0\x80\xAF", u"", false},
        {"\xED\xA0\x80", u"", false},       // encoded surrogate
        {"\xF4\x90\x80\x80", u"", false},   // above 0x10FFFF
        {"\xFF", u"", false},
    };
    for (const Case& c : cases) {
        std::u16string wide;
        EXPECT_EQ(platform::WideFromUtf8(c.utf8, wide), c.valid) << testing::PrintToString(c.utf8);
        EXPECT_EQ(wide, c.wide);
        if (!c.valid) continue;
        std::string back;
        EXPECT_TRUE(platform::Utf8FromWide(wide, back));
        EXPECT_EQ(back, c.utf8);
    }
    // Either half of a surrogate pair is invalid alone, and the earlier "x" must be cleared.
    std::string out = "x";
    EXPECT_FALSE(platform::Utf8FromWide(std::u16string(1, char16_t(0xD800)), out));  // lone high
    EXPECT_FALSE(platform::Utf8FromWide(u"a" + std::u16string(1, char16_t(0xDC00)), out));
    EXPECT_EQ(out, "");
}

TEST(Utf16Conversion, BufferFormCountsAndCapacity) {
    const char* text = "\xC3\xA9\xF0\x9F\x98\x80";  // é and one pair of surrogates
    EXPECT_EQ(platform::WideFromUtf8(text, -1, nullptr, 0), 4);  // with the terminator
    // An explicit length covers just the two bytes of é, and no terminator is counted.
    EXPECT_EQ(platform::WideFromUtf8(text, 2, nullptr, 0), 1);
    char16_t buffer[4] = {u'?', u'?', u'?', u'?'};
    EXPECT_EQ(platform::WideFromUtf8(text, -1, buffer, 3), 0);  // does not fit
    EXPECT_EQ(platform::WideFromUtf8(text, -1, buffer, 4), 4);
    // For U+1F600, subtracting 0x10000 leaves 0xF600; its upper ten bits, 0x3D, give 0xD83D and
    // its lower ten, 0x200, give 0xDE00.
    EXPECT_EQ(buffer[0], 0xE9);
    EXPECT_EQ(buffer[1], 0xD83D);
    EXPECT_EQ(buffer[2], 0xDE00);
    EXPECT_EQ(buffer[3], 0);
    // Two bytes for é, four for the pair and one for the terminator.
    EXPECT_EQ(platform::Utf8FromWide(buffer, -1, nullptr, 0), 7);
    char bytes[7];
    EXPECT_EQ(platform::Utf8FromWide(buffer, -1, bytes, 7), 7);
    EXPECT_STREQ(bytes, text);
    EXPECT_EQ(platform::WideFromUtf8("a\x80", -1, nullptr, 0), 0);
}
