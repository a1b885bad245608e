/*
 * Checks a string class whose copies share one reference-counted buffer until one of them is
 * written to. Many checks compare c_str() pointers, because the address shows whether a buffer was
 * shared, kept or replaced. Empty strings normally sit on one common buffer with count -1, except
 * that an unshared buffer may be kept at length 0. The rest covers capacity classes, clamping of
 * arguments, sources that lie inside the string itself, searching, replacing, trimming and
 * comparing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/types/text_string.h"
#include "core/types/type_test_helpers.h"

namespace {

TEST(TextString, CopiesShareUntilOneIsWritten) {
    CTextString a("hello");
    CTextString b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.GetRefCount(), 2);

    // Writing to a shared buffer first gives b a copy of its own, so a keeps its text and both
    // counts end at 1.
    b.SetAt(0, 'j');
    EXPECT_EQ(Str(a), "hello");
    EXPECT_EQ(Str(b), "jello");
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_EQ(b.GetRefCount(), 1);

    // Appending, trimming and replacing detach the same way.
    CTextString c = a;
    // The copy raises the count of a to 2 and the append lowers it again by detaching c. The final
    // count of 1 proves that c, d and e all let go.
    c += "!";
    CTextString d = a;
    d.TrimRightChar('o');
    CTextString e = a;
    e.ReplaceChar('l', 'L');
    EXPECT_EQ(Str(a), "hello");
    EXPECT_EQ(Str(c), "hello!");
    EXPECT_EQ(Str(d), "hell");
    EXPECT_EQ(Str(e), "heLLo");
    EXPECT_EQ(a.GetRefCount(), 1);
}

TEST(TextString, CountsStayExactWhenCopiesComeAndGoOnSeveralThreads) {
    CTextString shared("shared between threads");
    std::vector<std::thread> threads;
    // Four threads make 160000 copies in all. Without atomic counting, lost updates would leave a
    // wrong count or free the buffer too early.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                CTextString copy(shared);
                CTextString second = copy;
            }
        });
    }
    // The count may be checked only after all threads have ended and their copies are gone.
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(shared.GetRefCount(), 1);
}

TEST(TextString, TheSharedEmptyBufferKeepsCountMinusOne) {
    CTextString empty;
    // This address is the reference for the test: each empty string below must point to the same
    // buffer.
    const char* emptyText = empty.c_str();
    // The count stays at -1 however many strings use the buffer, so it is neither counted nor
    // freed.
    EXPECT_EQ(empty.GetRefCount(), -1);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_EQ(empty.GetCapacity(), 0);
    EXPECT_STREQ(emptyText, "");

    CTextString copy(empty);
    CTextString assigned;
    assigned = empty;
    CTextString fromNull(static_cast<const char*>(nullptr));
    CTextString fromEmptyText("");
    CTextString concat = CTextString() + "";
    CTextString left = CTextString("abc").Left(0);
    for (const CTextString* s : {&copy, &assigned, &fromNull, &fromEmptyText, &concat, &left}) {
        EXPECT_EQ(s->c_str(), emptyText);
        EXPECT_EQ(s->GetRefCount(), -1);
    }
    CTextString grown(empty);
    grown += "x";
    // The string had moved to a buffer of its own for "x"; emptying it returns it to the common
    // one.
    grown.Empty();
    EXPECT_EQ(grown.c_str(), emptyText);
    EXPECT_EQ(empty.GetRefCount(), -1);
}

TEST(TextString, AssigningFollowsTheSharingRules) {
    // An empty string assigned to an unshared one keeps that buffer with length 0.
    CTextString unshared("abc");
    const char* buffer = unshared.c_str();
    unshared = CTextString();
    EXPECT_EQ(unshared.c_str(), buffer);
    EXPECT_EQ(unshared.GetLength(), 0);
    // "abc" was placed in the class for 4 characters, and that room remains although the text is
    // gone.
    EXPECT_EQ(unshared.GetCapacity(), 4);
    EXPECT_EQ(unshared.GetRefCount(), 1);

    // Assigned to a string whose buffer is shared, it moves that string to the shared empty buffer.
    CTextString shared("abc");
    CTextString other = shared;
    // Writing length 0 into this buffer would also empty the other string, so the assignment has
    // to let go of it.
    shared = CTextString();
    EXPECT_EQ(shared.GetRefCount(), -1);
    EXPECT_EQ(Str(other), "abc");
    EXPECT_EQ(other.GetRefCount(), 1);

    // A non-empty string is shared, not copied.
    CTextString target("old text");
    target = other;
    EXPECT_EQ(target.c_str(), other.c_str());
    EXPECT_EQ(other.GetRefCount(), 2);

    // Texts copy into an unshared buffer that is large enough, else into a new one.
    CTextString text("12345678");
    buffer = text.c_str();
    // The buffer holds 8 characters and "short" needs 5, so it is written in place; the next text
    // has 24 and needs a new buffer.
    text = "short";
    EXPECT_EQ(text.c_str(), buffer);
    text = "a text longer than eight";
    EXPECT_NE(text.c_str(), buffer);
    EXPECT_EQ(Str(text), "a text longer than eight");
    text = 'c';
    EXPECT_EQ(Str(text), "c");
    // Only the given number of characters is taken, even though the source goes on.
    text.AssignBuffer(3, "xyz and more");
    EXPECT_EQ(Str(text), "xyz");

    // A text taken from the string itself survives the copy.
    CTextString self("hello");
    // Source and target overlap in the same buffer, so the copy must cope with overlap and must
    // not clear the text first.
    self = self.c_str() + 2;
    EXPECT_EQ(Str(self), "llo");
    CTextString shared2("hello");
    CTextString keep = shared2;
    // Here the buffer is shared, so the text goes into a new one, and keep still holds the old
    // one.
    shared2 = shared2.c_str() + 1;
    EXPECT_EQ(Str(shared2), "ello");
    EXPECT_EQ(Str(keep), "hello");
}

TEST(TextString, BuffersComeFromTheSmallestCapacityClass) {
    struct Case {
        int length;
        int capacity;
    };
    // Capacities double from 4 to 512, then comes 768; longer texts get exactly their length. So 5
    // characters take the class of 8, while 769 get 769.
    const Case cases[] = {{1, 4},     {4, 4},     {5, 8},     {8, 8},     {9, 16},    {17, 32}, {33, 64},
                          {65, 128},  {129, 256}, {257, 512}, {512, 512}, {513, 768}, {768, 768},
                          {769, 769}, {5000, 5000}};
    for (const Case& c : cases) {
        CTextString s('x', c.length);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.length;
        EXPECT_EQ(s.GetLength(), c.length);
        EXPECT_EQ(s.c_str()[c.length], '\0');
    }
}

TEST(TextString, AppendingGrowsOnlyPastTheCapacity) {
    CTextString s("abc");
    const char* buffer = s.c_str();
    s += 'd';  // fills the 4 class in place
    EXPECT_EQ(s.c_str(), buffer);
    EXPECT_EQ(s.GetCapacity(), 4);
    s += 'e';  // moves the text into the 8 class
    EXPECT_EQ(s.GetCapacity(), 8);
    EXPECT_EQ(Str(s), "abcde");

    // A null text and a count of 0 add nothing, whatever the other argument says.
    s.AppendText(nullptr);
    s.AppendBuffer(0, "zzz");
    EXPECT_EQ(Str(s), "abcde");

    // Ten characters no longer fit the capacity of 8, so the buffer moves while it is also the
    // source; the old one must live until the copy is done.
    s += s;
    EXPECT_EQ(Str(s), "abcdeabcde");
    // The source is the last two characters, "de", and it ends where the new text begins. Its
    // length has to be known before its terminator is overwritten.
    s.AppendText(s.c_str() + 8);
    EXPECT_EQ(Str(s), "abcdeabcdede");

    CTextString shared("xy");
    CTextString copy = shared;
    copy += "z";
    EXPECT_EQ(Str(shared), "xy");
    EXPECT_EQ(Str(copy), "xyz");
}

TEST(TextString, ConcatenationMakesNewStrings) {
    CTextString a("ab");
    CTextString b("cd");
    EXPECT_EQ(Str(a + b), "abcd");
    EXPECT_EQ(Str(a + "x"), "abx");
    EXPECT_EQ(Str("x" + a), "xab");
    EXPECT_EQ(Str(a + 'y'), "aby");
    EXPECT_EQ(Str('y' + a), "yab");
    // A null text counts as empty on either side of the plus.
    EXPECT_EQ(Str(a + static_cast<const char*>(nullptr)), "ab");
    EXPECT_EQ(Str(static_cast<const char*>(nullptr) + a), "ab");
    EXPECT_EQ(Str(a), "ab");
    CTextString sum = a + "";
    // Adding nothing still builds a new string, whereas a copy of a would have shared its buffer.
    EXPECT_NE(sum.c_str(), a.c_str());
    EXPECT_EQ(sum.GetRefCount(), 1);
}

TEST(TextString, ConstructionForms) {
    EXPECT_EQ(Str(CTextString::ConstructRepeated('-', 3)), "---");
    EXPECT_EQ(CTextString::ConstructRepeated('-', 0).GetRefCount(), -1);
    // A negative count is treated like 0.
    EXPECT_EQ(CTextString::ConstructRepeated('-', -2).GetRefCount(), -1);
    const char bytes[] = {'a', 'b', 'c'};  // not terminated
    // The count alone limits the read, since the source has no terminator; the string adds its
    // own.
    CTextString fromBuffer = CTextString::ConstructFromBuffer(bytes, 2);
    EXPECT_EQ(Str(fromBuffer), "ab");
    EXPECT_EQ(fromBuffer.c_str()[2], '\0');
    EXPECT_EQ(CTextString::ConstructFromBuffer(bytes, 0).GetRefCount(), -1);

    CTextString moved(std::move(fromBuffer));
    EXPECT_EQ(Str(moved), "ab");
    // The source of the move is left on the common empty buffer, so it can still be used and
    // destroyed.
    EXPECT_EQ(fromBuffer.GetRefCount(), -1);
}

TEST(TextString, ResourceIdsLoadNothingOnThisPlatform) {
    // The pointer value is itself the number 101, so the constructor must recognize it by its size
    // and never read through it.
    CTextString fromId(reinterpret_cast<const char*>(static_cast<uintptr_t>(101)));
    EXPECT_TRUE(fromId.IsEmpty());
    CTextString s("text");
    // A failed load also clears the old text; it does not leave it in place.
    EXPECT_FALSE(s.LoadResourceText(65535));
    EXPECT_TRUE(s.IsEmpty());
}

TEST(TextString, DirectWritingThroughTheBuffer) {
    CTextString s("ab");
    CTextString copy = s;
    // Asking for 10 characters detaches s from copy and moves it to the class of 16, but text and
    // length stay as they were.
    char* p = s.GetBuffer(10);
    EXPECT_EQ(s.GetCapacity(), 16);
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_STREQ(p, "ab");
    std::strcpy(p, "abcdefghij");
    // Writing through the pointer does not change the stored length. Without an argument,
    // CommitBuffer measures up to the terminator, so one must have been written.
    EXPECT_EQ(s.CommitBuffer(), 10);
    EXPECT_EQ(Str(s), "abcdefghij");
    EXPECT_EQ(Str(copy), "ab");

    // A given length is used as it is and cuts the text there.
    EXPECT_EQ(s.CommitBuffer(3), 3);
    EXPECT_EQ(Str(s), "abc");
    EXPECT_EQ(s.GetBuffer(2), s.c_str());  // large enough and unshared: as it is

    // Unlike GetBuffer, this sets the length at once and puts the terminator behind it.
    p = s.ResizeBuffer(5);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(p[5], '\0');

    CTextString empty;
    empty.ResizeBuffer(0);
    EXPECT_EQ(empty.GetRefCount(), -1);
    EXPECT_EQ(empty.CommitBuffer(), 0);
}

TEST(TextString, EmptyReleasesOnlyANonEmptyText) {
    CTextString s("abc");
    s.Empty();
    EXPECT_EQ(s.GetRefCount(), -1);
    CTextString kept("abc");
    // The length is already 0, so Empty has nothing to release and the unshared buffer stays; a
    // text of length 3 gives its buffer up.
    kept = CTextString();  // unshared buffer of length 0
    const char* buffer = kept.c_str();
    kept.Empty();
    EXPECT_EQ(kept.c_str(), buffer);
}

enum class ESub { Left, Right, Mid, MidFrom };

TEST(TextString, SubstringsClampTheirArguments) {
    struct Case {
        // Left, Right and MidFrom use only first; count matters for Mid alone.
        ESub op;
        int first;
        int count;
        const char* expected;
    };
    // A negative start becomes 0 without shortening the count, so Mid(-1, 2) gives "ab". A count
    // past the end is cut: Mid(2, 100) leaves 4 characters.
    const Case cases[] = {
        {ESub::Left, 0, 0, ""},         {ESub::Left, 3, 0, "abc"},      {ESub::Left, -2, 0, ""},
        {ESub::Left, 10, 0, "abcdef"},  {ESub::Right, -5, 0, ""},       {ESub::Right, 2, 0, "ef"},
        {ESub::Right, 6, 0, "abcdef"},  {ESub::Mid, 9, 2, ""},          {ESub::Mid, 6, 2, ""},
        {ESub::Mid, -1, 2, "ab"},       {ESub::Mid, 2, 100, "cdef"},    {ESub::Mid, 1, -1, ""},
        {ESub::Mid, 0, 6, "abcdef"},    {ESub::Mid, 1, 3, "bcd"},       {ESub::MidFrom, 2, 0, "cdef"},
        {ESub::MidFrom, 7, 0, ""},      {ESub::MidFrom, -3, 0, "abcdef"},
    };
    const CTextString text("abcdef");
    for (const Case& c : cases) {
        CTextString result;
        switch (c.op) {
        case ESub::Left: result = text.Left(c.first); break;
        case ESub::Right: result = text.Right(c.first); break;
        case ESub::Mid: result = text.Mid(c.first, c.count); break;
        case ESub::MidFrom: result = text.MidFrom(c.first); break;
        }
        EXPECT_EQ(Str(result), c.expected) << static_cast<int>(c.op) << " " << c.first << " " << c.count;
        // An empty result must be the common empty buffer, not a new one of length 0.
        if (*c.expected == '\0') EXPECT_EQ(result.GetRefCount(), -1);
    }
}

TEST(TextString, ASubstringThatIsTheWholeTextSharesTheBuffer) {
    CTextString text("abcdef");
    EXPECT_EQ(text.Mid(0, 6).c_str(), text.c_str());
    EXPECT_EQ(text.Left(6).c_str(), text.c_str());
    // 99 is cut to the length of 6, which makes it the whole text and thus a shared buffer.
    EXPECT_EQ(text.Right(99).c_str(), text.c_str());
    EXPECT_NE(text.Mid(0, 5).c_str(), text.c_str());
    // The span ends before the first character that is in the set; LeadingSpanIn ends before the
    // first that is not.
    EXPECT_EQ(Str(CTextString("key=value").LeadingSpanNotIn("=:")), "key");
    EXPECT_EQ(Str(CTextString("  \tx").LeadingSpanIn(" \t")), "  \t");
    EXPECT_EQ(CTextString("xyz").LeadingSpanIn("xyz").c_str()[0], 'x');
}

TEST(TextString, SearchResults) {
    const CTextString text("abcabc");
    const CTextString empty;
    struct Case {
        int found;
        int expected;
    };
    // The terminator is never found as a character. A start equal to the length of 6 finds no
    // character but does find the empty text; a start of 7 finds neither. A negative start counts
    // as 0.
    const Case cases[] = {
        {empty.FindChar('a'), -1},          {empty.FindChar('\0'), -1},
        {text.FindChar('c'), 2},            {text.FindChar('z'), -1},
        {text.FindChar('\0'), -1},          {text.FindCharFrom('c', 3), 5},
        {text.FindCharFrom('c', 6), -1},    {text.FindCharFrom('a', -3), 0},
        {text.FindLastChar('b'), 4},        {text.FindLastChar('z'), -1},
        {text.FindAnyOf("xc b"), 1},        {text.FindAnyOf("xyz"), -1},
        {text.FindText("ca"), 2},           {text.FindText("cb"), -1},
        {text.FindText(""), 0},             {text.FindTextFrom("b", 2), 4},
        {text.FindTextFrom("c", 6), -1},    {text.FindTextFrom("", 6), 6},
        {text.FindTextFrom("", 7), -1},     {text.FindTextFrom("abc", 1), 3},
    };
    int index = 0;
    for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << "case " << index++;
}

TEST(TextString, DeleteCutsToTheText) {
    struct Case {
        int index;
        int count;
        const char* expected;
    };
    // An index of -1 counts as 0, and a count past the end is cut to the rest. An index at the
    // end, or a count of 0 or less, changes nothing.
    const Case cases[] = {
        {2, 100, "ab"}, {-1, 1, "bcdef"}, {6, 1, "abcdef"}, {0, 0, "abcdef"},
        {1, -4, "abcdef"}, {1, 2, "adef"}, {0, 6, ""},
    };
    for (const Case& c : cases) {
        CTextString text("abcdef");
        CTextString copy = text;
        // Delete returns the new length; the copy made just before shows that it detaches first.
        int length = text.Delete(c.index, c.count);
        EXPECT_EQ(Str(text), c.expected) << c.index << " " << c.count;
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)));
        EXPECT_EQ(Str(copy), "abcdef");
    }
    CTextString keep("abcdefghij");
    keep.Delete(0, 8);
    EXPECT_EQ(keep.GetCapacity(), 16);  // shortened in place
}

TEST(TextString, ReplaceTextReplacesEveryOccurrence) {
    struct Case {
        const char* text;
        const char* oldText;
        const char* newText;
        const char* expected;
        int count;
    };
    // The search goes on behind each match and does not look at inserted text, so "aaaa" has two
    // matches of "aa" and the replacement "abab" cannot match again. An empty or null old text
    // finds nothing, and a null new text deletes.
    const Case cases[] = {
        {"a.b.c", ".", "::", "a::b::c", 2},
        {"aaa", "a", "", "", 3},
        {"xaxbx", "x", nullptr, "ab", 3},
        {"abc", "", "x", "abc", 0},
        {"abc", nullptr, "x", "abc", 0},
        {"aaaa", "aa", "a", "aa", 2},
        {"abab", "ab", "abab", "abababab", 2},
        {"abc", "z", "y", "abc", 0},
        {"path/to/file", "/", "\\", "path\\to\\file", 2},
    };
    for (const Case& c : cases) {
        CTextString text(c.text);
        EXPECT_EQ(text.ReplaceText(c.oldText, c.newText), c.count) << c.text;
        EXPECT_EQ(Str(text), c.expected) << c.text;
    }
}

TEST(TextString, ReplaceTextKeepsTheBufferWhenItCan) {
    CTextString untouched("abc");
    CTextString copy = untouched;
    EXPECT_EQ(untouched.ReplaceText("z", "y"), 0);
    EXPECT_EQ(untouched.GetRefCount(), 2);  // nothing found: still shared

    CTextString grow("ab");
    const char* buffer = grow.c_str();
    grow.ReplaceText("a", "xy");  // 3 characters still fit the 4 class
    EXPECT_EQ(grow.c_str(), buffer);
    EXPECT_EQ(Str(grow), "xyb");
    // The result has 1 + 16 + 1 = 18 characters, too many for the class of 4, so this time the
    // text moves.
    grow.ReplaceText("y", "long replacement");
    EXPECT_EQ(Str(grow), "xlong replacementb");

    CTextString shared("a-b");
    CTextString other = shared;
    shared.ReplaceText("-", "+");
    EXPECT_EQ(Str(shared), "a+b");
    EXPECT_EQ(Str(other), "a-b");

    // The replacement may be the string itself.
    CTextString self("ab");
    // The replacement lies in the buffer being changed: "ab" takes the place of "a", and the old
    // "b" follows. Its characters must be read before they are overwritten.
    self.ReplaceText("a", self);
    EXPECT_EQ(Str(self), "abb");
}

TEST(TextString, ReplaceCharCountsAndSkipsEqualCharacters) {
    CTextString text("a/b/c");
    EXPECT_EQ(text.ReplaceChar('/', '\\'), 2);
    EXPECT_EQ(Str(text), "a\\b\\c");
    CTextString copy = text;
    // Replacing a character by itself would change nothing, so it counts 0 and must not detach the
    // shared buffer.
    EXPECT_EQ(text.ReplaceChar('a', 'a'), 0);
    EXPECT_EQ(text.GetRefCount(), 2);
}

TEST(TextString, TrimsKeepTheBuffer) {
    CTextString text(" \t\n\v\f\rabc d \r\n");
    CTextString copy = text;
    // The six characters in front and the three behind are white space; the space inside the text
    // stays.
    text.TrimLeft();
    text.TrimRight();
    EXPECT_EQ(Str(text), "abc d");
    EXPECT_EQ(copy.GetLength(), 14);

    CTextString path("dir/sub//");
    const char* buffer = path.c_str();
    path.TrimRightChar('/');
    EXPECT_EQ(Str(path), "dir/sub");
    EXPECT_EQ(path.c_str(), buffer);

    CTextString mixed("dir\\/\\");
    // The argument is a set, so any mix of the two characters is removed until another one ends
    // the run.
    mixed.TrimRightChars("/\\");
    EXPECT_EQ(Str(mixed), "dir");
    CTextString all("   ");
    all.TrimRight();
    EXPECT_EQ(all.GetLength(), 0);
    CTextString none("abc");
    none.TrimRightChars(nullptr);
    EXPECT_EQ(Str(none), "abc");
}

TEST(TextString, CaseChangesTouchAsciiLettersOnly) {
    CTextString text("AbC-\xC3\x89\xC3\xA9z");
    CTextString copy = text;
    // The bytes above 127 belong to UTF-8 sequences and pass unchanged; changing them one by one
    // would damage the characters.
    text.MakeLower();
    EXPECT_EQ(Str(text), "abc-\xC3\x89\xC3\xA9z");
    text.MakeUpper();
    EXPECT_EQ(Str(text), "ABC-\xC3\x89\xC3\xA9Z");
    EXPECT_EQ(Str(copy), "AbC-\xC3\x89\xC3\xA9z");

    CTextString utf8("name 1!");
    CTextString utf8Copy = utf8;
    utf8.MakeUpperUtf8();
    EXPECT_EQ(Str(utf8), "NAME 1!");
    EXPECT_EQ(Str(utf8Copy), "name 1!");
    CTextString empty;
    // With an empty text, the common buffer must not be written to or replaced.
    empty.MakeUpperUtf8();
    EXPECT_EQ(empty.GetRefCount(), -1);
}

TEST(TextString, ComparisonAndAccess) {
    CTextString a("abc");
    CTextString b("abc");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "abc");
    EXPECT_TRUE("abc" == a);
    EXPECT_TRUE(a != "abd");
    EXPECT_TRUE(a != CTextString("ABC"));
    EXPECT_TRUE(CTextString() == static_cast<const char*>(nullptr));
    // Strings compare by their length, C texts up to their terminator.
    EXPECT_FALSE(CTextString("a\0b", 3) == CTextString("a\0c", 3));
    // The string has three characters, but a comparison with a C text stops at the first zero, so
    // only "a" counts.
    EXPECT_TRUE(CTextString("a\0b", 3) == "a");
    EXPECT_EQ(a[1], 'b');
    // An int and a size_t index both have to compile beside the implicit conversion to const char*
    // that the strlen call uses.
    EXPECT_EQ(a[size_t{2}], 'c');
    EXPECT_EQ(a.GetAt(0), 'a');
    EXPECT_EQ(std::strlen(a), 3u);
}

}  // namespace
