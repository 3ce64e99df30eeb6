// LZMA-alone bodies come from the download server: any bytes must expand or be
// refused, never crash or read outside the input.
#include "launcher/DecodeLzmaAlone.h"
#include "libs/text/ByteBuffer.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteBuffer input;
    input.Reserve(size);
    if (size)
        std::memcpy(input.Data(), data, size);
    LzmaExpander output;
    int error = 0;
    const bool ok = DecodeLzmaAlone(input, output, error);
    if (ok && output.Size() > output.StatedSize())
        __builtin_trap();
    if (!ok && output.Size() > 0 && error == 0)
        __builtin_trap();
    return 0;
}
