/*
 * Appends big-endian fields by splitting each width into two halves of the next smaller one, down
 * to single bytes.
 */
#include "launcher/MessageWriter.h"

#include <bit>
#include <cstring>

void MessageWriter::U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value >> 8));
    U8(static_cast<std::uint8_t>(value));
}

void MessageWriter::U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value >> 16));
    U16(static_cast<std::uint16_t>(value));
}

void MessageWriter::U64(std::uint64_t value) {
    U32(static_cast<std::uint32_t>(value >> 32));
    U32(static_cast<std::uint32_t>(value));
}

void MessageWriter::Float(float value) { U32(std::bit_cast<std::uint32_t>(value)); }

void MessageWriter::String(const std::string& text) {
    // strlen on c_str() finds the first embedded NUL, which bounds the copy.
    const std::size_t length = std::strlen(text.c_str());
    bytes.insert(bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    U8(0);
}
