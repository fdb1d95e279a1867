#pragma once
// Simulated UDP clients share one socket per generator thread: each client is a distinct loopback source
// address (127.a.b.c) on that socket's port, chosen per datagram with IP_PKTINFO, so it needs no descriptor.
#include <netinet/in.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zq::bench {

// Host-order IPv4 source address of simulated UDP client `index` (127.10.0.1 upwards, never .0 or .255).
uint32_t ClientSourceAddress(uint32_t index);
// The client index an address of ClientSourceAddress names, or -1 for any other address.
int64_t ClientIndexFromAddress(uint32_t address);
// Host-order address of a TCP client's bound source: one of its own (127.1.b.c) for the first 65,024 clients,
// as real clients have, so per-address limits of the server see one client per address.
uint32_t TcpSourceAddress(uint32_t index);
// Source address of flooding stranger `index` (127.100.b.c), and back (-1 for any other address).
uint32_t AttackSourceAddress(uint32_t index);
int64_t AttackIndexFromAddress(uint32_t address);

std::string AddressText(uint32_t address);

// Sends one datagram from the given source address (host order) on a socket of OpenPktinfoSocket;
// sendmsg's result.
ssize_t SendFromAddress(int fd, uint32_t source, uint32_t destination, uint16_t port, const void* bytes, size_t length,
                        int flags);
// Receives one datagram with the address it was sent to (host order, 0 if unknown); recvmsg's result.
ssize_t ReceiveAt(int fd, void* buffer, size_t size, sockaddr_in& from, uint32_t& destination, int flags);

// A non-blocking UDP socket bound to 0.0.0.0:port (0: any) that reports each datagram's destination
// address; big buffers. -1 on failure (errno set).
int OpenPktinfoSocket(uint16_t port = 0);
uint16_t LocalPort(int fd);

// Checks that this machine lets one socket send from and receive at arbitrary 127/8 addresses.
// Empty when it does, else what failed.
std::string CheckPktinfoRouting();

}  // namespace zq::bench
