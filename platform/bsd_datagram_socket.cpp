#include "platform/bsd_datagram_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zq {

namespace {
// A burst of up to 500 pieces must fit the queue while the other side reads 101 per poll.
constexpr int kReceiveBufferBytes = 1 << 20;
// What the kernel takes in one segmented send.
constexpr size_t kMaxSegments = 64;
constexpr size_t kMaxSegmentedBytes = 65000;
// Error reports a single readiness test or batch read reads past before it gives up.
constexpr int kReadErrorsPerCall = 8;

// inet_ntop without the formatted printing it goes through: this runs once per datagram read.
void AddressText(uint32_t networkOrder, char (&text)[16]) {
    const uint8_t* octets = reinterpret_cast<const uint8_t*>(&networkOrder);
    char* p = text;
    for (int i = 0; i < 4; ++i) {
        const unsigned v = octets[i];
        if (v >= 100) *p++ = char('0' + v / 100);
        if (v >= 10) *p++ = char('0' + v / 10 % 10);
        *p++ = char('0' + v % 10);
        *p++ = i < 3 ? '.' : '\0';
    }
}

ssize_t SendOne(DatagramSocket socket, const uint8_t* bytes, size_t length, const sockaddr_in& to) {
    ssize_t sent;
    do {
        sent = ::sendto(socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    } while (sent < 0 && errno == EINTR);
    return sent;
}
}  // namespace

CBsdDatagramSocketPort::CBsdDatagramSocketPort() = default;
CBsdDatagramSocketPort::~CBsdDatagramSocketPort() = default;

DatagramSocket CBsdDatagramSocketPort::Open(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return kNoSocket;
    const int size = kReceiveBufferBytes;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);  // best effort: the system may cap it
    // Runs of datagrams from one source may come as one read (best effort: an old kernel refuses it).
    const int join = 1;
    ::setsockopt(fd, SOL_UDP, UDP_GRO, &join, sizeof join);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return kNoSocket;
    }
    return fd;
}

bool CBsdDatagramSocketPort::Resolve(const std::string& address, uint32_t& networkOrder) {
    if (!m_lastAddress.empty() && address == m_lastAddress) {
        networkOrder = m_lastResolved;
        return true;
    }
    in_addr parsed{};
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
    m_lastAddress = address;
    m_lastResolved = parsed.s_addr;
    networkOrder = parsed.s_addr;
    return true;
}

bool CBsdDatagramSocketPort::SendTo(DatagramSocket socket, const uint8_t* bytes, size_t length,
                                    const std::string& address, int port) {
    if (socket < 0 || port < 0 || port > 65535) return false;
    uint32_t resolved = 0;
    if (!Resolve(address, resolved)) return false;
    // Behind datagrams still waiting for room, a new one waits too: nothing overtakes them.
    if (m_holds > 0 || Backlog() > 0) {
        Queue(socket, resolved, htons(uint16_t(port)), bytes, length);
        if (m_holds == 0) SendHeld();
        return true;
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(port));
    to.sin_addr.s_addr = resolved;
    return SendOne(socket, bytes, length, to) == ssize_t(length);
}

void CBsdDatagramSocketPort::Queue(DatagramSocket socket, uint32_t address, uint16_t port, const uint8_t* bytes,
                                   size_t length) {
    // A full queue first tries to leave early, which keeps the order (unless it just found no room); what
    // still cannot leave gives way oldest first, so a socket that never drains cannot make the queue grow
    // without limit.
    if (!m_stalled && (Backlog() >= kMaxQueuedDatagrams || m_heldLiveBytes + length > kMaxQueuedBytes)) SendHeld();
    while (Backlog() > 0 && (Backlog() >= kMaxQueuedDatagrams || m_heldLiveBytes + length > kMaxQueuedBytes)) {
        m_heldLiveBytes -= m_held[m_heldFirst].length;
        ++m_heldFirst;
    }
    if (m_heldFirst > 0 && m_heldFirst * 2 >= m_held.size()) Compact();
    m_held.push_back({socket, address, port, m_heldBytes.size(), length});
    m_heldBytes.insert(m_heldBytes.end(), bytes, bytes + length);
    m_heldLiveBytes += length;
}

void CBsdDatagramSocketPort::Compact() {
    if (m_heldFirst == 0) return;
    if (m_heldFirst >= m_held.size()) {
        m_held.clear();
        m_heldBytes.clear();
        m_heldFirst = 0;
        return;
    }
    const size_t shift = m_held[m_heldFirst].offset;
    m_held.erase(m_held.begin(), m_held.begin() + long(m_heldFirst));
    m_heldBytes.erase(m_heldBytes.begin(), m_heldBytes.begin() + long(shift));
    for (Held& h : m_held) h.offset -= shift;
    m_heldFirst = 0;
}

