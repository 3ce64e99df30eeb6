/*
 * Storage and cursor operations of ByteBuffer. Every block comes from TakeBlock aligned and
 * zero-filled, and goes back through Release; moves and ShrinkTo hand storage over by Swap. Each
 * writer and reader checks Remaining first, and the fixed-width numbers go through WriteBigEndian
 * and ReadBigEndian, so a call either does its whole job and moves the position or does nothing.
 */
#include "libs/text/ByteBuffer.h"

#include <bit>
#include <cstring>
#include <new>
#include <utility>

namespace kv {

namespace {
// Storage comes from the allocation context (the replaced operator new) with
// the 16-byte alignment every block of the program has.
constexpr std::align_val_t kStorageAlignment{16};

uint8_t* TakeBlock(uint64_t n, bool mayFail) {
    // With mayFail the nothrow form returns null, which TryReserve reports; otherwise a failed
    // allocation throws std::bad_alloc.
    void* block = mayFail ? ::operator new(n, kStorageAlignment, std::nothrow) : ::operator new(n, kStorageAlignment);
    if (block)
        std::memset(block, 0, n);
    return static_cast<uint8_t*>(block);
}
}  // namespace

ByteBuffer::~ByteBuffer() {
    Release();
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept {
    // This object starts with null storage, size 0 and position 0, so after the swap other is left
    // in that state.
    Swap(other);
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        // Zeroing the position before the swap is what leaves other at position 0; this object's
        // old storage is freed, not passed to other.
        position = 0;
        Swap(other);
    }
    return *this;
}

void ByteBuffer::Swap(ByteBuffer& other) noexcept {
    std::swap(size, other.size);
    std::swap(data, other.data);
    std::swap(position, other.position);
}

void ByteBuffer::Release() {
    // A size of 0 never goes with a block, because Reserve and TryReserve return before allocating
    // when n is 0.
    if (data && size)
        ::operator delete(data, kStorageAlignment);
    size = 0;
    data = nullptr;
}

void ByteBuffer::Reserve(uint64_t n) {
    Release();
    if (n == 0)
        return;
    data = TakeBlock(n, false);
    size = n;
}

bool ByteBuffer::TryReserve(uint64_t n) {
    Release();
    if (n == 0)
        return true;
    data = TakeBlock(n, true);
    if (!data)
        return false;
    size = n;
    return true;
}

void ByteBuffer::ShrinkTo(uint64_t n) {
    // An n at or above the size keeps everything, so this never grows the buffer.
    if (n >= size)
        return;
    // Size 8, position 6, ShrinkTo(4) copies 4 bytes and sets position 4; the old block is freed
    // when smaller goes out of scope after the swap.
    ByteBuffer smaller;
    smaller.Reserve(n);
    if (n)
        std::memcpy(smaller.data, data, n);
    smaller.position = position < n ? position : n;
    Swap(smaller);
}

uint64_t ByteBuffer::Append(const void* bytes, uint64_t n) {
    uint64_t count = n < Remaining() ? n : Remaining();
    if (count) {
        std::memcpy(data + position, bytes, count);
        position += count;
    }
    return count;
}

bool ByteBuffer::WriteBigEndian(uint64_t value, unsigned width) {
    if (Remaining() < width)
        return false;
    for (unsigned i = 0; i < width; ++i)
        data[position + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
    position += width;
    return true;
}

bool ByteBuffer::ReadBigEndian(uint64_t& value, unsigned width) {
    if (Remaining() < width)
        return false;
    uint64_t result = 0;
    for (unsigned i = 0; i < width; ++i)
        result = (result << 8) | data[position + i];
    position += width;
    value = result;
    return true;
}

bool ByteBuffer::WriteU8(uint8_t value) {
    return WriteBigEndian(value, 1);
}
bool ByteBuffer::WriteU16(uint16_t value) {
    return WriteBigEndian(value, 2);
}
bool ByteBuffer::WriteU32(uint32_t value) {
    return WriteBigEndian(value, 4);
}
bool ByteBuffer::WriteU64(uint64_t value) {
    return WriteBigEndian(value, 8);
}
bool ByteBuffer::WriteFloat(float value) {
    return WriteU32(std::bit_cast<uint32_t>(value));
}

bool ByteBuffer::WriteString(std::string_view text) {
    // The room check counts the NUL too, so the text is never written without it.
    if (Remaining() < text.size() + 1)
        return false;
    Append(text.data(), text.size());
    return WriteU8(0);
}

template <typename T>
bool ByteBuffer::ReadNumber(T& value) {
    uint64_t v;
    if (!ReadBigEndian(v, sizeof(T)))
        return false;
    value = static_cast<T>(v);
    return true;
}

bool ByteBuffer::ReadU8(uint8_t& value) {
    return ReadNumber(value);
}
bool ByteBuffer::ReadU16(uint16_t& value) {
    return ReadNumber(value);
}
bool ByteBuffer::ReadU32(uint32_t& value) {
    return ReadNumber(value);
}

bool ByteBuffer::ReadU64(uint64_t& value) {
    return ReadBigEndian(value, 8);
}

bool ByteBuffer::ReadFloat(float& value) {
    uint32_t bits;
    if (!ReadU32(bits))
        return false;
    value = std::bit_cast<float>(bits);
    return true;
}

bool ByteBuffer::ReadString(std::string& text) {
    uint64_t left = Remaining();
    if (left == 0)
        return false;
    const uint8_t* start = data + position;
    // A NUL right at the position gives "" and moves the position by 1.
    const void* nul = std::memchr(start, 0, left);
    if (!nul)
        return false;
    uint64_t length = static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - start);
    text.assign(reinterpret_cast<const char*>(start), length);
    position += length + 1;
    return true;
}

bool ByteBuffer::ReadBytes(void* bytes, uint64_t n) {
    if (Remaining() < n)
        return false;
    if (n)
        std::memcpy(bytes, data + position, n);
    position += n;
    return true;
}

}  // namespace kv
