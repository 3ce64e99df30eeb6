#include "libs/hash/Whirlpool.h"
#include "libs/text/HexText.h"

#include <gcrypt.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace kv {

namespace {

std::string OurDigest(const std::string& message) {
    uint8_t digest[kWhirlpoolDigestSize];
    WhirlpoolDigest(message.data(), message.size(), digest);
    return HexText(digest, sizeof digest);
}

// libgcrypt is the independent implementation the results are held against.
std::string OracleDigest(const std::string& message) {
    uint8_t digest[kWhirlpoolDigestSize];
    gcry_md_hash_buffer(GCRY_MD_WHIRLPOOL, digest, message.data(), message.size());
    return HexText(digest, sizeof digest);
}

std::vector<uint8_t> RandomBytes(size_t size, std::mt19937& random) {
    std::vector<uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

struct Vector {
    std::string message;
    const char* digest;
};

// ISO/IEC 10118-3 vectors for the final Whirlpool (not Whirlpool-0 or -T).
const Vector kIsoVectors[] = {
    {"", "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a73e83be698b288febcf88e3e03c4f0757ea8964e59b63d"
         "93708b138cc42a66eb3"},
    {"a", "8aca2602792aec6f11a67206531fb7d7f0dff59413145e6973c45001d0087b42d11bc645413aeff63a42391a39145a591a92200d5601"
          "95e53b478584fdae231a"},
    {"abc", "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6c797fc9d95"
            "d8b582d225292076d4eef5"},
    {"message digest", "378c84a4126e2dc6e56dcc7458377aac838d00032230f53ce1f5700c0ffb4d3b8421557659ef55c106b4b52ac5a4aaa"
                       "692ed920052838f3362e86dbd37a8903e"},
    {"abcdefghijklmnopqrstuvwxyz", "f1d754662636ffe92c82ebb9212a484a8d38631ead4238f5442ee13b8054e41b08bf2a9251c30b6a0b8"
                                   "aae86177ab4a6f68f673e7207865d5d9819a3dba4eb3b"},
    {std::string(8 * 10, ' '), nullptr},  // filled below: "1234567890" eight times
    {std::string(1000000, 'a'), "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af51fc15490eddc47af32bb2b"
                                "66c34ff9ad8c6008ad677f77126953b226e4ed8b01"},
};

// Every test runs on each compression path the processor has, forced through
// the selection seam; a path whose instructions are missing is skipped.
class WhirlpoolTest : public ::testing::TestWithParam<WhirlpoolPath> {
protected:
    void SetUp() override {
        if (!WhirlpoolSelectPath(GetParam()))
            GTEST_SKIP() << "this processor has no " << WhirlpoolPathName(GetParam());
    }
    void TearDown() override { WhirlpoolSelectPath(WhirlpoolFastestPath()); }
};

INSTANTIATE_TEST_SUITE_P(Paths, WhirlpoolTest,
                         ::testing::Values(WhirlpoolPath::Tables, WhirlpoolPath::Avx2, WhirlpoolPath::Avx2Gfni,
                                           WhirlpoolPath::Avx512),
                         [](const ::testing::TestParamInfo<WhirlpoolPath>& info) {
                             switch (info.param) {
                             case WhirlpoolPath::Tables: return "Tables";
                             case WhirlpoolPath::Avx2: return "Avx2";
                             case WhirlpoolPath::Avx2Gfni: return "Avx2Gfni";
                             case WhirlpoolPath::Avx512: return "Avx512";
                             }
                             return "Unknown";
                         });

TEST_P(WhirlpoolTest, IsoVectors) {
    for (const Vector& v : kIsoVectors) {
        std::string message = v.message;
        const char* expected = v.digest;
        if (!expected) {
            message.clear();
            for (int i = 0; i < 8; ++i)
                message += "1234567890";
            expected = "466ef18babb0154d25b9d38a6414f5c08784372bccb204d6549c4afadb6014294d5bd8df2a6c44e538cd047b2681a51"
                       "a2c60481e88c5a20b2c2a80cf3a9a083b";
        }
        EXPECT_EQ(OurDigest(message), expected) << "message of " << message.size() << " bytes";
    }
}

TEST_P(WhirlpoolTest, EveryLengthUpTo130MatchesOracle) {
    std::mt19937 random(1);
    for (size_t length = 0; length <= 130; ++length) {
        const auto bytes = RandomBytes(length, random);
        const std::string message(bytes.begin(), bytes.end());
        EXPECT_EQ(OurDigest(message), OracleDigest(message)) << "length " << length;
    }
}

// Lengths 31 and 32 past a block boundary sit on both sides of the second padding
// block; any split into byte pieces must give the one-call digest.
TEST_P(WhirlpoolTest, RandomSplitsMatchOneCall) {
    std::mt19937 random(2);
    for (size_t length : {0u, 1u, 31u, 32u, 33u, 63u, 64u, 65u, 95u, 96u, 127u, 128u, 129u, 1000u, 70000u}) {
        const auto bytes = RandomBytes(length, random);
        const std::string expected = OracleDigest(std::string(bytes.begin(), bytes.end()));
        for (int trial = 0; trial < 20; ++trial) {
            WhirlpoolState state;
            WhirlpoolInit(&state);
            size_t done = 0;
            while (done < length) {
                const size_t piece = std::min<size_t>(length - done, random() % 150);
                WhirlpoolAdd(bytes.data() + done, static_cast<uint32_t>(piece * 8), &state);
                done += piece;
            }
            uint8_t digest[kWhirlpoolDigestSize];
            WhirlpoolFinalize(&state, digest);
            ASSERT_EQ(HexText(digest, sizeof digest), expected) << "length " << length << " trial " << trial;
        }
    }
}

// The bit interface: a message fed at arbitrary bit boundaries, each piece's bits
// left-justified in its first byte, hashes as the whole message does.
TEST_P(WhirlpoolTest, BitPiecesMatchWholeBytes) {
    std::mt19937 random(3);
    for (size_t length : {1u, 7u, 32u, 64u, 100u, 300u}) {
        const auto bytes = RandomBytes(length, random);
        const std::string expected = OracleDigest(std::string(bytes.begin(), bytes.end()));
        const uint32_t totalBits = static_cast<uint32_t>(length * 8);
        for (int trial = 0; trial < 20; ++trial) {
            WhirlpoolState state;
            WhirlpoolInit(&state);
            uint32_t done = 0;
            while (done < totalBits) {
                const uint32_t piece = std::min<uint32_t>(totalBits - done, 1 + random() % 77);
                std::vector<uint8_t> shifted((piece + 7) / 8 + 1, 0);
                for (uint32_t bit = 0; bit < piece; ++bit) {
                    const uint32_t from = done + bit;
                    if (bytes[from / 8] & (0x80 >> (from % 8)))
                        shifted[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
                }
                // Bits past the piece must be ignored: set them on purpose.
                if (piece % 8)
                    shifted[piece / 8] |= static_cast<uint8_t>(0xFF >> (piece % 8));
                WhirlpoolAdd(shifted.data(), piece, &state);
                done += piece;
            }
            uint8_t digest[kWhirlpoolDigestSize];
            WhirlpoolFinalize(&state, digest);
            ASSERT_EQ(HexText(digest, sizeof digest), expected) << "length " << length << " trial " << trial;
        }
    }
}

// The 256-bit count carries through every byte: a file of several GiB never
// wraps it.
TEST_P(WhirlpoolTest, BitLengthCarriesAcrossBytes) {
    WhirlpoolState state;
    WhirlpoolInit(&state);
    for (int i = 1; i < 32; ++i)
        state.bitLength[i] = 0xFF;
    const uint8_t byte = 0;
    WhirlpoolAdd(&byte, 8, &state);
    EXPECT_EQ(state.bitLength[0], 1);
    for (int i = 1; i < 31; ++i)
        EXPECT_EQ(state.bitLength[i], 0) << i;
    EXPECT_EQ(state.bitLength[31], 7);
}

std::string DigestOnPath(WhirlpoolPath path, const uint8_t* bytes, size_t size) {
    const WhirlpoolPath before = WhirlpoolSelectedPath();
    EXPECT_TRUE(WhirlpoolSelectPath(path));
    uint8_t digest[kWhirlpoolDigestSize];
    WhirlpoolDigest(bytes, size, digest);
    WhirlpoolSelectPath(before);
    return HexText(digest, sizeof digest);
}

// Lengths on both sides of every block boundary up to 40 blocks (one call
// compresses many blocks at once), then random lengths, each from a source that
// starts at every offset within a vector register: the path under test against
// the table path, which the vectors and the oracle pin.
TEST_P(WhirlpoolTest, AgreesWithTablesAroundBlockBoundariesAndAtAnyAlignment) {
    std::mt19937 random(4);
    const auto storage = RandomBytes(40 * 64 + 64 + 64, random);
    std::vector<size_t> lengths;
    for (size_t blocks = 0; blocks <= 40; ++blocks)
        for (size_t around : {0, 1, 2, 31, 32, 33, 62, 63, 64, 65})
            if (blocks * 64 + around >= 64)
                lengths.push_back(blocks * 64 + around - 64);
    for (int i = 0; i < 200; ++i)
        lengths.push_back(random() % (40 * 64));
    for (size_t length : lengths) {
        const size_t offset = random() % 64;
        const uint8_t* bytes = storage.data() + offset;
        const std::string expected = DigestOnPath(WhirlpoolPath::Tables, bytes, length);
        uint8_t digest[kWhirlpoolDigestSize];
        WhirlpoolDigest(bytes, length, digest);
        ASSERT_EQ(HexText(digest, sizeof digest), expected) << "length " << length << " offset " << offset;
    }
}

// A chaining value carried from one call to the next: a long message fed in
// pieces of whole blocks and odd sizes gives the table path's digest.
TEST_P(WhirlpoolTest, ChainingAcrossCallsAgreesWithTables) {
    std::mt19937 random(5);
    const auto bytes = RandomBytes(1 << 20, random);
    const std::string expected = DigestOnPath(WhirlpoolPath::Tables, bytes.data(), bytes.size());
    WhirlpoolState state;
    WhirlpoolInit(&state);
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t piece = std::min<size_t>(bytes.size() - done,
                                              random() % 3 ? 64 * (random() % 300) : random() % 500);
        WhirlpoolAddBytes(bytes.data() + done, piece, &state);
        done += piece;
    }
    uint8_t digest[kWhirlpoolDigestSize];
    WhirlpoolFinalize(&state, digest);
    EXPECT_EQ(HexText(digest, sizeof digest), expected);
}

TEST(WhirlpoolPathTest, TheFastestPathIsAvailableAndUsedByDefault) {
    EXPECT_TRUE(WhirlpoolPathAvailable(WhirlpoolPath::Tables));
    EXPECT_TRUE(WhirlpoolPathAvailable(WhirlpoolFastestPath()));
    EXPECT_EQ(WhirlpoolSelectedPath(), WhirlpoolFastestPath());
    // Each vector path needs what the slower ones need.
    if (WhirlpoolPathAvailable(WhirlpoolPath::Avx512)) {
        EXPECT_TRUE(WhirlpoolPathAvailable(WhirlpoolPath::Avx2Gfni));
    }
    if (WhirlpoolPathAvailable(WhirlpoolPath::Avx2Gfni)) {
        EXPECT_TRUE(WhirlpoolPathAvailable(WhirlpoolPath::Avx2));
    }
}

TEST(WhirlpoolPathTest, AMissingPathLeavesTheSelectionAlone) {
    for (WhirlpoolPath path : {WhirlpoolPath::Avx2, WhirlpoolPath::Avx2Gfni, WhirlpoolPath::Avx512}) {
        ASSERT_TRUE(WhirlpoolSelectPath(WhirlpoolPath::Tables));
        EXPECT_EQ(WhirlpoolSelectPath(path), WhirlpoolPathAvailable(path)) << WhirlpoolPathName(path);
        EXPECT_EQ(WhirlpoolSelectedPath(), WhirlpoolPathAvailable(path) ? path : WhirlpoolPath::Tables);
    }
    WhirlpoolSelectPath(WhirlpoolFastestPath());
}

TEST(WhirlpoolPathTest, NamesAreTheInstructionSets) {
    EXPECT_STREQ(WhirlpoolPathName(WhirlpoolPath::Tables), "64-bit tables");
    EXPECT_STREQ(WhirlpoolPathName(WhirlpoolPath::Avx2), "AVX2");
    EXPECT_STREQ(WhirlpoolPathName(WhirlpoolPath::Avx2Gfni), "AVX2+GFNI");
    EXPECT_STREQ(WhirlpoolPathName(WhirlpoolPath::Avx512), "AVX-512");
}

}  // namespace

}  // namespace kv
