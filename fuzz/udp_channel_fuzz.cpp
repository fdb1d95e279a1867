// Stateful fuzzing of the UDP channel: arbitrary datagram sequences into one connection and, through a fake
// socket port, into the channel's Poll, interleaved with clock steps, opens, sends and restarts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "transport/udp_channel.h"

namespace {

using namespace zq;

// An in-memory network: m_open maps each open socket to the datagrams waiting in it, and a socket
// missing from the map is closed. Sends are checked and dropped; only Deliver fills a queue.
class CFakePort : public IDatagramSocketPort {
public:
    struct Datagram {
        std::vector<uint8_t> bytes;
        std::string address;
        int port;
    };

    DatagramSocket Open(uint16_t) override {
        // Numbers are never reused, so SendTo and Close can tell a closed socket from one opened
        // later.
        const DatagramSocket s = m_next++;
        m_open[s];
        return s;
    }
    bool SendTo(DatagramSocket socket, const uint8_t*, size_t length, const std::string&, int) override {
        if (!m_open.count(socket)) std::abort();  // a send from a closed socket
        if (length < kDatagramHeaderSize || length > kMaxDataDatagram) std::abort();
        ++m_sent;
        return true;
    }
    bool Waiting(DatagramSocket socket) override {
        auto it = m_open.find(socket);
        return it != m_open.end() && !it->second.empty();
    }
    long Read(DatagramSocket socket, uint8_t* buffer, size_t capacity, std::string& address, int& port) override {
        auto it = m_open.find(socket);
        if (it == m_open.end() || it->second.empty()) return -1;
        Datagram d = std::move(it->second.front());
        it->second.pop_front();
        const size_t n = std::min(capacity, d.bytes.size());
        if (n) std::copy(d.bytes.begin(), d.bytes.begin() + long(n), buffer);
        address = d.address;
        port = d.port;
        // Returns the full length even when only capacity bytes were copied: a datagram of 1099
        // bytes read into a smaller buffer still reports 1099, so the caller must not take the
        // result as the number of bytes stored.
        return long(d.bytes.size());
    }
    int LocalPort(DatagramSocket socket) override { return 5000 + socket; }
    void Close(DatagramSocket socket) override {
        if (!m_open.erase(socket)) std::abort();  // closed twice
    }

    // Every hold of an operation must end with its flush.
    void HoldSends() override { ++m_holds; }
    void Flush() override {
        if (--m_holds < 0) std::abort();
    }
    int Holds() const { return m_holds; }

