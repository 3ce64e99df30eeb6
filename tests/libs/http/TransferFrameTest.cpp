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
    BytesSource(std::string bytes, size_t piece) : bytes(std::move(bytes)), piece(piece) {}
    int64_t operator()(void* buffer, size_t room) {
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

std::vector<std::pair<FrameType, std::string>> ReadAll(const std::string& bytes, size_t piece) {
    TransferFrameReader reader(BytesSource(bytes, piece));
    std::vector<std::pair<FrameType, std::string>> frames;
    TransferFrame frame;
    while (reader.Next(frame))
        frames.emplace_back(frame.type, std::string(frame.payload));
    return frames;
}

TransferSettings SomeSettings() {
    TransferSettings settings;
    settings.url = "https://127.0.0.1:4443/k=5/l=0/game_config.ws?binaryType=2";
    settings.body = "a=1&b=2";
    settings.proxyUser = "user";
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

TransferResults SomeResults() {
    TransferResults results;
    results.done = true;
    results.resultCode = 0;
    results.responseCode = 302;
    results.fileTime = -1;
    results.redirectRefused = true;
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
    AppendFrame(FrameType::Progress, EncodeProgress(10, 20), bytes);
    AppendFrame(FrameType::Data, std::string(300000, 'x'), bytes);  // larger than one read
    AppendFrame(FrameType::Answer, std::string(1, '\1'), bytes);
    AppendFrame(FrameType::Follow, "", bytes);
    for (size_t piece : {size_t{1}, size_t{3}, size_t{4096}, bytes.size()}) {
        const auto frames = ReadAll(bytes, piece);
        ASSERT_EQ(frames.size(), 4u) << piece;
        EXPECT_EQ(frames[0].first, FrameType::Progress);
        uint64_t received = 0, expected = 0;
        EXPECT_TRUE(DecodeProgress(frames[0].second, received, expected));
        EXPECT_EQ(received, 10u);
        EXPECT_EQ(expected, 20u);
        EXPECT_EQ(frames[1].second, std::string(300000, 'x'));
        EXPECT_EQ(frames[2].second, std::string(1, '\1'));
        EXPECT_EQ(frames[3].first, FrameType::Follow);
        EXPECT_EQ(frames[3].second, "");
    }
}

TEST(TransferFrame, BrokenStreamsEndTheReading) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string good;
    AppendFrame(FrameType::Data, "abc", good);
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
    ASSERT_TRUE(read.Decode(sent.Encode()));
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
    ASSERT_TRUE(results.Decode(reported.Encode()));
    EXPECT_TRUE(results.done);
    EXPECT_EQ(results.responseCode, 302);
    EXPECT_EQ(results.fileTime, -1);
    EXPECT_TRUE(results.redirectRefused);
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
    const std::string settings = SomeSettings().Encode();
    const std::string results = SomeResults().Encode();
    TransferResults tooManyHops = SomeResults();
    tooManyHops.hops.assign(65, "http://a/");
    struct Case {
        const char* what;
        std::string payload;
    };
    for (const Case& c : {Case{"cut short", settings.substr(0, settings.size() - 1)},
                          Case{"trailing bytes", settings + "x"}, Case{"empty", ""}}) {
        TransferSettings read;
        EXPECT_FALSE(read.Decode(c.payload)) << "settings " << c.what;
    }
    for (const Case& c : {Case{"cut short", results.substr(0, results.size() - 1)},
                          Case{"trailing bytes", results + "x"}, Case{"more hops than any transfer has",
                                                                      tooManyHops.Encode()}}) {
        TransferResults read;
        EXPECT_FALSE(read.Decode(c.payload)) << "results " << c.what;
    }
    int32_t code = 0;
    std::string type;
    EXPECT_FALSE(DecodeBeginBody(std::string("\0\0\0\xc8\0\0\0\x09text", 12), code, type)) << "text longer than the payload";
}

}  // namespace kv
