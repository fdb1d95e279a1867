#pragma once
#include "ui/shell/wall_clock.h"

namespace zq {

// The system's clock and time zone. UI thread only (the C library's local-time conversion is shared).
class CSystemWallClock : public IWallClock {
public:
    int64_t NowSeconds() const override;
    CalendarDate LocalDate(int64_t secondsSince1970) const override;
};

}  // namespace zq
