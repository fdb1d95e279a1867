#include "bench/server_load/load_worker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "bench/server_load/udp_endpoints.h"
#include "core/package.h"
#include "protocol/messages.h"

namespace zq::bench {

namespace {
// Client events carry a 32-bit local index in the same field, so all ones can't collide with one
// of them.
constexpr uint64_t kUdpTag = ~uint64_t(0);
constexpr size_t kOutBatch = 64;
constexpr int kReadBatch = 64;
constexpr size_t kReadSlot = 2048;
// Compared before a frame is appended, so a queue can exceed this by one frame.
constexpr size_t kTcpOutLimit = 64 * 1024;
constexpr uint32_t kMaxFrame = 64 * 1024;
constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kTcpConnectTimeoutNs = 3000 * kMs;
constexpr uint64_t kLoginReplyTimeoutNs = 15'000 * kMs;
// Counts the first attempt too, so a UDP client gets two retries.
constexpr int kUdpConnectAttempts = 3;

// Assembles the value byte by byte, so neither alignment nor host byte order matters: 10 01 00 00
// (hex) gives 0x110 = 272.
uint32_t LoadLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Text of a chat line: "phase:id:send-ns", all decimal.
bool ParseText(const std::string& text, uint32_t& phase, uint32_t& id, uint64_t& ns) {
    char* end = nullptr;
    const char* p = text.c_str();
    phase = uint32_t(std::strtoul(p, &end, 10));
    if (*end != ':') return false;
    id = uint32_t(std::strtoul(end + 1, &end, 10));
    if (*end != ':') return false;
    ns = std::strtoull(end + 1, &end, 10);
    // Anything left after the last number rejects the text. "3:17:5000" yields phase 3, id 17 and
    // ns 5000.
    return *end == 0;
}
}  // namespace

// Monotonic and common to all threads of the process, so a send time written by one worker can be
// subtracted from a receive time taken by another.
uint64_t SteadyNs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

// The seed depends on the thread number alone: threads draw different sequences, and a run with
// the same numbers starts from the same seeds.
CLoadWorker::CLoadWorker(LoadShared& shared, uint32_t number)
    : m_shared(shared), m_number(number), m_random(0x9E3779B9u ^ (number * 2654435761u + 1)) {}

// After a normal Run the descriptors of the clients and the UDP socket are already closed and set
// to -1, so the checks prevent a second close. The thread must have been joined before this runs.
CLoadWorker::~CLoadWorker() {
    for (Client& c : m_clients) {
        if (c.m_fd >= 0) close(c.m_fd);
    }
    if (m_udp >= 0) close(m_udp);
    if (m_epoll >= 0) close(m_epoll);
}

std::string CLoadWorker::Open() {
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0) return std::string("epoll_create1: ") + strerror(errno);
    m_udp = OpenPktinfoSocket(0);
    if (m_udp < 0) return std::string("UDP socket: ") + strerror(errno);
    m_udpPort = LocalPort(m_udp);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = kUdpTag;
    if (epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_udp, &ev) != 0) return std::string("epoll_ctl: ") + strerror(errno);
    const uint32_t total = uint32_t(m_shared.m_users.size());
    const uint32_t t = m_shared.m_threads;
    // Users are dealt out round robin, so this counts the indices k below total with k % t ==
    // m_number. With 10 users and 4 threads, thread 1 gets (10 - 1 + 3) / 4 = 3 clients: 1, 5 and
    // 9. The guard keeps the unsigned subtraction from wrapping when there are fewer users than
    // threads.
    m_clients.resize(total > m_number ? (total - m_number + t - 1) / t : 0);
    m_outQueue.resize(kOutBatch);
    // Serves both as one large TCP read buffer and as 64 datagram slots of 2048 bytes, which makes
    // 128 KiB.
    m_readBuffer.resize(std::max<size_t>(64 * 1024, kReadBatch * kReadSlot));
    return {};
}

void CLoadWorker::TakeChatLatencies(CLatencyHistogram (&into)[2]) {
    // Merging and clearing under one lock hands each sample out exactly once: a login or chat line
    // finished meanwhile lands in the next take.
    std::lock_guard lock(m_histogramMutex);
    for (int i = 0; i < 2; ++i) {
        into[i].Merge(m_chatLatency[i]);
        m_chatLatency[i].Clear();
    }
}

void CLoadWorker::TakeLoginLatencies(CLatencyHistogram& into) {
    std::lock_guard lock(m_histogramMutex);
    into.Merge(m_loginLatency);
    m_loginLatency.Clear();
}

