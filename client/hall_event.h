#pragma once
#include <cstdint>
#include <vector>

namespace zq {

// WM_HALL_EVENT: what the hall link's callbacks copied on their own thread and posted.
struct HallEvent {
    enum class Kind { kOpen, kData, kClose };
    Kind m_kind = Kind::kData;
    std::vector<uint8_t> m_data;  // one whole frame for kData
};

}  // namespace zq
