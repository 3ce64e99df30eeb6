/*
 * Reads big-endian fields from a message span by advancing one position; a read that runs out
 * moves the position to the end and sets the short flag, so later reads give 0, empty text or
 * empty spans.
 */
#include "launcher/MessageReader.h"

#include <bit>

std::uint64_t MessageReader::Number(std::size_t width) {
    if (Remaining() < width) {
        isShort = true;
        position = message.size();
        return 0;
    }
    std::uint64_t value = 0;
    // Most significant byte first: the bytes 0x01 0x02 read as a U16 give 0x0102.
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | message[position++];
    return value;
}

std::uint8_t MessageReader::U8() { return static_cast<std::uint8_t>(Number(1)); }
std::uint16_t MessageReader::U16() { return static_cast<std::uint16_t>(Number(2)); }
std::uint32_t MessageReader::U32() { return static_cast<std::uint32_t>(Number(4)); }
std::uint64_t MessageReader::U64() { return Number(8); }
float MessageReader::Float() { return std::bit_cast<float>(U32()); }

std::string MessageReader::String() {
    std::size_t end = position;
    while (end < message.size() && message[end] != 0) ++end;
    std::string text(message.begin() + static_cast<std::ptrdiff_t>(position),
                     message.begin() + static_cast<std::ptrdiff_t>(end));
    if (end == message.size()) isShort = true;
    // Steps past the NUL when there is one, so the next read starts after the string.
    position = end < message.size() ? end + 1 : end;
    return text;
}

std::span<const std::uint8_t> MessageReader::Bytes(std::size_t n) {
    if (Remaining() < n) {
        isShort = true;
        n = Remaining();
    }
    const auto part = message.subspan(position, n);
    position += n;
    return part;
}
