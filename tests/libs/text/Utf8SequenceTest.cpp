/*
 * Checks the UTF-8 encoder and decoder together. AppendUtf8Sequence adds one to four bytes to a
 * string and returns how many it added. ReadUtf8Sequence decodes one sequence starting at a
 * position and moves that position past it. A refused read must leave both the position and the
 * output value as they were.
 */
#include "libs/text/Utf8Sequence.h"

#include <gtest/gtest.h>

#include <string>

namespace kv {

namespace {

TEST(Utf8Sequence, AppendsOneToFourBytes) {
    const struct {
        uint32_t c;
        std::string utf8;
    } cases[] = {
        {0, ""},
        {0x24, "$"},
        {0x7FF, "\xDF\xBF"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
    };
    for (const auto& c : cases) {
        std::string text = "x";
        // The return value must equal the number of bytes added. Code point 0 and anything from
        // 0x110000 up add nothing and return 0, and the leading "x" must stay untouched.
        EXPECT_EQ(AppendUtf8Sequence(c.c, text), c.utf8.size()) << std::hex << c.c;
        EXPECT_EQ(text, "x" + c.utf8);
    }
}

TEST(Utf8Sequence, ReadsWhatItAppends) {
    for (uint32_t c : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
        std::string text = "a";
        AppendUtf8Sequence(c, text);
        // Reading starts after the leading "a", so a decoder that ignores the given position would
        // fail. The position must end exactly at the string's end.
        size_t position = 1;
        uint32_t read = 0;
        ASSERT_TRUE(ReadUtf8Sequence(text, position, read)) << std::hex << c;
        EXPECT_EQ(read, c);
        EXPECT_EQ(position, text.size());
    }
}

TEST(Utf8Sequence, RefusesMalformedSequences) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"stray continuation", "\x80"},
        {"lead of no sequence", "\xF8\x88\x80\x80\x80"},
        {"cut short", "\xE2\x82"},
        {"broken", "\xE2\x28\xAC"},
        {"overlong", "\xC0\xAF"},
        {"overlong three bytes", "\xE0\x80\xAF"},
        {"surrogate", "\xED\xA0\x80"},
        {"above the last code point", "\xF4\x90\x80\x80"},
        {"at the end", ""},
    };
    for (const auto& c : cases) {
        size_t position = 0;
        // 7 is a marker: a refusal must write neither read nor position.
        uint32_t read = 7;
        EXPECT_FALSE(ReadUtf8Sequence(c.bytes, position, read)) << c.name;
        EXPECT_EQ(position, 0u) << c.name;
        EXPECT_EQ(read, 7u) << c.name;
    }
}

}  // namespace

}  // namespace kv
