// Whirlpool on one core: ours against OpenSSL's (legacy provider), libgcrypt's and
// RHash's, over the same buffer in the same run. libgcrypt and RHash are loaded at
// run time so the benchmark needs no link-time dependency on them.
#include "libs/hash/Whirlpool.h"

#include <dlfcn.h>
#include <gcrypt.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace kv {

namespace {

using HashFunction = std::function<bool(const uint8_t*, size_t, uint8_t*)>;

constexpr size_t kBufferSize = 64 << 20;
constexpr int kRounds = 5;

double BestMegabytesPerSecond(const HashFunction& hash, const std::vector<uint8_t>& data) {
    double best = 0;
    uint8_t digest[64];
    for (int i = 0; i < kRounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!hash(data.data(), data.size(), digest))
            return 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, data.size() / seconds / 1e6);
    }
    return best;
}

HashFunction OpenSslWhirlpool() {
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    EVP_MD* md = EVP_MD_fetch(nullptr, "WHIRLPOOL", nullptr);
    if (!md)
        return nullptr;
    return [md](const uint8_t* data, size_t size, uint8_t* digest) {
        unsigned length = 0;
        return EVP_Digest(data, size, digest, &length, md, nullptr) == 1 && length == 64;
    };
}

HashFunction GcryptWhirlpool() {
    void* library = dlopen("libgcrypt.so.20", RTLD_NOW);
    if (!library)
        return nullptr;
    auto checkVersion = reinterpret_cast<decltype(&gcry_check_version)>(dlsym(library, "gcry_check_version"));
    auto hashBuffer = reinterpret_cast<decltype(&gcry_md_hash_buffer)>(dlsym(library, "gcry_md_hash_buffer"));
    if (!checkVersion || !hashBuffer)
        return nullptr;
    checkVersion(nullptr);
    return [hashBuffer](const uint8_t* data, size_t size, uint8_t* digest) {
        hashBuffer(GCRY_MD_WHIRLPOOL, digest, data, size);
        return true;
    };
}

HashFunction RHashWhirlpool() {
    constexpr unsigned kRHashWhirlpool = 0x200;
    void* library = dlopen("librhash.so.0", RTLD_NOW);
    if (!library)
        return nullptr;
    auto init = reinterpret_cast<void (*)()>(dlsym(library, "rhash_library_init"));
    auto message = reinterpret_cast<int (*)(unsigned, const void*, size_t, unsigned char*)>(
        dlsym(library, "rhash_msg"));
    if (!init || !message)
        return nullptr;
    init();
    return [message](const uint8_t* data, size_t size, uint8_t* digest) {
        return message(kRHashWhirlpool, data, size, digest) == 0;
    };
}

}  // namespace

}  // namespace kv

using namespace kv;

int main() {
    std::vector<uint8_t> data(kBufferSize);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);

    const HashFunction ours = [](const uint8_t* bytes, size_t size, uint8_t* digest) {
        WhirlpoolDigest(bytes, size, digest);
        return true;
    };
    uint8_t expected[64];
    ours(data.data(), data.size(), expected);

    const struct {
        const char* name;
        HashFunction hash;
    } peers[] = {{"OpenSSL", OpenSslWhirlpool()}, {"libgcrypt", GcryptWhirlpool()}, {"RHash", RHashWhirlpool()}};

    std::printf("Whirlpool, one core, %zu MiB, best of %d\n", kBufferSize >> 20, kRounds);
    WhirlpoolSelectVectorUnit(false);
    const double tablesSpeed = BestMegabytesPerSecond(ours, data);
    std::printf("  ours, 64-bit tables   %8.1f MB/s\n", tablesSpeed);
    const bool vectorUnit = WhirlpoolSelectVectorUnit(true);
    const double oursSpeed = vectorUnit ? BestMegabytesPerSecond(ours, data) : tablesSpeed;
    std::printf("  ours, %s %8.1f MB/s  (what the launcher uses)\n", vectorUnit ? "vector unit   " : "64-bit tables ",
                oursSpeed);
    double fastestPeer = 0;
    for (const auto& peer : peers) {
        uint8_t digest[64];
        if (!peer.hash || !peer.hash(data.data(), data.size(), digest) || std::memcmp(digest, expected, 64) != 0) {
            std::printf("  %-21s unavailable or disagreeing; skipped\n", peer.name);
            continue;
        }
        const double speed = BestMegabytesPerSecond(peer.hash, data);
        fastestPeer = std::max(fastestPeer, speed);
        std::printf("  %-21s %8.1f MB/s   ours/%s = %.2f (tables: %.2f)\n", peer.name, speed, peer.name,
                    oursSpeed / speed, tablesSpeed / speed);
    }
    if (fastestPeer > 0)
        std::printf("ours / fastest peer = %.2f (goal: at least 1.00)\n", oursSpeed / fastestPeer);
    return 0;
}
