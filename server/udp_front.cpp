/*
 * Serves all UDP clients over one socket, with links found by the sender's endpoint. ReadAll reads
 * datagrams in batches and OnDatagram opens, closes or feeds a link, whose finished frames go to
 * the friend server. Replies are gathered by Queue and leave in Flush, which the read and timer
 * handlers call at their end. A timer wheel calls each link's Tick when it is due. Removed links
 * wait in m_dead, so references held further up the call stack stay valid.
 */
#include "server/udp_front.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "protocol/messages.h"
#include "server/bound_socket.h"

namespace zq::server {

namespace {
constexpr int kWheelTimer = 1;
constexpr int kStrangerTimer = 2;
constexpr uint32_t kStrangerTimerMs = 500;
constexpr int kReadBatch = 64;
// At most 64 times 64, or 4096, datagrams are handled per event.
constexpr int kMaxBatchesPerEvent = 64;  // then TCP links get their turn
// Sizes both m_out and the arrays in Flush, so a full queue fits in one pass.
constexpr size_t kSendBatch = 512;
constexpr int kSocketBuffer = 16 << 20;

// The bytes already lie in memory in the order they are printed, so nothing is swapped. For 205
// the digits come from 205 / 100 = 2, 205 / 10 % 10 = 0 and 205 % 10 = 5. The longest address has
// 15 characters, and the last pass writes the terminator in place of a dot, filling the 16.
void AddressText(uint32_t networkOrder, char (&text)[16]) {
    const uint8_t* o = reinterpret_cast<const uint8_t*>(&networkOrder);
    char* p = text;
    for (int i = 0; i < 4; ++i) {
        const unsigned v = o[i];
        if (v >= 100) *p++ = char('0' + v / 100);
        if (v >= 10) *p++ = char('0' + v / 10 % 10);
        *p++ = char('0' + v % 10);
        *p++ = i < 3 ? '.' : '\0';
    }
}
}  // namespace

CUdpFront::CUdpFront(IEventLoop& loop, CFriendServer& server, CServerCounters& counters)
    : m_loop(loop), m_server(server), m_counters(counters), m_out(kSendBatch), m_wheel(kWheelSlots) {}

CUdpFront::~CUdpFront() {
    m_loop.KillTimer(this, kWheelTimer);
    m_loop.KillTimer(this, kStrangerTimer);
    if (m_fd >= 0) {
        m_loop.UnwatchFd(m_fd);
        ::close(m_fd);
    }
}

bool CUdpFront::Open(const std::string& host, uint16_t port, std::string& error) {
    // Bursts from many clients at once: as much queue as the system allows.
    const int size = kSocketBuffer;
    m_fd = OpenBoundSocket(
        SOCK_DGRAM, host, port,
        [&](int fd) {
            // The FORCE options may exceed the system limit but need privilege; without it the
            // plain option gets what the limit allows.
            if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0)
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
            if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0)
                ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        },
        m_port, error);
    if (m_fd < 0) return false;
    // The wheel starts at the present tick, so the first OnWheelTimer steps only over the time
    // since Open.
    m_currentTick = m_loop.NowMs() / kWheelTickMs;
    m_loop.WatchFd(m_fd, true, false, [this](bool, bool) { ReadAll(); });
    m_loop.SetTimer(this, kWheelTimer, kWheelTickMs, [this] { OnWheelTimer(); });
    m_loop.SetTimer(this, kStrangerTimer, kStrangerTimerMs, [this] { OnStrangerTimer(); });
    return true;
}

