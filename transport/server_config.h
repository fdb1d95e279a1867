#pragma once
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "transport/http_xml_document.h"

namespace zq {

inline constexpr const char* kServerConfigDocument = "FriendSrvConfig.xml";

// One friend server of the configuration document, in the layout the client keeps. Texts are
// zero-terminated; an attribute longer than its field minus the terminator is not accepted.
struct ServerRecord {
    char m_address[16] = {};
    int32_t m_port = 0;
    char m_tailid[100] = {};  // served last digits, comma-separated
    char m_databaseAddress[16] = {};
    int32_t m_databasePort = 0;
    char m_mainAddress[16] = {};
    int32_t m_mainPort = 0;
    char m_richAddress[16] = {};
    int32_t m_richPort = 0;
    char m_rendezvousAddress[16] = {};  // "p2psrvip"
    int32_t m_rendezvousPort = 0;       // "p2psrvport"
};
static_assert(sizeof(ServerRecord) == 200);

// Rebuilds the list from "<srvConfigXml>/FriendSrvConfig.xml"; true when it holds a record.
bool LoadServerConfig(std::vector<ServerRecord>& servers, const std::string& srvConfigXml,
                      std::ostream& out = std::cout, const HttpXmlTimeouts& timeouts = {});

// Copies into current the first record whose tailid holds the user id's last decimal digit
// (the remainder keeps the id's sign, so a negative id matches nothing). No match: current
// is left as it was.
bool SelectServer(const std::vector<ServerRecord>& servers, int userId, ServerRecord& current);

}  // namespace zq
