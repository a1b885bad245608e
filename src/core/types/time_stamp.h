#pragma once

#include <cstdint>

// A calendar time: seconds since 1 January 1970 UTC; 0 stands for no time.
class CTimeStamp {
public:
    CTimeStamp() = default;
    explicit CTimeStamp(int64_t time) : m_time(time) {}
    // From a local calendar time (month 1-12) by the C library's local-time conversion; daylight
    // saving 1, 0, or -1 to let the library decide. A year before 1900, or a time the library
    // cannot convert, gives 0.
    CTimeStamp(int year, int month, int day, int hour, int minute, int second, int daylight);

    // From a system file time (100-ns ticks since 1601 UTC), through the local calendar time it
    // shows; 0 when it has none.
    static CTimeStamp ConstructFromFileTime(uint64_t fileTime, int daylight);

    int64_t GetTime() const { return m_time; }
    bool operator==(const CTimeStamp&) const = default;

private:
    int64_t m_time = 0;
};
