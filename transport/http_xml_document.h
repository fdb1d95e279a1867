#pragma once
#include <tinyxml.h>

#include <iostream>
#include <string>

namespace zq {

// Bounds of the blocking download; the defaults are the client's.
struct HttpXmlTimeouts {
    int m_connectMs = 10000;
    int m_receiveMs = 10000;  // for the whole answer
};

// The receive buffer of the download: a larger answer fails.
inline constexpr size_t kHttpXmlBufferSize = 204800;

// A TinyXML document that remembers how its last download went (diagnostic only).
class CHttpXmlDocument : public TiXmlDocument {
public:
    int m_errorCount = 0;
};

// Fetches url with one HTTP/1.0 GET (the request line carries the whole URL) and parses the
// answer from "<?xml" on. True only for a complete document: the answer's Content-Length and the
// length from "<?xml" to the end differ by at most 3. The host may carry ":port"; without it
// `port` is used. Diagnostic lines go to out.
bool LoadHttpXml(CHttpXmlDocument& document, const std::string& url, int port, std::ostream& out = std::cout,
                 const HttpXmlTimeouts& timeouts = {});

}  // namespace zq
