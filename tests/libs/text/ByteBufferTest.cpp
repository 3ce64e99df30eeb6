/*
 * Tests ByteBuffer, a fixed-size byte store with a single position that writers and readers both
 * advance. Reserve replaces the storage with zeros but keeps the position. A write or read that
 * would run past the end fails and changes neither the data nor the position. Numbers are stored
 * big-endian and strings are NUL-terminated. The storage is 16-byte aligned, a move hands it over,
 * and ShrinkTo and TryReserve resize it.
 */
#include "libs/text/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kv {

TEST(ByteBufferTest, AppendCopiesOnlyWhatFitsPastThePosition) {
    ByteBuffer buffer;
    buffer.Reserve(5);
    buffer.SetPosition(2);
    // With 5 bytes and the position at 2, only 3 of the 6 bytes fit, and the returned count says
    // how many were copied.
    EXPECT_EQ(buffer.Append("abcdef", 6), 3u);
    EXPECT_EQ(buffer.Position(), 5u);
    EXPECT_EQ(buffer.View(), std::string_view("\0\0abc", 5));
    // At the end, Append copies nothing and returns 0 rather than failing.
    EXPECT_EQ(buffer.Append("x", 1), 0u);
}

TEST(ByteBufferTest, AppendAndWritesWithThePositionPastTheEndTouchNothing) {
    ByteBuffer buffer;
    buffer.Reserve(4);
    // A position past the end is allowed, and failing writes leave it as it is.
    buffer.SetPosition(100);
    EXPECT_EQ(buffer.Append("abcd", 4), 0u);
    EXPECT_FALSE(buffer.WriteU32(1));
    // Even an empty string needs one byte for its NUL, so the write fails here.
    EXPECT_FALSE(buffer.WriteString(""));
    EXPECT_EQ(buffer.Position(), 100u);
    EXPECT_EQ(buffer.View(), std::string_view("\0\0\0\0", 4));
}

TEST(ByteBufferTest, ReserveDropsTheOldContentAndKeepsThePosition) {
    ByteBuffer buffer;
    buffer.Reserve(3);
    buffer.Append("abc", 3);
    // The new storage is zeroed and the three bytes written before are gone. Position 3 is kept,
    // even though it now points into a fresh buffer.
    buffer.Reserve(4);
    EXPECT_EQ(buffer.Size(), 4u);
    EXPECT_EQ(buffer.Position(), 3u);
    EXPECT_EQ(buffer.View(), std::string_view("\0\0\0\0", 4));
}

TEST(ByteBufferTest, ReleaseOfAnEmptyBufferKeepsThePosition) {
    ByteBuffer buffer;
    buffer.SetPosition(7);
    // Release frees the storage but does not reset the position.
    buffer.Release();
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Position(), 7u);
}

TEST(ByteBufferTest, StorageIsSixteenByteAligned) {
    ByteBuffer buffer;
    buffer.Reserve(1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.Data()) % 16, 0u);
}

TEST(ByteBufferTest, NumbersAndStringsRoundTripBigEndian) {
    ByteBuffer buffer;
    // The last 6 bytes hold "hello" and its NUL.
    buffer.Reserve(1 + 2 + 4 + 8 + 4 + 6);
    ASSERT_TRUE(buffer.WriteU8(0xAB));
    ASSERT_TRUE(buffer.WriteU16(0x1234));
    ASSERT_TRUE(buffer.WriteU32(0x89ABCDEF));
    ASSERT_TRUE(buffer.WriteU64(0x0102030405060708ull));
    ASSERT_TRUE(buffer.WriteFloat(1.5f));
    ASSERT_TRUE(buffer.WriteString("hello"));
    EXPECT_EQ(buffer.Remaining(), 0u);
    // Numbers are stored most significant byte first: 0x1234 becomes 12 34.
    EXPECT_EQ(buffer.View().substr(0, 7), std::string_view("\xAB\x12\x34\x89\xAB\xCD\xEF", 7));

    buffer.SetPosition(0);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    float f = 0;
    std::string s;
    ASSERT_TRUE(buffer.ReadU8(u8));
    ASSERT_TRUE(buffer.ReadU16(u16));
    ASSERT_TRUE(buffer.ReadU32(u32));
    ASSERT_TRUE(buffer.ReadU64(u64));
    ASSERT_TRUE(buffer.ReadFloat(f));
    ASSERT_TRUE(buffer.ReadString(s));
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0x89ABCDEFu);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(s, "hello");
}

