#include "libs/lzma/LzmaExpander.h"

#include <lzma/LzmaDec.h>

#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The decoder's probability tables come from the C heap (16-byte aligned on this
// platform); a failed allocation is reported by the SDK as its memory error.
void* LzmaAlloc(void*, size_t size)
{
    return size == 0 ? nullptr : std::malloc(size);
}

void LzmaFree(void*, void* address)
{
    std::free(address);
}

ISzAlloc lzmaAllocator = {LzmaAlloc, LzmaFree};

uint64_t ReadLittleEndian(const uint8_t* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

bool ReadLzmaAloneHeader(const uint8_t* input, size_t size, LzmaAloneHeader& header)
{
    if (input == nullptr || size < kLzmaAloneHeaderSize)
        return false;
    std::memcpy(header.properties, input, kLzmaPropertiesSize);
    header.unpackedSize = ReadLittleEndian(input + kLzmaPropertiesSize, 8);
    return true;
}

int CheckLzmaProperties(const uint8_t* properties)
{
    CLzmaProps decoded;
    return LzmaProps_Decode(&decoded, properties, kLzmaPropertiesSize) == SZ_OK ? kLzmaOk : kLzmaUnsupported;
}

int LzmaExpand(const uint8_t* properties, const uint8_t* stream, size_t streamSize, uint8_t* output,
               size_t outputSize, size_t& produced)
{
    produced = 0;
    SizeT outLength = outputSize;
    SizeT inLength = streamSize;
    ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
    const SRes result = LzmaDecode(output, &outLength, stream, &inLength, properties, kLzmaPropertiesSize,
                                   LZMA_FINISH_ANY, &status, &lzmaAllocator);
    produced = outLength;
    // Running out of input only means fewer bytes than stated; the digest check
    // that follows catches it.
    if (result == SZ_ERROR_INPUT_EOF)
        return kLzmaOk;
    return result;
}

uint64_t LzmaLargestUnpackedSize()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    const uint64_t physical = pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize)
                                                        : UINT64_MAX;
    return std::min<uint64_t>(physical, PTRDIFF_MAX);
}

bool ExpandLzmaAlone(const uint8_t* input, size_t size, const std::function<uint8_t*(size_t)>& makeOutput,
                     size_t& produced, int& error)
{
    produced = 0;
    LzmaAloneHeader header;
    if (!ReadLzmaAloneHeader(input, size, header)) {
        error = kLzmaDataError;
        return false;
    }
    error = CheckLzmaProperties(header.properties);
    if (error != kLzmaOk)
        return false;
    if (header.unpackedSize == kLzmaSizeNotStated) {
        error = 0;
        return false;
    }
    // The stated size comes from the server: refuse what cannot fit instead of
    // dying on the allocation.
    if (header.unpackedSize > LzmaLargestUnpackedSize()) {
        error = kLzmaMemoryError;
        return false;
    }
    const size_t outputSize = static_cast<size_t>(header.unpackedSize);
    uint8_t* output = makeOutput(outputSize);
    if (output == nullptr && outputSize != 0) {
        error = kLzmaMemoryError;
        return false;
    }
    uint8_t none = 0;
    error = LzmaExpand(header.properties, input + kLzmaAloneHeaderSize, size - kLzmaAloneHeaderSize,
                       output != nullptr ? output : &none,
                       outputSize, produced);
    return error == kLzmaOk;
}
