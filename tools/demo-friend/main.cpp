// zq-demo-friend --server URL --account A --password P [--ca FILE]
// The demo's scripted friend: signs in over HTTP as the hall would, logs in over TCP and answers chat lines.

#include <httplib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/demo-friend/demo_friend.h"
#include "tools/hall/hall_login.h"

namespace {

// The friend server's TCP port, from the configuration document the server publishes.
int FriendServerPort(const zq::hall::ServerUrl& server, const std::string& caFile) {
    httplib::Client client(server.m_schemeHostPort);
    client.set_connection_timeout(5, 0);
    client.enable_server_certificate_verification(true);
    if (!caFile.empty()) client.set_ca_cert_path(caFile.c_str());
    const auto answer = client.Get((server.m_prefix + "/kelvagameconfig/FriendSrvConfig.xml").c_str());
    if (!answer || answer->status != 200) return 0;
    const std::string& xml = answer->body;
    const size_t at = xml.find(" port=\"");
    return at == std::string::npos ? 0 : std::atoi(xml.c_str() + at + 7);
}

}  // namespace

int main(int argc, char** argv) {
    std::string url, account, password, caFile;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--server")) url = argv[i + 1];
        if (!std::strcmp(argv[i], "--account")) account = argv[i + 1];
        if (!std::strcmp(argv[i], "--password")) password = argv[i + 1];
        if (!std::strcmp(argv[i], "--ca")) caFile = argv[i + 1];
    }
    const auto server = zq::hall::ParseServerUrl(url);
    if (!server || account.empty()) {
        std::fputs("usage: zq-demo-friend --server URL --account A --password P [--ca FILE]\n", stderr);
        return 2;
    }
    const zq::hall::HallLoginResult signIn = zq::hall::HallLogin(*server, account, password, caFile);
    if (!signIn.m_ok) {
        std::printf("error: %s\n", signIn.m_error.c_str());
        return 1;
    }
    const int port = FriendServerPort(*server, caFile);
    if (port <= 0) {
        std::puts("error: the server's configuration document names no port");
        return 1;
    }
    zq::demo::CDemoFriend bot(signIn.m_userId, signIn.m_ticket);
    return bot.Run("127.0.0.1", uint16_t(port)) ? 0 : 1;
}
