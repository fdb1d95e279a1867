#include "protocol/udp_channel.h"

#include <algorithm>

#include "core/ports/held_sends.h"

namespace zq {

namespace {
// Several datagrams of one poll may concern the same connection, which is still to be reported
// once.
template <typename T>
void AppendOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}

bool Contains(const std::vector<std::unique_ptr<CUdpConnection>>& list, const CUdpConnection* c) {
    return std::any_of(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
}
}  // namespace

CUdpChannel::CUdpChannel(IDatagramSocketPort& port)
    : m_port(port), m_buffers(size_t(kDatagramsPerSocketPoll) * kDatagramReadBuffer), m_slots(kDatagramsPerSocketPoll) {
    // Each datagram of a poll gets a read buffer of its own.
    for (size_t i = 0; i < m_slots.size(); ++i) {
        // The slots point into one block of 101 times 1024 bytes, 103,424 in all, so m_buffers
        // must not be resized after this.
        m_slots[i].buffer = m_buffers.data() + i * kDatagramReadBuffer;
        m_slots[i].capacity = kDatagramReadBuffer;
    }
}

CUdpChannel::~CUdpChannel() {
    {
        // The inner scope ends the hold before the sockets close; otherwise what Close sends would
        // still be waiting when its socket is gone.
        CHeldSends held(m_port);
        for (auto& connection : m_connections) connection->Close();
    }
    m_connections.clear();
    m_index.clear();
    CloseSockets();
}

void CUdpChannel::CloseSockets() {
    for (DatagramSocket socket : m_sockets) m_port.Close(socket);
    // Closes the main socket separately only when the list lacks it, so it is not closed twice.
    if (m_mainSocket != kNoSocket && std::find(m_sockets.begin(), m_sockets.end(), m_mainSocket) == m_sockets.end())
        m_port.Close(m_mainSocket);
    m_sockets.clear();
    m_mainSocket = kNoSocket;
}

bool CUdpChannel::Start(uint16_t port, uint32_t clock) {
    // Old connections are dropped without a call to Close, unlike in the destructor. If the open
    // below fails, the channel is left with no connection and no socket.
    m_connections.clear();
    m_index.clear();
    CloseSockets();
    m_clock = clock;
    m_mainSocket = m_port.Open(port);
    if (m_mainSocket == kNoSocket) return false;
    m_sockets.push_back(m_mainSocket);
    return true;
}

void CUdpChannel::SetClock(uint32_t now) {
    CHeldSends held(m_port);
    // Existing connections receive the new time directly; m_clock is the starting time for those
    // created later.
    for (auto& connection : m_connections) connection->Tick(now);
    m_clock = now;
}

int64_t CUdpChannel::IndexKey(std::string_view address, int port) {
    const size_t dot = address.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? address : address.substr(dot + 1);
    int64_t octet = 0;
    for (char c : last) {
        // Odd text ends the number at its first non-digit, and the limit caps the octet at
        // 1000009, far from overflowing the 64-bit key.
        if (c < '0' || c > '9' || octet > 100000) break;
        octet = octet * 10 + (c - '0');
    }
    return octet * 100000 + port;
}

void CUdpChannel::AddConnection(std::unique_ptr<CUdpConnection> connection) {
    // May displace another connection with the same key. That one stays in m_connections, where
    // FindConnection still reaches it by walking the list.
    m_index[IndexKey(connection->RemoteAddress(), connection->RemotePort())] = connection.get();
    m_connections.push_back(std::move(connection));
}

void CUdpChannel::RemoveFromIndex(CUdpConnection* connection) {
    auto it = m_index.find(IndexKey(connection->RemoteAddress(), connection->RemotePort()));
    // The key may lead to a different connection, whose entry has to stay.
    if (it != m_index.end() && it->second == connection) {
        m_index.erase(it);
        return;
    }
    // The search by pointer ensures that no entry is left pointing to a connection about to be
    // destroyed.
    for (auto i = m_index.begin(); i != m_index.end(); ++i) {
        if (i->second == connection) {
            m_index.erase(i);
            return;
        }
    }
}

std::unique_ptr<CUdpConnection> CUdpChannel::TakeConnection(CUdpConnection* connection) {
    // Done while the connection still exists, since the key is built from its endpoint. The caller
    // then owns the connection, and ignoring the returned pointer destroys it.
    RemoveFromIndex(connection);
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->get() == connection) {
            std::unique_ptr<CUdpConnection> taken = std::move(*it);
            m_connections.erase(it);
            return taken;
        }
    }
    return nullptr;
}