void CLoadWorker::Run() {
    epoll_event events[512];
    while (!m_shared.m_stop.load(std::memory_order_relaxed)) {
        uint64_t now = SteadyNs();
        m_clock = ClockMs(now);
        CheckPlan(now);
        // The 1 ms limit keeps pacing, timeouts, new plans and the stop flag served even when no
        // socket has anything to report.
        const int n = epoll_wait(m_epoll, events, 512, 1);
        // The wait may have taken time, so the links' millisecond clock is renewed before any
        // event is handled.
        m_clock = ClockMs(SteadyNs());
        for (int i = 0; i < n; ++i) {
            if (events[i].data.u64 == kUdpTag) {
                ReadUdp();
            } else {
                OnTcpEvent(uint32_t(events[i].data.u64), events[i].events);
            }
        }
        now = SteadyNs();
        m_clock = ClockMs(now);
        if (m_plan.m_kind == PlanKind::kLogin) DoLoginWork(now);
        if (m_plan.m_kind == PlanKind::kChat) DoChatWork(now);
        Periodic(now);
        // Emit merely queues datagrams. Without this flush a partly filled batch would wait until
        // later traffic filled it.
        FlushUdp();
    }
    // Closing UDP links queues their close datagrams, so the flush has to follow this loop and
    // precede the closing of the socket.
    for (uint32_t local = 0; local < m_clients.size(); ++local) Disconnect(local, true);
    FlushUdp();
    // Nobody reads it from here on: closed, the server's late datagrams are refused instead of piling up.
    close(m_udp);
    m_udp = -1;
}

void CLoadWorker::CheckPlan(uint64_t now) {
    const uint64_t generation = m_shared.m_planGeneration.load(std::memory_order_acquire);
    if (generation == m_plan.m_generation) return;
    {
        std::lock_guard lock(m_shared.m_planMutex);
        m_plan = m_shared.m_plan;
    }
    const uint32_t t = m_shared.m_threads;
    // First client index of this thread at or after `from`.
    auto first = [&](uint32_t from) { return from + (m_number + t - from % t) % t; };
    m_planDone = false;
    switch (m_plan.m_kind) {
    case PlanKind::kLogin:
        m_todo.clear();
        for (uint32_t k = first(m_plan.m_from); k < m_plan.m_to; k += t) m_todo.push_back(k / t);
        m_todoNext = 0;
        m_tokens = 1;
        m_lastTokenNs = now;
        break;
    case PlanKind::kLogout:
        for (uint32_t k = first(m_plan.m_from); k < m_plan.m_to; k += t) Disconnect(k / t, true);
        m_planDone = true;
        break;
    case PlanKind::kChat:
        m_tokens = 0;
        m_lastTokenNs = std::max(now, m_plan.m_startNs);
        m_messageCounter = 0;
        m_messageCapacity = m_shared.m_deliveredSize / t;
        m_counters.m_minSenderGapNs.store(UINT64_MAX, std::memory_order_relaxed);
        break;
    case PlanKind::kIdle:
        m_planDone = true;
        break;
    }
    if (m_planDone) m_counters.m_doneGeneration.store(m_plan.m_generation, std::memory_order_release);
}

void CLoadWorker::DoLoginWork(uint64_t now) {
    if (m_planDone) return;
    // A positive rate paces logins with tokens, whatever number is in flight. Otherwise m_window
    // bounds the attempts in flight, and each one that ends, well or badly, makes room for the
    // next.
    if (m_plan.m_rate > 0) {
        const double perThread = m_plan.m_rate / m_shared.m_threads;
        m_tokens += perThread * double(now - m_lastTokenNs) / 1e9;
        m_lastTokenNs = now;
        // At 1000 logins/s over 4 threads, perThread is 250 and burst 2.5. A 20 ms gap earns 5
        // tokens, is cut to 2.5, starts two logins and leaves 0.5. The lower bound of 1 matters at
        // small rates, where the balance could otherwise never reach a whole token.
        const double burst = std::max(1.0, perThread * 0.01);  // at most 10 ms worth at once
        if (m_tokens > burst) m_tokens = burst;
        while (m_tokens >= 1 && m_todoNext < m_todo.size()) {
            StartLogin(m_todo[m_todoNext++], now);
            m_tokens -= 1;
        }
    } else {
        while (m_inFlight < m_plan.m_window && m_todoNext < m_todo.size()) StartLogin(m_todo[m_todoNext++], now);
    }
    // Failed attempts leave m_inFlight as well, so a finished login plan says that each attempt
    // has ended, not that each client is online.
    if (m_todoNext == m_todo.size() && m_inFlight == 0) {
        m_planDone = true;
        m_counters.m_doneGeneration.store(m_plan.m_generation, std::memory_order_release);
    }
}

