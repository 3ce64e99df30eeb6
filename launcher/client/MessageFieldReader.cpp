/*
 * Reads strings and byte runs from a received message; when the message runs out, it moves to the
 * message's end and marks the reader short.
 */
#include "launcher/client/MessageFieldReader.h"

#include <cstring>

namespace kv {

PoolString MessageFieldReader::String() {
    const uint64_t left = message.Remaining();
    const char* start = reinterpret_cast<const char*>(message.Data()) + (left ? message.Position() : 0);
    const void* nul = left ? std::memchr(start, 0, left) : nullptr;
    if (!nul) {
        PoolString text(start, left);
        ToEnd();
        return text;
    }
    PoolString text(start, static_cast<const char*>(nul));
    // Skips the text and its NUL: for the bytes a, b, NUL, c the position moves 3 and only c is
    // left.
    message.SetPosition(message.Position() + text.size() + 1);
    return text;
}

std::vector<uint8_t> MessageFieldReader::Bytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    if (!message.ReadBytes(bytes.data(), n)) {
        bytes.clear();
        ToEnd();
    }
    return bytes;
}

void MessageFieldReader::ToEnd() {
    isShort = true;
    message.SetPosition(message.Size());
}

}  // namespace kv
