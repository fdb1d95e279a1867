/*
 * Reads the C library's clock and turns seconds since 1970 into a local date, counting years from
 * 0 and months from 1; a failed conversion gives an all-zero date.
 */
#include "ui/shell/system_wall_clock.h"

#include <ctime>

namespace zq {

int64_t CSystemWallClock::NowSeconds() const { return static_cast<int64_t>(std::time(nullptr)); }

CalendarDate CSystemWallClock::LocalDate(int64_t secondsSince1970) const {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    const std::tm* local = std::localtime(&t);
    if (!local) return {};
    return {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday};
}

}  // namespace zq