void CLoadWorker::StartLogin(uint32_t local, uint64_t now) {
    Client& c = m_clients[local];
    // Also ends an attempt that is still pending, which takes it out of m_inFlight before it is
    // counted again below.
    if (c.m_state != kOff) Disconnect(local, true);
    c.m_startNs = now;
    c.m_attempts = 1;
    // Set before the connect is started, because StartTcp can fail at once, and Disconnect then
    // undoes exactly this flag and this count.
    c.m_pendingLogin = true;
    ++m_inFlight;
    m_attempting.push_back(local);
    uint64_t expected = 0;
    // Succeeds only while the value is 0, so the first start after ResetLoginClock stays recorded.
    m_counters.m_firstLoginStartNs.compare_exchange_strong(expected, now);
    if (m_shared.IsTcp(GlobalIndex(local))) {
        StartTcp(local);
    } else {
        StartUdp(local);
    }
}

void CLoadWorker::StartTcp(uint32_t local) {
    Client& c = m_clients[local];
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // Running out of descriptors is a limit of the load machine, not a refusal by the server,
        // and is counted apart.
        LoginFailed(local, errno == EMFILE || errno == ENFILE ? m_counters.m_descriptorFailures
                                                              : m_counters.m_connectFailures);
        return;
    }
    const int on = 1;
    // Leaves the choice of source port to connect. A port picked in bind would have to be free for
    // the source address as a whole, not just for this destination, which limits the number of
    // connections sooner.
    setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    // Keeps Nagle's algorithm from holding back small frames, which would distort the measured
    // latencies.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr.s_addr = htonl(TcpSourceAddress(GlobalIndex(local)));
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(m_shared.m_serverTcpPort);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Stored before bind and connect, so that LoginFailed finds the descriptor and closes it.
    // EINPROGRESS is the normal answer of a non-blocking connect; OnTcpEvent learns the outcome.
    c.m_fd = fd;
    c.m_state = kConnecting;
    if (bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        (connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0 && errno != EINPROGRESS)) {
        LoginFailed(local, m_counters.m_connectFailures);
        return;
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP;
    ev.data.u64 = local;
    epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &ev);
    // Must match the EPOLLOUT registered above, since WatchOut does nothing when the flag already
    // has the wanted value.
    c.m_watchingOut = true;
}

void CLoadWorker::StartUdp(uint32_t local) {
    Client& c = m_clients[local];
    const uint32_t source = ClientSourceAddress(GlobalIndex(local));
    // A retry comes here too and replaces the old link without closing it. m_startNs stays as it
    // was, so the login latency covers the failed attempts as well.
    c.m_link = std::make_unique<CUdpClientLink>("127.0.0.1", m_shared.m_serverUdpPort, m_clock);
    c.m_state = kConnecting;
    c.m_link->Connect([&](const uint8_t* b, size_t n) { Emit(source, b, n); });
}

void CLoadWorker::SendLoginRequest(uint32_t local) {
    const UserRecord& user = m_shared.m_users[GlobalIndex(local)];
    LoginRequest request;
    request.m_userId = user.m_id;
    request.m_hallValue = int32_t(user.m_ticket);
    request.m_clientVersion = 2000;
    request.m_localAddress = "127.0.0.1";
    // The result is not looked at: if the request can't be sent, the client stays in kLoggingIn
    // until Periodic counts a login timeout or the link ends.
    SendFrame(local, *request.Encode());
}

void CLoadWorker::LoginSucceeded(uint32_t local, uint64_t now) {
    Client& c = m_clients[local];
    const uint32_t k = GlobalIndex(local);
    c.m_state = kOnline;
    // Other threads use the flag just to pick chat targets, so relaxed order suffices; a slightly
    // stale value merely picks a client that has just left or misses one that has just arrived.
    m_shared.m_online[k].store(1, std::memory_order_relaxed);
    m_onlineCount.fetch_add(1, std::memory_order_relaxed);
    if (c.m_pendingLogin) {
        c.m_pendingLogin = false;
        --m_inFlight;
        m_counters.m_loginsOk.fetch_add(1, std::memory_order_relaxed);
        m_counters.m_lastLoginDoneNs.store(now, std::memory_order_relaxed);
        std::lock_guard lock(m_histogramMutex);
        // Measured from StartLogin, so connecting is included. The lock is needed because the main
        // thread may be taking the histogram.
        m_loginLatency.Add(now - c.m_startNs);
    }
    FriendListReady ready;
    ready.m_userId = m_shared.m_users[k].m_id;
    SendFrame(local, *ready.Encode());
}

// Books the attempt under the given counter and drops the client to kOff. Nothing here starts
// another attempt, and callers that are still looping over input must check that the client has a
// link before going on.
void CLoadWorker::LoginFailed(uint32_t local, std::atomic<uint64_t>& reason) {
    reason.fetch_add(1, std::memory_order_relaxed);
    Disconnect(local, true);
}

