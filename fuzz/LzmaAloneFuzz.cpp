// LZMA-alone bodies come from the download server: any bytes must expand or be
// refused, never crash or read outside the input.
#include "launcher/clientfiles/DecodeLzmaAlone.h"

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LzmaExpander output;
    int error = 0;
    const bool ok = DecodeLzmaAlone(data, size, output, error);
    if (ok && output.Size() > output.StatedSize())
        __builtin_trap();
    if (!ok && output.Size() > 0 && error == 0)
        __builtin_trap();
    return 0;
}
