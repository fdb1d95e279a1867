/*
 * Answers endpoint probes over UDP. Open binds the socket and registers it with the event loop,
 * whose callback runs ReadAll; that reads the waiting datagrams and returns to each accepted
 * sender the address and port recvfrom saw. The loop is held by reference and must outlive the
 * object.
 */
#include "server/rendezvous.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "protocol/messages.h"
#include "server/bound_socket.h"

namespace zq::server {

namespace {
// Bounds one callback, counting ignored datagrams too, so a flood cannot keep the loop from its
// other work.
constexpr int kMaxProbesPerEvent = 1024;
}

CRendezvous::~CRendezvous() {
    if (m_fd >= 0) {
        // Unwatched before the close, so no callback for this object stays behind on a descriptor
        // number the system may reuse.
        m_loop.UnwatchFd(m_fd);
        ::close(m_fd);
    }
}

bool CRendezvous::Open(const std::string& host, uint16_t port, std::string& error) {
    m_fd = OpenBoundSocket(SOCK_DGRAM, host, port, nullptr, m_port, error);
    if (m_fd < 0) return false;
    m_loop.WatchFd(m_fd, true, false, [this](bool, bool) { ReadAll(); });
    return true;
}

void CRendezvous::ReadAll() {
    uint8_t buffer[1024];
    for (int i = 0; i < kMaxProbesPerEvent; ++i) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(m_fd, buffer, sizeof buffer, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        std::unique_ptr<CPackage> frame = CPackage::FromBytes(buffer, size_t(n));
        if (!frame || frame->Code() != msgcode::kEndpointProbe) continue;
        // Charged after the frame check, so datagrams that are not probes use up none of their
        // source's allowance.
        if (!m_limit.Allow(from.sin_addr.s_addr, m_loop.NowMs())) continue;
        try {
            const EndpointProbeFromClient probe = EndpointProbeFromClient::Decode(*frame);
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
            std::unique_ptr<CPackage> answer =
                EndpointProbeFromRendezvous{probe.m_friendId, text, ntohs(from.sin_port)}.Encode();
            const uint8_t* bytes = answer->Finish();
            ::sendto(m_fd, bytes, answer->Length(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), sizeof from);
        } catch (const PackageError&) {
        }
    }
}

}  // namespace zq::server
