// What the transfer program sends the launcher (and the settings it is sent),
// read frame by frame as the request reads them.
#include "libs/http/TransferFrame.h"
#include "libs/http/TransferFrameReader.h"
#include "libs/http/TransferResults.h"
#include "libs/http/TransferSettings.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

using namespace kv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte sets how much each read delivers, as a socket may.
    const size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    size_t offset = size > 0 ? 1 : 0;
    TransferFrameReader reader([&](void* buffer, size_t room) -> int64_t {
        const size_t count = std::min({piece, room, size - offset});
        std::memcpy(buffer, data + offset, count);
        offset += count;
        return static_cast<int64_t>(count);
    });
    TransferFrame frame;
    while (reader.Next(frame)) {
        uint64_t received = 0, expected = 0;
        int32_t code = 0;
        std::string type;
        TransferSettings settings;
        TransferResults results;
        switch (frame.type) {
        case FrameType::Progress:
            DecodeProgress(frame.payload, received, expected);
            break;
        case FrameType::BeginBody:
            DecodeBeginBody(frame.payload, code, type);
            break;
        case FrameType::Settings:
            settings.Decode(frame.payload);
            break;
        case FrameType::Results:
            results.Decode(frame.payload);
            break;
        default:
            break;
        }
    }
    return 0;
}