// Undoes whatever the current state had set up, so it can be called in any state and changes no
// count for a client that is already off. sendClose is false where the server ended the link. The
// close datagram is only queued here and leaves with the next FlushUdp.
void CLoadWorker::Disconnect(uint32_t local, bool sendClose) {
    Client& c = m_clients[local];
    if (c.m_state == kOnline) {
        m_shared.m_online[GlobalIndex(local)].store(0, std::memory_order_relaxed);
        m_onlineCount.fetch_sub(1, std::memory_order_relaxed);
    }
    if (c.m_pendingLogin) {
        c.m_pendingLogin = false;
        --m_inFlight;
    }
    if (c.m_fd >= 0) {
        close(c.m_fd);
        c.m_fd = -1;
    }
    if (c.m_link) {
        if (sendClose) {
            const uint32_t source = ClientSourceAddress(GlobalIndex(local));
            c.m_link->SetClock(m_clock);
            c.m_link->Close([&](const uint8_t* b, size_t n) { Emit(source, b, n); });
        }
        c.m_link.reset();
    }
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity
    // for each idle client.
    std::vector<uint8_t>().swap(c.m_in);
    std::vector<uint8_t>().swap(c.m_out);
    c.m_state = kOff;
    c.m_watchingOut = false;
}

void CLoadWorker::OnTcpEvent(uint32_t local, uint32_t events) {
    if (local >= m_clients.size()) return;
    Client& c = m_clients[local];
    if (c.m_fd < 0) return;
    if (c.m_state == kConnecting) {
        if (!(events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) return;
        // Being writable only says that the connect has ended; SO_ERROR tells whether it
        // succeeded.
        int error = 0;
        socklen_t len = sizeof error;
        getsockopt(c.m_fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0 || (events & (EPOLLERR | EPOLLHUP))) {
            LoginFailed(local, m_counters.m_connectFailures);
            return;
        }
        c.m_state = kLoggingIn;
        // Epoll is level-triggered here, so a writable socket left on EPOLLOUT would end every
        // wait at once.
        WatchOut(local, false);
        SendLoginRequest(local);
        return;
    }
    if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) ReadTcp(local);
    // ReadTcp may have disconnected the client, hence the second look at the descriptor.
    if (c.m_fd >= 0 && (events & EPOLLOUT)) FlushTcp(local);
}

void CLoadWorker::ReadTcp(uint32_t local) {
    Client& c = m_clients[local];
    uint8_t* buffer = m_readBuffer.data();
    const size_t size = m_readBuffer.size();
    while (c.m_fd >= 0) {
        const ssize_t n = recv(c.m_fd, buffer, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n <= 0) {
            // The server ended the link (EOF or reset).
            m_counters.m_closedByServer.fetch_add(1, std::memory_order_relaxed);
            Disconnect(local, false);
            return;
        }
        const uint8_t* data = buffer;
        size_t length = size_t(n);
        // Bytes of an unfinished frame are kept in m_in. Without any, frames are parsed straight
        // from the read buffer and just the unfinished tail is copied.
        const bool joined = !c.m_in.empty();
        if (joined) {
            c.m_in.insert(c.m_in.end(), buffer, buffer + n);
            data = c.m_in.data();
            length = c.m_in.size();
        }
        size_t at = 0;
        while (length - at >= kFrameHeaderSize) {
            const uint32_t frameLength = LoadLe32(data + at);
            // The length includes the header. A smaller value could leave the loop stuck at the
            // same place, and after a wrong length the next frame start can't be found, so the
            // link is dropped.
            if (frameLength < kFrameHeaderSize || frameLength > kMaxFrame) {
                m_counters.m_badFrames.fetch_add(1, std::memory_order_relaxed);
                Disconnect(local, false);
                return;
            }
            // If 100 bytes hold a frame of 60 and the start of one of 50, the first is handled and
            // the remaining 40 bytes wait for 10 more.
            if (length - at < frameLength) break;
            std::unique_ptr<CPackage> frame = CPackage::FromBytes(data + at, frameLength);
            at += frameLength;
            if (frame) OnFrame(local, *frame);
            // A frame such as a refused login disconnects the client, which frees m_in; data may
            // point into it and must not be used again.
            if (c.m_fd < 0) return;
        }
        if (joined) {
            c.m_in.erase(c.m_in.begin(), c.m_in.begin() + ptrdiff_t(at));
            if (c.m_in.empty() && c.m_in.capacity() > 4096) std::vector<uint8_t>().swap(c.m_in);
        } else if (at < length) {
            c.m_in.assign(data + at, data + length);
        }
        // A read that didn't fill the buffer has most likely emptied the socket. If not,
        // level-triggered epoll reports it again.
        if (size_t(n) < size) return;
    }
}

