#include "libs/lzma/LzmaCompressor.h"
#include "libs/lzma/LzmaStreamDecoder.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace kv {

namespace {

std::vector<uint8_t> SampleData(size_t size) {
    std::mt19937 random(11);
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = (i / 64) % 4 == 0 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>('A' + (i * 7) % 23);
    return data;
}

std::vector<uint8_t> Pack(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> packed;
    EXPECT_TRUE(CompressLzmaAlone(data.data(), data.size(), packed));
    return packed;
}

void SetLittleEndian(std::vector<uint8_t>& packed, size_t offset, int bytes, uint64_t value) {
    ASSERT_GE(packed.size(), offset + static_cast<size_t>(bytes));
    for (int i = 0; i < bytes; ++i)
        packed[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

struct Outcome {
    bool ok = false;
    int error = -1;
    std::vector<uint8_t> output;
    size_t mostMemoryHeld = 0;
};

// Feeds the input in pieces of the given size, as a transfer hands it over.
Outcome Stream(const std::vector<uint8_t>& input, size_t piece) {
    Outcome outcome;
    const LzmaStreamDecoder* watched = nullptr;
    LzmaStreamDecoder decoder([&](const uint8_t* data, size_t size) {
        outcome.output.insert(outcome.output.end(), data, data + size);
        outcome.mostMemoryHeld = std::max(outcome.mostMemoryHeld, watched->MemoryHeld());
        return true;
    });
    watched = &decoder;
    bool ok = true;
    for (size_t at = 0; ok && at < input.size(); at += piece)
        ok = decoder.Feed(input.data() + at, std::min(piece, input.size() - at));
    outcome.ok = decoder.Finish() && ok;
    outcome.error = decoder.Error();
    EXPECT_EQ(decoder.MemoryHeld(), 0u);  // nothing is held once the stream has ended
    return outcome;
}

TEST(LzmaStreamDecoderTest, AnySplitOfTheInputGivesTheSameOutput) {
    const auto data = SampleData(3 << 20);
    const auto packed = Pack(data);
    for (size_t piece : {size_t{1}, size_t{5}, size_t{13}, size_t{14}, size_t{16384}, packed.size()}) {
        SCOPED_TRACE(piece);
        const Outcome outcome = Stream(packed, piece);
        ASSERT_TRUE(outcome.ok);
        EXPECT_EQ(outcome.error, kLzmaOk);
        EXPECT_TRUE(outcome.output == data);
        // The window is the header's dictionary (1 MiB here), not the file.
        EXPECT_LE(outcome.mostMemoryHeld, (1u << 20) + (64u << 10));
    }
}

// A small file needs no window beyond its own size, whatever the header's
// dictionary; the window still works when it wraps many times over.
TEST(LzmaStreamDecoderTest, WindowIsTheSmallerOfDictionaryAndFile) {
    const auto small = SampleData(10000);
    const Outcome smallOutcome = Stream(Pack(small), 4096);
    ASSERT_TRUE(smallOutcome.ok);
    EXPECT_TRUE(smallOutcome.output == small);
    EXPECT_LE(smallOutcome.mostMemoryHeld, 10000u + (64u << 10));
}

TEST(LzmaStreamDecoderTest, RefusedHeaders) {
    const auto good = Pack(SampleData(20000));
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        int error;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, kLzmaDataError});
    cases.push_back({"5 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 5), kLzmaDataError});
    cases.push_back({"12 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 12), kLzmaDataError});
    auto badProperties = good;
    badProperties[0] = 225;
    cases.push_back({"bad properties", badProperties, kLzmaUnsupported});
    auto windowBeyondTheBudget = good;
    SetLittleEndian(windowBeyondTheBudget, 1, 4, UINT32_MAX);
    SetLittleEndian(windowBeyondTheBudget, 5, 8, LzmaWindowBudget::kProcessBytes + 1);
    cases.push_back({"window beyond the whole budget", windowBeyondTheBudget, kLzmaMemoryError});
    auto unstated = good;
    SetLittleEndian(unstated, 5, 8, kLzmaSizeNotStated);
    cases.push_back({"size not stated", unstated, kLzmaOk});
    auto beyond32Bits = good;
    SetLittleEndian(beyond32Bits, 5, 8, kLzmaLargestUnpackedSize + 1);
    cases.push_back({"size beyond 32 bits", beyond32Bits, kLzmaMemoryError});
    auto huge = good;
    SetLittleEndian(huge, 5, 8, 1ull << 62);
    cases.push_back({"size beyond memory", huge, kLzmaMemoryError});
    auto corrupt = good;
    corrupt[13] = 0x80;
    cases.push_back({"corrupt start", corrupt, kLzmaDataError});
    for (const Case& c : cases) {
        for (size_t piece : {size_t{1}, size_t{4096}}) {
            const Outcome outcome = Stream(c.input, piece);
            EXPECT_FALSE(outcome.ok) << c.name << " in pieces of " << piece;
            EXPECT_EQ(outcome.error, c.error) << c.name << " in pieces of " << piece;
            EXPECT_TRUE(outcome.output.empty()) << c.name;
        }
    }
}

TEST(LzmaStreamDecoderTest, ExpandsWhatTheEncoderMade) {
    for (size_t size : {0u, 1u, 100u, 65536u, 300000u}) {
        const auto data = SampleData(size);
        const Outcome outcome = Stream(Pack(data), 4096);
        ASSERT_TRUE(outcome.ok) << size;
        EXPECT_EQ(outcome.error, kLzmaOk);
        EXPECT_TRUE(outcome.output == data) << size;
    }
}

// xz writes the size as not stated and ends with an end mark; with the size
// patched in, such a stream expands too.
TEST(LzmaStreamDecoderTest, XzStreamWithStatedSizeAndUnstatedSize) {
    TempDir dir;
    const auto data = SampleData(50000);
    ASSERT_TRUE(WriteWholeFile(dir / "plain", std::string(data.begin(), data.end())));
    const std::string command = "xz --format=lzma --keep --stdout '" + (dir / "plain") + "' > '" +
                                (dir / "plain.lzma") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string packedText;
    ASSERT_TRUE(ReadWholeFile(dir / "plain.lzma", packedText));
    std::vector<uint8_t> packed(packedText.begin(), packedText.end());

    const Outcome unstated = Stream(packed, 4096);
    EXPECT_FALSE(unstated.ok);
    EXPECT_EQ(unstated.error, kLzmaOk);

    SetLittleEndian(packed, 5, 8, data.size());
    const Outcome stated = Stream(packed, 4096);
    ASSERT_TRUE(stated.ok);
    EXPECT_TRUE(stated.output == data);
}

TEST(LzmaStreamDecoderTest, GarbageStreamIsRefused) {
    auto garbage = Pack(SampleData(20000));
    for (size_t i = 14; i < garbage.size(); ++i)
        garbage[i] = 0xFF;
    const Outcome outcome = Stream(garbage, 4096);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.error, kLzmaDataError);
}

// A stated size far beyond the stream ends with the bytes really there.
TEST(LzmaStreamDecoderTest, StatedSizeAboveTheStreamGivesWhatTheStreamHolds) {
    const auto data = SampleData(3 << 20);
    auto packed = Pack(data);
    SetLittleEndian(packed, 5, 8, kLzmaLargestUnpackedSize);
    const Outcome outcome = Stream(packed, 65536);
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.output == data);
}

// A cut stream, or one claiming more than it holds, yields fewer bytes; the
// digest check after it refuses the result.
TEST(LzmaStreamDecoderTest, ShortStreamsYieldFewerBytes) {
    const auto data = SampleData(100000);
    const auto packed = Pack(data);
    const std::vector<uint8_t> truncated(packed.begin(), packed.begin() + packed.size() / 2);
    const Outcome cut = Stream(truncated, 4096);
    ASSERT_TRUE(cut.ok);
    EXPECT_LT(cut.output.size(), data.size());
    EXPECT_TRUE(std::equal(cut.output.begin(), cut.output.end(), data.begin()));

    const std::vector<uint8_t> headerOnly(packed.begin(), packed.begin() + 13);
    const Outcome nothing = Stream(headerOnly, 4096);
    ASSERT_TRUE(nothing.ok);
    EXPECT_TRUE(nothing.output.empty());
}

// The dictionary of the strongest common presets and the largest size are
// still accepted with a window of the decoder's own.
TEST(LzmaStreamDecoderTest, LargestDictionaryAndSizeAreAccepted) {
    const auto data = SampleData(50000);
    auto packed = Pack(data);
    SetLittleEndian(packed, 1, 4, 64u << 20);
    SetLittleEndian(packed, 5, 8, kLzmaLargestUnpackedSize);
    const Outcome outcome = Stream(packed, 1000);
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(outcome.output == data);
}

// Output stops at the stated size, bytes after the stream are ignored, and an
// output that refuses a run stops the decoding without a decoder error.
TEST(LzmaStreamDecoderTest, StatedSizeBoundsTheOutput) {
    const auto data = SampleData(100000);
    auto packed = Pack(data);
    SetLittleEndian(packed, 5, 8, 40000);
    packed.insert(packed.end(), 5000, 0xAB);
    const Outcome outcome = Stream(packed, 777);
    ASSERT_TRUE(outcome.ok);
    EXPECT_TRUE(std::equal(outcome.output.begin(), outcome.output.end(), data.begin()));
    EXPECT_EQ(outcome.output.size(), 40000u);

    size_t runs = 0;
    LzmaStreamDecoder refusing([&runs](const uint8_t*, size_t) { return ++runs < 2; });
    const auto whole = Pack(data);
    bool fed = true;
    for (size_t at = 0; fed && at < whole.size(); at += 1000)
        fed = refusing.Feed(whole.data() + at, std::min<size_t>(1000, whole.size() - at));
    EXPECT_FALSE(fed);
    EXPECT_FALSE(refusing.Finish());
    EXPECT_TRUE(refusing.OutputRefused());
    EXPECT_EQ(refusing.Error(), kLzmaOk);
    EXPECT_EQ(runs, 2u);
}

// The whole output in memory, handed to the decoder a step at a time; the
// expansion in place is pure logic over it.
class VectorSpace : public LzmaOutputSpace {
public:
    VectorSpace(bool declines, uint64_t step, uint64_t refuseFrom = UINT64_MAX)
        : declines(declines), step(step), refuseFrom(refuseFrom) {}

    uint8_t* Open(uint64_t size) override {
        ++opened;
        if (declines)
            return nullptr;
        bytes.assign(size, 0);
        return bytes.data();
    }
    uint64_t Extend(uint64_t position) override {
        extendedAt.push_back(position);
        if (position >= refuseFrom)
            return position;
        return std::min<uint64_t>(position + step, bytes.size());
    }

    const bool declines;
    const uint64_t step;
    const uint64_t refuseFrom;
    std::vector<uint8_t> bytes;
    int opened = 0;
    std::vector<uint64_t> extendedAt;
};

struct InPlaceOutcome {
    bool ok = false;
    bool inPlace = false;
    bool refused = false;
    int error = -1;
    uint64_t produced = 0;
    size_t mostMemoryHeld = 0;
    bool runsInsideTheSpace = true;
};

InPlaceOutcome StreamInPlace(const std::vector<uint8_t>& input, size_t piece, VectorSpace& space) {
    InPlaceOutcome outcome;
    const LzmaStreamDecoder* watched = nullptr;
    uint64_t next = 0;
    LzmaStreamDecoder decoder(
        [&](const uint8_t* data, size_t size) {
            // In place each run is where the output's bytes are.
            if (!space.declines && data != space.bytes.data() + next)
                outcome.runsInsideTheSpace = false;
            next += size;
            outcome.mostMemoryHeld = std::max(outcome.mostMemoryHeld, watched->MemoryHeld());
            return true;
        },
        &space);
    watched = &decoder;
    bool ok = true;
    for (size_t at = 0; ok && at < input.size(); at += piece)
        ok = decoder.Feed(input.data() + at, std::min(piece, input.size() - at));
    outcome.ok = decoder.Finish() && ok;
    outcome.inPlace = decoder.InPlace();
    outcome.refused = decoder.OutputRefused();
    outcome.error = decoder.Error();
    outcome.produced = decoder.Produced();
    return outcome;
}

// In place the output is the window: the decoder holds its tables alone, the
// space is asked for room a step at a time, and any split gives the same bytes.
TEST(LzmaStreamDecoderTest, InPlaceTheOutputIsTheWindow) {
    const auto data = SampleData(3 << 20);
    const auto packed = Pack(data);
    for (size_t piece : {size_t{1}, size_t{14}, size_t{65536}}) {
        SCOPED_TRACE(piece);
        VectorSpace space(false, 100000);
        const InPlaceOutcome outcome = StreamInPlace(packed, piece, space);
        ASSERT_TRUE(outcome.ok);
        EXPECT_TRUE(outcome.inPlace);
        EXPECT_TRUE(outcome.runsInsideTheSpace);
        EXPECT_TRUE(space.bytes == data);
        EXPECT_LE(outcome.mostMemoryHeld, 64u << 10);
        EXPECT_EQ(space.opened, 1);
        // Asked again only where the room ran out.
        ASSERT_EQ(space.extendedAt.size(), (data.size() + 99999) / 100000);
        for (size_t i = 0; i < space.extendedAt.size(); ++i)
            EXPECT_EQ(space.extendedAt[i], i * 100000);
    }
}

// A space that declines leaves the decoder its own window; one that refuses
// room stops it as a refusing output does; a file of no bytes never opens
// the space; a header the decoder refuses never reaches it.
TEST(LzmaStreamDecoderTest, OutputSpaceCases) {
    const auto data = SampleData(300000);
    const auto packed = Pack(data);
    auto unstated = packed;
    SetLittleEndian(unstated, 5, 8, kLzmaSizeNotStated);
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        bool declines;
        uint64_t refuseFrom;
        bool ok;
        bool inPlace;
        int error;
        uint64_t produced;
        int opened;
    };
    const Case cases[] = {
        {"declined", packed, true, UINT64_MAX, true, false, kLzmaOk, data.size(), 1},
        {"refused at once", packed, false, 0, false, true, kLzmaOk, 0, 1},
        {"refused later", packed, false, 150000, false, true, kLzmaOk, 150000, 1},
        {"no bytes", Pack({}), false, UINT64_MAX, true, false, kLzmaOk, 0, 0},
        {"size not stated", unstated, false, UINT64_MAX, false, false, kLzmaOk, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VectorSpace space(c.declines, 50000, c.refuseFrom);
        const InPlaceOutcome outcome = StreamInPlace(c.input, 4096, space);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.inPlace, c.inPlace);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.produced, c.produced);
        EXPECT_EQ(outcome.refused, !c.ok && c.inPlace);
        EXPECT_EQ(space.opened, c.opened);
    }
}

// In place every dictionary size the format can state is taken, the largest
// too: the decoder allocates no window whatever the header says.
TEST(LzmaStreamDecoderTest, InPlaceAnyDictionarySizeIsTaken) {
    const auto data = SampleData(3 << 20);
    for (const uint32_t dictionary : {128u << 20, UINT32_MAX}) {
        SCOPED_TRACE(dictionary);
        auto packed = Pack(data);
        SetLittleEndian(packed, 1, 4, dictionary);
        VectorSpace space(false, 1u << 20);
        const InPlaceOutcome outcome = StreamInPlace(packed, 65536, space);
        ASSERT_TRUE(outcome.ok);
        EXPECT_TRUE(outcome.inPlace);
        EXPECT_TRUE(space.bytes == data);
        EXPECT_LE(outcome.mostMemoryHeld, 64u << 10);
    }
}

// A decoder that keeps its window in the budget and appends what it expands
// to into.
LzmaStreamDecoder WindowedDecoder(std::vector<uint8_t>& into, LzmaWindowBudget& budget,
                                  LzmaWindowBudget::Claim room = {}) {
    return LzmaStreamDecoder(
        [&into](const uint8_t* run, size_t size) {
            into.insert(into.end(), run, run + size);
            return true;
        },
        nullptr, budget, std::move(room));
}

// Streams keeping windows of their own share one budget: a window larger than
// all of it is refused with the memory error. One that does not fit beside
// another's stops its stream without an error of its own and holds nothing,
// its claim waiting in line; once the other stream has ended the claim is
// granted, and a decoder of the same stream anew, handed it, expands it all.
TEST(LzmaStreamDecoderTest, WindowsShareOneBudget) {
    LzmaWindowBudget budget(1152u << 10);
    const auto data = SampleData(1280u << 10);
    auto tooLarge = Pack(data);
    SetLittleEndian(tooLarge, 1, 4, 4u << 20);  // a window of the whole file
    LzmaStreamDecoder refused([](const uint8_t*, size_t) { return true; }, nullptr, budget);
    EXPECT_FALSE(refused.Feed(tooLarge.data(), tooLarge.size()));
    EXPECT_EQ(refused.Error(), kLzmaMemoryError);
    EXPECT_FALSE(refused.WaitsForRoom());
    EXPECT_EQ(refused.Produced(), 0u);
    EXPECT_EQ(budget.Held(), 0u);

    auto packed = Pack(data);
    SetLittleEndian(packed, 1, 4, 1u << 20);  // each takes 1 MiB: two do not fit
    std::vector<uint8_t> first, second;
    LzmaStreamDecoder holder = WindowedDecoder(first, budget);
    const size_t half = packed.size() / 2;
    ASSERT_TRUE(holder.Feed(packed.data(), half));
    EXPECT_EQ(budget.Held(), 1u << 20);
    LzmaWindowBudget::Claim room;
    {
        LzmaStreamDecoder late = WindowedDecoder(second, budget);
        EXPECT_FALSE(late.Feed(packed.data(), packed.size()));
        EXPECT_TRUE(late.WaitsForRoom());
        EXPECT_EQ(late.Error(), kLzmaOk);
        EXPECT_EQ(late.Produced(), 0u);
        EXPECT_EQ(late.MemoryHeld(), 0u);
        EXPECT_FALSE(late.Finish());
        room = late.TakeRoom();
    }
    EXPECT_EQ(budget.Waiting(), 1u);
    EXPECT_FALSE(room.Granted());
    EXPECT_EQ(budget.Held(), 1u << 20);

    ASSERT_TRUE(holder.Feed(packed.data() + half, packed.size() - half));
    ASSERT_TRUE(holder.Finish());
    EXPECT_TRUE(first == data);
    ASSERT_TRUE(room.Granted());
    EXPECT_EQ(budget.Held(), 1u << 20);
    {
        LzmaStreamDecoder again = WindowedDecoder(second, budget, std::move(room));
        ASSERT_TRUE(again.Feed(packed.data(), half));
        EXPECT_EQ(budget.Held(), 1u << 20) << "the granted room was not the window's";
        ASSERT_TRUE(again.Feed(packed.data() + half, packed.size() - half));
        ASSERT_TRUE(again.Finish());
    }
    EXPECT_TRUE(second == data);
    EXPECT_EQ(budget.Held(), 0u);
}

// Room granted for another size (the stream changed between two transfers)
// goes back, and the window asks for its own; room that is never used goes
// back with the decoder.
TEST(LzmaStreamDecoderTest, GrantedRoomOfAnotherSizeGoesBack) {
    LzmaWindowBudget budget(4u << 20);
    const auto data = SampleData(1280u << 10);
    auto packed = Pack(data);
    SetLittleEndian(packed, 1, 4, 1u << 20);
    std::vector<uint8_t> expanded;
    {
        LzmaStreamDecoder decoder = WindowedDecoder(expanded, budget, budget.Ask(3u << 20));
        ASSERT_TRUE(decoder.Feed(packed.data(), packed.size() / 2));
        EXPECT_EQ(budget.Held(), 1u << 20);
        ASSERT_TRUE(decoder.Feed(packed.data() + packed.size() / 2, packed.size() - packed.size() / 2));
        ASSERT_TRUE(decoder.Finish());
    }
    EXPECT_TRUE(expanded == data);
    EXPECT_EQ(budget.Held(), 0u);
    {
        std::vector<uint8_t> none;
        LzmaStreamDecoder unused = WindowedDecoder(none, budget, budget.Ask(1u << 20));
        EXPECT_EQ(budget.Held(), 1u << 20);
    }
    EXPECT_EQ(budget.Held(), 0u);
}

// A stream that states more than it holds ends in place with what it holds.
TEST(LzmaStreamDecoderTest, InPlaceShortStreamYieldsWhatItHolds) {
    const auto data = SampleData(200000);
    auto packed = Pack(data);
    SetLittleEndian(packed, 5, 8, 1u << 20);
    VectorSpace space(false, 65536);
    const InPlaceOutcome outcome = StreamInPlace(packed, 4096, space);
    ASSERT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.produced, data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), space.bytes.begin()));
}