void CUdpFront::ReadAll() {
    static thread_local uint8_t buffers[kReadBatch][kDatagramReadBuffer];
    static thread_local sockaddr_in sources[kReadBatch];
    static thread_local iovec iov[kReadBatch];
    static thread_local mmsghdr msgs[kReadBatch];
    const uint32_t now = m_loop.NowMs();
    for (int batch = 0; batch < kMaxBatchesPerEvent; ++batch) {
        // The kernel writes address lengths and flags back into these headers, so they are filled
        // again for every batch.
        for (int i = 0; i < kReadBatch; ++i) {
            iov[i] = {buffers[i], sizeof buffers[i]};
            msgs[i].msg_hdr = {};
            msgs[i].msg_hdr.msg_name = &sources[i];
            msgs[i].msg_hdr.msg_namelen = sizeof sources[i];
            msgs[i].msg_hdr.msg_iov = &iov[i];
            msgs[i].msg_hdr.msg_iovlen = 1;
        }
        const int n = ::recvmmsg(m_fd, msgs, kReadBatch, MSG_DONTWAIT, nullptr);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) {
            // Oversized datagrams arrive cut (MSG_TRUNC); the channel ignores them.
            if (msgs[i].msg_hdr.msg_flags & MSG_TRUNC) continue;
            OnDatagram(buffers[i], msgs[i].msg_len, sources[i], now);
        }
        // A batch that is not full means the queue was drained, which saves a further call.
        if (n < kReadBatch) break;
    }
    Flush();
}

void CUdpFront::OnDatagram(const uint8_t* bytes, size_t length, const sockaddr_in& from, uint32_t now) {
    // Guards the read of the type byte and the header fields behind it.
    if (length < kDatagramHeaderSize) return;
    const uint8_t type = bytes[0];
    const uint64_t key = Key(from);
    auto it = m_links.find(key);
    CUdpLink* link = it == m_links.end() ? nullptr : it->second.get();
    if (link) link->SetClock(now);
    switch (type) {
        case kDatagramConnect: {
            // A late copy of the connect that made this link only gets the accept again (the first may
            // have been lost). Any other connect from the endpoint (a reconnect, a restarted client)
            // replaces the link.
            if (link && link->IsCopyOfOpening(now, bytes)) {
                link->SendControl(kDatagramAccept);
                return;
            }
            // Removed before room is sought, so that the old link's own place in the table and the
            // stranger book is free for its successor.
            if (link) Remove(*link);
            if (!MakeRoomForStranger(from)) return;
            char text[16];
            AddressText(from.sin_addr.s_addr, text);
            auto fresh = std::make_unique<CUdpLink>(*this, key, from, text, now);
            CUdpLink& l = *fresh;
            l.SetOpening(bytes);
            l.m_strangerSerial = m_strangers.Add(key, from.sin_addr.s_addr, now);
            // The key is free at this point because an earlier link was removed above; emplace
            // would not replace an existing entry.
            m_links.emplace(key, std::move(fresh));
            ++m_counters.m_udpLinks;
            m_counters.m_udpStrangers = int64_t(m_strangers.Count());
            l.SendControl(kDatagramAccept);
            // The first filing in the wheel; after it, OnWheelTimer files the link again after
            // each Tick.
            Schedule(l, l.NextDue());
            return;
        }
        case kDatagramClose:
            if (!link) return;
            // The wire cannot tell a client's own close from one forged with its endpoint; counted so an
            // operator sees sessions ended that way.
            if (link->Healthy()) ++m_counters.m_udpClosesWhileHealthy;
            Remove(*link);
            return;
        case kDatagramKeepAlive:
            if (link) link->OnKeepAlive();
            return;
        case kDatagramData:
        case kDatagramAck:
            if (!link) return;
            if (link->OnDatagram(bytes, length)) {
                // Checked before delivery, so no frames are taken from a link that has just
                // broken.
                if (link->Broken()) return Remove(*link);
                DeliverFrames(*link);
            }
            return;
        default:
            return;
    }
}

void CUdpFront::DeliverFrames(CUdpLink& link) {
    // Tested each round because the friend server may close the link while handling a frame. The
    // reference stays good, as Remove only moves the link to m_dead.
    while (!link.IsClosing()) {
        std::unique_ptr<CPackage> frame = link.NextFrame();
        if (!frame) return;
        // Frames arrive in pieces of at most 205 bytes; the friend server's own bound is 64 KiB as over TCP.
        if (frame->Length() > kMaxUdpFrame) continue;
        const bool login = frame->Code() == msgcode::kLoginRequest;
        m_server.OnFrame(link, *frame);
        // Zero means already logged in, or removed during the call above.
        if (link.m_strangerSerial == 0) continue;
        if (link.m_userId != 0) {
            NoLongerStranger(link);
        } else if (login) {
            link.m_loginTried = true;
        }
    }
}

