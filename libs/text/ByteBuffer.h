#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// The program's one byte container: storage of `size` bytes and a position that
// is the write cursor while the buffer is filled (so the length of the content)
// and the read cursor while it is read. Numbers are written and read big-endian,
// strings as UTF-8 bytes ending in one NUL.
//
// Nothing here ever touches memory outside the storage: a writer that does not
// fit writes nothing and answers false, `Append` copies only what fits, and a
// reader that would pass the end answers false and leaves the position alone.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    // Storage moves by exchanging the fields; the source is left empty.
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    void Swap(ByteBuffer& other) noexcept;

    // Gives the storage back; size becomes 0. The position is not touched.
    void Release();
    // Replaces the storage by a zero-filled block of exactly n bytes (the old
    // content is dropped); the position does not change. Running out of memory
    // is fatal.
    void Reserve(uint64_t n);
    // As Reserve, but answers false (with no storage) when the memory cannot be
    // had, for sizes that come from outside.
    bool TryReserve(uint64_t n);
    // Keeps the first n bytes (n at most the size) in a block of exactly n bytes;
    // the position is clamped to n.
    void ShrinkTo(uint64_t n);

    // Copies min(n, room past the position) bytes and advances the position by
    // that count, which it returns.
    uint64_t Append(const void* bytes, uint64_t n);

    bool WriteU8(uint8_t value);
    bool WriteU16(uint16_t value);
    bool WriteU32(uint32_t value);
    bool WriteU64(uint64_t value);
    bool WriteFloat(float value);
    // The text's bytes and one NUL.
    bool WriteString(std::string_view text);

    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadU64(uint64_t& value);
    bool ReadFloat(float& value);
    // The bytes from the position to the next NUL; the position moves past the
    // NUL. Fails when there is no NUL before the end of the storage.
    bool ReadString(std::string& text);
    // Exactly n bytes, or nothing and false.
    bool ReadBytes(void* bytes, uint64_t n);

    uint64_t Size() const { return size; }
    uint8_t* Data() { return data; }
    const uint8_t* Data() const { return data; }
    uint64_t Position() const { return position; }
    void SetPosition(uint64_t value) { position = value; }
    // Bytes between the position and the end of the storage (0 past the end).
    uint64_t Remaining() const { return position < size ? size - position : 0; }
    // The whole storage as text.
    std::string_view View() const { return {reinterpret_cast<const char*>(data), size}; }

private:
    bool WriteBigEndian(uint64_t value, unsigned width);
    bool ReadBigEndian(uint64_t& value, unsigned width);
    template <typename T>
    bool ReadNumber(T& value);

    uint64_t size = 0;
    uint8_t* data = nullptr;
    uint64_t position = 0;
};

}  // namespace kv
