// LZMA-alone bodies come from the download server and arrive in pieces of any
// size: any bytes, however split, must expand or be refused, never crash, read
// outside the input or produce more than the header states; expanded in place,
// never write outside the room the output space gave nor fail for memory,
// whatever dictionary the header states; with a window of the decoder's own,
// always give its room in the window budget back.
#include "libs/lzma/LzmaStreamDecoder.h"

#include <algorithm>
#include <vector>

using namespace kv;

namespace {

// The output in memory for sizes a fuzzer run can hold (the decoder keeps its
// own window above that), given a step at a time.
class BoundedSpace : public LzmaOutputSpace {
public:
    explicit BoundedSpace(uint64_t step) : step(step) {}

    uint8_t* Open(uint64_t size) override {
        if (size > kLargest)
            return nullptr;
        bytes.assign(size, 0);
        return bytes.data();
    }
    uint64_t Extend(uint64_t position) override {
        given = std::min<uint64_t>(position + step, bytes.size());
        return given;
    }

    static constexpr uint64_t kLargest = 16u << 20;
    const uint64_t step;
    std::vector<uint8_t> bytes;
    uint64_t given = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses how the rest is split, as a network would, and
    // whether the output goes in place (its top bit).
    const size_t piece = 1 + data[0] % 64;
    const bool inPlace = (data[0] & 0x80) != 0;
    BoundedSpace space(1 + (data[0] % 7) * 4096);
    uint64_t produced = 0;
    // Windows of up to 64 MiB, as the strongest common presets ask for.
    static LzmaWindowBudget budget(64u << 20);
    const LzmaStreamDecoder* watched = nullptr;
    LzmaStreamDecoder decoder(
        [&](const uint8_t* run, size_t count) {
            if (watched->InPlace() && (run < space.bytes.data() || run + count > space.bytes.data() + space.given))
                __builtin_trap();
            produced += count;
            return true;
        },
        inPlace ? &space : nullptr, budget);
    watched = &decoder;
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
    if (decoder.InPlace() && decoder.Error() == kLzmaMemoryError)
        __builtin_trap();
    if (budget.Held() != 0)
        __builtin_trap();
    return 0;
}
