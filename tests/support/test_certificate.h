#pragma once
#include <string>

namespace zq::test {

// A fresh self-signed certificate naming 127.0.0.1 (subject and IP address), made with the openssl tool:
// FOLDER/NAME.crt and FOLDER/NAME.key (PEM). The certificate is its own CA, so it serves as a CA file too.
bool MakeTestCertificate(const std::string& folder, const std::string& name);

}  // namespace zq::test
