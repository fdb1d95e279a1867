#include "frontends/text/scaled_event_loop.h"

#include <cstdlib>

namespace zq::text {

CScaledEventLoop::CScaledEventLoop(uint32_t scale) : m_scale(scale ? scale : 1), m_origin(m_loop.NowMs()) {}

uint32_t CScaledEventLoop::NowMs() const {
    // Wraps like the platform's tick count, as the real clock does.
    return m_origin + (m_loop.NowMs() - m_origin) * m_scale;
}

void CScaledEventLoop::SetTimer(const void* owner, int id, uint32_t periodMs, TimerFn onExpiry) {
    const uint32_t scaled = periodMs / m_scale;
    m_loop.SetTimer(owner, id, scaled ? scaled : 1, std::move(onExpiry));
    if (m_watcher && owner == m_watchedOwner) m_watcher(id, periodMs);
}

void CScaledEventLoop::KillTimer(const void* owner, int id) {
    // The watcher sees the kill first, while the owner still says what is being stopped.
    if (m_watcher && owner == m_watchedOwner) m_watcher(id, std::nullopt);
    m_loop.KillTimer(owner, id);
}

int CScaledEventLoop::Run() {
    while (!m_quitting) m_loop.RunOnce(-1);
    return m_exitCode;
}

void CScaledEventLoop::Quit(int code) {
    m_exitCode = code;
    m_quitting = true;
    m_loop.Quit(code);  // wakes a round that waits
}

void CScaledEventLoop::WatchTimers(const void* owner, TimerWatcher watcher) {
    m_watchedOwner = owner;
    m_watcher = std::move(watcher);
}

uint32_t CScaledEventLoop::ScaleFromEnvironment() {
    const char* text = std::getenv("ZQ_TIME_SCALE");
    if (!text || !*text) return 1;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (*end != '\0' || value == 0 || value > 1000000) return 1;
    return uint32_t(value);
}

}  // namespace zq::text