    void Deliver(DatagramSocket socket, Datagram d) {
        // find rather than operator[], which would open a closed socket again; a datagram for a
        // closed socket is lost.
        auto it = m_open.find(socket);
        if (it != m_open.end()) it->second.push_back(std::move(d));
    }
    std::vector<DatagramSocket> OpenSockets() const {
        std::vector<DatagramSocket> v;
        for (const auto& [s, q] : m_open) v.push_back(s);
        return v;
    }

private:
    DatagramSocket m_next = 3;
    std::map<DatagramSocket, std::deque<Datagram>> m_open;
    uint64_t m_sent = 0;
    int m_holds = 0;
};

class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t U16() { return uint16_t(Byte() | Byte() << 8); }
    std::vector<uint8_t> Bytes(size_t n) {
        // A request past the end gets what is left: 10 bytes wanted with 3 remaining yield 3, and
        // m_pos stops at m_size.
        n = std::min(n, m_size - std::min(m_pos, m_size));
        std::vector<uint8_t> v(m_data + m_pos, m_data + m_pos + n);
        m_pos += n;
        return v;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

const char* const kAddresses[] = {"127.0.0.1", "10.0.0.1", "10.0.1.1", "192.168.7.200"};

std::vector<uint8_t> Datagram(CInput& in) {
    // Either raw bytes or a well-formed header with fuzzed fields, so both paths get deep.
    const uint8_t shape = in.Byte();
    if (shape & 1) return in.Bytes(in.U16() % 1100);
    std::vector<uint8_t> d(kDatagramHeaderSize);
    DatagramHeader h;
    h.type = uint8_t(shape >> 1) % 8;
    h.sequence = in.Byte() % 64;
    const std::vector<uint8_t> payload = in.Bytes(in.Byte() % 230);
    // Bit 1 of shape is also the lowest bit of type, so odd types state the true payload length
    // and even ones a byte that may not match it. A shape of 6 gives type 3 with the true length,
    // 4 gives type 2 with a fuzzed one.
    h.payloadLength = (shape & 2) ? uint32_t(payload.size()) : in.Byte();
    h.pieceCount = in.Byte() % 5;
    WriteDatagramHeader(d.data(), h);
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

void CheckFrame(const std::unique_ptr<CPackage>& frame) {
    if (frame->Length() < kFrameHeaderSize) std::abort();
}

void CheckChannel(const CUdpChannel& channel, uint32_t& lastHandle) {
    for (const auto& c : channel.Connections()) {
        // SetRemote may give two connections one endpoint; the lookup must still find one of them exactly.
        const CUdpConnection* found = channel.FindConnection(c->RemoteAddress(), c->RemotePort());
        if (!found || found->RemoteAddress() != c->RemoteAddress() || found->RemotePort() != c->RemotePort())
            std::abort();
        // Handles, unlike endpoints, must be unique: the lookup has to return this very object.
        if (channel.FindByHandle(c->Handle()) != c.get()) std::abort();
        if (c->State() < kStateIdle || c->State() > kStateFailed) std::abort();
        if (c->Handle() > lastHandle) lastHandle = c->Handle();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CInput in(data, size);
    // Declared first, so it is destroyed after lone and channel, which are both constructed with
    // it.
    CFakePort port;
    const DatagramSocket single = port.Open(0);
    CUdpConnection lone(1, port, single, "127.0.0.1", 9000, 0);
    lone.SetState(kStateConnected);
    uint32_t now = 0;
    {
        // The channel has its own block so that its destructor has run before the open sockets are
        // compared.
        CUdpChannel channel(port);
        channel.Start(0, now);
        uint32_t lastHandle = 0;
        // Each pass takes at least one byte to choose its step, so the loop ends with the input.
        while (!in.Empty()) {
            switch (in.Byte() % 9) {
                case 0: {  // a datagram for the lone connection
                    const std::vector<uint8_t> d = Datagram(in);
                    // The lone connection gets only datagrams with room for a whole header; the
                    // next case delivers shorter ones to the channel as well.
                    if (d.size() >= kDatagramHeaderSize) lone.OnDatagram(d.data(), d.size());
                    while (auto frame = lone.NextFrame()) CheckFrame(frame);
                    break;
                }
                case 1: {  // a datagram into one of the channel's sockets
                    const auto sockets = channel.Sockets();
                    if (sockets.empty()) break;
                    const DatagramSocket s = sockets[in.Byte() % sockets.size()];
                    const uint8_t source = in.Byte();
                    // source picks one of 12 endpoints: 6 gives index 6 % 4 = 2, the third
                    // address, and port 7000 + 6 / 4 % 3 = 7001. Opens and sends below use the
                    // same formula, so all three can meet on one endpoint.
                    port.Deliver(s, {Datagram(in), kAddresses[source % 4], 7000 + source / 4 % 3});
                    break;
                }
                case 2:
                    now += uint32_t(in.U16()) * 8;  // up to about nine minutes per step
                    // Only the lone connection ticks here. The channel is polled in its own step,
                    // so several jumps can pile up before it sees the time.
                    lone.Tick(now);
                    break;
                case 3: {  // the channel tick
                    channel.SetClock(now);
                    CUdpChannel::PollResult r = channel.Poll(now);
                    for (CUdpConnection* c : r.holdingData) {
                        while (auto frame = c->NextFrame()) CheckFrame(frame);
                    }
                    break;
                }
                case 4: {
                    const uint8_t target = in.Byte();
                    const auto sockets = channel.Sockets();
                    // Bit 7 asks for an existing socket: 0x86 is 134, so of two sockets it takes
                    // 134 % 2 = 0, the first. Without the bit, or with no sockets, kNoSocket is
                    // passed.
                    const DatagramSocket s =
                        (target & 0x80) && !sockets.empty() ? sockets[target % sockets.size()] : kNoSocket;
                    channel.OpenConnection(kAddresses[target % 4], 7000 + target / 4 % 3, s);
                    break;
                }
                case 5: {  // a frame on a connection, or to an endpoint
                    const uint8_t target = in.Byte();
                    // Only the length varies, from 0 to 3999; the port's SendTo checks the size of
                    // each datagram that results.
                    const std::vector<uint8_t> frame(in.U16() % 4000, 0x5A);
                    channel.SendTo(frame.data(), frame.size(), kAddresses[target % 4], 7000 + target / 4 % 3);
                    lone.Send(frame.data(), frame.size());
                    break;
                }
                case 6:
                    // The channel takes over the socket opened here: the comparison after the loop
                    // aborts if it is still open then.
                    channel.AdoptSocket(port.Open(0));
                    break;
                case 7:
                    // One byte value in 256 restarts the channel, so state can build up between
                    // restarts.
                    if (in.Byte() == 0xA5) channel.Start(0, now);
                    break;
                case 8:
                    if (!channel.Connections().empty() && (in.Byte() & 1)) {
                        channel.SetRemote(*channel.Connections().front(), kAddresses[in.Byte() % 4], 7001);
                    }
                    break;
            }
            CheckChannel(channel, lastHandle);
            // Holds must balance within each step; a flush too many has already aborted in Flush.
            if (port.Holds() != 0) std::abort();
        }
    }
    // The channel closed every socket it had; only the lone connection's remains.
    if (port.OpenSockets() != std::vector<DatagramSocket>{single}) std::abort();
    return 0;
}
