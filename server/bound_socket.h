#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace zq::server {

// A non-blocking IPv4 socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to host:port (0: any free port).
// `configure` sets options before the bind. Returns the descriptor and the port it got, or -1 with `error`
// saying why (nothing is left open then).
int OpenBoundSocket(int type, const std::string& host, uint16_t port, const std::function<void(int fd)>& configure,
                    uint16_t& boundPort, std::string& error);

}  // namespace zq::server
