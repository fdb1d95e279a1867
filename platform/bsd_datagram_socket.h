#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ports/datagram_socket_port.h"

namespace zq {

// IDatagramSocketPort over BSD sockets (IPv4, non-blocking).
class CBsdDatagramSocketPort : public IDatagramSocketPort {
public:
    DatagramSocket Open(uint16_t port) override;
    bool SendTo(DatagramSocket socket, const uint8_t* bytes, size_t length, const std::string& address,
                int port) override;
    bool Waiting(DatagramSocket socket) override;
    long Read(DatagramSocket socket, uint8_t* buffer, size_t capacity, std::string& address, int& port) override;
    int LocalPort(DatagramSocket socket) override;
    void Close(DatagramSocket socket) override;

    // The one instance the client and the tests share (UI thread only).
    static CBsdDatagramSocketPort& Instance();

private:
    // The readiness test is a non-blocking read: what it finds waits here for Read, so each datagram
    // costs one system call instead of a poll and a read.
    struct Pending {
        bool waiting = false;
        std::vector<uint8_t> bytes;
        long length = 0;  // the datagram's full length
        std::string address;
        int port = 0;
    };
    std::unordered_map<DatagramSocket, Pending> m_pending;
};

}  // namespace zq
