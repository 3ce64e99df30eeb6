#include "libs/hash/WhirlpoolCompress.h"
#include "libs/hash/WhirlpoolConstants.h"

#include <array>
#include <cstring>

namespace kv {

namespace {

using namespace whirlpool;

constexpr uint64_t RotateRight(uint64_t v, int bits) {
    return bits == 0 ? v : (v >> bits) | (v << (64 - bits));
}

// Table t maps a byte to S-box then the circulant diffusion row, rotated right by
// t bytes: one lookup does a whole column of the round.
using Tables = std::array<std::array<uint64_t, 256>, 8>;

constexpr Tables MakeTables() {
    Tables tables = {};
    for (int x = 0; x < 256; ++x) {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = (v << 8) | Multiply(kSBox[x], kDiffusionRow[i]);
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
        for (int j = 0; j < 8; ++j)
            v = (v << 8) | RoundConstantByte(r, j);
        rc[r] = v;
    }
    return rc;
}

constexpr std::array<uint64_t, kRounds + 1> kRoundConstants = MakeRoundConstants();

static_assert(kTables[0][0] == 0x18186018C07830D8ull);
static_assert(kRoundConstants[1] == 0x1823C6E887B8014Full);

inline uint64_t LoadBigEndian(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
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

}  // namespace

void WhirlpoolCompressTables(uint64_t* hash, const uint8_t* blocks, size_t count) {
    for (size_t b = 0; b < count; ++b)
        CompressBlock(hash, blocks + 64 * b);
}

}  // namespace kv
