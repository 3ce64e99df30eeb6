// The frames between a request and the transfer program: what one side
// writes the other reads back whole, however the bytes arrive, and anything
// malformed is refused rather than trusted.
#include "libs/http/TransferFrame.h"
#include "libs/http/TransferFrameReader.h"
#include "libs/http/TransferResults.h"
#include "libs/http/TransferSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace kv {

namespace {

// A reader over bytes, handing out at most piece bytes per read.
class BytesSource {
public:
    // Takes its own copy of the bytes, so a source keeps working after the caller's string is
    // gone; piece caps each read, and offset counts the bytes already handed out.
    BytesSource(std::string bytes, size_t piece) : bytes(std::move(bytes)), piece(piece) {}
    // Copies the smallest of piece, room and the bytes left into the buffer, and returns 0 once
    // every byte has been handed out, which is how a cut frame meets the end of the input.
    int64_t operator()(void* buffer, size_t room) {
        // For example, with 10 bytes, offset at 8, piece 3 and room 4096, count is 2 and the next
        // call returns 0.
        const size_t count = std::min({piece, room, bytes.size() - offset});
        std::memcpy(buffer, bytes.data() + offset, count);
        offset += count;
        return static_cast<int64_t>(count);
    }

private:
    std::string bytes;
    size_t piece;
    size_t offset = 0;
};

// Collects every frame the reader yields, stopping at the first false from Next, and copies each
// payload into a string of its own.
std::vector<std::pair<FrameType, std::string>> ReadAll(const std::string& bytes, size_t piece) {
    TransferFrameReader reader(BytesSource(bytes, piece));
    std::vector<std::pair<FrameType, std::string>> frames;
    TransferFrame frame;
    while (reader.Next(frame))
        frames.emplace_back(frame.type, std::string(frame.payload));
    return frames;
}

// The values cover edge cases: a password with an embedded NUL, a total timeout of zero, a body
// limit of 2^40 that needs more than 32 bits, and flags that mix true and false.
TransferSettings SomeSettings() {
    TransferSettings settings;
    settings.url = "https://127.0.0.1:4443/k=5/l=0/game_config.ws?binaryType=2";
    settings.body = "a=1&b=2";
    settings.proxyUser = "user";
    // The length is given explicitly because a C string would stop at the NUL and keep only "pa".
    settings.proxyPassword = std::string("pa\0ss", 5);
    settings.userAgent = "Kelvane";
    settings.headerLines = {"X-One: 1", "X-Two: 2"};
    settings.caFile = "/tmp/ca.pem";
    settings.stallTimeout = 7;
    settings.totalTimeout = 0;
    settings.lowSpeedTime = 30;
    settings.maxBodyBytes = 1ull << 40;
    settings.followRedirects = false;
    settings.asksBeforeFollowing = true;
    settings.requestFileTime = true;
    settings.headOnly = false;
    settings.hasSink = true;
    return settings;
}

// The payload the frame of a record carries.
template <class Payload>
std::string PayloadOf(const Payload& payload) {
    std::string frame;
    AppendFrame(payload, frame);
    // AppendFrame writes a header and then the payload, so dropping the first kFrameHeaderSize
    // bytes leaves only the payload.
    return frame.substr(kFrameHeaderSize);
}

template <class Payload>
bool ReadPayload(const std::string& payload, Payload& read) {
    // The payload is wrapped in a frame of the record's own kType, so only the payload decoding is
    // under test, never a type mismatch.
    return ReadFrame(TransferFrame{Payload::kType, payload}, read);
}

// fileTime -1 checks a negative value, both byte counts exceed 2^32 (4294967296), and headerBytes
// carries a NUL; timedOut and bodyTooLarge are left at their defaults.
TransferResults SomeResults() {
    TransferResults results;
    results.done = true;
    results.resultCode = 0;
    results.responseCode = 302;
    results.fileTime = -1;
    results.redirectRefused = true;
    results.socketErrno = 111;
    results.bytesReceived = 5000000000ull;
    results.bytesExpected = 5000000001ull;
    results.contentType = "text/plain; charset=ISO-8859-1";
    results.redirectUrl = "http://elsewhere/";
    results.headerBytes = std::string("HTTP/1.1 302 Found\r\nX: \0\r\n\r\n", 28);
    results.hops = {"https://a/", "https://b/"};
    return results;
}

}  // namespace

TEST(TransferFrame, FramesArriveWholeHoweverTheBytesAreCut) {
    std::string bytes;
    const std::string large(300000, 'x');  // larger than one read
    AppendFrame(ProgressFrame{.received = 10, .expected = 20}, bytes);
    AppendFrame(DataFrame{.bytes = large}, bytes);
    AppendFrame(AnswerFrame{.yes = true}, bytes);
    AppendFrame(FollowFrame{}, bytes);
    // Pieces of 1 and 3 bytes cut headers and payloads apart; 4096 splits only the large body, and
    // the whole size delivers everything at once.
    for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}, bytes.size()}) {
        const auto frames = ReadAll(bytes, piece);
        ASSERT_EQ(frames.size(), 4u) << piece;
        EXPECT_EQ(frames[0].first, FrameType::Progress);
        ProgressFrame progress;
        EXPECT_TRUE(ReadPayload(frames[0].second, progress));
        EXPECT_EQ(progress.received, 10u);
        EXPECT_EQ(progress.expected, 20u);
        EXPECT_EQ(frames[1].first, FrameType::Data);
        EXPECT_EQ(frames[1].second, large) << "body bytes travel as they are";
        AnswerFrame answer;
        EXPECT_TRUE(ReadPayload(frames[2].second, answer));
        EXPECT_TRUE(answer.yes);
        EXPECT_EQ(frames[3].first, FrameType::Follow);
        // The url starts as "x", so an empty result shows the read overwrote the field instead of
        // leaving it untouched.
        FollowFrame follow{.url = "x"};
        EXPECT_TRUE(ReadPayload(frames[3].second, follow));
        EXPECT_EQ(follow.url, "");
    }
}

