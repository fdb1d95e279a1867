#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "core/package.h"

namespace zq {

// Where a received frame came from.
struct CFrameOrigin {
    enum class Kind { kServerTcp, kServerUdp, kPeer };

    Kind m_kind = Kind::kServerTcp;
    uint32_t m_connection = 0;            // handle of the UDP connection (server or peer); 0 for TCP
    std::optional<int32_t> m_peerUserId;  // the user a peer connection belongs to, when known

    static CFrameOrigin ServerTcp() { return {}; }
    static CFrameOrigin ServerUdp(uint32_t connection) { return {Kind::kServerUdp, connection, std::nullopt}; }
    static CFrameOrigin Peer(uint32_t connection, std::optional<int32_t> userId) {
        return {Kind::kPeer, connection, userId};
    }
    bool IsServerLink() const { return m_kind != Kind::kPeer; }
    bool IsPeer() const { return m_kind == Kind::kPeer; }
    bool operator==(const CFrameOrigin&) const = default;
};

// What became of one dispatched frame.
enum class DispatchResult {
    kIgnored,  // not for this origin, or no handler for its code
    kDropped,  // a duplicate invitation
    kQueued,   // taken for the unread queue
    kHandled,  // its handler ran to the end
    kFailed,   // an exception (a decoding error) ended its handling; what ran before it stays done
};

// The dispatcher of the server link and of peer connections. Every step is a hook that the owning code
// installs; a missing hook makes its step do nothing. For one frame, in order:
//   1. conversation recording (codes 13, 14, 16);
//   2. duplicate-invitation filter (FriendInvitation; may drop the frame);
//   3. message sound (codes 13, 14, 16);
//   4. queueing: ShouldQueue may take the frame for the unread queue instead of handling it now;
//   5. the handler registered for the code.
// Every hook rewinds the frame before reading it (the Decode functions do). The caller keeps the frame;
// a hook that keeps it for later must Clone it.
class CDispatcher {
public:
    using Hook = std::function<void(CPackage& frame, const CFrameOrigin& origin)>;
    using Filter = std::function<bool(CPackage& frame, const CFrameOrigin& origin)>;
    using PeerCheck = std::function<bool(const CFrameOrigin& origin, int32_t namedUserId)>;

    void SetConversationRecorder(Hook hook) { m_recordConversation = std::move(hook); }
    // Returns true to drop the invitation.
    void SetInvitationFilter(Filter isDuplicate) { m_isDuplicateInvitation = std::move(isDuplicate); }
    void SetMessageSound(Hook hook) { m_playMessageSound = std::move(hook); }
    // Returns true when it took the frame for the unread queue.
    void SetShouldQueue(Filter shouldQueue) { m_shouldQueue = std::move(shouldQueue); }
    // Whether the user a peer frame names is the user of its connection. Without it, the user kept in the
    // origin decides, and a connection without a user passes nothing.
    void SetPeerCheck(PeerCheck check) { m_isPeerUser = std::move(check); }
    // One handler per code; registering again replaces it.
    void Register(uint32_t code, Hook handler) { m_handlers[code] = std::move(handler); }

    // Runs the frame through the steps inside one catch-all, so a malformed frame never escapes.
    DispatchResult Dispatch(CPackage& frame, const CFrameOrigin& origin);
    // Step 5 alone, for a frame that passed steps 1 to 4 earlier (the unread queue); inside the same
    // catch-all. True when a handler ran to the end.
    bool RunHandler(CPackage& frame, const CFrameOrigin& origin);

private:
    DispatchResult Run(CPackage& frame, const CFrameOrigin& origin);
    bool AcceptsFromPeer(CPackage& frame, const CFrameOrigin& origin);

    Hook m_recordConversation;
    Filter m_isDuplicateInvitation;
    Hook m_playMessageSound;
    Filter m_shouldQueue;
    PeerCheck m_isPeerUser;
    std::map<uint32_t, Hook> m_handlers;
};

}  // namespace zq
