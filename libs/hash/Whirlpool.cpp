#include "libs/hash/Whirlpool.h"

// GCC 12 warns about the deliberately undefined registers inside its own AVX-512
// intrinsics; that warning is not about our code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace kv {

namespace {

constexpr int kRounds = 10;
constexpr int kBlockBits = 512;
constexpr int kBlockBytes = 64;
constexpr int kLengthBytes = 32;

// The S-box is built from its three 4-bit mini-boxes as the designers describe it,
// so no hand-typed table can hold a typo; the tests pin it to the published values.
constexpr std::array<uint8_t, 256> MakeSBox() {
    constexpr uint8_t e[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3, 0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
    constexpr uint8_t r[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF, 0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};
    uint8_t eInverse[16] = {};
    for (int i = 0; i < 16; ++i)
        eInverse[e[i]] = static_cast<uint8_t>(i);
    std::array<uint8_t, 256> s = {};
    for (int u = 0; u < 256; ++u) {
        const int a = e[u >> 4];
        const int b = eInverse[u & 15];
        const int mixed = r[a ^ b];
        s[u] = static_cast<uint8_t>((e[a ^ mixed] << 4) | eInverse[b ^ mixed]);
    }
    return s;
}

constexpr std::array<uint8_t, 256> kSBox = MakeSBox();

// Multiplication in GF(2^8) with the reduction polynomial x^8 + x^4 + x^3 + x^2 + 1.
constexpr uint8_t Multiply(uint8_t a, uint8_t b) {
    unsigned product = 0;
    unsigned x = a;
    for (; b != 0; b >>= 1) {
        if (b & 1)
            product ^= x;
        x <<= 1;
        if (x & 0x100)
            x ^= 0x11D;
    }
    return static_cast<uint8_t>(product);
}

constexpr uint64_t RotateRight(uint64_t v, int bits) {
    return bits == 0 ? v : (v >> bits) | (v << (64 - bits));
}

// Table t maps a byte to S-box then the circulant diffusion row (1,1,4,1,8,5,2,9),
// rotated right by t bytes: one lookup does a whole column of the round.
using Tables = std::array<std::array<uint64_t, 256>, 8>;

constexpr Tables MakeTables() {
    constexpr uint8_t row[8] = {1, 1, 4, 1, 8, 5, 2, 9};
    Tables tables = {};
    for (int x = 0; x < 256; ++x) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | Multiply(kSBox[x], row[i]);
        for (int t = 0; t < 8; ++t)
            tables[t][x] = RotateRight(v, 8 * t);
    }
    return tables;
}

alignas(64) constexpr Tables kTables = MakeTables();

constexpr std::array<uint64_t, kRounds + 1> MakeRoundConstants() {
    std::array<uint64_t, kRounds + 1> rc = {};
    for (int r = 1; r <= kRounds; ++r) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | kSBox[8 * (r - 1) + i];
        rc[r] = v;
    }
    return rc;
}

constexpr std::array<uint64_t, kRounds + 1> kRoundConstants = MakeRoundConstants();

static_assert(kSBox[0] == 0x18 && kSBox[1] == 0x23 && kSBox[7] == 0x4F);
static_assert(kTables[0][0] == 0x18186018C07830D8ull);
static_assert(kRoundConstants[1] == 0x1823C6E887B8014Full);

inline uint64_t LoadBigEndian(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
}

inline void StoreBigEndian(uint64_t v, uint8_t* p) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

// One column of a round: output word i takes byte 7-t of input word (i - t) mod 8
// through table t. The key and the state rounds are interleaved so the two
// independent chains of lookups overlap.
#define KV_COLUMN(in, i)                                                                                               \
    (kTables[0][(in)[(i)&7] >> 56] ^ kTables[1][((in)[((i) + 7) & 7] >> 48) & 0xFF] ^                                  \
     kTables[2][((in)[((i) + 6) & 7] >> 40) & 0xFF] ^ kTables[3][((in)[((i) + 5) & 7] >> 32) & 0xFF] ^                 \
     kTables[4][((in)[((i) + 4) & 7] >> 24) & 0xFF] ^ kTables[5][((in)[((i) + 3) & 7] >> 16) & 0xFF] ^                 \
     kTables[6][((in)[((i) + 2) & 7] >> 8) & 0xFF] ^ kTables[7][(in)[((i) + 1) & 7] & 0xFF])

