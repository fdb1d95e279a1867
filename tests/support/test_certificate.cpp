#include "support/test_certificate.h"

#include <cstdlib>

namespace zq::test {

bool MakeTestCertificate(const std::string& folder, const std::string& name) {
    const std::string base = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
    // The paths are the test's own temporary folders: no quote in them.
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
        " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        base + ".key' -out '" + base + ".crt' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace zq::test
