// LZMA-alone bodies come from the download server and arrive in pieces of any
// size: any bytes, however split, must expand or be refused, never crash, read
// outside the input or produce more than the header states.
#include "libs/lzma/LzmaStreamDecoder.h"

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses how the rest is split, as a network would.
    const size_t piece = 1 + data[0] % 64;
    uint64_t produced = 0;
    LzmaStreamDecoder decoder([&produced](const uint8_t*, size_t count) {
        produced += count;
        return true;
    });
    bool ok = true;
    for (size_t at = 1; ok && at < size; at += piece)
        ok = decoder.Feed(data + at, size - at < piece ? size - at : piece);
    ok = decoder.Finish() && ok;
    if (produced != decoder.Produced())
        __builtin_trap();
    if (decoder.HeaderRead() && produced > decoder.StatedSize())
        __builtin_trap();
    if (!ok && decoder.Produced() > 0 && decoder.Error() == 0 && !decoder.OutputRefused())
        __builtin_trap();
    return 0;
}
