#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kv {

// A client file's signed hash: the decoded bytes, read as one unsigned big-endian
// number s, open to m = s^65537 mod n with the launcher's 4096-bit public modulus.
// A valid m is exactly 65 bytes long (no leading zeros): one leading byte, then the
// file's Whirlpool digest.
constexpr size_t kOpenedHashSize = 65;

// Computes m into opened (unsigned big-endian, no leading zeros). When the
// exponentiation fails, or s is longer than the modulus (no signature is), opened
// is left empty, which the size check then refuses.
void OpenSignedHash(const uint8_t* signature, size_t size, std::vector<uint8_t>& opened);

// The Whirlpool digest inside an accepted opened hash (bytes 1 to 64).
inline const uint8_t* SignedDigest(const std::vector<uint8_t>& opened) {
    return opened.data() + 1;
}

}  // namespace kv