void CompressBlock(uint64_t* hash, const uint8_t* blockBytes) {
    uint64_t block[8], key[8], state[8], nk[8], ns[8];
    for (int i = 0; i < 8; ++i) {
        block[i] = LoadBigEndian(blockBytes + 8 * i);
        key[i] = hash[i];
        state[i] = block[i] ^ key[i];
    }
    for (int r = 1; r <= kRounds; ++r) {
        nk[0] = KV_COLUMN(key, 0) ^ kRoundConstants[r];
        ns[0] = KV_COLUMN(state, 0) ^ nk[0];
        nk[1] = KV_COLUMN(key, 1);
        ns[1] = KV_COLUMN(state, 1) ^ nk[1];
        nk[2] = KV_COLUMN(key, 2);
        ns[2] = KV_COLUMN(state, 2) ^ nk[2];
        nk[3] = KV_COLUMN(key, 3);
        ns[3] = KV_COLUMN(state, 3) ^ nk[3];
        nk[4] = KV_COLUMN(key, 4);
        ns[4] = KV_COLUMN(state, 4) ^ nk[4];
        nk[5] = KV_COLUMN(key, 5);
        ns[5] = KV_COLUMN(state, 5) ^ nk[5];
        nk[6] = KV_COLUMN(key, 6);
        ns[6] = KV_COLUMN(state, 6) ^ nk[6];
        nk[7] = KV_COLUMN(key, 7);
        ns[7] = KV_COLUMN(state, 7) ^ nk[7];
        for (int i = 0; i < 8; ++i) {
            key[i] = nk[i];
            state[i] = ns[i];
        }
    }
    for (int i = 0; i < 8; ++i)
        hash[i] ^= state[i] ^ block[i];
}

#undef KV_COLUMN

// The same compression on a machine with AVX-512 VBMI and GFNI: the whole 8x8
// byte state is one register (byte 8i + j is row i, column j, which is how the
// block's bytes already lie in memory). Per round: the column shift is one byte
// permutation, the S-box two 128-entry permutations and a blend, and the diffusion
// is multiplication by constants (one affine instruction each) with the
// circulant's byte rotations done as 64-bit rotations of the rows.
namespace vector_unit {

#define KV_VECTOR_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,gfni")))

// The 8x8 bit matrix of multiplication by c, in the layout GF2P8AFFINEQB takes:
// byte 7 - i holds the input bits that form output bit i.
constexpr uint64_t MultiplyMatrix(uint8_t c) {
    uint64_t matrix = 0;
    for (int i = 0; i < 8; ++i) {
        uint64_t row = 0;
        for (int k = 0; k < 8; ++k)
            row |= static_cast<uint64_t>((Multiply(c, static_cast<uint8_t>(1 << k)) >> i) & 1) << k;
        matrix |= row << (8 * (7 - i));
    }
    return matrix;
}

struct alignas(64) Constants {
    uint8_t sBox[256];
    uint8_t columnShift[64];
    uint8_t roundConstants[kRounds + 1][64];
};

constexpr Constants MakeConstants() {
    Constants c = {};
    for (int x = 0; x < 256; ++x)
        c.sBox[x] = kSBox[x];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
            c.columnShift[8 * i + j] = static_cast<uint8_t>(8 * ((i - j) & 7) + j);
    for (int r = 1; r <= kRounds; ++r)
        for (int j = 0; j < 8; ++j)
            c.roundConstants[r][j] = kSBox[8 * (r - 1) + j];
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

KV_VECTOR_TARGET void CompressBlocks(uint64_t* hash, const uint8_t* blocks, size_t count) {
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

    alignas(64) uint8_t hashBytes[64];
    for (int i = 0; i < 8; ++i)
        StoreBigEndian(hash[i], hashBytes + 8 * i);
    __m512i h = _mm512_load_si512(hashBytes);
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
    _mm512_store_si512(hashBytes, h);
    for (int i = 0; i < 8; ++i)
        hash[i] = LoadBigEndian(hashBytes + 8 * i);
}

#undef KV_VECTOR_TARGET

bool Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
}

}  // namespace vector_unit

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

const bool vectorUnitPresent = vector_unit::Available();
std::atomic<bool> useVectorUnit{vectorUnitPresent};

void CompressBlocks(uint64_t* hash, const uint8_t* blocks, size_t count) {
    if (useVectorUnit.load(std::memory_order_relaxed)) {
        vector_unit::CompressBlocks(hash, blocks, count);
        return;
    }
    for (size_t b = 0; b < count; ++b)
        CompressBlock(hash, blocks + 64 * b);
}

void AddToBitLength(WhirlpoolState* state, uint32_t bitCount) {
    uint64_t value = bitCount;
    unsigned carry = 0;
    for (int i = kLengthBytes - 1; i >= 0 && (carry != 0 || value != 0); --i) {
        carry += state->bitLength[i] + static_cast<unsigned>(value & 0xFF);
        state->bitLength[i] = static_cast<uint8_t>(carry);
        carry >>= 8;
        value >>= 8;
    }
}

