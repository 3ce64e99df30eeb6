/*
 * Table tests for CommandLineOptions. Get is checked reading name/value pairs after the program
 * name, and the UTF-8 and UTF-32 conversions are checked producing eight-bit text with "_" in
 * place of anything above 127.
 */
#include "launcher/app/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct GetCase {
    ArgumentList arguments;
    const char* name;
    const char* value;
};

// Names are read only at positions 1, 3, 5 and so on. In {"prog","-v","--configURI","x"} the pair
// is (-v, --configURI) and "x" has no partner, so Get("--configURI") is "". In
// {"prog","--configURI","--useAngle","--useAngle","y"} the second pair gives y. A repeated name
// gives its first value, names match case-sensitively, and position 0 is never a name.
const GetCase kGetCases[] = {
    {{"prog", "--configURI", "https://h/x"}, "--configURI", "https://h/x"},
    {{"prog", "--useAngle", "true", "--configURI", "x"}, "--configURI", "x"},
    {{"prog", "--useAngle", "true", "--configURI", "x"}, "--useAngle", "true"},
    {{"prog", "-v", "--configURI", "x"}, "--configURI", ""},
    {{"prog", "--configURI"}, "--configURI", ""},
    {{"prog", "a", "b", "--configURI"}, "--configURI", ""},
    {{"prog", "--configURI", "--useAngle", "--useAngle", "y"}, "--useAngle", "y"},
    {{"prog", "--configURI", "a", "--configURI", "b"}, "--configURI", "a"},
    {{"prog", "--configuri", "x"}, "--configURI", ""},
    {{"prog", "--configURI", ""}, "--configURI", ""},
    {{"", "--configURI", "kv-launch://h/p?x=1 2"}, "--configURI", "kv-launch://h/p?x=1 2"},
    {{}, "--configURI", ""},
    {{"prog"}, "--configURI", ""},
    {{"prog", "x", "y"}, "prog", ""},
};

TEST(CommandLineOptions, GetReadsOnlyPairsAtOddPositions) {
    for (const GetCase& c : kGetCases) {
        const CommandLineOptions options(c.arguments);
        // Several cases share a name, so the argument count helps tell them apart.
        EXPECT_EQ(options.Get(c.name), c.value) << c.name << " in " << c.arguments.size() << " arguments";
    }
}

// Arguments are bytes read as UTF-8 whatever the locale ("C" included), so
// each character above 127 is one "_" (two above U+FFFF) and a stray byte one.
TEST(CommandLineOptions, Utf8BytesBecomeTheSameTextInEveryLocale) {
    // é (two bytes) and € (three bytes) each become one "_". The four-byte emoji becomes two, as
    // two UTF-16 units would. A stray 0xFF becomes one "_", and so does a lead byte cut off at the
    // end.
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"--configURI", "--configURI"},
        {"caf\xC3\xA9/\xE2\x82\xAC", "caf_/_"},
        {"a\xF0\x9F\x98\x80"
         "b",
         "a__b"},
        {"bad\xFF"
         "byte",
         "bad_byte"},
        {"cut\xC3", "cut_"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandLineOptions::Utf8ToEightBit(c.bytes), c.text) << c.bytes;
}

TEST(CommandLineOptions, ToEightBitReplacesEveryUtf16UnitAbove127) {
    EXPECT_EQ(CommandLineOptions::ToEightBit(U"--configURI"), "--configURI");
    EXPECT_EQ(CommandLineOptions::ToEightBit(U"caf\u00E9/\u20AC"), "caf_/_");
    EXPECT_EQ(CommandLineOptions::ToEightBit(U"a\U0001F600b"), "a__b");
    // 0x7F is not above 127, so it passes through unchanged.
    EXPECT_EQ(CommandLineOptions::ToEightBit(U"\x7F"), "\x7F");
}

}  // namespace

}  // namespace kv
