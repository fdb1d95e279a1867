/*
 * Plays one chat user over a blocking TCP link. Run connects, sends the login, then loops:
 * ReadFrame cuts one frame from the stream, CPackage parses it, and OnFrame prints a line and
 * answers through Send. Everything runs on one thread, so a slow send also holds up reading. The
 * login reply must come first, because it fills the nickname, account and face that later answers
 * carry.
 */
#include "tools/demo-friend/demo_friend.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "platform/gbk_text.h"
#include "protocol/messages.h"

namespace zq::demo {

namespace {
void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Without the flush, output to a pipe or file would sit in the stdio buffer until it filled or
    // the program ended.
    std::fflush(stdout);
}
}  // namespace

// Loops because the kernel may accept only part of the bytes. A failed send drops the rest without
// telling the caller; Run's loop ends only on a failed read. MSG_NOSIGNAL keeps a closed peer from
// killing the process with SIGPIPE.
void CDemoFriend::Send(CPackage& frame) {
    const uint8_t* bytes = frame.Finish();
    size_t sent = 0;
    while (sent < frame.Length()) {
        const ssize_t n = ::send(m_fd, bytes + sent, frame.Length() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += size_t(n);
    }
}

bool CDemoFriend::ReadFrame(std::string& bytes) {
    auto readExactly = [this](char* out, size_t n) {
        size_t got = 0;
        while (got < n) {
            const ssize_t r = ::recv(m_fd, out + got, n - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    };
    char header[kFrameHeaderSize];
    if (!readExactly(header, sizeof header)) return false;
    // Little-endian length that counts the header too: 2C 01 00 00 gives 300. The uint8_t casts
    // stop a negative char from sign-extending into the higher bytes.
    const uint32_t length = uint32_t(uint8_t(header[0])) | uint32_t(uint8_t(header[1])) << 8 |
                            uint32_t(uint8_t(header[2])) << 16 | uint32_t(uint8_t(header[3])) << 24;
    // The lower bound keeps the subtraction below from wrapping; the upper one caps the allocation
    // at 65536 bytes. Either failure ends the session.
    if (length < kFrameHeaderSize || length > 64 * 1024) return false;
    bytes.assign(header, sizeof header);
    bytes.resize(length);
    return readExactly(bytes.data() + kFrameHeaderSize, length - kFrameHeaderSize);
}

bool CDemoFriend::Run(const std::string& host, uint16_t port) {
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    if (m_fd < 0 || ::inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1 ||
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        Print("error: cannot reach the friend server at " + host + ":" + std::to_string(port));
        return false;
    }
    LoginRequest login{m_userId, int32_t(m_ticket), 2000, host};
    Send(*login.Encode());
    std::string bytes;
    while (ReadFrame(bytes)) {
        auto frame = CPackage::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        // Skipping is possible because ReadFrame has already consumed the whole frame, so the next
        // read starts on a header.
        if (!frame) continue;
        try {
            OnFrame(*frame);
        } catch (const PackageError&) {
            Print("dropped: a malformed frame of code " + std::to_string(frame->Code()));
        }
    }
    Print("link closed");
    ::close(m_fd);
    return true;
}

void CDemoFriend::OnFrame(CPackage& frame) {
    switch (frame.Code()) {
        case msgcode::kLoginReply: {
            const LoginReply reply = LoginReply::Decode(frame);
            // A refusal does not close the link; Run keeps reading until the server does, and
            // still returns true.
            if (reply.m_result != 0) {
                Print("login refused");
                return;
            }
            // Kept in GBK as received, since answers send it back in that form; only printed text
            // is converted.
            m_nickname = reply.m_nickname;
            m_account = reply.m_account;
            m_face = reply.m_faceIndex;
            Print("logged in as " + GbkToUtf8(m_nickname));
            Send(*FriendListReady{m_userId}.Encode());
            return;
        }
        case msgcode::kFriendInvitation: {
            const FriendInvitation invitation = FriendInvitation::Decode(frame);
            Print("accepting the friend request of " + GbkToUtf8(invitation.m_inviterNickname));
            Send(*InvitationReply{invitation.m_inviterId, m_userId, invitation.m_inviterNickname, m_nickname,
                                  m_account, 0, m_face, 1, 1}
                      .Encode());
            Send(*AddBack{m_userId, invitation.m_inviterId, invitation.m_inviterNickname,
                          invitation.m_inviterFaceIndex, invitation.m_inviterMembership}
                      .Encode());
            return;
        }
        case msgcode::kInstantMessage: {
            const InstantMessage line = InstantMessage::Decode(frame);
            Print(GbkToUtf8(line.m_senderNickname) + ": " + GbkToUtf8(line.m_text));
            // The acknowledgement echoes the sender's sequence number, while the answer below
            // takes the next one from this user's own counter, starting at 1.
            Send(*MessageAck{m_userId, line.m_senderId, line.m_sequence}.Encode());
            InstantMessage answer;
            answer.m_senderId = m_userId;
            answer.m_receiverId = line.m_senderId;
            answer.m_senderNickname = m_nickname;
            // The prefix is converted first so that it joins the received GBK text in one
            // encoding.
            answer.m_text = Utf8ToGbk("收到：") + line.m_text;
            answer.m_red = 0, answer.m_green = 0, answer.m_blue = 160;
            answer.m_textHeight = 180;
            answer.m_sequence = ++m_sequence;
            answer.m_senderFaceIndex = m_face;
            Send(*answer.Encode());
            return;
        }
        case msgcode::kLeaveMessage: {
            const LeaveMessage note = LeaveMessage::Decode(frame);
            Print("left message from " + GbkToUtf8(note.m_senderNickname) + ": " + GbkToUtf8(note.m_text));
            return;
        }
        case msgcode::kFriendOnline:
            Print(GbkToUtf8(FriendOnline::Decode(frame).m_nickname) + " is online");
            return;
        case msgcode::kFriendOffline:
            Print("friend " + std::to_string(FriendOffline::Decode(frame).m_friendId) + " went offline");
            return;
        default:
            return;  // everything else a client would show is of no use to a script
    }
}

}  // namespace zq::demo
