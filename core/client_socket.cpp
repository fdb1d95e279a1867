#include "core/client_socket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "core/texts.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace zq {

// Shared by all instances and filled by ReadProxySettings; an instance uses it when its m_useProxy
// is set.
CClientSocket::ProxySettings CClientSocket::s_proxy;

namespace {

// Takes the address in host order: 0x7F000001 gives 127.0.0.1. The longest result has 15
// characters, which with the terminator just fills the buffer.
std::string Dotted(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    return text;
}

void PutAddressAndPort(std::string& out, uint32_t address, uint16_t port, bool portFirst) {
    const char a[4] = {char(address >> 24), char(address >> 16), char(address >> 8), char(address)};
    const char p[2] = {char(port >> 8), char(port)};
    if (portFirst) out.append(p, 2);
    out.append(a, 4);
    if (!portFirst) out.append(p, 2);
}

// Takes any char value; std::isdigit is undefined for negative ones, which a proxy's bytes may be.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/1.x 2xx": the proxy opened the tunnel.
bool IsTunnelGranted(const char* reply, int length) {
    // Twelve characters reach to the end of the status code, as in "HTTP/1.0 200". The length is
    // tested first because the reply has no terminator.
    return length >= 12 && std::memcmp(reply, "HTTP/1.", 7) == 0 && IsDigit(reply[7]) && reply[8] == ' ' &&
           reply[9] == '2' && IsDigit(reply[10]) && IsDigit(reply[11]);
}

}  // namespace

CClientSocket::CClientSocket(IEventLoop& loop, IStreamSocketPort& port, INoticePort& notices)
    : m_loop(loop), m_port(port), m_notices(notices) {}

// Callbacks already posted hold a weak reference to m_alive and do nothing once it is gone.
// Close() returns early without a socket, so the assembler is reset here as well.
CClientSocket::~CClientSocket() {
    Close();
    m_assembler.Reset();
}

bool CClientSocket::Connect(const std::string& host, uint16_t port, IClientSocketSink* window) {
    Ipv4Endpoint address;
    if (!m_port.ResolveIPv4(host, address.address)) {
        Close();  // the failure names no socket, not one of an earlier attempt
        m_window = window;
        m_port.SetLastError(kWsaInvalidArgument);
        return Failed();
    }
    address.port = port;
    return ConnectAddress(address, window);
}

bool CClientSocket::ConnectAddress(Ipv4Endpoint address, IClientSocketSink* window) {
    m_window = window;
    m_proxyError = 0;
    Close();  // a socket left open by an earlier attempt would leak
    m_socket = m_port.CreateSocket();
    if (m_socket == kInvalidSocket) return Failed();
    auto onEvent = [this](SocketHandle socket, int event, int error) { OnSocketEvent(socket, event, error); };
    if (!m_port.SelectEvents(m_socket, kDirectMask, onEvent)) return Failed();
    m_mask = kDirectMask;

    const bool proxied = m_useProxy != 0 && s_proxy.type >= kProxySocks4 && s_proxy.type <= kProxyHttp;
    if (!proxied) {
        if (m_port.Connect(m_socket, address) || m_port.LastError() == kWsaWouldBlock) return true;
        return Failed();
    }

    bool ok = false;
    switch (s_proxy.type) {
        case kProxySocks4:
            ok = Socks4Handshake(address);
            break;
        case kProxySocks5:
            ok = Socks5Handshake(address);
            break;
        case kProxyHttp:
            ok = HttpConnectHandshake(address);
            break;
    }
    if (!ok || !FinishHandshake()) return Failed();
    return true;
}

bool CClientSocket::Failed() {
    // The session hears of a failure at once as of any failed connect, instead of waiting for an
    // event that never comes.
    int error = m_port.LastError();
    if (error == 0 || error == kWsaWouldBlock) error = kWsaConnRefused;
    PostSocketEvent(m_socket, kFdConnect, error);
    return false;
}

