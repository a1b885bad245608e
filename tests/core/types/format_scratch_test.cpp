/*
 * Checks a formatter that writes each result into one shared ring and returns a pointer to it
 * there. Results lie one behind the other, each with its terminator, and a null format only
 * reports where the next one would go. The position outlives a test, so each test first calls
 * RingStart and then counts offsets from the pointer it returns.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/types/format_scratch.h"

namespace {

constexpr int kRing = 32767;

// Puts the ring's current position at its start and returns the start.
const char* RingStart() {
    std::string fill(kRing - 1, 'f');  // fills the whole ring
    // 32766 characters and the terminator need all 32767 bytes, which fit only from the start,
    // wherever the position was before.
    const char* start = FormatToScratch("%s", fill.c_str());
    EXPECT_NE(start, nullptr);
    EXPECT_EQ(FormatToScratch(nullptr), start);
    return start;
}

TEST(FormatToScratch, TextsFollowEachOtherAndStayValid) {
    const char* start = RingStart();
    const char* first = FormatToScratch("%s-%d", "path", 1);
    const char* second = FormatToScratch("%s-%d", "path", 22);
    EXPECT_EQ(first, start);
    EXPECT_EQ(second, first + std::strlen(first) + 1);
    EXPECT_STREQ(first, "path-1");
    EXPECT_STREQ(second, "path-22");
    EXPECT_EQ(FormatToScratch(nullptr), second + 8);
}

TEST(FormatToScratch, ATextThatDoesNotFitTheRestRestartsAtTheStart) {
    const char* start = RingStart();
    EXPECT_EQ(FormatToScratch("abc"), start);
    // "abc" took 4 bytes and this text takes 32761, so the position is 32765 and "xyz" with its
    // terminator no longer fits.
    std::string longText(kRing - 4 - 3, 'x');  // leaves 2 bytes behind it
    const char* middle = FormatToScratch("%s", longText.c_str());
    EXPECT_EQ(middle, start + 4);
    EXPECT_EQ(FormatToScratch(nullptr), start + kRing - 2);
    const char* wrapped = FormatToScratch("%s", "xyz");
    EXPECT_EQ(wrapped, start);
    EXPECT_STREQ(wrapped, "xyz");
    // A text that takes exactly the rest of the ring still goes there.
    const char* tail = FormatToScratch("%s", std::string(kRing - 4 - 1, 'y').c_str());
    EXPECT_EQ(tail, start + 4);
    EXPECT_EQ(FormatToScratch(nullptr), start);
}

TEST(FormatToScratch, ATextTooLongForTheWholeRingGivesNull) {
    const char* start = RingStart();
    const char* before = FormatToScratch("keep");
    std::string tooLong(kRing, 'x');
    EXPECT_EQ(FormatToScratch("%s", tooLong.c_str()), nullptr);
    // The refused text left the position alone: "keep" and its terminator make 5.
    EXPECT_EQ(FormatToScratch(nullptr), start + 5);
    EXPECT_STREQ(before, "keep");
}

}  // namespace