size_t ResidentBytes() {
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// A small body that states 4 GiB and really expands to 256 MiB costs the
// process no more than its window: memory does not follow the file's size.
TEST(LzmaStreamDecoderTest, ExpandingHundredsOfMebibytesHoldsOnlyTheWindow) {
    TempDir dir;
    const std::string packedPath = dir / "zeros.lzma";
    const std::string command = "head -c 268435456 /dev/zero | xz --format=lzma -1 > '" + packedPath + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string packedText;
    ASSERT_TRUE(ReadWholeFile(packedPath, packedText));
    std::vector<uint8_t> packed(packedText.begin(), packedText.end());
    ASSERT_LT(packed.size(), 1u << 20);
    SetLittleEndian(packed, 5, 8, kLzmaLargestUnpackedSize);

    const size_t before = ResidentBytes();
    size_t mostResident = before;
    uint64_t produced = 0;
    uint64_t runs = 0;
    LzmaStreamDecoder decoder([&](const uint8_t*, size_t size) {
        produced += size;
        if (++runs % 64 == 0)
            mostResident = std::max(mostResident, ResidentBytes());
        return true;
    });
    for (size_t at = 0; at < packed.size(); at += 16384)
        ASSERT_TRUE(decoder.Feed(packed.data() + at, std::min<size_t>(16384, packed.size() - at)));
    mostResident = std::max(mostResident, ResidentBytes());
    ASSERT_TRUE(decoder.Finish());
    EXPECT_EQ(produced, 256u << 20);
    EXPECT_LT(mostResident - before, 32u << 20);
}

}  // namespace

}  // namespace kv
