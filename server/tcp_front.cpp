/*
 * Accepts TCP connections and owns the resulting links, keeping those without a login in a
 * stranger book. Listen starts the accept watch and the stranger timer; AcceptAll then builds a
 * link per connection, whose frames come back through OnFrame and whose end comes back through
 * OnClosed. A link leaves the stranger book when a frame gives it a user id or when it closes,
 * whichever is first. The code relies on running on the event loop, as closed links stay in
 * m_links until a posted call erases them.
 */
#include "server/tcp_front.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "protocol/messages.h"
#include "server/bound_socket.h"

namespace zq::server {

namespace {
// Retry of accept after the process ran out of descriptors.
constexpr int kAcceptPauseTimer = 1;
constexpr uint32_t kAcceptPauseMs = 100;
constexpr int kAcceptsPerEvent = 256;
constexpr int kStrangerTimer = 2;
constexpr uint32_t kStrangerTimerMs = 500;
}  // namespace

CTcpFront::CTcpFront(IEventLoop& loop, CFriendServer& server, CServerCounters& counters)
    : m_loop(loop), m_server(server), m_counters(counters) {}

// Clearing m_links runs the link destructors, which close their descriptors without calling
// OnClosed, so the friend server hears nothing here. CloseAll is the way to end links with that
// notice.
CTcpFront::~CTcpFront() {
    m_loop.KillTimer(this, kAcceptPauseTimer);
    m_loop.KillTimer(this, kStrangerTimer);
    m_links.clear();
    if (m_listenFd >= 0) {
        m_loop.UnwatchFd(m_listenFd);
        ::close(m_listenFd);
    }
}

bool CTcpFront::Listen(const std::string& host, uint16_t port, std::string& error) {
    const int one = 1;
    m_listenFd = OpenBoundSocket(
        SOCK_STREAM, host, port, [&](int fd) { ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one); }, m_port,
        error);
    if (m_listenFd < 0) return false;
    if (::listen(m_listenFd, 4096) != 0) {
        // The text is built before close, which may overwrite errno.
        error = "listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(m_listenFd);
        // Back to -1 so that the destructor does not close the descriptor a second time.
        m_listenFd = -1;
        return false;
    }
    m_loop.WatchFd(m_listenFd, true, false, [this](bool, bool) { AcceptAll(); });
    m_loop.SetTimer(this, kStrangerTimer, kStrangerTimerMs, [this] { OnStrangerTimer(); });
    return true;
}

void CTcpFront::AcceptAll() {
    for (int i = 0; i < kAcceptsPerEvent; ++i) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // Both errors concern one call or one connection that gave up early, so the next one
            // is tried; it still uses up a turn of the loop.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: stop listening for a moment instead of spinning on the ready socket.
                m_loop.UnwatchFd(m_listenFd);
                // The callback kills its own timer first, so one shortage gives one pause, and
                // then watches the socket again.
                m_loop.SetTimer(this, kAcceptPauseTimer, kAcceptPauseMs, [this] {
                    m_loop.KillTimer(this, kAcceptPauseTimer);
                    m_loop.WatchFd(m_listenFd, true, false, [this](bool, bool) { AcceptAll(); });
                });
            }
            return;
        }
        if (!m_strangers.AdmitsFrom(peer.sin_addr.s_addr)) {
            ++m_counters.m_strangersRefused;
            ::close(fd);
            continue;
        }
        // Close runs OnClosed before it returns, which takes the link out of the book, so Count is
        // read afresh each round. With no live stranger left to evict, the new connection is taken
        // all the same.
        while (m_strangers.Count() >= kMaxStrangers) {
            const CStrangerBook::Entry* oldest =
                m_strangers.Oldest([this](const CStrangerBook::Entry& e) { return LiveStranger(e) != nullptr; });
            if (!oldest) break;
            ++m_counters.m_strangersEvicted;
            LiveStranger(*oldest)->Close();
        }
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        auto link = std::make_unique<CTcpLink>(
            m_loop, fd, text, ntohs(peer.sin_port), [this](CTcpLink& l, CPackage& f) { OnFrame(l, f); },
            [this](CTcpLink& l) { OnClosed(l); });
        CTcpLink* raw = link.get();
        raw->m_sourceAddress = peer.sin_addr.s_addr;
        raw->m_strangerSerial =
            m_strangers.Add(uint64_t(reinterpret_cast<uintptr_t>(raw)), peer.sin_addr.s_addr, m_loop.NowMs());
        m_links.emplace(raw, std::move(link));
        ++m_counters.m_tcpLinks;
        m_counters.m_tcpStrangers = int64_t(m_strangers.Count());
    }
}

void CTcpFront::OnFrame(CTcpLink& link, CPackage& frame) {
    const bool login = frame.Code() == msgcode::kLoginRequest;
    m_server.OnFrame(link, frame);
    // Zero means the link had logged in earlier or was closed during the call above. It can still
    // be read then, because OnClosed only posts its destruction.
    if (link.m_strangerSerial == 0) return;
    if (link.m_userId != 0) {
        NoLongerStranger(link);
    } else if (login) {
        link.m_loginTried = true;
    }
}

CTcpLink* CTcpFront::LiveStranger(const CStrangerBook::Entry& entry) const {
    // The key is only a number until the map lookup confirms it; raw must not be dereferenced
    // before that.
    auto* raw = reinterpret_cast<CTcpLink*>(uintptr_t(entry.key));
    auto it = m_links.find(raw);
    // The address of a destroyed link may be a new link's: the serial tells them apart.
    if (it == m_links.end() || raw->m_strangerSerial != entry.serial || raw->IsClosing()) return nullptr;
    return raw;
}

void CTcpFront::NoLongerStranger(CTcpLink& link) {
    // Both OnFrame and OnClosed come here; zeroing the serial makes Leave run once for each Add.
    if (link.m_strangerSerial == 0) return;
    link.m_strangerSerial = 0;
    m_strangers.Leave(link.m_sourceAddress);
    m_counters.m_tcpStrangers = int64_t(m_strangers.Count());
}

void CTcpFront::OnStrangerTimer() {
    auto link = [this](const CStrangerBook::Entry& e) { return LiveStranger(e); };
    m_counters.m_loginDeadlineCloses += m_strangers.CloseOverdue(m_loop.NowMs(), link);
    m_counters.m_tcpStrangerBytes = int64_t(
        m_strangers.HeldBytes(link, [](const CTcpLink& link) { return sizeof(CTcpLink) + link.InputCapacity(); }));
    m_counters.m_tcpStrangers = int64_t(m_strangers.Count());
}

void CTcpFront::OnClosed(CTcpLink& link) {
    NoLongerStranger(link);
    m_server.OnLinkClosed(link);
    CTcpLink* raw = &link;
    // Close can be called from inside the link's own ReadAll or SendFrame, which still touch its
    // members afterwards, so the erase that destroys it waits for the loop.
    m_loop.Post([this, raw] {
        if (m_links.erase(raw)) --m_counters.m_tcpLinks;
    });
}

void CTcpFront::CloseAll() {
    std::vector<CTcpLink*> all;
    for (auto& [raw, link] : m_links) all.push_back(raw);
    for (CTcpLink* l : all) l->Close();
}

}  // namespace zq::server
