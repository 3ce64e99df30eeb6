#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Writes a client-protocol message: integers big-endian, floats as the
// big-endian bytes of their IEEE form, strings as UTF-8 with one NUL.
class MessageWriter {
public:
    void U8(std::uint8_t value) { bytes.push_back(value); }
    void U16(std::uint16_t value);
    void U32(std::uint32_t value);
    void U64(std::uint64_t value);
    void Float(float value);
    // The text up to its first NUL, then one NUL.
    void String(const std::string& text);
    void Bytes(std::span<const std::uint8_t> data) { bytes.insert(bytes.end(), data.begin(), data.end()); }

    const std::vector<std::uint8_t>& Data() const { return bytes; }
    std::size_t Size() const { return bytes.size(); }
    void Reserve(std::size_t n) { bytes.reserve(n); }

private:
    std::vector<std::uint8_t> bytes;
};
