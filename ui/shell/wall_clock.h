#pragma once
#include <cstdint>

namespace zq {

struct CalendarDate {
    int m_year = 0;
    int m_month = 0;  // 1..12
    int m_day = 0;    // 1..31
    bool operator==(const CalendarDate&) const = default;
};

// Calendar time for what the windows show (the membership's expiry); tests hand in a fixed one.
class IWallClock {
public:
    virtual ~IWallClock() = default;
    virtual int64_t NowSeconds() const = 0;  // seconds since 1970
    virtual CalendarDate LocalDate(int64_t secondsSince1970) const = 0;
};

}  // namespace zq
