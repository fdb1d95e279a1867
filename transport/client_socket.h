#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/frame_assembler.h"
#include "core/package.h"
#include "core/ports/event_loop.h"
#include "core/ports/notice_port.h"
#include "core/ports/stream_socket_port.h"

namespace zq {

class CClientSocket;

// What WM_CLIENT_PACKAGE carries besides the frame. `handle` is the socket that received the frame:
// when the connection has been closed and reopened since, it no longer matches connection->Handle().
struct ClientPackageRecord {
    uint32_t length = 0;
    int32_t tag = 0;
    const CClientSocket* connection = nullptr;
    SocketHandle handle = kInvalidSocket;
    int32_t flag = 0;
};

// The window that receives the connection's events (the main window). Both arrive posted through
// the event loop, as the window messages they stand for.
class IClientSocketSink {
public:
    virtual ~IClientSocketSink() = default;
    // WM_CLIENT_SOCKET: event kFdRead, kFdConnect (error 0 = connected) or kFdClose. `handle` names
    // the connection it is about; handles are never reused, so an event of an earlier connection
    // shows itself by not matching CClientSocket::Handle().
    virtual void OnClientSocket(SocketHandle handle, int event, int error) = 0;
    // WM_CLIENT_PACKAGE: the receiver owns the frame.
    virtual void OnClientPackage(const ClientPackageRecord& record, std::unique_ptr<CPackage> frame) = 0;
};

// The client's one TCP connection to the friend server, direct or through a SOCKS4, SOCKS5 or
// HTTP CONNECT proxy. Reused for every attempt; lives as long as the main window.
//
// Every failure reaches the owner through exactly one channel:
// - Connect/ConnectAddress return false only when no attempt could be started: the target's name
//   lookup failed, or no socket could be created or registered. No event follows and Handle() is
//   kInvalidSocket; the owner runs its connect-failed path itself.
// - Once they return true, exactly one kFdConnect event for Handle() follows: error 0 when the
//   connection (through the proxy's tunnel) is up; otherwise the error (refused at once or later,
//   unreachable, timed out, proxy unreachable, refused or failed authentication; ProxyErrorCode()
//   tells which proxy stage). The direct connect's outcome can only arrive as an event, so the
//   handshakes, which fail inside the call, report the same way instead of a second channel.
// - A connection that was up ends with exactly one kFdClose event for its handle: the peer's end
//   or reset, a receive error at any stage of the frame assembly, an impossible frame length, or
//   a send queue over kMaxUnsentBytes. After a failed connect or a close the handle stays the one
//   the events named (its socket already closed) until the owner calls Close before the next attempt.
class CClientSocket {
public:
    enum ProxyType : int32_t { kProxyNone = 0, kProxySocks4 = 1, kProxySocks5 = 2, kProxyHttp = 3 };
    enum class ReceiveResult { kIncomplete, kOk, kFailed };

    // One set for every instance.
    struct ProxySettings {
        int32_t type = kProxyNone;
        std::string host;
        uint16_t port = 0;
        std::string user;
        std::string password;
        std::string domain;
        int32_t authenticate = 0;
    };
    static ProxySettings s_proxy;

    // Readiness asked for a direct connection (readable, accept, connect, close) and after a
    // proxy handshake (all six kinds).
    static constexpr int kDirectMask = 0x39;
    static constexpr int kProxiedMask = 0x3F;
    // The handshakes block the UI thread, so each step (the connect to the proxy, each request,
    // each whole reply) waits at most this long.
    static constexpr uint32_t kHandshakeTimeoutMs = 5000;
    // An HTTP proxy's answer, up to its blank line, may be this long.
    static constexpr size_t kMaxHttpAnswer = 1024;
    // Longest user name and longest password sent to a proxy (SOCKS5 gives each one length byte).
    static constexpr size_t kMaxCredential = 255;
    // Bytes waiting for the platform: a peer that stops reading ends the link instead of
    // growing memory without end.
    static constexpr size_t kMaxUnsentBytes = 1024 * 1024;

    CClientSocket(IEventLoop& loop, IStreamSocketPort& port, INoticePort& notices);
    virtual ~CClientSocket();
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    bool Connect(const std::string& host, uint16_t port, IClientSocketSink* window);
    bool ConnectAddress(Ipv4Endpoint address, IClientSocketSink* window);
    // kFailed (the receive-failure message) only for a receive error in the body stage or an
    // impossible length; either way, and after a header-stage error, the link ends (kFdClose).
    ReceiveResult ReceiveFrame();
    // True when every byte went out or the rest waits for the next writable event; false when
    // there is no connection or the queue would pass kMaxUnsentBytes (the link then ends).
    bool Send(const void* data, size_t length);
    void Close();

    SocketHandle Handle() const { return m_socket; }
    int32_t ProxyErrorCode() const { return m_proxyError; }
    int32_t UseProxy() const { return m_useProxy; }
    void SetUseProxy(int32_t useProxy) { m_useProxy = useProxy; }
    void SetConnectionTag(int32_t tag) { m_tag = tag; }
    int LastError() const { return m_port.LastError(); }
    size_t PendingSendBytes() const { return m_unsent.size(); }
    const CFrameAssembler& Assembler() const { return m_assembler; }

    static constexpr const char* kProxySection = "proxy";
    static constexpr const char* kProxyPasswordVariable = "ZQ_PROXY_PASSWORD";
    // Reads the [proxy] section of the program folder's "ZQ.ini" (type, host, port, user, domain,
    // authenticate) into s_proxy; the password only ever comes from the environment variable
    // ZQ_PROXY_PASSWORD. Returns whether a proxy is set; the owner then sets the use-proxy flag.
    static bool ReadProxySettings();
    // Standard Base64 (RFC 4648), no line breaks.
    static std::string EncodeBase64(const void* input, size_t length);

private:
    bool ConnectProxy();
    bool Socks4Handshake(Ipv4Endpoint target);
    bool Socks5Handshake(Ipv4Endpoint target);
    bool HttpConnectHandshake(Ipv4Endpoint target);
    bool FinishHandshake();
    int ReceiveReply(void* buffer, size_t least, size_t most);
    bool SendRequest(const std::string& request);
    // Ends the attempt or the link: the socket is closed, the handle kept, and `event` posted
    // once with `error`.
    void EndLink(int event, int error);
    void OnSocketEvent(SocketHandle socket, int event, int error);
    void PostSocketEvent(SocketHandle socket, int event, int error);
    void SendUnsent();

    int32_t m_useProxy = 0;
    SocketHandle m_socket = kInvalidSocket;
    IClientSocketSink* m_window = nullptr;
    int32_t m_tag = 0;
    CFrameAssembler m_assembler;
    int32_t m_connection = 1;
    int32_t m_proxyError = 0;

    IEventLoop& m_loop;
    IStreamSocketPort& m_port;
    INoticePort& m_notices;
    int m_mask = 0;
    bool m_ended = false;  // the current handle's failed connect or close has been reported
    std::string m_unsent;  // bytes of whole frames the platform has not taken yet, in order
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);  // posted events check it
};

}  // namespace zq
