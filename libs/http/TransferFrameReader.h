#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <tuple>
#include <vector>

#include "libs/http/TransferFrame.h"
#include "libs/http/TransferResults.h"
#include "libs/http/TransferSettings.h"

namespace kv {

// Every frame either side sends, by its payload: the one list of frames.
using TransferFrames =
    std::tuple<TransferSettings, AnswerFrame, ProgressFrame, BeginBodyFrame, DataFrame, FollowFrame, TransferResults>;

// Whether the byte is the type of one of TransferFrames.
bool IsFrameType(uint8_t type);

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
