/*
 * Passes each datagram through Forward, which drops it, parks it in its direction's held queue, or
 * delivers it and then ages that queue. All decisions draw from one generator, so the same seed
 * with the same arrivals repeats the same run.
 */
#include "support/impairment_relay.h"

#include <poll.h>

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

void CImpairmentRelay::Deliver(Direction& d, const std::vector<uint8_t>& bytes) {
    d.out->SendTo(d.targetPort, bytes);
    ++d.counts->delivered;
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
        while (auto datagram = d->in->Receive()) {
            ++read;
            ++d->counts->datagrams;
            d->counts->bytes += datagram->bytes.size();
            Forward(*d, datagram->bytes);
            // The copy takes its own rolls and may be lost or held.
            if (Roll(m_impairment.duplicatePercent)) Forward(*d, datagram->bytes);
        }
        // Lets held datagrams out even when no traffic follows.
        Age(*d);
    }
    return read;
}

void CImpairmentRelay::Flush() {
    for (Direction* d : {&m_aToB, &m_bToA}) {
        for (const Held& h : d->held) Deliver(*d, h.bytes);
        d->held.clear();
    }
}

}  // namespace zq::test

namespace zq::test {

bool CImpairmentRelay::Wait(int timeoutMs) {
    pollfd fds[2] = {{m_facingA.Fd(), POLLIN, 0}, {m_facingB.Fd(), POLLIN, 0}};
    return ::poll(fds, 2, timeoutMs) > 0;
}

}  // namespace zq::test