CUdpConnection* CUdpChannel::FindConnection(std::string_view address, int port) const {
    auto it = m_index.find(IndexKey(address, port));
    if (it != m_index.end() && it->second->RemoteAddress() == address && it->second->RemotePort() == port)
        return it->second;
    // Covers connections whose index entry was taken over by another one with the same key.
    for (const auto& connection : m_connections) {
        if (connection->RemoteAddress() == address && connection->RemotePort() == port) return connection.get();
    }
    return nullptr;
}

// Handles come from a running counter, so code that keeps one across polls gets null once the
// connection is gone, where a kept pointer would dangle.
CUdpConnection* CUdpChannel::FindByHandle(uint32_t handle) const {
    for (const auto& connection : m_connections) {
        if (connection->Handle() == handle) return connection.get();
    }
    return nullptr;
}

void CUdpChannel::AdoptSocket(DatagramSocket socket) {
    if (socket == kNoSocket) return;
    // A socket listed twice would be read twice in each poll and closed twice at the end.
    if (std::find(m_sockets.begin(), m_sockets.end(), socket) == m_sockets.end()) m_sockets.push_back(socket);
}

void CUdpChannel::SetRemote(CUdpConnection& connection, std::string_view address, int port) {
    // Only a connection the channel still holds goes back into the index; another one may share its key.
    const bool listed = FindByHandle(connection.Handle()) == &connection;
    // Comes before the endpoint changes, while the old address and port still yield the key under
    // which the connection is filed.
    RemoveFromIndex(&connection);
    connection.SetRemote(address, port);
    if (listed) m_index[IndexKey(connection.RemoteAddress(), connection.RemotePort())] = &connection;
}

CUdpConnection* CUdpChannel::OpenConnection(std::string_view address, int port, DatagramSocket socket) {
    if (socket == kNoSocket) socket = m_mainSocket;
    AdoptSocket(socket);
    CHeldSends held(m_port);
    // The other side hears that the old connection ends before the new one is asked for, so it never takes
    // the new connect for a copy of the old one's.
    if (CUdpConnection* old = FindConnection(address, port)) TakeConnection(old)->Close();
    auto connection = std::make_unique<CUdpConnection>(m_nextHandle++, m_port, socket, address, port, m_clock);
    CUdpConnection* opened = connection.get();
    // Sent once: a lost connect or accept fails the attempt after the connect time-out.
    opened->BeginConnect();
    AddConnection(std::move(connection));
    return opened;
}

// Opens nothing by itself: a null result tells the caller that no connection exists for the
// endpoint and nothing was sent.
CUdpConnection* CUdpChannel::SendTo(const uint8_t* bytes, size_t length, std::string_view address, int port) {
    CUdpConnection* connection = FindConnection(address, port);
    CHeldSends held(m_port);
    if (connection) connection->Send(bytes, length);
    return connection;
}

void CUdpChannel::OnConnectDatagram(DatagramSocket socket, std::string_view address, int port,
                                    const uint8_t* datagram, PollResult& result) {
    if (CUdpConnection* old = FindConnection(address, port)) {
        // A late copy of the connect that opened this connection (it came within the connect time-out,
        // before any data piece) only gets the accept again: the first may have been lost, and replacing
        // the connection would drop what the other side sends on it next. Any other connect from that
        // endpoint is a new connection (a reconnect, a restarted peer) and replaces it.
        if (old->IsCopyOfOpening(m_clock, kConnectTimeoutMs, datagram)) {
            old->SendControl(kDatagramAccept);
            return;
        }
        auto taken = TakeConnection(old);
        taken->SetState(kStateIdle);
        result.reset.push_back(std::move(taken));
    }
    EvictUnprovenBeyondCap(result);
    auto connection = std::make_unique<CUdpConnection>(m_nextHandle++, m_port, socket, address, port, m_clock);
    CUdpConnection* accepted = connection.get();
    accepted->SetState(kStateConnected);
    accepted->SetAccepted(m_clock, datagram);
    accepted->SendControl(kDatagramAccept);
    AddConnection(std::move(connection));
    AppendOnce(result.connected, accepted);
}

