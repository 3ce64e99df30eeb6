#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

// The LZMA SDK decoder behind a header of ours: the SDK's Types.h clashes with
// X11 headers, so no SDK header is included here.

// The SDK's result numbers; callers report them as sub-codes.
enum LzmaResult : int {
    kLzmaOk = 0,
    kLzmaDataError = 1,
    kLzmaMemoryError = 2,
    kLzmaUnsupported = 4,
    kLzmaInputEnded = 6,
    kLzmaFailure = 11,
};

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

// kLzmaOk, or kLzmaUnsupported for properties the decoder cannot take.
int CheckLzmaProperties(const uint8_t* properties);

// Expands an LZMA stream into output, at most outputSize bytes, and sets produced.
// The output itself is the decoder's window, so the stated dictionary size never
// drives an allocation. A stream that ends early (truncated, or an end mark before
// outputSize) is not an error here: produced is then below outputSize. Errors:
// kLzmaDataError, kLzmaUnsupported, kLzmaMemoryError, kLzmaFailure.
int LzmaExpand(const uint8_t* properties, const uint8_t* stream, size_t streamSize, uint8_t* output,
               size_t outputSize, size_t& produced);

// The largest unpacked size this machine can hold: its physical memory.
uint64_t LzmaLargestUnpackedSize();

// Expands a whole LZMA-alone buffer. makeOutput is asked once for storage of the
// stated size (nullptr when it cannot give it). On success produced is the number
// of bytes written, which is below the stated size when the stream ends early.
// On failure error holds the sub-code: kLzmaDataError for input shorter than the
// header or a corrupt stream, 0 for a size that is not stated, kLzmaUnsupported
// for bad properties, kLzmaMemoryError for a size the machine cannot hold.
bool ExpandLzmaAlone(const uint8_t* input, size_t size, const std::function<uint8_t*(size_t)>& makeOutput,
                     size_t& produced, int& error);
