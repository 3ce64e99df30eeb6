#pragma once
// The compression function, one entry point per instruction set. Each lives in a
// file of its own, compiled for that set alone, and may run only where the
// processor has it. Each compresses count whole 64-byte blocks into the chaining
// value (eight 64-bit words, row i of the state in word i, column 0 highest).
#include <cstddef>
#include <cstdint>

namespace kv {

void WhirlpoolCompressTables(uint64_t* hash, const uint8_t* blocks, size_t count);
void WhirlpoolCompressAvx2(uint64_t* hash, const uint8_t* blocks, size_t count);
void WhirlpoolCompressAvx2Gfni(uint64_t* hash, const uint8_t* blocks, size_t count);
void WhirlpoolCompressAvx512(uint64_t* hash, const uint8_t* blocks, size_t count);

}  // namespace kv