void CLoadWorker::FlushTcp(uint32_t local) {
    Client& c = m_clients[local];
    while (!c.m_out.empty()) {
        const ssize_t n = send(c.m_fd, c.m_out.data(), c.m_out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0) return;  // the read side reports the end of the link
        c.m_out.erase(c.m_out.begin(), c.m_out.begin() + n);
    }
    std::vector<uint8_t>().swap(c.m_out);
    WatchOut(local, false);
}

void CLoadWorker::WatchOut(uint32_t local, bool on) {
    Client& c = m_clients[local];
    if (c.m_watchingOut == on || c.m_fd < 0) return;
    epoll_event ev{};
    // EPOLL_CTL_MOD replaces the whole mask, so the read events have to be repeated.
    ev.events = EPOLLIN | EPOLLRDHUP | (on ? uint32_t(EPOLLOUT) : 0u);
    ev.data.u64 = local;
    epoll_ctl(m_epoll, EPOLL_CTL_MOD, c.m_fd, &ev);
    c.m_watchingOut = on;
}

// True means that the frame was handed to the link or socket or queued, not that it arrived. On
// TCP, false means that none of its bytes were sent, so the caller can drop the frame without
// damaging the stream.
bool CLoadWorker::SendFrame(uint32_t local, CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    const size_t length = frame.Length();
    Client& c = m_clients[local];
    if (c.m_link) {
        const uint32_t source = ClientSourceAddress(GlobalIndex(local));
        c.m_link->SetClock(m_clock);
        return c.m_link->SendFrame(bytes, length, [&](const uint8_t* b, size_t n) { Emit(source, b, n); });
    }
    if (c.m_fd < 0) return false;
    // Earlier bytes, perhaps the rest of a half-sent frame, are still waiting. Sending directly
    // now would put this frame in the middle of them.
    if (!c.m_out.empty()) {
        if (c.m_out.size() > kTcpOutLimit) return false;
        c.m_out.insert(c.m_out.end(), bytes, bytes + length);
        return true;
    }
    ssize_t n = send(c.m_fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n == ssize_t(length)) return true;
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
        n = 0;
    }
    // After a partial send the rest has to follow: of 100 bytes with 30 taken, 70 are kept and
    // FlushTcp sends them once the socket is writable.
    c.m_out.assign(bytes + n, bytes + length);
    WatchOut(local, true);
    return true;
}

// Copies the datagram into the batch together with the address it must appear to come from. A full
// batch is flushed first, so there is room for the new one; datagrams above the size limit are
// dropped.
void CLoadWorker::Emit(uint32_t source, const uint8_t* bytes, size_t length) {
    if (length > kMaxDataDatagram) return;
    if (m_outCount == m_outQueue.size()) FlushUdp();
    OutDatagram& d = m_outQueue[m_outCount++];
    d.m_source = source;
    d.m_length = uint16_t(length);
    std::memcpy(d.m_bytes, bytes, length);
}

void CLoadWorker::FlushUdp() {
    if (m_outCount == 0) return;
    mmsghdr messages[kOutBatch];
    iovec iov[kOutBatch];
    alignas(cmsghdr) char control[kOutBatch][CMSG_SPACE(sizeof(in_pktinfo))];
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(m_shared.m_serverUdpPort);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::memset(messages, 0, sizeof(mmsghdr) * m_outCount);
    std::memset(control, 0, sizeof control[0] * m_outCount);
    for (size_t i = 0; i < m_outCount; ++i) {
        iov[i] = {m_outQueue[i].m_bytes, m_outQueue[i].m_length};
        msghdr& m = messages[i].msg_hdr;
        m.msg_name = &to;
        m.msg_namelen = sizeof to;
        m.msg_iov = &iov[i];
        m.msg_iovlen = 1;
        m.msg_control = control[i];
        m.msg_controllen = sizeof control[i];
        cmsghdr* cm = CMSG_FIRSTHDR(&m);
        cm->cmsg_level = IPPROTO_IP;
        cm->cmsg_type = IP_PKTINFO;
        cm->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
        in_pktinfo info{};
        // Sets the source address per datagram, which lets one socket speak for many clients. The
        // interface index stays 0, so routing picks the interface.
        info.ipi_spec_dst.s_addr = htonl(m_outQueue[i].m_source);
        std::memcpy(CMSG_DATA(cm), &info, sizeof info);
    }
    size_t sent = 0;
    int waits = 0;
    while (sent < m_outCount) {
        // May send fewer than asked for: if 40 of 64 go out, the next call starts at message 40.
        // An error always concerns the first unsent message, so skipping one message below skips
        // the right one.
        const int r = sendmmsg(m_udp, messages + sent, unsigned(m_outCount - sent), 0);
        if (r > 0) {
            sent += size_t(r);
            continue;
        }
        if (errno == EINTR) continue;
        // The 100 waits of up to 1 ms count for the whole flush and not per datagram, so a blocked
        // socket can't hold up the loop for long.
        if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) && ++waits <= 100) {
            pollfd p{m_udp, POLLOUT, 0};
            poll(&p, 1, 1);
            continue;
        }
        // Give up on this one; the reliable layer resends data pieces.
        m_counters.m_udpSendFailures.fetch_add(1, std::memory_order_relaxed);
        ++sent;
    }
    m_outCount = 0;
}

