/*
 * Implements Whirlpool's buffering, 256-bit length count and padding on top of block-compression
 * functions chosen at run time. Input goes through WhirlpoolAdd, bit by bit or in aligned bytes,
 * into a 64-byte buffer whose bytes past bufferBits stay zero. Full blocks go through
 * CompressBlocks, which calls the function of the path in selectedPath. That path is picked lazily
 * by WhirlpoolFastestPath unless WhirlpoolSelectPath set it. WhirlpoolFinalize adds the 1 bit,
 * zeros and the length, then writes the chaining words big-endian.
 */
#include "libs/hash/Whirlpool.h"

#include "libs/hash/WhirlpoolCompress.h"
#include "libs/platform/CpuFeatures.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace kv {

namespace {

constexpr int kBlockBits = 512;
constexpr int kBlockBytes = 64;
// The length field fills the last 32 bytes (256 bits) of the final block.
constexpr int kLengthBytes = 32;

using CompressFunction = void (*)(uint64_t*, const uint8_t*, size_t);

struct PathEntry {
    WhirlpoolPath path;
    const char* name;
    CompressFunction compress;
};

// Fastest first.
constexpr PathEntry kPaths[] = {
    {WhirlpoolPath::Avx512, "AVX-512", WhirlpoolCompressAvx512},
    {WhirlpoolPath::Avx2Gfni, "AVX2+GFNI", WhirlpoolCompressAvx2Gfni},
    {WhirlpoolPath::Avx2, "AVX2", WhirlpoolCompressAvx2},
    {WhirlpoolPath::Tables, "64-bit tables", WhirlpoolCompressTables},
};

// A value missing from kPaths falls back to the last entry, the table path.
const PathEntry& EntryOf(WhirlpoolPath path) {
    for (const PathEntry& entry : kPaths)
        if (entry.path == path)
            return entry;
    return kPaths[std::size(kPaths) - 1];
}

// Chosen on first use rather than by a static initialiser, so a digest taken
// while other files are still being initialised has its path too.
std::atomic<int> selectedPath{-1};

// -1 means not chosen yet, and the first caller stores the fastest path. Relaxed ordering is
// enough because no other data is published with the int.
WhirlpoolPath SelectedPath() {
    int path = selectedPath.load(std::memory_order_relaxed);
    if (path < 0) {
        path = static_cast<int>(WhirlpoolFastestPath());
        selectedPath.store(path, std::memory_order_relaxed);
    }
    return static_cast<WhirlpoolPath>(path);
}

// Swaps before copying, so on a little-endian host the most significant byte lands first.
void StoreBigEndian(uint64_t v, uint8_t* p) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

void CompressBlocks(uint64_t* hash, const uint8_t* blocks, size_t count) {
    if (count > 0)
        EntryOf(SelectedPath()).compress(hash, blocks, count);
}

// Adds to the big-endian counter from its last byte. Last byte 0xF8 plus 16 gives 0x108: 0x08
// stays and a carry of 1 moves on. The loop stops once carry and value are both zero, and anything
// past 2^256 is dropped.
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
    // Zeroing restores the invariant that AppendBits' OR and Finalize's padding rely on.
    std::memset(state->buffer, 0, sizeof state->buffer);
    state->bufferBits = 0;
    state->bufferPosition = 0;
}

// Appends the high `count` bits (1 to 8) of `bits` at the buffer's current bit.
void AppendBits(WhirlpoolState* state, uint8_t bits, int count) {
    // count 3 masks with 0xFF00 >> 3 = 0x1FE0, which keeps 0xE0 in the byte.
    bits = static_cast<uint8_t>(bits & (0xFF00u >> count));
    const int used = state->bufferBits & 7;
    const int room = 8 - used;
    state->buffer[state->bufferBits >> 3] |= static_cast<uint8_t>(bits >> used);
    // With 5 bits used (room 3) and count 8, the top 3 bits finish this byte, a full block is
    // compressed, and the other 5 bits start the next byte as bits << 3.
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
    // Requires bufferBits to be a multiple of 8. Position 40 with 100 bytes: 24 bytes fill the
    // block, it is compressed, 1 more block is compressed straight from the source, and 12 bytes
    // stay buffered.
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
    // Fewer than 64 bytes remain, and the bytes after them are already zero.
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

// The length is counted first. A bit-aligned buffer takes the block fast path; otherwise each byte
// is shifted in through AppendBits. A bitCount of 13 adds one whole byte, then the high 5 bits of
// source[1].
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
    // bufferBits is below 512 here because full buffers are compressed at once. With 40 bytes
    // held, position 41 exceeds 32, so the length goes into an extra block. With 20 bytes, bytes
    // 21 to 31 are zeroed and the length fills bytes 32 to 63.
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

// Any value not listed is reported unavailable.
bool WhirlpoolPathAvailable(WhirlpoolPath path) {
    const CpuFeatures& cpu = HostCpuFeatures();
    switch (path) {
    case WhirlpoolPath::Tables: return true;
    case WhirlpoolPath::Avx2: return cpu.avx2;
    case WhirlpoolPath::Avx2Gfni: return cpu.avx2 && cpu.gfni;
    case WhirlpoolPath::Avx512: return cpu.avx512 && cpu.gfni;
    }
    return false;
}

// Relies on kPaths being ordered fastest first.
WhirlpoolPath WhirlpoolFastestPath() {
    for (const PathEntry& entry : kPaths)
        if (WhirlpoolPathAvailable(entry.path))
            return entry.path;
    return WhirlpoolPath::Tables;
}

const char* WhirlpoolPathName(WhirlpoolPath path) {
    return EntryOf(path).name;
}

bool WhirlpoolSelectPath(WhirlpoolPath path) {
    if (!WhirlpoolPathAvailable(path))
        return false;
    selectedPath.store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}

WhirlpoolPath WhirlpoolSelectedPath() {
    return SelectedPath();
}

}  // namespace kv
