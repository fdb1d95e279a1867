#pragma once
// Endpoint discovery and peer connections: probes to the rendezvous server, announcements on timer 11,
// PeerEndpoint, PeerHello both ways and the peer-connection frame filter.
// Pinned calls other areas rely on (keep them): Register, StartEndpointProbe, PollProbes, AnnounceEndpoints,
// OnPeerConnected, Reset.

#include "core/session_services.h"

namespace zq {

class CFriendInfo;
class CUdpConnection;

class CPeerDiscovery {
public:
    explicit CPeerDiscovery(ISessionServices& session) : m_session(session) {}
    // Installs the handlers of codes 24 and 700 and the dispatcher's peer check.
    void Register() {}
    void StartEndpointProbe(CFriendInfo& record) { (void)record; }
    // Step 1 of the channel tick.
    void PollProbes() {}
    // Timer 11.
    void AnnounceEndpoints() {}
    // A peer connection came up (the channel tick's connected list, for connections other than the server's).
    void OnPeerConnected(CUdpConnection& connection) { (void)connection; }
    // The channel's restart: probe sockets closed, maps emptied.
    void Reset() {}

private:
    ISessionServices& m_session;
};

}  // namespace zq