TEST(ByteBufferTest, ReadersFailCleanlyAtTheEndOfTheData) {
    ByteBuffer buffer;
    buffer.Reserve(3);
    // Three bytes with the position at 1 leave two, too few for a four- or eight-byte read.
    buffer.Append("ab\0", 3);
    buffer.SetPosition(1);
    uint32_t u32 = 42;
    uint64_t u64 = 42;
    EXPECT_FALSE(buffer.ReadU32(u32));
    EXPECT_FALSE(buffer.ReadU64(u64));
    // A failed read leaves both its output and the position untouched.
    EXPECT_EQ(u32, 42u);
    EXPECT_EQ(u64, 42u);
    EXPECT_EQ(buffer.Position(), 1u);

    buffer.SetPosition(1000);
    uint8_t u8 = 9;
    std::string s = "kept";
    char bytes[1];
    EXPECT_FALSE(buffer.ReadU8(u8));
    // ReadString also fails here rather than returning part of a string.
    EXPECT_FALSE(buffer.ReadString(s));
    EXPECT_FALSE(buffer.ReadBytes(bytes, 1));
    EXPECT_EQ(u8, 9);
    EXPECT_EQ(s, "kept");
}

TEST(ByteBufferTest, ReadStringWithoutATerminatingNulFails) {
    ByteBuffer buffer;
    buffer.Reserve(3);
    buffer.Append("abc", 3);
    buffer.SetPosition(0);
    std::string s;
    // With no NUL before the end there is no string to return, and the position stays where it
    // was.
    EXPECT_FALSE(buffer.ReadString(s));
    EXPECT_EQ(buffer.Position(), 0u);
}

TEST(ByteBufferTest, EmptyStringsAreReadBackAsEmpty) {
    ByteBuffer buffer;
    buffer.Reserve(2);
    // Each empty string takes only its NUL, so two of them fill exactly two bytes.
    ASSERT_TRUE(buffer.WriteString(""));
    ASSERT_TRUE(buffer.WriteString(""));
    buffer.SetPosition(0);
    std::string s = "x";
    ASSERT_TRUE(buffer.ReadString(s));
    EXPECT_EQ(s, "");
    // One read moves the position just past the first NUL.
    EXPECT_EQ(buffer.Position(), 1u);
}

TEST(ByteBufferTest, MovingExchangesTheStorage) {
    ByteBuffer source;
    source.Reserve(2);
    source.Append("xy", 2);
    const uint8_t* storage = source.Data();
    // The moved-from buffer is left empty, with null data and size 0.
    ByteBuffer target(std::move(source));
    EXPECT_EQ(target.Data(), storage);
    EXPECT_EQ(target.Position(), 2u);
    EXPECT_EQ(source.Data(), nullptr);
    EXPECT_EQ(source.Size(), 0u);

    ByteBuffer other;
    other.Reserve(8);
    // The target's own 8 bytes are replaced by the source's storage, which brings its size of 2
    // with it.
    other = std::move(target);
    EXPECT_EQ(other.Data(), storage);
    EXPECT_EQ(other.Size(), 2u);
}

TEST(ByteBufferTest, ShrinkToKeepsTheLeadingBytes) {
    ByteBuffer buffer;
    buffer.Reserve(4);
    buffer.Append("abcd", 4);
    // The position is cut back to the new size, from 4 to 2.
    buffer.ShrinkTo(2);
    EXPECT_EQ(buffer.Size(), 2u);
    EXPECT_EQ(buffer.Position(), 2u);
    EXPECT_EQ(buffer.View(), "ab");
    // Shrinking to zero frees the storage.
    buffer.ShrinkTo(0);
    EXPECT_EQ(buffer.Data(), nullptr);
}

TEST(ByteBufferTest, TryReserveRefusesAnImpossibleSize) {
    ByteBuffer buffer;
    buffer.Reserve(4);
    // A failed TryReserve still drops the old storage and leaves the buffer empty.
    EXPECT_FALSE(buffer.TryReserve(1ull << 62));
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(buffer.Data(), nullptr);
}

}  // namespace kv
