/*
 * Turns calendar fields and file times into seconds since 1970 by way of the C library's
 * local-time routines. The file-time path breaks its ticks down into local fields and hands them
 * to the field constructor, and an early return on either path leaves the time at 0.
 */
#include "core/types/time_stamp.h"

#include <ctime>

CTimeStamp::CTimeStamp(int year, int month, int day, int hour, int minute, int second, int daylight) {
    if (year < 1900) return;
    std::tm calendar{};
    calendar.tm_year = year - 1900;
    calendar.tm_mon = month - 1;
    calendar.tm_mday = day;
    calendar.tm_hour = hour;
    calendar.tm_min = minute;
    calendar.tm_sec = second;
    calendar.tm_isdst = daylight;
    // mktime answers -1 both for failure and for the last second of 1969; only a failure leaves
    // the week day alone.
    calendar.tm_wday = -1;
    const std::time_t time = std::mktime(&calendar);
    if (time == static_cast<std::time_t>(-1) && calendar.tm_wday == -1) return;
    m_time = static_cast<int64_t>(time);
}

CTimeStamp CTimeStamp::ConstructFromFileTime(uint64_t fileTime, int daylight) {
    constexpr int64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    // A count with the top bit set would turn negative in the signed cast below.
    if (fileTime >= (uint64_t{1} << 63)) return CTimeStamp();
    // Whole seconds only: 116'444'736'000'000'000 ticks divide to 11'644'473'600, and the offset
    // brings that to 0.
    const std::time_t utc =
        static_cast<std::time_t>(static_cast<int64_t>(fileTime) / kTicksPerSecond - kSecondsFrom1601To1970);
    std::tm local{};
    if (localtime_r(&utc, &local) == nullptr) return CTimeStamp();
    return CTimeStamp(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec, daylight);
}
