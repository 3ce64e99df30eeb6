#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// Raw RSA private operation with the development key (the inverse of the
// launcher's signed-hash opening): s = message^d mod n, as unsigned big-endian
// bytes. message must be below the modulus (at most 511 bytes is always safe).
// Empty on failure (no key, unreadable key, message too long).
class DevSigner {
public:
    // keyPath: a PEM private key; the development build's is KV_DEV_SIGNING_KEY_PATH.
    explicit DevSigner(const std::string& keyPath);
    ~DevSigner();
    DevSigner(const DevSigner&) = delete;
    DevSigner& operator=(const DevSigner&) = delete;

    bool IsOk() const { return key != nullptr; }
    std::vector<uint8_t> SignRaw(const std::vector<uint8_t>& message) const;
    // The form the configuration document carries: base64 of the signed
    // 0x01 || digest (64 bytes).
    std::string SignDigestBase64(const uint8_t* digest) const;

    static std::string Base64(const std::vector<uint8_t>& bytes);

private:
    void* key = nullptr;  // EVP_PKEY
};

}  // namespace kv
