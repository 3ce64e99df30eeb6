/*
 * Tests Utf8ToUtf16 and Utf16ToUtf8, which replace their output string and return the number of
 * input units consumed. Both stop at a zero unit or at the count. The UTF-8 decoder is lenient: it
 * decodes overlong forms and lets stray continuation bytes extend the value. It drops only values
 * that are zero, surrogates or beyond U+10FFFF. The UTF-16 encoder drops unpaired high surrogates
 * and encodes a lone low surrogate as its offset from 0xDC00.
 */
#include "libs/text/TextConversion.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kv {

namespace {
struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u16string units;
};

// Worked values: "A\x80" shifts 0x41 left six bits and adds 0, giving 0x1040. For U+1F600,
// subtracting 0x10000 leaves 0xF600. The high unit is 0xD800 + (0xF600 >> 10) = 0xD83D, and the
// low unit is 0xDC00 + 0x200 = 0xDE00.
const Utf8Case kUtf8Cases[] = {
    {"ascii", "Kelvane", u"Kelvane"},
    {"two byte", "\xC3\xA9", u"\u00E9"},
    {"three byte", "\xE2\x82\xAC", u"\u20AC"},
    {"four byte becomes a pair", "\xF0\x9F\x98\x80", std::u16string{0xD83D, 0xDE00}},
    {"encoded surrogate gives nothing", "\xED\xA0\x80", u""},
    {"stray continuation extends the value", "A\x80", std::u16string{0x1040}},
    {"overlong form is decoded", "\xC0\xAF", u"/"},
    {"above the last code point gives nothing", "\xF7\xBF\xBF\xBF", u""},
    {"lead without continuation gives its low bits",
     "\xC3"
     "A",
     std::u16string{0x03, 'A'}},
    {"overlong NUL gives nothing",
     "a\xC0\x80"
     "b",
     u"ab"},
    {"lead byte without value bits gives nothing",
     "a\xF8"
     "b",
     u"ab"},
    {"invalid inside text keeps the rest",
     "ab\xFF"
     "cd",
     std::u16string{'a', 'b', 0x07, 'c', 'd'}},
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf8ToUtf16Table : public testing::TestWithParam<Utf8Case> {};
}  // namespace

TEST_P(Utf8ToUtf16Table, Converts) {
    const Utf8Case& c = GetParam();
    std::u16string out = u"old";
    // Every case consumes all its bytes, including the invalid ones.
    EXPECT_EQ(Utf8ToUtf16(c.bytes.data(), c.bytes.size(), out), c.bytes.size());
    EXPECT_EQ(out, c.units);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8ToUtf16Table, testing::ValuesIn(kUtf8Cases), CaseName());

TEST(TextConversionTest, Utf8StopsAtNulOrCount) {
    std::u16string out;
    // The NUL ends the conversion: 2 is returned and "cd" is never read.
    EXPECT_EQ(Utf8ToUtf16("ab\0cd", 5, out), 2u);
    EXPECT_EQ(out, u"ab");
    EXPECT_EQ(Utf8ToUtf16("abcd", 3, out), 3u);
    EXPECT_EQ(out, u"abc");
}

TEST(TextConversionTest, Utf8CountEndsASequenceEvenBeforeItsContinuation) {
    std::u16string out;
    // The count cuts the euro sign after its lead byte: that byte alone is emitted.
    EXPECT_EQ(Utf8ToUtf16("\xE2\x82\xAC", 1, out), 1u);
    EXPECT_EQ(out, std::u16string{0x02});
}

TEST(TextConversionTest, Utf8NullSourceYieldsNothing) {
    std::u16string out = u"old";
    // A null source returns 0 and still clears the output.
    EXPECT_EQ(Utf8ToUtf16(nullptr, 10, out), 0u);
    EXPECT_EQ(out, u"");
}

namespace {
struct Utf16Case {
    const char* name;
    std::u16string units;
    std::string bytes;
};

// 0xDC41 is 0x41 past 0xDC00, which gives 'A'. 0xDC00 would give 0, which is dropped like a NUL.
const Utf16Case kUtf16Cases[] = {
    {"ascii", u"Kelvane", "Kelvane"},
    {"two byte", u"\u00E9", "\xC3\xA9"},
    {"three byte", u"\u20AC", "\xE2\x82\xAC"},
    {"pair", std::u16string{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
    {"high surrogate alone is dropped", std::u16string{'a', 0xD83D, 'b'}, "ab"},
    {"high surrogate at the end is dropped", std::u16string{'a', 0xD83D}, "a"},
    {"lone low surrogate gives its offset", std::u16string{0xDC41}, "A"},
    {"lone first low surrogate gives no NUL", std::u16string{'a', 0xDC00, 'b'}, "ab"},
    {"last code point", std::u16string{0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
};

void PrintTo(const Utf16Case& c, std::ostream* os) {
    *os << c.name;
}

class Utf16ToUtf8Table : public testing::TestWithParam<Utf16Case> {};
}  // namespace

TEST_P(Utf16ToUtf8Table, Converts) {
    const Utf16Case& c = GetParam();
    std::string out = "old";
    EXPECT_EQ(Utf16ToUtf8(c.units.data(), c.units.size(), out), c.units.size());
    EXPECT_EQ(out, c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf16ToUtf8Table, testing::ValuesIn(kUtf16Cases), CaseName());

TEST(TextConversionTest, Utf16CountStopsWithoutAZeroUnit) {
    const char16_t units[] = {'a', 'b', 'c', 'd', 'e'};
    std::string out;
    // Here the count alone stops the conversion.
    EXPECT_EQ(Utf16ToUtf8(units, 3, out), 3u);
    EXPECT_EQ(out, "abc");
}

TEST(TextConversionTest, Utf16StopsAtZeroUnitAndCountZeroYieldsNothing) {
    std::string out = "old";
    EXPECT_EQ(Utf16ToUtf8(u"ab\0cd", 5, out), 2u);
    EXPECT_EQ(out, "ab");
    // A count of 0 clears the output.
    EXPECT_EQ(Utf16ToUtf8(u"ab", 0, out), 0u);
    EXPECT_EQ(out, "");
}

TEST(TextConversionTest, ValidTextRoundTrips) {
    const std::string text = "Kelvane \xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 /home/\xE6\x97\xA5";
    // Valid text, including a four-byte character, comes through both directions unchanged.
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
}

}  // namespace kv
