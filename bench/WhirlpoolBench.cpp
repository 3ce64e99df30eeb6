// Whirlpool on one core: each of our compression paths this processor has against
// OpenSSL's (legacy provider), libgcrypt's and RHash's, over the same buffer, in
// interleaved rounds (each round times every contestant once, starting one
// further along each time). libgcrypt and RHash are loaded at run time so the
// benchmark needs no link-time dependency on them.
// Usage: bench_WhirlpoolBench [--path "64-bit tables"|AVX2|AVX2+GFNI|AVX-512] [--rounds N]
#include "bench/LoadAverage.h"
#include "bench/Samples.h"
#include "bench/WhirlpoolBenchOptions.h"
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

// Each contestant hashes the whole 32 MiB buffer once per round.
constexpr size_t kBufferSize = 32 << 20;
constexpr int kDefaultRounds = 11;

struct Contestant {
    std::string name;
    bool ours;
    HashFunction hash;
    Samples megabytesPerSecond;
    // Above 1 means ours was faster than the best peer of that round.
    Samples ratioToFastestPeer;  // ours only: against the round's fastest peer
};

// One timed hash of the whole buffer: 32 MiB in 0.16 s gives 33554432 / 0.16 / 1e6 ≈ 209.7 MB/s. A
// failed hash gives 0, which counts as slowest.
double MegabytesPerSecond(const HashFunction& hash, const std::vector<uint8_t>& data) {
    uint8_t digest[64];
    const auto start = std::chrono::steady_clock::now();
    if (!hash(data.data(), data.size(), digest))
        return 0;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return data.size() / seconds / 1e6;
}

HashFunction OursOnPath(WhirlpoolPath path) {
    return [path](const uint8_t* bytes, size_t size, uint8_t* digest) {
        // Selecting inside the timed call matters because our contestants run one after another,
        // each on a different path.
        WhirlpoolSelectPath(path);
        WhirlpoolDigest(bytes, size, digest);
        return true;
    };
}

HashFunction OpenSslWhirlpool() {
    // Whirlpool is in OpenSSL 3's legacy provider, and loading any provider explicitly stops the
    // default one from being loaded on its own, so both are loaded.
    OSSL_PROVIDER_load(nullptr, "legacy");
    OSSL_PROVIDER_load(nullptr, "default");
    // Fetched once here, so the timed calls leave out the lookup.
    EVP_MD* md = EVP_MD_fetch(nullptr, "WHIRLPOOL", nullptr);
    if (!md)
        return nullptr;
    return [md](const uint8_t* data, size_t size, uint8_t* digest) {
        unsigned length = 0;
        // A failed digest, or one not 64 bytes long, counts as a failure.
        return EVP_Digest(data, size, digest, &length, md, nullptr) == 1 && length == 64;
    };
}

HashFunction GcryptWhirlpool() {
    // Without the library this returns null, and main skips the contestant.
    void* library = dlopen("libgcrypt.so.20", RTLD_NOW);
    if (!library)
        return nullptr;
    // decltype takes the exact signatures from gcrypt.h, so building needs the header but linking
    // needs no libgcrypt.
    auto checkVersion = reinterpret_cast<decltype(&gcry_check_version)>(dlsym(library, "gcry_check_version"));
    auto hashBuffer = reinterpret_cast<decltype(&gcry_md_hash_buffer)>(dlsym(library, "gcry_md_hash_buffer"));
    if (!checkVersion || !hashBuffer)
        return nullptr;
    // libgcrypt must be initialised through gcry_check_version before other calls; null asks for
    // no minimum version.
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
    // rhash_library_init runs once before any rhash_msg call; rhash_msg counts as succeeding only
    // when it returns 0.
    init();
    return [message](const uint8_t* data, size_t size, uint8_t* digest) {
        return message(kRHashWhirlpool, data, size, digest) == 0;
    };
}

void RunRounds(std::vector<Contestant>& contestants, const std::vector<uint8_t>& data, int rounds) {
    const size_t n = contestants.size();
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> speeds(n);
        for (size_t i = 0; i < n; ++i) {
            // Rotation: with four contestants, round 1 runs 1, 2, 3, 0, so none always runs first.
            const size_t c = (i + round) % n;
            speeds[c] = MegabytesPerSecond(contestants[c].hash, data);
            contestants[c].megabytesPerSecond.Add(speeds[c]);
        }
        // Only peers count: with peers at 180 and 200 MB/s and ours at 250, the ratio is 1.25.
        double fastestPeer = 0;
        for (size_t c = 0; c < n; ++c)
            if (!contestants[c].ours)
                fastestPeer = std::max(fastestPeer, speeds[c]);
        // With no peer left, fastestPeer stays 0 and no ratio is added, so the ratio column and
        // the goal line are not printed.
        for (size_t c = 0; c < n; ++c)
            if (contestants[c].ours && fastestPeer > 0)
                contestants[c].ratioToFastestPeer.Add(speeds[c] / fastestPeer);
    }
}

}  // namespace

}  // namespace kv