// ConnectProxy switched the socket's events off, so the platform will not announce this
// connection. The success is therefore posted by hand, once the socket is being watched again.
bool CClientSocket::FinishHandshake() {
    auto onEvent = [this](SocketHandle socket, int event, int error) { OnSocketEvent(socket, event, error); };
    if (!m_port.SelectEvents(m_socket, kProxiedMask, onEvent)) return false;
    m_mask = kProxiedMask;
    PostSocketEvent(m_socket, kFdConnect, 0);
    return true;
}

bool CClientSocket::ConnectProxy() {
    Ipv4Endpoint proxy;
    if (!m_port.ResolveIPv4(s_proxy.host, proxy.address)) {
        m_port.SetLastError(kWsaInvalidArgument);
        m_proxyError = 1;
        return false;
    }
    proxy.port = s_proxy.port;
    m_port.SelectEvents(m_socket, 0, {});
    m_port.SetBlocking(m_socket, true);
    if (!m_port.Connect(m_socket, proxy)) {
        m_proxyError = 1;
        return false;
    }
    return true;
}

bool CClientSocket::Socks4Handshake(Ipv4Endpoint target) {
    ConnectProxy();  // on failure the exchange below fails and says so
    m_port.SetReceiveTimeout(m_socket, kProxyReceiveTimeoutMs);
    std::string request{"\x04\x01", 2};
    PutAddressAndPort(request, target.address, target.port, true);
    request.push_back('\0');  // empty user id
    m_port.Send(m_socket, request.data(), request.size());

    uint8_t reply[8];
    if (m_port.Receive(m_socket, reply, sizeof reply) != 8 || reply[1] != 0x5A) {
        m_proxyError = 2;
        return false;
    }
    return true;
}

bool CClientSocket::Socks5Handshake(Ipv4Endpoint target) {
    if (!ConnectProxy()) {
        m_notices.ShowMessageBox(CoreTexts::ProxyUnreachable());
        return false;
    }
    m_port.SetReceiveTimeout(m_socket, kProxyReceiveTimeoutMs);

    const bool authenticate = s_proxy.authenticate != 0;
    const std::string offer = authenticate ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
    m_port.Send(m_socket, offer.data(), offer.size());
    uint8_t reply[10];
    if (m_port.Receive(m_socket, reply, 8) != 2) {
        m_proxyError = 2;
        m_notices.ShowMessageBox(CoreTexts::ProxySettingsWrong());
        return false;
    }
    switch (reply[1]) {
        case 0x00:
            break;
        case 0x02: {
            if (!authenticate) {
                m_proxyError = 6;
                return false;
            }
            const std::string& user = s_proxy.user;
            const std::string& password = s_proxy.password;
            // One length byte each: longer values cannot be sent without breaking the exchange.
            bool sent = user.size() <= 255 && password.size() <= 255;
            if (sent) {
                std::string request(1, '\x01');
                request.push_back(char(user.size()));
                request += user;
                request.push_back(char(password.size()));
                request += password;
                m_port.Send(m_socket, request.data(), request.size());
            }
            if (!sent || m_port.Receive(m_socket, reply, 10) != 2 || reply[1] != 0x00) {
                m_proxyError = 5;
                m_notices.ShowMessageBox(CoreTexts::ProxyAuthFailed());
                return false;
            }
            break;
        }
        case 0xFF:
            m_proxyError = 3;
            return false;
        default:
            m_proxyError = 4;
            return false;
    }

    std::string request{"\x05\x01\x00\x01", 4};
    PutAddressAndPort(request, target.address, target.port, false);
    m_port.Send(m_socket, request.data(), request.size());
    if (m_port.Receive(m_socket, reply, 10) != 10 || reply[1] != 0x00) {
        m_proxyError = 2;
        return false;
    }
    return true;
}