CUdpLink* CUdpFront::LiveStranger(const CStrangerBook::Entry& entry) const {
    auto it = m_links.find(entry.key);
    // A client that reconnects from the same endpoint has the same key, so only the serial shows
    // that an entry belongs to its earlier link.
    if (it == m_links.end() || it->second->m_strangerSerial != entry.serial || it->second->IsClosing()) return nullptr;
    return it->second.get();
}

bool CUdpFront::MakeRoomForStranger(const sockaddr_in& from) {
    if (!m_strangers.AdmitsFrom(from.sin_addr.s_addr)) {
        ++m_counters.m_strangersRefused;
        return false;
    }
    // Either limit forces an eviction, but only strangers are ever chosen; a logged-in user never
    // loses a link to a newcomer.
    while (m_strangers.Count() >= kMaxStrangers || m_links.size() >= kMaxUdpLinks) {
        const CStrangerBook::Entry* oldest =
            m_strangers.Oldest([this](const CStrangerBook::Entry& e) { return LiveStranger(e) != nullptr; });
        if (!oldest) return false;  // the table is full of users
        ++m_counters.m_strangersEvicted;
        LiveStranger(*oldest)->Close();  // tells a real client to try again
    }
    return true;
}

void CUdpFront::NoLongerStranger(CUdpLink& link) {
    if (link.m_strangerSerial == 0) return;
    // Zeroed first, so a login followed by a close leaves the book once.
    link.m_strangerSerial = 0;
    m_strangers.Leave(link.Peer().sin_addr.s_addr);
    m_counters.m_udpStrangers = int64_t(m_strangers.Count());
}

void CUdpFront::OnStrangerTimer() {
    auto link = [this](const CStrangerBook::Entry& e) { return LiveStranger(e); };
    m_counters.m_loginDeadlineCloses += m_strangers.CloseOverdue(m_loop.NowMs(), link);
    m_counters.m_udpStrangerBytes =
        int64_t(m_strangers.HeldBytes(link, [](const CUdpLink& link) { return sizeof(CUdpLink) + link.HeldBytes(); }));
    m_counters.m_udpStrangers = int64_t(m_strangers.Count());
    // Closing overdue links may have queued datagrams, and no read handler is running here to send
    // them.
    Flush();
}

// Copies the bytes, so the caller may reuse its buffer at once. Nothing is sent until the queue
// fills or a handler calls Flush; the wheel timer does so on every run.
void CUdpFront::Queue(const uint8_t* bytes, size_t length, const sockaddr_in& to) {
    if (length > kMaxDataDatagram) return;
    if (m_outCount == m_out.size()) Flush();
    Outgoing& o = m_out[m_outCount++];
    o.to = to;
    o.length = uint16_t(length);
    std::memcpy(o.bytes, bytes, length);
}

void CUdpFront::Flush() {
    // Without a socket the queued datagrams are discarded.
    if (m_outCount == 0 || m_fd < 0) {
        m_outCount = 0;
        return;
    }
    static thread_local mmsghdr msgs[kSendBatch];
    static thread_local iovec iov[kSendBatch];
    for (size_t i = 0; i < m_outCount; ++i) {
        iov[i] = {m_out[i].bytes, m_out[i].length};
        msgs[i].msg_hdr = {};
        msgs[i].msg_hdr.msg_name = &m_out[i].to;
        msgs[i].msg_hdr.msg_namelen = sizeof m_out[i].to;
        msgs[i].msg_hdr.msg_iov = &iov[i];
        msgs[i].msg_hdr.msg_iovlen = 1;
    }
    size_t sent = 0;
    // sendmmsg reports an error only when the first message it was given fails; otherwise it
    // returns how many went out. With 10 queued and 4 sent, the next call starts at the fifth; if
    // that one fails, sent becomes 5 and the sixth is tried. Every round but an interrupted one
    // moves sent forward, so the loop ends even when the socket takes nothing.
    while (sent < m_outCount) {
        const int n = ::sendmmsg(m_fd, msgs + sent, unsigned(m_outCount - sent), MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full queue or a refused datagram: skip it; the reliable layer resends what matters.
            ++sent;
            continue;
        }
        sent += size_t(n);
    }
    m_outCount = 0;
}

