/*
 * Checks OpenSignedHash against raw signatures made with the development key. A correctly sized
 * message opens back to itself, and messages of other lengths open to other sizes. Empty, tiny,
 * oversized or tampered input never reproduces the signed message. Every test is skipped when the
 * build has no development private key.
 */
#include "launcher/clientfiles/SignedHash.h"

#include "DevSigningKey.h"
#include "tools/dev-signer/DevSigner.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

class SignedHashTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!signer.IsOk())
            GTEST_SKIP() << "no development private key in this build";
    }

    // Builds one leading byte followed by digestSize patterned bytes; for example, Message(0x01,
    // 3) gives {1, 3, 10, 17}.
    static std::vector<uint8_t> Message(uint8_t leading, size_t digestSize) {
        std::vector<uint8_t> message{leading};
        for (size_t i = 0; i < digestSize; ++i)
            message.push_back(static_cast<uint8_t>(i * 7 + 3));
        return message;
    }

    std::vector<uint8_t> Open(const std::vector<uint8_t>& signature) {
        // Starts non-empty, so the empty and one-byte results below show that OpenSignedHash
        // replaces the output instead of appending to it.
        std::vector<uint8_t> opened{9, 9};
        OpenSignedHash(signature.data(), signature.size(), opened);
        return opened;
    }

    DevSigner signer{KV_DEV_SIGNING_KEY_PATH};
};

TEST_F(SignedHashTest, OpensToTheSignedBytes) {
    for (uint8_t leading : {0x01, 0x80, 0xFF}) {
        const auto message = Message(leading, 64);
        const auto opened = Open(signer.SignRaw(message));
        // The message is one leading byte plus 64 digest bytes, so kOpenedHashSize must be 65 for
        // this check and the next to both pass.
        ASSERT_EQ(opened.size(), kOpenedHashSize);
        EXPECT_EQ(opened, message);
        // SignedDigest starts after the leading byte, so its first element is the message's
        // second.
        EXPECT_EQ(SignedDigest(opened)[0], message[1]);
    }
}

TEST_F(SignedHashTest, WrongLengthsOpenToOtherSizes) {
    // A zero leading byte vanishes (64 bytes); a longer message stays longer.
    EXPECT_EQ(Open(signer.SignRaw(Message(0x00, 64))).size(), 64u);
    EXPECT_EQ(Open(signer.SignRaw(Message(0x01, 65))).size(), 66u);
    EXPECT_EQ(Open(signer.SignRaw(Message(0x01, 63))).size(), 64u);
}

TEST_F(SignedHashTest, DegenerateSignatures) {
    EXPECT_TRUE(Open({}).empty());                               // zero opens to zero: no bytes
    EXPECT_EQ(Open({1}), std::vector<uint8_t>{1});               // one stays one
    EXPECT_TRUE(Open(std::vector<uint8_t>(513, 0xFF)).empty());  // longer than any signature
    auto signature = signer.SignRaw(Message(0x01, 64));
    // Flipping a single bit inside the signature must change what it opens to.
    signature[100] ^= 1;
    EXPECT_NE(Open(signature), Message(0x01, 64));
}

}  // namespace

}  // namespace kv
