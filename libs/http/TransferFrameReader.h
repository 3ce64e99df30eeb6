#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "libs/http/TransferFrame.h"

namespace kv {

// Cuts whole frames out of the bytes a source delivers.
class TransferFrameReader {
public:
    // Delivers some bytes: their count, 0 at the end, -1 on an error.
    using Source = std::function<int64_t(void* buffer, size_t size)>;
    explicit TransferFrameReader(Source source) : source(std::move(source)) {}

    // The next whole frame, its payload valid until the next call; false at
    // the end of the bytes, on an error, on an unknown type or a payload over
    // kMaxFramePayload.
    bool Next(TransferFrame& frame);

private:
    bool Fill(size_t wanted);

    Source source;
    std::vector<uint8_t> bytes;
    size_t begin = 0;  // first byte not yet handed out
    size_t end = 0;    // one past the last byte received
};

}  // namespace kv
