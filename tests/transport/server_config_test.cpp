/*
 * Checks how a user is matched to a server record and how the record list is built from the
 * configuration document. SelectServer is tested on hand-made records, LoadServerConfig against a
 * scripted HTTP server whose answer Document wraps in the root element. The loader fills one
 * working record from element to element and copies it into the list when an element qualifies, so
 * the order of elements in a document matters.
 */
#include "transport/server_config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "support/scripted_http_server.h"

namespace zq {
namespace {

using test::CScriptedHttpServer;

// Copies without a length check into fixed arrays. The texts must stay within the sizes that the
// loader test shows to fit: 15 characters for the address and 99 for the tailid.
ServerRecord Record(const char* ip, int port, const char* tailid) {
    ServerRecord r;
    std::strcpy(r.m_address, ip);
    r.m_port = port;
    std::strcpy(r.m_tailid, tailid);
    return r;
}

TEST(SelectServer, PicksTheFirstRecordServingTheLastDigit) {
    struct Case {
        // The remainder by 10 selects the record: 12345 gives 5, which only the second list
        // serves. For -7 the remainder is -7, which no digit equals.
        int userId;
        const char* tails1;
        const char* tails2;
        int expected;  // 1 or 2, 0: no match
    };
    // The cases with '-', '/' and '.' guard the digit test. These characters lie 3, 1 and 2 places
    // below '0', so merely subtracting '0' would give -3, -1 and -2 and match those negative users
    // by accident.
    const Case cases[] = {
        {12345, "0,1,2,3,4", "5,6,7,8,9", 2},
        {10, "0,1,2,3,4", "5,6,7,8,9", 1},
        {11, "12,3", "1", 1},    // only the first character of a piece counts
        {13, "12,3", "", 1},
        {2, "12,3", "2", 2},
        {4, ",,4,", "", 1},      // empty pieces are skipped
        {-7, "7", "7", 0},       // the remainder keeps the dividend's sign: no match
        {-3, "-", "-3", 0},      // nor does a piece that starts with another character
        {-1, "/", "/,1", 0},
        {-2, ".,-", "", 0},
        {9, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.userId);
        const std::vector<ServerRecord> servers = {Record("10.0.0.1", 1, c.tails1), Record("10.0.0.2", 2, c.tails2)};
        // Port 99 occurs in neither list, so finding it afterwards proves that the record was left
        // alone.
        ServerRecord current = Record("9.9.9.9", 99, "old");
        EXPECT_EQ(SelectServer(servers, c.userId, current), c.expected != 0);
        EXPECT_EQ(current.m_port, c.expected == 0 ? 99 : c.expected);  // no match keeps the old record
    }
}

// Announces the exact body length, so a load that fails with such an answer fails because of its
// elements, not its transport.
std::string Document(const std::string& children) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<FriendSrvConfig>\n" + children +
                            "</FriendSrvConfig>\n";
    return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

TEST(LoadServerConfig, WorkingRecordCarriesOverBetweenElements) {
    const std::string tail100(100, '5');
    CScriptedHttpServer server(Document(
        "<FriendSrv Server_id=\"1\" ip=\"10.0.0.1\" port=\"7000\" tailid=\"0,1,2,3,4\" databasesrvip=\"10.0.0.9\""
        " databasesrvport=\"9\" mainsrvip=\"10.0.0.8\" mainsrvport=\"8\" richsrvip=\"10.0.0.7\" richsrvport=\"7\""
        " p2psrvip=\"10.0.0.5\" p2psrvport=\"7001\"/>\n"
        "<Other Server_id=\"9\" port=\"1\" ip=\"1.1.1.1\"/>\n"         // resets the port, copies nothing
        "<FriendSrv Server_id=\"2\" port=\"7100\" tailid=\"5,6,7,8,9\"/>\n"  // kept with the earlier fields
        "<FriendSrv Server_id=\"3\" ip=\"10.0.0.3\"/>\n"              // no port: not kept, but its ip stays
        "<FriendSrv port=\"7200\" tailid=\"x\"/>\n"                   // no Server_id: not kept, fields stay
        "<FriendSrv Server_id=\"4\" port=\"7300\"/>\n"
        "<FriendSrv Server_id=\"5\" ip=\"1234567890123456\" port=\"7400\"/>\n"  // 16 characters: skipped
        "<FriendSrv Server_id=\"6\" port=\"7500\" tailid=\"" + tail100 + "\"/>\n"  // 100 characters: skipped
        "<FriendSrv Server_id=\"7\" ip=\"123456789012345\" port=\"7600\"/>\n"));  // 15 characters fit
    // The list starts with an old entry, which must be gone after the load.
    std::vector<ServerRecord> servers = {Record("stale", 1, "1")};
    std::ostringstream out;
    ASSERT_TRUE(LoadServerConfig(servers, server.Url("/cfg"), out));
    EXPECT_EQ(server.Requests().at(0), "GET " + server.Url("/cfg/FriendSrvConfig.xml") + " HTTP/1.0\r\n\r\n");

    struct Expected {
        const char* ip;
        int port;
        const char* tailid;
    };
    // The third record gathers three elements: the ip of element 3, the tailid "x" of the one
    // without Server_id, and port 7300 of element 4. The port does not carry over like the rest:
    // element 3 has none and is not kept, although 7100 came before. The last record still has
    // "x", so the 100-character tailid left no trace.
    const Expected expected[] = {
        {"10.0.0.1", 7000, "0,1,2,3,4"}, {"10.0.0.1", 7100, "5,6,7,8,9"},
        {"10.0.0.3", 7300, "x"},         {"123456789012345", 7600, "x"},
    };
    ASSERT_EQ(servers.size(), std::size(expected));
    for (size_t i = 0; i < servers.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(servers[i].m_address, expected[i].ip);
        EXPECT_EQ(servers[i].m_port, expected[i].port);
        EXPECT_STREQ(servers[i].m_tailid, expected[i].tailid);
        // Only the first element names these two values, through p2psrvip and p2psrvport, so
        // finding them in each record shows the carry-over.
        EXPECT_STREQ(servers[i].m_rendezvousAddress, "10.0.0.5");
        EXPECT_EQ(servers[i].m_rendezvousPort, 7001);
    }
    // The second element sets none of these fields; they too come from the first one.
    EXPECT_STREQ(servers[1].m_databaseAddress, "10.0.0.9");
    EXPECT_EQ(servers[1].m_databasePort, 9);
    EXPECT_STREQ(servers[1].m_mainAddress, "10.0.0.8");
    EXPECT_EQ(servers[1].m_richPort, 7);
}

TEST(LoadServerConfig, FailsWithoutAKeptRecord) {
    struct Case {
        const char* name;
        std::string answer;
    };
    // The first two cases lack one required attribute each. The last one is a complete answer, its
    // 21 bytes being just the declaration, so the load itself succeeds and the missing root must
    // be noticed afterwards.
    const Case cases[] = {
        {"element without port", Document("<FriendSrv Server_id=\"1\" ip=\"10.0.0.1\" tailid=\"1\"/>\n")},
        {"element without Server_id", Document("<FriendSrv ip=\"10.0.0.1\" port=\"7000\" tailid=\"1\"/>\n")},
        {"other element name", Document("<Srv Server_id=\"1\" ip=\"10.0.0.1\" port=\"7000\"/>\n")},
        {"no root element", "HTTP/1.0 200 OK\r\nContent-Length: 21\r\n\r\n<?xml version=\"1.0\"?>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedHttpServer server(c.answer);
        std::vector<ServerRecord> servers = {Record("stale", 1, "1")};
        std::ostringstream out;
        EXPECT_FALSE(LoadServerConfig(servers, server.Url("/cfg"), out));
        // A failed load empties the list as well, so the caller cannot fall back on the entries it
        // passed in.
        EXPECT_TRUE(servers.empty());
    }
    std::vector<ServerRecord> servers;
    std::ostringstream out;
    EXPECT_FALSE(LoadServerConfig(servers, "", out));  // bare /FriendSrvConfig.xml
    EXPECT_EQ(out.str(), "start load xml..\nerror: need http:// \n");
}

}  // namespace
}  // namespace zq
