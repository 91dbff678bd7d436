#pragma once

#include <string>
#include <vector>

namespace tlscert {

struct Files {
    std::string caFile;    // PEM certificate of the CA; name it as trusted on the client side
    std::string certFile;  // PEM server certificate signed by the CA
    std::string keyFile;   // PEM private key of the server certificate (mode 0600)
};

// Makes a fresh CA and a server certificate for `hostNames` (DNS names or IP addresses, the first
// one also becomes the common name) in `dir`, which must exist. Both are valid from an hour ago for
// 30 days. Throws std::runtime_error when OpenSSL or the file system fails.
Files makeSelfSigned(const std::string& dir, const std::vector<std::string>& hostNames = {"localhost", "127.0.0.1"});

}  // namespace tlscert
