/*
 * Cuts whole frames out of the bytes a source delivers, keeping them in one buffer. Next needs the
 * 5-byte header first. It checks the type and the announced length, then has Fill gather the whole
 * payload. Fill first moves any unread bytes to the front, then grows the buffer if needed, then
 * calls the source until enough bytes have come. A frame's payload points into that buffer, so the
 * next call may move it.
 */
#include "libs/http/TransferFrameReader.h"

#include <algorithm>
#include <cstring>

namespace kv {

namespace {

// Bytes asked of the source at a time.
constexpr size_t kReadSize = 256 * 1024;

// The pointer's value is never read; it only carries the list of payload types for the fold.
template <class... Payloads>
bool IsTypeOf(uint8_t type, const std::tuple<Payloads...>*) {
    return ((type == static_cast<uint8_t>(Payloads::kType)) || ...);
}

}  // namespace

bool IsFrameType(uint8_t type) {
    return IsTypeOf(type, static_cast<const TransferFrames*>(nullptr));
}

bool TransferFrameReader::Fill(size_t wanted) {
    if (end - begin >= wanted)
        return true;
    if (begin > 0) {  // the consumed front goes, so the buffer never grows past a frame
        std::memmove(bytes.data(), bytes.data() + begin, end - begin);
        end -= begin;
        begin = 0;
    }
    // A 1 MiB frame grows the buffer to 1 MiB plus 5 bytes, and a smaller one leaves it at 256
    // KiB.
    if (bytes.size() < std::max(wanted, kReadSize))
        bytes.resize(std::max(wanted, kReadSize));
    // The source may deliver less than asked for, so Fill keeps calling until the count is met. A
    // count of 0 or below means the end or an error.
    while (end < wanted) {
        const int64_t count = source(bytes.data() + end, bytes.size() - end);
        if (count <= 0)
            return false;
        end += static_cast<size_t>(count);
    }
    return true;
}

bool TransferFrameReader::Next(TransferFrame& frame) {
    if (!Fill(kFrameHeaderSize))
        return false;
    const uint8_t* header = bytes.data() + begin;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length = (length << 8) | header[1 + i];
    // The length is checked before Fill, so an oversized announced length never grows the buffer.
    if (!IsFrameType(header[0]) || length > kMaxFramePayload)
        return false;
    const auto type = static_cast<FrameType>(header[0]);
    if (!Fill(kFrameHeaderSize + length))
        return false;
    frame.type = type;
    frame.payload = {reinterpret_cast<const char*>(bytes.data() + begin + kFrameHeaderSize), length};
    begin += kFrameHeaderSize + length;
    return true;
}

}  // namespace kv
