/*
 * Tests SplitCommandLine, which splits a single line into an ArgumentList whose first element is
 * always an empty place for the program. Also tests ArgvToVector, which copies argc and argv as
 * they are.
 */
#include "libs/text/CommandLineSplit.h"

#include <gtest/gtest.h>

namespace kv {

namespace {

struct SplitCase {
    const char* line;
    ArgumentList expected;
};

// Only blanks separate arguments, and tabs do not. A quoted run forms one argument, and text
// joined to a quote from outside is dropped. An unclosed quote drops the rest of the line, and a
// backslash does not escape a quote.
const SplitCase kSplitCases[] = {
    {"", {""}},
    {"    ", {""}},
    {"  --configURI   \"kv-launch://h/p?x=1 2\" ", {"", "--configURI", "kv-launch://h/p?x=1 2"}},
    {"a \"b c", {"", "a"}},
    {"ab\"cd\"ef g", {"", "cd", "g"}},
    {"\"\" x", {"", "", "x"}},
    {"a\tb", {"", "a\tb"}},
    {"a  b", {"", "a", "b"}},
    {"a\\\"b\" c", {"", "b", "c"}},
    {"\"x\"\"y\" z", {"", "x", "y", "z"}},
    {"  \"x\"", {"", "x"}},
    {"x \"", {"", "x"}},
};

TEST(SplitCommandLine, SplitsAsTheTableSays) {
    for (const SplitCase& c : kSplitCases)
        EXPECT_EQ(SplitCommandLine(c.line), c.expected) << '[' << c.line << ']';
}

TEST(SplitCommandLine, NullLineGivesOnlyTheProgramPlace) {
    EXPECT_EQ(SplitCommandLine(nullptr), ArgumentList{""});
}

TEST(ArgvToVector, CopiesEveryArgumentWithTheProgram) {
    const char* argv[] = {"/opt/kelvane-launcher", "--configURI", "x y", ""};
    const ArgumentList expected{"/opt/kelvane-launcher", "--configURI", "x y", ""};
    EXPECT_EQ(ArgvToVector(4, argv), expected);
    // A count of zero gives an empty list, with no program place added.
    EXPECT_TRUE(ArgvToVector(0, argv).empty());
}

}  // namespace

}  // namespace kv
