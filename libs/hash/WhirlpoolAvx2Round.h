#pragma once
// The compression on AVX2, shared by the two files that compile it: one with GFNI
// for the multiplications by constants and one without. Each includes this after
// defining KV_AVX2_TARGET as the target attribute of its instruction set;
// everything here has internal linkage, so neither file's code can stand in for
// the other's at link time.
//
// The 8x8 byte state is kept as its columns, one 64-bit lane each with row i in
// byte i: the even columns in one register (lane q holds column 2q), the odd ones
// in the other. Column-wise, the column shift is a byte rotation inside each lane
// (one in-lane shuffle per register), the S-box is built from its 4-bit mini-boxes
// with in-lane table shuffles, and the diffusion adds whole columns, each times a
// constant, moved by lane rotations: with the even/odd split every rotation the
// circulant needs is one lane permutation of one register.
#include "libs/hash/WhirlpoolConstants.h"

#include <immintrin.h>

#ifndef KV_AVX2_TARGET
#error "define KV_AVX2_TARGET before including this file"
#endif

// Everything is inlined into the block loop: a call would pass the state through
// memory.
#define KV_AVX2_INLINE KV_AVX2_TARGET inline __attribute__((always_inline))

namespace kv {

namespace {

namespace avx2 {

using namespace whirlpool;

struct alignas(32) Constants {
    uint8_t columnShift[2][32];  // even, odd register
    uint8_t miniE[32];
    uint8_t miniEHigh[32];  // E[x] << 4
    uint8_t miniEInverse[32];
    uint8_t miniR[32];
    uint8_t lowNibbles[32];
    uint8_t rowOrder[32];  // undoes the interleaving the transposition leaves
    uint8_t byteSwap[32];  // reverses the bytes of each 64-bit word
    uint8_t roundConstants[kRounds + 1][2][32];
};

// Column of a given lane of the even (0) or odd (1) register.
constexpr int ColumnOf(int half, int lane) {
    return 2 * lane + half;
}

constexpr Constants MakeConstants() {
    Constants c = {};
    for (int half = 0; half < 2; ++half)
        for (int lane = 0; lane < 4; ++lane)
            for (int row = 0; row < 8; ++row) {
                // Column j moves down j rows; shuffle indices count within 16 bytes.
                const int column = ColumnOf(half, lane);
                c.columnShift[half][8 * lane + row] = static_cast<uint8_t>(8 * (lane & 1) + ((row - column) & 7));
            }
    for (int i = 0; i < 32; ++i) {
        c.miniE[i] = kMiniE[i & 15];
        c.miniEHigh[i] = static_cast<uint8_t>(kMiniE[i & 15] << 4);
        c.miniEInverse[i] = kMiniEInverse[i & 15];
        c.miniR[i] = kMiniR[i & 15];
        c.lowNibbles[i] = 0x0F;
        constexpr uint8_t kInterleaved[8] = {0, 2, 4, 6, 1, 3, 5, 7};
        c.rowOrder[i] = static_cast<uint8_t>((i & 8) + kInterleaved[i & 7]);
        c.byteSwap[i] = static_cast<uint8_t>((i & 8) + 7 - (i & 7));
    }
    for (int r = 1; r <= kRounds; ++r)
        for (int half = 0; half < 2; ++half)
            for (int lane = 0; lane < 4; ++lane)
                c.roundConstants[r][half][8 * lane] = RoundConstantByte(r, ColumnOf(half, lane));
    return c;
}

constexpr Constants kConstants = MakeConstants();

KV_AVX2_INLINE __m256i Load(const uint8_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
}

KV_AVX2_INLINE __m256i Xor(__m256i a, __m256i b) {
    return _mm256_xor_si256(a, b);
}

KV_AVX2_INLINE __m256i Table(const uint8_t* table, __m256i indices) {
    return _mm256_shuffle_epi8(Load(table), indices);
}

struct Columns {
    __m256i even, odd;
};

KV_AVX2_INLINE Columns Xor(Columns a, Columns b) {
    return {Xor(a.even, b.even), Xor(a.odd, b.odd)};
}

// Eight rows in two registers (rows 0-3, 4-7, byte j of a row is column j) to
// the even and odd columns. Since transposing twice is the identity, the way
// back runs the same steps.
KV_AVX2_INLINE Columns Transpose(__m256i rows0123, __m256i rows4567) {
    const __m256i t0 = _mm256_unpacklo_epi8(rows0123, rows4567);  // (r0 r4), (r2 r6) per column
    const __m256i t1 = _mm256_unpackhi_epi8(rows0123, rows4567);  // (r1 r5), (r3 r7)
    const __m256i u0 = _mm256_unpacklo_epi16(t0, t1);             // (r0 r4 r1 r5), (r2 r6 r3 r7): columns 0-3
    const __m256i u1 = _mm256_unpackhi_epi16(t0, t1);             // the same for columns 4-7
    const __m256i w0 = _mm256_permute2x128_si256(u0, u1, 0x20);   // (r0 r4 r1 r5), columns 0-7
    const __m256i w1 = _mm256_permute2x128_si256(u0, u1, 0x31);   // (r2 r6 r3 r7), columns 0-7
    const __m256i x0 = _mm256_unpacklo_epi32(w0, w1);             // columns 0, 1, 4, 5
    const __m256i x1 = _mm256_unpackhi_epi32(w0, w1);             // columns 2, 3, 6, 7
    const __m256i order = Load(kConstants.rowOrder);
    return {_mm256_shuffle_epi8(_mm256_unpacklo_epi64(x0, x1), order),
            _mm256_shuffle_epi8(_mm256_unpackhi_epi64(x0, x1), order)};
}

// Even and odd lanes back to four consecutive lanes per register.
KV_AVX2_INLINE Columns InOrder(Columns c) {
    const __m256i y0 = _mm256_unpacklo_epi64(c.even, c.odd);
    const __m256i y1 = _mm256_unpackhi_epi64(c.even, c.odd);
    return {_mm256_permute2x128_si256(y0, y1, 0x20), _mm256_permute2x128_si256(y0, y1, 0x31)};
}

KV_AVX2_INLINE Columns BlockColumns(const uint8_t* block) {
    return Transpose(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(block)),
                     _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32)));
}

