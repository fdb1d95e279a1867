#pragma once
#include <string>

namespace zq {

// The dotted form of the first IPv4 address that a lookup of the machine's own host name returns;
// empty when the lookup fails.
std::string LocalHostAddress();

}  // namespace zq
