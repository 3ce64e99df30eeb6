// The AVX2 compression for processors with GFNI: each multiple of the S-box's
// output is one affine instruction.
#include "libs/hash/WhirlpoolCompress.h"

#define KV_AVX2_TARGET __attribute__((target("avx2,gfni")))
#include "libs/hash/WhirlpoolAvx2Round.h"

namespace kv {

namespace {

using namespace avx2;

struct AffineMultiplications {
    template <uint8_t factor>
    KV_AVX2_TARGET __attribute__((always_inline)) static __m256i Times(__m256i y) {
        constexpr uint64_t kMatrix = MultiplyMatrix(factor);
        return _mm256_gf2p8affine_epi64_epi8(y, _mm256_set1_epi64x(static_cast<long long>(kMatrix)), 0);
    }
    KV_AVX2_TARGET __attribute__((always_inline)) static Multiples Of(const Substituted& s) {
        const __m256i x4 = Times<4>(s.y);
        const __m256i x8 = Times<8>(s.y);
        return {Times<2>(s.y), x4, x8, Xor(x4, s.y), Xor(x8, s.y)};
    }
};

}  // namespace

KV_AVX2_TARGET void WhirlpoolCompressAvx2Gfni(uint64_t* hash, const uint8_t* blocks, size_t count) {
    CompressBlocks<AffineMultiplications>(hash, blocks, count);
}

}  // namespace kv
