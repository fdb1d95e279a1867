#include "transport/server_config.h"

#include <cstdlib>
#include <cstring>

namespace zq {

namespace {

struct IntField {
    const char* attribute;
    int32_t ServerRecord::*field;
};

struct TextField {
    const char* attribute;
    char* (*field)(ServerRecord&);
    size_t size;
};

const TextField kTexts[] = {
    {"ip", [](ServerRecord& r) { return r.m_address; }, sizeof ServerRecord::m_address},
    {"tailid", [](ServerRecord& r) { return r.m_tailid; }, sizeof ServerRecord::m_tailid},
    {"databasesrvip", [](ServerRecord& r) { return r.m_databaseAddress; }, sizeof ServerRecord::m_databaseAddress},
    {"mainsrvip", [](ServerRecord& r) { return r.m_mainAddress; }, sizeof ServerRecord::m_mainAddress},
    {"richsrvip", [](ServerRecord& r) { return r.m_richAddress; }, sizeof ServerRecord::m_richAddress},
    {"p2psrvip", [](ServerRecord& r) { return r.m_rendezvousAddress; }, sizeof ServerRecord::m_rendezvousAddress},
};

const IntField kInts[] = {
    {"port", &ServerRecord::m_port},
    {"databasesrvport", &ServerRecord::m_databasePort},
    {"mainsrvport", &ServerRecord::m_mainPort},
    {"richsrvport", &ServerRecord::m_richPort},
    {"p2psrvport", &ServerRecord::m_rendezvousPort},
};

}  // namespace

bool LoadServerConfig(std::vector<ServerRecord>& servers, const std::string& srvConfigXml, std::ostream& out,
                      const HttpXmlTimeouts& timeouts) {
    servers.clear();
    CHttpXmlDocument document;
    if (!LoadHttpXml(document, srvConfigXml + "/" + kServerConfigDocument, 80, out, timeouts)) return false;
    const TiXmlElement* root = document.FirstChildElement();
    if (!root) return false;

    // One working record for all elements, never cleared: an element that lacks an attribute
    // keeps the earlier element's value for it (the port excepted).
    ServerRecord working;
    for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const bool named = std::strcmp(e->Value(), "FriendSrv") == 0;
        if (named) {
            // A text that does not fit its field rejects the whole element; it leaves no trace.
            bool fits = true;
            for (const TextField& t : kTexts)
                if (const char* v = e->Attribute(t.attribute); v && std::strlen(v) >= t.size) fits = false;
            if (!fits) continue;
        }
        const bool hasId = e->Attribute("Server_id") != nullptr;
        if (hasId) working.m_port = -1;
        if (!named) continue;
        for (const TextField& t : kTexts)
            if (const char* v = e->Attribute(t.attribute)) std::strcpy(t.field(working), v);
        for (const IntField& f : kInts)
            if (const char* v = e->Attribute(f.attribute)) working.*f.field = std::atoi(v);
        if (hasId && working.m_port != -1) servers.push_back(working);
    }
    return !servers.empty();
}

bool SelectServer(const std::vector<ServerRecord>& servers, int userId, ServerRecord& current) {
    const int digit = userId % 10;  // sign of the dividend
    for (const ServerRecord& r : servers) {
        const std::string tail(r.m_tailid, strnlen(r.m_tailid, sizeof r.m_tailid));
        size_t begin = 0;
        while (begin <= tail.size()) {
            size_t end = tail.find(',', begin);
            if (end == std::string::npos) end = tail.size();
            // Only a digit names one: '-' or '/' would otherwise equal a negative remainder.
            if (end > begin && tail[begin] >= '0' && tail[begin] <= '9' && tail[begin] - '0' == digit) {
                current = r;
                return true;
            }
            begin = end + 1;
        }
    }
    return false;
}

}  // namespace zq
