#pragma once
#include "core/ports/datagram_socket_port.h"

namespace zq {

// Holds the port's sends for one operation of the channel and flushes them when it ends.
class CHeldSends {
public:
    explicit CHeldSends(IDatagramSocketPort& port) : m_port(port) { m_port.HoldSends(); }
    ~CHeldSends() { m_port.Flush(); }
    CHeldSends(const CHeldSends&) = delete;
    CHeldSends& operator=(const CHeldSends&) = delete;

private:
    IDatagramSocketPort& m_port;
};

}  // namespace zq
