#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

namespace zq {

// Periodic timers keyed by (owner, id), shared by the poll loop and the manual test loop.
// Due times are 64-bit so that a long run never wraps.
class CTimerTable {
public:
    using Key = std::pair<const void*, int>;

    void Set(const void* owner, int id, uint32_t periodMs, uint64_t now, std::function<void()> fn) {
        const uint32_t period = periodMs == 0 ? 1 : periodMs;
        m_timers[{owner, id}] = Timer{period, now + period, std::move(fn)};
    }
    void Kill(const void* owner, int id) { m_timers.erase({owner, id}); }
    bool Has(const void* owner, int id) const { return m_timers.count({owner, id}) != 0; }
    bool Empty() const { return m_timers.empty(); }

    // Earliest due time, or UINT64_MAX.
    uint64_t NextDue() const {
        uint64_t best = UINT64_MAX;
        for (const auto& [key, t] : m_timers) best = t.due < best ? t.due : best;
        return best;
    }

    // Fires the earliest timer due at or before `now`; false when none is due. A timer that is
    // killed or re-armed by its own callback is left as the callback made it.
    bool FireOne(uint64_t now) {
        auto best = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->second.due <= now && (best == m_timers.end() || it->second.due < best->second.due)) best = it;
        if (best == m_timers.end()) return false;
        Timer& t = best->second;
        t.due += t.period;
        if (t.due <= now) t.due = now + t.period;  // a late loop skips missed periods, as the platform does
        std::function<void()> fn = t.fn;  // the callback may kill or replace its own timer
        fn();
        return true;
    }

private:
    struct Timer {
        uint32_t period;
        uint64_t due;
        std::function<void()> fn;
    };
    std::map<Key, Timer> m_timers;
};

}  // namespace zq
