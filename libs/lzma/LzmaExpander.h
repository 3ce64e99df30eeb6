#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "libs/lzma/LzmaStreamDecoder.h"

namespace kv {

// The largest unpacked size a stream may state: the format's 32-bit sizes.
uint64_t LzmaLargestUnpackedSize();

// Expands LZMA-alone data held whole in memory and holds the result.
//
// The header's sizes come from outside, so neither drives an allocation: the
// output grows with what the stream really produces, up to the stated size.
// A stated size beyond the format's 32 bits is refused at once.
class LzmaExpander {
public:
    // On failure error is the sub-code: kLzmaDataError for input shorter than the
    // header or a corrupt stream, 0 for a size that is not stated, kLzmaUnsupported
    // for bad properties, kLzmaMemoryError for a size the format cannot state,
    // kLzmaDictionaryTooLarge for a dictionary above kLzmaLargestDictionary.
    // A stream that ends early (truncated, or an end mark before the stated size)
    // succeeds with fewer bytes than stated; the digest check after it refuses it.
    bool Expand(const uint8_t* input, size_t size, int& error);

    const uint8_t* Data() const { return storage.get(); }
    // Bytes produced.
    size_t Size() const { return size; }
    uint64_t StatedSize() const { return statedSize; }
    void Release();

private:
    struct FreeStorage {
        void operator()(uint8_t* block) const;
    };
    bool Append(const uint8_t* data, size_t count);
    bool Grow(size_t wanted);

    std::unique_ptr<uint8_t, FreeStorage> storage;
    size_t capacity = 0;
    size_t size = 0;
    uint64_t statedSize = 0;
};

}  // namespace kv