void CBsdDatagramSocketPort::Flush() {
    if (m_holds > 0) --m_holds;
    if (m_holds == 0) SendHeld();
}

void CBsdDatagramSocketPort::KeepOnly(const std::vector<uint8_t>& keep) {
    if (std::find(keep.begin(), keep.end(), 0) == keep.end()) return;  // all of them: nothing moves
    std::vector<Held> held;
    std::vector<uint8_t> bytes;
    m_heldLiveBytes = 0;
    for (size_t i = 0; i < m_held.size(); ++i) {
        if (!keep[i]) continue;
        Held h = m_held[i];
        bytes.insert(bytes.end(), m_heldBytes.begin() + long(h.offset), m_heldBytes.begin() + long(h.offset + h.length));
        h.offset = bytes.size() - h.length;
        m_heldLiveBytes += h.length;
        held.push_back(h);
    }
    m_held.swap(held);
    m_heldBytes.swap(bytes);
    m_heldFirst = 0;
}

void CBsdDatagramSocketPort::SendHeld() {
    static_assert(sizeof(Control::bytes) >= CMSG_SPACE(sizeof(uint16_t)));
    Compact();
    if (m_held.empty()) return;
    const size_t count = m_held.size();
    // Consecutive datagrams from one socket to one peer, all of one length but the last, which may be
    // shorter, go as one segmented send: the kernel still puts each on the network as a datagram of its own
    // with the same UDP header and payload as a separate send, but walks its stack once for the run. (When a
    // run is longer than the route's packet size the kernel clears the IP don't-fragment flag of its
    // datagrams; each is far below any packet size, so nothing is fragmented because of it.)
    m_runs.clear();
    for (size_t i = 0; i < count;) {
        const Held& first = m_held[i];
        size_t end = i + 1, total = first.length;
        if (m_segmenting) {
            while (end < count && end - i < kMaxSegments && m_held[end].socket == first.socket &&
                   m_held[end].address == first.address && m_held[end].port == first.port &&
                   m_held[end].length <= first.length && total + m_held[end].length <= kMaxSegmentedBytes) {
                total += m_held[end].length;
                if (m_held[end++].length < first.length) break;
            }
        }
        m_runs.push_back({i, end - i, total});
        i = end;
    }
    const size_t messages = m_runs.size();
    m_messages.resize(std::max(m_messages.size(), messages));
    m_vectors.resize(std::max(m_vectors.size(), messages));
    m_peers.resize(std::max(m_peers.size(), messages));
    m_controls.resize(std::max(m_controls.size(), messages));
    for (size_t r = 0; r < messages; ++r) {
        const Run& run = m_runs[r];
        const Held& h = m_held[run.first];
        sockaddr_in& to = m_peers[r];
        to = sockaddr_in{};
        to.sin_family = AF_INET;
        to.sin_port = h.port;
        to.sin_addr.s_addr = h.address;
        // The bytes of a run lie one after the other, as they were queued.
        m_vectors[r].iov_base = m_heldBytes.data() + h.offset;
        m_vectors[r].iov_len = run.bytes;
        msghdr& m = m_messages[r].msg_hdr;
        m = msghdr{};
        m.msg_name = &to;
        m.msg_namelen = sizeof to;
        m.msg_iov = &m_vectors[r];
        m.msg_iovlen = 1;
        if (run.count > 1) {
            m.msg_control = m_controls[r].bytes;
            m.msg_controllen = sizeof m_controls[r].bytes;
            cmsghdr* c = CMSG_FIRSTHDR(&m);
            c->cmsg_level = SOL_UDP;
            c->cmsg_type = UDP_SEGMENT;
            c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
            const uint16_t segment = uint16_t(h.length);
            std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
        }
        m_messages[r].msg_len = 0;
    }
    // No room in the socket's buffer or the device's queue (EAGAIN, ENOBUFS): the datagram and everything
    // after it from that socket wait for the next flush, in order. Other sockets go on.
    auto noRoom = [](int error) { return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS; };
    std::vector<uint8_t> keep;
    std::vector<DatagramSocket> full;
    auto keepFrom = [&](size_t datagram, DatagramSocket socket) {
        if (keep.empty()) keep.assign(count, 0);
        for (size_t k = datagram; k < count; ++k)
            if (m_held[k].socket == socket) keep[k] = 1;
        full.push_back(socket);
    };
    // One call per run of the same socket keeps the order of the whole queue.
    size_t r = 0;
    while (r < messages) {
        const DatagramSocket socket = m_held[m_runs[r].first].socket;
        size_t end = r + 1;
        while (end < messages && m_held[m_runs[end].first].socket == socket) ++end;
        if (std::find(full.begin(), full.end(), socket) != full.end()) {
            r = end;  // kept already, with everything after it from this socket
            continue;
        }
        while (r < end) {
            const int sent = ::sendmmsg(socket, &m_messages[r], unsigned(end - r), MSG_NOSIGNAL);
            if (sent > 0) {
                r += size_t(sent);
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            const int error = errno;
            const Run& run = m_runs[r];
            if (noRoom(error)) {
                keepFrom(run.first, socket);
                r = end;
                break;
            }
            if (run.count > 1) {
                // Segmentation refused (an old kernel, a device without checksum offload): one by one, now
                // and from here on.
                if (error == EIO || error == EINVAL || error == ENOPROTOOPT || error == EOPNOTSUPP) m_segmenting = false;
                bool stopped = false;
                for (size_t k = run.first; k < run.first + run.count && !stopped; ++k) {
                    if (SendOne(socket, m_heldBytes.data() + m_held[k].offset, m_held[k].length, m_peers[r]) < 0 &&
                        noRoom(errno)) {
                        keepFrom(k, socket);
                        stopped = true;
                    }
                }
                if (stopped) {
                    r = end;
                    break;
                }
            }
            ++r;  // as with a failed sendto, a datagram refused for good is dropped
        }
    }
    m_stalled = !keep.empty();
    if (keep.empty()) {
        m_held.clear();
        m_heldBytes.clear();
        m_heldLiveBytes = 0;
        m_heldFirst = 0;
        return;
    }
    KeepOnly(keep);
}

int CBsdDatagramSocketPort::ReceiveBatch(DatagramSocket socket, unsigned want) {
    static_assert(sizeof(Control::bytes) >= CMSG_SPACE(sizeof(int)));
    if (!m_readBuffers) {
        m_readBuffers.reset(new uint8_t[kReadMessages * kReadBufferBytes]);
        m_readControls.resize(kReadMessages);
    }
    want = std::min<unsigned>(want, unsigned(kReadMessages));
    m_messages.resize(std::max<size_t>(m_messages.size(), want));
    m_vectors.resize(std::max<size_t>(m_vectors.size(), want));
    m_peers.resize(std::max<size_t>(m_peers.size(), want));
    for (unsigned i = 0; i < want; ++i) {
        m_vectors[i].iov_base = m_readBuffers.get() + size_t(i) * kReadBufferBytes;
        m_vectors[i].iov_len = kReadBufferBytes;
        msghdr& m = m_messages[i].msg_hdr;
        m = msghdr{};
        m.msg_name = &m_peers[i];
        m.msg_namelen = sizeof(sockaddr_in);
        m.msg_iov = &m_vectors[i];
        m.msg_iovlen = 1;
        m.msg_control = m_readControls[i].bytes;
        m.msg_controllen = sizeof m_readControls[i].bytes;
    }
    int got;
    do {
        // MSG_TRUNC reports the full length of a datagram longer than its buffer.
        got = ::recvmmsg(socket, m_messages.data(), want, MSG_DONTWAIT | MSG_TRUNC, nullptr);
    } while (got < 0 && errno == EINTR);
    return got;
}

int CBsdDatagramSocketPort::SplitMessage(size_t i, DatagramSlot* slots, int room, std::deque<Pending>& pending) {
    const msghdr& m = m_messages[i].msg_hdr;
    const sockaddr_in& from = m_peers[i];
    if (m.msg_namelen < sizeof(sockaddr_in) || from.sin_family != AF_INET) {
        if (room > 0) {
            slots[0].length = -1;
            return 1;
        }
        pending.push_back({{}, -1, {}, 0});
        return 0;
    }
    const size_t total = m_messages[i].msg_len;
    const size_t stored = std::min(total, kReadBufferBytes);
    const uint8_t* bytes = m_readBuffers.get() + i * kReadBufferBytes;
    // A joined read carries the size of its datagrams, all alike but the last, which may be shorter.
    size_t segment = 0;
    for (const cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(const_cast<msghdr*>(&m), const_cast<cmsghdr*>(c))) {
        if (c->cmsg_level == SOL_UDP && c->cmsg_type == UDP_GRO) {
            int size = 0;
            std::memcpy(&size, CMSG_DATA(c), sizeof size);
            if (size > 0) segment = size_t(size);
        }
    }
    if (segment == 0 || segment >= total) segment = total;
    char address[16];
    AddressText(from.sin_addr.s_addr, address);
    const int port = ntohs(from.sin_port);
    int used = 0;
    for (size_t offset = 0; offset < total || (total == 0 && offset == 0); offset += segment ? segment : 1) {
        const size_t length = std::min(segment, total - offset);
        const size_t have = offset < stored ? std::min(length, stored - offset) : 0;
        if (used < room) {
            DatagramSlot& slot = slots[used++];
            std::memcpy(slot.buffer, bytes + offset, std::min(have, slot.capacity));
            slot.length = long(length);
            std::memcpy(slot.address, address, sizeof address);
            slot.port = port;
        } else {
            Pending p;
            p.bytes.assign(bytes + offset, bytes + offset + have);
            p.length = long(length);
            std::memcpy(p.address, address, sizeof address);
            p.port = port;
            pending.push_back(std::move(p));
        }
        if (total == 0) break;
    }
    return used;
}

bool CBsdDatagramSocketPort::Waiting(DatagramSocket socket) {
    if (socket < 0) return false;
    std::deque<Pending>& pending = m_pending[socket];
    if (!pending.empty()) return true;
    // Each error report (ICMP) consumes one read and may hide a datagram behind it; a few in a row are
    // allowed for, and an error that persists (a closed descriptor) ends the test.
    for (int attempt = 0; attempt < kReadErrorsPerCall; ++attempt) {
        const int got = ReceiveBatch(socket, 1);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
            continue;
        }
        if (got == 0) return false;
        if (m_messages[0].msg_hdr.msg_namelen < sizeof(sockaddr_in) || m_peers[0].sin_family != AF_INET) continue;
        SplitMessage(0, nullptr, 0, pending);
        return true;
    }
    return false;
}