void CLoadWorker::ReadUdp() {
    mmsghdr messages[kReadBatch];
    iovec iov[kReadBatch];
    sockaddr_in from[kReadBatch];
    alignas(cmsghdr) char control[kReadBatch][64];
    const uint32_t t = m_shared.m_threads;
    // At most 16 * 64 = 1024 datagrams per call, so that TCP clients and pacing get their turn.
    // Epoll reports what is left on the next pass.
    for (int round = 0; round < 16; ++round) {
        for (int i = 0; i < kReadBatch; ++i) {
            iov[i] = {m_readBuffer.data() + size_t(i) * kReadSlot, kReadSlot};
            msghdr& m = messages[i].msg_hdr;
            // recvmmsg overwrites the name and control lengths, so the headers are rebuilt for
            // each round.
            m = {};
            m.msg_name = &from[i];
            m.msg_namelen = sizeof from[i];
            m.msg_iov = &iov[i];
            m.msg_iovlen = 1;
            m.msg_control = control[i];
            m.msg_controllen = sizeof control[i];
        }
        const int r = recvmmsg(m_udp, messages, kReadBatch, MSG_DONTWAIT, nullptr);
        if (r <= 0) return;
        m_clock = ClockMs(SteadyNs());
        for (int i = 0; i < r; ++i) {
            msghdr& m = messages[i].msg_hdr;
            uint32_t destination = 0;
            for (cmsghdr* cm = CMSG_FIRSTHDR(&m); cm; cm = CMSG_NXTHDR(&m, cm)) {
                if (cm->cmsg_level == IPPROTO_IP && cm->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    std::memcpy(&info, CMSG_DATA(cm), sizeof info);
                    // The address the server sent to identifies the client, since the socket and
                    // its port are the same for all of them.
                    destination = ntohl(info.ipi_addr.s_addr);
                }
            }
            const int64_t k = ClientIndexFromAddress(destination);
            // Accepts only datagrams from the server's port to a client of this thread. With 4
            // threads, client 9 belongs to thread 1 (9 % 4) as local index 9 / 4 = 2.
            if (ntohs(from[i].sin_port) != m_shared.m_serverUdpPort || k < 0 || uint64_t(k) % t != m_number ||
                uint64_t(k) / t >= m_clients.size()) {
                m_counters.m_udpStrayDatagrams.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            if (!m_clients[size_t(k / t)].m_link) {
                // Still on its way when the client closed its link.
                m_counters.m_udpAfterClose.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            const uint32_t local = uint32_t(k / t);
            Client& c = m_clients[local];
            const uint32_t source = uint32_t(destination);
            c.m_link->SetClock(m_clock);
            const auto event = c.m_link->OnDatagram(static_cast<const uint8_t*>(iov[i].iov_base), messages[i].msg_len,
                                                    [&](const uint8_t* b, size_t n) { Emit(source, b, n); });
            switch (event) {
            case CUdpClientLink::Event::kAccepted:
                // The state check keeps a repeated accept from sending a second login request.
                if (c.m_state == kConnecting) {
                    c.m_state = kLoggingIn;
                    SendLoginRequest(local);
                }
                break;
            case CUdpClientLink::Event::kData:
                // One datagram can make several frames available. The link is tested each time
                // because OnFrame may disconnect the client.
                while (c.m_link) {
                    std::unique_ptr<CPackage> frame = c.m_link->NextFrame();
                    if (!frame) break;
                    OnFrame(local, *frame);
                }
                break;
            case CUdpClientLink::Event::kClosed:
                m_counters.m_closedByServer.fetch_add(1, std::memory_order_relaxed);
                Disconnect(local, false);
                break;
            case CUdpClientLink::Event::kNone:
                break;
            }
        }
        if (r < kReadBatch) return;
    }
}

void CLoadWorker::OnFrame(uint32_t local, CPackage& frame) {
    Client& c = m_clients[local];
    try {
        switch (frame.Code()) {
        case msgcode::kLoginReply:
            // A reply that isn't awaited is counted as another frame, so a repeated one can't
            // raise the online count twice.
            if (c.m_state != kLoggingIn) {
                m_counters.m_otherFrames.fetch_add(1, std::memory_order_relaxed);
            } else if (LoginReply::Decode(frame).m_result == 0) {
                LoginSucceeded(local, SteadyNs());
            } else {
                LoginFailed(local, m_counters.m_loginsRefused);
            }
            break;
        case msgcode::kVersionError:
            LoginFailed(local, m_counters.m_versionErrors);
            break;
        case msgcode::kInstantMessage:
            OnInstantMessage(local, frame);
            break;
        case msgcode::kMessageAck:
            m_counters.m_acksReceived.fetch_add(1, std::memory_order_relaxed);
            break;
        case msgcode::kFriendOnline:
        case msgcode::kFriendUpdate:
        case msgcode::kFriendOffline:
        case msgcode::kFriendState:
            m_counters.m_presenceFrames.fetch_add(1, std::memory_order_relaxed);
            break;
        default:
            m_counters.m_otherFrames.fetch_add(1, std::memory_order_relaxed);
            break;
        }
    } catch (const PackageError&) {
        // A frame that can't be decoded costs a count but leaves the link up, unlike a bad length
        // in ReadTcp.
        m_counters.m_badFrames.fetch_add(1, std::memory_order_relaxed);
    }
}

void CLoadWorker::OnInstantMessage(uint32_t local, CPackage& frame) {
    // Taken before decoding, so that the work on this side stays out of the latency.
    const uint64_t now = SteadyNs();
    const InstantMessage message = InstantMessage::Decode(frame);
    const uint32_t k = GlobalIndex(local);
    const int32_t own = m_shared.m_users[k].m_id;
    m_counters.m_msgsReceived.fetch_add(1, std::memory_order_relaxed);
    // A wrong receiver is only counted; the line is still measured and acknowledged below.
    if (message.m_receiverId != own) m_counters.m_msgsWrongReceiver.fetch_add(1, std::memory_order_relaxed);
    uint32_t phase = 0, id = 0;
    uint64_t sentNs = 0;
    if (ParseText(message.m_text, phase, id, sentNs) && phase == m_shared.m_currentPhase.load() &&
        id < m_shared.m_deliveredSize) {
        // The exchange lets exactly one arrival per phase see a different old value, even across
        // threads. If id 17 holds 2 in phase 3, the first arrival gets 2 and is measured, the
        // second gets 3 and is a duplicate. Ids can thus be reused in the next phase without
        // clearing the array.
        if (m_shared.m_delivered[id].exchange(phase) != phase) {
            std::lock_guard lock(m_histogramMutex);
            m_chatLatency[m_shared.IsTcp(k) ? 0 : 1].Add(now > sentNs ? now - sentNs : 0);
        } else {
            m_counters.m_msgsDuplicate.fetch_add(1, std::memory_order_relaxed);
        }
    } else {
        m_counters.m_msgsStale.fetch_add(1, std::memory_order_relaxed);
    }
    // Stale and duplicate lines are acknowledged too.
    MessageAck ack;
    ack.m_ackerId = own;
    ack.m_senderId = message.m_senderId;
    ack.m_sequence = message.m_sequence;
    SendFrame(local, *ack.Encode());
}

void CLoadWorker::DoChatWork(uint64_t now) {
    if (m_planDone || now < m_plan.m_startNs) return;
    const uint64_t until = std::min(now, m_plan.m_endNs);
    if (until > m_lastTokenNs) {
        m_tokens += m_plan.m_rate / m_shared.m_threads * double(until - m_lastTokenNs) / 1e9;
        m_lastTokenNs = until;
    }
    const uint32_t t = m_shared.m_threads;
    const uint32_t active = m_plan.m_active;
    const uint32_t mine = active > m_number ? (active - m_number + t - 1) / t : 0;
    const uint32_t ring = uint32_t(m_shared.m_users.size());
    // Senders take turns in a fixed shuffled order, so each sends at an even pace (rate / active lines per
    // second) as people do, never in the bursts random picks give, which a server's per-sender limit cuts.
    if (m_senders.size() != mine) {
        m_senders.resize(mine);
        for (uint32_t i = 0; i < mine; ++i) m_senders[i] = i;
        for (uint32_t i = mine; i > 1; --i) std::swap(m_senders[i - 1], m_senders[Random() % i]);
        m_nextSender = 0;
    }
    // Bounded per pass, so replies and acks keep being read while a backlog is worked off.
    for (int sentNow = 0; m_tokens >= 1 && mine > 0 && sentNow < 2048; ++sentNow) {
        m_tokens -= 1;
        uint32_t local = 0, k = 0, target = ring;
        for (int tries = 0; tries < 4 && target == ring; ++tries) {
            local = m_senders[m_nextSender];
            m_nextSender = (m_nextSender + 1) % mine;
            k = GlobalIndex(local);
            if (m_clients[local].m_state != kOnline) continue;
            const uint32_t d = 1 + Random() % 9;
            bool after = Random() & 1;
            for (int side = 0; side < 2; ++side, after = !after) {
                const uint32_t j = after ? (k + d) % ring : (k + ring - d) % ring;
                if (j < active && m_shared.m_online[j].load(std::memory_order_relaxed)) {
                    target = j;
                    break;
                }
            }
        }
        if (target == ring) {
            m_counters.m_msgsNoTarget.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        if (m_messageCounter >= m_messageCapacity) {
            m_counters.m_msgsCapacity.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        Client& c = m_clients[local];
        const uint32_t id = m_messageCounter * t + m_number;
        InstantMessage message;
        message.m_senderId = m_shared.m_users[k].m_id;
        message.m_receiverId = m_shared.m_users[target].m_id;
        message.m_senderNickname = "load" + std::to_string(k + 1);
        message.m_textHeight = 180;
        message.m_sequence = c.m_sequence + 1;
        message.m_text = std::to_string(m_plan.m_phase) + ":" + std::to_string(id) + ":" + std::to_string(SteadyNs());
        if (SendFrame(local, *message.Encode())) {
            ++c.m_sequence;
            ++m_messageCounter;
            if (c.m_lastLineNs != 0 && now - c.m_lastLineNs < m_counters.m_minSenderGapNs.load(std::memory_order_relaxed))
                m_counters.m_minSenderGapNs.store(now - c.m_lastLineNs, std::memory_order_relaxed);
            c.m_lastLineNs = now;
            m_counters.m_msgsSent.fetch_add(1, std::memory_order_relaxed);
        } else {
            m_counters.m_msgsBackpressure.fetch_add(1, std::memory_order_relaxed);
        }
    }
    if (now >= m_plan.m_endNs) {
        m_planDone = true;
        m_counters.m_doneGeneration.store(m_plan.m_generation, std::memory_order_release);
    }
}

void CLoadWorker::Periodic(uint64_t now) {
    if (now - m_lastPendingCheck >= 100 * kMs) {
        m_lastPendingCheck = now;
        // Entries still pending are moved to the front and the rest cut off, so finished attempts
        // leave the list here.
        size_t keep = 0;
        for (size_t i = 0; i < m_attempting.size(); ++i) {
            const uint32_t local = m_attempting[i];
            Client& c = m_clients[local];
            if (!c.m_pendingLogin) continue;
            if (c.m_state == kConnecting && c.m_link) {
                // Measured per attempt from the link's own start, whereas TCP connects and login
                // replies are timed from StartLogin.
                if (m_clock - c.m_link->ConnectStart() > kConnectTimeoutMs) {
                    if (c.m_attempts < kUdpConnectAttempts) {
                        ++c.m_attempts;
                        m_counters.m_udpConnectRetries.fetch_add(1, std::memory_order_relaxed);
                        StartUdp(local);
                    } else {
                        LoginFailed(local, m_counters.m_connectFailures);
                    }
                }
            } else if (c.m_state == kConnecting && now - c.m_startNs > kTcpConnectTimeoutNs) {
                LoginFailed(local, m_counters.m_connectFailures);
            } else if (c.m_state == kLoggingIn && now - c.m_startNs > kLoginReplyTimeoutNs) {
                LoginFailed(local, m_counters.m_loginTimeouts);
            }
            if (c.m_pendingLogin) m_attempting[keep++] = local;
        }
        m_attempting.resize(keep);
    }
    if (now - m_lastUdpWalk >= 1000 * kMs) {
        m_lastUdpWalk = now;
        for (uint32_t local = 0; local < m_clients.size(); ++local) {
            Client& c = m_clients[local];
            // Links still connecting are handled by the retry check above.
            if (!c.m_link || c.m_state == kConnecting) continue;
            const uint32_t source = ClientSourceAddress(GlobalIndex(local));
            auto emit = [&](const uint8_t* b, size_t n) { Emit(source, b, n); };
            c.m_link->SetClock(m_clock);
            c.m_link->Flush(emit);
            c.m_link->KeepAliveIfDue(emit);
            // A real client would give the link up here; keep it, but count it once.
            if (int32_t(m_clock - c.m_link->LastAlive()) > int32_t(kSilenceLimitMs) && c.m_attempts != 0xFF) {
                // 0xFF marks the client as counted. The field is free for this because retries
                // read it only while connecting, and StartLogin sets it back to 1.
                c.m_attempts = 0xFF;
                m_counters.m_udpSilent.fetch_add(1, std::memory_order_relaxed);
            }
        }
    }
}

}  // namespace zq::bench
