#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zq {

// A blocking TCP client socket for the one synchronous download of the client (the server
// configuration). Every wait is bounded by the time-out the caller gives.
class CBlockingTcp {
public:
    CBlockingTcp() = default;
    ~CBlockingTcp() { Close(); }
    CBlockingTcp(const CBlockingTcp&) = delete;
    CBlockingTcp& operator=(const CBlockingTcp&) = delete;

    // The host's first IPv4 address (network byte order), dotted names included.
    static bool ResolveIPv4(const std::string& host, uint32_t& address);

    bool Create();
    // The local end's address (network byte order; the port is the system's choice), before Connect.
    bool Bind(uint32_t address);
    bool Connect(uint32_t address, int port, int timeoutMs);
    bool SendAll(const void* data, size_t size);
    // Bytes received (> 0), 0 when the peer closed, −1 on an error or when nothing came within
    // the time-out; LastError() then holds the error code.
    long Receive(void* buffer, size_t size, int timeoutMs);
    int LastError() const { return m_lastError; }
    void Close();

private:
    int m_fd = -1;
    int m_lastError = 0;
};

}  // namespace zq
