/*
 * Sends chat lines to friends and carries incoming ones to their chat windows. An outgoing line
 * gets a sequence number and a pending record, travels over the peer connection or the server, and
 * stays pending until an acknowledgement with that number arrives or CheckPendingMessages finds it
 * overdue. An incoming frame is first written to the conversation's history, then either queued as
 * unread or left to its handler. While frames wait, the tray and the hall are kept informed of the
 * oldest one, and OpenNextUnread runs the handler that arrival had put off.
 */
#include "buddy/delivery.h"

#include "buddy/friend_requests.h"
#include "protocol/messages.h"
#include "buddy/presence.h"
#include "transport/udp_channel.h"
#include "ui/messaging/chat_dlg.h"
#include "ui/messaging/chat_windows.h"
#include "ui/shell/friend_tree.h"
#include "ui/shell/system_tray.h"

namespace zq {

CDelivery::CDelivery(ISessionServices& session) : m_session(session) { m_session.ChatWindows().Attach(session); }

void CDelivery::SetWallClock(WallClock clock) {
    // The copy has to come first: the next line moves the clock away and leaves the parameter
    // unspecified.
    m_wallClock = clock;
    m_session.ChatWindows().SetWallClock(std::move(clock));
}

void CDelivery::Register() {
    CDispatcher& dispatcher = m_session.Dispatcher();
    dispatcher.SetConversationRecorder([this](CPackage& frame, const CFrameOrigin&) { RecordIncomingLines(frame); });
    // Deciding and queueing share one callback, so true is returned only once the frame is in the
    // unread queue.
    dispatcher.SetShouldQueue([this](CPackage& frame, const CFrameOrigin& origin) {
        if (!ShouldQueue(frame, origin)) return false;
        EnqueueUnread(frame, origin);
        return true;
    });
    dispatcher.Register(msgcode::kInstantMessage, [this](CPackage& f, const CFrameOrigin& o) { OnInstantMessage(f, o); });
    dispatcher.Register(msgcode::kOfflineMessages, [this](CPackage& f, const CFrameOrigin& o) { OnOfflineMessages(f, o); });
    dispatcher.Register(msgcode::kLeaveMessage, [this](CPackage& f, const CFrameOrigin& o) { OnLeaveMessage(f, o); });
    dispatcher.Register(msgcode::kMessageAck, [this](CPackage& f, const CFrameOrigin& o) { OnMessageAck(f, o); });
}

void CDelivery::SendToUser(const CFriendInfo& record, CPackage& frame) {
    if (CUdpConnection* peer = m_session.Channel().FindConnection(record.m_peerAddress, record.m_peerPort)) {
        // The state is read after the health check, so a connection which that check takes down is
        // not used for this frame. A connection that exists but isn't connected, or a record whose
        // online value is anything but 1, falls through to the server.
        peer->CheckHealth();
        if (peer->State() == kStateConnected && record.m_online == 1) {
            const uint8_t* bytes = frame.Finish();
            peer->Send(bytes, frame.Length());
            return;
        }
    }
    m_session.SendToServer(frame);
}

void CDelivery::SendInstantMessage(int32_t friendId, const std::string& text, int32_t red, int32_t green,
                                   int32_t blue, int32_t height) {
    CFriendTree& tree = m_session.Tree();
    if (!tree.FindAny(friendId)) return;
    const int32_t sequence = ++m_sequence;
    // The record is listed before the frame leaves, so an acknowledgement always finds it.
    // Appending at the back keeps the list oldest first. The counter starts at 0, so the first
    // line is number 1, and that same number goes into the record and the message.
    m_pending.push_back(std::make_unique<CPendingMessage>(uint32_t(Now()), text, friendId, sequence));
    // A friend whose offline notice is still delayed goes offline before the peer check.
    tree.ApplyPendingOffline(friendId);
    const CFriendInfo* record = tree.FindAny(friendId);
    const OwnProfile& own = m_session.Profile();
    InstantMessage message{own.m_userId, friendId, own.m_nickname, text, red, green, blue, height, sequence,
                           own.m_face};
    SendToUser(*record, *message.Encode());
}

void CDelivery::RecordIncomingLines(CPackage& frame) {
    CChatWindows& windows = m_session.ChatWindows();
    const int32_t ownId = m_session.Profile().m_userId;
    auto record = [&](int32_t partner, const std::string& nickname, const std::string& text) {
        // Must be asked before Open, which creates a missing window. Only a window that was there
        // beforehand and is in message mode gets switched to chat mode.
        const bool existed = windows.Find(partner) != nullptr;
        CChatDlg* window = windows.Open(partner, nickname);
        if (!window) return;
        if (existed && window->Mode() == CChatDlg::kMessageMode) window->SwitchToChatMode();
        window->AddHistoryRecord(partner, ownId, nickname, text);
    };
    switch (frame.Code()) {
        case msgcode::kInstantMessage: {
            const InstantMessage m = InstantMessage::Decode(frame);
            record(m.m_senderId, m.m_senderNickname, m.m_text);
            break;
        }
        case msgcode::kOfflineMessages:
            for (const OfflineLine& line : OfflineMessages::Decode(frame).m_lines)
                record(line.m_senderId, line.m_senderNickname, line.m_text);
            break;
        case msgcode::kLeaveMessage: {
            const LeaveMessage m = LeaveMessage::Decode(frame);
            record(m.m_senderId, m.m_senderNickname, m.m_text);
            break;
        }
        default:
            break;
    }
}

// Visibility counts here, not existence: RecordIncomingLines runs earlier for the same frame and
// may have just opened a window that nobody has seen yet.
bool CDelivery::ChatWindowVisible(int32_t friendId) {
    const CChatDlg* window = m_session.ChatWindows().Find(friendId);
    return window && window->IsVisible();
}

void CDelivery::AcknowledgeInstantMessage(CPackage& frame) {
    const InstantMessage m = InstantMessage::Decode(frame);
    const CFriendInfo* sender = m_session.Tree().FindAny(m.m_senderId);
    if (!sender) return;  // a user in neither list gets no acknowledgement
    // The addresses are turned round: the receiver of the line is the sender of the
    // acknowledgement. The sequence is returned unchanged because OnMessageAck on the other side
    // matches by it alone.
    MessageAck ack{m.m_receiverId, m.m_senderId, m.m_sequence};
    SendToUser(*sender, *ack.Encode());
}

bool CDelivery::ShouldQueue(CPackage& frame, const CFrameOrigin& origin) {
    (void)origin;
    switch (frame.Code()) {
        case msgcode::kFriendInvitation: {
            const int32_t inviter = FriendInvitation::Decode(frame).m_inviterId;
            if (m_session.Tree().IsEnemy(inviter)) return false;  // the handler refuses it
            return !m_session.Requests().InvitationWindowVisible(inviter);
        }
        case msgcode::kInstantMessage: {
            // Acknowledged on arrival rather than in the handler. A line may sit unread for longer
            // than kAckWaitSeconds, and the sending side would then report it as undelivered. It
            // also means that opening the line later sends no second acknowledgement.
            AcknowledgeInstantMessage(frame);
            return !ChatWindowVisible(InstantMessage::Decode(frame).m_senderId);
        }
        case msgcode::kLeaveMessage:
            return !ChatWindowVisible(LeaveMessage::Decode(frame).m_senderId);
        // These are queued whatever windows are open, so even offline lines for a visible
        // conversation wait for OpenNextUnread.
        case msgcode::kInvitationResult:
        case msgcode::kOfflineMessages:
        case msgcode::kSystemMessage:
        case msgcode::kGiftNotice:
            return true;
        default:
            return false;
    }
}

void CDelivery::EnqueueUnread(CPackage& frame, const CFrameOrigin& origin) {
    m_unread.Push(frame, origin);
    // The signal describes the head, not the new arrival. With a line from A waiting, a new one
    // from B leaves A's face in the tray; only a push into an empty queue announces the new frame
    // itself.
    AnnounceUnreadHead();
    if (frame.Code() == msgcode::kSystemMessage) m_session.Presence().PlaySound(CPresence::kSystemMessageSound);
}

void CDelivery::AnnounceUnreadHead() {
    if (m_unread.Empty()) return;
    CPackage& head = *m_unread.Head().m_frame;
    CSystemTray& tray = m_session.Tray();
    try {
        switch (head.Code()) {
            case msgcode::kInstantMessage:
                if (const CFriendInfo* sender = m_session.Tree().FindAny(InstantMessage::Decode(head).m_senderId))
                    tray.ShowUnreadFromFriend(sender->m_faceIndex);
                else
                    tray.ShowUnreadFromStranger();
                break;
            case msgcode::kOfflineMessages: {
                // A frame may carry no lines, and front() on an empty list is undefined, hence the
                // separate stranger signal.
                const OfflineMessages m = OfflineMessages::Decode(head);
                if (m.m_lines.empty())
                    tray.ShowUnreadFromStranger();
                else
                    tray.ShowUnreadFromFriend(m.m_lines.front().m_senderFaceIndex);
                break;
            }
            case msgcode::kGiftNotice:
                tray.ShowUnreadSystemNotice();
                break;
            default:
                tray.ShowUnreadFromStranger();
                break;
        }
    } catch (const PackageError&) {
        tray.ShowUnreadFromStranger();  // every queued frame decoded once already; keep signalling
    }
    // 1 tells the hall that something is waiting; StopSignalling sends 0 to take that back.
    PendingMessagesNotice notice{1};
    m_session.SendToHall(*notice.Encode());
}

void CDelivery::StopSignalling() {
    m_session.Tray().StopAnimation();
    PendingMessagesNotice notice{0};
    m_session.SendToHall(*notice.Encode());
}

void CDelivery::OpenNextUnread() {
    if (m_unread.Empty()) {
        StopSignalling();
        return;
    }
    // The entry leaves the queue before its handler runs, so OnInstantMessage, which searches the
    // queue for more lines, can't meet the frame it is already showing.
    CUnreadQueue::Entry entry = m_unread.TakeHead();
    if (m_unread.Empty()) StopSignalling();
    // Steps 1 to 4 ran when the frame arrived.
    m_session.Dispatcher().RunHandler(*entry.m_frame, entry.m_origin);
    entry.m_frame.reset();
    // Moves the signal on to the next waiting frame. It does nothing on an empty queue, so whoever
    // empties the queue has to call StopSignalling.
    AnnounceUnreadHead();
}

bool CDelivery::HasQueuedInvitationFrom(int32_t inviterId) const {
    return m_unread.Any([inviterId](CUnreadQueue::Entry& entry) {
        if (entry.m_frame->Code() != msgcode::kFriendInvitation) return false;
        try {
            return FriendInvitation::Decode(*entry.m_frame).m_inviterId == inviterId;
        } catch (const PackageError&) {
            // A frame that can't be decoded counts as no match, so one bad entry doesn't end the
            // search.
            return false;
        }
    });
}

void CDelivery::OnInstantMessage(CPackage& frame, const CFrameOrigin& origin) {
    (void)origin;
    const InstantMessage m = InstantMessage::Decode(frame);
    CChatWindows& windows = m_session.ChatWindows();
    CChatDlg* window = windows.Find(m.m_senderId);
    if (window) {
        if (!window->IsVisible()) window->Show();
        window->StartFlashing();
        if (window->Mode() == CChatDlg::kMessageMode) window->SwitchToChatMode();
    } else {
        window = windows.Open(m.m_senderId, m.m_senderNickname);
        if (!window) return;
        window->Show();
    }
    auto show = [window](const InstantMessage& line) {
        window->ShowIncomingMessage(line.m_senderId, line.m_senderNickname, line.m_text, line.m_red, line.m_green,
                                    line.m_blue, line.m_textHeight);
    };
    show(m);
    // Later lines of the same conversation still queued come along, in order.
    std::list<CUnreadQueue::Entry> taken = m_unread.TakeIf([&](CUnreadQueue::Entry& entry) {
        if (entry.m_frame->Code() != msgcode::kInstantMessage) return false;
        try {
            const InstantMessage other = InstantMessage::Decode(*entry.m_frame);
            return other.m_senderId == m.m_senderId && other.m_receiverId == m.m_receiverId;
        } catch (const PackageError&) {
            return false;
        }
    });
    // Decoding again outside a try block is fine here, since the predicate accepted only entries
    // that had just decoded.
    for (CUnreadQueue::Entry& entry : taken) show(InstantMessage::Decode(*entry.m_frame));
    // Taking the later lines may have emptied the queue after OpenNextUnread made its own check,
    // so the signal is ended here as well.
    if (m_unread.Empty()) StopSignalling();
}

void CDelivery::OnOfflineMessages(CPackage& frame, const CFrameOrigin& origin) {
    (void)origin;
    const OfflineMessages m = OfflineMessages::Decode(frame);
    CChatWindows& windows = m_session.ChatWindows();
    for (const OfflineLine& line : m.m_lines) {
        // Looked up anew for each line: the first may open the window, and the following ones then
        // find it. A frame without lines opens nothing.
        CChatDlg* window = windows.Find(m.m_friendId);
        if (window) {
            window->Show();
            window->BringToFront();
            if (window->Mode() == CChatDlg::kMessageMode) window->SwitchToChatMode();
        } else {
            window = windows.Open(m.m_friendId, line.m_senderNickname);
            if (!window) return;
            window->Show();
        }
        window->ShowIncomingMessage(line.m_senderId, line.m_senderNickname, line.m_text, line.m_red, line.m_green,
                                    line.m_blue, line.m_textHeight);
    }
}

void CDelivery::OnLeaveMessage(CPackage& frame, const CFrameOrigin& origin) {
    (void)origin;
    // Shows this one message only. Unlike OnInstantMessage it leaves other queued messages of the
    // same sender where they are, each for its own OpenNextUnread.
    const LeaveMessage m = LeaveMessage::Decode(frame);
    CChatWindows& windows = m_session.ChatWindows();
    CChatDlg* window = windows.Find(m.m_senderId);
    if (window) {
        if (!window->IsVisible()) window->Show();
        window->BringToFront();
        if (window->Mode() == CChatDlg::kMessageMode) window->SwitchToChatMode();
    } else {
        window = windows.Open(m.m_senderId, m.m_senderNickname);
        if (!window) return;
        window->Show();
    }
    window->ShowIncomingMessage(m.m_senderId, m.m_senderNickname, m.m_text, m.m_red, m.m_green, m.m_blue,
                                m.m_textHeight);
}

void CDelivery::OnMessageAck(CPackage& frame, const CFrameOrigin& origin) {
    (void)origin;
    // A number that matches no record is ignored, for instance when the acknowledgement comes
    // after CheckPendingMessages has already removed the line.
    const int32_t sequence = MessageAck::Decode(frame).m_sequence;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if ((*it)->m_sequence == sequence) {
            m_pending.erase(it);
            return;
        }
    }
}

void CDelivery::CheckPendingMessages() {
    // Read once, so lines that become overdue while notices are being shown wait for the next
    // check and the loop comes to an end.
    const int64_t now = Now();
    // Walked afresh after each report: a notice may let frames and timers run in between.
    for (;;) {
        // Skips records still within the wait. A line sent at 1000 is kept at 1060, as 60 is not
        // over the limit, and is reported at 1061.
        auto it = m_pending.begin();
        while (it != m_pending.end() && now - int64_t((*it)->m_sendTime) <= kAckWaitSeconds) ++it;
        if (it == m_pending.end()) return;
        // Taken out of the list before any window is touched. If an acknowledgement for it is
        // handled during the notice, it finds nothing to erase, and this record's text stays valid
        // until the loop turn ends.
        std::unique_ptr<CPendingMessage> record = std::move(*it);
        m_pending.erase(it);
        if (CChatDlg* window = m_session.ChatWindows().Find(record->m_friendId)) {
            window->ShowUndeliveredNotice(record->m_text);
            if (!window->IsVisible()) window->Show();
            window->BringToFront();
            if (window->Mode() == CChatDlg::kMessageMode) window->SwitchToChatMode();
        }
    }
}

}  // namespace zq
