/*
 * Tests Base64Encode, which appends encoded text to a string in the standard or an alternate
 * alphabet, and Base64Codec::DecodeToBuffer, which decodes into a ByteBuffer. The decode table
 * checks the result, the buffer's whole storage and its position for each input. The cases cover
 * padding, unpadded tails, text after padding and refused characters. Every byte value is also
 * round-tripped at lengths that cover each remainder modulo three.
 */
#include "libs/text/Base64Codec.h"

#include "libs/text/ByteBuffer.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {

namespace {
// Encodes with the standard alphabet unless another one is passed.
std::string Encode(std::string_view bytes, Base64Alphabet alphabet = Base64Alphabet::Standard) {
    std::string out;
    Base64Encode(out, bytes.data(), bytes.size(), alphabet);
    return out;
}

struct DecodeCase {
    const char* name;
    const char* text;
    bool ok;
    std::string bytes;  // the buffer's whole storage afterwards
    uint64_t position;  // bytes written
};

// Successful decodings shrink the storage to the bytes written; refused ones
// keep the reserved size with zeros after what was decoded.
const DecodeCase kDecodeCases[] = {
    {"Empty", "", true, "", 0},
    {"OneGroup", "TWFu", true, "Man", 3},
    {"OnePad", "TWE=", true, "Ma", 2},
    {"TwoPads", "TQ==", true, "M", 1},
    {"TwoBytesUnpadded", "TWE", true, "Ma", 2},
    {"OneByteUnpadded", "TQ", true, "M", 1},
    {"TwoGroups", "TWFuTWFu", true, "ManMan", 6},
    {"PlusAndSlash", "+/+/", true, "\xFB\xFF\xBF", 3},
    {"StarAndDash", "*-*-", true, "\xFB\xFF\xBF", 3},
    {"TextAfterPadding", "TQ=A", true, "M", 1},
    {"GroupAfterPadding", "TWE=TWFu", true, "Ma", 2},
    {"LoneCharacter", "A", false, "", 0},
    {"LoneCharacterAfterAGroup", "TWFuT", false, std::string("Man", 3), 3},
    {"ThreePads", "Q===", false, std::string("\0\0\0", 3), 0},
    {"PadFirst", "=AAA", false, std::string("\0\0\0", 3), 0},
    {"Punctuation", "!AAA", false, std::string("\0\0\0", 3), 0},
    {"HighByteAfterAGroup", "TWFu\x80QQQ", false, std::string("Man\0\0\0", 6), 3},
    {"Utf8Letter", "TW\xC3\xA9", false, std::string("\0\0\0", 3), 0},
    {"ByteFF", "TWF\xFF", false, std::string("\0\0\0", 3), 0},
    {"HashSign", "TW#u", false, std::string("\0\0\0", 3), 0},
};

// Lets gtest print a parameter as its quoted input text.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << testing::PrintToString(std::string(c.text));
}

class Base64DecodeTable : public testing::TestWithParam<DecodeCase> {};
}  // namespace

TEST_P(Base64DecodeTable, Decodes) {
    const DecodeCase& c = GetParam();
    ByteBuffer buffer;
    // The decoder replaces this storage. The expectations show refused inputs leave three bytes
    // for every four characters, such as 6 bytes for the 8-character HighByteAfterAGroup, rather
    // than 17.
    buffer.Reserve(17);
    // The decoder accepts both alphabets, as the StarAndDash case shows.
    EXPECT_EQ(Base64Codec::Instance().DecodeToBuffer(buffer, c.text), c.ok);
    EXPECT_EQ(buffer.View(), c.bytes);
    EXPECT_EQ(buffer.Position(), c.position);
}

INSTANTIATE_TEST_SUITE_P(Cases, Base64DecodeTable, testing::ValuesIn(kDecodeCases), CaseName());

TEST(Base64CodecTest, EncodesWithStandardPadding) {
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("M"), "TQ==");
    EXPECT_EQ(Encode("Ma"), "TWE=");
    EXPECT_EQ(Encode("Man"), "TWFu");
    EXPECT_EQ(Encode("foobar"), "Zm9vYmFy");
    EXPECT_EQ(Encode("\xFB\xFF\xBF"), "+/+/");
    // The alternate alphabet uses * and - in place of + and /.
    EXPECT_EQ(Encode("\xFB\xFF\xBF", Base64Alphabet::Alternate), "*-*-");
}

TEST(Base64CodecTest, EncodeAppends) {
    std::string out = "x=";
    // Text already in the string, even an equals sign, is kept ahead of the new output.
    Base64Encode(out, "Ma", 2);
    EXPECT_EQ(out, "x=TWE=");
}

TEST(Base64CodecTest, EveryByteValueRoundTrips) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    // 64 and 256 leave one byte over and 65 leaves two, alongside the short lengths 0 to 3.
    for (size_t length : {0u, 1u, 2u, 3u, 64u, 65u, 256u}) {
        std::string part = bytes.substr(0, length);
        ByteBuffer buffer;
        ASSERT_TRUE(Base64Codec::Instance().DecodeToBuffer(buffer, Encode(part)));
        EXPECT_EQ(buffer.View(), part);
    }
}

}  // namespace kv
