#include "protocol/peer_discovery.h"

#include <algorithm>
#include <cstring>

#include "core/ports/event_loop.h"
#include "core/server_config.h"
#include "protocol/friend_info.h"
#include "protocol/messages.h"
#include "protocol/udp_channel.h"
#include "ui/shell/friend_tree.h"

namespace zq {

CPeerDiscovery::~CPeerDiscovery() {
    // The main window goes first; neither its timer callback nor an unanswered probe socket may outlive us.
    if (m_timerRunning) m_session.Loop().KillTimer(this, kAnnounceTimer);
    m_session.Channel().SetConnectFilter(nullptr);
    CloseProbeSockets();
}

void CPeerDiscovery::Register() {
    CDispatcher& dispatcher = m_session.Dispatcher();
    dispatcher.Register(msgcode::kPeerEndpoint,
                        [this](CPackage& frame, const CFrameOrigin&) { OnPeerEndpoint(frame); });
    dispatcher.Register(msgcode::kPeerHello, [this](CPackage& frame, const CFrameOrigin& origin) {
        if (const CUdpConnection* connection = m_session.Channel().FindByHandle(origin.m_connection))
            OnPeerHello(frame, *connection);
    });
    dispatcher.SetPeerCheck(
        [this](const CFrameOrigin& origin, int32_t namedUserId) { return IsPeerUser(origin, namedUserId); });
    m_session.Channel().SetConnectFilter([this](DatagramSocket socket, std::string_view address, int port) {
        return AcceptsConnect(socket, address, port);
    });
}

void CPeerDiscovery::StartEndpointProbe(const CFriendInfo& record) {
    IDatagramSocketPort& port = m_session.Datagrams();
    const DatagramSocket socket = port.Open(0);
    if (socket == kNoSocket) return;
    // Listed before the send, whose outcome is not checked: the socket waits here either way until
    // PollProbes reads a datagram from it or CloseProbeSockets closes it.
    m_probeList.push_back(socket);

    const ServerRecord& server = m_session.CurrentServerRecord();
    // The address field has a fixed size and may be filled without a terminating zero; strnlen
    // keeps the copy inside it.
    const std::string address(server.m_rendezvousAddress,
                              strnlen(server.m_rendezvousAddress, sizeof server.m_rendezvousAddress));
    std::unique_ptr<CPackage> frame = EndpointProbeFromClient{record.m_userId}.Encode();
    const uint8_t* bytes = frame->Finish();
    // Sent once: a lost probe leaves the socket waiting until the channel's restart.
    port.SendTo(socket, bytes, frame->Length(), address, server.m_rendezvousPort);
}

bool CPeerDiscovery::PollProbes() {
    IDatagramSocketPort& port = m_session.Datagrams();
    uint8_t buffer[kDatagramReadBuffer];
    std::string source;
    int sourcePort = 0;
    for (size_t i = 0; i < m_probeList.size();) {
        const DatagramSocket socket = m_probeList[i];
        if (!port.Waiting(socket)) {
            ++i;
            continue;
        }
        long length = port.Read(socket, buffer, sizeof buffer, source, sourcePort);
        // Only the rendezvous server answers: anyone else who learnt the port could name any endpoint. Other
        // datagrams are dropped and the probe keeps waiting (a bounded number per tick).
        for (int n = 1; length >= 0 && !FromRendezvous(source, sourcePort); ++n) {
            length = -1;
            if (n < kDatagramsPerSocketPoll && port.Waiting(socket))
                length = port.Read(socket, buffer, sizeof buffer, source, sourcePort);
        }
        if (length < 0) {
            ++i;
            continue;
        }
        m_probeList.erase(m_probeList.begin() + long(i));

        std::unique_ptr<CPackage> frame;
        if (length >= 0) frame = CPackage::FromBytes(buffer, std::min(size_t(length), sizeof buffer));
        if (!frame || frame->Code() != msgcode::kEndpointProbe) {
            port.Close(socket);  // not an answer: the socket is used no further
            continue;
        }
        EndpointProbeFromRendezvous answer;
        try {
            answer = EndpointProbeFromRendezvous::Decode(*frame);
        } catch (const PackageError&) {
            port.Close(socket);
            return false;
        }

        m_announcements.push_back({answer.m_friendId, answer.m_publicAddress, answer.m_publicPort});
        // Each answer starts the 10-second wait over; the timer then keeps running.
        m_session.Loop().SetTimer(this, kAnnounceTimer, kAnnouncePeriodMs, [this] { SendEndpointAnnouncements(); });
        m_timerRunning = true;
        m_session.Channel().AdoptSocket(socket);
        m_socketUsers[socket] = answer.m_friendId;
        m_probeMap[answer.m_friendId] = socket;
    }
    return true;
}

void CPeerDiscovery::SendEndpointAnnouncements() {
    // Taken first: SendToServer may run handlers that queue again.
    std::vector<Announcement> queue;
    queue.swap(m_announcements);
    const int32_t ownId = m_session.Profile().m_userId;
    for (const Announcement& entry : queue) {
        std::unique_ptr<CPackage> frame =
            PeerEndpointFromClient{ownId, entry.m_userId, entry.m_address, entry.m_port}.Encode();
        m_session.SendToServer(*frame);
    }
}

void CPeerDiscovery::OnPeerConnected(CUdpConnection& connection) {
    ForgetGoneLinks();
    auto link = m_links.find(connection.Handle());
    if (link == m_links.end()) {
        // Accepted on a probe socket: the channel let the connect in only from the endpoint announced for the
        // socket's user. Anything else (the main socket) belongs to nobody and is not greeted.
        const auto user = m_socketUsers.find(connection.Socket());
        const auto announced = m_announced.find(connection.Socket());
        if (user == m_socketUsers.end() || announced == m_announced.end()) return;
        const Endpoint remote{std::string(connection.RemoteAddress()), connection.RemotePort()};
        if (remote != announced->second) return;
        link = m_links.emplace(connection.Handle(), PeerLink{user->second, remote}).first;
    }
    // A repeated accept reports the connection again; it is greeted once.
    if (link->second.m_greeted) return;
    link->second.m_greeted = true;
    std::unique_ptr<CPackage> frame = PeerHello{m_session.Profile().m_userId}.Encode();
    const uint8_t* bytes = frame->Finish();
    connection.Send(bytes, frame->Length());
}

void CPeerDiscovery::Reset() {
    if (m_timerRunning) m_session.Loop().KillTimer(this, kAnnounceTimer);
    m_timerRunning = false;
    // Adopted sockets are the channel's: its restart closes them.
    CloseProbeSockets();
    m_probeMap.clear();
    m_socketUsers.clear();
    m_announced.clear();
    m_links.clear();
    m_announcements.clear();
}

void CPeerDiscovery::OnPeerEndpoint(CPackage& frame) {
    const PeerEndpointFromServer endpoint = PeerEndpointFromServer::Decode(frame);
    CUdpChannel& channel = m_session.Channel();
    if (const CUdpConnection* existing = channel.FindConnection(endpoint.m_address, endpoint.m_port);
        existing && existing->State() == kStateConnected)
        return;
    const auto entry = m_probeMap.find(endpoint.m_friendId);
    if (entry == m_probeMap.end()) return;
    const Endpoint announced{endpoint.m_address, endpoint.m_port};
    m_announced[entry->second] = announced;
    CUdpConnection* dialled = channel.OpenConnection(endpoint.m_address, endpoint.m_port, entry->second);
    ForgetGoneLinks();
    if (dialled) m_links[dialled->Handle()] = PeerLink{endpoint.m_friendId, announced};
}

void CPeerDiscovery::OnPeerHello(CPackage& frame, const CUdpConnection& connection) {
    const PeerHello hello = PeerHello::Decode(frame);
    // Only the user the connection was made for may point his record at it.
    if (UserOf(connection) != hello.m_userId) return;
    CFriendInfo* record = m_session.Tree().FindAny(hello.m_userId);
    if (!record) return;
    // From now on the friend's lines and acknowledgements find this connection.
    record->m_peerAddress = std::string(connection.RemoteAddress());
    record->m_peerPort = connection.RemotePort();
}

std::optional<int32_t> CPeerDiscovery::UserOf(const CUdpConnection& connection) const {
    const auto it = m_links.find(connection.Handle());
    if (it == m_links.end()) return std::nullopt;
    const Endpoint& endpoint = it->second.m_endpoint;
    if (connection.RemoteAddress() != endpoint.m_address || connection.RemotePort() != endpoint.m_port)
        return std::nullopt;
    return it->second.m_userId;
}

bool CPeerDiscovery::AcceptsConnect(DatagramSocket socket, std::string_view address, int port) const {
    if (!m_socketUsers.contains(socket)) return true;
    const auto announced = m_announced.find(socket);
    // Before the announcement nobody may connect: the dial that follows it makes the link.
    return announced != m_announced.end() && announced->second.m_address == address && announced->second.m_port == port;
}

bool CPeerDiscovery::FromRendezvous(const std::string& address, int port) const {
    const ServerRecord& server = m_session.CurrentServerRecord();
    const std::string_view rendezvous(server.m_rendezvousAddress,
                                      strnlen(server.m_rendezvousAddress, sizeof server.m_rendezvousAddress));
    return address == rendezvous && port == server.m_rendezvousPort;
}

void CPeerDiscovery::ForgetGoneLinks() {
    const CUdpChannel& channel = m_session.Channel();
    std::erase_if(m_links, [&channel](const auto& entry) { return channel.FindByHandle(entry.first) == nullptr; });
}

// With socket 7 filed under user 42, a frame from a connection on that socket passes when it names
// 42 and fails when it names 43. A vanished connection or a socket without a filed user fails too.
bool CPeerDiscovery::IsPeerUser(const CFrameOrigin& origin, int32_t namedUserId) const {
    if (!origin.IsPeer()) return false;
    const CUdpConnection* connection = m_session.Channel().FindByHandle(origin.m_connection);
    if (!connection) return false;
    const std::optional<int32_t> user = UserOf(*connection);
    return user && *user == namedUserId;
}

std::optional<DatagramSocket> CPeerDiscovery::ProbeEntry(int32_t userId) const {
    const auto it = m_probeMap.find(userId);
    if (it == m_probeMap.end()) return std::nullopt;
    return it->second;
}

void CPeerDiscovery::CloseProbeSockets() {
    if (m_probeList.empty()) return;
    IDatagramSocketPort& port = m_session.Datagrams();
    for (DatagramSocket socket : m_probeList) port.Close(socket);
    m_probeList.clear();
}

}  // namespace zq