long CBsdDatagramSocketPort::Read(DatagramSocket socket, uint8_t* buffer, size_t capacity, std::string& address,
                                  int& port) {
    if (!Waiting(socket)) return -1;
    std::deque<Pending>& pending = m_pending[socket];
    const Pending& p = pending.front();
    const size_t n = std::min(capacity, p.bytes.size());
    std::copy(p.bytes.begin(), p.bytes.begin() + long(n), buffer);
    address = p.address;
    port = p.port;
    const long length = p.length;
    pending.pop_front();
    return length;
}

int CBsdDatagramSocketPort::ReadMany(DatagramSocket socket, DatagramSlot* slots, int count) {
    if (socket < 0 || count <= 0) return 0;
    std::deque<Pending>& pending = m_pending[socket];
    int filled = 0;
    // Datagrams that an earlier read or a readiness test already took come first.
    while (filled < count && !pending.empty()) {
        const Pending& p = pending.front();
        DatagramSlot& slot = slots[filled++];
        std::memcpy(slot.buffer, p.bytes.data(), std::min(p.bytes.size(), slot.capacity));
        slot.length = p.length;
        std::memcpy(slot.address, p.address, sizeof p.address);
        slot.port = p.port;
        pending.pop_front();
    }
    // Each error report (ICMP) that a call consumes ends it early; a few in a row are allowed for.
    for (int errors = 0; filled < count && errors < kReadErrorsPerCall;) {
        const unsigned want = std::min<unsigned>(unsigned(count - filled), unsigned(kReadMessages));
        const int got = ReceiveBatch(socket, want);
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            ++errors;
            continue;
        }
        for (int i = 0; i < got; ++i) filled += SplitMessage(size_t(i), slots + filled, count - filled, pending);
        if (unsigned(got) < want) break;  // none waits any more
    }
    return filled;
}

int CBsdDatagramSocketPort::LocalPort(DatagramSocket socket) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (socket < 0 || ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) return 0;
    return ntohs(local.sin_port);
}

void CBsdDatagramSocketPort::Close(DatagramSocket socket) {
    // What was said from this socket leaves before it closes; what still finds no room goes with it, as
    // the descriptor's number may soon name another socket.
    SendHeld();
    if (Backlog() > 0) {
        std::vector<uint8_t> keep(m_held.size());
        for (size_t i = 0; i < m_held.size(); ++i) keep[i] = m_held[i].socket != socket;
        KeepOnly(keep);
        m_stalled = Backlog() > 0;
    }
    m_pending.erase(socket);
    if (socket >= 0) ::close(socket);
}

CBsdDatagramSocketPort& CBsdDatagramSocketPort::Instance() {
    static CBsdDatagramSocketPort port;
    return port;
}

}  // namespace zq