bool CClientSocket::HttpConnectHandshake(Ipv4Endpoint target) {
    // An unreachable proxy cannot have opened a tunnel: the same failure as a refused one.
    if (!ConnectProxy()) {
        m_proxyError = 2;
        return false;
    }
    m_port.SetReceiveTimeout(m_socket, kProxyReceiveTimeoutMs);
    const std::string address = Dotted(target.address);
    const std::string port = std::to_string(target.port);
    std::string request = "CONNECT " + address;
    if (!s_proxy.domain.empty()) request += "." + s_proxy.domain;
    request += ":" + port + " HTTP/1.0\r\n";
    request += "host: " + address + ":" + port + "\r\n";
    if (s_proxy.authenticate) {
        const std::string credentials = s_proxy.user + ":" + s_proxy.password;
        request += "Proxy-Authorization: Basic " + EncodeBase64(credentials.data(), credentials.size()) + "\r\n";
    }
    request += "\r\n";
    m_port.Send(m_socket, request.data(), request.size());

    char reply[1024];
    const int received = m_port.Receive(m_socket, reply, sizeof reply);
    if (!IsTunnelGranted(reply, received)) {
        m_proxyError = 2;
        return false;
    }
    return true;
}

CClientSocket::ReceiveResult CClientSocket::ReceiveFrame() {
    if (m_socket == kInvalidSocket) return ReceiveResult::kIncomplete;
    const auto result = m_assembler.Step([this](uint8_t* buffer, size_t maxBytes) {
        StreamReceive r{StreamReceive::kData};
        const int n = m_port.Receive(m_socket, buffer, maxBytes);
        if (n > 0) {
            r.bytes = size_t(n);
        } else if (n == 0) {
            r.status = StreamReceive::kClosed;
        } else if (m_port.LastError() == kWsaWouldBlock) {
            r.status = StreamReceive::kWouldBlock;
        } else {
            r.status = StreamReceive::kError;
            r.error = m_port.LastError();
        }
        return r;
    });
    switch (result) {
        case CFrameAssembler::Result::kIncomplete:
            return ReceiveResult::kIncomplete;
        case CFrameAssembler::Result::kClosedQuietly:
            Close();
            return ReceiveResult::kIncomplete;
        case CFrameAssembler::Result::kFailed:
            Close();
            return ReceiveResult::kFailed;
        case CFrameAssembler::Result::kFrame:
            break;
    }
    auto frame = std::make_shared<std::unique_ptr<CPackage>>(m_assembler.TakeFrame());
    ClientPackageRecord record;
    record.length = (*frame)->Length();
    record.tag = m_tag;
    record.connection = this;
    record.handle = m_socket;
    record.flag = m_connection;
    std::weak_ptr<char> alive = m_alive;
    IClientSocketSink* window = m_window;
    m_loop.Post([alive, window, record, frame] {
        if (!alive.expired() && window) window->OnClientPackage(record, std::move(*frame));
    });
    return ReceiveResult::kOk;
}

bool CClientSocket::Send(const void* data, size_t length) {
    if (m_socket == kInvalidSocket) {
        m_port.SetLastError(kWsaNotSocket);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!m_unsent.empty()) {  // behind earlier bytes, or the stream would lose its framing
        m_unsent.append(reinterpret_cast<const char*>(bytes), length);
        return true;
    }
    size_t sent = 0;
    while (sent < length) {
        const int n = m_port.Send(m_socket, bytes + sent, length - sent);
        if (n <= 0) {
            if (m_port.LastError() != kWsaWouldBlock) return false;
            break;
        }
        sent += size_t(n);
    }
    if (sent == length) return true;
    m_unsent.assign(reinterpret_cast<const char*>(bytes + sent), length - sent);
    if (!(m_mask & kFdWrite)) {
        m_port.SelectEvents(m_socket, m_mask | kFdWrite,
                            [this](SocketHandle socket, int event, int error) { OnSocketEvent(socket, event, error); });
    }
    return true;
}

