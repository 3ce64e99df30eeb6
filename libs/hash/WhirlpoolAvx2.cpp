// The AVX2 compression for processors without GFNI: the multiples of the S-box's
// output are looked up from the last mini-box indices, one table per nibble.
#include "libs/hash/WhirlpoolCompress.h"

#define KV_AVX2_TARGET __attribute__((target("avx2")))
#include "libs/hash/WhirlpoolAvx2Round.h"

namespace kv {

namespace {

using namespace avx2;

// c times y, split over y's nibbles: y = (E[high] << 4) ^ EInverse[low].
struct alignas(32) MultipleTables {
    uint8_t high[3][32];  // times 2, 4, 8
    uint8_t low[3][32];
};

constexpr MultipleTables MakeMultipleTables() {
    constexpr uint8_t kFactors[3] = {2, 4, 8};
    MultipleTables t = {};
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 32; ++i) {
            t.high[f][i] = Multiply(static_cast<uint8_t>(kMiniE[i & 15] << 4), kFactors[f]);
            t.low[f][i] = Multiply(kMiniEInverse[i & 15], kFactors[f]);
        }
    return t;
}

constexpr MultipleTables kMultipleTables = MakeMultipleTables();

struct NibbleTables {
    KV_AVX2_TARGET __attribute__((always_inline)) static __m256i Times(int factor, const Substituted& s) {
        return Xor(Table(kMultipleTables.high[factor], s.high), Table(kMultipleTables.low[factor], s.low));
    }
    KV_AVX2_TARGET __attribute__((always_inline)) static Multiples Of(const Substituted& s) {
        const __m256i x4 = Times(1, s);
        const __m256i x8 = Times(2, s);
        return {Times(0, s), x4, x8, Xor(x4, s.y), Xor(x8, s.y)};
    }
};

}  // namespace

KV_AVX2_TARGET void WhirlpoolCompressAvx2(uint64_t* hash, const uint8_t* blocks, size_t count) {
    CompressBlocks<NibbleTables>(hash, blocks, count);
}

}  // namespace kv
