#pragma once
#include <string>

namespace kv {

// Makes a self-signed certificate for 127.0.0.1 and localhost, valid two days,
// as folder/cert.pem with its key folder/key.pem, by running openssl.
bool MakeSelfSignedCertificate(const std::string& folder, std::string& error);

}  // namespace kv
