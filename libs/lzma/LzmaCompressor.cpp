/*
 * Builds LZMA-alone data with the SDK encoder. The encoder writes the 5 property bytes at the
 * front and the packed stream after the 13-byte header. The 8-byte unpacked size is filled in
 * between them afterwards.
 */
#include "libs/lzma/LzmaCompressor.h"

#include <lzma/LzmaEnc.h>

#include <cstdlib>

namespace kv {

namespace {

void* Alloc(void*, size_t size) {
    return size == 0 ? nullptr : std::malloc(size);
}

void Free(void*, void* address) {
    std::free(address);
}

ISzAlloc allocator = {Alloc, Free};

}  // namespace

bool CompressLzmaAlone(const uint8_t* data, size_t size, std::vector<uint8_t>& packed) {
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = 1 << 20;
    constexpr size_t kHeader = 13;
    // LZMA can grow incompressible data a little; leave generous room.
    packed.assign(kHeader + size + size / 2 + 4096, 0);
    SizeT packedSize = packed.size() - kHeader;
    SizeT propsSize = 5;
    const uint8_t dummy = 0;
    // An empty input still hands the encoder a real pointer, one to a dummy byte.
    const SRes result = LzmaEncode(packed.data() + kHeader, &packedSize, size ? data : &dummy, size, &props,
                                   packed.data(), &propsSize, 0, nullptr, &allocator, &allocator);
    if (result != SZ_OK || propsSize != 5) {
        packed.clear();
        return false;
    }
    // Writes the unpacked size little-endian into bytes 5 to 12, right after the properties.
    for (int i = 0; i < 8; ++i)
        packed[5 + i] = static_cast<uint8_t>(static_cast<uint64_t>(size) >> (8 * i));
    packed.resize(kHeader + packedSize);
    return true;
}

}  // namespace kv
