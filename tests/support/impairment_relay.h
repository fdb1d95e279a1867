#pragma once
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "support/raw_udp_socket.h"

namespace zq::test {

// A seeded relay between two loopback UDP endpoints A and B that drops, duplicates and reorders datagrams.
// A sends to PortForA() and is heard by B as coming from there; B sends to PortForB(). Nothing runs on
// its own: each Pump forwards what waits, so a test decides exactly when datagrams move.
class CImpairmentRelay {
public:
    struct Impairment {
        int lossPercent = 0;
        int duplicatePercent = 0;
        int reorderPercent = 0;  // held back behind 1 to 3 later datagrams (or pumps)
    };
    struct Counts {
        uint64_t datagrams = 0;  // what the side put on the wire, before any impairment
        uint64_t bytes = 0;      // UDP payload bytes
        uint64_t delivered = 0;  // datagrams handed to the other side
    };

    CImpairmentRelay(int portA, int portB, uint32_t seed);

    int PortForA() const { return m_facingA.Port(); }
    int PortForB() const { return m_facingB.Port(); }
    void SetImpairment(const Impairment& impairment) { m_impairment = impairment; }
    // Takes the runs of datagrams that a sender's kernel joined (UDP_GRO) and passes what survives the
    // impairment on as runs again (UDP_SEGMENT), as a network with segmentation offload on both ends would:
    // every datagram is still counted, impaired and delivered as one. For a benchmark; tests keep it off.
    void KeepRuns();
    // Forwards every waiting datagram both ways; returns how many were read.
    int Pump();
    // Sends every held-back datagram on.
    void Flush();
    // Waits up to timeoutMs for a datagram on either side (for a benchmark that runs the relay on a
    // thread of its own, like a network between the two ends).
    bool Wait(int timeoutMs);

    const Counts& FromA() const { return m_fromA; }
    const Counts& FromB() const { return m_fromB; }
    void ResetCounts() { m_fromA = m_fromB = Counts{}; }

private:
    struct Held {
        std::vector<uint8_t> bytes;
        int remaining;
    };
    struct Direction {
        CRawUdpSocket* in;   // where the datagrams arrive
        CRawUdpSocket* out;  // where they leave from
        int targetPort;
        Counts* counts;
        std::deque<Held> held;
        // The run being gathered in KeepRuns mode: datagrams of one length, the last maybe shorter.
        std::vector<uint8_t> run = {};
        size_t runSegment = 0;
        size_t runCount = 0;
        bool runEnded = false;
    };

    bool Roll(int percent);
    void Forward(Direction& d, const std::vector<uint8_t>& bytes);
    void Deliver(Direction& d, const std::vector<uint8_t>& bytes);
    void Age(Direction& d);
    int ReadRuns(Direction& d);
    void SendRun(Direction& d);

    CRawUdpSocket m_facingA;
    CRawUdpSocket m_facingB;
    Counts m_fromA;
    Counts m_fromB;
    Direction m_aToB;
    Direction m_bToA;
    Impairment m_impairment;
    std::mt19937 m_random;
    bool m_keepRuns = false;
    std::vector<uint8_t> m_readBuffer;
};

}  // namespace zq::test
