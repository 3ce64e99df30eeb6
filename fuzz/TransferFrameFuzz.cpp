// What the transfer program sends the launcher (and the settings it is sent),
// read frame by frame as the request reads them.
#include "libs/http/TransferFrame.h"
#include "libs/http/TransferFrameReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>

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
        // Each frame as every payload of the list would read it (all but its
        // own type refuse it at once).
        std::apply([&frame](auto... payloads) { (ReadFrame(frame, payloads), ...); }, TransferFrames{});
    }
    return 0;
}