// Each bad tail follows one good frame; the reader must yield that frame and then stop, never a
// second frame built from the broken bytes.
TEST(TransferFrame, BrokenStreamsEndTheReading) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string good;
    AppendFrame(DataFrame{.bytes = "abc"}, good);
    const Case cases[] = {
        {"unknown type", std::string("Z\0\0\0\0", 5)},
        {"length past the limit", std::string("D\0\x40\0\x01", 5)},
        {"header cut short", good.substr(0, 3)},
        {"payload cut short", good.substr(0, good.size() - 1)},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(ReadAll(good + c.bytes, 7).size() == 1) << c.what << ": only the good frame before it";
}

TEST(TransferFrame, SettingsAndResultsComeBackAsSent) {
    const TransferSettings sent = SomeSettings();
    TransferSettings read;
    ASSERT_TRUE(ReadPayload(PayloadOf(sent), read));
    EXPECT_EQ(read.url, sent.url);
    EXPECT_EQ(read.body, sent.body);
    EXPECT_EQ(read.proxyUser, sent.proxyUser);
    EXPECT_EQ(read.proxyPassword, sent.proxyPassword);
    EXPECT_EQ(read.userAgent, sent.userAgent);
    EXPECT_EQ(read.headerLines, sent.headerLines);
    EXPECT_EQ(read.caFile, sent.caFile);
    EXPECT_EQ(read.stallTimeout, 7u);
    EXPECT_EQ(read.totalTimeout, 0u);
    EXPECT_EQ(read.lowSpeedTime, 30u);
    EXPECT_EQ(read.maxBodyBytes, 1ull << 40);
    EXPECT_FALSE(read.followRedirects);
    EXPECT_TRUE(read.asksBeforeFollowing);
    EXPECT_TRUE(read.requestFileTime);
    EXPECT_FALSE(read.headOnly);
    EXPECT_TRUE(read.hasSink);

    const TransferResults reported = SomeResults();
    TransferResults results;
    ASSERT_TRUE(ReadPayload(PayloadOf(reported), results));
    EXPECT_TRUE(results.done);
    EXPECT_EQ(results.responseCode, 302);
    EXPECT_EQ(results.fileTime, -1);
    EXPECT_TRUE(results.redirectRefused);
    EXPECT_EQ(results.socketErrno, 111);
    // SomeResults never sets these two flags, so they must read back as their default of false.
    EXPECT_FALSE(results.timedOut);
    EXPECT_FALSE(results.bodyTooLarge);
    EXPECT_EQ(results.bytesReceived, 5000000000ull);
    EXPECT_EQ(results.bytesExpected, 5000000001ull);
    EXPECT_EQ(results.contentType, reported.contentType);
    EXPECT_EQ(results.redirectUrl, reported.redirectUrl);
    EXPECT_EQ(results.headerBytes, reported.headerBytes);
    EXPECT_EQ(results.hops, reported.hops);
}

TEST(TransferFrame, MalformedRecordsAreRefused) {
    const std::string settings = PayloadOf(SomeSettings());
    const std::string results = PayloadOf(SomeResults());
    TransferResults tooManyHops = SomeResults();
    // Sixty-five hops is one more than this count check accepts, while the two hops in SomeResults
    // pass.
    tooManyHops.hops.assign(65, "http://a/");
    struct Case {
        const char* what;
        std::string payload;
    };
    for (const Case& c : {Case{"cut short", settings.substr(0, settings.size() - 1)},
                          Case{"trailing bytes", settings + "x"}, Case{"empty", ""}}) {
        TransferSettings read;
        EXPECT_FALSE(ReadPayload(c.payload, read)) << "settings " << c.what;
    }
    for (const Case& c :
         {Case{"cut short", results.substr(0, results.size() - 1)}, Case{"trailing bytes", results + "x"},
          Case{"more hops than any transfer has", PayloadOf(tooManyHops)}}) {
        TransferResults read;
        EXPECT_FALSE(ReadPayload(c.payload, read)) << "results " << c.what;
    }
    BeginBodyFrame begin;
    EXPECT_FALSE(ReadPayload(std::string("\0\0\0\xc8\0\0\0\x09text", 12), begin)) << "text longer than the payload";
    AnswerFrame answer;
    // A flag byte of 2 is refused rather than taken as true.
    EXPECT_FALSE(ReadPayload(std::string(1, '\2'), answer)) << "a yes or no that is neither";
    // A Progress payload given the Answer type is refused, so ReadFrame checks the frame's type as
    // well as its bytes.
    EXPECT_FALSE(ReadFrame(TransferFrame{FrameType::Answer, PayloadOf(ProgressFrame{})}, answer))
        << "a frame of another type";
}

}  // namespace kv
