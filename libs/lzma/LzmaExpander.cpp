#include "libs/lzma/LzmaExpander.h"

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "libs/platform/HostResources.h"

namespace kv {

namespace {

// The first block of output; it doubles as the stream produces more.
constexpr size_t kFirstCapacity = 1 << 20;

// The decoder's probability tables come from the C heap (16-byte aligned on this
// platform); a failed allocation is reported by the SDK as its memory error.
void* LzmaAlloc(void*, size_t size) {
    return size == 0 ? nullptr : std::malloc(size);
}

void LzmaFree(void*, void* address) {
    std::free(address);
}

ISzAlloc lzmaAllocator = {LzmaAlloc, LzmaFree};

uint64_t ReadLittleEndian(const uint8_t* bytes, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

class Decoder {
public:
    Decoder() { LzmaDec_Construct(&state); }
    ~Decoder() { LzmaDec_FreeProbs(&state, &lzmaAllocator); }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    CLzmaDec state;
};

}  // namespace

bool ReadLzmaAloneHeader(const uint8_t* input, size_t size, LzmaAloneHeader& header) {
    if (input == nullptr || size < kLzmaAloneHeaderSize)
        return false;
    std::memcpy(header.properties, input, kLzmaPropertiesSize);
    header.unpackedSize = ReadLittleEndian(input + kLzmaPropertiesSize, 8);
    return true;
}

uint64_t LzmaLargestUnpackedSize() {
    const uint64_t memory = TotalPhysicalMemory();
    const uint64_t physical = memory > 0 ? memory : UINT64_MAX;
    return std::min<uint64_t>(physical, PTRDIFF_MAX);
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

bool LzmaExpander::Expand(const uint8_t* input, size_t inputSize, int& error) {
    Release();
    LzmaAloneHeader header;
    if (!ReadLzmaAloneHeader(input, inputSize, header)) {
        error = kLzmaDataError;
        return false;
    }
    Decoder decoder;
    error = LzmaDec_AllocateProbs(&decoder.state, header.properties, kLzmaPropertiesSize, &lzmaAllocator);
    if (error != SZ_OK)
        return false;
    if (header.unpackedSize == kLzmaSizeNotStated)
        return false;  // error stays 0: such streams are not supported
    if (header.unpackedSize > LzmaLargestUnpackedSize()) {
        error = kLzmaMemoryError;
        return false;
    }
    statedSize = header.unpackedSize;
    const size_t stated = static_cast<size_t>(header.unpackedSize);
    if (stated == 0)
        return true;
    if (!Grow(std::min(stated, kFirstCapacity))) {
        error = kLzmaMemoryError;
        return false;
    }

    LzmaDec_Init(&decoder.state);
    const uint8_t* stream = input + kLzmaAloneHeaderSize;
    size_t streamLeft = inputSize - kLzmaAloneHeaderSize;
    while (true) {
        if (decoder.state.dicPos == capacity) {
            if (capacity == stated)
                break;
            if (!Grow(capacity > stated / 2 ? stated : capacity * 2)) {
                error = kLzmaMemoryError;
                return false;
            }
        }
        // The output is the window: it never wraps, so moving it between calls
        // is safe.
        decoder.state.dic = storage.get();
        decoder.state.dicBufSize = capacity;
        const size_t before = decoder.state.dicPos;
        SizeT consumed = streamLeft;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        const SRes result = LzmaDec_DecodeToDic(&decoder.state, capacity, stream, &consumed, LZMA_FINISH_ANY, &status);
        stream += consumed;
        streamLeft -= consumed;
        size = decoder.state.dicPos;
        if (result != SZ_OK) {
            error = result;
            return false;
        }
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || (consumed == 0 && decoder.state.dicPos == before))
            break;
    }
    error = kLzmaOk;
    return true;
}

}  // namespace kv
