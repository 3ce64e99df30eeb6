#pragma once
// The constants every compression path derives its own tables from, computed at
// compile time from the cipher's definition.
#include <array>
#include <cstdint>

namespace kv::whirlpool {

constexpr int kRounds = 10;

// The S-box's three 4-bit mini-boxes: u = (hi, lo) goes through a = E[hi],
// b = EInverse[lo], m = R[a ^ b], and comes out as (E[a ^ m], EInverse[b ^ m]).
constexpr uint8_t kMiniE[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3, 0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
constexpr uint8_t kMiniR[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF, 0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};

constexpr std::array<uint8_t, 16> MakeMiniEInverse() {
    std::array<uint8_t, 16> inverse = {};
    for (int i = 0; i < 16; ++i)
        inverse[kMiniE[i]] = static_cast<uint8_t>(i);
    return inverse;
}

constexpr std::array<uint8_t, 16> kMiniEInverse = MakeMiniEInverse();

// Built from the mini-boxes as the designers describe it, so no hand-typed table
// can hold a typo; the tests pin it to the published values.
constexpr std::array<uint8_t, 256> MakeSBox() {
    std::array<uint8_t, 256> s = {};
    for (int u = 0; u < 256; ++u) {
        const int a = kMiniE[u >> 4];
        const int b = kMiniEInverse[u & 15];
        const int mixed = kMiniR[a ^ b];
        s[u] = static_cast<uint8_t>((kMiniE[a ^ mixed] << 4) | kMiniEInverse[b ^ mixed]);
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

// The first row of the circulant diffusion matrix: output column j takes
// kDiffusionRow[s] times input column j - s.
constexpr uint8_t kDiffusionRow[8] = {1, 1, 4, 1, 8, 5, 2, 9};

// Round r's constant (1 to kRounds) is the S-box's bytes 8(r - 1) to 8r - 1 in
// the state's first row; byte j of it, column j.
constexpr uint8_t RoundConstantByte(int round, int column) {
    return kSBox[8 * (round - 1) + column];
}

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

static_assert(kSBox[0] == 0x18 && kSBox[1] == 0x23 && kSBox[7] == 0x4F);

}  // namespace kv::whirlpool
