#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ports/datagram_socket_port.h"

struct mmsghdr;
struct iovec;
struct sockaddr_in;

namespace zq {

// IDatagramSocketPort over BSD sockets (IPv4, non-blocking). Batch reads are one recvmmsg; held sends leave
// as one sendmmsg per run of datagrams from the same socket, runs to one peer segmented by the kernel.
class CBsdDatagramSocketPort : public IDatagramSocketPort {
public:
    CBsdDatagramSocketPort();
    ~CBsdDatagramSocketPort() override;

    DatagramSocket Open(uint16_t port) override;
    bool SendTo(DatagramSocket socket, const uint8_t* bytes, size_t length, const std::string& address,
                int port) override;
    bool Waiting(DatagramSocket socket) override;
    long Read(DatagramSocket socket, uint8_t* buffer, size_t capacity, std::string& address, int& port) override;
    int LocalPort(DatagramSocket socket) override;
    void Close(DatagramSocket socket) override;
    int ReadMany(DatagramSocket socket, DatagramSlot* slots, int count) override;
    void HoldSends() override { ++m_holds; }
    void Flush() override;

    // Datagrams queued and not yet handed to the network: held ones, and those that found no room in the
    // socket's buffer (EAGAIN, ENOBUFS) and leave, in order, at the next flush or send.
    size_t Backlog() const { return m_held.size() - m_heldFirst; }
    // Beyond these the oldest queued datagrams are dropped.
    static constexpr size_t kMaxQueuedDatagrams = 4096;
    static constexpr size_t kMaxQueuedBytes = 1 << 20;

    // The one instance the client and the tests share (UI thread only).
    static CBsdDatagramSocketPort& Instance();

private:
    // Sends everything queued, in order, whatever the holds; keeps what finds no room.
    void SendHeld();
    void Queue(DatagramSocket socket, uint32_t address, uint16_t port, const uint8_t* bytes, size_t length);
    // Drops the datagrams given up at the front of the queue.
    void Compact();
    // Keeps the queued datagrams marked in `keep`, in order.
    void KeepOnly(const std::vector<uint8_t>& keep);
    // Dotted text to an IPv4 address; remembers the last one, as a channel mostly talks to one peer.
    bool Resolve(const std::string& address, uint32_t& networkOrder);

    // Sockets take datagrams the kernel joined on the way in (UDP_GRO): one read brings a run of
    // datagrams from one source, which are handed out one by one. What a read brought and the caller had
    // no room for waits here, in order, and so does what the readiness test read.
    struct Pending {
        std::vector<uint8_t> bytes;
        long length = 0;  // the datagram's full length
        char address[16] = {};
        int port = 0;
    };
    std::unordered_map<DatagramSocket, std::deque<Pending>> m_pending;
    // Reads up to `want` messages into the read buffers; returns how many, or -1 with errno set.
    int ReceiveBatch(DatagramSocket socket, unsigned want);
    // Message `i` of the last batch as datagrams: into `slots` while `room` lasts, the rest into `pending`.
    int SplitMessage(size_t i, DatagramSlot* slots, int room, std::deque<Pending>& pending);

    // A send queued while held; its bytes sit in m_heldBytes.
    struct Held {
        DatagramSocket socket;
        uint32_t address;  // network order
        uint16_t port;     // network order
        size_t offset;
        size_t length;
    };
    // Queued datagrams that leave in one message.
    struct Run {
        size_t first;
        size_t count;
        size_t bytes;
    };
    struct Control {
        alignas(8) unsigned char bytes[24];  // room for one cmsghdr carrying a 16-bit segment size
    };
    int m_holds = 0;
    bool m_segmenting = true;
    std::vector<Run> m_runs;
    std::vector<Control> m_controls;
    std::vector<Held> m_held;  // live from m_heldFirst on; the ones before were dropped
    size_t m_heldFirst = 0;
    size_t m_heldLiveBytes = 0;
    bool m_stalled = false;  // the last flush found no room for some of the queue
    std::vector<uint8_t> m_heldBytes;
    std::string m_lastAddress;
    uint32_t m_lastResolved = 0;
    // Scratch of the batch calls, kept between calls so they do not allocate.
    std::vector<mmsghdr> m_messages;
    std::vector<iovec> m_vectors;
    std::vector<sockaddr_in> m_peers;
    // kReadMessages buffers of kReadBufferBytes, made on first read and left uninitialised: only the pages
    // that reads fill take memory.
    std::unique_ptr<uint8_t[]> m_readBuffers;
    std::vector<Control> m_readControls;
    static constexpr size_t kReadMessages = 32;
    static constexpr size_t kReadBufferBytes = 65536;  // the most the kernel joins into one read
};

}  // namespace zq