void CompressAndClear(WhirlpoolState* state) {
    WhirlpoolProcessBuffer(state);
    std::memset(state->buffer, 0, sizeof state->buffer);
    state->bufferBits = 0;
    state->bufferPosition = 0;
}

// Appends the high `count` bits (1 to 8) of `bits` at the buffer's current bit.
void AppendBits(WhirlpoolState* state, uint8_t bits, int count) {
    bits = static_cast<uint8_t>(bits & (0xFF00u >> count));
    const int used = state->bufferBits & 7;
    const int room = 8 - used;
    state->buffer[state->bufferBits >> 3] |= static_cast<uint8_t>(bits >> used);
    if (count < room) {
        state->bufferBits += count;
    } else {
        state->bufferBits += room;
        if (state->bufferBits == kBlockBits)
            CompressAndClear(state);
        if (count > room) {
            state->buffer[state->bufferBits >> 3] = static_cast<uint8_t>(bits << room);
            state->bufferBits += count - room;
        }
    }
    state->bufferPosition = state->bufferBits >> 3;
}

// Whole bytes onto a byte-aligned buffer: full blocks are compressed straight
// from the source, without going through the buffer.
void AddAlignedBytes(const uint8_t* source, size_t size, WhirlpoolState* state) {
    int position = state->bufferBits >> 3;
    if (position != 0) {
        const size_t take = std::min(size, static_cast<size_t>(kBlockBytes - position));
        std::memcpy(state->buffer + position, source, take);
        source += take;
        size -= take;
        position += static_cast<int>(take);
        state->bufferBits = position * 8;
        state->bufferPosition = position;
        if (position < kBlockBytes)
            return;
        CompressAndClear(state);
    }
    const size_t wholeBlocks = size / kBlockBytes;
    CompressBlocks(state->hash, source, wholeBlocks);
    source += wholeBlocks * kBlockBytes;
    size -= wholeBlocks * kBlockBytes;
    std::memcpy(state->buffer, source, size);
    state->bufferBits = static_cast<int32_t>(size * 8);
    state->bufferPosition = static_cast<int32_t>(size);
}

}  // namespace

void WhirlpoolInit(WhirlpoolState* state) {
    std::memset(state, 0, sizeof *state);
}

void WhirlpoolProcessBuffer(WhirlpoolState* state) {
    CompressBlocks(state->hash, state->buffer, 1);
}

void WhirlpoolAdd(const uint8_t* source, uint32_t bitCount, WhirlpoolState* state) {
    AddToBitLength(state, bitCount);
    const size_t wholeBytes = bitCount / 8;
    const int lastBits = static_cast<int>(bitCount % 8);
    if ((state->bufferBits & 7) == 0) {
        AddAlignedBytes(source, wholeBytes, state);
    } else {
        for (size_t i = 0; i < wholeBytes; ++i)
            AppendBits(state, source[i], 8);
    }
    if (lastBits != 0)
        AppendBits(state, source[wholeBytes], lastBits);
}

void WhirlpoolFinalize(WhirlpoolState* state, uint8_t* digest) {
    // One 1 bit after the data; the rest of its byte is already zero.
    state->buffer[state->bufferBits >> 3] |= static_cast<uint8_t>(0x80u >> (state->bufferBits & 7));
    int position = (state->bufferBits >> 3) + 1;
    if (position > kBlockBytes - kLengthBytes) {
        CompressAndClear(state);
        position = 0;
    }
    std::memset(state->buffer + position, 0, kBlockBytes - kLengthBytes - position);
    std::memcpy(state->buffer + kBlockBytes - kLengthBytes, state->bitLength, kLengthBytes);
    WhirlpoolProcessBuffer(state);
    for (int i = 0; i < 8; ++i)
        StoreBigEndian(state->hash[i], digest + 8 * i);
}

void WhirlpoolAddBytes(const void* source, size_t size, WhirlpoolState* state) {
    // The largest whole-byte piece one call can carry, kept block-aligned.
    constexpr size_t kPiece = (UINT32_MAX / 8) & ~static_cast<size_t>(kBlockBytes - 1);
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    while (size > 0) {
        const size_t take = std::min(size, kPiece);
        WhirlpoolAdd(bytes, static_cast<uint32_t>(take * 8), state);
        bytes += take;
        size -= take;
    }
}

void WhirlpoolDigest(const void* source, size_t size, uint8_t* digest) {
    WhirlpoolState state;
    WhirlpoolInit(&state);
    WhirlpoolAddBytes(source, size, &state);
    WhirlpoolFinalize(&state, digest);
}

bool WhirlpoolSelectVectorUnit(bool wanted) {
    useVectorUnit = wanted && vectorUnitPresent;
    return useVectorUnit;
}

}  // namespace kv
