/*
 * Tests conversion between Windows-1252 bytes and UTF-8. Cp1252ToUtf8 replaces its output string
 * and returns the number of bytes consumed. AppendUtf8 appends one code point of up to three
 * bytes. Utf8ToCp1252 converts back, or reports the byte offset of the first sequence it cannot
 * handle.
 */
#include "libs/text/Cp1252.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace kv {

namespace {

TEST(Cp1252ToUtf8, MapsEveryByteAsTheCodePageSays) {
    struct Case {
        uint8_t byte;
        const char* utf8;
    };
    // Bytes 0xA0 and up map to the same code point, while some bytes from 0x80 to 0x9F map far
    // higher. Byte 0x00 and the five undefined bytes produce nothing but still count as consumed.
    const Case cases[] = {
        {0x41, "A"},
        {0x7F, "\x7F"},
        {0x80, "\xE2\x82\xAC"},
        {0x99, "\xE2\x84\xA2"},
        {0x8A, "\xC5\xA0"},
        {0x9F, "\xC5\xB8"},
        {0xA0, "\xC2\xA0"},
        {0xE9, "\xC3\xA9"},
        {0xFF, "\xC3\xBF"},
        {0x00, ""},
        {0x81, ""},
        {0x8D, ""},
        {0x8F, ""},
        {0x90, ""},
        {0x9D, ""},
    };
    for (const Case& c : cases) {
        // Starting from "old" shows that the output is replaced, not appended to.
        std::string text = "old";
        EXPECT_EQ(Cp1252ToUtf8(&c.byte, 1, text), 1u);
        EXPECT_EQ(text, c.utf8) << std::hex << int(c.byte);
    }
}

TEST(Cp1252ToUtf8, ConvertsLongInputWhole) {
    const std::string body(20000, '\xE9');
    std::string text;
    EXPECT_EQ(Cp1252ToUtf8(reinterpret_cast<const uint8_t*>(body.data()), body.size(), text), 20000u);
    // Each 0xE9 becomes the two bytes C3 A9, so 20000 input bytes give 40000.
    EXPECT_EQ(text.size(), 40000u);
}

TEST(AppendUtf8, EncodesUpToThreeBytes) {
    const std::pair<uint32_t, std::string> cases[] = {
        {0, ""},
        {0x24, "$"},
        {0xA9, "\xC2\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, ""},
    };
    for (const auto& [c, utf8] : cases) {
        std::string text;
        // The return value is the number of bytes appended: 0 for code point 0 and for anything
        // above 0xFFFF.
        EXPECT_EQ(AppendUtf8(c, text), utf8.size());
        EXPECT_EQ(text, utf8);
    }
}

// Every byte the code page defines comes back from its UTF-8 form.
TEST(Utf8ToCp1252, ReversesTheCodePage) {
    std::string all;
    // Byte 0 is left out because it converts to nothing.
    for (int b = 1; b <= 0xFF; ++b)
        all += static_cast<char>(b);
    std::string utf8;
    Cp1252ToUtf8(reinterpret_cast<const uint8_t*>(all.data()), all.size(), utf8);
    std::string back;
    std::string error;
    ASSERT_TRUE(Utf8ToCp1252(utf8, back, error)) << error;
    std::string defined;
    for (char b : all) {
        // These five bytes have no character, so they vanish on the way out and cannot come back.
        if (std::string("\x81\x8D\x8F\x90\x9D").find(b) == std::string::npos)
            defined += b;
    }
    EXPECT_EQ(back, defined);
}

TEST(Utf8ToCp1252, RefusesWhatItCannotConvert) {
    const struct {
        const char* utf8;
        const char* error;
    } cases[] = {
        {"ab\x80", "malformed UTF-8 at byte 2"},
        {"a\xE2\x82", "malformed UTF-8 at byte 1"},
        {"\xC0\xAF", "malformed UTF-8 at byte 0"},
        {"x\xED\xA0\x80", "malformed UTF-8 at byte 1"},
        {"\xC4\x80", "character at byte 0 has no Windows-1252 form"},
        {"ok \xF0\x9F\x98\x80", "character at byte 3 has no Windows-1252 form"},
        {"\xC2\x81", "character at byte 0 has no Windows-1252 form"},
    };
    // The offset is where the offending sequence starts. A truncated sequence, an overlong form or
    // an encoded surrogate is malformed. A well-formed character outside the code page has no
    // form, and that includes U+0081 from C2 81.
    for (const auto& c : cases) {
        std::string bytes = "old";
        std::string error;
        EXPECT_FALSE(Utf8ToCp1252(c.utf8, bytes, error)) << c.utf8;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace

}  // namespace kv
