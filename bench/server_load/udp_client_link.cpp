/*
 * Passes the server address, port and starting clock to the base class.
 */
#include "bench/server_load/udp_client_link.h"

namespace zq::bench {

CUdpClientLink::CUdpClientLink(std::string_view serverAddress, int serverPort, uint32_t clock)
    : CReliableLink(serverAddress, serverPort, clock) {}

}  // namespace zq::bench
