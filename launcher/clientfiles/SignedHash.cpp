/*
 * Opens a file's RSA-signed hash with a public key built once per process: the modulus is read
 * from hex and the exponent is fixed at 65537. Each call raises the signature to that power modulo
 * the modulus.
 */
#include "launcher/clientfiles/SignedHash.h"

#include "RsaModulus.h"

#include <tommath.h>

namespace kv {

namespace {

constexpr size_t kModulusBytes = 512;

// The public key: two numbers made once and freed at process exit.
class PublicKey {
public:
    explicit PublicKey(const char* modulusHex) {
        ok = mp_init_multi(&exponent, &modulus, nullptr) == MP_OKAY;
        if (ok) {
            mp_set_u32(&exponent, 65537);
            // A zero modulus counts as a failed key, and a failed key then opens every signature
            // to an empty result.
            ok = mp_read_radix(&modulus, modulusHex, 16) == MP_OKAY && !mp_iszero(&modulus);
        }
    }
    ~PublicKey() { mp_clear_multi(&exponent, &modulus, nullptr); }
    PublicKey(const PublicKey&) = delete;
    PublicKey& operator=(const PublicKey&) = delete;

    void Open(const uint8_t* signature, size_t size, std::vector<uint8_t>& opened) const {
        opened.clear();
        if (!ok || size > kModulusBytes)
            return;
        mp_int s, m;
        if (mp_init_multi(&s, &m, nullptr) != MP_OKAY)
            return;
        if (mp_from_ubin(&s, signature, size) == MP_OKAY && mp_exptmod(&s, &exponent, &modulus, &m) == MP_OKAY) {
            // Sized to the result's minimal byte count, then trimmed to what was written; a failed
            // export leaves it empty.
            opened.resize(mp_ubin_size(&m));
            size_t written = 0;
            if (mp_to_ubin(&m, opened.data(), opened.size(), &written) != MP_OKAY)
                written = 0;
            opened.resize(written);
        }
        mp_clear_multi(&s, &m, nullptr);
    }

private:
    bool ok = false;
    mp_int exponent;
    mp_int modulus;
};

}  // namespace

void OpenSignedHash(const uint8_t* signature, size_t size, std::vector<uint8_t>& opened) {
    static const PublicKey key(KV_RSA_MODULUS_HEX);
    key.Open(signature, size, opened);
}

}  // namespace kv
