#include "protocol/dispatcher.h"

#include "protocol/messages.h"

namespace zq {

DispatchResult CDispatcher::Dispatch(CPackage& frame, const CFrameOrigin& origin) {
    try {
        return Run(frame, origin);
    } catch (...) {
        // Decoding is the only thing that throws; the rest of this frame is dropped, the next one runs.
        return DispatchResult::kFailed;
    }
}

bool CDispatcher::RunHandler(CPackage& frame, const CFrameOrigin& origin) {
    const auto it = m_handlers.find(frame.Code());
    if (it == m_handlers.end() || !it->second) return false;
    try {
        it->second(frame, origin);
        return true;
    } catch (...) {
        return false;
    }
}

bool CDispatcher::AcceptsFromPeer(CPackage& frame, const CFrameOrigin& origin) {
    if (!IsPeerCode(frame.Code())) return false;
    // The user a peer frame names is its first field: the sender of InstantMessage and PeerHello, the
    // acknowledging user of MessageAck.
    frame.Rewind();
    const int32_t named = frame.ReadU32();
    if (m_isPeerUser) return m_isPeerUser(origin, named);
    return origin.m_peerUserId && *origin.m_peerUserId == named;
}

DispatchResult CDispatcher::Run(CPackage& frame, const CFrameOrigin& origin) {
    const uint32_t code = frame.Code();
    if (origin.IsPeer()) {
        if (!AcceptsFromPeer(frame, origin)) return DispatchResult::kIgnored;
    } else if (!IsServerLinkCode(code) || code == msgcode::kPeerHello) {
        return DispatchResult::kIgnored;  // PeerHello belongs to peer connections only
    }

    const bool chatLine = IsChatLineCode(code);
    if (chatLine && m_recordConversation) m_recordConversation(frame, origin);
    if (code == msgcode::kFriendInvitation && m_isDuplicateInvitation && m_isDuplicateInvitation(frame, origin))
        return DispatchResult::kDropped;
    if (chatLine && m_playMessageSound) m_playMessageSound(frame, origin);
    if (m_shouldQueue && m_shouldQueue(frame, origin)) return DispatchResult::kQueued;

    const auto it = m_handlers.find(code);
    if (it == m_handlers.end() || !it->second) return DispatchResult::kIgnored;
    it->second(frame, origin);
    return DispatchResult::kHandled;
}

}  // namespace zq
