#pragma once
#include <cstdint>
#include <span>
#include <string>

// Reads a client-protocol message without ever passing its end: a number the
// message is too short for reads as 0 and marks the reader short; a string
// without its NUL ends at the message end.
class MessageReader {
public:
    explicit MessageReader(std::span<const std::uint8_t> message) : message(message) {}

    std::uint8_t U8();
    std::uint16_t U16();
    std::uint32_t U32();
    std::uint64_t U64();
    float Float();
    std::string String();
    // n bytes, or what is left when fewer remain (and the reader is short).
    std::span<const std::uint8_t> Bytes(std::size_t n);

    std::size_t Remaining() const { return message.size() - position; }
    // True once a read wanted more than the message had.
    bool Short() const { return isShort; }

private:
    std::uint64_t Number(std::size_t width);

    std::span<const std::uint8_t> message;
    std::size_t position = 0;
    bool isShort = false;
};