using namespace kv;

int main(int argc, char** argv) {
    const WhirlpoolBenchOptions options = ParseWhirlpoolBenchOptions(argc, argv, kDefaultRounds);
    if (options.paths.empty())
        return 2;
    const WhirlpoolPath launcherPath = WhirlpoolFastestPath();

    std::vector<uint8_t> data(kBufferSize);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
    uint8_t expected[64];
    // The table path gives the reference digest that every other contestant must match.
    WhirlpoolSelectPath(WhirlpoolPath::Tables);
    WhirlpoolDigest(data.data(), data.size(), expected);

    std::vector<Contestant> contestants;
    for (WhirlpoolPath path : options.paths)
        contestants.push_back({std::string("ours, ") + WhirlpoolPathName(path), true, OursOnPath(path), {}, {}});
    const std::pair<const char*, HashFunction> peers[] = {
        {"OpenSSL", OpenSslWhirlpool()}, {"libgcrypt", GcryptWhirlpool()}, {"RHash", RHashWhirlpool()}};
    for (const auto& [name, hash] : peers) {
        uint8_t digest[64];
        // A peer that is missing, fails or disagrees is left out rather than ending the run.
        if (!hash || !hash(data.data(), data.size(), digest) || std::memcmp(digest, expected, 64) != 0) {
            std::printf("  %-21s unavailable or disagreeing; skipped\n", name);
            continue;
        }
        contestants.push_back({name, false, hash, {}, {}});
    }
    for (const Contestant& c : contestants) {
        uint8_t digest[64];
        // Ours must succeed on a 64 KiB prefix and on the full buffer, and the full digest must
        // match; otherwise the program exits with 1.
        if (c.ours && (!c.hash(data.data(), 64 << 10, digest) || !c.hash(data.data(), data.size(), digest) ||
                       std::memcmp(digest, expected, 64) != 0)) {
            std::printf("%s disagrees with the table path\n", c.name.c_str());
            return 1;
        }
    }

    const std::string loadBefore = LoadAverage();
    RunRounds(contestants, data, options.rounds);
    std::printf("Whirlpool, one core, %zu MiB, %d interleaved rounds; load average %s before, %s after\n",
                kBufferSize >> 20, options.rounds, loadBefore.c_str(), LoadAverage().c_str());
    std::printf("  %-22s %8s %17s   %s\n", "", "median", "spread",
                "ours / fastest peer of each round: median (spread)");
    for (const Contestant& c : contestants) {
        std::printf("  %-22s %8.1f %7.1f-%6.1f MB/s", c.name.c_str(), c.megabytesPerSecond.Median(),
                    c.megabytesPerSecond.Lowest(), c.megabytesPerSecond.Highest());
        if (!c.ratioToFastestPeer.Empty())
            std::printf("   %.2f (%.2f-%.2f)%s", c.ratioToFastestPeer.Median(), c.ratioToFastestPeer.Lowest(),
                        c.ratioToFastestPeer.Highest(),
                        c.name == std::string("ours, ") + WhirlpoolPathName(launcherPath) ? "  what the launcher uses"
                                                                                          : "");
        std::printf("\n");
    }
    // Most players' processors have no AVX-512: the goal holds for the fastest of
    // the other paths.
    const Contestant* withoutAvx512 = nullptr;
    // Picks, among our paths other than AVX-512, the one with the highest median ratio, whether or
    // not this processor has AVX-512.
    for (const Contestant& c : contestants)
        if (c.ours && c.name != std::string("ours, ") + WhirlpoolPathName(WhirlpoolPath::Avx512) &&
            (!withoutAvx512 || c.ratioToFastestPeer.Median() > withoutAvx512->ratioToFastestPeer.Median()))
            withoutAvx512 = &c;
    if (withoutAvx512 && !withoutAvx512->ratioToFastestPeer.Empty())
        std::printf("fastest path without AVX-512 (%s) / fastest peer = %.2f (goal: at least 1.00)\n",
                    withoutAvx512->name.c_str() + 6, withoutAvx512->ratioToFastestPeer.Median());
    // Leaves the launcher's own path selected, as it was before the rounds.
    WhirlpoolSelectPath(launcherPath);
    return 0;
}