void CUdpChannel::EvictUnprovenBeyondCap(PollResult& result) {
    // Anyone who learns the port can open connections; only kMaxUnprovenConnections of them may wait to
    // show that they carry something. The oldest makes room: the list is in creation order.
    size_t unproven = 0;
    CUdpConnection* oldest = nullptr;
    for (const auto& connection : m_connections) {
        if (!connection->IsUnproven() || connection->State() != kStateConnected) continue;
        if (!oldest) oldest = connection.get();
        ++unproven;
    }
    if (unproven < kMaxUnprovenConnections || !oldest) return;
    auto taken = TakeConnection(oldest);
    taken->Close();
    result.reset.push_back(std::move(taken));
}

void CUdpChannel::ReadSocket(DatagramSocket socket, PollResult& result, std::vector<CUdpConnection*>& noted) {
    const int count = m_port.ReadMany(socket, m_slots.data(), kDatagramsPerSocketPoll);
    for (int i = 0; i < count; ++i) {
        const DatagramSlot& slot = m_slots[size_t(i)];
        if (slot.length < long(kDatagramHeaderSize) || slot.length > long(slot.capacity)) continue;
        const size_t length = size_t(slot.length);
        const std::string_view address(slot.address);
        const int port = slot.port;
        const uint8_t* bytes = slot.buffer;
        const uint8_t type = bytes[0];
        if (type == kDatagramConnect) {
            if (m_connectFilter && !m_connectFilter(socket, address, port)) continue;
            OnConnectDatagram(socket, address, port, bytes, result);
            continue;
        }
        CUdpConnection* connection = FindConnection(address, port);
        if (!connection) continue;
        switch (type) {
            case kDatagramAccept:
                connection->SetState(kStateConnected);
                AppendOnce(result.connected, connection);
                break;
            case kDatagramClose:
                connection->SetState(kStateBroken);
                result.reset.push_back(TakeConnection(connection));
                break;
            case kDatagramKeepAlive:
                connection->OnKeepAlive();
                break;
            case kDatagramData:
                connection->OnDatagram(bytes, length);
                AppendOnce(noted, connection);
                break;
            case kDatagramAck:
                connection->OnDatagram(bytes, length);
                break;
            default:
                break;
        }
    }
}

CUdpChannel::PollResult CUdpChannel::Poll(uint32_t now) {
    // Acks and accepts leave together when the poll ends, in the order they were given.
    CHeldSends held(m_port);
    PollResult result;
    m_clock = now;
    // Ended connections leave before the sockets are read, so no new datagram is routed to them
    // and a connect from the same endpoint starts afresh.
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        CUdpConnection* connection = it->get();
        // Read before the state is set to idle, since it selects the list the connection goes to.
        const uint8_t state = connection->State();
        ++it;
        if (state != kStateFailed && state != kStateBroken) continue;
        auto taken = TakeConnection(connection);
        taken->SetState(kStateIdle);
        (state == kStateFailed ? result.failed : result.lost).push_back(std::move(taken));
    }
    std::vector<CUdpConnection*> noted;
    // A copy: nothing adopts sockets while reading, but the list must not move under the loop.
    const std::vector<DatagramSocket> sockets = m_sockets;
    for (DatagramSocket socket : sockets) ReadSocket(socket, result, noted);
    // Frames left over from an earlier tick that ended early are reported again.
    for (const auto& connection : m_connections) {
        if (connection->HasFrameReady()) AppendOnce(noted, connection.get());
    }
    for (CUdpConnection* connection : noted) {
        // A connection may deliver data and then be closed or replaced within the same poll; it is
        // then reported in reset and not as holding data.
        if (Contains(result.lost, connection) || Contains(result.failed, connection) ||
            Contains(result.reset, connection))
            continue;
        result.holdingData.push_back(connection);
    }
    return result;
}

}  // namespace zq
