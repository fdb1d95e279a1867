#pragma once
// What both ends of the hall link share: where the socket lives, and one frame as one datagram.
#include <sys/types.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace zq::hallipc {

inline constexpr uint32_t kDefaultMaxFrame = 0x10000;

// <dir> by the rule: $ZQ_RUNTIME_DIR, else $XDG_RUNTIME_DIR, else /tmp/zq-<uid> (empty variables count as unset).
std::string RuntimeDir();
// <dir>/zq-hall-<name>.sock; empty when the name is empty or holds a '/'.
std::string SocketPath(const std::string& name);

// Makes <dir> fit for a listening socket: creates it 0700 when missing (one level), and refuses a folder that
// is not a folder, not owned by this user or that group or others may write to. False with the reason.
bool PrepareRuntimeDir(const std::string& dir, std::string& error);

// Fills a sockaddr_un for `path`; false when the path does not fit.
bool FillAddress(const std::string& path, sockaddr_un& address);

// The uid of the process at the other end of a connected Unix socket; false when the system does not say.
bool PeerUid(int fd, uid_t& uid);

// One datagram read from a connected SOCK_SEQPACKET socket.
enum class ReadResult {
    kFrame,    // `length` bytes in the buffer: one whole frame (its u32 length field is the size, at least 9)
    kDropped,  // a datagram that is no whole frame (too short, length field disagreeing, above the buffer)
    kNothing,  // nothing waiting (non-blocking socket)
    kClosed,   // end of stream or an error: the link is over
};
ReadResult ReadFrame(int fd, uint8_t* buffer, size_t capacity, size_t& length);

// Sends one datagram, waiting at most `timeoutMs` for room; false on any failure. Never raises SIGPIPE.
bool SendFrame(int fd, const uint8_t* data, size_t length, int timeoutMs);

// One attempt without waiting. Never raises SIGPIPE.
enum class SendResult {
    kSent,
    kFull,    // no room now: the other end is not reading
    kFailed,  // the link is broken, or the datagram can never fit
};
SendResult TrySendFrame(int fd, const uint8_t* data, size_t length);

// errno as text, for the reasons above.
std::string ErrnoText(int error);

}  // namespace zq::hallipc
