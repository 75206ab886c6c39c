// The demo service's own certificates: a local certificate authority and a server certificate
// for "localhost" and 127.0.0.1 signed by it, made once with the openssl command in the state
// folder and reused afterwards.
#pragma once

#include <filesystem>

namespace demo {

struct TlsFiles {
    std::filesystem::path caCert;     // ca.pem: the file the app trusts as its extra CA
    std::filesystem::path caKey;      // ca.key
    std::filesystem::path serverCert; // server.pem
    std::filesystem::path serverKey;  // server.key
};

// Makes whatever is missing in stateDir and returns the four paths. Throws std::runtime_error
// when the openssl command fails (its output is kept in stateDir/openssl.log).
TlsFiles ensureCertificates(const std::filesystem::path& stateDir);

} // namespace demo
