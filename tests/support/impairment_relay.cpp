#include "support/impairment_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

namespace zq::test {

CImpairmentRelay::CImpairmentRelay(int portA, int portB, uint32_t seed)
    : m_aToB{&m_facingA, &m_facingB, portB, &m_fromA, {}},
      m_bToA{&m_facingB, &m_facingA, portA, &m_fromB, {}},
      m_random(seed) {}

bool CImpairmentRelay::Roll(int percent) {
    // Returns before drawing, so an impairment that is off does not shift the random sequence for
    // the others.
    if (percent <= 0) return false;
    return int(m_random() % 100) < percent;
}

void CImpairmentRelay::KeepRuns() {
    m_keepRuns = true;
    m_readBuffer.resize(65536);
    const int on = 1;
    for (CRawUdpSocket* socket : {&m_facingA, &m_facingB}) ::setsockopt(socket->Fd(), SOL_UDP, UDP_GRO, &on, sizeof on);
}

void CImpairmentRelay::Deliver(Direction& d, const std::vector<uint8_t>& bytes) {
    ++d.counts->delivered;
    if (!m_keepRuns) {
        d.out->SendTo(d.targetPort, bytes);
        return;
    }
    constexpr size_t kMaxRun = 64, kMaxRunBytes = 65000;
    if (d.runCount > 0 && (d.runEnded || bytes.size() > d.runSegment || d.runCount == kMaxRun ||
                           d.run.size() + bytes.size() > kMaxRunBytes))
        SendRun(d);
    if (d.runCount == 0) d.runSegment = bytes.size();
    d.run.insert(d.run.end(), bytes.begin(), bytes.end());
    ++d.runCount;
    d.runEnded = bytes.size() < d.runSegment;
}

void CImpairmentRelay::SendRun(Direction& d) {
    if (d.runCount == 0) return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(uint16_t(d.targetPort));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    iovec v{d.run.data(), d.run.size()};
    msghdr m{};
    m.msg_name = &to;
    m.msg_namelen = sizeof to;
    m.msg_iov = &v;
    m.msg_iovlen = 1;
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(uint16_t))] = {};
    if (d.runCount > 1) {
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&m);
        c->cmsg_level = SOL_UDP;
        c->cmsg_type = UDP_SEGMENT;
        c->cmsg_len = CMSG_LEN(sizeof(uint16_t));
        const uint16_t segment = uint16_t(d.runSegment);
        std::memcpy(CMSG_DATA(c), &segment, sizeof segment);
    }
    ::sendmsg(d.out->Fd(), &m, 0);
    d.run.clear();
    d.runCount = 0;
    d.runEnded = false;
}

int CImpairmentRelay::ReadRuns(Direction& d) {
    int read = 0;
    for (;;) {
        sockaddr_in from{};
        iovec v{m_readBuffer.data(), m_readBuffer.size()};
        alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr m{};
        m.msg_name = &from;
        m.msg_namelen = sizeof from;
        m.msg_iov = &v;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(d.in->Fd(), &m, MSG_DONTWAIT);
        if (n < 0) break;
        size_t segment = size_t(n);
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
            int size = 0;
            if (c->cmsg_level == SOL_UDP && c->cmsg_type == UDP_GRO) std::memcpy(&size, CMSG_DATA(c), sizeof size);
            if (size > 0) segment = size_t(size);
        }
        for (size_t offset = 0; offset < size_t(n) || n == 0; offset += segment) {
            const std::vector<uint8_t> bytes(m_readBuffer.begin() + long(offset),
                                             m_readBuffer.begin() + long(std::min(size_t(n), offset + segment)));
            ++read;
            ++d.counts->datagrams;
            d.counts->bytes += bytes.size();
            Forward(d, bytes);
            if (Roll(m_impairment.duplicatePercent)) Forward(d, bytes);
            if (n == 0) break;
        }
    }
    return read;
}

void CImpairmentRelay::Age(Direction& d) {
    for (auto it = d.held.begin(); it != d.held.end();) {
        if (--it->remaining > 0) {
            ++it;
            continue;
        }
        Deliver(d, it->bytes);
        it = d.held.erase(it);
    }
}

void CImpairmentRelay::Forward(Direction& d, const std::vector<uint8_t>& bytes) {
    if (Roll(m_impairment.lossPercent)) return;
    if (Roll(m_impairment.reorderPercent)) {
        d.held.push_back({bytes, 1 + int(m_random() % 3)});
        return;
    }
    Deliver(d, bytes);
    // Aging follows delivery, so a datagram held with remaining 1 leaves right behind this one and
    // the two swap places.
    Age(d);
}

int CImpairmentRelay::Pump() {
    int read = 0;
    for (Direction* d : {&m_aToB, &m_bToA}) {
        if (m_keepRuns) {
            read += ReadRuns(*d);
            Age(*d);
            SendRun(*d);
            continue;
        }
        while (auto datagram = d->in->Receive()) {
            ++read;
            ++d->counts->datagrams;
            d->counts->bytes += datagram->bytes.size();
            Forward(*d, datagram->bytes);
            if (Roll(m_impairment.duplicatePercent)) Forward(*d, datagram->bytes);
        }
        Age(*d);
    }
    return read;
}

void CImpairmentRelay::Flush() {
    for (Direction* d : {&m_aToB, &m_bToA}) {
        for (const Held& h : d->held) Deliver(*d, h.bytes);
        d->held.clear();
        SendRun(*d);
    }
}

}  // namespace zq::test

namespace zq::test {

bool CImpairmentRelay::Wait(int timeoutMs) {
    pollfd fds[2] = {{m_facingA.Fd(), POLLIN, 0}, {m_facingB.Fd(), POLLIN, 0}};
    return ::poll(fds, 2, timeoutMs) > 0;
}

}  // namespace zq::test
