/*
 * Checks the printf-style formatting of the string class. Ordinary conversions are run through
 * both the class and snprintf and must give the same text. Conversions the class treats in its own
 * way, the I64 prefix and UTF-16 texts, are compared with fixed texts or an equivalent library
 * format. Mixed formats make sure that each conversion takes exactly its own arguments, since one
 * wrong step would shift all that follow.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/types/text_string.h"
#include "core/types/type_test_helpers.h"

namespace {

template <typename... TArgs>
std::string Library(const char* format, TArgs... args) {
    // The first call writes nothing and returns the length without the terminator; the second
    // needs one byte more than that for the terminator.
    int n = std::snprintf(nullptr, 0, format, args...);
    std::string out(static_cast<size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}

template <typename... TArgs>
std::string Formatted(const char* format, TArgs... args) {
    CTextString s;
    s.Format(format, args...);
    return Str(s);
}

#define EXPECT_LIKE_LIBRARY(format, ...) EXPECT_EQ(Formatted(format, __VA_ARGS__), Library(format, __VA_ARGS__)) << format

TEST(TextStringFormat, OrdinaryConversionsMatchTheCLibrary) {
    int x = 0;
    const char* null = nullptr;
    // The C standard does not say what a null text prints, so the expectation comes from the
    // library at run time.
    EXPECT_LIKE_LIBRARY("%s|%.3s|%10s|%-8s|", null, null, null, null);
    EXPECT_LIKE_LIBRARY("%d %i %u %x %X %o", -5, 7, 3000000000u, 255, 255, 8);
    EXPECT_LIKE_LIBRARY("%-8.3s|%8.3s|%.0s|", "abcdef", "abcdef", "abc");
    EXPECT_LIKE_LIBRARY("%08.3f|%-10.2e|%+g|%G|%f", 3.14159, 12345.678, 0.0001, 1e20, -1e300);
    // Each star takes an int of its own ahead of the value. A negative width means left-justified,
    // and a negative precision counts as none given.
    EXPECT_LIKE_LIBRARY("%*d|%-*d|%*d|%.*s|%.*d", 6, 42, 6, 42, -6, 42, 2, "abc", -1, 7);
    EXPECT_LIKE_LIBRARY("%#x|%#o|% d|%+d|%#.3g", 255, 8, 5, 5, 1.0);
    EXPECT_LIKE_LIBRARY("%p|%p|%c%c", static_cast<void*>(&x), static_cast<void*>(nullptr), 'a', 'b');
    // Each size prefix has to read an argument of the right width. 300 does not fit the 8 bits of
    // %hhd and prints as 44.
    EXPECT_LIKE_LIBRARY("%hd|%hhd|%ld|%lld|%zu|%jd|%td", -3, 300, LONG_MIN, LLONG_MAX, SIZE_MAX, INTMAX_MIN, ptrdiff_t{-9});
    EXPECT_LIKE_LIBRARY("%Lf|%10.3Le|%a|%A", 1.5L, 2.5L, 1.0, 255.5);
    EXPECT_LIKE_LIBRARY("%%|%5s%%|%3c", "x", 'y');
    EXPECT_LIKE_LIBRARY("%-40.30f|%60.50e", 1.0 / 3.0, 2.0 / 3.0);
}

TEST(TextStringFormat, AResultLongerThanThePrePassEstimateIsNotCut) {
    // The pre-pass gives max(128, width + precision) = 200 for this conversion; the text is 206.
    EXPECT_EQ(Formatted("%.200e", 1.0).size(), 206u);
    EXPECT_LIKE_LIBRARY("%.200e|%.300g", 1.0, 1.0 / 3.0);
    // The pre-pass does not know %m at all.
    errno = ENOENT;
    CTextString error;
    // %m takes no argument: its text comes from errno, which therefore has to survive until the
    // conversion runs.
    error.Format("[%m]");
    EXPECT_EQ(Str(error), "[No such file or directory]");

    std::string big(5000, 'q');
    CTextString large;
    large.Format("<%s>", big.c_str());
    EXPECT_EQ(large.GetLength(), 5002);
    EXPECT_EQ(Str(large), "<" + big + ">");
}

TEST(TextStringFormat, I64IsTheSixtyFourBitSizePrefix) {
    EXPECT_EQ(Formatted("%I64d|%I64u|%I64x|%-22I64d|%05I64d", INT64_MIN, UINT64_MAX, 0x123456789abcdefULL, 5LL, -3LL),
              Library("%lld|%llu|%llx|%-22lld|%05lld", INT64_MIN, UINT64_MAX, 0x123456789abcdefULL, 5LL, -3LL));
    // The arguments behind it stay in step.
    EXPECT_EQ(Formatted("%I64d %s %d", 1LL << 40, "mid", 9), "1099511627776 mid 9");
}

TEST(TextStringFormat, HPrefixMeansEightBitTextsAndCharacters) {
    EXPECT_EQ(Formatted("%hs|%hS|%hc|%hC", "n1", "n2", 'x', 'y'), "n1|n2|x|y");
}

TEST(TextStringFormat, Utf16TextsAreWrittenAsUtf8) {
    // The last character of the first text is a surrogate pair: two UTF-16 units that become a
    // single sequence of four bytes.
    EXPECT_EQ(Formatted("%S|%ls|%S", u"h\u00e9\u20ac\U0001F600", u"", u"plain"), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80||plain");
    // Width pads by bytes, precision cuts by bytes without splitting a character, as for 8-bit %s.
    EXPECT_EQ(Formatted("[%8S][%-6ls][%*S]", u"h\u00e9", u"ab", -3, u"c"), "[     h\xC3\xA9][ab    ][c  ]");
    // With precision 2 the two-byte character fits and the three-byte one behind it is dropped.
    // With precision 1 not even the first fits, so nothing is written.
    EXPECT_EQ(Formatted("[%.2ls][%.1ls][%.3S][%.*S]", u"\u00e9\u20ac", u"\u00e9", u"\u00e9\u20ac", 4, u"abcdef"),
              "[\xC3\xA9][][\xC3\xA9][abcd]");
    // Half of a surrogate pair is no character; each one becomes U+FFFD, the bytes EF BF BD.
    const char16_t lone[] = {u'a', char16_t(0xD800), u'b', char16_t(0xDC00), 0};
    EXPECT_EQ(Formatted("%S", lone), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    const char16_t* null = nullptr;
    EXPECT_EQ(Formatted("%S|%.3ls|%8S", null, null, null), Library("%s|%.3s|%8s", static_cast<const char*>(nullptr),
                                                                  static_cast<const char*>(nullptr),
                                                                  static_cast<const char*>(nullptr)));
    // Width 3 puts two spaces before the one-byte y.
    EXPECT_EQ(Formatted("%C%lc%3C|", u'\u00e9', u'x', u'y'), "\xC3\xA9x  y|");
}

TEST(TextStringFormat, ArgumentsAroundOurOwnConversionsStayInStep) {
    EXPECT_EQ(Formatted("%*d|%ls|%.*f|%I64d|%s|%S%%", 5, 42, u"x", 2, 3.14159, 7LL, "end", u"!"),
              "   42|x|3.14|7|end|!%");
    int before = -1;
    int after = -1;
    short shortCount = -1;
    // %n stores the number of bytes written so far, after conversion to UTF-8: 2 for "ab", 6 after
    // "cd" and the two-byte character, 7 after the exclamation mark.
    EXPECT_EQ(Formatted("ab%ncd%S%n!%hn", &before, u"\u00e9", &after, &shortCount), "abcd\xC3\xA9!");
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 6);
    EXPECT_EQ(shortCount, 7);
    int plain = -1;
    EXPECT_EQ(Formatted("abc%n", &plain), "abc");
    EXPECT_EQ(plain, 3);
}

// Gives the tests a va_list, so that FormatList is also called directly.
void FormatThrough(CTextString& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    out.FormatList(format, args);
    va_end(args);
}

TEST(TextStringFormat, TheResultReplacesTheText) {
    CTextString s("abc");
    // The old buffer must stay readable until the new text is complete, or the argument would be
    // lost on the way.
    s.Format("<%s>", s.c_str());  // the argument is the string's own text
    EXPECT_EQ(Str(s), "<abc>");
    FormatThrough(s, "%d-%S", 12, u"z");
    EXPECT_EQ(Str(s), "12-z");
    s.Format("a%cb", 0);
    // The zero character ends the text early: three characters are formatted, but the length stops
    // at "a".
    EXPECT_EQ(s.GetLength(), 1);  // the strlen of the result
    s.Format("");
    EXPECT_TRUE(s.IsEmpty());
    CTextString fresh;
    fresh.Format("%s", "");
    // A count of -1 marks the shared empty buffer, so an empty result holds no buffer of its own.
    EXPECT_EQ(fresh.GetRefCount(), -1);
    s = "x";
    s.Format(nullptr);
    EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
