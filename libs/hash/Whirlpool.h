#pragma once
#include <cstddef>
#include <cstdint>

namespace kv {

// Whirlpool (ISO/IEC 10118-3, final version, 512-bit digest) with the bit-oriented
// interface of its reference implementation. A state is initialised by zeroing it.
struct WhirlpoolState {
    uint8_t bitLength[32];   // bits added so far, 256-bit, most significant byte first
    uint8_t buffer[64];      // block being filled; bytes past bufferBits are kept zero
    int32_t bufferBits;      // bits held in buffer
    int32_t bufferPosition;  // buffer byte being filled
    uint64_t hash[8];        // chaining value
};

constexpr size_t kWhirlpoolDigestSize = 64;

void WhirlpoolInit(WhirlpoolState* state);
// Appends bitCount bits of source, most significant bit of each byte first; when
// bitCount is not a multiple of 8 the last byte gives its high bits.
void WhirlpoolAdd(const uint8_t* source, uint32_t bitCount, WhirlpoolState* state);
// Pads, compresses and writes the digest; the state must be initialised again after.
void WhirlpoolFinalize(WhirlpoolState* state, uint8_t* digest);
// Compresses the (full) buffer into the hash.
void WhirlpoolProcessBuffer(WhirlpoolState* state);

// Appends any number of whole bytes (split into calls WhirlpoolAdd can take).
void WhirlpoolAddBytes(const void* source, size_t size, WhirlpoolState* state);
// Digest of one message.
void WhirlpoolDigest(const void* source, size_t size, uint8_t* digest);

// The ways the compression can run, each named by the instructions it needs.
// The fastest one this processor has is used unless another is selected.
enum class WhirlpoolPath {
    Tables,    // 64-bit table lookups, any processor
    Avx2,      // AVX2
    Avx2Gfni,  // AVX2 with GFNI
    Avx512,    // AVX-512 F, BW and VBMI with GFNI
};

bool WhirlpoolPathAvailable(WhirlpoolPath path);
WhirlpoolPath WhirlpoolFastestPath();
// "64-bit tables", "AVX2", "AVX2+GFNI", "AVX-512".
const char* WhirlpoolPathName(WhirlpoolPath path);
// For tests and benchmarks: every later digest in the process takes this path.
// False (and nothing changes) when the processor lacks it.
bool WhirlpoolSelectPath(WhirlpoolPath path);
WhirlpoolPath WhirlpoolSelectedPath();

}  // namespace kv
