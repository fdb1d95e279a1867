#include "transport/http_xml_document.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "platform/blocking_tcp.h"

namespace zq {

namespace {

struct HostPart {
    std::string name;
    int port = 0;  // 0: none given
    bool validPort = true;
};

HostPart SplitHost(const std::string& host) {
    HostPart h;
    const size_t colon = host.find(':');
    h.name = host.substr(0, colon);
    if (colon == std::string::npos) return h;
    const std::string digits = host.substr(colon + 1);
    h.validPort = !digits.empty() && digits.size() <= 5 &&
                  std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (h.validPort) h.port = std::atoi(digits.c_str());
    h.validPort = h.validPort && h.port > 0 && h.port <= 65535;
    return h;
}

// Deeper than any configuration document (it has two levels): TinyXML parses nesting by recursion, so
// a deep document would overflow the stack, and it takes quadratic time long before that.
constexpr size_t kMaxElementDepth = 16;

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

// Whether elements nest deeper than `limit`, scanned the way TinyXML tells the parts apart: a construct it
// skips is skipped here only as far as it skips it, so nothing it nests can go unseen.
bool NestsDeeperThan(std::string_view text, size_t limit) {
    auto skipPast = [&](size_t from, std::string_view end) {
        const size_t at = text.find(end, from);
        return at == std::string_view::npos ? text.size() : at + end.size();
    };
    size_t depth = 0;
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        if (StartsWith(text, i, "<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (StartsWith(text, i, "<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (StartsWith(text, i, "</")) {
            if (depth > 0) --depth;
            i = skipPast(i + 2, ">");
        } else {
            const unsigned char next = i + 1 < text.size() ? (unsigned char)text[i + 1] : 0;
            const bool element = next == '_' || next >= 127 || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
            if (!element) {
                i = skipPast(i + 1, ">");  // declaration, "<!" and anything else: up to the first '>'
                continue;
            }
            // A tag: a quoted value may hold '>'; a '/' right before the end closes it at once.
            size_t j = i + 1;
            char quote = 0;
            for (; j < text.size(); ++j) {
                const char c = text[j];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (j >= text.size()) break;
            if (text[j - 1] != '/' && ++depth > limit) return true;
            i = j + 1;
        }
    }
    return false;
}

bool Fetch(CHttpXmlDocument& document, const std::string& url, int port, std::ostream& out,
           const HttpXmlTimeouts& timeouts) {
    document.Clear();
    out << "start load xml..\n";

    const size_t scheme = url.find("://");
    const size_t slash = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
    if (slash == std::string::npos) {
        document.m_errorCount += 1;
        out << "error: need http:// \n";
        return false;
    }
    const HostPart host = SplitHost(url.substr(scheme + 3, slash - scheme - 3));
    uint32_t address = 0;
    if (!host.validPort || !CBlockingTcp::ResolveIPv4(host.name, address)) {
        document.m_errorCount += 10;
        out << "error: gethostbyname of " << host.name << "\n";
        return false;
    }

    CBlockingTcp tcp;
    if (!tcp.Create()) {
        document.m_errorCount += 100;
        out << "error: create socket err in loadhttpxml\n";
        return false;
    }
    if (!tcp.Connect(address, host.port ? host.port : port, timeouts.m_connectMs)) {
        document.m_errorCount += 1000;
        out << "error: connect httpserver fail in loadhttpxml\n";
        return false;
    }

    const std::string request = "GET " + url + " HTTP/1.0\r\n\r\n";
    tcp.SendAll(request.data(), request.size());

    // The whole answer must arrive within the receive time-out, so a server that stalls or
    // trickles cannot hold the UI thread for longer.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeouts.m_receiveMs);
    auto remainingMs = [&] {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        return int(std::max<long long>(0, left));
    };

    std::string data;
    data.reserve(16 * 1024);
    bool receiveFailed = false;
    bool tooLarge = false;
    bool first = true;
    for (;;) {
        const size_t room = kHttpXmlBufferSize - data.size();
        if (room == 0) {
            // The buffer is full: the answer only fits when the server closes now.
            char probe;
            const long n = tcp.Receive(&probe, 1, remainingMs());
            tooLarge = n != 0;
            break;
        }
        char piece[1024];
        const long n = tcp.Receive(piece, std::min(room, sizeof piece), remainingMs());
        if (n == 0) break;
        if (n < 0) {
            if (first) document.m_errorCount = tcp.LastError();
            receiveFailed = true;
            break;
        }
        first = false;
        out << "recv: " << n << " bytes\n";
        data.append(piece, size_t(n));
    }
    if (tooLarge) {
        document.m_errorCount += 10000000;
        out << "error: answer larger than " << kHttpXmlBufferSize << " bytes\n";
        return false;
    }

    const size_t xml = data.find("<?xml");
    const size_t header = data.find("Content-Length:");
    long long contentLength = 0;
    if (header != std::string::npos && header + 16 <= data.size())
        contentLength = std::clamp(std::atoll(data.c_str() + header + 16), -(1LL << 40), 1LL << 40);
    if (xml == std::string::npos || contentLength == 0 ||
        NestsDeeperThan(std::string_view(data).substr(xml), kMaxElementDepth)) {
        document.m_errorCount += 10000;
        out << "this is not a legal xml file \n";
        return false;
    }
    if (receiveFailed) out << "socket error\n";

    const long long xmlLength = (long long)(data.size() - xml);
    const bool complete = std::llabs(contentLength - xmlLength) <= 3;
    document.Parse(data.c_str() + xml);
    tcp.Close();
    if (complete) return true;
    document.m_errorCount += 10000000;
    return false;
}

}  // namespace

bool LoadHttpXml(CHttpXmlDocument& document, const std::string& url, int port, std::ostream& out,
                 const HttpXmlTimeouts& timeouts) {
    document.m_errorCount = 0;
    try {
        return Fetch(document, url, port, out, timeouts);
    } catch (...) {
        document.m_errorCount += 1000000;
        out << "some error occured in LoadHttpXml! \n";
        return false;
    }
}

}  // namespace zq
