/*
 * Checks how CTimeStamp turns calendar fields and Windows file times into Unix seconds, and which
 * out-of-range inputs come back as 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/types/time_stamp.h"

namespace {

class TimeStampTest : public testing::Test {
protected:
    void SetUp() override {
        // The tests expect absolute seconds, so the zone is fixed again before each one; tzset()
        // makes the C library take up the changed TZ.
        setenv("TZ", "UTC", 1);
        tzset();
    }
};

constexpr uint64_t FileTimeOf(int64_t seconds) {
    // File times count 100 ns steps from 1601. The sum is signed because seconds may be negative:
    // -2208988801 becomes 9435484799 before the scaling.
    return static_cast<uint64_t>(seconds + 11644473600LL) * 10000000ull;
}

}  // namespace

TEST_F(TimeStampTest, CalendarTimes) {
    EXPECT_EQ(CTimeStamp().GetTime(), 0);
    EXPECT_EQ(CTimeStamp(1970, 1, 1, 0, 0, 0, 0).GetTime(), 0);
    EXPECT_EQ(CTimeStamp(2000, 1, 1, 0, 0, 0, -1).GetTime(), 946684800);
    EXPECT_EQ(CTimeStamp(2038, 1, 19, 3, 14, 8, -1).GetTime(), 2147483648LL);  // past 32 bits
    EXPECT_EQ(CTimeStamp(1969, 12, 31, 23, 59, 59, 0).GetTime(), -1);
    EXPECT_EQ(CTimeStamp(1900, 1, 1, 0, 0, 0, 0).GetTime(), -2208988800LL);
    // One second before the row above, yet 0 and not -2208988801.
    EXPECT_EQ(CTimeStamp(1899, 12, 31, 23, 59, 59, -1).GetTime(), 0);
    EXPECT_EQ(CTimeStamp(2000, 13, 1, 0, 0, 0, -1).GetTime(), 978307200);  // the library normalises
}

TEST_F(TimeStampTest, FromFileTimes) {
    EXPECT_EQ(CTimeStamp::ConstructFromFileTime(FileTimeOf(946684800), -1).GetTime(), 946684800);
    EXPECT_EQ(CTimeStamp::ConstructFromFileTime(FileTimeOf(946684800) + 9999999, -1).GetTime(), 946684800);
    EXPECT_EQ(CTimeStamp::ConstructFromFileTime(0, -1).GetTime(), 0);  // 1601
    EXPECT_EQ(CTimeStamp::ConstructFromFileTime(FileTimeOf(-2208988801LL), -1).GetTime(), 0);  // 1899
    EXPECT_EQ(CTimeStamp::ConstructFromFileTime(uint64_t{1} << 63, -1).GetTime(), 0);

    // Midnight UTC on 1 January 2000 is 01:00 here, on 1 July 02:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    // Local calendar time and back: the same moment, in winter and in summer.
    EXPECT_EQ(CTimeStamp::ConstructFromFileTime(FileTimeOf(946684800), -1).GetTime(), 946684800);
    EXPECT_EQ(CTimeStamp::ConstructFromFileTime(FileTimeOf(962409600), -1).GetTime(), 962409600);
}
