/*
 * Golden-byte tests of the ClientMessages builders. Each builder's ByteBuffer is turned into plain
 * bytes through OfCall and compared with the exact bytes expected for a given protocol and header
 * value. The handshake reply is checked across header values, against the frame limit kMaxMessage,
 * and for how it cuts window values. The legacy position record, the title message, the small
 * messages and CutUtf8 each get cases of their own.
 */
#include <gtest/gtest.h>

#include "ClientLinkTestSupport.h"
#include "launcher/client/ClientMessages.h"
#include "support/CaseName.h"

namespace kv {

namespace {

// The builders, giving plain bytes.
struct OfCall {
    // Each wrapper forwards to the builder and keeps only the bytes up to the buffer's position.
    template <typename... A>
    static Bytes HandshakeReply(A&&... a) {
        return Of(ClientMessages::HandshakeReply(a...));
    }
    static Bytes Title(const std::string& title, const std::array<std::string, 4>& menu, int protocol) {
        return Of(ClientMessages::Title(title, menu, protocol));
    }
    template <typename... A>
    static Bytes Plain(A&&... a) {
        return Of(ClientMessages::Plain(a...));
    }
    template <typename... A>
    static Bytes QuitAnswer(A&&... a) {
        return Of(ClientMessages::QuitAnswer(a...));
    }
    template <typename... A>
    static Bytes MoveFolders(A&&... a) {
        return Of(ClientMessages::MoveFolders(a...));
    }
};

// Folder and title texts are fixed so that kAlways and kWindow can spell the reply. Only the
// record varies.
ClientMessages::HandshakeFields Fields(Bytes record = {}) {
    ClientMessages::HandshakeFields fields;
    fields.cacheFolder = "C";
    fields.userFolder = "U";
    fields.title = "T";
    fields.positionRecord = std::move(record);
    return fields;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Part of every reply after its framing, including the "C" and "U" folder texts from Fields.
const Bytes kAlways = {0, 0, 0, 0, 0, 0, 0, 0, 'C', 0, 'U', 0, 0x00, 0x04};
// Part added from header value 3 on, starting with the title "T" and its NUL.
const Bytes kWindow = {'T', 0, 0x01, 0xF4, 0x01, 0x2C, 0x0F, 0x00, 0x08, 0x70, 0x04, 0x00, 0x03, 0x00};

struct ReplyCase {
    const char* name;
    int protocol;
    uint16_t headerValue;
    Bytes record;
    Bytes expected;
};

class HandshakeReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(HandshakeReplyTest, GoldenBytes) {
    const ReplyCase& c = GetParam();
    EXPECT_EQ(OfCall::HandshakeReply(Fields(c.record), c.headerValue, c.protocol), c.expected);
}

// Protocol 1 frames with one id byte, and protocol 4 frames with id 0,1 and the header value.
// Value 2 adds the default-settings byte, and value 3 adds a 16-bit 3 and kWindow. With value 4,
// that 3 becomes 7 when four record bytes are appended: a 16-bit length 2 and the two bytes. An
// empty record adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Versions, HandshakeReplyTest,
    ::testing::Values(
        ReplyCase{"OldFraming", 1, 0, {0xAA}, Join({{0x01}, kAlways})},
        ReplyCase{"HeaderValue0", 4, 0, {0xAA}, Join({{0, 1, 0, 0}, kAlways})},
        ReplyCase{"HeaderValue2", 4, 2, {0xAA}, Join({{0, 1, 0, 2}, kAlways, {0x00}})},
        ReplyCase{"HeaderValue3WithRecord", 4, 3, {0xAA, 0xBB}, Join({{0, 1, 0, 3}, kAlways, {0x00, 0, 3}, kWindow})},
        ReplyCase{"HeaderValue4WithRecord",
                  4,
                  4,
                  {0xAA, 0xBB},
                  Join({{0, 1, 0, 4}, kAlways, {0x00, 0, 7}, kWindow, {0, 2, 0xAA, 0xBB}})},
        ReplyCase{"HeaderValue4WithoutRecord", 4, 4, {}, Join({{0, 1, 0, 4}, kAlways, {0x00, 0, 3}, kWindow})}),
    CaseName());

// The byte after the header and kAlways is the default-settings flag. minWidth 0x12345 keeps only
// 0x2345, written big-endian five and six bytes further on.
TEST(ClientMessagesTest, UseDefaultSettingsAndWindowValuesAreCutTo16Bits) {
    auto fields = Fields();
    fields.useDefaultSettings = true;
    fields.minWidth = 0x12345;
    const Bytes reply = OfCall::HandshakeReply(fields, 3, 4);
    EXPECT_EQ(reply[4 + kAlways.size()], 1);
    EXPECT_EQ(reply[4 + kAlways.size() + 5], 0x23);
    EXPECT_EQ(reply[4 + kAlways.size() + 6], 0x45);
}

// A 65500-byte record cannot fit in one frame, so the reply equals one built with no record. The
// 80000-byte title must then be shortened. It keeps over 60000 bytes and an even length, so only
// whole two-byte characters remain.
TEST(ClientMessagesTest, ReplyTooLongForAFrameDropsTheRecordThenShortensTheTitle) {
    std::vector<uint8_t> record(65500, 1);
    Bytes reply = OfCall::HandshakeReply(Fields(record), 4, 4);
    EXPECT_LE(reply.size(), ClientMessages::kMaxMessage);
    EXPECT_EQ(reply, OfCall::HandshakeReply(Fields(), 4, 4));

    auto fields = Fields();
    fields.title.clear();
    for (int i = 0; i < 40000; ++i)
        fields.title += "\xC3\xA9";  // é, two bytes each
    reply = OfCall::HandshakeReply(fields, 4, 4);
    EXPECT_LE(reply.size(), ClientMessages::kMaxMessage);
    // The header, kAlways, the flag byte and the 16-bit value come before the title.
    const size_t titleStart = 4 + kAlways.size() + 3;
    size_t titleLength = 0;
    while (reply[titleStart + titleLength] != 0)
        ++titleLength;
    EXPECT_GT(titleLength, 60000u);
    EXPECT_EQ(titleLength % 2, 0u);  // never half a character
}

// A 34-byte golden layout. ClientPositionSettings' Load gives this same record when it falls back
// to the frame values.
TEST(ClientMessagesTest, LegacyRecordLayout) {
    EXPECT_EQ(ClientMessages::LegacyPositionRecord(0x1234, -1, 2, 10, 20, 30, 40),
              (Bytes{0x34, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                     2,    0, 0,    0,    10,   0,    0,    0,    20,   0,    0,    0,    30,   0,    0, 0, 40}));
}

// Id 28 carries the title and four menu texts, each ended by NUL. A 70000-byte title is cut so
// that the message is exactly kMaxMessage.
TEST(ClientMessagesTest, TitleMessageCarriesTitleAndMenuTexts) {
    const Bytes m = OfCall::Title("K", {"O", "Q", "T", "P"}, 4);
    EXPECT_EQ(m, (Bytes{0, 28, 0, 1, 'K', 0, 'O', 0, 'Q', 0, 'T', 0, 'P', 0}));
    EXPECT_EQ(OfCall::Title("K", {"O", "Q", "T", "P"}, 1), (Bytes{28, 'K', 0, 'O', 0, 'Q', 0, 'T', 0, 'P', 0}));
    const Bytes huge = OfCall::Title(std::string(70000, 'x'), {"O", "Q", "T", "P"}, 4);
    EXPECT_EQ(huge.size(), ClientMessages::kMaxMessage);
}

// Protocol 4 gives id, header value 1, then the body. Protocol 2 uses the one-byte id framing.
TEST(ClientMessagesTest, SmallMessages) {
    EXPECT_EQ(OfCall::Plain(MessageId::CloseClient, 4), (Bytes{0, 11, 0, 1}));
    EXPECT_EQ(OfCall::Plain(MessageId::CloseClient, 2), (Bytes{11}));
    EXPECT_EQ(OfCall::QuitAnswer(1, 4), (Bytes{0, 31, 0, 1, 1}));
    EXPECT_EQ(OfCall::MoveFolders("a", "bc", 4), (Bytes{0, 14, 0, 1, 'a', 0, 'b', 'c', 0}));
}

// CutUtf8 keeps the longest prefix within the limit that ends on a character boundary. Limit 4
// takes "a" and the whole euro sign, while 3 and 2 would split it and give only "a".
TEST(ClientMessagesTest, CutUtf8KeepsWholeCharacters) {
    const std::string text = "a\xE2\x82\xAC"
                             "b";  // a, the euro sign (3 bytes), b
    EXPECT_EQ(ClientMessages::CutUtf8(text, 10), text);
    EXPECT_EQ(ClientMessages::CutUtf8(text, 4), "a\xE2\x82\xAC");
    EXPECT_EQ(ClientMessages::CutUtf8(text, 3), "a");
    EXPECT_EQ(ClientMessages::CutUtf8(text, 2), "a");
    EXPECT_EQ(ClientMessages::CutUtf8(text, 0), "");
}

}  // namespace

}  // namespace kv
