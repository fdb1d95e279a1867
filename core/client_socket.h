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
    // WM_CLIENT_SOCKET: event kFdRead, kFdConnect (error 0 = connected) or kFdClose.
    virtual void OnClientSocket(SocketHandle handle, int event, int error) = 0;
    // WM_CLIENT_PACKAGE: the receiver owns the frame.
    virtual void OnClientPackage(const ClientPackageRecord& record, std::unique_ptr<CPackage> frame) = 0;
};

// The client's one TCP connection to the friend server, direct or through a SOCKS4, SOCKS5 or
// HTTP CONNECT proxy. Reused for every attempt; lives as long as the main window.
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
    // Every handshake receive waits at most this long: a proxy that accepts and never answers
    // must not hold the UI thread for ever.
    static constexpr uint32_t kProxyReceiveTimeoutMs = 5000;

    CClientSocket(IEventLoop& loop, IStreamSocketPort& port, INoticePort& notices);
    virtual ~CClientSocket();
    CClientSocket(const CClientSocket&) = delete;
    CClientSocket& operator=(const CClientSocket&) = delete;

    bool Connect(const std::string& host, uint16_t port, IClientSocketSink* window);
    bool ConnectAddress(Ipv4Endpoint address, IClientSocketSink* window);
    ReceiveResult ReceiveFrame();
    // True when every byte went out or the rest waits for the next writable event.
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
    bool Failed();  // reports an attempt that failed at once and returns false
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
    std::string m_unsent;  // bytes of whole frames the platform has not taken yet, in order
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);  // posted events check it
};

}  // namespace zq
