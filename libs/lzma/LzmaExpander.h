#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace kv {

// The LZMA SDK decoder behind a header of ours: the SDK's Types.h clashes with
// X11 headers, so no SDK header is included here.

// The SDK's result numbers; callers report them as sub-codes.
inline constexpr int kLzmaOk = 0;
inline constexpr int kLzmaDataError = 1;
inline constexpr int kLzmaMemoryError = 2;
inline constexpr int kLzmaUnsupported = 4;
inline constexpr int kLzmaInputEnded = 6;
inline constexpr int kLzmaFailure = 11;

// The LZMA-alone header: properties byte (lc, lp, pb), dictionary size (32-bit
// little-endian), unpacked size (64-bit little-endian, all ones when not stated).
constexpr size_t kLzmaPropertiesSize = 5;
constexpr size_t kLzmaAloneHeaderSize = 13;
constexpr uint64_t kLzmaSizeNotStated = UINT64_MAX;

struct LzmaAloneHeader {
    uint8_t properties[kLzmaPropertiesSize];
    uint64_t unpackedSize;
};

// False when fewer than 13 bytes are given.
bool ReadLzmaAloneHeader(const uint8_t* input, size_t size, LzmaAloneHeader& header);

// The largest unpacked size this machine can hold: its physical memory.
uint64_t LzmaLargestUnpackedSize();

// Expands LZMA-alone data and holds the result.
//
// The header's sizes come from outside, so neither drives an allocation: the
// output itself is the decoder's window (the dictionary size is never allocated),
// and it grows with what the stream really produces, up to the stated size. A
// stated size beyond the machine's memory is refused at once.
class LzmaExpander {
public:
    // On failure error is the sub-code: kLzmaDataError for input shorter than the
    // header or a corrupt stream, 0 for a size that is not stated, kLzmaUnsupported
    // for bad properties, kLzmaMemoryError for a size the machine cannot hold.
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
    bool Grow(size_t wanted);

    std::unique_ptr<uint8_t, FreeStorage> storage;
    size_t capacity = 0;
    size_t size = 0;
    uint64_t statedSize = 0;
};

}  // namespace kv
