#pragma once
// Endpoint discovery and peer connections: probes to the rendezvous server, announcements on timer 11,
// PeerEndpoint, PeerHello both ways and the peer-connection frame filter.
// Pinned calls other areas rely on (keep them): Register, StartEndpointProbe, PollProbes, AnnounceEndpoints,
// OnPeerConnected, Reset.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/package.h"
#include "core/ports/datagram_socket_port.h"
#include "core/session_services.h"
#include "protocol/dispatcher.h"

namespace zq {

class CFriendInfo;
class CUdpConnection;

// Owns the probe sockets until the rendezvous server answers; an answered one then belongs to the channel, and
// this class remembers the user its answer was filed under, the endpoint the friend server announced for that
// user, and which connection was made for whom. Whoever else learns a probe port can neither answer the probe
// nor connect to the socket. Time is the event loop's (timer 11, this object as owner).
class CPeerDiscovery {
public:
    static constexpr int kAnnounceTimer = 11;
    static constexpr uint32_t kAnnouncePeriodMs = 10000;

    struct Announcement {
        int32_t m_userId = 0;
        std::string m_address;
        int32_t m_port = 0;
        bool operator==(const Announcement&) const = default;
    };

    explicit CPeerDiscovery(ISessionServices& session) : m_session(session) {}
    ~CPeerDiscovery();
    CPeerDiscovery(const CPeerDiscovery&) = delete;
    CPeerDiscovery& operator=(const CPeerDiscovery&) = delete;

    // Installs the handlers of codes 24 and 700 and the dispatcher's peer check.
    void Register();
    // One probe socket and one EndpointProbe datagram per presence notice; nothing when no socket opens.
    void StartEndpointProbe(const CFriendInfo& record);
    // Step 1 of the channel tick: at most one datagram per probe socket. False when an answer's body could
    // not be decoded: that ends the channel tick.
    bool PollProbes();
    // Timer 11: one PeerEndpoint per answer queued since the last sending.
    void SendEndpointAnnouncements();
    void AnnounceEndpoints() { SendEndpointAnnouncements(); }  // the name the main window calls
    // A peer connection came up (the channel tick's connected list, for connections other than the server's).
    void OnPeerConnected(CUdpConnection& connection);
    // The channel's restart: probe sockets closed, maps emptied.
    void Reset();

    // Code 24 from the server: connect from the probe socket kept for the friend to the endpoint it announced.
    void OnPeerEndpoint(CPackage& frame);
    // Code 700 from a peer connection: the friend's peer endpoint becomes the connection's remote endpoint.
    void OnPeerHello(CPackage& frame, const CUdpConnection& connection);
    // The user a peer connection was made for, while it still joins the endpoint announced for that user;
    // none for any other connection (those of the main socket, or from an endpoint nobody announced).
    std::optional<int32_t> UserOf(const CUdpConnection& connection) const;
    // The dispatcher's peer check: the user a peer frame names must be the user of its connection.
    bool IsPeerUser(const CFrameOrigin& origin, int32_t namedUserId) const;
    // The channel's question for a connect datagram: on an adopted probe socket only the endpoint that the
    // friend server announced for its user may connect; other sockets are not this class's to judge.
    bool AcceptsConnect(DatagramSocket socket, std::string_view address, int port) const;

    // Read access for front ends and tests.
    const std::vector<DatagramSocket>& ProbeSockets() const { return m_probeList; }
    std::optional<DatagramSocket> ProbeEntry(int32_t userId) const;
    const std::vector<Announcement>& QueuedAnnouncements() const { return m_announcements; }

private:
    struct Endpoint {
        std::string m_address;
        int m_port = 0;
        bool operator==(const Endpoint&) const = default;
    };
    struct PeerLink {
        int32_t m_userId = 0;
        Endpoint m_endpoint;  // the endpoint the user's announcement named
        bool m_greeted = false;
    };

    void CloseProbeSockets();
    // Whether a datagram read from a probe socket came from the rendezvous server of the current record.
    bool FromRendezvous(const std::string& address, int port) const;
    // Drops the links of connections the channel no longer holds.
    void ForgetGoneLinks();

    ISessionServices& m_session;
    std::vector<DatagramSocket> m_probeList;          // waiting for the rendezvous answer, in opening order
    std::map<int32_t, DatagramSocket> m_probeMap;     // user id -> socket whose answer was filed under it
    std::map<DatagramSocket, int32_t> m_socketUsers;  // adopted probe socket -> that user id
    std::map<DatagramSocket, Endpoint> m_announced;   // adopted probe socket -> endpoint announced for its user
    std::map<uint32_t, PeerLink> m_links;             // connection handle -> whom it was made for
    std::vector<Announcement> m_announcements;
    bool m_timerRunning = false;
};

}  // namespace zq
