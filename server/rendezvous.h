#pragma once
// The rendezvous server: one EndpointProbe datagram in, one out, carrying the public address and port the
// probe came from. Its only state is the per-source rate limit of the answers.

#include <cstdint>
#include <string>

#include "core/ports/event_loop.h"
#include "server/probe_rate_limit.h"

namespace zq::server {

class CRendezvous {
public:
    explicit CRendezvous(IEventLoop& loop) : m_loop(loop) {}
    ~CRendezvous();

    bool Open(const std::string& host, uint16_t port, std::string& error);
    uint16_t Port() const { return m_port; }

private:
    void ReadAll();

    IEventLoop& m_loop;
    int m_fd = -1;
    uint16_t m_port = 0;
    CProbeRateLimit m_limit;
};

}  // namespace zq::server
