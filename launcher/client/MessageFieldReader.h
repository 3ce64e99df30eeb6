#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "libs/heap/PoolAllocator.h"
#include "libs/text/ByteBuffer.h"

namespace kv {

// Reads the fields of a received client message. What the message is too
// short for reads as 0, a text without its NUL ends at the message end, and
// the reader is then marked short.
class MessageFieldReader {
public:
    explicit MessageFieldReader(ByteBuffer& message) : message(message) {}
    uint8_t U8() { return Number<uint8_t>(&ByteBuffer::ReadU8); }
    uint16_t U16() { return Number<uint16_t>(&ByteBuffer::ReadU16); }
    uint64_t U64() { return Number<uint64_t>(&ByteBuffer::ReadU64); }
    float Float() { return Number<float>(&ByteBuffer::ReadFloat); }
    // Texts land in pooled buffers: they are short and live only while the
    // message is handled.
    PoolString String();
    std::vector<uint8_t> Bytes(size_t n);
    bool Short() const { return isShort; }

    static std::string Text(const PoolString& text) { return {text.data(), text.size()}; }

private:
    template <typename T>
    T Number(bool (ByteBuffer::*read)(T&)) {
        T value{};
        if (!(message.*read)(value))
            ToEnd();
        return value;
    }
    void ToEnd();

    ByteBuffer& message;
    bool isShort = false;
};

}  // namespace kv
