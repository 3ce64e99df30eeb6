// The compression on a machine with AVX-512 VBMI and GFNI: the whole 8x8 byte
// state is one register (byte 8i + j is row i, column j, which is how the block's
// bytes already lie in memory). Per round: the column shift is one byte
// permutation, the S-box two 128-entry permutations and a blend, and the diffusion
// is multiplication by constants (one affine instruction each) with the
// circulant's byte rotations done as 64-bit rotations of the rows.
#include "libs/hash/WhirlpoolCompress.h"
#include "libs/hash/WhirlpoolConstants.h"

// GCC 12 warns about the deliberately undefined registers inside its own AVX-512
// intrinsics; that warning is not about our code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

namespace kv {

namespace {

using namespace whirlpool;

#define KV_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

struct alignas(64) Constants {
    uint8_t sBox[256];
    uint8_t columnShift[64];
    uint8_t roundConstants[kRounds + 1][64];
    uint8_t byteSwap[64];  // reverses the bytes of each 64-bit word
};

constexpr Constants MakeConstants() {
    Constants c = {};
    for (int x = 0; x < 256; ++x)
        c.sBox[x] = kSBox[x];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            c.columnShift[8 * i + j] = static_cast<uint8_t>(8 * ((i - j) & 7) + j);
            c.byteSwap[8 * i + j] = static_cast<uint8_t>(8 * i + 7 - j);
        }
    for (int r = 1; r <= kRounds; ++r)
        for (int j = 0; j < 8; ++j)
            c.roundConstants[r][j] = RoundConstantByte(r, j);
    return c;
}

constexpr Constants kConstants = MakeConstants();

struct Registers {
    __m512i sBox0, sBox1, sBox2, sBox3, columnShift;
    __m512i times2, times4, times8, times5, times9;
};

KV_VECTOR_TARGET inline __m512i RoundFunction(__m512i a, const Registers& k) {
    const __m512i shifted = _mm512_permutexvar_epi8(k.columnShift, a);
    const __m512i low = _mm512_permutex2var_epi8(k.sBox0, shifted, k.sBox1);
    const __m512i high = _mm512_permutex2var_epi8(k.sBox2, shifted, k.sBox3);
    const __m512i x = _mm512_mask_blend_epi8(_mm512_movepi8_mask(shifted), low, high);
    // Row times the circulant (1, 1, 4, 1, 8, 5, 2, 9): coefficient s moves a byte
    // s columns on, which in a little-endian row is a left rotation by 8s bits.
    const __m512i x2 = _mm512_gf2p8affine_epi64_epi8(x, k.times2, 0);
    const __m512i x4 = _mm512_gf2p8affine_epi64_epi8(x, k.times4, 0);
    const __m512i x8 = _mm512_gf2p8affine_epi64_epi8(x, k.times8, 0);
    const __m512i x5 = _mm512_gf2p8affine_epi64_epi8(x, k.times5, 0);
    const __m512i x9 = _mm512_gf2p8affine_epi64_epi8(x, k.times9, 0);
    const __m512i a1 = _mm512_ternarylogic_epi64(x, _mm512_rol_epi64(x, 8), _mm512_rol_epi64(x4, 16), 0x96);
    const __m512i a2 = _mm512_ternarylogic_epi64(_mm512_rol_epi64(x, 24), _mm512_rol_epi64(x8, 32),
                                                 _mm512_rol_epi64(x5, 40), 0x96);
    return _mm512_ternarylogic_epi64(a1, a2, _mm512_xor_si512(_mm512_rol_epi64(x2, 48), _mm512_rol_epi64(x9, 56)),
                                     0x96);
}

}  // namespace

KV_VECTOR_TARGET void WhirlpoolCompressAvx512(uint64_t* hash, const uint8_t* blocks, size_t count) {
    Registers k;
    k.sBox0 = _mm512_load_si512(kConstants.sBox);
    k.sBox1 = _mm512_load_si512(kConstants.sBox + 64);
    k.sBox2 = _mm512_load_si512(kConstants.sBox + 128);
    k.sBox3 = _mm512_load_si512(kConstants.sBox + 192);
    k.columnShift = _mm512_load_si512(kConstants.columnShift);
    k.times2 = _mm512_set1_epi64(static_cast<long long>(MultiplyMatrix(2)));
    k.times4 = _mm512_set1_epi64(static_cast<long long>(MultiplyMatrix(4)));
    k.times8 = _mm512_set1_epi64(static_cast<long long>(MultiplyMatrix(8)));
    k.times5 = _mm512_set1_epi64(static_cast<long long>(MultiplyMatrix(5)));
    k.times9 = _mm512_set1_epi64(static_cast<long long>(MultiplyMatrix(9)));

    // The chaining words hold column 0 highest; the register wants it first.
    const __m512i byteSwap = _mm512_load_si512(kConstants.byteSwap);
    __m512i h = _mm512_shuffle_epi8(_mm512_loadu_si512(hash), byteSwap);
    for (size_t b = 0; b < count; ++b) {
        const __m512i block = _mm512_loadu_si512(blocks + 64 * b);
        __m512i key = h;
        __m512i state = _mm512_xor_si512(block, key);
        for (int r = 1; r <= kRounds; ++r) {
            key = _mm512_xor_si512(RoundFunction(key, k), _mm512_load_si512(kConstants.roundConstants[r]));
            state = _mm512_xor_si512(RoundFunction(state, k), key);
        }
        h = _mm512_ternarylogic_epi64(h, state, block, 0x96);
    }
    _mm512_storeu_si512(hash, _mm512_shuffle_epi8(h, byteSwap));
}

#undef KV_VECTOR_TARGET

}  // namespace kv

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
