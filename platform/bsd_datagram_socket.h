#pragma once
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

    // The one instance the client and the tests share; it holds no state.
    static CBsdDatagramSocketPort& Instance();
};

}  // namespace zq
