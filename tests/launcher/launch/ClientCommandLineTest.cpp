/*
 * Checks that one ClientArgumentsSource gives the display text and the argument vector in the same
 * order. The order is: the quoted pairs, then "launcher" and the id in uppercase hex, then "steam
 * 1" when started by Steam, then the unquoted query pairs.
 */
#include "launcher/launch/ClientCommandLine.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct CommandLineCase {
    ClientArgumentsSource source;
    const char* text;
    ArgumentList vector;
};

// Without leading pairs the text begins with a space. A query value holding spaces, quotes or
// shell characters stays a single element in the vector, even though the text runs it together
// with its neighbours.
const CommandLineCase kCases[] = {
    {{{{"a", "1"}, {"b", "x y"}}, 0x1A2B, false, {}},
     "\"a\" \"1\" \"b\" \"x y\" launcher 1A2B",
     {"a", "1", "b", "x y", "launcher", "1A2B"}},
    {{{{"a", "1"}, {"b", "x y"}}, 0x1A2B, true, {}},
     "\"a\" \"1\" \"b\" \"x y\" launcher 1A2B steam 1",
     {"a", "1", "b", "x y", "launcher", "1A2B", "steam", "1"}},
    {{{}, 0xFFFFFFFFFFull, false, {{"a", "1"}, {"b", "2"}}},
     " launcher FFFFFFFFFF a 1 b 2",
     {"launcher", "FFFFFFFFFF", "a", "1", "b", "2"}},
    {{{}, 7, true, {{"k", "v"}}}, " launcher 7 steam 1 k v", {"launcher", "7", "steam", "1", "k", "v"}},
    // hostile query values stay single arguments in the vector
    {{{}, 1, false, {{"x", "1 --evil \"q\""}, {"y;rm", "$(z)"}}},
     " launcher 1 x 1 --evil \"q\" y;rm $(z)",
     {"launcher", "1", "x", "1 --evil \"q\"", "y;rm", "$(z)"}},
};

TEST(ClientCommandLine, BuildsTextAndVectorAsTheTableSays) {
    for (const CommandLineCase& c : kCases) {
        EXPECT_EQ(ClientCommandLineText(c.source), c.text);
        EXPECT_EQ(ClientArgumentVector(c.source), c.vector) << c.text;
    }
}

}  // namespace

}  // namespace kv
