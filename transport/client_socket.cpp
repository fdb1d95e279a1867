/*
 * Carries framed packages over one TCP stream, directly or through a SOCKS4, SOCKS5 or HTTP proxy.
 * A direct connect finishes through socket events, while a proxy handshake runs in bounded
 * blocking steps inside ConnectAddress before events are switched on. Incoming bytes go through
 * the frame assembler; outgoing bytes the socket will not take yet wait in m_unsent for a writable
 * event. Frames and events reach the window as tasks posted to the loop, never from inside the
 * call that caused them. m_ended marks a link whose end was reported while its handle is still
 * kept, so the window is told once.
 */
#include "transport/client_socket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"
#include "config/texts.h"
#include "platform/ini_file.h"
#include "platform/program_folder.h"

namespace zq {

// One set of proxy settings serves all sockets; m_useProxy decides for each socket whether they
// apply.
CClientSocket::ProxySettings CClientSocket::s_proxy;

namespace {

std::string Dotted(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    return text;
}

// Writes both values high byte first, whatever the machine's byte order: port 7080 goes out as 1B
// A8. SOCKS4 wants the port before the address, SOCKS5 after it.
void PutAddressAndPort(std::string& out, uint32_t address, uint16_t port, bool portFirst) {
    const char a[4] = {char(address >> 24), char(address >> 16), char(address >> 8), char(address)};
    const char p[2] = {char(port >> 8), char(port)};
    if (portFirst) out.append(p, 2);
    out.append(a, 4);
    if (!portFirst) out.append(p, 2);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/1.x 2xx": the proxy opened the tunnel.
bool IsTunnelGranted(const char* reply, int length) {
    // "HTTP/1.0 200" is 12 characters; testing the length first keeps the later indexes inside the
    // reply.
    return length >= 12 && std::memcmp(reply, "HTTP/1.", 7) == 0 && IsDigit(reply[7]) && reply[8] == ' ' &&
           reply[9] == '2' && IsDigit(reply[10]) && IsDigit(reply[11]);
}

}  // namespace

CClientSocket::CClientSocket(IEventLoop& loop, IStreamSocketPort& port, INoticePort& notices)
    : m_loop(loop), m_port(port), m_notices(notices) {}

// Close returns early when there is no socket, so the assembler is reset here in any case. Tasks
// still queued in the loop check m_alive before they touch this object or its window.
CClientSocket::~CClientSocket() {
    Close();
    m_assembler.Reset();
}

bool CClientSocket::Connect(const std::string& host, uint16_t port, IClientSocketSink* window) {
    Ipv4Endpoint address;
    if (!m_port.ResolveIPv4(host, address.address)) {
        Close();  // Handle() names no socket, not one of an earlier attempt
        m_window = window;
        // Set after Close, so that closing the old socket cannot replace the error the caller
        // reads.
        m_port.SetLastError(kWsaInvalidArgument);
        return false;
    }
    address.port = port;
    return ConnectAddress(address, window);
}

// Returns false only when the socket cannot be created or its events cannot be selected. Each
// later failure, a refused proxy included, returns true and reaches the window as a kFdConnect
// event with an error, so callers must handle both ways.
bool CClientSocket::ConnectAddress(Ipv4Endpoint address, IClientSocketSink* window) {
    m_window = window;
    m_proxyError = 0;
    Close();  // a socket left open by an earlier attempt would leak
    m_socket = m_port.CreateSocket();
    if (m_socket == kInvalidSocket) return false;
    auto onEvent = [this](SocketHandle socket, int event, int error) { OnSocketEvent(socket, event, error); };
    if (!m_port.SelectEvents(m_socket, kDirectMask, onEvent)) {
        // Closing may change the port's last error, so it is saved and put back for the caller.
        const int error = m_port.LastError();
        Close();
        m_port.SetLastError(error);
        return false;
    }
    m_mask = kDirectMask;

    const bool proxied = m_useProxy != 0 && s_proxy.type >= kProxySocks4 && s_proxy.type <= kProxyHttp;
    if (!proxied) {
        // kWsaWouldBlock is the normal start of a non-blocking connect; its outcome arrives later
        // as an event. Other errors end the attempt at once.
        if (!m_port.Connect(m_socket, address) && m_port.LastError() != kWsaWouldBlock)
            EndLink(kFdConnect, m_port.LastError());
        return true;
    }

    // Cleared so that an error left from before is not reported as this handshake's. If it is
    // still 0 after a failure, the proxy itself said no.
    m_port.SetLastError(0);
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
    if (ok) ok = FinishHandshake();
    if (!ok) {
        // A proxy that answered "no" or ended the stream leaves no socket error of its own.
        int error = m_port.LastError();
        if (error == 0 || error == kWsaWouldBlock) error = kWsaConnRefused;
        EndLink(kFdConnect, error);
    }
    return true;
}

// Ends the link from this side and posts the event the platform will no longer send. m_socket
// keeps its value so the event can name it, and m_ended makes Send and ReceiveFrame refuse the
// handle until Close clears both.
void CClientSocket::EndLink(int event, int error) {
    m_port.Close(m_socket);  // the platform reports nothing more for it
    m_assembler.Reset();
    m_unsent.clear();
    m_mask = 0;
    if (m_ended) return;
    m_ended = true;
    PostSocketEvent(m_socket, event, error);
}

// The connection was made with events off, so the window would hear nothing of it; the kFdConnect
// posted here with error 0 stands in for the platform's. Events come back only now, when the
// proxy's replies have been read and cannot be taken for frames.
bool CClientSocket::FinishHandshake() {
    auto onEvent = [this](SocketHandle socket, int event, int error) { OnSocketEvent(socket, event, error); };
    if (!m_port.SelectEvents(m_socket, kProxiedMask, onEvent)) return false;
    m_mask = kProxiedMask;
    PostSocketEvent(m_socket, kFdConnect, 0);
    return true;
}

// Leaves m_proxyError at 1 when the proxy cannot be resolved or reached. The SOCKS4 and HTTP
// handshakes overwrite that with 2; the SOCKS5 one keeps it.
bool CClientSocket::ConnectProxy() {
    Ipv4Endpoint proxy;
    if (!m_port.ResolveIPv4(s_proxy.host, proxy.address)) {
        m_port.SetLastError(kWsaInvalidArgument);
        m_proxyError = 1;
        return false;
    }
    proxy.port = s_proxy.port;
    // An empty mask turns events off, so the blocking steps of the handshake do not also raise
    // connect or read events.
    m_port.SelectEvents(m_socket, 0, {});
    // Bounded: a proxy whose packets are dropped would otherwise hold the UI thread for minutes.
    if (!m_port.ConnectWithin(m_socket, proxy, kHandshakeTimeoutMs)) {
        m_proxyError = 1;
        return false;
    }
    return true;
}

// The handshakes do not look at the result: they judge each step by the reply that must follow,
// which does not arrive for a request that was not sent.
bool CClientSocket::SendRequest(const std::string& request) {
    return m_port.SendWithin(m_socket, request.data(), request.size(), kHandshakeTimeoutMs);
}

int CClientSocket::ReceiveReply(void* buffer, size_t least, size_t most) {
    return m_port.ReceiveWithin(m_socket, buffer, least, most, kHandshakeTimeoutMs);
}

bool CClientSocket::Socks4Handshake(Ipv4Endpoint target) {
    // Without a connection no exchange can succeed: the failure it would end in.
    if (!ConnectProxy()) {
        m_proxyError = 2;
        return false;
    }
    std::string request{"\x04\x01", 2};
    PutAddressAndPort(request, target.address, target.port, true);
    request.push_back('\0');  // empty user id
    SendRequest(request);

    uint8_t reply[8];
    // The count is tested before the code byte, so an incomplete reply is never read as an answer.
    if (ReceiveReply(reply, 8, 8) != 8 || reply[1] != 0x5A) {
        m_proxyError = 2;
        return false;
    }
    return true;
}

// Agrees on a sign-in method, signs in if the proxy asks for it, then requests the connection.
// m_proxyError tells where it stopped: 1 proxy not reached, 2 bad or refusing reply, 3 no method
// accepted, 4 unknown method, 5 sign-in failed, 6 password asked for though not offered. Each step
// must read its reply whole before the next request goes out.
bool CClientSocket::Socks5Handshake(Ipv4Endpoint target) {
    if (!ConnectProxy()) {
        m_notices.ShowMessageBox(CoreTexts::ProxyUnreachable());
        return false;
    }

    const bool authenticate = s_proxy.authenticate != 0;
    // With sign-in both methods are offered, 00 (none) and 02 (user and password), and the proxy
    // chooses. The explicit lengths keep the zero bytes, which would otherwise end the string.
    SendRequest(authenticate ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3));
    uint8_t reply[10];
    // Up to 8 bytes taken, so a reply longer than its 2 bytes shows as the wrong answer it is.
    if (ReceiveReply(reply, 2, 8) != 2) {
        m_proxyError = 2;
        m_notices.ShowMessageBox(CoreTexts::ProxySettingsWrong());
        return false;
    }
    switch (reply[1]) {
        case 0x00:
            break;
        case 0x02: {
            // The proxy chose a method that was not in the offer, and there are no credentials
            // meant for it.
            if (!authenticate) {
                m_proxyError = 6;
                return false;
            }
            const std::string& user = s_proxy.user;
            const std::string& password = s_proxy.password;
            // One length byte each: longer values cannot be sent without breaking the exchange.
            bool sent = user.size() <= kMaxCredential && password.size() <= kMaxCredential;
            if (sent) {
                // User "ab" with password "c" goes out as 01 02 61 62 01 63.
                std::string request(1, '\x01');
                request.push_back(char(user.size()));
                request += user;
                request.push_back(char(password.size()));
                request += password;
                SendRequest(request);
            }
            if (!sent || ReceiveReply(reply, 2, 10) != 2 || reply[1] != 0x00) {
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

    // Type 01 announces an IPv4 address, so 4 address bytes and 2 port bytes follow and the
    // request is 10 bytes long.
    std::string request{"\x05\x01\x00\x01", 4};
    PutAddressAndPort(request, target.address, target.port, false);
    SendRequest(request);
    // The grant's bound address has the length its type gives (RFC 1928): read exactly that, so
    // nothing of the reply is left for the frames behind it.
    uint8_t head[5];
    // Only four bytes are taken first: the fourth gives the address type, and with it how much is
    // left to read. The fifth place in `head` is for the length byte of a name.
    if (ReceiveReply(head, 4, 4) != 4 || head[1] != 0x00) {
        m_proxyError = 2;
        return false;
    }
    size_t rest = 0;
    switch (head[3]) {
        case 0x01:
            rest = 4 + 2;
            break;
        case 0x04:
            rest = 16 + 2;
            break;
        case 0x03:
            if (ReceiveReply(head + 4, 1, 1) != 1) {
                m_proxyError = 2;
                return false;
            }
            // A name of 9 bytes leaves 11 to read, the name and its port. The largest case, 255 +
            // 2, is the size of `bound`.
            rest = size_t(head[4]) + 2;
            break;
        default:
            m_proxyError = 2;
            return false;
    }
    uint8_t bound[255 + 2];
    if (ReceiveReply(bound, rest, rest) != int(rest)) {
        m_proxyError = 2;
        return false;
    }
    return true;
}

// Asks the proxy for a tunnel to the dotted address with CONNECT and accepts any 2xx status.
// Failures set m_proxyError to 5 for unusable credentials and 2 for everything else, without a
// message box.
bool CClientSocket::HttpConnectHandshake(Ipv4Endpoint target) {
    // Credentials beyond any sane length are a wrong setting, not something to send.
    if (s_proxy.authenticate && (s_proxy.user.size() > kMaxCredential || s_proxy.password.size() > kMaxCredential)) {
        m_proxyError = 5;
        return false;
    }
    // An unreachable proxy cannot have opened a tunnel: the same failure as a refused one.
    if (!ConnectProxy()) {
        m_proxyError = 2;
        return false;
    }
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
    SendRequest(request);

    // The whole answer, to its blank line and not beyond: the tunnel's bytes follow it.
    static const std::string kEnd = "\r\n\r\n";
    char reply[kMaxHttpAnswer];
    const int received = m_port.ReceiveThroughWithin(m_socket, reply, sizeof reply, kEnd, kHandshakeTimeoutMs);
    // The cast keeps the comparison signed, so a negative count fails here instead of becoming a
    // huge unsigned number. An answer cut off by the buffer's size or the time limit lacks the
    // blank line and fails as well.
    const bool whole =
        received >= int(kEnd.size()) && std::memcmp(reply + received - kEnd.size(), kEnd.data(), kEnd.size()) == 0;
    if (!whole || !IsTunnelGranted(reply, received)) {
        m_proxyError = 2;
        return false;
    }
    return true;
}

// Takes at most one frame from the stream. kOk means a frame was queued for the window, not that
// it was handled; kIncomplete covers both waiting for more bytes and a link that has ended.
CClientSocket::ReceiveResult CClientSocket::ReceiveFrame() {
    if (m_socket == kInvalidSocket || m_ended) return ReceiveResult::kIncomplete;
    int error = 0;
    const auto result = m_assembler.Step([this, &error](uint8_t* buffer, size_t maxBytes) {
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
            // The outer `error` is set only for a real receive error. That lets the kFailed case
            // below tell a broken connection from a frame length the assembler refused.
            r.error = error = m_port.LastError();
        }
        return r;
    });
    switch (result) {
        case CFrameAssembler::Result::kIncomplete:
            return ReceiveResult::kIncomplete;
        case CFrameAssembler::Result::kClosedQuietly:
            EndLink(kFdClose, error);
            return ReceiveResult::kIncomplete;
        case CFrameAssembler::Result::kFailed:
            // No receive error: the length was impossible, and this side gives the link up.
            EndLink(kFdClose, error ? error : kWsaConnAborted);
            return ReceiveResult::kFailed;
        case CFrameAssembler::Result::kFrame:
            break;
    }
    // A captured unique_ptr would make the task move-only. The shared_ptr around it keeps the task
    // copyable, and the frame is still freed if no window takes it.
    auto frame = std::make_shared<std::unique_ptr<CPackage>>(m_assembler.TakeFrame());
    ClientPackageRecord record;
    record.length = (*frame)->Length();
    record.tag = m_tag;
    record.connection = this;
    record.handle = m_socket;
    record.flag = m_connection;
    // The task may run after this socket is gone, so it holds only a weak reference. The window is
    // the one set now: frames already queued do not move to a window given by a later Connect.
    std::weak_ptr<char> alive = m_alive;
    IClientSocketSink* window = m_window;
    m_loop.Post([alive, window, record, frame] {
        if (!alive.expired() && window) window->OnClientPackage(record, std::move(*frame));
    });
    return ReceiveResult::kOk;
}

// True means that all bytes were sent or queued, in order. If the socket takes 600 of 1000 bytes,
// the other 400 go to m_unsent and a writable event sends them.
bool CClientSocket::Send(const void* data, size_t length) {
    if (m_socket == kInvalidSocket || m_ended) {
        m_port.SetLastError(m_socket == kInvalidSocket ? kWsaNotSocket : kWsaNotConnected);
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    // While older bytes wait, nothing is sent directly and the whole of `data` joins the queue.
    if (m_unsent.empty()) {
        while (sent < length) {
            const int n = m_port.Send(m_socket, bytes + sent, length - sent);
            if (n <= 0) {
                if (m_port.LastError() != kWsaWouldBlock) return false;
                break;
            }
            sent += size_t(n);
        }
        if (sent == length) return true;
    }
    // Behind earlier bytes, or the stream would lose its framing.
    if (m_unsent.size() + (length - sent) > kMaxUnsentBytes) {
        EndLink(kFdClose, kWsaNoBuffers);
        // EndLink closes the socket, which may change the last error, so it is set again for the
        // caller.
        m_port.SetLastError(kWsaNoBuffers);
        return false;
    }
    m_unsent.append(reinterpret_cast<const char*>(bytes + sent), length - sent);
    if (!(m_mask & kFdWrite)) {
        // m_mask itself stays unchanged: it records the normal events, and SendUnsent selects it
        // again once the queue is empty.
        m_port.SelectEvents(m_socket, m_mask | kFdWrite,
                            [this](SocketHandle socket, int event, int error) { OnSocketEvent(socket, event, error); });
    }
    return true;
}

// Runs from a posted writable event and sends until the queue is empty or the socket is full
// again.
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
    // Stops asking for writable events when nothing waits. If the normal mask includes them, they
    // were never added and there is nothing to undo.
    if (!(m_mask & kFdWrite)) {
        m_port.SelectEvents(m_socket, m_mask,
                            [this](SocketHandle socket, int event, int error) { OnSocketEvent(socket, event, error); });
    }
}

// Closes without telling the window and makes the object ready for another connection. Calling it
// again does nothing. Events already queued still carry the old handle, by which the window can
// tell them apart.
void CClientSocket::Close() {
    if (m_socket == kInvalidSocket) return;
    m_port.Close(m_socket);
    m_socket = kInvalidSocket;
    m_assembler.Reset();
    m_unsent.clear();
    m_mask = 0;
    m_ended = false;
}

void CClientSocket::OnSocketEvent(SocketHandle socket, int event, int error) {
    // A close, or a connect that failed, ends the current link and is passed on once. Events of an
    // older handle do not change m_ended.
    if (socket == m_socket && (event == kFdClose || (event == kFdConnect && error != 0))) {
        if (m_ended) return;  // already reported by this side
        m_ended = true;
    }
    PostSocketEvent(socket, event, error);
}

void CClientSocket::PostSocketEvent(SocketHandle socket, int event, int error) {
    std::weak_ptr<char> alive = m_alive;
    IClientSocketSink* window = m_window;
    m_loop.Post([this, alive, window, socket, event, error] {
        if (alive.expired()) return;
        // Writable events are used up here and do not reach the window. The handle is compared
        // when the task runs, since the socket may have been replaced while it waited and the
        // queue now belongs to the new one.
        if (event == kFdWrite) {
            if (socket == m_socket && !m_ended) SendUnsent();
            return;
        }
        if (window) window->OnClientSocket(socket, event, error);
    });
}

// Returns whether a proxy is configured. The values are gathered in a local copy and put in place
// together at the end, replacing the old ones even when the answer is no.
bool CClientSocket::ReadProxySettings() {
    const std::string ini = ProgramFolder() + kProgramIni;
    ProxySettings settings;
    settings.type = GetProfileInt(ini, kProxySection, "type", kProxyNone);
    if (settings.type < kProxyNone || settings.type > kProxyHttp) settings.type = kProxyNone;
    settings.host = GetProfileString(ini, kProxySection, "host", "");
    const int port = GetProfileInt(ini, kProxySection, "port", 0);
    // Checked as int before narrowing: 65537 would otherwise turn into port 1.
    settings.port = port > 0 && port <= 65535 ? uint16_t(port) : 0;  // out of range: nothing to reach
    settings.user = GetProfileString(ini, kProxySection, "user", "");
    settings.domain = GetProfileString(ini, kProxySection, "domain", "");
    settings.authenticate = GetProfileInt(ini, kProxySection, "authenticate", 0);
    // A secret stays out of files: only the environment gives the password.
    const char* password = std::getenv(kProxyPasswordVariable);
    settings.password = password ? password : "";
    s_proxy = std::move(settings);
    return s_proxy.type != kProxyNone;
}

std::string CClientSocket::EncodeBase64(const void* input, size_t length) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = static_cast<const uint8_t*>(input);
    std::string out;
    // Each started group of 3 bytes gives 4 characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        // Three bytes form one 24-bit number, read as four 6-bit indexes: "Man" is 0x4D616E,
        // giving 19, 22, 5, 46 and so "TWFu".
        const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += kAlphabet[group & 63];
    }
    // One or two bytes left over are filled up with zero bits, and '=' marks the missing ones: "M"
    // gives "TQ==" and "Ma" gives "TWE=". With nothing left over, no padding is added, so empty
    // input gives an empty string.
    if (length - i == 1) {
        const uint32_t group = uint32_t(in[i]) << 16;
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += "==";
    } else if (length - i == 2) {
        const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8;
        out += kAlphabet[group >> 18];
        out += kAlphabet[(group >> 12) & 63];
        out += kAlphabet[(group >> 6) & 63];
        out += '=';
    }
    return out;
}

}  // namespace zq
