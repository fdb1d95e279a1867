/*
 * Turns the machine's own host name into dotted IPv4 text through the system resolver, taking only
 * the first result.
 */
#include "platform/local_address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

namespace zq {

std::string LocalHostAddress() {
    char name[256] = {};
    // One byte less than the buffer, so the zeroed last byte still ends a name that was cut.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    ::freeaddrinfo(found);
    return text;
}

}  // namespace zq