// Runs on a writable event and sends from the front of the queue until it is empty or the socket
// takes no more.
void CClientSocket::SendUnsent() {
    while (!m_unsent.empty()) {
        const int n = m_port.Send(m_socket, m_unsent.data(), m_unsent.size());
        if (n <= 0) {
            if (m_port.LastError() == kWsaWouldBlock) return;  // the next writable event goes on
            m_unsent.clear();                                  // the connection is gone; its close event follows
            break;
        }
        m_unsent.erase(0, size_t(n));
    }
    // Back to the normal mask: a socket is writable most of the time, so the loop could otherwise
    // keep waking for nothing.
    if (!(m_mask & kFdWrite)) {
        m_port.SelectEvents(m_socket, m_mask,
                            [this](SocketHandle socket, int event, int error) { OnSocketEvent(socket, event, error); });
    }
}

void CClientSocket::Close() {
    if (m_socket == kInvalidSocket) return;
    m_port.Close(m_socket);
    m_socket = kInvalidSocket;
    m_assembler.Reset();
    m_unsent.clear();
    m_mask = 0;
}

void CClientSocket::OnSocketEvent(SocketHandle socket, int event, int error) { PostSocketEvent(socket, event, error); }

void CClientSocket::PostSocketEvent(SocketHandle socket, int event, int error) {
    std::weak_ptr<char> alive = m_alive;
    IClientSocketSink* window = m_window;
    m_loop.Post([this, alive, window, socket, event, error] {
        if (alive.expired()) return;
        if (event == kFdWrite) {
            if (socket == m_socket) SendUnsent();
            return;
        }
        if (window) window->OnClientSocket(socket, event, error);
    });
}

// Returns whether a proxy is configured. The settings are built aside and then replaced as a
// whole; links already open stay as they are, and the next connect uses the new values.
bool CClientSocket::ReadProxySettings() {
    const std::string ini = ProgramFolder() + kProgramIni;
    ProxySettings settings;
    settings.type = GetProfileInt(ini, kProxySection, "type", kProxyNone);
    // An unknown type counts as no proxy, which keeps the switch in ConnectAddress to the types it
    // handles.
    if (settings.type < kProxyNone || settings.type > kProxyHttp) settings.type = kProxyNone;
    settings.host = GetProfileString(ini, kProxySection, "host", "");
    const int port = GetProfileInt(ini, kProxySection, "port", 0);
    // 70000, for example, becomes 0 instead of being cut down to the unrelated port 4464.
    settings.port = port > 0 && port <= 65535 ? uint16_t(port) : 0;  // out of range: nothing to reach
    settings.user = GetProfileString(ini, kProxySection, "user", "");
    settings.domain = GetProfileString(ini, kProxySection, "domain", "");
    settings.authenticate = GetProfileInt(ini, kProxySection, "authenticate", 0);
    // A secret stays out of files: only the environment gives the password.
    const char* password = std::getenv(kProxyPasswordVariable);
    // An unset variable gives a null pointer, from which a string must not be built.
    settings.password = password ? password : "";
    s_proxy = std::move(settings);
    return s_proxy.type != kProxyNone;
}

// Turns each 3 bytes into 4 characters and pads the last group with '='. Empty input gives an
// empty string.
std::string CClientSocket::EncodeBase64(const void* input, size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = static_cast<const uint8_t*>(input);
    std::string out;
    // The exact output size: 5 bytes give (5 + 2) / 3 * 4 = 8 characters.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46 and gives "TWFu". The top shift
        // needs no mask because the group has just 24 bits.
        const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    // One byte left fills two characters, its low bits padded with zeros: "M" gives "TQ==".
    if (length - i == 1) {
        const uint32_t group = uint32_t(in[i]) << 16;
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += "==";
    } else if (length - i == 2) {
        // Two bytes left fill three characters: "Ma" gives "TWE=".
        const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8;
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += '=';
    }
    return out;
}

}  // namespace zq
