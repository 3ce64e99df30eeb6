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

// Row k's byte in column t goes through table t to output row k + t. Each input
// row is read once and its bytes taken from the low end two at a time (a low byte
// register and the one above it, on x86-64), so only the eight outputs, one row
// and the table address are live: they all stay in registers.
template <int k>
inline void AddRow(uint64_t w, uint64_t (&o)[8]) {
#if defined(__x86_64__)
    constexpr int kTableBytes = 256 * 8;
    __asm__(
        "movzbl %%al, %%ecx\n\t"
        "movzbl %%ah, %%edx\n\t"
        "xorq 7*%c[size](%[t], %%rcx, 8), %[o7]\n\t"
        "xorq 6*%c[size](%[t], %%rdx, 8), %[o6]\n\t"
        "shrq $16, %%rax\n\t"
        "movzbl %%al, %%ecx\n\t"
        "movzbl %%ah, %%edx\n\t"
        "xorq 5*%c[size](%[t], %%rcx, 8), %[o5]\n\t"
        "xorq 4*%c[size](%[t], %%rdx, 8), %[o4]\n\t"
        "shrq $16, %%rax\n\t"
        "movzbl %%al, %%ecx\n\t"
        "movzbl %%ah, %%edx\n\t"
        "xorq 3*%c[size](%[t], %%rcx, 8), %[o3]\n\t"
        "xorq 2*%c[size](%[t], %%rdx, 8), %[o2]\n\t"
        "shrq $16, %%rax\n\t"
        "movzbl %%al, %%ecx\n\t"
        "movzbl %%ah, %%edx\n\t"
        "xorq 1*%c[size](%[t], %%rcx, 8), %[o1]\n\t"
        "xorq (%[t], %%rdx, 8), %[o0]"
        : [o7] "+r"(o[(k + 7) & 7]), [o6] "+r"(o[(k + 6) & 7]), [o5] "+r"(o[(k + 5) & 7]), [o4] "+r"(o[(k + 4) & 7]),
          [o3] "+r"(o[(k + 3) & 7]), [o2] "+r"(o[(k + 2) & 7]), [o1] "+r"(o[(k + 1) & 7]), [o0] "+r"(o[k & 7]), "+a"(w)
        : [t] "r"(kTables.data()), [size] "i"(kTableBytes), "m"(kTables)
        : "rcx", "rdx", "cc");
#else
    for (int t = 7; t >= 0; --t, w >>= 8)
        o[(k + t) & 7] ^= kTables[t][w & 0xFF];
#endif
}

inline void RoundFunction(const uint64_t* in, uint64_t first, uint64_t* out) {
    uint64_t o[8] = {first, 0, 0, 0, 0, 0, 0, 0};
    AddRow<0>(in[0], o);
    AddRow<1>(in[1], o);
    AddRow<2>(in[2], o);
    AddRow<3>(in[3], o);
    AddRow<4>(in[4], o);
    AddRow<5>(in[5], o);
    AddRow<6>(in[6], o);
    AddRow<7>(in[7], o);
    for (int i = 0; i < 8; ++i)
        out[i] = o[i];
}

void CompressBlock(uint64_t* hash, const uint8_t* blockBytes) {
    uint64_t block[8], key[8], state[8];
    for (int i = 0; i < 8; ++i) {
        block[i] = LoadBigEndian(blockBytes + 8 * i);
        key[i] = hash[i];
        state[i] = block[i] ^ key[i];
    }
    for (int r = 1; r <= kRounds; ++r) {
        RoundFunction(key, kRoundConstants[r], key);
        uint64_t next[8];
        RoundFunction(state, 0, next);
        for (int i = 0; i < 8; ++i)
            state[i] = next[i] ^ key[i];
    }
    for (int i = 0; i < 8; ++i)
        hash[i] ^= state[i] ^ block[i];
}

}  // namespace

void WhirlpoolCompressTables(uint64_t* hash, const uint8_t* blocks, size_t count) {
    for (size_t b = 0; b < count; ++b)
        CompressBlock(hash, blocks + 64 * b);
}

}  // namespace kv
