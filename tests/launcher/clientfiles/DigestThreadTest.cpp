#include "launcher/clientfiles/DigestThread.h"

#include <gtest/gtest.h>

#include <vector>

namespace kv {

namespace {

std::vector<uint8_t> SampleData(size_t size) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>((i * 2654435761u) >> 11);
    return data;
}

std::vector<uint8_t> Digest(const uint8_t* data, size_t size) {
    std::vector<uint8_t> digest(kWhirlpoolDigestSize);
    WhirlpoolDigest(data, size, digest.data());
    return digest;
}

// However the writer hands the bytes over, the digest is the whole's, and
// the writer never runs more than the bound ahead of the hash.
TEST(DigestThreadTest, HandOffIsBoundedAndTheDigestWhole) {
    constexpr uint64_t kMiB = 1u << 20;
    const auto data = SampleData(48 * kMiB);
    struct Case {
        const char* name;
        uint64_t total;
        uint64_t piece;
    };
    const Case cases[] = {
        {"nothing", 0, 1},
        {"one byte", 1, 1},
        {"small pieces", 5 * kMiB, 64 << 10},
        {"pieces around the bound", 48 * kMiB, DigestThread::kMostUnhashed - 1},
        {"all at once, beyond the bound", 48 * kMiB, 48 * kMiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DigestThread digest;
        digest.Start(data.data(), data.size());
        for (uint64_t end = 0; end < c.total;) {
            end = std::min(end + c.piece, c.total);
            digest.Written(end);
            EXPECT_LE(end - digest.Hashed(), DigestThread::kMostUnhashed);
        }
        std::vector<uint8_t> result(kWhirlpoolDigestSize);
        digest.Finish(result.data());
        EXPECT_EQ(result, Digest(data.data(), c.total));
    }
}

// Without its thread the bytes are hashed where they are added; a stop ends
// the thread with the rest unhashed.
TEST(DigestThreadTest, OnTheCallersThreadAndStopped) {
    const auto data = SampleData(3u << 20);
    DigestThread inline_;
    inline_.Add(data.data(), 1000);
    inline_.Add(data.data() + 1000, data.size() - 1000);
    std::vector<uint8_t> result(kWhirlpoolDigestSize);
    inline_.Finish(result.data());
    EXPECT_EQ(result, Digest(data.data(), data.size()));

    DigestThread stopped;
    stopped.Start(data.data(), data.size());
    stopped.Written(data.size());
    stopped.Stop();
    EXPECT_LE(stopped.Hashed(), data.size());
    stopped.Written(data.size());  // after a stop the writer never waits
}

}  // namespace

}  // namespace kv