void CUdpFront::Schedule(CUdpLink& link, uint32_t dueMs) {
    // Rounded up so that a link is not ticked early: if a tick were 10 ms, a due time of 95 would
    // give tick 10, at 100 ms.
    uint32_t tick = (dueMs + kWheelTickMs - 1) / kWheelTickMs;
    // The current slot has already been emptied, so anything due now or earlier goes into the next
    // one.
    if (int32_t(tick - m_currentTick) <= 0) tick = m_currentTick + 1;
    // A time beyond the wheel's reach goes into the farthest slot. The link is then ticked early
    // and filed again from its NextDue.
    if (int32_t(tick - m_currentTick) >= int32_t(kWheelSlots)) tick = m_currentTick + uint32_t(kWheelSlots) - 1;
    if (tick == 0) tick = 1;  // 0 means "not filed"
    if (link.m_dueTick != 0 && int32_t(link.m_dueTick - m_currentTick) > 0 && int32_t(link.m_dueTick - tick) <= 0)
        return;  // filed for an earlier tick already
    // An entry for a later tick may remain in its old slot; it is not searched for, since
    // OnWheelTimer skips entries that do not match m_dueTick.
    link.m_dueTick = tick;
    m_wheel[tick % kWheelSlots].push_back(link.Key());
}

void CUdpFront::OnWheelTimer() {
    const uint32_t now = m_loop.NowMs();
    const uint32_t target = now / kWheelTickMs;
    // Steps through every tick up to the present, so a late timer skips no slot.
    while (int32_t(target - m_currentTick) > 0) {
        ++m_currentTick;
        std::vector<uint64_t> due;
        // Taken out of the wheel before the loop, because Schedule appends to slots while these
        // keys are being walked.
        due.swap(m_wheel[m_currentTick % kWheelSlots]);
        for (uint64_t key : due) {
            auto it = m_links.find(key);
            if (it == m_links.end()) continue;
            CUdpLink& link = *it->second;
            // Left over from a filing that was moved earlier, or from a former link at the same
            // endpoint.
            if (link.m_dueTick != m_currentTick) continue;
            link.m_dueTick = 0;
            link.Tick(now);
            if (link.Broken()) {
                Remove(link);
                continue;
            }
            Schedule(link, link.NextDue());
        }
        // Keep the slot's capacity small when a burst has passed.
        if (m_wheel[m_currentTick % kWheelSlots].capacity() == 0 && due.capacity() <= 1024) {
            due.clear();
            m_wheel[m_currentTick % kWheelSlots].swap(due);
        }
    }
    Flush();
    // The walk is over and no reference to a removed link is used after this point.
    m_dead.clear();
}

void CUdpFront::LinkBroke(CUdpLink& link) {
    if (link.IsClosing()) return;
    Remove(link);
}

void CUdpFront::Remove(CUdpLink& link) {
    if (link.IsClosing()) return;
    // Marked before anything else, so a nested close from OnLinkClosed returns at the test above.
    link.MarkClosing();
    auto it = m_links.find(link.Key());
    if (it == m_links.end() || it->second.get() != &link) return;
    NoLongerStranger(link);
    // Ownership is taken before the erase, which would otherwise destroy the link. The friend
    // server then gets a live object that can no longer be found in m_links.
    std::unique_ptr<CUdpLink> owned = std::move(it->second);
    m_links.erase(it);
    --m_counters.m_udpLinks;
    m_server.OnLinkClosed(*owned);
    m_dead.push_back(std::move(owned));
    m_loop.Post([this] { m_dead.clear(); });
}

void CUdpFront::CloseAll() {
    // The pointers are copied because Remove erases from m_links, which would break a walk over
    // the map itself.
    std::vector<CUdpLink*> all;
    for (auto& [key, link] : m_links) all.push_back(link.get());
    for (CUdpLink* l : all) l->Close();
    Flush();
}

}  // namespace zq::server
