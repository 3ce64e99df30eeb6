/*
 * Produces raw RSA signatures with a PEM private key that the constructor reads once. The object
 * owns the key through an opaque pointer and frees it in the destructor; the class deletes
 * copying. SignRaw pads the message with zeros on the left to the modulus width, then runs the
 * key's private operation through OpenSSL's decrypt path with padding switched off.
 * SignDigestBase64 builds the 65-byte input from a digest and turns the signature into base64.
 */
#include "tools/dev-signer/DevSigner.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <algorithm>
#include <cstdio>

namespace kv {

namespace {

// Only keys with a 512-byte (4096-bit) modulus are used.
constexpr size_t kModulusBytes = 512;

EVP_PKEY* AsKey(void* key) {
    return static_cast<EVP_PKEY*>(key);
}

}  // namespace

DevSigner::DevSigner(const std::string& keyPath) {
    if (keyPath.empty())
        return;
    FILE* file = std::fopen(keyPath.c_str(), "rb");
    if (!file)
        return;
    // Stays null when the file does not parse, which IsOk reports.
    key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
}

DevSigner::~DevSigner() {
    EVP_PKEY_free(AsKey(key));
}

std::vector<uint8_t> DevSigner::SignRaw(const std::vector<uint8_t>& message) const {
    if (!key || message.size() >= kModulusBytes || EVP_PKEY_get_size(AsKey(key)) != static_cast<int>(kModulusBytes))
        return {};
    std::vector<uint8_t> padded(kModulusBytes, 0);
    // Right-aligned, so the leading zeros leave the big-endian number unchanged; a 65-byte message
    // fills bytes 447 to 511.
    std::copy(message.begin(), message.end(), padded.end() - static_cast<ptrdiff_t>(message.size()));
    std::vector<uint8_t> signature(kModulusBytes);
    size_t signatureSize = signature.size();
    // The raw private operation is a "decryption" without padding; the signing
    // call refuses unpadded input.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(AsKey(key), nullptr);
    const bool ok = context && EVP_PKEY_decrypt_init(context) > 0 &&
                    EVP_PKEY_CTX_set_rsa_padding(context, RSA_NO_PADDING) > 0 &&
                    EVP_PKEY_decrypt(context, signature.data(), &signatureSize, padded.data(), padded.size()) > 0;
    EVP_PKEY_CTX_free(context);
    if (!ok)
        return {};
    signature.resize(signatureSize);
    return signature;
}

std::string DevSigner::SignDigestBase64(const uint8_t* digest) const {
    std::vector<uint8_t> message(65);
    message[0] = 0x01;
    std::copy(digest, digest + 64, message.begin() + 1);
    const auto signature = SignRaw(message);
    return signature.empty() ? std::string() : Base64(signature);
}

std::string DevSigner::Base64(const std::vector<uint8_t>& bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock appends; 512 bytes give 4 × 171 + 1 = 685.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                       static_cast<int>(bytes.size()));
    // Drops the NUL, and gives empty text if encoding reported nothing.
    text.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return text;
}

}  // namespace kv
