#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zq::test {

// A plain non-blocking UDP socket on 127.0.0.1 for tests and the relay: exact bytes in and out.
class CRawUdpSocket {
public:
    struct Datagram {
        std::vector<uint8_t> bytes;
        std::string address;
        int port = 0;
    };

    CRawUdpSocket();  // bound to 127.0.0.1 on a free port
    ~CRawUdpSocket();
    CRawUdpSocket(const CRawUdpSocket&) = delete;
    CRawUdpSocket& operator=(const CRawUdpSocket&) = delete;

    int Port() const { return m_port; }
    int Fd() const { return m_fd; }
    bool SendTo(int port, const void* bytes, size_t length, const std::string& address = "127.0.0.1");
    bool SendTo(int port, const std::vector<uint8_t>& bytes) { return SendTo(port, bytes.data(), bytes.size()); }
    // The next waiting datagram (whole, up to 64 KiB), without waiting.
    std::optional<Datagram> Receive();
    std::vector<Datagram> ReceiveAll();

private:
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace zq::test
