/*
 * Expands LZMA-alone data held whole in memory through LzmaStreamDecoder. Each expanded run is
 * appended to one malloc'd block, which Append grows by realloc. Growth starts at the smaller of 1
 * MiB and the stated size and doubles from there, capped at the stated size.
 */
#include "libs/lzma/LzmaExpander.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

// The first block of output; it doubles as the stream produces more.
constexpr size_t kFirstCapacity = 1 << 20;

}  // namespace

uint64_t LzmaLargestUnpackedSize() {
    return kLzmaLargestUnpackedSize;
}

void LzmaExpander::FreeStorage::operator()(uint8_t* block) const {
    std::free(block);
}

void LzmaExpander::Release() {
    storage.reset();
    capacity = 0;
    size = 0;
    statedSize = 0;
}

bool LzmaExpander::Grow(size_t wanted) {
    void* larger = std::realloc(storage.get(), wanted);
    if (larger == nullptr)
        return false;
    (void)storage.release();
    storage.reset(static_cast<uint8_t*>(larger));
    capacity = wanted;
    return true;
}

bool LzmaExpander::Append(const uint8_t* data, size_t count) {
    if (count > capacity - size) {
        // Doubling up to the stated size, which bounds the growth.
        const size_t stated = static_cast<size_t>(statedSize);
        // Example: with a stated size of 3 MiB, the first run sizes the block to 1 MiB. A run that
        // overflows it doubles the block to 2 MiB, and the next overflow jumps to 3 MiB, because 2
        // MiB is more than half the stated size.
        size_t wanted = std::max(capacity, std::min(stated, kFirstCapacity));
        while (wanted - size < count)
            wanted = wanted > stated / 2 ? stated : wanted * 2;
        if (!Grow(wanted))
            return false;
    }
    std::memcpy(storage.get() + size, data, count);
    size += count;
    return true;
}

bool LzmaExpander::Expand(const uint8_t* input, size_t inputSize, int& error) {
    // Drops any earlier result, so each Expand starts from an empty block.
    Release();
    bool outOfMemory = false;
    const LzmaStreamDecoder* source = nullptr;
    LzmaStreamDecoder decoder([this, &outOfMemory, &source](const uint8_t* data, size_t count) {
        statedSize = source->StatedSize();  // read before the first run; it bounds the growth
        outOfMemory = !Append(data, count);
        return !outOfMemory;
    });
    // source is set after construction because the callback needs the very decoder it is handed
    // to.
    source = &decoder;
    decoder.Feed(input, inputSize);
    const bool ok = decoder.Finish();
    // The stated size is kept only when a whole header was read; otherwise it is 0.
    statedSize = decoder.HeaderRead() ? decoder.StatedSize() : 0;
    // A failed allocation in Append replaces the decoder's own error with kLzmaMemoryError.
    error = outOfMemory ? kLzmaMemoryError : decoder.Error();
    return ok;
}

}  // namespace kv
