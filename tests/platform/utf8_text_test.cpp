/*
 * Tests the UTF-8 decoder, the encoder and the in-place case mapping, including their exact
 * results for malformed input. Small wrappers turn the cursor and in-place calls into functions on
 * strings, so that table rows can be compared directly. The case tables are checked in steps:
 * their shape, their rows against Python, then each row through the mapping functions, so that a
 * failure tells a wrong row from a wrong search.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <utility>

#include "platform/utf8_case_table.h"
#include "platform/utf8_text.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"

namespace {

std::string Encode(int codePoint) {
    // The longest form in the tests below takes six bytes, so eight leave room for it and a
    // terminating zero.
    char buffer[8] = {};
    char* cursor = buffer;
    int n = Utf8Encode(cursor, codePoint);
    return std::string(buffer, static_cast<size_t>(n));
}

std::string Upper(std::string text) {
    // The parameter is a copy and may be changed in place. The result is read only up to its
    // terminator, because the text can shrink while size() stays the same.
    Utf8ToUpperInPlace(text.data());
    return std::string(text.c_str());
}

std::string Lower(std::string text) {
    Utf8ToLowerInPlace(text.data());
    return std::string(text.c_str());
}

}  // namespace

TEST(Utf8Decode, SequencesAndCursorMoves) {
    struct Case {
        std::string bytes;
        int codePoint;
        int advance;
    };
    // A stray byte gives -65 and moves on by one, while a cut-off sequence gives 0 without moving,
    // just as the end of the text does. Worked row: C3 A9 holds the bits 3 and 0x29, so 3 * 64 +
    // 41 = 233.
    const Case cases[] = {
        {"", 0, 0},
        {"A", 65, 1},
        {"\x7F", 127, 1},
        {"\xC3\xA9", 233, 2},
        {"\xE2\x82\xAC", 0x20AC, 3},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\xC0\x80", 0, 2},              // overlong forms are not checked
        {"\xED\xA0\x80", 0xD800, 3},     // nor surrogates
        {"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},
        {"\x80", -65, 1},                // stray continuation byte
        {"\xBF", -65, 1},
        {"\xF8\x80", -65, 1},
        {"\xFF", -65, 1},
        {"\xC3", 0, 0},                  // cut short by the terminator
        {"\xE2\x82", 0, 0},
        {"\xE2\x82Z", 0, 0},             // cut short by a byte that does not continue
        {"\xF0\x9F\x98\xC3", 0, 0},
    };
    for (const Case& c : cases) {
        const char* cursor = c.bytes.c_str();
        EXPECT_EQ(Utf8Decode(cursor), c.codePoint) << testing::PrintToString(c.bytes);
        EXPECT_EQ(cursor - c.bytes.c_str(), c.advance) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf8Encode, LengthsAndUncommittedValues) {
    struct Case {
        int codePoint;
        int count;
        std::string written;  // the bytes in the buffer, committed or not
    };
    // A count of 0 leaves the cursor in place although bytes were written, so the buffer needs
    // room even for refused values, up to six bytes here. The negative values go out as their low
    // eight bits: -65 becomes 0xBF.
    const Case cases[] = {
        {0x41, 1, "A"},
        {-65, 1, "\xBF"},
        {-1, 1, "\xFF"},
        {0x7FF, 2, "\xDF\xBF"},
        {0x800, 3, "\xE0\xA0\x80"},
        {0xFFFD, 3, "\xEF\xBF\xBD"},
        {0xFFFE, 0, "\xEF\xBF\xBE"},
        {0xFFFF, 0, "\xEF\xBF\xBF"},
        {0x10000, 4, "\xF0\x90\x80\x80"},
        {0x10FFFF, 4, "\xF4\x8F\xBF\xBF"},
        {0x110000, 0, "\xF4\x90\x80\x80"},
        {0x200000, 0, "\xF8\x88\x80\x80\x80"},
        {0x7FFFFFFF, 0, "\xFD\xBF\xBF\xBF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        char buffer[8] = {};
        char* cursor = buffer;
        EXPECT_EQ(Utf8Encode(cursor, c.codePoint), c.count) << c.codePoint;
        EXPECT_EQ(cursor - buffer, c.count) << c.codePoint;
        EXPECT_EQ(std::string(buffer), c.written) << c.codePoint;
    }
}

TEST(Utf8Case, TableShape) {
    // Strictly rising keys rule out two rows for one letter and are what a binary search needs.
    // The first table is ordered by its small letters, the second by its capitals.
    ASSERT_EQ(kUtf8CaseTable.size(), 666u);
    for (size_t i = 1; i < kUtf8CaseTable.size(); ++i)
        ASSERT_LT(kUtf8CaseTable[i - 1].lower, kUtf8CaseTable[i].lower) << i;
    for (size_t i = 1; i < kUtf8LowerTable.size(); ++i)
        ASSERT_LT(kUtf8LowerTable[i - 1].upper, kUtf8LowerTable[i].upper) << i;
    auto has = [](int lower, int upper) {
        for (const Utf8CasePair& p : kUtf8CaseTable)
            if (p.lower == lower) return p.upper == upper;
        return false;
    };
    // The distances are not uniform: 97 goes down by 32 to 65, but 255 goes up to 376 and 305
    // drops to 73.
    const std::pair<int, int> named[] = {
        {97, 65},     {122, 90},    {224, 192},   {255, 376},   {257, 256},   {305, 73},
        {940, 902},   {1072, 1040}, {1377, 1329}, {1414, 1366}, {4304, 4256}, {4341, 4293},
        {9424, 9398}, {9449, 9423}, {65345, 65313}};
    for (auto [lower, upper] : named) EXPECT_TRUE(has(lower, upper)) << lower;
    EXPECT_EQ(kUtf8CaseTable.back().lower, 65370);
    EXPECT_EQ(kUtf8CaseTable.back().upper, 65338);
    // Every other code point of the alternating runs is a capital and has no row.
    for (const Utf8CasePair& p : kUtf8CaseTable) EXPECT_NE(p.lower, 256);
}

// The rows against Python's Unicode database, apart from the differences the checker lists.
TEST(Utf8Case, TableAgreesWithPython) {
    // The empty script only probes whether python3 starts; without it the test is skipped, not
    // failed.
    if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "python3 missing";
    test::TempDir dir;
    const std::string pairs = dir / "pairs.txt";
    {
        // The surrounding block closes the stream, and so flushes it, before the checker reads the
        // file.
        std::ofstream out(pairs);
        // Both loops write the small letter first; the leading word names the direction the pair
        // is meant for.
        for (const Utf8CasePair& p : kUtf8CaseTable) out << "upper " << p.lower << ' ' << p.upper << '\n';
        for (const Utf8CasePair& p : kUtf8LowerTable) out << "lower " << p.lower << ' ' << p.upper << '\n';
    }
    const std::string command = std::string("python3 ") + test::SourceDir() +
                                "/tests/platform/check_case_pairs.py < " + pairs + " > " +
                                (dir / "report.txt");
    // system() returns a wait status, from which the exit code has to be unpacked.
    int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::ReadFile(dir / "report.txt");
    // The total guards against a checker that read too few rows. 1330 less the 666 of the first
    // table leaves 664 for the second, so a change to either table changes this number.
    EXPECT_NE(test::ReadFile(dir / "report.txt").find("1330 pairs checked, 0 differ"),
              std::string::npos)
        << test::ReadFile(dir / "report.txt");
}

// Every row reached through the mapping functions: a search that misses a row fails here.
TEST(Utf8Case, EveryPairMapsBothWays) {
    // Each table is tested in its own direction because the two are not inverses: 305 goes up to
    // 73, but 73 goes down to 105.
    for (const Utf8CasePair& p : kUtf8CaseTable)
        EXPECT_EQ(Upper(Encode(p.lower)), Encode(p.upper)) << p.lower;
    for (const Utf8CasePair& p : kUtf8LowerTable)
        EXPECT_EQ(Lower(Encode(p.upper)), Encode(p.lower)) << p.upper;
}

TEST(Utf8Case, Texts) {
    struct Case {
        std::string text;
        std::string upper;
        std::string lower;
    };
    // A cut-off sequence decodes to 0 like the terminator, so everything after it is lost: in
    // "a\xC3Zb" the Z and b vanish too. A stray byte is replaced by another single byte, so the
    // text goes on behind it.
    const Case cases[] = {
        {"", "", ""},
        {"abc", "ABC", "abc"},
        {"ABC", "ABC", "abc"},
        {"9 + 1 = ten!", "9 + 1 = TEN!", "9 + 1 = ten!"},
        {"\xC3\xBF", "\xC5\xB8", "\xC3\xBF"},                 // ÿ -> Ÿ, both two bytes
        {"\xC4\xB1x", "IX", "\xC4\xB1x"},                     // ı -> I shrinks the text
        {"I\xC4\xB0", "I\xC4\xB0", "i\xC4\xB0"},              // I -> i; İ has no pair
        {"\xC4\x80\xCE\xA9", "\xC4\x80\xCE\xA9", "\xC4\x81\xCF\x89"},  // Ā Ω -> ā ω
        {"\xCE\xA3\xCF\x82", "\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x82"},  // Σ -> σ, ς -> Σ
        {"\xE1\x83\x90", "\xE1\x82\xA0", "\xE1\x83\x90"},     // Georgian an
        {"\xEF\xBD\x9A", "\xEF\xBC\xBA", "\xEF\xBD\x9A"},     // full-width z
        {"\xE4\xB8\xAD", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},     // unpaired letters stay
        {"ab\xC3", "AB", "ab"},                               // a lone lead byte ends the text
        {"a\xC3Zb", "A", "a"},
        {"a\x80z", "A\xBFZ", "a\xBFz"},                       // stray byte read as -65 -> 0xBF
        {"\xFF", "\xBF", "\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Upper(c.text), c.upper) << testing::PrintToString(c.text);
        EXPECT_EQ(Lower(c.text), c.lower) << testing::PrintToString(c.text);
    }
    // In this Cyrillic range each small letter lies exactly 32 above its capital.
    for (int capital = 1040; capital <= 1071; ++capital)
        EXPECT_EQ(Lower(Encode(capital)), Encode(capital + 32)) << capital;
}

TEST(Utf8Case, ShrinkingTerminatesEarly) {
    // Each two-byte ı becomes a one-byte I, so writing falls behind reading and five bytes become
    // three. The new terminator lands at index 3, over the second byte of the second ı; without it
    // the old tail would still show.
    char text[] = "\xC4\xB1\xC4\xB1z";  // ıız: 5 bytes
    Utf8ToUpperInPlace(text);
    EXPECT_STREQ(text, "IIZ");
    EXPECT_EQ(text[3], '\0');
}
