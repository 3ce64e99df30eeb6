#include "launcher/app/CommandLineOptions.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct GetCase {
    ArgumentList arguments;
    const char* name;
    const char* value;
};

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
        EXPECT_EQ(options.Get(c.name), c.value) << c.name << " in " << c.arguments.size() << " arguments";
    }
}

TEST(CommandLineOptions, ToEightBitReplacesEveryUtf16UnitAbove127) {
    EXPECT_EQ(CommandLineOptions::ToEightBit(U"--configURI"), "--configURI");
    EXPECT_EQ(CommandLineOptions::ToEightBit(U"caf\u00E9/\u20AC"), "caf_/_");
    EXPECT_EQ(CommandLineOptions::ToEightBit(U"a\U0001F600b"), "a__b");
    EXPECT_EQ(CommandLineOptions::ToEightBit(U"\x7F"), "\x7F");
}

}  // namespace

}  // namespace kv
