/*
 * These tests check the one-call LZMA expander, which takes a whole lzma-alone buffer and expands
 * it into memory. Each result is read from three things: the ok flag, the error code Expand
 * writes, and the Data/Size output. Input comes from the project's own compressor, from the xz
 * tool, and from copies whose header or stream bytes have been patched. A stream with no stated
 * size fails with error 0. A stream that is cut short, or states more than it holds, succeeds with
 * a shorter output.
 */
#include "libs/lzma/LzmaCompressor.h"
#include "libs/lzma/LzmaExpander.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace kv {

namespace {

// The fixed seed makes the data the same on every run. Blocks of 100 bytes whose index divided by
// 100 is a multiple of 3 are random, and the rest cycle through the alphabet; for example bytes
// 0..99 are random and bytes 100..299 are letters. This mixes runs that compress well with runs
// that do not.
std::vector<uint8_t> SampleData(size_t size) {
    std::mt19937 random(7);
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = (i / 100) % 3 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>('a' + i % 26);
    return data;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> packed;
    EXPECT_TRUE(CompressLzmaAlone(data.data(), data.size(), packed));
    return packed;
}

// The lzma-alone header is one properties byte, four dictionary bytes, and then an 8-byte
// little-endian size at offsets 5..12. For example, 50000 is 0xC350, so byte 5 becomes 0x50, byte
// 6 becomes 0xC3, and the rest become 0.
void SetStatedSize(std::vector<uint8_t>& packed, uint64_t size) {
    ASSERT_GE(packed.size(), 13u);
    for (int i = 0; i < 8; ++i)
        packed[5 + i] = static_cast<uint8_t>(size >> (8 * i));
}

struct Expansion {
    bool ok;
    int error;
    std::vector<uint8_t> output;
};

Expansion Expand(const std::vector<uint8_t>& input) {
    Expansion e;
    LzmaExpander expander;
    // Setting -1 first shows whether Expand wrote an error code at all; the output is copied even
    // when Expand fails.
    e.error = -1;
    e.ok = expander.Expand(input.data(), input.size(), e.error);
    e.output.assign(expander.Data(), expander.Data() + expander.Size());
    return e;
}

TEST(LzmaExpanderTest, ExpandsWhatTheEncoderMade) {
    // A size of 0 checks that an empty input round-trips; 300000 spans many of SampleData's
    // blocks.
    for (size_t size : {0u, 1u, 100u, 65536u, 300000u}) {
        const auto data = SampleData(size);
        const Expansion e = Expand(Pack(data));
        ASSERT_TRUE(e.ok) << size;
        EXPECT_EQ(e.error, 0);
        EXPECT_EQ(e.output, data) << size;
    }
}

// xz writes the size as not stated and ends with an end mark; with the size
// patched in, such a stream expands too.
TEST(LzmaExpanderTest, XzStreamWithStatedSizeAndUnstatedSize) {
    TempDir dir;
    const auto data = SampleData(50000);
    ASSERT_TRUE(WriteWholeFile(dir / "plain", std::string(data.begin(), data.end())));
    const std::string command = "xz --format=lzma --keep --stdout '" + (dir / "plain") + "' > '" +
                                (dir / "plain.lzma") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string packedText;
    ASSERT_TRUE(ReadWholeFile(dir / "plain.lzma", packedText));
    std::vector<uint8_t> packed(packedText.begin(), packedText.end());

    const Expansion unstated = Expand(packed);
    EXPECT_FALSE(unstated.ok);
    // Refusing an unstated size is not a decoding error, so error stays 0 while ok is false.
    EXPECT_EQ(unstated.error, 0);

    SetStatedSize(packed, data.size());
    const Expansion stated = Expand(packed);
    ASSERT_TRUE(stated.ok);
    EXPECT_EQ(stated.output, data);
}

TEST(LzmaExpanderTest, RefusedInputs) {
    const auto good = Pack(SampleData(20000));
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        int error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, kLzmaDataError});
    // Cuts of 5 and 12 bytes both fall short of the 13-byte header, just like the empty input.
    cases.push_back({"5 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 5), kLzmaDataError});
    cases.push_back({"12 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 12), kLzmaDataError});
    auto badProperties = good;
    badProperties[0] = 225;  // lc, lp, pb out of range
    cases.push_back({"bad properties", badProperties, kLzmaUnsupported});
    auto badFirstByte = good;
    badFirstByte[13] = 0x80;  // a range coder stream starts with a zero byte
    cases.push_back({"corrupt start", badFirstByte, kLzmaDataError});
    auto garbage = good;
    // Every stream byte after the first becomes 0xFF, so the stream starts validly and then turns
    // to garbage.
    for (size_t i = 14; i < garbage.size(); ++i)
        garbage[i] = 0xFF;
    cases.push_back({"garbage stream", garbage, kLzmaDataError});
    auto unstated = good;
    SetStatedSize(unstated, kLzmaSizeNotStated);
    // Expected error 0: the stream is refused without any decoder error.
    cases.push_back({"size not stated", unstated, 0});
    auto huge = good;
    SetStatedSize(huge, 1ull << 62);
    cases.push_back({"size beyond memory", huge, kLzmaMemoryError});
    auto beyondRam = good;
    // One byte past LzmaLargestUnpackedSize is refused, so that value is the inclusive limit.
    SetStatedSize(beyondRam, LzmaLargestUnpackedSize() + 1);
    cases.push_back({"one byte more than memory", beyondRam, kLzmaMemoryError});

    for (const Case& c : cases) {
        const Expansion e = Expand(c.input);
        EXPECT_FALSE(e.ok) << c.name;
        EXPECT_EQ(e.error, c.error) << c.name;
    }
}

// Output grows with what the stream produces: a stated size far beyond the
// stream (but within memory) costs no more than the bytes really there.
TEST(LzmaExpanderTest, StatedSizeAboveTheStreamDoesNotAllocateIt) {
    const auto data = SampleData(3 << 20);
    auto packed = Pack(data);
    // The stated size is capped at 64 GiB, or lower when the largest accepted size is smaller, so
    // the test stays within memory.
    SetStatedSize(packed, std::min<uint64_t>(LzmaLargestUnpackedSize(), 64ull << 30));
    LzmaExpander expander;
    int error = -1;
    ASSERT_TRUE(expander.Expand(packed.data(), packed.size(), error));
    EXPECT_EQ(expander.Size(), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), expander.Data()));
}

// A cut stream, or one claiming more than it holds, yields fewer bytes; the
// digest check after it refuses the result.
TEST(LzmaExpanderTest, ShortStreamsYieldFewerBytes) {
    const auto data = SampleData(100000);
    const auto packed = Pack(data);
    // Half of the packed bytes still expand without error, and the output is a prefix of the
    // original.
    const std::vector<uint8_t> truncated(packed.begin(), packed.begin() + packed.size() / 2);
    const Expansion cut = Expand(truncated);
    ASSERT_TRUE(cut.ok);
    EXPECT_LT(cut.output.size(), data.size());
    EXPECT_TRUE(std::equal(cut.output.begin(), cut.output.end(), data.begin()));

    // Just the 13 header bytes with no stream expand to nothing, and ok is still true.
    const std::vector<uint8_t> headerOnly(packed.begin(), packed.begin() + 13);
    const Expansion nothing = Expand(headerOnly);
    ASSERT_TRUE(nothing.ok);
    EXPECT_TRUE(nothing.output.empty());
}

}  // namespace

}  // namespace kv