// The chaining words hold column 0 highest: byte-swapped they are rows in memory
// order.
KV_AVX2_INLINE Columns HashColumns(const uint64_t* hash) {
    const __m256i swap = Load(kConstants.byteSwap);
    return Transpose(_mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(hash)), swap),
                     _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(hash + 4)), swap));
}

KV_AVX2_INLINE void StoreHash(Columns columns, uint64_t* hash) {
    const Columns ordered = InOrder(columns);
    const Columns rows = InOrder(Transpose(ordered.even, ordered.odd));
    const __m256i swap = Load(kConstants.byteSwap);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(hash), _mm256_shuffle_epi8(rows.even, swap));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(hash + 4), _mm256_shuffle_epi8(rows.odd, swap));
}

// A register through the S-box. y is the result; high and low are the last
// mini-box indices, whose table lookups give y's two nibbles, so a multiple of y
// can be looked up from them as well.
struct Substituted {
    __m256i y, high, low;
};

KV_AVX2_INLINE Substituted SBox(__m256i x) {
    const __m256i nibbles = Load(kConstants.lowNibbles);
    const __m256i a = Table(kConstants.miniE, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibbles));
    const __m256i b = Table(kConstants.miniEInverse, _mm256_and_si256(x, nibbles));
    const __m256i m = Table(kConstants.miniR, Xor(a, b));
    const __m256i high = Xor(a, m);
    const __m256i low = Xor(b, m);
    return {_mm256_or_si256(Table(kConstants.miniEHigh, high), Table(kConstants.miniEInverse, low)), high, low};
}

// y times the diffusion's constants other than 1.
struct Multiples {
    __m256i x2, x4, x8, x5, x9;
};

// Lane q of the result is lane q - k of a.
template <int k>
KV_AVX2_INLINE __m256i RotateLanes(__m256i a) {
    constexpr int kControl = ((0 - k) & 3) | (((1 - k) & 3) << 2) | (((2 - k) & 3) << 4) | (((3 - k) & 3) << 6);
    return _mm256_permute4x64_epi64(a, kControl);
}

// One round function (without the key): column shift, S-box, diffusion. Output
// column j is the sum over s of kDiffusionRow[s] times column j - s; terms that
// need the same lane rotation are added before it.
template <class Multiplier>
KV_AVX2_INLINE Columns RoundFunction(Columns a) {
    const Substituted e = SBox(_mm256_shuffle_epi8(a.even, Load(kConstants.columnShift[0])));
    const Substituted o = SBox(_mm256_shuffle_epi8(a.odd, Load(kConstants.columnShift[1])));
    const Multiples me = Multiplier::Of(e);
    const Multiples mo = Multiplier::Of(o);
    const __m256i even = Xor(Xor(Xor(e.y, mo.x9), RotateLanes<1>(Xor(o.y, me.x4))),
                             Xor(RotateLanes<2>(Xor(o.y, me.x8)), RotateLanes<3>(Xor(mo.x5, me.x2))));
    const __m256i odd = Xor(Xor(Xor(o.y, e.y), RotateLanes<1>(Xor(mo.x4, e.y))),
                            Xor(RotateLanes<2>(Xor(mo.x8, me.x5)), RotateLanes<3>(Xor(mo.x2, me.x9))));
    return {even, odd};
}

KV_AVX2_INLINE Columns RoundConstant(int round) {
    return {Load(kConstants.roundConstants[round][0]), Load(kConstants.roundConstants[round][1])};
}

template <class Multiplier>
KV_AVX2_INLINE void CompressBlocks(uint64_t* hash, const uint8_t* blocks, size_t count) {
    Columns h = HashColumns(hash);
    for (size_t b = 0; b < count; ++b) {
        const Columns block = BlockColumns(blocks + 64 * b);
        Columns key = h;
        Columns state = Xor(block, key);
        for (int r = 1; r <= kRounds; ++r) {
            key = Xor(RoundFunction<Multiplier>(key), RoundConstant(r));
            state = Xor(RoundFunction<Multiplier>(state), key);
        }
        h = Xor(h, Xor(state, block));
    }
    StoreHash(h, hash);
}

}  // namespace avx2

#undef KV_AVX2_INLINE

}  // namespace

}  // namespace kv
