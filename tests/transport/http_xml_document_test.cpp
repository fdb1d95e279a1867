/*
 * Loads XML documents from a scripted local HTTP server and checks the verdict, the diagnostic
 * lines and the error count of LoadHttpXml. Answer builds a reply whose announced length can be
 * wrong on purpose, and Load runs one request and condenses its output into an Outcome. The cases
 * follow a load through its stages: URL, host lookup, connect, receive, length check, nesting
 * check and parsing. Each stage that fails leaves its own trace in the lines or the count, which
 * callers can tell apart.
 */
#include "transport/http_xml_document.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/scripted_http_server.h"

namespace zq {
namespace {

using test::CScriptedHttpServer;

const std::string kXml =
    "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<FriendSrvConfig><FriendSrv Server_id=\"1\"/></FriendSrvConfig>\n";

// An answer whose Content-Length header is the body's length plus delta.
std::string Answer(const std::string& body, long delta, bool withLength = true) {
    std::string head = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n";
    // Delta changes only the announced number, not the body: a body of 100 bytes with delta 4 is
    // announced as 104.
    if (withLength) head += "Content-Length: " + std::to_string(long(body.size()) + delta) + "\r\n";
    return head + "\r\n" + body;
}

struct Outcome {
    bool ok = false;
    std::string lines;  // the diagnostic lines without the "recv:" ones
    long received = 0;  // bytes reported by the "recv:" lines
    int errorCount = 0;
};

// Separates the "recv:" lines from the others, because the network decides into how many pieces an
// answer falls. Their sum is stable and can be compared, the single lines cannot. The port 80
// passed here serves only for URLs that name no port.
Outcome Load(const std::string& url, const HttpXmlTimeouts& timeouts = {}) {
    CHttpXmlDocument doc;
    std::ostringstream out;
    Outcome o;
    o.ok = LoadHttpXml(doc, url, 80, out, timeouts);
    o.errorCount = doc.m_errorCount;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a prefix test.
        if (line.rfind("recv: ", 0) == 0)
            o.received += std::stol(line.substr(6));
        else
            o.lines += line + "\n";
    }
    return o;
}

// The announced length may exceed the received one by 3 or fall short of it by 2 and the document
// still counts; 4 more means that the rest is missing. A load that is incomplete or too large
// gives 10000000, an answer that is no acceptable XML gives 10000.
TEST(LoadHttpXml, JudgesTheAnswer) {
    const std::string big(kHttpXmlBufferSize, ' ');
    const std::string head = Answer("", 0).substr(0, Answer("", 0).size() - 2);  // up to the last header
    struct Case {
        const char* name;
        std::string answer;
        bool ok;
        const char* lines;
        int errorCount;
    };
    // An answer of exactly the buffer size still fits.
    std::string exact = "HTTP/1.0 200 OK\r\nContent-Length: 000000\r\n\r\n" + kXml;
    // Fills the answer with blanks after the root element, where they do not disturb the parser,
    // up to exactly the buffer size.
    exact += std::string(kHttpXmlBufferSize - exact.size(), ' ');
    const std::string length = std::to_string(exact.size() - exact.find("<?xml"));
    // The six zeros reserved the room for the number, so filling it in does not change the total
    // size. The headers take 43 bytes, which leaves 204757 of 204800 for the body.
    exact.replace(exact.find("000000"), 6, std::string(6 - length.size(), '0') + length);

    const Case cases[] = {
        {"complete", Answer(kXml, 0), true, "start load xml..\n", 0},
        {"three more is tolerated", Answer(kXml, 3), true, "start load xml..\n", 0},
        {"two less is tolerated", Answer(kXml, -2), true, "start load xml..\n", 0},
        {"four more is incomplete", Answer(kXml, 4), false, "start load xml..\n", 10000000},
        {"no Content-Length", Answer(kXml, 0, false), false, "start load xml..\nthis is not a legal xml file \n", 10000},
        {"no <?xml", Answer("<FriendSrvConfig/>", 0), false, "start load xml..\nthis is not a legal xml file \n",
         10000},
        {"blank before <?xml counts in the length", Answer("\r\n" + kXml, 0), true, "start load xml..\n", 0},
        {"exactly the buffer", exact, true, "start load xml..\n", 0},
        {"larger than the buffer", Answer(kXml + big, 0), false,
         "start load xml..\nerror: answer larger than 204800 bytes\n", 10000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedHttpServer server(c.answer);
        const Outcome o = Load(server.Url("/cfg/FriendSrvConfig.xml"));
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.lines, c.lines);
        EXPECT_EQ(o.errorCount, c.errorCount);
        // Reading stops at the buffer size, so for the oversized answer only 204800 bytes are
        // reported.
        EXPECT_EQ(o.received, long(std::min(c.answer.size(), kHttpXmlBufferSize)));
    }
}

std::string Repeat(const std::string& piece, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += piece;
    return s;
}

// TinyXML nests by recursion: a document nested deeper than any configuration is refused before parsing.
TEST(LoadHttpXml, RefusesDeeplyNestedDocumentsBeforeParsing) {
    const std::string decl = "<?xml version=\"1.0\"?>\n";
    // Twenty open tags are more than the limit of 16. Placed inside a comment or CDATA section
    // they must not count, or that case would be refused.
    const std::string twenty = Repeat("<a>", 20);
    struct Case {
        const char* name;
        std::string body;
        bool ok;
    };
    // Sixteen levels pass and 17 do not, even when every tag is closed. In the last case the first
    // '>' belongs to the first <a>, which is swallowed with the '<!'. The other 16 and <r> make 17
    // levels, so it is refused. The 600 siblings never go deeper than two levels, since closed and
    // self-closing tags give their level back.
    const Case cases[] = {
        {"40 000 levels", decl + Repeat("<a>", 40000), false},
        {"17 levels", decl + Repeat("<a>", 17) + Repeat("</a>", 17), false},
        {"16 levels", decl + Repeat("<a>", 16) + Repeat("</a>", 16), true},
        {"a '>' in a value does not end the tag", decl + Repeat("<a t=\"x>\">", 17), false},
        {"siblings and self-closing tags", decl + "<r>" + Repeat("<a/><b x='/'></b><c y=c/>", 200) + "</r>", true},
        {"comments, CDATA, declarations", decl + "<!DOCTYPE r><r><!--" + twenty + "--><![CDATA[" + twenty +
                                              "]]><?pi x?><b t='<a>'/></r>", true},
        {"a '<!' ends at its first '>'", decl + "<r><!x " + Repeat("<a>", 17), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedHttpServer server(Answer(c.body, 0));
        const Outcome o = Load(server.Url("/cfg/FriendSrvConfig.xml"));
        EXPECT_EQ(o.ok, c.ok);
        EXPECT_EQ(o.lines, c.ok ? "start load xml..\n" : "start load xml..\nthis is not a legal xml file \n");
        EXPECT_EQ(o.errorCount, c.ok ? 0 : 10000);
    }
}

TEST(LoadHttpXml, SendsTheWholeUrlInOneBareRequestLine) {
    CScriptedHttpServer server(Answer(kXml, 0));
    CHttpXmlDocument doc;
    std::ostringstream out;
    ASSERT_TRUE(LoadHttpXml(doc, server.Url("/cfg/FriendSrvConfig.xml"), 80, out));
    ASSERT_EQ(server.Requests().size(), 1u);
    // The request is this single line and the blank line; no header follows. The URL stands in it
    // in full, with scheme, host and port.
    EXPECT_EQ(server.Requests()[0], "GET " + server.Url("/cfg/FriendSrvConfig.xml") + " HTTP/1.0\r\n\r\n");
    ASSERT_NE(doc.FirstChildElement(), nullptr);
    EXPECT_STREQ(doc.FirstChildElement()->Value(), "FriendSrvConfig");

    // Without ":port" in the URL the port argument is used.
    const std::string bare = "http://127.0.0.1/cfg/FriendSrvConfig.xml";
    EXPECT_TRUE(LoadHttpXml(doc, bare, server.Port(), out));
    // The port argument affects only the connection. The request repeats the URL as given, without
    // a port.
    EXPECT_EQ(server.Requests().at(1), "GET " + bare + " HTTP/1.0\r\n\r\n");
}

TEST(LoadHttpXml, FailsEarlyWithItsLine) {
    // The server below lives just long enough to yield a port number. Once it is destroyed nothing
    // listens there, and a connect fails.
    int closedPort;
    {
        CScriptedHttpServer gone("");
        closedPort = gone.Port();
    }
    struct Case {
        std::string url;
        const char* lines;
        int errorCount;
    };
    // The count shows how far the load came: 1 for the URL, 10 for the lookup, 1000 for the
    // connect. Port 99999 lies beyond the 16-bit range and fails at the lookup step, although the
    // host is a valid address.
    const Case cases[] = {
        {"127.0.0.1/cfg", "start load xml..\nerror: need http:// \n", 1},
        {"http://127.0.0.1", "start load xml..\nerror: need http:// \n", 1},  // no '/' after the host
        {"/FriendSrvConfig.xml", "start load xml..\nerror: need http:// \n", 1},
        {"http://nohost.invalid/cfg", "start load xml..\nerror: gethostbyname of nohost.invalid\n", 10},
        {"http://127.0.0.1:99999/cfg", "start load xml..\nerror: gethostbyname of 127.0.0.1\n", 10},
        {"http://127.0.0.1:" + std::to_string(closedPort) + "/cfg",
         "start load xml..\nerror: connect httpserver fail in loadhttpxml\n", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const Outcome o = Load(c.url);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.lines, c.lines);
        EXPECT_EQ(o.errorCount, c.errorCount);
    }
}

TEST(LoadHttpXml, StalledServerRunsIntoTheTimeOut) {
    // Short waits, because a silent server that holds the connection open makes each of these
    // loads run into its limit.
    const HttpXmlTimeouts shortWait{1000, 200};
    {
        // Nothing at all: the first receive fails and sets the error count to the error code.
        CScriptedHttpServer server("", /*holdOpen=*/true);
        const Outcome o = Load(server.Url("/cfg"), shortWait);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.lines, "start load xml..\nthis is not a legal xml file \n");
        // The value is an error code of the platform, so the test asks only that it is not zero.
        EXPECT_NE(o.errorCount, 0);
    }
    {
        // Half a document, then silence.
        const std::string answer = Answer(kXml, 0);
        // The last 20 bytes are the closing root tag with its line end, 19 bytes, and one more.
        // The announced length is thus 20 too high, far outside the tolerance of 3.
        CScriptedHttpServer server(answer.substr(0, answer.size() - 20), /*holdOpen=*/true);
        const Outcome o = Load(server.Url("/cfg"), shortWait);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.lines, "start load xml..\nsocket error\n");
        EXPECT_EQ(o.errorCount, 10000000);
    }
    {
        // A complete document whose server does not close still counts.
        CScriptedHttpServer server(Answer(kXml, 0), /*holdOpen=*/true);
        const Outcome o = Load(server.Url("/cfg"), shortWait);
        // The length decides, not the end of the connection: the time-out still leaves its "socket
        // error" line, but all announced bytes have come.
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(o.lines, "start load xml..\nsocket error\n");
    }
}

}  // namespace
}  // namespace zq
